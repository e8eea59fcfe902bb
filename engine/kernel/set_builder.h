// The derived-set builder: computes the members of derived sets on demand.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Builds set s and every unbuilt set it depends on; status 0 done (also when
// s was built already), 1 failed (message printed).
void BUILD_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
// BUILD_SET for each parent of s in declaration order; the first failure gives
// status 1 with ERRIA2 = that parent.
void BUILD_PARENT_SETS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
