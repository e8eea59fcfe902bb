// The parallel region of the concurrent race of linear-programming methods.
// The solver run sets the race up (one library method per slot, LCORES
// slots) and takes the winner over; the region solves each slot's own copy
// of the loaded model on its own thread.
//
// Solver threads never call the front end: while they work, the caller's
// thread pumps the front end's messages, polls for interrupts and prints the
// log lines that the solver threads queue.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

// For each slot l = 1 .. min(LCORES, 4) (index l - 1 of the arrays) whose
// method is not -1: models[l-1] = a copy of KSMODEL, solved with the slot's
// library method (1 primal, 2 dual, 3 barrier; with primal2 set a barrier
// slot gets library parameter 1261 = 1); rc[l-1] = the library's code. The
// first slot to return 0 becomes the winner (1-based; 0 = none) and sets
// INTERRUPT, which stops the other slots except slot 1; a slot interrupted
// by its callback sets INTERRUPT too. A copy that fails is a failed slot:
// models[l-1] = 0, rc[l-1] = the library's error code (copy_error = it).
// status receives a slot's library status; call_code, callback and
// user_data are not used: the slots' stop callback is the race's own, which
// reads flags only, and is removed from every copy before the region ends.
// A user interrupt or a limit found by the caller's thread stops every slot.
void CONCURRENT_SOLVE_REGION(PRXTYPE& st, intptr_t* models, int32_t* methods, int32_t& copy_error,
                             int32_t& call_code, KS_CALLBACK& callback, void*& user_data, int32_t& primal2,
                             int32_t* rc, int32_t& status, int32_t& winner);
