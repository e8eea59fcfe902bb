// The HELP command's texts: number 0 is the general help, 1..71 a command's
// paragraph, written to the given unit.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

void HELP_TEXT(WORKWORD* work, PRXTYPE& st, int32_t command_number, UNIT unit);
