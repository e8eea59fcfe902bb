/*
 * Creates the library environment and, after a solve, turns the library's information items into
 * the engine's status, objective, bound, infeasibility and counters. The solve class, the integer
 * count and whether the model is stochastic decide which item is asked for. READ_SOLVE_RESULTS
 * runs the steps in order: status first, then the values, then the counters, and last the copy
 * into the status block that the status window shows. A real value the library cannot give is
 * stored as -PINF, so readers must test for that before calculating with it.
 */
#include "engine/solverlib/solve_status.h"

#include <algorithm>
#include <cmath>

#include "engine/kernel/model_arrays.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Information items of the solve results.
constexpr int kItemLpObjective = 11201, kItemLpInfeasibility = 11203, kItemLpStatus = 11205;
constexpr int kItemBarrierIterations = 11209, kItemSimplexIterations = 11210, kItemNlpIterations = 11211;
constexpr int kItemMultistartBest = 11238;
constexpr int kItemMipStatus = 11300, kItemMipObjective = 11301, kItemMipBound = 11302, kItemMipBranches = 11303;
constexpr int kItemMipRowInfeasibility = 11353, kItemMipIntegerInfeasibility = 11354;
constexpr int kItemGlobalObjective = 11600, kItemGlobalBound = 11604, kItemGlobalStatus = 11605;
constexpr int kItemStocStatus = 13218, kItemStocObjective = 13201, kItemStocEvpi = 13202;
constexpr int kItemStocInfeasibility = 13203, kItemStocBadScenario = 13286;
constexpr int kItemStocEvmu = 13287, kItemStocWaitAndSee = 13288, kItemStocMeanOutcome = 13289;

// A negative NSTAGES marks a model that is not stochastic; 0 still counts as stochastic.
bool stochastic(const PRXTYPE& st) { return st.NSTAGES >= 0; }
// The routes that branch on integer variables.
bool branching(const PRXTYPE& st) {
    return st.SOLVECLASS == SOLVECLASS_STANDARD || st.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE;
}

// A real item of the model, or -PINF when the library has none.
double real_item(PRXTYPE& st, int item) {
    double v = 0.0;
    return W_KSgetInfo(&st.KSMODEL, item, &v) == 0 ? v : -st.PINF;
}
int32_t int_item(PRXTYPE& st, int item, int32_t otherwise) {
    int v = 0;
    return W_KSgetInfo(&st.KSMODEL, item, &v) == 0 ? v : otherwise;
}
double stoc_item(PRXTYPE& st, int item) {
    double v = 0.0;
    return W_KSgetStocInfo(&st.KSMODEL, item, 0, &v) == 0 ? v : -st.PINF;
}
// A magnitude of a stochastic measure; 1e29 and more mean "not available".
double stoc_measure(PRXTYPE& st, int item, bool magnitude) {
    double v = stoc_item(st, item);
    // The missing mark is tested before the magnitude is taken, or -PINF would turn into a large
    // positive result. With magnitude set, -250 gives 250, while 1e30 gives -PINF.
    if (v == -st.PINF || std::fabs(v) >= 1e29) return -st.PINF;
    return magnitude ? std::fabs(v) : v;
}

void stochastic_results(PRXTYPE& st) {
    st.SPEV = stoc_item(st, kItemStocObjective);
    st.KSOBJ = st.SPEV;
    // Cleared first, so that measures not computed in this solve do not keep values from an
    // earlier one.
    st.SPWS = st.SPEVPI = st.SPEM = st.SPEVMU = -st.PINF;
    if (st.SPEXPV >= 1) {
        st.SPWS = stoc_measure(st, kItemStocWaitAndSee, false);
        st.SPEVPI = stoc_measure(st, kItemStocEvpi, true);
        if (st.NSTAGES == 1) {
            st.SPEVMU = stoc_measure(st, kItemStocEvmu, true);
            st.SPEM = stoc_measure(st, kItemStocMeanOutcome, false);
        }
    }
}

// The iteration and step counters. The solve callbacks keep them in the
// status block while the library runs; after the run the library's own
// counts are taken when they are larger, so the summary shows the run's
// totals also when no callback reported them, or reported them before the
// run's end.
void read_counters(PRXTYPE& st) {
    int32_t iterations = 0;
    // The three counts are added, with negative or missing ones taken as 0. Simplex 100, barrier 0
    // and nonlinear 20 give 120, which replaces a callback count of 40 but not one of 150.
    for (int item : {kItemSimplexIterations, kItemBarrierIterations, kItemNlpIterations})
        iterations += std::max(0, int_item(st, item, 0));
    int32_t* ints = st.SOLVER_STATUS_INTS;
    ints[SB_ITERS] = std::max(ints[SB_ITERS], iterations);
    // The fallback of -1 cannot lower the stored count, so an unreadable item leaves it as it was.
    if (branching(st) && st.SMINTVARS > 0) ints[SB_STEPS] = std::max(ints[SB_STEPS], int_item(st, kItemMipBranches, -1));
    st.SOLSTATE = ints[SB_ITERS];
    st.SOLSTATE2 = ints[SB_STEPS];
}

}  // namespace

// Returns 1 with a new environment in KSENV, or 0 with both handles at 0, so a failed creation
// leaves no handle to something already deleted.
int32_t CREATEKORVA(PRXTYPE& st) {
    // The model lives in the old environment: it goes first, not forgotten.
    if (st.KSMODEL != 0) W_KSdeleteModel(&st.KSMODEL);
    st.KSMODEL = 0;
    if (st.KSENV != 0) W_KSdeleteEnv(&st.KSENV);
    st.KSENV = 0;
    int error = 0;
    const intptr_t env = W_KScreateEnvProdCode(&error, "", nullptr, nullptr);
    if (error != 0 || env == 0) return 0;
    st.KSENV = env;
    return 1;
}

int32_t READ_LIBRARY_STATUS(PRXTYPE& st, intptr_t& model, int32_t& status) {
    // The global class comes first, so its own status item is used with or without integer
    // variables; the other classes go by whether the model has any.
    const int item = st.SOLVECLASS == SOLVECLASS_GLOBAL ? kItemGlobalStatus
                     : st.SMINTVARS < 1                ? kItemLpStatus
                                                       : kItemMipStatus;
    int value = 0;
    const int32_t code = W_KSgetInfo(&model, item, &value);
    status = code == 0 ? value : STATUS_UNKNOWN;
    return code;
}

int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status) {
    return READ_LIBRARY_STATUS(st, model, status);
}

// On a nonzero code SOLUTION_STATUS and the status block stay untouched, so the caller has to deal
// with the old value.
int32_t GET_SOLVE_STATUS(PRXTYPE& st) {
    int32_t status = STATUS_UNKNOWN, code = 0;
    // An empty model is feasible by definition here, and the library is not asked.
    if (st.SMROWS == 0 && st.SMCOLS == 0) {
        status = STATUS_FEASIBLE;
    } else if (stochastic(st)) {
        double value = 0.0;
        code = W_KSgetStocInfo2(&st.KSMODEL, kItemStocStatus, 0, &value);
        status = static_cast<int32_t>(value);
        st.SPINFSCEN = -1;
        const bool failed =
            status == STATUS_INFEASIBLE || status == STATUS_UNBOUNDED || status == STATUS_LOCALLY_INFEASIBLE;
        if (code == 0 && failed) {
            int bad = 0;
            // The library counts scenarios from 0 and the engine from 1, so 4 becomes 5. A
            // negative answer gives 0, and -1 stays when there was no failure or no answer.
            if (W_KSgetInfo2(&st.KSMODEL, kItemStocBadScenario, &bad) == 0) st.SPINFSCEN = bad < 0 ? 0 : bad + 1;
        }
    } else {
        code = READ_LIBRARY_STATUS(st, st.KSMODEL, status);
    }
    if (code != 0) return code;
    const bool continuous_route = st.SOLVECLASS == SOLVECLASS_MULTISTART || st.SOLVECLASS == SOLVECLASS_CONTINUOUS;
    // A local solve that ended without a status found no point meeting the
    // rows; one stopped (by the user or a time limit) had no verdict yet.
    const bool stopped = __atomic_load_n(&st.INTERRUPT_STATUS, __ATOMIC_ACQUIRE) > 0;
    if (status == STATUS_UNKNOWN && st.SMNLROWS > 0 && st.SMINTVARS == 0 && continuous_route && !stopped)
        status = STATUS_LOCALLY_INFEASIBLE;
    // This follows the test above on purpose: a model merely loaded or unloaded becomes unknown
    // here and is not taken for locally infeasible.
    if (status == STATUS_UNLOADED || status == STATUS_LOADED) status = STATUS_UNKNOWN;
    if (status == STATUS_BASIC_OPTIMAL || status == STATUS_NEAR_OPTIMAL) status = STATUS_OPTIMAL;
    // Has to follow the line above, so that a basic or near optimal answer without an objective
    // row also ends as feasible.
    if (st.OBJROW == 0 && (status == STATUS_OPTIMAL || status == STATUS_LOCAL_OPTIMAL)) status = STATUS_FEASIBLE;
    st.SOLUTION_STATUS = status;
    st.SOLVER_STATUS_INTS[SB_STATE] = status;
    return 0;
}

void GET_OBJECTIVE_BOUND(PRXTYPE& st, double& bound) {
    bound = -st.PINF;
    const int item = st.SOLVECLASS == SOLVECLASS_GLOBAL ? kItemGlobalBound : branching(st) ? kItemMipBound : 0;
    if (item == 0) return;
    if (!stochastic(st)) {
        bound = real_item(st, item);
        return;
    }
    int error = 0;
    // A stochastic model's bound is read from its deterministic equivalent. If that model or its
    // item cannot be had, the -PINF set at the top stands.
    intptr_t deteq = W_KSgetDeteqModelPtr(&st.KSMODEL, st.NCCPSETS > 0 ? 2 : 1, &error);
    double v = 0.0;
    if (error == 0 && deteq != 0 && W_KSgetInfo(&deteq, item, &v) == 0) bound = v;
}

void READ_SOLVE_RESULTS(PRXTYPE& st) {
    // GET_SOLVE_STATUS leaves the status alone when it fails, so without this an earlier solve's
    // status would remain.
    if (GET_SOLVE_STATUS(st) > 0) st.SOLUTION_STATUS = STATUS_UNKNOWN;
    if (stochastic(st)) {
        stochastic_results(st);
    } else {
        const int item = st.SOLVECLASS == SOLVECLASS_GLOBAL ? kItemGlobalObjective
                         : branching(st)                   ? kItemMipObjective
                                                           : kItemLpObjective;
        st.KSOBJ = real_item(st, item);
        // A global search that found no point of the model still shows one
        // (its violation says it is no answer): its objective is that point's.
        if (item == kItemGlobalObjective && st.KSOBJ == -st.PINF) st.KSOBJ = real_item(st, kItemLpObjective);
    }
    GET_OBJECTIVE_BOUND(st, st.KSBOUND);
    if (stochastic(st)) {
        st.KSINF = stoc_item(st, kItemStocInfeasibility);
    } else if (st.SMINTVARS > 0) {
        const double rows = real_item(st, kItemMipRowInfeasibility);
        const double integers = real_item(st, kItemMipIntegerInfeasibility);
        // Both parts are needed: 0.5 and 0.25 give 0.75, but one missing part makes the whole sum
        // missing instead of adding -PINF to a real number.
        st.KSINF = (rows == -st.PINF || integers == -st.PINF) ? -st.PINF : rows + integers;
    } else {
        st.KSINF = real_item(st, kItemLpInfeasibility);
    }
    read_counters(st);
    double* reals = st.SOLVER_STATUS_REALS;
    reals[SB_INF] = st.KSINF;
    reals[SB_OBJ] = st.KSOBJ;
    reals[SB_BOUND] = st.KSBOUND;
    const int32_t c = st.SOLVECLASS;
    // Classes outside this test leave the best objective in the status block as it was.
    if (c == SOLVECLASS_GLOBAL || c == SOLVECLASS_MULTISTART || branching(st)) reals[SB_BEST] = st.KSOBJ;
    if (c == SOLVECLASS_MULTISTART) {
        int best = 0;
        // Steps are numbered from 1 here, so the library's 0 becomes 1, and 0 means that no best
        // step is known.
        st.MSBESTSTEP = W_KSgetInfo(&st.KSMODEL, kItemMultistartBest, &best) == 0 ? best + 1 : 0;
    }
    // The force mark is raised only around this one refresh, after the block has its final values.
    st.SOLVER_STATUS_INTS[SB_FORCE] = 1;
    st.SOLVER_STATUS_INTS[SB_HOLD] = 0;
    REFRESH_STATUS_WINDOW(st, 0);
    st.SOLVER_STATUS_INTS[SB_FORCE] = 0;
}

int32_t GET_SOLVER_MODEL_COUNTS(WORKWORD*, PRXTYPE& st, int32_t counts[8]) {
    std::fill(counts, counts + 8, 0);
    int nv = 0, nc = 0, u[8] = {};
    if (W_KSgetDimensions(&st.KSMODEL, &nv, &nc, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]) != 0)
        return SOLVER_COUNTS_NOT_AVAILABLE;
    const int32_t objective = st.OBJROW != 0 ? 1 : 0;
    // The library's size includes the dummy row and its column, which are taken off again: 11
    // columns with DUMMYROW 1 give 10. The limit at 0 keeps a tiny model from showing a negative
    // count.
    counts[0] = std::max(0, nv - st.DUMMYROW);
    counts[1] = st.SMNLVARS;
    counts[2] = st.SMINTVARS;
    counts[3] = std::max(0, nc + objective - st.DUMMYROW);
    counts[4] = st.SMNLROWS;
    counts[5] = st.NPOSDROWS + st.NPOSDSYMROWS;
    counts[6] = std::max(0, st.SMNONZ - st.DUMMYROW);
    counts[7] = st.SMNLNONZ;
    return SOLVER_COUNTS_DONE;
}

int32_t EPIGRAPH_COUNT(PRXTYPE& st) {
    // Stochastic models report 0 without asking the library, and a missing or negative answer also
    // becomes 0.
    return stochastic(st) ? 0 : std::max(0, int_item(st, KORVA_INFO_EPIGRAPHS, 0));
}

int32_t LINEARIZATION_COUNTS(WORKWORD* work, PRXTYPE& st, int32_t& constraints, int32_t& variables,
                             int32_t& integers) {
    constraints = variables = integers = 0;
    if (stochastic(st) || (st.SMROWS <= 0 && st.SMCOLS <= 0)) return SOLVER_COUNTS_DONE;
    const int32_t objective = st.OBJROW != 0 ? 1 : 0;
    const int32_t posd = st.NPOSDROWS + st.NPOSDSYMROWS;
    // What is left after the model's own rows are taken off. With SMROWS 12, NUMCON 12, COLMAPOFF
    // 2, an objective and no dummy or POSD rows, 12 - 10 + 1 - 1 gives 2.
    constraints = st.SMROWS - (st.NUMCON - st.COLMAPOFF) - st.DUMMYROW - posd + objective - 1;
    variables = st.SMCOLS - st.NEXPVARS - st.DUMMYROW;
    // Semicontinuous columns and the members of ordered and cardinality sets
    // count with the integers but are the model's own.
    integers = std::max(0, st.SMINTVARS - st.NINTTYPED - st.NSEMIC - SET_MEMBERS_NOT_INTEGER(work, st));
    return SOLVER_COUNTS_DONE;
}
