// The result summary written after every solve: the outcome in words, the
// objective, bound and infeasibility, iteration and runtime lines, model
// notes and, for a stochastic program, its expected-value statistics.
#pragma once

#include "engine/kernel/prxtype.h"

// Writes the summary of the current solution status to OUTUNIT (messages
// through ERRMSH); TERSEO 2 gives the messages only, 3 nothing.
void RESULTSUMMARY(WORKWORD* work, PRXTYPE& st);

// Reports the numeric error that ended the last solve, once per solve: 69
// naming the row the solver library gives (-1: the objective), else 173.
void REPORT_NUMERIC_ERROR(WORKWORD* work, PRXTYPE& st);

// The summary's value lines, each written only when its value applies.
void WRITE_INFEASIBILITIES_LINE(PRXTYPE& st);
void WRITE_OBJECTIVE_BOUND_LINE(PRXTYPE& st);
void WRITE_ITERATION_LINES(PRXTYPE& st);
void WRITE_RUNTIME_LINE(PRXTYPE& st);
// The notes on a relative optimality tolerance in effect.
void RELATIVE_OPTIMALITY_NOTE(PRXTYPE& st);
