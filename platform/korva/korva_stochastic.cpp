// Stochastic programs: the stages, random parameters, distributions,
// correlations, chance-constrained sets and sample sizes of a model loaded
// as instruction code, and KSsolveSP.
//
// The solve builds the deterministic equivalent over a scenario tree. The
// outcomes of each stage are its discrete distributions' outcomes, all
// combinations enumerated, when every random parameter has a discrete
// distribution and the tree stays within parameter 6613 scenarios; otherwise
// each stage draws its sample size of stratified (Latin hypercube) points,
// equally likely, with the declared correlations imposed on the ranks.
// A variable of stage t has one copy per node of stage t (the outcomes of
// stages 1..t); a row one copy per node of its stage (the largest stage of
// its variables and parameters), a row using stage-0 parameters or in a
// chance-constrained set one per scenario. A chance-constrained set gets a
// binary per scenario that may switch its rows off (by a big-M bounded from
// the rows, the bounds and the scenario data: ChanceBounds) and a row asking
// that the switched-on scenarios weigh at least its probability; the answer
// is the point of the equivalent with the switches fixed, and whether a set
// holds is counted from the values. A linear equivalent goes to CLP, or to
// CBC with integers or chance sets; one with quadratic or nonlinear rows or
// objective is loaded as instruction code and goes to the QP, NLP or MINLP
// solve, or to the global search (the rows of a chance-constrained set must
// be linear, else 2029).
// With parameter 6609 the wait-and-see value and, for two stages, the value
// of the mean-outcome policy are computed too.
#include "korva_stochastic.h"
#include "korva_solver_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "korva_distributions.h"
#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "scalar_opcodes.h"

namespace korva {

namespace {

// Error codes of the stochastic loaders.
constexpr int kNoRecourseVariables = 2376;  // a stage after 0 has no variable
constexpr int kSampleTooSmall = 2371;       // a sample size below 2

// Model parameters.
constexpr int kParamSampleSize = 6601;
constexpr int kParamSeed = 6602;
constexpr int kParamExpectedValues = 6609;
constexpr int kParamMaxScenarios = 6613;
constexpr int kParamSolverChoice = 6605;
constexpr int kSolverGlobal = 7;

// Information items.
constexpr int kItemScenarios = 13221;
constexpr int kItemStatus = 13218;
constexpr int kItemObjective = 13201;
constexpr int kItemEvpi = 13202;
constexpr int kItemInfeasibility = 13203;
constexpr int kItemWaitAndSee = 13288;
constexpr int kItemMeanOutcome = 13289;
constexpr int kItemEvmu = 13287;
constexpr int kItemBadScenario = 13286;
constexpr int kItemChanceUnsatisfied = 13311;  // int: 0 the set holds, 1 it does not
constexpr int kItemChanceSets = 13299;
constexpr int kItemChanceViolation = 11203;
constexpr int kTerminator = -2147483640;

Model* model_of(pKSmodel handle, int& rc) {
    Model* m = find_model(handle);
    rc = m == nullptr ? KSERR_INVALID_HANDLE : KSERR_NONE;
    return m;
}

// The loaded instruction model of a handle, or null with rc set.
const InstructionModel* instructions_of(Model* m, int& rc) {
    ModelStore& s = store_of(*m);
    if (!s.loaded || s.instructions == nullptr) {
        rc = KSERR_NO_DATA;
        return nullptr;
    }
    rc = KSERR_NONE;
    return &s.instructions->with_tapes();
}

int parameter_count(const StochasticData& d, const InstructionModel& im) {
    return std::max(static_cast<int>(d.parameter_stage.size()), im.random_parameters);
}

// ---- scenarios ----

struct Outcome {
    double probability = 1.0;
    std::vector<std::pair<int, double>> values;  // parameter, value
};

// Pearson correlation of normals that gives the declared rank correlation.
double normal_correlation(int type, double r) {
    if (type == 1) return std::sin(M_PI * r / 2);      // Kendall
    if (type == 2) return 2 * std::sin(M_PI * r / 6);  // Spearman
    return r;
}

// The draws of one stage: size points of the stage's random parameters.
int sample_stage(const StochasticData& d, int stage, int size, std::mt19937_64& rng, std::vector<Outcome>& out) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Columns of draws: one per parametric parameter, one per discrete block.
    struct Column {
        const StochasticData::Parametric* p = nullptr;
        const StochasticData::Discrete* b = nullptr;
        std::vector<double> u;
    };
    std::vector<Column> columns;
    for (const auto& p : d.parametric)
        if (d.parameter_stage[p.parameter] == stage) columns.push_back({&p, nullptr, {}});
    for (const auto& b : d.discrete)
        if (b.stage == stage) columns.push_back({nullptr, &b, {}});
    if (columns.empty()) {
        out.assign(1, Outcome{});
        return KSERR_NONE;
    }
    // Stratified uniforms: one point in each of size equal strata, shuffled.
    for (Column& c : columns) {
        std::vector<int> order(size);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        c.u.resize(size);
        for (int i = 0; i < size; ++i) c.u[i] = (order[i] + unit(rng)) / size;
    }
    // Rank correlation (the method of Iman and Conover): reorder each
    // column's draws to follow the ranks of correlated normal scores.
    std::vector<int> index_of(d.parameter_stage.size(), -1);
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].p != nullptr) index_of[columns[c].p->parameter] = static_cast<int>(c);
    std::vector<std::pair<int, int>> pairs;
    for (const auto& r : d.correlations)
        if (index_of[r.first] >= 0 && index_of[r.second] >= 0) pairs.push_back({index_of[r.first], index_of[r.second]});
    if (!pairs.empty() && size >= 2) {
        const int n = static_cast<int>(columns.size());
        std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) a[i * n + i] = 1.0;
        for (const auto& r : d.correlations) {
            const int i = index_of[r.first], j = index_of[r.second];
            if (i < 0 || j < 0) continue;
            a[i * n + j] = a[j * n + i] = normal_correlation(d.correlation_type, r.value);
        }
        if (const int rc = correlation_factor(a, n); rc != KSERR_NONE) return rc;
        std::normal_distribution<double> normal;
        std::vector<double> z(static_cast<size_t>(size) * n), y(static_cast<size_t>(size) * n, 0.0);
        for (double& v : z) v = normal(rng);
        for (int s = 0; s < size; ++s)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k <= i; ++k) y[s * n + i] += a[i * n + k] * z[s * n + k];
        for (int i = 0; i < n; ++i) {
            std::vector<int> rank(size);
            std::iota(rank.begin(), rank.end(), 0);
            std::sort(rank.begin(), rank.end(), [&](int p, int q) { return y[p * n + i] < y[q * n + i]; });
            std::vector<double> sorted = columns[i].u;
            std::sort(sorted.begin(), sorted.end());
            for (int k = 0; k < size; ++k) columns[i].u[rank[k]] = sorted[k];
        }
    }
    out.assign(size, Outcome{});
    for (int s = 0; s < size; ++s) {
        out[s].probability = 1.0 / size;
        for (const Column& c : columns) {
            if (c.p != nullptr) {
                double x = 0.0;
                const int rc = distribution_evaluate(c.p->type, c.p->p, KS_CDFINV, c.u[s], x);
                if (rc != KSERR_NONE) return rc;
                out[s].values.push_back({c.p->parameter, x});
            } else {
                const auto& b = *c.b;
                const int k = static_cast<int>(b.parameters.size());
                double total = std::accumulate(b.probability.begin(), b.probability.end(), 0.0);
                double run = 0.0;
                size_t pick = b.probability.size() - 1;
                for (size_t o = 0; o < b.probability.size(); ++o) {
                    run += b.probability[o] / total;
                    if (c.u[s] < run) {
                        pick = o;
                        break;
                    }
                }
                for (int j = 0; j < k; ++j) out[s].values.push_back({b.parameters[j], b.values[pick * k + j]});
            }
        }
    }
    return KSERR_NONE;
}

// All outcome combinations of a stage's discrete distributions.
void enumerate_stage(const StochasticData& d, int stage, std::vector<Outcome>& out) {
    out.assign(1, Outcome{});
    for (const auto& b : d.discrete) {
        if (b.stage != stage) continue;
        const int k = static_cast<int>(b.parameters.size());
        std::vector<Outcome> next;
        for (const Outcome& o : out)
            for (size_t i = 0; i < b.probability.size(); ++i) {
                Outcome e = o;
                e.probability *= b.probability[i];
                for (int j = 0; j < k; ++j) e.values.push_back({b.parameters[j], b.values[i * k + j]});
                next.push_back(std::move(e));
            }
        out = std::move(next);
    }
}

int build_scenarios(Model& m, StochasticData& d, const InstructionModel& im) {
    if (d.built) return d.build_code;
    d.built = true;
    d.scenario_probability.clear();
    d.scenario_parameters.clear();
    d.scenario_path.clear();
    const int np = parameter_count(d, im);
    if (static_cast<int>(d.parameter_stage.size()) < np) return d.build_code = KSERR_NO_DATA;
    const int stages = std::max(d.stages, 1);
    // Enumerate when every random parameter is discrete and the tree is small enough.
    double count = 1.0;
    for (int t = 0; t < stages; ++t) {
        double c = 1.0;
        for (const auto& b : d.discrete)
            if (b.stage == t) c *= static_cast<double>(b.probability.size());
        count *= c;
    }
    int limit = m.int_parameter(kParamMaxScenarios);
    const bool enumerate = d.parametric.empty() && (limit < 0 || count <= (limit == 0 ? 40000 : limit));
    std::mt19937_64 rng(static_cast<uint64_t>(m.int_parameter(kParamSeed)));
    std::vector<std::vector<Outcome>> per_stage(stages);
    for (int t = 0; t < stages; ++t) {
        if (enumerate) {
            enumerate_stage(d, t, per_stage[t]);
            continue;
        }
        int size = t < static_cast<int>(d.sample_sizes.size()) && d.sample_sizes[t] >= 1 ? d.sample_sizes[t]
                                                                                          : m.int_parameter(kParamSampleSize);
        if (size < 2) size = 2;
        if (int rc = sample_stage(d, t, size, rng, per_stage[t])) return d.build_code = rc;
    }
    double total = 1.0;
    for (const auto& o : per_stage) total *= static_cast<double>(o.size());
    if (total > 2e7) return d.build_code = KSERR_LIMIT_REACHED;
    std::vector<int> path(stages, 0);
    while (true) {
        double p = 1.0;
        std::vector<double> values = d.parameter_value;
        values.resize(np, 0.0);
        for (int t = 0; t < stages; ++t) {
            const Outcome& o = per_stage[t][path[t]];
            p *= o.probability;
            for (const auto& [k, v] : o.values) values[k] = v;
        }
        d.scenario_probability.push_back(p);
        d.scenario_parameters.push_back(std::move(values));
        d.scenario_path.push_back(path);
        int t = stages - 1;
        while (t >= 0 && ++path[t] == static_cast<int>(per_stage[t].size())) path[t--] = 0;
        if (t < 0) break;
    }
    return d.build_code = KSERR_NONE;
}

// ---- the deterministic equivalent ----

// Parameters (and so stages) each row and the objective use.
struct Structure {
    std::vector<std::vector<int>> row_parameters;
    std::vector<int> objective_parameters;
    std::vector<int> column_stage, row_stage;
    std::vector<bool> row_uses_stage0;
    std::vector<bool> chance_row;
};

std::vector<int> parameters_in(const InstructionModel& im, int start, int length) {
    std::vector<int> out;
    const int base = static_cast<int>(im.constants.size());
    for (int k = start; k < start + length; ++k) {
        const int op = im.random_code[k];
        if (op == KSOP_MARKER) {
            if (k + 1 < start + length && im.random_code[k + 1] == KSOP_MARK_OPEN) k += 2;
            ++k;
            continue;
        }
        if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
            if (op == KSOP_PUSHNUM && im.random_code[k + 1] >= base) out.push_back(im.random_code[k + 1] - base);
            ++k;
        } else if (op >= KSOP_FIRST && op <= KSOP_LAST &&
                   SCALAR_OPCODE_INFO[op - KSOP_FIRST].operands == ScalarOperands::Count) {
            ++k;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Structure structure_of(const StochasticData& d, const InstructionModel& im) {
    Structure st;
    const int rows = im.constraints, columns = im.variables;
    st.row_parameters.resize(rows);
    if (!im.random_code.empty()) {
        for (int i = 0; i < rows; ++i) st.row_parameters[i] = parameters_in(im, im.row_starts[i], im.row_lengths[i]);
        if (im.objectives > 0)
            st.objective_parameters = parameters_in(im, im.objective_starts[0], im.objective_lengths[0]);
    }
    st.column_stage.assign(columns, -1);
    for (int j = 0; j < columns && j < static_cast<int>(d.column_stage.size()); ++j) st.column_stage[j] = d.column_stage[j];
    st.row_stage.assign(rows, -1);
    st.row_uses_stage0.assign(rows, false);
    auto row_known_stage = [&](int i) {
        int s = i < static_cast<int>(d.row_stage.size()) ? d.row_stage[i] : -1;
        for (int j : im.tape(i).columns) s = std::max(s, st.column_stage[j]);
        for (int k : st.row_parameters[i]) {
            s = std::max(s, d.parameter_stage[k]);
            if (d.parameter_stage[k] == 0) st.row_uses_stage0[i] = true;
        }
        return s;
    };
    for (int i = 0; i < rows; ++i) st.row_stage[i] = row_known_stage(i);
    // A column without a stage takes the smallest stage of its rows.
    for (int i = 0; i < rows; ++i)
        for (int j : im.tape(i).columns)
            if (j < static_cast<int>(d.column_stage.size()) ? d.column_stage[j] < 0 : true) {
                const int s = std::max(st.row_stage[i], 0);
                if (st.column_stage[j] < 0 || s < st.column_stage[j]) st.column_stage[j] = s;
            }
    for (int& s : st.column_stage) s = std::max(s, 0);
    for (int i = 0; i < rows; ++i) st.row_stage[i] = std::max(row_known_stage(i), 0);
    st.chance_row.assign(rows, false);
    for (const auto& c : d.chances)
        for (int r : c.rows) st.chance_row[r] = true;
    return st;
}

// The words of a row (-1: the objective), random parameters turned into
// constants past the model's own.
struct RowWords {
    const int* words = nullptr;
    int count = 0;
};
RowWords row_words(const InstructionModel& im, int i) {
    const int* code = im.random_code.empty() ? im.code.data() : im.random_code.data();
    if (i < 0) return {code + im.objective_starts[0], im.objective_lengths[0]};
    return {code + im.row_starts[i], im.row_lengths[i]};
}

// A row (-1: the objective) compiled with the scenario's parameter values.
int scenario_tape(const InstructionModel& im, int i, const std::vector<double>& params, Expression& e) {
    std::vector<double> constants = im.constants;
    constants.insert(constants.end(), params.begin(), params.end());
    const RowWords w = row_words(im, i);
    return compile_expression(w.words, w.count, constants, im.variables, e);
}

// A row (or the objective) split with the scenario's parameter values; a
// quadratic or nonlinear one too (the equivalent then goes out as code).
int analysed(const InstructionModel& im, bool objective, int i, const std::vector<double>& params,
             const std::vector<int>& used, RowAnalysis& out) {
    if (used.empty()) {
        out = im.parts(objective ? -1 : i);
        return KSERR_NONE;
    }
    Expression e;
    if (int rc = scenario_tape(im, objective ? -1 : i, params, e)) return rc;
    out = analyse_expression(e, nullptr);
    return KSERR_NONE;
}

struct DeteqRequest {
    std::vector<double> probability;
    std::vector<std::vector<double>> parameters;
    std::vector<std::vector<int>> path;
    bool with_chances = true;
    std::vector<std::pair<int, double>> fixed;  // column, value (stage-0 policy)
    // A copy of every column and row per scenario, the copies of a node tied
    // by nonanticipativity rows (instead of one copy per node).
    bool split = false;
};

// The equivalent as a linear program, with what each copy stands for.
struct DeteqBuild {
    int sense = 1;
    double constant = 0.0;
    std::vector<double> objective, column_lower, column_upper, row_lower, row_upper;
    std::vector<char> column_types;
    std::vector<Triple> triples;
    std::vector<double> column_weight, row_weight;  // probability of the node of each copy
    std::vector<std::vector<int>> column_of, row_of;
    std::vector<std::vector<RowAnalysis>> parts;
    std::vector<RowAnalysis> objective_parts;
    std::vector<std::vector<int>> switch_of;
    // Per copy: the core's column or row (-1: added by the equivalent, -2: a
    // nonanticipativity row) and the first scenario (of the request) through it.
    std::vector<int> column_item, column_scenario, row_item, row_scenario;
    // The name stem of a copy the equivalent added (empty for the core's).
    std::vector<std::string> column_stem, row_stem;
    int nonanticipativity_rows = 0;  // the last rows, in order
    std::vector<int> probability_row;  // per chance-constrained set
    // A quadratic or nonlinear row or objective: the equivalent is loaded as
    // instruction code (the core's rows copied with their parameter values),
    // not as the matrix above.
    bool nonlinear = false;
};

struct DeteqResult {
    int status = KS_STATUS_UNKNOWN;
    double objective = kNotAvailable, infeasibility = 0.0;
    pKSmodel handle = nullptr;  // kept only when asked for
    int integers = 0;
    std::vector<std::vector<double>> primal, duals, reduced_costs;
    std::vector<double> scenario_objective;
    std::vector<std::vector<double>> chance_held, chance_violation;
};

// A chance-constrained set's rows must hold in scenarios that weigh at least
// its probability; the equivalent allows a hair less.
constexpr double kChanceProbabilitySlack = 1e-9;
// An interval bound from the column bounds above this is sharpened by the
// bound problems of ChanceBounds.
constexpr double kLargeChanceBound = 1e6;
// The integrality tolerance of the search over the switches.
constexpr double kChanceSwitchTolerance = 1e-9;
constexpr int kMaxChanceBoundProblems = 20000;
// The most distinct scenario sums followed when raising a set's probability.
constexpr size_t kMaxScenarioSums = 1 << 16;

// The smallest sum of scenario probabilities that reaches p (less the slack):
// a probability between two such sums asks exactly as much as the next sum
// up, and the switches' probability row then has no sliver between the two
// for the search's integrality tolerance to pass through. p itself where the
// sums are too many to follow (or none reaches it).
double attainable_probability(double p, const std::vector<double>& probability) {
    const double need = p - kChanceProbabilitySlack;
    if (need <= 0.0) return p;
    std::set<double> sums{0.0};
    double best = std::numeric_limits<double>::infinity();
    for (double w : probability) {
        if (w <= 0.0) continue;
        std::vector<double> grown;
        for (double t : sums) {
            const double u = t + w;
            if (u >= need) best = std::min(best, u);
            else grown.push_back(u);
        }
        sums.insert(grown.begin(), grown.end());
        if (sums.size() > kMaxScenarioSums) return p;
    }
    return std::isinf(best) ? p : std::max(p, best);
}

// Bounds on the activity of a chance-constrained row at every point that can
// be feasible, for its big-M. A feasible point keeps the set's rows in some
// scenarios S of probability at least p, so it lies in the relaxation P(s)
// (the equivalent's other rows and column bounds, without integrality and
// with the rows of every set freed but those of this set in scenario s) for
// every s in S. So the largest activity at a feasible point is at most the
// largest m with P(m(s) >= m) >= p, where m(s) is the largest activity over
// P(s): the p-quantile from the top. This is finite whenever the row is
// bounded over the relaxations of scenarios weighing more than 1 - p, even
// when no column has a finite bound. Where the column bounds alone give a
// moderate bound, no problem is solved; past kMaxChanceBoundProblems (a row
// with a random coefficient in each of many scenarios) the bound counts as
// none, and the set is refused rather than the solve left running for hours.
class ChanceBounds {
public:
    // `links` (scenario, column, column): copies of one column that the
    // equivalent keeps equal, rows of the relaxation too.
    ChanceBounds(const DeteqBuild& b, const StochasticData& d, const std::vector<std::vector<int>>& row_of,
                 const std::vector<double>& probability, const std::vector<std::tuple<int, int, int>>& links)
        : d_(d), row_of_(row_of), probability_(probability), column_lower_(b.column_lower),
          column_upper_(b.column_upper), row_lower_(b.row_lower), row_upper_(b.row_upper) {
        rows_ = static_cast<int>(b.row_lower.size());
        columns_ = static_cast<int>(b.column_lower.size());
        triples_ = b.triples;
        for (const auto& [scenario, first, copy] : links) {
            triples_.push_back({rows_, first, 1.0});
            triples_.push_back({rows_, copy, -1.0});
            row_lower_.push_back(0.0);
            row_upper_.push_back(0.0);
            ++rows_;
        }
    }

    // The largest value of side * (terms . x) over the feasible points:
    // +inf when there is no finite bound, -inf when no point is feasible.
    double largest(size_t set, const std::vector<std::pair<int, double>>& terms, int side) {
        double interval = 0.0;
        for (const auto& [j, a] : terms) {
            const double v = side * a > 0 ? column_upper_[j] : column_lower_[j];
            interval = is_infinite(v) ? kInf : interval + side * a * v;
            if (std::isinf(interval)) break;
        }
        if (std::fabs(interval) <= kLargeChanceBound) return interval;
        auto key = std::make_tuple(set, side, terms);
        auto it = memo_.find(key);
        if (it == memo_.end()) it = memo_.emplace(key, quantile(set, terms, side)).first;
        return std::min(interval, it->second);
    }

private:
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    // The p-quantile from the top of the relaxations' maxima (p > 0).
    double quantile(size_t set, const std::vector<std::pair<int, double>>& terms, int side) {
        const double p = d_.chances[set].probability - kChanceProbabilitySlack;
        const int scenarios = static_cast<int>(probability_.size());
        std::vector<std::pair<double, double>> tops;  // maximum, probability
        for (int sc = 0; sc < scenarios; ++sc) tops.push_back({maximum(terms, side, set, sc), probability_[sc]});
        std::sort(tops.begin(), tops.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        double weight = 0.0;
        for (const auto& [top, w] : tops)
            if ((weight += w) >= p) return top;
        return -kInf;  // no scenarios weigh p: nothing is feasible
    }

    // The largest side * (terms . x) over the relaxation that keeps the rows
    // of the set in one scenario.
    double maximum(const std::vector<std::pair<int, double>>& terms, int side, size_t set, int scenario) {
        if (++solved_ > kMaxChanceBoundProblems) return kInf;
        ClpSimplex& clp = relaxation();
        std::vector<int> kept;
        for (int i : d_.chances[set].rows) kept.push_back(row_of_[scenario][i]);
        for (int r : kept) clp.setRowBounds(r, bound(row_lower_[r]), bound(row_upper_[r]));
        std::vector<double> cost(columns_, 0.0);
        for (const auto& [j, a] : terms) cost[j] -= side * a;
        clp.chgObjCoefficients(cost.data());
        clp.primal();
        confirm_clp_verdict(clp, true);
        const int status = clp.status();
        // An optimum within the solver's tolerances: widened a little so that
        // the bound never cuts off a feasible point.
        double value = status == 0 ? -clp.objectiveValue() : status == 1 ? -kInf : kInf;
        if (status == 0) value += 1e-7 * (1.0 + std::fabs(value));
        for (int r : kept) clp.setRowBounds(r, -COIN_DBL_MAX, COIN_DBL_MAX);
        return value;
    }

    // The equivalent's rows so far with every chance-constrained row freed.
    ClpSimplex& relaxation() {
        if (clp_ != nullptr) return *clp_;
        clp_ = std::make_unique<ClpSimplex>();
        clp_->setLogLevel(0);
        std::vector<int> rows, columns;
        std::vector<double> values;
        for (const Triple& t : triples_) {
            rows.push_back(t.row);
            columns.push_back(t.column);
            values.push_back(t.value);
        }
        CoinPackedMatrix matrix(true, rows.data(), columns.data(), values.data(), static_cast<CoinBigIndex>(values.size()));
        matrix.setDimensions(rows_, columns_);
        std::vector<double> cl(columns_), cu(columns_), rl(rows_), ru(rows_), cost(columns_, 0.0);
        for (int j = 0; j < columns_; ++j) cl[j] = bound(column_lower_[j]), cu[j] = bound(column_upper_[j]);
        for (int i = 0; i < rows_; ++i) rl[i] = bound(row_lower_[i]), ru[i] = bound(row_upper_[i]);
        for (const auto& set : d_.chances)
            for (const auto& copies : row_of_)
                for (int i : set.rows) rl[copies[i]] = -COIN_DBL_MAX, ru[copies[i]] = COIN_DBL_MAX;
        clp_->loadProblem(matrix, cl.data(), cu.data(), cost.data(), rl.data(), ru.data());
        return *clp_;
    }

    static double bound(double v) { return is_infinite(v) ? (v > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX) : v; }

    const StochasticData& d_;
    const std::vector<std::vector<int>>& row_of_;
    const std::vector<double>& probability_;
    std::vector<double> column_lower_, column_upper_, row_lower_, row_upper_;
    std::vector<Triple> triples_;
    int rows_ = 0, columns_ = 0;
    int solved_ = 0;  // bound problems so far
    std::unique_ptr<ClpSimplex> clp_;
    std::map<std::tuple<size_t, int, std::vector<std::pair<int, double>>>, double> memo_;
};

// Copies of columns and rows keyed by (item, node).
using NodeKey = std::pair<int, std::vector<int>>;

int build_deteq(Model& m, const StochasticData& d, const ModelStore& s, const InstructionModel& im,
                const Structure& structure, const DeteqRequest& q, DeteqBuild& b) {
    const int scenarios = static_cast<int>(q.probability.size());
    const int rows = im.constraints, columns = im.variables;
    b.sense = im.senses.empty() ? 1 : im.senses[0];
    std::map<NodeKey, int> column_copy, row_copy;
    auto& objective = b.objective;
    auto& column_lower = b.column_lower;
    auto& column_upper = b.column_upper;
    auto& row_lower = b.row_lower;
    auto& row_upper = b.row_upper;
    auto& column_types = b.column_types;
    auto& triples = b.triples;
    auto& column_weight = b.column_weight;
    auto& row_weight = b.row_weight;
    double& constant = b.constant;
    auto& column_of = b.column_of;
    auto& row_of = b.row_of;
    auto& parts = b.parts;
    auto& objective_parts = b.objective_parts;
    column_of.assign(scenarios, std::vector<int>(columns));
    row_of.assign(scenarios, std::vector<int>(rows));
    parts.assign(scenarios, std::vector<RowAnalysis>(rows));
    objective_parts.assign(scenarios, RowAnalysis{});
    auto node = [&](int scenario, int stage, bool with_stage0) {
        std::vector<int> key;
        key.push_back(with_stage0 ? q.path[scenario][0] : -1);
        for (int t = 1; t <= stage && t < static_cast<int>(q.path[scenario].size()); ++t) key.push_back(q.path[scenario][t]);
        return key;
    };
    const bool chances = q.with_chances && !d.chances.empty();
    for (int sc = 0; sc < scenarios; ++sc) {
        const double p = q.probability[sc];
        const auto& params = q.parameters[sc];
        if (int rc = analysed(im, true, 0, params, structure.objective_parameters, objective_parts[sc])) return rc;
        for (int j = 0; j < columns; ++j) {
            const std::vector<int> key = q.split ? std::vector<int>{-3, sc} : node(sc, structure.column_stage[j], false);
            auto [it, fresh] = column_copy.try_emplace({j, key}, static_cast<int>(objective.size()));
            if (fresh) {
                b.column_item.push_back(j);
                b.column_scenario.push_back(sc);
                b.column_stem.emplace_back();
                objective.push_back(0.0);
                column_lower.push_back(s.column_lower[j]);
                column_upper.push_back(s.column_upper[j]);
                column_types.push_back(s.column_types.empty() ? 'C' : s.column_types[j]);
                column_weight.push_back(0.0);
            }
            column_of[sc][j] = it->second;
            column_weight[it->second] += p;
        }
        const RowAnalysis& o = objective_parts[sc];
        constant += p * o.constant;
        for (const auto& [j, c] : o.linear) objective[column_of[sc][j]] += p * c;
        for (int i = 0; i < rows; ++i) {
            if (int rc = analysed(im, false, i, params, structure.row_parameters[i], parts[sc][i])) return rc;
            std::vector<int> key = node(sc, structure.row_stage[i], structure.row_uses_stage0[i]);
            if ((chances && structure.chance_row[i]) || q.split) key = {-2, sc};
            auto [it, fresh] = row_copy.try_emplace({i, key}, static_cast<int>(row_lower.size()));
            if (fresh) {
                b.row_item.push_back(i);
                b.row_scenario.push_back(sc);
                b.row_stem.emplace_back();
                const RowAnalysis& r = parts[sc][i];
                const double rhs = -r.constant;
                const char t = im.row_types[i];
                row_lower.push_back(t == 'L' ? -kInfinity : rhs);
                row_upper.push_back(t == 'G' ? kInfinity : rhs);
                for (const auto& [j, c] : r.linear) triples.push_back({it->second, column_of[sc][j], c});
                row_weight.push_back(0.0);
            }
            row_of[sc][i] = it->second;
            row_weight[it->second] += p;
        }
    }
    for (int sc = 0; sc < scenarios; ++sc) {
        b.nonlinear = b.nonlinear || objective_parts[sc].kind != RowAnalysis::Linear;
        for (int i = 0; i < rows; ++i) {
            if (parts[sc][i].kind == RowAnalysis::Linear) continue;
            // A chance-constrained row is switched off by a big-M on its linear form.
            if (chances && structure.chance_row[i]) return KSERR_NOT_AVAILABLE;
            b.nonlinear = true;
        }
    }
    for (const auto& [j, v] : q.fixed)
        for (int sc = 0; sc < scenarios; ++sc) column_lower[column_of[sc][j]] = column_upper[column_of[sc][j]] = v;
    // Chance-constrained sets: a binary per set and scenario switches the
    // set's rows of the scenario on (1) or off (0). An off row is freed by a
    // big-M that no feasible point can exceed (see ChanceBounds); a row
    // without such a bound cannot be freed exactly and the solve is refused.
    // Split copies are equal: (scenario, the first copy through the node, the scenario's copy).
    std::vector<std::tuple<int, int, int>> split_links;
    if (q.split) {
        for (int j = 0; j < columns; ++j) {
            std::map<std::vector<int>, int> first;
            for (int sc = 0; sc < scenarios; ++sc) {
                auto [it, fresh] = first.try_emplace(node(sc, structure.column_stage[j], false), sc);
                if (!fresh) split_links.emplace_back(sc, column_of[it->second][j], column_of[sc][j]);
            }
        }
    }
    auto& switch_of = b.switch_of;
    if (chances) {
        for (const auto& set : d.chances)
            if (set.sense != 'G') return KSERR_CHANCE_AT_MOST;
        ChanceBounds bounds(b, d, row_of, q.probability, split_links);
        switch_of.assign(d.chances.size(), std::vector<int>(scenarios));
        for (size_t c = 0; c < d.chances.size(); ++c) {
            const int probability_row = static_cast<int>(row_lower.size());
            b.probability_row.push_back(probability_row);
            row_lower.push_back(attainable_probability(d.chances[c].probability, q.probability) -
                                kChanceProbabilitySlack);
            row_upper.push_back(kInfinity);
            row_weight.push_back(1.0);
            b.row_item.push_back(-1);
            b.row_scenario.push_back(0);
            b.row_stem.push_back("CCP" + std::to_string(c + 1));
            for (int sc = 0; sc < scenarios; ++sc) {
                const int z = static_cast<int>(objective.size());
                switch_of[c][sc] = z;
                objective.push_back(0.0);
                column_lower.push_back(0.0);
                column_upper.push_back(1.0);
                column_types.push_back('B');
                column_weight.push_back(q.probability[sc]);
                b.column_item.push_back(-1);
                b.column_scenario.push_back(sc);
                b.column_stem.push_back("CCZ" + std::to_string(c + 1));
                triples.push_back({probability_row, z, q.probability[sc]});
                for (int i : d.chances[c].rows) {
                    const int r = row_of[sc][i];
                    std::vector<std::pair<int, double>> terms;
                    for (const auto& [j, a] : parts[sc][i].linear) terms.push_back({column_of[sc][j], a});
                    // Each side of the row: activity within [row_lower - M(1-z), row_upper + M(1-z)].
                    for (int side : {-1, 1}) {
                        const double rhs = side > 0 ? row_upper[r] : row_lower[r];
                        if (is_infinite(rhs)) continue;
                        // A set of probability 0 need not hold anywhere: its rows are free.
                        if (d.chances[c].probability <= kChanceProbabilitySlack) {
                            (side > 0 ? row_upper[r] : row_lower[r]) = side * kInfinity;
                            continue;
                        }
                        const double top = bounds.largest(c, terms, side);
                        if (top > 0 && std::isinf(top)) return KSERR_CHANCE_UNBOUNDED_ROW;
                        const double excess = top - side * rhs;
                        // Every feasible point keeps this side: the row stays as it is.
                        if (excess <= 1e-9 * (1.0 + std::fabs(rhs))) continue;
                        const int extra = static_cast<int>(row_lower.size());
                        row_lower.push_back(side > 0 ? -kInfinity : rhs - excess);
                        row_upper.push_back(side > 0 ? rhs + excess : kInfinity);
                        row_weight.push_back(row_weight[r]);
                        b.row_item.push_back(-1);
                        b.row_scenario.push_back(sc);
                        b.row_stem.push_back(name_or_default(s.row_names, i, 'R') + (side > 0 ? "_CCU" : "_CCL"));
                        for (const auto& [j, a] : terms) triples.push_back({extra, j, a});
                        triples.push_back({extra, z, side * excess});
                        (side > 0 ? row_upper[r] : row_lower[r]) = side * kInfinity;
                    }
                }
            }
        }
    }
    // Split copies: the copy of each scenario equals the copy of the first
    // scenario through the same node (the rows come after the chance sets').
    if (q.split) {
        for (const auto& [sc, first, copy] : split_links) {
            const int r = static_cast<int>(row_lower.size());
            row_lower.push_back(0.0);
            row_upper.push_back(0.0);
            row_weight.push_back(0.0);
            b.row_item.push_back(-2);
            b.row_scenario.push_back(sc);
            b.row_stem.push_back("NAC");
            triples.push_back({r, first, 1.0});
            triples.push_back({r, copy, -1.0});
            ++b.nonanticipativity_rows;
        }
    }
    return KSERR_NONE;
}

bool optimal(int status) {
    return status == KS_STATUS_OPTIMAL || status == KS_STATUS_BASIC_OPTIMAL || status == KS_STATUS_NEAR_OPTIMAL ||
           status == KS_STATUS_LOCAL_OPTIMAL;
}

// A new model of the library for a linear program that the stochastic solve
// builds, with the limits of the stochastic model m and its log: the lines
// of its solves go where m's would, at m's level.
Model* solve_model(Model& m, pKSmodel& handle) {
    auto* model = new Model(m.environment);
    handle = models().add(model);
    for (int id : {kParamSolverTimeLimit, kParamMipTimeLimit, kParamIterationLimit})
        model->parameters.set_int(id, m.int_parameter(id));
    model->parameters.set_int(kParamStochasticPrintLevel, log_print_level(m));
    std::lock_guard<std::mutex> lock(m.mutex);
    model->log = m.log;
    return model;
}

// A set holds in a scenario when none of its rows misses its right-hand side
// by more than this, relative to 1 + |right-hand side| (as the LP solves
// keep rows): the integrality tolerance, the one the solution report's
// scenario status compares the violation item with.
double chance_tolerance(const Model& m) {
    const double t = m.double_parameter(kParamMipIntegerTolerance);
    return t > 0 ? t : 1e-6;
}

// Whether each set holds in each scenario, counted from the values x of the
// equivalent's columns (never from the switches), and each set's largest row
// violation (0 where it holds, so that the report's test of the violation
// agrees with the count). A point whose sets hold in scenarios weighing less
// than their probabilities is no solution of the program: its status says so.
void count_chance_sets(const StochasticData& d, const InstructionModel& im, const DeteqBuild& b,
                       const std::vector<double>& x, double tolerance, const std::vector<double>& probability,
                       DeteqResult& out) {
    const int scenarios = static_cast<int>(probability.size());
    out.chance_held.assign(scenarios, std::vector<double>(d.chances.size(), 0.0));
    out.chance_violation.assign(scenarios, std::vector<double>(d.chances.size(), 0.0));
    for (size_t c = 0; c < d.chances.size(); ++c) {
        double weight = 0.0;
        for (int sc = 0; sc < scenarios; ++sc) {
            double worst = 0.0, relative = 0.0;
            for (int i : d.chances[c].rows) {
                const RowAnalysis& r = b.parts[sc][i];
                double a = r.constant;
                for (const auto& [j, v] : r.linear) a += v * x[b.column_of[sc][j]];
                const char t = im.row_types[i];
                const double miss = std::max(t != 'G' ? a : 0.0, t != 'L' ? -a : 0.0);
                worst = std::max(worst, miss);
                relative = std::max(relative, miss / (1.0 + std::fabs(r.constant)));
            }
            const bool holds = relative <= tolerance;
            out.chance_violation[sc][c] = holds ? 0.0 : worst;
            if (holds) {
                out.chance_held[sc][c] = 1.0;
                weight += probability[sc];
            }
        }
        if (weight < d.chances[c].probability - kChanceProbabilitySlack &&
            (optimal(out.status) || out.status == KS_STATUS_FEASIBLE))
            out.status = KS_STATUS_NUMERICAL_ERROR;
    }
}

// Loads the equivalent into the model `handle`: as a matrix when it is
// linear, else as instruction code. There each copy of a core row is the
// core's words with the copy's columns and the scenario's parameter values,
// a row the equivalent added is written from its terms, and the objective is
// the scenarios' objectives weighted by their probabilities.
int load_deteq(pKSmodel handle, const InstructionModel& im, const DeteqRequest& q, const DeteqBuild& b) {
    ModelStore& ds = store_of(*find_model(handle));
    if (!b.nonlinear) {
        set_linear_program(ds, b.sense, b.constant, b.objective, b.row_lower, b.row_upper, b.triples, b.column_lower,
                           b.column_upper, b.column_types);
        return KSERR_NONE;
    }
    const int n = static_cast<int>(b.objective.size()), rows = static_cast<int>(b.row_lower.size());
    const int base = static_cast<int>(im.constants.size());
    std::vector<double> constants = im.constants;
    std::vector<int> code;
    auto push_constant = [&](double v) {
        code.push_back(KSOP_PUSHNUM);
        code.push_back(static_cast<int>(constants.size()));
        constants.push_back(v);
    };
    std::map<std::pair<int, int>, int> parameter_constant;  // (scenario, parameter) -> constant
    auto copy_row = [&](int i, int sc) {
        const RowWords w = row_words(im, i);
        for (int k = 0; k < w.count; ++k) {
            const int op = w.words[k];
            if (op == KSOP_MARKER) {
                if (++k < w.count && w.words[k] == KSOP_MARK_OPEN) k += 2;
                continue;
            }
            code.push_back(op);
            if (k + 1 >= w.count) continue;
            if (op == KSOP_PUSHVAR) {
                code.push_back(b.column_of[sc][w.words[++k]]);
            } else if (op == KSOP_PUSHNUM) {
                const int c = w.words[++k];
                if (c < base) {
                    code.push_back(c);
                    continue;
                }
                auto [it, fresh] = parameter_constant.try_emplace({sc, c - base}, static_cast<int>(constants.size()));
                if (fresh) constants.push_back(q.parameters[sc][c - base]);
                code.push_back(it->second);
            } else if (op >= KSOP_FIRST && op <= KSOP_LAST &&
                       SCALAR_OPCODE_INFO[op - KSOP_FIRST].operands == ScalarOperands::Count) {
                code.push_back(w.words[++k]);
            }
        }
    };
    // The terms of the rows the equivalent added (the core's copies take their words).
    std::vector<std::vector<std::pair<int, double>>> terms(rows);
    for (const Triple& t : b.triples)
        if (b.row_item[t.row] < 0) terms[t.row].push_back({t.column, t.value});
    std::vector<int> row_starts(rows), row_lengths(rows);
    std::vector<char> row_types(rows);
    for (int r = 0; r < rows; ++r) {
        row_starts[r] = static_cast<int>(code.size());
        const bool lower = !is_infinite(b.row_lower[r]), upper = !is_infinite(b.row_upper[r]);
        if (lower && upper && b.row_lower[r] != b.row_upper[r]) return KSERR_NOT_AVAILABLE;
        // The bounds say the sense: a chance-constrained copy may have lost a side to its big-M rows.
        row_types[r] = lower && upper ? 'E' : lower ? 'G' : 'L';
        if (!lower && !upper) {  // both sides left to the big-M rows
            push_constant(0.0);
        } else if (b.row_item[r] >= 0) {
            copy_row(b.row_item[r], b.row_scenario[r]);
        } else {
            push_constant(-(lower ? b.row_lower[r] : b.row_upper[r]));
            for (const auto& [j, a] : terms[r]) {
                push_constant(a);
                code.insert(code.end(), {KSOP_PUSHVAR, j, KSOP_MULTIPLY, KSOP_PLUS});
            }
        }
        row_lengths[r] = static_cast<int>(code.size()) - row_starts[r];
    }
    int objective_start = static_cast<int>(code.size());
    const int scenarios = static_cast<int>(q.probability.size());
    if (im.objectives == 0) push_constant(0.0);
    for (int sc = 0; sc < scenarios && im.objectives > 0; ++sc) {
        copy_row(-1, sc);
        push_constant(q.probability[sc]);
        code.push_back(KSOP_MULTIPLY);
        if (sc > 0) code.push_back(KSOP_PLUS);
    }
    int objective_length = static_cast<int>(code.size()) - objective_start;
    std::vector<double> initial(n, 0.0), lower = b.column_lower, upper = b.column_upper;
    for (int j = 0; j < n; ++j)
        if (b.column_item[j] >= 0 && b.column_item[j] < static_cast<int>(im.initial_values.size()))
            initial[j] = im.initial_values[b.column_item[j]];
    std::vector<char> column_types = b.column_types;
    int sense = b.sense;
    return KSloadNLPCode(handle, rows, 1, n, static_cast<int>(constants.size()), &sense, row_types.data(),
                         column_types.data(), code.data(), static_cast<int>(code.size()), nullptr, constants.data(),
                         initial.data(), &objective_start, &objective_length, row_starts.data(), row_lengths.data(),
                         lower.data(), upper.data());
}

int solve_deteq(Model& m, const StochasticData& d, const ModelStore& s, const InstructionModel& im,
                const Structure& structure, const DeteqRequest& q, bool keep, DeteqResult& out) {
    const int scenarios = static_cast<int>(q.probability.size());
    const int rows = im.constraints, columns = im.variables;
    DeteqBuild b;
    if (int rc = build_deteq(m, d, s, im, structure, q, b)) return rc;
    const bool chances = q.with_chances && !d.chances.empty();
    const auto& column_types = b.column_types;
    const auto& column_of = b.column_of;
    const auto& row_of = b.row_of;
    const auto& objective_parts = b.objective_parts;
    const auto& switch_of = b.switch_of;
    const auto& column_weight = b.column_weight;
    const auto& row_weight = b.row_weight;
    // The equivalent as a model of its own, solved by the library's solve for
    // its class: LP or MIP; QP, NLP or MINLP; the global search when the
    // stochastic solve is asked for it (parameter 6605 = 7).
    pKSmodel handle = nullptr;
    Model* deteq = solve_model(m, handle);
    if (b.nonlinear) deteq->parameters = m.parameters;  // the tolerances and limits of the nonlinear solvers
    // A switch within the integrality tolerance of 1 could free its rows a
    // little: the search keeps the switches close to 0 and 1, and the answer
    // comes from the rows with the switches fixed (below).
    if (chances) deteq->parameters.set_double(kParamMipIntegerTolerance, kChanceSwitchTolerance);
    ModelStore& ds = store_of(*deteq);
    out.integers = static_cast<int>(std::count_if(column_types.begin(), column_types.end(), [](char t) { return t != 'C'; }));
    if (int rc = load_deteq(handle, im, q, b)) {
        KSdeleteModel(&handle);
        return rc;
    }
    int status = KS_STATUS_UNKNOWN;
    const bool global = b.nonlinear && m.int_parameter(kParamSolverChoice) == kSolverGlobal;
    auto solve_by_class = [global](pKSmodel h, bool mip, int* st) {
        return global ? KSsolveGOP(h, st) : mip ? KSsolveMIP(h, st) : KSoptimize(h, 0, st);
    };
    const int rc = solve_by_class(handle, out.integers > 0, &status);
    out.status = out.integers > 0 ? ds.solution.mip_status : ds.solution.lp_status;
    if (rc != KSERR_NONE && rc != KSERR_LIMIT_REACHED && rc != KSERR_TIME_LIMIT) {
        KSdeleteModel(&handle);
        return rc;
    }
    // The point reported: the equivalent's, or with chance sets that of the
    // equivalent with every switch fixed at its value.
    const ModelStore* point = &ds;
    bool point_mip = out.integers > 0;
    pKSmodel fixed_handle = nullptr;
    auto has_point = [](const ModelStore& ps, bool mip) {
        return mip ? ps.solution.has_incumbent : ps.solution.has_lp && !ps.solution.primal.empty();
    };
    if (chances && has_point(ds, true)) {
        std::vector<double> lower = b.column_lower, upper = b.column_upper;
        std::vector<char> types = column_types;
        for (const auto& set : switch_of)
            for (int z : set) {
                lower[z] = upper[z] = std::clamp(std::round(ds.solution.mip_primal[z]), 0.0, 1.0);
                types[z] = 'C';
            }
        Model* fixed = solve_model(m, fixed_handle);
        if (b.nonlinear) fixed->parameters = m.parameters;
        ModelStore& fs = store_of(*fixed);
        const bool mip = std::any_of(types.begin(), types.end(), [](char t) { return t != 'C'; });
        // The same equivalent, loaded with the switches' bounds and types in
        // place of the build's (swapped back at once).
        std::swap(lower, b.column_lower);
        std::swap(upper, b.column_upper);
        std::swap(types, b.column_types);
        const int lrc = load_deteq(fixed_handle, im, q, b);
        std::swap(lower, b.column_lower);
        std::swap(upper, b.column_upper);
        std::swap(types, b.column_types);
        int fixed_status = KS_STATUS_UNKNOWN;
        const int frc = lrc != KSERR_NONE ? lrc : solve_by_class(fixed_handle, mip, &fixed_status);
        const int verdict = mip ? fs.solution.mip_status : fs.solution.lp_status;
        if (frc == KSERR_NONE && has_point(fs, mip) && optimal(verdict)) {
            const double value = mip ? fs.solution.mip_objective : fs.solution.lp_objective;
            // Worse than the search's optimum: the search relied on a switch
            // that was not quite 0 or 1, and its optimum is not proven.
            if (b.sense * (value - ds.solution.mip_objective) > 1e-6 * (1.0 + std::fabs(value)) && optimal(out.status))
                out.status = KS_STATUS_FEASIBLE;
            point = &fs;
            point_mip = mip;
        } else if (optimal(out.status) || out.status == KS_STATUS_FEASIBLE) {
            out.status = KS_STATUS_NUMERICAL_ERROR;  // no point keeps the switched-on rows
        }
    }
    const Solution& sol = point->solution;
    if (has_point(*point, point_mip)) {
        const std::vector<double>& x = point_mip ? sol.mip_primal : sol.primal;
        std::vector<double> activity;
        // Nonlinear rows are measured whole by their solve.
        out.infeasibility = !b.nonlinear ? max_violation(*point, x, activity, point_mip)
                            : point_mip  ? sol.mip_infeasibility
                                         : sol.lp_infeasibility;
        out.objective = point_mip ? sol.mip_objective : sol.lp_objective;
        out.primal.assign(scenarios, std::vector<double>(columns));
        out.duals.assign(scenarios, std::vector<double>(rows, 0.0));
        out.reduced_costs.assign(scenarios, std::vector<double>(columns, 0.0));
        out.scenario_objective.assign(scenarios, 0.0);
        for (int sc = 0; sc < scenarios; ++sc) {
            double value = objective_parts[sc].constant;
            for (int j = 0; j < columns; ++j) {
                const int c = column_of[sc][j];
                out.primal[sc][j] = x[c];
                if (!sol.reduced_costs.empty() && column_weight[c] > 0)
                    out.reduced_costs[sc][j] = sol.reduced_costs[c] / column_weight[c];
            }
            for (const auto& [j, c] : objective_parts[sc].linear) value += c * x[column_of[sc][j]];
            if (objective_parts[sc].kind != RowAnalysis::Linear) {
                Expression e;
                if (int rc = scenario_tape(im, -1, q.parameters[sc], e); rc != KSERR_NONE ||
                                                                           e.evaluate(out.primal[sc].data(), value, nullptr) != KSERR_NONE)
                    value = kNotAvailable;
            }
            out.scenario_objective[sc] = value;
            for (int i = 0; i < rows; ++i) {
                const int r = row_of[sc][i];
                if (!sol.duals.empty() && row_weight[r] > 0) out.duals[sc][i] = sol.duals[r] / row_weight[r];
            }
        }
        if (chances) count_chance_sets(d, im, b, x, chance_tolerance(m), q.probability, out);
    }
    if (fixed_handle != nullptr) KSdeleteModel(&fixed_handle);
    if (keep) out.handle = handle;
    else KSdeleteModel(&handle);
    return KSERR_NONE;
}

bool unbounded(int status) { return status == KS_STATUS_UNBOUNDED || status == KS_STATUS_INFORUNB; }

int solve_sp(Model& m, int* status_out) {
    ModelStore& s = store_of(m);
    if (!s.loaded || s.instructions == nullptr) return KSERR_NO_DATA;
    const InstructionModel& im = s.instructions->with_tapes();
    StochasticData& d = stochastic_of(s);
    d.drop_results();
    if (int rc = build_scenarios(m, d, im)) return rc;
    const Structure structure = structure_of(d, im);
    DeteqRequest q;
    q.probability = d.scenario_probability;
    q.parameters = d.scenario_parameters;
    q.path = d.scenario_path;
    DeteqResult r;
    if (int rc = solve_deteq(m, d, s, im, structure, q, true, r)) return rc;
    d.solved = true;
    d.status = r.status;
    d.objective = r.objective;
    d.infeasibility = r.infeasibility;
    d.deteq = r.handle;
    d.deteq_integers = r.integers;
    d.primal = std::move(r.primal);
    d.duals = std::move(r.duals);
    d.reduced_costs = std::move(r.reduced_costs);
    d.scenario_objective = std::move(r.scenario_objective);
    d.chance_held = std::move(r.chance_held);
    d.chance_violation = std::move(r.chance_violation);
    if (optimal(d.status) && m.int_parameter(kParamExpectedValues) >= 1 && d.chances.empty()) {
        // Wait-and-see: each scenario solved on its own.
        double ws = 0.0;
        bool known = true;
        const int scenarios = static_cast<int>(q.probability.size());
        for (int sc = 0; sc < scenarios && known; ++sc) {
            DeteqRequest one;
            one.probability = {1.0};
            one.parameters = {q.parameters[sc]};
            one.path = {q.path[sc]};
            DeteqResult w;
            if (int rc = solve_deteq(m, d, s, im, structure, one, false, w)) return rc;
            if (unbounded(w.status)) {
                d.status = KS_STATUS_UNBOUNDED;
                d.bad_scenario = sc;
                known = false;
            } else if (!optimal(w.status)) {
                known = false;
            } else {
                ws += q.probability[sc] * w.objective;
            }
        }
        if (known) d.wait_and_see = ws;
        // Mean-outcome policy (two stages): stage 0 fixed at the optimum of
        // the mean-outcome problem, then the recourse over all scenarios.
        if (known && d.stages == 2) {
            DeteqRequest mean;
            mean.probability = {1.0};
            std::vector<double> average(q.parameters[0].size(), 0.0);
            for (int sc = 0; sc < scenarios; ++sc)
                for (size_t k = 0; k < average.size(); ++k) average[k] += q.probability[sc] * q.parameters[sc][k];
            mean.parameters = {average};
            mean.path = {q.path[0]};
            DeteqResult e;
            if (int rc = solve_deteq(m, d, s, im, structure, mean, false, e)) return rc;
            if (optimal(e.status)) {
                DeteqRequest policy = q;
                for (int j = 0; j < im.variables; ++j)
                    if (structure.column_stage[j] == 0) policy.fixed.push_back({j, e.primal[0][j]});
                DeteqResult p;
                if (int rc = solve_deteq(m, d, s, im, structure, policy, false, p)) return rc;
                if (optimal(p.status)) d.mean_outcome = p.objective;
            }
        }
    }
    if (status_out != nullptr) *status_out = d.status;
    return KSERR_NONE;
}

// The scenario argument of a getter: 0-based, within the solved scenarios.
int scenario_index(const StochasticData& d, int scenario) {
    if (!d.solved || d.primal.empty()) return -1;
    return scenario >= 0 && scenario < static_cast<int>(d.primal.size()) ? scenario : -2;
}

}  // namespace

StochasticData::~StochasticData() {
    if (deteq != nullptr) KSdeleteModel(&deteq);
}

void StochasticData::drop_results() {
    solved = false;
    status = KS_STATUS_UNKNOWN;
    objective = infeasibility = wait_and_see = mean_outcome = kNotAvailable;
    bad_scenario = -1;
    primal.clear();
    duals.clear();
    reduced_costs.clear();
    scenario_objective.clear();
    chance_held.clear();
    chance_violation.clear();
    if (deteq != nullptr) KSdeleteModel(&deteq);
    deteq_integers = 0;
}

StochasticData& stochastic_of(ModelStore& s) {
    if (s.stochastic == nullptr) s.stochastic = std::make_shared<StochasticData>();
    return *s.stochastic;
}

bool stochastic_info_item(ModelStore& s, int item, void* result, int& code) {
    if (item != kItemBadScenario && (item < 13234 || item > 13329)) return false;
    if (item == kItemChanceSets) {
        *static_cast<int*>(result) = s.stochastic == nullptr ? 0 : static_cast<int>(s.stochastic->chances.size());
        code = KSERR_NONE;
        return true;
    }
    if (s.stochastic == nullptr || !s.stochastic->solved) {
        code = KSERR_NO_DATA;
        return true;
    }
    StochasticData& d = *s.stochastic;
    auto put = [&](int v) {
        *static_cast<int*>(result) = v;
        code = KSERR_NONE;
        return true;
    };
    if (item == kItemBadScenario) return put(d.bad_scenario);
    Model* de = find_model(d.deteq);
    if (de == nullptr) {
        code = KSERR_NO_DATA;
        return true;
    }
    const ModelStore& e = store_of(*de);
    const bool multistage = d.stages > 1;
    const int binaries = e.binary_columns(), generals = e.integer_columns() - e.binary_columns();
    switch (item) {
        case 13236: case 13313: return put(multistage == (item == 13236) ? e.rows() : 0);
        case 13234: case 13312: return put(multistage == (item == 13234) ? e.columns() : 0);
        case 13260: case 13320: return put(multistage == (item == 13260) ? binaries : 0);
        case 13261: case 13321: return put(multistage == (item == 13261) ? generals : 0);
        case 13259: case 13319: return put(multistage == (item == 13259) ? e.nonzeros() : 0);
        default: break;
    }
    // The quadratic and nonlinear terms, each count in the first item of its
    // sum; the objective counts among the rows as the core's counts have it.
    int nl_rows = 0, nl_nonzeros = 0;
    std::set<int> nl_columns;
    if (const InstructionModel* im = e.instructions.get())
        for (int i = -1; i < im->constraints; ++i) {
            if (im->kind(i) == RowAnalysis::Linear) continue;
            const std::vector<int>& columns = im->parts(i).nonlinear_columns;
            ++nl_rows;
            nl_nonzeros += static_cast<int>(columns.size());
            nl_columns.insert(columns.begin(), columns.end());
        }
    switch (item) {
        case 13292: case 13327: return put(multistage == (item == 13292) ? static_cast<int>(nl_columns.size()) : 0);
        case 13293: case 13326: return put(multistage == (item == 13293) ? nl_rows : 0);
        case 13263: case 13323: return put(multistage == (item == 13263) ? nl_nonzeros : 0);
        default: return put(0);
    }
}

std::vector<int> random_parameter_words(const int* code, const std::vector<int>& starts,
                                        const std::vector<int>& lengths) {
    std::vector<int> found;
    for (size_t r = 0; r < starts.size(); ++r) {
        const int end = starts[r] + lengths[r];
        for (int k = starts[r]; k < end; ++k) {
            const int op = code[k];
            if (op == KSOP_MARKER) {
                if (k + 1 < end && code[k + 1] == KSOP_MARK_OPEN) k += 2;
                ++k;
            } else if (op == KSOP_PUSHRNDV && k + 1 < end) {
                if (code[k + 1] < 0) continue;  // left for the compiler to refuse
                found.push_back(k);
                ++k;
            } else if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
                ++k;
            } else if (op == KSOP_EP_POSD) {
                // The order, the count of entries and three words for each
                // (column, row and column in the matrix): numbers, not
                // opcodes (a column 1092 is no random parameter).
                if (k + 2 >= end) break;
                const long long skip = 2 + 3LL * std::max(0, code[k + 2]);
                k = static_cast<int>(std::min<long long>(end - 1, k + skip));
            } else if (op >= KSOP_FIRST && op <= KSOP_LAST &&
                       SCALAR_OPCODE_INFO[op - KSOP_FIRST].operands == ScalarOperands::Count) {
                ++k;
            }
        }
    }
    return found;
}

int substitute_random_parameters(std::vector<int>& code, int constants, const std::vector<int>& words) {
    int count = 0;
    for (int k : words) {
        if (code[k] != KSOP_PUSHRNDV) continue;  // rows that share words: done already
        const int p = code[k + 1];
        code[k] = KSOP_PUSHNUM;
        code[k + 1] = constants + p;
        count = std::max(count, p + 1);
    }
    return count;
}

}  // namespace korva

using namespace korva;

namespace {

// The model, its instruction model and stochastic data, or null with rc.
struct Loaded {
    Model* m = nullptr;
    const InstructionModel* im = nullptr;
    StochasticData* d = nullptr;
};

Loaded loaded(pKSmodel handle, int& rc) {
    Loaded l;
    l.m = model_of(handle, rc);
    if (l.m == nullptr) return l;
    l.im = instructions_of(l.m, rc);
    if (l.im == nullptr) return l;
    l.d = &stochastic_of(store_of(*l.m));
    return l;
}

// The data changed: scenarios and results are made again.
void changed(StochasticData& d) {
    d.built = false;
    d.drop_results();
}

bool stage_ok(const StochasticData& d, int stage) { return stage >= 0 && stage < d.stages; }

}  // namespace

extern "C" int KSsetNumStages(pKSmodel model, int stages) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (stages < 1) return KSERR_INVALID_ARGUMENT;
    StochasticData& d = *l.d;
    changed(d);
    d.stages = stages;
    d.column_stage.assign(l.im->variables, -1);
    d.row_stage.assign(l.im->constraints, -1);
    d.discrete.clear();
    d.parametric.clear();
    d.correlations.clear();
    d.chances.clear();
    d.sample_sizes.clear();
    d.parameter_stage.assign(l.im->random_parameters, -1);
    d.parameter_value.assign(l.im->random_parameters, 0.0);
    return KSERR_NONE;
}

extern "C" int KSloadVariableStages(pKSmodel model, int* stages) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (stages == nullptr || l.d->stages < 1) return KSERR_INVALID_ARGUMENT;
    for (int j = 0; j < l.im->variables; ++j)
        if (stages[j] != -1 && !stage_ok(*l.d, stages[j])) return KSERR_INDEX_OUT_OF_RANGE;
    l.d->column_stage.assign(stages, stages + l.im->variables);
    changed(*l.d);
    return KSERR_NONE;
}

extern "C" int KSloadConstraintStages(pKSmodel model, int* stages) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if ((stages == nullptr && l.im->constraints > 0) || l.d->stages < 1) return KSERR_INVALID_ARGUMENT;
    for (int i = 0; i < l.im->constraints; ++i)
        if (stages[i] != -1 && !stage_ok(*l.d, stages[i])) return KSERR_INDEX_OUT_OF_RANGE;
    l.d->row_stage.assign(stages, stages + l.im->constraints);
    changed(*l.d);
    return KSERR_NONE;
}

// Stages and values of the random parameters, up to a stage of -1. Every
// stage after 0 must have a variable that is decided in it.
extern "C" int KSloadStocParData(pKSmodel model, int* stages, double* values) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (stages == nullptr || values == nullptr || l.d->stages < 1) return KSERR_INVALID_ARGUMENT;
    StochasticData& d = *l.d;
    std::vector<int> g;
    std::vector<double> x;
    for (int k = 0; stages[k] != -1; ++k) {
        if (!stage_ok(d, stages[k]) || k >= 100000000) return KSERR_INDEX_OUT_OF_RANGE;
        g.push_back(stages[k]);
        x.push_back(values[k]);
    }
    if (static_cast<int>(g.size()) < l.im->random_parameters) return KSERR_INDEX_OUT_OF_RANGE;
    d.parameter_stage = std::move(g);
    d.parameter_value = std::move(x);
    changed(d);
    const Structure structure = structure_of(d, *l.im);
    std::vector<bool> decided(d.stages, false);
    for (int s : structure.column_stage) decided[s] = true;
    for (int t = 1; t < d.stages; ++t)
        if (!decided[t]) return kNoRecourseVariables;
    return KSERR_NONE;
}

extern "C" int KSloadSampleSizes(pKSmodel model, int* sample_sizes) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (sample_sizes == nullptr || l.d->stages < 1) return KSERR_INVALID_ARGUMENT;
    std::vector<int> z(sample_sizes, sample_sizes + l.d->stages);
    std::vector<bool> random(l.d->stages, false);
    for (int s : l.d->parameter_stage)
        if (s >= 0 && s < l.d->stages) random[s] = true;
    for (int t = 0; t < l.d->stages; ++t)
        if (random[t] && z[t] < 2) return kSampleTooSmall;
    l.d->sample_sizes = std::move(z);
    changed(*l.d);
    return KSERR_NONE;
}

extern "C" int KSloadCorrelationMatrix(pKSmodel model, int dimension, int correlation_type, int nonzeros, int* first,
                                       int* second, double* values) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    StochasticData& d = *l.d;
    const int np = static_cast<int>(d.parameter_stage.size());
    if (nonzeros < 0 || dimension < 0 || correlation_type < 0 || correlation_type > 2) return KSERR_INVALID_ARGUMENT;
    if (nonzeros > 0 && (first == nullptr || second == nullptr || values == nullptr)) return KSERR_INVALID_ARGUMENT;
    std::vector<StochasticData::Correlation> list;
    std::map<int, int> at;
    for (int e = 0; e < nonzeros; ++e) {
        if (first[e] < 0 || first[e] >= np || second[e] < 0 || second[e] >= np || first[e] == second[e])
            return KSERR_INDEX_OUT_OF_RANGE;
        if (!(std::fabs(values[e]) <= 1.0)) return KSERR_INVALID_ARGUMENT;
        list.push_back({first[e], second[e], values[e]});
        at.try_emplace(first[e], 0);
        at.try_emplace(second[e], 0);
    }
    // The matrix over the parameters named must be positive semidefinite.
    const int n = static_cast<int>(at.size());
    int k = 0;
    for (auto& [p, i] : at) i = k++;
    if (n > 0) {
        std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) a[i * n + i] = 1.0;
        for (const auto& c : list) a[at[c.first] * n + at[c.second]] = a[at[c.second] * n + at[c.first]] = c.value;
        if (const int rc = correlation_factor(a, n); rc != KSERR_NONE) return rc;
    }
    d.correlation_type = correlation_type;
    d.correlations = std::move(list);
    changed(d);
    return KSERR_NONE;
}

extern "C" int KSaddParamDistIndep(pKSmodel model, int instruction, int position, int parameter, int distribution,
                                   int parameter_count, double* parameters, int kind) {
    (void)instruction, (void)position, (void)kind;
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    StochasticData& d = *l.d;
    if (parameter < 0 || parameter >= static_cast<int>(d.parameter_stage.size())) return KSERR_INDEX_OUT_OF_RANGE;
    if (int s = distribution_type_status(distribution)) return s;
    const int np = distribution_parameter_count(distribution);
    if (parameter_count != np || (np > 0 && parameters == nullptr)) return KSERR_INVALID_ARGUMENT;
    StochasticData::Parametric p;
    p.parameter = parameter;
    p.type = distribution;
    for (int i = 0; i < np && i < DIST_PARAMETER_COUNT; ++i) p.p[i] = parameters[i];
    // The model gives gamma and Weibull as (shape, scale); the sampler takes (scale, shape).
    if (distribution == DIST_GAMMA || distribution == DIST_WEIBULL) std::swap(p.p[0], p.p[1]);
    for (int i = 0; i < np; ++i) {
        p.p[i] = distribution_settled_parameter(distribution, i, p.p[i]);
        if (int s = distribution_check_parameter(distribution, i, p.p[i])) return s;
    }
    for (const auto& q : d.parametric)
        if (q.parameter == parameter) return KSERR_INVALID_ARGUMENT;
    d.parametric.push_back(p);
    changed(d);
    return KSERR_NONE;
}

extern "C" int KSaddDiscreteBlocks(pKSmodel model, int instruction, int realizations, double* probabilities,
                                   int* starts, int* reserved1, int* reserved2, int* parameters, double* values,
                                   int kind) {
    (void)reserved1, (void)reserved2, (void)kind;
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    StochasticData& d = *l.d;
    if (!stage_ok(d, instruction)) return KSERR_INDEX_OUT_OF_RANGE;
    if (realizations < 1 || probabilities == nullptr || starts == nullptr || parameters == nullptr || values == nullptr)
        return KSERR_INVALID_ARGUMENT;
    StochasticData::Discrete b;
    b.stage = instruction;
    const int k = starts[1] - starts[0];
    if (starts[0] != 0 || k < 1) return KSERR_INVALID_ARGUMENT;
    const int np = static_cast<int>(d.parameter_stage.size());
    for (int i = 0; i < realizations; ++i) {
        if (starts[i + 1] - starts[i] != k) return KSERR_INVALID_ARGUMENT;
        if (!(probabilities[i] >= 0.0 && probabilities[i] <= 1.0 + 1e-6)) return KSERR_INVALID_ARGUMENT;
        b.probability.push_back(probabilities[i]);
        for (int j = 0; j < k; ++j) {
            const int p = parameters[starts[i] + j];
            if (p < 0 || p >= np) return KSERR_INDEX_OUT_OF_RANGE;
            if (i == 0) b.parameters.push_back(p);
            else if (b.parameters[j] != p) return KSERR_INVALID_ARGUMENT;
            b.values.push_back(values[starts[i] + j]);
        }
    }
    d.discrete.push_back(std::move(b));
    changed(d);
    return KSERR_NONE;
}

extern "C" int KSaddChanceConstraint(pKSmodel model, int sense, int count, int* rows, double probability,
                                     double weight) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if ((sense != 'L' && sense != 'G') || count < 1 || rows == nullptr || !(probability >= 0 && probability <= 1))
        return KSERR_INVALID_ARGUMENT;
    StochasticData::Chance c;
    c.sense = sense;
    c.probability = probability;
    c.weight = weight;
    for (int k = 0; k < count; ++k) {
        if (rows[k] < 0 || rows[k] >= l.im->constraints) return KSERR_INDEX_OUT_OF_RANGE;
        c.rows.push_back(rows[k]);
    }
    l.d->chances.push_back(std::move(c));
    changed(*l.d);
    return KSERR_NONE;
}

// The stages as the library settled them (a stage of -1 taken from the rows):
// of the columns or of the rows.
static int copy_settled_stages(pKSmodel model, int* stages, std::vector<int> Structure::*which) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (stages == nullptr || l.d->stages < 1) return KSERR_NO_DATA;
    const Structure st = structure_of(*l.d, *l.im);
    std::copy((st.*which).begin(), (st.*which).end(), stages);
    return KSERR_NONE;
}

extern "C" int KSgetVariableStages(pKSmodel model, int* stages) {
    return copy_settled_stages(model, stages, &Structure::column_stage);
}

extern "C" int KSgetConstraintStages(pKSmodel model, int* stages) {
    return copy_settled_stages(model, stages, &Structure::row_stage);
}

extern "C" int KSgetStocParData(pKSmodel model, int* stages, double* values) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (l.d->stages < 1) return KSERR_NO_DATA;
    if (stages != nullptr) std::copy(l.d->parameter_stage.begin(), l.d->parameter_stage.end(), stages);
    if (values != nullptr) std::copy(l.d->parameter_value.begin(), l.d->parameter_value.end(), values);
    return KSERR_NONE;
}

extern "C" int KSgetStocParOutcomes(pKSmodel model, int scenario, double* values, double* probability) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (l.d->stages < 1) return KSERR_NO_DATA;
    if ((rc = build_scenarios(*l.m, *l.d, *l.im)) != KSERR_NONE) return rc;
    if (scenario < 0 || scenario >= static_cast<int>(l.d->scenario_probability.size())) return KSERR_INDEX_OUT_OF_RANGE;
    if (values != nullptr)
        std::copy(l.d->scenario_parameters[scenario].begin(), l.d->scenario_parameters[scenario].end(), values);
    if (probability != nullptr) *probability = l.d->scenario_probability[scenario];
    return KSERR_NONE;
}

extern "C" int KSgetStocInfo(pKSmodel model, int item, int index, void* result) {
    (void)index;
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    if (result == nullptr) return KSERR_INVALID_ARGUMENT;
    StochasticData& d = *l.d;
    if (d.stages < 1) return KSERR_NO_DATA;
    auto put = [result](double v) {
        *static_cast<double*>(result) = v;
        return KSERR_NONE;
    };
    if (item == kItemScenarios) {
        if ((rc = build_scenarios(*l.m, d, *l.im)) != KSERR_NONE) return rc;
        return put(static_cast<double>(d.scenario_probability.size()));
    }
    if (!d.solved) return KSERR_NO_DATA;
    const bool measures = d.wait_and_see < kNotAvailable;
    switch (item) {
        case kItemStatus: return put(d.status);
        case kItemObjective: return put(d.objective);
        case kItemInfeasibility: return put(d.infeasibility);
        case kItemWaitAndSee: return put(d.wait_and_see);
        case kItemEvpi: return put(measures && d.objective < kNotAvailable ? d.wait_and_see - d.objective : kNotAvailable);
        case kItemMeanOutcome: return put(d.mean_outcome);
        case kItemEvmu:
            return put(d.mean_outcome < kNotAvailable && d.objective < kNotAvailable ? d.mean_outcome - d.objective
                                                                                    : kNotAvailable);
        default: return KSERR_NOT_AVAILABLE;
    }
}

extern "C" int KSgetStocCCPInfo(pKSmodel model, int item, int scenario, int set, void* result) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    const StochasticData& d = *l.d;
    if (result == nullptr) return KSERR_INVALID_ARGUMENT;
    if (!d.solved || d.chance_held.empty()) return KSERR_NO_DATA;
    if (scenario < 0 || scenario >= static_cast<int>(d.chance_held.size()) || set < 0 ||
        set >= static_cast<int>(d.chances.size()))
        return KSERR_INDEX_OUT_OF_RANGE;
    if (item == kItemChanceUnsatisfied) {
        *static_cast<int*>(result) = d.chance_held[scenario][set] > 0.5 ? 0 : 1;
        return KSERR_NONE;
    }
    if (item != kItemChanceViolation) return KSERR_NOT_AVAILABLE;
    *static_cast<double*>(result) = d.chance_violation[scenario][set];
    return KSERR_NONE;
}

extern "C" pKSmodel KSgetDeteqModelPtr(pKSmodel model, int kind, int* error) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d != nullptr && (kind < 1 || kind > 2)) rc = KSERR_INVALID_ARGUMENT;
    else if (l.d != nullptr && (!l.d->solved || l.d->deteq == nullptr)) rc = KSERR_NO_DATA;
    if (error != nullptr) *error = rc;
    return rc == KSERR_NONE ? l.d->deteq : nullptr;
}

extern "C" int KSgetScenarioPrimalSolution(pKSmodel model, int scenario, double* primal, double* objective) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    const int k = scenario_index(*l.d, scenario);
    if (k == -1) return KSERR_NO_DATA;
    if (k < 0) return KSERR_INDEX_OUT_OF_RANGE;
    if (primal != nullptr) std::copy(l.d->primal[k].begin(), l.d->primal[k].end(), primal);
    if (objective != nullptr) *objective = l.d->scenario_objective[k];
    return KSERR_NONE;
}

// The node of the scenario tree that the scenario passes in the stage: its
// values are those of the stage's columns in any scenario through it.
extern "C" int KSgetNodePrimalSolution(pKSmodel model, int scenario, int stage, double* primal) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    const int k = scenario_index(*l.d, scenario);
    if (k == -1) return KSERR_NO_DATA;
    if (k < 0 || stage < 0 || stage >= std::max(l.d->stages, 1)) return KSERR_INDEX_OUT_OF_RANGE;
    if (primal == nullptr) return KSERR_INVALID_ARGUMENT;
    const Structure structure = structure_of(*l.d, *l.im);
    const std::vector<double>& values = l.d->primal[k];
    for (size_t j = 0; j < values.size() && j < structure.column_stage.size(); ++j)
        if (structure.column_stage[j] == stage) primal[j] = values[j];
    return KSERR_NONE;
}

namespace {
// One scenario's row or column values of the last solve into out.
int copy_scenario_values(pKSmodel model, int scenario, std::vector<std::vector<double>> StochasticData::*values,
                         double* out) {
    int rc = 0;
    Loaded l = loaded(model, rc);
    if (l.d == nullptr) return rc;
    const int k = scenario_index(*l.d, scenario);
    if (k == -1) return KSERR_NO_DATA;
    if (k < 0) return KSERR_INDEX_OUT_OF_RANGE;
    if (out == nullptr) return KSERR_INVALID_ARGUMENT;
    const std::vector<double>& v = ((*l.d).*values)[k];
    std::copy(v.begin(), v.end(), out);
    return KSERR_NONE;
}
}  // namespace

extern "C" int KSgetScenarioDualSolution(pKSmodel model, int scenario, double* duals) {
    return copy_scenario_values(model, scenario, &StochasticData::duals, duals);
}

extern "C" int KSgetScenarioReducedCost(pKSmodel model, int scenario, double* reduced_costs) {
    return copy_scenario_values(model, scenario, &StochasticData::reduced_costs, reduced_costs);
}

extern "C" int KSsolveSP(pKSmodel model, int* status) {
    int rc = 0;
    Model* m = model_of(model, rc);
    if (m == nullptr) return rc;
    if (status != nullptr) *status = KS_STATUS_UNKNOWN;
    return guarded([&] { return solve_sp(*m, status); }, KSERR_NUMERIC_ERROR);
}

namespace korva {

namespace {

// "_SC" and a scenario number, zero-padded to width digits.
std::string scenario_suffix(int scenario, int width) {
    std::string digits = std::to_string(scenario);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return "_SC" + digits;
}

int digit_count(long long n) {
    int k = 1;
    while (n >= 10) n /= 10, ++k;
    return k;
}

}  // namespace

int derive_model(pKSmodel handle, int kind, int scenario, bool suffixed, pKSmodel& out) {
    out = nullptr;
    int rc = 0;
    Loaded l = loaded(handle, rc);
    if (l.d == nullptr) return rc;
    StochasticData& d = *l.d;
    if (d.stages < 1) return KSERR_NO_DATA;
    if (kind < 0 || kind > 2) return KSERR_INVALID_ARGUMENT;
    if ((rc = build_scenarios(*l.m, d, *l.im)) != KSERR_NONE) return rc;
    const int scenarios = static_cast<int>(d.scenario_probability.size());
    if (kind == 0 && (scenario < 0 || scenario >= scenarios)) return KSERR_INDEX_OUT_OF_RANGE;
    const ModelStore& s = store_of(*l.m);
    const Structure structure = structure_of(d, *l.im);
    DeteqRequest q;
    std::vector<int> label;  // the model's scenario number of each scenario of the request
    if (kind == 0) {
        q.probability = {1.0};
        q.parameters = {d.scenario_parameters[scenario]};
        q.path = {d.scenario_path[scenario]};
        q.with_chances = false;
        label = {scenario};
    } else {
        q.probability = d.scenario_probability;
        q.parameters = d.scenario_parameters;
        q.path = d.scenario_path;
        q.split = kind == 2;
        label.resize(scenarios);
        std::iota(label.begin(), label.end(), 0);
    }
    DeteqBuild b;
    if ((rc = build_deteq(*l.m, d, s, *l.im, structure, q, b)) != KSERR_NONE) return rc;
    // The sets' probabilities as declared (the solve allows a hair less).
    for (size_t c = 0; c < b.probability_row.size(); ++c) b.row_lower[b.probability_row[c]] = d.chances[c].probability;
    auto* model = new Model(l.m->environment);
    pKSmodel h = models().add(model);
    if ((rc = load_deteq(h, *l.im, q, b)) != KSERR_NONE) {
        KSdeleteModel(&h);
        return rc;
    }
    ModelStore& ds = store_of(*model);
    // Names: the core's name and "_SC" with the number of the first scenario
    // through the copy, all numbers of one width; nonanticipativity rows are
    // NAC and a number, a chance-constrained set's rows and switches CCP, CCL,
    // CCU and CCZ with the set's number.
    const int n = static_cast<int>(b.objective.size()), m = static_cast<int>(b.row_lower.size());
    const int width = std::max({2, digit_count(n), digit_count(m), digit_count(scenarios)});
    ds.column_names.resize(n);
    ds.row_names.resize(m);
    if (!suffixed) {
        for (int j = 0; j < n; ++j) ds.column_names[j] = name_or_default(s.column_names, b.column_item[j], 'C');
        for (int i = 0; i < m; ++i) ds.row_names[i] = name_or_default(s.row_names, b.row_item[i], 'R');
    } else {
        for (int j = 0; j < n; ++j) {
            const std::string stem = b.column_stem[j].empty() ? name_or_default(s.column_names, b.column_item[j], 'C')
                                                              : b.column_stem[j];
            ds.column_names[j] = stem + scenario_suffix(label[b.column_scenario[j]], width);
        }
        int nonanticipativity = 0;
        for (int i = 0; i < m; ++i) {
            if (b.row_item[i] == -2) {
                const std::string digits = std::to_string(nonanticipativity++);
                ds.row_names[i] = "NAC" + std::string(std::max(0, width - static_cast<int>(digits.size())), '0') + digits;
                continue;
            }
            const std::string stem = b.row_stem[i].empty() ? name_or_default(s.row_names, b.row_item[i], 'R')
                                                           : b.row_stem[i];
            ds.row_names[i] = stem + scenario_suffix(label[b.row_scenario[i]], width);
        }
    }
    ds.title = s.title;
    ds.objective_name = s.objective_name;
    out = h;
    return KSERR_NONE;
}

}  // namespace korva

int korva::stochastic_layout(pKSmodel handle, StochasticLayout& out) {
    int rc = 0;
    Loaded l = loaded(handle, rc);
    if (l.d == nullptr) return rc;
    StochasticData& d = *l.d;
    if (d.stages < 1) return KSERR_NO_DATA;
    if ((rc = build_scenarios(*l.m, d, *l.im)) != KSERR_NONE) return rc;
    const Structure structure = structure_of(d, *l.im);
    out.stages = d.stages;
    out.column_stage = structure.column_stage;
    out.row_stage = structure.row_stage;
    out.probability = d.scenario_probability;
    out.path = d.scenario_path;
    out.chances = d.chances;
    return KSERR_NONE;
}
