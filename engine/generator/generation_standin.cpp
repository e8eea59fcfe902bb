// Stand-ins until the row generator exists (see generation_standin.h). Weak:
// the generator's definitions replace them.
#include "engine/generator/generation_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t, int32_t) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    return LFALSE;
}

__attribute__((weak)) int32_t PARAMS_CHANGED(PRXTYPE& st) {
    return is_true(st.PARAMFORCE) ? LTRUE : LFALSE;
}

__attribute__((weak)) void SAVE_PARAMS(WORKWORD*, PRXTYPE&) {}

__attribute__((weak)) void SLIDE_VECTORS(WORKWORD*, PRXTYPE&) {}
