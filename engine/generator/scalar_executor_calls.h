// The model executor's distribution routine that the row scalarizers call to
// fold a distribution function whose arguments are all known. Until the
// executor is linked a weak stand-in in scalar_executor_standin.cpp refuses.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The value of a distribution function through the solver library's sampling
// object: distribution code (701.. discrete, 801.. continuous), up to three
// parameters, function kind (1 density, 2 cumulative, 3 inverse) and the
// point or probability. Status 0 done, 1 the object cannot be created, 2 a
// parameter or the evaluation is refused.
double EVAL_DISTRIBUTION(PRXTYPE& st, int32_t& code, double* params, int32_t& kind, double& point,
                         int32_t& status);
