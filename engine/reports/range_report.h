// Sensitivity ranging of a solved linear model: the range report of the
// RANGE command and the test that the solution in memory is an optimum of
// the current model text. The range values themselves: executor/range_values.h.
#pragma once

#include <cstdint>

#include "engine/executor/range_values.h"
#include "engine/kernel/prxtype.h"

// Writes the range report to OUTUNIT (messages 237, 239 or 88 instead when
// it cannot be made).
void RANGES_REPORT(WORKWORD* work, PRXTYPE& st);
// One data line: object > 0 a model variable, < 0 the negated model row;
// values: current, increase, decrease; nonlinear odd: "NONLINEAR" as current.
void FORMAT_RANGE_LINE(WORKWORD* work, PRXTYPE& st, int32_t name_width, int32_t object, const double values[3],
                       int32_t nonlinear);
// result true (-1) when a primal solution is held, the status is an optimum
// (1, 8, 10, or 5 without objective) and the model text is unchanged since
// the solve; else false (0).
void TSTOPT(WORKWORD* work, PRXTYPE& st, int32_t& result);
