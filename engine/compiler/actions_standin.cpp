// Stand-ins for the compiler actions of constructs that are not built yet:
// each ends the compile call with CSTAT_NOT_SUPPORTED, so a model that uses
// such a construct fails with a message instead of compiling wrongly. Weak:
// the real actions replace them.
#include "engine/compiler/actions.h"

namespace {
void not_built(CompileContext& cx) { cx.fail(CSTAT_NOT_SUPPORTED); }
}  // namespace

__attribute__((weak)) void SECTION_ACTION(CompileContext& cx) { not_built(cx); }
