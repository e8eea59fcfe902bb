/*
 * Puts the solution fields and the run-status block back to their no-result values, and stores the
 * solver parameter file's name as blank-padded text with a closing zero.
 */
#include "engine/solverlib/solution_status.h"

#include <cstring>
#include <initializer_list>

void RESET_SOLUTION_STATUS(PRXTYPE& st) {
    st.KSOBJ = -st.PINF;
    st.SOLOBJ2 = -st.PINF;
    st.KSINF = -st.PINF;
    st.KSBOUND = -st.PINF;
    st.SOLSTATE2 = -1;
    st.SOLSTATE = 0;
    st.SOLINF = -1;
    st.NUMERRSHOWN = 0;
    // The run-status block: the size counters (integers 6 to 9) are kept.
    int32_t* ints = st.SOLVER_STATUS_INTS;
    for (int32_t i : {0, 1, 2, 3, 5, 10, 12, 13, 14, 15}) ints[i] = 0;
    ints[4] = -1;   // extended solver steps: none
    ints[11] = -1;  // active count: none
    double* reals = st.SOLVER_STATUS_REALS;
    for (int32_t i : {0, 1, 2, 3, 5}) reals[i] = -st.PINF;
    reals[4] = 0.0;  // generation progress
}

void SET_SOLVER_PARAM_FILE(PRXTYPE& st, const char* name, int32_t length) {
    std::memset(st.SOLVER_PARAM_FILE, ' ', sizeof st.SOLVER_PARAM_FILE);
    if (length <= 0 || name == nullptr) {
        st.SOLVER_PARAM_FILE[0] = '\0';
        return;
    }
    // A longer name is cut so that the closing zero still fits. A 5-character name fills bytes 0
    // to 4, with the zero at byte 5 and blanks after it.
    int32_t n = length < (int32_t)sizeof st.SOLVER_PARAM_FILE - 1 ? length : (int32_t)sizeof st.SOLVER_PARAM_FILE - 1;
    std::memcpy(st.SOLVER_PARAM_FILE, name, n);
    st.SOLVER_PARAM_FILE[n] = '\0';
}
