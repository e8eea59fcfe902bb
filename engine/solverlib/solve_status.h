// What a solve leaves in the state record: the solution status, objective,
// bound and infeasibility, the run-status block the front end shows, the
// solver-library environment, and the counts of the loaded model that the
// statistics report prints.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/solve_codes.h"

// Positions in SOLVER_STATUS_INTS and SOLVER_STATUS_REALS.
constexpr int32_t SB_STATE = 0, SB_FORCE = 1, SB_SOLVERTYPE = 2, SB_ITERS = 3, SB_STEPS = 4, SB_USERSTOP = 5,
                  SB_PHASE = 10, SB_ACTIVE = 11, SB_HOLD = 12, SB_FINAL = 13, SB_CLASS = 14;
constexpr int32_t SB_INF = 0, SB_OBJ = 1, SB_BOUND = 2, SB_BEST = 3, SB_GENPROG = 4, SB_SPARE = 5;

// Deletes the old environment (and so KSMODEL) and creates a new one in
// KSENV: 1 done, 0 failed with KSENV 0.
int32_t CREATEKORVA(PRXTYPE& st);

// Reads the library's status of the last solve into SOLUTION_STATUS and
// the status block, mapped as the reports expect (2 and 7 to 1; 13 and 14
// to 12; without objective 1 and 8 to 5; an empty model 5). Returns 0 or
// the failing library code (SOLUTION_STATUS then unchanged).
int32_t GET_SOLVE_STATUS(PRXTYPE& st);
// The status item of the solver route on `model`; 12 and the code on failure.
int32_t READ_LIBRARY_STATUS(PRXTYPE& st, intptr_t& model, int32_t& status);
// The same for a solve by class: the status item of the class of `model`;
// 12 on failure; returns the code.
int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status);
// The objective bound of the route, -PINF when it has none.
void GET_OBJECTIVE_BOUND(PRXTYPE& st, double& bound);
// Status, objective, bound, infeasibility and iteration counts of the last
// solve into KSOBJ, KSBOUND, KSINF, SOLSTATE, SOLSTATE2 and the status block.
void READ_SOLVE_RESULTS(PRXTYPE& st);

// Statuses of the two count readers below.
constexpr int32_t SOLVER_COUNTS_DONE = 0;
constexpr int32_t SOLVER_COUNTS_NOT_AVAILABLE = 1;

// counts: variables, nonlinear variables, integer variables, constraints,
// nonlinear constraints, POSD constraints, nonzeros, nonlinear nonzeros of
// the loaded model (the dummy row and column left out). All 0 and not
// available when the library cannot give the model's dimensions.
int32_t GET_SOLVER_MODEL_COUNTS(WORKWORD* work, PRXTYPE& st, int32_t counts[8]);
// Constraints, variables and integers that linearization added (all 0 for a
// stochastic model and a model with neither rows nor columns).
int32_t LINEARIZATION_COUNTS(WORKWORD* work, PRXTYPE& st, int32_t& constraints, int32_t& variables,
                             int32_t& integers);
// Nonsmooth terms of a nonlinear model that the library replaced by their
// epigraph (a column bounded by the term's arguments, no integer): counted
// among the components linearization added.
int32_t EPIGRAPH_COUNT(PRXTYPE& st);
