// The solver driver's routines that generation calls: the solve command, the
// model hand-off, the status routines, option transfer, the custom solver
// parameters and priorities; the stage report of a stochastic model is still
// a stand-in.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/solver/api_params.h"
#include "engine/solver/model_handoff.h"
#include "engine/solver/option_transfer.h"
#include "engine/solver/solve_command.h"
#include "engine/solver/solve_status.h"
#include "engine/solver/start_points.h"
#include "platform/korva/korva.h"

// The stage report of a stochastic model. The stand-in writes nothing.
void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st);
