// Stand-in until the solver driver exists: it keeps no K-best solutions and
// no scenario statistics yet, so there is nothing to reset. Weak: the solver
// driver's definition replaces it.
#include "engine/solver/solution_tables_standin.h"

__attribute__((weak)) void RESET_KBEST_AND_SCENARIOS(WORKWORD*, PRXTYPE&) {}
