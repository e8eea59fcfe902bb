// Sensitivity ranging of a solved linear model: the range report of the
// RANGE command, the range values that @RANGEU and @RANGED read, and the
// test that the solution in memory is an optimum of the current model text.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Changes of this size or more are unlimited.
constexpr double RANGE_UNLIMITED = 1e30;

// Results of GET_VAR_RANGE and GET_ROW_RANGE.
constexpr int32_t RANGE_LINEAR = 0;         // current, increase and decrease set
constexpr int32_t RANGE_NONLINEAR = 1;      // current 0, increase and decrease set
constexpr int32_t RANGE_NOT_GENERATED = 2;  // increase and decrease 1e30, current as it was
constexpr int32_t RANGE_NOT_AVAILABLE = 3;  // no ranging data: nothing set

// True when all four ranging blocks and the read-back arrays they pair with exist.
bool RANGING_DATA_AVAILABLE(const PRXTYPE& st);

// Writes the range report to OUTUNIT (messages 237, 239 or 88 instead when
// it cannot be made).
void RANGES_REPORT(WORKWORD* work, PRXTYPE& st);
// One data line: object > 0 a model variable, < 0 the negated model row;
// values: current, increase, decrease; nonlinear odd: "NONLINEAR" as current.
void FORMAT_RANGE_LINE(WORKWORD* work, PRXTYPE& st, int32_t name_width, int32_t object, const double values[3],
                       int32_t nonlinear);
// Current value, allowable increase and decrease of a variable's objective
// coefficient or a row's right-hand side; snap sets magnitudes not above
// CUTOFF to 0. Returns one of the RANGE_ results above.
int32_t GET_VAR_RANGE(WORKWORD* work, PRXTYPE& st, int32_t variable, int32_t snap, double& current,
                      double& increase, double& decrease);
int32_t GET_ROW_RANGE(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t snap, double& current, double& increase,
                      double& decrease);
// result true (-1) when a primal solution is held, the status is an optimum
// (1, 8, 10, or 5 without objective) and the model text is unchanged since
// the solve; else false (0).
void TSTOPT(WORKWORD* work, PRXTYPE& st, int32_t& result);
