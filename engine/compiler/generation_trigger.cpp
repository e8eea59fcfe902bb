// The need tests of the generation trigger and the syntax-mode switch.
#include "engine/compiler/generation_trigger.h"

#include "engine/compiler/params_changed.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/memory.h"

namespace {

// The test both need functions share: true at the first rule that applies.
int32_t model_is_stale(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE snapshot, int32_t length) {
    if (st.MREGEN >= 2) return LTRUE;
    if (snapshot == 0) return LTRUE;
    if (is_true(PARAMS_CHANGED(st))) return LTRUE;
    if (st.LOWMEM >= 1) return LTRUE;
    if (!is_true(COMPARE_BLOCK_TEXTS(work, st, snapshot, length))) return LTRUE;
    if (st.MREGEN == 1 && st.NEXTREFS > 0) return LTRUE;
    return LFALSE;
}

}  // namespace

int32_t NEEDTOCOMPILE(WORKWORD* work, PRXTYPE& st) {
    return model_is_stale(work, st, st.CMPTEXTH, st.CMPTEXTLEN);
}

int32_t NEEDTOGENERATE(WORKWORD* work, PRXTYPE& st) {
    return model_is_stale(work, st, st.GENTEXTH, st.GENTEXTLEN);
}
