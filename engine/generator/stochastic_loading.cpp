// Loading a stochastic model's structure into the solver library after its
// rows: the chance-constrained rows grouped by set, the stages of columns,
// rows and random parameters (read back as the library settled them), the
// distributions, correlations, chance-constrained sets and sample sizes.
#include "engine/generator/stochastic_loading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compiler/var_bounds.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/model_handoff.h"
#include "engine/generator/model_loader.h"
#include "engine/generator/stochastic_checks.h"
#include "engine/generator/stochastic_trace.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kNoRecourseVariables = 2376;
constexpr int kSampleTooSmall = 2371;
constexpr int kSampleAccepted = 2381;
// Ends the stage lists of the variables and constraints. It can't be -1, because in those two
// lists -1 already stands for a stage that is not assigned.
constexpr int kTerminator = -2147483640;

// Loads one model in a single call of run. chance_index_ carries the solver rows of the chance
// sets from group_chance_rows to load_chance_sets. A step that fails has already written its error
// message, so callers only pass the false on. In VARSTAGEH a decision variable holds its stage, a
// random variable of stage s holds -s - 1, and INTBIG means that no stage was given.
class Loader {
public:
    Loader(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    bool run();

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return gen::geti(work_, st_, h, i); }
    double D(BLOCK_HANDLE h, int32_t i) const { return gen::getd(work_, st_, h, i); }
    void set(BLOCK_HANDLE h, int32_t i, int32_t v) { gen::puti(work_, st_, h, i, v); }
    bool fail(int32_t message) {
        ERRMSH(work_, st_, message);
        return false;
    }
    bool library_error(int code, const char* name) {
        SET_ERROR_TEXT(st_, code, name);
        return fail(ERR_KORVA_API_ERROR);
    }
    int32_t objective_rows() const { return st_.OBJROW != 0 ? 1 : 0; }
    // 0-based index of random variable v among the random parameters, -1
    // when v is not one of them.
    int parameter_index(int32_t v) const {
        if (v < 1 || v > st_.NVARS) return -1;
        // Columns stand in the order fixed, decision, random, with the random ones as the last
        // SPCOUNT1 of the NEXPVARS explicit columns. With COLMAPOFF 2, NEXPVARS 5 and SPCOUNT1 2,
        // column 6 gives 6 - 2 - 5 + 2 - 1 = 0 and column 7 gives 1, while columns 5 and 8 fall
        // outside the range and give -1.
        const int32_t i = I(st_.ROWMAPH, v) - st_.COLMAPOFF - st_.NEXPVARS + st_.SPCOUNT1 - 1;
        return i >= 0 && i < st_.SPCOUNT1 ? i : -1;
    }
    bool group_chance_rows();
    bool load_stages();
    bool read_stages_back();
    bool load_distributions();
    bool load_discrete(int32_t a, int32_t c, int32_t type);
    bool load_correlations();
    bool load_chance_sets();
    bool load_sample_sizes();

    WORKWORD* work_;
    PRXTYPE& st_;
    std::vector<int> chance_index_;  // 0-based solver row of each grouped chance row
};

// Chance-constrained rows grouped by set, in set order; within a set the
// rows keep the order of their declarations.
bool Loader::group_chance_rows() {
    if (st_.NCCPSETS < 1) return true;
    if (!gen::size_block(work_, st_, BLKINT, st_.NCCPSETS, st_.CCPENDH)) return fail(ERR_GENERATOR_OUT_OF_MEMORY);
    const int32_t n = st_.NCCPROWS;
    std::vector<int32_t> end(st_.NCCPSETS + 1, 0), sets(n + 1), rows(n + 1);
    chance_index_.assign(n, 0);
    for (int32_t j = 1; j <= n; ++j) ++end[I(st_.CCPSETH, j)];
    // A counting sort: the counts become the number of rows in the sets before s. For declared
    // sets 2, 1, 2 the counts 1 and 2 turn into 0 and 1.
    for (int32_t s = 1, running = 0; s <= st_.NCCPSETS; ++s) {
        const int32_t c = end[s];
        end[s] = running;
        running += c;
    }
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t s = I(st_.CCPSETH, j), r = I(st_.CCPROWH, j);
        // Taking the rows in declared order keeps that order within a set. In the same example
        // they go to places 2, 1 and 3, after which end holds 1 and 3, the last place of each set.
        const int32_t p = ++end[s];
        sets[p] = s;
        rows[p] = r;
        chance_index_[p - 1] = I(st_.ROWI3H, r) - objective_rows() - st_.COLMAPOFF - 1;
    }
    // Written back only now, since the loop above still reads the declared order from the same two
    // blocks.
    for (int32_t p = 1; p <= n; ++p) {
        set(st_.CCPSETH, p, sets[p]);
        set(st_.CCPROWH, p, rows[p]);
    }
    for (int32_t s = 1; s <= st_.NCCPSETS; ++s) set(st_.CCPENDH, s, end[s]);
    if (st_.NSTAGES == -1) {
        // A chance-constrained model is a stochastic model of stage 0.
        int32_t status = 0;
        SET_STAGE_COUNT(work_, st_, 0, status);
        if (status != 0) return fail(ERR_GENERATOR_OUT_OF_MEMORY);
    }
    return true;
}

bool Loader::load_stages() {
    // Fixed columns and their rows, and parameter columns, belong to stage 0.
    for (int32_t p = 1; p <= st_.COLMAPOFF; ++p) {
        const int32_t v = I(st_.COLMAPH, p), r = I(st_.ROWI2H, p);
        set(st_.VARSTAGEH, v, 0);
        set(st_.VARSP1H, v, 1);
        if (r >= 1) {
            set(st_.ROWSTAGEH, r, 0);
            set(st_.ROWSP1H, r, 1);
        }
    }
    for (int32_t p = st_.COLMAPOFF + st_.NEXPVARS + 1; p <= st_.NVARS; ++p) {
        const int32_t v = I(st_.COLMAPH, p);
        set(st_.VARSTAGEH, v, 0);
        set(st_.VARSP1H, v, 1);
    }
    if (st_.TRACELV >= 1) SP_DATA_REPORT(work_, st_);
    // A single-stage chance-constrained model declared with two stages.
    if (st_.NSTAGES == 1 && st_.NCCPSETS >= 1) {
        set(st_.SAMPSIZEH, 1, I(st_.SAMPSIZEH, 2));
        // Random variables move down with the stage count: code -2 for stage 1 becomes -1 for
        // stage 0.
        for (int32_t v = 1; v <= st_.NVARS; ++v)
            if (I(st_.VARSTAGEH, v) < 0) set(st_.VARSTAGEH, v, I(st_.VARSTAGEH, v) + 1);
        st_.NSTAGES = 0;
        // The mixed-integer class of the same kind (two classes on).
        if (st_.MODCLASS == CLASS_LP || st_.MODCLASS == CLASS_QP || st_.MODCLASS == CLASS_NLP) st_.MODCLASS += 2;
    }
    if (st_.SPERRC >= 1) {
        int32_t status = 0;
        CHECK_SP_MODEL(work_, st_, status);
        if (status >= 1) return false;
    }
    // NSTAGES is the number of the last stage, counted from 0, so NSTAGES 2 means three stages for
    // the library.
    if (int code = W_KSsetNumStages(&st_.KSMODEL, st_.NSTAGES + 1)) return library_error(code, "KSsetNumStages");
    // Decision columns (and the scalarizer's dummy column), then the rows.
    std::vector<int> stages;
    for (int32_t i = 1; i <= st_.NEXPVARS - st_.SPCOUNT1; ++i) {
        const int32_t g = I(st_.VARSTAGEH, I(st_.COLMAPH, st_.COLMAPOFF + i));
        // A stage that was not given is sent as -1, and read_stages_back later fetches what the
        // library made of it.
        stages.push_back(g >= INTBIG || g < 0 ? -1 : g);
    }
    if (st_.DUMMYROW == 1) stages.push_back(-1);
    stages.push_back(kTerminator);
    if (int code = W_KSloadVariableStages(&st_.KSMODEL, stages.data())) return library_error(code, "KSloadVariableStages");
    stages.clear();
    for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NUMCON; ++p) {
        const int32_t r = I(st_.ROWI2H, p);
        if (r == st_.OBJROW && st_.OBJROW != 0) continue;
        const int32_t g = I(st_.ROWSTAGEH, r);
        stages.push_back(g >= INTBIG ? -1 : g);
    }
    if (st_.DUMMYROW == 1) stages.push_back(-1);
    stages.push_back(kTerminator);
    if (int code = W_KSloadConstraintStages(&st_.KSMODEL, stages.data()))
        return library_error(code, "KSloadConstraintStages");
    int32_t status = 0;
    LOADNAMES(work_, st_, 0, status);
    if (status != 0) {
        SET_ERRTXT(st_, "KSloadNames");
        if (status == 1) return fail(ERR_GENERATOR_OUT_OF_MEMORY);
        st_.ERRIA1 = status;
        return fail(ERR_KORVA_API_ERROR);
    }
    // The random parameters: stage and value.
    std::vector<int> g;
    std::vector<double> x;
    for (int32_t i = 1; i <= st_.SPCOUNT1; ++i) {
        const int32_t v = I(st_.COLMAPH, st_.COLMAPOFF + st_.NEXPVARS - st_.SPCOUNT1 + i);
        // Decodes the stage, for example -3 to 2. A code below 0 never decodes to a negative
        // stage, which leaves -1 free as the end mark.
        g.push_back(-I(st_.VARSTAGEH, v) - 1);
        x.push_back(D(st_.VARVALH, v));
    }
    g.push_back(-1);
    x.push_back(0.0);
    if (int code = W_KSloadStocParData(&st_.KSMODEL, g.data(), x.data())) {
        if (code == kNoRecourseVariables) {
            st_.ERRIA1 = -1;
            return fail(ERR_NO_RECOURSE_VARIABLES_ASSIGNED);
        }
        return library_error(code, "KSloadStocParData");
    }
    // Records which stages were declared. This has to come before read_stages_back, which
    // overwrites INTBIG with the library's stage.
    for (int32_t v = 1; v <= st_.NVARS; ++v) set(st_.VARSP1H, v, I(st_.VARSTAGEH, v) >= INTBIG ? 0 : 1);
    return read_stages_back();
}

bool Loader::read_stages_back() {
    std::vector<int> stages(std::max(st_.NEXPVARS + st_.DUMMYROW, 1));
    if (int code = W_KSgetVariableStages(&st_.KSMODEL, stages.data())) return library_error(code, "KSgetVariableStages");
    // Only decision variables take the library's stage. Random variables keep their negative
    // codes, which load_discrete still decodes.
    for (int32_t i = 1; i <= st_.NEXPVARS - st_.SPCOUNT1; ++i)
        set(st_.VARSTAGEH, I(st_.COLMAPH, st_.COLMAPOFF + i), stages[i - 1]);
    stages.assign(std::max(st_.NUMCON - st_.COLMAPOFF + 1, 1), 0);
    if (int code = W_KSgetConstraintStages(&st_.KSMODEL, stages.data()))
        return library_error(code, "KSgetConstraintStages");
    if (st_.OBJROW >= 1) set(st_.ROWSTAGEH, st_.OBJROW, st_.NSTAGES);
    // Counts the solver's rows and moves only for a row that was sent, so skipping the objective
    // doesn't shift the stages of the rows behind it.
    int32_t k = 0;
    for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NUMCON; ++p) {
        const int32_t r = I(st_.ROWI2H, p);
        if (r == st_.OBJROW && st_.OBJROW != 0) continue;
        set(st_.ROWSTAGEH, r, stages[k++]);
    }
    if (st_.TRACELV >= 1) SP_DATA_REPORT(work_, st_);
    // Every stage after 0 needs a constraint.
    std::vector<char> covered(st_.NSTAGES + 2, 0);
    for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NUMCON; ++p) {
        const int32_t r = I(st_.ROWI2H, p);
        if (r == st_.OBJROW) continue;
        const int32_t g = I(st_.ROWSTAGEH, r);
        if (g >= 0 && g <= st_.NSTAGES) covered[g + 1] = 1;
    }
    // Stage g is kept in covered[g + 1], so the test starts behind stage 0. With NSTAGES 2 and
    // rows in stages 0 and 2 only, covered[2] is 0 and the message names stage 1.
    for (int32_t s = 2; s <= st_.NSTAGES + 1; ++s)
        if (covered[s] == 0) {
            st_.ERRIA1 = s - 1;
            return fail(ERR_NO_CONSTRAINTS_ASSIGNED_STAGE);
        }
    return true;
}

// A discrete block from a written-out table (type 1) or from attributes (type 0).
bool Loader::load_discrete(int32_t a, int32_t c, int32_t type) {
    std::vector<double> probabilities, values;
    std::vector<int> parameters;
    int32_t n = 0, k = 0, first_variable = 0;
    if (type == DIST_KIND_OUTCOME_TABLE) {
        // After the type come the number of variables k, the number of outcomes n and one word not
        // read here, then for each outcome its probability and k values. With k = 2 the
        // probabilities stand at c + 4, c + 7, c + 10, and the values of the first outcome at c +
        // 5 and c + 6.
        k = static_cast<int32_t>(D(st_.DISTDATAH, c + 1));
        n = static_cast<int32_t>(D(st_.DISTDATAH, c + 2));
        first_variable = I(st_.LIVEDATAH, a + 2);
        for (int32_t j = 1; j <= k; ++j) parameters.push_back(parameter_index(I(st_.LIVEDATAH, a + 1 + j)));
        for (int32_t i = 1; i <= n; ++i) {
            probabilities.push_back(D(st_.DISTDATAH, c + 4 + (i - 1) * (k + 1)));
            for (int32_t j = 1; j <= k; ++j) values.push_back(D(st_.DISTDATAH, c + 4 + (i - 1) * (k + 1) + j));
        }
    } else {
        // t is the attribute of the outcomes and p that of the probabilities, 0 for equal ones. x
        // is what the distribution is bound to: an attribute when positive, or the variable -x
        // when negative.
        const int32_t t = static_cast<int32_t>(D(st_.DISTDATAH, c + 1));
        const int32_t p = static_cast<int32_t>(D(st_.DISTDATAH, c + 2));
        const int32_t x = I(st_.LIVEDATAH, a + 1);
        // The variables of a set lie member by member, each member holding its attributes side by
        // side. If a set has attributes 4 to 6 and its first variable is 11, attribute 5 starts at
        // variable 12 and recurs every 3, the stride: 12, 15, 18.
        auto first = [&](int32_t attr) {
            const int32_t s = I(st_.ATTRSETH, attr);
            return I(st_.SETVARH, s) + attr - I(st_.SETATTRH, s);
        };
        auto stride = [&](int32_t attr) {
            const int32_t s = I(st_.ATTRSETH, attr);
            return I(st_.SETATTRH, s + 1) - I(st_.SETATTRH, s);
        };
        const int32_t ts = I(st_.ATTRSETH, t);
        // A set built on exactly two sets makes the outcomes a table: outcomes by variables, with
        // the number of outcomes taken from the first of the two. Otherwise the set's members are
        // the outcomes of a single variable.
        const bool table = I(st_.SETIXBEGH, ts + 1) == I(st_.SETIXBEGH, ts) + 2;
        if (table) {
            n = I(st_.SETCARDH, I(st_.IXSETLSTH, I(st_.SETIXBEGH, ts)));
            k = I(st_.SETCARDH, I(st_.ATTRSETH, x));
            for (int32_t j = 1; j <= k; ++j) parameters.push_back(parameter_index(first(x) + (j - 1) * stride(x)));
            first_variable = first(x);
        } else {
            n = I(st_.SETCARDH, ts);
            k = 1;
            parameters.push_back(parameter_index(-x));
            first_variable = -x;
        }
        for (int32_t i = 1; i <= n * k; ++i) values.push_back(D(st_.VARVALH, first(t) + (i - 1) * stride(t)));
        if (p != 0) {
            n = I(st_.SETCARDH, I(st_.ATTRSETH, p));
            for (int32_t i = 1; i <= n; ++i) probabilities.push_back(D(st_.VARVALH, first(p) + (i - 1) * stride(p)));
        } else {
            probabilities.assign(n, 1.0 / std::max(n, 1));
        }
        // n may have changed to the size of the probability set, so values is cut or filled with
        // zeros to n * k entries, which the loops below index.
        values.resize(static_cast<size_t>(n) * k, 0.0);
    }
    // A random variable that no row uses is no parameter of the model: its
    // outcomes are left out.
    {
        // The values are filtered while k and parameters still have their old width. For three
        // variables with the second unused, each outcome keeps its values 1 and 3.
        std::vector<int> kept;
        std::vector<double> kept_values;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < k; ++j)
                if (parameters[j] >= 0) kept_values.push_back(values[static_cast<size_t>(i) * k + j]);
        for (int index : parameters)
            if (index >= 0) kept.push_back(index);
        if (kept.empty()) return true;
        parameters = std::move(kept);
        values = std::move(kept_values);
        k = static_cast<int32_t>(parameters.size());
    }
    const int32_t stage = -I(st_.VARSTAGEH, first_variable) - 1;
    std::vector<int> begins, indices;
    // Start of each outcome in indices and values, plus one past the last: 0, 2, 4, 6 for three
    // outcomes of two variables. Each outcome names the same parameters again.
    for (int32_t i = 1; i <= n + 1; ++i) begins.push_back((i - 1) * k);
    begins.push_back(-1);
    for (int32_t i = 1; i <= n; ++i) indices.insert(indices.end(), parameters.begin(), parameters.end());
    indices.push_back(-1);
    probabilities.push_back(-1.0);
    values.push_back(-1.0);
    const int kind = 0;
    if (int code = W_KSaddDiscreteBlocks(&st_.KSMODEL, stage, n, probabilities.data(), begins.data(), indices.data(),
                                         values.data(), kind))
        return library_error(code, "KSaddDiscreteBlocks");
    return true;
}

bool Loader::load_distributions() {
    for (int32_t d = 1; d <= st_.NLIVEDIST; ++d) {
        const int32_t a = I(st_.LIVESTARTH, d), b = I(st_.LIVEDATAH, a);
        const int32_t c = I(st_.DISTSTARTH, b);
        const int32_t type = static_cast<int32_t>(std::trunc(D(st_.DISTDATAH, c)));
        if (type >= 2 && type <= DIST_KIND_LAST) {
            const int index = parameter_index(I(st_.LIVEDATAH, a + 1));
            if (index < 0) continue;  // a random variable that no row uses
            const int np = DIST_PARAM_COUNTS[type];
            std::vector<double> p(np);
            for (int i = 0; i < np; ++i) p[i] = D(st_.DISTDATAH, c + 1 + i);
            if (int code = W_KSaddParamDistIndep(&st_.KSMODEL, -1, -1, index, DISTRIBUTION_TYPE_CODES[type], np,
                                                 p.data(), 0))
                return library_error(code, "KSaddContinuousIndep");
        } else if (type == DIST_KIND_OUTCOME_TABLE || type == DIST_KIND_ATTRIBUTE_TABLE) {
            if (!load_discrete(a, c, type)) return false;
        } else {
            // An inconsistent distribution record: an internal fault.
            return fail(ERR_UNEXPECTED);
        }
    }
    return true;
}

bool Loader::load_correlations() {
    if (st_.NCORREL < 1) return true;
    // NCORREL counts numbers, not pairs: each pair takes two variables and a coefficient. With
    // NCORREL 6 there are two pairs, the second at places 4 to 6.
    const int32_t m = st_.NCORREL / 3;
    std::vector<int> first(m + 2, -1), second(m + 2, -1);
    std::vector<double> values(m + 2, -1e30);
    std::vector<char> used(std::max(st_.SPCOUNT1, 1), 0);
    for (int32_t e = 1; e <= m; ++e) {
        const int32_t v1 = static_cast<int32_t>(D(st_.CORRH, 3 * e - 2));
        const int32_t v2 = static_cast<int32_t>(D(st_.CORRH, 3 * e - 1));
        const int i = parameter_index(v1), j = parameter_index(v2);
        // A correlated variable that is not random (the checks may be off).
        if (i < 0 || j < 0) {
            st_.ERRIA1 = i < 0 ? v1 : v2;
            return fail(ERR_ATTEMPT_CORRELATE_NON_RANDOM);
        }
        used[i] = used[j] = 1;
        first[e - 1] = i;
        second[e - 1] = j;
        values[e - 1] = D(st_.CORRH, 3 * e);
    }
    const int q = static_cast<int>(std::count(used.begin(), used.end(), 1));
    if (W_KSloadCorrelationMatrix(&st_.KSMODEL, q, st_.CORRTYPE, m, first.data(), second.data(), values.data()) != 0)
        return fail(ERR_INVALID_SP_CORRELATION_MATRIX);
    return true;
}

bool Loader::load_chance_sets() {
    int32_t previous = 0;
    for (int32_t s = 1; s <= st_.NCCPSETS; ++s) {
        const int32_t end = I(st_.CCPENDH, s);
        // Set s owns the entries from previous up to end of chance_index_. Ends of 1 and 3 give
        // the first set one row and the second set two, starting at entry 1.
        const int count = end - previous;
        int* rows = chance_index_.data() + previous;
        if (int code = W_KSaddChanceConstraint(&st_.KSMODEL, I(st_.CCPRELH, s), count, rows, D(st_.CCPPROBH, s),
                                               D(st_.CCPOBJH, s)))
            return library_error(code, "KSaddChanceConstraint");
        previous = end;
    }
    chance_index_.clear();
    return true;
}

bool Loader::load_sample_sizes() {
    std::vector<int> sizes;
    // Place s is for stage s - 1. A size below 1 counts as not given and falls back to SPSMSZ.
    for (int32_t s = 1; s <= st_.NSTAGES + 1; ++s) {
        const int32_t z = I(st_.SAMPSIZEH, s);
        sizes.push_back(z >= 1 ? z : st_.SPSMSZ);
    }
    sizes.push_back(-1);
    const int code = W_KSloadSampleSizes(&st_.KSMODEL, sizes.data());
    if (code == 0 || code == kSampleAccepted) return true;
    if (code == kSampleTooSmall) return fail(ERR_SP_SAMPLE_SIZES_NOT);
    return library_error(code, "KSloadSampleSizes");
}

bool Loader::run() {
    // Must come first: it can turn a model with NSTAGES -1 into one of stage 0, and the next line
    // would otherwise take that model as deterministic.
    if (!group_chance_rows()) return false;
    if (st_.NSTAGES < 0) return true;  // deterministic
    return load_stages() && load_distributions() && load_correlations() && load_chance_sets() && load_sample_sizes();
}

}  // namespace

int32_t LOAD_STOCHASTIC_MODEL(WORKWORD* work, PRXTYPE& st) { return Loader(work, st).run() ? LTRUE : LFALSE; }
