// The listing of a derived model (see derived_listing.h).
#include "engine/solver/derived_listing.h"

#include "engine/compiler/model_text_handover.h"
#include "engine/generator/loaded_model.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/solver/run_end.h"
#include "engine/solverlib/wrappers.h"

bool DerivedModelListing::call(int code, const char* function) {
    if (code == 0) return true;
    SET_ERROR_TEXT(st_, code, function);
    ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
    return false;
}

void DerivedModelListing::keep_model_sizes() {
    sizes_kept_ = true;
    saved_rows_ = st_.SMROWS;
    saved_columns_ = st_.SMCOLS;
}

// Call this once, after derived() has been filled: a second call would store the derived model in
// loaded_ and lose the real one.
void DerivedModelListing::switch_to_derived() {
    loaded_ = st_.KSMODEL;
    st_.KSMODEL = derived_;
    switched_ = true;
    int32_t status = 0;
    POST_MODEL_COUNTS(st_, status);
}

bool DerivedModelListing::list(int32_t scenario, int32_t blank_before, int32_t blank_after) {
    int32_t lines = 0, status = 0;
    GENERATE_EQUIV_MODEL(work_, st_, lines, ends_, text_, 0, scenario, status);
    if (status > 0) return false;
    // The user's text moves into the saved fields, and the handles in st_ are zeroed so that
    // installing the new text finds no old blocks there. restore() puts them back even when the
    // installation fails.
    saved_lines_ = st_.MODLINES;
    saved_text_ = st_.MODTEXTH;
    saved_starts_ = st_.MODLINEH;
    saved_size_ = st_.MODTEXTSIZE;
    saved_cap_ = st_.MODLINECAP;
    st_.MODTEXTH = 0;
    st_.MODLINEH = 0;
    INSTALL_MODEL_TEXT(work_, st_, lines, ends_, text_, status);
    if (status != 0) {
        ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        return false;
    }
    // Set only after the text is installed; from here on restore() leaves SMROWS and SMCOLS alone.
    listed_ = true;
    if (blank_before > 0) WRITE_BLANK_LINES(st_, st_.OUTUNIT, blank_before);
    LOOK2(work_, st_, 1, lines, 0, nullptr, 0, 0, 0, 0);
    if (blank_after > 0) WRITE_BLANK_LINES(st_, st_.OUTUNIT, blank_after);
    return true;
}

// Everything back as it was: the loaded solver model and the user's text.
void DerivedModelListing::restore() {
    RLSBLK(st_, ends_);
    RLSBLK(st_, text_);
    if (derived_ != 0) {
        W_KSdeleteModel(&derived_);
        // Before the switch loaded_ is still 0 and KSMODEL was never changed, so it must not be
        // overwritten.
        if (switched_) st_.KSMODEL = loaded_;
    }
    // Without a listing the loaded model is still the generated one: its
    // sizes return with it.
    if (sizes_kept_ && !listed_) {
        st_.SMROWS = saved_rows_;
        st_.SMCOLS = saved_columns_;
    }
    // A nonzero saved handle shows that list() got as far as setting the user's text aside; if
    // generation failed, st_ still holds that text.
    if (saved_text_ != 0 || saved_starts_ != 0) {
        st_.MODLINES = saved_lines_;
        // The listing's block is released before its handle is overwritten, as no other field here
        // would still name it.
        RLSBLK(st_, st_.MODTEXTH);
        st_.MODTEXTH = saved_text_;
        RLSBLK(st_, st_.MODLINEH);
        st_.MODLINEH = saved_starts_;
        st_.MODTEXTSIZE = saved_size_;
        st_.MODLINECAP = saved_cap_;
    }
}
