/*
 * Scans the right-hand sides and then the columns of the generated model for the largest and
 * smallest nonzero magnitude, remembering where each was met as read-back positions. Only after
 * the scan are these positions translated to model numbers, through the row and column maps held
 * in st. The scaling warning comes last because its message carries the translated numbers.
 */
#include "engine/generator/coefficient_extremes.h"

#include <algorithm>
#include <cmath>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"

namespace {

// A read-back row position as a model row number.
int32_t model_row(WORKWORD* work, PRXTYPE& st, int32_t r, int32_t limit) {
    if (r < 1) return r;
    if (r > limit) return r + st.COLMAPOFF;
    // Without an objective, position 1 is only a placeholder, so the index shifts back by one:
    // with COLMAPOFF 3, position 2 reads map entry 5 when there is an objective and entry 4 when
    // there is none.
    const int32_t h = st.OBJROW != 0 ? 1 : 0;
    return st.ROWI2H > 0 ? get_int(work, st, st.ROWI2H, st.COLMAPOFF + r + h - 1) : r;
}

// A generated column as a model variable number.
int32_t model_column(WORKWORD* work, PRXTYPE& st, int32_t c) {
    if (c < 1) return c;
    if (c <= st.NVARS - st.COLMAPOFF && st.COLMAPH > 0) return get_int(work, st, st.COLMAPH, st.COLMAPOFF + c);
    if (c <= st.SMCOLS) return c + st.COLMAPOFF;
    return c;
}

}  // namespace

void FIND_COEF_EXTREMES(WORKWORD* work, PRXTYPE& st, const double* values, const int32_t* begins,
                        const int32_t* rows, const double* rhs, int32_t warn, double& largest, int32_t& largest_row,
                        int32_t& largest_col, double& smallest, int32_t& smallest_row, int32_t& smallest_col) {
    // An empty model leaves all six outputs as the caller passed them.
    if (st.SMROWS <= 0 || st.SMCOLS <= 0) return;
    smallest = st.PINF;
    largest = 0.0;
    largest_row = largest_col = smallest_row = smallest_col = -1;
    // Read-back row 1 is the objective's place, also without an objective:
    // the explicit rows follow it.
    const int32_t limit = st.NUMCON - st.COLMAPOFF + (st.OBJROW == 0 ? 1 : 0);
    // Strict comparisons keep the first position met on a tie, and right-hand sides are offered
    // before coefficients.
    auto consider = [&](double x, int32_t r, int32_t c) {
        if (x <= 0.0) return;
        if (x > largest) {
            largest = x;
            largest_row = r;
            largest_col = c;
        }
        if (x < smallest) {
            smallest = x;
            smallest_row = r;
            smallest_col = c;
        }
    };
    if (st.SMROWS >= 2)
        for (int32_t i = 2; i <= limit; ++i)
            if (std::fabs(rhs[i - 1]) < BIGREAL) consider(std::fabs(rhs[i - 1]), i, 0);  // a free row has none
    const int32_t columns = std::min(st.NEXPVARS - st.SPCOUNT1, st.SMCOLS);
    for (int32_t j = 1; j <= columns; ++j)
        for (int32_t k = begins[j - 1]; k < begins[j]; ++k) {
            const int32_t r = rows[k - 1];
            if (r >= 1 && r <= limit) consider(std::fabs(values[k - 1]), r, j);
        }
    largest_row = model_row(work, st, largest_row, limit);
    smallest_row = model_row(work, st, smallest_row, limit);
    largest_col = model_column(work, st, largest_col);
    smallest_col = model_column(work, st, smallest_col);
    // With SCALEW 1000, the pair 500 and 0.1 warns because 500 > 100; the pair 5000 and 10 passes
    // the ratio test but still warns because 5000 > 1000.
    if (is_true(warn) && st.SCALEW > 0.0 && (largest > st.SCALEW * smallest || largest > st.SCALEW)) {
        st.ERRRA1 = largest;
        st.ERRRA2 = smallest;
        st.ERRIA1 = largest_row;
        st.ERRIA2 = largest_col;
        st.ERRIA3 = smallest_row;
        st.ERRIA4 = smallest_col;
        ERRMSH(work, st, ERR_MODEL_POORLY_SCALED_YIELD);
    }
}
