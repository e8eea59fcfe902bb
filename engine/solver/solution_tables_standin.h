// Solver-driver tables that a new compilation empties: the stored K-best
// solutions and the scenario statistics of stochastic models.
#pragma once

#include "engine/kernel/prxtype.h"

// K-best count 0; scenario count -INTBIG and scenario statistics -1.
void RESET_KBEST_AND_SCENARIOS(WORKWORD* work, PRXTYPE& st);
