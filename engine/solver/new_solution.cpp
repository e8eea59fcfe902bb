// The new-solution callback of MIP and global solves (see new_solution.h).
#include "engine/solver/new_solution.h"

#include <algorithm>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/prxtype.h"
#include "engine/solver/solver_run.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"

namespace {

// The primal values of the loaded model's columns become the values of the
// model variables they carry.
void store_new_solution(PRXTYPE& st, const double* primal) {
    if (primal == nullptr || st.WORKADDR == 0 || st.VARVALH == 0 || st.COLMAPH == 0) return;
    auto* work = reinterpret_cast<WORKWORD*>(st.WORKADDR);
    const int32_t columns = std::min(st.NEXPVARS, st.SMCOLS);
    for (int32_t i = 1; i <= columns; ++i) {
        const int32_t v = i <= st.NVARS - st.COLMAPOFF ? get_int(work, st, st.COLMAPH, st.COLMAPOFF + i) : i;
        if (v < 1 || v > st.NVARS || KEEPS_COLUMN_VALUE(work, st, i, v)) continue;
        put_real(work, st, st.VARVALH, v, primal[i - 1]);
    }
    st.SOLVEDVALUES = LTRUE;
}

}  // namespace

int NEW_SOLUTION_CALLBACK_API(pKSmodel, void* user_data, double objective, double* primal, int) {
    PRXTYPE& st = *static_cast<PRXTYPE*>(user_data);
    // Solver threads leave the engine's arrays alone; the run's own thread
    // sees every solution the library reports.
    if (ON_RUN_OWNER_THREAD(st)) {
        st.SOLVER_STATUS_REALS[SB_BEST] = objective;
        store_new_solution(st, primal);
    }
    if (__atomic_load_n(&st.INTERRUPT, __ATOMIC_ACQUIRE) > 0) return -1;
    return -__atomic_load_n(&st.SOLVER_STATUS_INTS[SB_USERSTOP], __ATOMIC_ACQUIRE);
}

int ZERO_CALLBACK(pKSmodel, void*, double, double*, int) { return 0; }

KS_MIP_CALLBACK NEW_SOLUTION_CALLBACK() {
    return is_true(IS_API_BUILD()) ? NEW_SOLUTION_CALLBACK_API : ZERO_CALLBACK;
}
