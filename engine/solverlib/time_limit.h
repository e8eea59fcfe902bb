// The run-time limit test of the solver driver and the executor's interrupt poll.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// True (-1) when the time limit (TIMLIM, seconds) is positive and the run
// clock, in whole seconds, has reached it.
int32_t TIME_LIMIT_REACHED(PRXTYPE& st);
