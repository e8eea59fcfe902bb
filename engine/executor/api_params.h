// The solver driver's list of custom solver-library parameters (@APISET).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Empties the list and marks it changed.
void CLEAR_API_PARAMS(PRXTYPE& st);
// Adds (id, type, value), or replaces the entry with that id; type 0 integer,
// 1 double. status 1 when the list cannot grow.
void SET_API_PARAM_ENTRY(WORKWORD* work, PRXTYPE& st, int32_t id, int32_t type, double value,
                         int32_t& status);
