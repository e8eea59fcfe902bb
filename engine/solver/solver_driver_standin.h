// Stand-ins until the solver driver exists: the solve command's entry, the
// fresh solver-library model of a compile and the stochastic stage report.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Performs solver mode `mode` on the `count` submodels in `list`. The
// stand-in handles modes 0 (GO) and 1 (GEN) as far as the engine can today:
// it brings the compiled model up to date through GENERATE_IF_NEEDED, so
// that compile errors reach the user, and the generation stand-in then says
// that generation is not available; modes 4 (STATS) and 26 (LISTFIX) do the
// same and then write the statistics block or the fixed variable report.
// Other modes give message 61 ("Command disregarded."). Returns true (-1) or false (0).
int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list,
               int32_t a6, int32_t a7, const char* text, int32_t text_length, int32_t flags);

// Deletes the solver library's model and creates a fresh one: 0 done, 1 the
// model could not be created, 2 the log function could not be registered, 3
// the old model could not be deleted. The stand-in touches no library model
// (nothing is loaded into one until generation exists) and returns 0.
int32_t RECREATE_SOLVER_MODEL(PRXTYPE& st);

// The stage report of a stochastic model. The stand-in writes nothing.
void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st);
