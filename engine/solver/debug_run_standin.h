// Stand-in until the solver driver's debugger exists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Solves the model and, for an infeasible or unbounded one, writes the
// debugging report; flags 0 restarts the run clock. The stand-in says that
// debugging is not available (message 152) and returns false.
int32_t DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list);
