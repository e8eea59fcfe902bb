// Checks of a stochastic or chance-constrained model's declared structure,
// made before the stochastic data goes to the solver library.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Status 0 when every check passes (and for a model that is not
// stochastic); else the number of the first failed check, whose message has
// been written.
void CHECK_SP_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& status);
