// The BIP and RANGE commands: the bound on the integer solution, and the
// checks in front of the range report.
#pragma once

#include "engine/kernel/prxtype.h"

// BIP: sets the bound (HURDLE, HURDLEON = 1) from a signed number, or clears
// it with NONE; message 61 for any other reply.
void BIP_COMMAND(WORKWORD* work, PRXTYPE& st);
// RANGE: refuses with 5, 88, 121, 232 or 122; warns with 92 when the held
// solution may not be an optimum of the current model text; then writes
// the range report.
void DORANGE(WORKWORD* work, PRXTYPE& st);
