// SCENE and XDETEQ: one scenario of the loaded stochastic program, or its
// explicit deterministic equivalent, listed as model text. The library
// derives the model; the listing shows it and puts the loaded model and the
// user's text back (see derived_listing.h).
#include <cstdint>

#include "engine/generator/model_handoff.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/solver/derived_listing.h"
#include "engine/solver/derived_models.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kItemScenarios = 13221;  // KSgetStocInfo: the scenario count (a real)
// Model parameters raised before a model is derived.
constexpr int kDerivedModelParameters[] = {1043, 6642};
constexpr int kDerivedModelParameterValue = 100;
// Deterministic-equivalent kinds: a copy per node of the scenario tree, or a
// copy per scenario with nonanticipativity rows (a model with stage 0 only).
constexpr int kDeteqByNode = 1, kDeteqByScenario = 2;

void raise_derived_parameters(PRXTYPE& st) {
    int32_t reported = LFALSE;
    for (int id : kDerivedModelParameters)
        REPORT_SOLVER_ERROR(st, W_KSsetModelIntParameter(&st.KSMODEL, id, kDerivedModelParameterValue), reported);
}

// The scenario count of the loaded model; false (nothing set) for none.
bool read_scenario_count(PRXTYPE& st, DerivedModelListing& listing, intptr_t model, bool report, bool& failed) {
    double count = 0.0;
    failed = false;
    const int rc = W_KSgetStocInfo(&model, kItemScenarios, 0, &count);
    if (rc != 0) {
        failed = true;
        if (report) listing.call(rc, "KSgetStocInfo");
        return false;
    }
    if (count <= 0.0) return false;
    st.NSCEN = static_cast<int32_t>(count);
    return true;
}

void list_scenario(WORKWORD* work, PRXTYPE& st, DerivedModelListing& listing, int32_t scenario) {
    if (st.NSTAGES < 0) return ERRMSH(work, st, ERR_MODEL_NOT_STOCHASTIC_PROGRAM);
    if (st.MODHIDDEN > 0) return ERRMSH(work, st, ERR_MODEL_HIDDEN);
    bool failed = false;
    if (!read_scenario_count(st, listing, st.KSMODEL, true, failed)) {
        if (!failed) ERRMSH(work, st, ERR_MODEL_NOT_STOCHASTIC_PROGRAM);
        return;
    }
    if (scenario < 1 || scenario > st.NSCEN) {
        st.ERRIA1 = scenario;
        return ERRMSH(work, st, ERR_SCENARIO_INDEX_OUT_RANGE);
    }
    host().SETPANE0LOCK2(&st, "Generating scenario...");
    raise_derived_parameters(st);
    int error = 0;
    intptr_t& derived = listing.derived();
    derived = W_KSgetScenarioModel(&st.KSMODEL, scenario - 1, &error);
    if (error != 0 || derived == 0) {
        st.ERRIA1 = error;
        return ERRMSH(work, st, ERR_UNABLE_GENERATE_INDIVIDUAL_SCENARIO);
    }
    listing.switch_to_derived();
    listing.list(scenario, 1, 1);
}

void list_deteq(WORKWORD* work, PRXTYPE& st, DerivedModelListing& listing) {
    if (st.NSTAGES < 0) return ERRMSH(work, st, ERR_MODEL_NOT_STOCHASTIC_PROGRAM);
    if (st.MODHIDDEN > 0) return ERRMSH(work, st, ERR_MODEL_HIDDEN);
    host().SETPANE0LOCK2(&st, "Generating deterministic equivalent...");
    raise_derived_parameters(st);
    int error = 0;
    intptr_t& derived = listing.derived();
    const int kind = st.NSTAGES >= 1 ? kDeteqByNode : kDeteqByScenario;
    derived = W_KSgetDeteqModel(&st.KSMODEL, kind, &error);
    if (error != 0 || derived == 0) {
        st.ERRIA1 = error;
        return ERRMSH(work, st, ERR_UNABLE_GENERATE_DETERMINISTIC_EQUIVALENT);
    }
    int n = 0, m = 0, u[8] = {};
    if (!listing.call(W_KSgetDimensions(&derived, &n, &m, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]),
                      "KSgetDimensions"))
        return;
    listing.keep_model_sizes();
    st.SMROWS = m + 1;
    st.SMCOLS = n;
    host().STATUPD(st.APILINK, -1, n - st.DUMMYROW);
    host().STATUPD(st.APILINK, -2, (st.OBJROW != 0 ? 1 : 0) + st.SMROWS - st.DUMMYROW - 1);
    const intptr_t loaded = st.KSMODEL;
    listing.switch_to_derived();
    bool failed = false;
    if (!read_scenario_count(st, listing, loaded, false, failed)) return;
    listing.list(0, 0, 0);
}

}  // namespace

void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t scenario) {
    DerivedModelListing listing(work, st);
    list_scenario(work, st, listing, scenario);
}

void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st) {
    DerivedModelListing listing(work, st);
    list_deteq(work, st, listing);
}
