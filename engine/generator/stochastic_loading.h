// Loading the stochastic structure of a generated model into the solver
// model after its rows (stages, random parameters, distributions,
// correlations, chance-constrained sets, sample sizes).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// LTRUE when the model is deterministic or its structure is loaded; LFALSE
// after the message of the first failure.
int32_t LOAD_STOCHASTIC_MODEL(WORKWORD* work, PRXTYPE& st);
