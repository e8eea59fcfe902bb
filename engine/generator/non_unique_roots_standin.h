// Stand-in until the row generator exists: the fixed rows with non-unique
// roots that message 66 lists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// count = number of such rows (NUROOTS); pairs = their row and variable
// numbers, two per row (NUROOTH), nullptr when count is 0.
void NON_UNIQUE_ROOTS(WORKWORD* work, PRXTYPE& st, int32_t& count, const int32_t*& pairs);
