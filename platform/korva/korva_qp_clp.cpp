// Convex QPs on CLP's QP simplex: which quadratic models it may take (never
// one that could be unbounded), the simplex run in a child process that is
// killed when its time is up, and the check of its answer against the
// optimality conditions before it stands. Where it does not, Ipopt solves
// (korva_nlp_solve.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_sdp.h"

namespace korva {

bool clp_qp_is_safe(const ModelStore& s) {
    const InstructionModel& im = *s.instructions;
    if (im.quadratic_constraints() || im.kind(-1) != RowAnalysis::Quadratic) return false;
    std::vector<int> support;
    const Curvature curvature = curvature_of(im.parts(-1), s.sense, support);
    if (curvature != Curvature::PositiveDefinite && curvature != Curvature::PositiveSemidefinite) return false;
    // CLP takes a right-hand side beyond what it holds as none; Ipopt reads
    // the rows' constants from their code.
    for (int i = 0; i < s.rows(); ++i)
        for (double v : {s.row_lower[i], s.row_upper[i]})
            if (!is_infinite(v) && std::fabs(v) >= kLargestSolverNumber) return false;
    auto bounded = [&s](int j) { return !is_infinite(s.column_lower[j]) && !is_infinite(s.column_upper[j]); };
    std::vector<bool> in_support(s.columns(), false);
    for (int c : support) in_support[c] = true;
    for (int j = 0; j < s.columns(); ++j) {
        if (in_support[j] && curvature == Curvature::PositiveDefinite) continue;
        if (!bounded(j)) return false;
    }
    return true;
}

namespace {

// The optimality conditions of a minimised convex QP at CLP's answer:
// reduced cost d = c + Qx - A'y from the answer and CLP's row duals; a column
// strictly between its bounds needs d = 0, one at its lower bound d >= 0, at
// its upper bound d <= 0; CLP's own reduced costs must agree with d.
bool qp_answer_is_optimal(const ClpSimplex& clp, const CoinPackedMatrix& lower_q) {
    const int n = clp.numberColumns();
    const double* x = clp.primalColumnSolution();
    const double* y = clp.dualRowSolution();
    const double* reported = clp.dualColumnSolution();
    std::vector<double> d(clp.objective(), clp.objective() + n), scale(n, 1.0);
    for (int j = 0; j < n; ++j) scale[j] += std::fabs(d[j]);
    for (int j = 0; j < lower_q.getNumCols(); ++j)
        for (CoinBigIndex k = lower_q.getVectorFirst(j); k < lower_q.getVectorLast(j); ++k) {
            const int i = lower_q.getIndices()[k];
            const double v = lower_q.getElements()[k];
            d[i] += v * x[j], scale[i] += std::fabs(v * x[j]);
            if (i != j) d[j] += v * x[i], scale[j] += std::fabs(v * x[i]);
        }
    const CoinPackedMatrix& a = *clp.matrix();
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const double t = y[a.getIndices()[k]] * a.getElements()[k];
            d[j] -= t, scale[j] += std::fabs(t);
        }
    for (int j = 0; j < n; ++j) {
        const double tol = 1e-6 * scale[j];
        const double lo = clp.columnLower()[j], up = clp.columnUpper()[j];
        const double xt = 1e-7 * (1.0 + std::fabs(x[j]));
        if (std::fabs(reported[j] - d[j]) > tol) return false;
        if (x[j] > lo + xt && d[j] > tol) return false;
        if (x[j] < up - xt && d[j] < -tol) return false;
    }
    return true;
}

// The QP simplex's allowance when no time limit is set.
constexpr double kQpSimplexSeconds = 5.0;

// Collects CLP's messages in the child that runs it, for the parent to log.
class CollectedLines : public CoinMessageHandler {
public:
    int print() override {
        lines.append(messageBuffer()).push_back('\n');
        return 0;
    }
    std::string lines;
};

// The most iterations the simplex counted at any of its iterations (shared
// with the handler's clones).
class IterationCount : public ClpEventHandler {
public:
    ClpEventHandler* clone() const override { return new IterationCount(*this); }
    int event(Event which) override {
        if (which == endOfIteration && model_ != nullptr) *count = std::max(*count, model_->numberIterations());
        return -1;
    }
    std::shared_ptr<int> count = std::make_shared<int>(0);
};

// CLP's QP simplex can loop without end (from some start points, or on an
// unbounded problem) without ever reaching its iteration or time checks or
// its event handler. It runs in a child process that is killed when its time
// is up or the caller stops the solve. KSERR_NONE: the child's answer,
// status and iteration count are in clp and its log lines in log;
// KSERR_TIME_LIMIT, KSERR_INTERRUPTED, or KSERR_NUMERIC_ERROR when the child
// failed.
int run_qp_simplex_apart(ClpSimplex& clp, double seconds, const std::function<bool()>& stop_asked,
                         std::string& log, bool& hit_iterations) {
    const int n = clp.numberColumns(), rows = clp.numberRows();
    int fds[2];
    if (pipe(fds) != 0) return KSERR_NUMERIC_ERROR;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1), dup2(null, 2);
        CollectedLines collected;
        collected.setLogLevel(clp.messageHandler()->logLevel());
        clp.passInMessageHandler(&collected);
        // The QP simplex's own count can end below the iterations it made.
        IterationCount counted;
        clp.passInEventHandler(&counted);
        clp.primal();
        const int iterations = std::max(clp.numberIterations(), *counted.count);
        const int head[3] = {clp.status(), iterations, clp.hitMaximumIterations() ? 1 : 0};
        const size_t log_size = collected.lines.size();
        const bool ok = write_all(fds[1], head, sizeof head) &&
                        write_all(fds[1], clp.primalColumnSolution(), sizeof(double) * n) &&
                        write_all(fds[1], clp.dualRowSolution(), sizeof(double) * rows) &&
                        write_all(fds[1], clp.dualColumnSolution(), sizeof(double) * n) &&
                        write_all(fds[1], &log_size, sizeof log_size) &&
                        write_all(fds[1], collected.lines.data(), log_size);
        _exit(ok ? 0 : 4);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return KSERR_NUMERIC_ERROR;
    }
    std::string bytes;
    const int rc = collect_from_child(child, fds[0], seconds, stop_asked, bytes);
    if (rc != KSERR_NONE) return rc;
    const size_t fixed = 3 * sizeof(int) + sizeof(double) * (2 * n + rows) + sizeof(size_t);
    if (bytes.size() < fixed) return KSERR_NUMERIC_ERROR;
    const char* at = bytes.data();
    auto take = [&at](void* to, size_t size) {
        memcpy(to, at, size);
        at += size;
    };
    int head[3];
    size_t log_size = 0;
    take(head, sizeof head);
    take(clp.primalColumnSolution(), sizeof(double) * n);
    take(clp.dualRowSolution(), sizeof(double) * rows);
    take(clp.dualColumnSolution(), sizeof(double) * n);
    take(&log_size, sizeof log_size);
    if (bytes.size() != fixed + log_size) return KSERR_NUMERIC_ERROR;
    log.assign(at, log_size);
    clp.setProblemStatus(head[0]);
    clp.setNumberIterations(head[1]);
    hit_iterations = head[2] != 0;
    return KSERR_NONE;
}

}  // namespace

int solve_qp_on_clp(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const InstructionModel& im = *s.instructions;
    LogLines log_lines(m);  // outlives the CLP model that prints through it
    auto clp = make_clp(s);
    log_clp_to_model(*clp, log_lines, m);
    // CLP minimises c'x + 1/2 x'Qx with Q given as one triangle; a maximised
    // objective is negated first.
    const int sense = s.sense;
    clp->setOptimizationDirection(1);
    for (int j = 0; j < s.columns(); ++j) clp->setObjectiveCoefficient(j, sense * s.objective[j]);
    std::vector<int> rows, cols;
    std::vector<double> values;
    for (const auto& [pair, c] : im.parts(-1).quadratic) {  // a quadratic objective: split at load
        cols.push_back(pair.first);   // column i, row j >= i: the lower triangle
        rows.push_back(pair.second);
        values.push_back(sense * (pair.first == pair.second ? 2 * c : c));
    }
    CoinPackedMatrix q(true, rows.data(), cols.data(), values.data(), static_cast<int>(values.size()));
    q.setDimensions(s.columns(), s.columns());
    clp->loadQuadraticObjective(q);
    const double seconds = seconds_allowed(
        time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]}), s);
    if (seconds > 0.0) clp->setMaximumSeconds(seconds);
    if (!s.start_point.empty()) std::copy(s.start_point.begin(), s.start_point.end(), clp->primalColumnSolution());
    Registration<KS_CALLBACK> callback;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback = m.callback;
    }
    s.progress = Progress{};
    // The simplex gets half the time left (a few seconds when none is set,
    // ample for what it solves at all); past that Ipopt solves in the rest.
    const double watchdog = seconds > 0.0 ? seconds / 2 : kQpSimplexSeconds + 1e-3 * (s.rows() + s.columns());
    bool stopped = false;
    auto stop_asked = [&] {
        if (callback.function != nullptr && !stopped)
            stopped = callback.function(handle, kLocationPrimal, callback.user_data) != 0;
        return stopped;
    };
    std::string child_log;
    bool hit_iterations = false;
    const int run = run_qp_simplex_apart(*clp, watchdog, stop_asked, child_log, hit_iterations);
    for (size_t from = 0; from < child_log.size();) {
        const size_t end = std::min(child_log.find('\n', from), child_log.size());
        m.log_line(child_log.substr(from, end - from) + "\n");
        from = end + 1;
    }
    if (run == KSERR_TIME_LIMIT || run == KSERR_NUMERIC_ERROR) return KSERR_NOT_CONVEX;
    // Stopped by the caller: the solution is the point the simplex started from.
    const bool interrupted = run == KSERR_INTERRUPTED;
    // CLP's QP simplex has been seen to stop at a point that is not optimal
    // (a column left at a bound while the objective still falls away from
    // it, or between its bounds with a nonzero reduced cost). Its answer
    // stands only when it passes the optimality conditions; else Ipopt solves.
    if (!interrupted && clp->status() == 0 && !qp_answer_is_optimal(*clp, q)) return KSERR_NOT_CONVEX;
    // It has also called a QP infeasible whose rows and bounds a point meets,
    // and given up with a numerical failure. Whether a QP is feasible does not
    // hang on its objective: an infeasible verdict stands only when the
    // linear program of the same rows and bounds is infeasible too; otherwise,
    // as after a numerical failure, Ipopt solves.
    if (!interrupted && clp->status() == 1) {
        auto rows_only = make_clp(s);
        rows_only->setLogLevel(0);
        for (int j = 0; j < s.columns(); ++j) rows_only->setObjectiveCoefficient(j, 0.0);
        if (seconds > 0.0) rows_only->setMaximumSeconds(seconds);
        rows_only->dual();
        confirm_clp_verdict(*rows_only, false);
        if (rows_only->status() != 1) return KSERR_NOT_CONVEX;
    }
    if (!interrupted && clp->status() >= 4) return KSERR_NOT_CONVEX;

    Solution& sol = s.solution;
    const int n = s.columns(), rows_count = s.rows();
    sol.has_lp = true;
    sol.primal.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + n);
    sol.duals.assign(clp->dualRowSolution(), clp->dualRowSolution() + rows_count);
    sol.reduced_costs.assign(clp->dualColumnSolution(), clp->dualColumnSolution() + n);
    for (double& v : sol.duals) v *= sense;
    for (double& v : sol.reduced_costs) v *= sense;
    sol.simplex_iterations = clp->numberIterations();
    const EvalContext context = context_of(m, handle);
    double objective = 0.0;
    if (evaluate_model(s, context, sol.primal, objective, sol.activity) != KSERR_NONE) objective = 0.0;
    sol.lp_objective = objective;
    sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
    sol.method = kSolvedByQuadraticSimplex;
    int rc = KSERR_NONE;
    switch (clp->status()) {
        case 0: sol.lp_status = KS_STATUS_OPTIMAL; break;  // convex: the local optimum is global
        case 1: sol.lp_status = KS_STATUS_INFEASIBLE; break;
        case 2: sol.lp_status = KS_STATUS_UNBOUNDED; break;
        case 3:
            sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = hit_iterations ? KSERR_LIMIT_REACHED : KSERR_TIME_LIMIT;
            break;
        default: sol.lp_status = KS_STATUS_NUMERICAL_ERROR; break;
    }
    if (interrupted) {
        sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        rc = KSERR_INTERRUPTED;
    }
    if (status != nullptr) *status = sol.lp_status;
    return rc;
}

}  // namespace korva
