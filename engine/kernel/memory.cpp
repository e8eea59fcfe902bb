// Work-array memory manager.
//
// The pool is the caller's array of 32-bit words 1..POOLSIZE. Blocks are
// named by descriptors 3..MAXBLKS; descriptors 1 and 2 are the start and end
// sentinels of the chain of live blocks in ascending address order. Released
// descriptors form a last-in first-out free list from BLKFREEHD; when it is
// empty the next is BLKFRESH, the lowest never handed out since INTMEM, so
// that INTMEM clears only the descriptors a run used (a new state record is
// all zeros), not the whole table of MAXBLKS_LIMIT.
// Every block size is a whole number of 8-byte units (an even word count), so
// every block starts at an odd word and 8-byte elements stay aligned.
//
// GETBLK, SETBLK, RLSBLK, CMPACT and COMPB each run inside their own named
// OpenMP critical section. The five locks are distinct, so SETBLK may call the
// others while holding its own; parallel code must not run two of them at once.
#include "engine/kernel/memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/thread_count.h"
#include "platform/hugepages/huge_pages.h"

namespace {

constexpr int32_t kStartSentinel = 1;
constexpr int32_t kEndSentinel = 2;

// Word copies shorter than this are not worth a parallel region.
constexpr int32_t kParallelCopyWords = 1 << 16;

// NWORDSMOVED lives in descriptor 0's size slot; it counts modulo 2^32 and is
// reported as an unsigned number.
void add_words_moved(PRXTYPE& st, int64_t n) {
    st.BLKSIZE[0] = static_cast<int32_t>(static_cast<uint32_t>(st.BLKSIZE[0]) + static_cast<uint32_t>(n));
}

// A count rounded up to whole 8-byte units of its kind (a count of 0 or less
// becomes one unit); returns the size in words.
int64_t round_count(int32_t kind, int32_t& count) {
    const int32_t e = BLKTYPESIZE[kind];
    const int32_t per_unit = BLKUNIT / e;
    count = ((count - 1) / per_unit + 1) * per_unit;
    return static_cast<int64_t>(count) * e / 4;
}

bool kind_is_valid(int32_t kind) { return kind >= BLKCHAR && kind <= BLKWORD8; }

bool descriptor_in_use(const PRXTYPE& st, BLOCK_HANDLE h) {
    return h >= 1 && h <= st.MAXBLKS && h <= MAXBLKS_LIMIT && st.BLKSTART[h] > 0;
}

void note_low_water(PRXTYPE& st) { st.POOLMINFREE = std::min(st.POOLMINFREE, st.POOLFREE); }

void report_usage(PRXTYPE& st) { host().STSMEM(st.POOLFREE, st.POOLSIZE); }

// Links descriptor h into the address chain right after descriptor p.
void link_after(PRXTYPE& st, int32_t p, int32_t h) {
    const int32_t n = st.BLKNEXT[p];
    st.BLKNEXT[h] = n;
    st.BLKPREV[h] = p;
    st.BLKNEXT[p] = h;
    st.BLKPREV[n] = h;
}

void unlink(PRXTYPE& st, int32_t h) {
    const int32_t p = st.BLKPREV[h];
    const int32_t n = st.BLKNEXT[h];
    if (p > 0) st.BLKNEXT[p] = n;
    if (n > 0) st.BLKPREV[n] = p;
}

// First fit in address order: places descriptor h of d words in the first gap
// that holds it. False when no gap does.
bool place_first_fit(PRXTYPE& st, int32_t h, int64_t d) {
    if (d > st.POOLFREE) return false;
    if (st.POOLPACKED == 1) {
        // All free words lie after the last block: that is the first fit, and
        // finding it needs no walk over the whole chain.
        const int32_t last = st.BLKPREV[kEndSentinel];
        st.BLKSTART[h] = st.BLKSTART[last] + st.BLKSIZE[last];
        st.BLKSIZE[h] = static_cast<int32_t>(d);
        link_after(st, last, h);
        st.POOLFREE -= static_cast<int32_t>(d);
        return true;
    }
    int32_t prev = kStartSentinel;
    int64_t last_word = static_cast<int64_t>(st.BLKSTART[prev]) + st.BLKSIZE[prev] - 1;
    for (int32_t n = st.BLKNEXT[prev]; n > 0; n = st.BLKNEXT[n]) {
        const int64_t gap = st.BLKSTART[n] - last_word - 1;
        if (gap >= d) {
            st.BLKSTART[h] = static_cast<int32_t>(last_word + 1);
            st.BLKSIZE[h] = static_cast<int32_t>(d);
            link_after(st, prev, h);
            st.POOLFREE -= static_cast<int32_t>(d);
            return true;
        }
        if (n == kEndSentinel) break;
        prev = n;
        last_word = static_cast<int64_t>(st.BLKSTART[n]) + st.BLKSIZE[n] - 1;
    }
    return false;
}

void getblk_locked(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
                   int32_t& status) {
    if (static_cast<int64_t>(st.POOLFREE) * 4 < BLKUNIT) {
        status = 2;
        handle = 0;
        count = 0;
        return;
    }
    if (st.BLKFREEHD < 1 && st.BLKFRESH > st.MAXBLKS) {
        status = 3;
        handle = 0;
        count = 0;
        return;
    }
    status = 0;
    const int32_t h = st.BLKFREEHD >= 1 ? st.BLKFREEHD : st.BLKFRESH++;
    if (h == st.BLKFREEHD) {
        st.BLKFREEHD = st.BLKNEXT[h];
        if (st.BLKFREEHD > 0) st.BLKPREV[st.BLKFREEHD] = 0;
    }
    st.NFREEBLKS -= 1;
    st.MINFREEBLKS = std::min(st.MINFREEBLKS, st.NFREEBLKS);
    handle = h;

    int64_t d = round_count(kind, count);
    if (place_first_fit(st, h, d)) return;
    CMPACT(work, st);
    if (d <= st.POOLFREE) {
        place_first_fit(st, h, d);
        return;
    }
    // Too little room: the largest block that fits, at the end of the packed pool.
    status = 1;
    const int64_t bytes = static_cast<int64_t>(st.POOLFREE) * 4 / BLKUNIT * BLKUNIT;
    count = static_cast<int32_t>(bytes / BLKTYPESIZE[kind]);
    d = round_count(kind, count);
    place_first_fit(st, h, d);
}

// SETBLK's work with its lock held. Returns false when the low-water mark is
// not to be updated (a growth that found no room at all).
bool setblk_locked(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
                   int32_t& status) {
    if (count <= 0) {
        RLSBLK(st, handle);
        status = 0;
        return true;
    }
    if (handle <= 0) {
        const int32_t asked = count;
        GETBLK(kind, count, work, st, handle, status);
        if (status == 2 || status == 3) count = asked;
        return true;
    }
    if (!descriptor_in_use(st, handle)) STOP_RUN("SETBLK");

    const int32_t h = handle;
    const int32_t asked = count;
    const int32_t e = BLKTYPESIZE[kind];
    const int32_t old_size = st.BLKSIZE[h];
    int64_t d = round_count(kind, count);
    int64_t diff = d - old_size;
    status = 0;
    if (diff < 0) {
        st.BLKSIZE[h] = static_cast<int32_t>(d);
        st.POOLFREE += static_cast<int32_t>(-diff);
        if (st.BLKNEXT[h] != kEndSentinel) st.POOLPACKED = 0;
        return true;
    }
    if (diff == 0) return true;
    const int32_t next = st.BLKNEXT[h];
    if (static_cast<int64_t>(st.BLKSTART[next]) - st.BLKSTART[h] >= d) {
        st.BLKSIZE[h] = static_cast<int32_t>(d);
        st.POOLFREE -= static_cast<int32_t>(diff);
        return true;
    }

    // Relocate into the highest gap that holds the block with a word to spare.
    if (diff <= st.POOLFREE) {
        for (int32_t c = kEndSentinel, p = st.BLKPREV[c]; p > 0; c = p, p = st.BLKPREV[p]) {
            const int64_t gap = static_cast<int64_t>(st.BLKSTART[c]) - st.BLKSTART[p] - st.BLKSIZE[p];
            if (gap < d + 1) continue;
            const int32_t new_start = st.BLKSTART[p] + st.BLKSIZE[p];
            MOVBLK(work, st, new_start, st.BLKSTART[h], old_size);
            st.NBLKMOVES += 1;
            add_words_moved(st, old_size);
            st.BLKSTART[h] = new_start;
            if (c != h) {
                unlink(st, h);
                link_after(st, p, h);
            }
            st.POOLFREE -= static_cast<int32_t>(diff);
            st.BLKSIZE[h] = static_cast<int32_t>(d);
            st.POOLPACKED = 0;
            return true;
        }
    }

    // No gap fits: compact, then slide the blocks above this one upward.
    CMPACT(work, st);
    if (st.POOLFREE <= 0) {
        // Nothing changes, not even the count.
        count = asked;
        status = 2;
        return false;
    }
    if (st.POOLFREE < diff) {
        d = static_cast<int64_t>(old_size) + st.POOLFREE;
        diff = st.POOLFREE;
        count = static_cast<int32_t>(d * 4 / e);
        status = 1;
    }
    if (st.BLKNEXT[h] != kEndSentinel) {
        const int32_t first = st.BLKSTART[st.BLKNEXT[h]];
        const int32_t last_block = st.BLKPREV[kEndSentinel];
        const int32_t last_word = st.BLKSTART[last_block] + st.BLKSIZE[last_block] - 1;
        const int32_t n = last_word - first + 1;
        MOVE_WORDS_UP(work, last_word + static_cast<int32_t>(diff), last_word, n);
        add_words_moved(st, n);
        for (int32_t b = st.BLKNEXT[h]; b != kEndSentinel; b = st.BLKNEXT[b]) {
            st.BLKSTART[b] += static_cast<int32_t>(diff);
            st.NBLKMOVES += 1;
        }
    }
    st.BLKSIZE[h] = static_cast<int32_t>(d);
    st.POOLFREE -= static_cast<int32_t>(diff);
    return true;
}

// Every block handle, count and capacity of the model data goes back to 0.
void clear_model_handles(PRXTYPE& st) {
    // model text header
    st.MODLINES = 0;
    // the custom solver-parameter list starts empty with a new work array
    st.NAPIPARS = st.APIPARSH = 0;
    // the K-best store
    st.NKBEST = st.KBVARWIDTH = st.KBROWWIDTH = 0;
    for (int32_t* h : {&st.KBVARVALH, &st.KBVARDJH, &st.KBROWSLKH, &st.KBROWDUALH, &st.KBSTATUSH, &st.KBDUALCOH,
                       &st.KBITERSH, &st.KBSTEPSH, &st.KBOBJH, &st.KBBOUNDH, &st.KBINFH})
        *h = 0;
    st.MODLINEH = st.MODTEXTH = 0;
    st.MODTEXTSIZE = st.MODLINECAP = 0;
    st.MODTITLEH = st.MODTITLELEN = 0;
    st.IMPCOLH = st.NIMPCOLS = 0;
    std::memset(st.MODTEXT_SPARE, 0, sizeof st.MODTEXT_SPARE);
    // instruction list and statement index
    st.ILISTH = st.STMTH = st.THREADSAFEH = 0;
    st.NUMEXP = st.NUMINS = st.MAXINS = st.MAXSTMT = 0;
    st.ILISTFULL = 0;
    // procedure code
    st.PROCCODEH = st.PROCBEGH = st.PROCWORDS = st.PROCCAP = 0;
    // model-text snapshots of the compile and the generation
    st.CMPTEXTH = st.CMPTEXTLEN = st.GENTEXTH = st.GENTEXTLEN = 0;
    st.DSNAMEH = st.DSNAMELEN = 0;
    // scalar model
    st.SCCONH = st.SCINSH = st.SCROWBEGH = st.SCROWLENH = st.SCROWTYPH = 0;
    st.VTYPEH = st.SCVLBH = st.SCVUBH = st.SCROWMAPH = 0;
    st.SCOBJBEG = st.SCOBJLEN = 0;
    // the whole model tables group: variable and row arrays, maps, set,
    // attribute and name tables, run-time lists and output operations
    char* first = reinterpret_cast<char*>(&st.NVARS);
    char* last = reinterpret_cast<char*>(&st.MAXOUTPROG) + sizeof st.MAXOUTPROG;
    std::memset(first, 0, static_cast<size_t>(last - first));
    st.ROWBLOCKH = 0;
    // generated-model dimensions
    st.SMROWS = st.SMCOLS = st.SMNONZ = 0;
    // the object view
    st.NOBJVIEW = st.OBJVWCAP = st.OBJVWKINDH = st.OBJVWLEVELH = st.OBJVWENDH = st.OBJVWTEXTH = st.OBJVWTEXTCAP = 0;
    // the model outline
    st.NOUTLINE = st.OUTLCAP = st.OUTLKINDH = st.OUTLLEVELH = st.OUTLLINEH = st.OUTLENDH = 0;
    st.OUTLTEXTH = st.OUTLTEXTCAP = 0;
    st.OUTLCAPTION = -1;
    // database link word and the two words after it
    st.ODBCLINKW = st.XLLINKW = st.DUMMYROW = 0;
    // positive-definiteness data
    st.NPOSD = st.MAXPOSD = st.POSDH = st.POSDCOUNT = st.POSD2H = 0;
    // solution availability, solver read-back copy and ranging data
    {
        char* from = reinterpret_cast<char*>(&st.HASPRIMAL);
        char* to = reinterpret_cast<char*>(&st.RHSRNGDECH) + sizeof st.RHSRNGDECH;
        std::memset(from, 0, static_cast<size_t>(to - from));
    }
    // the row generator's group: generated-model lists, indicators, run state
    char* gen_first = reinterpret_cast<char*>(&st.ROWVARH);
    char* gen_last = reinterpret_cast<char*>(&st.GENPARREAL[19]) + sizeof st.GENPARREAL[19];
    std::memset(gen_first, 0, static_cast<size_t>(gen_last - gen_first));
}

void report_line(PRXTYPE& st, const FmtLine& line) {
    WRITE_LINE(st, st.OUTUNIT, line.str().c_str(), line.size());
}

}  // namespace

namespace {
thread_local int t_stop_guards = 0;
}

StopRunGuard::StopRunGuard() { ++t_stop_guards; }
StopRunGuard::~StopRunGuard() { --t_stop_guards; }

[[noreturn]] void STOP_RUN(const char* tag) {
    if (t_stop_guards > 0) throw EngineStop{tag};
    host().TEXTOUTF(tag, 1, 1);
    host().PRINTB();
    std::exit(EXIT_FAILURE);
}

void GETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status) {
#pragma omp critical(GETBLK)
    {
        if (!kind_is_valid(kind)) {
            // Kind 9 elements are larger than the rounding unit; no block can hold them.
            status = 2;
            handle = 0;
            count = 0;
        } else {
            getblk_locked(kind, count, work, st, handle, status);
        }
        note_low_water(st);
        report_usage(st);
    }
}

void SETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status) {
    // An internal stop must not leave the critical section by an exception.
    const char* stopped = nullptr;
#pragma omp critical(SETBLK)
    {
        try {
            bool low_water = true;
            if (!kind_is_valid(kind) && count > 0) {
                status = 2;
            } else {
                low_water = setblk_locked(kind, count, work, st, handle, status);
            }
            if (low_water) note_low_water(st);
            report_usage(st);
        } catch (const EngineStop& stop) {
            stopped = stop.tag;
        }
    }
    if (stopped != nullptr) STOP_RUN(stopped);
}

void RLSBLK(PRXTYPE& st, BLOCK_HANDLE& handle) {
    if (handle <= 0) return;
    if (!descriptor_in_use(st, handle)) STOP_RUN("RLSBLK");
#pragma omp critical(RLSBLK)
    {
        const int32_t h = handle;
        if (!(st.POOLPACKED == 1 && st.BLKNEXT[h] == kEndSentinel)) st.POOLPACKED = 0;
        st.POOLFREE += st.BLKSIZE[h];
        st.BLKSTART[h] = 0;
        st.BLKSIZE[h] = 0;
        unlink(st, h);
        st.BLKPREV[h] = 0;
        st.BLKNEXT[h] = st.BLKFREEHD;
        if (st.BLKFREEHD > 0) st.BLKPREV[st.BLKFREEHD] = h;
        st.BLKFREEHD = h;
        handle = 0;
        st.NFREEBLKS += 1;
        report_usage(st);
    }
}

void RELEASE_FREE_PAGES(WORKWORD* work, PRXTYPE& st) {
    // Every whole page, also inside a huge page: the free stretches between
    // the blocks are many and short.
    auto release = [&](int64_t first, int64_t end) {  // words first..end-1, 1-based
        if (end > first) hugepages::discard(work + (first - 1), static_cast<size_t>(end - first) * sizeof(WORKWORD));
    };
    int64_t next_free = 1;
    for (int32_t h = st.BLKNEXT[kStartSentinel]; h > 0; h = st.BLKNEXT[h]) {
        release(next_free, st.BLKSTART[h]);
        if (h == kEndSentinel) break;
        next_free = static_cast<int64_t>(st.BLKSTART[h]) + st.BLKSIZE[h];
    }
    hugepages::trim_heap();
}

void CMPACT(WORKWORD* work, PRXTYPE& st) {
    if (st.POOLPACKED > 0) return;
#pragma omp critical(CMPACT)
    {
        st.NCOMPACTS += 1;
        int32_t pos = 0;
        for (int32_t b = st.BLKFIRST; b != kEndSentinel && b > 0; b = st.BLKNEXT[b]) {
            if (st.BLKSTART[b] != pos + 1) {
                const int32_t from = st.BLKSTART[b];
                st.BLKSTART[b] = pos + 1;
                MOVBLK(work, st, pos + 1, from, st.BLKSIZE[b]);
                add_words_moved(st, st.BLKSIZE[b]);
                st.NBLKMOVES += 1;
            }
            pos += st.BLKSIZE[b];
        }
        st.POOLPACKED = 1;
    }
}

void MOVBLK(WORKWORD* work, PRXTYPE& st, int32_t target, int32_t source, int32_t count) {
    if (count < 1 || target == source) return;
    const int64_t t = target, s = source, n = count;
    const bool overlap = (t <= s) ? (t + n - 1 >= s) : (s + n - 1 >= t);
    WORKWORD* to = work + (t - 1);
    const WORKWORD* from = work + (s - 1);
    if (overlap || count < kParallelCopyWords) {
        // memmove copies overlapping ranges correctly in either direction.
        std::memmove(to, from, static_cast<size_t>(n) * sizeof(WORKWORD));
        return;
    }
    const int threads = static_cast<int>(GET_THREAD_COUNT(st));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < n; ++k) to[k] = from[k];
}

void MOVE_WORDS_UP(WORKWORD* work, int32_t target_end, int32_t source_end, int32_t count) {
    for (int64_t k = 1; k <= count; ++k) {
        work[target_end - k] = work[source_end - k];
    }
}

int32_t COMPB(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE b) {
    int32_t equal = LFALSE;
#pragma omp critical(COMPB)
    {
        if (a != 0 && b != 0 && st.BLKSIZE[a] == st.BLKSIZE[b]) {
            const WORKWORD* pa = block_addr(work, st, a);
            const WORKWORD* pb = block_addr(work, st, b);
            equal = std::equal(pa, pa + st.BLKSIZE[a], pb) ? LTRUE : LFALSE;
        }
    }
    return equal;
}

void DUPLICATE_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE& b, int32_t& status) {
    status = 0;
    if (a == 0) return;
    const int32_t words = st.BLKSIZE[a];
    int32_t count = words;
    int32_t s = 0;
    SETBLK(BLKINT, count, work, st, b, s);
    if (s != 0) {
        RLSBLK(st, b);
        status = 1;
        return;
    }
    std::memmove(block_addr(work, st, b), block_addr(work, st, a),
                 static_cast<size_t>(words) * sizeof(WORKWORD));
}

void INTMEM(WORKWORD* work, PRXTYPE& st) {
    if (st.NSETS > 0) RELEASE_SET_BLOCKS(work, st);
    st.NSETS = 0;
    st.MAXBLKS = std::clamp(st.MAXBLKS, 2, MAXBLKS_LIMIT);
    st.WORKADDR = reinterpret_cast<intptr_t>(work);

    st.POOLMINFREE = st.POOLSIZE;
    st.MINFREEBLKS = st.MAXBLKS - 2;
    st.NCOMPACTS = 0;
    st.BLKSIZE[0] = 0;  // NWORDSMOVED
    st.NBLKMOVES = 0;
    st.POOLSIZE = static_cast<int32_t>(static_cast<int64_t>(st.POOLSIZE) * 4 / BLKUNIT * BLKUNIT / 4);

    st.BLKSTART[kStartSentinel] = 1;
    st.BLKSIZE[kStartSentinel] = 0;
    st.BLKPREV[kStartSentinel] = 0;
    st.BLKNEXT[kStartSentinel] = kEndSentinel;
    st.BLKSTART[kEndSentinel] = st.POOLSIZE + 1;
    st.BLKSIZE[kEndSentinel] = 0;
    st.BLKPREV[kEndSentinel] = kStartSentinel;
    st.BLKNEXT[kEndSentinel] = 0;
    st.BLKFIRST = kStartSentinel;

    // Only the descriptors handed out since the last INTMEM were written:
    // those from BLKFRESH up are still clear.
    const int32_t used_end = std::clamp(st.BLKFRESH, 3, MAXBLKS_LIMIT + 1);
    for (int32_t i = 3; i < used_end; ++i) st.BLKSTART[i] = st.BLKSIZE[i] = st.BLKNEXT[i] = st.BLKPREV[i] = 0;
    st.BLKFRESH = 3;
    st.BLKFREEHD = 0;
    st.NFREEBLKS = st.MAXBLKS - 2;

    st.POOLPACKED = 1;
    st.POOLFREE = st.POOLSIZE;

    clear_model_handles(st);
}

void PRAXHEAPSZ(PRXTYPE& st, int64_t bytes) {
    if (bytes < 0) bytes = 0;
    int64_t words = bytes / BLKUNIT * BLKUNIT / 4;
    // Word numbers are 32-bit; INTBIG is even, so the cap keeps the size even.
    if (words > INTBIG) words = INTBIG;
    st.POOLSIZE = static_cast<int32_t>(words);
}

void GETBLKADDR(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, intptr_t& address) {
    GET_ADDRESS(block_addr(work, st, handle), address);
}

void DEBUGMEMF() { DEBUG_HOOK(); }

void MEMORY_REPORT(PRXTYPE& st) {
    const int64_t pool = st.POOLSIZE;
    const UNIT unit = st.OUTUNIT;
    FmtLine line;

    WRITE_BLANK_LINES(st, unit, 1);
    line.text("  Total generator memory      ").I(4 * pool, 16);
    report_line(st, line);
    line.clear();
    line.text("  Peak generator memory usage ").I(4 * (pool - st.POOLMINFREE), 16);
    report_line(st, line);
    line.clear();
    line.text("  Current generator memory usage").I(4 * (pool - st.POOLFREE), 14);
    report_line(st, line);

    WRITE_BLANK_LINES(st, unit, 1);
    line.clear();
    line.text("  Total handles       ").I(st.MAXBLKS, 24);
    report_line(st, line);
    line.clear();
    line.text("  Peak handle usage   ").I(st.MAXBLKS - st.MINFREEBLKS, 24);
    report_line(st, line);
    line.clear();
    line.text("  Current handle usage").I(st.MAXBLKS - st.NFREEBLKS, 24);
    report_line(st, line);

    WRITE_BLANK_LINES(st, unit, 1);
    line.clear();
    line.text("  Total bytes moved   ").I(4 * static_cast<int64_t>(static_cast<uint32_t>(st.BLKSIZE[0])), 24);
    report_line(st, line);
    line.clear();
    line.text("  Total blocks moved  ").I(st.NBLKMOVES, 24);
    report_line(st, line);
    line.clear();
    line.text("  Total heap compacts ").I(st.NCOMPACTS, 24);
    report_line(st, line);

    double ratio = 0.0;
    if (st.POOLFREE >= 1) {
        const int32_t last = st.BLKPREV[kEndSentinel];
        const int64_t tail = pool + 1 - st.BLKSTART[last] - st.BLKSIZE[last];
        ratio = 1.0 - static_cast<double>(tail) / st.POOLFREE;
    }
    WRITE_BLANK_LINES(st, unit, 1);
    line.clear();
    line.text("  Fragmentation ratio           ").F(ratio, 14, 3);
    report_line(st, line);
    WRITE_BLANK_LINES(st, unit, 1);
}

int32_t GROW_CAPACITY(int32_t& capacity, int32_t need) {
    const int64_t limit = INTBIG / 16;
    const int64_t old = capacity;
    const int64_t sum = old + need;
    int64_t grown = (sum < limit) ? 2 * sum : old + std::max<int64_t>(need, limit);
    if (grown > INTBIG) grown = INTBIG;
    capacity = static_cast<int32_t>(grown);
    return (grown - old < need) ? LFALSE : LTRUE;
}

void DOUBLE_CAPPED(int32_t& capacity) {
    capacity = (capacity > INTBIG / 2) ? INTBIG : capacity * 2;
}

int32_t CMEM_REALLOC(intptr_t& pointer, int64_t bytes) {
    if (bytes < 1) bytes = 1;
    void* p = std::realloc(reinterpret_cast<void*>(pointer), static_cast<size_t>(bytes));
    if (p == nullptr) return 1;
    pointer = reinterpret_cast<intptr_t>(p);
    return 0;
}

void CMEM_FREE(intptr_t& pointer) { std::free(reinterpret_cast<void*>(pointer)); }

void ALLOC_HEAP_ARRAY(int32_t kind, int32_t& count, intptr_t& pointer, int32_t& failed) {
    const int64_t rounded = (static_cast<int64_t>(count) + 31) / 32 * 32;
    int64_t bytes = rounded * BLKTYPESIZE[kind];
    if (bytes < BLKUNIT) bytes = BLKUNIT;
    if (rounded > INTBIG || CMEM_REALLOC(pointer, bytes) != 0) {
        failed = 1;
        count = 0;
        return;
    }
    failed = 0;
    count = static_cast<int32_t>(rounded);
}

void FREE_HEAP_ARRAY(intptr_t& pointer) {
    if (pointer != 0) {
        CMEM_FREE(pointer);
        pointer = 0;
    }
}
