// Number fields of the reports.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

int32_t REAL_TO_FIELD24(PRXTYPE& st, double value, char* text, int32_t& length);
// A magnitude not above CUTOFF is written as 0 unless snap is false (for a
// value its caller has judged already, such as a row's dual price).
int32_t FORMAT_REAL_FIELD(PRXTYPE& st, double value, char* text, int32_t width, int32_t flag, bool snap = true);
void INT_TO_TEXT10(int32_t value, char* text, int32_t& length);
