// The coefficient-extremes scan of a generated model, with its scaling
// warning: generation runs it on every model, the statistics report too.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The smallest and largest nonzero magnitude among right-hand sides and
// coefficients, with their model rows and columns (column 0: a right-hand
// side; -1: nothing found). warn: give the scaling warning 205.
void FIND_COEF_EXTREMES(WORKWORD* work, PRXTYPE& st, const double* values, const int32_t* begins,
                        const int32_t* rows, const double* rhs, int32_t warn, double& largest, int32_t& largest_row,
                        int32_t& largest_col, double& smallest, int32_t& smallest_row, int32_t& smallest_col);
