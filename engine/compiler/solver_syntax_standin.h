// Stand-in until the compiler of the classic solver syntax (MAX/MIN ... ST
// ... END) exists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Compiles one row of a model in the classic solver syntax; status as for
// COMPILE_STATEMENTS. The stand-in compiles nothing and fails with the
// not-supported status (message 152).
void SOLVER_SYNTAX_COMPILE(WORKWORD* work, PRXTYPE& st, int32_t& istate, int32_t& detail,
                           int32_t& status);
