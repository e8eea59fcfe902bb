// The check of a nonlinear solver's answer in the model's own numbers.
#include "korva_point_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korva_instruction.h"
#include "korva_nlp_support.h"
#include "korva_units.h"

namespace korva {
namespace {

// How far a value lies outside [lower, upper], divided by the magnitude of
// the bound it passes (at least the column's unit).
double relative_excess(double value, double lower, double upper, double unit) {
    double worst = 0.0;
    if (!is_infinite(lower) && value < lower) worst = (lower - value) / std::max(unit, std::fabs(lower));
    if (!is_infinite(upper) && value > upper) worst = std::max(worst, (value - upper) / std::max(unit, std::fabs(upper)));
    return worst;
}

// The unit of a row or column: 1 without units.
double row_unit(const Units* u, int i) {
    return u != nullptr && i < static_cast<int>(u->row.size()) ? 1.0 / u->row[i] : 1.0;
}
double column_unit(const Units* u, int j) {
    return u != nullptr && j < static_cast<int>(u->column.size()) ? u->column[j] : 1.0;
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
                          const EvalContext* context, double term_share, bool own_scale, const Units* units) {
    double worst = 0.0;
    const InstructionModel* im = s.instructions != nullptr && static_cast<int>(x.size()) == s.columns()
                                     ? &s.instructions->with_tapes()
                                     : nullptr;
    for (int i = 0; i < s.rows() && i < static_cast<int>(activity.size()); ++i) {
        const double value = activity[i], lower = s.row_lower[i], upper = s.row_upper[i];
        const bool below = !is_infinite(lower) && value < lower, above = !is_infinite(upper) && value > upper;
        if (!below && !above) continue;
        double size = 0.0;
        const bool sized = im != nullptr && i < im->constraints &&
                           im->tape(i).term_size(x.data(), size, context) == KSERR_NONE && std::isfinite(size);
        const double excess = below ? lower - value : value - upper;
        const double terms = sized ? size * term_share / kPointFeasibility : 0.0;
        // At its own scale, no unit floor where the row's terms are known:
        // a row in millionths (1E-6 * X >= 2E-6) broken by 1e-8 is broken
        // by half a percent.
        const double scale =
            std::max({own_scale && sized ? 0.0 : row_unit(units, i), std::fabs(below ? lower : upper), terms});
        worst = std::max(worst, scale > 0.0 ? excess / scale : std::numeric_limits<double>::infinity());
    }
    for (int j = 0; j < s.columns() && j < static_cast<int>(x.size()); ++j)
        worst = std::max(worst, relative_excess(x[j], s.column_lower[j], s.column_upper[j], column_unit(units, j)));
    return worst;
}

std::vector<double> base_error(const ModelStore& s, const EvalContext& context, const std::vector<double>& base) {
    const InstructionModel& im = s.instructions->with_tapes();
    std::vector<double> error(base.size(), 0.0), g;
    for (int i = 0; i < im.constraints; ++i) {
        const Expression& row = im.tape(i);
        double value = 0.0;
        if (row.gradient(base.data(), value, g, &context) != KSERR_NONE) continue;
        const double activity = value - im.constant(i);
        const double excess = std::max(is_infinite(s.row_lower[i]) ? 0.0 : s.row_lower[i] - activity,
                                       is_infinite(s.row_upper[i]) ? 0.0 : activity - s.row_upper[i]);
        if (!(excess > 0.0)) continue;
        for (size_t k = 0; k < g.size(); ++k)
            if (g[k] != 0.0) {
                const size_t c = static_cast<size_t>(row.columns[k]);
                error[c] = std::max(error[c], excess / std::fabs(g[k]));
            }
    }
    return error;
}

double objective_error(const ModelStore& s, const EvalContext& context, const std::vector<double>& x,
                       const std::vector<double>& error) {
    const Expression& f = s.instructions->with_tapes().tape(-1);
    double value = 0.0, sum = 0.0;
    std::vector<double> g;
    if (f.gradient(x.data(), value, g, &context) != KSERR_NONE) return std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < g.size(); ++k) sum += std::fabs(g[k]) * error[static_cast<size_t>(f.columns[k])];
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
}

PointCheck check_point(const ModelStore& s, const InstructionModel& im, const EvalContext& context,
                       const std::vector<double>& x, const std::vector<double>& multipliers, const Units* units) {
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
    // Products of multipliers and slacks are in the objective's units: the
    // size of its value and terms at x, or of their first-order parts (each
    // column's slope times its value: (X - 2) * Y at X = 2), never a unit,
    // which would pass anything in an objective measured in millionths.
    // Where x improves on the start point, the size there too (an optimum
    // of 0 is reached from an objective of some size); an objective of
    // nothing at both has no scale of its own and is taken at unit size.
    auto size_at = [&](const std::vector<double>& at, double& value) {
        double size = 0.0;
        if (f.evaluate(at.data(), value, &context) != KSERR_NONE ||
            f.term_size(at.data(), size, &context) != KSERR_NONE)
            return 0.0;
        const double larger = std::max(std::fabs(value), size);
        return std::isfinite(larger) ? larger : 0.0;
    };
    std::vector<double> start(n, 0.0);
    for (int j = 0; j < n; ++j) start[j] = start_value(s, j);
    // Columns whose slope in the objective is the same at the start point
    // as at x (a linear term, as far as two points tell).
    std::vector<bool> constant_slope(n, false);
    {
        std::vector<double> g0;
        double ignored = 0.0;
        std::vector<double> slope(n, 0.0), slope0(n, 0.0);
        if (f.gradient(start.data(), ignored, g0, &context) == KSERR_NONE && g0.size() == g.size()) {
            for (size_t k = 0; k < g.size(); ++k) slope[f.columns[k]] += g[k], slope0[f.columns[k]] += g0[k];
            for (int j = 0; j < n; ++j)
                constant_slope[j] = slope[j] != 0.0 && slope[j] == slope0[j];
        }
    }
    double at_x = 0.0, at_start = 0.0, first_order = 0.0;
    for (size_t k = 0; k < g.size(); ++k) first_order += std::fabs(g[k] * x[f.columns[k]]);
    double objective_scale = std::max(size_at(x, at_x), std::isfinite(first_order) ? first_order : 0.0);
    const double start_scale = size_at(start, at_start);
    if (s.sense * at_x <= s.sense * at_start) objective_scale = std::max(objective_scale, start_scale);
    if (!(objective_scale > 0.0)) objective_scale = 1.0;
    double violation = 0.0;
    std::vector<double> activity(s.rows(), 0.0);
    // How far each column may lie from a bound and still be held there: as
    // far as moves its rows by their share (a row of size 10 with slope 5
    // holds its column to 2e-6), the tightest row deciding. A bound of 0
    // has no size of its own to give.
    std::vector<double> row_room(n, std::numeric_limits<double>::infinity());
    // Whether some row with a limit on that side stops each column moving up
    // (down) from x, as far as the rows' slopes there tell.
    std::vector<bool> stopped_up(n, false), stopped_down(n, false);
    for (int i = 0; i < s.rows(); ++i) {
        const Expression& row = im.tape(i);
        double value = 0.0;
        if (row.gradient(x.data(), value, g, &context) != KSERR_NONE || !std::isfinite(value)) return check;
        activity[i] = value - im.constant(i);
        double multiplier = i < static_cast<int>(multipliers.size()) ? multipliers[i] : 0.0;
        if (!std::isfinite(multiplier)) return check;
        // A row away from the side its multiplier leans on (or without a
        // limit on that side) holds nothing: the barrier's leftover
        // multiplier there (5e-9 on a slack of 2E8) is no part of the
        // optimum, which must stand without it. The row's size: its terms',
        // or their first-order size (slope times value) where they collapse
        // in a node that is no sum (@MIN( X - T) at 0 with X = 4).
        double row_size = 0.0, first_order = 0.0;
        if (row.term_size(x.data(), row_size, &context) != KSERR_NONE || !std::isfinite(row_size)) row_size = 0.0;
        for (size_t k = 0; k < g.size(); ++k) first_order += std::fabs(g[k] * x[row.columns[k]]);
        if (std::isfinite(first_order)) row_size = std::max(row_size, first_order);
        const double own = kPointFeasibility * std::max({is_infinite(s.row_lower[i]) ? 0.0 : std::fabs(s.row_lower[i]),
                                                        is_infinite(s.row_upper[i]) ? 0.0 : std::fabs(s.row_upper[i]),
                                                        row_size});
        for (size_t k = 0; k < g.size(); ++k)
            if (g[k] != 0.0 && std::isfinite(g[k])) {
                const int c = row.columns[k];
                row_room[c] = std::min(row_room[c], own / std::fabs(g[k]));
                const bool upper = !is_infinite(s.row_upper[i]), lower = !is_infinite(s.row_lower[i]);
                if (g[k] > 0.0 ? upper : lower) stopped_up[c] = true;
                if (g[k] > 0.0 ? lower : upper) stopped_down[c] = true;
            }
        const double bound = multiplier > 0.0 ? s.row_upper[i] : s.row_lower[i];
        // A row within that share of its side is held there: its slack is
        // the solver's tolerance, not a product to weigh against an
        // objective of 0 (max X + Y with @EXP( X) + @EXP( Y) <= 2).
        if (multiplier != 0.0 && (is_infinite(bound) || std::fabs(activity[i] - bound) >
                                                            kPointFeasibility * std::max(std::fabs(bound), row_size)))
            multiplier = 0.0;
        for (size_t k = 0; k < g.size(); ++k) {
            reduced[row.columns[k]] += multiplier * g[k];
            terms[row.columns[k]] += std::fabs(multiplier * g[k]);
        }
    }
    violation = relative_violation(s, x, activity, &context, kTermFeasibility, false, units);
    double column_products = 0.0;
    check.stationary_at_scale = true;
    for (int j = 0; j < n; ++j) {
        // A column strictly between its bounds, moved by its own magnitude,
        // changes the objective by its reduced cost times that magnitude:
        // a reduced cost of 1e-10 is no optimum at X = 1E8 when the
        // objective is of unit size.
        const double rows = std::isfinite(row_room[j]) ? row_room[j] : 0.0;
        const double room_low = std::max(kPointFeasibility * std::max(std::fabs(x[j]), std::fabs(s.column_lower[j])), rows);
        const double room_high = std::max(kPointFeasibility * std::max(std::fabs(x[j]), std::fabs(s.column_upper[j])), rows);
        const bool inside = (is_infinite(s.column_lower[j]) || x[j] > s.column_lower[j] + room_low) &&
                            (is_infinite(s.column_upper[j]) || x[j] < s.column_upper[j] - room_high);
        // A reduced cost within rounding of the terms it sums is 0: huge
        // multipliers that cancel at a degenerate vertex (3E6 on each of two
        // rows holding one point) leave a few units in their last places.
        if (inside && std::fabs(reduced[j]) > kRoundingShare * terms[j] &&
            std::fabs(reduced[j]) * std::fabs(x[j]) > kPointComplementarity * objective_scale)
            check.stationary_at_scale = false;
        // However small beside the objective, a reduced cost of its own size
        // on a column of a linear term that neither a bound nor a row stops
        // on the side it improves to is no optimum: the objective falls
        // along it without end (a cost of 1e-9 on a free column beside terms
        // of 1e11).
        const bool improves_up = reduced[j] < 0.0, improves_down = reduced[j] > 0.0;
        if (inside && constant_slope[j] && std::fabs(reduced[j]) > kRoundingShare * terms[j] &&
            ((improves_up && is_infinite(s.column_upper[j]) && !stopped_up[j]) ||
             (improves_down && is_infinite(s.column_lower[j]) && !stopped_down[j])))
            check.stationary_at_scale = false;
        if (std::fabs(reduced[j]) <= kPointStationarity * terms[j]) continue;
        // A positive reduced cost holds the column at its lower bound, a
        // negative one at its upper bound.
        column_products = std::max(column_products,
                                   slack_product(-reduced[j], x[j], s.column_lower[j], s.column_upper[j]));
    }
    check.feasible = violation <= kPointFeasibility;
    // Each kept multiplier's row is held at its side (above).
    check.rows_complementary = true;
    check.columns_optimal = column_products <= kPointComplementarity * objective_scale;
    return check;
}

}  // namespace korva
