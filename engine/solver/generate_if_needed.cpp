// The generation trigger.
#include "engine/solver/generate_if_needed.h"

#include <string_view>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/generation_trigger.h"
#include "engine/compiler/model_text_handover.h"
#include "engine/compiler/params_changed.h"
#include "engine/generator/generation_driver.h"
#include "engine/generator/slide_vectors.h"
#include "engine/generator/stochastic_trace.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "platform/stagetimes/stage_times.h"

namespace {

void trace(PRXTYPE& st, std::string_view line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

}  // namespace

// Returns LTRUE also when there is no current model or nothing to generate; LFALSE means
// compilation or generation failed. skipped is not written on the path without a model, so there
// the caller keeps the value it passed in.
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
    // The old generated text and its length go together and before compiling, so a failure below
    // cannot leave a length that belongs to released text.
    RLSBLK(st, st.GENTEXTH);
    st.GENTEXTLEN = 0;
    SAVE_PARAMS(work, st);
    if (!is_true(compiled)) {
        stagetimes::Stage stage("compile");
        if (!is_true(COMPILE(work, st, compile_option))) return LFALSE;
    }
    // With SOLVEPASS above 0 nothing is generated or loaded here, yet the call goes on to the
    // stage report and succeeds.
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

