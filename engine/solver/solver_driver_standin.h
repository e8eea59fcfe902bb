// Stand-ins until the solver driver exists: the solve command's entry, the
// fresh solver-library model of a compile and the stochastic stage report.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

// Performs solver mode `mode` on the `count` submodels in `list`. The
// stand-in handles modes 0 (GO) and 1 (GEN) as far as the engine can today:
// it generates and loads the model through GENERATE_IF_NEEDED, so that
// compile and generation errors reach the user, and then says that solving
// (and the generated-model display) is not available (message 152, false);
// modes 4 (STATS) and 26 (LISTFIX) generate and then write the statistics
// block or the fixed variable report.
// Other modes give message 61 ("Command disregarded."). Returns true (-1) or false (0).
int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list,
               int32_t a6, int32_t a7, const char* text, int32_t text_length, int32_t flags);

// Deletes the solver library's model and creates a fresh one: 0 done, 1 the
// model could not be created, 2 the log function could not be registered, 3
// the old model could not be deleted. The stand-in also creates the solver
// environment when there is none yet (nothing else creates it today); it
// registers no log function.
int32_t RECREATE_SOLVER_MODEL(PRXTYPE& st);

// Clears KSMODEL, deletes the solver environment and creates a new one;
// 1 done, 0 failed (KSENV left 0).
int32_t CREATEKORVA(PRXTYPE& st);

// Passing the engine's options and the custom API parameters to the solver
// model. The stand-ins pass nothing: the library keeps its defaults.
void PASS_SOLVER_OPTIONS(PRXTYPE& st);
void APPLY_API_PARAMS(WORKWORD* work, PRXTYPE& st);

// Loads the branching priorities: status 0, 1 out of memory, 2 a failed
// library call (ERRIA1 and ERRTXT set). One priority per loaded column: 0 by
// default, the declared value at a variable's explicit column.
void PASS_PRIORITIES(WORKWORD* work, PRXTYPE& st, int32_t& status);

// The stage report of a stochastic model. The stand-in writes nothing.
void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st);
