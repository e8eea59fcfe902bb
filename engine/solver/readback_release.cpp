// Stand-in until the solver driver exists: nothing reads a model back from
// the solver library yet, so there are no read-back blocks to release. Weak:
// the solver driver's definition replaces it.
#include "engine/solver/readback_release.h"

__attribute__((weak)) void RELEASE_READBACK_BLOCKS(PRXTYPE&) {}
