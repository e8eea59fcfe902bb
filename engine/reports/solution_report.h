// The solution report: the values of the variables and the slack and dual
// price of each row after a solve, optionally narrowed to the names that a
// pattern selects and headed by a caller's text. SOLU and NONZ, the solver
// driver after a solve, the executor's @SOLU and the desktop program's
// solution commands all call OUTSOL.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// all: true for the full report (SOLU), false for nonzero variables and
// binding rows (NONZ). text(1..text_len): a heading (0 or less: none; the
// report then has no column headers and no names). pattern(1..pattern_len):
// name pattern (0 or less: every object). messages: print the warnings and
// the no-solution errors. fixed_only: stochastic report only. The character
// lengths are not used.
void OUTSOL(WORKWORD* work, PRXTYPE& st, const int32_t& all, const char* text, int32_t text_char_len,
            const int32_t& text_len, const char* pattern, int32_t pattern_char_len, const int32_t& pattern_len,
            const int32_t& messages, const int32_t& fixed_only);

// The body for an ordinary (not stochastic) model.
// The solution of the scenario that @SPLOADSCENE loaded (SPLOADSCEN), as
// its part of the stochastic report, after the caller's heading text; the
// scenario stays loaded.
void LOADED_SCENARIO_REPORT(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                            const char* pattern, int32_t pattern_len);
void SOLUTION_REPORT_PLAIN(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                           const char* pattern, int32_t pattern_len, int32_t messages);
