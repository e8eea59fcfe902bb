/*
 * Rebuilds the 0/1 marks that keep variables from being matched to rows. Each builder leaves its
 * block alone when nothing is declared; otherwise it sizes and zeroes the block before setting
 * marks, so none survive from an earlier build.
 */
#include "engine/generator/variable_indicators.h"

#include <string>

#include "engine/generator/generator_support.h"

namespace {

bool clear_indicator(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h) {
    if (!gen::size_block(work, st, BLKCHAR, st.NVARS, h)) return false;
    for (int32_t v = 1; v <= st.NVARS; ++v) gen::putc(work, st, h, v, 0);
    return true;
}

}  // namespace

void BUILD_POSD_INDICATOR(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    if (st.NPOSD < 1 || st.POSDH <= 0) return;
    if (!clear_indicator(work, st, st.POSDINDH)) {
        status = 1;
        return;
    }
    for (int32_t i = 1; i <= st.NPOSD; ++i) {
        const int32_t a = gen::geti(work, st, st.POSDH, i);
        const int32_t s = gen::geti(work, st, st.ATTRSETH, a);
        const int32_t first_attr = gen::geti(work, st, st.SETATTRH, s);
        // Set s owns w consecutive attributes, and its variables lie member by member, so one
        // attribute recurs every w variables. With first_attr 4, the next set's at 7, a = 5 and
        // SETVARH 11, w is 3 and v runs 12, 15, 18.
        const int32_t w = gen::geti(work, st, st.SETATTRH, s + 1) - first_attr;
        int32_t v = gen::geti(work, st, st.SETVARH, s) + a - first_attr;
        const int32_t card = gen::geti(work, st, st.SETCARDH, s);
        for (int32_t k = 1; k <= card; ++k, v += w) {
            // Skips the mark only; the loop still advances v to the next member.
            if (v < 1 || v > st.NVARS) continue;
            gen::putc(work, st, st.POSDINDH, v, 1);
            if (st.TRACELV >= 1) {
                gen::trace(st, ListLine()
                                   .text(" MARKING VARIABLE AS POSD: ")
                                   .integer(v)
                                   .text("   " + gen::variable_name(work, st, v, 800)));
            }
        }
    }
}

void BUILD_ALLDIFF_INDICATOR(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    if (st.NALLDIFF < 1) return;
    if (!clear_indicator(work, st, st.ALLDIFFINDH)) {
        status = 1;
        return;
    }
    // Without a variable list the block stays all zero and status stays 0.
    for (int32_t d = 1; d <= st.NADMEMB && st.ADMVARH > 0; ++d) {
        const int32_t v = gen::geti(work, st, st.ADMVARH, d);
        if (v >= 1 && v <= st.NVARS) gen::putc(work, st, st.ALLDIFFINDH, v, 1);
    }
}
