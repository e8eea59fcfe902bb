// The refresh of the front end's solver status window, as the generator,
// the scalarizer and the set builder call it (defined with the solver
// callbacks, engine/solver/solver_callbacks.cpp).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Has the host show the current run status in its solver status window; the
// text argument is not used.
void REFRESH_STATUS_WINDOW(PRXTYPE& st, int32_t text);
