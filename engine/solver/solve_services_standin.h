// Stand-ins for the routines the solve command and the solver run call that
// other parts of the solver driver, the model-file writers and the data
// links provide. Each is weak: the real routine replaces it when linked.
// The stand-ins that must let a plain solve work do the least that does it
// and say so; the others report that the action is not available.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

// ---- Solver callbacks and interrupts -----------------------------------------
// The solve-progress callback and the interrupt callback of a solve (user
// data: the state record); 0 lets the library go on. Stand-ins: 0.
int SOLVE_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data);
int INTERRUPT_CALLBACK(pKSmodel model, int location, void* user_data);
// The MIP and global-solver callback that does nothing: 0.
int ZERO_CALLBACK(pKSmodel model, void* user_data, double objective, double* primal, int location);
// Clears the interrupt state (INTERRUPT, INTERRUPT_STATUS, the block's flag).
void CLEAR_INTERRUPT(PRXTYPE& st);
// Maps a library return code to INTERRUPT_STATUS (kept when already set):
// 2016 iteration limit (3), 2017 time limit (2), 2023 user interrupt (1).
// Returns INTERRUPT_STATUS.
int32_t INTERRUPT_FROM_SOLVER_CODE(PRXTYPE& st, int32_t& rc);

// Sets the stop flag of the concurrent race (INTERRUPT = 1).
void SET_INTERRUPT_FLAG(PRXTYPE& st);
// The race slots' callback: returns -INTERRUPT. Stand-in: the same.
int STOP_SOLVERS_CALLBACK(pKSmodel model, int location, void* user_data);

// ---- The concurrent race of LP methods ------------------------------------------
// The parallel region of the race: for each slot l (index l - 1 of the
// arrays, LCORES slots) with a method other than -1 it copies KSMODEL into
// models[l-1], solves the copy by RUN_SOLVER_BY_CLASS into rc[l-1] and the
// first successful slot becomes the winner (1-based). The stand-in runs the
// first slot alone on the caller's thread.
void CONCURRENT_SOLVE_REGION(PRXTYPE& st, intptr_t* models, int32_t* methods, int32_t& copy_error,
                             int32_t& call_code, KS_CALLBACK& callback, void*& user_data, int32_t& primal2,
                             int32_t* rc, int32_t& status, int32_t& winner);

// ---- Model class and solve by class -------------------------------------------
// Runs the library's solver for the model class on `model` with `method`;
// status receives the library status. Returns the library code. The
// stand-in solves (continuous quadratic classes by KSoptimizeQP, other
// continuous models by KSoptimize, models with integers by KSsolveMIP)
// without the trace file and the branch-and-price route.
int32_t RUN_SOLVER_BY_CLASS(PRXTYPE& st, int32_t& method, intptr_t& model, int32_t& status);
// Refines MODCLASS from the library's model type; returns a library code.
// Stand-in: leaves the class as generation set it, 0.
int32_t MAP_MODEL_TYPE(PRXTYPE& st);
// The status item of the class of `model`; 12 on failure; returns the code.
int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status);

// ---- Option transfer, limits, start points, block structure --------------------
// Passes the run's limits (time, iterations) to the solver model. Stand-in:
// passes nothing.
void PASS_LIMITS(PRXTYPE& st, int32_t mode);
// Loads the start point; status 0, 1 no memory. Stand-in: loads none.
void PASS_START_POINT(WORKWORD* work, PRXTYPE& st, int32_t& status);
// Loads the block structure; status 0, 1 no memory, 2 library error.
// Stand-in: status 2 with ERRTXT "KSloadBlockStructure" and code 2029.
void PASS_BLOCK_STRUCTURE(WORKWORD* work, PRXTYPE& st, int32_t& status);

// ---- K-best store and the solve command's small checks ---------------------------
// Saves the parameter table into two blocks (handles 0 when nothing saved).
// Stand-in: saves nothing.
void SAVE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle);
// Puts saved parameter values back and releases both blocks. Stand-in:
// releases the blocks only.
void RESTORE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle);
// Stores the current solution as K-best entry NKBEST; status 0 or 1. The
// stand-in stores nothing and says so (message 152), status 0.
void KBEST_STORE_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t& status);
// True (-1) for an optimal status (1, 2, 8; 5 without objective).
int32_t IS_OPTIMAL_STATUS(PRXTYPE& st);
// True (-1) when every generator-fixed variable meets its type and bounds.
// Stand-in: true.
int32_t CHECK_INTEGRALITY(WORKWORD* work, PRXTYPE& st);
// Makes K-best solution k current: status 0, 1 no memory, 2 k not stored.
// Stand-in: status 2 (nothing is stored).
void RESTOREMULTISOL(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t& status);

// ---- Data links and model files ------------------------------------------------------
// Runs the model's data-output operations; status ignored by the callers.
// Stand-in: nothing when the model has none, else message 152.
void RUN_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& status);

// ---- Model texts and pictures not built yet: each gives message 152 ----------------
void MATRIX_PICTURE(WORKWORD* work, PRXTYPE& st, int32_t variant, int32_t option);
void GENERATE_DUAL_MODEL(WORKWORD* work, PRXTYPE& st);
int32_t GENERATE_VECTOR_MODEL(WORKWORD* work, PRXTYPE& st);
void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st);
void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t scenario);
