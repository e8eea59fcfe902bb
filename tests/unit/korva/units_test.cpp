// The units a solver sees: the factors are powers of 2, the same model in
// other units gets factors that undo them (so the solver sees the same
// numbers), integer columns keep their units, and an answer maps back
// exactly.
#include <cmath>
#include <vector>

#include <coin/ClpSimplex.hpp>
#include <gtest/gtest.h>

#include "platform/korva/korva_model_store.h"
#include "platform/korva/korva_units.h"

namespace {

using korva::ModelStore;
using korva::Units;

// max 3x + 2y + z; x + y <= 4; x + 3y + z <= 6; z <= 2 (columns x, y, z).
ModelStore small_lp() {
    ModelStore s;
    s.sense = -1;
    s.objective = {3, 2, 1};
    s.column_starts = {0, 2, 4, 5};
    s.row_indices = {0, 1, 0, 1, 1};
    s.coefficients = {1, 1, 1, 3, 1};
    s.column_lower = {0, 0, 0};
    s.column_upper = {korva::kInfinity, korva::kInfinity, 2};
    s.row_lower = {-korva::kInfinity, -korva::kInfinity};
    s.row_upper = {4, 6};
    s.row_types = {'L', 'L'};
    s.column_types = {'C', 'C', 'C'};
    return s;
}

// The model with row i times rows[i], column j's values divided by
// columns[j] (x = x' / columns[j]) and the objective times objective.
ModelStore in_other_units(ModelStore s, const std::vector<double>& rows, const std::vector<double>& columns,
                          double objective) {
    for (int j = 0; j < s.columns(); ++j) {
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            s.coefficients[k] *= rows[s.row_indices[k]] / columns[j];
        for (double* b : {&s.column_lower[j], &s.column_upper[j]})
            if (!korva::is_infinite(*b)) *b *= columns[j];
        s.objective[j] *= objective / columns[j];
    }
    for (int i = 0; i < s.rows(); ++i)
        for (double* b : {&s.row_lower[i], &s.row_upper[i]})
            if (!korva::is_infinite(*b)) *b *= rows[i];
    return s;
}

bool power_of_2(double v) {
    int e = 0;
    return v > 0.0 && std::frexp(v, &e) == 0.5;
}

TEST(Units, FactorsArePowersOf2AndOtherUnitsSeeTheSameNumbers) {
    const ModelStore base = small_lp();
    for (double f : {1e-6, 1e-3, 1.0, 1e3, 1e6, 1e10}) {
        const ModelStore s = in_other_units(base, {f, 1.0 / f}, {1.0, f, 1.0 / f}, f);
        const Units u = korva::choose_units(s);
        for (double v : u.row) EXPECT_TRUE(power_of_2(v));
        for (double v : u.column) EXPECT_TRUE(power_of_2(v));
        EXPECT_TRUE(power_of_2(u.objective));
        ModelStore scaled = s;
        korva::scale_store(scaled, u);
        // Every number the solver sees lies within a few powers of 2 of 1.
        for (double a : scaled.coefficients) EXPECT_LE(std::fabs(std::log2(std::fabs(a))), 4.0) << f;
        for (double c : scaled.objective) EXPECT_LE(std::fabs(std::log2(std::fabs(c))), 4.0) << f;
        for (double b : scaled.row_upper) EXPECT_LE(std::fabs(std::log2(b)), 6.0) << f;
    }
}

TEST(Units, IntegerColumnsKeepTheirUnits) {
    ModelStore s = in_other_units(small_lp(), {1e4, 1e-3}, {1e3, 1.0, 1e-2}, 1e-5);
    s.column_types = {'I', 'C', 'C'};
    const Units u = korva::choose_units(s);
    EXPECT_EQ(u.column[0], 1.0);
    EXPECT_NE(u.objective, 1.0);
}

// The scaled model solved without CLP's own scaling: the answer mapped back
// is the optimum (4, 0, 2) in the model's units, and its duals and reduced
// costs keep d = c - A'y in the model's units.
TEST(Units, AnAnswerMapsBackExactly) {
    const std::vector<double> columns = {1e-5, 7.0, 1e6};
    const ModelStore s = in_other_units(small_lp(), {3e7, 1e-4}, columns, 2e-6);
    const Units u = korva::choose_units(s);
    ASSERT_FALSE(u.identity());
    ModelStore m = s;
    korva::scale_store(m, u);
    ClpSimplex clp;
    clp.setLogLevel(0);
    std::vector<double> cl(m.column_lower), cu(m.column_upper), rl(m.row_lower), ru(m.row_upper);
    for (auto* v : {&cl, &cu, &rl, &ru})
        for (double& b : *v)
            if (korva::is_infinite(b)) b = b > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX;
    clp.loadProblem(m.columns(), m.rows(), m.column_starts.data(), m.row_indices.data(), m.coefficients.data(),
                    cl.data(), cu.data(), m.objective.data(), rl.data(), ru.data());
    clp.setOptimizationDirection(m.sense);
    clp.scaling(0);
    clp.dual();
    ASSERT_EQ(clp.status(), 0);
    korva::clp_solution_to_model(u, clp);
    const double optimum[] = {4, 0, 2};
    for (int j = 0; j < s.columns(); ++j)
        EXPECT_NEAR(clp.primalColumnSolution()[j], optimum[j] * columns[j], 1e-9 * columns[j]) << j;
    for (int j = 0; j < s.columns(); ++j) {
        double d = s.objective[j];
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            d -= s.coefficients[k] * clp.dualRowSolution()[s.row_indices[k]];
        EXPECT_NEAR(clp.dualColumnSolution()[j], d, 1e-9 * std::fabs(s.objective[j])) << j;
    }
    EXPECT_EQ(korva::objective_to_model(u, clp.objectiveValue() * u.objective * u.objective),
              clp.objectiveValue() * u.objective);
}

TEST(Units, RowsToUnitSizeScalesRowsOnly) {
    ClpSimplex clp;
    const int starts[] = {0, 2, 3};
    const int rows[] = {0, 1, 1};
    const double values[] = {3e9, 0.01, 5.0};
    const double cl[] = {0, 0}, cu[] = {10, 10}, c[] = {1, 1}, rl[] = {-COIN_DBL_MAX, 1}, ru[] = {4e9, COIN_DBL_MAX};
    clp.loadProblem(2, 2, starts, rows, values, cl, cu, c, rl, ru);
    const Units u = korva::rows_to_unit_size(clp);
    EXPECT_EQ(u.row[0], std::ldexp(1.0, -31));
    EXPECT_EQ(u.row[1], 0.25);
    EXPECT_TRUE(u.column.empty());
    EXPECT_EQ(u.objective, 1.0);
    korva::scale_clp(clp, u);
    EXPECT_EQ(clp.rowUpper()[0], 4e9 * std::ldexp(1.0, -31));
    EXPECT_EQ(clp.rowUpper()[1], COIN_DBL_MAX);
    EXPECT_EQ(clp.rowLower()[1], 0.25);
    EXPECT_EQ(clp.columnUpper()[0], 10.0);
}

// Columns by their own size with rows: a row whose numbers all lie far from
// 1 on one side is brought toward it and no further (its smallest number,
// or its largest, into [1, 2)); a big-M row and rows near unit size keep
// their units; a column in no row leaves the objective's units to the
// others.
TEST(Units, OwnSizeKeepsRowsAndTakesTheObjectiveFromColumnsInRows) {
    korva::UnitsChoice choice;
    choice.columns_by_own_size = true;
    const ModelStore base = small_lp();
    // Rows in millionths or billions keep their units.
    for (const std::vector<double>& rows : {std::vector<double>{1e-6, 1.0}, std::vector<double>{1.0, 1e9}}) {
        const Units u = korva::choose_units(in_other_units(base, rows, {1.0, 1.0, 1.0}, 1.0), choice);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(u.row.empty() ? 1.0 : u.row.at(i), 1.0) << rows[0] << " " << rows[1];
    }
    // x - 1e12 y <= 0: the big M's row keeps its units.
    ModelStore big_m = small_lp();
    big_m.coefficients = {1, 1, -1e12, 3, 1};
    big_m.row_upper = {0, 6};
    EXPECT_EQ(korva::choose_units(big_m, choice).row.at(0), 1.0);
    // max 1e-8 x + 3e-7 w with w in no row: x's cost sets the units.
    ModelStore no_row = small_lp();
    no_row.objective = {1e-8, 0, 0, 3e-7};
    no_row.column_starts.push_back(5);
    no_row.column_lower.push_back(0);
    no_row.column_upper.push_back(korva::kInfinity);
    no_row.column_types.push_back('C');
    const Units u = korva::choose_units(no_row, choice);
    EXPECT_EQ(u.objective, std::ldexp(1.0, 27));
    EXPECT_EQ(std::ilogb(3e-7 * u.column.at(3) * u.objective), 0);
}

// Rows by their smallest term (a coefficient times its column's size): the
// same model with its rows in other units comes to the same rows within a
// factor below 2, and a big-M row x - 1e12 y <= 0 is measured by x's term,
// not by its big M, in any units.
TEST(Units, RowsBySmallestTermUndoTheRowsUnitsAndHoldBigMRows) {
    korva::UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.rows_by_smallest_term = true;
    ModelStore base = small_lp();
    base.column_types = {'C', 'I', 'C'};
    const Units at_one = korva::choose_units(base, choice);
    for (double f : {1e-6, 1e-3, 1e3, 1e10}) {
        const Units u = korva::choose_units(in_other_units(base, {f, f}, {1.0, 1.0, 1.0}, 1.0), choice);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(power_of_2(u.row.at(i)));
            const double ratio = f * u.row.at(i) / at_one.row.at(i);
            EXPECT_GT(ratio, 0.5) << f << " row " << i;
            EXPECT_LT(ratio, 2.0) << f << " row " << i;
        }
    }
    // x - 1e12 y <= 0 with x <= 10 and y 0-1, the row in units of one and
    // in millionths: x's term (10 times its coefficient) lies in [1, 2).
    for (double f : {1.0, 1e-6}) {
        ModelStore big_m = small_lp();
        big_m.coefficients = {f, 1, -1e12 * f, 3, 1};
        big_m.column_upper = {10, 1, 2};
        big_m.column_types = {'C', 'B', 'C'};
        big_m.row_upper = {0, 60};
        const Units u = korva::choose_units(big_m, choice);
        const double term = 10 * f * u.row.at(0);
        EXPECT_GE(term, 1.0) << f;
        EXPECT_LT(term, 2.0) << f;
    }
}

// The linear solve's choice: rows and columns in other units together come
// back to the numbers of the model's own units (rows in millionths with
// values in millionths leave the matrix as it was), a row of large numbers
// alone comes toward 1 and no further, and the objective's middle cost is
// of unit size, its largest no more than 2^24.
TEST(Units, LinearChoiceUndoesRowsAndColumnsTogether) {
    korva::UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.rows_with_columns = true;
    choice.rows_far_from_one = true;
    choice.objective_by_middle_cost = true;
    // The bounds and right-hand sides the solver sees, as exponents.
    auto seen = [&choice](const ModelStore& s) {
        ModelStore m = s;
        korva::scale_store(m, korva::choose_units(s, choice));
        std::vector<double> e;
        for (double b : {m.row_upper[0], m.row_upper[1], m.column_upper[2]}) e.push_back(std::log2(b));
        return e;
    };
    // (Within 2^16 of 1 the values keep their units; beyond, they come to
    // within 2^3 of those of the model's own units: the shift is one power
    // of 2 for the middle of the columns' sizes.)
    const std::vector<double> own = seen(small_lp());
    for (double f : {1e-6, 1e6, 1e10}) {
        const std::vector<double> other = seen(in_other_units(small_lp(), {f, f}, {f, f, f}, 1.0));
        for (size_t k = 0; k < own.size(); ++k) EXPECT_NEAR(other[k], own[k], 3.0) << f << " " << k;
    }
    // x + y <= 4 in units of 1e10 alone: its smallest number into [1, 2).
    EXPECT_EQ(korva::choose_units(in_other_units(small_lp(), {1e10, 1.0}, {1.0, 1.0, 1.0}, 1.0), choice).row.at(0),
              std::ldexp(1.0, -33));
    // Costs 3, 2, 1: the middle one at 1; costs 1e12, 1, 1: the largest at 2^24.
    EXPECT_EQ(korva::choose_units(small_lp(), choice).objective, 0.5);
    ModelStore far = small_lp();
    far.objective = {1e12, 1, 1};
    EXPECT_EQ(korva::choose_units(far, choice).objective, std::ldexp(1.0, 24 - std::ilogb(1e12) - 1));
}

// A size brought into [1, 2) by a power of 2, unless it lies within 2 to
// the given power of 1 (or is none).
TEST(Units, UnitSizeFactor) {
    EXPECT_EQ(korva::unit_size_factor(3e-6, 12.0), std::ldexp(1.0, 19));
    EXPECT_EQ(korva::unit_size_factor(5e6, 12.0), std::ldexp(1.0, -22));
    EXPECT_EQ(korva::unit_size_factor(100.0, 12.0), 1.0);
    EXPECT_EQ(korva::unit_size_factor(3.0, 0.0), 0.5);
    EXPECT_EQ(korva::unit_size_factor(0.0, 0.0), 1.0);
    EXPECT_EQ(korva::unit_size_factor(HUGE_VAL, 0.0), 1.0);
}

// Rows sized after the columns: a column alone in each of its rows (x >=
// 2e-10 and x <= 5e-10 as rows) takes the size they tell as bounds would,
// where its coefficient of 1 would otherwise keep it; a column that shares
// a row (z in 1e9 y + z >= 3e9) keeps its units.
TEST(Units, RowsSizedAfterScaleAColumnAloneInItsRows) {
    ModelStore s;
    s.sense = 1;
    s.objective = {0, 0, 0};
    s.column_starts = {0, 2, 3, 4};
    s.row_indices = {0, 1, 2, 2};
    s.coefficients = {1, 1, 1e9, 1};
    s.column_lower = {0, 0, 0};
    s.column_upper = {korva::kInfinity, korva::kInfinity, korva::kInfinity};
    s.row_lower = {2e-10, -korva::kInfinity, 3e9};
    s.row_upper = {korva::kInfinity, 5e-10, korva::kInfinity};
    s.row_types = {'G', 'L', 'G'};
    s.column_types = {'C', 'C', 'C'};
    korva::UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.columns_kept_within = 12.0;
    choice.rows = false;
    choice.objective = false;
    const Units kept = korva::choose_units(s, choice);
    EXPECT_EQ(kept.column.empty() ? 1.0 : kept.column.at(0), 1.0);
    choice.rows_sized_after = true;
    const Units u = korva::choose_units(s, choice);
    ASSERT_EQ(u.column.size(), 3u);
    EXPECT_LT(std::fabs(std::ilogb(u.column[0]) - std::ilogb(3e-10)), 2);
    EXPECT_EQ(u.column[2], 1.0);
}

// Columns kept in their units up to 2^24 (the integer search's choice): in
// 1e-7 x + 1e-5 y <= 10, y with values of 4e5 and a cost of 9e-8, beside x
// of 3e7 with a cost of 1e-7 (brought to unit size), keeps its units and its cost of 9e-8 lies
// below the simplex's tolerance on reduced costs; where the costs must be
// seen it is brought to its own size. With a cost of 1 it is seen as it is.
TEST(Units, ColumnsKeptUpTo2To24AreBroughtWhereTheirCostsAreUnseen) {
    ModelStore s;
    s.sense = 1;
    s.objective = {-1e-7, -9e-8};
    s.column_starts = {0, 1, 2};
    s.row_indices = {0, 0};
    s.coefficients = {1e-7, 1e-5};
    s.column_lower = {0, 0};
    s.column_upper = {3e7, 4e5};
    s.row_lower = {-korva::kInfinity};
    s.row_upper = {10};
    s.row_types = {'L'};
    s.column_types = {'C', 'C'};
    korva::UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.columns_kept_within = 16.0;
    choice.columns_kept_up_to = 24.0;
    choice.objective_by_terms = true;
    choice.objective_kept_below = 24.0;
    const Units kept = korva::choose_units(s, choice);
    ASSERT_EQ(kept.column.size(), 2u);
    EXPECT_EQ(std::ilogb(kept.column[0]), 25);
    EXPECT_EQ(kept.column[1], 1.0);
    choice.columns_by_seen_cost = true;
    const Units u = korva::choose_units(s, choice);
    ASSERT_EQ(u.column.size(), 2u);
    EXPECT_EQ(std::ilogb(u.column[0]), 25);
    EXPECT_EQ(std::ilogb(u.column[1]), 19);
    EXPECT_GT(std::fabs(s.objective[1] * u.column[1] * u.objective), 1e-3);
    s.objective[1] = -1.0;
    const Units seen = korva::choose_units(s, choice);
    EXPECT_EQ(seen.column.at(1), 1.0);
}

}  // namespace
