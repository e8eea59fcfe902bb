// Stand-in until the solver driver's name loading exists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Loads the title and the row and variable names into the solver model
// (mode 1: generic names); status 0, 1 no memory, 2 a library failure
// (ERRIA1, ERRTXT set).
void LOADNAMES(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status);
