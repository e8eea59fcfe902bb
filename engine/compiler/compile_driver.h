// The compile driver: turns the model text into the compiled model (the
// I-list, the expression table over it, the procedure code and the model
// tables), one statement or section per call of the compiler proper. CALC
// sections run as soon as they are compiled and leave no code behind;
// procedures move out of the I-list into the procedure store. After a
// successful compile a copy of the model text is kept, so that an unchanged
// model is not compiled again.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Compiles the current model. The option goes to the compiler proper (2 or
// more also announces the model to the outline). True (-1): there is no model
// (message 5 given), the compiled model is current, or the model compiled;
// false (0): the compile failed and its message has been given.
int32_t COMPILE(WORKWORD* work, PRXTYPE& st, int32_t option);

// Files I-list words start_mark + 1 .. NUMINS as a new expression with its
// thread-safety flag (1 = may run in parallel), growing the expression table
// (doubling, at least 64 entries). status 0, or 1 when the table cannot grow.
void FILE_EXPRESSION(WORKWORD* work, PRXTYPE& st, int32_t start_mark, int32_t thread_safe,
                     int32_t& status);

// Moves I-list words start_mark + 1 .. NUMINS into the procedure store as the
// code of procedure NPROCS and cuts the I-list back to start_mark. status 0,
// or 1 when the store cannot grow.
void STORE_PROCEDURE_CODE(WORKWORD* work, PRXTYPE& st, int32_t start_mark, int32_t& status);

// Numbers the compiler's reader truncated to the engine's infinity
// (message 234).
int32_t TRUNCATED_NUMBER_COUNT(const PRXTYPE& st);

// The work a compile starts in higher layers, which register it at start-up
// (register_executor_hooks, register_solver_hooks).
struct CompileHooks {
    // Runs I-list words first..last numerically (a CALC section as soon as it
    // is compiled): status 0 or the run's failure status. Unregistered, the
    // compile fails with "not supported" (message 152).
    void (*run_calc)(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t& status) = nullptr;
    // Makes a fresh model object of the solver library: 0 done, 1 it could not
    // be created, 2 its log could not be set up, 3 the old one could not be
    // deleted. Unregistered, there is no model object to renew.
    int32_t (*fresh_solver_model)(PRXTYPE& st) = nullptr;
};
extern CompileHooks compile_hooks;
