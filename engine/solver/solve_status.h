// What a solve leaves in the state record that several parts of the solver
// driver read: the positions in the run-status block the front end shows,
// and the solution status numbers.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Positions in SOLVER_STATUS_INTS and SOLVER_STATUS_REALS.
constexpr int32_t SB_STATE = 0, SB_FORCE = 1, SB_SOLVERTYPE = 2, SB_ITERS = 3, SB_STEPS = 4, SB_USERSTOP = 5,
                  SB_PHASE = 10, SB_ACTIVE = 11, SB_HOLD = 12, SB_FINAL = 13, SB_CLASS = 14;
constexpr int32_t SB_INF = 0, SB_OBJ = 1, SB_BOUND = 2, SB_BEST = 3, SB_GENPROG = 4, SB_SPARE = 5;

// Solution status numbers the driver tests.
constexpr int32_t STATUS_OPTIMAL = 1, STATUS_INFEASIBLE = 3, STATUS_UNBOUNDED = 4, STATUS_FEASIBLE = 5,
                  STATUS_INFEASIBLE_OR_UNBOUNDED = 6, STATUS_LOCAL_OPTIMAL = 8, STATUS_LOCALLY_INFEASIBLE = 9,
                  STATUS_NUMERIC_ERROR = 11, STATUS_UNKNOWN = 12;
