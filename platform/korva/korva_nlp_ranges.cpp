// Ranges of a nonlinear solve (KSgetNLPRanges): the model linearised at the
// solution (each row and the objective by its gradient there, the bounds
// moved so that the solution keeps its activities) and ranged as a linear
// program on CLP.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korva_instruction.h"
#include "korva_nlp_support.h"

namespace korva {
namespace {

int linearised_ranges(Model& m, pKSmodel handle, const ModelStore& s, ModelStore& linear) {
    const InstructionModel& im = s.instructions->with_tapes();
    const Solution& sol = s.solution;
    const int n = s.columns(), rows = s.rows();
    EvalContext context;
    context.handle = handle;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        context.usercalc = m.usercalc;
    }
    const std::vector<double>& x = sol.primal;
    std::vector<double> objective(n, 0.0), g;
    double value = 0.0;
    if (im.tape(-1).gradient(x.data(), value, g, &context) != KSERR_NONE) return KSERR_NUMERIC_ERROR;
    for (size_t k = 0; k < g.size(); ++k) objective[im.tape(-1).columns[k]] = g[k];
    std::vector<Triple> triples;
    std::vector<double> lower(rows), upper(rows);
    for (int i = 0; i < rows; ++i) {
        const Expression& row = im.tape(i);
        if (row.gradient(x.data(), value, g, &context) != KSERR_NONE) return KSERR_NUMERIC_ERROR;
        // activity(y) ~ activity(x) + g.(y - x): the bounds on g.y move by g.x - activity(x).
        double at = 0.0;
        for (size_t k = 0; k < g.size(); ++k) {
            const int j = row.columns[k];
            if (g[k] != 0.0) triples.push_back({i, j, g[k]});
            at += g[k] * x[j];
        }
        const double shift = at - (value - im.constant(i));
        lower[i] = is_infinite(s.row_lower[i]) ? s.row_lower[i] : s.row_lower[i] + shift;
        upper[i] = is_infinite(s.row_upper[i]) ? s.row_upper[i] : s.row_upper[i] + shift;
    }
    set_linear_program(linear, s.sense, 0.0, objective, lower, upper, triples, s.column_lower, s.column_upper,
                       std::vector<char>(n, 'C'));
    linear.solution.has_lp = true;
    linear.solution.lp_status = KS_STATUS_OPTIMAL;
    const int rc = linear_program_ranges(linear);
    if (rc != KSERR_NONE) return rc;
    // The solution is exact only to the solver's tolerance: ranges within
    // that of zero are zero.
    Solution& r = linear.solution;
    auto clean = [](std::vector<double>& v, const std::vector<double>& scale) {
        for (size_t k = 0; k < v.size(); ++k)
            if (v[k] < 1e-6 * std::max(1.0, std::fabs(scale[k]))) v[k] = 0.0;
    };
    clean(r.cost_decrease, objective);
    clean(r.cost_increase, objective);
    std::vector<double> rhs(rows, 0.0);
    for (int i = 0; i < rows; ++i) rhs[i] = is_infinite(lower[i]) ? (is_infinite(upper[i]) ? 0.0 : upper[i]) : lower[i];
    clean(r.rhs_decrease, rhs);
    clean(r.rhs_increase, rhs);
    return KSERR_NONE;
}

}  // namespace
}  // namespace korva

using namespace korva;

// After a solve of a continuous nonlinear model that left a solution (status
// 1, 5 or 8): the ranges of the right-hand sides and of the objective
// coefficients of the model linearised at that solution. Bound ranges are not
// computed (their arrays must be null); a linear model is ranged as it is.
extern "C" int KSgetNLPRanges(pKSmodel model, int* work, double* rhs_decrease, double* rhs_increase, double* objective_decrease, double* objective_increase, double* bound_decrease, double* bound_increase) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (bound_decrease != nullptr || bound_increase != nullptr) return KSERR_NOT_AVAILABLE;
    ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    if (work != nullptr) *work = 0;
    if (!is_nonlinear_model(s)) {
        int rc = KSgetConstraintRanges(model, rhs_decrease, rhs_increase);
        if (rc == KSERR_NONE) rc = KSgetObjectiveRanges(model, objective_decrease, objective_increase);
        return rc;
    }
    const Solution& sol = s.solution;
    const int st = sol.lp_status;
    if (!sol.has_lp || s.integer_columns() > 0 || sol.primal.size() != static_cast<size_t>(s.columns()) ||
        (st != KS_STATUS_OPTIMAL && st != KS_STATUS_LOCAL_OPTIMAL && st != KS_STATUS_FEASIBLE))
        return KSERR_NO_DATA;
    ModelStore linear;
    const int rc = guarded([&] { return linearised_ranges(*m, model, s, linear); });
    if (rc != KSERR_NONE) return rc;
    const Solution& r = linear.solution;
    if (rhs_decrease != nullptr) std::copy(r.rhs_decrease.begin(), r.rhs_decrease.end(), rhs_decrease);
    if (rhs_increase != nullptr) std::copy(r.rhs_increase.begin(), r.rhs_increase.end(), rhs_increase);
    if (objective_decrease != nullptr) std::copy(r.cost_decrease.begin(), r.cost_decrease.end(), objective_decrease);
    if (objective_increase != nullptr) std::copy(r.cost_increase.begin(), r.cost_increase.end(), objective_increase);
    return KSERR_NONE;
}
