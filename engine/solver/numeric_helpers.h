// Small numeric helpers beside the solver driver and the histogram export
// of the front end's chart.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// d(row)/d(var) by a forward difference of step 2^-12 against the row's
// stored value (ROWSLKH); status 1 when the row cannot be evaluated. The
// variable's value is put back exactly in either case.
void NUMERIC_DERIVATIVE(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, double& deriv, int32_t& status);
// Copies the 8 bytes at src to dst unchanged; returns dst.
void* COPY_TWO_WORDS(void* dst, const void* src);
// out = values(i) (1-based) rounded to single precision.
void FETCH_REAL_AS_SINGLE(float& out, const double* values, int32_t i);
// Bins a data series through the solver library (model handle KSMODEL);
// returns the library's code (0 = success).
extern "C" int32_t GETHISTOGRAM(PRXTYPE* st, const int32_t* count, double* values, double* weights,
                                const double* low, const double* high, int32_t* bins, int32_t* counts,
                                double* bin_mean, double* bin_share, double* bin_cumulative,
                                double* bin_left, double* bin_right);
