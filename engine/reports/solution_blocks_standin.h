// The solution and ranging blocks that the reports keep after a solve.
#pragma once

#include "engine/kernel/prxtype.h"

// Releases the solution and ranging blocks and resets their counts and status.
void RESET_SOLUTION_BLOCKS(PRXTYPE& st);
