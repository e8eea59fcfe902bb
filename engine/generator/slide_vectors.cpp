// Closes the gap that compilation leaves between the scalar variables (from
// the front) and the attribute variables (from the back of the capacity), so
// that variables 1..NVARS lie without a hole, and trims the arrays.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/generator/generator_support.h"
#include "engine/generator/slide_vectors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"

namespace {

void shift_list(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h, int32_t n) {
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t v = gen::geti(work, st, h, i);
        if (v > st.NSCLVARS) gen::puti(work, st, h, i, v - st.JSLIDE);
    }
}

}  // namespace

void SLIDE_VECTORS(WORKWORD* work, PRXTYPE& st) {
    const int32_t from = st.MAXVARS - st.NVECVARS + 1;
    const int32_t to = st.NSCLVARS + 1;
    if (from > to) {
        if (st.TRACELV >= 2) {
            gen::trace(st, ListLine().text("SLIDE VECTORS DOWN IN MEM, FROM, TO:").integer(from).integer(to));
            host().PRINTB();
        }
        // The arrays that hold a compiled variable's data; the others are set
        // afresh by the generation.
        std::vector<std::pair<BLOCK_HANDLE, int32_t>> arrays = {
            {st.VARVALH, 8}, {st.VARUBH, 8}, {st.VARLBH, 8}, {st.VARSETH, 4}, {st.VARSTATH, 4}};
        if (st.NSTAGES >= 0) {
            arrays.push_back({st.VARSTAGEH, 4});
            arrays.push_back({st.VARRVH, 4});
        }
        for (const auto& [h, e] : arrays) {
            if (h > 0) copy_elements(work, st, h, from, h, to, st.NVARS - to + 1, e);
        }
        st.JSLIDE = st.MAXVARS - st.NVECVARS - st.NSCLVARS;
        if (st.NSETS >= 1) {
            if (st.TRACELV >= 2) {
                gen::trace(st, ListLine().text("ADJUSTING ARRAY PTRS, JSLIDE:").integer(st.JSLIDE));
                host().PRINTB();
            }
            for (int32_t s = 1; s <= st.NSETS; ++s) {
                const int32_t first = gen::geti(work, st, st.SETVARH, s);
                if (first >= 1) gen::puti(work, st, st.SETVARH, s, first - st.JSLIDE);
            }
        }
        shift_list(work, st, st.RTASKH, st.NRTASK);
        shift_list(work, st, st.RTINITH, st.NRTINIT);
    }
    st.MAXSCLVARS = st.NSCLVARS;
    int32_t units = st.NSCLVARS * st.NAMEWRDS, status = 0;
    if (st.SCLNAMEH > 0 || units > 0) SETBLK(BLKNAME8, units, work, st, st.SCLNAMEH, status);
    st.MAXVARS = st.NVARS;
    SET_VAR_ARRAYS(work, st, st.MAXVARS, status);
    st.JSLIDE = 0;
}
