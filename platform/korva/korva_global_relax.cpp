// The linear relaxation of products and squares over a box, for the global
// search. Bilinear rows (pooling: the qualities of blends times their
// flows) have no useful interval bound: an interval product forgets that
// both factors move together. Their envelopes over the box are planes, and
// as the search splits the box they close on the products, so the linear
// program's bound meets the best point. The rows also narrow the box
// (each term kept within what the row's other terms leave it), which is
// what makes the envelopes tight where the columns have no bounds of their
// own.
#include "korva_global_relax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_model_store.h"

namespace korva {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Envelopes are made only over columns within this reach: beyond it their
// planes' coefficients swamp the linear program's tolerances.
constexpr double kEnvelopeReach = 1e7;
// An integer column whose range holds at most this many whole numbers gets
// every secant of its square.
constexpr double kEverySecant = 32;
// Passes of the rows' narrowing, and rounds of cuts on the squares.
constexpr int kTightenPasses = 8;
constexpr int kCutRounds = 4;
// The largest number of columns narrowed by linear programs.
constexpr size_t kMostNarrowed = 300;

// Plain products where 0 times an infinite end is 0 (the end is no value).
double times(double a, double b) { return a == 0.0 || b == 0.0 ? 0.0 : a * b; }

// A little outward, for bounds computed in rounded arithmetic.
double below(double v) { return std::isfinite(v) ? v - 1e-9 * (1.0 + std::fabs(v)) : v; }
double above(double v) { return std::isfinite(v) ? v + 1e-9 * (1.0 + std::fabs(v)) : v; }

double side(double v) { return std::isfinite(v) ? v : (v > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX); }

bool within_reach(double lower, double upper) {
    return std::fabs(lower) <= kEnvelopeReach && std::fabs(upper) <= kEnvelopeReach;
}

// The range of x^2 over [l, u].
void square_range(double l, double u, double& a, double& b) {
    if (l >= 0.0) a = times(l, l), b = times(u, u);
    else if (u <= 0.0) a = times(u, u), b = times(l, l);
    else a = 0.0, b = std::max(times(l, l), times(u, u));
}

// The range of x * y over the boxes of both.
void product_range(double xl, double xu, double yl, double yu, double& a, double& b) {
    const double p[4] = {times(xl, yl), times(xl, yu), times(xu, yl), times(xu, yu)};
    a = *std::min_element(p, p + 4);
    b = *std::max_element(p, p + 4);
}

}  // namespace

double lagrangian_bound(const ClpSimplex& lp, double dual_tolerance) {
    const int n = lp.numberColumns(), m = lp.numberRows();
    const double *c = lp.objective(), *x = lp.primalColumnSolution();
    const double *row_lower = lp.rowLower(), *row_upper = lp.rowUpper();
    const double *column_lower = lp.columnLower(), *column_upper = lp.columnUpper();
    std::vector<double> y(lp.dualRowSolution(), lp.dualRowSolution() + m);
    double bound = 0.0;
    for (int i = 0; i < m; ++i) {
        const double at = y[i] > 0.0 ? row_lower[i] : row_upper[i];
        // (any duals give a bound: one whose side has no bound is left out)
        if (std::fabs(at) < COIN_DBL_MAX) bound += y[i] * at;
        else y[i] = 0.0;
    }
    std::vector<double> d(n, 0.0);
    lp.matrix()->transposeTimes(y.data(), d.data());
    for (int j = 0; j < n; ++j) d[j] = c[j] - d[j];
    for (int j = 0; j < n; ++j) {
        const double at = d[j] > 0.0 ? column_lower[j] : column_upper[j];
        if (std::fabs(d[j]) <= dual_tolerance * (1.0 + std::fabs(c[j]))) bound += d[j] * x[j];
        else if (std::fabs(at) < COIN_DBL_MAX) bound += d[j] * at;
        else return -kInf;
    }
    return bound;
}

QuadraticRelaxation::QuadraticRelaxation(const ModelStore& s, const std::vector<bool>& integer, double feasibility)
    : columns_(s.columns()), integer_(integer), feasibility_(feasibility) {
    const InstructionModel& im = s.instructions->with_tapes();
    if (im.kind(-1) == RowAnalysis::Nonlinear) return;
    std::map<std::pair<int, int>, size_t> pair_at;
    auto terms_of = [&](const RowAnalysis& parts, double sign, Row& row) {
        for (const auto& [j, a] : parts.linear)
            if (a != 0.0) row.terms.push_back({j, -1, sign * a});
        for (const auto& [pair, c] : parts.quadratic) {
            if (c == 0.0) continue;
            row.terms.push_back({pair.first, pair.second, sign * c});
            const auto [at, added] = pair_at.try_emplace(pair, pairs_.size());
            if (added) pairs_.push_back(pair), pair_weight_.push_back(0.0);
            pair_weight_[at->second] += std::fabs(c);
        }
    };
    terms_of(im.parts(-1), s.sense, objective_);
    objective_.lower = -kInf;
    objective_.upper = kInf;
    objective_constant_ = s.sense * im.parts(-1).constant;
    // A row g(x) = constant + terms holds g <= 0 on its upper side, g >= 0 on its lower.
    for (int i = 0; i < s.rows(); ++i) {
        if (im.kind(i) == RowAnalysis::Nonlinear || im.parts(i).undefined) continue;
        const char t = im.row_types[i];
        const bool upper = (t == 'L' || t == 'E') && !is_infinite(s.row_upper[i]);
        const bool lower = (t == 'G' || t == 'E') && !is_infinite(s.row_lower[i]);
        if (!upper && !lower) continue;
        Row row;
        terms_of(im.parts(i), 1.0, row);
        if (row.terms.empty()) continue;
        row.lower = lower ? -im.parts(i).constant : -kInf;
        row.upper = upper ? -im.parts(i).constant : kInf;
        rows_.push_back(std::move(row));
    }
    applies_ = !pairs_.empty();
}

bool QuadraticRelaxation::narrow(int column, double low, double high, std::vector<double>& lower,
                                 std::vector<double>& upper, bool& changed) const {
    if (std::isnan(low)) low = -kInf;
    if (std::isnan(high)) high = kInf;
    low = below(low);
    high = above(high);
    if (integer_[column]) {
        if (std::isfinite(low)) low = std::ceil(low - 1e-6);
        if (std::isfinite(high)) high = std::floor(high + 1e-6);
    }
    const double old_low = lower[column], old_high = upper[column];
    double new_low = std::max(old_low, low), new_high = std::min(old_high, high);
    if (new_low > new_high) {
        // Within rounding of one point: that point.
        if (integer_[column] || new_low - new_high > 1e-7 * (1.0 + std::fabs(new_low))) return false;
        new_low = new_high = std::clamp(0.5 * new_low + 0.5 * new_high, old_low, old_high);
    }
    const double width = old_high - old_low;
    const double shrunk = (new_low - old_low) + (old_high - new_high);
    if (shrunk > 1e-3 * width || (!std::isfinite(width) && std::isfinite(new_high - new_low))) changed = true;
    lower[column] = new_low;
    upper[column] = new_high;
    return true;
}

bool QuadraticRelaxation::tighten_row(const Row& row, std::vector<double>& lower, std::vector<double>& upper,
                                      bool& changed) const {
    const size_t k = row.terms.size();
    std::vector<double> a(k), b(k);
    double low_sum = 0.0, high_sum = 0.0, magnitude = 0.0;
    int low_infinite = 0, high_infinite = 0;
    for (size_t p = 0; p < k; ++p) {
        const Term& t = row.terms[p];
        double l, u;
        if (t.j < 0) l = times(t.c, lower[t.i]), u = times(t.c, upper[t.i]);
        else if (t.j == t.i) square_range(lower[t.i], upper[t.i], l, u), l = times(t.c, l), u = times(t.c, u);
        else product_range(lower[t.i], upper[t.i], lower[t.j], upper[t.j], l, u), l = times(t.c, l), u = times(t.c, u);
        if (l > u) std::swap(l, u);
        if (std::isnan(l)) l = -kInf;
        if (std::isnan(u)) u = kInf;
        a[p] = l, b[p] = u;
        if (std::isfinite(l)) low_sum += l, magnitude = std::max(magnitude, std::fabs(l));
        else ++low_infinite;
        if (std::isfinite(u)) high_sum += u, magnitude = std::max(magnitude, std::fabs(u));
        else ++high_infinite;
    }
    const double slack = feasibility_ + 1e-9 * (1.0 + magnitude * static_cast<double>(k));
    const double row_upper = row.upper + slack, row_lower = row.lower - slack;
    if (low_infinite == 0 && low_sum > row_upper) return false;
    if (high_infinite == 0 && high_sum < row_lower) return false;
    for (size_t p = 0; p < k; ++p) {
        // What the other terms leave this one.
        const bool own_low_infinite = !std::isfinite(a[p]), own_high_infinite = !std::isfinite(b[p]);
        double most = kInf, least = -kInf;
        if (std::isfinite(row.upper) && low_infinite - (own_low_infinite ? 1 : 0) == 0)
            most = row_upper - (low_sum - (own_low_infinite ? 0.0 : a[p]));
        if (std::isfinite(row.lower) && high_infinite - (own_high_infinite ? 1 : 0) == 0)
            least = row_lower - (high_sum - (own_high_infinite ? 0.0 : b[p]));
        if (!std::isfinite(most) && !std::isfinite(least)) continue;
        if (most >= b[p] && least <= a[p]) continue;  // nothing to narrow
        const Term& t = row.terms[p];
        // The term's own part: c * (its variable part) within [least, most].
        double ql = least / t.c, qu = most / t.c;
        if (t.c < 0.0) std::swap(ql, qu);
        if (t.j < 0) {
            if (!narrow(t.i, ql, qu, lower, upper, changed)) return false;
        } else if (t.j == t.i) {
            if (qu < -slack) return false;
            const double r = std::isfinite(qu) ? std::sqrt(std::max(0.0, qu)) : kInf;
            if (!narrow(t.i, -r, r, lower, upper, changed)) return false;
            if (ql > 0.0 && std::isfinite(ql)) {
                const double least_magnitude = std::sqrt(ql);
                if (lower[t.i] > -least_magnitude) {
                    if (!narrow(t.i, least_magnitude, kInf, lower, upper, changed)) return false;
                } else if (upper[t.i] < least_magnitude) {
                    if (!narrow(t.i, -kInf, -least_magnitude, lower, upper, changed)) return false;
                }
            }
        } else {
            // x_i within q / x_j where x_j's range misses 0, and the other way.
            for (int side_of = 0; side_of < 2; ++side_of) {
                const int x = side_of == 0 ? t.i : t.j, y = side_of == 0 ? t.j : t.i;
                const double yl = lower[y], yu = upper[y];
                if (!std::isfinite(yl) || !std::isfinite(yu) || (yl <= 0.0 && yu >= 0.0)) continue;
                const double corners[4] = {ql / yl, ql / yu, qu / yl, qu / yu};
                double l = kInf, u = -kInf;
                for (double v : corners) {
                    if (std::isnan(v)) l = -kInf, u = kInf;
                    else l = std::min(l, v), u = std::max(u, v);
                }
                if (!narrow(x, l, u, lower, upper, changed)) return false;
            }
        }
    }
    return true;
}

bool QuadraticRelaxation::tighten(std::vector<double>& lower, std::vector<double>& upper, double cutoff) const {
    Row objective = objective_;
    const bool cut = std::isfinite(cutoff);
    if (cut) objective.upper = cutoff - objective_constant_;
    for (int pass = 0; pass < kTightenPasses; ++pass) {
        bool changed = false;
        for (const Row& row : rows_)
            if (!tighten_row(row, lower, upper, changed)) return false;
        if (cut && !tighten_row(objective, lower, upper, changed)) return false;
        if (!changed) break;
    }
    return true;
}

struct QuadraticRelaxation::Lp {
    ClpSimplex clp;
    std::vector<int> aux;  // per pair: its column (-1: the pair has none, its columns beyond reach)
};

bool QuadraticRelaxation::build(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff,
                                Lp& lp) const {
    const int n = columns_;
    std::vector<double> column_lower(n), column_upper(n), cost(n, 0.0);
    for (int j = 0; j < n; ++j) column_lower[j] = side(lower[j]), column_upper[j] = side(upper[j]);
    lp.aux.assign(pairs_.size(), -1);
    for (size_t k = 0; k < pairs_.size(); ++k) {
        const auto [i, j] = pairs_[k];
        if (!within_reach(lower[i], upper[i]) || !within_reach(lower[j], upper[j])) continue;
        double a, b;
        if (i == j) square_range(lower[i], upper[i], a, b);
        else product_range(lower[i], upper[i], lower[j], upper[j], a, b);
        lp.aux[k] = static_cast<int>(column_lower.size());
        column_lower.push_back(below(a));
        column_upper.push_back(above(b));
        cost.push_back(0.0);
    }
    std::map<std::pair<int, int>, size_t> pair_at;
    for (size_t k = 0; k < pairs_.size(); ++k) pair_at[pairs_[k]] = k;
    // Rows as (column, coefficient) lists with their sides.
    std::vector<int> starts{0}, indices;
    std::vector<double> values, row_lower, row_upper;
    auto add_row = [&](const std::map<int, double>& coefficients, double low, double high) {
        for (const auto& [column, c] : coefficients)
            if (c != 0.0) indices.push_back(column), values.push_back(c);
        starts.push_back(static_cast<int>(indices.size()));
        row_lower.push_back(side(low));
        row_upper.push_back(side(high));
    };
    // The terms of a row over the columns and the pairs' columns; false when
    // a pair it holds has no column (the row is left out).
    auto linear_form = [&](const Row& row, std::map<int, double>& coefficients) {
        for (const Term& t : row.terms) {
            if (t.j < 0) {
                coefficients[t.i] += t.c;
                continue;
            }
            const int column = lp.aux[pair_at.at({t.i, t.j})];
            if (column < 0) return false;
            coefficients[column] += t.c;
        }
        return true;
    };
    for (const Row& row : rows_) {
        std::map<int, double> coefficients;
        if (!linear_form(row, coefficients)) continue;
        add_row(coefficients, row.lower - feasibility_, row.upper + feasibility_);
    }
    std::map<int, double> objective;
    if (!linear_form(objective_, objective)) return false;  // no bound from the relaxation
    for (const auto& [column, c] : objective) cost[column] = c;
    if (std::isfinite(cutoff))
        add_row(objective, -kInf, cutoff - objective_constant_ + 1e-9 * (1.0 + std::fabs(cutoff)));
    // The envelopes.
    for (size_t k = 0; k < pairs_.size(); ++k) {
        const int w = lp.aux[k];
        if (w < 0) continue;
        const auto [i, j] = pairs_[k];
        const double xl = lower[i], xu = upper[i];
        if (i != j) {
            const double yl = lower[j], yu = upper[j];
            // w >= yl x + xl y - xl yl, w >= yu x + xu y - xu yu,
            // w <= yl x + xu y - xu yl, w <= yu x + xl y - xl yu.
            add_row({{w, 1.0}, {i, -yl}, {j, -xl}}, -xl * yl, kInf);
            add_row({{w, 1.0}, {i, -yu}, {j, -xu}}, -xu * yu, kInf);
            add_row({{w, 1.0}, {i, -yl}, {j, -xu}}, -kInf, -xu * yl);
            add_row({{w, 1.0}, {i, -yu}, {j, -xl}}, -kInf, -xl * yu);
            continue;
        }
        if (xu > xl) add_row({{w, 1.0}, {i, -(xl + xu)}}, -kInf, -xl * xu);  // the secant above
        if (integer_[i] && xu - xl <= kEverySecant) {
            for (double v = xl; v < xu; v += 1.0) add_row({{w, 1.0}, {i, -(2 * v + 1)}}, -v * (v + 1), kInf);
        } else {
            for (double v : {xl, xu, 0.5 * xl + 0.5 * xu}) {
                if (integer_[i]) {
                    const double f = std::floor(v);
                    add_row({{w, 1.0}, {i, -(2 * f + 1)}}, -f * (f + 1), kInf);
                } else {
                    add_row({{w, 1.0}, {i, -2 * v}}, -v * v, kInf);
                }
            }
        }
    }
    const int columns = static_cast<int>(column_lower.size()), rows = static_cast<int>(row_lower.size());
    std::vector<int> lengths(rows);
    for (int r = 0; r < rows; ++r) lengths[r] = starts[r + 1] - starts[r];
    CoinPackedMatrix matrix(false, columns, rows, static_cast<CoinBigIndex>(indices.size()), values.data(),
                            indices.data(), starts.data(), lengths.data());
    lp.clp.setLogLevel(0);
    lp.clp.loadProblem(matrix, column_lower.data(), column_upper.data(), cost.data(), row_lower.data(),
                       row_upper.data());
    lp.clp.setOptimizationDirection(1);
    return true;
}

QuadraticRelaxation::Bound QuadraticRelaxation::bound(const std::vector<double>& lower,
                                                      const std::vector<double>& upper, double cutoff) const {
    Bound result;
    Lp lp;
    if (!build(lower, upper, cutoff, lp)) return result;
    ClpSimplex& clp = lp.clp;
    for (int round = 0;; ++round) {
        clp.dual();
        if (clp.status() == 1) {
            // Infeasible: confirmed by the primal simplex from scratch.
            clp.allSlackBasis();
            clp.primal();
            if (clp.status() == 1) result.outcome = Bound::Infeasible;
            return result;
        }
        if (clp.status() != 0) return result;
        // Squares below their value: a tangent (a secant between whole
        // numbers for an integer column) at the point.
        const double* x = clp.primalColumnSolution();
        bool added = false;
        for (size_t k = 0; k < pairs_.size() && round < kCutRounds; ++k) {
            const auto [i, j] = pairs_[k];
            const int w = lp.aux[k];
            if (i != j || w < 0) continue;
            const double v = x[i];
            if (x[w] >= v * v - 1e-9 * (1.0 + v * v)) continue;
            const int columns[2] = {w, i};
            if (integer_[i]) {
                const double f = std::floor(v), elements[2] = {1.0, -(2 * f + 1)};
                clp.addRow(2, columns, elements, -f * (f + 1), COIN_DBL_MAX);
            } else {
                const double elements[2] = {1.0, -2 * v};
                clp.addRow(2, columns, elements, -v * v, COIN_DBL_MAX);
            }
            added = true;
        }
        if (!added) break;
    }
    const double value = lagrangian_bound(clp);
    if (!std::isfinite(value)) return result;
    result.outcome = Bound::Bounded;
    result.value = value + objective_constant_;
    const double* x = clp.primalColumnSolution();
    result.point.assign(x, x + columns_);
    // The term the point misses most, weighted by its coefficients.
    double worst = 1e-9 * (1.0 + std::fabs(result.value));
    int term = -1;
    for (size_t k = 0; k < pairs_.size(); ++k) {
        const int w = lp.aux[k];
        if (w < 0) continue;
        const auto [i, j] = pairs_[k];
        const double gap = pair_weight_[k] * std::fabs(x[w] - x[i] * x[j]);
        if (gap > worst) worst = gap, term = static_cast<int>(k);
    }
    if (term < 0) return result;
    // Of its columns, the one the point lies deeper inside (at either's
    // bound the envelope is exact), split at the point where it is well inside.
    const auto [i, j] = pairs_[term];
    auto inside = [&](int c) {
        const double width = upper[c] - lower[c];
        return width > 0.0 ? std::min(x[c] - lower[c], upper[c] - x[c]) / width : 0.0;
    };
    const int c = (i == j || inside(i) >= inside(j)) ? i : j;
    if (!(upper[c] > lower[c])) return result;
    result.split = c;
    result.split_at = inside(c) >= 0.05 ? x[c] : 0.5 * lower[c] + 0.5 * upper[c];
    return result;
}

bool QuadraticRelaxation::narrow_by_relaxation(std::vector<double>& lower, std::vector<double>& upper,
                                               double cutoff) const {
    if (!tighten(lower, upper, cutoff)) return false;
    std::vector<int> candidates;
    std::vector<bool> seen(columns_, false);
    for (const auto& [i, j] : pairs_)
        for (int c : {i, j})
            if (!seen[c] && upper[c] > lower[c]) seen[c] = true, candidates.push_back(c);
    if (candidates.empty() || candidates.size() > kMostNarrowed) return true;
    Lp lp;
    if (!build(lower, upper, cutoff, lp)) return true;
    ClpSimplex& clp = lp.clp;
    const int columns = clp.numberColumns();
    std::vector<double> zero(columns, 0.0);
    bool changed = false;
    for (int c : candidates) {
        for (double direction : {1.0, -1.0}) {
            std::vector<double> cost = zero;
            cost[c] = direction;
            clp.chgObjCoefficients(cost.data());
            clp.dual();
            if (clp.status() == 1) {
                clp.allSlackBasis();
                clp.primal();
                if (clp.status() == 1) return false;
            }
            if (clp.status() != 0) continue;
            const double value = lagrangian_bound(clp);
            if (!std::isfinite(value)) continue;
            if (direction > 0) {
                if (!narrow(c, value, kInf, lower, upper, changed)) return false;
            } else {
                if (!narrow(c, -kInf, -value, lower, upper, changed)) return false;
            }
            clp.setColumnBounds(c, side(lower[c]), side(upper[c]));
        }
    }
    return tighten(lower, upper, cutoff);
}

}  // namespace korva
