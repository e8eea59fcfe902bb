/*
 * Copies one scenario at a time from the solver library over the model's solution arrays, then
 * evaluates the rows from those arrays. GET_SCENARIO_SOLUTIONS must therefore store the random and
 * decision values before it calls SCENARIO_ROW_SLACK, which works at the current variable values.
 * SCENARIO_STATISTICS loads scenarios 1 to NSCEN in turn and adds up each one before the next
 * overwrites it. Scenarios count from 1 here and from 0 in the library.
 */
#include "engine/solver/scenario_solutions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/generator/secant_solver.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kItemVariables = 11011, kItemConstraints = 11010;
constexpr double kBigReal = 1e307;

// Model variable of generated column position p.
int32_t column_variable(WORKWORD* work, const PRXTYPE& st, int32_t p) { return get_int(work, st, st.COLMAPH, p); }

// Model variable of random variable k (1-based).
int32_t random_variable(WORKWORD* work, const PRXTYPE& st, int32_t k) {
    // Generated columns are ordered as solved-out ones, decisions, then random variables. With
    // COLMAPOFF 2, NEXPVARS 10 and SPCOUNT1 3, k = 1 gives position 10 and k = 3 gives 12, the
    // last; the decisions take 3 to 9.
    return column_variable(work, st, st.COLMAPOFF + st.NEXPVARS - st.SPCOUNT1 + k);
}

}  // namespace

double SCENARIO_ROW_SLACK(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& failed) {
    double value = 0.0, hint = 0.0;
    int32_t status = 0;
    EVALUATE_ROW(work, st, row, value, status, hint);
    if (status > 0) {
        failed = 1;
        return -kBigReal;
    }
    failed = 0;
    // A row's value is its left side less its right side: a <= row has
    // that much room below it, a >= row above it; an equality shows its gap
    // as negative; the objective row (types -2, 2) gives its value.
    const int32_t t = get_int(work, st, st.ROWTYPH, row);
    // For x <= 10 at x = 7 the value is -3 and the slack 3; for x >= 10 at x = 12 both are 2; for
    // the equality x = 10 at x = 10.5 the slack is -0.5. Outside the objective row, a negative
    // slack thus means a violated row.
    if (t == 1) return -value;
    if (t == 0) return -std::fabs(value);
    return value;
}

void GET_SCENARIO_SOLUTIONS(WORKWORD* work, PRXTYPE& st, int32_t j, int32_t& availability, int32_t& status) {
    availability = SCENARIO_NOTHING;
    st.SPLOADSCEN = 0;  // @SPLOADSCENE marks its own load afterwards
    st.HASPRIMAL = LFALSE;
    // On this return availability stays at nothing read and status keeps the caller's value.
    if (st.NSTAGES < 0 || st.NSCEN < 1) return;
    // The objective's type -2 or 2 becomes -1 or 1; without an objective row the sense is -1.
    const int32_t sense = st.OBJROW > 0 ? get_int(work, st, st.ROWTYPH, st.OBJROW) / 2 : -1;
    const int scenario = j - 1;
    if (st.TRACELV >= 2) {
        // A copy of the scenario's solution in the working directory.
        const std::string file = "SPSOL" + std::to_string(j) + ".TXT";
        W_KSwriteScenarioSolutionFile(&st.KSMODEL, scenario, file.c_str());
    }
    int variables = 0, constraints = 0;
    int code = W_KSgetInfo(&st.KSMODEL, kItemVariables, &variables);
    if (code == 0) code = W_KSgetInfo(&st.KSMODEL, kItemConstraints, &constraints);
    if (code != 0) {
        SET_ERRTXT(st, "KSgetInfo");
        st.ERRIA1 = code;
        status = 2;
        return;
    }
    // One buffer serves each read in turn and is never empty. Every read overwrites it, so its
    // values must be stored before the next call.
    std::vector<double> scratch(static_cast<size_t>(std::max(0, variables) + std::max(0, constraints)) +
                                    static_cast<size_t>(std::max(0, st.SPCOUNT1)) + 1,
                                0.0);
    // Outcomes of the random variables and the scenario's probability.
    double probability = 0.0;
    if (W_KSgetStocParOutcomes(&st.KSMODEL, scenario, scratch.data(), &probability) == 0) {
        availability = 0;
        st.SCENPROB = probability;
        for (int32_t k = 1; k <= st.SPCOUNT1; ++k)
            put_real(work, st, st.VARVALH, random_variable(work, st, k), scratch[static_cast<size_t>(k - 1)]);
    } else {
        availability = SCENARIO_NO_OUTCOMES;
        st.SCENPROB = -1.0;
    }
    // Values of the decision variables that the solve left open.
    const int32_t decisions = st.NEXPVARS - st.SPCOUNT1;
    double objective = 0.0;
    if (W_KSgetScenarioPrimalSolution(&st.KSMODEL, scenario, scratch.data(), &objective) == 0) {
        for (int32_t t = 1; t <= decisions; ++t) {
            const int32_t v = column_variable(work, st, st.COLMAPOFF + t);
            if (get_int(work, st, st.VARSTATH, v) < VAR_FIXED)
                put_real(work, st, st.VARVALH, v, scratch[static_cast<size_t>(t - 1)]);
        }
    } else {
        availability += SCENARIO_NO_PRIMAL;
    }
    // Row values at those values.
    for (int32_t i = st.COLMAPOFF + 1; i <= st.NUMCON; ++i) {
        const int32_t r = get_int(work, st, st.ROWI2H, i);
        int32_t failed = 0;
        const double slack = SCENARIO_ROW_SLACK(work, st, r, failed);
        if (failed != 0) {
            // Adds the bit only once: 1 becomes 3, while 2 or 3 never gets here.
            if (availability < SCENARIO_NO_PRIMAL) availability += SCENARIO_NO_PRIMAL;
            st.ERRIA1 = r;
            status = 3;
            return;
        }
        put_real(work, st, st.ROWSLKH, r, slack);
    }
    // Taken from the objective row just evaluated, not from the objective that the library
    // returned.
    st.KSOBJ = st.OBJROW > 0 ? get_real(work, st, st.ROWSLKH, st.OBJROW) : 0.0;
    // Set before the duals are tried, so that missing duals do not make the primal values count as
    // missing.
    st.HASPRIMAL = availability == 0 ? LTRUE : LFALSE;
    st.HASDUAL = LFALSE;
    // Duals and reduced costs of a continuous program with stages.
    if (st.DUALCO >= 1 && st.NSTAGES != 0 && st.SMINTVARS <= 0) {
        bool read = W_KSgetScenarioDualSolution(&st.KSMODEL, scenario, scratch.data()) == 0;
        if (read) {
            size_t next = 0;
            for (int32_t i = st.COLMAPOFF + 1; i <= st.NUMCON; ++i) {
                const int32_t r = get_int(work, st, st.ROWI2H, i);
                // The library's duals skip the objective row, so next moves only past the others.
                // The signs go opposite ways: with sense -1 a dual of 3 is stored as -3 and
                // reduced costs stay as read; with sense 1 only the reduced costs change sign.
                if (r == st.OBJROW) continue;
                const double y = scratch[next++];
                put_real(work, st, st.ROWDUALH, r, sense == -1 ? -y : y);
            }
            read = W_KSgetScenarioReducedCost(&st.KSMODEL, scenario, scratch.data()) == 0;
        }
        if (read) {
            for (int32_t t = 1; t <= decisions; ++t) {
                const double d = scratch[static_cast<size_t>(t - 1)];
                put_real(work, st, st.VARDJH, column_variable(work, st, st.COLMAPOFF + t), sense == 1 ? -d : d);
            }
            st.HASDUAL = LTRUE;
        } else {
            availability += SCENARIO_NO_DUALS;
        }
    }
    // Missing outcomes, primal values or duals still count as success; availability tells which
    // are absent.
    status = 0;
}

void SCENARIO_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    int32_t flags = std::max(st.NSCEN, 0) + 1;
    SETBLK(BLKINT, flags, work, st, st.SPSCENFLAGH, status);
    for (BLOCK_HANDLE* h : {&st.SPRVMEANH, &st.SPRVSDH, &st.SPRVMINH, &st.SPRVMAXH}) {
        if (status != 0) break;
        int32_t n = std::max(st.SPCOUNT1, 1);
        SETBLK(BLKREAL8, n, work, st, *h, status);
    }
    if (status != 0) {
        status = 1;
        return;
    }
    const size_t n = static_cast<size_t>(std::max(st.SPCOUNT1, 0));
    // If no scenario has readable outcomes, the mean stays 0 and the range stays inverted, from
    // 1e307 to -1e307.
    std::vector<double> mean(n, 0.0), square(n, 0.0), low(n, kBigReal), high(n, -kBigReal);
    for (int32_t j = 1; j <= st.NSCEN; ++j) {
        int32_t availability = 0;
        GET_SCENARIO_SOLUTIONS(work, st, j, availability, status);
        if (status != 0) {
            if (status != 1 && status != 3) status = 2;
            return;
        }
        put_int(work, st, st.SPSCENFLAGH, j, availability);
        // A scenario whose outcomes could not be read holds no values of its own.
        if ((availability & SCENARIO_NO_OUTCOMES) != 0) continue;
        for (size_t k = 0; k < n; ++k) {
            const double x = get_real(work, st, st.VARVALH, random_variable(work, st, static_cast<int32_t>(k) + 1));
            // Outcomes 10 and 20 with probabilities 0.25 and 0.75 give a mean of 17.5 and a square
            // of 325, so the variance is 325 - 306.25 = 18.75 and the deviation about 4.33.
            mean[k] += x * st.SCENPROB;
            square[k] += x * x * st.SCENPROB;
            low[k] = std::min(low[k], x);
            high[k] = std::max(high[k], x);
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const int32_t e = static_cast<int32_t>(k) + 1;
        put_real(work, st, st.SPRVMEANH, e, mean[k]);
        // Rounding can leave a tiny negative variance for a constant outcome.
        put_real(work, st, st.SPRVSDH, e, std::sqrt(std::max(0.0, square[k] - mean[k] * mean[k])));
        put_real(work, st, st.SPRVMINH, e, low[k]);
        put_real(work, st, st.SPRVMAXH, e, high[k]);
    }
    status = 0;
}
