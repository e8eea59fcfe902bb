// Stand-ins until the row generator exists: the generation of a compiled
// model and the settings test that decides whether to generate again.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Generates the compiled model and loads it into the solver library; false
// (0) on failure after its message. The stand-in reports that generation is
// not available (message 152) and returns false.
int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t option_a, int32_t option_b);
// True (-1) when a setting that shapes the generated model changed since
// SAVE_PARAMS. The stand-in compares no settings (no generated model can
// depend on them yet) and answers only the force flag PARAMFORCE.
int32_t PARAMS_CHANGED(PRXTYPE& st);
// Keeps the generation settings now in force. The stand-in keeps nothing.
void SAVE_PARAMS(WORKWORD* work, PRXTYPE& st);
// Moves the vector variables' arrays behind the scalar ones. The stand-in
// does nothing: without generation the arrays are never slid.
void SLIDE_VECTORS(WORKWORD* work, PRXTYPE& st);
