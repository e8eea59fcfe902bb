/*
 * Queries the model held in KSMODEL for two purposes: a row and column permutation, and the counts
 * shown in the status window. GETPERM sizes four blocks and lets the library fill them, either by
 * a lower-triangular search or by a block structure. POST_MODEL_COUNTS gathers all its counts
 * before it posts the first, so a failed query posts none. Both record a failing library call
 * through library_failed and hand the outcome back in status.
 */
#include "engine/generator/loaded_model.h"

#include "engine/generator/start_points.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kParamDecomposition = 8016;

int32_t library_failed(PRXTYPE& st, int32_t code, const char* routine, int32_t failure) {
    SET_ERRTXT(st, routine);
    st.ERRIA1 = code;
    return failure;
}

int32_t permutation(WORKWORD* work, PRXTYPE& st, int32_t method, int32_t requested, int32_t& block_count,
                    BLOCK_HANDLE* blocks[4]) {
    // The order matches the blocks array in GETPERM: column order, row order, column position, row
    // position. If sizing fails midway, the blocks already made stay with the caller.
    const int32_t sizes[4] = {st.SMCOLS, st.SMROWS, st.SMCOLS, st.SMROWS};
    for (int32_t k = 3; k >= 0; --k) {
        int32_t n = sizes[k] > 0 ? sizes[k] : 1, s = 0;
        SETBLK(BLKINT, n, work, st, *blocks[k], s);
        if (s != 0) return 1;
    }
    // Looks the address up at each use, after all four blocks are sized, because sizing a block
    // can move others.
    auto a = [&](int32_t k) { return reinterpret_cast<int*>(block_addr(work, st, *blocks[k])); };
    if (method == 1) {
        const int32_t code = W_KSfindLtf(&st.KSMODEL, a(0), a(1), a(2), a(3));
        return code > 0 ? library_failed(st, code, "KSfindLTF", 2) : 0;
    }
    // Methods 2 and 3 become the parameter values 1 and 2; other methods pass unchanged. The value
    // is set on both the environment and the model.
    const int value = (method == 2 || method == 3) ? method - 1 : method;
    if (int32_t code = W_KSsetEnvIntParameter(&st.KSENV, kParamDecomposition, value); code != 0)
        return library_failed(st, code, "KSsetEnvIntParameter", 2);
    if (int32_t code = W_KSsetModelIntParameter(&st.KSMODEL, kParamDecomposition, value); code != 0)
        return library_failed(st, code, "KSsetModelIntParameter", 2);
    // Method 5 hands over a block structure before the library is asked for one. Its statuses 1
    // and 2 have the same meaning as this function's and end the work here.
    if (method == 5) {
        int32_t s = 0;
        PASS_BLOCK_STRUCTURE(work, st, s);
        if (s == 1 || s == 2) return s;
    }
    int wanted = requested;
    if (W_KSdisplayBlockStructure(&st.KSMODEL, &wanted, a(0), a(1), a(2), a(3)) > 0) return 3;
    int found = 0;
    if (W_KSgetBlockStructure_COUNT(&st.KSMODEL, &found) != 0) return 3;
    // One less than the library's count: 5 found gives 4. Method 1 returns earlier, so its
    // block_count stays at the 0 set by GETPERM.
    block_count = found - 1;
    return 0;
}

}  // namespace

void GETPERM(WORKWORD* work, PRXTYPE& st, int32_t method, int32_t requested, int32_t& block_count,
             BLOCK_HANDLE& column_order, BLOCK_HANDLE& row_order, BLOCK_HANDLE& column_position,
             BLOCK_HANDLE& row_position, int32_t& status) {
    block_count = 0;
    BLOCK_HANDLE* blocks[4] = {&column_order, &row_order, &column_position, &row_position};
    status = permutation(work, st, method, requested, block_count, blocks);
}

void POST_MODEL_COUNTS(PRXTYPE& st, int32_t& status) {
    status = 0;
    RESET_SOLUTION_STATUS(st);
    int n = 0, m = 0, linear = 0, q = 0, cone = 0, c = 0, o = 0, u[3] = {};
    int32_t code = W_KSgetDimensions(&st.KSMODEL, &n, &m, &linear, &q, &cone, &c, &o, &u[0], &u[1], &u[2]);
    if (code != 0) return void(status = library_failed(st, code, "KSgetDimensions", 1));
    int objective_nz = 0, binaries = 0, integers = 0, nl_rows = 0, nl_vars = 0, qc_vars = 0;
    if ((code = KSgetObjectiveNZCount(&st.KSMODEL, &objective_nz)) != 0)
        return void(status = library_failed(st, code, "KSgetObjectiveNZCount", 1));
    if (W_KSgetInfo(&st.KSMODEL, KORVA_INFO_BINARIES, &binaries) != 0 ||
        W_KSgetInfo(&st.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &integers) != 0)
        return void(status = library_failed(st, 0, "KSgetInfoI", 1));
    if (KSgetNLPConstraintCount(&st.KSMODEL, &nl_rows) != 0)
        return void(status = library_failed(st, 0, "KSgetNLPConstraintCount", 1));
    if (KSgetNLPVarCount(&st.KSMODEL, &nl_vars) != 0) return void(status = library_failed(st, 0, "KSgetNLPVarCount", 1));
    if (KSgetQCVarCount(&st.KSMODEL, &qc_vars) != 0) return void(status = library_failed(st, 0, "KSgetQCVarCount", 1));
    const int k = binaries + integers;
    // Quadratic terms take precedence over other nonlinear ones. The class is the family plus 0
    // without integers, 1 when all real columns are integer, 2 when some are: q = 3 with 4
    // integers among 10 columns gives 4 + 2 = 6.
    const int family = q > 0 ? 4 : (c > 0 || o > 0) ? 7 : 1;
    // (the dummy column of a model without rows is none of the model's)
    const int32_t model_class = family + (k == 0 ? 0 : k >= n - st.DUMMYROW ? 1 : 2);
    const double values[8] = {static_cast<double>(n - st.DUMMYROW), static_cast<double>(m - st.DUMMYROW),
                              static_cast<double>(linear + q + objective_nz), static_cast<double>(k),
                              static_cast<double>(q + c + o), static_cast<double>((o > 0 ? 1 : 0) + nl_rows),
                              static_cast<double>(nl_vars + qc_vars), static_cast<double>(model_class)};
    // The first value goes out under index 1, the other seven under -2 to -8.
    host().STATUPD(st.APILINK, 1, values[0]);
    for (int32_t i = 1; i < 8; ++i) host().STATUPD(st.APILINK, -(i + 1), values[i]);
}
