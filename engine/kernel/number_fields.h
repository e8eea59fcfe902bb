// Number fields of the reports.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

int32_t REAL_TO_FIELD24(PRXTYPE& st, double value, char* text, int32_t& length);
int32_t FORMAT_REAL_FIELD(PRXTYPE& st, double value, char* text, int32_t width, int32_t flag);
void INT_TO_TEXT10(int32_t value, char* text, int32_t& length);
