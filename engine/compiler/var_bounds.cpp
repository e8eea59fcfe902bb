// Variable bounds, stage counts and the variable-value and set-shape services.
#include "engine/compiler/var_bounds.h"

#include <algorithm>
#include <cmath>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/set_storage.h"

namespace {


// Keeps each variable's bounds, value and status in numbered arrays of the work area, and the
// stage arrays beside them. A free variable is stored as lower 0 with upper at or below -PINF, so
// READ_VAR_BOUNDS decodes that pair on the way out and APPLY_VAR_BOUNDS decodes its input,
// intersects, and encodes the result again. SET_STAGE_COUNT must have run before FIX_VAR_VALUE
// touches the stage arrays, which it tests through NSTAGES and the handles. STORE_VAR_VALUES finds
// the variables of one attribute and hands each to FIX_VAR_VALUE.
bool is_free_marker(const PRXTYPE& st, double lower, double upper) {
    return lower == 0.0 && upper <= -st.PINF;
}

}  // namespace

void READ_VAR_BOUNDS(WORKWORD* work, const PRXTYPE& st, int32_t v, double& lower, double& upper) {
    lower = get_real(work, st, st.VARLBH, v);
    upper = get_real(work, st, st.VARUBH, v);
    if (is_free_marker(st, lower, upper)) {
        lower = -st.PINF;
        upper = st.PINF;
    }
}

void APPLY_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t variable, double lower, double upper,
                      int32_t& status) {
    const int32_t v = std::abs(variable);
    // A bound exactly at PINF or -PINF passes; it means no limit on that side.
    if (std::fabs(lower) > st.PINF || std::fabs(upper) > st.PINF) {
        status = BOUNDS_BEYOND_INFINITY;
        return;
    }
    if (is_free_marker(st, lower, upper)) {
        lower = -st.PINF;
        upper = st.PINF;
    }
    const double raw_lower = get_real(work, st, st.VARLBH, v);
    const double raw_upper = get_real(work, st, st.VARUBH, v);
    // Untouched default bounds count as no bounds, so a negative lower bound can replace the 0.
    // With (-5, 10) applied, the default (0, PINF) becomes (-5, 10), while a current (0, 8) stays
    // (0, 8).
    if (!(raw_lower == 0.0 && raw_upper >= st.PINF)) {
        double cur_lower = 0.0, cur_upper = 0.0;
        READ_VAR_BOUNDS(work, st, v, cur_lower, cur_upper);
        lower = std::max(lower, cur_lower);
        upper = std::min(upper, cur_upper);
    }
    // Tested before the first write, so a refused pair leaves value, status and bounds as they
    // were.
    if (upper < lower) {
        status = BOUNDS_EMPTY;
        return;
    }
    const bool open = get_int(work, st, st.VARSTATH, v) < VAR_FIXED;
    // The clamp needs the plain pair with lower <= upper, so it must come before the free pair is
    // encoded below, where upper is less than lower.
    if (open) {
        const double x = get_real(work, st, st.VARVALH, v);
        put_real(work, st, st.VARVALH, v, std::clamp(x, lower, upper));
    }
    if (lower <= -st.PINF && upper >= st.PINF) {
        lower = 0.0;
        upper = -st.PINF;
        if (open) put_int(work, st, st.VARSTATH, v, VAR_BOUNDS_CHANGED);
    }
    put_real(work, st, st.VARLBH, v, lower);
    put_real(work, st, st.VARUBH, v, upper);
    status = 0;
}

void SET_STAGE_COUNT(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    status = 0;
    if (n < 0) {
        status = 2;
        return;
    }
    // Stages are never taken away: a smaller or equal n succeeds and changes nothing.
    if (n <= st.NSTAGES) return;
    // Stage k has entry k + 1, as stage 0 takes the first. Going from NSTAGES 1 to 3 asks for 4
    // entries and resets entries 3 and 4.
    int32_t count = n + 1, s = 0;
    SETBLK(BLKINT, count, work, st, st.SAMPSIZEH, s);
    if (s != 0) {
        status = 1;
        return;
    }
    // Only the entries of the new stages are reset: a sample size given for
    // an existing stage keeps its value.
    for (int32_t i = st.NSTAGES + 2; i <= n + 1; ++i) put_int(work, st, st.SAMPSIZEH, i, -1);
    // A negative NSTAGES means no stages yet; the per-variable and per-row arrays are set up just
    // on that first call.
    const bool first = st.NSTAGES < 0;
    st.NSTAGES = n;
    if (!first) return;
    if (st.MAXVARS > 0) {
        SET_VAR_ARRAYS(work, st, st.MAXVARS, s);
        if (s != 0) {
            status = 2;
            return;
        }
        for (int32_t v = 1; v <= st.MAXVARS; ++v) {
            put_int(work, st, st.VARSTAGEH, v, INTBIG);
            put_int(work, st, st.VARRVH, v, 0);
        }
    }
    if (st.MAXROWS > 0) {
        SET_ROW_ARRAYS(work, st, st.MAXROWS, s);
        if (s != 0) {
            status = 2;
            return;
        }
        for (int32_t r = 1; r <= st.MAXROWS; ++r) {
            put_int(work, st, st.ROWSTAGEH, r, INTBIG);
            put_int(work, st, st.ROWSP1H, r, 0);
        }
    }
}

void FIX_VAR_VALUE(WORKWORD* work, PRXTYPE& st, int32_t v, double value, int32_t flag) {
    if (v < 1) return;
    put_real(work, st, st.VARVALH, v, value);
    put_int(work, st, st.VARSTATH, v, VAR_SET);
    put_int(work, st, st.VARSETH, v, flag);
    if (st.NSTAGES >= 0) {
        // The handle can still be 0 although stages exist, since SET_STAGE_COUNT skips these
        // arrays when MAXVARS is 0.
        if (st.VARSTAGEH > 0) put_int(work, st, st.VARSTAGEH, v, INTBIG);
        if (st.VARRVH > 0) put_int(work, st, st.VARRVH, v, 0);
    }
}

int32_t STORE_VAR_VALUES(WORKWORD* work, PRXTYPE& st, int32_t a, const double* values,
                         int32_t count, int32_t flag) {
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    const int32_t first_attr = get_int(work, st, st.SETATTRH, s);
    // Variables lie member by member, with one slot per attribute of the set. If the set starts at
    // variable 10 and has attributes 4 and 5, attribute 5 starts at 11 and, with w = 2, goes on to
    // 13 and 15.
    int32_t v = get_int(work, st, st.SETVARH, s) + a - first_attr;
    const int32_t w = get_int(work, st, st.SETATTRH, s + 1) - first_attr;
    const int32_t c = std::min(count, get_int(work, st, st.SETCARDH, s));
    for (int32_t j = 1; j <= c; ++j, v += w) FIX_VAR_VALUE(work, st, v, values[j - 1], flag);
    return c;
}

int32_t INDEX_SET_SIZE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t k) {
    if (k < 1 || k > SET_ARITY(work, st, s)) return -1;
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) return get_int(work, st, st.SETCARDH, s);
    // A derived set lists its parent sets in IXSETLSTH from SETIXBEGH on, so position k is the
    // entry k - 1 further.
    const int32_t p = get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + k - 1);
    return get_int(work, st, st.SETCARDH, p);
}

int32_t IS_SQUARE_MATRIX(WORKWORD* work, PRXTYPE& st, int32_t s) {
    if (SET_ARITY(work, st, s) != 2) return LFALSE;
    const int32_t first = get_int(work, st, st.SETIXBEGH, s);
    const int32_t a = get_int(work, st, st.IXSETLSTH, first);
    const int32_t b = get_int(work, st, st.IXSETLSTH, first + 1);
    // Only the sizes are compared; two different parent sets with equal member counts pass as
    // square.
    return get_int(work, st, st.SETCARDH, a) == get_int(work, st, st.SETCARDH, b) ? LTRUE : LFALSE;
}

int32_t RANDOM_SEED_OF(double x) {
    if (!(std::fabs(x) >= 1.0)) return 777;  // also a seed that is not a number
    // Capped before the cast, because converting a double beyond the int32_t range is undefined.
    // -12.7 gives 12.
    const double m = std::min(std::fabs(x), static_cast<double>(INTBIG));
    const int32_t seed = static_cast<int32_t>(m);
    return seed >= 1 ? seed : 777;
}
