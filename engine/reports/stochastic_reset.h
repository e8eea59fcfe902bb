// Emptying the stochastic tables when the generated model is released.
#pragma once

#include "engine/kernel/prxtype.h"

// Returns the stochastic tables to those of a model without stochastic
// declarations (no stages, scenarios, distributions, random variables,
// correlations or stage arrays), drops the scenario statistics and the
// results of the last stochastic solve, and sets the counts of the
// deterministic equivalent to 0. Calling it twice equals calling it once.
void RESET_SOLUTION_BLOCKS(PRXTYPE& st);
