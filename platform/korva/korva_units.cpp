// The units a solver sees: the choice of the scale factors (powers of 2),
// scaling a store or a CLP model by them, and mapping an answer back.
#include "korva_units.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <coin/ClpQuadraticObjective.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_model_store.h"

namespace korva {

namespace {

// A factor of 1 where the Units hold none (an empty vector).
double factor_of(const std::vector<double>& f, int k) {
    return k < static_cast<int>(f.size()) ? f[k] : 1.0;
}

bool none(double v) { return is_infinite(v) || std::fabs(v) >= COIN_DBL_MAX; }

// Numbers the scaled model may hold: below this the solvers take them as
// numbers (kLargestSolverNumber), with room to spare.
constexpr double kLargestScaled = 1e19;
// Passes of the geometric balancing; each halves the spread of the exponents
// or better on ordinary matrices.
constexpr int kBalancingPasses = 12;
// Exponents stay within this (2^60 is about 1e18).
constexpr double kLargestExponent = 60.0;

double log2_of(double v) { return std::log2(std::fabs(v)); }

// Visits the entries (row, value) of column j.
using ColumnEntries = std::function<void(int j, const std::function<void(int, double)>&)>;

// With UnitsChoice::objective_by_middle_cost, no cost goes beyond 2 to this
// power (the simplex's reduced costs are judged within 1e-7 absolute).
constexpr double kLargestCostExponent = 24.0;

// Columns whose own size lies within 2^12 of 1 keep their units.
constexpr double kNearUnitExponent = 12.0;

// The simplex's absolute tolerance on reduced costs, and the share of the
// objective's largest term that it may leave unseen over a column's range
// (UnitsChoice::columns_by_seen_cost). At a millionth, dsbmip's two columns
// with costs of 1e-5 on values of 4.8e5 were brought to unit size and its
// search left the cbc program's tree.
constexpr double kReducedCostTolerance = 1e-7;
constexpr double kUnseenCostShare = 1e-5;

// The exponents of |b_i / a_ij| over column j's rows' nonzero finite
// bounds b_i that tell the size of its values: what the rows need of them
// (the bound nearer 0 of a row that keeps its activity off 0: a demand, an
// equality of nonzero right-hand side) and what they limit them to (every
// other bound), a limit only within 2^12 of the largest need (of the
// smallest limit where nothing is needed): one beyond never binds. A stock
// limit of 1e12 beside demands of 100 took the stocks for columns of 1e7,
// whose costs then set the integer search's objective unit and hid the
// setup costs; Y in K * X + Y <= 4 * K, Y <= 1 was taken for a column of 4K,
// and the linear solve shifted every value below its tolerances.
std::vector<double> told_size_exponents(const ColumnEntries& entries, int j, const double* row_lower,
                                        const double* row_upper) {
    std::vector<double> needs, limits;
    entries(j, [&](int i, double a) {
        if (a == 0.0 || !std::isfinite(a)) return;
        const double lower = row_lower[i], upper = row_upper[i];
        const double needed = !none(lower) && lower > 0.0 ? lower : !none(upper) && upper < 0.0 ? upper : 0.0;
        for (double b : {lower, upper})
            if (!none(b) && b != 0.0) (b == needed ? needs : limits).push_back(log2_of(b) - log2_of(a));
    });
    if (limits.empty()) return needs;
    const double reach = (needs.empty() ? *std::min_element(limits.begin(), limits.end())
                                        : *std::max_element(needs.begin(), needs.end())) +
                         kNearUnitExponent;
    for (double e : limits)
        if (e <= reach) needs.push_back(e);
    return needs;
}

// The row bounds that can bind, for telling the columns' sizes: a bound
// that the row's activity cannot reach within its columns' bounds (1E12 * X
// + Y >= -5 with X >= 0 and Y of 0..1) is none. Taken for a limit, it made
// X a column of 5e-12, whose cost then lay below the simplex's tolerance:
// an unbounded model ended "optimal" with X at 0.
void binding_row_bounds(int rows, int columns, const ColumnEntries& entries, const double* column_lower,
                        const double* column_upper, const double* row_lower, const double* row_upper,
                        std::vector<double>& lower, std::vector<double>& upper) {
    // The least and greatest activity over the columns' bounds.
    std::vector<double> least(rows, 0.0), greatest(rows, 0.0);
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a)) return;
            const double l = none(column_lower[j]) ? -HUGE_VAL : column_lower[j];
            const double u = none(column_upper[j]) ? HUGE_VAL : column_upper[j];
            least[i] += a > 0.0 ? a * l : a * u;
            greatest[i] += a > 0.0 ? a * u : a * l;
        });
    lower.assign(row_lower, row_lower + rows);
    upper.assign(row_upper, row_upper + rows);
    for (int i = 0; i < rows; ++i) {
        if (!none(lower[i]) && least[i] >= lower[i]) lower[i] = -HUGE_VAL;
        if (!none(upper[i]) && greatest[i] <= upper[i]) upper[i] = HUGE_VAL;
    }
}

// The exponent of column j's size, the size its values have: the smaller
// of its largest finite bound and the middle of the exponents its rows tell
// (told_size_exponents; a bound of 1e10 that stands for none does not count
// where its rows say less), either alone when the other is missing; NaN
// when nothing tells it. Its coefficients tell nothing alone (they hold the
// rows' units too).
double size_exponent(const ColumnEntries& entries, int j, double lower, double upper, const double* row_lower,
                     const double* row_upper) {
    const std::vector<double> told = told_size_exponents(entries, j, row_lower, row_upper);
    double bound = 0.0;
    for (double b : {lower, upper})
        if (!none(b)) bound = std::max(bound, std::fabs(b));
    double e = std::nan("");
    if (!told.empty()) {
        const auto [lo, hi] = std::minmax_element(told.begin(), told.end());
        e = (*lo + *hi) / 2;
    }
    if (bound > 0.0) e = std::isnan(e) ? log2_of(bound) : std::min(log2_of(bound), e);
    // No smaller than the least value the column takes off 0 (a
    // semicontinuous W "0 or from 2" in rows x - 1e11 W <= 5 is about 2:
    // measured by its rows, its range began at 1e9).
    const double least = lower > 0.0 && !none(lower) ? lower : upper < 0.0 && !none(upper) ? -upper : 0.0;
    if (least > 0.0 && !(e >= log2_of(least))) e = log2_of(least);
    return e;
}

// The column bounds that rows of one column each add (4 W <= 0 is W <= 0),
// into lower and upper (UnitsChoice::bounds_never_reached). The bounds may
// cross: the sizes take them as numbers, and the search finds the model
// infeasible.
void bounds_of_lone_rows(int rows, int columns, const ColumnEntries& entries, const double* row_lower,
                         const double* row_upper, std::vector<double>& lower, std::vector<double>& upper) {
    std::vector<int> count(rows, 0), only(rows, -1);
    std::vector<double> coefficient(rows, 0.0);
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a)) return;
            ++count[i], only[i] = j, coefficient[i] = a;
        });
    for (int i = 0; i < rows; ++i) {
        if (count[i] != 1) continue;
        const int j = only[i];
        const double a = coefficient[i];
        for (const auto& [b, at_least] : {std::pair{row_lower[i], true}, std::pair{row_upper[i], false}}) {
            if (none(b)) continue;
            const double v = b / a;
            if (at_least == (a > 0.0)) lower[j] = none(lower[j]) ? v : std::max(lower[j], v);
            else upper[j] = none(upper[j]) ? v : std::min(upper[j], v);
        }
    }
}

// The sizes of the columns whose upper bound (of 0 or more) never binds
// (UnitsChoice::bounds_never_reached): a cost that pushes the column down,
// and rows that only loosen as it grows (their bounds that can bind,
// `told_lower` and `told_upper`). Such a column takes no more than its
// rows need of it: in each, its other terms and bound over its
// coefficient (their sizes as `first` tells them). Where a row holds a
// column of unknown size, or the column is in no row, its size stays.
// No smaller than the least value the column takes off 0.
void sizes_of_columns_held_down(int rows, int columns, const ColumnEntries& entries, const double* objective,
                                int sense, const double* column_lower, const double* column_upper,
                                const double* told_lower, const double* told_upper, const std::vector<double>& first,
                                std::vector<double>& size) {
    // Each row's largest term (NaN where a column of unknown size is in it)
    // and the column of that term, with the largest of the others.
    std::vector<double> top(rows, -HUGE_VAL), second(rows, -HUGE_VAL);
    std::vector<int> top_column(rows, -1);
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a) || std::isnan(top[i])) return;
            if (std::isnan(first[j])) {
                top[i] = NAN;
                return;
            }
            const double e = log2_of(a) + first[j];
            if (e > top[i]) second[i] = top[i], top[i] = e, top_column[i] = j;
            else second[i] = std::max(second[i], e);
        });
    for (int j = 0; j < columns; ++j) {
        const double c = sense * objective[j];
        if (!(c > 0.0) || !std::isfinite(c) || none(column_upper[j]) || column_upper[j] < 0.0 ||
            (!none(column_lower[j]) && column_lower[j] < 0.0) || !std::isfinite(size[j]))
            continue;
        bool held = true, any = false;
        double need = -HUGE_VAL;
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a) || !held) return;
            any = true;
            // Growing, the column must not press on a bound that can bind.
            if ((a > 0.0 && !none(told_upper[i])) || (a < 0.0 && !none(told_lower[i])) || std::isnan(top[i])) {
                held = false;
                return;
            }
            const double b = a > 0.0 ? told_lower[i] : told_upper[i];
            if (none(b)) return;  // the row needs nothing of it
            double others = top_column[i] == j ? second[i] : top[i];
            if (b != 0.0) others = std::max(others, log2_of(b));
            if (others > -HUGE_VAL) need = std::max(need, others - log2_of(a));
        });
        if (!held || !any) continue;
        double e = std::min(size[j], need);
        const double least = !none(column_lower[j]) ? column_lower[j] : 0.0;
        if (least > 0.0) e = std::max(e, log2_of(least));
        if (std::isfinite(e)) size[j] = e;
    }
}

// The exponents of the columns' sizes as size_exponent tells them (NaN
// where nothing does), an integer column's at least 0 (its step; 0 where
// nothing tells more).
std::vector<double> column_size_exponents(int columns, const ColumnEntries& entries, const double* column_lower,
                                          const double* column_upper, const double* row_lower,
                                          const double* row_upper, const std::vector<char>* column_types) {
    std::vector<double> size(columns);
    for (int j = 0; j < columns; ++j) {
        size[j] = size_exponent(entries, j, column_lower[j], column_upper[j], row_lower, row_upper);
        const bool integer = column_types != nullptr && j < static_cast<int>(column_types->size()) &&
                             ((*column_types)[j] == 'I' || (*column_types)[j] == 'B');
        if (integer) size[j] = std::isfinite(size[j]) ? std::max(size[j], 0.0) : 0.0;
    }
    return size;
}

// An objective written through a defining row (MIN = F; F = 3 * X + 5 * Y;):
// its one cost on a column that a single equality row holds beside other
// columns (or beside a nonlinear part, `beyond`: rows that hold more than
// their entries). {-1, -1} otherwise.
ObjectiveDefinition find_definition(int rows, int columns, const ColumnEntries& entries, const double* objective,
                                    const double* row_lower, const double* row_upper,
                                    const std::vector<bool>* beyond = nullptr) {
    int column = -1;
    for (int j = 0; j < columns; ++j) {
        if (objective[j] == 0.0) continue;
        if (column >= 0 || !std::isfinite(objective[j])) return {};
        column = j;
    }
    if (column < 0) return {};
    std::vector<int> count(rows, 0);
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) { count[i] += a != 0.0 && std::isfinite(a) ? 1 : 0; });
    int row = -1;
    entries(column, [&](int i, double a) {
        if (a == 0.0 || !std::isfinite(a) || none(row_lower[i]) || row_lower[i] != row_upper[i]) return;
        const bool others = count[i] > 1 || (beyond != nullptr && i < static_cast<int>(beyond->size()) && (*beyond)[i]);
        if (others) row = row == -1 ? i : -2;
    });
    return row >= 0 ? ObjectiveDefinition{column, row} : ObjectiveDefinition{};
}

// The exponent of the size of the objective a defining row d tells: its
// largest other term (a coefficient times its column's size, where known,
// else at its units) or its right-hand side, over the objective column's
// coefficient; NaN where nothing does.
double defined_size_exponent(int columns, const ColumnEntries& entries, const ObjectiveDefinition& d,
                             const std::vector<double>& size, const double* row_lower) {
    double own = NAN, largest = -HUGE_VAL;
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) {
            if (i != d.row || a == 0.0 || !std::isfinite(a)) return;
            if (j == d.column) own = log2_of(a);
            else largest = std::max(largest, log2_of(a) + (std::isfinite(size[j]) ? size[j] : 0.0));
        });
    if (row_lower[d.row] != 0.0) largest = std::max(largest, log2_of(row_lower[d.row]));
    return largest > -HUGE_VAL ? largest - own : NAN;
}

// The exponent of the objective's unit that the other terms of its defining
// row d tell, in units of its column (the costs they would have written
// out, c a_k / a, times their columns' factors 2^g): their middle with
// UnitsChoice::objective_by_middle_cost, else their largest (times their
// size where it is below their factor, with objective_by_terms); NaN where
// the row holds no other column.
double defined_objective_exponent(int columns, const ColumnEntries& entries, const ObjectiveDefinition& d,
                                  const UnitsChoice& choice, const std::vector<double>& size,
                                  const std::vector<double>& g) {
    double own = NAN;
    std::vector<double> e;
    for (int j = 0; j < columns; ++j)
        entries(j, [&](int i, double a) {
            if (i != d.row || a == 0.0 || !std::isfinite(a)) return;
            if (j == d.column) {
                own = log2_of(a);
                return;
            }
            const double below = choice.objective_by_terms && std::isfinite(size[j]) ? std::min(0.0, size[j] - g[j]) : 0.0;
            e.push_back(log2_of(a) + g[j] + below);
        });
    if (e.empty() || !std::isfinite(own)) return NAN;
    if (choice.objective_by_middle_cost) {
        std::nth_element(e.begin(), e.begin() + e.size() / 2, e.end());
        return e[e.size() / 2] - own;
    }
    return *std::max_element(e.begin(), e.end()) - own;
}

// A term of a row may grow to 2^this at most when its row is scaled (the
// solvers take 1e16 beside 1 in a big-M row, as such a model written so).
constexpr double kLargestRowTerm = 56.0;

// Rows by their smallest term (UnitsChoice::rows_by_smallest_term): r
// receives the exponents. A term is a coefficient times its column's size
// (size_exponent; an integer column's at least 1, its step); each row is
// multiplied by the power of 2 that brings its smallest term into [1, 2),
// unless that takes its largest beyond 2^kLargestRowTerm. So a violation
// the solver lets pass is small beside every term, in whatever units the
// row is written: a big-M row x - 1e12 y <= 0 holds x to its own size, and
// a row of millionths is judged as it would be in units of one. Columns of
// unknown size (no bound, no right-hand side) count for the largest term
// only, at their units; a row with no other keeps its units.
void rows_by_smallest_term(int rows, int columns, const ColumnEntries& entries, const std::vector<double>& size,
                           const UnitsChoice& choice, std::vector<double>& r) {
    std::vector<double> lo(rows, HUGE_VAL), hi(rows, -HUGE_VAL);
    for (int j = 0; j < columns; ++j) {
        // A column of unknown size counts at its units for the largest.
        const bool known = std::isfinite(size[j]);
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a)) return;
            if (known) lo[i] = std::min(lo[i], log2_of(a) + size[j]);
            hi[i] = std::max(hi[i], log2_of(a) + (known ? size[j] : 0.0));
        });
    }
    for (int i = 0; i < rows; ++i) {
        if (!(lo[i] <= hi[i])) continue;
        const double largest_allowed = kLargestRowTerm - std::ceil(hi[i]);
        const double smallest = std::floor(lo[i]);
        const bool kept = smallest >= -choice.rows_kept_down_to && smallest < choice.rows_kept_up_to;
        const double e = kept ? 0.0 : -smallest;
        r[i] = std::min(e, largest_allowed);
    }
}

// Columns by their own size (UnitsChoice::columns_by_own_size), in rows
// scaled by the exponents r: g receives the exponents. A column keeps its
// units where its coefficients would end further from 1 than they are (a
// row X <= 1e-12 that keeps its units holds its size in the row, not in the
// column).
void own_sizes(int rows, int columns, const ColumnEntries& entries, const std::vector<double>& size,
               const UnitsChoice& choice, const std::vector<bool>& scalable, const std::vector<double>& r,
               std::vector<double>& g) {
    // The middle exponent of column j's coefficients, in rows scaled by r
    // with the column scaled by 2^e.
    auto middle = [&](int j, bool scaled, double e) {
        double l = HUGE_VAL, h = -HUGE_VAL;
        entries(j, [&](int i, double a) {
            if (a == 0.0 || !std::isfinite(a)) return;
            const double v = log2_of(a) + (scaled ? r[i] + e : 0.0);
            l = std::min(l, v), h = std::max(h, v);
        });
        return l <= h ? (l + h) / 2 : 0.0;
    };
    // With rows_sized_after: the columns that stand alone in each of their
    // rows (X >= 2E-10 as a row), whose size the rows tell as bounds would.
    std::vector<bool> alone(columns, false);
    if (choice.rows_sized_after) {
        std::vector<int> count(rows, 0);
        for (int j = 0; j < columns; ++j)
            entries(j, [&](int i, double a) { count[i] += a != 0.0 && std::isfinite(a) ? 1 : 0; });
        for (int j = 0; j < columns; ++j) {
            bool only = true, any = false;
            entries(j, [&](int i, double a) {
                if (a == 0.0 || !std::isfinite(a)) return;
                any = true;
                only = only && count[i] == 1;
            });
            alone[j] = any && only;
        }
    }
    std::vector<double> kept(columns, 0.0);  // the own size of a column the rule below kept in its units
    for (int j = 0; j < columns; ++j) {
        if (!scalable[j]) continue;
        const double below = std::max(kNearUnitExponent, choice.columns_kept_within);
        const double above = choice.columns_kept_up_to > 0.0 ? std::max(below, choice.columns_kept_up_to) : below;
        const double under = choice.columns_kept_down_to > 0.0 ? choice.columns_kept_down_to : below;
        g[j] = std::isfinite(size[j]) && (size[j] < -under || size[j] > above) ? size[j] : 0.0;
        if (g[j] == 0.0 || (choice.rows_sized_after && alone[j])) continue;
        const double before = middle(j, false, 0.0);
        if (std::fabs(middle(j, true, g[j])) > std::max(std::fabs(before), kNearUnitExponent)) kept[j] = g[j], g[j] = 0.0;
    }
    if (!choice.columns_with_row_mates) return;
    // A kept column is brought to its own size too where that puts its
    // coefficients by those of its rows' brought columns (each row's level:
    // the middle of theirs, as brought), far nearer than they are in its
    // units; a column so brought counts in its rows' levels for the next
    // pass.
    std::vector<double> lo(rows), hi(rows);
    for (bool moved = true; moved;) {
        moved = false;
        std::fill(lo.begin(), lo.end(), HUGE_VAL);
        std::fill(hi.begin(), hi.end(), -HUGE_VAL);
        for (int j = 0; j < columns; ++j) {
            if (g[j] == 0.0) continue;
            entries(j, [&](int i, double a) {
                if (a == 0.0 || !std::isfinite(a)) return;
                const double v = log2_of(a) + r[i] + g[j];
                lo[i] = std::min(lo[i], v), hi[i] = std::max(hi[i], v);
            });
        }
        for (int j = 0; j < columns; ++j) {
            if (kept[j] == 0.0 || g[j] != 0.0) continue;
            double as_kept = 0.0, as_brought = 0.0;
            int count = 0;
            entries(j, [&](int i, double a) {
                if (a == 0.0 || !std::isfinite(a) || !(lo[i] <= hi[i])) return;
                const double level = (lo[i] + hi[i]) / 2, v = log2_of(a) + r[i];
                as_kept += std::fabs(v - level), as_brought += std::fabs(v + kept[j] - level), ++count;
            });
            if (count > 0 && as_brought + kNearUnitExponent * count < as_kept) g[j] = kept[j], moved = true;
        }
    }
}

// The exponent of the size column j's values typically have, or NaN when
// nothing tells it: the smaller of its largest finite bound and the median
// of the exponents its rows tell (told_size_exponents: a loose row, x + y <=
// 1e19, moves the median of a column's rows no further than one row).
double typical_size_exponent(const ColumnEntries& entries, int j, double lower, double upper,
                             const double* row_lower, const double* row_upper) {
    std::vector<double> ratios = told_size_exponents(entries, j, row_lower, row_upper);
    double bound = 0.0;
    for (double b : {lower, upper})
        if (!none(b)) bound = std::max(bound, std::fabs(b));
    double e = bound > 0.0 ? log2_of(bound) : NAN;
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        e = std::isnan(e) ? ratios[ratios.size() / 2] : std::min(e, ratios[ratios.size() / 2]);
    }
    return e;
}

// Rows and columns shifted together (UnitsChoice::rows_with_columns): the
// exponent t of the middle (the median) of the sizes the columns in rows
// keep once scaled by g (typical_size_exponent less g: a column kept in its
// units, its coefficients being of unit size already, keeps its size; no
// more than `unreached` where a bound it never reaches told more: two
// switches of up to 1E9 beside two flows of 5E-4 shifted every row by
// 2^-30, and a demand of 5E-4 passed as met at 0); 0
// when within 2^16 of 1, or when shifting would take a bound beyond what
// the solvers hold. Rows times 2^-t and the columns in them 2^t leave the
// matrix as it is, so only the sizes of the values and right-hand sides
// against the solver's absolute tolerances change: rows in millionths with
// columns in millions leave every coefficient as it was and every
// right-hand side and value a millionth of it, which the simplex's scaling
// (of the matrix alone) cannot tell from a model of such numbers.
constexpr double kFarShiftExponent = 16.0;

double shared_shift_exponent(int rows, int columns, const ColumnEntries& entries, const std::vector<double>& g,
                             const std::vector<bool>& has_entries, const double* column_lower,
                             const double* column_upper, const double* row_lower, const double* row_upper,
                             const double* told_lower, const double* told_upper,
                             const std::vector<double>& unreached) {
    std::vector<double> sizes;
    for (int j = 0; j < columns; ++j) {
        if (!has_entries[j]) continue;
        double e = typical_size_exponent(entries, j, column_lower[j], column_upper[j], told_lower, told_upper);
        if (unreached[j] < e) e = unreached[j];
        if (!std::isnan(e)) sizes.push_back(e - std::round(g[j]));
    }
    if (sizes.empty()) return 0.0;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double t = std::round(sizes[sizes.size() / 2]);
    if (std::fabs(t) <= kFarShiftExponent) return 0.0;
    // The shifted bounds must stay numbers the solvers hold.
    for (int i = 0; i < rows; ++i)
        for (double b : {row_lower[i], row_upper[i]})
            if (!none(b) && std::fabs(std::ldexp(b, static_cast<int>(-t))) >= kLargestScaled) return 0.0;
    for (int j = 0; j < columns; ++j)
        for (double b : {column_lower[j], column_upper[j]})
            if (has_entries[j] && !none(b) &&
                std::fabs(std::ldexp(b, static_cast<int>(-t - std::round(g[j])))) >= kLargestScaled)
                return 0.0;
    return t;
}

// The exponent that brings row i toward unit size where all its numbers
// (coefficients, with the columns' exponents, and nonzero finite bounds) lie
// on the same side of 1, beyond 2^16 above it or 2^-8 below it
// (UnitsChoice::rows_far_from_one; the simplex's absolute tolerance of 1e-7
// weighs more on small numbers): the smallest of them into [1, 2) for a row
// of large numbers, the largest for one of small numbers, so that none
// crosses 1 (a big-M row keeps its small coefficient as it is). 0
// otherwise, and for a row without coefficients.
constexpr double kSmallRowExponent = 8.0;

double far_row_exponent(double lo, double hi, double row_lower, double row_upper) {
    if (!(lo <= hi)) return 0.0;
    for (double b : {row_lower, row_upper})
        if (!none(b) && b != 0.0) lo = std::min(lo, log2_of(b)), hi = std::max(hi, log2_of(b));
    if (lo > kFarShiftExponent) return -std::floor(lo);
    if (hi < -kSmallRowExponent) return -std::floor(hi);
    return 0.0;
}

Units choose(int rows, int columns, const ColumnEntries& entries, const double* objective,
             const double* column_lower, const double* column_upper, const double* row_lower,
             const double* row_upper, const UnitsChoice& choice) {
    std::vector<bool> scalable(columns, choice.columns), has_entries(columns, false);
    if (choice.column_types != nullptr)
        for (int j = 0; j < columns && j < static_cast<int>(choice.column_types->size()); ++j)
            if ((*choice.column_types)[j] != 'C') scalable[j] = false;
    std::vector<double> r(rows, 0.0), g(columns, 0.0);
    // Geometric balancing in the exponents: each row, then each column,
    // centred on the middle of its smallest and largest coefficient.
    std::vector<double> lo(rows), hi(rows);
    auto row_pass = [&]() {
        std::fill(lo.begin(), lo.end(), HUGE_VAL);
        std::fill(hi.begin(), hi.end(), -HUGE_VAL);
        for (int j = 0; j < columns; ++j)
            entries(j, [&](int i, double a) {
                if (a == 0.0 || !std::isfinite(a)) return;
                has_entries[j] = true;
                const double e = log2_of(a) + g[j];
                lo[i] = std::min(lo[i], e), hi[i] = std::max(hi[i], e);
            });
        double moved = 0.0;
        for (int i = 0; i < rows && choice.rows; ++i) {
            if (!(lo[i] <= hi[i])) continue;
            const double v = -(lo[i] + hi[i]) / 2;
            moved = std::max(moved, std::fabs(v - r[i]));
            r[i] = v;
        }
        return moved;
    };
    auto column_pass = [&]() {
        double moved = 0.0;
        for (int j = 0; j < columns; ++j) {
            if (!scalable[j]) continue;
            double l = HUGE_VAL, h = -HUGE_VAL;
            entries(j, [&](int i, double a) {
                if (a == 0.0 || !std::isfinite(a)) return;
                const double e = log2_of(a) + r[i];
                l = std::min(l, e), h = std::max(h, e);
            });
            if (!(l <= h)) continue;
            const double v = -(l + h) / 2;
            moved = std::max(moved, std::fabs(v - g[j]));
            g[j] = v;
        }
        return moved;
    };
    // The columns' sizes (NaN where nothing tells one), for the rows and
    // the objective beside columns by their own size.
    std::vector<double> size;
    if (choice.columns_by_own_size) {
        std::vector<double> told_lower(row_lower, row_lower + rows), told_upper(row_upper, row_upper + rows);
        if (choice.binding_rows_only)
            binding_row_bounds(rows, columns, entries, column_lower, column_upper, row_lower, row_upper, told_lower,
                               told_upper);
        // The sizes that bounds never reached no longer tell (NaN where
        // they tell the same), for the shift below.
        std::vector<double> unreached(columns, NAN);
        if (choice.bounds_never_reached) {
            const std::vector<double> as_bounded =
                column_size_exponents(columns, entries, column_lower, column_upper, told_lower.data(),
                                      told_upper.data(), choice.column_types);
            std::vector<double> lower(column_lower, column_lower + columns),
                upper(column_upper, column_upper + columns);
            bounds_of_lone_rows(rows, columns, entries, row_lower, row_upper, lower, upper);
            size = column_size_exponents(columns, entries, lower.data(), upper.data(), told_lower.data(),
                                         told_upper.data(), choice.column_types);
            const std::vector<double> first = size;
            sizes_of_columns_held_down(rows, columns, entries, objective, choice.sense, lower.data(), upper.data(),
                                       told_lower.data(), told_upper.data(), first, size);
            // A member of an ordered set that its rows hold at 0 is measured
            // by its own bounds where they are below unit size: the set takes
            // a member within the search's tolerance of 0 as 0, and so did the
            // rows (7e-12 at its bound broke -400 X2 >= 0, its only term).
            if (choice.held_by_conditions != nullptr)
                for (int j = 0; j < columns && j < static_cast<int>(choice.held_by_conditions->size()); ++j)
                    if ((*choice.held_by_conditions)[j] && !std::isfinite(size[j]) && as_bounded[j] < 0.0)
                        size[j] = as_bounded[j];
            for (int j = 0; j < columns; ++j)
                if (choice.column_types != nullptr && j < static_cast<int>(choice.column_types->size()) &&
                    ((*choice.column_types)[j] == 'I' || (*choice.column_types)[j] == 'B'))
                    size[j] = std::max(size[j], 0.0);
            for (int j = 0; j < columns; ++j)
                if (size[j] < as_bounded[j]) unreached[j] = size[j];
        } else {
            size = column_size_exponents(columns, entries, column_lower, column_upper, told_lower.data(),
                                         told_upper.data(), choice.column_types);
        }
        // An objective written through a defining row takes its units from
        // that row's other terms, as if written out (its column has no
        // bound, and the row's right-hand side is 0: in its column's units
        // an objective of 1e-5 was judged by absolute tolerances and ended
        // short of its optimum). Its column's size is theirs, and where
        // their unit lies far from 1 the column is brought to it: the
        // objective's factor then puts its one cost at unit size, and its
        // row is met in the units of its terms.
        const ObjectiveDefinition definition =
            choice.quadratic == nullptr
                ? find_definition(rows, columns, entries, objective, row_lower, row_upper)
                : ObjectiveDefinition{};
        if (definition.column >= 0) {
            const double e = defined_size_exponent(columns, entries, definition, size, row_lower);
            double& own = size[definition.column];
            if (std::isfinite(e)) own = std::isfinite(own) ? std::min(own, e) : e;
        }
        if (choice.rows && choice.rows_by_smallest_term)
            rows_by_smallest_term(rows, columns, entries, size, choice, r);
        own_sizes(rows, columns, entries, size, choice, scalable, r, g);
        if (definition.column >= 0 && scalable[definition.column]) {
            const double e = defined_objective_exponent(columns, entries, definition, choice, size, g);
            if (std::isfinite(e) && std::fabs(e) > kNearUnitExponent) g[definition.column] = e;
        }
        for (int j = 0; j < columns; ++j)
            entries(j, [&](int, double a) { has_entries[j] = has_entries[j] || (a != 0.0 && std::isfinite(a)); });
        bool all_in_rows_scalable = true;
        for (int j = 0; j < columns; ++j) all_in_rows_scalable = all_in_rows_scalable && (scalable[j] || !has_entries[j]);
        if (choice.rows_with_columns && choice.rows && choice.columns && all_in_rows_scalable) {
            const double t =
                shared_shift_exponent(rows, columns, entries, g, has_entries, column_lower, column_upper, row_lower,
                                      row_upper, told_lower.data(), told_upper.data(), unreached);
            for (double& v : r) v -= t;
            for (int j = 0; j < columns; ++j)
                if (has_entries[j]) g[j] += t;
        }
        if (choice.rows_far_from_one && choice.rows) {
            std::vector<double> lo(rows, HUGE_VAL), hi(rows, -HUGE_VAL);
            for (int j = 0; j < columns; ++j)
                entries(j, [&](int i, double a) {
                    if (a == 0.0 || !std::isfinite(a)) return;
                    const double e = log2_of(a) + std::round(g[j]);
                    lo[i] = std::min(lo[i], e), hi[i] = std::max(hi[i], e);
                });
            for (int i = 0; i < rows; ++i) {
                const double shifted_lower = none(row_lower[i]) ? row_lower[i] : std::ldexp(row_lower[i], static_cast<int>(r[i]));
                const double shifted_upper = none(row_upper[i]) ? row_upper[i] : std::ldexp(row_upper[i], static_cast<int>(r[i]));
                r[i] += far_row_exponent(lo[i] + r[i], hi[i] + r[i], shifted_lower, shifted_upper);
            }
        }
    } else {
        row_pass();
        for (int pass = 0; pass < kBalancingPasses; ++pass)
            if (column_pass() + row_pass() < 0.25) break;
    }
    // A column without coefficients: its bounds about 1.
    for (int j = 0; j < columns; ++j) {
        if (!scalable[j] || has_entries[j]) continue;
        double largest = 0.0;
        for (double b : {column_lower[j], column_upper[j]})
            if (!none(b)) largest = std::max(largest, std::fabs(b));
        if (largest > 0.0) g[j] = log2_of(largest);
    }
    // All columns shifted together (rows the other way: the matrix stays)
    // so that the middle of the bounds and right-hand sides is about 1.
    bool all_scalable = true;
    for (int j = 0; j < columns; ++j) all_scalable = all_scalable && (scalable[j] || !has_entries[j]);
    if (all_scalable && choice.columns && choice.rows && !choice.columns_by_own_size) {
        std::vector<double> sizes;
        for (int i = 0; i < rows; ++i)
            for (double b : {row_lower[i], row_upper[i]})
                if (!none(b) && b != 0.0) sizes.push_back(log2_of(b) + r[i]);
        for (int j = 0; j < columns; ++j)
            if (has_entries[j])
                for (double b : {column_lower[j], column_upper[j]})
                    if (!none(b) && b != 0.0) sizes.push_back(log2_of(b) - g[j]);
        if (!sizes.empty()) {
            std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
            const double t = sizes[sizes.size() / 2];
            for (double& v : r) v -= t;
            for (int j = 0; j < columns; ++j)
                if (has_entries[j]) g[j] += t;
        }
    }
    Units u;
    u.row.resize(rows);
    u.column.resize(columns);
    auto power = [](double e) {
        return std::ldexp(1.0, static_cast<int>(std::clamp(std::round(e), -kLargestExponent, kLargestExponent)));
    };
    for (int i = 0; i < rows; ++i) u.row[i] = power(r[i]);
    for (int j = 0; j < columns; ++j) u.column[j] = scalable[j] ? power(g[j]) : 1.0;
    // With columns by their own size, a column in no row leaves the
    // objective's units to the others (its cost decides only which of its
    // bounds it takes: X3 of cost 3e-7 brought to 1 left a cost of 1e-8 in
    // the rows below the simplex's tolerance), unless every cost is such.
    // A member of an ordered set is no such column: the set weighs its cost
    // against its fellow members' (a cost on 5e-12 left with the objective
    // in units of 1 lay below the search's tolerances, and the search ended
    // at a fellow member's point).
    auto held = [&](int j) {
        return choice.held_by_conditions != nullptr && j < static_cast<int>(choice.held_by_conditions->size()) &&
               (*choice.held_by_conditions)[j];
    };
    auto sets_objective = [&](int j) {
        return !choice.columns_by_own_size || has_entries[j] || held(j) ||
               std::none_of(has_entries.begin(), has_entries.end(), [](bool b) { return b; });
    };
    // A column whose values are small in the solver's units counts by its
    // cost times its size: a cost of 3e10 on values of 2e-4 taken as the
    // objective's unit left the optimum at 3e-5, within the search's
    // tolerances of the next solution.
    auto size_below_one = [&](int j) {
        if (!choice.objective_by_terms || size.empty() || !std::isfinite(size[j])) return 1.0;
        return std::min(1.0, std::exp2(size[j]) / u.column[j]);
    };
    // A column whose size nothing tells (no bound above, a row with no
    // right-hand side) sets the objective's unit only where every column
    // is such: taken at 1, its cost of 6e8 made the others' terms of 6
    // 1e-8 of the unit, below the search's tolerances (an integer model
    // with columns of 1e-8 ended "optimal" at 82 where 89 is).
    auto size_told = [&](int j) { return !choice.objective_by_terms || size.empty() || std::isfinite(size[j]); };
    const bool any_size_told = choice.objective_by_terms && !size.empty() &&
                               std::any_of(size.begin(), size.end(), [](double e) { return std::isfinite(e); });
    auto choose_objective = [&]() {
        u.objective = 1.0;
        double largest = 0.0;
        for (int j = 0; j < columns; ++j)
            if (std::isfinite(objective[j]) && sets_objective(j) && (size_told(j) || !any_size_told))
                largest = std::max(largest, std::fabs(objective[j]) * u.column[j] * size_below_one(j));
        if (choice.quadratic != nullptr) {
            const CoinPackedMatrix& q = *choice.quadratic;
            for (int j = 0; j < q.getNumCols() && j < columns; ++j)
                for (CoinBigIndex k = q.getVectorFirst(j); k < q.getVectorLast(j); ++k) {
                    const int i = q.getIndices()[k];
                    if (i < columns && std::isfinite(q.getElements()[k]))
                        largest = std::max(largest, std::fabs(q.getElements()[k]) * u.column[i] * u.column[j]);
                }
        }
        const bool kept = choice.objective_kept_below > 0.0 && largest >= 1.0 &&
                          largest < std::exp2(choice.objective_kept_below);
        if (largest > 0.0 && !kept) u.objective = std::ldexp(1.0, -std::ilogb(largest));
        if (choice.objective_by_middle_cost && choice.quadratic == nullptr) {
            std::vector<double> e;
            for (int j = 0; j < columns; ++j)
                if (std::isfinite(objective[j]) && objective[j] != 0.0 && sets_objective(j))
                    e.push_back(log2_of(objective[j] * u.column[j]));
            if (!e.empty()) {
                std::nth_element(e.begin(), e.begin() + e.size() / 2, e.end());
                const double top = *std::max_element(e.begin(), e.end());
                const double x = std::min(-std::round(e[e.size() / 2]), std::floor(kLargestCostExponent - top));
                u.objective = std::ldexp(1.0, static_cast<int>(x));
            }
        }
    };
    if (choice.objective) choose_objective();
    // Columns kept in their units by columns_kept_up_to whose costs the
    // simplex cannot see (columns_by_seen_cost), brought to their own size,
    // and the objective's unit chosen again.
    if (choice.objective && choice.columns_by_seen_cost && choice.columns_by_own_size && !size.empty()) {
        const double below = std::max(kNearUnitExponent, choice.columns_kept_within);
        double largest_term = 0.0;  // in the solver's objective units
        for (int j = 0; j < columns; ++j)
            if (std::isfinite(objective[j]) && std::isfinite(size[j]) && has_entries[j])
                largest_term = std::max(largest_term, std::fabs(objective[j]) * u.objective * std::exp2(size[j]));
        bool moved = false;
        for (int j = 0; j < columns; ++j) {
            if (!scalable[j] || !has_entries[j] || u.column[j] != 1.0 || !std::isfinite(size[j]) ||
                size[j] <= below || size[j] > choice.columns_kept_up_to || !std::isfinite(objective[j]) ||
                objective[j] == 0.0)
                continue;
            // What the simplex's tolerance on reduced costs leaves unseen
            // over the column's range, beside the objective's largest term.
            if (kReducedCostTolerance * std::exp2(size[j]) <= kUnseenCostShare * largest_term) continue;
            u.column[j] = power(size[j]);
            moved = true;
        }
        if (moved) choose_objective();
    }
    // Such a column without bounds takes its cost to unit size, so that the
    // simplex sees which way it improves the objective.
    for (int j = 0; j < columns && choice.columns_by_own_size; ++j) {
        const bool bounded = (!none(column_lower[j]) && column_lower[j] != 0.0) ||
                             (!none(column_upper[j]) && column_upper[j] != 0.0);
        if (scalable[j] && !has_entries[j] && !bounded && objective[j] != 0.0 && std::isfinite(objective[j]))
            u.column[j] = power(-log2_of(objective[j] * u.objective));
    }
    // Nothing may leave the numbers the solvers hold.
    auto fits = [](double v, double factor) { return none(v) || std::fabs(v * factor) < kLargestScaled; };
    bool fine = true;
    for (int j = 0; j < columns && fine; ++j) {
        fine = fits(column_lower[j], 1.0 / u.column[j]) && fits(column_upper[j], 1.0 / u.column[j]) &&
               fits(objective[j], u.column[j] * u.objective);
        entries(j, [&](int i, double a) { fine = fine && fits(a, u.row[i] * u.column[j]); });
    }
    for (int i = 0; i < rows && fine; ++i) fine = fits(row_lower[i], u.row[i]) && fits(row_upper[i], u.row[i]);
    return fine ? u : Units{};
}

ColumnEntries entries_of(const CoinPackedMatrix& a) {
    return [&a](int j, const std::function<void(int, double)>& visit) {
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) visit(a.getIndices()[k], a.getElements()[k]);
    };
}

double scaled_bound(double v, double factor) { return none(v) ? v : v * factor; }

}  // namespace

bool Units::identity() const {
    auto ones = [](const std::vector<double>& f) {
        return std::all_of(f.begin(), f.end(), [](double v) { return v == 1.0; });
    };
    return objective == 1.0 && ones(row) && ones(column);
}

double Units::row_factor(int i) const { return factor_of(row, i); }

double Units::column_factor(int j) const { return factor_of(column, j); }

Units choose_units(int rows, int columns, const int* starts, const int* indices, const double* values,
                   const double* objective, const double* column_lower, const double* column_upper,
                   const double* row_lower, const double* row_upper, const UnitsChoice& choice) {
    auto entries = [&](int j, const std::function<void(int, double)>& visit) {
        for (int k = starts[j]; k < starts[j + 1]; ++k) visit(indices[k], values[k]);
    };
    return choose(rows, columns, entries, objective, column_lower, column_upper, row_lower, row_upper, choice);
}

UnitsChoice linear_units_choice() {
    UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.columns_with_row_mates = true;
    choice.rows_with_columns = true;
    choice.rows_far_from_one = true;
    choice.objective_by_middle_cost = true;
    choice.binding_rows_only = true;
    choice.bounds_never_reached = true;
    return choice;
}

Units choose_units(const ModelStore& s, const UnitsChoice& choice) {
    if (s.columns() == 0) return Units{};
    UnitsChoice c = choice;
    if (c.column_types == nullptr && !s.column_types.empty()) c.column_types = &s.column_types;
    if (c.sense == 0) c.sense = s.sense;
    std::vector<bool> held;
    if (c.held_by_conditions == nullptr && !s.ordered_sets.empty()) {
        held.assign(s.columns(), false);
        for (const auto& set : s.ordered_sets)
            for (int j : set.columns)
                if (j >= 0 && j < s.columns()) held[j] = true;
        c.held_by_conditions = &held;
    }
    // A semicontinuous column's range tells its size as its bounds do (a
    // column "0 or from 2" in a big-M row x - 1e10 w <= 0 stays about 2, so
    // that a w just off 0 does not pass as 0).
    std::vector<double> lower = s.column_lower, upper = s.column_upper;
    for (const auto& sc : s.semicontinuous) {
        if (sc.column < 0 || sc.column >= s.columns()) continue;
        if (!none(sc.lower) && std::fabs(sc.lower) > std::fabs(lower[sc.column])) lower[sc.column] = sc.lower;
        if (!none(sc.upper) && (none(upper[sc.column]) || std::fabs(sc.upper) > std::fabs(upper[sc.column])))
            upper[sc.column] = sc.upper;
    }
    return choose_units(s.rows(), s.columns(), s.column_starts.data(), s.row_indices.data(), s.coefficients.data(),
                        s.objective.data(), lower.data(), upper.data(), s.row_lower.data(), s.row_upper.data(), c);
}

ObjectiveDefinition objective_definition(const ModelStore& s, const std::vector<bool>* beyond) {
    for (const auto& t : s.quadratic_terms)
        if (t.row < 0) return {};
    auto entries = [&](int j, const std::function<void(int, double)>& visit) {
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) visit(s.row_indices[k], s.coefficients[k]);
    };
    return find_definition(s.rows(), s.columns(), entries, s.objective.data(), s.row_lower.data(), s.row_upper.data(),
                           beyond);
}

Units choose_units(const ClpSimplex& clp, const UnitsChoice& choice) {
    if (clp.numberColumns() == 0) return Units{};
    return choose(clp.numberRows(), clp.numberColumns(), entries_of(*clp.matrix()), clp.objective(),
                  clp.columnLower(), clp.columnUpper(), clp.rowLower(), clp.rowUpper(), choice);
}

Units rows_to_unit_size(const ClpSimplex& clp) {
    const int m = clp.numberRows();
    std::vector<double> largest(m, 0.0);
    const CoinPackedMatrix& a = *clp.matrix();
    for (int j = 0; j < a.getNumCols(); ++j)
        entries_of(a)(j, [&](int i, double v) { largest[i] = std::max(largest[i], std::fabs(v)); });
    Units u;
    u.row.assign(m, 1.0);
    for (int i = 0; i < m; ++i)
        if (largest[i] > 0.0 && std::isfinite(largest[i])) u.row[i] = std::ldexp(1.0, -std::ilogb(largest[i]));
    return u;
}

std::vector<double> own_size_exponents(int columns, const int* starts, const int* indices, const double* values,
                                       const double* column_lower, const double* column_upper,
                                       const double* row_lower, const double* row_upper) {
    const ColumnEntries entries = [&](int j, const std::function<void(int, double)>& visit) {
        for (int k = starts[j]; k < starts[j + 1]; ++k) visit(indices[k], values[k]);
    };
    std::vector<double> size(columns);
    for (int j = 0; j < columns; ++j)
        size[j] = size_exponent(entries, j, column_lower[j], column_upper[j], row_lower, row_upper);
    return size;
}

double unit_size_factor(double size, double kept_within) {
    if (!(size > 0.0) || !std::isfinite(size)) return 1.0;
    const double e = std::clamp(std::floor(log2_of(size)), -kLargestExponent, kLargestExponent);
    return std::fabs(e) > kept_within ? std::ldexp(1.0, -static_cast<int>(e)) : 1.0;
}

void scale_store(ModelStore& s, const Units& u) {
    if (u.identity()) return;
    for (int j = 0; j < s.columns(); ++j) {
        const double cj = factor_of(u.column, j);
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            s.coefficients[k] *= factor_of(u.row, s.row_indices[k]) * cj;
        s.column_lower[j] = scaled_bound(s.column_lower[j], 1.0 / cj);
        s.column_upper[j] = scaled_bound(s.column_upper[j], 1.0 / cj);
        s.objective[j] *= u.objective * cj;
    }
    s.objective_constant *= u.objective;
    for (int i = 0; i < s.rows(); ++i) {
        s.row_lower[i] = scaled_bound(s.row_lower[i], factor_of(u.row, i));
        s.row_upper[i] = scaled_bound(s.row_upper[i], factor_of(u.row, i));
    }
    for (auto& sc : s.semicontinuous) {
        sc.lower = scaled_bound(sc.lower, 1.0 / factor_of(u.column, sc.column));
        sc.upper = scaled_bound(sc.upper, 1.0 / factor_of(u.column, sc.column));
    }
    primal_to_solver(u, s.start_point.data(), std::min(s.columns(), static_cast<int>(s.start_point.size())));
}

void scale_quadratic(CoinPackedMatrix& q, const Units& u) {
    double* elements = q.getMutableElements();
    for (int j = 0; j < q.getNumCols(); ++j)
        for (CoinBigIndex k = q.getVectorFirst(j); k < q.getVectorLast(j); ++k)
            elements[k] *= factor_of(u.column, q.getIndices()[k]) * factor_of(u.column, j) * u.objective;
}

void scale_clp(ClpSimplex& clp, const Units& u) {
    if (u.identity()) return;
    const int n = clp.numberColumns(), m = clp.numberRows();
    CoinPackedMatrix& a = *clp.matrix();
    double* elements = a.getMutableElements();
    for (int j = 0; j < a.getNumCols(); ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k)
            elements[k] *= factor_of(u.row, a.getIndices()[k]) * factor_of(u.column, j);
    for (int j = 0; j < n; ++j) {
        const double cj = factor_of(u.column, j);
        clp.setColumnLower(j, scaled_bound(clp.columnLower()[j], 1.0 / cj));
        clp.setColumnUpper(j, scaled_bound(clp.columnUpper()[j], 1.0 / cj));
        clp.setObjectiveCoefficient(j, clp.objective()[j] * u.objective * cj);
    }
    for (int i = 0; i < m; ++i) {
        clp.setRowLower(i, scaled_bound(clp.rowLower()[i], factor_of(u.row, i)));
        clp.setRowUpper(i, scaled_bound(clp.rowUpper()[i], factor_of(u.row, i)));
    }
    clp.setObjectiveOffset(clp.objectiveOffset() * u.objective);
    if (auto* quadratic = dynamic_cast<ClpQuadraticObjective*>(clp.objectiveAsObject()))
        if (quadratic->quadraticObjective() != nullptr) scale_quadratic(*quadratic->quadraticObjective(), u);
}

void primal_to_model(const Units& u, double* x, int n) {
    for (int j = 0; j < n; ++j) x[j] *= factor_of(u.column, j);
}

void primal_to_solver(const Units& u, double* x, int n) {
    for (int j = 0; j < n; ++j) x[j] /= factor_of(u.column, j);
}

void activity_to_model(const Units& u, double* activity, int m) {
    for (int i = 0; i < m; ++i) activity[i] /= factor_of(u.row, i);
}

void duals_to_model(const Units& u, double* duals, int m) {
    for (int i = 0; i < m; ++i) duals[i] *= factor_of(u.row, i) / u.objective;
}

void reduced_costs_to_model(const Units& u, double* reduced_costs, int n) {
    for (int j = 0; j < n; ++j) reduced_costs[j] /= factor_of(u.column, j) * u.objective;
}

double objective_to_model(const Units& u, double value) { return value / u.objective; }

void clp_solution_to_model(const Units& u, ClpSimplex& clp) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    if (clp.primalColumnSolution() != nullptr) primal_to_model(u, clp.primalColumnSolution(), n);
    if (clp.primalRowSolution() != nullptr) activity_to_model(u, clp.primalRowSolution(), m);
    if (clp.dualRowSolution() != nullptr) duals_to_model(u, clp.dualRowSolution(), m);
    if (clp.dualColumnSolution() != nullptr) reduced_costs_to_model(u, clp.dualColumnSolution(), n);
}

double settle_columns_in_no_row(const ModelStore& s, std::vector<double>& x) {
    const int n = s.columns();
    if (static_cast<int>(x.size()) != n || s.column_starts.size() != static_cast<size_t>(n) + 1) return 0.0;
    // A next-best solution differs from those before it in whatever column.
    if (!s.excluded_assignments.empty()) return 0.0;
    const std::vector<bool> conditioned = columns_in_conditions(s);
    double change = 0.0;
    for (int j = 0; j < n; ++j) {
        const double c = s.sense * s.objective[j];
        if (conditioned[j] || s.column_starts[j + 1] > s.column_starts[j] || c == 0.0 || !std::isfinite(c)) continue;
        const bool integer = s.column_types[j] == 'I' || s.column_types[j] == 'B';
        double target = c > 0.0 ? s.column_lower[j] : s.column_upper[j];
        if (none(target)) continue;
        if (integer) target = c > 0.0 ? std::ceil(target - 1e-9) : std::floor(target + 1e-9);
        if (target < s.column_lower[j] - 1e-9 || target > s.column_upper[j] + 1e-9) continue;
        change += s.objective[j] * (target - x[j]);
        x[j] = target;
    }
    return change;
}

void solution_to_model(const Units& u, Solution& sol) {
    auto size = [](const std::vector<double>& v) { return static_cast<int>(v.size()); };
    for (auto* x : {&sol.primal, &sol.mip_primal}) primal_to_model(u, x->data(), size(*x));
    for (auto* a : {&sol.activity, &sol.mip_activity}) activity_to_model(u, a->data(), size(*a));
    duals_to_model(u, sol.duals.data(), size(sol.duals));
    reduced_costs_to_model(u, sol.reduced_costs.data(), size(sol.reduced_costs));
    for (double* v : {&sol.lp_objective, &sol.mip_objective, &sol.mip_bound, &sol.global_objective, &sol.global_bound})
        if (!is_infinite(*v)) *v = objective_to_model(u, *v);
    // A cost's range is a change of a cost, a right-hand side's a change of
    // a row's bound.
    for (auto* r : {&sol.cost_decrease, &sol.cost_increase})
        for (int j = 0; j < size(*r); ++j)
            if (!is_infinite((*r)[j])) (*r)[j] /= factor_of(u.column, j) * u.objective;
    for (auto* r : {&sol.rhs_decrease, &sol.rhs_increase})
        for (int i = 0; i < size(*r); ++i)
            if (!is_infinite((*r)[i])) (*r)[i] /= factor_of(u.row, i);
}

}  // namespace korva
