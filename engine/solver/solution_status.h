// Solver-driver services the kernel needs before the solver driver exists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Resets the solution-status fields (objective and bounds to -PINF).
void RESET_SOLUTION_STATUS(PRXTYPE& st);
// With an empty name clears the solver parameter file; otherwise records it.
void SET_SOLVER_PARAM_FILE(PRXTYPE& st, const char* name, int32_t length);
// Base date of the date functions.
void W_KSdateSetBaseDate(int32_t year, int32_t month, int32_t day);
