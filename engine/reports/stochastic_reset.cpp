/*
 * Puts the stochastic part of the model state back to empty by plain assignments and block
 * releases on that one state: counts and capacities first, then the tables behind them, then the
 * statistics.
 */
#include "engine/reports/stochastic_reset.h"

#include <initializer_list>

#include "engine/kernel/memory.h"

void RESET_SOLUTION_BLOCKS(PRXTYPE& st) {
    st.NSTAGES = -1;
    st.NSCEN = -INTBIG;
    st.SPCOUNT1 = 0;
    st.SAMPDECL = 0;
    st.NDISTS = st.MAXDISTS = st.DISTHASHSZ = 0;
    st.NDISTDATA = st.MAXDISTDATA = 0;
    st.NLIVEDIST = st.MAXLIVEDIST = st.LDHASHSZ = 0;
    st.NLIVEDATA = st.MAXLIVEDATA = 0;
    st.NCORREL = st.MAXCORREL = st.CORRTYPE = st.CORRKNOWN = 0;
    st.DECONS = st.DEVARS = st.DEINTVARS = st.DENLVARS = st.DENLCONS = st.DENONZ = st.DENLNONZ = 0;
    // The capacities and hash sizes above are already 0, so a table kept here would contradict
    // them.
    for (BLOCK_HANDLE* h :
         {&st.DISTNAMEH, &st.DISTHASHH, &st.DISTSTARTH, &st.DISTDATAH, &st.LDNAMEH, &st.LDHASHH, &st.LIVESTARTH,
          &st.LIVEDATAH, &st.CORRH, &st.SAMPSIZEH, &st.VARSTAGEH, &st.VARRVH, &st.VARSP1H, &st.ROWSTAGEH,
          &st.ROWSP1H, &st.ROWSP2H, &st.SPSCENFLAGH, &st.SPRVMEANH, &st.SPRVSDH, &st.SPRVMINH, &st.SPRVMAXH})
        RLSBLK(st, *h);
    // Minus infinity, not 0, because 0 could be a real result.
    st.SPEV = st.SPEVPI = st.SPWS = st.SPEM = st.SPEVMU = st.SCENPROB = -st.PINF;
    st.SPLOADSCEN = 0;
}
