// The derived-set builder: computes the members of derived sets on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kernel/prxtype.h"

// Builds set s and every unbuilt set it depends on; status 0 done (also when
// s was built already), 1 failed (message printed).
void BUILD_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
// BUILD_SET for each parent of s in declaration order; the first failure gives
// status 1 with ERRIA2 = that parent.
void BUILD_PARENT_SETS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
// Makes room in one step for the variables that building the given sets will
// lay out (with the unbuilt sets they depend on), as far as their member
// counts are known before building: members given, or all combinations of
// such parents when no condition selects. Sets of unknown size grow the
// arrays as they are built.
void RESERVE_SET_VARIABLES(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& sets);
