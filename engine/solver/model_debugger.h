// The model debugger: the rows and bounds that make a model infeasible, or
// the variables that make it unbounded, found by the solver library and
// reported as sufficient and necessary members; and the translations of the
// library's row and column indices back to model rows and variables.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Debugs the current model. flags bit 0 set (model code, the DEBUG
// statement): generates and solves the `count` submodels of list(1..count)
// and leaves the run clock alone; clear (the DEBUG command and the desktop
// program's Debug command): generates the whole model, starting the run
// clock. Leaves INTERRUPT_STATUS set after an interrupted run.
void DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list);

// The model row of library constraint solver_row (counted from 0; -1 the
// objective); -1 when the row map does not exist or the constraint has no
// model row (the dummy row).
int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD* work, PRXTYPE& st, int32_t solver_row);
// The model variable of library column solver_column (counted from 0); -1
// when the column map does not exist or the column has no model variable.
int32_t SOLVER_COLUMN_TO_MODEL_VARIABLE(WORKWORD* work, PRXTYPE& st, int32_t solver_column);
