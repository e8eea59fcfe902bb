// Stand-in until the solver driver exists: the refresh of the front end's
// solver status window.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Has the host show the current run status in its solver status window; the
// text argument is not used.
void REFRESH_STATUS_WINDOW(PRXTYPE& st, int32_t text);
