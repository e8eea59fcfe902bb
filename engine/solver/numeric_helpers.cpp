/*
 * Estimates a row's slope by shifting one variable in the shared value array, and adds small copy
 * and conversion helpers and a pass-through to the library's histogram call.
 */
#include "engine/solver/numeric_helpers.h"

#include <cstring>

#include "engine/generator/secant_solver.h"
#include "engine/kernel/block_elements.h"
#include "engine/solverlib/wrappers.h"

namespace {
// An exact power of two, so x0 + h and back lose nothing beyond rounding.
constexpr double kStep = 0.000244140625;  // 2^-12
}  // namespace

void NUMERIC_DERIVATIVE(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, double& deriv, int32_t& status) {
    const double x0 = get_real(work, st, st.VARVALH, var);
    put_real(work, st, st.VARVALH, var, x0 + kStep);
    double value = 0.0;
    double hint = 0.0;
    int32_t row_status = 0;
    EVALUATE_ROW(work, st, row, value, row_status, hint);
    // Restoring the saved x0 before the status test keeps the failure return from leaving the
    // shifted value behind.
    put_real(work, st, st.VARVALH, var, x0);
    // On this path deriv is not written, so callers must check status before using it.
    if (row_status > 0) {
        status = 1;
        return;
    }
    // The stored row value must belong to x0, as it is not recomputed here. For x*x at 3 with 9
    // stored, the quotient is 6 + 2^-12.
    deriv = (value - get_real(work, st, st.ROWSLKH, row)) / kStep;
    status = 0;
}

void* COPY_TWO_WORDS(void* dst, const void* src) {
    // The two 8-byte areas must not overlap, but need no particular alignment.
    std::memcpy(dst, src, 8);
    return dst;
}

void FETCH_REAL_AS_SINGLE(float& out, const double* values, int32_t i) {
    out = static_cast<float>(values[i - 1]);
}

extern "C" int32_t GETHISTOGRAM(PRXTYPE* st, const int32_t* count, double* values, double* weights,
                                const double* low, const double* high, int32_t* bins, int32_t* counts,
                                double* bin_mean, double* bin_share, double* bin_cumulative,
                                double* bin_left, double* bin_right) {
    // count, low and high are dereferenced here, so they must not be null.
    return W_KSgetHistogram(&st->KSMODEL, *count, values, weights, *low, *high, bins, counts, bin_mean, bin_share,
                            bin_cumulative, bin_left, bin_right);
}
