// Stand-in until the compile driver exists, where SET_SYNTAX_MODE belongs;
// it already does the whole job, so the compile driver may simply take it
// over. Weak: the compile driver's definition replaces it.
#include "engine/compiler/syntax_mode.h"

__attribute__((weak)) void SET_SYNTAX_MODE(PRXTYPE& st, int32_t mode) {
    st.SYNTAXMODE = mode;
    if (mode == 1 && st.SYNTAXSEEN == 0) {
        st.SYNTAXSEEN = 1;
        st.TERSEO = 0;
        st.DUALCO = 2;
    }
}
