// The check of a nonlinear solver's answer in the model's own numbers.
#include "korva_point_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korva_instruction.h"

namespace korva {
namespace {

// How far a value lies outside [lower, upper], divided by the magnitude of
// the bound it passes (at least 1).
double relative_excess(double value, double lower, double upper) {
    double worst = 0.0;
    if (!is_infinite(lower) && value < lower) worst = (lower - value) / std::max(1.0, std::fabs(lower));
    if (!is_infinite(upper) && value > upper) worst = std::max(worst, (value - upper) / std::max(1.0, std::fabs(upper)));
    return worst;
}

// The product of a multiplier and the slack of the side it leans on (a
// positive one on the upper side, a negative one on the lower side): 0 where
// the side is held. A side without a bound has no slack to weigh: there the
// multiplier is weighed against the value's own magnitude.
double slack_product(double multiplier, double value, double lower, double upper) {
    if (multiplier == 0.0) return 0.0;
    const double bound = multiplier > 0.0 ? upper : lower;
    if (is_infinite(bound)) return std::fabs(multiplier) * (1.0 + std::fabs(value));
    return std::fabs(multiplier) * std::max(0.0, multiplier > 0.0 ? bound - value : value - bound);
}

}  // namespace

double relative_violation(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& activity,
                          const EvalContext* context, double term_share) {
    double worst = 0.0;
    const InstructionModel* im = s.instructions != nullptr && static_cast<int>(x.size()) == s.columns()
                                     ? &s.instructions->with_tapes()
                                     : nullptr;
    for (int i = 0; i < s.rows() && i < static_cast<int>(activity.size()); ++i) {
        const double value = activity[i], lower = s.row_lower[i], upper = s.row_upper[i];
        const bool below = !is_infinite(lower) && value < lower, above = !is_infinite(upper) && value > upper;
        if (!below && !above) continue;
        double size = 0.0;
        if (im == nullptr || i >= im->constraints || im->tape(i).term_size(x.data(), size, context) != KSERR_NONE || !std::isfinite(size))
            size = 0.0;
        const double excess = below ? lower - value : value - upper;
        const double terms = size * term_share / kPointFeasibility;
        worst = std::max(worst, excess / std::max({1.0, std::fabs(below ? lower : upper), terms}));
    }
    for (int j = 0; j < s.columns() && j < static_cast<int>(x.size()); ++j)
        worst = std::max(worst, relative_excess(x[j], s.column_lower[j], s.column_upper[j]));
    return worst;
}

PointCheck check_point(const ModelStore& s, const InstructionModel& im, const EvalContext& context,
                       const std::vector<double>& x, const std::vector<double>& multipliers) {
    PointCheck check;
    const int n = s.columns();
    if (static_cast<int>(x.size()) != n) return check;
    for (double v : x)
        if (!std::isfinite(v)) return check;
    // Reduced costs of the minimised objective, and the magnitude of the
    // terms each sums.
    std::vector<double> reduced(n, 0.0), terms(n, 0.0), g;
    double objective = 0.0;
    const Expression& f = im.tape(-1);
    if (f.gradient(x.data(), objective, g, &context) != KSERR_NONE || !std::isfinite(objective)) return check;
    for (size_t k = 0; k < g.size(); ++k) {
        reduced[f.columns[k]] += s.sense * g[k];
        terms[f.columns[k]] += std::fabs(g[k]);
    }
    // Products of multipliers and slacks are in the objective's units.
    const double objective_scale = std::max(1.0, std::fabs(objective));
    double violation = 0.0, row_products = 0.0;
    std::vector<double> activity(s.rows(), 0.0);
    for (int i = 0; i < s.rows(); ++i) {
        const Expression& row = im.tape(i);
        double value = 0.0;
        if (row.gradient(x.data(), value, g, &context) != KSERR_NONE || !std::isfinite(value)) return check;
        activity[i] = value - im.constant(i);
        const double multiplier = i < static_cast<int>(multipliers.size()) ? multipliers[i] : 0.0;
        if (!std::isfinite(multiplier)) return check;
        row_products = std::max(row_products, slack_product(multiplier, activity[i], s.row_lower[i], s.row_upper[i]));
        for (size_t k = 0; k < g.size(); ++k) {
            reduced[row.columns[k]] += multiplier * g[k];
            terms[row.columns[k]] += std::fabs(multiplier * g[k]);
        }
    }
    violation = relative_violation(s, x, activity, &context);
    double column_products = 0.0;
    check.stationary_at_scale = true;
    for (int j = 0; j < n; ++j) {
        // A column strictly between its bounds, moved by its own magnitude,
        // changes the objective by its reduced cost times that magnitude:
        // a reduced cost of 1e-10 is no optimum at X = 1E8 when the
        // objective is of unit size.
        const double room = kPointFeasibility * std::max(1.0, std::fabs(x[j]));
        const bool inside = (is_infinite(s.column_lower[j]) || x[j] > s.column_lower[j] + room) &&
                            (is_infinite(s.column_upper[j]) || x[j] < s.column_upper[j] - room);
        if (inside && std::fabs(reduced[j]) * std::max(1.0, std::fabs(x[j])) > kPointComplementarity * objective_scale)
            check.stationary_at_scale = false;
        if (std::fabs(reduced[j]) <= kPointStationarity * std::max(1.0, terms[j])) continue;
        // A positive reduced cost holds the column at its lower bound, a
        // negative one at its upper bound.
        column_products = std::max(column_products,
                                   slack_product(-reduced[j], x[j], s.column_lower[j], s.column_upper[j]));
    }
    check.feasible = violation <= kPointFeasibility;
    check.rows_complementary = row_products <= kPointComplementarity * objective_scale;
    check.columns_optimal = column_products <= kPointComplementarity * objective_scale;
    return check;
}

}  // namespace korva
