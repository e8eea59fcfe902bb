// Per-column information of the generated model handed to the solver model:
// the start point, the block structure of the rows and the branching
// priorities. Column j of the solver model is generated column j, whose
// model variable is COLMAPH(j + COLMAPOFF); only the first NEXPVARS columns
// have a variable.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Largest magnitude of a start value passed as an integer.
constexpr double START_POINT_INT_LIMIT = 2147483640.0;

// Passes the variables' current values as a start point in the form IPSTRT
// chooses (nothing for IPSTRT below 1, or for a model without nonlinear
// rows and integer variables). Integer forms clamp each value to
// +-2147483640 and truncate it. status 0, also after a library refusal
// (reported here as message 191); 1 when a temporary block cannot be had.
void PASS_START_POINT(WORKWORD* work, PRXTYPE& st, int32_t& status);

// Passes the rows' blocks of the model's "@BLOCKROW(" assignments (all
// columns in block 0) and sets NBLOCKS. status 0 done, 1 no memory, 2 a
// library call failed (ERRIA1 = code, ERRTXT = "KSloadBlockStructure"); the
// caller prints message 191.
void PASS_BLOCK_STRUCTURE(WORKWORD* work, PRXTYPE& st, int32_t& status);

// Passes the "@PRIORITY(" declarations, one priority per solver column (0
// for columns without one; a later declaration for a variable wins). With no
// declarations nothing is done and status is left as it was. status 0 done,
// 1 no memory, 2 a library call failed (ERRIA1 = code, ERRTXT =
// "KSloadVarPriorities"); the caller prints message 191.
void PASS_PRIORITIES(WORKWORD* work, PRXTYPE& st, int32_t& status);

// The integer a start value passes as in the integer forms: clamped to
// +-START_POINT_INT_LIMIT, then truncated towards zero.
int32_t START_VALUE_AS_INT(double value);
