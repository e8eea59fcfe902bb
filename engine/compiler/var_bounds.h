// Variable bounds and stage counts as the declarations of a generation
// change them; the value and shape services of the matrix statements and
// data links; and the printable element names of messages.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of APPLY_VAR_BOUNDS.
constexpr int32_t BOUNDS_BEYOND_INFINITY = 1;
constexpr int32_t BOUNDS_EMPTY = 2;

// Applies (lower, upper) to variable |variable|: a pair (0, -PINF) means
// free; the current bounds are intersected (the default (0, >= PINF) is
// replaced outright); a variable not fixed has its value clamped; a free
// result is stored as (0, -PINF). status 0, 1 (a bound beyond PINF), 2
// (empty). Nothing changes on a failure.
void APPLY_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t variable, double lower, double upper,
                      int32_t& status);
inline void SET_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t variable, double lower,
                           double upper, int32_t& status) {
    APPLY_VAR_BOUNDS(work, st, variable, lower, upper, status);
}
// Current bounds of variable v with the free marker read as (-PINF, PINF).
void READ_VAR_BOUNDS(WORKWORD* work, const PRXTYPE& st, int32_t v, double& lower, double& upper);

// Makes stages 0..n exist: status 0, 1 (the per-stage array cannot grow),
// 2 (n negative, or the stochastic per-variable or per-row arrays cannot be
// had).
void SET_STAGE_COUNT(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);

// Writes values[0..c-1] into the variables of attribute a, member by member,
// with FIX_VAR_VALUE; c = min(count, members); returns c.
int32_t STORE_VAR_VALUES(WORKWORD* work, PRXTYPE& st, int32_t a, const double* values,
                         int32_t count, int32_t flag);
// Variable v (>= 1) gets the value, status code 6 and pass stamp flag.
void FIX_VAR_VALUE(WORKWORD* work, PRXTYPE& st, int32_t v, double value, int32_t flag);
// Size of index position k of set s; -1 when k is no position of s.
int32_t INDEX_SET_SIZE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t k);
// True (-1) when s has two index positions of equal size.
int32_t IS_SQUARE_MATRIX(WORKWORD* work, PRXTYPE& st, int32_t s);
// The integer seed of a real seed argument: min(|x|, INTBIG) truncated, 777
// when below 1.
int32_t RANDOM_SEED_OF(double x);
