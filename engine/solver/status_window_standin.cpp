// Stand-in until the solver driver exists: there is no run status to show
// yet, so the refresh does nothing. Weak definition, replaced by the solver
// driver's routine when linked.
#include "engine/solver/status_window_standin.h"

__attribute__((weak)) void REFRESH_STATUS_WINDOW(PRXTYPE&, int32_t) {}
