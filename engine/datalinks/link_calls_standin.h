// Stand-in until the data link exists: the entry point that the compiler
// calls while it reads @POINTER input of SETS, DATA and INIT sections. It
// reports the failure that the link itself gives when it cannot work, so a
// model that needs the link fails with that link's message instead of
// reading nothing.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Compile-time @POINTER input of values: status 0, 1 bad pointer argument,
// 2 memory, 3 objects of different sets. The stand-in gives 1.
void POINTER_INPUT_DATA(WORKWORD* work, PRXTYPE& st, int32_t pointer, int32_t& status);
