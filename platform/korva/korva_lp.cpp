// Linear programs on CLP: KSoptimize with the primal or dual simplex or the
// barrier (with crossover), the solution getters, cost and right-hand-side
// ranging, the solution status and the information items.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <coin/ClpEventHandler.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/ClpSolve.hpp>
#include <coin/CoinMessageHandler.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_blocks.h"
#include "korva_child_process.h"
#include "korva_lp_support.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_stochastic.h"
#include "korva_units.h"

namespace korva {

std::unique_ptr<ClpSimplex> make_clp(const ModelStore& s) {
    auto clp = std::make_unique<ClpSimplex>();
    clp->setLogLevel(0);
    CoinPackedMatrix matrix(true, s.rows(), s.columns(), s.nonzeros(), s.coefficients.data(), s.row_indices.data(),
                            s.column_starts.data(), nullptr);
    auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX) : v; };
    std::vector<double> cl(s.columns()), cu(s.columns()), rl(s.rows()), ru(s.rows());
    for (int j = 0; j < s.columns(); ++j) cl[j] = bound(s.column_lower[j]), cu[j] = bound(s.column_upper[j]);
    for (int i = 0; i < s.rows(); ++i) rl[i] = bound(s.row_lower[i]), ru[i] = bound(s.row_upper[i]);
    clp->loadProblem(matrix, cl.data(), cu.data(), s.objective.data(), rl.data(), ru.data());
    clp->setOptimizationDirection(s.sense);
    return clp;
}

namespace {

// Each row's activity at CLP's current solution, computed afresh, and the
// sizes the row's numbers have there: the sum of |a_ij x_j|, the largest
// |a_ij| and the largest |c_j| over its columns.
struct RowSizes {
    std::vector<double> activity, terms, coefficient, cost;
};

RowSizes row_sizes(const ClpSimplex& clp) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const double* x = clp.primalColumnSolution();
    const CoinPackedMatrix& a = *clp.matrix();
    RowSizes r;
    r.activity.assign(m, 0.0);
    r.terms.assign(m, 0.0);
    r.coefficient.assign(m, 0.0);
    r.cost.assign(m, 0.0);
    for (int j = 0; j < n && j < a.getNumCols(); ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const int i = a.getIndices()[k];
            const double v = a.getElements()[k];
            r.activity[i] += v * x[j];
            r.terms[i] += std::fabs(v * x[j]);
            r.coefficient[i] = std::max(r.coefficient[i], std::fabs(v));
            r.cost[i] = std::max(r.cost[i], std::fabs(clp.objective()[j]));
        }
    return r;
}

// Whether v lies above lower (below upper) by more than a hair of size.
bool above(double v, double lower, double size) {
    return lower <= -COIN_DBL_MAX || v > lower + 1e-7 * (1.0 + std::fabs(lower) + size);
}
bool below(double v, double upper, double size) {
    return upper >= COIN_DBL_MAX || v < upper - 1e-7 * (1.0 + std::fabs(upper) + size);
}

}  // namespace

double clp_violation(const ClpSimplex& clp) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const double* x = clp.primalColumnSolution();
    const RowSizes rows = row_sizes(clp);
    double worst = 0.0;
    // A row is judged beside the sum of its terms as well as its bound: its
    // activity is known no better (x - 1e11 y <= 0 at y = 50 is met within
    // rounding of 1e-4, and a big M's row x - 1e12 y <= 0 at y = 0 still
    // counts x = 0.0005 as a miss).
    auto check = [&worst](double v, double lower, double upper, double size) {
        if (!std::isfinite(v)) worst = COIN_DBL_MAX;
        if (lower > -COIN_DBL_MAX) worst = std::max(worst, (lower - v) / (1.0 + std::fabs(lower) + size));
        if (upper < COIN_DBL_MAX) worst = std::max(worst, (v - upper) / (1.0 + std::fabs(upper) + size));
    };
    for (int j = 0; j < n; ++j) check(x[j], clp.columnLower()[j], clp.columnUpper()[j], 0.0);
    for (int i = 0; i < m; ++i) check(rows.activity[i], clp.rowLower()[i], clp.rowUpper()[i], rows.terms[i]);
    return worst;
}

// How far the reduced costs of a solution CLP calls optimal are from proving
// it (computed afresh from the row duals): a column that lies off a bound
// yet whose reduced cost says the objective improves by moving it that way
// is no optimum, and nor is a row whose dual says so of moving its bound
// (relative measures: a row's dual by its largest coefficient, beside the
// costs of its columns).
double clp_reduced_cost_violation(const ClpSimplex& clp) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const double* x = clp.primalColumnSolution();
    const double* c = clp.objective();
    const double* y = clp.dualRowSolution();
    // Reduced costs from the row duals: CLP's own can have the wrong sign
    // when the rows have lost their coefficients.
    std::vector<double> d(n, 0.0);
    clp.matrix()->transposeTimes(y, d.data());
    for (int j = 0; j < n; ++j) d[j] = c[j] - d[j];
    const double* lower = clp.columnLower();
    const double* upper = clp.columnUpper();
    const double sense = clp.optimizationDirection() < 0 ? -1.0 : 1.0;  // as a minimisation
    double worst = 0.0;
    // dj: what raising the value does to the minimised objective.
    auto judge = [&worst](double dj, bool above_lower, bool below_upper) {
        if (!std::isfinite(dj)) worst = COIN_DBL_MAX;
        if (below_upper) worst = std::max(worst, -dj);  // increasing it would lower the objective
        if (above_lower) worst = std::max(worst, dj);   // decreasing it would
    };
    for (int j = 0; j < n; ++j)
        judge(sense * d[j] / (1.0 + std::fabs(c[j])), above(x[j], lower[j], 0.0), below(x[j], upper[j], 0.0));
    // A row's activity as a column of cost 0 and reduced cost y_i.
    const RowSizes rows = row_sizes(clp);
    for (int i = 0; i < m; ++i) {
        const double v = rows.activity[i], size = rows.terms[i];
        judge(sense * y[i] * rows.coefficient[i] / (1.0 + rows.cost[i]), above(v, clp.rowLower()[i], size),
              below(v, clp.rowUpper()[i], size));
    }
    return worst;
}

void settle_on_bounds(ClpSimplex& clp) {
    double* x = clp.primalColumnSolution();
    if (x == nullptr) return;
    for (int j = 0; j < clp.numberColumns(); ++j)
        for (double bound : {clp.columnLower()[j], clp.columnUpper()[j]})
            if (std::fabs(bound) < COIN_DBL_MAX && x[j] != bound &&
                std::fabs(x[j] - bound) <= kRoundingBeyondBound * (1.0 + std::fabs(bound)) &&
                (x[j] < clp.columnLower()[j] || x[j] > clp.columnUpper()[j]))
                x[j] = bound;
}

// An optimum CLP reports is taken only when it meets the rows and bounds and
// its reduced costs agree with where its columns lie.
bool clp_optimum_holds(const ClpSimplex& clp) {
    return clp_violation(clp) <= kLpFeasibilityTolerance && clp_reduced_cost_violation(clp) <= kLpOptimalityTolerance;
}

namespace {

// What a barrier run in a child process hands back, before its arrays.
struct BarrierRun {
    int status = 4, secondary = 0, iterations = 0, has_basis = 0;
    double objective = 0.0;
};

// CLP's barrier with crossover on clp, run in a child process; the
// statuses, point, prices and basis it ends with are put into clp (see
// barrier_solve).
void barrier_in_child(ClpSimplex& clp) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    auto failed = [&clp](int status) {
        clp.setProblemStatus(status);
        clp.setSecondaryStatus(0);
        clp.setNumberIterations(0);
    };
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return failed(4);
    const pid_t child = fork_solver_child();
    if (child == 0) {
        close(fds[0]);
        // (an assertion's last words and CLP's own prints go nowhere)
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1), dup2(null, 2);
        const ClpEventHandler plain;  // the caller's callback is the parent's to ask
        clp.passInEventHandler(&plain);
        CoinMessageHandler quiet;
        quiet.setLogLevel(0);
        clp.passInMessageHandler(&quiet);
        clp.setLogLevel(0);
        initial_solve(clp, ClpSolve::useBarrier);
        BarrierRun run;
        run.status = clp.status();
        run.secondary = clp.secondaryStatus();
        run.iterations = clp.numberIterations();
        run.objective = clp.objectiveValue();
        run.has_basis = clp.statusArray() != nullptr ? 1 : 0;
        bool ok = write_all(fds[1], &run, sizeof run);
        for (const double* v : {clp.primalColumnSolution(), clp.dualColumnSolution()})
            ok = ok && v != nullptr && write_all(fds[1], v, sizeof(double) * n);
        for (const double* v : {clp.primalRowSolution(), clp.dualRowSolution()})
            ok = ok && v != nullptr && write_all(fds[1], v, sizeof(double) * m);
        if (ok && run.has_basis) ok = write_all(fds[1], clp.statusArray(), static_cast<size_t>(n) + m);
        _exit(ok ? 0 : 4);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return failed(4);
    }
    // The caller's callback (clp's event handler) is asked between short waits.
    ClpEventHandler* events = clp.eventHandler();
    auto stop_asked = [events]() { return events != nullptr && events->event(ClpEventHandler::endOfIteration) == 0; };
    const double seconds = clp.maximumSeconds() > 0.0 ? clp.maximumSeconds() : 0.0;
    std::string bytes;
    const int rc = collect_from_child(child, fds[0], seconds, stop_asked, bytes);
    if (rc == KSERR_INTERRUPTED) return failed(5);
    if (rc == KSERR_TIME_LIMIT) return failed(3);
    BarrierRun run;
    if (rc != KSERR_NONE || bytes.size() < sizeof run) return failed(4);
    std::memcpy(&run, bytes.data(), sizeof run);
    const size_t need = sizeof run + sizeof(double) * 2 * (static_cast<size_t>(n) + m) +
                        (run.has_basis ? static_cast<size_t>(n) + m : 0);
    if (bytes.size() != need || clp.primalColumnSolution() == nullptr || clp.dualColumnSolution() == nullptr ||
        clp.primalRowSolution() == nullptr || clp.dualRowSolution() == nullptr)
        return failed(4);
    const char* at = bytes.data() + sizeof run;
    auto take = [&at](double* to, int count) {
        std::memcpy(to, at, sizeof(double) * count);
        at += sizeof(double) * count;
    };
    take(clp.primalColumnSolution(), n);
    take(clp.dualColumnSolution(), n);
    take(clp.primalRowSolution(), m);
    take(clp.dualRowSolution(), m);
    if (run.has_basis) clp.copyinStatus(reinterpret_cast<const unsigned char*>(at));
    clp.setProblemStatus(run.status);
    clp.setSecondaryStatus(run.secondary);
    clp.setNumberIterations(run.iterations);
    clp.setObjectiveValue(run.objective);
}

}  // namespace

int barrier_solve(ClpSimplex& clp) {
    barrier_in_child(clp);
    int spent = clp.numberIterations();
    if (clp.status() == 0) {
        clp.primal();
        spent += clp.numberIterations();
    }
    return spent;
}

// CLP's simplex can call a feasible model infeasible: a column that improves
// the objective without bound (one no row holds, say) outweighs the rows'
// infeasibility in its first phase however high it raises their weight, and
// it gives up. An infeasible verdict therefore stands only when the rows and
// bounds alone, with no objective, have no solution; that check runs on a
// copy, so a verdict that stands keeps its solution. When they have one the
// simplex goes on from it, and a ray it then finds is a proven unboundedness.
bool rows_alone_feasible(ClpSimplex& clp) {
    for (int j = 0; j < clp.numberColumns(); ++j) clp.setObjectiveCoefficient(j, 0.0);
    clp.allSlackBasis(true);
    initial_solve(clp, ClpSolve::usePrimal);
    return clp.status() == 0 && clp_violation(clp) <= kLpFeasibilityTolerance;
}

int recheck_infeasible_verdict(ClpSimplex& clp) {
    ClpSimplex check(clp);
    if (!rows_alone_feasible(check)) return 0;  // the verdict stands
    const int n = clp.numberColumns();
    const std::vector<double> costs(clp.objective(), clp.objective() + n);
    const bool feasible = rows_alone_feasible(clp);
    int spent = clp.numberIterations();
    for (int j = 0; j < n; ++j) clp.setObjectiveCoefficient(j, costs[j]);
    if (!feasible) {
        if (clp.status() == 0 || clp.status() == 1 || clp.status() == 2) clp.setProblemStatus(4);
        return spent;
    }
    clp.primal();  // from the feasible basis just found
    spent += clp.numberIterations();
    const int st = clp.status();
    if (st == 0 ? !clp_optimum_holds(clp) : st == 1) clp.setProblemStatus(4);
    return spent;
}

int confirm_clp_verdict(ClpSimplex& clp, bool warm_first) {
    int votes[3] = {0, 0, 0};  // verdicts of infeasible [1] and unbounded [2] so far
    auto settled = [&clp, &votes]() {
        const int st = clp.status();
        if (st == 0) return clp_optimum_holds(clp);
        if (st == 1 || st == 2) return ++votes[st] >= 2;
        return st == 3 || st == 5;  // a limit or a stop by the callback
    };
    if (settled()) return 0;
    int spent = 0;
    const int scaling = clp.scalingFlag();
    for (int step = warm_first ? 0 : 1; step <= 4; ++step) {
        switch (step) {
            case 0: clp.primal(); break;
            case 1:
            case 3:
                // From the slack basis, the last time with the scaling changed.
                if (step == 3) clp.scaling(scaling == 0 ? 3 : 0);
                clp.allSlackBasis(true);
                initial_solve(clp, ClpSolve::usePrimal);
                break;
            case 4:
                // The dual simplex from the slack basis: the primal ended
                // every try in error (status 4) on a small infeasible LP
                // whose first solve called it infeasible, which then had no
                // second voice and was reported as a numeric error.
                clp.scaling(scaling);
                clp.allSlackBasis(true);
                initial_solve(clp, ClpSolve::useDual);
                break;
            default:
                // The barrier, in a child process: on the infeasible and
                // unbounded LPs whose verdicts are in doubt here it ends in
                // one of CLP's assertions now and then, and that run then
                // leaves status 4 (see barrier_solve).
                clp.allSlackBasis(true);
                spent += barrier_solve(clp);
                break;
        }
        if (step != 2) spent += clp.numberIterations();
        if (settled()) break;
    }
    clp.scaling(scaling);
    // No optimum meeting the bounds and no second voice for a verdict.
    const int st = clp.status();
    if (st == 0 ? !clp_optimum_holds(clp) : (st == 1 || st == 2) && votes[st] < 2)
        clp.setProblemStatus(4);
    if (clp.status() == 1) spent += recheck_infeasible_verdict(clp);
    return spent;
}

namespace {

// Whether d keeps every row and bound of s exactly: a finite lower limit
// allows no fall, a finite upper one no rise (`lower`, `upper`: the
// direction's own box).
bool keeps_model(const ModelStore& s, const std::vector<double>& d, const std::vector<double>& lower,
                 const std::vector<double>& upper) {
    const int n = s.columns();
    std::vector<double> change(s.rows(), 0.0);
    for (int j = 0; j < n; ++j) {
        if (d[j] < lower[j] || d[j] > upper[j]) return false;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            change[s.row_indices[k]] += s.coefficients[k] * d[j];
    }
    for (int i = 0; i < s.rows(); ++i)
        if ((!is_infinite(s.row_lower[i]) && change[i] < 0.0) || (!is_infinite(s.row_upper[i]) && change[i] > 0.0))
            return false;
    return true;
}

// d with its integer columns moving by whole steps: the least multiple of
// it (up to 1000) that makes them whole within 1e-9, then rounded; false
// when none does.
bool whole_integer_steps(const ModelStore& s, std::vector<double>& d) {
    const int n = s.columns();
    auto integer = [&](int j) { return j < static_cast<int>(s.column_types.size()) && s.column_types[j] != 'C'; };
    for (int step = 1; step <= 1000; ++step) {
        bool whole = true;
        for (int j = 0; j < n && whole; ++j)
            whole = !integer(j) || std::fabs(step * d[j] - std::round(step * d[j])) <= 1e-9;
        if (!whole) continue;
        for (int j = 0; j < n; ++j) d[j] = integer(j) ? std::round(step * d[j]) : step * d[j];
        return true;
    }
    return false;
}

}  // namespace

bool linear_improving_ray(const ModelStore& s) {
    const int n = s.columns(), m = s.rows();
    if (n == 0 || is_nonlinear_model(s) || s.has_file_quadratic_or_cones() || !s.excluded_assignments.empty() ||
        s.column_starts.size() != static_cast<size_t>(n) + 1)
        return false;
    // The direction's box: a column moves only away from a finite bound, a
    // held one not at all, the others within a unit; the cost, minimised.
    const std::vector<bool> held = columns_in_conditions(s);
    std::vector<double> lower(n), upper(n), cost(n);
    bool free_side = false;
    double largest_cost = 0.0;
    for (int j = 0; j < n; ++j) {
        lower[j] = held[j] || !is_infinite(s.column_lower[j]) ? 0.0 : -1.0;
        upper[j] = held[j] || !is_infinite(s.column_upper[j]) ? 0.0 : 1.0;
        cost[j] = std::isfinite(s.objective[j]) ? s.sense * s.objective[j] : 0.0;
        free_side = free_side || ((lower[j] < 0.0 || upper[j] > 0.0) && cost[j] != 0.0);
        largest_cost = std::max(largest_cost, std::fabs(cost[j]));
    }
    // (no column that improves the objective can run: the rays that move
    // only columns without costs gain nothing)
    if (!free_side) return false;
    auto bound = [](double v, double none_at) { return is_infinite(v) ? none_at : 0.0; };
    std::vector<double> row_lower(m), row_upper(m);
    for (int i = 0; i < m; ++i)
        row_lower[i] = bound(s.row_lower[i], -COIN_DBL_MAX), row_upper[i] = bound(s.row_upper[i], COIN_DBL_MAX);
    CoinPackedMatrix matrix(true, m, n, s.nonzeros(), s.coefficients.data(), s.row_indices.data(),
                            s.column_starts.data(), nullptr);
    ClpSimplex clp;
    clp.setLogLevel(0);
    clp.loadProblem(matrix, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
    initial_solve(clp);
    if (!clp.isProvenOptimal() || !(clp.objectiveValue() < -1e-6 * largest_cost)) return false;
    const std::vector<double> found(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
    // The solver's direction is exact only to its tolerances: taken in
    // whole ratios where it lies within a part in a million of some, else on
    // a grid of 2^-24 of its largest component, each within its box, and
    // then checked to the bit.
    std::vector<std::vector<double>> tries;
    for (bool whole_ratios : {true, false})
        if (std::vector<double> d; rounded_direction(found, whole_ratios, d)) tries.push_back(std::move(d));
    for (std::vector<double>& d : tries) {
        for (int j = 0; j < n; ++j) {
            if (lower[j] == 0.0 && d[j] < 0.0) d[j] = 0.0;
            if (upper[j] == 0.0 && d[j] > 0.0) d[j] = 0.0;
        }
        if (!whole_integer_steps(s, d)) continue;
        // The box in whole steps: only the signs matter.
        std::vector<double> lo(n), up(n);
        for (int j = 0; j < n; ++j) lo[j] = lower[j] < 0.0 ? -HUGE_VAL : 0.0, up[j] = upper[j] > 0.0 ? HUGE_VAL : 0.0;
        if (!keeps_model(s, d, lo, up)) continue;
        double gain = 0.0, size = 0.0;
        for (int j = 0; j < n; ++j) gain += cost[j] * d[j], size += std::fabs(cost[j] * d[j]);
        if (gain < -1e-9 * size) return true;
    }
    return false;
}

int log_print_level(const Model& m) {
    int level = 0;
    for (int id : {kParamLpPrintLevel, kParamNlpPrintLevel, kParamMipPrintLevel, kParamGlobalPrintLevel,
                   kParamStochasticPrintLevel, kParamBranchAndPricePrintLevel})
        level = std::max(level, m.int_parameter(id));
    return std::min(level, 4);
}

double time_limit_seconds(const Model& m, std::initializer_list<int> ids) {
    for (int id : ids) {
        const double v = m.double_parameter(id);
        if (v > 0.0) return v;
    }
    return 0.0;
}

}  // namespace korva

using namespace korva;

// The continuous solve of a loaded model whose numbers the solvers hold.
static int optimize_loaded(Model* m, pKSmodel model, ModelStore& s, int method, int* status) {
    if (is_nonlinear_model(s)) return solve_continuous_nonlinear(*m, model, s, status);
    s.clear_solution();
    if (note_independent_blocks(*m, s)) {
        int rc = KSERR_NONE;
        if (solve_blocks_apart(*m, model, s, false, method, status, rc)) return rc;
    }
    Solution& sol = s.solution;
    sol.method = method == 1 ? kSolvedByPrimal : method == 3 ? kSolvedByBarrier : kSolvedByDual;
    LogLines log_lines(*m);  // outlives the CLP model that prints through it
    auto clp = make_clp(s);
    // The simplex's tolerances are absolute: it solves the model with its
    // objective of unit size, and the answer is mapped back. A column far
    // from unit size is brought to it: CLP's scaling does not look at
    // bounds, and a column bounded at 5e-11 with coefficients of 4e13 ended
    // optimal in its scaled units only, or with objective entries beyond
    // what CLP takes (an abort). Rows are otherwise left to CLP's own
    // scaling (balancing them here let a row with a large big-M coefficient
    // hide a column's whole range), except a row whose numbers all lie far
    // from 1 on one side (a row of 2e9 met by a fixed column within rounding
    // broke the presolve's absolute tolerance), and rows and columns both in
    // other units (rows in millionths with columns in millions leave the
    // matrix as it was and every value a millionth of its size), which are
    // shifted together, the matrix as it was. The objective's units put its
    // middle cost at unit size: with its largest there, the costs of the
    // columns not scaled fell below the simplex's tolerance beside one
    // brought up from values of thousands (netlib's agg2, agg3, scfxm3,
    // greenbea and pilot87 ended "optimal" short of their optima).
    const Units units = choose_units(s, linear_units_choice());
    scale_clp(*clp, units);
    const double seconds = time_limit_seconds(*m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
    if (seconds > 0.0) clp->setMaximumSeconds(seconds);
    const int iterations = m->int_parameter(kParamIterationLimit);
    if (iterations > 0) clp->setMaximumIterations(iterations);

    Registration<KS_CALLBACK> callback;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        callback = m->callback;
    }
    const int location = method == 1 ? kLocationPrimal : method == 3 ? kLocationBarrier : kLocationDual;
    s.progress = Progress{};
    CallbackEvents events(model, callback, location, &s.progress);
    if (callback.function != nullptr) clp->passInEventHandler(&events);

    log_clp_to_model(*clp, log_lines, *m);

    const auto start = std::chrono::steady_clock::now();
    switch (method) {
        case 1: initial_solve(*clp, ClpSolve::usePrimal); break;
        case 2: initial_solve(*clp, ClpSolve::useDual); break;
        case 3: break;  // below, with its check
        default: initial_solve(*clp); break;  // the library chooses
    }
    const int first_iterations = method == 3 ? barrier_solve(*clp) : clp->numberIterations();
    // An infeasible or unbounded verdict stands only when a second method
    // confirms it, an optimum only when it meets the bounds.
    const int confirming_iterations = confirm_clp_verdict(*clp, false);
    // Methods that disagree (CLP's scaling has called such a model optimal
    // with an improving column held at 0) leave no verdict; a direction that
    // proves the objective improves without end, with a point that meets the
    // rows, is one.
    if (clp->status() == 4 && linear_improving_ray(s)) {
        ClpSimplex check(*clp);
        if (rows_alone_feasible(check)) clp->setProblemStatus(2);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sol.elapsed = elapsed;

    settle_on_bounds(*clp);
    clp_solution_to_model(units, *clp);
    const int n = s.columns(), rows = s.rows();
    sol.has_lp = true;
    sol.primal.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + n);
    settle_columns_in_no_row(s, sol.primal);
    sol.duals.assign(clp->dualRowSolution(), clp->dualRowSolution() + rows);
    if (clp->status() == 0 && clp->statusArray() != nullptr)
        sol.basis.assign(clp->statusArray(), clp->statusArray() + n + rows);
    // Reduced costs c - A'y from the row duals: CLP's own come back with the
    // wrong sign for a maximised model whose rows hold no coefficients.
    sol.reduced_costs.assign(s.objective.begin(), s.objective.end());
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            sol.reduced_costs[j] -= s.coefficients[k] * sol.duals[s.row_indices[k]];
    sol.lp_infeasibility = max_violation(s, sol.primal, sol.activity, false);
    double objective = s.objective_constant;
    for (int j = 0; j < n; ++j) objective += s.objective[j] * sol.primal[j];
    sol.lp_objective = objective;
    sol.simplex_iterations = first_iterations + confirming_iterations;
    sol.barrier_iterations = method == 3 ? first_iterations : 0;

    int rc = KSERR_NONE;
    switch (clp->status()) {
        case 0: sol.lp_status = KS_STATUS_BASIC_OPTIMAL; break;  // every method ends with a basis
        case 1: sol.lp_status = KS_STATUS_INFEASIBLE; break;
        case 2: sol.lp_status = KS_STATUS_UNBOUNDED; break;
        case 3:  // stopped at a limit
            sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = clp->hitMaximumIterations() && !(seconds > 0.0 && elapsed >= seconds) ? KSERR_LIMIT_REACHED
                                                                                         : KSERR_TIME_LIMIT;
            break;
        case 5:  // stopped by the callback
            sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_INTERRUPTED;
            break;
        default: sol.lp_status = KS_STATUS_NUMERICAL_ERROR; break;
    }
    if (events.stopped() && rc == KSERR_NONE) rc = KSERR_INTERRUPTED;
    if (status != nullptr) *status = sol.lp_status;
    return rc;
}

static int KSoptimize_body(pKSmodel model, int method, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (method < -1 || method > 4) return KSERR_INVALID_ARGUMENT;
    int rc = KSERR_NONE;
    ModelStore* s = store_to_solve(*m, status, rc);
    if (s == nullptr) return rc;
    return solve_within_solver_numbers(*s, false, is_nonlinear_model(*s), status,
                                       [&](int* solved) { return optimize_loaded(m, model, *s, method, solved); });
}

// ---- Solution getters ------------------------------------------------------------------------

namespace {

ModelStore* solved_store(pKSmodel model, int& rc) {
    return store_with_solution(model, &Solution::has_lp, rc);
}

// Fewer values than `count` are none: a solve that found no duals (a
// global search without a point, or whose local solve at it gave none) has
// nothing to hand out.
int copy_out(pKSmodel model, double* target, std::vector<double> Solution::*field, int (ModelStore::*count)() const) {
    int rc;
    ModelStore* s = solved_store(model, rc);
    if (s == nullptr) return rc;
    if (target == nullptr) return KSERR_INVALID_ARGUMENT;
    const auto& values = s->solution.*field;
    const size_t wanted = static_cast<size_t>(((*s).*count)());
    if (values.size() < wanted) return KSERR_NO_DATA;
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(wanted), target);
    return KSERR_NONE;
}

}  // namespace

namespace korva {

void compute_slacks(const ModelStore& s, const std::vector<double>& activity, double* slacks) {
    for (int i = 0; i < s.rows(); ++i) {
        const double a = activity[i];
        switch (s.row_types[i]) {
            case 'G': slacks[i] = a - s.row_lower[i]; break;
            case 'R': slacks[i] = std::min(a - s.row_lower[i], s.row_upper[i] - a); break;
            case 'N': slacks[i] = kInfinity; break;  // no bound: no limit to its slack
            default: slacks[i] = s.row_upper[i] - a; break;  // 'L', 'E'
        }
    }
}

}  // namespace korva

extern "C" int KSgetPrimalSolution(pKSmodel model, double* primal) {
    return copy_out(model, primal, &Solution::primal, &ModelStore::columns);
}

extern "C" int KSgetDualSolution(pKSmodel model, double* duals) {
    return copy_out(model, duals, &Solution::duals, &ModelStore::rows);
}

extern "C" int KSgetReducedCosts(pKSmodel model, double* reduced_costs) {
    return copy_out(model, reduced_costs, &Solution::reduced_costs, &ModelStore::columns);
}

// Slack or surplus of each row: right-hand side less activity for 'L' and
// 'E' rows, activity less right-hand side for 'G' rows, so that a satisfied
// inequality has a slack of zero or more; a row without a bound ('N') has
// the no-bound value (kInfinity).
extern "C" int KSgetSlacks(pKSmodel model, double* slacks) {
    int rc;
    ModelStore* s = solved_store(model, rc);
    if (s == nullptr) return rc;
    if (slacks == nullptr) return KSERR_INVALID_ARGUMENT;
    compute_slacks(*s, s->solution.activity, slacks);
    return KSERR_NONE;
}

extern "C" int KSgetSolutionStatus(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (status == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    *status = !s.loaded ? KS_STATUS_UNLOADED : s.solution.has_lp ? s.solution.lp_status : KS_STATUS_LOADED;
    return KSERR_NONE;
}

extern "C" int KSgetObjective(pKSmodel model, double* objective) {
    int rc;
    ModelStore* s = solved_store(model, rc);
    if (s == nullptr) return rc;
    if (objective == nullptr) return KSERR_INVALID_ARGUMENT;
    *objective = s->solution.lp_objective;
    return KSERR_NONE;
}

// ---- Ranging -----------------------------------------------------------------------------------
//
// Computed on the first request from a simplex solve of the model (the
// ranging needs the optimal basis and its factorization), then kept. The
// solve starts from the basis of the reported duals, so that on a degenerate
// model the ranges belong to that basis and not to another optimal one.

namespace {

constexpr double kRangingTolerance = 1e-30;

double range_value(double v) {
    v = std::fabs(v);
    if (v >= 1e29) return kInfinity;
    return v < 1e-9 ? 0.0 : v;
}

// A finite bound of kLargestSolverNumber or more: CLP's ratio tests take it
// as none, and the solve set it aside (HeldBounds).
bool set_aside(double bound) { return !is_infinite(bound) && std::fabs(bound) >= kLargestSolverNumber; }

// The ranges of the nonbinding rows' right-hand sides as far as the bounds
// that CLP's ratio tests pass over allow: its own ranging would call a
// right-hand side free to grow into a bound of 1e25. For each binding row,
// the basic values move along a column of the basis inverse (a slack's entry
// with the opposite sign: CLP's slacks have -1) as its right-hand side moves.
// increase and decrease come in as CLP's ranges and go out no larger.
void limit_ranges_by_set_aside_bounds(const ModelStore& s, const ClpSimplex& solved, std::vector<double>& increase,
                                      std::vector<double>& decrease) {
    const int n = s.columns(), m = s.rows();
    bool any = false;
    for (int j = 0; j < n && !any; ++j) any = set_aside(s.column_lower[j]) || set_aside(s.column_upper[j]);
    for (int i = 0; i < m && !any; ++i) any = set_aside(s.row_lower[i]) || set_aside(s.row_upper[i]);
    if (!any || m == 0) return;
    // The basis inverse is read unscaled and needs the factorization kept.
    auto clp = make_clp(s);
    clp->scaling(0);
    clp->copyinStatus(solved.statusArray());
    clp->dual(0, 1);
    if (clp->status() != 0) return;
    const int* pivots = clp->pivotVariable();
    const double* x = clp->primalColumnSolution();
    const double* activity = clp->primalRowSolution();
    std::vector<double> column(m);
    for (int i = 0; i < m; ++i) {
        if (clp->getRowStatus(i) == ClpSimplex::basic) continue;
        clp->getBInvCol(i, column.data());
        double up = kInfinity, down = kInfinity;
        for (int r = 0; r < m; ++r) {
            const int p = pivots[r];
            const bool structural = p < n;
            const double rate = structural ? column[r] : -column[r];
            if (rate == 0.0) continue;
            const double value = structural ? x[p] : activity[p - n];
            const double lower = structural ? s.column_lower[p] : s.row_lower[p - n];
            const double upper = structural ? s.column_upper[p] : s.row_upper[p - n];
            // The value moves by rate times the right-hand side's change:
            // towards its upper bound on one side, its lower on the other.
            double& rising = rate > 0 ? up : down;
            double& falling = rate > 0 ? down : up;
            if (set_aside(upper)) rising = std::min(rising, (upper - value) / std::fabs(rate));
            if (set_aside(lower)) falling = std::min(falling, (value - lower) / std::fabs(rate));
        }
        increase[i] = std::min(increase[i], range_value(up));
        decrease[i] = std::min(decrease[i], range_value(down));
    }
}

int compute_ranges(ModelStore& s) {
    Solution& sol = s.solution;
    if (sol.has_ranges) return KSERR_NONE;
    if (sol.lp_status != KS_STATUS_OPTIMAL && sol.lp_status != KS_STATUS_BASIC_OPTIMAL) return KSERR_NO_DATA;
    const int n = s.columns(), m = s.rows();
    auto clp = make_clp(s);
    clp->setLogLevel(0);
    if (sol.basis.size() == static_cast<size_t>(n + m)) clp->copyinStatus(sol.basis.data());
    clp->dual();
    // The dual simplex bounds the steps of its own with artificial bounds
    // (1e10 and up): on the optimal basis of a model with a right-hand side
    // far beyond them (1e19) it has been seen to call the model unbounded.
    // The primal simplex from the same basis confirms the optimum.
    if (clp->status() != 0) clp->primal();
    if (clp->status() != 0) return KSERR_NO_DATA;
    // The ratio tests of the ranging let each reduced cost and basic value
    // pass its bound by the tolerance (an increase of 1 read as 1.0000001):
    // on the optimal basis the amounts are wanted as they are.
    clp->setDualTolerance(kRangingTolerance);
    clp->setPrimalTolerance(kRangingTolerance);
    sol.cost_decrease.assign(n, 0.0);
    sol.cost_increase.assign(n, 0.0);
    sol.rhs_decrease.assign(m, 0.0);
    sol.rhs_increase.assign(m, 0.0);
    std::vector<int> which(n), seq_inc(std::max(n, m)), seq_dec(std::max(n, m));
    for (int j = 0; j < n; ++j) which[j] = j;
    if (n > 0 && clp->dualRanging(n, which.data(), sol.cost_increase.data(), seq_inc.data(),
                                  sol.cost_decrease.data(), seq_dec.data()) != 0)
        return KSERR_NO_DATA;
    for (int j = 0; j < n; ++j) {
        sol.cost_increase[j] = range_value(sol.cost_increase[j]);
        sol.cost_decrease[j] = range_value(sol.cost_decrease[j]);
    }
    const double* activity = clp->primalRowSolution();
    for (int i = 0; i < m; ++i) {
        if (clp->getRowStatus(i) == ClpSimplex::basic) {
            // A row that does not bind: its bound may move freely away from
            // the activity and towards it up to the activity.
            const char t = s.row_types[i];
            const double up = is_infinite(s.row_upper[i]) ? 0.0 : s.row_upper[i] - activity[i];
            const double low = is_infinite(s.row_lower[i]) ? 0.0 : activity[i] - s.row_lower[i];
            if (t == 'L') sol.rhs_decrease[i] = range_value(up), sol.rhs_increase[i] = kInfinity;
            else if (t == 'G') sol.rhs_increase[i] = range_value(low), sol.rhs_decrease[i] = kInfinity;
            else sol.rhs_increase[i] = sol.rhs_decrease[i] = kInfinity;
            continue;
        }
        int sequence = n + i;
        double inc = 0.0, dec = 0.0;
        int si = 0, sd = 0;
        if (clp->primalRanging(1, &sequence, &inc, &si, &dec, &sd) != 0) return KSERR_NO_DATA;
        sol.rhs_increase[i] = range_value(inc);
        sol.rhs_decrease[i] = range_value(dec);
    }
    limit_ranges_by_set_aside_bounds(s, *clp, sol.rhs_increase, sol.rhs_decrease);
    sol.has_ranges = true;
    return KSERR_NONE;
}

}  // namespace

int korva::linear_program_ranges(ModelStore& s) { return guarded([&s] { return compute_ranges(s); }); }

namespace {

int get_ranges(pKSmodel model, double* decrease, double* increase, bool costs) {
    int rc;
    ModelStore* s = solved_store(model, rc);
    if (s == nullptr) return rc;
    if (s->integer_columns() > 0) return KSERR_NO_DATA;
    if ((rc = guarded([s] { return compute_ranges(*s); })) != KSERR_NONE) return rc;
    const Solution& sol = s->solution;
    const auto& dec = costs ? sol.cost_decrease : sol.rhs_decrease;
    const auto& inc = costs ? sol.cost_increase : sol.rhs_increase;
    if (decrease != nullptr) std::copy(dec.begin(), dec.end(), decrease);
    if (increase != nullptr) std::copy(inc.begin(), inc.end(), increase);
    return KSERR_NONE;
}

}  // namespace

// Allowable decrease and increase of each objective coefficient that keep the
// basis optimal (amounts, zero or more; 1e30: no limit).
extern "C" int KSgetObjectiveRanges(pKSmodel model, double* decrease, double* increase) {
    return get_ranges(model, decrease, increase, true);
}

// Allowable decrease and increase of each right-hand side that keep the basis
// optimal (amounts, zero or more; 1e30: no limit).
extern "C" int KSgetConstraintRanges(pKSmodel model, double* decrease, double* increase) {
    return get_ranges(model, decrease, increase, false);
}

// ---- Information items -------------------------------------------------------------------------

extern "C" int KSgetInfo(pKSmodel model, int which, void* result) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (result == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    const Solution& sol = s.solution;
    auto put_int = [result](int v) { *static_cast<int*>(result) = v; return KSERR_NONE; };
    auto put_double = [result](double v) { *static_cast<double*>(result) = v; return KSERR_NONE; };
    switch (which) {
        case item::VARIABLES: return put_int(s.columns());
        case item::CONSTRAINTS: return put_int(s.rows());
        case item::NONZEROS: return put_int(s.nonzeros());
        case item::BINARY_VARIABLES: return put_int(s.binary_columns());
        case item::GENERAL_INTEGERS: return put_int(s.integer_columns() - s.binary_columns());
        case item::LP_STATUS:
            return put_int(!s.loaded ? KS_STATUS_UNLOADED : sol.has_lp ? sol.lp_status : KS_STATUS_LOADED);
        case item::MIP_STATUS:
            return put_int(!s.loaded ? KS_STATUS_UNLOADED : sol.has_mip ? sol.mip_status : KS_STATUS_LOADED);
        case item::QUADRATIC_TERMS: return put_int(nonlinear_counts(s).quadratic_terms);
        case item::MODEL_TYPE: return s.loaded ? put_int(model_type(s)) : KSERR_NO_DATA;
        case item::NLP_ITERATIONS: return put_int(sol.nlp_iterations);
        case item::CONES: return put_int(static_cast<int>(s.cones.size()));
        case item::INSTRUCTION_WORDS:
            return put_int(s.instructions != nullptr ? static_cast<int>(s.instructions->code.size()) : 0);
        case item::INSTRUCTION_CONSTANTS:
            return put_int(s.instructions != nullptr ? static_cast<int>(s.instructions->constants.size()) : 0);
        case item::COLUMN_NAME_LENGTH: return put_int(name_text_length(s.column_names, s.columns(), 'C'));
        case item::ROW_NAME_LENGTH: return put_int(name_text_length(s.row_names, s.rows(), 'R'));
        case item::DEBUG_SOLVES: return put_int(s.debug.solves);
        case item::EPIGRAPHS:
            return put_int(s.nonsmooth != nullptr ? s.nonsmooth->count() : 0);
        case item::DEBUG_MEMBERS: return put_int(s.debug.under_test);
        case item::LARGE_NUMBER_ROW:
            return s.large_number_row == ModelStore::kNoErrorRow ? KSERR_NO_DATA : put_int(s.large_number_row);
        case item::LARGE_NUMBER_COLUMN:
            return s.large_number_column == ModelStore::kNoErrorRow ? KSERR_NO_DATA : put_int(s.large_number_column);
        default: {
            int code = 0;
            if (stochastic_info_item(const_cast<ModelStore&>(s), which, result, code)) return code;
            break;
        }
    }
    static const int kSolutionItems[] = {item::LP_OBJECTIVE, item::LP_INFEASIBILITY, item::LP_SIMPLEX_ITERATIONS,
                                         item::LP_BARRIER_ITERATIONS, item::MIP_OBJECTIVE, item::MIP_BOUND,
                                         item::MIP_BRANCH_COUNT, item::MIP_PRIMAL_INFEASIBILITY,
                                         item::MIP_INTEGER_INFEASIBILITY, item::MULTISTART_BEST,
                                         item::GLOBAL_OBJECTIVE, item::GLOBAL_BOUND, item::GLOBAL_STATUS,
                                         item::TIGHTENED_INTEGER_TOLERANCE};
    if (std::find(std::begin(kSolutionItems), std::end(kSolutionItems), which) == std::end(kSolutionItems))
        return KSERR_NOT_AVAILABLE;
    if (!s.loaded) return KSERR_NO_DATA;
    switch (which) {
        case item::LP_OBJECTIVE: return sol.has_lp ? put_double(sol.lp_objective) : KSERR_NO_DATA;
        case item::LP_INFEASIBILITY: return sol.has_lp ? put_double(sol.lp_infeasibility) : KSERR_NO_DATA;
        case item::LP_SIMPLEX_ITERATIONS: return put_int(sol.simplex_iterations);
        case item::LP_BARRIER_ITERATIONS: return put_int(sol.barrier_iterations);
        case item::MIP_OBJECTIVE: return sol.has_incumbent ? put_double(sol.mip_objective) : KSERR_NO_DATA;
        case item::MIP_BOUND: return sol.has_mip ? put_double(sol.mip_bound) : KSERR_NO_DATA;
        case item::MIP_BRANCH_COUNT: return put_int(sol.mip_nodes);
        case item::MULTISTART_BEST: return sol.multistart_best >= 0 ? put_int(sol.multistart_best) : KSERR_NO_DATA;
        case item::GLOBAL_OBJECTIVE:
            return sol.has_global && sol.has_incumbent ? put_double(sol.global_objective) : KSERR_NO_DATA;
        case item::GLOBAL_BOUND: return sol.has_global ? put_double(sol.global_bound) : KSERR_NO_DATA;
        case item::TIGHTENED_INTEGER_TOLERANCE:
            return sol.has_mip && sol.tightened_integer_tolerance > 0.0 ? put_double(sol.tightened_integer_tolerance)
                                                                        : KSERR_NO_DATA;
        case item::GLOBAL_STATUS: return put_int(sol.has_global ? sol.global_status : KS_STATUS_LOADED);
        case item::MIP_PRIMAL_INFEASIBILITY:
        case item::MIP_INTEGER_INFEASIBILITY: {
            if (!sol.has_incumbent) return KSERR_NO_DATA;
            std::vector<double> activity;
            double integer_part = 0.0;
            double rows = max_violation(s, sol.mip_primal, activity, true, &integer_part);
            if (is_nonlinear_model(s)) rows = sol.mip_infeasibility;  // rows evaluated whole at the solve
            return put_double(which == item::MIP_PRIMAL_INFEASIBILITY ? rows : integer_part);
        }
        default: return KSERR_NOT_AVAILABLE;
    }
}

// The constraint (counted from 0; -1 the objective) whose evaluation failed
// in the last load or solve: KSERR_NO_DATA when none did.
extern "C" int KSgetErrorRowIndex(pKSmodel model, int* row) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (row == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    if (s.error_row == ModelStore::kNoErrorRow) return KSERR_NO_DATA;
    *row = s.error_row;
    return KSERR_NONE;
}

extern "C" int KSoptimize(pKSmodel model, int method, int* status) {
    return guarded([&] { return KSoptimize_body(model, method, status); }, KSERR_NUMERIC_ERROR);
}

// Quadratic (and nonlinear) models: the same routing as KSoptimize; a linear
// model is solved as an LP with the library's choice of method.
extern "C" int KSoptimizeQP(pKSmodel model, int* status) {
    return KSoptimize(model, 0, status);
}

// ---- Information inside callbacks ---------------------------------------------------------------

namespace {

int progress_item(pKSmodel model, int which, void* result) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (result == nullptr) return KSERR_INVALID_ARGUMENT;
    const Progress& p = store_of(*m).progress;
    auto put_int = [result](int v) { *static_cast<int*>(result) = v; return KSERR_NONE; };
    auto put_double = [result](double v) { *static_cast<double*>(result) = v; return KSERR_NONE; };
    switch (which) {
        case item::CB_OBJECTIVE: return put_double(p.objective);
        case item::CB_INFEASIBILITY: return put_double(p.infeasibility);
        case item::CB_BEST: return put_double(p.best);
        case item::CB_ITERATIONS: return put_int(p.iterations);
        case item::CB_BOUND: return put_double(p.bound);
        case item::CB_STATUS: return put_int(p.status);
        case item::CB_NODES: return put_int(p.nodes);
        case item::CB_ACTIVE: return put_int(p.active_nodes);
        default: return KSERR_NOT_AVAILABLE;
    }
}

}  // namespace

extern "C" int KSgetCallbackInfo(pKSmodel model, int location, int which, void* result) {
    (void)location;
    return progress_item(model, which, result);
}

extern "C" int KSgetQuickbackInfo(pKSmodel model, int location, int which, void* result) {
    (void)location;
    return progress_item(model, which, result);
}

namespace korva {

ModelStore* store_with_solution(pKSmodel model, bool Solution::*has, int& rc) {
    Model* m = find_model(model);
    if (m == nullptr) {
        rc = KSERR_INVALID_HANDLE;
        return nullptr;
    }
    ModelStore& s = store_of(*m);
    if (!(s.solution.*has)) {
        rc = KSERR_NO_DATA;
        return nullptr;
    }
    rc = KSERR_NONE;
    return &s;
}

}  // namespace korva
