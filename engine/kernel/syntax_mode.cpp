/*
 * Later switches to solver syntax leave TERSEO and DUALCO as they stand.
 */
#include "engine/kernel/syntax_mode.h"

void SET_SYNTAX_MODE(PRXTYPE& st, int32_t mode) {
    st.SYNTAXMODE = mode;
    if (mode == 1 && st.SYNTAXSEEN == 0) {
        st.SYNTAXSEEN = 1;
        st.TERSEO = 0;
        st.DUALCO = 2;
    }
}
