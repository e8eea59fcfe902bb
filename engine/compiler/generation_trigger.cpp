// The generation trigger, the need tests and the syntax-mode switch.
#include "engine/compiler/generation_trigger.h"

#include <string_view>

#include "engine/compiler/compile_driver.h"
#include "engine/generator/generation_driver.h"
#include "engine/generator/params_changed.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/modelfiles/model_text_handover.h"
#include "engine/solver/solver_driver.h"

namespace {

void trace(PRXTYPE& st, std::string_view line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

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

int32_t GENERATE_IF_NEEDED(WORKWORD* work, PRXTYPE& st, int32_t option_a, int32_t option_b,
                           int32_t compiled, int32_t& skipped, int32_t compile_option) {
    if (is_true(NO_CURRENT_MODEL(work, st, true))) return LTRUE;
    if (!is_true(NEEDTOGENERATE(work, st))) {
        if (st.TRACELV >= 2) {
            trace(st, "MODELS COMPARE ... SKIPPING MODEL GENERATION...");
            host().PRINTB();
        }
        skipped = LTRUE;
        return LTRUE;
    }
    if (st.TRACELV >= 2) {
        trace(st, "BEGIN MODEL GENERATION...");
        host().PRINTB();
    }
    skipped = LFALSE;
    RLSBLK(st, st.GENTEXTH);
    st.GENTEXTLEN = 0;
    SAVE_PARAMS(work, st);
    if (!is_true(compiled) && !is_true(COMPILE(work, st, compile_option))) return LFALSE;
    if (st.SOLVEPASS <= 0 && !is_true(GENERATE_AND_LOAD_MODEL(work, st, option_a, nullptr)))
        return LFALSE;
    if (st.TRACELV >= 1) {
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        trace(st, "   STAGE DETERMINATION AFTER COMPILATION:");
        SLIDE_VECTORS(work, st);
        SP_STAGE_REPORT(work, st);
    }
    return LTRUE;
}
