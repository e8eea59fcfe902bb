// The 0-1 reformulation of the discrete conditions for the integer solvers
// (korva_nlp_reform.h).
#include "korva_nlp_reform.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "korva_instruction.h"

namespace korva {
namespace {

// A bound beyond kLargestSetBound counts as none for an indicator: the
// integrality tolerance of an indicator would let such a member be nonzero
// while it is 0.
constexpr double kLargestSetBound = 1e6;

// Appends the rows of the ordered and cardinality sets, exactly:
// - type '1' (at most one member nonzero) and '4' (at most `cardinality`
//   members nonzero): a 0-1 indicator z per member that lets it be nonzero,
//   and the indicators summed to 1 or to the cardinality at most;
// - type '2' (at most two members nonzero, and then neighbours): a 0-1 column
//   y per pair of neighbours, at most one of them 1, and member k let be
//   nonzero by y(k-1) + y(k);
// - type '3' (exactly one member equal to 1, the others 0): the members are
//   0-1 columns summed to 1.
// A member with bounds l and u (its own, or those the rows imply) is tied to
// its indicators by l (sum) <= x <= u (sum). A member without such bounds
// that cannot be negative gets a 0-1 column v with v + (sum) >= 1, and x, v
// a branching set of type 1: x nonzero makes v 0 and so some indicator 1. A
// set of type '1' (or of type '2' where the search branches on such sets,
// `sos2_branching`) whose members cannot be negative, some unbounded, is
// left to the search's branching whole instead. Any other unbounded member
// cannot be stated exactly and the solve is refused.
int add_set_rows(const ModelStore& s, const std::vector<double>& lower, const std::vector<double>& upper,
                 bool sos2_branching, int& next, BinaryExtension& out) {
    auto bounded = [&](int x) {
        return std::fabs(lower[x]) <= kLargestSetBound && std::fabs(upper[x]) <= kLargestSetBound;
    };
    auto link = [&](int x, const std::vector<int>& indicators) {
        if (!bounded(x)) {
            if (s.column_lower[x] < 0.0) return false;
            const int v = next++;
            BinaryExtension::Row row{{v}, {1.0}, 1.0, kInfinity};
            for (int z : indicators) row.columns.push_back(z), row.values.push_back(1.0);
            out.rows.push_back(std::move(row));
            out.branching.push_back({{x, v}, 1});
            return true;
        }
        // x - u (sum of the indicators) <= 0 and x - l (sum) >= 0, for the sides that can be nonzero.
        const double l = std::min(0.0, lower[x]), u = std::max(0.0, upper[x]);
        for (int side = 0; side < 2; ++side) {
            const double bound = side == 0 ? u : l;
            if (bound == 0.0) continue;
            BinaryExtension::Row row{{x}, {1.0}, side == 0 ? -kInfinity : 0.0, side == 0 ? 0.0 : kInfinity};
            for (int z : indicators) row.columns.push_back(z), row.values.push_back(-bound);
            out.rows.push_back(std::move(row));
        }
        out.set_indicators = true;
        return true;
    };
    for (const auto& set : s.ordered_sets) {
        if (set.columns.empty()) continue;
        if (set.type == '3') {
            BinaryExtension::Row one{{}, {}, 1.0, 1.0};
            for (int x : set.columns) {
                out.bounds.push_back({x, {std::max(0.0, s.column_lower[x]), std::min(1.0, s.column_upper[x])}});
                out.integers.push_back(x);
                one.columns.push_back(x), one.values.push_back(1.0);
            }
            out.rows.push_back(std::move(one));
            continue;
        }
        bool all_bounded = true, nonnegative = true;
        for (int x : set.columns) {
            all_bounded = all_bounded && bounded(x);
            nonnegative = nonnegative && s.column_lower[x] >= 0.0;
        }
        if (!all_bounded && nonnegative && (set.type == '1' || (set.type == '2' && sos2_branching))) {
            out.branching.push_back({set.columns, set.type == '1' ? 1 : 2});
            continue;
        }
        if (set.type == '2') {
            const int pairs = static_cast<int>(set.columns.size()) - 1;
            if (pairs < 1) continue;  // one member: nothing to limit
            std::vector<int> y(pairs);
            BinaryExtension::Row one{{}, {}, -kInfinity, 1.0};
            for (int p = 0; p < pairs; ++p) one.columns.push_back(y[p] = next++), one.values.push_back(1.0);
            out.rows.push_back(std::move(one));
            for (int p = 0; p <= pairs; ++p) {
                std::vector<int> around;
                if (p > 0) around.push_back(y[p - 1]);
                if (p < pairs) around.push_back(y[p]);
                if (!link(set.columns[p], around)) return KSERR_NOT_AVAILABLE;
            }
            continue;
        }
        const double limit = set.type == '1' ? 1.0 : std::max(0, set.cardinality);
        BinaryExtension::Row count{{}, {}, -kInfinity, limit};
        for (int x : set.columns) {
            const int z = next++;
            count.columns.push_back(z), count.values.push_back(1.0);
            if (!link(x, {z})) return KSERR_NOT_AVAILABLE;
        }
        out.rows.push_back(std::move(count));
    }
    return KSERR_NONE;
}

// A row per excluded assignment that cuts it off, and no other integer
// point. A 0-1 column adds 1 - x (at 1) or x (at 0) to the row's sum; a
// general integer column at value a within lo .. hi adds a 0-1 column d for
// x <= a - 1 (x + (hi - a + 1) d <= hi) and one e for x >= a + 1
// (x - (a + 1 - lo) e >= lo), each where that side has room. The sum is at
// least 1: some column moves away from the assignment.
int add_exclusion_rows(const ModelStore& s, int& next, BinaryExtension& out) {
    if (s.excluded_assignments.empty()) return KSERR_NONE;
    std::vector<double> lower, upper;
    if (!integer_ranges(s, lower, upper)) return KSERR_NOT_AVAILABLE;
    for (const auto& pattern : s.excluded_assignments) {
        BinaryExtension::Row row{{}, {}, 1.0, kInfinity};
        for (int j = 0; j < s.columns(); ++j) {
            if (s.column_types[j] == 'C') continue;
            const double a = std::round(pattern[j]), lo = lower[j], hi = upper[j];
            if (lo >= 0.0 && hi <= 1.0) {
                row.columns.push_back(j);
                if (a > 0.5) row.values.push_back(-1.0), row.lower -= 1.0;
                else row.values.push_back(1.0);
                continue;
            }
            if (a > lo) {
                const int d = next++;
                out.rows.push_back({{j, d}, {1.0, hi - a + 1.0}, -kInfinity, hi});
                row.columns.push_back(d), row.values.push_back(1.0);
            }
            if (a < hi) {
                const int e = next++;
                out.rows.push_back({{j, e}, {1.0, -(a + 1.0 - lo)}, lo, kInfinity});
                row.columns.push_back(e), row.values.push_back(1.0);
            }
        }
        out.rows.push_back(std::move(row));
    }
    return KSERR_NONE;
}

// A switch column x (an integer column from 0: 0, or 1 and up; a
// semicontinuous one: 0, or l and up) in a linear row a x + (rest) <= b with
// a < 0 (a big M that the switch lifts): where the rest's largest activity R
// (over the bounds the rows imply) is finite, the row
// (rest) - (R - b) / l x <= b holds at every point of the model: at x = 0 it
// is the row itself, at x >= l the rest is at most R. It is the smallest big
// M the model allows, and it is added beside the row (a >= side likewise)
// where it is at least kSwitchRowGain times smaller than a: a big M lets the
// linear solver's feasibility tolerance on x (1e-7 at 1e9 moves the rest by
// 100) hide the row's violation, and the search then misses the optimum.
// Only a big M is one: a coefficient also kSwitchRowGain times the row's
// other terms at their bounds and its side, so that 1e-7 of x can move
// the row by more than 1e-6 of its size. A smaller one is left as written
// (gt2's 2534 in a demand of 200 beside terms of up to 840: the row with
// 200 in its place took CBC from the cbc program's tree of 0 nodes to 8).
constexpr double kSwitchRowGain = 10.0;

void add_switch_rows(const ModelStore& s, const std::vector<double>& lower, const std::vector<double>& upper,
                     BinaryExtension& out) {
    const int n = s.columns(), m = s.rows();
    if (s.has_file_quadratic_or_cones()) return;
    std::vector<double> on(n, 0.0);  // the least value of a switch when on; 0: not a switch
    for (int j = 0; j < n; ++j)
        if (s.column_types[j] != 'C' && s.column_lower[j] >= 0.0) on[j] = 1.0;
    for (const auto& sc : s.semicontinuous)
        on[sc.column] = sc.lower > 0.0 ? sc.lower : 0.0;
    std::vector<std::vector<std::pair<int, double>>> rows(m);
    bool any = false;
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (s.coefficients[k] != 0.0) {
                rows[s.row_indices[k]].push_back({j, s.coefficients[k]});
                any = any || on[j] > 0.0;
            }
    if (!any) return;
    const InstructionModel* im = s.instructions.get();
    for (int i = 0; i < m; ++i) {
        if (im != nullptr && i < im->constraints && im->kind(i) != RowAnalysis::Linear) continue;
        for (int side = 0; side < 2; ++side) {  // 0: the <= side, 1: the >= side (negated)
            const double rhs = side == 0 ? s.row_upper[i] : -s.row_lower[i];
            if (is_infinite(rhs)) continue;
            const double sign = side == 0 ? 1.0 : -1.0;
            // The largest activity of all terms, how many are unbounded, and
            // the size of the terms (the widening below covers the rounding
            // of the sums, so that no point is cut off).
            double most = 0.0, size = std::fabs(rhs);
            int open = 0;
            for (const auto& [j, v] : rows[i]) {
                const double a = sign * v, top = a > 0 ? upper[j] : lower[j];
                if (is_infinite(top)) ++open;
                else most += a * top, size += std::fabs(a * top);
            }
            if (open > 1) continue;
            // The two largest terms at the columns' bounds, and the side.
            double first = 0.0, second = 0.0;
            for (const auto& [j, v] : rows[i])
                for (double b : {lower[j], upper[j]}) {
                    if (is_infinite(b)) continue;
                    const double term = std::fabs(v * b);
                    if (term > first) second = first, first = term;
                    else second = std::max(second, term);
                }
            for (const auto& [x, v] : rows[i]) {
                const double a = sign * v;
                if (on[x] <= 0.0 || a >= 0.0) continue;
                double own = 0.0;  // x's largest term
                for (double b : {lower[x], upper[x]})
                    if (!is_infinite(b)) own = std::max(own, std::fabs(v * b));
                const double others = std::max(std::fabs(rhs), own == first ? second : first);
                if (-a <= kSwitchRowGain * others) continue;
                const double top = lower[x];  // a < 0: the term's largest activity at x's least value
                if (open == 1 || is_infinite(top)) continue;
                const double rest = most - a * top;
                if (!(rest > rhs)) continue;  // the row holds whatever x is
                const double reach = (rest - rhs + 1e-9 * size + 1e-9) / on[x];
                if (reach * kSwitchRowGain > -a) continue;
                BinaryExtension::Row row{{}, {}, -kInfinity, kInfinity};
                for (const auto& [j, w] : rows[i]) {
                    row.columns.push_back(j);
                    row.values.push_back(j == x ? -sign * reach : w);
                }
                if (side == 0) row.upper = s.row_upper[i];
                else row.lower = s.row_lower[i];
                out.rows.push_back(std::move(row));
            }
        }
    }
}

}  // namespace

void implied_bounds(const ModelStore& s, std::vector<double>& lower, std::vector<double>& upper) {
    const int n = s.columns(), m = s.rows();
    lower = s.column_lower;
    upper = s.column_upper;
    // A semicontinuous column ranges over 0 and l .. u as the 0-1 form states
    // it (build_binary_extension), whatever bounds the column was given.
    for (const auto& sc : s.semicontinuous) {
        lower[sc.column] = std::min(0.0, sc.lower);
        if (!is_infinite(sc.upper)) upper[sc.column] = std::max(0.0, sc.upper);
    }
    // Only linear rows bound their columns by their coefficients (the matrix
    // holds just the linear part of a nonlinear row).
    const InstructionModel* im = s.instructions.get();
    std::vector<std::vector<std::pair<int, double>>> rows(m);
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            rows[s.row_indices[k]].push_back({j, s.coefficients[k]});
    for (int i = 0; im != nullptr && i < m; ++i)
        if (im->kind(i) != RowAnalysis::Linear) rows[i].clear();
    tighten_by_rows(rows, s.row_lower, s.row_upper, lower, upper);
}

void tighten_by_rows(const std::vector<std::vector<std::pair<int, double>>>& rows,
                     const std::vector<double>& row_lower, const std::vector<double>& row_upper,
                     std::vector<double>& lower, std::vector<double>& upper) {
    const int m = static_cast<int>(rows.size());
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        for (int i = 0; i < m; ++i) {
            // Sums of the finite parts of the row's least and largest activity,
            // how many terms are unbounded on each side, and the size of the
            // terms (the widening covers the rounding of the sums).
            double low = 0.0, high = 0.0, size = 0.0;
            int low_open = 0, high_open = 0;
            for (const auto& [j, a] : rows[i]) {
                const double lo = a > 0 ? lower[j] : upper[j], hi = a > 0 ? upper[j] : lower[j];
                if (is_infinite(lo)) ++low_open; else low += a * lo, size += std::fabs(a * lo);
                if (is_infinite(hi)) ++high_open; else high += a * hi, size += std::fabs(a * hi);
            }
            auto widen = [&](double v, double rhs, double a, bool up) {
                const double slack = 1e-7 * (1.0 + std::fabs(v)) + 1e-9 * (std::fabs(rhs) + size) / std::fabs(a);
                return up ? v + slack : v - slack;
            };
            for (const auto& [j, a] : rows[i]) {
                const double lo = a > 0 ? lower[j] : upper[j], hi = a > 0 ? upper[j] : lower[j];
                // a x_j <= row_upper - (least activity of the others)
                if (!is_infinite(row_upper[i]) && (low_open == 0 || (low_open == 1 && is_infinite(lo)))) {
                    const double rest = is_infinite(lo) ? low : low - a * lo;
                    const double bound = widen((row_upper[i] - rest) / a, row_upper[i], a, a > 0);
                    if (a > 0 && bound < upper[j]) upper[j] = bound, changed = true;
                    if (a < 0 && bound > lower[j]) lower[j] = bound, changed = true;
                }
                // a x_j >= row_lower - (largest activity of the others)
                if (!is_infinite(row_lower[i]) && (high_open == 0 || (high_open == 1 && is_infinite(hi)))) {
                    const double rest = is_infinite(hi) ? high : high - a * hi;
                    const double bound = widen((row_lower[i] - rest) / a, row_lower[i], a, a < 0);
                    if (a > 0 && bound > lower[j]) lower[j] = bound, changed = true;
                    if (a < 0 && bound < upper[j]) upper[j] = bound, changed = true;
                }
            }
        }
        if (!changed) break;
    }
}

bool integer_ranges(const ModelStore& s, std::vector<double>& lower, std::vector<double>& upper) {
    implied_bounds(s, lower, upper);
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continue;
        if (is_infinite(lower[j]) || is_infinite(upper[j])) return false;
        lower[j] = std::ceil(lower[j] - 1e-6);
        upper[j] = std::floor(upper[j] + 1e-6);
    }
    return true;
}

// A semicontinuous column x (x = 0 or l <= x <= u) gets a binary z and the
// rows x - u z <= 0 and x - l z >= 0. Without a finite u the rows' bound on
// x stands in for it; with none of those either (and l above 0), a binary w
// with x + l w >= l and x, w a branching set of type 1: x nonzero makes w 0
// and so x at least l. An all-different set gets a binary y(j, v) per member
// j and value v, with sum over v of y(j, v) = 1, x_j = sum over v of
// v y(j, v), and each value taken by one member at most. Then the ordered
// and cardinality sets and the excluded assignments (above).
int build_binary_extension(const ModelStore& s, bool sos2_branching, BinaryExtension& out) {
    out = BinaryExtension{};
    int next = s.columns();
    std::vector<double> lower, upper;
    if (!s.semicontinuous.empty() || !s.ordered_sets.empty()) implied_bounds(s, lower, upper);
    for (const auto& sc : s.semicontinuous) {
        double u = sc.upper;
        if (is_infinite(u) && upper[sc.column] <= kLargestSetBound) u = std::max(upper[sc.column], sc.lower);
        if (is_infinite(u)) {
            out.bounds.push_back({sc.column, {std::min(0.0, sc.lower), s.column_upper[sc.column]}});
            if (sc.lower <= 0.0) continue;  // 0 lies within l .. u: no condition
            const int w = next++;
            out.rows.push_back({{sc.column, w}, {1.0, sc.lower}, sc.lower, kInfinity});
            out.branching.push_back({{sc.column, w}, 1});
            continue;
        }
        const int z = next++;
        out.bounds.push_back({sc.column, {std::min(0.0, sc.lower), std::max(0.0, u)}});
        out.rows.push_back({{sc.column, z}, {1.0, -u}, -kInfinity, 0.0});
        out.rows.push_back({{sc.column, z}, {1.0, -sc.lower}, 0.0, kInfinity});
    }
    for (const auto& set : s.all_different) {
        const int values = set.upper - set.lower + 1;
        if (values < 1) return KSERR_NOT_AVAILABLE;
        std::vector<int> first(set.columns.size());
        for (size_t m = 0; m < set.columns.size(); ++m) {
            first[m] = next;
            out.implied_integers.push_back(set.columns[m]);
            BinaryExtension::Row one{{}, {}, 1.0, 1.0}, link{{set.columns[m]}, {1.0}, 0.0, 0.0};
            for (int v = 0; v < values; ++v) {
                const int y = next++;
                one.columns.push_back(y), one.values.push_back(1.0);
                link.columns.push_back(y), link.values.push_back(-static_cast<double>(set.lower + v));
            }
            out.rows.push_back(std::move(one));
            out.rows.push_back(std::move(link));
        }
        for (int v = 0; v < values; ++v) {
            BinaryExtension::Row taken{{}, {}, -kInfinity, 1.0};
            for (size_t m = 0; m < set.columns.size(); ++m) taken.columns.push_back(first[m] + v), taken.values.push_back(1.0);
            out.rows.push_back(std::move(taken));
        }
    }
    if (int rc = add_set_rows(s, lower, upper, sos2_branching, next, out); rc != KSERR_NONE) return rc;
    if (lower.empty()) implied_bounds(s, lower, upper);
    add_switch_rows(s, lower, upper, out);
    if (int rc = add_exclusion_rows(s, next, out); rc != KSERR_NONE) return rc;
    out.binaries = next - s.columns();
    return KSERR_NONE;
}

double integer_tolerance_for_coefficients(const ModelStore& s, const BinaryExtension& extension, double tolerance,
                                          const std::vector<double>& row_factors) {
    const int n = s.columns();
    std::vector<bool> integer(n, false);
    for (int j = 0; j < n; ++j) integer[j] = s.column_types[j] != 'C';
    for (int j : extension.integers) integer[j] = true;
    auto is_integer = [&](int j) { return j >= n || integer[j]; };
    // The largest coefficient of each model column in the model's rows.
    std::vector<double> largest(n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            largest[j] = std::max(largest[j], std::fabs(s.coefficients[k]) *
                                                  (s.row_indices[k] < static_cast<int>(row_factors.size())
                                                       ? row_factors[s.row_indices[k]]
                                                       : 1.0));
    double reach = 0.0;  // how far a row moves per unit off whole
    for (int j = 0; j < n; ++j)
        if (integer[j]) reach = std::max(reach, largest[j]);
    for (const auto& row : extension.rows) {
        for (size_t p = 0; p < row.columns.size(); ++p) {
            if (!is_integer(row.columns[p])) continue;
            const double a = std::fabs(row.values[p]);
            reach = std::max(reach, a);
            for (size_t q = 0; q < row.columns.size(); ++q) {
                const int x = row.columns[q];
                if (is_integer(x) || row.values[q] == 0.0) continue;
                reach = std::max(reach, a / std::fabs(row.values[q]) * std::max(1.0, largest[x]));
            }
        }
    }
    const double current = tolerance > 0.0 ? tolerance : 1e-6;  // the searches' own default
    if (!(reach > 0.0) || reach * current <= kHiddenRowViolation) return tolerance;
    return std::max(kHiddenRowViolation / reach, kTightestIntegerTolerance);
}

double extension_violation(const ModelStore& s, const std::vector<double>& x) {
    double worst = 0.0;
    for (const auto& sc : s.semicontinuous) {
        const double v = x[sc.column];
        double off = std::max(sc.lower - v, v - sc.upper);
        off = std::min(std::max(off, 0.0), std::fabs(v));  // 0 is always allowed
        worst = std::max(worst, off);
    }
    for (const auto& set : s.all_different) {
        std::set<long long> seen;
        for (int j : set.columns) {
            const double v = x[j], whole = std::round(v);
            worst = std::max({worst, std::fabs(v - whole), set.lower - whole, whole - set.upper});
            if (!seen.insert(static_cast<long long>(whole)).second) worst = std::max(worst, 1.0);
        }
    }
    // Ordered and cardinality sets: the largest member that would have to be
    // 0 (types '1' and '3' at most one nonzero member, type '2' at most two
    // and then neighbours, type '4' at most its cardinality), and for type
    // '3' how far the members' sum is from 1.
    for (const auto& set : s.ordered_sets) {
        const size_t size = set.columns.size();
        if (set.type == '3') {
            double sum = 0.0;
            for (int j : set.columns) sum += x[j];
            worst = std::max(worst, std::fabs(sum - 1.0));
        }
        if (set.type == '4') {
            std::vector<double> sizes;
            for (int j : set.columns) sizes.push_back(std::fabs(x[j]));
            std::sort(sizes.begin(), sizes.end(), std::greater<double>());
            const size_t allowed = static_cast<size_t>(std::max(0, set.cardinality));
            if (allowed < size) worst = std::max(worst, sizes[allowed]);
            continue;
        }
        const size_t window = set.type == '2' ? 2 : 1;
        if (size <= window) continue;
        // The least, over the allowed windows, of the largest member outside.
        double least = kInfinity;
        for (size_t first = 0; first + window <= size; ++first) {
            double outside = 0.0;
            for (size_t p = 0; p < size; ++p)
                if (p < first || p >= first + window) outside = std::max(outside, std::fabs(x[set.columns[p]]));
            least = std::min(least, outside);
        }
        worst = std::max(worst, least);
    }
    for (const auto& pattern : s.excluded_assignments) {
        bool same = true;
        for (int j = 0; same && j < s.columns(); ++j)
            same = s.column_types[j] == 'C' || std::round(x[j]) == std::round(pattern[j]);
        if (same) worst = std::max(worst, 1.0);
    }
    return worst;
}

}  // namespace korva
