// Set changes of CALC sections and procedures that other code may call too.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of EMPTY_SET.
constexpr int32_t EMPTY_SET_FAILED = 1;        // a block operation or the member hash failed
constexpr int32_t EMPTY_SET_NOT_DERIVED = 3;   // not a set number, or a primitive set
constexpr int32_t EMPTY_SET_TOO_MANY = 4;      // more than 256 sets to empty

// Empties derived set s (built and empty afterwards) and marks every set
// that depends on it, directly or not, unbuilt; their variables are given
// back and the variable arrays repacked. The per-set condition-code ranges
// are left as they are.
void EMPTY_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
