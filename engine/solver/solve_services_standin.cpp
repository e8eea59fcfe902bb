// Weak stand-ins for the routines listed in solve_services_standin.h.
#include "engine/solver/solve_services_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/solver/model_handoff.h"
#include "engine/solver/solve_status.h"
#include "engine/solver/wrappers.h"

namespace {
void not_available(WORKWORD* work, PRXTYPE& st) { ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED); }
constexpr int32_t kCodeIterationLimit = 2016, kCodeTimeLimit = 2017, kCodeInterrupted = 2023;
}  // namespace

__attribute__((weak)) int SOLVE_PROGRESS_CALLBACK(pKSmodel, int, void*) { return 0; }
__attribute__((weak)) int INTERRUPT_CALLBACK(pKSmodel, int, void*) { return 0; }
__attribute__((weak)) int ZERO_CALLBACK(pKSmodel, void*, double, double*, int) { return 0; }

__attribute__((weak)) void CLEAR_INTERRUPT(PRXTYPE& st) {
    st.SOLVER_STATUS_INTS[SB_USERSTOP] = 0;
    st.INTERRUPT = 0;
    st.INTERRUPT_STATUS = 0;
}

__attribute__((weak)) int32_t INTERRUPT_FROM_SOLVER_CODE(PRXTYPE& st, int32_t& rc) {
    if (st.INTERRUPT_STATUS > 0) return st.INTERRUPT_STATUS;
    if (rc == kCodeIterationLimit) st.INTERRUPT_STATUS = 3;
    if (rc == kCodeTimeLimit) st.INTERRUPT_STATUS = 2;
    if (rc == kCodeInterrupted) st.INTERRUPT_STATUS = 1;
    return st.INTERRUPT_STATUS;
}

__attribute__((weak)) void SET_INTERRUPT_FLAG(PRXTYPE& st) { st.INTERRUPT = 1; }

__attribute__((weak)) int STOP_SOLVERS_CALLBACK(pKSmodel, int, void* user_data) {
    return -static_cast<PRXTYPE*>(user_data)->INTERRUPT;
}

__attribute__((weak)) void CONCURRENT_SOLVE_REGION(PRXTYPE& st, intptr_t* models, int32_t* methods,
                                                   int32_t& copy_error, int32_t&, KS_CALLBACK&, void*&,
                                                   int32_t&, int32_t* rc, int32_t& status, int32_t& winner) {
    for (int32_t l = 0; l < st.LCORES; ++l) models[l] = 0;
    if (methods[0] == -1) return;
    models[0] = W_KScopyModel(&st.KSMODEL, &copy_error);
    rc[0] = RUN_SOLVER_BY_CLASS(st, methods[0], models[0], status);
    if (rc[0] == 0) {
        winner = 1;
        SET_INTERRUPT_FLAG(st);
    }
}

__attribute__((weak)) int32_t RUN_SOLVER_BY_CLASS(PRXTYPE& st, int32_t& method, intptr_t& model, int32_t& status) {
    status = STATUS_UNKNOWN;
    int library_status = STATUS_UNKNOWN;
    int32_t code = 0;
    const bool quadratic = (st.MODCLASS >= 4 && st.MODCLASS <= 6) || (st.MODCLASS >= 10 && st.MODCLASS <= 12);
    // The library solves quadratic models with integer variables by its
    // integer solver, not by KSoptimizeQP.
    if (quadratic && st.SMINTVARS == 0) {
        code = W_KSoptimizeQP(&model, &library_status);
        if (code == 0) code = MAP_MODEL_TYPE(st);
    } else if (st.SMINTVARS == 0) {
        code = W_KSoptimize(&model, method, &library_status);
    } else {
        code = W_KSsolveMIP(&model, &library_status);
    }
    status = library_status;
    INTERRUPT_FROM_SOLVER_CODE(st, code);
    return code;
}

__attribute__((weak)) int32_t MAP_MODEL_TYPE(PRXTYPE&) { return 0; }

__attribute__((weak)) int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status) {
    return READ_LIBRARY_STATUS(st, model, status);
}

__attribute__((weak)) void PASS_LIMITS(PRXTYPE&, int32_t) {}

__attribute__((weak)) void PASS_START_POINT(WORKWORD*, PRXTYPE&, int32_t& status) { status = 0; }

__attribute__((weak)) void PASS_BLOCK_STRUCTURE(WORKWORD*, PRXTYPE& st, int32_t& status) {
    SET_ERROR_ROUTINE(st, "KSloadBlockStructure");
    st.ERRIA1 = KORVA_NOT_AVAILABLE;
    status = 2;
}

__attribute__((weak)) void SAVE_PARAMETER_VALUES(WORKWORD*, PRXTYPE&, int32_t& int_handle, int32_t& real_handle) {
    int_handle = real_handle = 0;
}

__attribute__((weak)) void RESTORE_PARAMETER_VALUES(WORKWORD*, PRXTYPE& st, int32_t& int_handle,
                                                    int32_t& real_handle) {
    RLSBLK(st, int_handle);
    RLSBLK(st, real_handle);
}

__attribute__((weak)) void KBEST_STORE_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    not_available(work, st);
    status = 0;
}

__attribute__((weak)) int32_t IS_OPTIMAL_STATUS(PRXTYPE& st) {
    const int32_t s = st.SOLUTION_STATUS;
    return (s == 1 || s == 2 || s == 8 || (s == 5 && st.OBJROW == 0)) ? LTRUE : LFALSE;
}

__attribute__((weak)) int32_t CHECK_INTEGRALITY(WORKWORD*, PRXTYPE&) { return LTRUE; }

__attribute__((weak)) void RESTOREMULTISOL(WORKWORD*, PRXTYPE&, int32_t, int32_t& status) { status = 2; }

__attribute__((weak)) void RUN_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    if (st.NOUTOPS <= 0) return;
    not_available(work, st);
    status = 1;
}

__attribute__((weak)) void MATRIX_PICTURE(WORKWORD* work, PRXTYPE& st, int32_t, int32_t) { not_available(work, st); }
__attribute__((weak)) void GENERATE_DUAL_MODEL(WORKWORD* work, PRXTYPE& st) { not_available(work, st); }
__attribute__((weak)) int32_t GENERATE_VECTOR_MODEL(WORKWORD* work, PRXTYPE& st) {
    not_available(work, st);
    return LFALSE;
}
__attribute__((weak)) void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st) { not_available(work, st); }
__attribute__((weak)) void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t) { not_available(work, st); }
