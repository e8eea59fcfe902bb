// Solution values as every report, export and @function reads them: tiny
// magnitudes snapped to zero and row values in one sign convention; the
// statistics of a value over the scenarios of a stochastic program; and the
// status number of the last solve.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kernel/prxtype.h"

// x = 0 when |x| <= CUTOFF.
void SNAP_TO_ZERO(const PRXTYPE& st, double& x);
// Value and reduced cost of variable j; bit 0 of snap snaps both.
void GET_VAR_SOLUTION(WORKWORD* work, const PRXTYPE& st, int32_t j, double& value,
                      double& reduced_cost, int32_t snap);
// Slack value (sign by the row's relation while a primal solution is held)
// and dual price (0 unless DUALCO > 0) of row i; bit 0 of snap snaps both.
// A dual price is per unit of its row: with the row's scale (the largest
// magnitude of its coefficients, ROW_COEFFICIENT_SCALES) it snaps when
// |dual| * scale <= CUTOFF, so that a row written in millions keeps its price.
void GET_ROW_SOLUTION(WORKWORD* work, const PRXTYPE& st, int32_t i, double& value, double& dual,
                      int32_t snap, double dual_scale = 1.0);
// The scale of each row of the generated model (index 1 .. NUMCON): the
// largest magnitude of its linear coefficients in the read-back copy of the
// loaded model; 1 for a row the copy has none of (or when there is no copy).
std::vector<double> ROW_COEFFICIENT_SCALES(WORKWORD* work, const PRXTYPE& st);
// Mean, standard deviation, minimum and maximum (results[0..3]) of variable
// (kind 1) or row (other kinds) index over the scenarios; status is the
// scenario loader's and is left alone when there are no scenarios.
void SP_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t index, int32_t snap,
                   double* results, int32_t& status);

// Loads scenario s of the solved stochastic program into the solution arrays
// (the solver driver's). Status 0 done, 1 no memory, 2 a library call
// failed, 3 a row evaluation failed.
void GET_SCENARIO_SOLUTIONS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& undefined,
                            int32_t& status);

// The status number of the last solve: 0 optimal, 1 infeasible, 2 unbounded,
// 4 feasible, 5 infeasible or unbounded, 6 local optimum, 7 locally
// infeasible, 8 cutoff, 9 numerical error, 3 anything else.
void OUTPUT_VALUE_KIND(const PRXTYPE& st, int32_t& number);
