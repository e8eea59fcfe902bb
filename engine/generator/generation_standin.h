// Stand-in until the row generator can load a model: the generation of a
// compiled model.
#pragma once

#include <cstdint>

#include "engine/generator/params_changed.h"
#include "engine/kernel/prxtype.h"

// Generates the compiled model and loads it into the solver library; false
// (0) on failure after its message. The stand-in reports that generation is
// not available (message 152) and returns false.
int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t option_a, int32_t option_b);
