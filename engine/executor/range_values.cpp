/*
 * Looks up how far an objective coefficient or a right-hand side may change, from the ranging
 * arrays and the read-back model. A variable or row number is mapped to its place in the generated
 * model, and the figures are read there. The returned status tells a linear entry from a nonlinear
 * one, one that was not generated, or missing data.
 */
#include "engine/executor/range_values.h"

#include <cmath>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

namespace {

// Values within CUTOFF of zero, the limit included, become exactly 0.
double snapped(const PRXTYPE& st, double v) { return std::fabs(v) <= st.CUTOFF ? 0.0 : v; }

}  // namespace

bool RANGING_DATA_AVAILABLE(const PRXTYPE& st) {
    return st.OBJRNGINCH > 0 && st.OBJRNGDECH > 0 && st.RHSRNGINCH > 0 && st.RHSRNGDECH > 0 && st.RBOBJH > 0 &&
           st.RBNLCOLH > 0 && st.RBRHSH > 0 && st.RBNLROWH > 0;
}

int32_t GET_VAR_RANGE(WORKWORD* work, PRXTYPE& st, int32_t variable, int32_t snap, double& current,
                      double& increase, double& decrease) {
    if (!RANGING_DATA_AVAILABLE(st)) return RANGE_NOT_AVAILABLE;
    // Without a map the column is 0, which counts as not generated.
    const int32_t c = st.ROWMAPH > 0 ? get_int(work, st, st.ROWMAPH, variable) - st.COLMAPOFF : 0;
    const bool s = is_true(snap);
    if (c < 1 || c > st.NEXPVARS) {
        // No limit applies to a variable outside the generated model; current is left as the
        // caller set it.
        increase = decrease = RANGE_UNLIMITED;
        return RANGE_NOT_GENERATED;
    }
    const bool linear = get_int(work, st, st.RBNLCOLH, c) == 0;
    // A nonlinear variable has no constant coefficient, so 0 is given.
    current = linear ? get_real(work, st, st.RBOBJH, c) : 0.0;
    increase = get_real(work, st, st.OBJRNGINCH, c);
    decrease = get_real(work, st, st.OBJRNGDECH, c);
    if (s) {
        current = snapped(st, current);
        increase = snapped(st, increase);
        decrease = snapped(st, decrease);
    }
    return linear ? RANGE_LINEAR : RANGE_NONLINEAR;
}

int32_t GET_ROW_RANGE(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t snap, double& current, double& increase,
                      double& decrease) {
    if (!RANGING_DATA_AVAILABLE(st)) return RANGE_NOT_AVAILABLE;
    const int32_t k = st.ROWI3H > 0 ? get_int(work, st, st.ROWI3H, row) - st.COLMAPOFF : 0;
    // The read-back arrays hold SMROWS rows; a map entry beyond them is not read.
    if (k < 1 || k > st.NUMCON || k > st.SMROWS) {
        increase = decrease = RANGE_UNLIMITED;
        return RANGE_NOT_GENERATED;
    }
    const bool linear = get_int(work, st, st.RBNLROWH, k) <= 0;
    current = linear ? get_real(work, st, st.RBRHSH, k) : 0.0;
    increase = get_real(work, st, st.RHSRNGINCH, k);
    decrease = get_real(work, st, st.RHSRNGDECH, k);
    if (is_true(snap)) {
        current = snapped(st, current);
        increase = snapped(st, increase);
        decrease = snapped(st, decrease);
    }
    return linear ? RANGE_LINEAR : RANGE_NONLINEAR;
}
