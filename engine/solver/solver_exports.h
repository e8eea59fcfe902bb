// The solver driver's routines as the desktop program and programs that load
// the engine library call them: every argument by reference, a text followed
// by its length (not used: texts end with a zero byte).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

extern "C" {
// The permutation of the loaded model's matrix into four new integer blocks
// (see GETPERM in engine/generator/loaded_model.h); the caller releases them.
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
// Runs solver mode *mode on the whole model (*count 0) or on the submodels
// list(1..*count); *option is the matrix picture's number or a scenario,
// name an export file name; bit 0 of *flags starts the run clock (see
// SOLVER in solve_command.h). Returns true (-1) or false (0).
int32_t SOLVER(WORKWORD* work, PRXTYPE* st, const int32_t* mode, const int32_t* count, const int32_t* list,
               const int32_t* outline_request, const int32_t* option, const char* name, int32_t name_len,
               const int32_t* flags);
// Makes stored solution *k the current solution; *status 0 done, 1 no
// memory, 2 no such solution.
void RESTOREMULTISOL(WORKWORD* work, PRXTYPE* st, const int32_t* k, int32_t* status);
// Writes the summary of the current solution status.
void RESULTSUMMARY(WORKWORD* work, PRXTYPE* st);
// Deletes the solver library's model and environment of the state record
// (before the caller frees it); 1 when an environment was deleted.
int32_t DELETEKORVA(PRXTYPE* st);
// Gives the loaded model its names (*mode 1: generic names); *status 0, 1 no
// memory, 2 a library call failed.
void LOADNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* mode, int32_t* status);
}
