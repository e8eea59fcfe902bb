// Stand-in until the model-file subsystem exists: its test for a current model.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// True (-1) when no model text is held (fewer than one line, or no line-start
// table); with report true it gives message 5 "There is no current model.".
int32_t NO_CURRENT_MODEL(WORKWORD* work, PRXTYPE& st, bool report);
