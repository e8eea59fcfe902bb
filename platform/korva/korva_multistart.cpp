// Multistart for nonlinear models: with parameter 2521 above 1, KSoptimize
// (Ipopt) and KSsolveMIP (Bonmin) solve the model that many times, first from
// the given start point, then from points sampled over the column bounds, and
// keep the best answer that satisfies the model. Item 11238 tells which run
// (0-based) it was.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "korva_instruction.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_units.h"

namespace korva {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kParamMultistartRuns = 2521;
// The hurdle: with 2554 at 1, the search ends at the first run whose
// objective is as good as 2553 (at most it when minimising, at least when
// maximising).
constexpr int kParamHurdleValue = 2553;
constexpr int kParamHurdleSet = 2554;
constexpr int kMostRuns = 1000;

// Start points of the runs after the first: per column a stratified sample
// (the range cut into runs - 1 equal strata, each stratum used once, in an
// order of its own per column) within the column's bounds; a column without
// a bound on a side reaches 10 (or 10 times the given start's magnitude)
// beyond the start on that side. Seeded, so the same model gives the same
// points.
std::vector<std::vector<double>> sample_points(const ModelStore& s, const std::vector<double>& given, int samples) {
    const int n = s.columns();
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<double>> points(samples, std::vector<double>(n, 0.0));
    std::vector<int> strata(samples);
    for (int j = 0; j < n; ++j) {
        const double start = j < static_cast<int>(given.size()) ? given[j] : 0.0;
        const double reach = std::max(10.0, 10.0 * std::fabs(start));
        double low = s.column_lower[j], high = s.column_upper[j];
        if (is_infinite(low)) low = std::min(start, is_infinite(high) ? start : high) - reach;
        if (is_infinite(high)) high = std::max(start, low) + reach;
        std::iota(strata.begin(), strata.end(), 0);
        std::shuffle(strata.begin(), strata.end(), random);
        for (int k = 0; k < samples; ++k) {
            double v = low + (high - low) * (strata[k] + unit(random)) / samples;
            if (s.column_types[j] != 'C') v = std::clamp(std::round(v), std::ceil(low), std::floor(high));
            points[k][j] = v;
        }
    }
    return points;
}

struct Answer {
    bool usable = false;
    double objective = 0.0;  // minimised: the model's objective times its sense
};

// Whether a finished run left an answer that satisfies the model, and its
// objective. Rows and bounds are met beside their own numbers (in the
// model's units), as the check of a nonlinear answer takes them: a row in
// millionths broken by a tenth of its size is broken.
Answer answer_of(const ModelStore& s, const EvalContext& context, const Units& units, bool integer) {
    const Solution& sol = s.solution;
    auto meets = [&](const std::vector<double>& x, const std::vector<double>& activity) {
        return relative_violation(s, x, activity, &context, kTermFeasibility, false, &units) <= kPointFeasibility;
    };
    Answer a;
    if (integer) {
        a.usable = sol.has_incumbent && meets(sol.mip_primal, sol.mip_activity);
        a.objective = s.sense * sol.mip_objective;
    } else {
        const int st = sol.lp_status;
        a.usable = sol.has_lp && meets(sol.primal, sol.activity) &&
                   (st == KS_STATUS_OPTIMAL || st == KS_STATUS_LOCAL_OPTIMAL || st == KS_STATUS_FEASIBLE);
        a.objective = s.sense * sol.lp_objective;
    }
    a.usable = a.usable && std::isfinite(a.objective);
    return a;
}

using SolveOnce = int (*)(Model&, pKSmodel, ModelStore&, int*);

// The time limit of a whole multistart search as the store's deadline, which
// every run's solvers read (each gets what is left of it), for as long as
// the object lives; a deadline set by the caller (the global search) stays.
class WholeSearchDeadline {
public:
    WholeSearchDeadline(const Model& m, ModelStore& s, bool integer, Clock::time_point started) : s_(s) {
        if (s.solve_deadline) return;
        const double seconds =
            integer ? time_limit_seconds(m, {kParamMipTimeLimit, kParamSolverTimeLimit, kParamOtherTimeLimits[0],
                                             kParamOtherTimeLimits[1]})
                    : time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
        if (seconds <= 0.0) return;
        s.solve_deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        set_ = true;
    }
    ~WholeSearchDeadline() {
        if (set_) s_.solve_deadline.reset();
    }
    WholeSearchDeadline(const WholeSearchDeadline&) = delete;
    WholeSearchDeadline& operator=(const WholeSearchDeadline&) = delete;
    bool passed() const { return s_.solve_deadline && Clock::now() >= *s_.solve_deadline; }

private:
    ModelStore& s_;
    bool set_ = false;
};

int multistart(Model& m, pKSmodel handle, ModelStore& s, int* status, SolveOnce once, bool integer) {
    const int runs = std::min(m.int_parameter(kParamMultistartRuns), kMostRuns);
    // A convex model has one optimum: one run finds it.
    if (runs <= 1 || s.instructions == nullptr || s.instructions->has_cone() || KScheckConvexity(handle) == KSERR_NONE) {
        const int rc = once(m, handle, s, status);
        s.solution.multistart_best = 0;
        return rc;
    }
    const auto started = Clock::now();
    const WholeSearchDeadline deadline(m, s, integer, started);
    const EvalContext context = context_of(m, handle);
    const Units units = feasibility_units(s, context);
    const std::vector<double> given = s.start_point;
    const auto points = sample_points(s, given, runs - 1);
    Solution best;
    int best_rc = KSERR_NONE, best_status = KS_STATUS_UNKNOWN, best_run = -1;
    Answer best_answer;
    const bool hurdle = m.int_parameter(kParamHurdleSet) == 1;
    const double hurdle_value = m.double_parameter(kParamHurdleValue);
    int nlp_iterations = 0, best_error_row = ModelStore::kNoErrorRow;
    for (int run = 0; run < runs; ++run) {
        // The limit reached between runs ends the search with the best answer so far.
        if (run > 0 && deadline.passed()) {
            if (best_rc == KSERR_NONE) best_rc = KSERR_TIME_LIMIT;
            break;
        }
        if (run > 0) s.start_point = points[run - 1];
        int run_status = KS_STATUS_UNKNOWN;
        const int rc = once(m, handle, s, &run_status);
        nlp_iterations += s.solution.nlp_iterations;
        const Answer a = answer_of(s, context, units, integer);
        const bool better = a.usable && (!best_answer.usable || a.objective < best_answer.objective - 1e-9 * (1.0 + std::fabs(best_answer.objective)));
        // A run that proves the model unbounded ends the search with its answer.
        const bool unbounded = run_status == KS_STATUS_UNBOUNDED;
        if (run == 0 || better || unbounded) {
            best = s.solution;
            best_error_row = s.error_row;
            best_rc = rc;
            best_status = run_status;
            best_run = run;
            if (a.usable) best_answer = a;
        }
        if (unbounded || (hurdle && a.usable && a.objective <= s.sense * hurdle_value)) break;
        // A stop asked for by the caller or a limit ends the whole search.
        if (rc == KSERR_INTERRUPTED || rc == KSERR_TIME_LIMIT) {
            if (best_run != run) best_rc = rc;
            break;
        }
    }
    s.start_point = given;
    s.solution = best;
    s.error_row = best_error_row;
    s.solution.multistart_best = best_run;
    s.solution.nlp_iterations = nlp_iterations;
    s.solution.elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    // An integer search cut short proves nothing of its best point: it is feasible.
    if (integer && (best_rc == KSERR_TIME_LIMIT || best_rc == KSERR_INTERRUPTED) &&
        s.solution.mip_status == KS_STATUS_LOCAL_OPTIMAL) {
        s.solution.mip_status = best_status = KS_STATUS_FEASIBLE;
        s.solution.mip_bound = s.sense * -kInfinity;
    }
    if (status != nullptr) *status = best_status;
    return best_rc;
}

}  // namespace

int solve_continuous_nonlinear(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    // Rewritten kinks leave the local solve an objective column whose row
    // is met to a share of its size: one written through a defining row is
    // solved written out, its value the model's own at the point.
    if (int defined = KSERR_NONE;
        s.nonsmooth != nullptr && solve_through_definition(m, handle, s, status, defined, solve_continuous_nonlinear))
        return defined;
    // Kinks that the load left standing (no linearization was asked for) are
    // solved in a rewritten copy, as the global search takes them.
    if (int rewritten = KSERR_NONE; solve_kinks_rewritten(m, handle, s, status, rewritten, false)) return rewritten;
    const int rc = multistart(m, handle, s, status, solve_continuous_once, false);
    settle_unused_columns(s);
    settle_defined_objective(m, handle, s);
    return rc;
}

int solve_mixed_integer_nonlinear(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    // What the caller's callback reads while the search runs (it reports no
    // counts of its own): nothing left from an earlier solve.
    s.progress = Progress{};
    // The integer searches judge their gap by the objective's size: one
    // written through a defining row is searched written out.
    if (int defined = KSERR_NONE;
        s.integer_columns() > 0 && solve_through_definition(m, handle, s, status, defined, solve_mixed_integer_nonlinear))
        return defined;
    if (int rewritten = KSERR_NONE; solve_kinks_rewritten(m, handle, s, status, rewritten, false)) return rewritten;
    // Without integer columns or discrete conditions it is a continuous
    // solve, which makes its own multistart.
    const int rc =
        s.integer_columns() == 0 && s.semicontinuous.empty() && s.ordered_sets.empty() && s.all_different.empty()
            ? solve_mixed_integer_once(m, handle, s, status)
            : multistart(m, handle, s, status, solve_mixed_integer_once, true);
    settle_unused_columns(s);
    return rc;
}

}  // namespace korva
