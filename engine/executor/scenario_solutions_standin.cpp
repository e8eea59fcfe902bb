// Stand-in until the solver driver loads scenario solutions: no scenario can
// be read, so the statistics over scenarios fail with status 2 (a library
// information call failed). Weak: the solver driver's definition replaces it.
#include <cstring>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) void GET_SCENARIO_SOLUTIONS(WORKWORD*, PRXTYPE& st, int32_t,
                                                  int32_t& undefined, int32_t& status) {
    undefined = 3;
    SET_ERRTXT(st, "KSgetScenarioPrimalSolution");
    status = 2;
}
