// Whether a setting that shapes the generated model changed since the last
// generation: the regeneration test of the compiler's need tests.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The 20 parameters (numbers into the parameter table) whose values shape a
// generated model, in snapshot-slot order.
extern const int32_t GEN_PARAM_LIST[20];

// True (-1) when the custom solver-parameter list changed (bit 0 of
// PARAMFORCE) or a listed parameter's value column differs from the snapshot
// SAVE_PARAMS took; false (0) otherwise, and before any snapshot was taken.
// Reads the columns as they stand.
int32_t PARAMS_CHANGED(PRXTYPE& st);
// Refreshes the value columns and keeps the listed parameters' values.
void SAVE_PARAMS(WORKWORD* work, PRXTYPE& st);
