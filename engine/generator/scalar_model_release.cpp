// Stand-in until the scalarizer and model loader exist. Nothing builds a
// scalar model or a convex-row list yet, so there is nothing to free: the
// stand-in only clears the scalar model's fields that the record already has.
// Weak: the scalarizer's definitions (process-heap arrays or blocks, by
// ALLOCMODE) replace them.
#include "engine/generator/scalar_model_release.h"

__attribute__((weak)) void RELEASE_SCALAR_MODEL(WORKWORD*, PRXTYPE& st) {
    st.SCCONH = st.SCINSH = st.SCROWBEGH = st.SCROWLENH = st.SCROWTYPH = 0;
    st.VTYPEH = st.SCVLBH = st.SCVUBH = st.SCROWMAPH = 0;
    st.SCOBJBEG = st.SCOBJLEN = 0;
}

__attribute__((weak)) void FREE_CONVEX_ROW_LIST(PRXTYPE&) {}
