// The reset of the solution status and the solver parameter file's name.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/solverlib/wrappers.h"  // W_KSdateSetBaseDate for the kernel's callers

// Resets the solution-status fields (objective and bounds to -PINF).
void RESET_SOLUTION_STATUS(PRXTYPE& st);
// With an empty name clears the solver parameter file; otherwise records it.
void SET_SOLVER_PARAM_FILE(PRXTYPE& st, const char* name, int32_t length);
