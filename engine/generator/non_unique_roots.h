// The fixed rows that the structural analyzer solved with a root that is not
// unique, as message 66 lists them.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// count = number of such rows (NNONUNIQUE); pairs = their row and variable
// numbers, two per row (ROOTPAIRH), nullptr when there are none.
void NON_UNIQUE_ROOTS(WORKWORD* work, PRXTYPE& st, int32_t& count, const int32_t*& pairs);
