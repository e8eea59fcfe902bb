// Global optimisation of models loaded as instruction code (KSsolveGOP):
// branch-and-bound over boxes of the columns. Each box is bounded from below
// by interval arithmetic over the rows' code (the natural extension, meet with
// the mean-value form from interval gradients); a row whose interval misses
// its bound rules the box out. Where the objective is a polynomial, the
// products and powers also get a linear relaxation over the box
// (korva_global_relax.cpp), whose bound meets the interval bound and whose
// point chooses the split. Incumbents come from local solves (Ipopt, or
// Bonmin for integer columns) and from box midpoints, each checked here by
// evaluating the rows. The answer is proven optimal only when the lowest open
// bound meets the incumbent within the optimality tolerance. Semicontinuous
// columns, ordered sets and cardinality sets are branched on in their own
// way (GlobalSearch::split_on_conditions); the members of an all-different
// set are integer columns within the set's range, and a box that fixes two
// of them at one value holds no feasible point.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <vector>

#include <boost/numeric/interval.hpp>

#include "korva_global_relax.h"
#include "korva_instruction.h"
#include "korva_integer_qp.h"
#include "korva_linearize.h"
#include "korva_nlp_reform.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_units.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

namespace bi = boost::numeric::interval_lib;
// The arithmetic assumes the processor rounds upward and computes the lower
// ends by negation, so the rounding mode is not switched at every operation
// (which took most of a search's time): every bound is computed inside an
// UpwardRounding scope, which sets the mode and restores the caller's.
using Interval = boost::numeric::interval<
    double, bi::policies<bi::save_state_nothing<bi::rounded_transc_opp<double>>, bi::checking_base<double>>>;
using UpwardRounding = bi::save_state<bi::rounded_transc_opp<double>>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Parameters: relative optimality tolerance, feasibility tolerance, the bound
// that stands in for a missing column bound, and the time limit.
constexpr int kParamOptimality = 6400;
constexpr int kParamFeasibility = 6404;
constexpr int kParamVariableBound = 6405;
constexpr int kParamGlobalTimeLimit = 6406;
constexpr int kLocationGlobal = 8;
constexpr long kMostBoxes = 2000000;
constexpr long kMostLocalSolves = 60;
// Solves again from a point pulled back within its bounds (offer).
constexpr long kMostExactSolves = 20;
constexpr long kLocalIterations = 200, kLocalIterationsPerBox = 10;
// Each local solve's iterations at most (GlobalSearch::local_iteration_limit).
constexpr long kLocalIterationLimit = 500, kLocalIterationLimitPerColumn = 10;
// A box's columns narrowed by the relaxation's linear programs (those in
// the most products): a pool's qualities tie each other only through the
// rows of the flows, which no single row's bounds see.
constexpr size_t kNodeNarrowed = 8;
// A column's size for its splits is no less than this share of its size
// over the root box (size_splits_to).
constexpr double kSplitFloor = 1e-6;

Interval whole() { return Interval(-kInf, kInf); }

// The middle of an interval in plain arithmetic: the library's median leaves
// the processor rounding upward, which must not reach the local solvers.
double middle(const Interval& v) { return 0.5 * v.lower() + 0.5 * v.upper(); }

// One ulp outward on each side, for functions whose library value may be off
// by that much.
Interval widen(const Interval& v) {
    return Interval(std::nextafter(v.lower(), -kInf), std::nextafter(v.upper(), kInf));
}

bool whole_number(double v) { return std::isfinite(v) && std::floor(v) == v; }

// The opcodes with an interval form here.
bool interval_supported(int opcode) {
    switch (opcode) {
        case KSOP_PUSHNUM: case KSOP_PUSHVAR: case KSOP_PLUS: case KSOP_MINUS: case KSOP_MULTIPLY:
        case KSOP_DIVIDE: case KSOP_POWER: case KSOP_NEGATE: case KSOP_POSATE: case KSOP_ABS: case KSOP_SQRT:
        case KSOP_SQR: case KSOP_EXP: case KSOP_LN: case KSOP_LOG10: case KSOP_PI: case KSOP_E: case KSOP_SIN:
        case KSOP_COS: case KSOP_ATAN: case KSOP_SINH: case KSOP_TANH: case KSOP_ASINH: case KSOP_MIN:
        case KSOP_MAX: case KSOP_SUM:
            return true;
        default: return false;
    }
}

// x ^ p over intervals: a whole constant exponent exactly; otherwise over the
// part of the base where the power is defined (base > 0).
bool interval_power(const Interval& base, const Interval& exponent, Interval& out) {
    if (singleton(exponent) && whole_number(exponent.lower()) && std::fabs(exponent.lower()) < 1e6) {
        const int p = static_cast<int>(exponent.lower());
        if (p < 0 && zero_in(base)) {
            out = whole();
            return true;
        }
        out = pow(base, p);
        return true;
    }
    if (base.upper() < 0.0) return false;
    const Interval positive(std::max(base.lower(), std::numeric_limits<double>::min()), base.upper());
    if (base.upper() <= 0.0) {
        if (exponent.lower() <= 0.0) return false;
        out = Interval(0.0, 0.0);
        return true;
    }
    out = widen(exp(exponent * widen(log(positive))));
    if (base.lower() <= 0.0 && exponent.lower() > 0.0) out = hull(out, Interval(0.0, 0.0));
    return true;
}

// Value interval of each node of an expression over a box; false when no
// point of the box lies in the domain of some function (the box holds no
// point where the row can be evaluated).
bool interval_values(const Expression& e, const std::vector<Interval>& box, std::vector<Interval>& v) {
    v.resize(e.nodes.size());
    for (size_t i = 0; i < e.nodes.size(); ++i) {
        const Expression::Node& node = e.nodes[i];
        auto arg = [&](int k) -> const Interval& { return v[e.args[node.first_arg + k]]; };
        Interval r;
        switch (node.opcode) {
            case KSOP_PUSHNUM: r = Interval(node.value, node.value); break;
            case KSOP_PUSHVAR: r = box[node.column]; break;
            case KSOP_PLUS: r = arg(0) + arg(1); break;
            case KSOP_MINUS: r = arg(0) - arg(1); break;
            case KSOP_MULTIPLY: r = arg(0) * arg(1); break;
            case KSOP_DIVIDE:
                if (arg(1).lower() == 0.0 && arg(1).upper() == 0.0) return false;
                r = zero_in(arg(1)) ? whole() : arg(0) / arg(1);
                break;
            case KSOP_POWER:
                if (!interval_power(arg(0), arg(1), r)) return false;
                break;
            case KSOP_NEGATE: r = -arg(0); break;
            case KSOP_POSATE: r = arg(0); break;
            case KSOP_ABS: r = abs(arg(0)); break;
            case KSOP_SQR: r = square(arg(0)); break;
            case KSOP_SQRT:
                if (arg(0).upper() < 0.0) return false;
                r = widen(sqrt(Interval(std::max(0.0, arg(0).lower()), arg(0).upper())));
                break;
            case KSOP_EXP: r = widen(exp(arg(0))); break;
            case KSOP_LN:
            case KSOP_LOG10: {
                if (arg(0).upper() <= 0.0) return false;
                const Interval positive(std::max(arg(0).lower(), 0.0), arg(0).upper());
                r = positive.lower() <= 0.0 ? Interval(-kInf, widen(log(positive)).upper()) : widen(log(positive));
                if (node.opcode == KSOP_LOG10) r = widen(r / std::log(10.0));
                break;
            }
            case KSOP_PI: r = widen(Interval(3.141592653589793, 3.141592653589793)); break;
            case KSOP_E: r = widen(Interval(2.718281828459045, 2.718281828459045)); break;
            case KSOP_SIN: r = intersect(widen(sin(arg(0))), Interval(-1.0, 1.0)); break;
            case KSOP_COS: r = intersect(widen(cos(arg(0))), Interval(-1.0, 1.0)); break;
            case KSOP_ATAN: r = widen(atan(arg(0))); break;
            case KSOP_SINH: r = widen(sinh(arg(0))); break;
            case KSOP_TANH: r = widen(tanh(arg(0))); break;
            case KSOP_ASINH: r = widen(asinh(arg(0))); break;
            case KSOP_MIN:
            case KSOP_MAX:
            case KSOP_SUM: {
                r = arg(0);
                for (int k = 1; k < node.arg_count; ++k)
                    r = node.opcode == KSOP_MIN ? min(r, arg(k)) : node.opcode == KSOP_MAX ? max(r, arg(k)) : r + arg(k);
                break;
            }
            default: r = whole(); break;  // not reached: the model was checked first
        }
        if (std::isnan(r.lower()) || std::isnan(r.upper())) r = whole();
        v[i] = r;
    }
    return true;
}

// Interval partial derivative of a node with respect to its k-th argument.
Interval interval_partial(const Expression& e, const Expression::Node& node, int k, const std::vector<Interval>& v,
                          const Interval& value) {
    auto arg = [&](int q) -> const Interval& { return v[e.args[node.first_arg + q]]; };
    switch (node.opcode) {
        case KSOP_PLUS: case KSOP_POSATE: case KSOP_SUM: return Interval(1.0, 1.0);
        case KSOP_MINUS: return Interval(k == 0 ? 1.0 : -1.0, k == 0 ? 1.0 : -1.0);
        case KSOP_NEGATE: return Interval(-1.0, -1.0);
        case KSOP_MULTIPLY: return k == 0 ? arg(1) : arg(0);
        case KSOP_DIVIDE:
            if (zero_in(arg(1))) return whole();
            return k == 0 ? Interval(1.0, 1.0) / arg(1) : -arg(0) / square(arg(1));
        case KSOP_POWER: {
            const Interval& p = arg(1);
            if (k == 0 && singleton(p) && whole_number(p.lower()) && std::fabs(p.lower()) < 1e6) {
                const int q = static_cast<int>(p.lower());
                if (q == 0) return Interval(0.0, 0.0);
                if (q - 1 < 0 && zero_in(arg(0))) return whole();
                return Interval(q, q) * pow(arg(0), q - 1);
            }
            return whole();
        }
        case KSOP_SQR: return Interval(2.0, 2.0) * arg(0);
        case KSOP_ABS:
            if (arg(0).lower() >= 0.0) return Interval(1.0, 1.0);
            if (arg(0).upper() <= 0.0) return Interval(-1.0, -1.0);
            return Interval(-1.0, 1.0);
        case KSOP_SQRT: return value.lower() > 0.0 ? Interval(0.5, 0.5) / value : whole();
        case KSOP_EXP: return value;
        case KSOP_LN: return arg(0).lower() > 0.0 ? widen(Interval(1.0, 1.0) / arg(0)) : whole();
        case KSOP_SIN: return intersect(widen(cos(arg(0))), Interval(-1.0, 1.0));
        case KSOP_COS: return -intersect(widen(sin(arg(0))), Interval(-1.0, 1.0));
        case KSOP_ATAN: return Interval(1.0, 1.0) / (Interval(1.0, 1.0) + square(arg(0)));
        case KSOP_MIN: case KSOP_MAX: {
            // 1 for the argument that is the value over the whole box, 0 for
            // one that never is.
            bool always = true, never = false;
            for (int q = 0; q < node.arg_count; ++q) {
                if (q == k) continue;
                const Interval& other = arg(q);
                if (node.opcode == KSOP_MAX) {
                    always = always && arg(k).lower() > other.upper();
                    never = never || arg(k).upper() < other.lower();
                } else {
                    always = always && arg(k).upper() < other.lower();
                    never = never || arg(k).lower() > other.upper();
                }
            }
            if (never) return Interval(0.0, 0.0);
            return always ? Interval(1.0, 1.0) : Interval(0.0, 1.0);
        }
        default: return whole();
    }
}

// An enclosure of the expression over the box: the natural extension met
// with the mean-value form around the box's centre; with `slopes`, also the
// interval gradient over the box (one per column); with `values`, each
// node's natural extension. False: no point of the box can be evaluated.
bool enclose(const Expression& e, const std::vector<Interval>& box, Interval& out,
             std::vector<Interval>* slopes = nullptr, std::vector<Interval>* values = nullptr) {
    std::vector<Interval> own;
    std::vector<Interval>& v = values != nullptr ? *values : own;
    if (!interval_values(e, box, v)) return false;
    out = v.back();
    if (slopes != nullptr) slopes->assign(box.size(), Interval(0.0, 0.0));
    if (e.columns.empty()) return true;
    // Interval gradient by a reverse sweep.
    std::vector<Interval> adjoint(e.nodes.size(), Interval(0.0, 0.0));
    adjoint.back() = Interval(1.0, 1.0);
    std::vector<Interval> gradient(box.size(), Interval(0.0, 0.0));
    for (size_t i = e.nodes.size(); i-- > 0;) {
        const Expression::Node& node = e.nodes[i];
        if (adjoint[i].lower() == 0.0 && adjoint[i].upper() == 0.0) continue;
        if (node.opcode == KSOP_PUSHVAR) {
            gradient[node.column] += adjoint[i];
            continue;
        }
        for (int k = 0; k < node.arg_count; ++k) {
            const Interval d = interval_partial(e, node, k, v, v[i]);
            adjoint[e.args[node.first_arg + k]] += adjoint[i] * d;
        }
    }
    if (slopes != nullptr) *slopes = gradient;
    std::vector<Interval> centre = box;
    for (int c : e.columns) {
        const double mid = std::isfinite(box[c].lower()) && std::isfinite(box[c].upper()) ? middle(box[c]) : 0.0;
        centre[c] = Interval(mid, mid);
    }
    std::vector<Interval> at_centre;
    if (!interval_values(e, centre, at_centre)) return true;
    Interval mean_value = at_centre.back();
    for (int c : e.columns) mean_value += gradient[c] * (box[c] - centre[c]);
    if (std::isnan(mean_value.lower()) || std::isnan(mean_value.upper())) return true;
    if (overlap(out, mean_value)) out = intersect(out, mean_value);
    return true;
}

// a kept within b (a b with a NaN end, from infinities met in its
// arithmetic, bounds nothing); false when they do not meet.
bool meet(Interval& a, const Interval& b) {
    if (std::isnan(b.lower()) || std::isnan(b.upper())) return true;
    const double lo = std::max(a.lower(), b.lower()), hi = std::min(a.upper(), b.upper());
    if (!(lo <= hi)) return false;
    if (lo != a.lower() || hi != a.upper()) a = Interval(lo, hi);
    return true;
}

// The p-th root of v >= 0 (p > 0), rounded down or up.
double root(double v, int p, bool up) {
    if (v <= 0.0 || std::isinf(v) || p == 1) return std::max(v, 0.0);
    const Interval r = widen(p == 2 ? sqrt(Interval(v, v)) : exp(widen(log(Interval(v, v))) / Interval(p, p)));
    return up ? r.upper() : std::max(0.0, r.lower());
}

// a ^ p within r for a whole p > 0: a within the roots of r (both signs
// where p is even, the side a lies on where it keeps to one).
bool meet_power(Interval& a, const Interval& r, int p) {
    if (p % 2 == 1) {
        auto signed_root = [p](double v, bool up) { return v < 0.0 ? -root(-v, p, !up) : root(v, p, up); };
        return meet(a, Interval(signed_root(r.lower(), false), signed_root(r.upper(), true)));
    }
    if (r.upper() < 0.0) return false;
    const double outer = root(r.upper(), p, true), inner = r.lower() > 0.0 ? root(r.lower(), p, false) : 0.0;
    if (!meet(a, Interval(-outer, outer))) return false;
    if (a.lower() > -inner) return meet(a, Interval(inner, outer));
    if (a.upper() < inner) return meet(a, Interval(-outer, -inner));
    return true;
}

// Whether every term the row sums (through sums, negations and numbers
// times a sum, as Expression::term_size counts them) keeps to one side of 0
// over the box: none below it for `sign` > 0, none above it for `sign` < 0.
// Such a row's breach there is all of its terms, and beside them it is met
// only at 0: 4 * X^2 <= 0 met within an absolute tolerance let X reach
// 4E-5 and the objective 5 * X with it, a point no tolerance at the row's
// own size allows.
bool terms_one_signed(const Expression& e, const std::vector<Interval>& v, int sign) {
    if (e.nodes.empty()) return false;
    std::vector<std::pair<int, int>> pending{{static_cast<int>(e.nodes.size()) - 1, sign}};
    while (!pending.empty()) {
        const auto [i, s] = pending.back();
        pending.pop_back();
        const Expression::Node& node = e.nodes[i];
        auto arg = [&](int k) { return e.args[node.first_arg + k]; };
        auto number = [&](int k) { return e.nodes[arg(k)].opcode == KSOP_PUSHNUM; };
        switch (node.opcode) {
            case KSOP_PLUS: case KSOP_SUM: case KSOP_POSATE:
                for (int k = 0; k < node.arg_count; ++k) pending.push_back({arg(k), s});
                continue;
            case KSOP_MINUS: pending.push_back({arg(0), s}), pending.push_back({arg(1), -s}); continue;
            case KSOP_NEGATE: pending.push_back({arg(0), -s}); continue;
            case KSOP_MULTIPLY: case KSOP_DIVIDE:
                if (node.arg_count == 2 && number(0) != number(1) && (node.opcode == KSOP_MULTIPLY || number(1))) {
                    const int c = number(0) ? arg(0) : arg(1);
                    const double factor = e.nodes[c].value;
                    if (factor == 0.0 && node.opcode == KSOP_MULTIPLY) continue;
                    if (!(factor > 0.0 || factor < 0.0)) return false;
                    pending.push_back({number(0) ? arg(1) : arg(0), factor > 0.0 ? s : -s});
                    continue;
                }
                break;
            default: break;
        }
        const Interval& t = v[i];
        if (s > 0 ? !(t.lower() >= 0.0) : !(t.upper() <= 0.0)) return false;
    }
    return true;
}

// The values a row may take over the box as the search judges a point's
// breach (GlobalSearch::evaluate): its sides widened by the feasibility
// tolerance, but a side that terms all of one sign can only breach
// (terms_one_signed) kept exactly.
Interval row_side(const Expression& e, const std::vector<Interval>& v, bool lower, bool upper, double feasibility) {
    const double below = !lower ? -kInf : terms_one_signed(e, v, -1) ? 0.0 : -feasibility;
    const double above = !upper ? kInf : terms_one_signed(e, v, 1) ? 0.0 : feasibility;
    return Interval(below, above);
}

// Narrows the box to the points whose row value can lie within its side
// (row_side, held below and above as `lower` and `upper` say; with
// `exact_only`, only where a side is kept exactly):
// the value's interval met with the side, then carried back through the
// code to the columns (each argument kept within what its node's range and
// the other arguments leave it; functions without an inverse here pass
// nothing on). Sets `changed` when a column's range shrank by more than a
// thousandth or got an end it had not; false when no point of the box can
// meet the side. Inside the caller's UpwardRounding scope.
bool narrow_to_row(const Expression& e, bool lower, bool upper, double feasibility, std::vector<Interval>& box,
                   bool& changed, bool exact_only = false) {
    std::vector<Interval> want;
    if (!interval_values(e, box, want)) return false;
    const Interval side = row_side(e, want, lower, upper, feasibility);
    if (exact_only && side.lower() != 0.0 && side.upper() != 0.0) return true;
    if (!meet(want.back(), side)) return false;
    for (size_t i = e.nodes.size(); i-- > 0;) {
        const Expression::Node& node = e.nodes[i];
        const Interval r = want[i];
        auto arg = [&](int k) -> Interval& { return want[e.args[node.first_arg + k]]; };
        bool kept = true;
        switch (node.opcode) {
            case KSOP_PUSHVAR: {
                Interval& x = box[node.column];
                const Interval before = x;
                if (!meet(x, r)) return false;
                const double was = width(before), now = width(x);
                if ((std::isinf(before.lower()) && !std::isinf(x.lower())) ||
                    (std::isinf(before.upper()) && !std::isinf(x.upper())) || (std::isfinite(was) && now < 0.999 * was))
                    changed = true;
                break;
            }
            case KSOP_PLUS: kept = meet(arg(0), r - arg(1)) && meet(arg(1), r - arg(0)); break;
            case KSOP_MINUS: kept = meet(arg(0), r + arg(1)) && meet(arg(1), arg(0) - r); break;
            case KSOP_NEGATE: kept = meet(arg(0), -r); break;
            case KSOP_POSATE: kept = meet(arg(0), r); break;
            case KSOP_SUM:
                for (int k = 0; kept && k < node.arg_count; ++k) {
                    Interval others(0.0, 0.0);
                    for (int q = 0; q < node.arg_count; ++q)
                        if (q != k) others += arg(q);
                    kept = meet(arg(k), r - others);
                }
                break;
            case KSOP_MULTIPLY:
                if (!zero_in(arg(1))) kept = meet(arg(0), r / arg(1));
                if (kept && !zero_in(arg(0))) kept = meet(arg(1), r / arg(0));
                break;
            case KSOP_DIVIDE:
                if (std::isfinite(arg(1).lower()) && std::isfinite(arg(1).upper())) kept = meet(arg(0), r * arg(1));
                if (kept && !zero_in(r)) kept = meet(arg(1), arg(0) / r);
                break;
            case KSOP_SQR: kept = meet_power(arg(0), r, 2); break;
            case KSOP_POWER: {
                const Interval& p = arg(1);
                if (singleton(p) && whole_number(p.lower()) && p.lower() >= 1.0 && p.lower() < 1e6)
                    kept = meet_power(arg(0), r, static_cast<int>(p.lower()));
                break;
            }
            case KSOP_EXP:
                if (r.upper() <= 0.0) return false;
                kept = meet(arg(0), Interval(r.lower() > 0.0 ? widen(log(Interval(r.lower(), r.lower()))).lower() : -kInf,
                                             std::isinf(r.upper()) ? kInf : widen(log(Interval(r.upper(), r.upper()))).upper()));
                break;
            case KSOP_LN:
                kept = meet(arg(0), Interval(0.0, kInf)) && meet(arg(0), widen(exp(r)));
                break;
            case KSOP_SQRT: {
                if (r.upper() < 0.0) return false;
                const Interval t(std::max(0.0, r.lower()), r.upper());
                kept = meet(arg(0), square(t));
                break;
            }
            default: break;
        }
        if (!kept) return false;
    }
    return true;
}

// The global solve's time limit as the store's deadline, at which the local
// solves inside it stop too, for as long as the object lives.
class SearchDeadline {
public:
    SearchDeadline(const Model& m, ModelStore& s, std::chrono::steady_clock::time_point started) : s_(s) {
        seconds_ = time_limit_seconds(m, {kParamGlobalTimeLimit, kParamSolverTimeLimit, kParamOtherTimeLimits[1]});
        if (seconds_ > 0.0)
            s.solve_deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(seconds_));
    }
    ~SearchDeadline() { s_.solve_deadline.reset(); }
    SearchDeadline(const SearchDeadline&) = delete;
    SearchDeadline& operator=(const SearchDeadline&) = delete;
    double seconds() const { return seconds_; }

private:
    ModelStore& s_;
    double seconds_ = 0.0;
};

// The iterations a local solve of the search may take: one that has not
// settled in so many (3,000 on a pool whose flows start at 0, where its
// qualities are free, and as many again rescaled) is worth less than the
// boxes it would pay for.
int local_iteration_limit(const ModelStore& s) {
    return static_cast<int>(std::min<long>(kLocalIterationLimit + kLocalIterationLimitPerColumn * s.columns(),
                                           std::numeric_limits<int>::max()));
}

// The duals of a continuous model at the point the search reports: those of
// a local solve from it, in the model's own units (an integer model's come
// with its integer columns fixed, KSgetDualMIPsolution). None where that
// solve gives none that hold there.
void take_duals_at(pKSmodel handle, ModelStore& s, const std::vector<double>& x, bool integer) {
    Solution& sol = s.solution;
    sol.duals.clear();
    sol.reduced_costs.clear();
    if (integer) return;
    ModelStore at_point = s;
    // (no more iterations than a local solve of the search takes)
    at_point.solve_iteration_limit = local_iteration_limit(s);
    if (!duals_at_point(handle, at_point, x)) return;
    sol.duals = at_point.solution.duals;
    sol.reduced_costs = at_point.solution.reduced_costs;
}

struct Box {
    std::vector<Interval> x;
    // Members of cardinality sets that the box counts as nonzero whatever
    // their interval (the branch that did not fix them at 0).
    std::vector<bool> counted;
    std::vector<double> weight;  // per column, for the choice of the split (bound_box)
    double lower = -kInf;  // bound on the minimised objective over the box
    int depth = 0;
    // From the linear relaxation of the products and squares: the column to
    // split and where (-1: none), and the relaxation's point (empty: none).
    int split = -1;
    double split_at = 0.0;
    std::vector<double> point;
};
struct WorseBound {
    bool operator()(const Box& a, const Box& b) const { return a.lower > b.lower; }
};

class GlobalSearch {
public:
    // model_units: where the store is the caller's model scaled (korva_units.h),
    // its units, in which the host is shown each new best point and the
    // answer's violation is measured; null: the store is the model itself.
    GlobalSearch(Model& m, pKSmodel handle, ModelStore& s, const Units* model_units = nullptr)
        : m_(m), handle_(handle), s_(s), im_(s.instructions->with_tapes()), model_units_(model_units) {
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            callback_ = m.callback;
            gop_callback_ = m.gop_callback;
        }
        context_.handle = handle;
        context_.usercalc = m.usercalc;
        // A semicontinuous column may also be 0; the members of an
        // all-different set are whole numbers within the set's range.
        lower_ = s.column_lower;
        upper_ = s.column_upper;
        integer_.assign(s.columns(), false);
        for (int j = 0; j < s.columns(); ++j) integer_[j] = s.column_types[j] != 'C';
        for (const auto& sc : s.semicontinuous) {
            lower_[sc.column] = std::min(0.0, sc.lower);
            upper_[sc.column] = sc.upper;
        }
        // The members of an SOS3 set are 0-1, exactly one of them 1.
        for (const auto& set : s.ordered_sets)
            if (set.type == '3')
                for (int j : set.columns) {
                    integer_[j] = true;
                    lower_[j] = std::max(0.0, lower_[j]);
                    upper_[j] = std::min(1.0, upper_[j]);
                }
        for (const auto& set : s.all_different)
            for (int j : set.columns) {
                integer_[j] = true;
                lower_[j] = is_infinite(lower_[j]) ? set.lower : std::max<double>(lower_[j], set.lower);
                upper_[j] = is_infinite(upper_[j]) ? set.upper : std::min<double>(upper_[j], set.upper);
            }
        discrete_ = std::count(integer_.begin(), integer_.end(), true) > 0 || !s.semicontinuous.empty();
        whole_row_.assign(s.rows(), false);
        for (int i = 0; i < s.rows(); ++i) {
            const auto& columns = im_.tape(i).columns;
            whole_row_[i] = std::all_of(columns.begin(), columns.end(), [&](int j) { return integer_[j]; });
        }
        bounds_from_rows();
        // A column in no row, not in the objective and in no condition
        // changes nothing: the search holds it at its start (within its
        // bounds) and never splits it. K-best tells assignments apart by
        // every integer column, so there those count.
        unconditioned_ = columns_in_conditions(s);
        unconditioned_.flip();
        matters_.assign(s.columns(), false);
        for (int i = -1; i < s.rows(); ++i)
            for (int j : im_.tape(i).columns) matters_[j] = true;
        for (int j = 0; j < s.columns(); ++j) matters_[j] = matters_[j] || !unconditioned_[j];
        if (!s.excluded_assignments.empty()) {
            for (int j = 0; j < s.columns(); ++j) matters_[j] = matters_[j] || integer_[j];
            monotone_ = false;  // a box's end may be an excluded assignment where the rest of it is not
        }
    }

    int run(int* status);
    void polish_in_model(std::function<bool(std::vector<double>&)> polish) { polish_in_model_ = std::move(polish); }
    // The size of the objective's coefficients in the caller's measure
    // (coefficient_size): the search takes the smaller of it and its own.
    void model_coefficient_size(double size) { model_coefficient_size_ = size; }
    // Integer columns, or conditions the local solves keep as integers.
    bool discrete() const { return discrete_; }
    // The start's local solve is left out (it ran before the search).
    void skip_start_solve() { skip_start_solve_ = true; }

private:
    // Whether row i is held on its upper (lower) side: its type says so and
    // its right-hand side is within what the store holds (a side past 1e30
    // has no bound).
    bool holds_upper(int i) const {
        const char t = im_.row_types[i];
        return (t == 'L' || t == 'E') && !is_infinite(s_.row_upper[i]);
    }
    bool holds_lower(int i) const {
        const char t = im_.row_types[i];
        return (t == 'G' || t == 'E') && !is_infinite(s_.row_lower[i]);
    }

    // The tolerance the boxes hold a row to: beside its side where that is
    // under 1 (3 * X^2 + Y^2 <= 1E-8 within 1e-6 kept boxes whose best
    // objective was ten times the optimum's, and the search never closed).
    double row_tolerance(int i) const {
        const double bound = holds_upper(i) ? s_.row_upper[i] : s_.row_lower[i];
        const double side = side_size(im_, i, bound);
        return side > 0.0 ? feasibility_ * std::min(1.0, side) : feasibility_;
    }

    // The box narrowed by the rows (narrow_to_row, each in turn, a few
    // passes while they still narrow it); false when no point of it meets
    // them. With `exact_only`, by the rows a side of which is kept exactly
    // over it alone.
    bool narrow_by_rows(std::vector<Interval>& box, bool exact_only = false) const {
        UpwardRounding upward;
        for (int pass = 0; pass < kRowPasses; ++pass) {
            bool changed = false;
            for (int i = 0; i < s_.rows(); ++i) {
                if (!holds_lower(i) && !holds_upper(i)) continue;
                const bool lower = holds_lower(i), upper = holds_upper(i);
                if (!narrow_to_row(im_.tape(i), lower, upper, row_tolerance(i), box, changed, exact_only)) return false;
            }
            if (!changed) break;
        }
        return true;
    }

    // A column without a bound of its own on a side, or with one beyond the
    // stand-in bound (parameter 6405), is searched only up to the stand-in
    // there: a point at or past it proves nothing about the model, whose
    // objective may go on improving beyond. (Y within 1E12 in -0.5 * Y^2
    // was "Global optimal" -5E19 at Y = 1E10, where -5E23 is.)
    bool beyond_stand_in(size_t j, double v) const {
        return (lower_[j] < -reach_ && v <= -reach_ * (1.0 - kNearStandIn)) ||
               (upper_[j] > reach_ && v >= reach_ * (1.0 - kNearStandIn));
    }
    bool at_stand_in_bound(const std::vector<double>& x) const {
        for (size_t j = 0; j < x.size(); ++j)
            if (beyond_stand_in(j, x[j])) return true;
        return false;
    }

    // The best point's columns at the stand-in bound go back to their start
    // where the point's objective and rows do not feel them (a row whose
    // terms cancel, e^Z - e^Z = 0 over a free Z): such a column shows no
    // objective improving without end (the search called the model
    // "Feasible" with no bound).
    void pull_back_from_stand_in() {
        if (!has_incumbent_ || !at_stand_in_bound(incumbent_x_)) return;
        for (size_t j = 0; j < incumbent_x_.size(); ++j) {
            if (!beyond_stand_in(j, incumbent_x_[j])) continue;
            std::vector<double> x = incumbent_x_;
            x[j] = held_[j];
            double objective = 0.0, violation = 0.0;
            if (!evaluate(x, objective, violation) || violation > feasibility_ || objective > incumbent_) continue;
            incumbent_x_ = std::move(x);
            incumbent_ = objective;
            objective_size_ = objective_size(objective);
            incumbent_local_ = false;
        }
    }

    // How far the row moves at x when each of its columns moves by its own
    // size (its slopes times the columns' sizes).
    double hair_slack(const Expression& tape, const double* x) const {
        double value = 0.0, slack = 0.0;
        std::vector<double> g;
        if (tape.gradient(x, value, g, &context_) != KSERR_NONE) return 0.0;
        for (size_t k = 0; k < g.size(); ++k) {
            const int j = tape.columns[k];
            double size = 1.0;
            if (j < static_cast<int>(column_size_.size())) size = column_size_[j];
            else if (!is_infinite(lower_[j]) && !is_infinite(upper_[j]))
                size = std::min(1.0, std::max(std::fabs(lower_[j]), std::fabs(upper_[j])));
            slack += std::fabs(g[k]) * size;
        }
        return std::isfinite(slack) ? slack : 0.0;
    }

    // The minimised objective and the largest violation at a point; false when
    // the point cannot be evaluated. In the model's units (model_units_),
    // each row's and column's violation as the caller's model measures it.
    // With `judged`, the largest violation as the search judges it: a row's
    // beside a hundredth of the size of its terms at the point where that
    // passes 1 (the local solver meets a row to a hair of its terms: one of
    // 1E3 * ( Q * PX + 2 * CX) within 1e-5, which an absolute tolerance
    // refused), a column's as it is.
    bool evaluate(const std::vector<double>& x, double& objective, double& violation, bool in_model_units = false,
                  double* judged = nullptr) const {
        const Units* u = in_model_units ? model_units_ : nullptr;
        double f = 0.0;
        if (im_.tape(-1).evaluate(x.data(), f, &context_) != KSERR_NONE || !std::isfinite(f)) return false;
        objective = s_.sense * f;
        violation = 0.0;
        double beside_terms = 0.0;
        bool by_terms = false;  // a row met only beside the size of its terms
        std::vector<double> whole;  // x with its whole columns rounded (rows over them alone)
        for (int i = 0; i < s_.rows(); ++i) {
            double g = 0.0;
            if (im_.tape(i).evaluate(x.data(), g, &context_) != KSERR_NONE || !std::isfinite(g)) return false;
            const double excess = std::max(holds_upper(i) ? g : 0.0, holds_lower(i) ? -g : 0.0);
            if (judged != nullptr && excess > 0.0) {
                const Expression& tape = im_.tape(i);
                double share = kTermFeasibility, judged_excess = excess;
                const double* at = x.data();
                if (whole_row_[i]) {
                    // Over whole columns alone the row is met exactly at the
                    // whole point, but for the rounding of its terms: a
                    // share of their size let terms of 1.6E10 far out break
                    // a row by 2, which no whole point near the optimum can.
                    // It is judged in the model's units too: brought down
                    // by 2^-26 in the search's, that breach passed as a hair.
                    if (whole.empty()) {
                        whole = x;
                        for (size_t j = 0; j < whole.size(); ++j)
                            if (integer_[j]) whole[j] = std::round(whole[j]);
                    }
                    at = whole.data();
                    double h = 0.0;
                    if (tape.evaluate(at, h, &context_) != KSERR_NONE || !std::isfinite(h)) return false;
                    judged_excess = std::max(holds_upper(i) ? h : 0.0, holds_lower(i) ? -h : 0.0);
                    share = kWholeRowRounding * static_cast<double>(tape.nodes.size());
                }
                double size = 0.0;
                if (tape.term_size(at, size, &context_) != KSERR_NONE || !std::isfinite(size)) size = 1.0;
                // A breach that is all of the row's terms (none of them
                // offsets it) is the whole row beside them, in any units:
                // it is met only within what a hair of its columns' sizes
                // moves it (an interior point's flows of 1e-9 in
                // P - 10 * Z <= 0), not within the tolerance (4 * X^2 <= 0
                // let X reach 4E-5), and never beyond that tolerance (a
                // hair of Y at X = -1E10 moves X * Y by 100). The boxes
                // keep such a row exactly (row_side).
                // A row with a side of its own under 1 is met within the
                // tolerance beside its size where that is under 1: its
                // terms with its side (3 * X^2 + Y^2 <= 1E-8 met within
                // 2.5E-9, a quarter of its side, was "Global optimal" a
                // tenth past the optimum).
                const bool all_terms = size - judged_excess <= kTermFeasibility * size;
                const double floor =
                    all_terms ? std::min(1.0, kTermFeasibility * hair_slack(tape, at) / feasibility_)
                    : row_tolerance(i) < feasibility_ ? std::min(1.0, size)
                                                      : 1.0;
                beside_terms = std::max(beside_terms, judged_excess / std::max(floor, share * size / feasibility_));
                by_terms = by_terms || judged_excess > feasibility_;
                if (whole_row_[i] && model_units_ != nullptr) {
                    const double r = model_units_->row_factor(i);
                    beside_terms = std::max(beside_terms, judged_excess / r / std::max(1.0, share * size / r / feasibility_));
                }
            }
            violation = std::max(violation, u != nullptr ? excess / u->row_factor(i) : excess);
        }
        for (int j = 0; j < s_.columns(); ++j) {
            const double unit = u != nullptr ? u->column_factor(j) : 1.0;
            if (!is_infinite(lower_[j])) violation = std::max(violation, (lower_[j] - x[j]) * unit);
            if (!is_infinite(upper_[j])) violation = std::max(violation, (x[j] - upper_[j]) * unit);
            if (integer_[j]) violation = std::max(violation, std::fabs(x[j] - std::round(x[j])));
        }
        const double conditions = extension_violation(s_, x);
        violation = std::max(violation, conditions);
        if (judged != nullptr) {
            // (the columns' bounds and the conditions as they are)
            double columns = conditions;
            for (int j = 0; j < s_.columns(); ++j) {
                if (!is_infinite(lower_[j])) columns = std::max(columns, lower_[j] - x[j]);
                if (!is_infinite(upper_[j])) columns = std::max(columns, x[j] - upper_[j]);
                if (integer_[j]) columns = std::max(columns, std::fabs(x[j] - std::round(x[j])));
            }
            *judged = std::max(beside_terms, columns);
            // A breach met beside the rows' terms must not buy the objective
            // its whole value: far out, where the terms of COST = 1E-6 * (X^2
            // - 2 * Y^2 + 3 * X) are 2E10, a breach of 200 held COST at -200
            // below its bound of 0, and that point was "Global optimal".
            if (by_terms && *judged <= feasibility_ &&
                !(objective_error(s_, context_, x, base_error(s_, context_, x)) <= std::fabs(objective)))
                *judged = kInf;
        }
        return true;
    }

    // Whether the box can hold a point of the sets, semicontinuous columns
    // and excluded assignments.
    bool conditions_allow(const Box& box) const {
        for (const auto& sc : s_.semicontinuous) {
            const Interval& v = box.x[sc.column];
            if (!zero_in(v) && (v.upper() < sc.lower || v.lower() > sc.upper)) return false;
        }
        for (const auto& set : s_.ordered_sets) {
            int first = -1, last = -1, count = 0;  // the members that cannot be 0 (or count as nonzero)
            bool all_zero = true;
            for (size_t p = 0; p < set.columns.size(); ++p) {
                const int j = set.columns[p];
                all_zero = all_zero && fixed_at_zero(box.x[j]);
                if (zero_in(box.x[j]) && !(set.type == '4' && box.counted[j])) continue;
                if (first < 0) first = static_cast<int>(p);
                last = static_cast<int>(p);
                ++count;
            }
            if ((set.type == '1' || set.type == '3') && count > 1) return false;
            if (set.type == '2' && last - first > 1) return false;
            if (set.type == '3' && all_zero) return false;
            if (set.type == '4' && count > std::max(0, set.cardinality)) return false;
        }
        // An assignment excluded by an earlier K-best solution: all the
        // model's integer columns fixed at it.
        for (const auto& pattern : s_.excluded_assignments) {
            bool same = true;
            for (int j = 0; same && j < s_.columns(); ++j)
                same = s_.column_types[j] == 'C' ||
                       (singleton(box.x[j]) && box.x[j].lower() == std::round(pattern[j]));
            if (same) return false;
        }
        for (const auto& set : s_.all_different) {
            std::vector<double> fixed;
            for (int j : set.columns)
                if (singleton(box.x[j])) fixed.push_back(box.x[j].lower());
            std::sort(fixed.begin(), fixed.end());
            if (std::adjacent_find(fixed.begin(), fixed.end()) != fixed.end()) return false;
        }
        return true;
    }

    // Children that split the box along a set or a semicontinuous column
    // whose condition it does not settle yet; false when it settles them all.
    // A semicontinuous column that straddles its gap goes to 0 on one side
    // and to its bounds on the other. An ordered set with more members that
    // may be nonzero than it allows has some of them fixed at 0 on each side:
    // types '1' and '3' the first half of them on one side and the rest on
    // the other; type '2', whose nonzero members are neighbours, those after
    // a middle member on one side and those before it on the other. A
    // cardinality set (type '4') has its first open member fixed at 0 on one
    // side and counted as nonzero on the other.
    bool split_on_conditions(const Box& box, std::vector<Box>& children) const {
        for (const auto& sc : s_.semicontinuous) {
            const Interval& v = box.x[sc.column];
            if (!(sc.lower > 0.0 && v.lower() < sc.lower && v.upper() > 0.0)) continue;
            if (v.lower() <= 0.0) children.push_back(with_side(box, sc.column, Interval(v.lower(), 0.0)));
            if (v.upper() >= sc.lower) children.push_back(with_side(box, sc.column, Interval(sc.lower, v.upper())));
            return true;
        }
        for (const auto& set : s_.ordered_sets) {
            if (set.type == '4') {
                // A member still open is fixed at 0 on one side and counted on the other.
                int nonzero = 0, open_count = 0, open = -1;
                for (int j : set.columns) {
                    if (fixed_at_zero(box.x[j])) continue;
                    if (!zero_in(box.x[j]) || box.counted[j]) {
                        ++nonzero;
                    } else {
                        ++open_count;
                        if (open < 0) open = j;
                    }
                }
                if (nonzero + open_count <= std::max(0, set.cardinality)) continue;  // settled
                // More members nonzero than the set allows and none left
                // open: the box holds no point of the model.
                if (open < 0) return true;
                children.push_back(with_side(box, open, Interval(0.0, 0.0)));
                Box counted = box;
                counted.counted[open] = true;
                children.push_back(std::move(counted));
                return true;
            }
            std::vector<size_t> open;  // positions of the members not fixed at 0
            for (size_t p = 0; p < set.columns.size(); ++p) {
                const Interval& v = box.x[set.columns[p]];
                if (!fixed_at_zero(v)) open.push_back(p);
            }
            if (open.size() < 2) continue;
            size_t cut;  // members up to `cut` stay open on the first side, from it on the second
            if (set.type == '1' || set.type == '3') {
                cut = open[open.size() / 2 - 1];
            } else {
                if (open.back() - open.front() < 2) continue;
                cut = (open.front() + open.back()) / 2;
            }
            Box first = box, second = box;
            bool first_possible = true, second_possible = true;
            for (size_t p : open) {
                const int j = set.columns[p];
                const bool zero_first = p > cut, zero_second = set.type == '2' ? p < cut : p <= cut;
                if (zero_first) first_possible = first_possible && zero_in(box.x[j]), first.x[j] = Interval(0.0, 0.0);
                if (zero_second) second_possible = second_possible && zero_in(box.x[j]), second.x[j] = Interval(0.0, 0.0);
            }
            if (first_possible) children.push_back(std::move(first));
            if (second_possible) children.push_back(std::move(second));
            return true;
        }
        return false;
    }

    static bool fixed_at_zero(const Interval& v) { return v.lower() == 0.0 && v.upper() == 0.0; }

    static Box with_side(const Box& box, int j, const Interval& side) {
        Box child = box;
        child.x[j] = side;
        return child;
    }

    // A linear row of one column is a bound on it: the boxes keep within it
    // exactly, where the row alone would let them (and their points) past
    // it by the feasibility tolerance, which times an unbounded column in
    // the objective ((X - 2) * Y with X >= 2) is any gain at all. Bounds
    // that would cross are left to the rows.
    void bounds_from_rows() {
        for (int i = 0; i < s_.rows(); ++i) {
            const RowAnalysis& parts = im_.parts(i);
            if (parts.kind != RowAnalysis::Linear || parts.undefined || parts.linear.size() != 1) continue;
            const auto [j, a] = *parts.linear.begin();
            if (a == 0.0 || !std::isfinite(a)) continue;
            const double at = -parts.constant / a;
            if (!std::isfinite(at)) continue;
            // g = constant + a x <= 0 on the upper side, >= 0 on the lower.
            const bool up = (holds_upper(i) && a > 0.0) || (holds_lower(i) && a < 0.0);
            const bool down = (holds_upper(i) && a < 0.0) || (holds_lower(i) && a > 0.0);
            double lower = lower_[j], upper = upper_[j];
            if (down && (is_infinite(lower) || at > lower)) lower = at;
            if (up && (is_infinite(upper) || at < upper)) upper = at;
            if (!is_infinite(lower) && !is_infinite(upper) && lower > upper) continue;
            lower_[j] = lower;
            upper_[j] = upper;
        }
    }

    // Whether x (meeting the search's tolerance) meets the model's rows in
    // its own units better by half than the incumbent, at an objective above
    // the incumbent's by no more than twice what the incumbent's breach of
    // its rows could buy (objective_error), or a sliver of the search's gap,
    // and never by the whole gap.
    bool polished_better(const std::vector<double>& x, double objective) const {
        double ignored = 0.0, violation = 0.0, incumbent_violation = 0.0;
        if (!evaluate(x, ignored, violation, true) || !evaluate(incumbent_x_, ignored, incumbent_violation, true))
            return false;
        if (!(violation < 0.5 * incumbent_violation)) return false;
        const double bought = objective_error(s_, context_, incumbent_x_, base_error(s_, context_, incumbent_x_));
        const double allowed =
            std::min(std::max(2.0 * (std::isfinite(bought) ? bought : 0.0), kPolishShare * optimality_ * objective_size_),
                     optimality_ * objective_size_);
        // (a point at the objective's 0 put there from a hair off it: as
        // far as the tolerance beside the objective's size at that 0)
        if (settling_ && own_size(x) == 0.0)
            return objective - incumbent_ <= optimality_ * zero_size();
        return objective - incumbent_ <= allowed;
    }

    // Takes the point as the incumbent when it satisfies the model and
    // improves; the columns that do not matter at their held values. A
    // continuous column a hair past its bound (a local solver's answer
    // within its tolerance) goes onto it, where the point still meets the
    // rows there. Where they then break, the point is no answer as it
    // stands (a bound the modeler wrote must hold beyond rounding: a
    // relaxation's point with X2 at 5E-8 past its bound of 0 in a range of
    // 0.03 was the "Global optimal" answer): it is solved again from within
    // its bounds, kept exactly (solve_within_bounds).
    bool offer(std::vector<double> x) {
        for (size_t j = 0; j < x.size(); ++j)
            if (!matters_[j]) x[j] = held_[j];
        double objective = 0.0, violation = 0.0;
        std::vector<double> within = x;
        for (size_t j = 0; j < x.size(); ++j) {
            if (integer_[j]) continue;
            if (!is_infinite(lower_[j])) within[j] = std::max(within[j], lower_[j]);
            if (!is_infinite(upper_[j])) within[j] = std::min(within[j], upper_[j]);
        }
        double judged = 0.0;
        const bool pulled_in =
            within != x && evaluate(within, objective, violation, false, &judged) && judged <= feasibility_;
        if (pulled_in) x = std::move(within);
        else if (!evaluate(x, objective, violation, false, &judged) || judged > feasibility_) {
            // A continuous column within a hair of its own size from a bound
            // goes onto it, where the point then meets the rows: an interior
            // point leaves a pool's unused flows at 1e-6 of their size, and
            // the product rows through them (terms of 4E-6) broken by 5e-7.
            const std::vector<double> onto = onto_bounds(within);
            if (onto == within || !evaluate(onto, objective, violation, false, &judged) || judged > feasibility_)
                return false;
            x = std::move(onto);
        } else if (past_bounds(x)) {
            const std::vector<double> onto = onto_bounds(within);
            double at_onto = 0.0;
            if (onto != within && evaluate(onto, at_onto, violation, false, &judged) && judged <= feasibility_) {
                x = std::move(onto);
                objective = at_onto;
            } else {
                // (only a point that would be taken: one no better is refused as it stands)
                if (has_incumbent_ && objective >= incumbent_) return false;
                return solve_within_bounds(within);
            }
        }
        // While polishing, a point that meets the rows better (in the
        // model's units) at an objective no worse than the incumbent's
        // breach of the rows can account for: the best point the boxes
        // gave meets them only within the tolerance, and a local solve's
        // point within the solver's, which in rows brought down from 1e5
        // are breaches of 1e-3 and more in the model's units.
        const bool polished = polishing_ && has_incumbent_ && objective >= incumbent_ && polished_better(x, objective);
        if (has_incumbent_ && objective >= incumbent_ && !polished) return false;
        has_incumbent_ = true;
        ++taken_;
        incumbent_local_ = false;
        incumbent_ = objective;
        best_ = std::min(best_, objective);
        incumbent_x_ = x;
        objective_size_ = objective_size(objective);
        s_.progress.best = s_.sense * objective;
        if (gop_callback_.function != nullptr) {
            std::vector<double> shown = incumbent_x_;
            if (model_units_ != nullptr) primal_to_model(*model_units_, shown.data(), static_cast<int>(shown.size()));
            gop_callback_.function(handle_, gop_callback_.user_data, s_.sense * objective, shown.data(),
                                   kLocationGlobal);
        }
        return true;
    }

    // Whether a continuous column of x lies past a bound by more than
    // rounding of its size (its bounds' magnitude, or its value's).
    bool past_bounds(const std::vector<double>& x) const {
        for (size_t j = 0; j < x.size(); ++j) {
            if (integer_[j]) continue;
            double size = std::fabs(x[j]);
            if (!is_infinite(lower_[j])) size = std::max(size, std::fabs(lower_[j]));
            if (!is_infinite(upper_[j])) size = std::max(size, std::fabs(upper_[j]));
            const double rounding = kRoundingShare * size;
            if ((!is_infinite(lower_[j]) && lower_[j] - x[j] > rounding) ||
                (!is_infinite(upper_[j]) && x[j] - upper_[j] > rounding))
                return true;
        }
        return false;
    }

    // A local solve from x (within the bounds) that keeps the rows and
    // bounds exactly, its integer columns held at x's whole values; its
    // answer is offered. Whether it was taken. Not from within such a solve
    // (its answer past a bound is refused), and at most kMostExactSolves
    // times.
    bool solve_within_bounds(const std::vector<double>& x) {
        if (solving_within_bounds_ || exact_solves_ >= kMostExactSolves || time_up()) return false;
        solving_within_bounds_ = true;
        ++exact_solves_;
        const std::vector<double> lower = s_.column_lower, upper = s_.column_upper;
        for (size_t j = 0; j < x.size(); ++j)
            if (integer_[j]) s_.column_lower[j] = s_.column_upper[j] = std::round(x[j]);
        const long before = taken_;
        s_.nlp_exact_bounds = true;
        local_solve(x, false, true);
        s_.nlp_exact_bounds = false;
        s_.column_lower = lower;
        s_.column_upper = upper;
        solving_within_bounds_ = false;
        return taken_ > before;
    }

    // The point with each continuous column within a hair of its own size
    // from a bound put on it.
    std::vector<double> onto_bounds(std::vector<double> x) const {
        for (size_t j = 0; j < x.size(); ++j) {
            if (integer_[j] || column_size_.size() != x.size()) continue;
            const double hair = kOntoBound * column_size_[j];
            if (!is_infinite(lower_[j]) && x[j] - lower_[j] <= hair) x[j] = lower_[j];
            else if (!is_infinite(upper_[j]) && upper_[j] - x[j] <= hair) x[j] = upper_[j];
        }
        return x;
    }

    // A local solve from the point (integer columns kept by the local solver
    // when `integer` is set); its answer is offered as an incumbent.
    void local_solve(const std::vector<double>& start, bool integer, bool beyond_count = false) {
        if ((local_solves_ >= kMostLocalSolves && !beyond_count) || time_up()) return;
        ++local_solves_;
        const std::vector<double> given = s_.start_point;
        s_.start_point = start;
        s_.solve_iteration_limit = local_iteration_limit();
        int st = 0;
        const int rc = integer ? solve_mixed_integer_once(m_, handle_, s_, &st) : solve_continuous_once(m_, handle_, s_, &st);
        s_.solve_iteration_limit = 0;
        s_.start_point = given;
        const Solution& sol = s_.solution;
        nlp_iterations_ += sol.nlp_iterations;
        other_iterations_ += sol.barrier_iterations + sol.simplex_iterations;  // (a convex QP's barrier)
        if (rc == KSERR_INTERRUPTED) stopped_ = true;
        const int verdict = integer ? sol.mip_status : sol.lp_status;
        if (verdict == KS_STATUS_UNBOUNDED) local_unbounded_ = true;
        bool taken = false;
        if (integer && sol.has_incumbent) taken = offer(sol.mip_primal);
        if (!integer && sol.has_lp && sol.primal.size() == static_cast<size_t>(s_.columns())) taken = offer(sol.primal);
        if (taken && rc == KSERR_NONE && (verdict == KS_STATUS_OPTIMAL || verdict == KS_STATUS_LOCAL_OPTIMAL))
            incumbent_local_ = true;
    }

    int local_iteration_limit() const { return korva::local_iteration_limit(s_); }

    // A local solve that keeps the box's side of each condition: the
    // members of sets and the semicontinuous columns the box holds at 0 stay
    // there, a semicontinuous column it holds off 0 keeps its lower bound.
    void local_solve_within(const std::vector<Interval>& box, const std::vector<double>& start) {
        const std::vector<double> lower = s_.column_lower, upper = s_.column_upper;
        for (size_t j = 0; j < box.size(); ++j)
            if (!unconditioned_[j] && fixed_at_zero(box[j])) s_.column_lower[j] = s_.column_upper[j] = 0.0;
        for (const auto& sc : s_.semicontinuous)
            if (box[sc.column].lower() > 0.0) s_.column_lower[sc.column] = sc.lower;
        local_solve(start, false, true);
        s_.column_lower = lower;
        s_.column_upper = upper;
    }

    // The box's bound, or false when it holds no feasible point. With a
    // linear relaxation the rows narrow the box first and the relaxation's
    // bound meets the interval bound after (both in the caller's rounding:
    // the upward rounding of interval_bound stays inside it).
    bool bound_box(Box& box) const {
        if (!conditions_allow(box)) return false;
        // A row kept exactly at a side (its terms can only breach it) bounds
        // its columns there as nothing else does: 4 * X^2 <= 0 holds X at 0,
        // where the tolerance left boxes up to 5E-4 whose bound never met
        // the best point.
        if (!narrow_by_rows(box.x, true)) return false;
        for (size_t j = 0; j < box.x.size(); ++j) {
            if (!integer_[j]) continue;
            const double lo = std::ceil(box.x[j].lower()), hi = std::floor(box.x[j].upper());
            if (lo > hi) return false;
            box.x[j] = Interval(lo, hi);
        }
        if (relaxation_ && !tighten(box)) return false;
        if (!interval_bound(box)) return false;
        return !relaxation_ || relax(box);
    }

    // The interval bound. A column along which the objective only rises (or
    // only falls) over the box, and whose rows the whole box satisfies, goes
    // to its better end: the box keeps a best point of its own.
    bool interval_bound(Box& box) const {
        UpwardRounding upward;
        const size_t n = box.x.size();
        std::vector<bool> free_to_move(n, monotone_);
        std::vector<std::vector<Interval>> uncertain_slopes;
        std::vector<Interval> slopes, values;
        for (int i = 0; i < s_.rows(); ++i) {
            Interval g;
            if (!enclose(im_.tape(i), box.x, g, &slopes, &values)) return false;
            const Interval side = row_side(im_.tape(i), values, holds_lower(i), holds_upper(i), row_tolerance(i));
            if (g.lower() > side.upper() || g.upper() < side.lower()) return false;
            const bool certain = (!holds_upper(i) || g.upper() <= 0.0) && (!holds_lower(i) || g.lower() >= 0.0);
            if (certain) continue;
            for (int j : im_.tape(i).columns) free_to_move[j] = false;
            uncertain_slopes.push_back(slopes);
        }
        Interval f;
        if (!enclose(im_.tape(-1), box.x, f, &slopes)) return false;
        bool moved = false;
        for (size_t j = 0; j < n; ++j) {
            if (!free_to_move[j] || !unconditioned_[j] || singleton(box.x[j])) continue;
            const Interval slope = s_.sense > 0 ? slopes[j] : -slopes[j];
            if (slope.lower() > 0.0) box.x[j] = Interval(box.x[j].lower(), box.x[j].lower()), moved = true;
            else if (slope.upper() < 0.0) box.x[j] = Interval(box.x[j].upper(), box.x[j].upper()), moved = true;
        }
        uncertain_slopes.push_back(std::move(slopes));
        // Each column's weight for the split: how far the objective and each
        // row the box does not settle can move along it over the box (slope
        // times width), relative to the column that moves that function most.
        box.weight.assign(n, 0.0);
        std::vector<double> smear(n);
        for (const auto& g : uncertain_slopes) {
            double most = 0.0;
            for (size_t j = 0; j < n; ++j) {
                smear[j] = norm(g[j]) * width(box.x[j]);
                if (std::isnan(smear[j])) smear[j] = kInf;
                if (std::isfinite(smear[j])) most = std::max(most, smear[j]);
            }
            for (size_t j = 0; j < n; ++j) {
                const double w = std::isfinite(smear[j]) ? (most > 0.0 ? smear[j] / most : 0.0) : 1.0;
                box.weight[j] = std::max(box.weight[j], w);
            }
        }
        if (moved && !enclose(im_.tape(-1), box.x, f)) return false;
        box.lower = s_.sense > 0 ? f.lower() : -f.upper();
        if (std::isnan(box.lower)) box.lower = -kInf;
        return true;
    }

    // The box's sides as plain numbers, and back.
    static void sides_of(const Box& box, std::vector<double>& lower, std::vector<double>& upper) {
        lower.resize(box.x.size());
        upper.resize(box.x.size());
        for (size_t j = 0; j < box.x.size(); ++j) lower[j] = box.x[j].lower(), upper[j] = box.x[j].upper();
    }
    static void set_sides(Box& box, const std::vector<double>& lower, const std::vector<double>& upper) {
        for (size_t j = 0; j < box.x.size(); ++j)
            if (lower[j] != box.x[j].lower() || upper[j] != box.x[j].upper()) box.x[j] = Interval(lower[j], upper[j]);
    }
    double cutoff() const { return has_incumbent_ ? incumbent_ : kInf; }

    // The box narrowed by its rows' products and powers (and by the
    // objective below the incumbent), then its columns in the most products
    // by the relaxation's linear programs; false when it holds no feasible point.
    bool tighten(Box& box) const {
        std::vector<double> lower, upper;
        sides_of(box, lower, upper);
        if (!relaxation_->narrow_by_relaxation(lower, upper, cutoff(), kNodeNarrowed)) return false;
        set_sides(box, lower, upper);
        return true;
    }

    // The linear relaxation's bound over the box, met with the interval
    // bound, and its point and split; false when it holds no feasible point.
    bool relax(Box& box) const {
        std::vector<double> lower, upper;
        sides_of(box, lower, upper);
        box.split = -1;
        box.point.clear();
        QuadraticRelaxation::Bound b = relaxation_->bound(lower, upper, cutoff());
        if (b.outcome == QuadraticRelaxation::Bound::Infeasible) return false;
        if (b.outcome != QuadraticRelaxation::Bound::Bounded) return true;
        box.lower = std::max(box.lower, b.value);
        box.split = b.split;
        box.split_at = b.split_at;
        box.point = std::move(b.point);
        for (size_t j = 0; j < box.point.size(); ++j)
            if (integer_[j]) box.point[j] = std::clamp(std::round(box.point[j]), lower[j], upper[j]);
        return true;
    }

    std::vector<double> midpoint(const Box& box) const {
        std::vector<double> x(box.x.size());
        for (size_t j = 0; j < x.size(); ++j) {
            double v = middle(box.x[j]);
            if (integer_[j]) v = std::clamp(std::round(v), box.x[j].lower(), box.x[j].upper());
            x[j] = v;
        }
        return x;
    }

    // What a column's width in a box is judged beside: its magnitude there,
    // but no less than its own size for splits (at most 1). A column
    // that keeps within 4E-8 was too narrow to split at widths of 1e-9,
    // 2 % of it, and its search ended open.
    double width_scale(const Interval& v, int j) const {
        const double own = j < static_cast<int>(split_size_.size()) ? split_size_[j] : 1.0;
        return std::max({own, std::fabs(v.lower()), std::fabs(v.upper())});
    }

    // The column the relaxation chose for the box, when it still has room
    // to split; else -1.
    int relaxation_split(const Box& box) const {
        const int j = box.split;
        if (j < 0) return -1;
        const double w = width(box.x[j]);
        return (integer_[j] ? w >= 1.0 : w > 1e-9 * width_scale(box.x[j], j)) ? j : -1;
    }

    // The column to split: of those with room (an integer column a range of
    // at least 1), the one that moves the objective or an unsettled row most
    // over the box (bound_box's weight), the widest relative to its
    // magnitude among equals; the widest when no column moves any; -1 when
    // every side is too narrow to split.
    int split_column(const Box& box) const {
        int best = -1, widest_column = -1;
        double heaviest = 0.0, best_relative = 0.0, widest = 0.0;
        for (size_t j = 0; j < box.x.size(); ++j) {
            const double w = width(box.x[j]);
            const double scale = width_scale(box.x[j], static_cast<int>(j));
            const bool integer = integer_[j];
            if (integer ? w < 1.0 : w <= 1e-9 * scale) continue;
            const double relative = w / scale;
            if (relative > widest) widest = relative, widest_column = static_cast<int>(j);
            const double weight = j < box.weight.size() ? box.weight[j] : 0.0;
            if (weight > heaviest || (weight == heaviest && weight > 0.0 && relative > best_relative))
                heaviest = weight, best_relative = relative, best = static_cast<int>(j);
        }
        return best >= 0 ? best : widest_column;
    }

    // The first row whose constant, or column whose own bound, lies beyond
    // the stand-in bound.
    bool number_beyond_reach(int& row, int& column) const {
        for (int i = 0; i < s_.rows(); ++i)
            if ((holds_lower(i) || holds_upper(i)) && std::fabs(im_.constant(i)) > reach_) return row = i, true;
        for (int j = 0; j < s_.columns(); ++j)
            for (double v : {lower_[j], upper_[j]})
                if (!is_infinite(v) && std::fabs(v) > reach_) return column = j, true;
        return false;
    }

    // Each column's size for its splits: its magnitude over the root as the
    // relaxation narrowed it, no more than its size over the root box nor
    // less than kSplitFloor of it. A column bounded by 1E10 whose optimum
    // lies at 3 took the bound's size, so its boxes could not be split
    // below widths of 10 where the objective narrowed it to [1, 19].
    void size_splits_to(const std::vector<double>& lower, const std::vector<double>& upper) {
        split_size_ = column_size_;
        for (size_t j = 0; j < split_size_.size() && j < lower.size(); ++j) {
            const double narrowed = std::max(std::fabs(lower[j]), std::fabs(upper[j]));
            if (std::isfinite(narrowed))
                split_size_[j] = std::clamp(narrowed, kSplitFloor * column_size_[j], column_size_[j]);
        }
    }

    // The columns' sizes and the objective's over the root box: the
    // tolerance is relative to no more than the objective's own range there
    // (1E8 * X with X within 3E-8 made it 100 from coefficients of 1E8, and
    // a search ended "optimal" 0.75 from its own bound).
    void size_to_root(const Box& root) {
        column_size_.assign(root.x.size(), 1.0);
        for (size_t j = 0; j < root.x.size(); ++j)
            column_size_[j] = std::min(1.0, std::max(std::fabs(root.x[j].lower()), std::fabs(root.x[j].upper())));
        split_size_ = column_size_;
        Interval f;
        {
            UpwardRounding upward;
            if (!enclose(im_.tape(-1), root.x, f)) return;
        }
        const double spread = f.upper() - f.lower();
        if (std::isfinite(spread) && spread > 0.0) {
            coefficient_size_ = std::min(coefficient_size_, spread);
            objective_spread_ = spread;
        }
        if (has_incumbent_) objective_size_ = objective_size(incumbent_);
    }

    // The time limit has passed (the local solves stop at the same deadline).
    bool time_up() const { return s_.solve_deadline && std::chrono::steady_clock::now() >= *s_.solve_deadline; }

    bool gap_closed(double bound) const {
        if (!has_incumbent_) return false;
        return incumbent_ - bound <= optimality_ * objective_size_;
    }

    // The size the optimality tolerance is relative to at an objective
    // value: its magnitude, or where it all but cancels the terms the
    // objective sums at the best point, the size of those terms (a
    // polynomial's terms as written out, else their sizes and first-order
    // parts, slope times value, as the local solves judge a point). A best
    // point whose terms are none once its columns a hair from their bounds
    // are put on them lies at the objective's 0: kZeroShare of zero_size().
    // Never the coefficients' size alone: (1E6 * Z - 3)^2 at Z = 1E-6 is 4
    // of terms 1, 6 and 9, and a gap of 4 closed at once beside the 6E6 of
    // its coefficients where the optimum is 0; (1E-6 * Z - 3)^2 near
    // Z = 3E6, of terms 9 and 18, was never closed beside 6E-12.
    double objective_size(double objective) const {
        const double zero = zero_size();
        if (incumbent_x_.size() != static_cast<size_t>(s_.columns()) || own_size(onto_bounds(incumbent_x_)) == 0.0)
            return std::max(std::fabs(objective), kZeroShare * zero);
        const double own = own_size(incumbent_x_);
        if (!(own > 0.0)) return std::max(std::fabs(objective), kZeroShare * zero);
        return std::fabs(objective) < kCancelled * own ? own : std::fabs(objective);
    }

    // The size of the terms the objective sums at x (objective_size), a
    // polynomial's constant with them, no more than its range over the root
    // box.
    double own_size(const std::vector<double>& x) const {
        double own = 0.0;
        if (has_objective_terms_) {
            own = std::fabs(objective_constant_);
            for (const auto& [columns, c] : objective_terms_) {
                double v = c;
                for (int j : columns) v *= x[j];
                own = std::max(own, std::fabs(v));
            }
        } else {
            const Expression& f = im_.tape(-1);
            double value = 0.0, terms = 0.0, first_order = 0.0;
            std::vector<double> g;
            if (f.term_size(x.data(), terms, &context_) == KSERR_NONE && std::isfinite(terms)) own = terms;
            if (f.gradient(x.data(), value, g, &context_) == KSERR_NONE)
                for (size_t k = 0; k < g.size(); ++k) first_order += std::fabs(g[k] * x[f.columns[k]]);
            if (std::isfinite(first_order)) own = std::max(own, first_order);
        }
        return std::isfinite(own) ? std::min(own, objective_spread_) : 0.0;
    }

    // The objective's size with each column at no less than its own size
    // over the root box, no larger than its coefficients' size or its range
    // over the root box. A best point at the objective's 0 is no measure of
    // the objective: its gap is judged beside a share of this size
    // (objective_size). A pool that can take no flow, its flows at 1e-8
    // within the rows' tolerance, had a gap of 1e-7 on costs of 10 that was
    // then never closed.
    double zero_size() const {
        double size = coefficient_size_;
        if (has_objective_terms_ && incumbent_x_.size() == static_cast<size_t>(s_.columns())) {
            double largest = 0.0;
            for (const auto& [columns, c] : objective_terms_) {
                double v = c;
                for (int j : columns)
                    v *= std::max(std::fabs(incumbent_x_[j]),
                                  j < static_cast<int>(column_size_.size()) ? column_size_[j] : 0.0);
                largest = std::max(largest, std::fabs(v));
            }
            if (largest > 0.0 && std::isfinite(largest)) size = std::min(size, largest);
        }
        return size;
    }

    // A progress line for the log, when one is open: the boxes searched and
    // still open, the incumbent and the bound, in the model's sense.
    void log_progress(const char* what, double bound, long nodes, size_t open) const {
        if (log_print_level(m_) <= 0) return;
        char best[40] = "none", line[200];
        if (has_incumbent_) std::snprintf(best, sizeof best, "%.10g", s_.sense * incumbent_);
        std::snprintf(line, sizeof line, "Global search %s: nodes %ld, open %zu, best %s, bound %.10g\n", what, nodes,
                      open, best, std::isfinite(bound) ? s_.sense * bound : s_.sense * kInfinity);
        m_.log_line(line);
    }

    // Within a box's linear programs, which can run long on a big model:
    // the time limit, and the host's callback (at most every 0.2 s) for an
    // interrupt.
    bool stop_requested() {
        if (stopped_ || time_up()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_poll_ < std::chrono::milliseconds(200)) return false;
        last_poll_ = now;
        if (callback_.function != nullptr && callback_.function(handle_, kLocationGlobal, callback_.user_data) != 0)
            stopped_ = true;
        return stopped_;
    }

    void report_progress(double bound, long nodes, size_t open) {
        log_progress("progress", bound, nodes, open);
        Progress& p = s_.progress;
        p.nodes = static_cast<int>(std::min<long>(nodes, std::numeric_limits<int>::max()));
        p.active_nodes = static_cast<int>(open);
        p.bound = s_.sense * bound;
        p.objective = has_incumbent_ ? s_.sense * incumbent_ : 0.0;
        p.status = KS_STATUS_UNKNOWN;
        if (callback_.function != nullptr && callback_.function(handle_, kLocationGlobal, callback_.user_data) != 0)
            stopped_ = true;
    }

    Model& m_;
    pKSmodel handle_;
    ModelStore& s_;
    const InstructionModel& im_;
    const Units* model_units_ = nullptr;
    // The columns' bounds and integrality as the search takes them (with
    // semicontinuous columns and all-different sets), and whether there is
    // any integrality or semicontinuous column for the local solves to keep.
    std::vector<double> lower_, upper_;
    std::vector<bool> integer_;
    bool discrete_ = false;
    // Rows over whole columns alone (evaluate).
    std::vector<bool> whole_row_;
    // Per node of such a row's code, the share of its terms' size its
    // rounding may leave: a few units in the last place.
    static constexpr double kWholeRowRounding = 4.0 * std::numeric_limits<double>::epsilon();
    // Columns in a row, the objective or a condition; the value the others keep.
    std::vector<bool> matters_;
    std::vector<double> held_;
    // Columns of no semicontinuous, set or all-different condition; whether
    // a box may move such columns to their better end (bound_box).
    std::vector<bool> unconditioned_;
    bool monotone_ = true;
    EvalContext context_;
    Registration<KS_CALLBACK> callback_;
    Registration<KS_MIP_CALLBACK> gop_callback_;
    double optimality_ = 1e-6, feasibility_ = 1e-6;
    bool has_incumbent_ = false, stopped_ = false;
    // The incumbent is where a local solve ended as at an optimum (not a
    // box's middle, the start, or where a stopped solve left off).
    bool incumbent_local_ = false;
    bool skip_start_solve_ = false;
    std::chrono::steady_clock::time_point last_poll_ = std::chrono::steady_clock::now();
    // A local solve found the model's objective improving without end.
    bool local_unbounded_ = false;
    double reach_ = 1e10;
    // How near the stand-in bound (relative to it) a column counts as at it.
    static constexpr double kNearStandIn = 1e-3;
    // Passes of narrow_by_rows over the rows at most.
    static constexpr int kRowPasses = 20;
    double incumbent_ = kInf;
    // The best objective found: the incumbent's but for polishing, which
    // may take a point a little worse that meets the rows better (offer).
    double best_ = kInf;
    bool polishing_ = false;
    bool settling_ = false;  // offering the best point put onto its bounds (polished_better)
    static constexpr double kPolishShare = 1e-3;
    // How near a bound, beside the column's own size, a rejected point's
    // column goes onto it (offer).
    static constexpr double kOntoBound = 1e-5;
    // The share of a row's terms that counts as its size (evaluate).
    static constexpr double kTermShare = kTermFeasibility / kPointFeasibility;
    // A local solve in the caller's model and units from a point in them
    // (search_in_units); false where it ends without a point.
    std::function<bool(std::vector<double>&)> polish_in_model_;
    // The incumbent's objective_size(), and the size of the objective's
    // coefficients (coefficient_size()).
    double objective_size_ = 1.0, coefficient_size_ = 1.0, model_coefficient_size_ = 0.0;
    // The objective's range over the root box (none known: infinite).
    double objective_spread_ = kInf;
    // The share of zero_size() a best point at the objective's 0 is judged
    // beside (objective_size): MIN = 1E12 * Z^2 - 6E6 * Z from Z = 0 is 0 of
    // no terms at Z = 0, and its gap of 56 to the relaxation's bound closed
    // beside the 6E6 of its coefficients where -9 is.
    static constexpr double kZeroShare = 1e-6;
    // A value below this share of the terms it sums cancels them (objective_size).
    static constexpr double kCancelled = 1e-3;
    // The objective's terms where it is a polynomial, and its constant (own_size()).
    double objective_constant_ = 0.0;
    bool has_objective_terms_ = false;
    std::vector<std::pair<std::vector<int>, double>> objective_terms_;
    // Per column, its magnitude over the root box, at most 1 (size_splits_to).
    std::vector<double> column_size_;
    std::vector<double> split_size_;  // per column, what its width is judged beside (size_splits_to)
    std::vector<double> incumbent_x_;
    std::vector<Interval> incumbent_box_;  // the box whose point the incumbent is (empty: none)
    // The linear relaxation of a model whose objective and rows hold
    // products or squares (none when it has nothing to add).
    std::optional<QuadraticRelaxation> relaxation_;
    long local_solves_ = 0;
    long taken_ = 0;          // points taken as the incumbent (offer)
    long exact_solves_ = 0;   // solves from within the bounds (solve_within_bounds)
    bool solving_within_bounds_ = false;
    int nlp_iterations_ = 0;
    int other_iterations_ = 0;  // reported with them, not counted against the local solves' share
};

int GlobalSearch::run(int* status) {
    const auto started = std::chrono::steady_clock::now();
    const double tolerance = m_.double_parameter(kParamOptimality);
    if (tolerance > 0.0) optimality_ = tolerance;
    const double feasibility = m_.double_parameter(kParamFeasibility);
    if (feasibility > 0.0) feasibility_ = feasibility;
    double reach = m_.double_parameter(kParamVariableBound);
    if (!(reach > 0.0)) reach = 1e10;
    reach_ = reach;
    // (the smaller of this store's and the caller's, whose columns' units
    // scale its coefficients)
    coefficient_size_ = coefficient_size(im_.tape(-1));
    if (model_coefficient_size_ > 0.0) coefficient_size_ = std::min(coefficient_size_, model_coefficient_size_);
    has_objective_terms_ = polynomial_terms(im_.tape(-1), objective_terms_);
    if (has_objective_terms_) {
        const std::vector<double> origin(s_.columns(), 0.0);
        if (im_.tape(-1).evaluate(origin.data(), objective_constant_, &context_) != KSERR_NONE ||
            !std::isfinite(objective_constant_))
            objective_constant_ = 0.0;
    }
    relaxation_.emplace(s_, integer_, feasibility_);
    if (!relaxation_->applies()) relaxation_.reset();
    else relaxation_->set_stop([this] { return stop_requested(); });
    // The local solves share the search's time: they stop at its deadline.
    const SearchDeadline deadline(m_, s_, started);
    const double seconds = deadline.seconds();
    const bool integer = discrete_;
    const int n = s_.columns();
    s_.progress = Progress{};

    Box root;
    root.x.resize(n);
    root.counted.assign(n, false);
    bool empty = false;
    // The columns' own ranges, where the stand-in bound cuts the root box:
    // only a verdict of infeasible over these proves the model infeasible.
    Box own_ranges;
    bool cut = false, crossed = false;
    auto root_within = [&](double reach) {
        own_ranges.x.clear();
        cut = crossed = empty = false;
        for (int j = 0; j < n; ++j) {
            const double own_lower = is_infinite(lower_[j]) ? -kInf : lower_[j];
            const double own_upper = is_infinite(upper_[j]) ? kInf : upper_[j];
            cut = cut || own_lower < -reach || own_upper > reach;
            crossed = crossed || own_lower > own_upper;
            own_ranges.x.push_back(crossed ? whole() : Interval(own_lower, own_upper));
            double lo = is_infinite(lower_[j]) ? -reach : std::max(lower_[j], -reach);
            double hi = is_infinite(upper_[j]) ? reach : std::min(upper_[j], reach);
            if (integer_[j]) lo = std::ceil(lo - 1e-9), hi = std::floor(hi + 1e-9);
            if (lo > hi) empty = true;
            root.x[j] = Interval(lo, std::max(lo, hi));
        }
    };
    root_within(reach);
    // Rows that no point of the columns' ranges can meet, as those ranges
    // carried through the rows show, leave nothing to search (the verdict
    // below finds so again).
    if (!crossed) {
        std::vector<Interval> ranges = own_ranges.x;
        if (!narrow_by_rows(ranges)) {
            empty = true;
            report_progress(kInf, 0, 0);  // the search's count, none, as its callers read it
        }
    }

    // First incumbents: the given start, a local solve from it, the root midpoint.
    std::vector<double> start(n, 0.0);
    for (int j = 0; j < n; ++j) {
        double v = j < static_cast<int>(s_.start_point.size()) ? s_.start_point[j] : 0.0;
        start[j] = std::clamp(v, root.x[j].lower(), root.x[j].upper());
        if (integer_[j]) start[j] = std::round(start[j]);
    }
    held_ = start;
    if (!empty) {
        offer(start);
        if (!skip_start_solve_) local_solve(start, integer);
    }
    // A local optimum past the stand-in bound (at X = 1E12, in the units the
    // model was written in) is searched around: the stand-in grows to ten
    // times its largest such column, so that the verdict does not depend on
    // whether the model's numbers were written in units or in millions.
    if (!empty && has_incumbent_ && at_stand_in_bound(incumbent_x_)) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
            if (lower_[j] < -reach || upper_[j] > reach) largest = std::max(largest, std::fabs(incumbent_x_[j]));
        if (std::isfinite(largest) && 10.0 * largest < 1e25) {
            reach_ = reach = 10.0 * largest;
            root_within(reach);
        }
    }
    for (int j = 0; j < n; ++j)
        if (!matters_[j] && !empty) root.x[j] = Interval(start[j], start[j]);
    size_to_root(root);

    std::priority_queue<Box, std::vector<Box>, WorseBound> open;
    double unresolved = kInf;  // lowest bound of the boxes too small to split
    // Lowest bound of the boxes set aside as within the tolerance of the
    // incumbent: the proven bound may lie below the incumbent by that much.
    double within_tolerance = kInf;
    long nodes = 0;
    bool limit = false, boxes_full = false;
    // The root narrowed by the relaxation's linear programs: the box every
    // other is cut from.
    if (!empty && relaxation_) {
        std::vector<double> lower, upper;
        sides_of(root, lower, upper);
        if (relaxation_->narrow_by_relaxation(lower, upper, cutoff())) set_sides(root, lower, upper);
        else empty = !has_incumbent_;
        size_splits_to(lower, upper);
    } else {
        // Nothing narrows the root: each column's width is judged beside its
        // magnitude in the box down to kSplitFloor of its own size. A column
        // bounded by 1E10 whose optimum lies at -0.57 among the waves of a
        // sine of period 2.2 took the bound's size, and its boxes there,
        // narrower than 10, were too narrow to split: "Local optimal" -2.1998
        // where -2.3099 is.
        for (size_t j = 0; j < split_size_.size(); ++j) split_size_[j] = kSplitFloor * column_size_[j];
    }
    if (!empty && bound_box(root)) {
        if (offer(midpoint(root))) incumbent_box_ = root.x;
        if (!root.point.empty()) {
            if (offer(root.point)) incumbent_box_ = root.x;
            // (not where the root's bound already meets the best point)
            if (!integer && !gap_closed(root.lower)) local_solve(root.point, false);
        }
        open.push(root);
    }
    // A local solve that proved the model unbounded (a point that meets it
    // and a ray along which the objective passes any bound) ends the search.
    while (!open.empty() && !stopped_ && !local_unbounded_) {
        const double bound = std::min(open.top().lower, unresolved);
        if (gap_closed(bound)) break;
        if (nodes % 200 == 0) report_progress(bound, nodes, open.size());
        // Every box: one box's bounds and local solve can take long on a big model.
        if (time_up() || open.size() > static_cast<size_t>(kMostBoxes)) {
            limit = true;
            boxes_full = !time_up();
            break;
        }
        Box box = open.top();
        open.pop();
        ++nodes;
        if (has_incumbent_ && gap_closed(box.lower)) {
            within_tolerance = std::min(within_tolerance, box.lower);
            continue;
        }
        std::vector<Box> children;
        const int relaxed = split_on_conditions(box, children) ? -1 : relaxation_split(box);
        if (relaxed >= 0) {
            const int j = relaxed;
            // At the relaxation's point, where its envelopes miss the products most.
            const Interval side = box.x[j];
            const double w = width(side);
            if (integer_[j]) {
                const double at = std::clamp(std::floor(box.split_at), side.lower(), side.upper() - 1.0);
                children.push_back(with_side(box, j, Interval(side.lower(), at)));
                children.push_back(with_side(box, j, Interval(at + 1.0, side.upper())));
            } else {
                const double at = std::clamp(box.split_at, side.lower() + 0.01 * w, side.upper() - 0.01 * w);
                children.push_back(with_side(box, j, Interval(side.lower(), at)));
                children.push_back(with_side(box, j, Interval(at, side.upper())));
            }
        } else if (children.empty()) {
            const int j = split_column(box);
            if (j < 0) {
                unresolved = std::min(unresolved, box.lower);
                continue;
            }
            const Interval side = box.x[j];
            const double cut = middle(side);
            if (integer_[j]) {
                children.push_back(with_side(box, j, Interval(side.lower(), std::floor(cut))));
                children.push_back(with_side(box, j, Interval(std::floor(cut) + 1.0, side.upper())));
            } else {
                children.push_back(with_side(box, j, Interval(side.lower(), cut)));
                children.push_back(with_side(box, j, Interval(cut, side.upper())));
            }
        }
        for (Box& child : children) {
            child.depth = box.depth + 1;
            if (!bound_box(child)) continue;
            child.lower = std::max(child.lower, box.lower);
            if (has_incumbent_ && gap_closed(child.lower)) {
                within_tolerance = std::min(within_tolerance, child.lower);
                continue;
            }
            const std::vector<double> mid = child.point.empty() ? midpoint(child) : std::move(child.point);
            child.point.clear();
            child.point.shrink_to_fit();
            const bool had_incumbent = has_incumbent_;
            const double before = incumbent_, before_size = objective_size_;
            if (offer(mid)) incumbent_box_ = child.x;
            // Now and then a local solve from a box whose middle lies below
            // the incumbent (feasible or not): near a proven optimum none does.
            if (!integer && child.depth % 6 == 0) {
                double value = 0.0, violation = 0.0;
                const bool promising =
                    !had_incumbent || (evaluate(mid, value, violation) && before - value > optimality_ * before_size);
                // (while their iterations are few beside the boxes searched:
                // on a model whose local solves run long, the boxes prove more)
                if (promising && nlp_iterations_ <= kLocalIterations + kLocalIterationsPerBox * nodes)
                    local_solve(mid, false);
            }
            open.push(std::move(child));
        }
    }
    // The best point of a continuous search, often a box's middle, polished
    // by a local solve from it.
    // A point a box gave (its middle, or the relaxation's point) is near the
    // best within the tolerance only; a local solve that keeps the box's
    // side of the conditions (which the plain one does not see) reaches it.
    if (!integer && has_incumbent_ && !stopped_ && !limit) {
        polishing_ = true;
        local_solve(incumbent_x_, false, true);
        if (!incumbent_box_.empty()) local_solve_within(incumbent_box_, incumbent_x_);
        // Last, a local solve in the model's own units, whose rows it meets
        // to the solver's tolerance in those units.
        if (model_units_ != nullptr && polish_in_model_ && !time_up()) {
            std::vector<double> x = incumbent_x_;
            primal_to_model(*model_units_, x.data(), n);
            s_.solve_iteration_limit = local_iteration_limit();
            const bool polished = polish_in_model_(x);
            s_.solve_iteration_limit = 0;
            if (polished && x.size() == static_cast<size_t>(n)) {
                primal_to_solver(*model_units_, x.data(), n);
                offer(std::move(x));
            }
        }
        // Last, the best point with its columns a hair from their bounds
        // on them, where it meets the rows better at an objective the
        // breach bought: a pool that can sell nothing ended with flows of
        // 1e-6 in 400 breaking its products' rows by 3e-8 at -9.8E-6, where
        // every flow at 0 meets them exactly at its optimum 0.
        if (std::vector<double> onto = onto_bounds(incumbent_x_); onto != incumbent_x_) {
            settling_ = true;
            offer(std::move(onto));
            settling_ = false;
        }
        polishing_ = false;
    }
    // The boxes' bound, no higher than the point reported (a polished
    // point a little above the best one found leaves the boxes' bound as
    // it is: the best point's breach of the rows bought it its objective).
    double bound = std::min({open.empty() ? kInf : open.top().lower, unresolved, within_tolerance});
    const double searched = std::min(bound, best_);  // the bound the search's proof is judged by
    if (has_incumbent_) bound = std::min(bound, incumbent_);
    if (!has_incumbent_ && open.empty() && unresolved == kInf) bound = kInf;  // no feasible point anywhere

    // The answer, read as a continuous and as an integer solve would leave it.
    s_.clear_solution();
    Solution& sol = s_.solution;
    sol.method = integer ? kSolvedByBonmin : kSolvedByIpopt;
    sol.nlp_iterations = nlp_iterations_ + other_iterations_;
    sol.mip_nodes = static_cast<int>(std::min<long>(nodes, std::numeric_limits<int>::max()));
    sol.has_global = true;
    pull_back_from_stand_in();
    const bool unbounded = has_incumbent_ && (local_unbounded_ || at_stand_in_bound(incumbent_x_));
    // (the best point found closes the gap; a polished one beside it is its twin)
    const bool proven =
        has_incumbent_ && best_ - searched <= optimality_ * objective_size(best_) && !stopped_ && !unbounded;
    log_progress("ended", bound, nodes, open.size());
    int st;
    int beyond_row = ModelStore::kNoErrorRow, beyond_column = ModelStore::kNoErrorRow;
    if (proven) {
        st = KS_STATUS_OPTIMAL;
    } else if (unbounded && !stopped_) {
        // A local solve proved the model unbounded, or the best point lies at
        // the edge of the searched box: unbounded when a local solve saw the
        // objective improve without end, else feasible.
        st = local_unbounded_ ? KS_STATUS_UNBOUNDED : KS_STATUS_FEASIBLE;
    } else if (!has_incumbent_ && bound == kInf && !stopped_ && !limit) {
        // Every box ruled out: within the stand-in bound only, unless the
        // columns' own ranges are ruled out too. A number beyond that bound
        // is where the search could not look.
        // The rows may bound what the columns' own bounds leave open: where
        // every point that meets them lies within the searched box, the
        // search ruled out all there is.
        own_ranges.counted.assign(n, false);
        const bool none = !crossed && !narrow_by_rows(own_ranges.x);
        bool within = !crossed;
        for (int j = 0; within && j < n; ++j)
            within = !matters_[j] || (own_ranges.x[j].lower() >= -reach && own_ranges.x[j].upper() <= reach);
        if (!cut || crossed || none || within || !bound_box(own_ranges)) st = KS_STATUS_INFEASIBLE;
        else st = number_beyond_reach(beyond_row, beyond_column) ? KS_STATUS_NUMERICAL_ERROR : KS_STATUS_LOCAL_INFEASIBLE;
    } else if (has_incumbent_) {
        // A search cut short proves nothing of its best point where the
        // local solves do not see the model whole (integer columns, or sets
        // and excluded assignments, which only the boxes keep), nor where
        // no local solve ended at it: the start, a box's middle or a
        // stopped solve's last point may be a saddle or a slope.
        const bool conditions = integer || !s_.ordered_sets.empty() || !s_.all_different.empty() ||
                                !s_.excluded_assignments.empty();
        st = (conditions || !incumbent_local_) && (limit || stopped_) ? KS_STATUS_FEASIBLE : KS_STATUS_LOCAL_OPTIMAL;
    } else {
        st = KS_STATUS_UNKNOWN;
    }
    sol.global_status = st;
    s_.large_number_row = beyond_row;
    s_.large_number_column = beyond_column;
    sol.global_bound = std::isfinite(bound) ? s_.sense * bound : s_.sense * kInfinity;
    // The box's bound is none of the model's when the best point lies at its edge.
    if (unbounded) sol.global_bound = s_.sense * -kInfinity;
    sol.has_lp = true;
    sol.lp_status = st;
    sol.has_mip = true;
    sol.mip_status = st;
    sol.mip_bound = sol.global_bound;
    // The point reported with its objective, rows and violation: the best
    // point found, or without one the origin, whose violation then shows
    // that it is no answer.
    const std::vector<double> reported = has_incumbent_ ? incumbent_x_ : std::vector<double>(n, 0.0);
    double objective = 0.0;
    im_.tape(-1).evaluate(reported.data(), objective, &context_);
    sol.primal = reported;
    sol.mip_primal = reported;
    sol.activity.assign(s_.rows(), 0.0);
    for (int i = 0; i < s_.rows(); ++i) {
        double g = 0.0;
        im_.tape(i).evaluate(reported.data(), g, &context_);
        sol.activity[i] = g - im_.constant(i);
    }
    sol.mip_activity = sol.activity;
    sol.lp_objective = sol.mip_objective = objective;
    double ignored = 0.0, violation = 0.0;
    evaluate(reported, ignored, violation, true);
    sol.lp_infeasibility = sol.mip_infeasibility = violation;
    if (has_incumbent_) {
        sol.global_objective = objective;
        sol.has_incumbent = true;
        // (in the caller's model where this one is it scaled: search_in_units)
        if (model_units_ == nullptr) take_duals_at(handle_, s_, incumbent_x_, integer);
    }
    settle_unused_columns(s_);
    sol.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    s_.progress.bound = sol.global_bound;
    if (status != nullptr) *status = st;
    if (stopped_) return KSERR_INTERRUPTED;
    // The limit that stopped it: the open boxes are a limit of their own,
    // whatever time was left.
    if (limit) return seconds > 0.0 && !boxes_full ? KSERR_TIME_LIMIT : KSERR_LIMIT_REACHED;
    return KSERR_NONE;
}

// No integer column, no discrete condition, and the library proves the model
// convex (KScheckConvexity).
bool continuous_and_convex(pKSmodel model, const ModelStore& s) {
    return s.integer_columns() == 0 && s.semicontinuous.empty() && s.ordered_sets.empty() &&
           s.all_different.empty() && s.excluded_assignments.empty() && KScheckConvexity(model) == KSERR_NONE;
}

// One local solve of a convex model, read as the global search leaves its
// answer: its optimum is global, and a locally infeasible verdict is a
// global one (the rows' violation is convex too). KSERR_NOT_CONVEX when the
// solve ended without a verdict (a numerical failure, a point it could not
// confirm), for the search to take over.
// `without_point`: the solve ran out of its own iterations from the start
// without a point that meets the model.
int solve_convex_once(Model& m, pKSmodel handle, ModelStore& s, int* status, bool& without_point) {
    const SearchDeadline deadline(m, s, std::chrono::steady_clock::now());
    s.progress = Progress{};
    int st = KS_STATUS_UNKNOWN;
    const int rc = solve_continuous_once(m, handle, s, &st);
    Solution& sol = s.solution;
    const bool limit = rc == KSERR_TIME_LIMIT || rc == KSERR_LIMIT_REACHED || rc == KSERR_INTERRUPTED;
    if (sol.lp_status == KS_STATUS_LOCAL_INFEASIBLE) sol.lp_status = KS_STATUS_INFEASIBLE;
    const int verdict = sol.lp_status;
    // Out of the local solver's own iterations (no limit the caller set)
    // without a point that meets the model: the search may still prove
    // that none does (X^2 + Y^2 <= 1 and X + Y >= 2 over free columns).
    const bool own_limit_without_point = rc == KSERR_LIMIT_REACHED && m.int_parameter(kParamIterationLimit) <= 0 &&
                                         verdict != KS_STATUS_FEASIBLE && verdict != KS_STATUS_OPTIMAL;
    without_point = own_limit_without_point;
    if (own_limit_without_point ||
        (!limit && (rc != KSERR_NONE || (verdict != KS_STATUS_OPTIMAL && verdict != KS_STATUS_INFEASIBLE &&
                                         verdict != KS_STATUS_UNBOUNDED))))
        return KSERR_NOT_CONVEX;
    const bool optimal = verdict == KS_STATUS_OPTIMAL;
    sol.has_global = true;
    sol.global_status = verdict;
    sol.global_objective = sol.lp_objective;
    sol.global_bound = optimal ? sol.lp_objective : s.sense * -kInfinity;
    if (verdict == KS_STATUS_INFEASIBLE) {
        sol.global_bound = s.sense * kInfinity;
        // The multipliers where the solve gave up price no point of the model.
        sol.duals.clear();
        sol.reduced_costs.clear();
    }
    // An unbounded verdict keeps the point where the solve stopped, as a local solve does.
    sol.has_incumbent = optimal || verdict == KS_STATUS_FEASIBLE ||
                        (verdict == KS_STATUS_UNBOUNDED && sol.primal.size() == static_cast<size_t>(s.columns()));
    sol.has_mip = true;
    sol.mip_status = verdict;
    sol.mip_objective = sol.lp_objective;
    sol.mip_bound = sol.global_bound;
    sol.mip_primal = sol.primal;
    sol.mip_activity = sol.activity;
    sol.mip_infeasibility = sol.lp_infeasibility;
    s.progress.bound = sol.global_bound;
    if (sol.has_incumbent) s.progress.best = s.progress.objective = sol.lp_objective;
    if (status != nullptr) *status = verdict;
    return rc;
}

// A convex integer QP: the integer QP search's answer, read as the global
// search leaves its own (its proven optimum is global). Empty when that
// search does not take the model.
std::optional<int> solve_integer_qp_globally(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    if (s.integer_columns() == 0 || !s.excluded_assignments.empty()) return std::nullopt;
    const SearchDeadline deadline(m, s, std::chrono::steady_clock::now());
    int st = KS_STATUS_UNKNOWN;
    const std::optional<int> rc = solve_convex_integer_qp(m, handle, s, &st);
    if (!rc) return rc;
    Solution& sol = s.solution;
    sol.has_global = true;
    sol.global_status = sol.mip_status;
    sol.global_objective = sol.mip_objective;
    sol.global_bound = sol.mip_bound;
    // One last report of the search's totals: a caller that counts the
    // steps from the reports sees the search's own count, not the last one
    // a report happened to catch.
    Progress& p = s.progress;
    p.nodes = sol.mip_nodes;
    p.active_nodes = 0;
    p.bound = sol.global_bound;
    if (sol.has_incumbent) p.best = p.objective = sol.mip_objective;
    p.status = sol.global_status;
    Registration<KS_CALLBACK> callback;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback = m.callback;
    }
    if (callback.function != nullptr) callback.function(handle, kLocationGlobal, callback.user_data);
    // A search that ran to its end without a proof (nodes its relaxations
    // could not settle) leaves the model to the boxes, which may.
    if (*rc == KSERR_NONE && st == KS_STATUS_FEASIBLE) return std::nullopt;
    if (status != nullptr) *status = st;
    return rc;
}

// A model whose rows' sizes (their slopes times their columns' units) lie
// within 2 to these powers of 1, and whose columns' own sizes do, is
// searched as written.
constexpr double kSmallRowExponent = 6.0, kLargeRowExponent = 12.0, kColumnsKeptExponent = 12.0;

// The units the search takes the model in (korva_units.h), where some row
// or column lies far from unit size: each continuous column by its own
// size and each row by its slopes in those units, as the nonlinear solves
// measure them (nlp_units), all of them, so that no column left at its
// units beside the others sizes its rows wrongly (flows of 2e-4 left in
// units of one beside flows of 1e-4 brought to theirs made a breach of 3e-9
// buy 1e-4 of the objective). The search's tolerances are absolute numbers
// (a row met within 1e-7, a box side of 1e-9 too narrow to split), which a
// row in millionths or a column whose whole range is 1e-5 holds to a whole
// share of its size. Integer columns, and the members of sets that the
// search takes as whole numbers, keep their units, and so does the
// objective (its gap is judged beside its size). A row with a side beyond
// what the store holds keeps its units too.
Units search_units(const ModelStore& s, const EvalContext& context) {
    Units u = nlp_units(s, context, true);
    const int n = s.columns(), m = s.rows();
    u.objective = 1.0;
    u.column.resize(n, 1.0);
    u.row.resize(m, 1.0);
    std::vector<bool> whole(n, false);
    for (int j = 0; j < n; ++j) whole[j] = s.column_types[j] != 'C';
    for (const auto& set : s.ordered_sets)
        if (set.type == '3')
            for (int j : set.columns) whole[j] = true;
    for (const auto& set : s.all_different)
        for (int j : set.columns) whole[j] = true;
    // The factor brings a row or column to unit size: above 1 for a small row.
    auto beyond = [](double factor, double below, double above) {
        const double e = std::log2(factor);
        return std::isfinite(e) && (e > below || e < -above);
    };
    bool far = false;
    for (int j = 0; j < n; ++j) {
        if (whole[j] || !std::isfinite(u.column[j]) || !(u.column[j] > 0.0)) u.column[j] = 1.0;
        far = far || beyond(u.column[j], kColumnsKeptExponent, kColumnsKeptExponent);
    }
    const InstructionModel& im = s.instructions->with_tapes();
    for (int i = 0; i < m; ++i) {
        const char t = im.row_types[i];
        const bool unbounded_side = ((t == 'L' || t == 'E') && is_infinite(s.row_upper[i])) ||
                                    ((t == 'G' || t == 'E') && is_infinite(s.row_lower[i]));
        if (unbounded_side || !std::isfinite(u.row[i]) || !(u.row[i] > 0.0)) u.row[i] = 1.0;
        else far = far || beyond(u.row[i], kSmallRowExponent, kLargeRowExponent);
        if (!unbounded_side) u.row[i] = std::ldexp(u.row[i], 6);
    }
    return far ? u : Units{};
}

// The model's code with each continuous column j written as
// column[j] * x'_j and each row times its factor: the same numbers in the
// search's units (powers of 2, so the scaled model's values are the
// model's to the last bit). Its bounds, start and conditions go with it.
NlpCode scaled_code(const ModelStore& s, const InstructionModel& im, const Units& u) {
    NlpCode c;
    const int n = s.columns(), m = s.rows();
    c.constraints = m;
    c.objectives = im.objectives;
    c.variables = n;
    c.sense = im.senses.empty() ? 1 : im.senses[0];
    c.row_types = im.row_types;
    c.variable_types = s.column_types;
    c.constants = im.constants;
    std::vector<int> column_constant(n, -1);
    auto constant_of = [&c](double v) {
        c.constants.push_back(v);
        return static_cast<int>(c.constants.size()) - 1;
    };
    for (int j = 0; j < n; ++j)
        if (u.column_factor(j) != 1.0) column_constant[j] = constant_of(u.column_factor(j));
    // Copies one row's words with its columns scaled, then times the factor.
    auto copy_row = [&](int start, int length, double factor) {
        const int first = static_cast<int>(c.code.size());
        for (int k = start; k < start + length; ++k) {
            const int word = im.code[k];
            if (word == KSOP_MARKER) {
                c.code.push_back(word);
                if (++k >= start + length) break;
                c.code.push_back(im.code[k]);
                if (im.code[k] == KSOP_MARK_OPEN)
                    for (int more = 0; more < 2 && k + 1 < start + length; ++more) c.code.push_back(im.code[++k]);
                continue;
            }
            if ((word == KSOP_PUSHVAR || word == KSOP_PUSHNUM) && k + 1 < start + length) {
                const int operand = im.code[++k];
                const bool scaled = word == KSOP_PUSHVAR && operand >= 0 && operand < n && column_constant[operand] >= 0;
                if (scaled) c.code.insert(c.code.end(), {KSOP_PUSHNUM, column_constant[operand]});
                c.code.insert(c.code.end(), {word, operand});
                if (scaled) c.code.push_back(KSOP_MULTIPLY);
                continue;
            }
            c.code.push_back(word);
            // An operator with a count of arguments: the count is no opcode.
            if (word >= KSOP_FIRST && word <= KSOP_LAST &&
                SCALAR_OPCODE_INFO[word - KSOP_FIRST].operands == ScalarOperands::Count && k + 1 < start + length)
                c.code.push_back(im.code[++k]);
        }
        if (factor != 1.0) c.code.insert(c.code.end(), {KSOP_PUSHNUM, constant_of(factor), KSOP_MULTIPLY});
        return std::make_pair(first, static_cast<int>(c.code.size()) - first);
    };
    for (int k = 0; k < im.objectives && k < static_cast<int>(im.objective_starts.size()); ++k) {
        const auto [first, length] = copy_row(im.objective_starts[k], im.objective_lengths[k], 1.0);
        c.objective_starts.push_back(first);
        c.objective_lengths.push_back(length);
    }
    for (int i = 0; i < m; ++i) {
        const auto [first, length] = copy_row(im.row_starts[i], im.row_lengths[i], u.row_factor(i));
        c.row_starts.push_back(first);
        c.row_lengths.push_back(length);
    }
    auto scaled = [](double v, double unit) { return is_infinite(v) ? v : v / unit; };
    c.lower.resize(n);
    c.upper.resize(n);
    for (int j = 0; j < n; ++j) {
        c.lower[j] = scaled(s.column_lower[j], u.column_factor(j));
        c.upper[j] = scaled(s.column_upper[j], u.column_factor(j));
    }
    const std::vector<double>& start = s.start_point.size() == static_cast<size_t>(n) ? s.start_point : im.initial_values;
    c.has_initial = start.size() == static_cast<size_t>(n);
    if (c.has_initial) {
        c.initial = start;
        for (int j = 0; j < n; ++j) c.initial[j] = start[j] / u.column_factor(j);
    }
    return c;
}

// Whether the model goes whole into a scaled copy (scaled_code): a copy
// holds the code alone, so that a rewritten model's extra columns, random
// parameters and cones stay with the model, which is searched as it is.
bool copyable_in_units(const ModelStore& s, const InstructionModel& im) {
    return s.nonsmooth == nullptr && s.linearized_from == nullptr && im.random_parameters == 0 && !im.has_cone() &&
           im.variables == s.columns() && im.constraints == s.rows() && im.objectives <= 1 && s.cones.empty() &&
           s.quadratic_terms.empty();
}

// Loads the model scaled by u into the scratch model, with its semicontinuous
// ranges, sets and excluded assignments; false where it did not load or is
// not the model in other units (a row of another kind).
bool load_scaled(ScratchModel& scratch, const ModelStore& s, const InstructionModel& im, const Units& u) {
    NlpCode c = scaled_code(s, im, u);
    Model& copy = scratch.model();
    const int loaded = load_code_as_given(scratch, c);
    ModelStore& r = store_of(copy);
    if (loaded != KSERR_NONE || r.instructions == nullptr || r.columns() != s.columns() || r.rows() != s.rows())
        return false;
    const InstructionModel& scaled = r.instructions->with_tapes();
    if (scaled.kind(-1) != im.kind(-1)) return false;
    for (int i = 0; i < s.rows(); ++i)
        if (scaled.kind(i) != im.kind(i)) return false;
    r.semicontinuous = s.semicontinuous;
    for (auto& sc : r.semicontinuous) {
        const double unit = u.column_factor(sc.column);
        if (!is_infinite(sc.lower)) sc.lower /= unit;
        if (!is_infinite(sc.upper)) sc.upper /= unit;
    }
    r.ordered_sets = s.ordered_sets;
    r.all_different = s.all_different;
    r.excluded_assignments = s.excluded_assignments;
    r.priorities = s.priorities;
    return true;
}

// The copy's answer in the model's units: its columns and activities (with
// `duals`, its duals and reduced costs); the objective and bound are the
// model's own. With `violation`, each point's violation measured again in
// the model's units.
void answer_to_model(ModelStore& s, const ModelStore& r, const Units& u, bool duals, bool violation) {
    const int n = s.columns(), rows = s.rows();
    Solution sol = r.solution;
    for (std::vector<double>* x : {&sol.primal, &sol.mip_primal})
        if (x->size() == static_cast<size_t>(n)) primal_to_model(u, x->data(), n);
    for (std::vector<double>* a : {&sol.activity, &sol.mip_activity})
        if (a->size() == static_cast<size_t>(rows)) activity_to_model(u, a->data(), rows);
    if (duals && sol.duals.size() == static_cast<size_t>(rows)) duals_to_model(u, sol.duals.data(), rows);
    if (duals && sol.reduced_costs.size() == static_cast<size_t>(n))
        reduced_costs_to_model(u, sol.reduced_costs.data(), n);
    if (!duals) sol.duals.clear(), sol.reduced_costs.clear();
    auto measured = [&](const std::vector<double>& x, const std::vector<double>& a, double& worst) {
        if (x.size() != static_cast<size_t>(n) || a.size() != static_cast<size_t>(rows)) return;
        worst = 0.0;
        for (int i = 0; i < rows; ++i) {
            if (!is_infinite(s.row_lower[i])) worst = std::max(worst, s.row_lower[i] - a[i]);
            if (!is_infinite(s.row_upper[i])) worst = std::max(worst, a[i] - s.row_upper[i]);
        }
        for (int j = 0; j < n; ++j) {
            if (!is_infinite(s.column_lower[j])) worst = std::max(worst, s.column_lower[j] - x[j]);
            if (!is_infinite(s.column_upper[j])) worst = std::max(worst, x[j] - s.column_upper[j]);
        }
    };
    if (violation) {
        measured(sol.primal, sol.activity, sol.lp_infeasibility);
        measured(sol.mip_primal, sol.mip_activity, sol.mip_infeasibility);
    }
    s.clear_solution();
    s.solution = std::move(sol);
    s.progress = r.progress;
    s.error_row = r.error_row;
    s.large_number_row = r.large_number_row;
    s.large_number_column = r.large_number_column;
}

// The search in the units of search_units: the model scaled into a copy of
// its own, searched there, and its answer taken back to the model's units
// (columns, activities; the objective and bound are the model's own; the
// duals those of a local solve at the answer in the model itself). The
// copy's callbacks are the model's: the host reads the copy's progress
// through the handle it is given, and is shown each new best point in the
// model's units. With skip_start, the start's local solve is left out.
int search_in_units(Model& m, pKSmodel handle, ModelStore& s, int* status, bool skip_start) {
    const InstructionModel& im = s.instructions->with_tapes();
    const Units u = search_units(s, context_of(m, handle));
    ScratchModel scratch(m);
    if (!copyable_in_units(s, im) || u.identity() || !load_scaled(scratch, s, im, u)) {
        GlobalSearch search(m, handle, s);
        if (skip_start) search.skip_start_solve();
        // (searched in its own units, its gap's floor in the search's)
        if (!u.identity()) search.model_coefficient_size(coefficient_size(im.tape(-1), &u.column));
        return search.run(status);
    }
    Model& copy = scratch.model();
    ModelStore& r = store_of(copy);
    int rc = KSERR_NONE;
    bool discrete = false;
    {
        GlobalSearch search(copy, scratch.handle(), r, &u);
        if (skip_start) search.skip_start_solve();
        discrete = search.discrete();
        search.model_coefficient_size(coefficient_size(im.tape(-1)));
        search.polish_in_model([&](std::vector<double>& x) {
            ModelStore at = s;
            at.clear_solution();
            at.start_point = x;
            at.solve_deadline = r.solve_deadline;
            at.solve_iteration_limit = r.solve_iteration_limit;
            int ignored = 0;
            solve_continuous_once(m, handle, at, &ignored);
            const Solution& found = at.solution;
            if (!found.has_lp || found.primal.size() != x.size()) return false;
            x = found.primal;
            return true;
        });
        rc = search.run(status);
    }
    answer_to_model(s, r, u, false, false);
    if (s.solution.has_incumbent)
        take_duals_at(handle, s, discrete ? s.solution.mip_primal : s.solution.primal, discrete);
    return rc;
}

// Set while a model is solved in a scaled copy of its own (solve_global,
// solve_kinks_in_units): the copy is in the search's units already.
thread_local bool in_units_copy = false;

// A model far from unit size whose kinks the global solve rewrites
// (solve_global_rewritten) is loaded in the search's units into a copy of
// its own and solved there whole (the rewrite, and the search or the
// solver it becomes, take the copy), its answer taken back: the rewritten
// model's extra columns keep no copy of their own (a model with @ABS and
// its rows in millionths ended "Global optimal" 6e-5 past its optimum, and
// with its columns in millions gave no answer in a minute). False where it
// does not apply (rc unset).
bool solve_kinks_in_units(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc) {
    if (in_units_copy || s.instructions == nullptr || !s.semicontinuous.empty() || !s.ordered_sets.empty() ||
        !s.all_different.empty() || !s.excluded_assignments.empty())
        return false;
    const InstructionModel& im = s.instructions->with_tapes();
    if (!copyable_in_units(s, im) ||
        std::none_of(im.code.begin(), im.code.end(),
                     [](int w) { return w == KSOP_ABS || w == KSOP_MAX || w == KSOP_MIN; }))
        return false;
    const Units u = search_units(s, context_of(m, handle));
    if (u.identity()) return false;
    ScratchModel scratch(m);
    if (!load_scaled(scratch, s, im, u)) return false;
    {
        struct InCopy {
            InCopy() { in_units_copy = true; }
            ~InCopy() { in_units_copy = false; }
        } in_copy;
        rc = solve_global(scratch.handle(), status);
    }
    answer_to_model(s, store_of(scratch.model()), u, true, true);
    return true;
}

}  // namespace

// Every opcode of the model's rows has an interval form; else the code of
// the first that has none.
bool nonlinear_part_bounded(const ModelStore& s, int row) {
    const InstructionModel& im = s.instructions->with_tapes();
    const Expression& e = im.tape(row);
    for (const auto& node : e.nodes)
        if (!interval_supported(node.opcode)) return false;
    UpwardRounding upward;
    std::vector<Interval> box(static_cast<size_t>(s.columns()), Interval(0.0, 0.0));
    for (int c : im.parts(row).nonlinear_columns)
        box[c] = Interval(is_infinite(s.column_lower[c]) ? -kInf : s.column_lower[c],
                          is_infinite(s.column_upper[c]) ? kInf : s.column_upper[c]);
    std::vector<Interval> v;
    if (!interval_values(e, box, v)) return false;
    return std::isfinite(v.back().lower()) && std::isfinite(v.back().upper());
}

int global_unsupported_opcode(const InstructionModel& im) {
    auto check = [](const Expression& e) {
        for (const auto& node : e.nodes)
            if (!interval_supported(node.opcode)) return node.opcode;
        return 0;
    };
    for (int i = -1; i < im.constraints; ++i)
        if (int op = check(im.tape(i))) return op;
    return 0;
}

}  // namespace korva

using namespace korva;

// Status 1 only when the bound meets the incumbent within the optimality
// tolerance (parameter 6400), else 8 with the best point found. A row with
// an opcode that has no interval form here (a user function, a distribution)
// gives 2038. Linear models go to the LP and MIP solvers.
extern "C" int KSsolveGOP(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    store_of(*m).excluded_assignments.clear();  // a fresh search
    return korva::solve_global(model, status);
}

// The search of KSsolveGOP over the model with the assignments excluded so
// far (KSgetNextBestMIPSol after a global solve).
int korva::solve_global(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    ModelStore& s = store_of(*m);
    if (!s.loaded) {
        if (status != nullptr) *status = KS_STATUS_UNLOADED;
        return KSERR_NO_DATA;
    }
    // A model with semidefinite matrices and no integers is convex: its
    // semidefinite solve is global.
    const bool semidefinite = s.instructions != nullptr && s.instructions->has_cone() && s.integer_columns() == 0;
    if (!is_nonlinear_model(s) || semidefinite) {
        const int rc = s.integer_columns() > 0 ? KSsolveMIP(model, status) : KSoptimize(model, 0, status);
        Solution& sol = s.solution;
        sol.has_global = sol.has_lp || sol.has_mip;
        if (s.integer_columns() > 0) {
            sol.global_status = sol.mip_status;
            sol.global_objective = sol.mip_objective;
            sol.global_bound = sol.mip_bound;
        } else {
            sol.global_status = sol.lp_status == KS_STATUS_BASIC_OPTIMAL ? KS_STATUS_OPTIMAL : sol.lp_status;
            sol.global_objective = sol.global_bound = sol.lp_objective;
            sol.has_incumbent = sol.has_lp && (sol.lp_status == KS_STATUS_OPTIMAL || sol.lp_status == KS_STATUS_BASIC_OPTIMAL);
        }
        return rc;
    }
    if (s.instructions->has_cone()) return KSERR_NOT_AVAILABLE;
    // The search's gap and its units are the objective's: one written
    // through a defining row is searched written out.
    if (int defined = KSERR_NONE;
        solve_through_definition(*m, model, s, status, defined,
                                 [](Model&, pKSmodel copy, ModelStore&, int* st) { return solve_global(copy, st); }))
        return defined;
    // Kinks searched as they stand split the boxes around them without end:
    // the search takes their exact rewritten forms.
    if (int scaled = KSERR_NONE; solve_kinks_in_units(*m, model, s, status, scaled)) return scaled;
    if (int rewritten = KSERR_NONE; solve_global_rewritten(*m, model, s, status, rewritten)) return rewritten;
    if (global_unsupported_opcode(s.instructions->with_tapes()) != 0) return KSERR_GLOBAL_UNSUPPORTED;
    // Its local solves meet the numbers as any solve does: one that no
    // solver takes is refused before the search, and a bound held as none
    // for the search checks its answer afterwards.
    const int rc = solve_within_solver_numbers(s, s.integer_columns() > 0, true, status, [&](int* searched) {
        return guarded([&] {
            // A convex continuous model has no local optimum but the global
            // one: one local solve answers it, and the search runs only when
            // that solve ends without a verdict.
            bool start_without_point = false;
            if (continuous_and_convex(model, s)) {
                const int convex = solve_convex_once(*m, model, s, searched, start_without_point);
                if (convex != KSERR_NOT_CONVEX) return convex;
            }
            // A convex integer QP has a search of its own, whose relaxations
            // are exact at whole numbers where boxes are not.
            if (const std::optional<int> qp = solve_integer_qp_globally(*m, model, s, searched)) return *qp;
            // (The local solve from the start has run where it found no point.)
            return search_in_units(*m, model, s, searched, start_without_point);
        });
    });
    Solution& sol = s.solution;
    // Every box ruled out within the stand-in bound only (or a local verdict
    // taken over): infeasible all the same where the linear rows alone admit
    // no point, as a local solve's verdict is.
    if (rc == KSERR_NONE && sol.has_global && sol.global_status == KS_STATUS_LOCAL_INFEASIBLE &&
        linear_rows_admit_no_point(*m, model, s)) {
        sol.global_status = KS_STATUS_INFEASIBLE;
        if (sol.has_lp) sol.lp_status = KS_STATUS_INFEASIBLE;
        if (sol.has_mip) sol.mip_status = KS_STATUS_INFEASIBLE;
        sol.global_bound = sol.mip_bound = s.sense * kInfinity;
        s.progress.bound = sol.global_bound;
        if (status != nullptr) *status = KS_STATUS_INFEASIBLE;
    }
    // A refusal leaves the answer of a continuous or integer solve: it is the search's too.
    const int refused = s.integer_columns() > 0 ? sol.mip_status : sol.lp_status;
    if (!sol.has_global && (sol.has_lp || sol.has_mip) && refused == KS_STATUS_NUMERICAL_ERROR) {
        sol.has_global = true;
        sol.global_status = refused;
        sol.global_bound = s.sense * -kInfinity;
    }
    return rc;
}
