// The structural analyzer: executes the model's expressions symbolically in
// passes (in parallel), collects the generated rows, solves out the variables
// that equalities fix, and puts rows and variables into their final order.
#pragma once

#include <cstdint>

#include "engine/executor/executor_calls.h"
#include "engine/generator/secant_solver.h"
#include "engine/kernel/prxtype.h"

// Builds GENERATED_MODEL from the expressions of the main model (nsub < 1) or
// of the listed submodels sublist(1..nsub). status 0; 41 success with
// non-unique roots; otherwise a failure code (1 memory, 2 / 10 no progress,
// 12 / 34 / 35 interrupts, 17 a second objective, c + 2 or c + 5 for an
// executor error c, 21 heap memory, 39 unsolvable fixed row, 40 a pending
// @WARN, 85 / 87 / 116 / 123 row references, 127 too many row variables).
// scratch is not read.
void STRUCK_P(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist, int32_t& scratch,
              int32_t& status);

// The symbolic executor and the row evaluation the analyzer uses: XECUTES_P
// and EVALUATE_ROW unless a test installs its own (nullptr restores them).
using SymbolicExecutor = decltype(&XECUTES_P);
void SET_ANALYZER_SERVICES(SymbolicExecutor executor, const RowEvaluation& evaluate);
