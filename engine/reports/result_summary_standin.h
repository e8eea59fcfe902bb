// Stand-in until the solver driver exists: the result summary of the last
// solve, which SOLU and NONZ write before a report without heading.
#pragma once

#include "engine/kernel/prxtype.h"

// The stand-in writes nothing: no solve has produced a result to summarise.
void RESULTSUMMARY(WORKWORD* work, PRXTYPE& st);
