// The model-syntax mode: 1 = the classic solver syntax (MAX/MIN ... END),
// 0 = the modeling language.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Stores the mode in SYNTAXMODE. The first switch to solver syntax (while
// SYNTAXSEEN is 0) sets SYNTAXSEEN, TERSEO = 0 and DUALCO = 2.
void SET_SYNTAX_MODE(PRXTYPE& st, int32_t mode);
