// The codes of a solve that many layers pass or test: the mode that selects
// what a call of the solve command does, the solution status it leaves in
// SOLUTION_STATUS, and the solver route it took. They live down here because
// the command loop, the CALC statements, the reports and the desktop program
// use them, not only the solve command.
#pragma once

#include <cstdint>

// What one call of SOLVER does. The submodel modes generate the submodels
// the call lists; the others generate the whole model (when needed).
enum SolverMode : int32_t {
    SOLVER_MODE_SILENT = -1,             // re-solve the loaded model, printing nothing
    SOLVER_MODE_SOLVE = 0,               // GO
    SOLVER_MODE_GEN = 1,                 // GEN: the formulation report
    SOLVER_MODE_GENERATE = 2,            // generation alone
    SOLVER_MODE_SMPS = 3,                // export in MPS format
    SOLVER_MODE_STATS = 4,               // STATS
    SOLVER_MODE_GENERATE_ONLY = 5,       // generation, then return at once
    SOLVER_MODE_PICTURE = 6,             // PICTURE in model order
    SOLVER_MODE_SMPI = 7,                // export in MPI format
    SOLVER_MODE_SUBMODEL_SOLVE = 8,      // @SOLVE
    SOLVER_MODE_SUBMODEL_GEN = 9,        // @GEN
    SOLVER_MODE_SUBMODEL_PICTURE = 10,   // @PIC
    SOLVER_MODE_SUBMODEL_SMPI = 11,      // @SMPI
    SOLVER_MODE_DUAL = 12,               // DUAL
    SOLVER_MODE_GENERATE_COMPILED = 13,  // generation without compiling
    SOLVER_MODE_VECTOR = 14,             // VECTOR
    SOLVER_MODE_SUBMODEL_DETEQ = 15,     // @GENXDET
    SOLVER_MODE_DETEQ = 16,              // XDETEQ
    SOLVER_MODE_SUBMODEL_DUAL = 17,      // @GENDUAL
    SOLVER_MODE_SUBMODEL_SMPS = 18,      // @SMPS
    SOLVER_MODE_SCENARIO = 19,           // SCENE
    SOLVER_MODE_SUBMODEL_SCENARIO = 20,  // @GENSCENE
    SOLVER_MODE_SUBMODEL_STATS = 21,     // @STATS
    SOLVER_MODE_SHOWNL = 22,             // SHOWNL: the nonlinear rows
    SOLVER_MODE_PICTURE_LTF = 23,        // PICTURE L: lower-triangular part first
    SOLVER_MODE_PICTURE_BLOCKS = 24,     // PICTURE B: in blocks
    SOLVER_MODE_GENERATE_DISPLAY = 25,   // generation as for a display
    SOLVER_MODE_LISTFIX = 26,            // LISTFIX
    SOLVER_MODE_NEXT_BEST = 27,          // @NEXTKBEST
};

// SOLUTION_STATUS: the solver library's status of the last solve, in the
// library's own numbering.
enum SolutionStatus : int32_t {
    STATUS_OPTIMAL = 1,  // global optimum
    STATUS_BASIC_OPTIMAL = 2,
    STATUS_INFEASIBLE = 3,
    STATUS_UNBOUNDED = 4,
    STATUS_FEASIBLE = 5,
    STATUS_INFEASIBLE_OR_UNBOUNDED = 6,
    STATUS_NEAR_OPTIMAL = 7,
    STATUS_LOCAL_OPTIMAL = 8,
    STATUS_LOCALLY_INFEASIBLE = 9,
    STATUS_CUTOFF = 10,
    STATUS_NUMERIC_ERROR = 11,
    STATUS_UNKNOWN = 12,  // no solution: not solved yet, or the solve failed
    STATUS_UNLOADED = 13,
    STATUS_LOADED = 14,
};

// The solver route of a run (SOLVECLASS, and the status block's solver
// type). The standard route of a model with integer variables is
// branch-and-bound.
enum SolverClass : int32_t {
    SOLVECLASS_GLOBAL = 1,
    SOLVECLASS_MULTISTART = 2,
    SOLVECLASS_STANDARD = 3,
    SOLVECLASS_CONTINUOUS = 4,
    SOLVECLASS_DEBUGGER = 5,
    SOLVECLASS_BRANCH_AND_PRICE = 7,
};
