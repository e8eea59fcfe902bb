/*
 * Checks the engine's run clock, interrupt polling, include-file table, model text snapshot and
 * several small helpers. Nearly every test builds its own zeroed PRXTYPE record, calls the engine
 * on it and then inspects the record's fields directly. The interrupt tests also go through
 * process-wide front-end callbacks and file-level variables, which are reset around each test. The
 * snapshot tests need a work heap that is set up before any block is allocated. Slots, text
 * positions and sort indices count from 1, and 0 stands for none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/executor/dates.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"

namespace {

// Clearing the raw bytes works only while PRXTYPE is a plain data record; a member with a
// constructor, such as std::string, would be destroyed by it. BASEYR is the one field that starts
// out nonzero.
std::unique_ptr<PRXTYPE> blank_record() {
    auto st = std::make_unique<PRXTYPE>();
    std::memset(st.get(), 0, sizeof(PRXTYPE));
    st->BASEYR = 1900;
    return st;
}

// ---- run clock ----

TEST(ClockRun, ResetStartStopAndResume) {
    auto st = blank_record();
    CLOCK_RESET(*st);
    EXPECT_EQ(st->CLKSTART, 0.0);
    EXPECT_EQ(st->CLKSTOP, 0.0);
    EXPECT_EQ(st->CLKELAPSED, 0.0);
    EXPECT_EQ(CLOCKGETRUNTIME(*st), 0.0);

    CLOCK_START(*st);
    // 3.5e9 seconds are about 110.9 years, which counted from 1900 ends late in 2010.
    EXPECT_GT(st->CLKSTART, 3.5e9);  // seconds since 1900: well past 2010
    // -1 in both fields marks a running clock, in contrast to the zeros after a reset. The run
    // time must then be computed from the current time.
    EXPECT_EQ(st->CLKSTOP, -1.0);
    EXPECT_EQ(st->CLKELAPSED, -1.0);
    double t0 = CLOCKGETRUNTIME(*st);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double t1 = CLOCKGETRUNTIME(*st);
    EXPECT_GE(t0, 0.0);
    // The bound lies below the 30 ms sleep to leave room for coarse timers.
    EXPECT_GT(t1, t0 + 0.02);  // grows while running

    CLOCK_STOP(*st);
    double stopped = CLOCKGETRUNTIME(*st);
    EXPECT_EQ(stopped, st->CLKELAPSED);
    EXPECT_DOUBLE_EQ(st->CLKELAPSED, st->CLKSTOP - st->CLKSTART);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(CLOCKGETRUNTIME(*st), stopped);  // fixed after the stop
    double stop_time = st->CLKSTOP;
    CLOCK_STOP(*st);  // a second stop changes nothing
    EXPECT_EQ(st->CLKSTOP, stop_time);
    EXPECT_EQ(CLOCKGETRUNTIME(*st), stopped);

    // Only the stop is undone. CLKSTART is unchanged, so the time spent stopped counts as run time
    // from now on, and the result exceeds the earlier one at once.
    CLOCK_CLEAR_STOP(*st);  // runs again from the old start
    EXPECT_EQ(st->CLKSTOP, -1.0);
    EXPECT_GT(CLOCKGETRUNTIME(*st), stopped);
}

TEST(ClockRun, TimeOfDayAndToday) {
    int32_t h = -1;
    CLOCK_HUNDREDTHS(h);
    EXPECT_GE(h, 0);
    // A day has 24 * 3600 * 100 = 8640000 hundredths, so the largest valid value is one less.
    EXPECT_LT(h, 8640000);
    double s = -1;
    CLOCK_SECONDS(s);
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 86400.0);

    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    int32_t want = 0, weekday = 0;
    // struct tm counts months from 0 and years from 1900, hence the two corrections. The expected
    // day is taken before TODAY runs, so midnight in between can only make day larger, by 1.
    DAY_NUMBER(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, want, weekday);
    int32_t day = 0;
    TODAY(day);
    EXPECT_GE(day, 80000);  // after 2021
    EXPECT_LE(day - want, 1);  // the same day unless midnight passed in between
    EXPECT_GE(day - want, 0);
}

// ---- interrupt poll ----

int g_interrupt_calls = 0;
// The callback is a plain function without access to the fixture, so its answer and what it saw
// are kept in file-level variables.
int g_interrupt_answer = 0;
intptr_t g_interrupt_link = 0;
int answer_interrupt(intptr_t link, int* flag) {
    ++g_interrupt_calls;
    g_interrupt_link = link;
    *flag = g_interrupt_answer;
    return 1;
}

class ClockInterrupt : public ::testing::Test {
protected:
    void SetUp() override {
        st = blank_record();
        // An arbitrary recognizable number, used to check that the poll hands this field on to the
        // callback.
        st->APILINK = 4711;
        g_interrupt_calls = 0;
        g_interrupt_answer = 0;
        g_interrupt_link = 0;
        FrontEndCallbacks t{};
        t.USERINTERRUPT = answer_interrupt;
        set_frontend_callbacks(t);
    }
    // The callbacks apply to the whole process; without the reset, later tests would still poll
    // answer_interrupt.
    void TearDown() override { reset_frontend_callbacks(); }
    std::unique_ptr<PRXTYPE> st;
};

TEST_F(ClockInterrupt, PendingStatusIsReturnedWithoutAsking) {
    st->INTERRUPT_STATUS = 3;
    EXPECT_EQ(CHECK_INTERRUPT(*st), 3);
    EXPECT_EQ(g_interrupt_calls, 0);
}

TEST_F(ClockInterrupt, AsksTheFrontEndWithTheApiLink) {
    EXPECT_EQ(CHECK_INTERRUPT(*st), 0);
    EXPECT_EQ(g_interrupt_calls, 1);
    EXPECT_EQ(g_interrupt_link, 4711);
    g_interrupt_answer = 4;
    EXPECT_EQ(CHECK_INTERRUPT(*st), 4);
    EXPECT_EQ(st->INTERRUPT_STATUS, 4);  // stays set until its owner clears it
    g_interrupt_answer = 0;
    // The answer is 0 again, but the stored 4 is returned without asking, which is why the call
    // count below stays at 2 after three polls.
    EXPECT_EQ(CHECK_INTERRUPT(*st), 4);
    EXPECT_EQ(g_interrupt_calls, 2);
}

TEST_F(ClockInterrupt, TimeLimitGivesTwo) {
    CLOCK_START(*st);
    // Moving the start back simulates a long run without waiting. About 100 seconds have then
    // passed: a limit of 1000 is not reached, a limit of 50 is.
    st->CLKSTART -= 100.0;  // the run started 100 seconds ago
    st->TIMLIM = 0;         // no limit
    EXPECT_EQ(CHECK_INTERRUPT(*st), 0);
    st->TIMLIM = 1000;
    EXPECT_EQ(CHECK_INTERRUPT(*st), 0);
    // The exceeded limit has to come last, because the status it sets stays pending and would
    // answer each later poll.
    st->TIMLIM = 50;
    EXPECT_EQ(CHECK_INTERRUPT(*st), 2);
    EXPECT_EQ(st->INTERRUPT_STATUS, 2);
}

// ---- include-file table ----

int32_t free_slot_count(const PRXTYPE& st) {
    // Walks the free list from its head and returns its length, or -1 if it is damaged. A repeated
    // slot means a loop, which would otherwise never end. The range check comes before the loop
    // step reads INCNEXT[s], so a bad slot number is not used as an index.
    std::set<int32_t> seen;
    for (int32_t s = st.INCFREE; s > 0; s = st.INCNEXT[s]) {
        if (!seen.insert(s).second || s > INCLUDE_SLOTS) return -1;  // a loop or a bad slot
    }
    return static_cast<int32_t>(seen.size());
}

// Takes a slot from the free list and pushes it on the stack of open files,
// as the include reader does.
int32_t push_slot(PRXTYPE& st, UNIT stream) {
    // Needs a nonempty free list. INCNEXT links both the free list and the stack, so the next free
    // slot must be read before the link is overwritten. Three pushes on a fresh table take slots
    // 1, 2 and 3: the stack then reads 3, 2, 1 from the top and the free list starts at 4.
    int32_t s = st.INCFREE;
    st.INCFREE = st.INCNEXT[s];
    if (st.INCFREE > 0) st.INCPREV[st.INCFREE] = 0;
    st.INCNEXT[s] = st.INCCUR;
    st.INCPREV[s] = 0;
    if (st.INCCUR > 0) st.INCPREV[st.INCCUR] = s;
    st.INCCUR = s;
    st.INCSTREAM[s] = stream;
    return s;
}

class ClockIncludeTable : public ::testing::Test {
protected:
    void SetUp() override {
        st = blank_record();
        INIT_INCLUDE_TABLE(*st);
    }
    UNIT open_temp(int i) {
        // The number keeps the file names apart, so several files can be open at once.
        std::string path = ::testing::TempDir() + "include" + std::to_string(i) + ".txt";
        UNIT u = FILE_OPEN(path.c_str(), "wt");
        EXPECT_NE(u, 0);
        return u;
    }
    std::unique_ptr<PRXTYPE> st;
};

TEST_F(ClockIncludeTable, InitEmptiesTheTable) {
    EXPECT_EQ(st->INCMAX, 256);
    EXPECT_EQ(st->INCMODE, 1);
    EXPECT_EQ(st->INCCUR, 0);
    EXPECT_EQ(st->INCFREE, 1);
    EXPECT_EQ(st->INCNEXT[1], 2);
    EXPECT_EQ(st->INCPREV[1], 0);
    // The fresh free list runs from 1 to 256 in order, with 0 closing it at both ends.
    EXPECT_EQ(st->INCNEXT[256], 0);
    EXPECT_EQ(st->INCPREV[256], 255);
    EXPECT_EQ(st->CURLINE, 1);
    EXPECT_EQ(free_slot_count(*st), 256);
}

TEST_F(ClockIncludeTable, CloseToLevelZeroClosesAllThree) {
    for (int i = 1; i <= 3; ++i) push_slot(*st, open_temp(i));
    EXPECT_EQ(free_slot_count(*st), 253);
    // Any nonzero value will do; it makes the reset to 0 visible.
    st->INCFLAG = 7;
    CLOSE_INCLUDE_LEVELS(*st, 0);
    EXPECT_EQ(st->INCCUR, 0);
    EXPECT_EQ(st->INCLAST, 0);
    EXPECT_EQ(st->INCFLAG, 0);
    EXPECT_EQ(free_slot_count(*st), 256);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(st->INCSTREAM[s], 0);
}

TEST_F(ClockIncludeTable, CloseToAnInnerLevelKeepsTheOuterFiles) {
    int32_t outer = push_slot(*st, open_temp(1));
    push_slot(*st, open_temp(2));
    push_slot(*st, open_temp(3));
    // The level is given as a slot number, not as a depth. Slots 3 and 2 are closed and go back to
    // the free list, leaving 256 - 1 = 255 free.
    CLOSE_INCLUDE_LEVELS(*st, outer);
    EXPECT_EQ(st->INCCUR, outer);
    EXPECT_EQ(st->INCLAST, outer);
    EXPECT_NE(st->INCSTREAM[outer], 0);
    EXPECT_EQ(free_slot_count(*st), 255);
    CLOSE_INCLUDE_LEVELS(*st, 0);
    EXPECT_EQ(free_slot_count(*st), 256);
}

TEST_F(ClockIncludeTable, ALevelNotOnTheStackStopsAtTheBottom) {
    push_slot(*st, open_temp(1));
    push_slot(*st, open_temp(2));
    // 0 ends the links, so code that updates a neighbour without testing for 0 would write here.
    // The two odd values would reveal it.
    st->INCNEXT[0] = 12345;  // slot 0 is no slot: it must stay untouched
    st->INCPREV[0] = 54321;
    // Slot 99 is not among the open files, so the search for it closes both of them and has to end
    // at the bottom of the stack.
    CLOSE_INCLUDE_LEVELS(*st, 99);
    EXPECT_EQ(st->INCCUR, 0);
    EXPECT_EQ(st->INCLAST, 0);
    EXPECT_EQ(free_slot_count(*st), 256);
    EXPECT_EQ(st->INCNEXT[0], 12345);
    EXPECT_EQ(st->INCPREV[0], 54321);
}

// ---- model text snapshot ----

class ClockSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        st = blank_record();
        st->MAXBLKS = 100;
        // 16384 words times 4 give a heap size of 65536. The size is entered in the record before
        // INTMEM sets up the heap.
        work.assign(1 << 14, 0);
        PRAXHEAPSZ(*st, static_cast<int64_t>(work.size()) * 4);
        INTMEM(work.data(), *st);
    }
    // Stores model text lines as the model text store keeps them.
    void set_model(const std::vector<std::string>& lines) {
        // The lines are joined without separators, so only the start table tells where one ends.
        // It has one more entry than there are lines, pointing just past the text: for {"abc"} the
        // starts are 1 and 4.
        std::string all;
        std::vector<int32_t> starts;
        for (const auto& l : lines) {
            starts.push_back(static_cast<int32_t>(all.size()) + 1);
            all += l;
        }
        starts.push_back(static_cast<int32_t>(all.size()) + 1);
        int32_t status = 0;
        // An empty model still gets a text block of one character. Its start table holds the
        // single entry 1, which makes the text length 0.
        int32_t nchars = all.empty() ? 1 : static_cast<int32_t>(all.size());
        SETBLK(BLKCHAR, nchars, work.data(), *st, st->MODTEXTH, status);
        ASSERT_EQ(status, 0);
        int32_t nstarts = static_cast<int32_t>(starts.size());
        SETBLK(BLKINT, nstarts, work.data(), *st, st->MODLINEH, status);
        ASSERT_EQ(status, 0);
        for (size_t i = 0; i < all.size(); ++i)
            PUT_CHAR_ELEMENT(block_addr(work.data(), *st, st->MODTEXTH), static_cast<int32_t>(i + 1), all[i]);
        for (size_t i = 0; i < starts.size(); ++i)
            PUT_INT_ELEMENT(block_addr(work.data(), *st, st->MODLINEH), static_cast<int32_t>(i + 1), starts[i]);
        st->MODLINES = static_cast<int32_t>(lines.size());
    }
    std::unique_ptr<PRXTYPE> st;
    std::vector<WORKWORD> work;
};

TEST_F(ClockSnapshot, UnchangedTextCompareEqualAChangedOneDoesNot) {
    set_model({"MAX = 2*X + 3*Y;", "X + Y <= 4;"});
    BLOCK_HANDLE copy = 0;
    int32_t length = -1;
    COPY_STRING_BLOCK(work.data(), *st, copy, length);
    ASSERT_NE(copy, 0);
    // The two lines have 16 and 11 characters, and no line separator is counted.
    EXPECT_EQ(length, 27);
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, copy, length), LTRUE);
    // Position 5 is the equals sign, so the length stays the same and only the content differs.
    PUT_CHAR_ELEMENT(block_addr(work.data(), *st, st->MODTEXTH), 5, '3');
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, copy, length), LFALSE);
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, 0, length), LFALSE);
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, copy, 0), LFALSE);
    // A longer text is a different text.
    set_model({"MAX = 2*X + 3*Y;", "X + Y <= 4;", "END"});
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, copy, length), LFALSE);
}

TEST_F(ClockSnapshot, EmptyModelGivesNoCopy) {
    set_model({});
    BLOCK_HANDLE copy = 0;
    int32_t length = -1;
    COPY_STRING_BLOCK(work.data(), *st, copy, length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(copy, 0);
    // Without a copy the comparison is false even though the model is still empty, so a caller
    // sees it as changed.
    EXPECT_EQ(COMPARE_BLOCK_TEXTS(work.data(), *st, copy, length), LFALSE);
}

TEST_F(ClockSnapshot, NoLineIndexReleasesAnOldCopy) {
    set_model({"abc"});
    BLOCK_HANDLE copy = 0;
    int32_t length = 0;
    COPY_STRING_BLOCK(work.data(), *st, copy, length);
    ASSERT_NE(copy, 0);
    // The second copy call starts with a live handle and no line index. It must clear both handle
    // and length, or the caller would keep an outdated snapshot.
    RLSBLK(*st, st->MODLINEH);
    COPY_STRING_BLOCK(work.data(), *st, copy, length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(copy, 0);
}

// ---- small utilities ----

TEST(ClockUtilities, NumberedName) {
    auto st = blank_record();
    char result[80];
    // The width covers the whole name: 8 less one letter leaves seven digits for 12. The last case
    // below shows that the sign of -7 is dropped.
    NUMBERED_NAME(*st, "X", 8, 12, result);
    EXPECT_STREQ(result, "X0000012");
    NUMBERED_NAME(*st, "ROW", 4, 12345, result);  // wider than the width: no zeros
    EXPECT_STREQ(result, "ROW12345");
    NUMBERED_NAME(*st, "", 3, 0, result);
    EXPECT_STREQ(result, "000");
    NUMBERED_NAME(*st, "R", 6, -7, result);
    EXPECT_STREQ(result, "R00007");
}

TEST(ClockUtilities, NextNonblank) {
    const char text[] = "ab   c   ";
    int32_t pos = 2;
    char ch = 0;
    // Positions count from 1 and the search begins behind pos: from 2, the letter b, it finds c at
    // 6. If only blanks follow, pos ends at 10, one past the last character, and a start beyond
    // that is brought back to 10.
    NEXT_NONBLANK(text, 9, pos, 9, ch);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(pos, 6);
    NEXT_NONBLANK(text, 9, pos, 9, ch);  // an all-blank rest
    EXPECT_EQ(ch, ' ');
    EXPECT_EQ(pos, 10);
    pos = 12;  // already past the end
    NEXT_NONBLANK(text, 9, pos, 9, ch);
    EXPECT_EQ(ch, ' ');
    EXPECT_EQ(pos, 10);
}

TEST(ClockUtilities, AppendText) {
    char buffer[32] = "ABC";
    // The result is the new text length, 3 + 2, and not the number of characters added.
    EXPECT_EQ(APPEND_TEXT(buffer, 32, "de", 2), 5);
    EXPECT_STREQ(buffer, "ABCde");
    EXPECT_EQ(APPEND_TEXT(buffer, 32, "", 0), 5);
}

TEST(ClockUtilities, InlineRealRoundTripLowHalfFirst) {
    auto st = blank_record();
    int32_t words[2] = {0, 0};
    PUT_INLINE_REAL(*st, 1.0, words);
    // As a 64-bit pattern 1.0 is 0x3ff0000000000000, so its low half is 0 and all set bits are in
    // the second word.
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0x3ff00000);
    double v = 0;
    PUT_INLINE_REAL(*st, -123.456e-7, words);
    GET_INLINE_REAL(*st, words, v);
    EXPECT_EQ(v, -123.456e-7);
}

TEST(ClockUtilities, HeapSortsByAscendingKey) {
    const double key[] = {5.0, 1.0, 4.0, 1.5, 9.0, -2.0, 4.0};
    int32_t index[] = {1, 2, 3, 4, 5, 6, 7};
    const int32_t n = 7;
    HEAP_BUILD(n, index, key);
    // index holds item numbers counting from 1, and item 5 has the largest key, 9.0.
    EXPECT_EQ(index[0], 5);  // the largest on top
    // Each pop moves the largest remaining item behind the shrinking heap, so index fills with
    // ascending keys from the back. A heap of one item is already in place, which is why the loop
    // ends at 2.
    for (int32_t m = n; m >= 2; --m) HEAP_POP(m, index, key);
    std::vector<double> sorted;
    for (int32_t i = 0; i < n; ++i) sorted.push_back(key[index[i] - 1]);
    EXPECT_EQ(sorted, (std::vector<double>{-2.0, 1.0, 1.5, 4.0, 4.0, 5.0, 9.0}));
    // The key 4.0 occurs twice, so sorted keys alone would not reveal one of these items listed
    // twice and the other lost. Seven distinct numbers do.
    std::set<int32_t> all(index, index + n);
    EXPECT_EQ(all.size(), 7u);
}

#ifdef PRAXO_TEST_USERLIB_DIR
TEST(ClockUtilities, FreeLibraryReleasesTheUserLibrary) {
    auto st = blank_record();
    LOAD_USER_DLL_FROM(PRAXO_TEST_USERLIB_DIR "with_export/", st->USERLIB, st->USERFUNC);
    // Stops the test if loading failed; otherwise the checks for 0 below would pass with nothing
    // ever loaded.
    ASSERT_NE(st->USERLIB, 0);
    FREELIBRARY(*st);
    EXPECT_EQ(st->USERLIB, 0);
    EXPECT_EQ(st->USERFUNC, 0);  // @USER must not call into the released library
    FREELIBRARY(*st);            // nothing loaded: nothing happens
    EXPECT_EQ(st->USERLIB, 0);
}
#endif

}  // namespace
