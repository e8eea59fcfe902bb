// Release of the solver read-back blocks (the copy of the loaded model).
#pragma once

#include "engine/kernel/prxtype.h"

// Releases the eleven solver read-back blocks and clears their counts.
void RELEASE_READBACK_BLOCKS(PRXTYPE& st);
