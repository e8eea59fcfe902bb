// Stand-ins (see solver_driver_standin.h).
// Weak: the solver driver's definitions replace them.
#include "engine/solver/solver_driver_standin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solver/wrappers.h"

__attribute__((weak)) void SP_STAGE_REPORT(WORKWORD*, PRXTYPE&) {}
