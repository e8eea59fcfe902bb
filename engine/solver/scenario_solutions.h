// The solutions of the scenarios of a solved stochastic program: loading one
// scenario into the model's solution arrays (GET_SCENARIO_SOLUTIONS, declared
// with the solution fetchers), the slack of a row at the loaded values, and
// the mean, deviation and range of each random variable over the scenarios.
#pragma once

#include <cstdint>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/prxtype.h"

// Bits of the availability word of a scenario read.
constexpr int32_t SCENARIO_NO_OUTCOMES = 1;  // outcomes and probability not read
constexpr int32_t SCENARIO_NO_PRIMAL = 2;    // primal or row values not read
constexpr int32_t SCENARIO_NO_DUALS = 4;     // duals or reduced costs not read
constexpr int32_t SCENARIO_NOTHING = 3;      // nothing read

// Slack of generated row `row` at the current variable values; failed = 1
// (and the result -BIGREAL) when the row cannot be evaluated.
double SCENARIO_ROW_SLACK(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& failed);

// Fills SPSCENFLAGH (availability per scenario) and the per-random-variable
// mean, standard deviation, minimum and maximum over the scenarios whose
// outcomes could be read. Status 0 done, 1 no memory, 2 a library call
// failed (ERRTXT, ERRIA1 set), 3 a row could not be evaluated. The arrays
// hold the last scenario read afterwards.
void SCENARIO_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t& status);
