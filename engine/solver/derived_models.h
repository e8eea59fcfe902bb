// Texts and pictures of the loaded solver model that the solve command's
// modes print: the dual model, a scenario model, the deterministic equivalent, the vectorized model and the matrix picture.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Lists the dual of the loaded linear program between blank lines
// (messages 111, 272 or 191 instead); the user's model text stays current.
void GENERATE_DUAL_MODEL(WORKWORD* work, PRXTYPE& st);
// Lists scenario `scenario` (1-based) of the loaded stochastic program
// between blank lines (messages 317, 111, 314, 321 or 191 instead).
void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t scenario);
// Lists the explicit deterministic equivalent of the loaded stochastic
// program, without blank lines around (messages 317, 111, 316 or 191 instead).
void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st);
// Writes the loaded linear model as a vectorized model text to OUTUNIT; false
// (nothing written) for no model or a model that is not purely linear.
int32_t GENERATE_VECTOR_MODEL(WORKWORD* work, PRXTYPE& st);
