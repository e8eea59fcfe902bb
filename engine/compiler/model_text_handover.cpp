// Model text hand-over (see model_text_handover.h).
#include "engine/compiler/model_text_handover.h"

#include <algorithm>
#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/solve_codes.h"

// Turns the table of line ends into a table of line starts with one entry more than there are
// lines, so the length of line i is entry i + 1 minus entry i. Ends 5 and 9 give starts 1, 6 and
// 10.
void INSTALL_MODEL_TEXT(WORKWORD* work, PRXTYPE& st, int32_t& line_count, BLOCK_HANDLE& line_ends,
                        BLOCK_HANDLE& text, int32_t& status) {
    const int32_t n = line_count;
    const int32_t characters = n >= 1 ? get_int(work, st, line_ends, n) : 0;
    // The new blocks first: a failure keeps the old text.
    BLOCK_HANDLE starts = 0;
    int32_t count = n + 1, s = 0;
    SETBLK(BLKINT, count, work, st, starts, s);
    if (s == 0 && text != 0) {
        // A text without characters still asks for a block of one.
        int32_t size = std::max(characters, 1);
        SETBLK(BLKCHAR, size, work, st, text, s);
    }
    if (s != 0) {
        RLSBLK(st, starts);
        status = 1;
        return;
    }
    put_int(work, st, starts, 1, 1);
    for (int32_t i = 1; i <= n; ++i) put_int(work, st, starts, i + 1, get_int(work, st, line_ends, i) + 1);
    // The status of a solution to the replaced text must not carry over to the new one.
    st.SOLUTION_STATUS = STATUS_UNKNOWN;
    RLSBLK(st, st.MODTEXTH);
    RLSBLK(st, st.MODLINEH);
    RLSGENERATED(work, st);
    st.MODTEXTH = text;
    // MODTEXTH now owns the block, so the caller's handle is cleared to keep a later release there
    // from freeing the model text.
    text = 0;
    st.MODTEXTSIZE = characters;
    st.MODLINEH = starts;
    st.MODLINES = n;
    st.MODLINECAP = n + 1;
    status = 0;
}

void GETMODELSIZE(WORKWORD* work, PRXTYPE& st, int32_t& size) {
    // The extra last entry lies one past the final character: starts 1, 6 and 10 give 9
    // characters, and 2 line feeds and the zero byte make the size 12.
    const int32_t characters = st.MODLINES >= 1 && st.MODLINEH != 0 ? get_int(work, st, st.MODLINEH, st.MODLINES + 1) - 1 : 0;
    size = characters + std::max(st.MODLINES, 0) + 1;  // each line ends with a line feed
}

void GETMODEL(WORKWORD* work, PRXTYPE& st, char* buffer, int32_t buffer_length) {
    int32_t size = 0;
    GETMODELSIZE(work, st, size);
    if (buffer_length < 1) return;
    if (buffer_length < size) {  // too small: never write past the caller's buffer
        buffer[0] = 0;
        return;
    }
    int32_t at = 0;
    const char* chars = st.MODTEXTH != 0 ? reinterpret_cast<const char*>(block_addr(work, st, st.MODTEXTH)) : nullptr;
    for (int32_t i = 1; i <= st.MODLINES && st.MODLINEH != 0; ++i) {
        const int32_t a = get_int(work, st, st.MODLINEH, i), b = get_int(work, st, st.MODLINEH, i + 1);
        // Positions count from 1, hence the - 1. An empty line has a equal to b and adds just its
        // line feed.
        if (b > a) std::memcpy(buffer + at, chars + a - 1, static_cast<size_t>(b - a));
        at += b - a;
        buffer[at++] = '\n';
    }
    buffer[at] = 0;
}

int32_t NO_CURRENT_MODEL(WORKWORD* work, PRXTYPE& st, bool report) {
    const bool none = st.MODLINES < 1 || st.MODLINEH == 0 || get_int(work, st, st.MODLINEH, st.MODLINES + 1) < 1;
    if (!none) return LFALSE;
    if (report) ERRMSH(work, st, ERR_NO_CURRENT_MODEL);
    return LTRUE;
}
