// The 0-1 reformulation of semicontinuous columns and all-different sets for
// the nonlinear integer solver (korva_nlp_reform.h).
#include "korva_nlp_reform.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace korva {

// A semicontinuous column x (x = 0 or l <= x <= u) gets a binary z and the
// rows x - u z <= 0 and x - l z >= 0. An all-different set gets a binary
// y(j, v) per member j and value v, with sum over v of y(j, v) = 1,
// x_j = sum over v of v y(j, v), and each value taken by one member at most.
int build_binary_extension(const ModelStore& s, BinaryExtension& out) {
    out = BinaryExtension{};
    int next = s.columns();
    for (const auto& sc : s.semicontinuous) {
        if (is_infinite(sc.upper)) return KSERR_NOT_AVAILABLE;  // needs a finite upper bound
        const int z = next++;
        out.bounds.push_back({sc.column, {std::min(0.0, sc.lower), sc.upper}});
        out.rows.push_back({{sc.column, z}, {1.0, -sc.upper}, -kInfinity, 0.0});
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
    out.binaries = next - s.columns();
    return KSERR_NONE;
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
    return worst;
}

}  // namespace korva
