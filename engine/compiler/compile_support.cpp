// Small jobs of the compiler.
#include "engine/compiler/compile_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/keywords.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t kFirstIndexSetCapacity = 128;
constexpr int32_t kOpWordsSpare = 64;     // beyond the need of one operation
constexpr int32_t kOpWordsStep = 256;     // word by word appends
constexpr int32_t kOpEndsStep = 8;
constexpr int32_t kTextOpEndsStep = 16;
constexpr int32_t kWriteMode = 87;        // 'W': no mode given
constexpr double kIntegralTolerance = 1e-8;

// Sizes integer block h to count entries; every word the block holds beyond
// the first `keep` entries is set to 0. False when the block could not be had
// in full.
bool size_zeroed(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h, int32_t count, int32_t keep) {
    int32_t c = count, rc = 0;
    SETBLK(BLKINT, c, work, st, h, rc);
    if (rc != 0) return false;
    int32_t* words = block_addr(work, st, h);
    for (int32_t i = std::max(keep, 0); i < st.BLKSIZE[h]; ++i) words[i] = 0;
    return true;
}

// Grows integer block h to capacity entries; false when it cannot.
bool grow(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h, int32_t capacity) {
    int32_t c = capacity, rc = 0;
    SETBLK(BLKINT, c, work, st, h, rc);
    return rc == 0;
}

// Appends one word to the data-output words, growing them by 256.
bool append_op_word(WORKWORD* work, PRXTYPE& st, int32_t value) {
    if (st.NOPWORDS >= st.MAXOPWORDS) {
        if (!grow(work, st, st.OPWORDH, st.MAXOPWORDS + kOpWordsStep)) return false;
        st.MAXOPWORDS += kOpWordsStep;
    }
    put_int(work, st, st.OPWORDH, ++st.NOPWORDS, value);
    return true;
}

// Appends the text of character block source after position, up to and
// including its terminator, one character code per word; returns the number
// of words, or -1 when the words cannot grow. A text that runs to the end of
// the block without a terminator ends there.
int32_t append_block_text(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE source, int32_t& position) {
    const int64_t chars = static_cast<int64_t>(st.BLKSIZE[source]) * 4;
    int32_t n = 0;
    while (position < chars) {
        char c = 0;
        GET_CHAR_ELEMENT(block_addr(work, st, source), ++position, c);
        if (!append_op_word(work, st, static_cast<unsigned char>(c))) return -1;
        ++n;
        if (c == TXTSENTINEL) break;
    }
    return n;
}

// Ends operation NOUTOPS + 1 at the current last word.
bool end_operation(WORKWORD* work, PRXTYPE& st, int32_t step) {
    if (st.NOUTOPS + 1 > st.MAXOUTOPS) {
        const int32_t capacity = step == kOpEndsStep ? st.NOUTOPS + 1 + kOpEndsStep : st.MAXOUTOPS + kTextOpEndsStep;
        if (!grow(work, st, st.OPENDH, capacity)) return false;
        st.MAXOUTOPS = capacity;
    }
    put_int(work, st, st.OPENDH, ++st.NOUTOPS, st.NOPWORDS);
    return true;
}

}  // namespace

void APPEND_TEXT_WORDS(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n) {
    int32_t* ilist = block_addr(work, st, st.ILISTH);
    ilist[st.NUMINS++] = n;
    for (int32_t k = 0; k < n; k += 4) {
        uint32_t packed = 0;
        for (int32_t b = 0; b < 4 && k + b < n; ++b)
            packed |= static_cast<uint32_t>(static_cast<unsigned char>(text[k + b])) << (8 * b);
        ilist[st.NUMINS++] = static_cast<int32_t>(packed);
    }
}

int32_t KEYWORD_AHEAD(PRXTYPE& st, int32_t token, int32_t position) {
    const KeywordTable& table = KEYWORD_TABLE();
    if (token < 1 || token > table.count) return LFALSE;
    const int32_t from = table.start[token], to = table.start[token + 1];
    // A look-ahead leaves the scanner where it was, the source line included.
    const int32_t line = st.CURLINE;
    int32_t p = position;
    bool match = true;
    for (int32_t i = from; i < to && match; ++i) {
        char c = ' ';
        GETKX2(st, st.CMTCHAR, st.SRCBUF, p, st.SRCBUFLEN, 0, c);
        char up = c;
        UPPER_CHAR(up, c);
        match = up == table.text[i - 1];
    }
    st.CURLINE = line;
    return match ? LTRUE : LFALSE;
}

void APPEND_INDEX_SETS(WORKWORD* work, PRXTYPE& st, int32_t n, const int32_t* sets,
                       int32_t& dimension, int32_t& status) {
    dimension = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t s = sets[k];
        if (s <= 0) continue;
        const int32_t first = get_int(work, st, st.SETIXBEGH, s);
        const int32_t positions = get_int(work, st, st.SETIXBEGH, s + 1) - first;
        dimension += std::max(positions, 1);
        if (dimension + st.NROWNAMESETS > st.MAXROWNAMESETS) {
            const int32_t capacity = std::max(2 * (dimension + st.NROWNAMESETS), kFirstIndexSetCapacity);
            if (!grow(work, st, st.ROWNAMESETH, capacity)) {
                status = 1;
                return;
            }
            st.MAXROWNAMESETS = capacity;
        }
        if (positions < 1) {
            put_int(work, st, st.ROWNAMESETH, ++st.NROWNAMESETS, s);
        } else {
            for (int32_t i = 0; i < positions; ++i)
                put_int(work, st, st.ROWNAMESETH, ++st.NROWNAMESETS, get_int(work, st, st.IXSETLSTH, first + i));
        }
    }
    status = 0;
}

void APPEND_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t n, int32_t& status) {
    status = 0;
    const int32_t words_before = st.NOPWORDS;
    if (st.NOPWORDS + n > st.MAXOPWORDS) {
        const int32_t capacity = st.NOPWORDS + n + kOpWordsSpare;
        int32_t c = capacity;
        SETBLK(BLKINT, c, work, st, st.OPWORDH, status);
        if (status != 0) return;
        st.MAXOPWORDS = capacity;
    }
    for (int32_t i = 1; i <= n; ++i) put_int(work, st, st.OPWORDH, ++st.NOPWORDS, get_int(work, st, handle, i));
    if (st.NOUTOPS + 1 > st.MAXOUTOPS) {
        const int32_t capacity = st.NOUTOPS + 1 + kOpEndsStep;
        int32_t c = capacity;
        SETBLK(BLKINT, c, work, st, st.OPENDH, status);
        if (status != 0) {
            st.NOPWORDS = words_before;  // the operation is not appended
            return;
        }
        st.MAXOUTOPS = capacity;
    }
    put_int(work, st, st.OPENDH, ++st.NOUTOPS, st.NOPWORDS);
}

void APPEND_TEXT_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE source, int32_t items,
                           int32_t& status) {
    if (items > 2) {
        status = 2;
        return;
    }
    const int32_t words_before = st.NOPWORDS;
    auto undo = [&](int32_t code) {
        st.NOPWORDS = words_before;
        status = code;
    };
    if (items <= 0) {
        if (!append_op_word(work, st, 0) || !append_op_word(work, st, kWriteMode)) return undo(1);
    } else {
        int32_t position = 0;
        if (append_block_text(work, st, source, position) < 0) return undo(1);
        if (items == 1) {
            if (!append_op_word(work, st, kWriteMode)) return undo(1);
        } else {
            const int32_t n = append_block_text(work, st, source, position);
            if (n < 0) return undo(1);
            if (n != 2 || get_int(work, st, st.OPWORDH, st.NOPWORDS) != 0) return undo(2);
        }
    }
    if (!end_operation(work, st, kTextOpEndsStep)) return undo(1);
    status = 0;
}

int32_t IS_INTEGRAL(double x, int32_t& n) {
    if (!(std::fabs(x) <= static_cast<double>(INTBIG))) return LFALSE;
    n = static_cast<int32_t>(std::trunc(x));
    return std::fabs(static_cast<double>(n) - x) <= kIntegralTolerance ? LTRUE : LFALSE;
}

void GROW_SET_USAGE(WORKWORD* work, PRXTYPE& st, int32_t slots, int32_t& status) {
    // Every word of both blocks beyond the slots in use is kept 0, so that
    // the release can walk the whole block.
    const int32_t have_handles = st.SETUSEH > 0 ? st.BLKSIZE[st.SETUSEH] : 0;
    const int32_t have_sizes = st.SETUSEN > 0 ? st.BLKSIZE[st.SETUSEN] : 0;
    if (slots <= have_handles && slots <= have_sizes) return;
    const int32_t target = std::max({slots, have_handles, have_sizes});
    if (!size_zeroed(work, st, st.SETUSEH, target, have_handles) ||
        !size_zeroed(work, st, st.SETUSEN, target, have_sizes))
        status = 1;
}

void MARK_SET_USED(WORKWORD* work, PRXTYPE& st, int32_t in_submodel, int32_t s, int32_t& status) {
    const int32_t slot = in_submodel <= 0 ? 1 : st.NSUBMODELS + 1;
    int32_t rc = 0;
    GROW_SET_USAGE(work, st, slot, rc);
    if (rc != 0) {
        status = 1;
        return;
    }
    BLOCK_HANDLE flags = get_int(work, st, st.SETUSEH, slot);
    const int32_t entries = flags > 0 ? get_int(work, st, st.SETUSEN, slot) : 0;
    // The block covers every set declared so far (and s itself).
    const int32_t need = std::max({st.NSETS, s, 1});
    if (flags <= 0 || entries < need) {
        const bool ok = size_zeroed(work, st, flags, need, flags > 0 ? entries : 0);
        put_int(work, st, st.SETUSEH, slot, flags);
        if (!ok) {
            status = 1;
            return;
        }
        put_int(work, st, st.SETUSEN, slot, need);
    }
    if (s >= 1) put_int(work, st, flags, s, 1);
}

void RELEASE_SET_USAGE(WORKWORD* work, PRXTYPE& st) {
    if (st.SETUSEH > 0) {
        for (int32_t k = 1; k <= st.BLKSIZE[st.SETUSEH]; ++k) {
            BLOCK_HANDLE flags = get_int(work, st, st.SETUSEH, k);
            if (flags > 0 && flags <= MAXBLKS_LIMIT) RLSBLK(st, flags);
        }
    }
    RLSBLK(st, st.SETUSEH);
    RLSBLK(st, st.SETUSEN);
}

void DECLARE_OBJECT_HOOK(WORKWORD*, PRXTYPE&, int32_t, int32_t, const char*, int32_t, int32_t& status) {
    status = 0;
}
