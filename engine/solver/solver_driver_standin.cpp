// Stand-ins until the solver driver exists (see solver_driver_standin.h).
// Weak: the solver driver's definitions replace them.
#include "engine/solver/solver_driver_standin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/compiler/generation_trigger.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solver/wrappers.h"
#include "engine/reports/fixed_var_report.h"
#include "engine/reports/model_statistics.h"

__attribute__((weak)) int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t, const int32_t*,
                                     int32_t, int32_t, const char*, int32_t, int32_t) {
    constexpr int32_t kStatistics = 4;
    constexpr int32_t kFixedVariables = 26;
    if (mode != 0 && mode != 1 && mode != kStatistics && mode != kFixedVariables) {
        ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
        return LFALSE;
    }
    int32_t skipped = 0;
    const int32_t generated = GENERATE_IF_NEEDED(work, st, 0, 0, 0, skipped, 0);
    if (!is_true(generated)) return generated;
    if (mode == kStatistics) SHOW_MODEL_STATISTICS(work, st);
    if (mode == kFixedVariables) FIXED_VAR_REPORT(work, st);
    if (mode == kStatistics || mode == kFixedVariables) return generated;
    // The model is loaded, but nothing solves or displays it yet.
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    return LFALSE;
}

__attribute__((weak)) int32_t RECREATE_SOLVER_MODEL(PRXTYPE& st) {
    constexpr int32_t kCreateFailed = 1, kDeleteFailed = 3;
    if (st.KSENV == 0 && !is_true(CREATEKORVA(st))) return kCreateFailed;
    if (st.KSMODEL != 0 && W_KSdeleteModel(&st.KSMODEL) != 0) return kDeleteFailed;
    int error = 0;
    st.KSMODEL = W_KScreateModel(&st.KSENV, &error);
    if (error != 0 || st.KSMODEL == 0) {
        st.KSMODEL = 0;
        return kCreateFailed;
    }
    return 0;
}

__attribute__((weak)) int32_t CREATEKORVA(PRXTYPE& st) {
    if (st.KSMODEL != 0) W_KSdeleteModel(&st.KSMODEL);
    st.KSMODEL = 0;
    if (st.KSENV != 0) W_KSdeleteEnv(&st.KSENV);
    int error = 0;
    st.KSENV = W_KScreateEnvProdCode(&error, "", nullptr, nullptr);
    if (error != 0 || st.KSENV == 0) {
        st.KSENV = 0;
        return 0;
    }
    return 1;
}

__attribute__((weak)) void PASS_SOLVER_OPTIONS(PRXTYPE&) {}

__attribute__((weak)) void APPLY_API_PARAMS(WORKWORD*, PRXTYPE&) {}

namespace {

// A failed library call for PASS_PRIORITIES: status 2 with the code and name.
void priority_call_failed(PRXTYPE& st, int32_t code, const char* name, int32_t& status) {
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    std::memcpy(st.ERRTXT, name, std::strlen(name));
    st.ERRIA1 = code;
    status = 2;
}

int32_t int_entry(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}

}  // namespace

__attribute__((weak)) void PASS_PRIORITIES(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    if (st.NPRIOR < 1) return;
    int columns = 0, unused[9] = {};
    int32_t code = W_KSgetDimensions(&st.KSMODEL, &columns, &unused[0], &unused[1], &unused[2], &unused[3],
                                     &unused[4], &unused[5], &unused[6], &unused[7], &unused[8]);
    if (code != 0) return priority_call_failed(st, code, "KSgetDimensions", status);
    std::vector<int> priorities(static_cast<size_t>(std::max(columns, 1)), 0);
    for (int32_t k = 1; k <= st.NPRIOR; ++k) {
        const int32_t v = int_entry(work, st, st.PRIORVARH, k);
        const int32_t column = int_entry(work, st, st.ROWMAPH, v) - st.COLMAPOFF;
        if (column >= 1 && column <= std::min(st.NEXPVARS, columns))
            priorities[static_cast<size_t>(column) - 1] = int_entry(work, st, st.PRIORVALH, k);
    }
    code = W_KSloadVarPriorities(&st.KSMODEL, priorities.data());
    if (code != 0) priority_call_failed(st, code, "KSloadVarPriorities", status);
}

__attribute__((weak)) void SP_STAGE_REPORT(WORKWORD*, PRXTYPE&) {}
