// The convexity test: the curvature of a quadratic objective or row from its
// eigenvalues, whether a model is convex (KScheckConvexity, and the solvers'
// verdict of a global optimum), and the second-order cone rows a convex
// quadratic model may hold.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <lapacke.h>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_threads.h"

namespace korva {

Curvature curvature_of(const RowAnalysis& objective, int sense, std::vector<int>& support) {
    std::map<int, int> at;
    for (const auto& [pair, c] : objective.quadratic) at[pair.first], at[pair.second];
    support.clear();
    for (auto& [column, index] : at) {
        index = static_cast<int>(support.size());
        support.push_back(column);
    }
    const int k = static_cast<int>(support.size());
    if (k == 0) return Curvature::PositiveSemidefinite;
    if (k > 3000) return Curvature::Unknown;  // too large for a dense test
    std::vector<double> q(static_cast<size_t>(k) * k, 0.0);
    for (const auto& [pair, c] : objective.quadratic) {
        const int a = at[pair.first], b = at[pair.second];
        const double v = sense * c;
        if (a == b) q[a * k + a] += 2 * v;
        else q[a * k + b] += v, q[b * k + a] += v;
    }
    // The matrix in its columns' own units: each row and column times the
    // power of 2 nearest 1 / sqrt(|q_jj|) (a column without a square: its
    // largest entry), which leaves its signature as it was. A column in
    // units of 1e-5 (its square's entry 1e10) made the others' curvature of
    // -7 look like rounding beside it; -(1E8 * X - 2)^2 beside +Y^2 made a
    // nonconvex model globally optimal 51 % short of its optimum.
    std::vector<double> unit(k, 1.0);
    for (int a = 0; a < k; ++a) {
        double d = std::fabs(q[a * k + a]);
        if (d == 0.0)
            for (int b = 0; b < k; ++b) d = std::max(d, std::fabs(q[a * k + b]));
        if (d > 0.0 && std::isfinite(d)) unit[a] = std::exp2(-std::round(0.5 * std::log2(d)));
    }
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) q[a * k + b] *= unit[a] * unit[b];
    std::vector<double> eigenvalues(k);
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, q.data(), k, eigenvalues.data()) != 0) return Curvature::Unknown;
    // A margin, since rounding leaves a singular matrix's zero eigenvalue a
    // little off zero: a share of the largest, whatever the objective's
    // units (X * Y / 1E11 is no less indefinite than X * Y).
    const double margin = 1e-9 * std::max(std::fabs(eigenvalues.front()), std::fabs(eigenvalues.back()));
    if (eigenvalues.front() > margin) return Curvature::PositiveDefinite;
    if (eigenvalues.front() >= -margin) return Curvature::PositiveSemidefinite;
    return Curvature::Indefinite;
}

int convexity_code(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr) return KSERR_NONE;
    if (im->has_cone() || im->kind(-1) == RowAnalysis::Nonlinear) return KSERR_NOT_AVAILABLE;
    auto convex = [im](int row, int sign) {
        if (im->kind(row) == RowAnalysis::Linear) return true;
        std::vector<int> support;
        const Curvature c = curvature_of(im->parts(row), sign, support);
        return c == Curvature::PositiveDefinite || c == Curvature::PositiveSemidefinite;
    };
    if (!convex(-1, s.sense)) return KSERR_NOT_CONVEX;
    int undecided = KSERR_NONE;
    for (int i = 0; i < im->constraints; ++i) {
        const RowAnalysis::Kind kind = im->kind(i);
        const char t = im->row_types[i];
        if (kind == RowAnalysis::Linear) continue;
        // A right-hand side of 1e30 or beyond is none: such a row holds
        // nothing, whatever its curvature.
        if (is_infinite(s.row_lower[i]) && is_infinite(s.row_upper[i])) continue;
        if (t == 'E') return KSERR_NOT_CONVEX;
        if (kind == RowAnalysis::Nonlinear) {
            const auto at = s.constraint_properties.find(i);
            const int declared = at != s.constraint_properties.end() ? at->second : 0;
            if ((t == 'L' && declared == kPropertyConvex) || (t == 'G' && declared == kPropertyConcave)) continue;
            undecided = KSERR_NOT_AVAILABLE;
            continue;
        }
        if (second_order_cone_row(s, i)) continue;
        if (!convex(i, t == 'L' ? 1 : -1)) return KSERR_NOT_CONVEX;
    }
    return undecided;
}

bool is_convex(const ModelStore& s) { return convexity_code(s) == KSERR_NONE; }

bool second_order_cone_row(const ModelStore& s, int i) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || i < 0 || i >= im->constraints || im->kind(i) != RowAnalysis::Quadratic) return false;
    const RowAnalysis& r = im->parts(i);
    const char t = im->row_types[i];
    if ((t != 'L' && t != 'G') || r.constant != 0.0) return false;
    for (const auto& [column, c] : r.linear)
        if (c != 0.0) return false;
    const double sign = t == 'L' ? 1.0 : -1.0;
    auto nonnegative = [&](int column) { return s.column_lower[column] >= 0.0; };
    std::vector<int> negative_squares;
    std::vector<std::pair<int, int>> products;
    std::set<int> positive_squares;
    for (const auto& [pair, coefficient] : r.quadratic) {
        const double c = sign * coefficient;
        if (c == 0.0) continue;
        if (pair.first == pair.second) {
            if (c > 0.0) positive_squares.insert(pair.first);
            else negative_squares.push_back(pair.first);
        } else {
            if (c > 0.0) return false;
            products.emplace_back(pair.first, pair.second);
        }
    }
    if (positive_squares.empty()) return false;
    if (negative_squares.size() == 1 && products.empty())
        return nonnegative(negative_squares[0]);
    if (negative_squares.empty() && products.size() == 1) {
        const auto [p, q] = products[0];
        return nonnegative(p) && nonnegative(q) && positive_squares.count(p) == 0 && positive_squares.count(q) == 0;
    }
    return false;
}

bool is_cone_model(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || im->has_cone() || im->has_nonlinear()) return false;
    bool any = false;
    for (int i = 0; i < im->constraints && !any; ++i) any = second_order_cone_row(s, i);
    return any && convexity_code(s) == KSERR_NONE;
}

}  // namespace korva

using namespace korva;

// 0 when the model is convex: a linear model, or a quadratic one whose
// minimised objective is positive semidefinite, whose 'L' rows are convex,
// 'G' rows concave and 'E' rows linear; KSERR_NOT_CONVEX when one of them is
// not; 2029 for a model with general nonlinear rows, which are not analysed.
extern "C" int KScheckConvexity(pKSmodel model) {
    const DenseAlgebraOnOneThread one_thread;  // the same verdict on any number of cores
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    return guarded([&] { return convexity_code(s); });
}
