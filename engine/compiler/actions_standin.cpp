// The action of the states that no table entry leads to: should one be
// entered, the compile call ends with CSTAT_NOT_SUPPORTED instead of
// compiling wrongly. Weak, so a real action would replace it.
#include "engine/compiler/actions.h"

namespace {
void not_built(CompileContext& cx) { cx.fail(CSTAT_NOT_SUPPORTED); }
}  // namespace

__attribute__((weak)) void SECTION_ACTION(CompileContext& cx) { not_built(cx); }
