// Weak: the solver driver's definitions replace them.
#include "engine/reports/solver_counts_standin.h"

// Fills the caller's outputs with 0 and answers SOLVER_COUNTS_NOT_AVAILABLE, so a caller must test
// the status before it takes a 0 for a real count.
__attribute__((weak)) int32_t GET_SOLVER_MODEL_COUNTS(WORKWORD*, PRXTYPE&, int32_t counts[8]) {
    for (int32_t i = 0; i < 8; ++i) counts[i] = 0;
    return SOLVER_COUNTS_NOT_AVAILABLE;
}

__attribute__((weak)) int32_t LINEARIZATION_COUNTS(WORKWORD*, PRXTYPE&, int32_t& constraints, int32_t& variables,
                                                   int32_t& integers) {
    constraints = variables = integers = 0;
    return SOLVER_COUNTS_NOT_AVAILABLE;
}
