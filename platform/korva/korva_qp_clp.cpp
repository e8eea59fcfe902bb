// Convex QPs on CLP's barrier: which quadratic models it may take (never one
// that could be unbounded), and the check of its answer against the
// optimality conditions before it stands. Where it does not, Ipopt solves
// (korva_nlp_solve.cpp).
//
// Not CLP's QP simplex: from some start points (one that breaks a row) and
// on about one random convex QP in a hundred even from its own start, it
// flags and unflags the same column for ever without reaching its iteration,
// time or event checks, and about one answer in five it called optimal broke
// the optimality conditions. The barrier's iterations are bounded, each
// checks the time limit and asks the caller's callback, and its answers meet
// the conditions; they are then made exact on the bounds and rows they hold.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <coin/ClpSimplex.hpp>
#include <coin/ClpSolve.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <lapacke.h>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_point_check.h"
#include "korva_units.h"

namespace korva {

namespace {

// A row the solve leaves free: the objective's defining row, or one left out.
bool is_left_out(const QpObjective& objective, int row) {
    return row == objective.row ||
           std::find(objective.left_out.begin(), objective.left_out.end(), row) != objective.left_out.end();
}

// Whether a convex quadratic objective is bounded on the rows and bounds
// (taken to admit a point): it is unless some direction d that every row
// and bound allows without end leaves the quadratic part flat (Qd = 0) and
// lowers the linear part (c'd < 0). The least c'd over such directions in
// a box, a linear program, settles it; one that ends otherwise than at 0
// leaves the model to Ipopt. The directions are measured in units of each
// column's cost (a box of 1 / |c_j|) and each row is divided by its largest
// coefficient, so that no cost is too small to count beside the others and
// no row too small to hold (the rows' limits are all 0 or none).
bool objective_bounded_on_rows(const ModelStore& s, const QpObjective& objective) {
    const int n = s.columns(), m = s.rows();
    auto clp = make_clp(s);
    clp->setOptimizationDirection(1);
    Units units;
    units.column.assign(n, 1.0);
    bool any_cost = false;
    for (int j = 0; j < n; ++j) {
        const double c = objective.cost[j];
        if (!std::isfinite(c)) return false;
        if (c != 0.0) units.column[j] = std::ldexp(1.0, -std::ilogb(c)), any_cost = true;
        clp->setObjectiveCoefficient(j, c);
        clp->setColumnLower(j, is_infinite(s.column_lower[j]) ? -1.0 : 0.0);
        clp->setColumnUpper(j, is_infinite(s.column_upper[j]) ? 1.0 : 0.0);
    }
    if (!any_cost) return true;
    for (int i = 0; i < m; ++i) {
        clp->setRowLower(i, is_infinite(s.row_lower[i]) || is_left_out(objective, i) ? -COIN_DBL_MAX : 0.0);
        clp->setRowUpper(i, is_infinite(s.row_upper[i]) || is_left_out(objective, i) ? COIN_DBL_MAX : 0.0);
    }
    if (objective.column >= 0) clp->setColumnLower(objective.column, 0.0), clp->setColumnUpper(objective.column, 0.0);
    // Qd = 0, a row for each column of a quadratic term.
    std::map<int, std::vector<std::pair<int, double>>> q_rows;
    for (const auto& [pair, c] : *objective.quadratic) {
        const auto [i, j] = pair;
        if (i == j) {
            q_rows[i].push_back({i, 2 * c});
        } else {
            q_rows[i].push_back({j, c});
            q_rows[j].push_back({i, c});
        }
    }
    for (const auto& [i, terms] : q_rows) {
        std::vector<int> columns;
        std::vector<double> values;
        for (const auto& [j, v] : terms) columns.push_back(j), values.push_back(v);
        clp->addRow(static_cast<int>(columns.size()), columns.data(), values.data(), 0.0, 0.0);
    }
    // The box 1 / |c_j| wide (bounds of 1 in the scaled columns), the costs
    // of unit size.
    scale_clp(*clp, units);
    for (int j = 0; j < n; ++j) {
        clp->setColumnLower(j, clp->columnLower()[j] == 0.0 ? 0.0 : -1.0);
        clp->setColumnUpper(j, clp->columnUpper()[j] == 0.0 ? 0.0 : 1.0);
    }
    scale_clp(*clp, rows_to_unit_size(*clp));
    const int run = guarded([&] { return clp->dual(), confirm_clp_verdict(*clp, false), KSERR_NONE; });
    return run == KSERR_NONE && clp->status() == 0 && clp->objectiveValue() >= -1e-9;
}

}  // namespace

QpObjective QpObjective::of(const ModelStore& s) {
    QpObjective o;
    o.cost.resize(s.columns());
    for (int j = 0; j < s.columns(); ++j) o.cost[j] = s.sense * s.objective[j];
    o.quadratic = &s.instructions->parts(-1).quadratic;
    o.factor = s.sense;
    return o;
}

std::optional<QpObjective> QpObjective::through_definition(const ModelStore& s) {
    const InstructionModel& im = *s.instructions;
    if (im.kind(-1) != RowAnalysis::Linear || !im.quadratic_constraints()) return std::nullopt;
    std::vector<bool> nonlinear(s.rows());
    for (int i = 0; i < s.rows(); ++i) nonlinear[i] = im.kind(i) != RowAnalysis::Linear;
    const ObjectiveDefinition d = objective_definition(s, &nonlinear);
    if (d.column < 0 || im.kind(d.row) != RowAnalysis::Quadratic) return std::nullopt;
    for (int i = 0; i < s.rows(); ++i)
        if (i != d.row && nonlinear[i]) return std::nullopt;
    // F in no other row: the row gives its value at any point. Its bounds
    // (COST >= 0 by default) are left out of the solve; its answer stands
    // only where F falls within them (solve_qp_on_clp).
    const int f = d.column;
    for (int k = s.column_starts[f]; k < s.column_starts[f + 1]; ++k)
        if (s.row_indices[k] != d.row && s.coefficients[k] != 0.0) return std::nullopt;
    const RowAnalysis& row = im.parts(d.row);
    const auto own = row.linear.find(f);
    if (own == row.linear.end() || own->second == 0.0 || !std::isfinite(own->second)) return std::nullopt;
    for (const auto& [pair, c] : row.quadratic)
        if (pair.first == f || pair.second == f) return std::nullopt;
    // c F with a F + rest(x) = b: the objective is (c / a) (b - rest(x)).
    const double ratio = s.objective[f] / own->second;
    if (!std::isfinite(ratio) || ratio == 0.0) return std::nullopt;
    QpObjective o;
    o.cost.assign(s.columns(), 0.0);
    for (const auto& [j, a] : row.linear)
        if (j != f) o.cost[j] = -s.sense * ratio * a;
    o.quadratic = &row.quadratic;
    o.factor = -s.sense * ratio;
    o.row = d.row;
    o.column = f;
    o.dual = ratio;
    return o;
}

std::optional<QpObjective> QpObjective::without_quadratic_rows(const ModelStore& s) {
    const InstructionModel& im = *s.instructions;
    if (im.kind(-1) != RowAnalysis::Quadratic || !im.quadratic_constraints()) return std::nullopt;
    QpObjective o = of(s);
    for (int i = 0; i < s.rows(); ++i) {
        if (im.kind(i) == RowAnalysis::Nonlinear) return std::nullopt;
        if (im.kind(i) == RowAnalysis::Quadratic) o.left_out.push_back(i);
    }
    if (o.left_out.empty()) return std::nullopt;
    return o;
}

bool clp_qp_is_safe(const ModelStore& s, const QpObjective& objective) {
    const InstructionModel& im = *s.instructions;
    if (objective.row < 0 && im.kind(-1) != RowAnalysis::Quadratic) return false;
    if (objective.row < 0 && im.quadratic_constraints())
        for (int i = 0; i < s.rows(); ++i)
            if (im.kind(i) != RowAnalysis::Linear && !is_left_out(objective, i)) return false;
    for (double c : objective.cost)
        if (!std::isfinite(c)) return false;
    std::vector<int> support;
    RowAnalysis minimised;
    minimised.quadratic = *objective.quadratic;
    const Curvature curvature = curvature_of(minimised, objective.factor > 0.0 ? 1 : -1, support);
    if (curvature != Curvature::PositiveDefinite && curvature != Curvature::PositiveSemidefinite) return false;
    // CLP takes a right-hand side beyond what it holds as none; Ipopt reads
    // the rows' constants from their code.
    for (int i = 0; i < s.rows(); ++i)
        for (double v : {s.row_lower[i], s.row_upper[i]})
            if (!is_left_out(objective, i) && !is_infinite(v) && std::fabs(v) >= kLargestSolverNumber) return false;
    auto bounded = [&s](int j) { return !is_infinite(s.column_lower[j]) && !is_infinite(s.column_upper[j]); };
    std::vector<bool> in_support(s.columns(), false);
    for (int c : support) in_support[c] = true;
    for (int j = 0; j < s.columns(); ++j) {
        if (j == objective.column || (in_support[j] && curvature == Curvature::PositiveDefinite)) continue;
        // Nonsmooth terms rewritten as columns keep to Ipopt here: their
        // columns' bounds, which the rows imply, would take prices that
        // belong to the model's own columns at a degenerate optimum.
        if (!bounded(j))
            return s.nonsmooth == nullptr && s.linearized_from == nullptr && objective_bounded_on_rows(s, objective);
    }
    return true;
}

bool clp_qp_is_safe(const ModelStore& s) { return clp_qp_is_safe(s, QpObjective::of(s)); }

namespace {

// Each row's activity at x and the size of its terms (the sum of |a_ij x_j|).
struct RowTerms {
    std::vector<double> activity, size;
};
RowTerms row_terms(const ClpSimplex& clp, const double* x) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const CoinPackedMatrix& a = *clp.matrix();
    RowTerms r{std::vector<double>(m, 0.0), std::vector<double>(m, 0.0)};
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const int i = a.getIndices()[k];
            r.activity[i] += a.getElements()[k] * x[j];
            r.size[i] += std::fabs(a.getElements()[k] * x[j]);
        }
    return r;
}

// The optimality conditions of a minimised convex QP at CLP's answer:
// reduced cost d = c + Qx - A'y from the answer and the row multipliers the
// rows allow; a column strictly between its bounds needs d = 0, one at its
// lower bound d >= 0, at its upper bound d <= 0; CLP's own reduced costs
// must agree with d. A row's multiplier counts only with the sign its
// limits allow and only where the row holds at that limit (within a share
// of its terms' size): a multiplier of 1e-8 on a row of 1e9 * X weighs 10
// in d, and taken as "a hair off zero" it made a point with the row far
// from its limit look optimal. The duality gap is judged beside the
// objective's value (below), as a share of it:
constexpr double kOptimalGapShare = 1e-7;
bool qp_answer_is_optimal(const ClpSimplex& clp, const CoinPackedMatrix& lower_q) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const double* x = clp.primalColumnSolution();
    const double* reported = clp.dualColumnSolution();
    const CoinPackedMatrix& a = *clp.matrix();
    std::vector<double> y(clp.dualRowSolution(), clp.dualRowSolution() + m);
    const auto [activity, size] = row_terms(clp, x);
    for (int i = 0; i < m; ++i) {
        const double lo = clp.rowLower()[i], up = clp.rowUpper()[i];
        auto at = [&](double limit) {
            return std::fabs(activity[i] - limit) <= 1e-7 * (1.0 + std::fabs(limit) + size[i]);
        };
        // CLP's signs: a row at its upper limit has y <= 0, at its lower y >= 0.
        if (y[i] < 0.0 && !(up < COIN_DBL_MAX && at(up))) y[i] = 0.0;
        if (y[i] > 0.0 && !(lo > -COIN_DBL_MAX && at(lo))) y[i] = 0.0;
    }
    std::vector<double> d(clp.objective(), clp.objective() + n), scale(n, 1.0);
    for (int j = 0; j < n; ++j) scale[j] += std::fabs(d[j]);
    for (int j = 0; j < lower_q.getNumCols(); ++j)
        for (CoinBigIndex k = lower_q.getVectorFirst(j); k < lower_q.getVectorLast(j); ++k) {
            const int i = lower_q.getIndices()[k];
            const double v = lower_q.getElements()[k];
            d[i] += v * x[j], scale[i] += std::fabs(v * x[j]);
            if (i != j) d[j] += v * x[i], scale[j] += std::fabs(v * x[i]);
        }
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const double t = clp.dualRowSolution()[a.getIndices()[k]] * a.getElements()[k];
            scale[j] += std::fabs(t);
            d[j] -= y[a.getIndices()[k]] * a.getElements()[k];
        }
    // A column that no quadratic term and no row with a multiplier holds has
    // its cost for reduced cost, however small beside the others: off its
    // bounds it is optimal only without one (a cost of 1e-9 beside costs of
    // 3 is below any tolerance of unit size, and such a column was left
    // anywhere).
    std::vector<bool> held(n, false);
    for (int j = 0; j < lower_q.getNumCols(); ++j)
        for (CoinBigIndex k = lower_q.getVectorFirst(j); k < lower_q.getVectorLast(j); ++k)
            if (lower_q.getElements()[k] != 0.0) held[j] = held[lower_q.getIndices()[k]] = true;
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k)
            if (y[a.getIndices()[k]] != 0.0 && a.getElements()[k] != 0.0) held[j] = true;
    for (int j = 0; j < n; ++j) {
        const double tol = held[j] ? 1e-6 * scale[j] : 0.0;
        const double lo = clp.columnLower()[j], up = clp.columnUpper()[j];
        const double xt = 1e-7 * (1.0 + std::fabs(x[j]));
        if (std::fabs(reported[j] - d[j]) > 1e-6 * scale[j]) return false;
        if (x[j] > lo + xt && d[j] > tol) return false;
        if (x[j] < up - xt && d[j] < -tol) return false;
    }
    // The duality gap beside the objective's own value, with no floor of a
    // unit: each multiplier times its row's distance from the side it leans
    // on, each reduced cost times its column's distance from the bound it
    // leans on (the free columns' conditions are judged above). On a
    // degenerate corner the barrier stopped with a gap of 8e-8 beside an
    // objective of 0.004 in its units, 1.9e-5 of the objective above the
    // optimum: tests beside 1 + |limit| and 1 + |cost| passed it. An
    // objective of 0 with terms of 0 leaves the gap the rounding of the
    // products' own numbers.
    double gap = 0.0, rounding = 0.0, value = 0.0;
    for (int i = 0; i < m; ++i) {
        const double lo = clp.rowLower()[i], up = clp.rowUpper()[i];
        const double side = y[i] < 0.0 ? up : lo;
        if (y[i] == 0.0) continue;
        gap += std::fabs(y[i]) * std::fabs(activity[i] - side);
        rounding += std::fabs(y[i]) * (std::fabs(side) + size[i]);
    }
    for (int j = 0; j < n; ++j) {
        const double side = d[j] > 0.0 ? clp.columnLower()[j] : clp.columnUpper()[j];
        if (d[j] != 0.0 && std::fabs(side) < COIN_DBL_MAX)
            gap += std::fabs(d[j]) * std::fabs(x[j] - side), rounding += std::fabs(d[j]) * std::fabs(side);
        const double t = clp.objective()[j] * x[j];
        value += t, rounding += std::fabs(t);
    }
    for (int j = 0; j < lower_q.getNumCols(); ++j)
        for (CoinBigIndex k = lower_q.getVectorFirst(j); k < lower_q.getVectorLast(j); ++k) {
            const int i = lower_q.getIndices()[k];
            const double t = lower_q.getElements()[k] * x[i] * x[j] * (i == j ? 0.5 : 1.0);
            value += t, rounding += std::fabs(t);
        }
    return std::isfinite(gap) && gap <= kOptimalGapShare * std::fabs(value) + kRoundingShare * rounding;
}

// Whether every row holds beside its own numbers (its bound and the terms
// at the point): unlike a tolerance on the difference alone, this does not
// change with the units of the rows or the columns (a demand of 0.0005 beside
// a switch's bound of 1e12, both brought to unit size, was a difference of
// 5e-16 and its row called met at 0).
bool rows_hold_beside_their_terms(const ClpSimplex& clp, const double* x, double share) {
    const auto [activity, size] = row_terms(clp, x);
    for (int i = 0; i < clp.numberRows(); ++i) {
        const double lo = clp.rowLower()[i], up = clp.rowUpper()[i];
        if (lo > -COIN_DBL_MAX && lo - activity[i] > share * (std::fabs(lo) + size[i])) return false;
        if (up < COIN_DBL_MAX && activity[i] - up > share * (std::fabs(up) + size[i])) return false;
    }
    return true;
}

// The barrier ends a hair inside the bounds and rows that hold its answer,
// with multipliers a hair off zero elsewhere. Its answer is made exact where
// that is cheap: the bounds and rows it holds (a gap smaller than its
// multiplier) are taken as tight, and the optimality conditions on them,
// a linear system, are solved for the columns left free and the tight rows'
// multipliers. The exact point replaces the barrier's when it meets every
// row and bound and its multipliers have the right signs; otherwise the
// barrier's stands. Multipliers of a minimised QP in CLP's terms: a row at
// its upper limit has y <= 0, at its lower y >= 0; d = c + Qx - A'y.
// How the bounds and rows taken as tight are chosen: those whose gap is
// smaller than their multiplier, or (on a degenerate answer, where a tight
// bound's multiplier can be 0 and the barrier stops far off it, 1e-4 and
// more) those within a small gap whatever their multiplier. A wrong choice
// costs nothing: the point it gives stands only when it meets every
// optimality condition, and then it is an optimum.
enum class TightBy { Multiplier, Gap };

// Rows marked loose (loose[i]) are never taken as tight, nor columns so
// marked (loose[rows + j]) held at a bound: a row whose multiplier came out
// with the wrong sign is marked so, for another try (two rows that hold the
// same columns in opposite directions, as a switched pair does, share one
// multiplier between them, and a least-squares solution splits it), and a
// column held at a bound whose reduced cost came out with the wrong sign
// (a bound and a tight row that hold the same column share its price), left
// for the tight rows to hold. A column marked kept (loose[rows + j] ==
// kKeptAtBound) is not the one freed for a tight row whose columns are all
// held (below): freed, its row's multiplier came out with the wrong sign
// (X1 <= 0 and a row -X1 + 4 X5 <= 0 both holding X1 at 0 with X5 >= 0:
// the row holds X1 from below, and freeing X5, its larger coefficient,
// gave the row a price of the wrong sign and the polish failed).
constexpr char kLoose = 1, kKeptAtBound = 2;
// A system whose reciprocal condition is below this is singular within the
// rounding of its numbers.
constexpr double kSingularWithinRounding = 1e-12;
bool polish_barrier_answer(ClpSimplex& clp, const CoinPackedMatrix& lower_q, TightBy tight_by,
                           std::vector<char>& loose) {
    constexpr int kLargestSystem = 1500;  // a dense solve of this order takes a fraction of a second
    const int n = clp.numberColumns(), m = clp.numberRows();
    if (n + m > 2 * kLargestSystem) return false;
    double* x = clp.primalColumnSolution();
    double* y = clp.dualRowSolution();
    double* d = clp.dualColumnSolution();
    const double *cl = clp.columnLower(), *cu = clp.columnUpper(), *rl = clp.rowLower(), *ru = clp.rowUpper();
    const double* c = clp.objective();
    std::vector<double> q(static_cast<size_t>(n) * n, 0.0);  // Q in full
    for (int j = 0; j < lower_q.getNumCols(); ++j)
        for (CoinBigIndex k = lower_q.getVectorFirst(j); k < lower_q.getVectorLast(j); ++k) {
            const int i = lower_q.getIndices()[k];
            q[static_cast<size_t>(i) * n + j] = q[static_cast<size_t>(j) * n + i] = lower_q.getElements()[k];
        }
    const CoinPackedMatrix& a = *clp.matrix();
    std::vector<double> activity(m, 0.0);
    a.times(x, activity.data());
    // Columns: -1 held at the lower bound, 1 at the upper, 0 free (an index
    // into the unknowns kept in at[]), 2 left at its value. Rows: the value
    // they are held at.
    std::vector<int> state(n, 0), at(n, -1), row_at(m, -1);
    std::vector<double> held(n, 0.0), row_value(m, 0.0);
    int unknowns = 0;
    const bool by_gap = tight_by == TightBy::Gap;
    // Whether a gap to a limit counts as tight, given the multiplier pressing
    // towards it (positive when it does).
    auto tight = [by_gap](double gap, double pressure, double limit) {
        return (pressure > 0.0 && gap <= pressure) || (by_gap && gap <= 1e-3 * (1.0 + std::fabs(limit)));
    };
    std::vector<bool> row_tight(m, false);
    for (int i = 0; i < m; ++i) {
        if (loose[i] == kLoose) continue;
        if (rl[i] == ru[i]) row_value[i] = rl[i];
        else if (ru[i] < COIN_DBL_MAX && tight(ru[i] - activity[i], -y[i], ru[i])) row_value[i] = ru[i];
        else if (rl[i] > -COIN_DBL_MAX && tight(activity[i] - rl[i], y[i], rl[i])) row_value[i] = rl[i];
        else continue;
        row_tight[i] = true;
    }
    // A column that no quadratic term and no tight row holds is free to stay
    // where the barrier left it (2): on a degenerate answer the system would
    // leave it undetermined.
    auto held_by_nothing = [&](int j) {
        for (int l = 0; l < n; ++l)
            if (q[static_cast<size_t>(j) * n + l] != 0.0) return false;
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e)
            if (row_tight[a.getIndices()[e]]) return false;
        return true;
    };
    for (int j = 0; j < n; ++j) {
        const bool may_hold = loose[m + j] != kLoose;
        if (cl[j] == cu[j] || (may_hold && cl[j] > -COIN_DBL_MAX && tight(x[j] - cl[j], d[j], cl[j])))
            state[j] = -1, held[j] = cl[j];
        else if (may_hold && cu[j] < COIN_DBL_MAX && tight(cu[j] - x[j], -d[j], cu[j]))
            state[j] = 1, held[j] = cu[j];
        else if (by_gap && held_by_nothing(j))
            state[j] = 2, held[j] = x[j];
        else
            at[j] = unknowns++;
    }
    // A tight row whose columns are all held at bounds is an equation
    // without unknowns, and its multiplier one without an equation (a
    // degenerate answer: the row and a bound hold the same column); the
    // column of its largest coefficient is then freed, for the row to hold.
    std::vector<bool> row_has_free(m, false);
    std::vector<int> to_free(m, -1), freed_for(m, -1);
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e) {
            const int i = a.getIndices()[e];
            if (at[j] >= 0) row_has_free[i] = true;
            else if ((state[j] == -1 || state[j] == 1) && cl[j] != cu[j] && a.getElements()[e] != 0.0 &&
                     loose[m + j] != kKeptAtBound &&
                     (to_free[i] < 0 || std::fabs(a.getElements()[e]) > std::fabs(a.getCoefficient(i, to_free[i]))))
                to_free[i] = j;
        }
    for (int i = 0; i < m; ++i) {
        if (!row_tight[i] || row_has_free[i] || to_free[i] < 0 || at[to_free[i]] >= 0) continue;
        const int j = to_free[i];
        freed_for[i] = j;
        state[j] = 0, at[j] = unknowns++;
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e) row_has_free[a.getIndices()[e]] = true;
    }
    for (int i = 0; i < m; ++i)
        if (row_tight[i]) row_at[i] = unknowns++;
    if (unknowns > kLargestSystem) return false;
    // [Q_FF  -A_TF'] [x_F]   [-c_F - Q_FB x_B]
    // [A_TF    0   ] [y_T] = [b_T - A_TB x_B ]   (row-major, one row an equation)
    const size_t k = static_cast<size_t>(unknowns);
    std::vector<double> system(k * k, 0.0), rhs(k, 0.0);
    for (int j = 0; j < n; ++j) {
        if (at[j] < 0) continue;
        rhs[at[j]] = -c[j];
        for (int l = 0; l < n; ++l) {
            const double v = q[static_cast<size_t>(j) * n + l];
            if (v == 0.0) continue;
            if (at[l] >= 0) system[at[j] * k + at[l]] += v;
            else rhs[at[j]] -= v * held[l];
        }
    }
    for (int i = 0; i < m; ++i)
        if (row_at[i] >= 0) rhs[row_at[i]] = row_value[i];
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e) {
            const int i = a.getIndices()[e];
            const double v = a.getElements()[e];
            if (row_at[i] < 0) continue;
            if (at[j] >= 0) {
                system[row_at[i] * k + at[j]] += v;
                system[at[j] * k + row_at[i]] -= v;
            } else {
                rhs[row_at[i]] -= v * held[j];
            }
        }
    if (unknowns > 0) {
        // A degenerate answer can make the system singular (a column no
        // tight row or quadratic term holds, several tight rows through one
        // point): its least-squares solution of least norm then, checked below.
        // Singular within rounding counts so too: two tight rows one a
        // multiple of the other (3000 X1 + 1000 X5 <= -0.6 beside 300 X1 +
        // 100 X5 >= -0.06) leave a pivot of rounding, and multipliers of
        // 1e15 that cancel passed every test beside their own size.
        const std::vector<double> system_kept = system, rhs_kept = rhs;
        std::vector<lapack_int> pivots(k);
        const double norm = LAPACKE_dlange(LAPACK_ROW_MAJOR, '1', unknowns, unknowns, system.data(), unknowns);
        double reciprocal_condition = 0.0;
        const bool singular_system =
            LAPACKE_dgetrf(LAPACK_ROW_MAJOR, unknowns, unknowns, system.data(), unknowns, pivots.data()) != 0 ||
            LAPACKE_dgecon(LAPACK_ROW_MAJOR, '1', unknowns, system.data(), unknowns, norm, &reciprocal_condition) != 0 ||
            !(reciprocal_condition > kSingularWithinRounding) ||
            LAPACKE_dgetrs(LAPACK_ROW_MAJOR, 'N', unknowns, 1, system.data(), unknowns, pivots.data(), rhs.data(), 1) != 0;
        if (singular_system) {
            system = system_kept, rhs = rhs_kept;
            std::vector<double> singular(k);
            lapack_int rank = 0;
            if (LAPACKE_dgelsd(LAPACK_ROW_MAJOR, unknowns, unknowns, 1, system.data(), unknowns, rhs.data(), 1,
                               singular.data(), kSingularWithinRounding, &rank) != 0)
                return false;
        }
    }
    std::vector<double> nx(n), ny(m, 0.0);
    for (int j = 0; j < n; ++j) nx[j] = at[j] >= 0 ? rhs[at[j]] : held[j];
    for (int i = 0; i < m; ++i)
        if (row_at[i] >= 0) ny[i] = rhs[row_at[i]];
    // A tight row with one column left free holds it exactly: the solve
    // leaves rounding (2 X >= 0 held at X = -1e-16 is broken beside its own
    // terms, whatever the units).
    std::vector<int> only_free(m, -1), free_count(m, 0);
    std::vector<double> held_part(m, 0.0);
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e) {
            const int i = a.getIndices()[e];
            if (row_at[i] < 0 || a.getElements()[e] == 0.0) continue;
            if (at[j] >= 0) ++free_count[i], only_free[i] = j;
            else held_part[i] += a.getElements()[e] * held[j];
        }
    for (int i = 0; i < m; ++i)
        if (free_count[i] == 1) nx[only_free[i]] = (row_value[i] - held_part[i]) / a.getCoefficient(i, only_free[i]);
    // The exact point: within the bounds and rows, multipliers of the right
    // signs (a tolerance relative to the terms that make each up, with no
    // floor of its own: the objective's units make a cost of 1e-5 beside one
    // of 1, and a reduced cost of the wrong sign a share 1e-7 of its terms
    // passed under a floor of 1e-9).
    std::vector<double> nactivity(m, 0.0), nd(c, c + n), scale(n, 0.0);
    std::vector<int> wrong_signed_bounds;
    // Free columns held by a row or a quadratic term: |nd| and the share of
    // their own terms allowed (judged below, beside the whole system too).
    std::vector<std::pair<double, double>> held_free;
    bool free_condition_broken = false;
    a.times(nx.data(), nactivity.data());
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(nx[j]) || nx[j] < cl[j] - 1e-9 * (1.0 + std::fabs(cl[j])) ||
            nx[j] > cu[j] + 1e-9 * (1.0 + std::fabs(cu[j])))
            return false;
        scale[j] += std::fabs(c[j]);
        for (int l = 0; l < n; ++l) {
            const double t = q[static_cast<size_t>(j) * n + l] * nx[l];
            nd[j] += t, scale[j] += std::fabs(t);
        }
        for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e) {
            const double t = ny[a.getIndices()[e]] * a.getElements()[e];
            nd[j] -= t, scale[j] += std::fabs(t);
        }
        const double tol = 1e-9 * scale[j];
        if ((state[j] == -1 && cl[j] != cu[j] && nd[j] < -tol) || (state[j] == 1 && nd[j] > tol)) {
            wrong_signed_bounds.push_back(j);
            continue;
        }
        if (state[j] == 0 || state[j] == 2) {  // a free column's condition holds: exactly, once checked
            // (one that nothing holds, exactly: see qp_answer_is_optimal)
            bool held_by_row = false;
            for (CoinBigIndex e = a.getVectorFirst(j); e < a.getVectorLast(j); ++e)
                held_by_row = held_by_row || (ny[a.getIndices()[e]] != 0.0 && a.getElements()[e] != 0.0);
            bool held_by_q = false;
            for (int l = 0; l < n && !held_by_q; ++l) held_by_q = q[static_cast<size_t>(j) * n + l] != 0.0;
            // (a failure here may follow from a bound wrongly held: those
            // are marked first, below)
            if (held_by_row || held_by_q) held_free.emplace_back(std::fabs(nd[j]), tol);
            else if (nd[j] != 0.0) free_condition_broken = true;
            nd[j] = 0.0;
        }
    }
    // A multiplier's sign is judged beside the largest number of the
    // conditions it enters (multipliers and the gradient's terms): where
    // every multiplier is 0 the solve leaves signs of rounding.
    double largest_y = 0.0;
    for (double v : ny) largest_y = std::max(largest_y, std::fabs(v));
    for (double v : scale) largest_y = std::max(largest_y, v);
    // A free column whose terms are all rounding (multipliers of 1e-16 left
    // by the solve on rows whose price is 0) is held within the rounding of
    // the system's largest numbers, not of its own.
    constexpr double kSystemRounding = 1e-12;
    for (const auto& [residual, own] : held_free)
        if (residual > std::max(own, kSystemRounding * largest_y)) free_condition_broken = true;
    bool wrong_sign = false;
    for (int i = 0; i < m; ++i) {
        if (!std::isfinite(nactivity[i]) || nactivity[i] < rl[i] - 1e-9 * (1.0 + std::fabs(rl[i])) ||
            nactivity[i] > ru[i] + 1e-9 * (1.0 + std::fabs(ru[i])))
            return false;
        const double tol = 1e-9 * largest_y;
        if (row_at[i] >= 0 && rl[i] != ru[i] &&
            ((row_value[i] == ru[i] && ny[i] > tol) || (row_value[i] == rl[i] && ny[i] < -tol))) {
            // Another of its columns freed first, where one is left.
            if (freed_for[i] >= 0) loose[m + freed_for[i]] = kKeptAtBound;
            else loose[i] = kLoose;
            wrong_sign = true;
            continue;
        }
        // A row with a multiplier must hold at its limit (a least-squares
        // solution need not meet every tight row).
        if (row_at[i] >= 0 && std::fabs(ny[i]) > tol &&
            std::fabs(nactivity[i] - row_value[i]) > 1e-9 * (1.0 + std::fabs(row_value[i])))
            return false;
    }
    // Rows first: a wrong-signed bound is often the other half of a row's
    // price, and left out together neither holds the column.
    if (wrong_sign) return false;
    for (int j : wrong_signed_bounds) loose[m + j] = kLoose;
    if (!wrong_signed_bounds.empty() || free_condition_broken) return false;
    if (!rows_hold_beside_their_terms(clp, nx.data(), 1e-9)) return false;
    std::copy(nx.begin(), nx.end(), x);
    std::copy(ny.begin(), ny.end(), y);
    std::copy(nd.begin(), nd.end(), d);
    return true;
}

// The polish by multipliers, then by gaps, each tried again while rows and
// bounds with wrong-signed multipliers are left out.
bool polish_barrier_answer(ClpSimplex& clp, const CoinPackedMatrix& lower_q) {
    constexpr int kTries = 4;
    for (TightBy by : {TightBy::Multiplier, TightBy::Gap}) {
        std::vector<char> loose(clp.numberRows() + clp.numberColumns(), 0);
        for (int k = 0; k < kTries; ++k) {
            const auto before = std::count(loose.begin(), loose.end(), 0);
            if (polish_barrier_answer(clp, lower_q, by, loose)) return true;
            if (std::count(loose.begin(), loose.end(), 0) == before) break;
        }
    }
    return false;
}

// The bounds of each column that its rows imply, given the other columns'
// bounds (one pass over the rows' least and greatest activities); none
// where a row gives none.
void implied_column_bounds(const ClpSimplex& clp, std::vector<double>& lower, std::vector<double>& upper) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    const CoinPackedMatrix& a = *clp.matrix();
    const double* cl = clp.columnLower();
    const double* cu = clp.columnUpper();
    // Each row's least and greatest activity over the finite ends, and how
    // many terms have no finite end on that side.
    std::vector<double> least(m, 0.0), greatest(m, 0.0);
    std::vector<int> least_open(m, 0), greatest_open(m, 0);
    auto low_end = [&](int j, double v) { return v > 0.0 ? cl[j] : cu[j]; };
    auto high_end = [&](int j, double v) { return v > 0.0 ? cu[j] : cl[j]; };
    auto finite = [](double b) { return std::fabs(b) < COIN_DBL_MAX; };
    for (int j = 0; j < n && j < a.getNumCols(); ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const int i = a.getIndices()[k];
            const double v = a.getElements()[k];
            if (v == 0.0) continue;
            if (finite(low_end(j, v))) least[i] += v * low_end(j, v); else ++least_open[i];
            if (finite(high_end(j, v))) greatest[i] += v * high_end(j, v); else ++greatest_open[i];
        }
    lower.assign(n, -COIN_DBL_MAX);
    upper.assign(n, COIN_DBL_MAX);
    for (int j = 0; j < n && j < a.getNumCols(); ++j)
        for (CoinBigIndex k = a.getVectorFirst(j); k < a.getVectorLast(j); ++k) {
            const int i = a.getIndices()[k];
            const double v = a.getElements()[k];
            if (v == 0.0) continue;
            // The others' least (greatest) activity: the row's without this term.
            const bool own_low_open = !finite(low_end(j, v)), own_high_open = !finite(high_end(j, v));
            const bool others_least = least_open[i] - (own_low_open ? 1 : 0) == 0;
            const bool others_greatest = greatest_open[i] - (own_high_open ? 1 : 0) == 0;
            const double rest_least = least[i] - (own_low_open ? 0.0 : v * low_end(j, v));
            const double rest_greatest = greatest[i] - (own_high_open ? 0.0 : v * high_end(j, v));
            // v x <= row upper - rest least; v x >= row lower - rest greatest.
            if (finite(clp.rowUpper()[i]) && others_least) {
                const double b = (clp.rowUpper()[i] - rest_least) / v;
                if (v > 0.0) upper[j] = std::min(upper[j], b); else lower[j] = std::max(lower[j], b);
            }
            if (finite(clp.rowLower()[i]) && others_greatest) {
                const double b = (clp.rowLower()[i] - rest_greatest) / v;
                if (v > 0.0) lower[j] = std::max(lower[j], b); else upper[j] = std::min(upper[j], b);
            }
        }
}

// The polish, kept only where its point meets the optimality conditions as
// the barrier's did: a polish can meet the tight rows and signs it chose and
// still leave a column's reduced cost off zero, and a barrier answer that was
// optimal was then thrown away for Ipopt's (a QP with its objective in
// millionths ended 0.17 % above its optimum).
void polish_keeping_optimal(ClpSimplex& clp, const CoinPackedMatrix& lower_q) {
    const int n = clp.numberColumns(), m = clp.numberRows();
    if (!qp_answer_is_optimal(clp, lower_q)) {
        polish_barrier_answer(clp, lower_q);
        return;
    }
    const std::vector<double> x(clp.primalColumnSolution(), clp.primalColumnSolution() + n);
    const std::vector<double> y(clp.dualRowSolution(), clp.dualRowSolution() + m);
    const std::vector<double> d(clp.dualColumnSolution(), clp.dualColumnSolution() + n);
    if (!polish_barrier_answer(clp, lower_q) || qp_answer_is_optimal(clp, lower_q)) return;
    std::copy(x.begin(), x.end(), clp.primalColumnSolution());
    std::copy(y.begin(), y.end(), clp.dualRowSolution());
    std::copy(d.begin(), d.end(), clp.dualColumnSolution());
}

// The units the barrier solves in. A column bounded on both sides takes its
// size from its bounds (the largest of them about 1): balanced by its
// coefficients instead, a switch of 2..8 beside a big M of 1e9 was scaled
// to millions, where its cost was below the barrier's tolerance. A bound
// that its rows hold the column within never binds and tells nothing: the
// rows' bound stands for it (a free column between bounds of 1e11 that its
// rows held within 9 was scaled to 1e11, and the barrier's answer was
// judged optimal 2e-5 off the optimum). The other columns, the rows and the
// objective are then balanced as for any model.
constexpr double kFarBoundExponent = 12.0;

Units qp_units(const ClpSimplex& clp, const CoinPackedMatrix& q) {
    const int n = clp.numberColumns();
    Units by_bounds;
    by_bounds.column.assign(n, 1.0);
    std::vector<char> kept(n, 'C');
    std::vector<double> implied_lower, implied_upper;
    implied_column_bounds(clp, implied_lower, implied_upper);
    std::vector<double> diagonal(n, 0.0);
    for (int j = 0; j < q.getNumCols() && j < n; ++j)
        for (CoinBigIndex k = q.getVectorFirst(j); k < q.getVectorLast(j); ++k)
            if (q.getIndices()[k] == j) diagonal[j] += q.getElements()[k];
    for (int j = 0; j < n; ++j) {
        double lo = clp.columnLower()[j], up = clp.columnUpper()[j];
        // A column without bounds that its rows hold both ways is sized by
        // that hold (a free X with rows X >= -4194304 and X <= -2097152 taken
        // at unit size had its gradient judged as a hair of the objective).
        if ((lo <= -COIN_DBL_MAX || up >= COIN_DBL_MAX) && implied_lower[j] > -COIN_DBL_MAX &&
            implied_upper[j] < COIN_DBL_MAX)
            lo = std::max(lo, implied_lower[j]), up = std::min(up, implied_upper[j]);
        // One that nothing holds either way but its own square is sized by
        // where its own terms are least, |c| / q (2 * (X + 2097152)^2 /
        // 1048576 beside costs of 1E6: X taken at unit size was left at 0).
        if (lo <= -COIN_DBL_MAX && up >= COIN_DBL_MAX) {
            const double least_at = std::fabs(clp.objective()[j]) / diagonal[j];
            if (diagonal[j] > 0.0 && std::isfinite(least_at) && least_at > 0.0) {
                by_bounds.column[j] = std::ldexp(1.0, std::clamp(std::ilogb(least_at), -60, 60));
                kept[j] = 'B';
            }
            continue;
        }
        if (lo <= -COIN_DBL_MAX || up >= COIN_DBL_MAX) continue;
        // (only a bound far beyond the rows' hold: one within 2^12 of it
        // sizes the column as well)
        const double held_lower = std::max(lo, implied_lower[j]), held_upper = std::min(up, implied_upper[j]);
        const double held = std::max(std::fabs(held_lower), std::fabs(held_upper));
        if (held_lower <= held_upper && std::isfinite(held) && held > 0.0 &&
            std::max(std::fabs(lo), std::fabs(up)) > std::exp2(kFarBoundExponent) * held)
            lo = held_lower, up = held_upper;
        const double largest = std::max(std::fabs(lo), std::fabs(up));
        if (lo <= -COIN_DBL_MAX || up >= COIN_DBL_MAX || largest == 0.0 || !std::isfinite(largest)) continue;
        by_bounds.column[j] = std::ldexp(1.0, std::clamp(std::ilogb(largest), -60, 60));
        kept[j] = 'B';
    }
    ClpSimplex scaled(clp);
    CoinPackedMatrix scaled_q(q);
    scale_clp(scaled, by_bounds);
    scale_quadratic(scaled_q, by_bounds);
    UnitsChoice choice;
    choice.quadratic = &scaled_q;
    choice.column_types = &kept;
    Units units = choose_units(scaled, choice);
    if (units.column.empty()) return Units{};  // (the numbers would leave the solvers' range)
    for (int j = 0; j < n; ++j) units.column[j] *= by_bounds.column[j];
    return units;
}

}  // namespace

void quadratic_objective_matrix(const std::map<std::pair<int, int>, double>& terms, int n, double factor,
                                CoinPackedMatrix& q) {
    // (terms are ordered by column i, then row j >= i: the lower triangle by columns)
    std::vector<CoinBigIndex> starts(static_cast<size_t>(n) + 1, 0);
    std::vector<int> lengths(n, 0), indices;
    std::vector<double> elements;
    for (const auto& [pair, c] : terms) {
        const double v = factor * (pair.first == pair.second ? 2 * c : c);
        if (v == 0.0) continue;
        ++lengths[pair.first];
        indices.push_back(pair.second);
        elements.push_back(v);
    }
    for (int j = 0; j < n; ++j) starts[j + 1] = starts[j] + lengths[j];
    q = CoinPackedMatrix(true, n, n, static_cast<CoinBigIndex>(elements.size()), elements.data(), indices.data(),
                         starts.data(), lengths.data());
}

int solve_qp_on_clp(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    return solve_qp_on_clp(m, handle, s, status, QpObjective::of(s));
}

int solve_qp_on_clp(Model& m, pKSmodel handle, ModelStore& s, int* status, const QpObjective& objective) {
    // No CLP log: at any log level its barrier's Cholesky writes lines of its
    // own to standard output. The run's summary goes to the log below.
    auto clp = make_clp(s);
    // The defining row's terms stand for the objective's column: the row is
    // free and the column held at 0 (set from the row after the solve).
    auto stand_in = [&objective](ClpSimplex& c) {
        for (int i : objective.left_out) c.setRowLower(i, -COIN_DBL_MAX), c.setRowUpper(i, COIN_DBL_MAX);
        if (objective.row < 0) return;
        c.setRowLower(objective.row, -COIN_DBL_MAX), c.setRowUpper(objective.row, COIN_DBL_MAX);
        c.setColumnLower(objective.column, 0.0), c.setColumnUpper(objective.column, 0.0);
    };
    stand_in(*clp);
    // CLP minimises c'x + 1/2 x'Qx with Q given as one triangle; a maximised
    // objective is negated first.
    const int sense = s.sense;
    clp->setOptimizationDirection(1);
    for (int j = 0; j < s.columns(); ++j) clp->setObjectiveCoefficient(j, objective.cost[j]);
    CoinPackedMatrix q;
    quadratic_objective_matrix(*objective.quadratic, s.columns(), objective.factor, q);  // (split at load)
    clp->loadQuadraticObjective(q);
    // The barrier's tolerances are absolute: a row of 1e9 * X beside an
    // objective of unit size ends with multipliers of 1e-8, an objective of
    // 1e-6 stops wherever its gradient is below 1e-7, and a column of
    // thousandths has a gradient a thousand times its size in units. It
    // solves the model with rows, columns and the objective of unit size
    // (korva_units.h), its answer judged and polished there and taken back
    // to the model's units.
    const Units units = qp_units(*clp, q);
    scale_clp(*clp, units);
    scale_quadratic(q, units);
    const double seconds = seconds_allowed(
        time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]}), s);
    if (seconds > 0.0) clp->setMaximumSeconds(seconds);
    Registration<KS_CALLBACK> callback;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback = m.callback;
    }
    s.progress = Progress{};
    CallbackEvents events(handle, callback, kLocationBarrier, &s.progress);
    // Whether the rows and bounds admit a point at all is the simplex's to
    // say, before the barrier: on rows that admit none the barrier ends in
    // one of CLP's assertions (the process aborts) or never ends. Where they
    // admit none, or the caller stops the run there, the simplex's last
    // point is the answer.
    auto rows_only = make_clp(s);
    for (int j = 0; j < s.columns(); ++j) rows_only->setObjectiveCoefficient(j, 0.0);
    stand_in(*rows_only);
    scale_clp(*rows_only, units);
    if (seconds > 0.0) rows_only->setMaximumSeconds(seconds);
    if (callback.function != nullptr) rows_only->passInEventHandler(&events);
    const int rows_run = guarded([&] { return rows_only->dual(), confirm_clp_verdict(*rows_only, false), KSERR_NONE; });
    if (rows_run != KSERR_NONE) return rows_run == KSERR_OUT_OF_MEMORY ? rows_run : KSERR_NOT_CONVEX;
    if (!events.stopped() && rows_only->status() != 0 && rows_only->status() != 1) return KSERR_NOT_CONVEX;
    const bool rows_admit_no_point = !events.stopped() && rows_only->status() == 1;
    if (rows_admit_no_point || events.stopped()) clp = std::move(rows_only);
    if (callback.function != nullptr) clp->passInEventHandler(&events);
    const auto started = std::chrono::steady_clock::now();
    ClpSolve options = initial_solve_options(ClpSolve::useBarrierNoCross);
    options.setPresolveType(ClpSolve::presolveOff);
    if (!rows_admit_no_point && !events.stopped()) {
        const int run = guarded([&] { return clp->initialSolve(options), KSERR_NONE; });
        if (run != KSERR_NONE) return run == KSERR_OUT_OF_MEMORY ? run : KSERR_NOT_CONVEX;
    }
    const bool interrupted = events.stopped();
    if (log_print_level(m) > 0)
        m.log_line("QP barrier: status " + std::to_string(clp->status()) + " after " +
                   std::to_string(clp->numberIterations()) + " iterations, objective " +
                   std::to_string(clp->objectiveValue()) + "\n");
    const bool out_of_time =
        !interrupted && clp->status() == 3 && seconds > 0.0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= seconds;
    // An iteration limit, a verdict of unbounded on a model that cannot be
    // (clp_qp_is_safe), or a numerical failure: Ipopt solves.
    if (!interrupted && !out_of_time && clp->status() >= 2) return KSERR_NOT_CONVEX;
    if (!interrupted && clp->status() == 0) polish_keeping_optimal(*clp, q);
    // The answer stands only when it meets the rows and bounds and the
    // optimality conditions; else Ipopt solves.
    if (!interrupted && clp->status() == 0 &&
        (clp_violation(*clp) > kLpFeasibilityTolerance || !rows_hold_beside_their_terms(*clp, clp->primalColumnSolution(), 1e-7) ||
         !qp_answer_is_optimal(*clp, q)))
        return KSERR_NOT_CONVEX;
    // Whether a QP is feasible does not hang on its objective: the barrier's
    // verdict of infeasible on rows that admit a point goes to Ipopt.
    if (!interrupted && clp->status() == 1 && !rows_admit_no_point) return KSERR_NOT_CONVEX;

    Solution& sol = s.solution;
    const int n = s.columns(), rows_count = s.rows();
    sol.has_lp = true;
    // The barrier stops a hair inside a bound that holds its column (1e-9
    // off it): such a column, whose reduced cost presses it against the
    // bound, is put on it; one a hair beyond a bound goes onto it whatever
    // its reduced cost (a column of 0 at -1e-8 broke a row of 1e-8 times it).
    if (!interrupted && clp->status() == 0)
        for (int j = 0; j < n; ++j) {
            double& x = clp->primalColumnSolution()[j];
            const double d = clp->dualColumnSolution()[j], near = 1e-7 * (1.0 + std::fabs(x));
            const double lo = clp->columnLower()[j], up = clp->columnUpper()[j];
            if ((d > kLpOptimalityTolerance || x < lo) && std::fabs(x - lo) <= near) x = lo;
            if ((d < -kLpOptimalityTolerance || x > up) && std::fabs(x - up) <= near) x = up;
        }
    clp_solution_to_model(units, *clp);
    sol.primal.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + n);
    sol.duals.assign(clp->dualRowSolution(), clp->dualRowSolution() + rows_count);
    sol.reduced_costs.assign(clp->dualColumnSolution(), clp->dualColumnSolution() + n);
    for (double& v : sol.duals) v *= sense;
    for (double& v : sol.reduced_costs) v *= sense;
    const EvalContext context = context_of(m, handle);
    if (objective.row >= 0) {
        // F from its row: a F + rest(x) = b, the row's activity taken at F = 0.
        const RowAnalysis& row = s.instructions->parts(objective.row);
        const double a = row.linear.at(objective.column);
        double ignored = 0.0;
        sol.primal[objective.column] = 0.0;
        if (evaluate_model(s, context, sol.primal, ignored, sol.activity) == KSERR_NONE)
            sol.primal[objective.column] = (s.row_lower[objective.row] - sol.activity[objective.row]) / a;
        sol.duals[objective.row] = objective.dual;
        sol.reduced_costs[objective.column] = 0.0;
        // The optimum without F's bounds is the model's where F meets them;
        // else they bind, and Ipopt solves the model as written.
        const double value_f = sol.primal[objective.column];
        if (!interrupted && clp->status() == 0 &&
            (value_f < s.column_lower[objective.column] || value_f > s.column_upper[objective.column]))
            return KSERR_NOT_CONVEX;
    }
    (rows_admit_no_point ? sol.simplex_iterations : sol.barrier_iterations) = clp->numberIterations();
    double value = 0.0;
    const bool evaluated = evaluate_model(s, context, sol.primal, value, sol.activity) == KSERR_NONE;
    if (!evaluated) value = 0.0;
    // The rows left out must hold at the answer, exactly: otherwise they
    // bind, or break, and Ipopt solves the model as written.
    for (int i : objective.left_out) {
        sol.duals[i] = 0.0;
        if (!interrupted && clp->status() == 0 &&
            (!evaluated || (!is_infinite(s.row_lower[i]) && !(sol.activity[i] >= s.row_lower[i])) ||
             (!is_infinite(s.row_upper[i]) && !(sol.activity[i] <= s.row_upper[i]))))
            return KSERR_NOT_CONVEX;
    }
    sol.lp_objective = value;
    sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
    sol.method = kSolvedByQuadraticBarrier;
    int rc = KSERR_NONE;
    switch (clp->status()) {
        case 0: sol.lp_status = KS_STATUS_OPTIMAL; break;  // convex: the local optimum is global
        case 1: sol.lp_status = KS_STATUS_INFEASIBLE; break;
        case 3:
            sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_TIME_LIMIT;
            break;
        default: sol.lp_status = KS_STATUS_NUMERICAL_ERROR; break;
    }
    if (interrupted) {  // the barrier's last point, never a verdict
        sol.lp_status = sol.lp_infeasibility <= 1e-6 ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        rc = KSERR_INTERRUPTED;
    }
    if (status != nullptr) *status = sol.lp_status;
    return rc;
}

}  // namespace korva
