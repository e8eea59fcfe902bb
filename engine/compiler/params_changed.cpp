#include "engine/compiler/params_changed.h"

#include "engine/kernel/parameters.h"

// CHKDUP USEPNM USEQPR LNRISE LNBIGM LNDLTA SUBOUT MULTIS GLOBAL UNARYM
// NONNEG KBESTS SPSMSZ SPSCON SPSEED SPMAXS LOOPOP SPBIGM FORCEB BNPBLK
const int32_t GEN_PARAM_LIST[20] = {32, 35, 71, 73, 74, 75, 87, 70, 72, 96,
                                    100, 104, 112, 113, 114, 117, 119, 122, 124, 127};

int32_t PARAMS_CHANGED(PRXTYPE& st) {
    if (is_true(st.PARAMFORCE)) return LTRUE;
    // Before the first generation there is nothing to compare with; the
    // callers generate in any case then.
    if (st.GENPARSAVED != 1) return LFALSE;
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t p = GEN_PARAM_LIST[i];
        switch (PARAMETER_TABLE[p].kind) {
        case PARAM_INTEGER:
            if (st.GENPARINT[i] != st.PARIVAL[p]) return LTRUE;
            break;
        case PARAM_REAL:
            // Values that do not compare as numbers count as unchanged.
            if (st.GENPARREAL[i] < st.PARRVAL[p] || st.GENPARREAL[i] > st.PARRVAL[p]) return LTRUE;
            break;
        default:
            break;
        }
    }
    return LFALSE;
}

void SAVE_PARAMS(WORKWORD*, PRXTYPE& st) {
    GET_PARAMETERS(st);
    st.GENPARSAVED = 1;
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t p = GEN_PARAM_LIST[i];
        if (PARAMETER_TABLE[p].kind == PARAM_INTEGER) st.GENPARINT[i] = st.PARIVAL[p];
        if (PARAMETER_TABLE[p].kind == PARAM_REAL) st.GENPARREAL[i] = st.PARRVAL[p];
    }
}
