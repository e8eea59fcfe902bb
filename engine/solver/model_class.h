// The optimizer call for the model's class, the refinement of the class from
// the library's model type after a quadratic or conic solve, and the return
// of a saved parameter table.
#pragma once

#include <cstdint>

#include "engine/generator/model_loader.h"  // the model classes (MODCLASS, SB_CLASS)
#include "engine/kernel/prxtype.h"

// array(1..n) = value; nothing when n < 1.
void FILL_REAL_ARRAY(double* array, int32_t n, double value);
// Refines MODCLASS and SB_CLASS from the library's model type of KSMODEL
// when the model has quadratic nonzeros; sets POSDFLAG for the POSD types.
// Returns 0 or the failing library code (ERRTXT names the call).
int32_t MAP_MODEL_TYPE(PRXTYPE& st);
// True (-1) when every variable of KSMODEL is of integer type. A failing
// library call gives false, its code in `code` and its name in ERRTXT.
int32_t ALL_VARIABLES_INTEGER(PRXTYPE& st, int32_t& code);
// Runs the library's optimizer for the model class on `model` with the
// library's `method` code; status = the library's solution status (12 when
// none). Returns the library code, after INTERRUPT_FROM_SOLVER_CODE has
// recorded any interrupt it means. Called by the solve run and by each
// thread of the concurrent race with its own model copy.
int32_t RUN_SOLVER_BY_CLASS(PRXTYPE& st, int32_t& method, intptr_t& model, int32_t& status);
// The status item of the solver route on `model`; 12 and the code on failure.
int32_t READ_LIBRARY_STATUS(PRXTYPE& st, intptr_t& model, int32_t& status);
// Puts saved parameter values (two blocks of 139 entries) back into the
// parameter table and applies them, unless the model is in the solver
// library's syntax; releases both blocks in every case.
void RESTORE_PARAMETER_TABLE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& int_handle, BLOCK_HANDLE& real_handle);
