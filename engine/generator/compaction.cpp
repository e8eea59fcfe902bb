// Compaction of the generated model before loading: the row arrays and the
// lists filled during generation get their final size, each row's variable
// list keeps only the fixed variables, and the parameter columns (values
// given as data or at run time) move behind the explicit columns.
#include <algorithm>
#include <vector>

#include "engine/generator/generation_driver.h"
#include "engine/generator/generator_support.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"

namespace {

// Sets the capacity to one more than the count even when there is no block, because the caller
// sizes parallel arrays from it afterwards. Each name takes NAMEWRDS units, so 4 names give
// capacity 5 and 5 * NAMEWRDS units.
bool trim_names(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& names, int32_t count, int32_t& capacity) {
    capacity = count + 1;
    int32_t units = capacity * st.NAMEWRDS, status = 0;
    if (names <= 0) return true;
    SETBLK(BLKNAME8, units, work, st, names, status);
    return status == 0;
}

}  // namespace

// The order of the steps matters: the row lists are filtered by the column positions in ROWMAPH
// before the positions above COLMAPOFF are permuted. Each LFALSE exit issues its message first and
// leaves the shrinking done so far in place.
int32_t COMPACT_GENERATED_MODEL(WORKWORD* work, PRXTYPE& st) {
    auto I = [&](BLOCK_HANDLE h, int32_t i) { return gen::geti(work, st, h, i); };
    st.ERRLINE = 0;
    if (st.TRACELV >= 2) gen::trace(st, "FREEING UP UNUSED CONSTRAINT SPACE...");
    st.MAXROWS = st.NUMCON + 1;
    int32_t status = 0;
    SET_ROW_ARRAYS(work, st, st.MAXROWS, status);
    // The && chain stops at the first failed resize, and its order counts: trim_names sets
    // MAXDISTS and MAXLIVEDIST, which the resize right after it takes as its size.
    if (st.NSTAGES >= 1) {
        // Distributions, their data, live distributions, theirs, correlations.
        const bool trimmed =
            trim_names(work, st, st.DISTNAMEH, st.NDISTS, st.MAXDISTS) &&
            (st.DISTSTARTH <= 0 || gen::size_block(work, st, BLKINT, st.MAXDISTS, st.DISTSTARTH)) &&
            (st.DISTDATAH <= 0 || gen::size_block(work, st, BLKREAL8, st.MAXDISTDATA = st.NDISTDATA + 1, st.DISTDATAH)) &&
            trim_names(work, st, st.LDNAMEH, st.NLIVEDIST, st.MAXLIVEDIST) &&
            (st.LIVESTARTH <= 0 || gen::size_block(work, st, BLKINT, st.MAXLIVEDIST, st.LIVESTARTH)) &&
            (st.LIVEDATAH <= 0 || gen::size_block(work, st, BLKINT, st.MAXLIVEDATA = st.NLIVEDATA + 1, st.LIVEDATAH)) &&
            (st.CORRH <= 0 || gen::size_block(work, st, BLKREAL8, st.MAXCORREL = st.NCORREL + 1, st.CORRH));
        if (!trimmed) {
            ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
            return LFALSE;
        }
    }
    if (st.NPRIOR >= 1) {
        // Branching priorities: a shrink that fails leaves the larger block.
        st.MAXPRIOR = st.NPRIOR;
        gen::size_block(work, st, BLKINT, st.MAXPRIOR, st.PRIORVARH);
        gen::size_block(work, st, BLKINT, st.MAXPRIOR, st.PRIORVALH);
    }
    if (st.MAXCCPSETS >= 1) {
        // The chance-constrained sets keep their names (and name hash).
        const int32_t n = std::max(st.NCCPSETS, 1);
        gen::size_block(work, st, BLKINT, n, st.CCPRELH);
        gen::size_block(work, st, BLKREAL8, n, st.CCPPROBH);
        gen::size_block(work, st, BLKREAL8, n, st.CCPOBJH);
    }
    if (st.MAXCCPROWS >= 1) {
        // The blocks keep room for one entry even without rows, while the capacity recorded at the
        // end is the true count, 0 in that case.
        st.MAXCCPROWS = std::max(st.NCCPROWS, 1);
        gen::size_block(work, st, BLKINT, st.MAXCCPROWS, st.CCPROWH);
        gen::size_block(work, st, BLKINT, st.MAXCCPROWS, st.CCPSETH);
        st.MAXCCPROWS = st.NCCPROWS;
    }

    if (st.TRACELV >= 2) gen::trace(st, "SEPARATING EXP & FIXED COL LISTS...");
    int32_t n = 0;
    // Filters in place: n never overtakes k, and the start of row r + 1 is read before the next
    // pass overwrites it. With starts 1, 4, 6, lists (7, 8, 9) and (8, 5), and only variable 8
    // fixed, the list becomes 8, 8 and the starts 1, 2, 3.
    for (int32_t r = 1; r <= st.NUMCON; ++r) {
        const int32_t from = I(st.ROWVARBEGH, r), to = I(st.ROWVARBEGH, r + 1) - 1;
        gen::puti(work, st, st.ROWVARBEGH, r, n + 1);
        for (int32_t k = from; k <= to; ++k) {
            const int32_t c = I(st.ROWVARH, k);
            if (I(st.ROWMAPH, c) <= st.COLMAPOFF) gen::puti(work, st, st.ROWVARH, ++n, c);
        }
    }
    // The entry past the last row closes its range, since a row's end is read as the next row's
    // start minus one.
    if (st.NUMCON >= 0 && st.ROWVARBEGH > 0) gen::puti(work, st, st.ROWVARBEGH, st.NUMCON + 1, n + 1);
    st.NROWVARS = n;
    st.MAXROWVARS = n + 1;
    gen::size_block(work, st, BLKINT, st.MAXROWVARS, st.ROWVARH);
    for (int32_t p = 1; p <= st.COLMAPOFF; ++p) gen::putd(work, st, st.VARDJH, I(st.COLMAPH, p), 0.0);

    if (st.TRACELV >= 2) gen::trace(st, "PERMUTING PARAMS TO END OF VAR LISTS...");
    const int32_t m = st.NVARS - st.COLMAPOFF;
    st.NEXPVARS = st.NPARAMVARS = 0;
    std::vector<int32_t> t;
    try {
        t.assign(static_cast<size_t>(std::max(m, 1)), 0);
    } catch (const std::bad_alloc&) {
        ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
        return LFALSE;
    }
    // Fills t from both ends: explicit columns forwards in their old order, parameters backwards
    // and so reversed. With m = 4 and columns A, P, B, Q, where P and Q are parameters, t becomes
    // A, B, Q, P and both counts end at 2.
    for (int32_t p = st.COLMAPOFF + 1; p <= st.NVARS; ++p) {
        const int32_t v = I(st.COLMAPH, p);
        const int32_t stat = I(st.VARSTATH, v);
        if (stat == VAR_ASKED || stat == VAR_SET) {
            ++st.NPARAMVARS;
            t[m - st.NPARAMVARS] = v;
            host().STATUPD(st.APILINK, 1, m - st.NPARAMVARS);
        } else {
            t[st.NEXPVARS++] = v;
        }
    }
    // COLMAPH (position to variable) and ROWMAPH (variable to position) are inverses and must be
    // rewritten together. The first COLMAPOFF positions, the fixed variables, stay untouched.
    for (int32_t i = 1; i <= m; ++i) {
        gen::puti(work, st, st.COLMAPH, st.COLMAPOFF + i, t[i - 1]);
        gen::puti(work, st, st.ROWMAPH, t[i - 1], st.COLMAPOFF + i);
    }
    host().STATUPD(st.APILINK, -1, st.NEXPVARS);
    host().STATUPD(st.APILINK, -2, st.NUMCON - st.COLMAPOFF);
    // An interrupt is honoured only here, after both maps are consistent again.
    const int32_t message = INTERRUPT_MESSAGE(CHECK_INTERRUPT(st));
    if (message != 0) {
        ERRMSH(work, st, message);
        return LFALSE;
    }
    if (st.TRACELV >= 2) {
        gen::trace(st, ListLine().text("FINAL EXPLICIT VAR COUNT:").integer(st.NEXPVARS));
        gen::trace(st, ListLine().text("FINAL EXPLICIT ROW COUNT:").integer(st.NUMCON - st.COLMAPOFF));
        gen::trace(st, "CALL MATRIX GENERATOR...");
    }
    host().PRINTB();
    return LTRUE;
}
