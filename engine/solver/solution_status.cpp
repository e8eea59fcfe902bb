/*
 * Puts sentinel values in the solution fields and keeps the parameter file name in a fixed,
 * null-terminated buffer.
 */
#include "engine/solver/solution_status.h"

#include <cstring>

void RESET_SOLUTION_STATUS(PRXTYPE& st) {
    st.KSOBJ = -st.PINF;
    st.SOLOBJ2 = -st.PINF;
    st.KSINF = -st.PINF;
    st.KSBOUND = -st.PINF;
    st.SOLSTATE2 = -1;
    st.SOLSTATE = 0;
    st.SOLINF = -1;
}

void SET_SOLVER_PARAM_FILE(PRXTYPE& st, const char* name, int32_t length) {
    // Blanks overwrite the tail of a longer earlier name.
    std::memset(st.SOLVER_PARAM_FILE, ' ', sizeof st.SOLVER_PARAM_FILE);
    if (length <= 0 || name == nullptr) {
        st.SOLVER_PARAM_FILE[0] = '\0';
        return;
    }
    // Reserves one byte for the terminator, so longer names are truncated.
    int32_t n = length < (int32_t)sizeof st.SOLVER_PARAM_FILE - 1 ? length : (int32_t)sizeof st.SOLVER_PARAM_FILE - 1;
    std::memcpy(st.SOLVER_PARAM_FILE, name, n);
    st.SOLVER_PARAM_FILE[n] = '\0';
}
