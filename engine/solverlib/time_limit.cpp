/*
 * Tests the run clock without its fraction: 9.9 seconds miss a TIMLIM of 10.
 */
#include "engine/solverlib/time_limit.h"

#include <cmath>

#include "engine/kernel/clock.h"

int32_t TIME_LIMIT_REACHED(PRXTYPE& st) {
    if (st.TIMLIM <= 0) return LFALSE;
    return std::trunc(CLOCKGETRUNTIME(st)) >= static_cast<double>(st.TIMLIM) ? LTRUE : LFALSE;
}
