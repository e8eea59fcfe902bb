// The custom solver-library parameter list (APISET command, @APISET) and its
// application to the solver model before every solve, after the options.
#pragma once

#include <cstdint>

#include "engine/executor/api_params.h"  // CLEAR_API_PARAMS, SET_API_PARAM_ENTRY
#include "engine/kernel/prxtype.h"

// Prints " Custom Korva API Parameter Settings:" and one line per entry to
// SCRUNIT; nothing when the list is empty.
void LIST_API_PARAMS(WORKWORD* work, PRXTYPE& st);
// The APISET command: asks id, type and value and stores the entry, or
// with DEFAULT empties the list.
void API_PARAM_COMMAND(WORKWORD* work, PRXTYPE& st);
// Sets the solver print level, reads KORVA.PAR when present, then applies
// the list to the solver model; refused entries give messages 231 and 191.
void APPLY_API_PARAMS(WORKWORD* work, PRXTYPE& st);
// Zeroes the print-level parameters of every solver route, then sets the
// one of the run's solver class to the open solver log's level.
void SET_SOLVER_PRINT_LEVEL(WORKWORD* work, PRXTYPE& st);
// Copies the command-line word at INPOS (at most 32 characters,
// blank-padded) and moves INPOS past it.
void TAKE_COMMAND_WORD(PRXTYPE& st, char (&word)[32]);
