// The stochastic branch of the solver run: a model with stages (or
// chance-constrained sets) is solved by the library's stochastic solver.
#pragma once

#include "engine/kernel/prxtype.h"
#include "engine/solver/solver_run.h"

// Solves the loaded stochastic model and reads its status and expected-value
// results; re-solves once without the wait-and-see computation when the
// first answer is unbounded. The library's parameter 6609 has its earlier
// value again when this returns.
RunOutcome STOCHASTIC_SOLVE(WORKWORD* work, PRXTYPE& st, SolverRunContext& run);
