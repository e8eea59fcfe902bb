// The 0-1 reformulation of semicontinuous columns, all-different sets,
// ordered and cardinality sets and excluded integer assignments: extra
// binary columns after the model's own and extra linear rows after its own.
// The linear integer path (load_mip_solver) and the nonlinear one (Bonmin)
// both load it.
#pragma once

#include <utility>
#include <vector>

#include "korva_model_store.h"

namespace korva {

// A set that the integer search branches on as an object of its own (a
// special ordered set of type 1 or 2 over columns that cannot be negative),
// where rows cannot state it exactly for want of a finite bound.
struct BranchingSet {
    std::vector<int> columns;
    int type;  // 1 or 2
};

struct BinaryExtension {
    int binaries = 0;  // extra 0-1 columns, numbered from the model's column count
    // Column bounds the reformulation sets on the model's own columns
    // (a semicontinuous column ranges over min(0, l) .. max(0, u)).
    std::vector<std::pair<int, std::pair<double, double>>> bounds;
    struct Row {
        std::vector<int> columns;  // model columns and extra ones
        std::vector<double> values;
        double lower, upper;
    };
    std::vector<Row> rows;
    // Model columns whose integrality the binaries carry (all-different
    // members): continuous for the solver, so that it branches on the binaries.
    std::vector<int> implied_integers;
    // Model columns the reformulation makes 0-1 (the members of type '3' sets).
    std::vector<int> integers;
    // Sets left to the search's branching (see BranchingSet).
    std::vector<BranchingSet> branching;
    // Some ordered or cardinality set is stated by 0-1 indicators, which the
    // search must take at a tight integrality tolerance.
    bool set_indicators = false;
    int nonzeros() const {
        int count = 0;
        for (const auto& r : rows) count += static_cast<int>(r.columns.size());
        return count;
    }
    bool empty() const {
        return binaries == 0 && rows.empty() && bounds.empty() && integers.empty() && branching.empty();
    }
};

// With `sos2_branching` the search branches on sets of type 2 as well as of
// type 1 (see BranchingSet). KSERR_NOT_AVAILABLE when a condition cannot be
// stated: a member of an ordered or cardinality set that may be negative
// and has no finite bound, a general integer column without a range while
// assignments are excluded, or an empty all-different range.
int build_binary_extension(const ModelStore& s, bool sos2_branching, BinaryExtension& out);

// Bounds on each column that the linear rows imply, given the column
// bounds: a few rounds of activity-bound propagation, each bound widened a
// little so that rounding never cuts off a feasible point.
void implied_bounds(const ModelStore& s, std::vector<double>& lower, std::vector<double>& upper);
// The same propagation over linear rows given as (column, coefficient) lists
// with their bounds, tightening lower and upper in place.
void tighten_by_rows(const std::vector<std::vector<std::pair<int, double>>>& rows,
                     const std::vector<double>& row_lower, const std::vector<double>& row_upper,
                     std::vector<double>& lower, std::vector<double>& upper);

// The whole range of each integer column (bounds the rows imply included),
// or false when a general integer column has none: its assignments cannot be
// cut off one by one.
bool integer_ranges(const ModelStore& s, std::vector<double>& lower, std::vector<double>& upper);

// How far x is from the conditions themselves: a semicontinuous column at 0
// or within its bounds, the members of an all-different set whole, within
// their range and pairwise different (a clash counts 1), the members of an
// ordered or cardinality set that would have to be 0, and an excluded
// assignment taken again (counts 1).
double extension_violation(const ModelStore& s, const std::vector<double>& x);

// The integrality tolerance an integer search over the model and its
// reformulation needs so that no row can be off by more than
// kHiddenRowViolation while its integer columns count as whole: an integer
// column at t from a whole number moves a row by its coefficient times t,
// and through a column it switches (x - u z <= 0) by u times x's largest
// coefficient. A big-M row (x - 1e8 z <= 0) at the usual tolerance of 1e-6
// lets x be 100 with z counted as 0. `tolerance` when that is tight enough
// already (coefficients up to 100 at 1e-6), never below
// kTightestIntegerTolerance.
constexpr double kHiddenRowViolation = 1e-4;
constexpr double kTightestIntegerTolerance = 1e-15;
// With `row_factors` (per row; empty: 1) the coefficients are taken as a
// search that scales its rows by them sees them.
double integer_tolerance_for_coefficients(const ModelStore& s, const BinaryExtension& extension, double tolerance,
                                          const std::vector<double>& row_factors = {});

}  // namespace korva
