// The power with the guards of the POW operator, shared with the POW and
// SIGNPOWER functions of the function library.
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// L ^ R on the two top entries (L below R), exactly as the POW operator:
// pops R and leaves the result in L's entry; error frames, texts and
// undefined arithmetic (0 to a power <= 0, a negative base with a power that
// is not an integer, out of range) are handled as the operator does.
// sign_power: the result is the negative of the absolute value of the power.
// Returns the status that ends the run (0: go on).
int32_t power_of_top_two(WORKWORD* work, PRXTYPE& st, ExecFrame& f, bool sign_power);
