// The fixed variable report of LISTFIX: the variables that the generator
// fixed by solving a row for them, each with its key row and value.
#pragma once

#include "engine/kernel/prxtype.h"

// Writes the report to OUTUNIT; nothing at all when nothing was fixed.
void FIXED_VAR_REPORT(WORKWORD* work, PRXTYPE& st);
