// Quadratic and nonlinear models loaded as instruction code.
//
// Routing: a quadratic objective over linear rows goes to CLP's QP simplex
// when the problem is safely bounded (the quadratic part is positive definite
// on its columns and every other column has two finite bounds), because that
// simplex never returns on an unbounded QP. Everything else continuous goes
// to Ipopt, integer models to Bonmin, with exact gradients from the
// instruction code's reverse sweep and Hessians from forward-over-reverse
// sweeps (a limited-memory approximation when the exact one would be too large).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <lapacke.h>

#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/IpIpoptApplication.hpp>
#include <coin/IpSolveStatistics.hpp>
#include <coin/IpTNLP.hpp>
#include <coin/BonBonminSetup.hpp>
#include <coin/BonCbc.hpp>
#include <coin/BonTMINLP.hpp>
#include <coin/BonTNLPSolver.hpp>

#include "korva_instruction.h"
#include "korva_integer_qp.h"
#include "korva_nlp_reform.h"
#include "korva_nlp_support.h"
#include "korva_point_check.h"
#include "korva_sdp.h"

namespace korva {

EvalContext context_of(Model& m, pKSmodel handle) {
    EvalContext c;
    c.handle = handle;
    std::lock_guard<std::mutex> lock(m.mutex);
    c.usercalc = m.usercalc;
    return c;
}

namespace {

constexpr double kIpoptInfinity = 2e19;  // Ipopt takes 1e19 and beyond as no bound

// The value of the objective (with its constant) at x, and the activity of
// each row (its value less the row's constant, comparable with the row bounds).
int evaluate_model(const ModelStore& s, const EvalContext& context, const std::vector<double>& x, double& objective,
                   std::vector<double>& activity) {
    const InstructionModel& im = s.instructions->with_tapes();
    int rc = im.tape(-1).evaluate(x.data(), objective, &context);
    if (rc != KSERR_NONE) return rc;
    activity.assign(s.rows(), 0.0);
    for (int i = 0; i < s.rows(); ++i) {
        double v = 0.0;
        if ((rc = im.tape(i).evaluate(x.data(), v, &context)) != KSERR_NONE) return rc;
        activity[i] = v - im.constant(i);
    }
    return KSERR_NONE;
}

// The seconds a solve may take: its time limit, cut to what is left before
// the store's deadline (never quite 0, so that the solver stops at once).
double seconds_allowed(double limit, const ModelStore& s) {
    if (!s.solve_deadline) return limit;
    const double left =
        std::max(0.01, std::chrono::duration<double>(*s.solve_deadline - std::chrono::steady_clock::now()).count());
    return limit > 0.0 ? std::min(limit, left) : left;
}

bool past_deadline(const ModelStore& s) {
    return s.solve_deadline && std::chrono::steady_clock::now() >= *s.solve_deadline;
}

double violation_of(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& activity) {
    double worst = 0.0;
    for (int i = 0; i < s.rows(); ++i) {
        if (!is_infinite(s.row_lower[i])) worst = std::max(worst, s.row_lower[i] - activity[i]);
        if (!is_infinite(s.row_upper[i])) worst = std::max(worst, activity[i] - s.row_upper[i]);
    }
    for (int j = 0; j < s.columns(); ++j) {
        if (!is_infinite(s.column_lower[j])) worst = std::max(worst, s.column_lower[j] - x[j]);
        if (!is_infinite(s.column_upper[j])) worst = std::max(worst, x[j] - s.column_upper[j]);
    }
    return worst;
}

// ---- Convex QP on CLP ------------------------------------------------------------------------------

// The curvature of the minimised objective (a maximised one negated) on the
// columns its quadratic terms touch, from the eigenvalues of Q.
enum class Curvature { PositiveDefinite, PositiveSemidefinite, Indefinite, Unknown };

Curvature curvature_of(const RowAnalysis& objective, int sense, std::vector<int>& support) {
    std::map<int, int> at;
    for (const auto& [pair, c] : objective.quadratic) at[pair.first], at[pair.second];
    support.clear();
    for (auto& [column, index] : at) {
        index = static_cast<int>(support.size());
        support.push_back(column);
    }
    const int k = static_cast<int>(support.size());
    if (k == 0) return Curvature::PositiveSemidefinite;
    if (k > 3000) return Curvature::Unknown;  // too large for a dense test
    std::vector<double> q(static_cast<size_t>(k) * k, 0.0);
    for (const auto& [pair, c] : objective.quadratic) {
        const int a = at[pair.first], b = at[pair.second];
        const double v = sense * c;
        if (a == b) q[a * k + a] += 2 * v;
        else q[a * k + b] += v, q[b * k + a] += v;
    }
    std::vector<double> eigenvalues(k);
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, q.data(), k, eigenvalues.data()) != 0) return Curvature::Unknown;
    // A margin, since rounding leaves a singular matrix's zero eigenvalue a little off zero.
    const double margin = 1e-9 * std::max({1.0, std::fabs(eigenvalues.front()), std::fabs(eigenvalues.back())});
    if (eigenvalues.front() > margin) return Curvature::PositiveDefinite;
    if (eigenvalues.front() >= -margin) return Curvature::PositiveSemidefinite;
    return Curvature::Indefinite;
}

// 0 when a model is convex: the minimised objective linear or a positive
// semidefinite quadratic, 'L' rows convex, 'G' rows concave, 'E' rows linear;
// else KSERR_NOT_CONVEX. A general nonlinear row counts when the model
// declares it so (its constraint property); a general nonlinear objective or
// an undeclared nonlinear row is not analysed (2029).
int convexity_code(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr) return KSERR_NONE;
    if (im->has_cone() || im->kind(-1) == RowAnalysis::Nonlinear) return KSERR_NOT_AVAILABLE;
    auto convex = [im](int row, int sign) {
        if (im->kind(row) == RowAnalysis::Linear) return true;
        std::vector<int> support;
        const Curvature c = curvature_of(im->parts(row), sign, support);
        return c == Curvature::PositiveDefinite || c == Curvature::PositiveSemidefinite;
    };
    if (!convex(-1, s.sense)) return KSERR_NOT_CONVEX;
    int undecided = KSERR_NONE;
    for (int i = 0; i < im->constraints; ++i) {
        const RowAnalysis::Kind kind = im->kind(i);
        const char t = im->row_types[i];
        if (kind == RowAnalysis::Linear) continue;
        if (t == 'E') return KSERR_NOT_CONVEX;
        if (kind == RowAnalysis::Nonlinear) {
            const auto at = s.constraint_properties.find(i);
            const int declared = at != s.constraint_properties.end() ? at->second : 0;
            if ((t == 'L' && declared == kPropertyConvex) || (t == 'G' && declared == kPropertyConcave)) continue;
            undecided = KSERR_NOT_AVAILABLE;
            continue;
        }
        if (second_order_cone_row(s, i)) continue;
        if (!convex(i, t == 'L' ? 1 : -1)) return KSERR_NOT_CONVEX;
    }
    return undecided;
}

}  // namespace

bool second_order_cone_row(const ModelStore& s, int i) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || i < 0 || i >= im->constraints || im->kind(i) != RowAnalysis::Quadratic) return false;
    const RowAnalysis& r = im->parts(i);
    const char t = im->row_types[i];
    if ((t != 'L' && t != 'G') || r.constant != 0.0) return false;
    for (const auto& [column, c] : r.linear)
        if (c != 0.0) return false;
    const double sign = t == 'L' ? 1.0 : -1.0;
    auto nonnegative = [&](int column) { return s.column_lower[column] >= 0.0; };
    std::vector<int> negative_squares;
    std::vector<std::pair<int, int>> products;
    std::set<int> positive_squares;
    for (const auto& [pair, coefficient] : r.quadratic) {
        const double c = sign * coefficient;
        if (c == 0.0) continue;
        if (pair.first == pair.second) {
            if (c > 0.0) positive_squares.insert(pair.first);
            else negative_squares.push_back(pair.first);
        } else {
            if (c > 0.0) return false;
            products.emplace_back(pair.first, pair.second);
        }
    }
    if (positive_squares.empty()) return false;
    if (negative_squares.size() == 1 && products.empty())
        return nonnegative(negative_squares[0]);
    if (negative_squares.empty() && products.size() == 1) {
        const auto [p, q] = products[0];
        return nonnegative(p) && nonnegative(q) && positive_squares.count(p) == 0 && positive_squares.count(q) == 0;
    }
    return false;
}

bool is_cone_model(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || im->has_cone() || im->has_nonlinear()) return false;
    bool any = false;
    for (int i = 0; i < im->constraints && !any; ++i) any = second_order_cone_row(s, i);
    return any && convexity_code(s) == KSERR_NONE;
}

namespace {

// CLP's QP simplex is given a convex objective only when the problem cannot
// be unbounded: Q positive definite on its columns, or positive semidefinite
// with those columns bounded; every other column bounded on both sides.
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

// ---- NLP on Ipopt ------------------------------------------------------------------------------------

using Ipopt::Index;
using Ipopt::Number;

// The model as the nonlinear solvers see it: columns with bounds, rows
// evaluated whole (constant included) and compared with 0, the objective
// minimised (a maximised one negated), exact gradients from the reverse sweep.
class ModelFunctions {
public:
    ModelFunctions(Model& m, pKSmodel handle, const ModelStore& s)
        : store_(s), im_(s.instructions->with_tapes()), context_(context_of(m, handle)) {
        hessian_structure();
    }

    // The Hessian of the Lagrangian is computed exactly (forward-over-reverse)
    // unless it would be too large; then Ipopt approximates it.
    bool exact_hessian() const { return exact_hessian_; }
    int hessian_nonzeros() const { return exact_hessian_ ? static_cast<int>(hessian_entries_.size()) : 0; }

    bool hessian(const double* x, double objective_factor, const double* lambda, int* row_of, int* column_of,
                 double* values) const {
        if (values == nullptr) {
            for (const auto& [pair, at] : hessian_entries_) row_of[at] = pair.first, column_of[at] = pair.second;
            return true;
        }
        std::fill(values, values + hessian_entries_.size(), 0.0);
        if (!add_hessian(-1, x, objective_factor * store_.sense, values)) return failed(ModelStore::kObjectiveRow);
        for (int i = 0; i < rows(); ++i)
            if (lambda[i] != 0.0 && !add_hessian(i, x, lambda[i], values))
                return failed(i);
        return true;
    }

    int columns() const { return store_.columns(); }
    int rows() const { return store_.rows(); }
    int jacobian_nonzeros() const {
        int count = 0;
        for (int i = 0; i < rows(); ++i) count += static_cast<int>(im_.tape(i).columns.size());
        return count;
    }
    void bounds(double* xl, double* xu, double* gl, double* gu) const {
        auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? kIpoptInfinity : -kIpoptInfinity) : v; };
        for (int j = 0; j < columns(); ++j) xl[j] = bound(store_.column_lower[j]), xu[j] = bound(store_.column_upper[j]);
        // A side whose right-hand side lies past what the store holds
        // (1e30 and beyond) has no bound: the row is not held to its huge
        // constant there, which would leave a model without an optimum one
        // with a row of that slack.
        for (int i = 0; i < rows(); ++i) {
            const char t = im_.row_types[i];
            gl[i] = t == 'L' || is_infinite(store_.row_lower[i]) ? -kIpoptInfinity : 0.0;
            gu[i] = t == 'G' || is_infinite(store_.row_upper[i]) ? kIpoptInfinity : 0.0;
        }
    }
    // Factors that bring each row to the size of its right-hand side and
    // the objective's gradient to at most 100, at the point x: the rows of a
    // badly scaled model in units where its solver's tolerances mean what
    // they say.
    void scaling_at(const double* x, double& objective_factor, double* row_factors) const {
        objective_factor = 1.0;
        std::vector<double> g;
        double v = 0.0;
        if (im_.tape(-1).gradient(x, v, g, &context_) == KSERR_NONE) {
            double largest = 0.0;
            for (double d : g) largest = std::max(largest, std::fabs(d));
            if (std::isfinite(largest) && largest > 100.0) objective_factor = 100.0 / largest;
        }
        for (int i = 0; i < rows(); ++i) {
            double size = std::fabs(im_.constant(i));
            if (!std::isfinite(size) || is_infinite(size)) size = 1.0;
            row_factors[i] = 1.0 / std::max(1.0, size);
            if (im_.tape(i).gradient(x, v, g, &context_) != KSERR_NONE) continue;
            double largest = 0.0;
            for (double d : g) largest = std::max(largest, std::fabs(d));
            if (std::isfinite(largest) && largest * row_factors[i] > 100.0) row_factors[i] = 100.0 / largest;
        }
    }
    // The start point given, else 0, moved inside the column bounds.
    void start(double* x) const {
        for (int j = 0; j < columns(); ++j) x[j] = start_value(store_, j);
    }
    bool objective(const double* x, double& value) const {
        double v = 0.0;
        if (im_.tape(-1).evaluate(x, v, &context_) != KSERR_NONE) return failed(ModelStore::kObjectiveRow);
        value = store_.sense * v;
        return true;
    }
    bool objective_gradient(const double* x, double* grad) const {
        double v = 0.0;
        std::vector<double> g;
        const Expression& e = im_.tape(-1);
        if (e.gradient(x, v, g, &context_) != KSERR_NONE) return failed(ModelStore::kObjectiveRow);
        std::fill(grad, grad + columns(), 0.0);
        for (size_t k = 0; k < g.size(); ++k) grad[e.columns[k]] = store_.sense * g[k];
        return true;
    }
    bool constraints(const double* x, double* g) const {
        for (int i = 0; i < rows(); ++i)
            if (im_.tape(i).evaluate(x, g[i], &context_) != KSERR_NONE) return failed(i);
        return true;
    }
    bool jacobian(const double* x, int* row_of, int* column_of, double* values) const {
        int at = 0;
        std::vector<double> g;
        for (int i = 0; i < rows(); ++i) {
            const Expression& row = im_.tape(i);
            if (values == nullptr) {
                for (int c : row.columns) row_of[at] = i, column_of[at] = c, ++at;
                continue;
            }
            double v = 0.0;
            if (row.gradient(x, v, g, &context_) != KSERR_NONE) return failed(i);
            for (double d : g) values[at++] = d;
        }
        return true;
    }
    const EvalContext& context() const { return context_; }
    // The first row (kObjectiveRow: the objective) whose evaluation failed.
    int failed_row() const { return failed_row_; }
    // How many evaluations have failed so far.
    long failed_evaluations() const { return failures_; }

private:
    bool failed(int row) const {
        if (failed_row_ == ModelStore::kNoErrorRow) failed_row_ = row;
        ++failures_;
        return false;
    }

    static constexpr size_t kMostHessianEntries = 2000000;
    static constexpr size_t kMostColumnsPerRow = 400;

    // Lower-triangle entries (row >= column) of every row's and the objective's curvature.
    void hessian_structure() {
        auto add = [this](int a, int b) {
            const std::pair<int, int> key{std::max(a, b), std::min(a, b)};
            if (hessian_entries_.count(key) == 0) {
                const int at = static_cast<int>(hessian_entries_.size());
                hessian_entries_[key] = at;
            }
        };
        auto add_row = [&](int row) {
            const RowAnalysis& r = im_.parts(row);
            if (r.kind == RowAnalysis::Quadratic) {
                for (const auto& [pair, c] : r.quadratic) add(pair.first, pair.second);
            } else if (r.kind == RowAnalysis::Nonlinear) {
                if (r.nonlinear_columns.size() > kMostColumnsPerRow) exact_hessian_ = false;
                for (size_t a = 0; exact_hessian_ && a < r.nonlinear_columns.size(); ++a)
                    for (size_t b = 0; b <= a; ++b) add(r.nonlinear_columns[a], r.nonlinear_columns[b]);
            }
            if (hessian_entries_.size() > kMostHessianEntries) exact_hessian_ = false;
        };
        add_row(-1);
        for (int i = 0; exact_hessian_ && i < rows(); ++i) add_row(i);
        if (!exact_hessian_) hessian_entries_.clear();
    }

    // Adds factor times the row's Hessian (lower triangle) to values.
    bool add_hessian(int row, const double* x, double factor, double* values) const {
        const RowAnalysis& r = im_.parts(row);
        if (factor == 0.0 || r.kind == RowAnalysis::Linear) return true;
        if (r.kind == RowAnalysis::Quadratic) {
            for (const auto& [pair, c] : r.quadratic)
                values[hessian_entries_.at({pair.second, pair.first})] += factor * (pair.first == pair.second ? 2 * c : c);
            return true;
        }
        std::vector<double> h;
        if (im_.tape(row).hessian(x, r.nonlinear_columns, h, &context_) != KSERR_NONE) return false;
        const auto& over = r.nonlinear_columns;
        for (size_t a = 0; a < over.size(); ++a)
            for (size_t b = 0; b <= a; ++b)
                values[hessian_entries_.at({over[a], over[b]})] += factor * h[a * over.size() + b];
        return true;
    }

    const ModelStore& store_;
    const InstructionModel& im_;
    EvalContext context_;
    bool exact_hessian_ = true;
    std::map<std::pair<int, int>, int> hessian_entries_;
    mutable int failed_row_ = ModelStore::kNoErrorRow;
    mutable long failures_ = 0;
};

// A local solve whose every step meets points where the model is undefined
// is held at the edge of the model's domain: its steps shrink to nothing
// while the iteration limit lets it go on for thousands of iterations
// (seconds each run of a multistart, each node of an integer search, minutes
// on a busy machine). Told the failed evaluations so far at each iteration,
// the watch says when such a run has gone on long enough to end it.
class UndefinedStepWatch {
public:
    bool held_at_domain_edge(long failures) {
        undefined_steps_ = failures > failures_seen_ ? undefined_steps_ + 1 : 0;
        failures_seen_ = failures;
        return undefined_steps_ >= kMostUndefinedSteps;
    }

private:
    static constexpr int kMostUndefinedSteps = 100;
    // Consecutive iterations whose step met an undefined point, and the
    // failed evaluations counted up to the last iteration.
    int undefined_steps_ = 0;
    long failures_seen_ = 0;
};

// Ipopt's iteration lines, one at a time, to the model's log function (or
// its environment's): Ipopt prints a line in pieces.
class LogJournal : public Ipopt::Journal {
public:
    explicit LogJournal(Model& model) : Ipopt::Journal("korva log", Ipopt::J_ITERSUMMARY), model_(model) {}
    ~LogJournal() override { FlushBufferImpl(); }

protected:
    void PrintImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* text) override { take(text); }
    void PrintfImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* format, va_list args) override {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        take(text);
    }
    void FlushBufferImpl() override {
        if (pending_.empty()) return;
        model_.log_line(pending_ + "\n");
        pending_.clear();
    }

private:
    void take(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c != '\n') {
                pending_ += *c;
                continue;
            }
            model_.log_line(pending_ + "\n");
            pending_.clear();
        }
    }
    Model& model_;
    std::string pending_;
};

// With a log open (print level above 0), Ipopt's summary of each iteration
// and of the run goes to it.
void log_to_model(Ipopt::Journalist& journalist, Model& m) {
    if (log_print_level(m) <= 0) return;
    journalist.AddJournal(new LogJournal(m));
}

class InstructionNlp : public Ipopt::TNLP {
public:
    // Rescaled: the rows and the objective scaled at the start point (ModelFunctions::scaling_at).
    // Without the objective (`feasibility_only`) every point meeting the rows and bounds is a solution.
    InstructionNlp(Model& m, pKSmodel handle, ModelStore& s, bool rescaled = false, bool feasibility_only = false)
        : f_(m, handle, s), store_(s), handle_(handle), rescaled_(rescaled), feasibility_only_(feasibility_only) {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback_ = m.callback;
    }

    bool get_scaling_parameters(Number& objective_factor, bool& use_x_scaling, Index n, Number*,
                                bool& use_g_scaling, Index, Number* g_scaling) override {
        use_x_scaling = false;
        use_g_scaling = rescaled_;
        objective_factor = 1.0;
        if (!rescaled_) return true;
        std::vector<double> start(n, 0.0);
        f_.start(start.data());
        f_.scaling_at(start.data(), objective_factor, g_scaling);
        return true;
    }

    bool get_nlp_info(Index& n, Index& m, Index& nnz_jac, Index& nnz_h, IndexStyleEnum& style) override {
        n = f_.columns();
        m = f_.rows();
        nnz_jac = f_.jacobian_nonzeros();
        nnz_h = f_.hessian_nonzeros();
        style = C_STYLE;
        return true;
    }
    bool eval_h(Index, const Number* x, bool, Number objective_factor, Index, const Number* lambda, bool, Index,
                Index* rows, Index* cols, Number* values) override {
        return f_.hessian(x, feasibility_only_ ? 0.0 : objective_factor, lambda, rows, cols, values);
    }
    bool exact_hessian() const { return f_.exact_hessian(); }
    bool get_bounds_info(Index, Number* xl, Number* xu, Index, Number* gl, Number* gu) override {
        f_.bounds(xl, xu, gl, gu);
        if (feasibility_only_) hold_columns_outside_rows(xl, xu);
        return true;
    }
    bool get_starting_point(Index, bool init_x, Number* x, bool, Number*, Number*, Index, bool, Number*) override {
        if (init_x) f_.start(x);
        return true;
    }
    // Without the objective, nothing but the barrier of a bound moves a
    // column that no row holds: it would drift off to where the objective
    // cannot be evaluated (@EXP( X) at X = 1E5). Such columns stay at their start.
    void hold_columns_outside_rows(Number* xl, Number* xu) const {
        std::vector<bool> in_rows(f_.columns(), false);
        const InstructionModel& im = store_.instructions->with_tapes();
        for (int i = 0; i < f_.rows(); ++i)
            for (int c : im.tape(i).columns) in_rows[c] = true;
        std::vector<double> start(f_.columns(), 0.0);
        f_.start(start.data());
        for (int j = 0; j < f_.columns(); ++j)
            if (!in_rows[j]) xl[j] = xu[j] = start[j];
    }
    bool eval_f(Index, const Number* x, bool, Number& value) override {
        if (feasibility_only_) return value = 0.0, true;
        return f_.objective(x, value);
    }
    bool eval_grad_f(Index, const Number* x, bool, Number* grad) override {
        if (feasibility_only_) return std::fill(grad, grad + f_.columns(), 0.0), true;
        return f_.objective_gradient(x, grad);
    }
    bool eval_g(Index, const Number* x, bool, Index, Number* g) override { return f_.constraints(x, g); }
    bool eval_jac_g(Index, const Number* x, bool, Index, Index, Index* rows, Index* cols, Number* values) override {
        return f_.jacobian(x, rows, cols, values);
    }

    bool intermediate_callback(Ipopt::AlgorithmMode, Index iteration, Number objective, Number primal_infeasibility,
                               Number, Number, Number, Number, Number, Number, Index, const Ipopt::IpoptData*,
                               Ipopt::IpoptCalculatedQuantities*) override {
        Progress& p = store_.progress;
        p.iterations = iteration;
        p.objective = store_.sense * objective;
        p.infeasibility = primal_infeasibility;
        p.status = KS_STATUS_UNKNOWN;
        if (callback_.function != nullptr && callback_.function(handle_, kLocationNonlinear, callback_.user_data) != 0) {
            stopped_ = true;
            return false;
        }
        // The solver's own limit counts CPU seconds: the deadline is wall-clock.
        if (past_deadline(store_)) {
            timed_out_ = true;
            return false;
        }
        // A run held at the edge of the model's domain ends as an
        // evaluation failure of the row that failed.
        if (domain_edge_.held_at_domain_edge(f_.failed_evaluations())) {
            held_at_domain_edge_ = true;
            return false;
        }
        return true;
    }

    void finalize_solution(Ipopt::SolverReturn, Index n, const Number* x, const Number*, const Number*, Index m,
                           const Number*, const Number* lambda, Number, const Ipopt::IpoptData*,
                           Ipopt::IpoptCalculatedQuantities*) override {
        x_.assign(x, x + n);
        lambda_.assign(lambda, lambda + m);
    }

    bool stopped() const { return stopped_; }
    bool timed_out() const { return timed_out_; }
    bool held_at_domain_edge() const { return held_at_domain_edge_; }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& lambda() const { return lambda_; }
    const EvalContext& context() const { return f_.context(); }
    int failed_row() const { return f_.failed_row(); }

private:
    ModelFunctions f_;
    ModelStore& store_;
    pKSmodel handle_;
    Registration<KS_CALLBACK> callback_;
    bool stopped_ = false, timed_out_ = false, held_at_domain_edge_ = false;
    bool rescaled_ = false;
    bool feasibility_only_ = false;
    UndefinedStepWatch domain_edge_;
    std::vector<double> x_, lambda_;
};

// Duals in the sense of the objective (the rate at which it changes with each
// row's right-hand side) and reduced costs: gradient less the rows' share.
void store_multipliers(ModelStore& s, const InstructionNlp& nlp) {
    Solution& sol = s.solution;
    sol.duals.assign(s.rows(), 0.0);
    for (int i = 0; i < s.rows() && i < static_cast<int>(nlp.lambda().size()); ++i)
        sol.duals[i] = -s.sense * nlp.lambda()[i];
    sol.reduced_costs = model_reduced_costs(s, *s.instructions, sol.primal, sol.duals, nlp.context());
}

}  // namespace

std::vector<double> model_reduced_costs(const ModelStore& s, const InstructionModel& im, const std::vector<double>& x,
                                        const std::vector<double>& duals, const EvalContext& context) {
    const int n = im.variables, m = std::min(im.constraints, static_cast<int>(duals.size()));
    std::vector<double> d(n, 0.0);
    // The linear rows and objective as the store's matrix holds them.
    for (int j = 0; j < n; ++j) {
        if (im.kind(-1) == RowAnalysis::Linear && j < static_cast<int>(s.objective.size())) d[j] = s.objective[j];
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int i = s.row_indices[k];
            if (i < m && im.kind(i) == RowAnalysis::Linear) d[j] -= duals[i] * s.coefficients[k];
        }
    }
    double v = 0.0;
    std::vector<double> g;
    auto subtract = [&](int row, double dual) {
        const Expression& e = im.tape(row);
        if (e.gradient(x.data(), v, g, &context) != KSERR_NONE) return;
        for (size_t k = 0; k < g.size(); ++k) d[e.columns[k]] -= dual * g[k];
    };
    if (im.kind(-1) != RowAnalysis::Linear) subtract(-1, -1.0);
    for (int i = 0; i < m; ++i)
        if (im.kind(i) != RowAnalysis::Linear && duals[i] != 0.0) subtract(i, duals[i]);
    return d;
}

namespace {

// A convex model: every local optimum is global.
bool is_convex(const ModelStore& s) { return convexity_code(s) == KSERR_NONE; }

// How one run of Ipopt ended.
struct IpoptRun {
    Ipopt::ApplicationReturnStatus outcome = Ipopt::Internal_Error;
    // Ipopt called the point optimal (at its own or its "acceptable" level).
    bool claims_optimum = false;
    // ... and the point passed the check in the model's own numbers.
    bool confirmed = false;
    // The point meets the rows and bounds (relative to their magnitudes).
    bool feasible = false;
};

// One run of Ipopt from the store's start point, its answer in s.solution.
// A point Ipopt calls optimal is reported so only when check_point confirms
// it (from the first run, when Ipopt's own stopping test confirms
// stationarity, also its rows' and bounds' complementarity); otherwise as
// feasible, or unknown when it is not feasible either. Rescaled: the rows and
// objective scaled at the start point and no exit at the acceptable level.
// Feasibility only: the run looks for a point meeting the rows and bounds.
int run_ipopt(Model& m, pKSmodel handle, ModelStore& s, bool rescaled, IpoptRun& run,
              bool feasibility_only = false) {
    Ipopt::SmartPtr<InstructionNlp> nlp = new InstructionNlp(m, handle, s, rescaled, feasibility_only);
    Ipopt::SmartPtr<Ipopt::IpoptApplication> app = new Ipopt::IpoptApplication(false);
    auto options = app->Options();
    options->SetIntegerValue("print_level", 0);
    options->SetStringValue("sb", "yes");
    options->SetStringValue("hessian_approximation", nlp->exact_hessian() ? "exact" : "limited-memory");
    options->SetNumericValue("tol", 1e-9);
    if (rescaled) {
        options->SetStringValue("nlp_scaling_method", "user-scaling");
        options->SetIntegerValue("acceptable_iter", 0);
    }
    log_to_model(*app->Jnlst(), m);
    const int iterations = m.int_parameter(kParamIterationLimit);
    options->SetIntegerValue("max_iter", iterations > 0 ? iterations : 3000);
    const double seconds = seconds_allowed(
        time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]}), s);
    if (seconds > 0.0) options->SetNumericValue("max_cpu_time", seconds);
    // An empty name: no option file is read from the working folder.
    if (app->Initialize("") != Ipopt::Solve_Succeeded) return KSERR_NUMERIC_ERROR;
    s.progress = Progress{};
    const Ipopt::ApplicationReturnStatus outcome = app->OptimizeTNLP(Ipopt::GetRawPtr(nlp));
    run.outcome = outcome;

    Solution& sol = s.solution;
    sol.has_lp = true;
    sol.method = kSolvedByIpopt;
    sol.primal = nlp->x();
    if (sol.primal.size() != static_cast<size_t>(s.columns())) sol.primal.assign(s.columns(), 0.0);
    double objective = 0.0;
    const int evaluated = evaluate_model(s, nlp->context(), sol.primal, objective, sol.activity);
    if (evaluated != KSERR_NONE) sol.activity.assign(s.rows(), 0.0);
    sol.lp_objective = objective;
    sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
    store_multipliers(s, *nlp);
    if (Ipopt::IsValid(app->Statistics())) sol.nlp_iterations = app->Statistics()->IterationCount();
    const bool feasible = evaluated == KSERR_NONE && sol.lp_infeasibility <= 1e-6;
    run.feasible = evaluated == KSERR_NONE && relative_violation(s, sol.primal, sol.activity) <= kPointFeasibility;
    int rc = KSERR_NONE;
    switch (outcome) {
        case Ipopt::Solve_Succeeded:
        case Ipopt::Solved_To_Acceptable_Level: {
            run.claims_optimum = true;
            const PointCheck check =
                check_point(s, s.instructions->with_tapes(), nlp->context(), sol.primal, nlp->lambda());
            run.confirmed = check.feasible && check.rows_complementary &&
                            (check.columns_optimal || outcome == Ipopt::Solve_Succeeded);
            if (run.confirmed) sol.lp_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
            else sol.lp_status = run.feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            break;
        }
        case Ipopt::Search_Direction_Becomes_Too_Small: {
            // Stuck where its own absolute tolerances cannot be met (a row's
            // rounding in a large right-hand side): the point stands as
            // optimal when the check confirms it in full.
            const PointCheck check =
                check_point(s, s.instructions->with_tapes(), nlp->context(), sol.primal, nlp->lambda());
            run.claims_optimum = run.confirmed = check.feasible && check.rows_complementary && check.columns_optimal;
            if (run.confirmed) {
                sol.lp_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
            } else {
                sol.lp_status = KS_STATUS_NUMERICAL_ERROR;
                s.error_row = nlp->failed_row();
            }
            break;
        }
        case Ipopt::Infeasible_Problem_Detected: sol.lp_status = KS_STATUS_LOCAL_INFEASIBLE; break;
        // Diverging iterates show an unbounded model only at a point that
        // meets it; else no such point was found.
        case Ipopt::Diverging_Iterates:
            sol.lp_status = run.feasible ? KS_STATUS_UNBOUNDED : KS_STATUS_LOCAL_INFEASIBLE;
            break;
        case Ipopt::Maximum_Iterations_Exceeded:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_LIMIT_REACHED;
            break;
        case Ipopt::Maximum_CpuTime_Exceeded:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_TIME_LIMIT;
            break;
        case Ipopt::User_Requested_Stop:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_INTERRUPTED;
            break;
        default:
            sol.lp_status = KS_STATUS_NUMERICAL_ERROR;
            s.error_row = nlp->failed_row();
            break;
    }
    if (nlp->held_at_domain_edge()) {
        // A point that satisfies the model is kept as after the iteration limit.
        sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_NUMERICAL_ERROR;
        rc = feasible ? KSERR_LIMIT_REACHED : KSERR_NONE;
        if (!feasible) s.error_row = nlp->failed_row();
    }
    if (nlp->timed_out()) rc = KSERR_TIME_LIMIT;
    if (nlp->stopped()) rc = KSERR_INTERRUPTED;
    if (rc != KSERR_NONE) run.confirmed = false;
    return rc;
}

// A point meeting the model's linear rows and the column bounds (an LP over
// those rows without an objective); false when the LP finds none.
bool point_of_linear_rows(const ModelStore& s, std::vector<double>& x) {
    auto clp = make_clp(s);
    const InstructionModel& im = *s.instructions;
    for (int i = 0; i < s.rows(); ++i)
        if (im.kind(i) != RowAnalysis::Linear) clp->setRowLower(i, -COIN_DBL_MAX), clp->setRowUpper(i, COIN_DBL_MAX);
    for (int j = 0; j < s.columns(); ++j) clp->setObjectiveCoefficient(j, 0.0);
    clp->dual();
    if (!clp->isProvenOptimal()) return false;
    x.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + s.columns());
    return true;
}

// A run of Ipopt without the objective, from a point that meets the linear
// rows where there is one: from the store's start, Ipopt's own search for a
// feasible point stalls far from a huge right-hand side (Y >= 1E10 from 0
// ends "locally infeasible").
// A point of the LP that meets the nonlinear rows too is taken as it is:
// Ipopt would move it off its bounds into the interior.
int search_feasible_point(Model& m, pKSmodel handle, ModelStore& s, IpoptRun& run) {
    const std::vector<double> given = s.start_point;
    std::vector<double> start;
    if (point_of_linear_rows(s, start)) {
        Solution& sol = s.solution;
        sol.has_lp = true;
        sol.method = kSolvedByIpopt;
        sol.primal = start;
        double objective = 0.0;
        if (evaluate_model(s, context_of(m, handle), start, objective, sol.activity) == KSERR_NONE &&
            std::isfinite(objective) && relative_violation(s, start, sol.activity) <= kPointFeasibility) {
            sol.lp_objective = objective;
            sol.lp_infeasibility = violation_of(s, start, sol.activity);
            sol.duals.assign(s.rows(), 0.0);
            sol.reduced_costs.assign(s.columns(), 0.0);
            run.feasible = true;
            return KSERR_NONE;
        }
        s.start_point = start;
    }
    const int rc = run_ipopt(m, handle, s, false, run, true);
    s.start_point = given;
    return rc;
}

// The answer of a run without the objective, taken with the status given:
// its multipliers belong to no objective.
void take_without_multipliers(Solution& sol, int status) {
    sol.lp_status = status;
    std::fill(sol.duals.begin(), sol.duals.end(), 0.0);
    std::fill(sol.reduced_costs.begin(), sol.reduced_costs.end(), 0.0);
}

// Ipopt has called models locally infeasible whose rows and bounds a point
// meets, led away from them by the objective (X * Y with X >= 1E-10 and
// Y >= 1E10). The verdict stands only when a run without the objective finds
// no point either; otherwise the model is solved again from the point found,
// and that point stands as feasible when the new run does no better.
int recheck_local_infeasibility(Model& m, pKSmodel handle, ModelStore& s) {
    const Solution verdict = s.solution;
    const int verdict_error_row = s.error_row;
    IpoptRun search;
    const int search_rc = search_feasible_point(m, handle, s, search);
    int iterations = verdict.nlp_iterations + s.solution.nlp_iterations;
    if (!search.feasible) {
        s.solution = verdict;
        s.error_row = verdict_error_row;
        s.solution.nlp_iterations = iterations;
        return search_rc == KSERR_INTERRUPTED || search_rc == KSERR_TIME_LIMIT ? search_rc : KSERR_NONE;
    }
    take_without_multipliers(s.solution, KS_STATUS_FEASIBLE);
    const Solution found = s.solution;
    if (search_rc == KSERR_INTERRUPTED || search_rc == KSERR_TIME_LIMIT) return search_rc;
    const std::vector<double> given = s.start_point;
    s.start_point = found.primal;
    IpoptRun again;
    const int again_rc = run_ipopt(m, handle, s, false, again);
    s.start_point = given;
    iterations += s.solution.nlp_iterations;
    const bool better = again.feasible && s.sense * s.solution.lp_objective < s.sense * found.lp_objective;
    if (!again.confirmed && !better) {
        s.solution = found;
        s.error_row = ModelStore::kNoErrorRow;
    }
    s.solution.nlp_iterations = iterations;
    return again_rc == KSERR_INTERRUPTED || again_rc == KSERR_TIME_LIMIT ? again_rc : KSERR_NONE;
}

int solve_on_ipopt(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    IpoptRun first;
    const int first_rc = run_ipopt(m, handle, s, false, first);
    int rc = first_rc;
    // Ipopt stopped at a point the check does not confirm, or ran out of its
    // own iterations (not a limit the caller set): once more from there,
    // rescaled. Its answer stands when it is confirmed or when the iterates
    // diverge (no optimum); otherwise the better feasible point of the two,
    // as feasible, with the first run's return code.
    const bool unconfirmed = first.claims_optimum && !first.confirmed && first_rc == KSERR_NONE;
    const bool out_of_iterations = first.outcome == Ipopt::Maximum_Iterations_Exceeded &&
                                   first_rc == KSERR_LIMIT_REACHED && m.int_parameter(kParamIterationLimit) <= 0;
    if (unconfirmed || out_of_iterations) {
        const Solution kept = s.solution;
        const int kept_error_row = s.error_row;
        const std::vector<double> given = s.start_point;
        s.start_point = kept.primal;
        IpoptRun second;
        const int second_rc = run_ipopt(m, handle, s, true, second);
        s.start_point = given;
        const bool ended = second.confirmed || second.outcome == Ipopt::Diverging_Iterates;
        const bool better = second.feasible && (!first.feasible || s.sense * s.solution.lp_objective <
                                                                       s.sense * kept.lp_objective);
        const int iterations = kept.nlp_iterations + s.solution.nlp_iterations;
        if (!ended && !better) {
            s.solution = kept;
            s.error_row = kept_error_row;
        } else if (!ended) {
            s.solution.lp_status = KS_STATUS_FEASIBLE;
        }
        s.solution.nlp_iterations = iterations;
        rc = second_rc == KSERR_INTERRUPTED || second_rc == KSERR_TIME_LIMIT ? second_rc
             : ended                                                       ? KSERR_NONE
                                                                           : first_rc;
    }
    if (s.solution.lp_status == KS_STATUS_LOCAL_INFEASIBLE && rc == KSERR_NONE)
        rc = recheck_local_infeasibility(m, handle, s);
    if (status != nullptr) *status = s.solution.lp_status;
    return rc;
}

// Whether the model's objective improves without end along a ray from any
// point that meets the model: a direction that keeps every bound and every
// row (the rows' linear parts change along it in the allowed sense, their
// nonlinear parts not at all: its columns stay put) and improves the
// objective's linear part, while the rest of the objective is bounded over
// the columns' whole ranges (0.01 * @COS( Y)) or stays put too. Integer
// columns move by whole numbers along it. An LP over the direction (each
// component within [-1, 1]) finds one. The search itself would follow such
// a ray for as long as its limits let it, from node to node, and end with
// a point it could not call anything but local.
bool has_improving_ray(const ModelStore& s) {
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    std::vector<bool> held(n, false);
    for (int i = 0; i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.parts(i).nonlinear_columns) held[c] = true;
    if (im.kind(-1) != RowAnalysis::Linear && !nonlinear_part_bounded(s, -1))
        for (int c : im.parts(-1).nonlinear_columns) held[c] = true;
    std::vector<double> lower(n), upper(n), cost(n, 0.0);
    for (int j = 0; j < n; ++j) {
        lower[j] = held[j] || !is_infinite(s.column_lower[j]) ? 0.0 : -1.0;
        upper[j] = held[j] || !is_infinite(s.column_upper[j]) ? 0.0 : 1.0;
    }
    for (const auto& [c, a] : im.parts(-1).linear) cost[c] = s.sense * a;
    CoinPackedMatrix rows(false, 0, 0);
    rows.setDimensions(0, n);
    std::vector<double> row_lower, row_upper;
    std::vector<std::vector<std::pair<int, double>>> terms(im.constraints);
    for (int i = 0; i < im.constraints; ++i) {
        std::vector<int> columns;
        std::vector<double> values;
        for (const auto& [c, a] : im.parts(i).linear) columns.push_back(c), values.push_back(a), terms[i].push_back({c, a});
        rows.appendRow(static_cast<int>(columns.size()), columns.data(), values.data());
        row_lower.push_back(is_infinite(s.row_lower[i]) ? -COIN_DBL_MAX : 0.0);
        row_upper.push_back(is_infinite(s.row_upper[i]) ? COIN_DBL_MAX : 0.0);
    }
    ClpSimplex clp;
    clp.setLogLevel(0);
    clp.loadProblem(rows, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
    clp.initialSolve();
    if (!clp.isProvenOptimal() || clp.objectiveValue() > -1e-6) return false;
    // Whole steps for the integer columns: the least multiple that makes them whole.
    std::vector<double> d(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
    int step = 1;
    auto whole = [&](int k) {
        for (int j = 0; j < n; ++j)
            if (s.column_types[j] != 'C' && std::fabs(k * d[j] - std::round(k * d[j])) > 1e-9) return false;
        return true;
    };
    while (step <= 1000 && !whole(step)) ++step;
    if (step > 1000) return false;
    for (int j = 0; j < n; ++j) d[j] = s.column_types[j] != 'C' ? std::round(step * d[j]) : step * d[j];
    // The direction as taken, checked against every row and bound.
    double gain = 0.0;
    for (int j = 0; j < n; ++j) {
        if (d[j] < 0.0 ? lower[j] == 0.0 : d[j] > 0.0 && upper[j] == 0.0) return false;
        gain += cost[j] * d[j];
    }
    for (int i = 0; i < im.constraints; ++i) {
        double change = 0.0, scale = 0.0;
        for (const auto& [c, a] : terms[i]) change += a * d[c], scale += std::fabs(a * d[c]);
        const double tolerance = 1e-12 * (1.0 + scale);
        if ((row_lower[i] == 0.0 && change < -tolerance) || (row_upper[i] == 0.0 && change > tolerance)) return false;
    }
    return gain < -1e-9;
}

// A model with an improving ray is unbounded once a point meets it: such a
// point is looked for without the objective, which would lead the solver
// along the ray until its iteration limit ends it with a huge objective
// called feasible. True when the solve ends here (unbounded, or stopped by
// the caller or the time limit); without a point the model is solved as
// any other (rc is left alone).
bool solved_along_ray(Model& m, pKSmodel handle, ModelStore& s, int& rc) {
    if (!has_improving_ray(s)) return false;
    IpoptRun run;
    const int run_rc = search_feasible_point(m, handle, s, run);
    if (run.feasible) {
        take_without_multipliers(s.solution, KS_STATUS_UNBOUNDED);
        rc = run_rc == KSERR_INTERRUPTED || run_rc == KSERR_TIME_LIMIT ? run_rc : KSERR_NONE;
        return true;
    }
    if (run_rc == KSERR_INTERRUPTED || run_rc == KSERR_TIME_LIMIT) return rc = run_rc, true;
    s.clear_solution();
    s.error_row = ModelStore::kNoErrorRow;
    return false;
}

}  // namespace

int solve_continuous_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    if (s.instructions->has_cone()) return solve_posd_model(m, handle, s, status);
    s.clear_solution();
    const auto start = std::chrono::steady_clock::now();
    // The QP simplex and Ipopt after it share the time limit.
    struct Deadline {
        ModelStore& s;
        bool set;
        ~Deadline() {
            if (set) s.solve_deadline.reset();
        }
    } deadline{s, !s.solve_deadline.has_value()};
    const double limit =
        time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
    if (deadline.set && limit > 0.0)
        s.solve_deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(limit));
    else
        deadline.set = false;
    int rc = KSERR_NOT_CONVEX;
    if (solved_along_ray(m, handle, s, rc)) {
        if (status != nullptr) *status = s.solution.lp_status;
        s.solution.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return rc;
    }
    if (clp_qp_is_safe(s)) rc = solve_qp_on_clp(m, handle, s, status);
    if (rc == KSERR_NOT_CONVEX) {  // not for CLP's QP simplex, or its answer was not optimal
        s.clear_solution();
        rc = solve_on_ipopt(m, handle, s, status);
    }
    s.solution.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc;
}

}  // namespace korva

// Set by Bonmin's own Ctrl-C handler: its local solves stop at their next
// step while it is set. The library defines it without declaring it.
extern bool BonminAbortAll;

namespace korva {
namespace {

// Bonmin's branch-and-bound installs a SIGINT handler of its own and leaves
// it in place when it ends, which would take Ctrl-C away from the host for
// the rest of its run. The host's handler is saved before a search, put back
// at each poll during it (so that Ctrl-C reaches the host, which stops the
// search through its callback) and when the search is over.
class HostInterruptHandler {
public:
    HostInterruptHandler() { sigaction(SIGINT, nullptr, &saved_); }
    ~HostInterruptHandler() { reinstate(); }
    HostInterruptHandler(const HostInterruptHandler&) = delete;
    HostInterruptHandler& operator=(const HostInterruptHandler&) = delete;
    void reinstate() const {
        struct sigaction current {};
        sigaction(SIGINT, nullptr, &current);
        if (current.sa_handler != saved_.sa_handler) sigaction(SIGINT, &saved_, nullptr);
    }

private:
    struct sigaction saved_ {};
};

// The model for Bonmin: the same functions, with column types and which
// rows are linear; the 0-1 reformulation of semicontinuous columns,
// all-different, ordered and cardinality sets and excluded assignments adds
// binary columns after the model's own and linear rows after its own.
class InstructionMinlp : public Bonmin::TMINLP {
public:
    // Without the objective (`feasibility_only`) every point meeting the
    // rows, bounds and integrality is a solution.
    // Rescaled: the rows and the objective scaled at the start point, as in
    // the continuous path's second run.
    InstructionMinlp(Model& m, pKSmodel handle, const ModelStore& s, const HostInterruptHandler& host_interrupts,
                     BinaryExtension extension = {}, bool feasibility_only = false, bool rescaled = false)
        : f_(m, handle, s),
          store_(s),
          extra_(std::move(extension)),
          feasibility_only_(feasibility_only),
          rescaled_(rescaled),
          handle_(handle),
          host_interrupts_(host_interrupts),
          log_lines_(m) {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback_ = m.callback;
    }

    bool get_scaling_parameters(Number& objective_factor, bool& use_x_scaling, Index n, Number*, bool& use_g_scaling,
                                Index m, Number* g_scaling) override {
        use_x_scaling = false;
        use_g_scaling = rescaled_;
        objective_factor = 1.0;
        if (!rescaled_) return true;
        std::vector<double> start(n, 0.0);
        f_.start(start.data());
        std::fill(g_scaling, g_scaling + m, 1.0);  // the reformulation's rows are 0-1 sized
        f_.scaling_at(start.data(), objective_factor, g_scaling);
        if (feasibility_only_) objective_factor = 1.0;
        return true;
    }
    bool rescaled() const { return rescaled_; }
    // The wall-clock time by which the search ends (its own limit counts
    // processor seconds, and only between nodes).
    void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    bool get_variables_types(Index n, VariableType* types) override {
        for (Index j = 0; j < n; ++j) {
            const char t = j < f_.columns() ? store_.column_types[j] : 'B';
            types[j] = t == 'B' ? BINARY : t == 'I' ? INTEGER : CONTINUOUS;
        }
        for (int j : extra_.implied_integers) types[j] = CONTINUOUS;
        for (int j : extra_.integers) types[j] = INTEGER;
        return true;
    }
    bool get_variables_linearity(Index n, Ipopt::TNLP::LinearityType* types) override {
        std::vector<bool> nonlinear(n, false);
        const InstructionModel& im = *store_.instructions;
        for (int i = -1; i < im.constraints; ++i)
            if (im.kind(i) != RowAnalysis::Linear)
                for (int c : im.parts(i).nonlinear_columns) nonlinear[c] = true;
        nonlinear.resize(n, false);
        for (Index j = 0; j < n; ++j) types[j] = nonlinear[j] ? Ipopt::TNLP::NON_LINEAR : Ipopt::TNLP::LINEAR;
        return true;
    }
    bool get_constraints_linearity(Index m, Ipopt::TNLP::LinearityType* types) override {
        for (Index i = 0; i < m; ++i)
            types[i] = i >= f_.rows() || store_.instructions->kind(i) == RowAnalysis::Linear
                           ? Ipopt::TNLP::LINEAR
                           : Ipopt::TNLP::NON_LINEAR;
        return true;
    }
    bool get_nlp_info(Index& n, Index& m, Index& nnz_jac, Index& nnz_h,
                      Ipopt::TNLP::IndexStyleEnum& style) override {
        n = f_.columns() + extra_.binaries;
        m = f_.rows() + static_cast<Index>(extra_.rows.size());
        nnz_jac = f_.jacobian_nonzeros() + extra_.nonzeros();
        nnz_h = f_.hessian_nonzeros();
        style = Ipopt::TNLP::C_STYLE;
        return true;
    }
    bool exact_hessian() const { return f_.exact_hessian(); }
    bool get_bounds_info(Index, Number* xl, Number* xu, Index, Number* gl, Number* gu) override {
        f_.bounds(xl, xu, gl, gu);
        auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? kIpoptInfinity : -kIpoptInfinity) : v; };
        for (const auto& [j, b] : extra_.bounds) xl[j] = bound(b.first), xu[j] = bound(b.second);
        for (int k = 0; k < extra_.binaries; ++k) xl[f_.columns() + k] = 0.0, xu[f_.columns() + k] = 1.0;
        for (size_t r = 0; r < extra_.rows.size(); ++r)
            gl[f_.rows() + r] = bound(extra_.rows[r].lower), gu[f_.rows() + r] = bound(extra_.rows[r].upper);
        return true;
    }
    bool get_starting_point(Index, bool init_x, Number* x, bool, Number*, Number*, Index, bool, Number*) override {
        if (!init_x) return true;
        f_.start(x);
        for (int k = 0; k < extra_.binaries; ++k) x[f_.columns() + k] = 0.0;
        return true;
    }
    bool eval_f(Index, const Number* x, bool, Number& value) override {
        poll_caller();
        if (feasibility_only_) return value = 0.0, true;
        return f_.objective(x, value);
    }
    bool eval_grad_f(Index, const Number* x, bool, Number* grad) override {
        if (f_.rows() == 0) watch_iteration();
        for (int k = 0; k < extra_.binaries; ++k) grad[f_.columns() + k] = 0.0;
        if (feasibility_only_) return std::fill(grad, grad + f_.columns(), 0.0), true;
        return f_.objective_gradient(x, grad);
    }
    bool eval_g(Index, const Number* x, bool, Index, Number* g) override {
        for (size_t r = 0; r < extra_.rows.size(); ++r) {
            const auto& row = extra_.rows[r];
            double v = 0.0;
            for (size_t k = 0; k < row.columns.size(); ++k) v += row.values[k] * x[row.columns[k]];
            g[f_.rows() + r] = v;
        }
        return f_.constraints(x, g);
    }
    bool eval_jac_g(Index, const Number* x, bool, Index, Index, Index* rows, Index* cols, Number* values) override {
        if (values != nullptr) {
            watch_iteration();
            watch_integer_range(x);
        }
        Index at = f_.jacobian_nonzeros();
        for (size_t r = 0; r < extra_.rows.size(); ++r) {
            const auto& row = extra_.rows[r];
            for (size_t k = 0; k < row.columns.size(); ++k, ++at) {
                if (values == nullptr) rows[at] = f_.rows() + static_cast<Index>(r), cols[at] = row.columns[k];
                else values[at] = row.values[k];
            }
        }
        return f_.jacobian(x, rows, cols, values);
    }
    bool eval_h(Index, const Number* x, bool, Number objective_factor, Index, const Number* lambda, bool, Index,
                Index* rows, Index* cols, Number* values) override {
        return f_.hessian(x, feasibility_only_ ? 0.0 : objective_factor, lambda, rows, cols, values);
    }
    void finalize_solution(Bonmin::TMINLP::SolverReturn status, Index n, const Number* x, Number) override {
        result_ = status;
        if (x != nullptr) x_.assign(x, x + std::min<Index>(n, f_.columns()));
    }
    const BranchingInfo* branchingInfo() const override { return nullptr; }
    // The sets left to branching (all of type 1: Bonmin branches on no other).
    const SosInfo* sosConstraints() const override {
        if (extra_.branching.empty()) return nullptr;
        if (sos_.num == 0) {
            const auto& sets = extra_.branching;
            int members = 0;
            for (const auto& set : sets) members += static_cast<int>(set.columns.size());
            sos_.num = static_cast<int>(sets.size());
            sos_.numNz = members;
            sos_.types = new char[sets.size()];
            sos_.priorities = new int[sets.size()];
            sos_.starts = new int[sets.size() + 1];
            sos_.indices = new int[members];
            sos_.weights = new double[members];
            int at = 0;
            for (size_t k = 0; k < sets.size(); ++k) {
                sos_.types[k] = static_cast<char>(sets[k].type);
                sos_.priorities[k] = 1;
                sos_.starts[k] = at;
                for (size_t p = 0; p < sets[k].columns.size(); ++p, ++at) {
                    sos_.indices[at] = sets[k].columns[p];
                    sos_.weights[at] = static_cast<double>(p + 1);
                }
            }
            sos_.starts[sets.size()] = at;
        }
        return &sos_;
    }

    const std::vector<double>& x() const { return x_; }
    Bonmin::TMINLP::SolverReturn result() const { return result_; }
    const EvalContext& context() const { return f_.context(); }
    // The first row (kObjectiveRow: the objective) whose evaluation failed.
    int failed_row() const { return f_.failed_row(); }
    // The search whose stop the caller's callback may ask for.
    void watch(Bonmin::Bab& search) { search_ = &search; }
    // The caller asked the search to stop.
    bool stopped() const { return stopped_; }
    // Where the search's progress lines go while a log is open (it lives as
    // long as the search).
    LogLines& log_lines() { return log_lines_; }
    // A local solve was held at the edge of the model's domain: the search stopped.
    bool held_at_domain_edge() const { return held_at_domain_edge_; }
    // The deadline passed: the search stopped.
    bool timed_out() const { return timed_out_; }
    // An integer column's relaxed value ran past kLargestIntegerBound: the search stopped.
    bool past_integer_range() const { return past_integer_range_; }

private:
    // Every few objective evaluations (one or more each step of a local
    // solve) the caller is asked whether to go on. A stop is passed on as
    // the search's own Ctrl-C handler would: the tree search ends at its next
    // node and the local solves at their next step.
    void poll_caller() {
        if (stopped_ || timed_out_ || evaluations_++ % kEvaluationsPerPoll != 0) return;
        if (past_time()) return;
        host_interrupts_.reinstate();
        if (callback_.function == nullptr || callback_.function(handle_, kLocationNonlinear, callback_.user_data) == 0)
            return;
        stopped_ = true;
        stop_search();
    }
    // Called once each iteration of a local solve (the rows' derivatives, or
    // the objective's without rows, are taken once at each new point, also
    // in Ipopt's restoration phase): Bonmin passes no iteration callback on.
    // A local solve held at the domain's edge ends the search as a stop
    // does; what it found stands, else the row that failed is named.
    void watch_iteration() {
        if (!timed_out_ && !stopped_) past_time();
        if (held_at_domain_edge_ || !domain_edge_.held_at_domain_edge(f_.failed_evaluations())) return;
        held_at_domain_edge_ = true;
        stop_search();
    }
    // A relaxation whose integer column runs past what the integer search
    // holds: its nodes branch there without end (at 1e20 whole numbers are
    // all a double holds), so the search stops as at the domain's edge.
    void watch_integer_range(const double* x) {
        if (past_integer_range_ || stopped_ || timed_out_) return;
        for (int j = 0; j < f_.columns(); ++j)
            if (store_.column_types[j] != 'C' && std::fabs(x[j]) > kLargestIntegerBound) {
                past_integer_range_ = true;
                stop_search();
                return;
            }
    }
    bool past_time() {
        if (!deadline_ || std::chrono::steady_clock::now() < *deadline_) return false;
        timed_out_ = true;
        stop_search();
        return true;
    }
    void stop_search() {
        BonminAbortAll = true;
        if (search_ != nullptr) search_->model().sayEventHappened();
    }
    static constexpr long kEvaluationsPerPoll = 8;

    ModelFunctions f_;
    const ModelStore& store_;
    BinaryExtension extra_;
    mutable SosInfo sos_;  // built from extra_.branching when first asked for
    Bonmin::TMINLP::SolverReturn result_ = Bonmin::TMINLP::MINLP_ERROR;
    std::vector<double> x_;
    bool feasibility_only_;
    bool rescaled_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    pKSmodel handle_;
    Registration<KS_CALLBACK> callback_;
    const HostInterruptHandler& host_interrupts_;
    Bonmin::Bab* search_ = nullptr;
    long evaluations_ = 0;
    bool stopped_ = false, held_at_domain_edge_ = false, timed_out_ = false, past_integer_range_ = false;
    UndefinedStepWatch domain_edge_;
    LogLines log_lines_;
};

double parameter_or_zero(const Model& m, int id) { return std::max(0.0, m.double_parameter(id)); }

// Without integer columns there is nothing to branch on: the continuous
// solve, reported as the integer solution too.
int solve_as_continuous(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const int rc = solve_continuous_nonlinear(m, handle, s, status);
    Solution& sol = s.solution;
    if (!sol.has_lp) return rc;
    sol.has_mip = true;
    sol.mip_status = sol.lp_status;
    sol.has_incumbent = sol.lp_status == KS_STATUS_OPTIMAL || sol.lp_status == KS_STATUS_LOCAL_OPTIMAL ||
                        sol.lp_status == KS_STATUS_FEASIBLE;
    if (sol.has_incumbent) {
        sol.mip_primal = sol.primal;
        sol.mip_activity = sol.activity;
        sol.mip_objective = sol.lp_objective;
        sol.mip_bound = sol.lp_status == KS_STATUS_OPTIMAL ? sol.lp_objective : s.sense * -kInfinity;
        sol.mip_infeasibility = sol.lp_infeasibility;
    }
    return rc;
}

// One branch-and-bound search of Bonmin's (B-BB) over the model, with the
// run's limits and gaps; an integrality tolerance above 0 in place of Bonmin's own.
void run_bonmin(Model& m, InstructionMinlp& minlp, double seconds, double integer_tolerance,
                Bonmin::BonminSetup& bonmin, Bonmin::Bab& bb) {
    bonmin.initializeOptionsAndJournalist();
    // With a log open, the local solves' lines and their summaries go to it.
    const bool logged = log_print_level(m) > 0;
    log_to_model(*bonmin.journalist(), m);
    auto options = bonmin.options();
    options->SetStringValue("bonmin.algorithm", "B-BB");
    // No strong branching: where a trial solve of one side of a candidate
    // fails (a local solve of a nonconvex relaxation often does, and it is
    // read as infeasible), Bonmin's strong branching tightens the column's
    // bound to the other side in the solver itself and may then still branch
    // on that column, whose value the tightened bound now clamps to a whole
    // number: Osi's branching code asserts that it is fractional and aborts
    // the process. Tightening on a local solve's failure also cuts off
    // points that may be optimal. The plain rule branches on the most
    // fractional column and tightens nothing.
    options->SetStringValue("bonmin.variable_selection", "most-fractional");
    // The tree's own lines go to standard output whatever handler is given:
    // its local solves' summaries (one line each node) stand for them.
    options->SetIntegerValue("bonmin.bb_log_level", 0);
    options->SetIntegerValue("bonmin.nlp_log_level", 0);
    options->SetIntegerValue("bonmin.lp_log_level", 0);
    options->SetIntegerValue("print_level", 0);
    options->SetStringValue("sb", "yes");
    options->SetStringValue("bonmin.sos_constraints", "enable");
    options->SetStringValue("hessian_approximation", minlp.exact_hessian() ? "exact" : "limited-memory");
    // A relaxation whose integer column runs past what the integer search
    // holds is taken as unbounded there, not after thousands of iterations
    // that creep towards Ipopt's own limit of 1e20.
    options->SetNumericValue("diverging_iterates_tol", kLargestIntegerBound);
    // The relaxations keep the columns' bounds exactly: Ipopt's default
    // loosens each by a hair, and a product with a column without a bound
    // then falls without end there (X * Y at X = -1e-8 as Y grows), so that
    // every node looks better than any integer point and the search never
    // ends.
    options->SetNumericValue("bound_relax_factor", 0.0);
    if (minlp.rescaled()) {
        // As the continuous path's second run: the rows in units of their
        // right-hand sides, and no exit at Ipopt's looser "acceptable" level.
        options->SetStringValue("nlp_scaling_method", "user-scaling");
        options->SetIntegerValue("acceptable_iter", 0);
    }
    if (seconds > 0.0) options->SetNumericValue("bonmin.time_limit", seconds);
    const int nodes = m.int_parameter(kParamMipNodeLimit);
    if (nodes > 0) options->SetIntegerValue("bonmin.node_limit", nodes);
    const double relative = parameter_or_zero(m, kParamMipRelativeGap);
    if (relative > 0.0) options->SetNumericValue("bonmin.allowable_fraction_gap", relative);
    const double absolute = parameter_or_zero(m, kParamMipAbsoluteGap);
    if (absolute > 0.0) options->SetNumericValue("bonmin.allowable_gap", absolute);
    if (integer_tolerance > 0.0) options->SetNumericValue("bonmin.integer_tolerance", integer_tolerance);
    // An empty name: no option file is read from the working folder.
    bonmin.readOptionsFile("");
    bonmin.initialize(&minlp);
    // The search's own notes (the sets it adds as branching objects) go
    // through this handler whatever its level: never to standard output.
    minlp.log_lines().setLogLevel(logged ? 1 : 0);
    bonmin.nonlinearSolver()->passInMessageHandler(&minlp.log_lines());
    // The flag outlives a stopped search: each search starts without it.
    BonminAbortAll = false;
    bb(bonmin);
    BonminAbortAll = false;
}

}  // namespace

// Branch-and-bound over Ipopt's relaxations (Bonmin's B-BB). Semicontinuous
// columns, all-different, ordered and cardinality sets and the assignments
// K-best excluded take their 0-1 reformulation; the sets of type 1 that it
// leaves to branching are Bonmin's sets; priorities do not steer it.
//
// The search's verdicts rest on local solves that have been seen to fail on
// a badly scaled model (rows of 1e12): a node read as infeasible, a worse
// point called optimal. Its answer is therefore checked in the model's own
// numbers (checked_answer) and, where the check refutes it or the search
// found nothing, searched once more with the rows rescaled.

namespace {

using Clock = std::chrono::steady_clock;

// How far a point of whole numbers may break a row or bound, relative to its
// magnitude: rounding alone (with room for rows of many large terms).
constexpr double kWholePointFeasibility = 1e-9;
// 2^53: beyond it a double no longer holds every whole number.
constexpr double kLargestWholeDouble = 9007199254740992.0;

// How a search ended beyond what it left in the store's solution.
struct SearchEnd {
    bool stopped = false;    // the caller asked it to stop
    bool timed_out = false;  // the wall-clock deadline passed
    // A relaxation ran past the integer columns' range (see
    // InstructionMinlp::watch_integer_range): nothing more is searched for.
    bool past_integer_range = false;
};

// Takes x as the store's integer solution: integer columns rounded, the
// model evaluated there.
void take_point(ModelStore& s, const EvalContext& context, const BinaryExtension& extension, const double* x) {
    Solution& sol = s.solution;
    const int n = s.columns();
    sol.has_incumbent = true;
    sol.mip_primal.assign(x, x + n);
    for (int j = 0; j < n; ++j)
        if (s.column_types[j] != 'C') sol.mip_primal[j] = std::round(sol.mip_primal[j]);
    for (int j : extension.integers) sol.mip_primal[j] = std::round(sol.mip_primal[j]);
    // A set member that its 0-1 columns hold at 0 ends just inside that
    // bound in the interior-point solve: within 1e-7 of 0 it is 0.
    for (const auto& set : s.ordered_sets)
        for (int j : set.columns)
            if (std::fabs(sol.mip_primal[j]) <= 1e-7) sol.mip_primal[j] = 0.0;
    double objective = 0.0;
    if (evaluate_model(s, context, sol.mip_primal, objective, sol.mip_activity) != KSERR_NONE) {
        sol.mip_activity.assign(s.rows(), 0.0);
        objective = std::numeric_limits<double>::quiet_NaN();
    }
    sol.mip_objective = objective;
    sol.mip_infeasibility =
        std::max(violation_of(s, sol.mip_primal, sol.mip_activity), extension_violation(s, sol.mip_primal));
}

// The point meets the model in its own numbers: rows and bounds relative to
// their magnitudes (as the continuous path checks its answers), integer
// columns whole and the reformulated conditions kept.
bool point_holds(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& activity,
                 double objective) {
    // Without continuous columns no solver's tolerance enters the point:
    // its rows hold but for rounding (X^2 <= 2e12 is broken at X = 1414214
    // by 1.2e6, a part in 1.6 million).
    bool continuous = false;
    for (int j = 0; j < s.columns() && !continuous; ++j) continuous = s.column_types[j] == 'C';
    const double tolerance = continuous ? kPointFeasibility : kWholePointFeasibility;
    if (!std::isfinite(objective) || relative_violation(s, x, activity) > tolerance) return false;
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] != 'C' && x[j] != std::round(x[j])) return false;
    return extension_violation(s, x) <= 1e-6;
}

bool incumbent_holds(const ModelStore& s) {
    const Solution& sol = s.solution;
    return sol.has_incumbent && point_holds(s, sol.mip_primal, sol.mip_activity, sol.mip_objective);
}

// The start point (the given one, else 0) within the bounds, integer columns
// whole, taken as the integer solution when it meets the model: the least a
// search that found nothing knows.
bool take_start_point(ModelStore& s, const EvalContext& context, const BinaryExtension& extension) {
    std::vector<double> x(s.columns(), 0.0);
    for (int j = 0; j < s.columns(); ++j) {
        double v = j < static_cast<int>(s.start_point.size()) ? s.start_point[j] : 0.0;
        double lo = s.column_lower[j], up = s.column_upper[j];
        if (s.column_types[j] != 'C') {
            v = std::round(v);
            if (!is_infinite(lo)) lo = std::ceil(lo);
            if (!is_infinite(up)) up = std::floor(up);
        }
        if (!is_infinite(lo)) v = std::max(v, lo);
        if (!is_infinite(up)) v = std::min(v, up);
        x[j] = v;
    }
    double objective = 0.0;
    std::vector<double> activity;
    if (evaluate_model(s, context, x, objective, activity) != KSERR_NONE || !point_holds(s, x, activity, objective))
        return false;
    take_point(s, context, extension, x.data());
    return true;
}

// One search over the model (rows rescaled or not), its answer in
// s.solution. Along an improving ray (`ray`) it is not run: what is known is
// a point that meets the model, found without the objective, and with it
// that the model is unbounded.
int search_once(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension, bool rescaled, bool ray,
                double seconds, std::optional<Clock::time_point> deadline, SearchEnd& end, int* status) {
    s.clear_solution();
    Solution& sol = s.solution;
    sol.method = kSolvedByBonmin;
    // Large coefficients on the integer columns take a tighter tolerance than the one set.
    const double set_tolerance = parameter_or_zero(m, kParamMipIntegerTolerance);
    const double integer_tolerance = integer_tolerance_for_coefficients(s, extension, set_tolerance);
    if (integer_tolerance != set_tolerance) sol.tightened_integer_tolerance = integer_tolerance;
    const double bonmin_tolerance = sol.tightened_integer_tolerance;  // 0: Bonmin's own
    const auto start = Clock::now();
    const HostInterruptHandler host_interrupts;
    Ipopt::SmartPtr<InstructionMinlp> minlp =
        new InstructionMinlp(m, handle, s, host_interrupts, extension, false, rescaled);
    if (deadline) minlp->set_deadline(*deadline);
    const int nodes = m.int_parameter(kParamMipNodeLimit);
    Bonmin::BonminSetup bonmin;
    Bonmin::Bab bb;
    minlp->watch(bb);
    auto search_stopped = [&](const InstructionMinlp& search) {
        end.stopped = end.stopped || search.stopped();
        end.timed_out = end.timed_out || search.timed_out();
        return search.stopped() || search.timed_out();
    };
    // Bonmin gives up by throwing, its own errors by pointer, when a
    // relaxation cannot be solved. Where an evaluation failed that is a
    // numeric error in the row that failed, as for a continuous model.
    bool gave_up = false;
    try {
        if (!ray) run_bonmin(m, *minlp, seconds, bonmin_tolerance, bonmin, bb);
    } catch (const Bonmin::TNLPSolver::UnsolvedError* error) {
        delete error;
        gave_up = true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        gave_up = true;
    }
    const int n = s.columns();
    if (gave_up) {
        sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        sol.has_mip = true;
        const bool past_range = minlp->past_integer_range();
        if (search_stopped(*minlp) || past_range) {
            // What the search had found before it was stopped stands as feasible.
            const CbcModel& tree = bb.model();
            if (tree.bestSolution() != nullptr && tree.getNumCols() >= n)
                take_point(s, minlp->context(), extension, tree.bestSolution());
            if (sol.has_incumbent && !incumbent_holds(s)) sol.has_incumbent = false;
            sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            sol.mip_bound = s.sense * -kInfinity;
            if (status != nullptr) *status = sol.mip_status;
            if (end.stopped || end.timed_out) return end.stopped ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
            end.past_integer_range = true;
            return KSERR_NONE;
        }
        sol.mip_status = KS_STATUS_NUMERICAL_ERROR;
        s.error_row = minlp->failed_row();
        if (status != nullptr) *status = sol.mip_status;
        return s.error_row == ModelStore::kNoErrorRow ? KSERR_NUMERIC_ERROR : KSERR_NONE;
    }
    sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    sol.has_mip = true;
    sol.mip_nodes = bb.numNodes();
    sol.nlp_iterations = bb.iterationCount();
    if (bb.bestSolution() != nullptr) take_point(s, minlp->context(), extension, bb.bestSolution());
    // A verdict of infeasible stands only when a search with no objective
    // finds no point either: an objective that improves without bound leads
    // the relaxations astray, and Bonmin has called such feasible models
    // infeasible. A point found is reported as a feasible solution.
    bool feasibility_stopped = false;
    auto point_without_objective = [&]() {
        Ipopt::SmartPtr<InstructionMinlp> feasibility =
            new InstructionMinlp(m, handle, s, host_interrupts, extension, true, rescaled);
        if (deadline) feasibility->set_deadline(*deadline);
        Bonmin::BonminSetup setup;
        Bonmin::Bab search;
        feasibility->watch(search);
        try {
            run_bonmin(m, *feasibility, seconds, bonmin_tolerance, setup, search);
        } catch (const Bonmin::TNLPSolver::UnsolvedError* error) {
            delete error;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
        }
        if (search_stopped(*feasibility)) feasibility_stopped = true;
        if (search.bestSolution() == nullptr) return false;
        take_point(s, feasibility->context(), extension, search.bestSolution());
        sol.mip_bound = s.sense * -kInfinity;
        return true;
    };
    const double bound = ray ? -kInfinity : bb.bestBound();
    sol.mip_bound = std::isfinite(bound) && std::fabs(bound) < 1e29 ? s.sense * bound : s.sense * -kInfinity;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const bool limit_hit = (seconds > 0.0 && elapsed >= seconds) || (nodes > 0 && sol.mip_nodes >= nodes);
    const int limit_code = seconds > 0.0 && elapsed >= seconds ? KSERR_TIME_LIMIT : KSERR_LIMIT_REACHED;
    const bool stopped = minlp->stopped() || minlp->timed_out() || minlp->past_integer_range();
    int rc = KSERR_NONE;
    if (ray) {
        // The model is unbounded as soon as a point meets it.
        sol.mip_status = point_without_objective() ? KS_STATUS_UNBOUNDED : KS_STATUS_INFORUNB;
    } else {
        switch (bb.mipStatus()) {
            case Bonmin::Bab::FeasibleOptimal:
                // Proven for a convex model; otherwise the search was over local optima.
                sol.mip_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
                if (sol.mip_status == KS_STATUS_OPTIMAL) sol.mip_bound = sol.mip_objective;
                break;
            case Bonmin::Bab::ProvenInfeasible:
                // (not asked for a search that was stopped: see below)
                sol.mip_status = stopped || minlp->held_at_domain_edge() ? KS_STATUS_UNKNOWN
                                 : point_without_objective()              ? KS_STATUS_FEASIBLE
                                 : is_convex(s)                           ? KS_STATUS_INFEASIBLE
                                                                          : KS_STATUS_LOCAL_INFEASIBLE;
                break;
            case Bonmin::Bab::UnboundedOrInfeasible:
                // A relaxation that improves without end: a point the search
                // without the objective finds is the most known (a feasible
                // model, whose objective may well have no bound).
                sol.mip_status = stopped || minlp->held_at_domain_edge() ? KS_STATUS_UNKNOWN
                                 : point_without_objective()              ? KS_STATUS_FEASIBLE
                                                                          : KS_STATUS_INFORUNB;
                break;
            case Bonmin::Bab::Feasible:
                sol.mip_status = KS_STATUS_FEASIBLE;
                rc = limit_code;
                break;
            default:
                sol.mip_status = KS_STATUS_UNKNOWN;
                if (limit_hit) rc = limit_code;
                break;
        }
    }
    // A search stopped at the domain's edge proves nothing either: its
    // best point is feasible; without one the row that failed is named,
    // as for a continuous model.
    if (minlp->held_at_domain_edge() && !stopped) {
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_NUMERICAL_ERROR;
        sol.mip_bound = s.sense * -kInfinity;
        if (!sol.has_incumbent) s.error_row = minlp->failed_row();
        rc = sol.has_incumbent                        ? KSERR_LIMIT_REACHED
             : s.error_row != ModelStore::kNoErrorRow ? KSERR_NONE
                                                      : KSERR_NUMERIC_ERROR;
    }
    // A search past the integer columns' range proves nothing: its best
    // point, if any, is feasible.
    if (minlp->past_integer_range() && !search_stopped(*minlp)) {
        end.past_integer_range = true;
        if (sol.has_incumbent && !incumbent_holds(s)) sol.has_incumbent = false;
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        sol.mip_bound = s.sense * -kInfinity;
        rc = KSERR_NONE;
    }
    // A stopped search proves nothing: its last point, if any, is feasible.
    if (search_stopped(*minlp) || feasibility_stopped) {
        if (sol.has_incumbent && !incumbent_holds(s)) sol.has_incumbent = false;
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        sol.mip_bound = s.sense * -kInfinity;
        rc = end.stopped ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
    }
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

// The continuous columns solved again with the integer ones fixed at x's
// values, by the continuous path (its rescaled re-solve and point check
// included): x becomes the best point found for that assignment, with its
// objective and row activities. False when it found none that meets the
// model; `ended` when the solve was stopped or ran out of time. The store's
// solution is left as it was.
bool complete_continuous(Model& m, pKSmodel handle, ModelStore& s, std::vector<double>& x, double& objective,
                         std::vector<double>& activity, bool& ended, int& st) {
    const Solution kept = s.solution;
    const int kept_error_row = s.error_row;
    const std::vector<double> given = s.start_point;
    std::vector<std::pair<int, std::pair<double, double>>> bounds;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continue;
        bounds.push_back({j, {s.column_lower[j], s.column_upper[j]}});
        s.column_lower[j] = s.column_upper[j] = x[j];
    }
    s.start_point = x;
    st = KS_STATUS_UNKNOWN;
    const int rc = solve_continuous_once(m, handle, s, &st);
    for (const auto& [j, b] : bounds) s.column_lower[j] = b.first, s.column_upper[j] = b.second;
    s.start_point = given;
    const Solution& sol = s.solution;
    ended = rc == KSERR_INTERRUPTED || rc == KSERR_TIME_LIMIT;
    const bool found = rc == KSERR_NONE && sol.has_lp && sol.primal.size() == x.size() &&
                       (st == KS_STATUS_OPTIMAL || st == KS_STATUS_LOCAL_OPTIMAL || st == KS_STATUS_FEASIBLE) &&
                       point_holds(s, sol.primal, sol.activity, sol.lp_objective);
    if (found) x = sol.primal, objective = sol.lp_objective, activity = sol.activity;
    s.solution = kept;
    s.error_row = kept_error_row;
    return found;
}

// The walk over the integer solution's neighbours: each integer column
// moved up or down, by 1 and then by doubling steps while the objective
// keeps improving, the continuous columns solved again for each point
// (evaluated only, where the model has none). The integer solution moves to
// the best point found, until no neighbour at a step of 1 is better. Not
// made for a model with a 0-1 reformulation, or with too many integer
// columns to solve again for each neighbour.
struct Walk {
    bool made = false;     // the walk was made
    bool moved = false;    // a better point was found
    bool settled = false;  // no neighbour of the final point is better
    bool ended = false;    // a solve was stopped or ran out of time
    // Every continuous solve was proven optimal (or none was needed).
    bool completions_optimal = true;
};

Walk walk_neighbours(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension) {
    constexpr int kMostColumnsSolvedAgain = 10;
    constexpr long kMostSolves = 400, kMostEvaluations = 200000;
    Solution& sol = s.solution;
    Walk walk;
    if (!extension.empty() || !sol.has_incumbent) return walk;
    std::vector<int> integers;
    bool continuous = false;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continuous = true;
        else integers.push_back(j);
    }
    if (continuous && static_cast<int>(integers.size()) > kMostColumnsSolvedAgain) return walk;
    walk.made = true;
    const EvalContext context = context_of(m, handle);
    const long budget = continuous ? kMostSolves : kMostEvaluations;
    long spent = 0;
    // The point with the integer columns of y, its objective (minimised) in v.
    auto value_at = [&](std::vector<double>& y, double& v) {
        ++spent;
        double objective = 0.0;
        std::vector<double> activity;
        if (continuous) {
            int st = KS_STATUS_UNKNOWN;
            const bool found = complete_continuous(m, handle, s, y, objective, activity, walk.ended, st);
            // (a convex model's continuous solve proves an optimum, or infeasibility)
            if (st != (found ? KS_STATUS_OPTIMAL : KS_STATUS_INFEASIBLE) && st != KS_STATUS_LOCAL_INFEASIBLE)
                walk.completions_optimal = false;
            if (!found) return false;
        } else if (evaluate_model(s, context, y, objective, activity) != KSERR_NONE ||
                   !point_holds(s, y, activity, objective)) {
            return false;
        }
        v = s.sense * objective;
        return true;
    };
    auto within_bounds = [&](int j, double v) {
        return (is_infinite(s.column_lower[j]) || v >= s.column_lower[j]) &&
               (is_infinite(s.column_upper[j]) || v <= s.column_upper[j]);
    };
    // Better by more than the continuous columns' solves leave to their
    // tolerances (a row met within 1e-8 gains as much).
    auto better = [](double v, double than) { return v < than - 1e-7 * (1.0 + std::fabs(than)); };
    // A model with continuous columns: those of the point itself first.
    if (continuous) {
        std::vector<double> y = sol.mip_primal;
        double v = 0.0;
        if (value_at(y, v) && better(v, s.sense * sol.mip_objective)) {
            take_point(s, context, extension, y.data());
            walk.moved = true;
        }
        if (walk.ended) return walk;
    }
    while (spent < budget) {
        std::vector<double> best_x;
        double best = s.sense * sol.mip_objective;
        for (int j : integers) {
            for (double d : {-1.0, 1.0}) {
                double last = s.sense * sol.mip_objective;
                for (double step = 1.0; spent < budget; step *= 2.0) {
                    std::vector<double> y = sol.mip_primal;
                    y[j] += d * step;
                    // (no further than a double holds each whole number)
                    if (std::fabs(y[j]) > kLargestWholeDouble || !within_bounds(j, y[j])) break;
                    double v = 0.0;
                    if (!value_at(y, v)) {
                        if (walk.ended) return walk;
                        break;
                    }
                    // On while the objective does not turn worse: a gain too
                    // small to tell from rounding at one step shows at a longer one.
                    if (v > last + 1e-12 * (1.0 + std::fabs(last))) break;
                    last = v;
                    if (better(v, best)) best = v, best_x = y;
                }
            }
        }
        if (best_x.empty()) {
            walk.settled = true;
            return walk;
        }
        take_point(s, context, extension, best_x.data());
        walk.moved = true;
    }
    return walk;
}

// The walk proves the point optimal for a convex model with one integer
// column: the best objective over its continuous columns is convex in that
// column's value, so no better whole neighbour means no better whole value.
bool walk_proves_optimum(const ModelStore& s, const Walk& walk) {
    return walk.settled && walk.completions_optimal && s.integer_columns() == 1 && is_convex(s);
}

// Whether the integer solution the search calls optimal (or locally so)
// stands: no neighbour is better (see walk_neighbours). A point the walk
// improves on is kept as feasible.
bool checked_answer(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension, bool& ended) {
    Solution& sol = s.solution;
    ended = false;
    const bool claims = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
    if (!claims || !sol.has_incumbent) {
        if (claims) sol.mip_status = KS_STATUS_UNKNOWN, sol.mip_bound = s.sense * -kInfinity;
        return false;
    }
    const Walk walk = walk_neighbours(m, handle, s, extension);
    ended = walk.ended;
    if (!walk.made || (!walk.moved && walk.settled)) return true;
    sol.mip_status = KS_STATUS_FEASIBLE;
    sol.mip_bound = s.sense * -kInfinity;
    return false;
}

// Drops an integer solution that does not meet the model in its own numbers.
void drop_unfit_incumbent(ModelStore& s) {
    if (s.solution.has_incumbent && !incumbent_holds(s)) s.solution.has_incumbent = false;
}

// The search's answer asks for a second search with the rows rescaled: an
// answer the check refuted, an infeasible verdict (a local solve may have
// failed on the model's scale), or no more than a point found without the
// objective.
bool worth_a_second_search(const Solution& sol, int rc, bool refuted) {
    if (refuted) return true;
    if (rc != KSERR_NONE) return false;
    switch (sol.mip_status) {
        case KS_STATUS_INFEASIBLE:
        case KS_STATUS_LOCAL_INFEASIBLE:
        case KS_STATUS_INFORUNB:
        case KS_STATUS_FEASIBLE:
            return true;
        default: return false;
    }
}

}  // namespace

int solve_mixed_integer_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    if (s.instructions->has_cone()) return KSERR_NOT_AVAILABLE;
    BinaryExtension extension;
    if (int rc = build_binary_extension(s, false, extension); rc != KSERR_NONE) return rc;
    if (s.integer_columns() == 0 && extension.empty()) return solve_as_continuous(m, handle, s, status);
    // A convex integer QP has a search of its own.
    if (extension.empty())
        if (const std::optional<int> rc = solve_convex_integer_qp(m, handle, s, status)) return *rc;
    const auto start = Clock::now();
    const double seconds = seconds_allowed(time_limit_seconds(m, {kParamMipTimeLimit, kParamSolverTimeLimit,
                                                                  kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]}),
                                           s);
    std::optional<Clock::time_point> deadline;
    if (seconds > 0.0)
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Along an improving ray the search is not run (see has_improving_ray).
    const bool ray = extension.empty() && has_improving_ray(s);
    SearchEnd end;
    int rc = search_once(m, handle, s, extension, false, ray, seconds, deadline, end, status);
    Solution& sol = s.solution;
    drop_unfit_incumbent(s);
    bool ended = end.stopped || end.timed_out;
    const bool claimed = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
    const bool refuted = !ended && !ray && claimed && !checked_answer(m, handle, s, extension, ended);
    if (!ended && !ray && !end.past_integer_range && worth_a_second_search(sol, rc, refuted)) {
        const Solution first = s.solution;
        const int first_rc = rc, first_error_row = s.error_row;
        const std::vector<double> given = s.start_point;
        if (first.has_incumbent) s.start_point = first.mip_primal;
        const double left =
            deadline ? std::max(0.01, std::chrono::duration<double>(*deadline - Clock::now()).count()) : 0.0;
        int second_status = KS_STATUS_UNKNOWN;
        rc = search_once(m, handle, s, extension, true, false, left, deadline, end, &second_status);
        s.start_point = given;
        drop_unfit_incumbent(s);
        ended = end.stopped || end.timed_out;
        const bool second_claims = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
        bool second_ended = false;
        const bool confirmed = !ended && second_claims && checked_answer(m, handle, s, extension, second_ended);
        ended = ended || second_ended;
        const int iterations = first.nlp_iterations + sol.nlp_iterations, nodes = first.mip_nodes + sol.mip_nodes;
        if (!confirmed) {
            // The better point of the two searches, as feasible; without
            // one, the first search's verdict where the second agrees.
            const bool second_better =
                sol.has_incumbent && (!first.has_incumbent || s.sense * sol.mip_objective < s.sense * first.mip_objective);
            const bool agree = !sol.has_incumbent && !first.has_incumbent && sol.mip_status == first.mip_status;
            if (!second_better) {
                s.solution = first;
                s.error_row = first_error_row;
                rc = first_rc;
            }
            if (sol.has_incumbent) {
                sol.mip_status = KS_STATUS_FEASIBLE;
                sol.mip_bound = s.sense * -kInfinity;
            } else if (!agree && !ended) {
                sol.mip_status = KS_STATUS_UNKNOWN;
                rc = KSERR_NONE;
            }
        }
        sol.nlp_iterations = iterations;
        sol.mip_nodes = nodes;
    }
    // A model the search calls infeasible, or left without a point, may
    // still be met by its start point.
    if (!sol.has_incumbent && sol.mip_status != KS_STATUS_NUMERICAL_ERROR &&
        take_start_point(s, context_of(m, handle), extension)) {
        sol.mip_status = ray && sol.mip_status == KS_STATUS_INFORUNB ? KS_STATUS_UNBOUNDED : KS_STATUS_FEASIBLE;
        sol.mip_bound = s.sense * -kInfinity;
    }
    // A feasible point is walked to better neighbours where that is cheap
    // (no continuous columns) or may prove it: a convex model with one
    // integer column has its optimum where no neighbour is better (see
    // walk_proves_optimum).
    const bool provable = s.integer_columns() == 1 && is_convex(s);
    if (!ended && !ray && rc == KSERR_NONE && sol.has_incumbent && sol.mip_status == KS_STATUS_FEASIBLE &&
        (provable || s.integer_columns() == s.columns())) {
        const Walk walk = walk_neighbours(m, handle, s, extension);
        ended = walk.ended;
        if (!ended && provable && walk_proves_optimum(s, walk)) {
            sol.mip_status = KS_STATUS_OPTIMAL;
            sol.mip_bound = sol.mip_objective;
        }
    }
    if (ended) rc = end.stopped ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
    sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

}  // namespace korva

using namespace korva;

// 0 when the model is convex: a linear model, or a quadratic one whose
// minimised objective is positive semidefinite, whose 'L' rows are convex,
// 'G' rows concave and 'E' rows linear; KSERR_NOT_CONVEX when one of them is
// not; 2029 for a model with general nonlinear rows, which are not analysed.
extern "C" int KScheckConvexity(pKSmodel model) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    return guarded([&] { return convexity_code(s); });
}
