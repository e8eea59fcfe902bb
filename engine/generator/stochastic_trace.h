// Trace listings of a stochastic program, written at trace level 1 or more.
#pragma once

#include "engine/kernel/prxtype.h"

// The stage of every variable and constraint (nothing for a model that is
// not stochastic).
void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st);

// The stages, distributions, random variables with their live
// distributions, correlations and chance-constraint sets of the program.
void SP_DATA_REPORT(WORKWORD* work, PRXTYPE& st);
