// The units a solver sees. A solver's tolerances are absolute numbers
// (a reduced cost of 1e-7 counts as zero, a row met within 1e-7 as met), so
// a model written in millionths or in billions would be judged otherwise
// than the same model in units of one. Every solve path scales the rows,
// the columns and the objective by powers of 2 (exact in floating point:
// the scaled model has the same vertices, and the answer maps back without
// rounding) so that the numbers the solver meets are of unit size, and maps
// its answer back to the model's units here.
//
// The factors (all powers of 2):
//   the solver's row i      = the model's row i times row[i] (coefficients and bounds);
//   the model's column j    = the solver's column j times column[j];
//   the solver's objective  = the model's objective times objective.
// So a coefficient a_ij becomes row[i] * a_ij * column[j], a column bound
// l_j becomes l_j / column[j], a cost c_j becomes objective * c_j *
// column[j]; back in the model's units a value x'_j is column[j] * x'_j, an
// activity a'_i is a'_i / row[i], a row's dual y'_i is y'_i * row[i] /
// objective and a reduced cost d'_j is d'_j / (column[j] * objective).
// Bounds that mean "none" (kInfinity or CLP's COIN_DBL_MAX and beyond) stay
// as they are.
#pragma once

#include <vector>

class ClpSimplex;
class CoinPackedMatrix;

namespace korva {

struct ModelStore;
struct Solution;

struct Units {
    std::vector<double> row;
    std::vector<double> column;
    double objective = 1.0;
    // Each row's size in the model's numbers where its columns are no
    // larger than their bounds and linear rows let them be (empty: none
    // known): the largest floor a breach of the row is judged against.
    std::vector<double> row_size;
    // Whether every factor is 1 (nothing to scale).
    bool identity() const;
    // Row i's and column j's factors (1 where none is held).
    double row_factor(int i) const;
    double column_factor(int j) const;
};

// What a choice may scale.
struct UnitsChoice {
    // Columns whose entry here is not 'C' keep their units (an integer
    // column's values must stay whole); null: every column may be scaled.
    const std::vector<char>* column_types = nullptr;
    bool rows = true;       // false: every row keeps its units
    bool columns = true;    // false: no column is scaled
    // Each scalable column by the size of its own values alone: its bounds
    // and its rows' right-hand sides over its coefficients tell it, and only
    // a size beyond about 4e3 either way counts. A column written in
    // millionths or billions comes back to unit size, and a big-M
    // coefficient stays as large beside the others in its row. Rows keep
    // their units but for the choices below. False: rows and columns
    // balanced on their coefficients.
    bool columns_by_own_size = false;
    // With columns_by_own_size: each row brought to where its smallest term
    // (a coefficient times its column's size) is of unit size, so that the
    // solver's absolute tolerances are small beside every term of the row (a
    // big-M row's smallest term is its switched column's; a row written in
    // millionths comes back to units of one).
    bool rows_by_smallest_term = false;
    // With rows_by_smallest_term: rows whose smallest term lies from 2 to
    // the minus rows_kept_down_to up to 2 to rows_kept_up_to keep their
    // units (the search sees them as written). A small term weighs the
    // solver's absolute tolerance; a large one only its rounding.
    double rows_kept_down_to = 0.0;
    double rows_kept_up_to = 0.0;
    // With columns_by_own_size: columns whose own size lies within 2 to this
    // power of 1 keep their units (at least the 2^12 above).
    double columns_kept_within = 0.0;
    // With columns_by_own_size: larger columns keep their units up to 2 to
    // this power (a value of 1e5 is no harder for the solver than one of 1;
    // a value of 1e-5 lies within its tolerances); 0: columns_kept_within.
    double columns_kept_up_to = 0.0;
    // With columns_by_own_size: smaller columns keep their units down to 2
    // to the minus this power (may lie below the 2^12 above); 0:
    // columns_kept_within. A value of 1e-5 lies within a hundred times the
    // solver's absolute tolerances, and so does a term that it sizes.
    double columns_kept_down_to = 0.0;
    // With columns_kept_up_to: a column so kept is brought to its own size
    // all the same where the simplex's tolerance on reduced costs (1e-7)
    // over its range is more than 1e-5 of the objective's largest term.
    // Columns of up to 2.7E7 with costs of 9e-8 beside an objective of 5
    // were left at 0 with reduced costs of -1e-8, "optimal" (-4.907 where
    // -5.178 is).
    bool columns_by_seen_cost = false;
    // With columns_by_own_size: a column kept in its units by the rule above
    // (its coefficients would end further from 1) is brought to its own size
    // all the same where its rows hold columns brought to theirs and its
    // coefficients then lie by theirs. Rows in millionths with columns in
    // 1e10 leave coefficients of 1e4 beside values of 1e-10 on the columns
    // so kept, a whole range below the simplex's tolerances, beside others
    // of unit size (an LP ended "optimal" a twentieth of the way to its
    // optimum).
    bool columns_with_row_mates = false;
    // With columns_by_own_size, where every column in rows may be scaled:
    // the rows and the columns in them shifted together by one power of 2
    // (the matrix unchanged) where the columns' own sizes, as the column
    // scaling left them, lie beyond 2^16 from 1 in their middle. Rows in
    // millionths with columns in millions leave each coefficient as it was
    // (so each column keeps its units) and each right-hand side and value a
    // millionth of its size, below the simplex's absolute tolerances; CLP's
    // scaling, which balances the matrix alone, cannot tell them from a
    // model of such numbers.
    bool rows_with_columns = false;
    // With columns_by_own_size: a row whose numbers (coefficients in the
    // columns' units, and bounds) all lie on one side of 1, beyond 2^16
    // above it or 2^-8 below it, is brought toward 1 and no further. A row
    // of 2e9 met by a fixed column within rounding (a few units of 1e-7) is
    // then no breach of the presolve's absolute tolerance, and a row of
    // 1e-5 is not met within a hundredth of its size.
    bool rows_far_from_one = false;
    // With columns_by_own_size: the caller brings the rows to unit size
    // after the columns, so that a column alone in each of its rows is
    // scaled by its own size even where its coefficients end further from
    // 1 (X >= 2E-10 as a row); a column that shares a row keeps the rule
    // above (Y in 1E9 * X + Y >= 3E9 is no column of 3E9).
    bool rows_sized_after = false;
    // With columns_by_own_size: a row bound that the row's activity cannot
    // reach within its columns' bounds tells no column's size (1E12 * X + Y
    // >= -5 with X >= 0 says nothing of X).
    bool binding_rows_only = false;
    // With columns_by_own_size: a column bound that the model never lets
    // its column reach tells no size. A row of the column alone is a bound
    // on it (4 W <= 0 holds W at 0 whatever its upper bound of 1e11), and
    // a column whose cost pushes it down in rows that it only loosens
    // (a switch W in X - 1E14 W <= 0, "0 or from 2" up to 1E9) takes no
    // more than those rows need of it, its other terms over its
    // coefficient: taken at its bound, its term of 1e23 held its row's
    // smallest term (X's demand of 5e-4) within the solver's tolerances.
    // `sense` is the objective's (1 minimise, -1 maximise; 0 unknown: no
    // cost tells).
    bool bounds_never_reached = false;
    int sense = 0;
    bool objective = true;  // false: the objective keeps its units
    // With columns_by_own_size: the objective's largest term (a cost times
    // its column's size, where that size is below 1) brought to unit size,
    // not its largest cost, so that its optimum is not within the solver's
    // tolerances of 0.
    bool objective_by_terms = false;
    // With columns_by_own_size: columns (true here) that a condition holds
    // beside others (a member of an ordered set), so that they set the
    // objective's unit as columns in rows do; null: none.
    const std::vector<bool>* held_by_conditions = nullptr;
    // An objective whose largest term (the measure the choice takes) lies
    // from 1 up to below 2 to this power keeps its units; 0: none does.
    double objective_kept_below = 0.0;
    // The objective's factor puts its middle cost (the median over the
    // columns in rows, in the solver's units) at unit size, no cost beyond
    // 2^24, instead of its largest into [1, 2): a column brought to unit
    // size from values of 1e6 takes a cost a million times its own, and
    // with that cost at 1 the others fell below the simplex's tolerance (a
    // public test LP ended "optimal" short of its optimum). A linear
    // objective only.
    bool objective_by_middle_cost = false;
    // A quadratic objective 1/2 x'Qx (either triangle or both, by columns)
    // whose size the objective's factor takes into account; null: none.
    const CoinPackedMatrix* quadratic = nullptr;
};

// An objective written through a defining row (MIN = F; F = ...;): the
// column that holds the objective's one cost and the one equality row that
// defines it; -1 for both where the objective is not so written.
struct ObjectiveDefinition {
    int column = -1;
    int row = -1;
};

// A store's objective so written, its rows `beyond` (when given) holding
// more than their entries (a nonlinear row's code holds its other columns).
ObjectiveDefinition objective_definition(const ModelStore& s, const std::vector<bool>* beyond = nullptr);

// The choice the linear solve takes (see optimize_loaded), for every linear
// program solved on its own: columns by their own size, rows only where
// far from 1, the objective's middle cost at unit size.
UnitsChoice linear_units_choice();

// The factors for a column-ordered matrix with its bounds and linear
// objective: rows and columns balanced so that the coefficients lie about 1
// (geometric scaling in the exponents); when every column with coefficients
// may be scaled, the columns then shifted together (the matrix unchanged)
// so that the bounds and right-hand sides lie about 1 too; last the
// objective brought to a largest cost in [1, 2). Factors that would take a
// number beyond what the solvers hold give the identity.
Units choose_units(int rows, int columns, const int* starts, const int* indices, const double* values,
                   const double* objective, const double* column_lower, const double* column_upper,
                   const double* row_lower, const double* row_upper, const UnitsChoice& choice = {});
// A store's integer columns keep their units.
Units choose_units(const ModelStore& s, const UnitsChoice& choice = {});
Units choose_units(const ClpSimplex& clp, const UnitsChoice& choice = {});

// Rows only: each divided by the power of 2 that brings its largest
// coefficient into [1, 2); columns and objective keep their units.
Units rows_to_unit_size(const ClpSimplex& clp);

// The exponent (base 2) of each column's own size, as columns_by_own_size
// measures it at any size: its largest finite bound, or the middle of its
// rows' nonzero bounds over its coefficients, the smaller where both tell,
// and no smaller than the least value it takes off 0; NaN where nothing
// tells it. A column-ordered matrix.
std::vector<double> own_size_exponents(int columns, const int* starts, const int* indices, const double* values,
                                       const double* column_lower, const double* column_upper,
                                       const double* row_lower, const double* row_upper);

// The power of 2 that brings a size (a positive number) into [1, 2), or 1
// when the size lies within 2 to the power kept_within of 1 already (or is
// 0, or not finite): a model of about unit size keeps its units.
double unit_size_factor(double size, double kept_within);

// The solver's numbers from the model's, in place. A store: its matrix, row
// and column bounds, objective and objective constant, semicontinuous
// ranges and start point (no solution). A CLP model: its matrix, bounds,
// objective and, when loaded, its quadratic objective.
void scale_store(ModelStore& s, const Units& u);
void scale_clp(ClpSimplex& clp, const Units& u);
// Entries q_ij of a quadratic objective by columns: times column[i] *
// column[j] * objective.
void scale_quadratic(CoinPackedMatrix& q, const Units& u);

// The model's values from the solver's, in place (n or m entries).
void primal_to_model(const Units& u, double* x, int n);
void activity_to_model(const Units& u, double* activity, int m);
void duals_to_model(const Units& u, double* duals, int m);
void reduced_costs_to_model(const Units& u, double* reduced_costs, int n);
double objective_to_model(const Units& u, double value);
// The solver's values from the model's (a start point), in place.
void primal_to_solver(const Units& u, double* x, int n);
// All four of a CLP model's solution arrays.
void clp_solution_to_model(const Units& u, ClpSimplex& clp);
// A store's solution, as a solve of the store scaled by u left it: values,
// activities, duals, reduced costs, objectives and bounds, and ranges.
void solution_to_model(const Units& u, Solution& sol);

// A column in no row, set, or semicontinuous condition takes the bound its
// cost prefers (a whole one for an integer column) where that bound is
// finite: its cost decides nothing else, and a cost that the objective's
// unit leaves below the solver's tolerance (2 beside 1e12) left it at
// either. Not for a next-best solution (excluded assignments). Returns the
// change of the objective.
double settle_columns_in_no_row(const ModelStore& s, std::vector<double>& x);

}  // namespace korva
