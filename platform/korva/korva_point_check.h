// The check of a nonlinear solver's answer in the model's own numbers, before
// it is reported optimal: a solver's own measures are taken on its scaled
// and relaxed copy of the model and have been seen to pass points far from
// the optimum of a badly scaled model (a row's slack of 6.6e13 at a positive
// multiplier) and points of a model that has no optimum at all.
#pragma once

#include <vector>

#include "korva_model_store.h"

namespace korva {

struct InstructionModel;
struct EvalContext;
struct Units;

// Tolerances of the check, each relative to the magnitude of the numbers it
// compares: of a row (its bound or terms) or column bound (at least 1); of
// the terms a reduced cost sums; of the objective, for the product of a
// multiplier and a slack (the nonlinear solver's own complementarity
// tolerance at unit scale).
constexpr double kPointFeasibility = 1e-6;
constexpr double kPointStationarity = 1e-6;
constexpr double kPointComplementarity = 1e-4;
// The share of a sum's terms its rounding may leave (a few thousand units
// in the last place).
constexpr double kRoundingShare = 1e-12;
// A row's violation within this share of the size of its terms at the point
// is the solver's own doing: Ipopt relaxes each column bound by 1e-8 of its
// magnitude and moves its answer back onto the bound, so that a row through
// that column is broken by as much (Y - 2 * X <= 1 by 2e-4 at X = 1E4).
constexpr double kTermFeasibility = 1e-8;
// The share of a row's room the rounding of its constants may take before
// the row is past what the arithmetic holds (row_past_arithmetic).
constexpr double kArithmeticShare = 1e-3;

struct PointCheck {
    // Every row and column bound is met within kPointFeasibility times the
    // bound's magnitude.
    bool feasible = false;
    // Every row's multiplier has the sign of the side its row is held at
    // and vanishes where the row is slack: a multiplier of a row away from
    // its side (beyond kPointFeasibility of the row's size), or of the
    // other sign, is taken as 0 throughout, so that the reduced costs
    // below decide.
    bool rows_complementary = false;
    // Every column's reduced cost (the objective's gradient less the rows'
    // share) is 0 within kPointStationarity of the terms it sums, or leans on
    // a bound the column sits at (the same product as for a row).
    bool columns_optimal = false;
    // Every column strictly between its bounds has a reduced cost that,
    // times the column's magnitude, is within kPointComplementarity of the
    // objective's magnitude: stationary at the column's own scale, which a
    // solver's absolute tolerance does not see for a column of 1E8 nor for
    // an objective in millionths.
    bool stationary_at_scale = false;
};

// The units of a nonlinear model (korva_units.h), in which its solvers see
// it and its answers are judged: each column by its own size (its bounds
// and linear rows), then each row and the objective by their slopes in
// those column units. Columns whose own size lies within 2^12 of 1 keep
// their units, and so does one whose coefficients its own size would take
// further from 1; with every_column (the global search, which takes each
// row in these units too) every column is measured by its own size, one
// that only rows of 0 hold by their other columns.
Units nlp_units(const ModelStore& s, const EvalContext& context, bool every_column = false);

// Sizes below 2 to minus this power (about 0.016) are small: a column held
// between such bounds is measured by them, and such a row is given to the
// nonlinear solver at unit size. Its hair of 1e-8 on a bound or a row's
// limit of 0 is 1e-5 of a column of 1e-3, and the rows through it are
// broken by as much of their size (X1 >= 4 * X5 with X1 <= 0 and X5 >= 0
// met at X1 = -4e-8, an objective 8e-5 better).
constexpr double kNlpSmallExponent = 6.0;
// Sizes beyond 2 to this power of 1 (about 4e3) either way are brought to
// unit size before Ipopt sees them; a model nearer unit size keeps its units.
constexpr double kNlpUnitsKeptWithin = 12.0;

// The units a point of a nonlinear model is judged feasible in by every
// search over it (relative_violation within kPointFeasibility): those of
// nlp_units, none above 1. Each row and column beside its own numbers where
// they are small (a row in millionths broken by a tenth of its size is
// broken, which a floor of 1 passed), never more loosely than against a
// floor of 1 (a big-M row X1 <= 1E12 * Y1, of unit 1E12, broken by 5e-4).
Units feasibility_units(const ModelStore& s, const EvalContext& context);

// Checks the point x of a model loaded as instruction code with the
// multipliers of its rows as the nonlinear solvers take them: those of the
// minimised objective (a maximised one negated), positive for a row held at
// its upper side, negative at its lower side.
// With units (korva_units.h), a row's or column's violation is judged
// against its unit where the check would take 1 (relative_violation).
PointCheck check_point(const ModelStore& s, const InstructionModel& im, const EvalContext& context,
                       const std::vector<double>& x, const std::vector<double>& multipliers,
                       const Units* units = nullptr);

// The largest magnitude each column can take within its bounds and the
// linear rows (a few passes of bound propagation); HUGE_VAL where they
// leave it unbounded.
std::vector<double> implied_magnitudes(const ModelStore& s, const InstructionModel& im);

// The size of the side a row's terms must meet: its bound, or, where the
// row's own constant cancels most of that bound, the bound as written
// (( X - 3) ^ 2 + ( Y - 1E7) ^ 2 <= 1E-6 stands in the store with a side of
// -1E14, whose size tells nothing of its room of 1E-6).
double side_size(const InstructionModel& im, int row, double bound);

// The first row whose side is such a cancellation and whose room at x (its
// side as written, or its terms there) lies within the rounding of its
// constants (kArithmeticShare of that room): no solver nor check can tell
// whether x meets it. -1 where every row can be judged. Without a point (x
// empty), by the rooms as written alone.
int row_past_arithmetic(const ModelStore& s, const std::vector<double>& x, const EvalContext* context);

// The largest violation of a row or column bound at x with the rows'
// activities, measured against kPointFeasibility: a column's divided by its
// bound's magnitude (at least 1); a row's likewise, or, where larger, by the
// size of the row's own terms at x (Expression::term_size) as a share
// (kTermFeasibility unless given) of that size: a row that cancels terms of
// 4E10 to meet its right-hand side of 1 is met to no better than the
// solver's tolerances on those terms. At its own scale (own_scale), a row
// whose terms are known is weighed by its bound and terms alone, without
// the floor of 1. The context evaluates the user function (without it,
// rows that call it are weighed by their bounds alone). With units, the
// floor of a row or column is its own unit instead of 1 (the size a model
// in other units gives it: 1E-6 for a row 1E-6 * X >= 2E-6, 2E-10 for a
// column X >= 2E-10), so that a breach weighs the same in any units.
double relative_violation(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& activity,
                          const EvalContext* context = nullptr, double term_share = kTermFeasibility,
                          bool own_scale = false, const Units* units = nullptr);

// How far each column of base may lie from a point that meets every row
// exactly: a row the base breaks is met by moving one of its columns by the
// excess over that column's slope in the row. All 0 where the base meets
// every row.
std::vector<double> base_error(const ModelStore& s, const EvalContext& context, const std::vector<double>& base);

// How much of the objective's value at x the error of a base (base_error)
// could account for: its slopes at x times each column's error.
double objective_error(const ModelStore& s, const EvalContext& context, const std::vector<double>& x,
                       const std::vector<double>& error);

// How closely the objective at x is known: its columns moved within the
// rounding of the rows that hold them (the tightest row deciding), at its
// slopes there. An objective of 1e-90 at its optimum of 0 whose columns
// rows of 262144 hold is known no closer than a few 1e-10.
double objective_rounding(const ModelStore& s, const EvalContext& context, const std::vector<double>& x);

}  // namespace korva
