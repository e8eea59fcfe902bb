/*
 * Releases the blocks of the stochastic tables and zeroes their counts and capacities together, so
 * no size outlives the storage it describes. The three name tables, each paired with a hash, share
 * one helper; the other blocks go in a loop.
 */
#include "engine/kernel/stochastic_tables.h"

#include <initializer_list>

#include "engine/kernel/memory.h"

namespace {

void drop_table(PRXTYPE& st, BLOCK_HANDLE& names, int32_t& count, int32_t& cap, BLOCK_HANDLE& hash,
                int32_t& hsize) {
    RLSBLK(st, names);
    RLSBLK(st, hash);
    count = cap = hsize = 0;
}

}  // namespace

void RESET_MODEL_SP_TABLES(WORKWORD* work, PRXTYPE& st) {
    (void)work;
    st.NSTAGES = -1;
    st.SPCOUNT1 = 0;
    st.SAMPDECL = 0;
    st.NCORREL = 0;
    st.CORRTYPE = 0;
    st.CORRKNOWN = 0;
    drop_table(st, st.DISTNAMEH, st.NDISTS, st.MAXDISTS, st.DISTHASHH, st.DISTHASHSZ);
    drop_table(st, st.LDNAMEH, st.NLIVEDIST, st.MAXLIVEDIST, st.LDHASHH, st.LDHASHSZ);
    drop_table(st, st.CCPNAMEH, st.NCCPSETS, st.MAXCCPSETS, st.CCPHASHH, st.CCPHASHSZ);
    for (BLOCK_HANDLE* h : {&st.DISTSTARTH, &st.DISTDATAH, &st.LIVESTARTH, &st.LIVEDATAH, &st.CORRH, &st.CCPRELH,
                            &st.CCPPROBH, &st.CCPOBJH, &st.CCPENDH, &st.CCPROWIDXH, &st.ROWRANDH})
        RLSBLK(st, *h);
    st.NDISTDATA = st.MAXDISTDATA = st.NLIVEDATA = st.MAXLIVEDATA = st.MAXCORREL = 0;
    // Negative marks for the solve counts, since 0 could be a real count.
    st.NSCEN = -INTBIG;
    st.DECONS = st.DEVARS = st.DEINTVARS = st.DENLVARS = st.DENLCONS = st.DENONZ = st.DENLNONZ = -1;
}

// Indexed by the kind itself, without an offset: entry 4 is 3, so kind 4 takes three arguments.
const int32_t DIST_PARAM_COUNTS[28] = {27, 2, 2, 2, 3, 2, 1, 1, 1, 2, 1, 3, 1, 2, 1,
                                       2,  2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 3, 1};
