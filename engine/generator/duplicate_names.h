// The warning that set member names of the data are also names of model
// objects (sets, attributes, variables, submodels ...).
#pragma once

#include "engine/kernel/prxtype.h"

// Prints message 146 once with the first three clashing members (ERRIA1 to
// ERRIA3, 0 in unfilled slots); nothing when there is no clash. Never stops
// the generation.
void DUPLICATE_NAME_CHECK(WORKWORD* work, PRXTYPE& st);
