// The concurrent race of linear-programming methods: up to four slots
// (LCORES; methods from LCORE1..LCORE4) each solve their own copy of the
// loaded model on their own thread; the first slot to succeed wins and its
// copy becomes the solver model KSMODEL.
//
// Solver threads never call the front end: the caller's thread pumps the
// front end's messages, polls for interrupts and prints the log lines that
// the solver threads queue, until every slot has returned.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Results of CONCURRENT_SOLVE.
constexpr int32_t RACE_RAN = 0;
constexpr int32_t RACE_PRIMAL2_WITHOUT_BARRIER = 1;  // message 276 printed, nothing solved

// Length of the winner's method name (blank-filled; all blanks = no name).
constexpr int32_t RACE_METHOD_NAME_LENGTH = 32;

// Runs the race on KSMODEL (an LP, callbacks already installed by the solver
// run). On RACE_RAN: rc = the winner's library code (slot 1's when no slot
// succeeded), KSMODEL = the winner's copy (the model loaded before and the
// losing copies are deleted), SOLSTATE and status-block integer 4 = the
// winner's iteration count, method_name = "PRIMAL SIMPLEX #1", "DUAL
// SIMPLEX", "BARRIER" or "PRIMAL SIMPLEX #2" when a slot won and TERSEO is
// below 2, else blanks. INTERRUPT is 1 afterwards when a slot won or was
// interrupted. A slot whose model copy fails counts as a failed slot.
// On RACE_PRIMAL2_WITHOUT_BARRIER (a code-4 slot without a code-3 slot):
// message 276, SOLUTION_STATUS 12 and the generated model released
// (RLSGENERATED); the caller goes on with its exit steps.
int32_t CONCURRENT_SOLVE(WORKWORD* work, PRXTYPE& st, char* method_name, int32_t& rc);

// True on a thread that is running a slot of a race: such a thread must not
// call the front end.
bool RACE_SLOT_THREAD();
// Queues one line of solver log text of a slot thread; the caller's thread
// prints it through MODEL_LOG_CALLBACK while the race runs and once more
// when the slots are done.
void RACE_QUEUE_LOG_LINE(PRXTYPE* st, const char* text);
// Prints the queued log lines of state st, in the order queued.
void RACE_FLUSH_LOG_LINES(PRXTYPE* st);
