// The solver driver's time-limit test, as the interrupt poll needs it.
//
// Stand-in until the solver driver exists: it tests the TIMLIM setting
// against the run clock exactly as the driver's own test will.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// True (-1) when the time limit (TIMLIM, seconds) is positive and the run
// clock has reached it.
int32_t TIME_LIMIT_REACHED(PRXTYPE& st);
