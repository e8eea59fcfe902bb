// Stand-in until the stochastic reports exist: the solution report body of a
// stochastic model.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The stand-in writes no report and gives message 152 (not supported).
void SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                     const char* pattern, int32_t pattern_len, int32_t messages, int32_t fixed_only);
