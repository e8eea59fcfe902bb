#include "engine/solver/solution_status.h"

#include <cstring>

namespace {
// Base date of the date functions until the solver library layer keeps it.
int32_t g_base_date[3] = {1900, 1, 1};
}  // namespace

void RESET_SOLUTION_STATUS(PRXTYPE& st) {
    st.KSOBJ = -st.PINF;
    st.SOLOBJ2 = -st.PINF;
    st.SOLSTATE = 0;
    st.SOLINF = -1;
}

void SET_SOLVER_PARAM_FILE(PRXTYPE& st, const char* name, int32_t length) {
    std::memset(st.SOLVER_PARAM_FILE, ' ', sizeof st.SOLVER_PARAM_FILE);
    if (length <= 0 || name == nullptr) {
        st.SOLVER_PARAM_FILE[0] = '\0';
        return;
    }
    int32_t n = length < (int32_t)sizeof st.SOLVER_PARAM_FILE - 1 ? length : (int32_t)sizeof st.SOLVER_PARAM_FILE - 1;
    std::memcpy(st.SOLVER_PARAM_FILE, name, n);
    st.SOLVER_PARAM_FILE[n] = '\0';
}

void W_KSdateSetBaseDate(int32_t year, int32_t month, int32_t day) {
    g_base_date[0] = year;
    g_base_date[1] = month;
    g_base_date[2] = day;
}
