// The run-status record: a run's private copy of the message arguments.
// Symbolic runs execute on several threads at once, so the executor's
// instructions write their message arguments here instead of into the state
// record; the caller copies the record into the state after the run.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

struct RUN_STATUS_RECORD {
    int32_t ints[4];    // stand for ERRIA1 .. ERRIA4
    double reals[5];    // stand for ERRRA1 .. ERRRA5
    char text2[800];    // stands for ERRTXT2
    char text1[800];    // stands for ERRTXT
};

// All numbers 0, both texts blank.
void CLEAR_RUN_STATUS(RUN_STATUS_RECORD& rs);
// Copies the state's message arguments and texts into the record (after a
// routine that reports its failure through the state fields).
void SAVE_RUN_STATUS(WORKWORD* work, PRXTYPE& st, RUN_STATUS_RECORD& rs);
// Copies into the state only what the record holds: nonzero numbers and
// texts that are not blank. The state record keeps three real arguments,
// so reals 4 and 5 of the record are not copied.
void MERGE_RUN_STATUS(WORKWORD* work, PRXTYPE& st, const RUN_STATUS_RECORD& rs);
