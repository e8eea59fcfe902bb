// The solve command: the engine's one entry for everything that needs the
// generated model (solve, show, export, derive), selected by a mode number.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/solve_codes.h"

// Performs `mode` (see the mode table of the solve command) on the model,
// or on the submodels list(1..count). option: the matrix picture's number or
// a scenario; name(1..length): an export file name; bit 0 of flags starts
// the run clock. Returns true (-1) when the mode's generation succeeded,
// false (0) otherwise and for modes -1 and 27.
int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list,
               int32_t outline_request, int32_t option, const char* name, int32_t length, int32_t flags);
// The model's output operations, when the last solve left a solution to
// write; otherwise none runs and one line says why (files, database tables
// and caller memory keep what they hold).
void RUN_SOLUTION_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st);
