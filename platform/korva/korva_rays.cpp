// Unbounded nonlinear models: the rays that prove them so. Before any run,
// a direction that keeps the rows' linear parts and the bounds while the
// nonlinear parts stay put (has_improving_ray); during a run, the direction
// its iterates travel once they grow past a size (DivergenceWatch), tested
// by points far along it in the model's own numbers (follow_ray).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_nlp_support.h"
#include "korva_point_check.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

// x with each component put within its column's bounds. A solver's point
// may lie past a bound by its tolerance (Ipopt's Y = -1E-8 for Y >= 0): a
// ray's proof starts from a point that meets every bound exactly, or the
// 1E-8 would read as a slope along the ray (X * Y falling with X).
std::vector<double> within_bounds(const ModelStore& s, std::vector<double> x) {
    for (size_t j = 0; j < x.size(); ++j) {
        if (!is_infinite(s.column_lower[j])) x[j] = std::max(x[j], s.column_lower[j]);
        if (!is_infinite(s.column_upper[j])) x[j] = std::min(x[j], s.column_upper[j]);
    }
    return x;
}

// A direction found by an LP over the columns, each within [-1, 1],
// scaled so that the integer columns move by whole numbers: the least
// multiple of it (up to 1000) that makes them whole. False when none does.
bool whole_steps(const ModelStore& s, std::vector<double>& d) {
    const int n = s.columns();
    auto whole = [&](int k) {
        for (int j = 0; j < n; ++j)
            if (s.column_types[j] != 'C' && std::fabs(k * d[j] - std::round(k * d[j])) > 1e-9) return false;
        return true;
    };
    int step = 1;
    while (step <= 1000 && !whole(step)) ++step;
    if (step > 1000) return false;
    for (int j = 0; j < n; ++j) d[j] = s.column_types[j] != 'C' ? std::round(step * d[j]) : step * d[j];
    return true;
}

// The side of a row or column bound that a direction must keep: a finite
// lower bound allows no fall, a finite upper bound no rise.
double least_change(double lower) { return is_infinite(lower) ? -COIN_DBL_MAX : 0.0; }
double most_change(double upper) { return is_infinite(upper) ? COIN_DBL_MAX : 0.0; }

// The model's linear rows as rows of a direction's LP: each keeps the side
// its finite limits allow.
void append_linear_rows(const ModelStore& s, const InstructionModel& im, CoinPackedMatrix& rows,
                        std::vector<double>& row_lower, std::vector<double>& row_upper) {
    for (int i = 0; i < im.constraints; ++i) {
        if (im.kind(i) != RowAnalysis::Linear) continue;
        std::vector<int> columns;
        std::vector<double> values;
        for (const auto& [c, a] : im.parts(i).linear) columns.push_back(c), values.push_back(a);
        rows.appendRow(static_cast<int>(columns.size()), columns.data(), values.data());
        row_lower.push_back(least_change(s.row_lower[i]));
        row_upper.push_back(most_change(s.row_upper[i]));
    }
}

// The box of a direction's LP: a held column stays, a column with a finite
// bound moves only away from it, the others one unit either way; the cost is
// the objective's linear part, minimised.
void direction_box(const ModelStore& s, const InstructionModel& im, const std::vector<bool>& held,
                   std::vector<double>& lower, std::vector<double>& upper, std::vector<double>& cost) {
    const int n = s.columns();
    lower.assign(n, 0.0);
    upper.assign(n, 0.0);
    cost.assign(n, 0.0);
    for (int j = 0; j < n; ++j) {
        lower[j] = held[j] || !is_infinite(s.column_lower[j]) ? 0.0 : -1.0;
        upper[j] = held[j] || !is_infinite(s.column_upper[j]) ? 0.0 : 1.0;
    }
    for (const auto& [c, a] : im.parts(-1).linear) cost[c] = s.sense * a;
}

}  // namespace

bool has_improving_ray(const ModelStore& s) {
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    std::vector<bool> held(n, false);
    for (int i = 0; i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.parts(i).nonlinear_columns) held[c] = true;
    if (im.kind(-1) != RowAnalysis::Linear && !nonlinear_part_bounded(s, -1))
        for (int c : im.parts(-1).nonlinear_columns) held[c] = true;
    std::vector<double> lower, upper, cost;
    direction_box(s, im, held, lower, upper, cost);
    CoinPackedMatrix rows(false, 0, 0);
    rows.setDimensions(0, n);
    std::vector<double> row_lower, row_upper;
    std::vector<std::vector<std::pair<int, double>>> terms(im.constraints);
    for (int i = 0; i < im.constraints; ++i) {
        std::vector<int> columns;
        std::vector<double> values;
        for (const auto& [c, a] : im.parts(i).linear) columns.push_back(c), values.push_back(a), terms[i].push_back({c, a});
        rows.appendRow(static_cast<int>(columns.size()), columns.data(), values.data());
        row_lower.push_back(least_change(s.row_lower[i]));
        row_upper.push_back(most_change(s.row_upper[i]));
    }
    ClpSimplex clp;
    clp.setLogLevel(0);
    clp.loadProblem(rows, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
    initial_solve(clp);
    // The gain is weighed against the objective's own coefficients (each
    // component of the direction lies within [-1, 1]), whatever their units.
    double largest_cost = 0.0;
    for (double c : cost) largest_cost = std::max(largest_cost, std::fabs(c));
    if (!clp.isProvenOptimal() || !(clp.objectiveValue() < -1e-6 * largest_cost)) return false;
    std::vector<double> d(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
    if (!whole_steps(s, d)) return false;
    // The direction as taken, checked against every row and bound.
    double gain = 0.0, gain_size = 0.0;
    for (int j = 0; j < n; ++j) {
        if (d[j] < 0.0 ? lower[j] == 0.0 : d[j] > 0.0 && upper[j] == 0.0) return false;
        gain += cost[j] * d[j];
        gain_size += std::fabs(cost[j] * d[j]);
    }
    for (int i = 0; i < im.constraints; ++i) {
        double change = 0.0, scale = 0.0;
        for (const auto& [c, a] : terms[i]) change += a * d[c], scale += std::fabs(a * d[c]);
        const double tolerance = 1e-12 * (1.0 + scale);
        if ((row_lower[i] == 0.0 && change < -tolerance) || (row_upper[i] == 0.0 && change > tolerance)) return false;
    }
    return gain < -1e-9 * gain_size;
}

namespace {

// The direction closest to `travelled` (in the sum of the differences)
// that keeps every linear row and column bound from any point that meets
// them: the recession cone of the linear part, each component within
// [-1, 1] after `travelled` is scaled to at most 1. The nonlinear rows are
// left to the points along it.
bool nearest_recession_direction(const ModelStore& s, const std::vector<double>& travelled, std::vector<double>& d) {
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    double largest = 0.0;
    for (double v : travelled) largest = std::max(largest, std::fabs(v));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    // Columns: d (n), then p and q (n each) with d - p + q = travelled / largest.
    std::vector<double> lower(3 * n, 0.0), upper(3 * n, 2.0), cost(3 * n, 1.0);
    for (int j = 0; j < n; ++j) {
        lower[j] = is_infinite(s.column_lower[j]) ? -1.0 : 0.0;
        upper[j] = is_infinite(s.column_upper[j]) ? 1.0 : 0.0;
        cost[j] = 0.0;
    }
    CoinPackedMatrix rows(false, 0, 0);
    rows.setDimensions(0, 3 * n);
    std::vector<double> row_lower, row_upper;
    append_linear_rows(s, im, rows, row_lower, row_upper);
    for (int j = 0; j < n; ++j) {
        const int columns[3] = {j, n + j, 2 * n + j};
        const double values[3] = {1.0, -1.0, 1.0};
        rows.appendRow(3, columns, values);
        row_lower.push_back(travelled[j] / largest);
        row_upper.push_back(travelled[j] / largest);
    }
    ClpSimplex clp;
    clp.setLogLevel(0);
    clp.loadProblem(rows, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
    initial_solve(clp);
    if (!clp.isProvenOptimal()) return false;
    d.assign(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
    return true;
}

// The LP's direction is exact only to its tolerances: a component of
// 0.99999999999999556 for 1 breaks Y <= X by 4e-15 of each step, which far
// enough along adds up to any amount; iterates that travel along Y = X come
// as near as 1 - 6e-8 to it. The direction is taken in whole ratios where
// it lies within a part in a million of some (1 : 3 for 0.3333333 : 1, up
// to a common denominator of 12), else on a fine grid (each component the
// nearest multiple of 2^-24 of the largest); either is checked against the
// linear rows to the bit. False when it breaks one.
bool exact_direction(const ModelStore& s, const std::vector<double>& direction, bool whole_ratios,
                     std::vector<double>& d) {
    const InstructionModel& im = s.instructions->with_tapes();
    if (!rounded_direction(direction, whole_ratios, d)) return false;
    if (!whole_steps(s, d)) return false;
    for (int i = 0; i < im.constraints; ++i) {
        if (im.kind(i) != RowAnalysis::Linear) continue;
        double change = 0.0;
        for (const auto& [c, a] : im.parts(i).linear) change += a * d[c];
        if ((!is_infinite(s.row_lower[i]) && change < 0.0) || (!is_infinite(s.row_upper[i]) && change > 0.0))
            return false;
    }
    return true;
}

// The point base + t * d, each component kept within its bounds where
// rounding would take it past one it lies on (a column that does not move
// stays where it is).
std::vector<double> along(const ModelStore& s, const std::vector<double>& base, const std::vector<double>& d, double t) {
    std::vector<double> x(base.size());
    for (size_t j = 0; j < base.size(); ++j) x[j] = base[j] + t * d[j];
    return within_bounds(s, std::move(x));
}

// The point meets the model in its own numbers: rows and bounds as the
// check of an answer takes them (a row's violation weighed against the
// given share of its terms' size), integer columns whole.
bool meets_model(const ModelStore& s, const EvalContext& context, const std::vector<double>& x, double term_share,
                 double& objective) {
    std::vector<double> activity;
    if (evaluate_model(s, context, x, objective, activity) != KSERR_NONE || !std::isfinite(objective)) return false;
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] != 'C' && x[j] != std::round(x[j])) return false;
    return relative_violation(s, x, activity, &context, term_share, true) <= kPointFeasibility;
}

// Along the ray a row may be broken by no more than rounding in its terms:
// a violation that grows as a share of the steps (a nonlinear row the
// direction does not quite keep) would otherwise hide among terms that
// grow as fast.
constexpr double kRayTermShare = 1e-13;
// Two values of the objective differ by rounding alone within this share of
// the size of their terms (a few units in the last place of each).
constexpr double kRounding = 1e-15;

// How far past the base the points go, relative to its size, and how much
// the objective must improve on the way, relative to its value at the base.
constexpr double kRaySpan = 1e20;
constexpr double kRayImprovement = 1e6;
constexpr int kMostDoublings = 400;
// How many times what the base's error could account for an improvement
// along a ray must be.
constexpr double kErrorMargin = 100.0;

}  // namespace

namespace {

// How a value behaves along the ray base + t * d as t grows without end:
// an affine part value + slope * t, kept exactly (so that Y - X along
// Y = X cancels), plus a rest that is nothing, stays within finite limits
// (Bounded) or runs towards plus or minus infinity like t^order (Infinite:
// order 0 for a logarithm's growth, kExponential for an exponential's, NaN
// when not known). Each class holds from some t on, and there the value is
// defined: that is all the proof needs.
struct Growth {
    enum Rest { None, Bounded, Infinite };
    bool known = false;
    double value = 0.0, slope = 0.0;
    // The size of the numbers the value was reached from: the sum of the
    // magnitudes of the terms that make it up (infinite when not known).
    double size = 0.0;
    Rest rest = None;
    int sign = 0;        // Infinite: +1 or -1
    double order = 0.0;  // Infinite
};

constexpr double kExponential = std::numeric_limits<double>::infinity();

// The base meets the rows within this share of their numbers, not exactly:
// a value that cancels to within it of the size of its terms ((X - 2) at
// X = 2, or (X - Z) on a row X - Z >= 0) may as well be nothing or of the
// other sign at a point that meets them exactly.
constexpr double kUnsureShare = kPointFeasibility;

Growth affine_growth(double value, double slope, double size) {
    Growth g;
    g.known = std::isfinite(value) && std::isfinite(slope);
    g.value = value, g.slope = slope, g.size = size;
    return g;
}
Growth constant_growth(double v, double size) { return affine_growth(v, 0.0, size); }
Growth constant_growth(double v) { return constant_growth(v, std::fabs(v)); }
Growth infinite_growth(int sign, double order) {
    Growth g;
    g.known = true, g.rest = Growth::Infinite, g.sign = sign, g.order = order;
    return g;
}
Growth bounded_growth() {
    Growth g;
    g.known = true, g.rest = Growth::Bounded;
    return g;
}
bool is_constant(const Growth& g) { return g.known && g.slope == 0.0 && g.rest == Growth::None; }
// A constant whose sign (and whether it is 0) holds at every point near the
// base: one read from columns at their bounds, or not lost in cancelling.
bool sign_known(const Growth& g) { return !(g.size > 0.0 && std::fabs(g.value) <= kUnsureShare * g.size); }

// Two rests added: the one known to run away faster decides.
bool add_rests(Growth& r, const Growth& b) {
    if (b.rest == Growth::None) return true;
    if (r.rest == Growth::None || (r.rest == Growth::Bounded && b.rest == Growth::Infinite)) {
        r.rest = b.rest, r.sign = b.sign, r.order = b.order;
        return true;
    }
    if (b.rest == Growth::Bounded) return true;
    if (r.sign == b.sign) {
        r.order = std::isnan(r.order) || std::isnan(b.order) ? std::nan("") : std::max(r.order, b.order);
        return true;
    }
    if (b.order > r.order) r.sign = b.sign, r.order = b.order;
    else if (!(r.order > b.order)) return false;
    return true;
}

// The value as one class: Infinite (sign, order), Bounded, or affine
// (rest None). An affine part of slope s counts as running away like t.
Growth collapsed(const Growth& g) {
    if (!g.known) return g;
    if (g.slope == 0.0) {
        if (g.rest == Growth::None) return g;
        return g.rest == Growth::Bounded ? bounded_growth() : infinite_growth(g.sign, g.order);
    }
    if (g.rest == Growth::None) return g;
    Growth r = infinite_growth(g.slope > 0.0 ? 1 : -1, 1.0);
    if (!add_rests(r, g)) return Growth{};
    return r;
}
// The value runs away (sign, order), or not.
bool to_infinity(const Growth& g, int& sign, double& order) {
    const Growth c = collapsed(g);
    if (!c.known) return false;
    if (c.rest == Growth::None && c.slope != 0.0) return sign = c.slope > 0.0 ? 1 : -1, order = 1.0, true;
    if (c.rest == Growth::Infinite) return sign = c.sign, order = c.order, true;
    return false;
}
bool is_bounded(const Growth& g) {
    const Growth c = collapsed(g);
    return c.known && c.slope == 0.0 && c.rest != Growth::Infinite;
}

Growth scaled(Growth g, double c) {
    if (!std::isfinite(c) || !g.known) return Growth{};
    if (c == 0.0) return constant_growth(0.0);
    g.value *= c, g.slope *= c, g.size *= std::fabs(c);
    if (c < 0.0) g.sign = -g.sign;
    g.known = std::isfinite(g.value) && std::isfinite(g.slope);
    return g;
}
Growth negated(const Growth& g) { return scaled(g, -1.0); }

Growth sum_growth(const Growth& a, const Growth& b) {
    if (!a.known || !b.known) return Growth{};
    Growth r = affine_growth(a.value + b.value, a.slope + b.slope, a.size + b.size);
    // A slope that cancels to within rounding of the slopes added is not
    // known to be one (nor to be none).
    if (r.slope != 0.0 && std::fabs(r.slope) <= 1e-12 * (std::fabs(a.slope) + std::fabs(b.slope))) return Growth{};
    r.rest = a.rest, r.sign = a.sign, r.order = a.order;
    if (!add_rests(r, b)) return Growth{};
    return r;
}

// g times the constant c: a slope or growth of g turned by a c whose sign
// is not known is not known either.
Growth times_constant(const Growth& g, const Growth& c) {
    if (!sign_known(c) && !is_constant(g) && !is_bounded(g)) return Growth{};
    Growth r = scaled(g, c.value);
    if (r.known) r.size = g.size * c.size;
    return r;
}

Growth product_growth(const Growth& a, const Growth& b) {
    if (!a.known || !b.known) return Growth{};
    if (is_constant(a)) return times_constant(b, a);
    if (is_constant(b)) return times_constant(a, b);
    if (is_bounded(a) && is_bounded(b)) return bounded_growth();
    int sa = 0, sb = 0;
    double oa = 0.0, ob = 0.0;
    if (!to_infinity(a, sa, oa) || !to_infinity(b, sb, ob)) return Growth{};
    return infinite_growth(sa * sb, oa + ob);
}

// x^p for a constant p.
Growth power_of(const Growth& x, double p) {
    if (!std::isfinite(p)) return Growth{};
    if (p == 0.0) return constant_growth(1.0);
    if (p == 1.0) return x;
    int sign = 0;
    double order = 0.0;
    const bool whole = p == std::round(p);
    if (is_bounded(x)) return whole && p > 0.0 ? bounded_growth() : Growth{};
    if (!to_infinity(x, sign, order)) return Growth{};
    if (p < 0.0) return sign > 0 || whole ? bounded_growth() : Growth{};  // towards 0
    if (sign > 0) return infinite_growth(1, order * p);
    if (!whole) return Growth{};  // a negative base to a fractional power
    return infinite_growth(static_cast<long long>(p) % 2 == 0 ? 1 : -1, order * p);
}

// c^x for a constant c > 0.
Growth exponential_of(double c, const Growth& x) {
    if (!(c > 0.0) || !std::isfinite(c)) return Growth{};
    if (c == 1.0) return constant_growth(1.0);
    if (is_bounded(x)) return bounded_growth();
    int sign = 0;
    double order = 0.0;
    if (!to_infinity(x, sign, order)) return Growth{};
    const int way = c > 1.0 ? sign : -sign;
    if (way < 0) return bounded_growth();  // towards 0
    // e^(c log t) is a power: only an argument growing like a power at least
    // gives an exponential's growth.
    return infinite_growth(1, order > 0.0 ? kExponential : std::nan(""));
}

// The size of a constant node's value v: a sum's adds up its terms'
// sizes, a product's multiplies them; any other function's is its value's
// own when its arguments' signs are known, else unknown.
template <class Arg>
double constant_size(const Expression::Node& node, const Arg& arg, double v, bool signs_known) {
    double size = 0.0;
    switch (node.opcode) {
        case KSOP_PLUS:
        case KSOP_MINUS:
        case KSOP_SUM:
            for (int a = 0; a < node.arg_count; ++a) size += arg(a).size;
            return size;
        case KSOP_NEGATE:
        case KSOP_POSATE:
            return node.arg_count == 1 ? arg(0).size : std::fabs(v);
        case KSOP_MULTIPLY:
            return node.arg_count == 2 ? arg(0).size * arg(1).size : std::fabs(v);
        default:
            return signs_known ? std::fabs(v) : std::numeric_limits<double>::infinity();
    }
}

// The growth of a row's value (-1: the objective) along base + t * d.
Growth growth_along(const Expression& e, const EvalContext& context, const std::vector<double>& base,
                    const std::vector<double>& d) {
    std::vector<Growth> g(e.nodes.size());
    std::vector<double> args;
    for (size_t k = 0; k < e.nodes.size(); ++k) {
        const Expression::Node& node = e.nodes[k];
        const int* at = e.args.data() + node.first_arg;
        auto arg = [&](int a) -> const Growth& { return g[static_cast<size_t>(at[a])]; };
        if (node.opcode == KSOP_PUSHNUM) {
            g[k] = constant_growth(node.value);
            continue;
        }
        if (node.opcode == KSOP_PUSHVAR) {
            const size_t c = static_cast<size_t>(node.column);
            g[k] = affine_growth(base[c], d[c], std::fabs(base[c]));
            continue;
        }
        bool constant = true, signs_known = true;
        args.clear();
        for (int a = 0; a < node.arg_count; ++a) {
            constant = constant && is_constant(arg(a));
            signs_known = signs_known && sign_known(arg(a));
            args.push_back(arg(a).value);
        }
        if (constant) {  // as evaluated
            double v = 0.0;
            if (apply_opcode(node.opcode, args.data(), node.arg_count, v, nullptr, &context) == KSERR_NONE)
                g[k] = constant_growth(v, constant_size(node, arg, v, signs_known));
            continue;
        }
        Growth r;
        const int n = node.arg_count;
        switch (node.opcode) {
            case KSOP_PLUS:
            case KSOP_SUM:
                r = n > 0 ? arg(0) : Growth{};
                for (int a = 1; a < n; ++a) r = sum_growth(r, arg(a));
                break;
            case KSOP_MINUS:
                if (n == 2) r = sum_growth(arg(0), negated(arg(1)));
                break;
            case KSOP_NEGATE:
                if (n == 1) r = negated(arg(0));
                break;
            case KSOP_POSATE:
                if (n == 1) r = arg(0);
                break;
            case KSOP_MULTIPLY:
                if (n == 2) r = product_growth(arg(0), arg(1));
                break;
            case KSOP_DIVIDE: {
                if (n != 2) break;
                int sign = 0;
                double order = 0.0;
                if (is_constant(arg(1))) {
                    if (arg(1).value != 0.0 && sign_known(arg(1))) r = scaled(arg(0), 1.0 / arg(1).value);
                } else if (is_bounded(arg(0)) && to_infinity(arg(1), sign, order)) {
                    r = bounded_growth();  // towards 0
                }
                break;
            }
            case KSOP_POWER:
                if (n != 2) break;
                if (is_constant(arg(1))) {
                    if (sign_known(arg(1))) r = power_of(arg(0), arg(1).value);
                } else if (is_constant(arg(0))) {
                    if (sign_known(arg(0))) r = exponential_of(arg(0).value, arg(1));
                }
                break;
            case KSOP_SQR:
                if (n == 1) r = power_of(arg(0), 2.0);
                break;
            case KSOP_SQRT:
                if (n == 1) r = power_of(arg(0), 0.5);
                break;
            case KSOP_EXP:
                if (n == 1) r = exponential_of(std::exp(1.0), arg(0));
                break;
            case KSOP_LN:
            case KSOP_LOG10: {
                int sign = 0;
                double order = 0.0;
                // The logarithm of a power's growth grows like a logarithm;
                // of an exponential's (or an unknown one), like its exponent.
                if (n == 1 && to_infinity(arg(0), sign, order) && sign > 0)
                    r = infinite_growth(1, std::isfinite(order) ? 0.0 : std::nan(""));
                break;
            }
            case KSOP_ABS: {
                if (n != 1) break;
                const Growth x = collapsed(arg(0));
                int sign = 0;
                double order = 0.0;
                if (x.known && x.rest == Growth::None) r = x.slope > 0.0 ? x : negated(x);  // its sign from some t on
                else if (to_infinity(x, sign, order)) r = infinite_growth(1, order);
                else if (is_bounded(x)) r = bounded_growth();
                break;
            }
            case KSOP_SIN:
            case KSOP_COS:
            case KSOP_ATAN:
            case KSOP_TANH:
                if (n == 1 && arg(0).known) r = bounded_growth();
                break;
            default:
                break;
        }
        g[k] = r;
    }
    return g.empty() ? Growth{} : g.back();
}

}  // namespace

bool grows_without_end(const ModelStore& s, const EvalContext& context, const std::vector<double>& base,
                       const std::vector<double>& d) {
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    if (static_cast<int>(base.size()) != n || static_cast<int>(d.size()) != n) return false;
    // A set's condition is no bound a direction keeps.
    if (!s.ordered_sets.empty() || !s.all_different.empty()) return false;
    // The bounds hold along it, and the nonlinear rows stay put; the linear
    // rows are kept by the direction itself (its caller's).
    for (int j = 0; j < n; ++j)
        if ((d[j] > 0.0 && !is_infinite(s.column_upper[j])) || (d[j] < 0.0 && !is_infinite(s.column_lower[j])) ||
            !std::isfinite(d[j]))
            return false;
    for (int i = 0; i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.tape(i).columns)
                if (d[static_cast<size_t>(c)] != 0.0) return false;
    const Growth g = growth_along(im.tape(-1), context, within_bounds(s, base), d);
    int sign = 0;
    double order = 0.0;
    // Minimised: the objective times its sense falls without end.
    return to_infinity(g, sign, order) && sign == -s.sense;
}

bool growing_ray(const ModelStore& s, const EvalContext& context, const std::vector<double>& given,
                 std::vector<double>& ray) {
    constexpr size_t kMostColumns = 16;  // an LP each way for each column of the objective's nonlinear terms
    const InstructionModel& im = s.instructions->with_tapes();
    const int n = s.columns();
    if (im.kind(-1) == RowAnalysis::Linear || static_cast<int>(given.size()) != n) return false;
    const std::vector<double> base = within_bounds(s, given);
    const std::vector<int>& through = im.parts(-1).nonlinear_columns;
    if (through.size() > kMostColumns) return false;
    std::vector<bool> in_nonlinear_row(n, false), held(n, false);
    for (int i = 0; i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.tape(i).columns) in_nonlinear_row[c] = held[c] = true;
    for (int c : through) held[c] = true;
    std::vector<double> lower, upper, cost;
    direction_box(s, im, held, lower, upper, cost);
    CoinPackedMatrix rows(false, 0, 0);
    rows.setDimensions(0, n);
    std::vector<double> row_lower, row_upper;
    append_linear_rows(s, im, rows, row_lower, row_upper);
    for (int c : through) {
        if (in_nonlinear_row[c]) continue;
        for (const double way : {1.0, -1.0}) {
            if (way > 0.0 ? !is_infinite(s.column_upper[c]) : !is_infinite(s.column_lower[c])) continue;
            // The column alone first (no LP): the other columns the LP may
            // move add a linear part only, which cannot decide a growth not
            // known, nor one that worsens the objective faster than t.
            std::vector<double> alone(static_cast<size_t>(n), 0.0);
            alone[static_cast<size_t>(c)] = way;
            const Growth g = growth_along(im.tape(-1), context, base, alone);
            int sign = 0;
            double order = 0.0;
            if (!g.known || (to_infinity(g, sign, order) && sign == s.sense && !(order <= 1.0))) continue;
            // The column moves one way, the others of the nonlinear terms stay,
            // the rest keep the linear rows and improve the linear part most.
            lower[c] = upper[c] = way;
            ClpSimplex clp;
            clp.setLogLevel(0);
            clp.loadProblem(rows, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
            initial_solve(clp);
            lower[c] = upper[c] = 0.0;
            if (!clp.isProvenOptimal()) continue;
            const std::vector<double> direction(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
            for (const bool whole_ratios : {true, false})
                if (exact_direction(s, direction, whole_ratios, ray) && grows_without_end(s, context, base, ray))
                    return true;
        }
    }
    return false;
}

namespace {

// The points along d from base (see follow_ray).
AlongRay follow_direction(const ModelStore& s, const EvalContext& context, const std::vector<double>& base,
                          double at_base, const std::vector<double>& d) {
    const InstructionModel& im = s.instructions->with_tapes();
    double size = 1.0, step = 0.0;
    for (size_t j = 0; j < base.size(); ++j) size = std::max(size, std::fabs(base[j])), step = std::max(step, std::fabs(d[j]));
    if (!(step > 0.0)) return AlongRay::Nothing;
    // Minimised: the objective times its sense. The steps start small
    // beside the base, so that a row broken near it is met, and double
    // until the points lie kRaySpan times the base's size beyond it.
    const double start = at_base * s.sense, target = kRayImprovement * (1.0 + std::fabs(start));
    double previous = start, previous_size = 0.0;
    if (im.tape(-1).term_size(base.data(), previous_size, &context) != KSERR_NONE) return AlongRay::Nothing;
    // The points within the base's size of it: each met and better than the
    // one before; near: the objective at the last of them.
    bool better_near = true, unbounded = true;
    double near = start;
    std::vector<double> farthest = base;
    const double last = kRaySpan * size / step;
    double t = std::max(1.0, 1e-3 * size / step);
    for (int k = 0; k < kMostDoublings && t <= last; ++k, t *= 2.0) {
        const bool is_near = t * step <= size;
        // Integer columns move by whole steps: t stays whole.
        const std::vector<double> x = along(s, base, d, std::round(t));
        // An objective that no longer evaluates (an @EXP past the largest
        // number) ends the points: the improvement so far decides.
        double objective = 0.0, objective_size = 0.0;
        if (im.tape(-1).term_size(x.data(), objective_size, &context) != KSERR_NONE ||
            im.tape(-1).evaluate(x.data(), objective, &context) != KSERR_NONE || !std::isfinite(objective))
            break;
        // Values differ by rounding alone within a share of the terms they sum.
        const double value = objective * s.sense, rounding = kRounding * (previous_size + objective_size);
        if (!meets_model(s, context, x, kRayTermShare, objective) || value > previous + rounding) {
            // A point that breaks the model or is worse than the one before.
            unbounded = false;
            if (is_near) better_near = false;
            break;
        }
        if (is_near) better_near = better_near && value < previous - rounding, near = value;
        farthest = x;
        previous = value;
        previous_size = objective_size;
    }
    // An improvement that the base's own error could account for (the 1E-8
    // by which X misses a row X >= 2, times Y along (X - 2) * Y) is none.
    if (unbounded && start - previous >= target &&
        start - previous > kErrorMargin * objective_error(s, context, farthest, base_error(s, context, base)))
        return AlongRay::Unbounded;
    return better_near && near < start ? AlongRay::Improves : AlongRay::Nothing;
}

}  // namespace

AlongRay follow_ray(const ModelStore& s, const EvalContext& context, const std::vector<double>& given,
                    const std::vector<double>& travelled) {
    const int n = s.columns();
    if (s.instructions == nullptr || static_cast<int>(given.size()) != n || static_cast<int>(travelled.size()) != n)
        return AlongRay::Nothing;
    const std::vector<double> base = within_bounds(s, given);
    double at_base = 0.0;
    std::vector<double> direction, d;
    if (!meets_model(s, context, base, kTermFeasibility, at_base) ||
        !nearest_recession_direction(s, travelled, direction))
        return AlongRay::Nothing;
    // In whole ratios first, then on a fine grid.
    AlongRay verdict = AlongRay::Nothing;
    for (const bool whole_ratios : {true, false}) {
        if (!exact_direction(s, direction, whole_ratios, d)) continue;
        // The objective's terms, by their known growth, run away along it.
        if (grows_without_end(s, context, base, d)) return AlongRay::Unbounded;
        const AlongRay along = follow_direction(s, context, base, at_base, d);
        if (along == AlongRay::Unbounded) return along;
        if (along == AlongRay::Improves) verdict = along;
    }
    return verdict;
}

}  // namespace korva
