// The reports of a solved stochastic program: the solution report's body,
// the chance-constraint sets, the stages of random variables, variables and
// rows, the distributions of the random variables and one report per
// scenario.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The solution report of a stochastic model (OUTSOL's arguments; see
// solution_report.h): stage 0, the fixed variables and parameters, then the
// staging, distribution and scenario reports.
void SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                     const char* pattern, int32_t pattern_len, int32_t messages, int32_t fixed_only);

// Every chance-constraint set with its unsatisfied scenarios, satisfied
// probability, sense, target, weight and member rows.
void CCP_SETS_REPORT(WORKWORD* work, PRXTYPE& st);

// The stage of every random variable, variable and row of a multistage
// program; inferred stages are marked "*".
void STAGING_REPORT(WORKWORD* work, PRXTYPE& st);

// One line describing random variable k (1-based): mean, deviation and its
// distribution. text receives it; length its characters.
void DISTRIBUTION_TEXT(WORKWORD* work, PRXTYPE& st, int32_t k, char* text, int32_t& length);
// The random variables with their means, deviations and distributions.
void DISTRIBUTION_REPORT(WORKWORD* work, PRXTYPE& st);

// One report per scenario (parameter SPSCEN 1 or more); the model's own
// solution (scenario 1) is loaded again afterwards. Status 0 done, else the
// first failing scenario's load status (1 memory, 2 library, 3 a row), 4 the
// user interrupted, or the library's code when the scenarios cannot be
// counted.
void SCENARIO_REPORTS(WORKWORD* work, PRXTYPE& st, int32_t all, const char* pattern, int32_t pattern_len,
                      int32_t& status);
void SCENARIO_SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t scenario, int32_t all, const char* pattern,
                              int32_t pattern_len, int32_t& status);
