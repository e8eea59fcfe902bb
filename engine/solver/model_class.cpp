/*
 * Picks the solver-library call that fits the loaded model's class and brings the recorded class
 * into line with what the library reports. RUN_SOLVER_BY_CLASS branches on the class and on
 * whether there are integer variables. After a successful quadratic or conic solve it calls
 * MAP_MODEL_TYPE, which in turn asks ALL_VARIABLES_INTEGER whether a mixed class is really a pure
 * one. The library's return code is handed up through all of them, 0 meaning success.
 */
#include "engine/solver/model_class.h"

#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/parameters.h"
#include "engine/solver/kbest_store.h"
#include "engine/solver/solver_driver.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"
#include "platform/hugepages/huge_pages.h"

namespace {

constexpr int32_t kMethodMultithreadMode = 2;

// Tests two inclusive ranges, so it relies on the class constants between each pair of ends being
// quadratic or conic as well.
bool quadratic_or_conic(int32_t model_class) {
    return (model_class >= CLASS_QP && model_class <= CLASS_MIQP) ||
           (model_class >= CLASS_CONE && model_class <= CLASS_MICONE);
}

// MODCLASS and its copy in the status block are written together so that they cannot disagree.
void set_class(PRXTYPE& st, int32_t model_class) { st.MODCLASS = st.SOLVER_STATUS_INTS[SB_CLASS] = model_class; }

}  // namespace

void FILL_REAL_ARRAY(double* array, int32_t n, double value) {
    for (int32_t i = 1; i <= n; ++i) array[i - 1] = value;
}

// The result counts only when code is 0, since LFALSE is also returned on failure. With 5 columns,
// one of them the dummy, 1 binary and 3 general integers the test is 4 >= 4 and holds.
int32_t ALL_VARIABLES_INTEGER(PRXTYPE& st, int32_t& code) {
    int n = 0, unused[9] = {};
    code = W_KSgetDimensions(&st.KSMODEL, &n, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4],
                             &unused[5], &unused[6], &unused[7], &unused[8]);
    if (code != 0) {
        SET_ERRTXT(st, "KSgetDimensions");
        return LFALSE;
    }
    int binaries = 0, integers = 0;
    code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_BINARIES, &binaries);
    if (code == 0) code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &integers);
    if (code != 0) {
        SET_ERRTXT(st, "KSgetInfoI");
        return LFALSE;
    }
    // (the dummy column of a model without rows is none of the model's)
    return binaries + integers >= n - st.DUMMYROW ? LTRUE : LFALSE;
}

int32_t MAP_MODEL_TYPE(PRXTYPE& st) {
    // Without quadratic nonzeros the class is left as it is and the library is not asked.
    if (st.SMQCNONZ == 0) return 0;
    int type = 0;
    int32_t code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_MODEL_TYPE, &type);
    if (code != 0) {
        SET_ERRTXT(st, "KSgetInfo");
        return code;
    }
    // The integer forms become pure-integer classes when no variable is continuous.
    auto integer_class = [&](int32_t mixed, int32_t pure) {
        const int32_t all = ALL_VARIABLES_INTEGER(st, code);
        if (code != 0) return;
        set_class(st, is_true(all) ? pure : mixed);
    };
    switch (type) {
        case 12: set_class(st, CLASS_CONE); break;
        case 17: integer_class(CLASS_MICONE, CLASS_PICONE); break;
        // Types 20 and 22 differ from 11 and 16 only in also setting POSDFLAG, hence the
        // deliberate fall through.
        case 20: st.POSDFLAG = -1; [[fallthrough]];
        case 11: set_class(st, CLASS_QP); break;
        case 22: st.POSDFLAG = -1; [[fallthrough]];
        case 16: integer_class(CLASS_MIQP, CLASS_PIQP); break;
        case 14: case 21: set_class(st, CLASS_NLP); break;
        case 19: case 23: integer_class(CLASS_MINLP, CLASS_PINLP); break;
        default: break;
    }
    if (code != 0) SET_ERRTXT(st, "KSgetInfo");
    return code;
}

int32_t RUN_SOLVER_BY_CLASS(PRXTYPE& st, int32_t& method, intptr_t& model, int32_t& status) {
    // Only the run's own thread writes the trace file and passes options: the
    // race's other threads share KSMODEL and the file.
    const bool owner = ON_RUN_OWNER_THREAD(st);
    if (st.TRACELV >= 1 && owner) W_KSwriteModelParameter(&st.KSMODEL, "PRAXO.PAR");
    // MAP_MODEL_TYPE only ever sets this flag, so a value left from an earlier run has to be
    // cleared here.
    st.POSDFLAG = 0;
    status = STATUS_UNKNOWN;
    int32_t code = 0;
    // A named object, so that it lives until the function returns and covers whichever solve call
    // is made below.
    const hugepages::SmallHeapTopWhileSearching small_top(st.SMINTVARS > 0);
    if (quadratic_or_conic(st.MODCLASS)) {
        // The library's quadratic entry solves continuous models only; with
        // integer variables its integer solver takes the model.
        code = st.SMINTVARS == 0 ? W_KSoptimizeQP(&model, &status) : W_KSsolveMIP(&model, &status);
        if (code == 0) code = MAP_MODEL_TYPE(st);
    } else if (st.SMINTVARS == 0) {
        if (st.MODCLASS == CLASS_LP && st.MTMODE == kMethodMultithreadMode && owner) PASS_SOLVER_OPTIONS(st);
        code = W_KSoptimize(&model, method, &status);
    } else if (st.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE) {
        // -1 is passed on unchanged, 1 is replaced by the count in BNPNBLK, and other values are
        // themselves passed: BNPBLK 1 with BNPNBLK 6 gives 6, BNPBLK 3 gives 3.
        const int blocks = st.BNPBLK == -1 ? -1 : st.BNPBLK == 1 ? st.BNPNBLK : st.BNPBLK;
        code = W_KSsolveMipBnp(&model, blocks);
        // The branch-and-price call has no status argument, so the status is read from the model
        // afterwards.
        if (code == 0) READ_LIBRARY_STATUS(st, model, status);
    } else {
        code = W_KSsolveMIP(&model, &status);
    }
    // Runs after every branch, with failing codes too, before the code goes back to the caller.
    INTERRUPT_FROM_SOLVER_CODE(st, code);
    return code;
}

void RESTORE_PARAMETER_TABLE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& int_handle, BLOCK_HANDLE& real_handle) {
    // The same restore as the solve command's, under the name the class runs use.
    RESTORE_PARAMETER_VALUES(work, st, int_handle, real_handle);
}
