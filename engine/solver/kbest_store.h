// The K-best store (the solutions a K-best run keeps, also read by the
// multi-solution queries), the solve command's copy of the parameter table,
// its optimality test and its check of the variables that generation fixed.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Stores the current solution as entry NKBEST (the caller has already added
// 1 to NKBEST). Entry 1 starts a new store with the widths of the current
// model; a later entry of a model of other widths is refused. status 0
// stored, 1 no memory to grow a block, 2 the model's widths differ from the
// store's (nothing stored).
void KBEST_STORE_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t& status);

// Makes stored solution k the current one. status 0 done, 1 no memory to size
// a solution array (the status values are already taken from entry k), 2 k is
// not in 1..NKBEST or the current model's widths differ from the store's
// (nothing changes).
void RESTOREMULTISOL(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t& status);

// True (-1) when SOLUTION_STATUS is 1, 2 or 8, or 5 for a model without an
// objective; else false (0).
int32_t IS_OPTIMAL_STATUS(PRXTYPE& st);

// Copies the 139 parameter values into a new integer and a new real block.
// Both handles 0 when there was no memory (nothing saved).
void SAVE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle);
// With both handles above 0 and SYNTAXMODE 0 puts the saved values back and
// applies them; in every case releases both blocks (handles become 0).
void RESTORE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle);

// Checks the variables generation fixed (the column-map positions after the
// explicit columns) against integrality and bounds. True (-1) when all pass;
// false (0) after message 350 or 349 for the first that fails.
int32_t CHECK_INTEGRALITY(WORKWORD* work, PRXTYPE& st);

// Objective values of the stored solutions 1..NKBEST into out; returns 0, or
// 1 when the store is empty.
int32_t GETMULTIMIPOBJVALS(WORKWORD* work, PRXTYPE& st, double* out);
// The values of the scalar variable `name` (length characters) in stored
// solutions 1..NKBEST into out; returns -1, or 0 when the name is not a
// scalar variable.
int32_t GETMULTIMIPTRADEOFFS(WORKWORD* work, PRXTYPE& st, const char* name, int32_t length, double* out);
