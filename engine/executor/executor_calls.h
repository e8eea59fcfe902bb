// The model executor's routines that the row generator calls.
#pragma once

#include <cstdint>

#include "engine/compiler/var_bounds.h"
#include "engine/executor/xecutes.h"
#include "engine/kernel/prxtype.h"

// Folds one @function of the symbolic row evaluator through the @function
// library: n known arguments args(1..n) of opcode op give value. status 0
// folded, 1 the routine cannot run (the evaluation ends undecided), 2 the
// arguments lie outside the function's domain (the result is invalid).
void SYMBOLIC_LIBRARY_FOLD(WORKWORD* work, PRXTYPE& st, int32_t op, int32_t n, const double* args,
                           double& value, int32_t& status);
