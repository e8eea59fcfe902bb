// The column-generation bound of a block-structured integer program
// (KSsolveMipBnp): a restricted master LP on CLP over the blocks' solutions,
// tied by the linking rows and one convexity row per block, and one CBC
// pricing problem per block with the costs the master's duals give. Each
// round's Lagrangian value
//   y+'l - y-'u + sum over blocks of min (c_b - A0_b'y)'x_b   (x_b in its block)
// is a lower bound of the minimised objective for any y, so the best one is
// kept whatever the master does; a pricing problem that CBC does not close
// contributes its proven bound, one without a bound (unbounded) ends the
// search without one. Only models whose columns all belong to blocks, with no
// ordered sets, semicontinuous columns or nonlinear parts, are taken.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <coin/CbcModel.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/CoinPackedVector.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include "korva_bnp.h"
#include "korva_nlp_support.h"

namespace korva {
namespace {

constexpr int kMostRounds = 60;
constexpr double kMostSeconds = 20.0;

struct BlockPart {
    std::vector<int> columns;  // model columns of the block
    std::vector<int> rows;     // model rows of the block
};

// The block's own rows and columns as a CBC model with the given costs;
// false when CBC proves nothing (then value is -infinity).
bool price_block(const ModelStore& s, const BlockPart& b, const std::vector<int>& row_position,
                 const std::vector<double>& cost, double& value, std::vector<double>& x) {
    const int nc = static_cast<int>(b.columns.size());
    CoinPackedMatrix matrix(true, 0, 0);  // column-ordered
    matrix.setDimensions(static_cast<int>(b.rows.size()), 0);
    std::vector<double> lower(nc), upper(nc), obj(nc);
    for (int k = 0; k < nc; ++k) {
        const int j = b.columns[k];
        CoinPackedVector column;
        for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e) {
            const int i = s.row_indices[e];
            if (row_position[i] >= 0) column.insert(row_position[i], s.coefficients[e]);
        }
        matrix.appendCol(column);
        lower[k] = s.column_lower[j], upper[k] = s.column_upper[j], obj[k] = cost[k];
    }
    std::vector<double> row_lower, row_upper;
    for (int i : b.rows) {
        row_lower.push_back(is_infinite(s.row_lower[i]) ? -COIN_DBL_MAX : s.row_lower[i]);
        row_upper.push_back(is_infinite(s.row_upper[i]) ? COIN_DBL_MAX : s.row_upper[i]);
    }
    OsiClpSolverInterface solver;
    solver.loadProblem(matrix, lower.data(), upper.data(), obj.data(), row_lower.data(), row_upper.data());
    for (int k = 0; k < nc; ++k)
        if (s.column_types[b.columns[k]] != 'C') solver.setInteger(k);
    solver.messageHandler()->setLogLevel(0);
    solver.getModelPtr()->setLogLevel(0);
    CbcModel cbc(solver);
    cbc.messageHandler()->setLogLevel(0);
    cbc.setMaximumSeconds(5.0);
    cbc.branchAndBound();
    value = -kInfinity;
    if (cbc.isProvenInfeasible()) return false;
    const double bound = cbc.getBestPossibleObjValue();
    if (!cbc.isProvenOptimal()) {
        if (std::isfinite(bound) && std::fabs(bound) < 1e29) value = bound;
        x.clear();
        return false;
    }
    value = std::min(cbc.getObjValue(), bound);
    const double* best = cbc.bestSolution();
    if (best == nullptr) return false;
    x.assign(best, best + nc);
    return true;
}

}  // namespace

bool column_generation_bound(const ModelStore& s, double& bound) {
    const auto& bs = s.block_structure;
    if (bs.empty() || bs.blocks < 3 || is_nonlinear_model(s) || !s.semicontinuous.empty() ||
        !s.ordered_sets.empty() || !s.all_different.empty() || s.has_file_quadratic_or_cones())
        return false;
    const int n = s.columns(), m = s.rows();
    const int blocks = bs.blocks - 1;
    std::vector<BlockPart> part(blocks);
    std::vector<int> linking, row_position(m, -1), link_position(m, -1);
    for (int i = 0; i < m; ++i) {
        const int b = bs.row_blocks[i];
        if (s.row_types[i] == 'N') continue;
        if (b == 0) {
            link_position[i] = static_cast<int>(linking.size());
            linking.push_back(i);
        } else {
            row_position[i] = static_cast<int>(part[b - 1].rows.size());
            part[b - 1].rows.push_back(i);
        }
    }
    if (linking.empty()) return false;
    for (int j = 0; j < n; ++j) {
        const int b = bs.column_blocks[j];
        if (b <= 0) return false;
        part[b - 1].columns.push_back(j);
    }
    const double sense = s.sense;
    std::vector<double> c(n);
    double cmax = 1.0;
    for (int j = 0; j < n; ++j) c[j] = sense * s.objective[j], cmax = std::max(cmax, std::fabs(c[j]));

    // The master: artificial columns first (two per linking row, at a high
    // cost), then the blocks' solutions as they come.
    const int nl = static_cast<int>(linking.size());
    ClpSimplex master;
    master.setLogLevel(0);
    {
        std::vector<double> lo(nl + blocks), up(nl + blocks);
        for (int k = 0; k < nl; ++k) {
            const int i = linking[k];
            lo[k] = is_infinite(s.row_lower[i]) ? -COIN_DBL_MAX : s.row_lower[i];
            up[k] = is_infinite(s.row_upper[i]) ? COIN_DBL_MAX : s.row_upper[i];
        }
        for (int b = 0; b < blocks; ++b) lo[nl + b] = up[nl + b] = 1.0;
        CoinPackedMatrix empty(true, 0, 0);
        empty.setDimensions(nl + blocks, 0);
        master.loadProblem(empty, nullptr, nullptr, nullptr, lo.data(), up.data());
        const double big = 1e4 * cmax * (1.0 + n);
        for (int k = 0; k < nl; ++k)
            for (double sign : {1.0, -1.0}) {
                int row = k;
                double v = sign;
                master.addColumn(1, &row, &v, 0.0, COIN_DBL_MAX, big);
            }
    }
    auto add_column = [&](int b, const std::vector<double>& x) {
        std::vector<int> rows;
        std::vector<double> values;
        std::vector<double> link(nl, 0.0);
        double cost = 0.0;
        for (size_t k = 0; k < x.size(); ++k) {
            const int j = part[b].columns[k];
            if (x[k] == 0.0) continue;
            cost += c[j] * x[k];
            for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e)
                if (link_position[s.row_indices[e]] >= 0) link[link_position[s.row_indices[e]]] += s.coefficients[e] * x[k];
        }
        for (int k = 0; k < nl; ++k)
            if (link[k] != 0.0) rows.push_back(k), values.push_back(link[k]);
        rows.push_back(nl + b), values.push_back(1.0);
        master.addColumn(static_cast<int>(rows.size()), rows.data(), values.data(), 0.0, COIN_DBL_MAX, cost);
    };

    const auto start = std::chrono::steady_clock::now();
    std::vector<double> y(nl, 0.0), mu(blocks, 0.0);
    bool have = false;
    double best = -kInfinity;
    for (int round = 0; round < kMostRounds; ++round) {
        // The Lagrangian value at y, and the blocks' new columns.
        double value = 0.0;
        for (int k = 0; k < nl; ++k) {
            const int i = linking[k];
            if (y[k] > 0.0) value += y[k] * s.row_lower[i];
            else if (y[k] < 0.0) value += y[k] * s.row_upper[i];
        }
        bool added = false, complete = true;
        for (int b = 0; b < blocks; ++b) {
            std::vector<double> cost(part[b].columns.size());
            for (size_t k = 0; k < cost.size(); ++k) {
                const int j = part[b].columns[k];
                double d = c[j];
                for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e)
                    if (link_position[s.row_indices[e]] >= 0) d -= y[link_position[s.row_indices[e]]] * s.coefficients[e];
                cost[k] = d;
            }
            double z = 0.0;
            std::vector<double> x;
            const bool solved = price_block(s, part[b], row_position, cost, z, x);
            if (!solved && is_infinite(z)) return false;  // a block without a solution or a bound
            complete = complete && solved;
            value += z;
            if (solved && (round == 0 || z - mu[b] < -1e-9 * (1.0 + std::fabs(z)))) {
                add_column(b, x);
                added = true;
            }
        }
        if (std::isfinite(value)) {
            best = have ? std::max(best, value) : value;
            have = true;
        }
        if ((!added && complete) ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kMostSeconds)
            break;
        master.primal();
        if (master.status() != 0) break;
        const double* dual = master.dualRowSolution();
        for (int k = 0; k < nl; ++k) {
            const int i = linking[k];
            double v = dual[k];
            // Only signs the row's bounds allow give a bound.
            if (v > 0.0 && is_infinite(s.row_lower[i])) v = 0.0;
            if (v < 0.0 && is_infinite(s.row_upper[i])) v = 0.0;
            y[k] = v;
        }
        for (int b = 0; b < blocks; ++b) mu[b] = dual[nl + b];
    }
    if (!have) return false;
    bound = sense * best + s.objective_constant;
    return true;
}

}  // namespace korva
