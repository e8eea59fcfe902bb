// Quadratic and nonlinear models loaded as instruction code.
//
// Routing: a convex quadratic objective over linear rows goes to CLP's
// barrier when the problem is safely bounded (the quadratic part is positive
// definite on its columns and every other column has two finite bounds, or
// a linear program over the directions the rows allow proves the objective
// bounded); so does one with quadratic rows too, left out, where its answer
// meets them. Everything else continuous goes
// to Ipopt, integer models to Bonmin, with exact gradients from the
// instruction code's reverse sweep and Hessians from forward-over-reverse
// sweeps (a limited-memory approximation when the exact one would be too large).
//
// This file: that route, and the evaluations the solvers share
// (korva_nlp_internal.h). The convexity test, the QP on CLP, the NLP on Ipopt
// and the integer search each have a file of their own.
#include <algorithm>
#include <chrono>
#include <vector>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_nlp_support.h"
#include "korva_sdp.h"
#include "korva_threads.h"

namespace korva {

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

double seconds_allowed(double limit, const ModelStore& s) {
    if (!s.solve_deadline) return limit;
    const double left =
        std::max(0.01, std::chrono::duration<double>(*s.solve_deadline - std::chrono::steady_clock::now()).count());
    return limit > 0.0 ? std::min(limit, left) : left;
}

bool past_deadline(const ModelStore& s) {
    return s.solve_deadline && std::chrono::steady_clock::now() >= *s.solve_deadline;
}

SearchDeadlineOnStore::SearchDeadlineOnStore(ModelStore& s,
                                             std::optional<std::chrono::steady_clock::time_point> deadline)
    : s_(s) {
    if (s.solve_deadline || !deadline) return;
    s.solve_deadline = deadline;
    set_ = true;
}

SearchDeadlineOnStore::~SearchDeadlineOnStore() {
    if (set_) s_.solve_deadline.reset();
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

int solve_continuous_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const DenseAlgebraOnOneThread one_thread;  // the same answer on any number of cores
    if (s.instructions->has_cone()) return solve_posd_model(m, handle, s, status);
    s.clear_solution();
    const auto start = std::chrono::steady_clock::now();
    // The QP barrier and Ipopt after it share the time limit.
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
    if (clp_qp_is_safe(s)) {
        rc = solve_qp_on_clp(m, handle, s, status);
    } else if (const auto defined = QpObjective::through_definition(s); defined && clp_qp_is_safe(s, *defined)) {
        // A convex QP written through its objective's defining row: as a
        // quadratic equation the row is not convex, and Ipopt meets it only
        // within its own tolerance (F = 2 * X ^ 2 ended at X = 1.4e-5 where
        // 0 is) or, beside rows that fix every column, not at all.
        rc = solve_qp_on_clp(m, handle, s, status, *defined);
    } else if (const auto relaxed = QpObjective::without_quadratic_rows(s); relaxed && clp_qp_is_safe(s, *relaxed)) {
        // Quadratic rows that never bind: the QP of the linear rows, kept
        // where it meets them (Ipopt stopped 7.6e-6 of the objective above
        // the optimum of a QP whose one such row holds nothing).
        rc = solve_qp_on_clp(m, handle, s, status, *relaxed);
    }
    if (rc == KSERR_NOT_CONVEX) {  // not for CLP's QP barrier, or its answer did not stand
        s.clear_solution();
        rc = solve_on_ipopt(m, handle, s, status);
    }
    s.solution.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc;
}

}  // namespace korva
