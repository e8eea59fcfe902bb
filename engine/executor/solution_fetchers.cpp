// Solution fetchers and scenario statistics.
#include "engine/executor/solution_fetchers.h"

#include <algorithm>
#include <cmath>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/solve_codes.h"

namespace {


}  // namespace

void SNAP_TO_ZERO(const PRXTYPE& st, double& x) {
    if (std::fabs(x) <= st.CUTOFF) x = 0.0;
}

void GET_VAR_SOLUTION(WORKWORD* work, const PRXTYPE& st, int32_t j, double& value,
                      double& reduced_cost, int32_t snap) {
    value = st.VARVALH > 0 ? get_real(work, st, st.VARVALH, j) : 0.0;
    reduced_cost = st.VARDJH > 0 ? get_real(work, st, st.VARDJH, j) : 0.0;
    if (snap & 1) {
        SNAP_TO_ZERO(st, value);
        SNAP_TO_ZERO(st, reduced_cost);
    }
}

void GET_ROW_SOLUTION(WORKWORD* work, const PRXTYPE& st, int32_t i, double& value, double& dual,
                      int32_t snap, double dual_scale) {
    value = 0.0;
    if (st.ROWSLKH >= 1) {
        value = get_real(work, st, st.ROWSLKH, i);
        if (snap & 1) SNAP_TO_ZERO(st, value);
    }
    // The stored slack is zero or more for every satisfied inequality (the
    // solver library measures a >= row as activity less right-hand side); an
    // equality row away from its right-hand side shows the gap as negative.
    if (is_true(st.HASPRIMAL) && st.ROWTYPH > 0) {
        int32_t type = 0;
        GET_INT_ELEMENT(block_addr(work, st, st.ROWTYPH), i, type);
        if (type == 0 && value != 0.0) value = -std::fabs(value);
    }
    dual = 0.0;
    if (st.DUALCO > 0 && st.ROWDUALH != 0) {
        dual = get_real(work, st, st.ROWDUALH, i);
        if ((snap & 1) && std::fabs(dual) * dual_scale <= st.CUTOFF) dual = 0.0;
    }
}

std::vector<double> ROW_COEFFICIENT_SCALES(WORKWORD* work, const PRXTYPE& st) {
    std::vector<double> scale(static_cast<size_t>(std::max(st.NUMCON, 0)) + 1, 1.0);
    if (st.RBBEGH <= 0 || st.RBROWH <= 0 || st.RBVALH <= 0 || st.ROWI2H <= 0 || st.SMCOLS < 1 || st.SMROWS < 2)
        return scale;
    // By read-back row: 1 is the objective, k >= 2 the solver's row k - 1;
    // a nonlinear row's marks (negative rows) carry no coefficient.
    std::vector<double> largest(static_cast<size_t>(st.SMROWS) + 1, 0.0);
    for (int32_t j = 1; j <= st.SMCOLS; ++j) {
        const int32_t end = get_int(work, st, st.RBBEGH, j + 1);
        for (int32_t e = get_int(work, st, st.RBBEGH, j); e < end; ++e) {
            const int32_t k = get_int(work, st, st.RBROWH, e);
            if (k >= 2 && k <= st.SMROWS) largest[k] = std::max(largest[k], std::fabs(get_real(work, st, st.RBVALH, e)));
        }
    }
    const int32_t h = st.OBJROW > 0 ? 1 : 0;
    for (int32_t k = 2; k <= st.SMROWS; ++k) {
        const int32_t p = st.COLMAPOFF + k - 1 + h;
        if (p > st.NUMCON) break;
        const int32_t r = get_int(work, st, st.ROWI2H, p);
        if (r >= 1 && r <= st.NUMCON && largest[k] > 0.0 && std::isfinite(largest[k])) scale[r] = largest[k];
    }
    return scale;
}

void SP_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t index, int32_t snap,
                   double* results, int32_t& status) {
    double sum = 0.0, squares = 0.0, low = 1e307, high = -1e307;
    if (st.NSTAGES >= 0 && st.NSCEN > 0) {
        for (int32_t s = 1; s <= st.NSCEN; ++s) {
            int32_t undefined = 0;
            GET_SCENARIO_SOLUTIONS(work, st, s, undefined, status);
            if (status != 0) break;
            // A scenario whose probability or values could not be read
            // would count with stale values.
            if ((undefined & 3) != 0) continue;
            double v = 0.0, other = 0.0;
            if (kind == 1) {
                GET_VAR_SOLUTION(work, st, index, v, other, snap);
            } else {
                GET_ROW_SOLUTION(work, st, index, v, other, snap);
            }
            const double w = st.SCENPROB;
            sum += v * w;
            squares += v * v * w;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    results[0] = sum;
    // Rounding can leave a tiny negative variance for a constant value.
    results[1] = std::sqrt(std::max(0.0, squares - sum * sum));
    results[2] = low;
    results[3] = high;
}

void OUTPUT_VALUE_KIND(const PRXTYPE& st, int32_t& number) {
    switch (st.SOLUTION_STATUS) {
        case STATUS_OPTIMAL: number = 0; break;
        case STATUS_INFEASIBLE: number = 1; break;
        case STATUS_UNBOUNDED: number = 2; break;
        case STATUS_FEASIBLE: number = 4; break;
        case STATUS_INFEASIBLE_OR_UNBOUNDED: number = 5; break;
        case STATUS_LOCAL_OPTIMAL: number = 6; break;
        case STATUS_LOCALLY_INFEASIBLE: number = 7; break;
        case STATUS_CUTOFF: number = 8; break;
        case STATUS_NUMERIC_ERROR: number = 9; break;
        default: number = 3; break;
    }
}
