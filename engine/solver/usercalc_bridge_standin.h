// Stand-in until the solver callbacks exist: the @USER bridge that the
// generation driver registers with the solver library (KSsetUsercalc).
#pragma once

#include "platform/korva/korva.h"

// The library calls it with a model's user-function arguments; it stores the
// value in *result and returns 0, or returns a nonzero code when it could not
// evaluate. user_data is the engine state record.
int USERCALC_BRIDGE(pKSmodel model, int argument_count, double* arguments, void* user_data, double* result);
