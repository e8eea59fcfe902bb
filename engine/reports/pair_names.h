// Arc-end names of a set with two index sets.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kernel/prxtype.h"

// The first index names of all members of s, then their second index names,
// each followed by a zero byte, and one more zero byte at the end; blanks
// and parentheses are dropped. false when memory ran out.
bool SPLIT_PAIR_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, std::string& names);
