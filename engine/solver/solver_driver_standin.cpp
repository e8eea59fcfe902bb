// Stand-ins (see solver_driver_standin.h).
// Weak: the solver driver's definitions replace them.
#include "engine/solver/solver_driver_standin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solver/wrappers.h"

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

__attribute__((weak)) int GEN_PROGRESS_CALLBACK(pKSmodel, int, void*) {
    host().WINDOZ();
    return 0;
}

__attribute__((weak)) void SP_STAGE_REPORT(WORKWORD*, PRXTYPE&) {}
