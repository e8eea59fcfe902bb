// The solver library's model object (KSMODEL) and the small routines around
// it that every path to a solve shares: a fresh model object, the names of
// the loaded model, the sensitivity ranges of a solved model, and the report
// of the first failing call of a run of parameter calls.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Deletes the current model object and makes an empty one in the
// environment (creating the environment first when there is none). 0 done;
// 1 the library failed to create the model (KSMODEL then 0); 2 the log
// function could not be registered; 3 the old model could not be deleted
// (ERRIA1 = code, KSMODEL kept).
int32_t RECREATE_SOLVER_MODEL(PRXTYPE& st);

// Gives the loaded model its title and the names of its variables,
// objective and constraints; mode 1 gives generic names (C0001, R0001,
// ROBJ). status 0; 1 no work-array memory; 2 a library call failed (ERRIA1,
// ERRTXT set).
void LOADNAMES(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status);

// Fetches the objective and right-hand-side ranges of the solved model into
// OBJRNGINCH/OBJRNGDECH (per column) and RHSRNGINCH/RHSRNGDECH (element
// i + 1 for constraint i). status 0 done (a negative library code passes
// through); 1 no memory; 3 a library call failed (ERRIA1, ERRTXT set). A
// model with quadratic terms has no ranges: the four blocks are released,
// so that the readers see "not available".
void GET_RANGING_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status);

// Reports a positive code as message 191 (routine name from ERRTXT) unless
// one was reported already in this run of calls (reported true, -1);
// reported becomes true after a report.
void REPORT_SOLVER_ERROR(PRXTYPE& st, int32_t code, int32_t& reported);

