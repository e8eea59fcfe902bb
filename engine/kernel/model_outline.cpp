// The model outline (see model_outline.h).
#include "engine/kernel/model_outline.h"

#include <algorithm>
#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/memory.h"

namespace {

constexpr int32_t kNameOut = 255;

// OUTLENDH holds running end offsets into one shared text block, so an entry starts where the one
// before it ends. Names of 2 and 3 characters give ends 2 and 5, and entry 2 takes offsets 2 to 4.
// Index 0 yields 0, the start of entry 1.
int32_t entry_end(WORKWORD* work, PRXTYPE& st, int32_t i) { return i < 1 ? 0 : get_int(work, st, st.OUTLENDH, i); }

void resize_or_release(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t count, BLOCK_HANDLE& h) {
    int32_t rc = 0;
    if (count > 0) SETBLK(kind, count, work, st, h, rc);
    else RLSBLK(st, h);
}

}  // namespace

void ADDOBJTOOUTLINE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status) {
    if (st.NOUTLINE < 1) STOP_RUN("ADDOBJTOOUTLINE");
    // Only the last entry can grow, because its text ends the used part of the block and no other
    // offset has to move.
    const int32_t p = entry_end(work, st, st.NOUTLINE);
    length = std::max(length, 0);
    if (p + length > st.OUTLTEXTCAP) {
        // Growing to double the need plus 1024 keeps repeated appends cheap: a need of 1024 asks
        // for 3072.
        int32_t cap = 2 * (p + length) + 1024, rc = 0;
        SETBLK(BLKCHAR, cap, work, st, st.OUTLTEXTH, rc);
        if (rc != 0) {
            status = 1;
            return;
        }
        st.OUTLTEXTCAP = cap;
    }
    // The block address is taken after SETBLK, which may have moved the block.
    if (length > 0)
        std::memcpy(reinterpret_cast<char*>(block_addr(work, st, st.OUTLTEXTH)) + p, text, static_cast<size_t>(length));
    put_int(work, st, st.OUTLENDH, st.NOUTLINE, p + length);
    status = 0;
}

void INIT_OUTLINE(WORKWORD* work, PRXTYPE& st) {
    // The capacity drops to the last end offset, so the next non-empty append grows the block
    // again.
    st.OUTLTEXTCAP = st.NOUTLINE >= 1 && st.OUTLENDH != 0 ? entry_end(work, st, st.NOUTLINE) : 0;
    resize_or_release(work, st, BLKCHAR, st.OUTLTEXTCAP, st.OUTLTEXTH);
    st.OUTLCAP = std::max(st.NOUTLINE, 0);
    for (BLOCK_HANDLE* h : {&st.OUTLKINDH, &st.OUTLLINEH, &st.OUTLLEVELH, &st.OUTLENDH})
        resize_or_release(work, st, BLKINT, st.OUTLCAP, *h);
}

void DELETEOUTLINE(WORKWORD*, PRXTYPE& st) {
    st.OUTLCAPTION = -1;
    st.NOUTLINE = st.OUTLCAP = st.OUTLTEXTCAP = 0;
    for (BLOCK_HANDLE* h : {&st.OUTLTEXTH, &st.OUTLKINDH, &st.OUTLLINEH, &st.OUTLLEVELH, &st.OUTLENDH}) RLSBLK(st, *h);
}

extern "C" {

int32_t GETOUTLOBJCOUNT(PRXTYPE* st) { return st->NOUTLINE; }

void GETOUTLOBJ(WORKWORD* work, PRXTYPE* state, const int32_t* i, int32_t* kind, int32_t* level, int32_t* line,
                char* text, int32_t) {
    PRXTYPE& st = *state;
    // This test comes before any block is read, so an emptied outline answers without touching its
    // released blocks.
    if (*i < 1 || *i > st.NOUTLINE) {
        *kind = *level = *line = -1;
        text[0] = '\0';
        return;
    }
    *kind = get_int(work, st, st.OUTLKINDH, *i);
    *level = get_int(work, st, st.OUTLLEVELH, *i);
    *line = get_int(work, st, st.OUTLLINEH, *i);
    const int32_t from = entry_end(work, st, *i - 1), to = entry_end(work, st, *i);
    // A 300-character name is cut to 255, leaving text[255] for the zero byte.
    const int32_t n = std::clamp(to - from, 0, kNameOut);
    if (n > 0) std::memcpy(text, reinterpret_cast<const char*>(block_addr(work, st, st.OUTLTEXTH)) + from, static_cast<size_t>(n));
    text[n] = '\0';
}

// Passing a reference selects the C++ overload above, so this does not call itself.
void DELETEOUTLINE(WORKWORD* work, PRXTYPE* st) { DELETEOUTLINE(work, *st); }

}  // extern "C"
