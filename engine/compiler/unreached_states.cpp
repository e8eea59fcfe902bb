// The action of the states that no table entry leads to: should one be
// entered all the same, the compile call ends with "Command not supported on
// this platform." instead of compiling wrongly.
#include "engine/compiler/actions.h"

void SECTION_ACTION(CompileContext& cx) { cx.fail(CSTAT_NOT_SUPPORTED); }
