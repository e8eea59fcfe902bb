// The routines the solver library calls back while it generates or solves a
// model, and the interrupt state around them.
//
// Callbacks registered with the library (the state record is their user
// data):
//   INTERRUPT_CALLBACK       solve paths and ranging; answers INTERRUPT_STATUS
//   STOP_SOLVERS_CALLBACK    each solver of the concurrent race; answers -INTERRUPT
//   GEN_PROGRESS_CALLBACK    the generation driver while it loads a model
//   SOLVE_PROGRESS_CALLBACK  the solve run, race slots from the second on, the debugger
//   USERCALC_BRIDGE          @USER in nonlinear rows (KSsetUsercalc)
// A nonzero answer asks the library to stop the run.
//
// Threads: the library may call back from the OpenMP threads of the
// concurrent race, or from a thread of its own. Only the thread that owns the
// run (the caller's thread, recorded by CLEAR_INTERRUPT) touches the status
// block or calls the front end. Other threads only read and set the interrupt
// words (atomically) and queue the notices the front end is to show; the
// owner shows them at its next callback or at DRAIN_CALLBACK_QUEUE.
#pragma once

#include <cstdint>

#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/prxtype.h"
#include "engine/solverlib/time_limit.h"
#include "platform/korva/korva.h"

// ---- Callbacks ----
int INTERRUPT_CALLBACK(pKSmodel model, int location, void* user_data);
int STOP_SOLVERS_CALLBACK(pKSmodel model, int location, void* user_data);
int GEN_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data);
int SOLVE_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data);
// @USER in nonlinear rows is evaluated by the executor, which sets this
// hook at start-up (register_executor_hooks); unset, @USER gives 0.
inline double (*user_function_hook)(PRXTYPE& st, int32_t argument_count, const double* arguments) = nullptr;
// Stores the hook's value of the arguments in *result; returns 0.
int USERCALC_EVALUATE(pKSmodel& model, int& argument_count, double* arguments, PRXTYPE& st, double* result);
int USERCALC_BRIDGE(pKSmodel model, int argument_count, double* arguments, void* user_data, double* result);

// ---- Interrupt state ----
// INTERRUPT = 1: every racing solver stops at its next callback.
void SET_INTERRUPT_FLAG(PRXTYPE& st);
// Clears the front end's interrupt flag, SB_STATE, INTERRUPT and
// INTERRUPT_STATUS before a run, and makes the calling thread the run's
// owner (the one thread that calls the front end from callbacks).
void CLEAR_INTERRUPT(PRXTYPE& st);
// INTERRUPT_STATUS after a library call that returned rc: a status already
// recorded stays; 2016 gives 3, 2017 gives 2; 2023 (a callback stopped the
// run) asks the front end on the owner's thread. Returns the status.
int32_t INTERRUPT_FROM_SOLVER_CODE(PRXTYPE& st, int32_t& rc);

// ---- Front-end work of the callbacks ----
// Shows the status block in the front end's status window (the window
// writes its interrupt button into SB_USERSTOP). The text argument is not used.
void REFRESH_STATUS_WINDOW(PRXTYPE& st, int32_t text);
// True when the calling thread may call the front end for this run.
bool ON_RUN_OWNER_THREAD(const PRXTYPE& st);
// Shows the progress-box notices that other threads queued (owner's thread only).
void DRAIN_CALLBACK_QUEUE(PRXTYPE& st);
// Posts a progress-box notice with `maximum` steps (0 = no scale): at once on
// the owner's thread, else queued.
void POST_PROGRESS_NOTICE(PRXTYPE& st, int32_t maximum, const char* text);
