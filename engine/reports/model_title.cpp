/*
 * Sizes a character block to the title and copies the bytes in without a terminator, so readers
 * must take the length from MODTITLELEN.
 */
#include "engine/reports/model_title.h"

#include <algorithm>
#include <cstring>

#include "engine/kernel/memory.h"

void STORE_TITLE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status) {
    status = 0;
    length = std::max(length, 0);
    // An empty title still asks for a one-character block.
    int32_t count = std::max(length, 1);
    SETBLK(BLKCHAR, count, work, st, st.MODTITLEH, status);
    if (status != 0 || count < length) {
        if (status == 0) status = 1;
        RLSBLK(st, st.MODTITLEH);
        st.MODTITLELEN = 0;
        return;
    }
    char* dst = reinterpret_cast<char*>(block_addr(work, st, st.MODTITLEH));
    if (length > 0) std::memcpy(dst, text, static_cast<size_t>(length));
    st.MODTITLELEN = length;
}
