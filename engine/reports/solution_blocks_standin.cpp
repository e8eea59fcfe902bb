// Stand-in until the reports and queries subsystem exists: no solution or
// ranging blocks are built yet, so there is nothing to release. Weak: the
// reports' definition replaces it.
#include "engine/reports/solution_blocks_standin.h"

__attribute__((weak)) void RESET_SOLUTION_BLOCKS(PRXTYPE&) {}
