// The solver run: solves the model the generator loaded into the solver
// library (KSMODEL) and leaves the outcome in the state record:
// SOLUTION_STATUS, KSOBJ, KSBOUND, KSINF, the iteration counters, HASPRIMAL
// and HASDUAL, and the values, reduced costs, slacks and duals in the model's
// variable and row arrays.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Runs the solver on the loaded model. With NKBEST above 0 it asks the
// library for the next best integer solution instead of solving afresh.
void SOLVEIT(WORKWORD* work, PRXTYPE& st);

// ---- Shared by the solver run and its read-back ------------------------------

// How a step of the run ended.
enum class RunOutcome { Done, LibraryError, OutOfMemory, Ended };

// What the run hands its read-back.
struct SolverRunContext {
    int32_t n = 0, m = 0;            // solver columns and constraints
    int32_t sense = -1;              // -1 minimise (or no objective), 1 maximise
    int32_t has_objective = 0;       // 1 with an objective row
    char method[33] = {};            // winner of the LP race, blank when none
    int32_t saved_interrupt = 0;     // INTERRUPT_STATUS before the read-back
    BLOCK_HANDLE temp[2] = {0, 0};   // two scratch real blocks, released by the run
    const char* failed_routine = ""; // library routine of a LibraryError
    int32_t failed_code = 0;
};

// Copies the solution of the solved model into the model's arrays and sets
// the final status fields. LibraryError leaves the routine and code in the
// context; Ended means an interrupt message was given and the run ends.
RunOutcome SOLUTION_READBACK(WORKWORD* work, PRXTYPE& st, SolverRunContext& run);
// Whether a solve leaves the value of variable v, carried by column i of the
// loaded model, as it is (the read-back and the new-solution callback skip
// it): a column that no row of a later submodel uses keeps the value an
// earlier solve gave it while that value is feasible, and a next-best solve
// writes no column that is in none of the model's rows and that no
// declaration made (integer, bounded and free columns take each solution's
// values).
bool KEEPS_COLUMN_VALUE(WORKWORD* work, PRXTYPE& st, int32_t i, int32_t v);
// The last step of the read-back (also after a stochastic solve): status
// values, the kept copy of the solved model text, all-different markers.
void STORE_FINAL_RESULTS(WORKWORD* work, PRXTYPE& st);
