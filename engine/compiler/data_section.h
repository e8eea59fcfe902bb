// The DATA and INIT sections: items that give values to scalars and
// attributes, define or size sets, or ask for values at run time.
#pragma once

#include "engine/compiler/state_machine.h"

// Actions of the DATA and INIT states (25 to 28, 30 to 34, 58, 72 to 76 in a
// DATA or INIT section, 85, 89 to 92, 95 to 97).
void DATA_SECTION_ACTION(CompileContext& cx);
