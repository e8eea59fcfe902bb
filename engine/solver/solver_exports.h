// The solver driver's routines as the desktop program and programs that load
// the engine library call them: every argument by reference, a text followed
// by its length (not used: texts end with a zero byte).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

extern "C" {
// The permutation of the loaded model's matrix into four new integer blocks
// (see GETPERM in run_end.h); the caller releases them.
void GETPERM(WORKWORD* work, PRXTYPE* st, const int32_t* method, const int32_t* requested, int32_t* block_count,
             BLOCK_HANDLE* column_order, BLOCK_HANDLE* row_order, BLOCK_HANDLE* column_position,
             BLOCK_HANDLE* row_position, int32_t* status);
// Ends a run resumed from the next-best dialog: summary, report, output operations.
void ENDRUN(WORKWORD* work, PRXTYPE* st);
// Objective values of the stored solutions 1..NKBEST; 0, or 1 when none are stored.
int32_t GETMULTIMIPOBJVALS(WORKWORD* work, PRXTYPE* st, double* values);
// The scalar variable's value in each stored solution; -1, or 0 (values left
// alone) when the name is no scalar variable.
int32_t GETMULTIMIPTRADEOFFS(WORKWORD* work, PRXTYPE* st, const char* name, const int32_t* length, double* values);
}
