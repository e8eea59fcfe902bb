// The solver driver's routines that generation calls: the solve command, the
// model hand-off, the status routines, option transfer, the custom solver
// parameters and priorities, and the trace listings of a stochastic model.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/solver/api_params.h"
#include "engine/solver/model_handoff.h"
#include "engine/solver/option_transfer.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solver/start_points.h"
#include "engine/solver/stochastic_trace.h"
#include "platform/korva/korva.h"
