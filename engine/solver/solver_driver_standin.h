// Stand-ins for routines of other parts of the solver driver that the
// generator calls (options, priorities, progress callback, stage report).
// The solve command, the model hand-off and the status routines are declared
// here too for the callers that include this header.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/solver/model_handoff.h"
#include "engine/solver/solve_command.h"
#include "engine/solver/solve_status.h"
#include "platform/korva/korva.h"

// Passing the engine's options and the custom API parameters to the solver
// model. The stand-ins pass nothing: the library keeps its defaults.
void PASS_SOLVER_OPTIONS(PRXTYPE& st);
void APPLY_API_PARAMS(WORKWORD* work, PRXTYPE& st);

// Loads the branching priorities: status 0, 1 out of memory, 2 a failed
// library call (ERRIA1 and ERRTXT set). One priority per loaded column: 0 by
// default, the declared value at a variable's explicit column.
void PASS_PRIORITIES(WORKWORD* work, PRXTYPE& st, int32_t& status);

// The generation's progress callback of the solver library: 0 lets the
// library go on. The stand-in keeps the windows alive.
int GEN_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data);

// The stage report of a stochastic model. The stand-in writes nothing.
void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st);
