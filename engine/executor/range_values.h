// The sensitivity ranges of a solved linear model as @RANGEU, @RANGED, the
// range report and the data links read them.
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

// Current value, allowable increase and decrease of a variable's objective
// coefficient or a row's right-hand side; snap sets magnitudes not above
// CUTOFF to 0. Returns one of the RANGE_ results above.
int32_t GET_VAR_RANGE(WORKWORD* work, PRXTYPE& st, int32_t variable, int32_t snap, double& current,
                      double& increase, double& decrease);
int32_t GET_ROW_RANGE(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t snap, double& current, double& increase,
                      double& decrease);
