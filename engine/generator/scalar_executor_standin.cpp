// Stand-in until the model executor is linked: a distribution function cannot
// be folded, so the row scalarizer reports a numerical failure (status 2).
// Weak: the executor's definition replaces it.
#include "engine/generator/scalar_executor_calls.h"

__attribute__((weak)) double EVAL_DISTRIBUTION(PRXTYPE&, int32_t&, double*, int32_t&, double&,
                                               int32_t& status) {
    status = 2;
    return 0.0;
}
