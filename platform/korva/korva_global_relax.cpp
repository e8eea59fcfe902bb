// The linear relaxation of products and squares over a box, for the global
// search. Bilinear rows (pooling: the qualities of blends times their
// flows) have no useful interval bound: an interval product forgets that
// both factors move together. Their envelopes over the box are planes, and
// as the search splits the box they close on the products, so the linear
// program's bound meets the best point. The rows also narrow the box
// (each term kept within what the row's other terms leave it), which is
// what makes the envelopes tight where the columns have no bounds of their
// own. Products of three or more columns and powers are built up from
// products of two, so that the same envelopes serve them.
#include "korva_global_relax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <coin/ClpEventHandler.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_model_store.h"
#include "scalar_opcodes.h"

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
// Equations of at most this many terms are multiplied by the columns that
// products multiply with theirs, into at most this many terms in all.
constexpr size_t kMostBalanceTerms = 20;
constexpr size_t kMostBalanceProducts = 2000;
// A pivot below this share of the largest difference of a pool's feeds'
// qualities counts as 0 (add_mix_ties).
constexpr double kMixPivot = 1e-9;
// Ratios of coefficients this close count as one (a pool's flows in other
// units: each product's coefficient over its flow's).
constexpr double kSameRatio = 1e-12;
// The largest number of columns narrowed by linear programs.
constexpr size_t kMostNarrowed = 300;
// A Lagrangian bound this share short of its program's optimum is solved
// again with tolerances this small (proven_bound); near an optimum of 0, short
// by this share of the floor (the programs' objective is in units of its
// largest coefficient, a term of its column's own size in the search).
constexpr double kBoundShortfall = 1e-7;
constexpr double kBoundShortfallFloor = 1e-5;
constexpr double kTightTolerance = 1e-10;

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

// The range of x^e (e >= 1) over [l, u].
void power_range(double l, double u, int e, double& a, double& b) {
    if (e == 1) {
        a = l, b = u;
    } else if (e == 2) {
        square_range(l, u, a, b);
    } else if (e % 2 == 1) {
        a = std::pow(l, e), b = std::pow(u, e);
    } else {
        square_range(l, u, a, b);
        a = std::pow(a, e / 2), b = std::pow(b, e / 2);
    }
}

// The range of x * y over the boxes of both.
void interval_product(double xl, double xu, double yl, double yu, double& a, double& b) {
    const double p[4] = {times(xl, yl), times(xl, yu), times(xu, yl), times(xu, yu)};
    a = *std::min_element(p, p + 4);
    b = *std::max_element(p, p + 4);
}

// The columns of a product with their powers.
std::vector<std::pair<int, int>> powers_of(const std::vector<int>& leaves) {
    std::vector<std::pair<int, int>> powers;
    for (int c : leaves) {
        if (!powers.empty() && powers.back().first == c) ++powers.back().second;
        else powers.push_back({c, 1});
    }
    return powers;
}

// A polynomial: its constant and its terms by their columns (ascending,
// each repeated by its power).
struct Polynomial {
    double constant = 0.0;
    std::map<std::vector<int>, double> terms;
};
// Beyond these a row is not taken as a polynomial.
constexpr int kMostDegree = 8;
constexpr size_t kMostTerms = 2000;

bool constant_only(const Polynomial& p) { return p.terms.empty(); }

void add_to(Polynomial& p, const Polynomial& q, double scale) {
    p.constant += scale * q.constant;
    for (const auto& [leaves, c] : q.terms) p.terms[leaves] += scale * c;
}

bool multiply(const Polynomial& p, const Polynomial& q, Polynomial& out) {
    out = Polynomial{};
    out.constant = p.constant * q.constant;
    if (p.constant != 0.0) add_to(out, Polynomial{0.0, q.terms}, p.constant);
    if (q.constant != 0.0) add_to(out, Polynomial{0.0, p.terms}, q.constant);
    for (const auto& [u, a] : p.terms)
        for (const auto& [v, b] : q.terms) {
            if (static_cast<int>(u.size() + v.size()) > kMostDegree) return false;
            std::vector<int> leaves(u.size() + v.size());
            std::merge(u.begin(), u.end(), v.begin(), v.end(), leaves.begin());
            out.terms[leaves] += a * b;
            if (out.terms.size() > kMostTerms) return false;
        }
    return true;
}

// The row's code as a polynomial; false when some part of it is none.
bool polynomial_of(const Expression& e, Polynomial& out) {
    if (e.nodes.empty()) return false;
    std::vector<Polynomial> v(e.nodes.size());
    for (size_t i = 0; i < e.nodes.size(); ++i) {
        const Expression::Node& node = e.nodes[i];
        auto arg = [&](int k) -> const Polynomial& { return v[e.args[node.first_arg + k]]; };
        Polynomial& r = v[i];
        switch (node.opcode) {
            case KSOP_PUSHNUM: r.constant = node.value; break;
            case KSOP_PUSHVAR: r.terms[{node.column}] = 1.0; break;
            case KSOP_PI: r.constant = 3.141592653589793; break;
            case KSOP_E: r.constant = 2.718281828459045; break;
            case KSOP_PLUS: case KSOP_SUM:
                for (int k = 0; k < node.arg_count; ++k) add_to(r, arg(k), 1.0);
                break;
            case KSOP_MINUS: add_to(r, arg(0), 1.0), add_to(r, arg(1), -1.0); break;
            case KSOP_NEGATE: add_to(r, arg(0), -1.0); break;
            case KSOP_POSATE: add_to(r, arg(0), 1.0); break;
            case KSOP_MULTIPLY:
                if (!multiply(arg(0), arg(1), r)) return false;
                break;
            case KSOP_SQR:
                if (!multiply(arg(0), arg(0), r)) return false;
                break;
            case KSOP_DIVIDE:
                if (!constant_only(arg(1)) || arg(1).constant == 0.0) return false;
                add_to(r, arg(0), 1.0 / arg(1).constant);
                break;
            case KSOP_POWER: {
                const double p = arg(1).constant;
                if (!constant_only(arg(1)) || !(p >= 0.0 && p <= kMostDegree) || std::floor(p) != p) return false;
                r.constant = 1.0;
                for (int k = 0; k < static_cast<int>(p); ++k) {
                    Polynomial next;
                    if (!multiply(r, arg(0), next)) return false;
                    r = std::move(next);
                }
                break;
            }
            default: return false;
        }
        if (r.terms.size() > kMostTerms || !std::isfinite(r.constant)) return false;
    }
    out = std::move(v.back());
    for (const auto& [leaves, c] : out.terms)
        if (!std::isfinite(c)) return false;
    return true;
}

}  // namespace

double coefficient_size(const Expression& e, const std::vector<double>* units) {
    double least = kInf, largest = 0.0;
    auto take = [&](double c) {
        if (c == 0.0 || !std::isfinite(c)) return;
        least = std::min(least, std::fabs(c));
        largest = std::max(largest, std::fabs(c));
    };
    auto unit = [units](int j) {
        return units != nullptr && j >= 0 && j < static_cast<int>(units->size()) ? (*units)[j] : 1.0;
    };
    Polynomial p;
    if (polynomial_of(e, p)) {
        for (const auto& [leaves, c] : p.terms) {
            double term = c;
            for (int j : leaves) term *= unit(j);
            take(term);
        }
    } else if (!e.nodes.empty()) {
        // Each term's coefficient: the numbers that multiply or divide it
        // (a divisor as its reciprocal) on the way from the whole through
        // sums, differences and such products, a term being a column, a
        // function or a product of terms. Constants added are no
        // coefficients, and numbers inside a function's arguments scale
        // its argument, not its value: 1E-6 * @SIN( 1E6 * X) is of size
        // 1e-6, not 1.
        std::vector<std::pair<int, double>> pending{{static_cast<int>(e.nodes.size()) - 1, 1.0}};
        while (!pending.empty()) {
            const auto [i, c] = pending.back();
            pending.pop_back();
            const Expression::Node& node = e.nodes[i];
            auto arg = [&](int k) { return e.args[node.first_arg + k]; };
            auto number = [&](int k) { return e.nodes[arg(k)].opcode == KSOP_PUSHNUM; };
            switch (node.opcode) {
                case KSOP_PUSHNUM: break;
                case KSOP_PUSHVAR: take(c * unit(node.column)); break;
                case KSOP_PLUS: case KSOP_MINUS: case KSOP_SUM: case KSOP_NEGATE: case KSOP_POSATE:
                    for (int k = 0; k < node.arg_count; ++k) pending.push_back({arg(k), c});
                    break;
                case KSOP_MULTIPLY:
                    if (node.arg_count == 2 && number(0) != number(1))
                        pending.push_back(number(0) ? std::make_pair(arg(1), c * e.nodes[arg(0)].value)
                                                    : std::make_pair(arg(0), c * e.nodes[arg(1)].value));
                    else take(c);
                    break;
                case KSOP_DIVIDE:
                    if (node.arg_count == 2 && number(1) && !number(0))
                        pending.push_back({arg(0), c / e.nodes[arg(1)].value});
                    else take(c);
                    break;
                default: take(c); break;
            }
        }
    }
    return largest > 0.0 ? std::max(least, 1e-6 * largest) : 1.0;
}

bool polynomial_terms(const Expression& e, std::vector<std::pair<std::vector<int>, double>>& terms) {
    Polynomial p;
    if (!polynomial_of(e, p)) return false;
    terms.assign(p.terms.begin(), p.terms.end());
    return true;
}

double lagrangian_bound(const ClpSimplex& lp, double dual_tolerance, bool at_bounds, const std::vector<double>* held) {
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
        double at = d[j] > 0.0 ? column_lower[j] : column_upper[j];
        if (held != nullptr && static_cast<size_t>(j) < held->size() && !(std::fabs(at) < COIN_DBL_MAX) &&
            std::isfinite((*held)[j]))
            at = d[j] > 0.0 ? -(*held)[j] : (*held)[j];
        const bool finite = std::fabs(at) < COIN_DBL_MAX;
        if (std::fabs(d[j]) <= dual_tolerance * (1.0 + std::fabs(c[j])) && !(at_bounds && finite)) bound += d[j] * x[j];
        else if (finite) bound += d[j] * at;
        else return -kInf;
    }
    return bound;
}

// The Lagrangian bound of a linear program CLP has solved, where CLP's duals
// give one near its optimum. An equation's sides lie 1e-9 apart, within the
// simplex's tolerance, so that it takes them as one: the duals of such
// equations, which nearly repeat each other in a pool's rows, may then be of
// any size (1e12 where 100 does), each paying the sides' distance in the
// bound (a bound 20 times the optimum where the program met it). Such a
// program is solved on from its basis with tolerances below that distance,
// whose duals price the sides as they stand; the better bound holds. Where
// the optimum is near 0 the shortfall is judged beside no more than a
// hundred-thousandth of a term: a pool whose flows the search took at unit
// size (its largest cost then that of a flow of 128) let a shortfall of 1e-7
// of it stand, 2.6E-4 beside a gap of 7E-6, and never closed, where the
// model as written (flows of 100 in units of one) closed at once.
// Every reduced cost is paid at its column's bound, however small: one of
// -4.7e-10 (within CLP's tolerance) on a column 2e-9 wide, priced at the
// column's value, made a bound of 4 over a box that holds 0.
double proven_bound(ClpSimplex& clp) {
    double value = lagrangian_bound(clp, 1e-6, true);
    const double optimum = clp.objectiveValue();
    if (!(value < optimum - kBoundShortfall * (kBoundShortfallFloor + std::fabs(optimum)))) return value;
    const double primal = clp.primalTolerance(), dual = clp.dualTolerance();
    clp.setPrimalTolerance(kTightTolerance);
    clp.setDualTolerance(kTightTolerance);
    clp.primal(1);
    if (clp.status() == 0) value = std::max(value, lagrangian_bound(clp, kTightTolerance, true));
    clp.setPrimalTolerance(primal);
    clp.setDualTolerance(dual);
    return value;
}

int QuadraticRelaxation::product_of(const std::vector<int>& leaves) {
    if (const auto at = product_at_.find(leaves); at != product_at_.end()) return at->second;
    auto operand = [&](const std::vector<int>& part) { return part.size() == 1 ? part[0] : columns_ + product_of(part); };
    // A power of even powers is the square of its root (convex, with
    // tangents); any other a product of all but its last column and that one.
    const auto powers = powers_of(leaves);
    int a, b;
    if (std::all_of(powers.begin(), powers.end(), [](const auto& p) { return p.second % 2 == 0; })) {
        std::vector<int> root;
        for (const auto& [c, e] : powers) root.insert(root.end(), e / 2, c);
        a = b = operand(root);
    } else {
        a = operand(std::vector<int>(leaves.begin(), leaves.end() - 1));
        b = leaves.back();
    }
    products_.push_back({a, b, leaves, 0.0});
    const int k = static_cast<int>(products_.size()) - 1;
    product_at_[leaves] = k;
    return k;
}

// The row's terms: from its analysis where it is linear or quadratic, else
// from its code where that is a polynomial (false: it is none). A row
// g(x) = constant + terms.
bool QuadraticRelaxation::add_terms(const RowAnalysis& parts, const Expression* tape, double sign, Row& row,
                                    double& constant) {
    auto add = [&](std::vector<int> leaves, double c) {
        if (c == 0.0) return;
        if (leaves.size() == 1) {
            row.terms.push_back({leaves[0], -1, sign * c});
            return;
        }
        const int k = product_of(leaves);
        row.terms.push_back({leaves[0], k, sign * c});
        products_[k].weight += std::fabs(c);
    };
    if (tape == nullptr) {
        for (const auto& [j, a] : parts.linear) add({j}, a);
        for (const auto& [pair, c] : parts.quadratic) add({pair.first, pair.second}, c);
        constant = sign * parts.constant;
        return true;
    }
    Polynomial p;
    if (!polynomial_of(*tape, p)) return false;
    for (const auto& [leaves, c] : p.terms) add(leaves, c);
    constant = sign * p.constant;
    return true;
}

QuadraticRelaxation::QuadraticRelaxation(const ModelStore& s, const std::vector<bool>& integer, double feasibility)
    : columns_(s.columns()), integer_(integer), feasibility_(feasibility) {
    const InstructionModel& im = s.instructions->with_tapes();
    auto tape_of = [&](int i) { return im.kind(i) == RowAnalysis::Nonlinear ? &im.tape(i) : nullptr; };
    if (!add_terms(im.parts(-1), tape_of(-1), s.sense, objective_, objective_constant_)) {
        products_.clear();
        return;
    }
    objective_.lower = -kInf;
    objective_.upper = kInf;
    objective_unit_ = 0.0;
    for (const Term& t : objective_.terms) objective_unit_ = std::max(objective_unit_, std::fabs(t.c));
    if (!(objective_unit_ > 0.0) || !std::isfinite(objective_unit_)) objective_unit_ = 1.0;
    // A row g(x) = constant + terms holds g <= 0 on its upper side, g >= 0 on its lower.
    for (int i = 0; i < s.rows(); ++i) {
        if (im.parts(i).undefined) continue;
        const char t = im.row_types[i];
        const bool upper = (t == 'L' || t == 'E') && !is_infinite(s.row_upper[i]);
        const bool lower = (t == 'G' || t == 'E') && !is_infinite(s.row_lower[i]);
        if (!upper && !lower) continue;
        Row row;
        double constant = 0.0;
        if (!add_terms(im.parts(i), tape_of(i), 1.0, row, constant) || row.terms.empty()) continue;
        row.lower = lower ? -constant : -kInf;
        row.upper = upper ? -constant : kInf;
        rows_.push_back(std::move(row));
    }
    add_mix_relations(s);
    add_products_of_balances();
    applies_ = !products_.empty();
}

// A pool of two feeds a and b: a balance x_a + x_b = sum of the outflows
// y_j (all at least 0), and for each quality a row Q * sum y_j = q_a x_a +
// q_b x_b. Every quality of the pool is then the same mix of its feeds'
// (the share t = x_b / sum y_j): Q_k = q_ak + (q_bk - q_ak) t, so any two
// qualities are tied by a linear equation, which the envelopes of each
// quality's products alone miss (the pool's qualities bounded apart); a
// pool of more feeds has ties where it has more qualities than feeds less
// one (add_mix_ties: three sources and three qualities left its search's
// bound short of the optimum after a minute). The
// equation holds wherever the pool has flow; where it has none, a quality
// that is multiplied only by the pool's outflows matters nowhere, and one
// within its bounds at t = 0 can take that value: the model's optimum meets
// the equations. Multiplied by the outflows (add_products_of_balances) they
// make the relaxation that of the model written in shares. The flows may
// have coefficients of their own (columns in other units, or scaled by the
// search): a flow is its column times its coefficient in the balance, and a
// quality row's coefficients are read per unit of those flows.
void QuadraticRelaxation::add_mix_relations(const ModelStore& s) {
    auto at_least_zero = [&](int j) { return !is_infinite(s.column_lower[j]) && s.column_lower[j] >= 0.0; };
    // Each column's partners in products of two other columns, and whether
    // it is in any other term.
    std::vector<std::vector<int>> partners(columns_);
    std::vector<bool> elsewhere(columns_, false);
    auto scan = [&](const Row& row) {
        for (const Term& t : row.terms) {
            if (t.product < 0) {
                elsewhere[t.i] = true;
                continue;
            }
            const std::vector<int>& leaves = products_[t.product].leaves;
            if (leaves.size() == 2 && leaves[0] != leaves[1]) {
                partners[leaves[0]].push_back(leaves[1]);
                partners[leaves[1]].push_back(leaves[0]);
            } else {
                for (int c : leaves) elsewhere[c] = true;
            }
        }
    };
    for (const Row& row : rows_) scan(row);
    scan(objective_);
    const size_t given = rows_.size();
    // Two numbers equal but for rounding (the coefficients' ratios below).
    auto same = [](double a, double b) { return std::fabs(a - b) <= kSameRatio * std::max(std::fabs(a), std::fabs(b)); };
    for (size_t r = 0; r < given; ++r) {
        const Row& balance = rows_[r];
        if (balance.lower != 0.0 || balance.upper != 0.0) continue;
        // Each flow with its coefficient's magnitude: the flows it measures
        // are those times their columns (a column in thousands, or one the
        // search scaled by its own size, has a coefficient of its own).
        std::vector<int> positive, negative;
        std::map<int, double> weight;
        bool plain = true;
        for (const Term& t : balance.terms) {
            plain = plain && t.product < 0 && t.c != 0.0 && std::isfinite(t.c) && at_least_zero(t.i) &&
                    weight.count(t.i) == 0;
            (t.c > 0.0 ? positive : negative).push_back(t.i);
            weight[t.i] = std::fabs(t.c);
        }
        if (!plain) continue;
        for (int side = 0; side < 2; ++side) {
            const std::vector<int>& feeds = side == 0 ? positive : negative;
            std::vector<int> outflows = side == 0 ? negative : positive;
            if (feeds.size() < 2 || outflows.empty()) continue;
            std::sort(outflows.begin(), outflows.end());
            std::vector<Quality> qualities;
            for (size_t q = 0; q < given; ++q) {
                const Row& row = rows_[q];
                if (row.lower != 0.0 || row.upper != 0.0 || row.terms.size() != outflows.size() + feeds.size())
                    continue;
                // The quality's coefficient on each outflow's flow (the
                // product's coefficient over the outflow's in the balance):
                // one for all of them.
                int column = -1;
                double c = 0.0;
                std::vector<double> a(feeds.size(), 0.0);
                std::vector<int> met;
                bool fits = true;
                for (const Term& t : row.terms) {
                    if (t.product < 0) {
                        const auto at = std::find(feeds.begin(), feeds.end(), t.i);
                        if (at != feeds.end()) a[at - feeds.begin()] += t.c / weight[t.i];
                        else fits = false;
                        continue;
                    }
                    const std::vector<int>& leaves = products_[t.product].leaves;
                    if (leaves.size() != 2) {
                        fits = false;
                        continue;
                    }
                    const bool first = std::binary_search(outflows.begin(), outflows.end(), leaves[0]);
                    const int quality = first ? leaves[1] : leaves[0], outflow = first ? leaves[0] : leaves[1];
                    if (!std::binary_search(outflows.begin(), outflows.end(), outflow)) {
                        fits = false;
                        continue;
                    }
                    const double per_flow = t.c / weight[outflow];
                    if (column < 0) column = quality, c = per_flow;
                    fits = fits && quality == column && same(per_flow, c);
                    met.push_back(outflow);
                }
                std::sort(met.begin(), met.end());
                if (!fits || column < 0 || c == 0.0 || met != outflows || elsewhere[column]) continue;
                // The quality is multiplied by the pool's outflows only, and
                // its bounds hold every feed's quality.
                bool only_outflows = true;
                for (int z : partners[column])
                    only_outflows = only_outflows && std::binary_search(outflows.begin(), outflows.end(), z);
                const double lower = s.column_lower[column], upper = s.column_upper[column];
                Quality k{column, {}};
                bool held = only_outflows;
                for (double v : a) {
                    const double at = -v / c;
                    // (a bound written in other units may lie a rounding
                    // inside the quality that feed brings)
                    held = held && std::isfinite(at) && (is_infinite(lower) || at >= lower || same(at, lower)) &&
                           (is_infinite(upper) || at <= upper || same(at, upper));
                    k.at.push_back(at);
                }
                if (held) qualities.push_back(std::move(k));
            }
            // (two feeds: a tie needs two qualities; more: their shares
            // need one fewer than the feeds)
            if (qualities.size() + (feeds.size() == 2 ? 0 : 1) < feeds.size()) continue;
            if (feeds.size() == 2) {
                // Each quality against the one that moves most with the share.
                const Quality* base = &qualities[0];
                auto moves = [](const Quality& k) { return k.at[1] - k.at[0]; };
                for (const Quality& k : qualities)
                    if (std::fabs(moves(k)) > std::fabs(moves(*base))) base = &k;
                const double d0 = moves(*base);
                if (d0 == 0.0) continue;
                for (const Quality& k : qualities) {
                    if (k.column == base->column) continue;
                    const double d = moves(k);
                    // d0 Q_k - d Q_base = d0 q_ak - d q_a,base
                    Row tie;
                    tie.terms.push_back({k.column, -1, d0});
                    tie.terms.push_back({base->column, -1, -d});
                    tie.lower = tie.upper = d0 * k.at[0] - d * base->at[0];
                    rows_.push_back(std::move(tie));
                }
                continue;
            }
            add_mix_ties(qualities, outflows);
        }
    }
}

// Three or more feeds: the pool's qualities Q = sum_s t_s q_s (shares t_s
// of its inflow, at least 0, summing to 1) lie in the plane through the
// feeds' qualities, which has one dimension fewer than the feeds; with more
// qualities than that, each direction w across it gives the tie sum_k w_k
// Q_k = sum_k w_k q_1k. The directions: the null space of the differences
// q_s - q_1 (a row a feed), by elimination with the largest pivot of each
// column. Where the feeds' qualities span the plane, the pivot qualities
// tell the shares (each an affine function of them), and the shares' own
// conditions hold: t_s >= 0, and t_s y_j >= 0 for each outflow y_j, linear
// in the products Q_k y_j. Two feeds' shares are the qualities' bounds
// (McCormick's planes give them); for more, the qualities' box holds far
// more than the shares' simplex (a bound 3.6 times the optimum that
// splitting hardly moved).
void QuadraticRelaxation::add_mix_ties(const std::vector<Quality>& qualities, const std::vector<int>& outflows) {
    const size_t feeds = qualities[0].at.size(), count = qualities.size();
    std::vector<std::vector<double>> d(feeds - 1, std::vector<double>(count));
    double largest = 0.0;
    for (size_t r = 0; r + 1 < feeds; ++r)
        for (size_t k = 0; k < count; ++k) {
            d[r][k] = qualities[k].at[r + 1] - qualities[k].at[0];
            largest = std::max(largest, std::fabs(d[r][k]));
        }
    if (!(largest > 0.0) || !std::isfinite(largest)) return;
    // Rows of d are the feeds 2 .. F; `order` keeps which feed each holds.
    std::vector<size_t> order(feeds - 1);
    for (size_t r = 0; r < order.size(); ++r) order[r] = r;
    std::vector<int> pivot_of_row;  // the column each reduced row's pivot is in
    std::vector<bool> pivot(count, false);
    size_t rank = 0;
    for (size_t k = 0; k < count && rank < d.size(); ++k) {
        size_t best = rank;
        for (size_t r = rank; r < d.size(); ++r)
            if (std::fabs(d[r][k]) > std::fabs(d[best][k])) best = r;
        if (!(std::fabs(d[best][k]) > kMixPivot * largest)) continue;
        std::swap(d[rank], d[best]);
        std::swap(order[rank], order[best]);
        const double p = d[rank][k];
        for (double& v : d[rank]) v /= p;
        for (size_t r = 0; r < d.size(); ++r) {
            if (r == rank || d[r][k] == 0.0) continue;
            const double f = d[r][k];
            for (size_t c = 0; c < count; ++c) d[r][c] -= f * d[rank][c];
        }
        pivot[k] = true;
        pivot_of_row.push_back(static_cast<int>(k));
        ++rank;
    }
    for (size_t f = 0; f < count; ++f) {
        if (pivot[f]) continue;
        std::vector<double> w(count, 0.0);
        w[f] = 1.0;
        for (size_t r = 0; r < rank; ++r) w[pivot_of_row[r]] = -d[r][f];
        Row tie;
        double level = 0.0;
        for (size_t k = 0; k < count; ++k) {
            if (w[k] == 0.0) continue;
            tie.terms.push_back({qualities[k].column, -1, w[k]});
            level += w[k] * qualities[k].at[0];
        }
        tie.lower = tie.upper = level;
        rows_.push_back(std::move(tie));
    }
    if (rank + 1 != feeds) return;
    // The shares from the pivot qualities: Q_p - q_1p = sum_s t_s (q_sp -
    // q_1p) over the feeds s = 2 .. F, a square system m t = Q_P - q_1P.
    const size_t r = rank;
    std::vector<std::vector<double>> m(r, std::vector<double>(2 * r, 0.0));
    for (size_t p = 0; p < r; ++p) {
        const Quality& k = qualities[pivot_of_row[p]];
        for (size_t s = 0; s < r; ++s) m[p][s] = k.at[s + 1] - k.at[0];
        m[p][r + p] = 1.0;
    }
    // Its inverse by elimination (the pivots chosen by size).
    for (size_t c = 0; c < r; ++c) {
        size_t best = c;
        for (size_t q = c; q < r; ++q)
            if (std::fabs(m[q][c]) > std::fabs(m[best][c])) best = q;
        if (!(std::fabs(m[best][c]) > kMixPivot * largest)) return;
        std::swap(m[c], m[best]);
        const double p = m[c][c];
        for (double& v : m[c]) v /= p;
        for (size_t q = 0; q < r; ++q) {
            if (q == c || m[q][c] == 0.0) continue;
            const double f = m[q][c];
            for (size_t e = 0; e < 2 * r; ++e) m[q][e] -= f * m[c][e];
        }
    }
    // t_s = constant[s] + sum_p slope[s][p] Q_P[p], feed 1 the rest of 1.
    std::vector<double> constant(feeds, 0.0);
    std::vector<std::vector<double>> slope(feeds, std::vector<double>(r, 0.0));
    for (size_t s = 0; s < r; ++s)
        for (size_t p = 0; p < r; ++p) {
            const double v = m[s][r + p];
            slope[s + 1][p] = v;
            constant[s + 1] -= v * qualities[pivot_of_row[p]].at[0];
        }
    constant[0] = 1.0;
    for (size_t s = 1; s < feeds; ++s) {
        constant[0] -= constant[s];
        for (size_t p = 0; p < r; ++p) slope[0][p] -= slope[s][p];
    }
    for (size_t s = 0; s < feeds; ++s) {
        Row share;
        for (size_t p = 0; p < r; ++p)
            if (slope[s][p] != 0.0) share.terms.push_back({qualities[pivot_of_row[p]].column, -1, slope[s][p]});
        if (share.terms.empty()) continue;
        share.lower = -constant[s];
        share.upper = kInf;
        for (int y : outflows) {
            Row flow;
            for (const Term& t : share.terms) {
                const std::vector<int> leaves = {std::min(t.i, y), std::max(t.i, y)};
                flow.terms.push_back({leaves[0], product_of(leaves), t.c});
            }
            if (constant[s] != 0.0) flow.terms.push_back({y, -1, constant[s]});
            flow.lower = 0.0;
            flow.upper = kInf;
            rows_.push_back(std::move(flow));
        }
        rows_.push_back(std::move(share));
    }
}

// A linear equation sum a_j x_j = b times a column z that some product
// multiplies with one of its x_j: sum a_j (z x_j) = b z, which holds at
// every point. In a pool the flows' balance times a quality ties the
// quality's products with the inflows to those with the outflows, which the
// envelopes of each product alone leave apart: with two or more qualities
// the pool's qualities then move together as its mix does.
void QuadraticRelaxation::add_products_of_balances() {
    const size_t given = rows_.size(), products = products_.size();
    size_t added_terms = 0;
    for (size_t r = 0; r < given; ++r) {
        // (a copy: the rows added below move the others)
        const Row row = rows_[r];
        if (row.lower != row.upper || row.terms.size() > kMostBalanceTerms) continue;
        std::vector<int> columns;
        bool linear = true;
        for (const Term& t : row.terms) linear = linear && t.product < 0, columns.push_back(t.i);
        if (!linear) continue;
        std::sort(columns.begin(), columns.end());
        // The columns multiplied with one of the row's in a product of two.
        std::vector<int> partners;
        for (size_t k = 0; k < products; ++k) {
            const std::vector<int>& leaves = products_[k].leaves;
            if (leaves.size() != 2 || leaves[0] == leaves[1]) continue;
            for (int side = 0; side < 2; ++side)
                if (std::binary_search(columns.begin(), columns.end(), leaves[side]))
                    partners.push_back(leaves[1 - side]);
        }
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (int z : partners) {
            if (added_terms + row.terms.size() > kMostBalanceProducts) return;
            Row product;
            for (const Term& t : row.terms) {
                std::vector<int> leaves = {std::min(z, t.i), std::max(z, t.i)};
                product.terms.push_back({leaves[0], product_of(leaves), t.c});
            }
            const double b = row.lower;
            if (b != 0.0) product.terms.push_back({z, -1, -b});
            product.lower = product.upper = 0.0;
            added_terms += product.terms.size();
            rows_.push_back(std::move(product));
        }
    }
}

void QuadraticRelaxation::product_range(const Product& p, const std::vector<double>& lower,
                                        const std::vector<double>& upper, double& a, double& b) const {
    a = b = 1.0;
    for (const auto& [c, e] : powers_of(p.leaves)) {
        double l, u;
        power_range(lower[c], upper[c], e, l, u);
        interval_product(a, b, l, u, a, b);
    }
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

bool QuadraticRelaxation::tighten_row(const Row& row, double tolerance, std::vector<double>& lower,
                                      std::vector<double>& upper, std::vector<std::array<double, 2>>& values,
                                      bool& changed) const {
    const size_t k = row.terms.size();
    std::vector<double> a(k), b(k);
    double low_sum = 0.0, high_sum = 0.0, magnitude = 0.0;
    int low_infinite = 0, high_infinite = 0;
    for (size_t p = 0; p < k; ++p) {
        const Term& t = row.terms[p];
        double l, u;
        if (t.product < 0) l = times(t.c, lower[t.i]), u = times(t.c, upper[t.i]);
        else {
            product_range(products_[t.product], lower, upper, l, u);
            l = std::max(l, values[t.product][0]), u = std::min(u, values[t.product][1]);
            l = times(t.c, l), u = times(t.c, u);
        }
        if (l > u) std::swap(l, u);
        if (std::isnan(l)) l = -kInf;
        if (std::isnan(u)) u = kInf;
        a[p] = l, b[p] = u;
        if (std::isfinite(l)) low_sum += l, magnitude = std::max(magnitude, std::fabs(l));
        else ++low_infinite;
        if (std::isfinite(u)) high_sum += u, magnitude = std::max(magnitude, std::fabs(u));
        else ++high_infinite;
    }
    const double slack = tolerance + 1e-9 * magnitude * static_cast<double>(k);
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
        if (t.product < 0) {
            if (!narrow(t.i, ql, qu, lower, upper, changed)) return false;
            continue;
        }
        // The product's own value within q, for every row it is in (X * Y
        // at least 1.5 in one row and at most 1 in another: no row alone
        // bounds X or Y where both are free).
        auto& value = values[t.product];
        value[0] = std::max(value[0], below(ql)), value[1] = std::min(value[1], above(qu));
        if (value[0] > value[1]) return false;
        // Each column's power within q over what the other columns' powers
        // span, where that misses 0.
        const auto powers = powers_of(products_[t.product].leaves);
        for (size_t f = 0; f < powers.size(); ++f) {
            const auto [x, e] = powers[f];
            double rl = 1.0, ru = 1.0;
            for (size_t g = 0; g < powers.size(); ++g) {
                if (g == f) continue;
                double l, u;
                power_range(lower[powers[g].first], upper[powers[g].first], powers[g].second, l, u);
                interval_product(rl, ru, l, u, rl, ru);
            }
            if (!std::isfinite(rl) || !std::isfinite(ru) || (rl <= 0.0 && ru >= 0.0)) continue;
            const double corners[4] = {ql / rl, ql / ru, qu / rl, qu / ru};
            double pl = kInf, pu = -kInf;
            for (double v : corners) {
                if (std::isnan(v)) pl = -kInf, pu = kInf;
                else pl = std::min(pl, v), pu = std::max(pu, v);
            }
            if (e == 1) {
                if (!narrow(x, pl, pu, lower, upper, changed)) return false;
            } else if (e % 2 == 1) {
                auto root = [e](double v) { return std::isfinite(v) ? std::copysign(std::pow(std::fabs(v), 1.0 / e), v) : v; };
                if (!narrow(x, root(pl), root(pu), lower, upper, changed)) return false;
            } else {
                if (pu < -slack) return false;
                const double r = std::isfinite(pu) ? std::pow(std::max(0.0, pu), 1.0 / e) : kInf;
                if (!narrow(x, -r, r, lower, upper, changed)) return false;
                if (pl > 0.0 && std::isfinite(pl)) {
                    const double least_magnitude = std::pow(pl, 1.0 / e);
                    if (lower[x] > -least_magnitude) {
                        if (!narrow(x, least_magnitude, kInf, lower, upper, changed)) return false;
                    } else if (upper[x] < least_magnitude) {
                        if (!narrow(x, -kInf, -least_magnitude, lower, upper, changed)) return false;
                    }
                }
            }
        }
    }
    return true;
}

// The slack a row is tightened with: beside its side where that is under
// 1, as the search holds it (a side of 1E-8 within 1e-6 kept ten times the
// optimum).
double QuadraticRelaxation::row_tolerance(const Row& row) const {
    double side = 0.0;
    for (double b : {row.lower, row.upper})
        if (std::isfinite(b)) side = std::max(side, std::fabs(b));
    return (feasibility_ + 1e-9) * (side > 0.0 ? std::min(1.0, side) : 1.0);
}

bool QuadraticRelaxation::tighten(std::vector<double>& lower, std::vector<double>& upper, double cutoff) const {
    Row objective = objective_;
    const bool cut = std::isfinite(cutoff);
    if (cut) objective.upper = cutoff - objective_constant_;
    std::vector<std::array<double, 2>> values(products_.size(), {-kInf, kInf});
    for (int pass = 0; pass < kTightenPasses; ++pass) {
        bool changed = false;
        for (const Row& row : rows_)
            if (!tighten_row(row, row_tolerance(row), lower, upper, values, changed)) return false;
        // (the objective's cutoff in its own units: relative to its terms)
        if (cut && !tighten_row(objective, 1e-9 * std::fabs(objective.upper), lower, upper, values, changed))
            return false;
        if (!changed) break;
    }
    return true;
}

// Stops a relaxation's simplex when its owner asks (every hundred iterations).
class StopEvents : public ClpEventHandler {
public:
    explicit StopEvents(const std::function<bool()>& stop) : stop_(stop) {}
    ClpEventHandler* clone() const override { return new StopEvents(*this); }
    int event(Event which) override {
        if (which != endOfIteration || ++iterations_ % 100 != 0) return -1;
        return stop_() ? 0 : -1;
    }

private:
    const std::function<bool()>& stop_;
    long iterations_ = 0;
};

struct QuadraticRelaxation::Lp {
    ClpSimplex clp;
    std::vector<int> aux;  // per product: its column (-1: none, a factor beyond reach)
    std::vector<double> low, high;  // per product: its range over the box
    // An operand's column (-1: none) and range.
    int column(int operand, int columns) const { return operand < columns ? operand : aux[operand - columns]; }
};

bool QuadraticRelaxation::build(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff,
                                Lp& lp) const {
    const int n = columns_;
    std::vector<double> column_lower(n), column_upper(n), cost(n, 0.0);
    for (int j = 0; j < n; ++j) column_lower[j] = side(lower[j]), column_upper[j] = side(upper[j]);
    const size_t products = products_.size();
    lp.aux.assign(products, -1);
    lp.low.assign(products, -kInf);
    lp.high.assign(products, kInf);
    auto range = [&](int operand, double& l, double& u) {
        if (operand < n) l = lower[operand], u = upper[operand];
        else l = lp.low[operand - n], u = lp.high[operand - n];
    };
    for (size_t k = 0; k < products; ++k) {
        const Product& p = products_[k];
        product_range(p, lower, upper, lp.low[k], lp.high[k]);
        if (lp.column(p.a, n) < 0 || lp.column(p.b, n) < 0) continue;
        double al, au, bl, bu;
        range(p.a, al, au);
        range(p.b, bl, bu);
        if (!within_reach(al, au) || !within_reach(bl, bu)) continue;
        lp.aux[k] = static_cast<int>(column_lower.size());
        column_lower.push_back(below(lp.low[k]));
        column_upper.push_back(above(lp.high[k]));
        cost.push_back(0.0);
    }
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
            const int column = t.product < 0 ? t.i : lp.aux[t.product];
            if (column < 0) return false;
            coefficients[column] += t.c;
        }
        return true;
    };
    for (const Row& row : rows_) {
        std::map<int, double> coefficients;
        if (!linear_form(row, coefficients)) continue;
        add_row(coefficients, below(row.lower), above(row.upper));
    }
    std::map<int, double> objective;
    if (!linear_form(objective_, objective)) return false;  // no bound from the relaxation
    for (auto& [column, c] : objective) c /= objective_unit_, cost[column] = c;
    if (std::isfinite(cutoff)) {
        const double most = (cutoff - objective_constant_) / objective_unit_;
        add_row(objective, -kInf, most + 1e-9 * (1.0 + std::fabs(most) + std::fabs(cutoff) / objective_unit_));
    }
    // The envelopes.
    for (size_t k = 0; k < products; ++k) {
        const int w = lp.aux[k];
        if (w < 0) continue;
        const Product& p = products_[k];
        const int i = lp.column(p.a, n), j = lp.column(p.b, n);
        double xl, xu;
        range(p.a, xl, xu);
        if (p.a != p.b) {
            double yl, yu;
            range(p.b, yl, yu);
            // w >= yl x + xl y - xl yl, w >= yu x + xu y - xu yu,
            // w <= yl x + xu y - xu yl, w <= yu x + xl y - xl yu.
            add_row({{w, 1.0}, {i, -yl}, {j, -xl}}, -xl * yl, kInf);
            add_row({{w, 1.0}, {i, -yu}, {j, -xu}}, -xu * yu, kInf);
            add_row({{w, 1.0}, {i, -yl}, {j, -xu}}, -kInf, -xu * yl);
            add_row({{w, 1.0}, {i, -yu}, {j, -xl}}, -kInf, -xl * yu);
            continue;
        }
        const bool integer = p.a < n && integer_[p.a];
        if (xu > xl) add_row({{w, 1.0}, {i, -(xl + xu)}}, -kInf, -xl * xu);  // the secant above
        if (integer && xu - xl <= kEverySecant) {
            for (double v = xl; v < xu; v += 1.0) add_row({{w, 1.0}, {i, -(2 * v + 1)}}, -v * (v + 1), kInf);
        } else {
            for (double v : {xl, xu, 0.5 * xl + 0.5 * xu}) {
                if (integer) {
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
    if (stop_) {
        StopEvents events(stop_);
        lp.clp.passInEventHandler(&events);
    }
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
            // Infeasible: confirmed by the primal simplex from scratch. On a
            // small box the envelopes' planes are nearly parallel and the
            // primal may stop short of a verdict: then the bound without the
            // objective's cutoff (which is at or above it when the verdict
            // was right).
            clp.allSlackBasis();
            clp.primal();
            if (clp.status() == 1) result.outcome = Bound::Infeasible;
            else if (std::isfinite(cutoff)) return bound(lower, upper, kInf);
            return result;
        }
        if (clp.status() != 0) return result;
        // Squares below their value: a tangent (a secant between whole
        // numbers for an integer column) at the point.
        const double* x = clp.primalColumnSolution();
        bool added = false;
        for (size_t k = 0; k < products_.size() && round < kCutRounds; ++k) {
            const Product& p = products_[k];
            const int w = lp.aux[k];
            if (p.a != p.b || w < 0) continue;
            const int i = lp.column(p.a, columns_);
            const double v = x[i];
            if (x[w] >= v * v - 1e-9 * (1.0 + v * v)) continue;
            const int columns[2] = {w, i};
            if (p.a < columns_ && integer_[p.a]) {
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
    const double value = proven_bound(clp);
    if (!std::isfinite(value)) return result;
    result.outcome = Bound::Bounded;
    result.value = value * objective_unit_ + objective_constant_;
    const double* x = clp.primalColumnSolution();
    result.point.assign(x, x + columns_);
    // The term the point misses most (beyond rounding of the product's
    // own size), weighted by its coefficients.
    double worst = 0.0;
    int term = -1;
    for (size_t k = 0; k < products_.size(); ++k) {
        const int w = lp.aux[k];
        if (w < 0 || products_[k].weight == 0.0) continue;
        double value = 1.0;
        for (int c : products_[k].leaves) value *= x[c];
        const double miss = std::fabs(x[w] - value);
        if (miss <= 1e-9 * (1.0 + std::fabs(value))) continue;
        const double gap = products_[k].weight * miss;
        if (gap > worst) worst = gap, term = static_cast<int>(k);
    }
    if (term < 0) return result;
    // Of its columns, the one the point lies deepest inside (at a column's
    // bound the envelopes over it are exact), split at the point where it
    // is well inside.
    auto inside = [&](int c) {
        const double width = upper[c] - lower[c];
        return width > 0.0 ? std::min(x[c] - lower[c], upper[c] - x[c]) / width : 0.0;
    };
    const std::vector<int>& leaves = products_[term].leaves;
    int c = leaves.front();
    if (leaves.size() == 2) {
        if (inside(leaves[1]) > inside(c)) c = leaves[1];
    } else {
        // Of three or more, the one whose split moves the product most: how
        // far the point lies inside it times what the others multiply it by.
        double most = -1.0;
        for (size_t f = 0; f < leaves.size(); ++f) {
            if (f > 0 && leaves[f] == leaves[f - 1]) continue;
            const int d = leaves[f];
            double score = std::min(x[d] - lower[d], upper[d] - x[d]);
            bool skipped = false;
            for (int e : leaves) {
                if (e == d && !skipped) {
                    skipped = true;
                    continue;
                }
                score *= std::max(std::fabs(lower[e]), std::fabs(upper[e]));
            }
            if (score > most) most = score, c = d;
        }
    }
    if (!(upper[c] > lower[c])) return result;
    result.split = c;
    result.split_at = inside(c) >= 0.05 ? x[c] : 0.5 * lower[c] + 0.5 * upper[c];
    return result;
}

bool QuadraticRelaxation::narrow_by_relaxation(std::vector<double>& lower, std::vector<double>& upper,
                                               double cutoff, size_t most) const {
    if (!tighten(lower, upper, cutoff)) return false;
    std::vector<int> candidates, count(columns_, 0);
    std::vector<bool> seen(columns_, false);
    for (const Product& p : products_)
        for (int c : p.leaves) {
            ++count[c];
            if (!seen[c] && upper[c] > lower[c]) seen[c] = true, candidates.push_back(c);
        }
    if (candidates.empty() || candidates.size() > kMostNarrowed) return true;
    if (candidates.size() > most) {
        // The columns in the most products first (a pool's qualities).
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) { return count[a] > count[b]; });
        candidates.resize(most);
    }
    Lp lp;
    if (!build(lower, upper, cutoff, lp)) return true;
    ClpSimplex& clp = lp.clp;
    const int columns = clp.numberColumns();
    std::vector<double> zero(columns, 0.0);
    bool changed = false;
    for (int c : candidates) {
        for (double direction : {1.0, -1.0}) {
            if (stop_asked()) return true;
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
            const double value = proven_bound(clp);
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
