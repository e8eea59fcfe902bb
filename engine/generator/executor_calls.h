// The model executor's routines that the row generator calls, declared as the
// executor provides them. Until the executor is linked, weak stand-ins in
// executor_calls_standin.cpp answer with a failure status.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The interpreters' run-status record: message arguments of a failed run.
struct RUN_STATUS_RECORD {
    int32_t ints[4];
    double reals[5];
    char text1[800];
    char text2[800];
};

// Runs I-list words ipstart..iend (all arguments by reference). In symbolic
// mode (numeric = 0) it reports the rows the range defines: numdef of them,
// newobj the local number of the objective among them (0 none), notfin true
// when the expression needs another pass, warnlate true when an @WARN cannot
// be decided yet; varmark and varlist hold the addresses of the calling
// thread's per-variable mark array and list; the ten holders from rowstarts
// to ccprowlist receive the addresses of C-heap lists that the caller frees;
// line = the model line of the last statement run; status 0 or a failure
// code (25 means success, 15 a second objective).
void XECUTES_P(WORKWORD* work, PRXTYPE& st, WORKWORD* code, int32_t& ipstart, int32_t& iend,
               int32_t& numeric, int32_t& notfin, int32_t& numdef, intptr_t& varmark,
               intptr_t& varlist, int32_t& newobj, int32_t& warnlate, int32_t& ipass,
               double& result, int32_t& rownameidx, intptr_t& rowstarts, intptr_t& rownames,
               intptr_t& rowkinds, intptr_t& framevals, intptr_t& frameends, intptr_t& varends,
               intptr_t& rowvars, intptr_t& blockrowlist, intptr_t& rowstagelist,
               intptr_t& ccprowlist, int32_t& line, RUN_STATUS_RECORD& runstat, int32_t& status);

// Zeroes the record's numbers and blanks its texts.
void CLEAR_RUN_STATUS(RUN_STATUS_RECORD& record);

// Status of the stand-ins: the executor is not linked (unsupported function).
constexpr int32_t EXECUTOR_NOT_LINKED = 58;

// Folds one @function of the symbolic row evaluator through the @function
// library: n known arguments args(1..n) of opcode op give value. status 0
// folded, 1 the routine cannot run (the evaluation ends undecided), 2 the
// arguments lie outside the function's domain (the result is invalid).
void SYMBOLIC_LIBRARY_FOLD(WORKWORD* work, PRXTYPE& st, int32_t op, int32_t n, const double* args,
                           double& value, int32_t& status);

// Makes stage s known to a stochastic model (the per-stage arrays grow);
// status 0 on success.
void SET_STAGE_COUNT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
