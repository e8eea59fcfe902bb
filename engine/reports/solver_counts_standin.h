// Stand-ins until the solver driver exists: the counts of the model loaded
// in the solver library and the components that linearization added.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of the two readers below.
constexpr int32_t SOLVER_COUNTS_DONE = 0;
constexpr int32_t SOLVER_COUNTS_NOT_AVAILABLE = 1;

// counts: variables, nonlinear variables, integer variables, constraints,
// nonlinear constraints, POSD constraints, nonzeros, nonlinear nonzeros.
// The stand-in sets them to 0 and answers not available.
int32_t GET_SOLVER_MODEL_COUNTS(WORKWORD* work, PRXTYPE& st, int32_t counts[8]);
// Constraints, variables and integers that linearization added. The
// stand-in sets them to 0 and answers not available.
int32_t LINEARIZATION_COUNTS(WORKWORD* work, PRXTYPE& st, int32_t& constraints, int32_t& variables,
                             int32_t& integers);
