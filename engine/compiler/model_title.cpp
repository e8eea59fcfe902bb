/*
 * Keeps the model title as a character block and a length in the state record, and hands it out as
 * a string, in a caller's buffer or as a printed line. The readers take a length below 1 or a
 * missing handle as no title, so the two fields have to change together. A separate routine
 * appends terminated source text to an integer block and leaves the title alone.
 */
#include "engine/compiler/model_title.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

void STORE_TITLE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status) {
    status = 0;
    length = std::max(length, 0);
    int32_t count = std::max(length, 1);
    SETBLK(BLKCHAR, count, work, st, st.MODTITLEH, status);
    // A block granted with fewer characters than the text needs also counts as a failure, since
    // the copy below would run past its end.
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

std::string MODEL_TITLE_TEXT(WORKWORD* work, PRXTYPE& st) {
    if (st.MODTITLELEN < 1 || st.MODTITLEH <= 0) return {};
    return std::string(reinterpret_cast<const char*>(block_addr(work, st, st.MODTITLEH)),
                       static_cast<size_t>(st.MODTITLELEN));
}

int32_t GETTITLE(WORKWORD* work, PRXTYPE& st, char* buffer, int32_t /*buffer_char_len*/) {
    if (st.MODTITLELEN < 1 || st.MODTITLEH <= 0) return 1;
    std::memcpy(buffer, block_addr(work, st, st.MODTITLEH), static_cast<size_t>(st.MODTITLELEN));
    return st.MODTITLELEN + 1;
}

void PRINT_TITLE(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t form) {
    if (st.MODTITLELEN < 1 || st.MODTITLEH <= 0) return;
    // The title passes through the shared CMDBUF, which overwrites what was there and cuts the
    // title to CMDBUF_LEN.
    const int32_t n = std::min(st.MODTITLELEN, CMDBUF_LEN);
    std::memcpy(st.CMDBUF, block_addr(work, st, st.MODTITLEH), static_cast<size_t>(n));
    std::string line = " ";
    if (form == TITLE_FORM_STATEMENT) {
        line += "TITLE ";
        // The 7 covers the prefix with its leading blank, so LINLEN 80 leaves 73 title characters;
        // the clamp turns a negative room into 0.
        line.append(st.CMDBUF, static_cast<size_t>(std::clamp(st.LINLEN - 7, 0, n)));
        line += ";";
    } else {
        line += " Model Title: ";
        line.append(st.CMDBUF, static_cast<size_t>(std::clamp(st.LINLEN - 14, 0, n)));
    }
    WRITE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()));
}

void APPEND_UNTIL_END(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE source, int32_t& source_pos, BLOCK_HANDLE& target,
                      int32_t& target_len, int32_t& target_cap, int32_t& status) {
    // Growth step of the target block.
    constexpr int32_t kGrowBy = 256;
    status = 0;
    for (;;) {
        // source_pos names the last character already taken, so it moves first and ends on the
        // terminator.
        ++source_pos;
        char c = 0;
        GET_CHAR_ELEMENT(block_addr(work, st, source), source_pos, c);
        ++target_len;
        // Growth at equality keeps a spare element: with capacity 256, element 256 first raises it
        // to 512.
        if (target_len >= target_cap) {
            target_cap += kGrowBy;
            int32_t count = target_cap;
            SETBLK(BLKINT, count, work, st, target, status);
            if (status > 0) return;
        }
        PUT_INT_ELEMENT(block_addr(work, st, target), target_len, static_cast<unsigned char>(c));
        if (c == TXTSENTINEL) return;
    }
}
