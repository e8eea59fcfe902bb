// DUAL: the dual of the loaded linear program, listed as model text. The
// library derives the dual as a second solver model; for the listing it is
// the current solver model and its text the current model text for a moment,
// then the loaded model and the user's text return.
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/modelfiles/model_text_handover.h"
#include "engine/solver/model_handoff.h"
#include "engine/solver/run_end.h"
#include "engine/solver/derived_models.h"
#include "engine/solver/wrappers.h"

namespace {

class DualListing {
public:
    DualListing(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    ~DualListing() { restore(); }

    void run() {
        if (st_.MODHIDDEN > 0) return ERRMSH(work_, st_, ERR_MODEL_HIDDEN);
        int n = 0, m = 0, u[8] = {};
        if (!call(W_KSgetDimensions(&st_.KSMODEL, &n, &m, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]),
                  "KSgetDimensions"))
            return;
        int general = 0, binary = 0;
        if (!call(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &general), "KSgetInfoI") ||
            !call(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_BINARIES, &binary), "KSgetInfoI"))
            return;
        if (u[1] > 0 || u[3] > 0 || u[4] > 0 || general + binary > 0 || st_.NSTAGES >= 0)
            return ERRMSH(work_, st_, ERR_DUAL_MODELS_GENERATED_LINEAR);
        int32_t status = 0;
        LOADNAMES(work_, st_, 0, status);
        if (status == 1) return ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        if (status == 2) return ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        int error = 0;
        derived_ = W_KScreateModel(&st_.KSENV, &error);
        if (derived_ == 0 || error != 0) {
            if (derived_ == 0 && error == 0) error = KORVA_NOT_AVAILABLE;
            call(error, "KScreateModel");
            return;
        }
        if (!call(W_KSgetDualModel(&st_.KSMODEL, &derived_), "KSgetDualModel")) return;
        // The dual is the current model while its text is written.
        loaded_ = st_.KSMODEL;
        st_.KSMODEL = derived_;
        switched_ = true;
        POST_MODEL_COUNTS(st_, status);
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        int32_t lines = 0;
        GENERATE_EQUIV_MODEL(work_, st_, lines, ends_, text_, 0, 0, status);
        if (status > 0) return;
        saved_lines_ = st_.MODLINES;
        saved_text_ = st_.MODTEXTH;
        saved_starts_ = st_.MODLINEH;
        saved_size_ = st_.MODTEXTSIZE;
        saved_cap_ = st_.MODLINECAP;
        st_.MODTEXTH = 0;
        st_.MODLINEH = 0;
        INSTALL_MODEL_TEXT(work_, st_, lines, ends_, text_, status);
        if (status != 0) return ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        LOOK2(work_, st_, 1, lines, 0, nullptr, 0, 0, 0, 0);
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
    }

private:
    bool call(int code, const char* function) {
        if (code == 0) return true;
        SET_ERROR_TEXT(st_, code, function);
        ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        return false;
    }
    // Everything back as it was: the loaded solver model and the user's text.
    void restore() {
        RLSBLK(st_, ends_);
        RLSBLK(st_, text_);
        if (derived_ != 0) {
            W_KSdeleteModel(&derived_);
            if (switched_) st_.KSMODEL = loaded_;
        }
        if (saved_text_ != 0 || saved_starts_ != 0) {
            st_.MODLINES = saved_lines_;
            RLSBLK(st_, st_.MODTEXTH);
            st_.MODTEXTH = saved_text_;
            RLSBLK(st_, st_.MODLINEH);
            st_.MODLINEH = saved_starts_;
            st_.MODTEXTSIZE = saved_size_;
            st_.MODLINECAP = saved_cap_;
        }
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    intptr_t derived_ = 0, loaded_ = 0;
    bool switched_ = false;
    BLOCK_HANDLE ends_ = 0, text_ = 0;
    int32_t saved_lines_ = 0, saved_size_ = 0, saved_cap_ = 0;
    BLOCK_HANDLE saved_text_ = 0, saved_starts_ = 0;
};

}  // namespace

void GENERATE_DUAL_MODEL(WORKWORD* work, PRXTYPE& st) {
    DualListing listing(work, st);
    listing.run();
}
