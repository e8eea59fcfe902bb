// The check of a nonlinear solver's answer in the model's own numbers.
#include "korva_point_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "korva_instruction.h"
#include "korva_nlp_support.h"
#include "korva_units.h"
#include "scalar_opcodes.h"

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

// The exponents (lo, hi) of the numbers each column is multiplied by where
// it stands in a nonlinear expression (the objective or a row): 1E6 in
// 1E6 * Y + 1E-8, 1 where it stands alone, 1 / c in Y / c. Columns found
// nowhere keep lo > hi.
void expression_coefficients(const InstructionModel& im, int columns, std::vector<double>& lo,
                             std::vector<double>& hi) {
    lo.assign(columns, HUGE_VAL);
    hi.assign(columns, -HUGE_VAL);
    for (int row = -1; row < im.constraints; ++row) {
        if (im.kind(row) == RowAnalysis::Linear) continue;
        const Expression& e = im.tape(row);
        std::vector<double> coefficient(e.nodes.size(), 1.0);
        for (const Expression::Node& node : e.nodes) {
            if ((node.opcode != KSOP_MULTIPLY && node.opcode != KSOP_DIVIDE) || node.arg_count != 2) continue;
            const int a = e.args[node.first_arg], b = e.args[node.first_arg + 1];
            const auto& na = e.nodes[a];
            const auto& nb = e.nodes[b];
            if (node.opcode == KSOP_MULTIPLY && na.opcode == KSOP_PUSHNUM && nb.opcode == KSOP_PUSHVAR)
                coefficient[b] = na.value;
            else if (na.opcode == KSOP_PUSHVAR && nb.opcode == KSOP_PUSHNUM)
                coefficient[a] = node.opcode == KSOP_MULTIPLY ? nb.value : 1.0 / nb.value;
        }
        for (size_t k = 0; k < e.nodes.size(); ++k) {
            const int j = e.nodes[k].column;
            if (e.nodes[k].opcode != KSOP_PUSHVAR || j < 0 || j >= columns || coefficient[k] == 0.0 ||
                !std::isfinite(coefficient[k]))
                continue;
            const double c = std::log2(std::fabs(coefficient[k]));
            lo[j] = std::min(lo[j], c);
            hi[j] = std::max(hi[j], c);
        }
    }
}

// side - rest, or 0 where that lies within rounding of the two: a column
// its rows hold at 0 (X5 in 2000 * X5 <= 500 * X1 with X1 <= 0) reaches
// nothing, not 1e-17.
double within_rounding(double side, double rest) {
    const double d = side - rest;
    return std::fabs(d) <= 1e-12 * (std::fabs(side) + std::fabs(rest)) ? 0.0 : d;
}

// The largest magnitude each column can take within its bounds and the
// linear rows (starts/indices/values hold those alone), by a few passes of
// bound propagation; HUGE_VAL where they leave it unbounded. A limit that
// never binds (A + B + ... <= 8E11 beside A + B = PX + PY, PX <= 100,
// PY <= 200) leaves the column at what the other rows allow (300), where
// alone it told a column of 2e11, whose rows, at unit size in those units,
// were met only to a tenth.
std::vector<double> implied_magnitudes(const ModelStore& s, const std::vector<int>& starts,
                                       const std::vector<int>& indices, const std::vector<double>& values) {
    const int n = s.columns(), m = s.rows();
    std::vector<double> lo(n), hi(n);
    for (int j = 0; j < n; ++j) {
        lo[j] = is_infinite(s.column_lower[j]) ? -HUGE_VAL : s.column_lower[j];
        hi[j] = is_infinite(s.column_upper[j]) ? HUGE_VAL : s.column_upper[j];
    }
    std::vector<std::vector<std::pair<int, double>>> rows(m);
    for (int j = 0; j < n; ++j)
        for (int k = starts[j]; k < starts[j + 1]; ++k)
            if (values[k] != 0.0 && std::isfinite(values[k])) rows[indices[k]].push_back({j, values[k]});
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (int i = 0; i < m; ++i) {
            if (rows[i].empty()) continue;
            // The row's least and greatest activity: finite parts and the
            // count of unbounded terms.
            double least = 0.0, greatest = 0.0;
            int least_open = 0, greatest_open = 0;
            for (const auto& [j, a] : rows[i]) {
                const double l = a > 0.0 ? a * lo[j] : a * hi[j], g = a > 0.0 ? a * hi[j] : a * lo[j];
                if (std::isfinite(l)) least += l; else ++least_open;
                if (std::isfinite(g)) greatest += g; else ++greatest_open;
            }
            const double upper = is_infinite(s.row_upper[i]) ? HUGE_VAL : s.row_upper[i];
            const double lower = is_infinite(s.row_lower[i]) ? -HUGE_VAL : s.row_lower[i];
            for (const auto& [j, a] : rows[i]) {
                const double l = a > 0.0 ? a * lo[j] : a * hi[j], g = a > 0.0 ? a * hi[j] : a * lo[j];
                // The others' least activity, where finite: a * x <= upper - it.
                const bool others_least = least_open == 0 || (least_open == 1 && !std::isfinite(l));
                const bool others_greatest = greatest_open == 0 || (greatest_open == 1 && !std::isfinite(g));
                const double rest_least = least - (std::isfinite(l) ? l : 0.0);
                const double rest_greatest = greatest - (std::isfinite(g) ? g : 0.0);
                double top = HUGE_VAL, bottom = -HUGE_VAL;  // bounds on a * x
                if (std::isfinite(upper) && others_least) top = within_rounding(upper, rest_least);
                if (std::isfinite(lower) && others_greatest) bottom = within_rounding(lower, rest_greatest);
                const double x_hi = a > 0.0 ? top / a : bottom / a, x_lo = a > 0.0 ? bottom / a : top / a;
                // Only a clear narrowing counts (rounding never moves a bound).
                if (std::isfinite(x_hi) && x_hi < hi[j] - 1e-9 * (1.0 + std::fabs(x_hi)))
                    hi[j] = std::max(x_hi, lo[j]), moved = true;
                if (std::isfinite(x_lo) && x_lo > lo[j] + 1e-9 * (1.0 + std::fabs(x_lo)))
                    lo[j] = std::min(x_lo, hi[j]), moved = true;
            }
        }
        if (!moved) break;
    }
    std::vector<double> largest(n);
    for (int j = 0; j < n; ++j) largest[j] = std::max(std::fabs(lo[j]), std::fabs(hi[j]));
    return largest;
}

// Columns whose size neither a bound nor a linear row's side tells (a flow
// that only balance rows of 0 hold: A + B = PX + PY) take the units of the
// largest term of their linear rows' other columns, as far as those units
// are known (a pass for each column so placed). Measured at a unit of 1
// beside flows of 1e5, such a column's rows, once at unit size, hold it
// only to a thousandth.
void units_from_row_mates(const ModelStore& s, const std::vector<int>& starts, const std::vector<int>& indices,
                          const std::vector<double>& values, std::vector<double>& column) {
    const int n = s.columns(), m = s.rows();
    std::vector<bool> known(n, true);
    std::vector<int> row_sides(m, 0);
    for (int i = 0; i < m; ++i)
        for (double b : {s.row_lower[i], s.row_upper[i]})
            if (!is_infinite(b) && b != 0.0) row_sides[i] = 1;
    bool any = false;
    for (int j = 0; j < n; ++j) {
        if (s.column_types[j] != 'C' || column[j] != 1.0 || starts[j + 1] == starts[j]) continue;
        bool sized = false;
        for (double b : {s.column_lower[j], s.column_upper[j]}) sized = sized || (!is_infinite(b) && b != 0.0);
        for (int k = starts[j]; k < starts[j + 1] && !sized; ++k) sized = row_sides[indices[k]] != 0;
        known[j] = sized;
        any = any || !sized;
    }
    if (!any) return;
    // Rows by their entries: (column, coefficient).
    std::vector<std::vector<std::pair<int, double>>> rows(m);
    for (int j = 0; j < n; ++j)
        for (int k = starts[j]; k < starts[j + 1]; ++k) rows[indices[k]].push_back({j, values[k]});
    for (bool moved = true; moved;) {
        moved = false;
        for (int j = 0; j < n; ++j) {
            if (known[j]) continue;
            double largest = -HUGE_VAL;
            for (int k = starts[j]; k < starts[j + 1]; ++k) {
                const double own = values[k];
                if (own == 0.0 || !std::isfinite(own)) continue;
                for (const auto& [c, a] : rows[indices[k]])
                    if (c != j && known[c] && a != 0.0 && std::isfinite(a))
                        largest = std::max(largest, std::log2(std::fabs(a / own) * column[c]));
            }
            if (!std::isfinite(largest)) continue;
            column[j] = 1.0 / unit_size_factor(std::exp2(largest), 0.0);
            known[j] = moved = true;
        }
    }
}

// A column that neither a bound nor a linear row sizes (reach: how large
// they let it be), in a nonlinear row with a side of its own, is as large
// as it must be for the row's terms to reach that side, the row's other
// such columns moved with it: X1 and X2 in X1 ^ 2 + X2 ^ 2 <= 8.1E12 are
// columns of 2 ^ 21 (taken at unit size, the first run spent Ipopt's 3,000
// iterations before a rescaled one solved it in 7). Sizes within the kept
// span keep their units (@EXP( X) >= 1E25 is a column of 2 ^ 6), and a row
// whose terms reach its side with those columns at 0 tells nothing of
// them. Whether any column was sized.
bool sized_by_nonlinear_sides(const ModelStore& s, const InstructionModel& im, const EvalContext& context,
                              const std::vector<int>& starts, const std::vector<double>& reach,
                              std::vector<double>& column) {
    const int n = s.columns();
    std::vector<bool> open(n, false);
    bool any = false;
    for (int j = 0; j < n; ++j) {
        const bool bounded = (!is_infinite(s.column_lower[j]) && s.column_lower[j] != 0.0) ||
                             (!is_infinite(s.column_upper[j]) && s.column_upper[j] != 0.0);
        open[j] = !bounded && (starts[j + 1] == starts[j] || !std::isfinite(reach[j])) && column[j] == 1.0;
        any = any || open[j];
    }
    if (!any) return false;
    std::vector<double> base(n), exponent(n, HUGE_VAL);
    for (int j = 0; j < n; ++j) {
        base[j] = column[j];
        if (!is_infinite(s.column_upper[j])) base[j] = std::min(base[j], s.column_upper[j]);
        if (!is_infinite(s.column_lower[j])) base[j] = std::max(base[j], s.column_lower[j]);
    }
    std::vector<double> x;
    for (int i = 0; i < s.rows(); ++i) {
        if (im.kind(i) == RowAnalysis::Linear) continue;
        // A side that is the cancellation of the row's own constants says
        // nothing of its columns' size (( X - 3) ^ 2 + ( Y - 1E7) ^ 2 <= 1E-6:
        // sized by its stored side of 1E14, X was a column of 2 ^ 25).
        double side = 0.0;
        for (double b : {s.row_lower[i], s.row_upper[i]})
            if (!is_infinite(b)) side = std::max(side, side_size(im, i, b));
        const Expression& e = im.tape(i);
        std::vector<int> held;
        for (int j : e.columns)
            if (j >= 0 && j < n && open[j]) held.push_back(j);
        if (!(side > 0.0) || !std::isfinite(side) || held.empty()) continue;
        // The terms of the row's columns: the side stands in the row as a constant.
        const double constant = std::fabs(im.constant(i));
        auto terms_at = [&](double t) {
            x = base;
            for (int j : held) x[j] = is_infinite(s.column_lower[j]) && !is_infinite(s.column_upper[j]) ? -t : t;
            double size = 0.0;
            return e.term_size(x.data(), size, &context) == KSERR_NONE && std::isfinite(size) ? size - constant
                                                                                                : HUGE_VAL;
        };
        if (!(terms_at(0.0) < side / 2)) continue;
        // The least power of 2 at which the terms reach the side, where the
        // row holds the columns below 4 times as much (X ^ 2 >= 1E-20 tells
        // nothing of how large X is).
        for (int k = -60; k <= 60; ++k) {
            const double terms = terms_at(std::ldexp(1.0, k));
            if (!(terms >= side)) continue;
            terms_at(std::ldexp(1.0, k + 2));
            double value = 0.0;
            const bool holds = e.evaluate(x.data(), value, &context) == KSERR_NONE && std::isfinite(value) &&
                               ((!is_infinite(s.row_upper[i]) && value - im.constant(i) > s.row_upper[i]) ||
                                (!is_infinite(s.row_lower[i]) && value - im.constant(i) < s.row_lower[i]));
            if (std::isfinite(terms) && holds)
                for (int j : held) exponent[j] = std::min(exponent[j], static_cast<double>(k));
            break;
        }
    }
    bool sized = false;
    for (int j = 0; j < n; ++j) {
        const double k = exponent[j];
        if (!std::isfinite(k) || std::fabs(k) <= kNlpUnitsKeptWithin) continue;
        column[j] = std::ldexp(1.0, static_cast<int>(k));
        sized = true;
    }
    return sized;
}

// A row's size at x: its terms', or their first-order size (slope times
// value) where they collapse in a node that is no sum (@MIN( X - T) at 0
// with X = 4). g: the row's gradient at x.
double row_size_at(const Expression& row, const std::vector<double>& x, const std::vector<double>& g,
                   const EvalContext& context) {
    double size = 0.0, first_order = 0.0;
    if (row.term_size(x.data(), size, &context) != KSERR_NONE || !std::isfinite(size)) size = 0.0;
    for (size_t k = 0; k < g.size(); ++k) first_order += std::fabs(g[k] * x[row.columns[k]]);
    return std::isfinite(first_order) ? std::max(size, first_order) : size;
}

// Narrows each column's room (below) to what row i allows it.
void hold_in_row(const ModelStore& s, int i, const Expression& row, const std::vector<double>& g, double row_size,
                 std::vector<double>& room) {
    const double own = kPointFeasibility * std::max({is_infinite(s.row_lower[i]) ? 0.0 : std::fabs(s.row_lower[i]),
                                                    is_infinite(s.row_upper[i]) ? 0.0 : std::fabs(s.row_upper[i]),
                                                    row_size});
    for (size_t k = 0; k < g.size(); ++k)
        if (g[k] != 0.0 && std::isfinite(g[k])) room[row.columns[k]] = std::min(room[row.columns[k]], own / std::fabs(g[k]));
}

// The objective's rounding: each column moved within the rounding of the
// rows that hold it (a share kRoundingShare of its room), at its slopes.
double rounding_of_objective(const std::vector<double>& slope, const std::vector<double>& room) {
    double rounding = 0.0;
    for (size_t j = 0; j < slope.size() && j < room.size(); ++j)
        if (std::isfinite(room[j])) rounding += slope[j] * room[j] * (kRoundingShare / kPointFeasibility);
    return rounding;
}

// Columns a row of squares holds near nothing: X and Y in X ^ 2 + Y ^ 2 <=
// 1E-14 are no larger than 1e-7 whatever their bounds say, and a breach of
// that row is judged beside the size they can have (beside the unit their
// bounds gave them, Y = -1.01E-7 broke it by 2 % and passed as feasible).
// Only rows of squares alone, all of one sign against the side they meet:
// each square is then no larger than that side.
void held_by_squares(const ModelStore& s, const InstructionModel& im, std::vector<double>& magnitude) {
    for (int i = 0; i < s.rows() && i < im.constraints; ++i) {
        if (im.kind(i) != RowAnalysis::Quadratic) continue;
        const RowAnalysis& r = im.parts(i);
        if (!r.linear.empty() || r.quadratic.empty()) continue;
        bool squares = true, positive = true, negative = true;
        for (const auto& [pair, q] : r.quadratic) {
            squares = squares && pair.first == pair.second;
            positive = positive && q > 0.0;
            negative = negative && q < 0.0;
        }
        if (!squares || !(positive || negative)) continue;
        // The side the squares cannot pass, sum |q| x ^ 2 <= side (a row's
        // constant stands on its side, not in its activity).
        const double bound = positive ? s.row_upper[i] : s.row_lower[i];
        if (is_infinite(bound)) continue;
        const double side = positive ? bound : -bound;
        if (!(side > 0.0) || !std::isfinite(side)) continue;
        for (const auto& [pair, q] : r.quadratic) {
            const int j = pair.first;
            if (j < 0 || j >= static_cast<int>(magnitude.size())) continue;
            const double most = std::sqrt(side / std::fabs(q));
            if (most > 0.0 && std::isfinite(most)) magnitude[j] = std::min(magnitude[j], most);
        }
    }
}

}  // namespace

std::vector<double> implied_magnitudes(const ModelStore& s, const InstructionModel& im) {
    std::vector<int> starts(1, 0), indices;
    std::vector<double> values;
    for (int j = 0; j < s.columns(); ++j) {
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (im.kind(s.row_indices[k]) == RowAnalysis::Linear)
                indices.push_back(s.row_indices[k]), values.push_back(s.coefficients[k]);
        starts.push_back(static_cast<int>(indices.size()));
    }
    return implied_magnitudes(s, starts, indices, values);
}

// Ipopt's hair is absolute: it loosens every bound by 1e-8 (at least), ends
// when the rows are met within 1e-4 and the gradient within its tolerance,
// so that X >= 2E-10 loosened to X >= -1E-8 or a row 1E-6 * X >= 2E-6
// broken by 1e-8 buys an objective of any size; at unit size each is a
// share of its own numbers.
Units nlp_units(const ModelStore& s, const EvalContext& context, bool every_column) {
    UnitsChoice choice;
    choice.rows = false;
    choice.objective = false;
    choice.columns_by_own_size = true;
    choice.columns_kept_within = kNlpUnitsKeptWithin;
    choice.rows_sized_after = true;
    const int n = s.columns(), m = s.rows();
    const InstructionModel& im = s.instructions->with_tapes();
    // The linear rows alone tell a column's size: the store holds only the
    // linear part of a nonlinear row (X alone in X ^ 2 + X >= 1E6 is no
    // column of 1E6).
    std::vector<int> starts(1, 0), indices;
    std::vector<double> values;
    for (int j = 0; j < n; ++j) {
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (im.kind(s.row_indices[k]) == RowAnalysis::Linear)
                indices.push_back(s.row_indices[k]), values.push_back(s.coefficients[k]);
        starts.push_back(static_cast<int>(indices.size()));
    }
    Units u = choose_units(m, n, starts.data(), indices.data(), values.data(), s.objective.data(), s.column_lower.data(),
                           s.column_upper.data(), s.row_lower.data(), s.row_upper.data(), choice);
    u.column.resize(n, 1.0);
    // A column in no linear row is sized by its cost only where no row
    // holds it: a nonlinear row tells more of it than its cost (X2 in
    // 1E4 * X2^2 <= 5.7E14 at a cost of 2E11 taken as a column of 2^-37
    // left Ipopt's every run at its iteration limit).
    for (int i = 0; i < m; ++i) {
        if (im.kind(i) == RowAnalysis::Linear) continue;
        for (int j : im.tape(i).columns) {
            if (j < 0 || j >= n || starts[j + 1] > starts[j]) continue;
            const bool bounded = (!is_infinite(s.column_lower[j]) && s.column_lower[j] != 0.0) ||
                                 (!is_infinite(s.column_upper[j]) && s.column_upper[j] != 0.0);
            if (!bounded) u.column[j] = 1.0;
        }
    }
    for (double& c : u.column) c = 1.0 / unit_size_factor(c, kNlpUnitsKeptWithin);
    // A column that its bounds, or its linear rows with them, hold below
    // 2^-6 is brought to unit size however near 1, as a small row is: flows
    // of 4e-4 under a capacity of 400 written as 1E6 * X took 3,054
    // iterations in units of 1 (41 as written). Flows only partly brought
    // left the objective's slopes on the others large, Ipopt scaled it down
    // by them and its absolute tolerance on complementarity then cost the
    // seventh digit. A column its rows hold at 0 keeps its box's size.
    const std::vector<double> reach = implied_magnitudes(s, starts, indices, values);
    for (int j = 0; j < n; ++j) {
        if (u.column[j] != 1.0) continue;
        const bool boxed = !is_infinite(s.column_lower[j]) && !is_infinite(s.column_upper[j]);
        double largest = boxed ? std::max(std::fabs(s.column_lower[j]), std::fabs(s.column_upper[j])) : HUGE_VAL;
        if (reach[j] > 0.0) largest = std::min(largest, reach[j]);
        if (largest > 0.0 && largest < std::exp2(-kNlpSmallExponent))
            u.column[j] = 1.0 / unit_size_factor(largest, 0.0);
    }
    // A column that neither a bound nor a linear row tells the size of is
    // measured in the units its nonlinear expressions write it in, where
    // they all agree on small ones: Y only in 1E6 * Y + 1E-8 is a column of
    // millionths, and from the solver's start a unit away its pole is out
    // of sight. Never in larger units: the solver's hair on its bound
    // grows with them (Y in 1E-6 * Y + 1E-8 taken in millions reached its
    // pole at -0.01).
    std::vector<double> lo, hi;
    expression_coefficients(im, n, lo, hi);
    for (int j = 0; j < n; ++j) {
        const bool bounded = (!is_infinite(s.column_lower[j]) && s.column_lower[j] != 0.0) ||
                             (!is_infinite(s.column_upper[j]) && s.column_upper[j] != 0.0);
        if (bounded || starts[j + 1] > starts[j] || !(lo[j] <= hi[j]) || hi[j] - lo[j] > kNlpUnitsKeptWithin ||
            (lo[j] + hi[j]) / 2 <= kNlpUnitsKeptWithin)
            continue;
        u.column[j] = 1.0 / unit_size_factor(std::exp2(-(lo[j] + hi[j]) / 2), kNlpUnitsKeptWithin);
    }
    // Their linear rows' other columns that nothing else sizes follow them
    // (Y in Y >= X beside X ^ 2 = 4E12 is a column of 2 ^ 21 as X is:
    // taken at unit size, Ipopt ended it at 1.9E-6 off its bound of 0).
    if (sized_by_nonlinear_sides(s, im, context, starts, reach, u.column))
        units_from_row_mates(s, starts, indices, values, u.column);
    if (every_column) {
        // Every column by its own size, however near 1: the caller brings
        // each row to its size in these units after (X in X + Y + Z <= 3E4
        // is a column of 3e4 as much as if it stood alone).
        const std::vector<double> own =
            own_size_exponents(n, starts.data(), indices.data(), values.data(), s.column_lower.data(),
                               s.column_upper.data(), s.row_lower.data(), s.row_upper.data());
        // No larger than the rows and bounds together let it be: a limit
        // that never binds sizes nothing.
        for (int j = 0; j < n; ++j) {
            if (!std::isfinite(own[j])) continue;
            double e = own[j];
            if (reach[j] > 0.0 && std::isfinite(reach[j])) e = std::min(e, std::log2(reach[j]));
            u.column[j] = 1.0 / unit_size_factor(std::exp2(e), 0.0);
        }
        units_from_row_mates(s, starts, indices, values, u.column);
    }
    u.row.assign(m, 1.0);
    // An objective written through a nonlinear defining row (MIN = F; F =
    // 1E-8 * (...);) takes its units from that row's other terms: F is
    // measured in them, and the row and the objective follow below (in F's
    // units of 1 Ipopt met the row within its hair of 1e-8, a whole share of
    // the objective, and ended at F = 0).
    std::vector<bool> nonlinear(m);
    for (int i = 0; i < m; ++i) nonlinear[i] = im.kind(i) != RowAnalysis::Linear;
    const ObjectiveDefinition definition =
        im.kind(-1) == RowAnalysis::Linear ? objective_definition(s, &nonlinear) : ObjectiveDefinition{};
    const bool defined_nonlinear = definition.column >= 0 && nonlinear[definition.row];
    // Rows and the objective are measured at two points fixed by the model
    // (the same units for every start of a multistart search): where each
    // column is 0 and where each is at its unit, moved inside its bounds.
    // Where the two disagree, the factor nearer 1 holds: a slope may grow
    // far from either (@EXP( X1 + ... + X450) is 1 at the first point and
    // 1E195 at the second, and its optimum is near the first).
    std::vector<double> origin(n, 0.0), unit(n, 0.0), g;
    for (int j = 0; j < n; ++j) {
        unit[j] = u.column[j];
        for (double* v : {&origin[j], &unit[j]}) {
            if (!is_infinite(s.column_upper[j])) *v = std::min(*v, s.column_upper[j]);
            if (!is_infinite(s.column_lower[j])) *v = std::max(*v, s.column_lower[j]);
        }
    }
    // The size of a row or the objective at x: its largest slope times
    // the unit of its column. Not its constant, nor its value: a row
    // X ^ 2 <= 1E14 is held as tightly as the solver can, and an objective
    // 1E10 + X keeps the slope Ipopt's tolerance on the gradient sees.
    // smallest: the smallest slope that is not 0.
    auto size_of = [&](const std::vector<double>& x, int row, double* smallest = nullptr,
                       const std::vector<double>* magnitude = nullptr) {
        double v = 0.0, largest = 0.0, least = HUGE_VAL;
        const Expression& e = im.tape(row);
        if (e.gradient(x.data(), v, g, &context) != KSERR_NONE) return 0.0;
        for (size_t k = 0; k < g.size(); ++k) {
            const double slope = std::fabs(g[k]) * (magnitude != nullptr ? *magnitude : u.column)[e.columns[k]];
            largest = std::max(largest, slope);
            if (slope > 0.0) least = std::min(least, slope);
        }
        if (smallest != nullptr) *smallest = std::isfinite(least) ? least : 0.0;
        return std::isfinite(largest) ? largest : 0.0;
    };
    auto nearer_one = [](double a, double b) {
        if ((a > 1.0) != (b > 1.0) || a == 1.0 || b == 1.0) return 1.0;
        return a > 1.0 ? std::min(a, b) : std::max(a, b);
    };
    if (defined_nonlinear) {
        const int f = definition.column;
        // The largest slope of the row's other columns, times their units,
        // over the slope of the objective's column: the size of the
        // objective at x (0 where the slopes tell none).
        auto defined_size = [&](const std::vector<double>& x) {
            double v = 0.0, own = 0.0, largest = 0.0;
            const Expression& e = im.tape(definition.row);
            if (e.gradient(x.data(), v, g, &context) != KSERR_NONE) return 0.0;
            for (size_t k = 0; k < g.size(); ++k) {
                if (e.columns[k] == f) own = std::fabs(g[k]);
                else largest = std::max(largest, std::fabs(g[k]) * u.column[e.columns[k]]);
            }
            return own > 0.0 && std::isfinite(largest) ? largest / own : 0.0;
        };
        const double at_origin = defined_size(origin), at_unit = defined_size(unit);
        // A small objective is brought up to unit size however near 1, as
        // a small row is (ipopt_units): Ipopt's tolerance on the gradient
        // is absolute, and an objective of slopes 0.016 and a value of
        // 1E-4 ended 2e-8 off stationary, short of the optimum its twins
        // in ones and in millionths reach. A large one keeps its units
        // within the kept span.
        auto defined_factor = [](double size) {
            const double factor = unit_size_factor(size, 0.0);
            return factor > 1.0 ? factor : unit_size_factor(size, kNlpUnitsKeptWithin);
        };
        const double factor = at_origin == 0.0 ? defined_factor(at_unit)
                              : at_unit == 0.0 ? defined_factor(at_origin)
                                               : nearer_one(defined_factor(at_origin), defined_factor(at_unit));
        u.column[f] = 1.0 / factor;
        unit[f] = std::clamp(u.column[f], is_infinite(s.column_lower[f]) ? -HUGE_VAL : s.column_lower[f],
                             is_infinite(s.column_upper[f]) ? HUGE_VAL : s.column_upper[f]);
    }
    // Each row at its own size, however near 1: the check judges a breach
    // beside it (the solver is given only the small rows, ipopt_units).
    auto row_factor = [](double size) { return unit_size_factor(size, 0.0); };
    // A slope of 0 at one point tells nothing of the row's size (X ^ 2 at 0).
    for (int i = 0; i < m; ++i) {
        const double at_origin = size_of(origin, i), at_unit = size_of(unit, i);
        u.row[i] = at_origin == 0.0 ? row_factor(at_unit)
                   : at_unit == 0.0 ? row_factor(at_origin)
                                    : nearer_one(row_factor(at_origin), row_factor(at_unit));
    }
    // The same sizes with each column no larger than its bounds, linear
    // rows and rows of squares let it be: the floor a breach is judged
    // against. A column of
    // unit size where its rows hold it to 4e-4 (a flow written as 1E6 * X
    // under a capacity of 400) made a pooling row of terms 250 a row of
    // 2e6, and a point breaking it by 1.6 passed as feasible.
    {
        std::vector<double> magnitude = u.column, at_reach(n, 0.0);
        for (int j = 0; j < n; ++j)
            if (reach[j] > 0.0 && std::isfinite(reach[j])) magnitude[j] = std::min(magnitude[j], reach[j]);
        held_by_squares(s, im, magnitude);
        for (int j = 0; j < n; ++j) {
            at_reach[j] = magnitude[j];
            if (!is_infinite(s.column_upper[j])) at_reach[j] = std::min(at_reach[j], s.column_upper[j]);
            if (!is_infinite(s.column_lower[j])) at_reach[j] = std::max(at_reach[j], s.column_lower[j]);
        }
        u.row_size.assign(m, 0.0);
        for (int i = 0; i < m; ++i) {
            const double at_origin = size_of(origin, i, nullptr, &magnitude),
                         at_unit = size_of(at_reach, i, nullptr, &magnitude);
            const double factor = at_origin == 0.0 ? row_factor(at_unit)
                                  : at_unit == 0.0 ? row_factor(at_origin)
                                                   : nearer_one(row_factor(at_origin), row_factor(at_unit));
            u.row_size[i] = 1.0 / factor;
        }
    }
    // An objective is brought down only as far as its smallest slope stays
    // at unit size: brought down further, a smaller term would hide below
    // Ipopt's tolerance on the gradient (@EXP( X) beside Y >= 1E10).
    // Mirrored, an objective whose smallest slope lies as far below unit
    // size is brought up until that slope is at unit size, as far as its
    // largest stays within twice the kept span: the same objective in
    // millionths then gets the units of its twin in ones (taken at its own
    // size, the solver's absolute tolerances on complementarity ended it
    // 0.17 % above the optimum).
    auto objective_at = [&](const std::vector<double>& x, bool& told) {
        double smallest = 0.0;
        const double largest = size_of(x, -1, &smallest);
        told = largest > 0.0;
        const double factor = unit_size_factor(largest, kNlpUnitsKeptWithin);
        if (factor < 1.0) return std::max(factor, std::min(1.0, unit_size_factor(smallest, 0.0)));
        // A small objective is brought up to unit size however near 1, as a
        // defined one is: in thousandths, Ipopt's absolute tolerance on the
        // gradient stopped short of the optimum its twin in ones reaches, and
        // every run was made again rescaled.
        const double up = std::max(1.0, unit_size_factor(largest, 0.0));
        if (unit_size_factor(smallest, kNlpUnitsKeptWithin) <= 1.0) return std::max(factor, up);
        const double ceiling = std::exp2(2 * kNlpUnitsKeptWithin);
        return std::max(factor, std::min(unit_size_factor(smallest, 0.0), unit_size_factor(largest / ceiling, 0.0)));
    };
    // As for a row, a slope of 0 at one point tells nothing of the
    // objective's size (1E-8 * X ^ 2 at 0 kept its units of 1, and Ipopt's
    // absolute tolerance on the gradient ended it at X = 1.4e-3).
    bool told_at_origin = false, told_at_unit = false;
    const double at_origin = objective_at(origin, told_at_origin), at_unit = objective_at(unit, told_at_unit);
    u.objective = !told_at_origin ? at_unit : !told_at_unit ? at_origin : nearer_one(at_origin, at_unit);
    // An objective defined in a column of small units is that column
    // brought up to unit size, as the column is.
    if (defined_nonlinear && u.column[definition.column] < 1.0)
        u.objective = std::max(u.objective, 1.0 / u.column[definition.column]);
    return u;
}

Units feasibility_units(const ModelStore& s, const EvalContext& context) {
    Units u = nlp_units(s, context);
    for (double& r : u.row) r = std::max(r, 1.0);
    for (double& c : u.column) c = std::min(c, 1.0);
    return u;
}

namespace {

// The numbers a row adds as terms of its own, outside any other operation
// (-1E-6 in ( X - 3) ^ 2 + ( Y - 1E7) ^ 2 - 1E-6, where the row's constant,
// its value at 0, is 1E14).
double numbers_as_terms(const Expression& e) {
    if (e.nodes.empty()) return 0.0;
    double sum = 0.0;
    std::vector<std::pair<int, double>> open{{static_cast<int>(e.nodes.size()) - 1, 1.0}};
    while (!open.empty()) {
        const auto [k, sign] = open.back();
        open.pop_back();
        const Expression::Node& node = e.nodes[k];
        const int* args = e.args.data() + node.first_arg;
        if (node.opcode == KSOP_PUSHNUM) sum += sign * node.value;
        else if (node.opcode == KSOP_PLUS || node.opcode == KSOP_SUM)
            for (int a = 0; a < node.arg_count; ++a) open.push_back({args[a], sign});
        else if (node.opcode == KSOP_MINUS && node.arg_count == 2)
            open.push_back({args[0], sign}), open.push_back({args[1], -sign});
        else if (node.opcode == KSOP_NEGATE && node.arg_count == 1)
            open.push_back({args[0], -sign});
    }
    return sum;
}

// The number a row's whole expression is multiplied by (1E-8 in
// 1E-8 * (( X - 3) ^ 2 + ( Y - 1E7) ^ 2) - 1E-14): the units the row is
// written in.
double written_factor(const Expression& e) {
    double factor = 1.0;
    int k = static_cast<int>(e.nodes.size()) - 1;
    while (k >= 0) {
        const Expression::Node& node = e.nodes[k];
        const int* args = e.args.data() + node.first_arg;
        auto number = [&](int a) { return e.nodes[args[a]].opcode == KSOP_PUSHNUM; };
        if (node.opcode == KSOP_NEGATE && node.arg_count == 1) {
            k = args[0];
        } else if ((node.opcode == KSOP_PLUS || node.opcode == KSOP_MINUS) && node.arg_count == 2 &&
                   number(0) != number(1)) {
            k = args[number(0) ? 1 : 0];  // the side beside the terms
        } else if (node.opcode == KSOP_MULTIPLY && node.arg_count == 2 && number(0) != number(1)) {
            factor *= std::fabs(e.nodes[args[number(0) ? 0 : 1]].value);
            k = args[number(0) ? 1 : 0];
        } else if (node.opcode == KSOP_DIVIDE && node.arg_count == 2 && !number(0) && number(1)) {
            factor /= std::fabs(e.nodes[args[1]].value);
            k = args[0];
        } else {
            break;
        }
    }
    return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

}  // namespace

double side_size(const InstructionModel& im, int row, double bound) {
    const double stored = std::fabs(bound);
    if (row < 0 || row >= im.constraints || im.constant(row) == 0.0) return stored;
    const double written = std::fabs(bound + im.constant(row) - numbers_as_terms(im.tape(row)));
    return std::isfinite(written) ? std::min(stored, written) : stored;
}

namespace {

// What the arithmetic leaves of a row's comparison with its bound: the
// rounding of its constants, a few units in the last place of the largest.
double constants_rounding(const InstructionModel& im, int row, double bound) {
    const double constant = row >= 0 && row < im.constraints ? im.constant(row) : 0.0;
    return 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(bound), std::fabs(constant));
}

// A nonlinear row whose stored side is mostly its own constants: the side as
// written is under a thousandth of it.
bool side_cancels(const InstructionModel& im, int row, double bound) {
    return row >= 0 && row < im.constraints && im.kind(row) != RowAnalysis::Linear && im.constant(row) != 0.0 &&
           side_size(im, row, bound) < std::fabs(bound) * std::exp2(-10);
}

// The floor a row's breach is judged against (relative_violation): its unit,
// no larger than its size in the model's numbers; for a row whose side its
// constants cancel, no larger than the units it is written in either: its
// slopes there are its constants' (( X - 3) ^ 2 + ( Y - 1E7) ^ 2 <= 1E-6
// has slopes of 2E7 at 0, and a breach of 170 passed beside them).
double row_floor(const InstructionModel* im, const Units* units, int i, double bound) {
    double floor = row_unit(units, i);
    if (units != nullptr && i < static_cast<int>(units->row_size.size()) && units->row_size[i] > 0.0)
        floor = std::min(floor, units->row_size[i]);
    if (im != nullptr && side_cancels(*im, i, bound)) floor = std::min(floor, written_factor(im->tape(i)));
    return floor;
}

}  // namespace

int row_past_arithmetic(const ModelStore& s, const std::vector<double>& x, const EvalContext* context) {
    if (s.instructions == nullptr || (!x.empty() && static_cast<int>(x.size()) != s.columns())) return -1;
    const InstructionModel& im = s.instructions->with_tapes();
    std::unique_ptr<Units> units;
    for (int i = 0; i < s.rows() && i < im.constraints; ++i) {
        if (im.kind(i) == RowAnalysis::Linear || im.constant(i) == 0.0) continue;
        double terms = 0.0;
        if (!x.empty() && (im.tape(i).term_size(x.data(), terms, context) != KSERR_NONE || !std::isfinite(terms)))
            continue;
        for (double b : {s.row_lower[i], s.row_upper[i]}) {
            if (is_infinite(b) || !side_cancels(im, i, b)) continue;
            const double rounding = constants_rounding(im, i, b);
            if (!(rounding > kArithmeticShare * std::max(side_size(im, i, b), terms))) continue;
            // Nor below the row's floor: ( X - 1) * ( Y - 2) <= 0 has no room
            // and constants of 2, and holds to their rounding.
            if (units == nullptr)
                units = std::make_unique<Units>(nlp_units(s, context != nullptr ? *context : EvalContext{}));
            if (rounding > kArithmeticShare * row_floor(&im, units.get(), i, b)) return i;
        }
    }
    return -1;
}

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
        // The floor is never above the row's size in the model's numbers.
        // A row is judged beside the side its terms meet, never finer than
        // the arithmetic holds its constants.
        const double bound = below ? lower : upper;
        const double side = im != nullptr ? std::max(side_size(*im, i, bound),
                                                     constants_rounding(*im, i, bound) / kPointFeasibility)
                                          : std::fabs(bound);
        const double floor = row_floor(im, units, i, bound);
        const double scale = std::max({own_scale && sized ? 0.0 : floor, side, terms});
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

double objective_rounding(const ModelStore& s, const EvalContext& context, const std::vector<double>& x) {
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    if (static_cast<int>(x.size()) != n) return 0.0;
    std::vector<double> slope(n, 0.0), room(n, std::numeric_limits<double>::infinity()), g;
    double value = 0.0;
    const Expression& f = im.tape(-1);
    if (f.gradient(x.data(), value, g, &context) != KSERR_NONE) return 0.0;
    for (size_t k = 0; k < g.size(); ++k) slope[f.columns[k]] += std::fabs(g[k]);
    for (int i = 0; i < im.constraints && i < s.rows(); ++i) {
        const Expression& row = im.tape(i);
        if (row.gradient(x.data(), value, g, &context) != KSERR_NONE || !std::isfinite(value)) continue;
        hold_in_row(s, i, row, g, row_size_at(row, x, g, context), room);
    }
    const double rounding = rounding_of_objective(slope, room);
    return std::isfinite(rounding) ? rounding : 0.0;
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
    // Not the start's: a start far away let a point pass whose reduced
    // costs were of the size of their terms. An objective of nothing at x
    // has no scale of its own and is taken at unit size; a column inside
    // its bounds is also judged beside its own terms (below).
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
    double at_x = 0.0, first_order = 0.0;
    for (size_t k = 0; k < g.size(); ++k) first_order += std::fabs(g[k] * x[f.columns[k]]);
    double objective_scale = std::max(size_at(x, at_x), std::isfinite(first_order) ? first_order : 0.0);
    if (!(objective_scale > 0.0)) objective_scale = 1.0;
    const std::vector<double> objective_slope = terms;  // (the rows add theirs below)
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
        const double row_size = row_size_at(row, x, g, context);
        hold_in_row(s, i, row, g, row_size, row_room);
        for (size_t k = 0; k < g.size(); ++k)
            if (g[k] != 0.0 && std::isfinite(g[k])) {
                const int c = row.columns[k];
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
    // The objective is known no closer than the rounding of the rows that
    // hold its columns: one of 1e-90 at its optimum of 0 (@ABS( 262144 +
    // 2 * X2) through its epigraph, beside X1 ^ 2 at X1 = 1e-43) is nothing,
    // and a point optimal by every row was judged beside it.
    const double rounding = rounding_of_objective(objective_slope, row_room);
    if (std::isfinite(rounding)) objective_scale = std::max(objective_scale, rounding);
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
        // Moved by its magnitude, the column changes the objective by as
        // much beside the objective's size, or the Lagrangian's terms in it
        // beside their own (an objective of 0 at Y = 3 in @SMAX( Y - 3,
        // 3 - Y), whose two rows' multipliers of 0.5 cancel to 1e-9 there).
        if (inside && std::fabs(reduced[j]) > kRoundingShare * terms[j] &&
            std::fabs(reduced[j]) * std::fabs(x[j]) >
                kPointComplementarity * std::max(objective_scale, terms[j] * std::fabs(x[j])))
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
