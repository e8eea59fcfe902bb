// Stand-in until the symbolic evaluator's folds reach the @function library:
// a library fold reports that it cannot run, so the row stays undecided.
#include "engine/generator/executor_calls.h"

__attribute__((weak)) void SYMBOLIC_LIBRARY_FOLD(WORKWORD*, PRXTYPE&, int32_t, int32_t,
                                                 const double*, double& value, int32_t& status) {
    value = 0.0;
    status = 1;
}
