// Stand-ins until the solver driver exists: the solver library's error texts
// and the map from solver constraint indices to generated rows.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Writes the library's text for an error code (at most 1000 characters, NUL
// ended); 0 on success, nonzero when there is no text.
int32_t W_KSgetErrorMessage(intptr_t env, int32_t code, char* text);
// Generated-row number of a solver constraint index; -1 when no map exists.
int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD* work, PRXTYPE& st, int32_t solver_row);
