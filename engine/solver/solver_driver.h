// The solver driver's routines in one include: the solve command, the
// model hand-off, the status routines, option transfer, the custom solver
// parameters and priorities, and the trace listings of a stochastic model.
#pragma once

#include <cstdint>

#include "engine/generator/api_params.h"
#include "engine/generator/model_handoff.h"
#include "engine/generator/option_transfer.h"
#include "engine/generator/start_points.h"
#include "engine/generator/stochastic_trace.h"
#include "engine/kernel/prxtype.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/solve_status.h"
#include "platform/korva/korva.h"
