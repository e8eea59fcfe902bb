/*
 * Checks a stochastic or chance-constrained model for consistency before it is used, reading the
 * tables in work memory and changing only the error fields. The checks run in a fixed order:
 * chance-constrained sets, distributions, stages, then the binding of variables to distributions.
 * The first violation issues its message and ends the run with a positive status, so later checks
 * can build on what earlier ones established. A model with neither stages nor chance-constrained
 * sets passes at once with status 0.
 */
#include "engine/generator/stochastic_checks.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/text_utils.h"

namespace {

// Each check returns 0 when it finds nothing wrong, or the status of the first violation, whose
// message has been issued by then.
class Checks {
public:
    Checks(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    int32_t run();

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return get_int(work_, st_, h, i); }
    double D(BLOCK_HANDLE h, int32_t i) const { return get_real(work_, st_, h, i); }
    // Set ERRIA1, ERRRA1 or the error text before calling this, because the message is issued
    // here.
    int32_t fail(int32_t status, int32_t message) {
        ERRMSH(work_, st_, message);
        return status;
    }
    std::string name(BLOCK_HANDLE names, int32_t k) const {
        char buffer[NAMELEN + 1] = {};
        int32_t length = 0;
        GET_NAME_ENTRY(block_addr(work_, st_, names), k, buffer, length);
        return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    // The variable of member m (from 1) of attribute a.
    int32_t member_variable(int32_t a, int32_t m) const {
        const int32_t s = I(st_.ATTRSETH, a), first = I(st_.SETATTRH, s);
        // A set's variables lie member by member, with all attributes of one member side by side.
        // If the set's variables start at 20 and its attributes are 5 to 7, attribute 6 of member
        // 2 is 20 + 1 + 1 * 3 = 24. The width comes from the next set's first attribute, so
        // SETATTRH needs an entry s + 1.
        return I(st_.SETVARH, s) + (a - first) + (m - 1) * (I(st_.SETATTRH, s + 1) - first);
    }
    int32_t members(int32_t a) const { return I(st_.SETCARDH, I(st_.ATTRSETH, a)); }
    int32_t chance_sets();
    int32_t distributions();
    int32_t stages();
    int32_t bindings();

    WORKWORD* work_;
    PRXTYPE& st_;
};

int32_t Checks::chance_sets() {
    // Indexed by row number from 1: 1 while no set has claimed the row, 0 afterwards.
    std::vector<char> free_row(static_cast<size_t>(st_.NUMCON) + 1, 1);
    int32_t previous = 0;
    for (int32_t s = 1; s <= st_.NCCPSETS; ++s) {
        const int32_t end = st_.CCPENDH > 0 ? I(st_.CCPENDH, s) : 0;
        // CCPENDH holds running ends: with ends 2 and 5, set 1 owns entries 1 to 2 of CCPROWH and
        // set 2 entries 3 to 5. An end that does not advance means an empty set, as does a missing
        // CCPENDH.
        if (end <= previous) {
            st_.ERRIA1 = s;
            return fail(12, ERR_CHANCE_CONSTRAINED_SET_EMPTY);
        }
        for (int32_t k = previous + 1; k <= end; ++k) {
            const int32_t r = I(st_.CCPROWH, k);
            // A cleared flag reveals a row listed twice, whether in two sets or twice in the same
            // one.
            if (free_row[r] == 0) {
                st_.ERRIA1 = r;
                return fail(17, ERR_ROW_MORE_THAN_CCP);
            }
            free_row[r] = 0;
            if (r == st_.OBJROW) return fail(14, ERR_OBJECTIVE_ROW_NOT_ASSIGNED);
        }
        previous = end;
    }
    for (int32_t i = 1; i <= st_.NUMCON; ++i) {
        const int32_t random = st_.ROWRANDH > 0 ? I(st_.ROWRANDH, i) : 0;
        st_.ERRIA1 = i;
        // Membership and randomness must agree for every row: a row in a set needs a random
        // element, and a row outside all sets must have none. Without a ROWRANDH table, rows count
        // as not random.
        if (free_row[i] == 0 && random == 0) return fail(13, ERR_CHANCE_CONSTRAINED_ROW_DOES);
        if (free_row[i] == 1 && random >= 1) return fail(16, ERR_NON_CHANCE_CONSTRAINED_ROW);
    }
    return 0;
}

int32_t Checks::distributions() {
    for (int32_t d = 1; d <= st_.NDISTS; ++d) {
        const int32_t c = I(st_.DISTSTARTH, d);
        const int32_t kind = static_cast<int32_t>(D(st_.DISTDATAH, c));
        if (kind == DIST_KIND_OUTCOME_TABLE) {
            // Words: 1, values per outcome N, outcomes M, values stored so far.
            const int32_t n = static_cast<int32_t>(D(st_.DISTDATAH, c + 1));
            const int32_t m = static_cast<int32_t>(D(st_.DISTDATAH, c + 2));
            const int32_t filled = static_cast<int32_t>(D(st_.DISTDATAH, c + 3));
            std::string table = name(st_.DISTNAMEH, d);
            // The leading @ of the table name is blanked for the message text only.
            if (!table.empty() && table[0] == '@') table[0] = ' ';
            if (filled < 1) {
                SET_ERRTXT(st_, table);
                return fail(1, ERR_NO_OUTCOMES_DECLARED_OUTCOME);
            }
            double sum = 0.0;
            // Outcomes follow the four header words, each taking n + 1 words with its probability
            // first. With c = 10 and n = 2 the probabilities are at 14, 17 and 20.
            for (int32_t o = 1; o <= m; ++o) sum += D(st_.DISTDATAH, c + 4 + (o - 1) * (n + 1));
            // The tolerance of 1e-5 on either side accepts rounded probabilities such as three
            // times 0.333333.
            if (sum < 1 - 1e-5 || sum > 1 + 1e-5) {
                SET_ERRTXT(st_, table);
                st_.ERRRA1 = sum;
                return fail(2, ERR_PROBABILITIES_DO_NOT_SUM);
            }
        } else if (kind == DIST_KIND_ATTRIBUTE_TABLE) {
            const int32_t values = static_cast<int32_t>(D(st_.DISTDATAH, c + 1));
            const int32_t prob = static_cast<int32_t>(D(st_.DISTDATAH, c + 2));
            for (int32_t m = 1; m <= members(values); ++m)
                if (I(st_.VARSTATH, member_variable(values, m)) < VAR_FIXED) {
                    st_.ERRIA1 = values;
                    return fail(9, ERR_PROBABILITY_OUTCOME_ATTRIBUTE_CONTAINS);
                }
            if (prob == 0) continue;
            double sum = 0.0;
            for (int32_t m = 1; m <= members(prob); ++m) {
                const int32_t v = member_variable(prob, m);
                if (I(st_.VARSTATH, v) < VAR_FIXED) {
                    st_.ERRIA1 = prob;
                    return fail(9, ERR_PROBABILITY_OUTCOME_ATTRIBUTE_CONTAINS);
                }
                sum += D(st_.VARVALH, v);
            }
            if (sum < 1 - 1e-5 || sum > 1 + 1e-5) {
                SET_ERRTXT(st_, name(st_.DISTNAMEH, d));
                st_.ERRRA1 = sum;
                return fail(2, ERR_PROBABILITIES_DO_NOT_SUM);
            }
        }
    }
    return 0;
}

int32_t Checks::stages() {
    const int32_t n = st_.NSTAGES;
    std::vector<char> random(static_cast<size_t>(n) + 2, 0), decision(static_cast<size_t>(n) + 2, 0);
    for (int32_t v = 1; v <= st_.NVARS; ++v) {
        const int32_t g = I(st_.VARSTAGEH, v);
        if (g < 0) {
            if (-g - 1 <= n) random[-g] = 1;
        } else if (g < INTBIG) {
            if (g <= n) decision[g + 1] = 1;
        } else if (n == 0) {
            decision[1] = 1;
        }
    }
    if (n == 0) {
        if (random[1] == 0) {
            st_.ERRIA1 = 1;
            return fail(3, ERR_NO_RANDOM_VARIABLES_ASSIGNED);
        }
        if (decision[1] == 0) {
            st_.ERRIA1 = 0;
            return fail(10, ERR_NO_RECOURSE_VARIABLES_ASSIGNED);
        }
        return 0;
    }
    for (int32_t s = 1; s <= n; ++s)
        if (random[s + 1] == 0) {
            st_.ERRIA1 = s;
            return fail(3, ERR_NO_RANDOM_VARIABLES_ASSIGNED);
        }
    for (int32_t s = 1; s <= n - 1; ++s)
        if (decision[s + 1] == 0) {
            st_.ERRIA1 = s;
            return fail(10, ERR_NO_RECOURSE_VARIABLES_ASSIGNED);
        }
    return 0;
}

int32_t Checks::bindings() {
    // 15: the number of variables bound to each live distribution.
    for (int32_t k = 1; k <= st_.NLIVEDIST; ++k) {
        const int32_t a = I(st_.LIVESTARTH, k);
        const int32_t d = I(st_.LIVEDATAH, a), entry = I(st_.LIVEDATAH, a + 1);
        const int32_t c = I(st_.DISTSTARTH, d);
        const int32_t kind = static_cast<int32_t>(D(st_.DISTDATAH, c));
        int32_t wanted = -1;
        if (kind == DIST_KIND_OUTCOME_TABLE) wanted = static_cast<int32_t>(D(st_.DISTDATAH, c + 1));
        else if (kind != DIST_KIND_ATTRIBUTE_TABLE) wanted = 1;
        const bool bad = kind == DIST_KIND_OUTCOME_TABLE ? entry != wanted : (kind != DIST_KIND_ATTRIBUTE_TABLE && entry == 0);
        if (bad) {
            SET_ERRTXT2(st_, name(st_.LDNAMEH, k));
            st_.ERRIA1 = wanted;
            st_.ERRIA2 = kind == DIST_KIND_OUTCOME_TABLE ? entry : 0;
            return fail(4, ERR_INCORRECT_NUMBER_RANDOM_VARIABLES);
        }
    }
    // 16: correlated variables must be random.
    for (int32_t e = 1; e + 2 <= st_.NCORREL; e += 3)
        for (int32_t w = 0; w < 2; ++w) {
            const int32_t v = static_cast<int32_t>(D(st_.CORRH, e + w));
            if (v < 1 || v > st_.NVARS || I(st_.VARSTAGEH, v) >= 0) {
                st_.ERRIA1 = v;
                return fail(6, ERR_ATTEMPT_CORRELATE_NON_RANDOM);
            }
        }
    // 17: every random column has a distribution.
    const int32_t base = st_.COLMAPOFF + st_.NEXPVARS - st_.SPCOUNT1;
    for (int32_t p = base + 1; p <= st_.COLMAPOFF + st_.NEXPVARS; ++p) {
        const int32_t v = I(st_.COLMAPH, p);
        if (I(st_.VARRVH, v) == 0) {
            st_.ERRIA1 = v;
            return fail(7, ERR_RANDOM_VARIABLE_NOT_ASSIGNED);
        }
    }
    // 18: the variables of an attribute of random variables share one stage.
    for (int32_t k = 1; k <= st_.NLIVEDIST; ++k) {
        const int32_t a = I(st_.LIVESTARTH, k);
        const int32_t d = I(st_.LIVEDATAH, a), attribute = I(st_.LIVEDATAH, a + 1);
        if (static_cast<int32_t>(D(st_.DISTDATAH, I(st_.DISTSTARTH, d))) != DIST_KIND_ATTRIBUTE_TABLE || attribute < 1)
            continue;
        const int32_t first = I(st_.VARSTAGEH, member_variable(attribute, 1));
        for (int32_t m = 2; m <= members(attribute); ++m)
            if (I(st_.VARSTAGEH, member_variable(attribute, m)) != first) {
                st_.ERRIA1 = attribute;
                return fail(8, ERR_RANDOM_VARIABLE_ATTRIBUTE_ELEMENTS);
            }
    }
    return 0;
}

int32_t Checks::run() {
    if (st_.NSTAGES < 0 && st_.NCCPSETS < 1) return 0;
    if (st_.NCCPSETS >= 1 && st_.NSTAGES != 0) return fail(11, ERR_CHANCE_CONSTRAINED_PROGRAMS_CURRENTLY);
    if (st_.LINEAR >= 1) return fail(15, ERR_ASSUME_MODEL_LINEAR_OPTION);
    if (st_.NSTAGES == 0) {
        if (int32_t s = chance_sets()) return s;
        if (st_.NCCPSETS == 0) return fail(5, ERR_STOCHASTIC_PROGRAMS_MUST_LEAST);
    }
    if (st_.NSTAGES < 0) return 0;
    if (int32_t s = distributions()) return s;
    if (int32_t s = stages()) return s;
    return bindings();
}

}  // namespace

void CHECK_SP_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& status) { status = Checks(work, st).run(); }
