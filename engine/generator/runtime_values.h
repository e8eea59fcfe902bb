// Values left open with "?" in a model, asked from the user when they are
// needed: the run-time data list before generation (mode 1), the run-time
// INIT list before a solve (other modes).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Asks every listed variable that still holds the run-time marker (a value
// of magnitude PINF or more; for starting values also only while its status
// is below 4). status 0 when all were answered; 1 when the user cancelled:
// then no answer of this walk is stored, every listed variable keeps the
// marker, and the caller keeps the list so that the next run asks again.
void PROMPT_RUNTIME_VALUES(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status);

// Asks variable var when it still holds the marker; mode is the word handed
// to the dialog. status 0 answered (the value stored) or nothing to ask;
// 1 cancelled (the marker stays).
void READ_RUNTIME_VALUE(WORKWORD* work, PRXTYPE& st, int32_t var, int32_t mode, int32_t& status);
