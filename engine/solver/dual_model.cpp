// DUAL: the dual of the loaded linear program, listed as model text. The
// library derives the dual as a second solver model; for the listing it is
// the current solver model and its text the current model text for a moment,
// then the loaded model and the user's text return.
#include "engine/generator/model_handoff.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/solver/derived_listing.h"
#include "engine/solver/derived_models.h"
#include "engine/solverlib/wrappers.h"

namespace {

void list_dual(WORKWORD* work, PRXTYPE& st, DerivedModelListing& listing) {
    if (st.MODHIDDEN > 0) return ERRMSH(work, st, ERR_MODEL_HIDDEN);
    int n = 0, m = 0, u[8] = {};
    if (!listing.call(W_KSgetDimensions(&st.KSMODEL, &n, &m, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]),
                      "KSgetDimensions"))
        return;
    int general = 0, binary = 0;
    if (!listing.call(W_KSgetInfo(&st.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &general), "KSgetInfoI") ||
        !listing.call(W_KSgetInfo(&st.KSMODEL, KORVA_INFO_BINARIES, &binary), "KSgetInfoI"))
        return;
    if (u[1] > 0 || u[3] > 0 || u[4] > 0 || general + binary > 0 || st.NSTAGES >= 0)
        return ERRMSH(work, st, ERR_DUAL_MODELS_GENERATED_LINEAR);
    int32_t status = 0;
    LOADNAMES(work, st, 0, status);
    if (status == 1) return ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
    if (status == 2) return ERRMSH(work, st, ERR_KORVA_API_ERROR);
    int error = 0;
    intptr_t& derived = listing.derived();
    derived = W_KScreateModel(&st.KSENV, &error);
    if (derived == 0 || error != 0) {
        if (derived == 0 && error == 0) error = KORVA_NOT_AVAILABLE;
        listing.call(error, "KScreateModel");
        return;
    }
    if (!listing.call(W_KSgetDualModel(&st.KSMODEL, &derived), "KSgetDualModel")) return;
    listing.switch_to_derived();
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    listing.list(0, 0, 1);
}

}  // namespace

void GENERATE_DUAL_MODEL(WORKWORD* work, PRXTYPE& st) {
    DerivedModelListing listing(work, st);
    list_dual(work, st, listing);
}
