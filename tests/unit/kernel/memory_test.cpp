// Work-array memory manager: block placement, resizing, release, compaction,
// the pool counters and the MEM report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/prxtype.h"
#include "platform/hugepages/huge_pages.h"
#include "tests/unit/kernel/capture.h"

namespace {

// A state record (on the heap: it is large) with a pool of the given size.
struct Pool {
    // The record must be declared before st, because members are initialized in declaration order
    // and st is bound to *rec. The work array is sized once in the constructor, so its address
    // stays the same for the life of the pool.
    std::unique_ptr<PRXTYPE> rec = std::make_unique<PRXTYPE>();
    std::vector<WORKWORD> words;
    PRXTYPE& st = *rec;

    // The order matters: INIT comes first so that it cannot undo the settings, then the descriptor
    // limit and the size, and INTMEM last because it lays out the table from both. The size is
    // passed in bytes, so 1000 words go in as 4000 and come out as a POOLSIZE of 1000.
    explicit Pool(int32_t pool_words, int32_t max_blocks = MAXBLKS_LIMIT) {
        INIT(st);
        st.MAXBLKS = max_blocks;
        words.assign(static_cast<size_t>(pool_words), 0);
        PRAXHEAPSZ(st, int64_t(pool_words) * 4);
        INTMEM(work(), st);
    }
    WORKWORD* work() { return words.data(); }

    // Allocates a block of n integers and fills it with first, first+1, ...
    BLOCK_HANDLE ints(int32_t n, int32_t first = 0) {
        BLOCK_HANDLE h = 0;
        // SETBLK writes the rounded count back into its argument, so it gets a copy. Asking for 3
        // integers yields a block of 4 words, and fill then writes all 4.
        int32_t count = n;
        int32_t status = -1;
        SETBLK(BLKINT, count, work(), st, h, status);
        EXPECT_EQ(status, 0);
        fill(h, first);
        return h;
    }
    // Runs over the block's real size rather than the count asked for, and looks the address up
    // afresh, since a block may have moved since the last call.
    void fill(BLOCK_HANDLE h, int32_t first) {
        WORKWORD* p = block_addr(work(), st, h);
        for (int32_t i = 0; i < st.BLKSIZE[h]; ++i) p[i] = first + i;
    }
    // Checks only the first n words, so after a block has grown a case can ask for just the old
    // part. n must not exceed the block's size.
    bool holds(BLOCK_HANDLE h, int32_t first, int32_t n) {
        const WORKWORD* p = block_addr(work(), st, h);
        for (int32_t i = 0; i < n; ++i)
            if (p[i] != first + i) return false;
        return true;
    }
    // Takes the handle by reference because a count of 0 releases the block and sets the handle to
    // 0. The count that was really granted is dropped; cases that need it call SETBLK directly.
    int32_t resize(BLOCK_HANDLE& h, int32_t kind, int32_t count) {
        int32_t status = -1;
        SETBLK(kind, count, work(), st, h, status);
        return status;
    }
};

// The invariants of the block table: one ascending chain of non-overlapping
// blocks of even sizes between the sentinels, free words accounted for, the
// free list of released descriptors (all below BLKFRESH) and the clear ones
// from BLKFRESH up together NFREEBLKS, and a packed pool really contiguous.
::testing::AssertionResult TableIsSound(const PRXTYPE& st) {
    int64_t used = 0;
    // end is the last word of the block before, as a word number from 1. A block directly after it
    // starts at end + 1. The sums are 64-bit so that a damaged start or size cannot overflow them.
    int64_t end = 0;
    int32_t live = 0;
    bool contiguous = true;
    int32_t prev = 1;
    // Descriptors 1 and 2 are the sentinels, so the walk goes from what follows 1 until it meets
    // 2.
    for (int32_t b = st.BLKNEXT[1]; b != 2; b = st.BLKNEXT[b]) {
        // The range test must come first, as the later lines use b as an index.
        if (b <= 0 || b > st.MAXBLKS) return ::testing::AssertionFailure() << "broken chain at " << prev;
        if (st.BLKPREV[b] != prev) return ::testing::AssertionFailure() << "bad back link at " << b;
        // Starts have to rise along the chain, which also stops the walk if non-empty blocks are
        // linked in a circle: coming back to an earlier block fails here.
        if (st.BLKSTART[b] <= end) return ::testing::AssertionFailure() << "overlap at " << b;
        if (st.BLKSIZE[b] % 2 != 0) return ::testing::AssertionFailure() << "odd size at " << b;
        // Only a gap below a block counts as a hole. Free words above the last block leave the
        // pool packed.
        if (st.BLKSTART[b] != end + 1) contiguous = false;
        end = int64_t(st.BLKSTART[b]) + st.BLKSIZE[b] - 1;
        used += st.BLKSIZE[b];
        ++live;
        prev = b;
    }
    if (st.BLKPREV[2] != prev) return ::testing::AssertionFailure() << "end sentinel back link";
    if (end > st.POOLSIZE) return ::testing::AssertionFailure() << "block past the pool";
    // Free words are counted, not found by a search, so each allocation, resize and release has to
    // keep this sum exact.
    if (st.POOLFREE != st.POOLSIZE - used) return ::testing::AssertionFailure() << "POOLFREE " << st.POOLFREE << " used " << used;
    int32_t free_count = 0;
    // Released descriptors are linked through BLKNEXT, with 0 as the end, and are told apart from
    // live ones by a start of 0. The count in the loop stops a list that runs in a circle.
    for (int32_t d = st.BLKFREEHD; d != 0; d = st.BLKNEXT[d]) {
        if (st.BLKSTART[d] != 0) return ::testing::AssertionFailure() << "free descriptor in use " << d;
        if (d >= st.BLKFRESH) return ::testing::AssertionFailure() << "fresh descriptor on the free list " << d;
        if (++free_count > st.MAXBLKS) return ::testing::AssertionFailure() << "free list loops";
    }
    // Handing out begins at 3, after the unused 0 and the two sentinels. Descriptors from BLKFRESH
    // up have not been used since INTMEM and are on no list, so they must still be all zero. At
    // most 65 of them are checked, which keeps a call cheap on a table of 100000.
    const int32_t fresh = std::max(st.BLKFRESH, 3);
    for (int32_t d = fresh; d <= std::min(fresh + 64, MAXBLKS_LIMIT); ++d) {  // the next ones handed out
        if (st.BLKSTART[d] != 0 || st.BLKSIZE[d] != 0 || st.BLKNEXT[d] != 0 || st.BLKPREV[d] != 0)
            return ::testing::AssertionFailure() << "fresh descriptor not clear " << d;
    }
    // The untouched descriptors are counted by arithmetic: a limit of 10 with BLKFRESH at 3 gives
    // 8. When a limit of 5 is used up, BLKFRESH is 6 and the count is 0.
    free_count += std::max(st.MAXBLKS - fresh + 1, 0);
    if (free_count != st.NFREEBLKS) return ::testing::AssertionFailure() << "NFREEBLKS " << st.NFREEBLKS << " list " << free_count;
    // Live, released and untouched descriptors must add up to the limit less the two sentinels;
    // otherwise a handle was lost or is counted twice.
    if (live + free_count != st.MAXBLKS - 2) return ::testing::AssertionFailure() << "descriptors lost";
    if (st.POOLPACKED == 1 && !contiguous) return ::testing::AssertionFailure() << "POOLPACKED but holes";
    return ::testing::AssertionSuccess();
}

// Records the STSMEM calls.
std::vector<std::pair<int32_t, int32_t>> g_stsmem;
// The callback has no argument for a context, so the calls go to a global list. A case has to
// clear the list before it installs the callback.
int record_stsmem(int32_t free_words, int32_t total_words) {
    g_stsmem.emplace_back(free_words, total_words);
    return 1;
}

// 1003 bytes hold 125 whole units of 8 bytes, which is 250 words. 7 bytes hold none, and a
// negative size also counts as 0.
TEST(MemoryPool, PraxheapszTakesBytesRoundedToEightByteUnits) {
    Pool p(16);
    PRAXHEAPSZ(p.st, 1003);
    EXPECT_EQ(p.st.POOLSIZE, 250);
    PRAXHEAPSZ(p.st, 7);
    EXPECT_EQ(p.st.POOLSIZE, 0);
    PRAXHEAPSZ(p.st, -40);
    EXPECT_EQ(p.st.POOLSIZE, 0);
    // Word numbers are 32-bit: a larger byte count is capped, still even.
    PRAXHEAPSZ(p.st, int64_t(1) << 40);
    EXPECT_EQ(p.st.POOLSIZE, INTBIG);
    EXPECT_EQ(p.st.POOLSIZE % 2, 0);
}

// The sentinels have fixed places: descriptor 1 is an empty block at word 1, and descriptor 2
// starts one word past the pool, at 1001. A limit of 10 therefore leaves 8 handles. BLKSIZE[0]
// belongs to no block; it counts the words moved.
TEST(MemoryPool, IntmemLaysOutAnEmptyPool) {
    Pool p(1000, 10);
    const PRXTYPE& st = p.st;
    EXPECT_EQ(st.POOLSIZE, 1000);
    EXPECT_EQ(st.POOLFREE, 1000);
    EXPECT_EQ(st.POOLMINFREE, 1000);
    EXPECT_EQ(st.POOLPACKED, 1);
    EXPECT_EQ(st.BLKFIRST, 1);
    EXPECT_EQ(st.BLKSTART[1], 1);
    EXPECT_EQ(st.BLKSIZE[1], 0);
    EXPECT_EQ(st.BLKNEXT[1], 2);
    EXPECT_EQ(st.BLKSTART[2], 1001);
    EXPECT_EQ(st.BLKPREV[2], 1);
    EXPECT_EQ(st.BLKFREEHD, 0);  // nothing released yet
    EXPECT_EQ(st.BLKFRESH, 3);
    EXPECT_EQ(st.NFREEBLKS, 8);
    EXPECT_EQ(st.MINFREEBLKS, 8);
    EXPECT_EQ(st.NCOMPACTS, 0);
    EXPECT_EQ(st.NBLKMOVES, 0);
    EXPECT_EQ(st.BLKSIZE[0], 0);
    EXPECT_TRUE(TableIsSound(st));
}

// INTMEM again after a run clears every descriptor the run wrote (live,
// released, past a lowered MAXBLKS), and handles start again from 3.
TEST(MemoryPool, IntmemAgainClearsTheDescriptorsARunUsed) {
    Pool p(1000, 12);
    std::vector<BLOCK_HANDLE> h;
    // The eight blocks take handles 3 to 10, so BLKFRESH becomes 11. Releasing two of them puts 5
    // and 8 on the free list and does not lower BLKFRESH.
    for (int i = 0; i < 8; ++i) h.push_back(p.ints(4));
    RLSBLK(p.st, h[2]);
    RLSBLK(p.st, h[5]);
    EXPECT_EQ(p.st.BLKFRESH, 11);
    EXPECT_TRUE(TableIsSound(p.st));
    // With the limit at 6, the descriptors 7 to 10 written before lie outside the new table. They
    // must still be cleared, because a later, larger limit would hand them out as untouched.
    p.st.MAXBLKS = 6;
    INTMEM(p.work(), p.st);
    EXPECT_TRUE(TableIsSound(p.st));
    EXPECT_EQ(p.st.NFREEBLKS, 4);
    EXPECT_EQ(p.ints(4), 3);
    EXPECT_EQ(p.ints(4), 4);
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, IntmemRoundsTheSizeDownToEvenWords) {
    Pool p(16);
    // The odd size is put in directly because PRAXHEAPSZ would already have made it even.
    p.st.POOLSIZE = 15;
    INTMEM(p.work(), p.st);
    EXPECT_EQ(p.st.POOLSIZE, 14);
    EXPECT_EQ(p.st.POOLMINFREE, 15);  // the size asked for
}

TEST(MemoryPool, IntmemClearsModelHandlesAndDoesNotReportUsage) {
    Pool p(1000);
    p.st.ILISTH = 7;
    p.st.MAXINS = 1000;
    p.st.VARVALH = 9;
    p.st.MAXVARS = 256;
    p.st.SMROWS = 3;
    p.st.ODBCLINKW = 5;
    p.st.POSDH = 4;
    p.st.MODLINES = 12;
    g_stsmem.clear();
    FrontEndCallbacks t{};
    t.STSMEM = record_stsmem;
    // The constructor has already run INTMEM once, so only the second run can be recorded. The
    // callbacks are put back before the checks, so that a failing check cannot leave the recorder
    // installed for later cases.
    set_frontend_callbacks(t);
    INTMEM(p.work(), p.st);
    reset_frontend_callbacks();
    EXPECT_TRUE(g_stsmem.empty());
    EXPECT_EQ(p.st.ILISTH, 0);
    EXPECT_EQ(p.st.MAXINS, 0);
    EXPECT_EQ(p.st.VARVALH, 0);
    EXPECT_EQ(p.st.MAXVARS, 0);
    EXPECT_EQ(p.st.SMROWS, 0);
    EXPECT_EQ(p.st.ODBCLINKW, 0);
    EXPECT_EQ(p.st.POSDH, 0);
    EXPECT_EQ(p.st.MODLINES, 0);
}

// count is the number of items asked for, rounded the number SETBLK gives back, and words the
// block's size in 4-byte words.
struct RoundingCase {
    int32_t kind;
    int32_t count;
    int32_t rounded;
    int32_t words;
};

// The printed text becomes part of the test name, so it may hold only letters, digits and
// underscores. The table is indexed by the kind code and ends at code 8; a case with a higher kind
// would read past it.
void PrintTo(const RoundingCase& c, std::ostream* os) {
    static const char* kinds[] = {"", "BLKCHAR", "BLKINT", "BLKINT2", "BLKLOG4", "BLKREAL4", "BLKREAL8", "BLKNAME8",
                                  "BLKWORD8"};
    *os << kinds[c.kind] << "_" << c.count << "_becomes_" << c.rounded;
}

class SetblkRounding : public ::testing::TestWithParam<RoundingCase> {};

// A block is always whole units of 8 bytes, and the count grows to match. 9 characters take 16
// bytes, so the count becomes 16 and the block 4 words; 5 two-byte integers need 10 bytes, also
// get 16, and become 8. Odd word numbers put each block at a multiple of 8 bytes from the pool's
// start.
TEST_P(SetblkRounding, CountIsRoundedToWholeEightByteUnits) {
    const RoundingCase c = GetParam();
    Pool p(1000);
    BLOCK_HANDLE h = 0;
    int32_t count = c.count;
    int32_t status = -1;
    SETBLK(c.kind, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, c.rounded);
    // This one must stop the case, because the handle is used as an index next.
    ASSERT_GT(h, 0);
    EXPECT_EQ(p.st.BLKSIZE[h], c.words);
    EXPECT_EQ(p.st.BLKSTART[h] % 2, 1);
    EXPECT_TRUE(TableIsSound(p.st));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SetblkRounding,
    ::testing::Values(RoundingCase{BLKCHAR, 1, 8, 2}, RoundingCase{BLKCHAR, 9, 16, 4},
                      RoundingCase{BLKINT, 3, 4, 4}, RoundingCase{BLKINT, 4, 4, 4},
                      RoundingCase{BLKINT2, 5, 8, 4}, RoundingCase{BLKLOG4, 1, 2, 2},
                      RoundingCase{BLKREAL4, 3, 4, 4}, RoundingCase{BLKREAL8, 1, 1, 2},
                      RoundingCase{BLKNAME8, 8, 8, 16}, RoundingCase{BLKWORD8, 3, 3, 6}),
    ::testing::PrintToStringParamName());

TEST(MemoryPool, SetblkCountZeroWithoutHandleDoesNothing) {
    Pool p(100);
    BLOCK_HANDLE h = 0;
    int32_t count = 0;
    int32_t status = -1;
    SETBLK(BLKINT, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p.st.POOLFREE, 100);
    EXPECT_EQ(p.st.NFREEBLKS, MAXBLKS_LIMIT - 2);
}

TEST(MemoryPool, SetblkCountZeroReleasesALiveBlock) {
    Pool p(100);
    BLOCK_HANDLE h = p.ints(10);
    EXPECT_EQ(p.st.POOLFREE, 90);
    EXPECT_EQ(p.resize(h, BLKINT, 0), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p.st.POOLFREE, 100);
    EXPECT_TRUE(TableIsSound(p.st));
}

// A released descriptor is used again before an untouched one: after 3 is released, the next block
// gets 3 and not 5. The handle is copied first because RLSBLK sets its argument to 0.
TEST(MemoryPool, DescriptorsAreRecycledLastInFirstOut) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(2);
    BLOCK_HANDLE b = p.ints(2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    const BLOCK_HANDLE released = a;
    RLSBLK(p.st, a);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(p.st.BLKFREEHD, released);
    EXPECT_EQ(p.ints(2), released);
    EXPECT_TRUE(TableIsSound(p.st));
}

// The search takes the first gap in address order that is large enough. 20 words do not fit the
// gap of 8, so that block goes above c, and the later block of 8 fills the gap exactly. The chain
// follows addresses, not age, so a is then linked to the newest block.
TEST(MemoryPool, NewBlockTakesTheFirstGapThatHoldsIt) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(4);
    BLOCK_HANDLE b = p.ints(8);
    BLOCK_HANDLE c = p.ints(4);
    const int32_t b_start = p.st.BLKSTART[b];
    RLSBLK(p.st, b);  // a gap of 8 words after a
    EXPECT_EQ(p.st.POOLPACKED, 0);
    BLOCK_HANDLE big = p.ints(20);  // does not fit the gap: goes after c
    EXPECT_EQ(p.st.BLKSTART[big], p.st.BLKSTART[c] + p.st.BLKSIZE[c]);
    BLOCK_HANDLE exact = p.ints(8);  // exactly the gap
    EXPECT_EQ(p.st.BLKSTART[exact], b_start);
    EXPECT_EQ(p.st.BLKNEXT[a], exact);
    EXPECT_EQ(p.st.NBLKMOVES, 0);
    EXPECT_TRUE(TableIsSound(p.st));
}

// There is nothing above the last block but free words, so growth from 4 to 40 only changes its
// size. The pool keeps 100 - 4 - 40 = 56 free words, and no block is moved.
TEST(MemoryPool, GrowingTheLastBlockStaysInPlace) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(4, 100);
    BLOCK_HANDLE b = p.ints(4, 200);
    const int32_t start = p.st.BLKSTART[b];
    EXPECT_EQ(p.resize(b, BLKINT, 40), 0);
    EXPECT_EQ(p.st.BLKSTART[b], start);
    EXPECT_EQ(p.st.BLKSIZE[b], 40);
    EXPECT_EQ(p.st.POOLFREE, 100 - 4 - 40);
    EXPECT_EQ(p.st.NBLKMOVES, 0);
    EXPECT_EQ(p.st.POOLPACKED, 1);
    EXPECT_TRUE(p.holds(a, 100, 4));
    EXPECT_TRUE(p.holds(b, 200, 4));
}

struct PackedCase {
    const char* name;
    bool last;     // act on the last block (else the first)
    bool release;  // release (else shrink)
    int32_t packed_after;
};

void PrintTo(const PackedCase& c, std::ostream* os) { *os << c.name; }

class ShrinkOrRelease : public ::testing::TestWithParam<PackedCase> {};

// Freeing words at the end of the last block adds to the free room above it and makes no hole.
// Freeing words in the first block leaves a gap below the second, so the packed flag must drop to
// 0 or the next compaction would be skipped.
TEST_P(ShrinkOrRelease, OnlyTheLastBlockKeepsThePoolPacked) {
    const PackedCase c = GetParam();
    Pool p(100);
    BLOCK_HANDLE first = p.ints(8);
    BLOCK_HANDLE last = p.ints(8);
    // A reference, not a copy, so that the release sets the chosen handle itself to 0.
    BLOCK_HANDLE& h = c.last ? last : first;
    if (c.release) {
        RLSBLK(p.st, h);
        EXPECT_EQ(h, 0);
    } else {
        EXPECT_EQ(p.resize(h, BLKINT, 4), 0);
        EXPECT_EQ(p.st.BLKSIZE[h], 4);
    }
    EXPECT_EQ(p.st.POOLPACKED, c.packed_after);
    EXPECT_TRUE(TableIsSound(p.st));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkOrRelease,
                         ::testing::Values(PackedCase{"ShrinkLast", true, false, 1},
                                           PackedCase{"ReleaseLast", true, true, 1},
                                           PackedCase{"ShrinkOther", false, false, 0},
                                           PackedCase{"ReleaseOther", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryPool, RelocationNeedsAGapOneWordLargerThanTheBlock) {
    // a(4) b(4) hole(8) d(4) e(rest): growing a to 6 words moves it into the hole.
    Pool p(24);
    BLOCK_HANDLE a = p.ints(4, 10);
    BLOCK_HANDLE b = p.ints(4, 20);
    BLOCK_HANDLE c = p.ints(8, 30);
    BLOCK_HANDLE d = p.ints(4, 40);
    BLOCK_HANDLE e = p.ints(4, 50);
    // The five blocks fill the 24 words exactly. Once c is released, its 8 words are the only free
    // ones, and a cannot grow where it stands because b follows it directly.
    EXPECT_EQ(p.st.POOLFREE, 0);
    const int32_t hole = p.st.BLKSTART[c];
    RLSBLK(p.st, c);
    EXPECT_EQ(p.resize(a, BLKINT, 6), 0);
    EXPECT_EQ(p.st.BLKSTART[a], hole);
    EXPECT_EQ(p.st.BLKSIZE[a], 6);
    EXPECT_EQ(p.st.NBLKMOVES, 1);
    // Only the 4 words a held before are copied, not the 6 it has now.
    EXPECT_EQ(p.st.BLKSIZE[0], 4);  // NWORDSMOVED: the old size
    EXPECT_EQ(p.st.NCOMPACTS, 0);
    // The move fills the hole only in part and leaves a's old place empty, so the pool is still
    // not packed.
    EXPECT_EQ(p.st.POOLPACKED, 0);
    // The chain has to be relinked in address order: a used to be first and now stands between b
    // and d.
    EXPECT_EQ(p.st.BLKPREV[a], b);
    EXPECT_EQ(p.st.BLKNEXT[a], d);
    EXPECT_TRUE(p.holds(a, 10, 4));
    EXPECT_TRUE(p.holds(b, 20, 4));
    EXPECT_TRUE(p.holds(d, 40, 4));
    EXPECT_TRUE(p.holds(e, 50, 4));
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, AGapOfExactlyTheNewSizeIsNotUsedForRelocation) {
    // a(4) b(4) hole(6) d(4) e(6): growing a to 6 words compacts and slides.
    Pool p(24);
    BLOCK_HANDLE a = p.ints(4, 10);
    BLOCK_HANDLE b = p.ints(4, 20);
    BLOCK_HANDLE c = p.ints(6, 30);
    BLOCK_HANDLE d = p.ints(4, 40);
    BLOCK_HANDLE e = p.ints(6, 50);
    RLSBLK(p.st, c);
    // The hole of 6 does not exceed the 6 words wanted, so the pool is compacted and the blocks
    // above a are slid up by 2. They end at 7, 11 and 15, and the 24 words less the 20 in use
    // leave 4 free.
    EXPECT_EQ(p.resize(a, BLKINT, 6), 0);
    EXPECT_EQ(p.st.NCOMPACTS, 1);
    EXPECT_EQ(p.st.POOLPACKED, 1);
    EXPECT_EQ(p.st.BLKSTART[a], 1);
    EXPECT_EQ(p.st.BLKSIZE[a], 6);
    EXPECT_EQ(p.st.BLKSTART[b], 7);
    EXPECT_EQ(p.st.BLKSTART[d], 11);
    EXPECT_EQ(p.st.BLKSTART[e], 15);
    EXPECT_EQ(p.st.POOLFREE, 4);
    EXPECT_TRUE(p.holds(a, 10, 4));
    EXPECT_TRUE(p.holds(b, 20, 4));
    EXPECT_TRUE(p.holds(d, 40, 4));
    EXPECT_TRUE(p.holds(e, 50, 6));
    EXPECT_TRUE(TableIsSound(p.st));
}

// Status 1 means a smaller block than asked for, not a failure: a keeps its data and takes all the
// free words, and count tells how many it has. Block b has to move up to word 19 with its
// contents. A caller that needs the full size must check for status 1.
TEST(MemoryPool, GrowingBeyondTheFreeWordsGivesAllThatIsLeft) {
    Pool p(20);
    BLOCK_HANDLE a = p.ints(2, 10);
    BLOCK_HANDLE b = p.ints(2, 20);
    int32_t count = 100;
    int32_t status = -1;
    SETBLK(BLKINT, count, p.work(), p.st, a, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(p.st.BLKSIZE[a], 18);  // old 2 words + the 16 that were free
    EXPECT_EQ(count, 18);
    EXPECT_EQ(p.st.POOLFREE, 0);
    EXPECT_EQ(p.st.BLKSTART[b], 19);
    EXPECT_TRUE(p.holds(a, 10, 2));
    EXPECT_TRUE(p.holds(b, 20, 2));
    // Nothing left: the block and the count stay as they were.
    count = 201;
    // With no free words the status is 2 and nothing changes. The odd count 201 comes back as it
    // was, so it is not even rounded.
    SETBLK(BLKINT, count, p.work(), p.st, b, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(count, 201);
    EXPECT_EQ(p.st.BLKSIZE[b], 2);
    EXPECT_TRUE(TableIsSound(p.st));
}

// 100 reals need 200 words but only 16 are free, so the block gets all 16 and count drops to 8.
// The status is 1, as for a resize that falls short.
TEST(MemoryPool, GetblkGivesASmallerBlockWhenTooLittleIsFree) {
    Pool p(16);
    BLOCK_HANDLE h = 0;
    int32_t count = 100;
    int32_t status = -1;
    GETBLK(BLKREAL8, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(p.st.BLKSIZE[h], 16);
    EXPECT_EQ(p.st.POOLFREE, 0);
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, GetblkCompactsToFitABlockNoGapHolds) {
    Pool p(12);
    BLOCK_HANDLE a = p.ints(2, 1);
    BLOCK_HANDLE b = p.ints(2, 2);
    BLOCK_HANDLE c = p.ints(2, 3);
    RLSBLK(p.st, a);
    RLSBLK(p.st, c);  // 2 free words below b, 8 above it
    // Ten words are free in all, but the larger gap has only 8. Compaction moves b from word 3 to
    // word 1, which joins the free words above it, and the new block starts at word 3.
    BLOCK_HANDLE d = p.ints(10, 70);  // fits only after compaction
    EXPECT_EQ(p.st.NCOMPACTS, 1);
    EXPECT_EQ(p.st.BLKSTART[b], 1);
    EXPECT_EQ(p.st.BLKSTART[d], 3);
    EXPECT_TRUE(p.holds(b, 2, 2));
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, GetblkWithFewerThanTwoFreeWordsFails) {
    Pool p(8);
    p.ints(8);
    EXPECT_EQ(p.st.POOLFREE, 0);
    // The handle starts as 5 to show that a failed GETBLK sets it to 0 itself. GETBLK also sets
    // the count to 0, whereas SETBLK gives the caller's count back, so the two must not be mixed
    // up when the count is used after a failure.
    BLOCK_HANDLE h = 5;
    int32_t count = 1;
    int32_t status = -1;
    GETBLK(BLKCHAR, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(count, 0);
    // SETBLK passes the status on with the count it was given.
    h = 0;
    count = 7;
    SETBLK(BLKINT, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(h, 0);
}

// The three blocks use only 6 of the 100 words, so the refusal can come from the descriptors
// alone. Status 3 tells this apart from status 2, where the words have run out.
TEST(MemoryPool, RunningOutOfDescriptorsGivesStatusThree) {
    Pool p(100, 5);  // descriptors 3, 4 and 5
    p.ints(2);
    p.ints(2);
    p.ints(2);
    EXPECT_EQ(p.st.NFREEBLKS, 0);
    EXPECT_EQ(p.st.BLKFREEHD, 0);
    BLOCK_HANDLE h = 0;
    int32_t count = 3;
    int32_t status = -1;
    GETBLK(BLKINT, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(count, 0);
    count = 3;
    SETBLK(BLKINT, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(p.st.MINFREEBLKS, 0);
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, AllDescriptorsOfAFullTableCanBeUsed) {
    constexpr int32_t kBlocks = MAXBLKS_LIMIT - 2;  // 99998
    // Each block of one integer takes 2 words, and 2 words are left over. Memory is therefore
    // still free when the descriptors run out, and the last status has to be 3 and not 2.
    Pool p(2 * kBlocks + 2);
    for (int32_t i = 0; i < kBlocks; ++i) {
        BLOCK_HANDLE h = 0;
        int32_t count = 1;
        int32_t status = -1;
        SETBLK(BLKINT, count, p.work(), p.st, h, status);
        // Stops at the first refusal, so that one fault does not print up to 99998 failures.
        ASSERT_EQ(status, 0) << "block " << i;
    }
    BLOCK_HANDLE h = 0;
    int32_t count = 1;
    int32_t status = -1;
    GETBLK(BLKINT, count, p.work(), p.st, h, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(p.st.POOLFREE, 2);
    EXPECT_TRUE(TableIsSound(p.st));
}

// The packed flag lets compaction return at once: no move is made and the call is not counted.
TEST(MemoryPool, CompactionOfAPackedPoolChangesNothing) {
    Pool p(100);
    p.ints(4);
    p.ints(4);
    CMPACT(p.work(), p.st);
    EXPECT_EQ(p.st.NCOMPACTS, 0);
    EXPECT_EQ(p.st.NBLKMOVES, 0);
}

// Blocks slide in address order, each to just after the one before: b goes to word 1 and d to word
// 9. The words moved are the sizes of the blocks, 8 + 4, not the distances they travel.
TEST(MemoryPool, CompactionSlidesBlocksDownKeepingTheirContents) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(6, 100);
    BLOCK_HANDLE b = p.ints(8, 200);
    BLOCK_HANDLE c = p.ints(10, 300);
    BLOCK_HANDLE d = p.ints(4, 400);
    RLSBLK(p.st, a);
    RLSBLK(p.st, c);
    CMPACT(p.work(), p.st);
    EXPECT_EQ(p.st.NCOMPACTS, 1);
    EXPECT_EQ(p.st.NBLKMOVES, 2);
    EXPECT_EQ(p.st.BLKSIZE[0], 8 + 4);  // NWORDSMOVED
    EXPECT_EQ(p.st.POOLPACKED, 1);
    EXPECT_EQ(p.st.BLKSTART[b], 1);
    EXPECT_EQ(p.st.BLKSTART[d], 9);
    EXPECT_TRUE(p.holds(b, 200, 8));
    EXPECT_TRUE(p.holds(d, 400, 4));
    EXPECT_TRUE(TableIsSound(p.st));
}

// The low marks stay after the words and descriptors are given back. At the worst point 60 words
// and two descriptors were in use, so 40 free words and two fewer descriptors are remembered.
TEST(MemoryPool, CountersRecordLowWaterMarks) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(40);
    BLOCK_HANDLE b = p.ints(20);
    RLSBLK(p.st, a);
    RLSBLK(p.st, b);
    EXPECT_EQ(p.st.POOLFREE, 100);
    EXPECT_EQ(p.st.POOLMINFREE, 40);
    EXPECT_EQ(p.st.NFREEBLKS, MAXBLKS_LIMIT - 2);
    EXPECT_EQ(p.st.MINFREEBLKS, MAXBLKS_LIMIT - 4);
}

// The callback gets free and total words, not bytes. The first SETBLK leaves 92 free, the resize
// 84 and the release 100. The new block is reported twice, and the release of handle 0 not at all.
TEST(MemoryPool, UsageIsReportedAfterEveryAllocationResizeAndRelease) {
    Pool p(100);
    g_stsmem.clear();
    FrontEndCallbacks t{};
    t.STSMEM = record_stsmem;
    set_frontend_callbacks(t);
    BLOCK_HANDLE h = 0;
    int32_t count = 8;
    int32_t status = 0;
    SETBLK(BLKINT, count, p.work(), p.st, h, status);
    count = 16;
    SETBLK(BLKINT, count, p.work(), p.st, h, status);
    RLSBLK(p.st, h);
    BLOCK_HANDLE none = 0;
    RLSBLK(p.st, none);  // no block: no report
    reset_frontend_callbacks();
    // SETBLK reports once through GETBLK and once itself.
    std::vector<std::pair<int32_t, int32_t>> expected = {{92, 100}, {92, 100}, {84, 100}, {100, 100}};
    EXPECT_EQ(g_stsmem, expected);
}

// This kind is refused for pool blocks but is accepted for arrays on the process heap, as
// ALLOC_HEAP_ARRAY shows further down. A refusal must take neither words nor a handle.
TEST(MemoryPool, KindNineCannotBeABlock) {
    Pool p(100);
    BLOCK_HANDLE h = 0;
    int32_t count = 1;
    int32_t status = -1;
    SETBLK(BLKPATH, count, p.work(), p.st, h, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p.st.POOLFREE, 100);
}

// Blocks of different sizes are unequal even when the shorter one matches the start of the longer.
// Handle 0 is equal to nothing, itself included.
TEST(MemoryPool, CompbComparesSizesAndWords) {
    Pool p(100);
    BLOCK_HANDLE a = p.ints(6, 5);
    BLOCK_HANDLE b = p.ints(6, 5);
    BLOCK_HANDLE c = p.ints(8, 5);
    EXPECT_EQ(COMPB(p.work(), p.st, a, b), LTRUE);
    EXPECT_EQ(COMPB(p.work(), p.st, a, c), LFALSE);
    EXPECT_EQ(COMPB(p.work(), p.st, a, 0), LFALSE);
    EXPECT_EQ(COMPB(p.work(), p.st, 0, 0), LFALSE);
    // Changes the sixth and last word, so the comparison has to reach the very end of the block.
    block_addr(p.work(), p.st, b)[5] = -1;
    EXPECT_EQ(COMPB(p.work(), p.st, a, b), LFALSE);
}

// Ten characters round up to 16 bytes, so the 16 copied in fill the 4 words exactly. The copy is
// made by words whatever the kind of the source, and is therefore compared as words. Duplicating
// handle 0 succeeds and makes no block.
TEST(MemoryPool, DuplicateBlockMakesAnIntegerCopy) {
    Pool p(100);
    BLOCK_HANDLE a = 0;
    int32_t count = 10;
    int32_t status = -1;
    SETBLK(BLKCHAR, count, p.work(), p.st, a, status);
    std::memcpy(block_addr(p.work(), p.st, a), "ABCDEFGHIJKLMNOP", 16);
    BLOCK_HANDLE b = 0;
    DUPLICATE_BLOCK(p.work(), p.st, a, b, status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(p.st.BLKSIZE[b], 4);
    EXPECT_EQ(COMPB(p.work(), p.st, a, b), LTRUE);
    BLOCK_HANDLE none = 0;
    BLOCK_HANDLE untouched = 0;
    DUPLICATE_BLOCK(p.work(), p.st, none, untouched, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(untouched, 0);
}

// Only 4 words are free for a copy of 8. The allocation gives a block that is too small, with
// status 1, and DUPLICATE_BLOCK must release it again, or those 4 words would be lost to the
// caller, who gets handle 0.
TEST(MemoryPool, DuplicateBlockReleasesTheCopyWhenMemoryRunsOut) {
    Pool p(12);
    BLOCK_HANDLE a = p.ints(8);
    BLOCK_HANDLE b = 0;
    int32_t status = -1;
    DUPLICATE_BLOCK(p.work(), p.st, a, b, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(p.st.POOLFREE, 4);
    EXPECT_TRUE(TableIsSound(p.st));
}

TEST(MemoryPool, MovblkCopiesLargeAndOverlappingRanges) {
    Pool p(16);
    std::vector<WORKWORD> w(300000);
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<WORKWORD>(i + 1);
    // The arguments after the record are the target word, the source word and the number of words,
    // with both positions counted from 1. So word 1 lands in w[200000].
    MOVBLK(w.data(), p.st, 200001, 1, 100000);  // apart: parallel copy
    for (int32_t i = 0; i < 100000; ++i) ASSERT_EQ(w[200000 + i], i + 1);
    // The target lies 2 words below the source and the ranges overlap by 8. Copying from the front
    // reads each word before it is overwritten.
    MOVBLK(w.data(), p.st, 1, 3, 10);  // overlapping, downwards
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(w[i], i + 3);
    MOVBLK(w.data(), p.st, 50, 60, 0);  // nothing
    EXPECT_EQ(w[49], 50);
}

TEST(MemoryPool, MoveWordsUpCopiesFromTheEnd) {
    std::vector<WORKWORD> w = {1, 2, 3, 4, 5, 0, 0};
    // The target ends at word 7 and the source at word 5. Copying from the front would put 1 into
    // word 3 before word 3 had been read, and that 1 would then be repeated in word 5.
    MOVE_WORDS_UP(w.data(), 7, 5, 5);
    EXPECT_EQ(w, (std::vector<WORKWORD>{1, 2, 1, 2, 3, 4, 5}));
}

TEST(MemoryPool, GetblkaddrIsTheAddressOfTheFirstWord) {
    Pool p(100);
    p.ints(4);
    BLOCK_HANDLE h = p.ints(4);
    intptr_t address = 0;
    GETBLKADDR(p.work(), p.st, h, address);
    EXPECT_EQ(address, reinterpret_cast<intptr_t>(p.work() + p.st.BLKSTART[h] - 1));
}

// A long random mix of allocations, resizes and releases keeps every block's
// contents and the table sound, through relocations, slides and compactions.
TEST(MemoryPool, RandomTrafficKeepsContentsAndInvariants) {
    Pool p(4000, 200);
    // The seed is fixed and the C++ standard defines this generator's sequence, so a failing step
    // number can be reproduced.
    std::mt19937 rng(12345);
    // The case's own record of what each block should hold: words first, first + 1 and so on,
    // beginning at tag. Any word that a move puts in the wrong place breaks the sequence.
    struct Live {
        BLOCK_HANDLE h;
        int32_t tag;
        int32_t words;
    };
    std::vector<Live> live;
    int32_t next_tag = 1;
    for (int step = 0; step < 5000; ++step) {
        const int action = static_cast<int>(rng() % 3);
        if (action == 0 || live.empty()) {
            int32_t ints = 1 + static_cast<int32_t>(rng() % 200);
            BLOCK_HANDLE h = 0;
            int32_t status = 0;
            SETBLK(BLKINT, ints, p.work(), p.st, h, status);
            if (status == 0) {
                // No block grows beyond 300 words and tags are 1000 apart, so the values of two
                // blocks cannot overlap. A block that received another's data is bound to show up.
                const int32_t tag = next_tag++ * 1000;
                p.fill(h, tag);
                live.push_back({h, tag, p.st.BLKSIZE[h]});
            } else if (h > 0) {
                // With status 1 a smaller block was still handed out. It is given back, as it
                // would otherwise hold words and a descriptor that live knows nothing about.
                RLSBLK(p.st, h);
            }
        } else if (action == 1) {
            Live& b = live[rng() % live.size()];
            int32_t ints = 1 + static_cast<int32_t>(rng() % 300);
            int32_t status = 0;
            SETBLK(BLKINT, ints, p.work(), p.st, b.h, status);
            // A resize keeps its own descriptor, so running out of descriptors cannot be the
            // answer here. Status 1 is accepted: the block has grown by what was free.
            ASSERT_NE(status, 3);
            // Nothing was free and the block kept its size, so the recorded words still hold.
            if (status == 2) continue;
            b.words = std::min(b.words, p.st.BLKSIZE[b.h]);
            p.fill(b.h, b.tag);  // refill all words of the new size
            b.words = p.st.BLKSIZE[b.h];
        } else {
            const size_t k = rng() % live.size();
            RLSBLK(p.st, live[k].h);
            live.erase(live.begin() + static_cast<long>(k));
        }
        // All live blocks are checked after the step, not just the one acted on, because a slide
        // or a compaction moves its neighbours.
        for (const Live& b : live) ASSERT_TRUE(p.holds(b.h, b.tag, b.words)) << "step " << step;
        ASSERT_TRUE(TableIsSound(p.st)) << "step " << step;
    }
    // Shows that the traffic really led to compactions and moves; without them the checks above
    // would say nothing about that code.
    EXPECT_GT(p.st.NCOMPACTS, 0);
    EXPECT_GT(p.st.NBLKMOVES, 0);
}

// ---- MEM report ----

std::vector<std::string> report_lines(PRXTYPE& st) {
    // The capture has to exist before the report is written, since it collects what is printed
    // while it is alive.
    OutputCapture capture;
    MEMORY_REPORT(st);
    return capture.lines();
}

TEST(MemoryReport, RightAfterIntmem) {
    // The report counts memory in bytes, so 250000 words show as 1000000. The two handles in use
    // on an empty pool are the sentinels.
    Pool p(250000);
    const std::vector<std::string> expected = {
        "",
        "  Total generator memory               1000000",
        "  Peak generator memory usage                0",
        "  Current generator memory usage             0",
        "",
        "  Total handles                         100000",
        "  Peak handle usage                          2",
        "  Current handle usage                       2",
        "",
        "  Total bytes moved                          0",
        "  Total blocks moved                         0",
        "  Total heap compacts                        0",
        "",
        "  Fragmentation ratio                    0.000",
        "",
    };
    EXPECT_EQ(report_lines(p.st), expected);
}

// Three blocks of 8 words make the peak 24 words or 96 bytes, and the one that is left makes 32.
// Handles include the two sentinels, so the peak is 5 and the end value 3. Compaction slid two
// blocks of 8 words, which is 64 bytes.
TEST(MemoryReport, AfterTraffic) {
    Pool p(100, 50);
    BLOCK_HANDLE a = p.ints(8);
    p.ints(8);
    BLOCK_HANDLE c = p.ints(8);
    RLSBLK(p.st, a);
    CMPACT(p.work(), p.st);
    RLSBLK(p.st, c);
    const std::vector<std::string> lines = report_lines(p.st);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], "  Total generator memory                   400");
    EXPECT_EQ(lines[2], "  Peak generator memory usage               96");
    EXPECT_EQ(lines[3], "  Current generator memory usage            32");
    EXPECT_EQ(lines[5], "  Total handles                             50");
    EXPECT_EQ(lines[6], "  Peak handle usage                          5");
    EXPECT_EQ(lines[7], "  Current handle usage                       3");
    EXPECT_EQ(lines[9], "  Total bytes moved                         64");
    EXPECT_EQ(lines[10], "  Total blocks moved                         2");
    EXPECT_EQ(lines[11], "  Total heap compacts                        1");
    EXPECT_EQ(lines[13], "  Fragmentation ratio                    0.000");
}

// The ratio is the free words below the last block divided by all free words. The pool was full,
// so the 4 released words are the only free ones: 4 / 4 is 1.
TEST(MemoryReport, AHoleBelowTheLastBlockIsAllFragmentation) {
    Pool p(12);
    p.ints(4);
    BLOCK_HANDLE b = p.ints(4);
    p.ints(4);
    RLSBLK(p.st, b);
    const std::vector<std::string> lines = report_lines(p.st);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[13], "  Fragmentation ratio                    1.000");
}

TEST(MemoryReport, HalfTheFreeWordsInAHole) {
    Pool p(16);
    p.ints(4);
    BLOCK_HANDLE b = p.ints(4);
    p.ints(4);  // 4 free words at the end, then a hole of 4 below the last block
    RLSBLK(p.st, b);
    EXPECT_EQ(report_lines(p.st)[13], "  Fragmentation ratio                    0.500");
}

// ---- capacities and process-heap arrays ----

struct CapacityCase {
    // need is the number of entries wanted beyond capacity, not the new total. grown is the
    // capacity after the call, and covers says whether it holds capacity plus need.
    int32_t capacity;
    int32_t need;
    int32_t grown;
    int32_t covers;
};

void PrintTo(const CapacityCase& c, std::ostream* os) {
    *os << "from_" << c.capacity << "_for_" << c.need << "_more" << (c.covers == LTRUE ? "" : "_falls_short");
}

class GrowCapacity : public ::testing::TestWithParam<CapacityCase> {};

// Small capacities become twice the sum: 100 and 28 give 256. From a sum of 134217727 on, a fixed
// step of 134217727 is added instead, so 134217700 with 27 gives 268435427, less than the
// 268435452 reached with 26. Near the top the result is held at INTBIG, and the answer is LFALSE
// only when even that falls short.
TEST_P(GrowCapacity, NextCapacity) {
    const CapacityCase c = GetParam();
    int32_t capacity = c.capacity;
    EXPECT_EQ(GROW_CAPACITY(capacity, c.need), c.covers);
    EXPECT_EQ(capacity, c.grown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrowCapacity,
    ::testing::Values(CapacityCase{0, 10, 20, LTRUE}, CapacityCase{100, 28, 256, LTRUE},
                      CapacityCase{134217700, 26, 268435452, LTRUE},
                      CapacityCase{134217700, 27, 268435427, LTRUE},
                      CapacityCase{134217700, 100, 268435427, LTRUE},
                      CapacityCase{2100000000, 100000000, INTBIG, LFALSE},
                      CapacityCase{2000000000, 100, 2134217727, LTRUE},
                      CapacityCase{2100000000, 100, INTBIG, LTRUE}),
    ::testing::PrintToStringParamName());

TEST(MemoryCapacity, DoubleCapped) {
    int32_t c = 1000;
    DOUBLE_CAPPED(c);
    EXPECT_EQ(c, 2000);
    c = INTBIG / 2;
    DOUBLE_CAPPED(c);
    EXPECT_EQ(c, INTBIG);  // exactly doubled
    // INTBIG is even, so its half doubles to it exactly. One more than the half would go beyond it
    // and is capped instead.
    c = INTBIG / 2 + 1;
    DOUBLE_CAPPED(c);
    EXPECT_EQ(c, INTBIG);
}

// The count is rounded up and returned: 1 becomes 32, and 33 becomes 64. A nonzero address is
// resized with its contents kept, so the last element of the old array must still be 2.5. Freeing
// sets the address to 0, which makes a second call harmless.
TEST(MemoryHeapArrays, AllocateGrowAndFree) {
    intptr_t ptr = 0;
    int32_t count = 1;
    int32_t failed = -1;
    ALLOC_HEAP_ARRAY(BLKREAL8, count, ptr, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(count, 32);
    ASSERT_NE(ptr, 0);
    reinterpret_cast<double*>(ptr)[31] = 2.5;
    count = 33;
    ALLOC_HEAP_ARRAY(BLKREAL8, count, ptr, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(count, 64);
    EXPECT_EQ(reinterpret_cast<double*>(ptr)[31], 2.5);
    FREE_HEAP_ARRAY(ptr);
    EXPECT_EQ(ptr, 0);
    FREE_HEAP_ARRAY(ptr);  // nothing to free
    EXPECT_EQ(ptr, 0);
    count = 0;
    ALLOC_HEAP_ARRAY(BLKPATH, count, ptr, failed);  // 8 bytes at least
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(ptr, 0);
    FREE_HEAP_ARRAY(ptr);
}

// ---- fatal stops ----

int text_to_stderr(const char* text, int newline, int) {
    std::fputs(text, stderr);
    if (newline) std::fputc('\n', stderr);
    return 1;
}

// A death test compares what the child writes to stderr, so the text output has to be sent there.
// The cases call this inside the tested statement, which runs in the child, and the callbacks of
// the parent stay as they were.
void install_stderr_output() {
    FrontEndCallbacks t{};
    t.TEXTOUTF = text_to_stderr;
    set_frontend_callbacks(t);
}

TEST(MemoryFatalStopDeathTest, ResizingAHandleThatNamesNoBlockEndsTheRun) {
    // In this style the child starts the test program anew and runs the case from the top, so the
    // pool is built again before the statement is reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Pool p(100);
    EXPECT_EXIT(
        {
            install_stderr_output();
            BLOCK_HANDLE h = 7;
            int32_t count = 4;
            int32_t status = 0;
            SETBLK(BLKINT, count, p.work(), p.st, h, status);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "^SETBLK\n$");
}

TEST(MemoryFatalStopDeathTest, ReleasingAHandleThatNamesNoBlockEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Pool p(100);
    BLOCK_HANDLE h = p.ints(4);
    // RLSBLK sets h to 0, and releasing 0 is silently ignored. Only a copy taken before the
    // release still names the descriptor that is no longer live and so reaches the fatal stop.
    BLOCK_HANDLE stale = h;
    RLSBLK(p.st, h);
    EXPECT_EXIT(
        {
            install_stderr_output();
            RLSBLK(p.st, stale);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "^RLSBLK\n$");
}

// Arrays that grow past the huge-page threshold and shrink below it again keep
// their values, and each buffer goes back the way it came (heap or mapping).
TEST(HugePageArrays, KeepValuesAcrossTheThreshold) {
    using Array = std::vector<int32_t, hugepages::Allocator<int32_t>>;
    // Three times the threshold plus an odd remainder, so the array ends well above it and not on
    // a round size. Growing by push_back passes through both kinds of buffer on the way.
    const size_t large = hugepages::kMinBytes / sizeof(int32_t) * 3 + 7;
    Array a;
    for (size_t i = 0; i < large; ++i) a.push_back(static_cast<int32_t>(i * 7));
    Array b(a.begin(), a.begin() + 1000);
    // After the swap b holds the large array and a the 1000 values. Shrinking b below the
    // threshold must leave the same 1000 values, so the two compare equal again.
    b.swap(a);
    ASSERT_EQ(b.size(), large);
    EXPECT_EQ(b[large - 1], static_cast<int32_t>((large - 1) * 7));
    b.resize(1000);
    b.shrink_to_fit();
    EXPECT_EQ(a, b);
    Array c(large, -1);  // a fresh mapping is cleared by the system: values must still be set
    EXPECT_EQ(c.front(), -1);
    EXPECT_EQ(c.back(), -1);
    hugepages::advise(c.data() + 3, 12345);  // unaligned ranges are fine
}

// Resident bytes of this process.
size_t resident_bytes() {
    // The second number in statm is the count of resident pages, turned into bytes by the page
    // size. The result is 0 if the numbers cannot be read.
    size_t pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The flags of the mapping that holds address as /proc/self/smaps lists them
// ("hg": marked for huge pages); empty when no mapping holds it.
std::string mapping_flags(const void* address) {
    const auto at = reinterpret_cast<unsigned long long>(address);
    std::string flags;
    if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
        char line[4096];
        // A mapping starts with a line holding its address range, followed by its details. inside
        // remembers whether the last range held the address, so the VmFlags line that is taken
        // belongs to the right mapping. The end address is not part of the range.
        bool inside = false;
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long begin = 0, end = 0;
            if (std::sscanf(line, "%llx-%llx ", &begin, &end) == 2) {
                inside = begin <= at && at < end;
            } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
                flags = line;
                break;
            }
        }
        std::fclose(f);
    }
    return flags;
}

// The blank before hg makes it match a whole flag, and not the end and start of two neighbouring
// ones.
bool marked_for_huge_pages(const void* address) { return mapping_flags(address).find(" hg") != std::string::npos; }

// Whether this system has transparent huge pages to mark memory for.
bool system_has_huge_pages() { return access("/sys/kernel/mm/transparent_hugepage/enabled", R_OK) == 0; }

// The work array's first bytes stay in small pages, the rest is marked: a
// short run writes only at the start and takes no 2 MB page it would have to
// clear in full.
TEST(HugePageArrays, MappingStartStaysInSmallPages) {
#ifdef HUGEPAGES_FROM_HEAP
    GTEST_SKIP() << "buffers come from the sanitizer's heap";
#endif
    const size_t bytes = hugepages::kSmallStartBytes + 3 * hugepages::kHugePageBytes;
    char* p = static_cast<char*>(hugepages::map(bytes, hugepages::kSmallStartBytes));
    ASSERT_NE(p, nullptr);
    // The flags are read before the mapping is removed, because afterwards no range in smaps holds
    // these addresses.
    const bool start_marked = marked_for_huge_pages(p);
    const bool end_marked = marked_for_huge_pages(p + bytes - 1);
    hugepages::unmap(p, bytes);
    EXPECT_FALSE(start_marked);
    // Without huge pages in the system there is no mark to find, so only the start is checked
    // there.
    if (system_has_huge_pages()) {
        EXPECT_TRUE(end_marked);
    }
}

// The same for the program's heap: its start stays in small pages, the room
// above it is marked. In a child process, as below.
TEST(HugePageHeap, StartStaysInSmallPages) {
    // The child must start from a fresh heap and no other threads: a forked
    // copy of a process that ran earlier tests has neither.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef HUGEPAGES_FROM_HEAP
    GTEST_SKIP() << "the sanitizer's heap is left alone";
#endif
    // The child reports through its exit status, as its own checks would not reach the parent.
    // _Exit ends it at once, without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            hugepages::mark_heap();
            const char* start = hugepages::heap_start();
            const bool small = start != nullptr && !marked_for_huge_pages(start);
            const bool marked = !system_has_huge_pages() || marked_for_huge_pages(start + hugepages::kSmallStartBytes);
            std::_Exit(small && marked ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A marked heap keeps its address space (and so its mark) through a trim,
// and the trim still gives the pages of freed blocks back. In a child
// process: the marks change the C library's settings for the process.
TEST(HugePageHeap, TrimGivesPagesBackAndKeepsTheHeap) {
    EXPECT_EXIT(
        {
            hugepages::mark_heap();
            std::vector<char*> blocks;
            for (int k = 0; k < 64; ++k) {
                blocks.push_back(static_cast<char*>(std::malloc(size_t{1} << 20)));
                // Memory counts as resident only once it has been written, so each block is
                // filled. Of the 64 MB written, the trim must give back more than 48. The heap's
                // end must not move, and the 32 MB asked for afterwards must read as zero although
                // these pages held 0x5a.
                std::memset(blocks.back(), 0x5a, size_t{1} << 20);
            }
            const size_t written = resident_bytes();
            for (char* b : blocks) std::free(b);
            char* const end = static_cast<char*>(sbrk(0));
            hugepages::trim_heap();
            const size_t trimmed = resident_bytes();
            char* const again = static_cast<char*>(std::calloc(size_t{32} << 20, 1));
            const bool cleared = again != nullptr && again[0] == 0 && again[(size_t{32} << 20) - 1] == 0;
            const bool kept = static_cast<char*>(sbrk(0)) == end;
            std::_Exit(cleared && kept && written > trimmed + (size_t{48} << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// While an integer search runs, a zeroed block as large as those of CBC's
// cut generators is a fresh mapping outside the marked heap (from the heap's
// top it would be cleared in full at every call), and afterwards the heap is
// marked again with its room for generation. The exit status of a child
// process, as above: 0 when all holds.
int large_zeroed_blocks_while_searching() {
    hugepages::mark_heap();
    if (!hugepages::heap_marked()) return 0;  // no huge-page advice in this build
    constexpr size_t kBlock = size_t{80} << 20;
    // The heap is the range from its recorded start up to the current program break, so a block
    // outside it came from a mapping of its own.
    auto in_heap = [](const char* p) { return p >= hugepages::heap_start() && p < sbrk(0); };
    char* before = static_cast<char*>(std::calloc(kBlock, 1));
    // This must be true for the case to count: it shows that without the scope such a block does
    // come from the heap, so the later difference is due to the scope.
    const bool from_top = in_heap(before);  // why the search needs the scope
    std::free(before);
    bool fresh = false;
    bool cleared = false;
    {
        // The changed settings last as long as this object. The block is freed while it is alive,
        // and the heap is looked at only after it is gone, since its end is what brings the mark
        // and the room back.
        const hugepages::SmallHeapTopWhileSearching searching(true);
        char* block = static_cast<char*>(std::calloc(kBlock, 1));
        fresh = block != nullptr && !in_heap(block);
        cleared = block != nullptr && block[0] == 0 && block[kBlock - 1] == 0;
        std::free(block);
    }
    // keepcost is the free room at the top of the heap. Half of the usual room is enough, as other
    // allocations may have taken some of it.
    const bool marked_again = hugepages::heap_marked() && mallinfo2().keepcost >= hugepages::kHeapRoomBytes / 2;
    return from_top && fresh && cleared && marked_again ? 0 : 1;
}

TEST(HugePageHeap, LargeZeroedBlocksAreFreshMappingsWhileSearching) {
    // The child must start from a fresh heap and no other threads: a forked
    // copy of a process that ran earlier tests has neither.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(large_zeroed_blocks_while_searching()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Released free pages come back cleared; every live block, including the
// words that share a huge page with a free stretch, keeps its contents.
TEST(MemoryPool, ReleaseFreePagesKeepsLiveBlocks) {
    constexpr int32_t kPageWords = static_cast<int32_t>(hugepages::kHugePageBytes / sizeof(WORKWORD));
    // The blocks use six huge pages and about a thousand words, so they fit in eight. The sizes
    // 1001 and kPageWords + 11 keep the block limits off page limits, which makes live and free
    // words share pages.
    Pool p(8 * kPageWords);
    const BLOCK_HANDLE first = p.ints(1001, 1);
    BLOCK_HANDLE gap = p.ints(3 * kPageWords, 7);
    const BLOCK_HANDLE middle = p.ints(kPageWords + 11, 100);
    BLOCK_HANDLE end = p.ints(2 * kPageWords, 9);
    RLSBLK(p.st, gap);
    RLSBLK(p.st, end);
    // The start of the freed stretch is worked out from the block below it, because the release
    // has already set gap to 0.
    const int32_t gap_start = p.st.BLKSTART[first] + p.st.BLKSIZE[first];
    RELEASE_FREE_PAGES(p.work(), p.st);
    EXPECT_TRUE(p.holds(first, 1, 1001));
    EXPECT_TRUE(p.holds(middle, 100, kPageWords + 11));
    // The whole huge pages inside the freed stretch read as zero now (where the
    // pool's storage allows releasing them), never as some other block's words.
    const WORKWORD* w = p.work() + (gap_start - 1);
    // Pages only partly in the stretch are kept, so a word there may still hold its old value 7 +
    // i. A word is wrong only if it is neither that nor 0.
    for (int32_t i = 0; i < 3 * kPageWords; ++i)
        if (w[i] != 0 && w[i] != 7 + i) FAIL() << "word " << i << " of the freed stretch is " << w[i];
    EXPECT_TRUE(TableIsSound(p.st));
}

// Resizing address 0 allocates, and 0 is the status for success. Unlike FREE_HEAP_ARRAY, CMEM_FREE
// does not clear the address, so the caller has to clear it or stop using it.
TEST(HeapArrays, AllocateGrowKeepAndFree) {
    intptr_t array = 0;
    ASSERT_EQ(CMEM_REALLOC(array, 16), 0);
    ASSERT_NE(array, 0);
    std::memcpy(reinterpret_cast<void*>(array), "0123456789abcde", 16);
    ASSERT_EQ(CMEM_REALLOC(array, 1 << 20), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(array), "0123456789abcde");
    intptr_t kept = array;
    CMEM_FREE(array);
    EXPECT_EQ(array, kept);  // the address word is left as it was
}

TEST(HeapArrays, FailedResizeKeepsTheArray) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer stops an impossible allocation instead of failing it";
#endif
    intptr_t array = 0;
    ASSERT_EQ(CMEM_REALLOC(array, 8), 0);
    std::memcpy(reinterpret_cast<void*>(array), "keepme!", 8);
    const intptr_t before = array;
    // No system can supply this many bytes, so the call returns 1. The old array must stay valid
    // at its old address, because the caller still has to use and free it.
    EXPECT_EQ(CMEM_REALLOC(array, std::numeric_limits<int64_t>::max() / 2), 1);
    EXPECT_EQ(array, before);
    EXPECT_STREQ(reinterpret_cast<const char*>(array), "keepme!");
    CMEM_FREE(array);
}
