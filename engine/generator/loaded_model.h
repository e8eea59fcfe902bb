// The model loaded into the solver library: the permutation of its matrix,
// and its size and class in the status window.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Allocates the four integer blocks (columns: SMCOLS entries, rows: SMROWS
// entries) and has the library fill them with a 0-based permutation: method
// 1 lower-triangular-first, other methods a block structure of `requested`
// blocks (block_count = blocks found less one). status 0; 1 no memory; 2 a
// library call failed (ERRIA1, ERRTXT); 3 no block structure found. The
// caller releases the blocks.
void GETPERM(WORKWORD* work, PRXTYPE& st, int32_t method, int32_t requested, int32_t& block_count,
             BLOCK_HANDLE& column_order, BLOCK_HANDLE& row_order, BLOCK_HANDLE& column_position,
             BLOCK_HANDLE& row_position, int32_t& status);

// Posts the variable, constraint, nonzero, integer and nonlinear counts and
// the class of the model in KSMODEL to the status window. status 0, or 1
// after a failed library call (ERRIA1, ERRTXT).
void POST_MODEL_COUNTS(PRXTYPE& st, int32_t& status);
