// The engine item accessor of the front end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/item_accessor.h"
#include "engine/kernel/prxtype.h"

namespace {

// Gives each case a fresh state record and a 1024-word work array. The helpers wrap LINKTOPRAX,
// whose direction argument is 1 to set and 0 to get, and whose item number picks the field. Values
// travel through two reference arguments, one real and one integer.
class ItemAccessor : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        // The record is cleared before INIT so that the cases can rely on zero in fields they have
        // not assigned, such as the output unit. The reverse order would wipe the defaults INIT
        // puts in, such as the line length of 85.
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        INIT(*st);
        work.assign(1024, 0);
    }
    int32_t get_int(int32_t item, int32_t direction = 0) {
        double r = 0.0;
        // 12345 marks a result nobody wrote: a call that leaves the argument alone returns it,
        // which is how ObjectiveRowType shows that a set does nothing.
        int32_t i = 12345;
        LINKTOPRAX(work.data(), *st, direction, item, r, i);
        return i;
    }
    double get_real(int32_t item) {
        double r = 12345.0;
        int32_t i = 0;
        LINKTOPRAX(work.data(), *st, 0, item, r, i);
        return r;
    }
    void set_int(int32_t item, int32_t value) {
        double r = 0.0;
        LINKTOPRAX(work.data(), *st, 1, item, r, value);
    }
    void set_real(int32_t item, double value) {
        int32_t i = 0;
        LINKTOPRAX(work.data(), *st, 1, item, value, i);
    }
    // Places a block of 64-character names at word `start` of the work array.
    void put_names(BLOCK_HANDLE h, int32_t start, const std::vector<std::string>& names) {
        // Block starts are word numbers counted from 1, so word start is element start - 1 of the
        // array. Names are blank-filled to 64 bytes with no zero byte, and each takes 16 words:
        // the second name of a block at 201 begins at word 217. A name must not exceed 64
        // characters, and the block must end inside the 1024 words.
        st->BLKSTART[h] = start;
        char* base = reinterpret_cast<char*>(work.data() + start - 1);
        for (size_t i = 0; i < names.size(); ++i) {
            std::memset(base + i * 64, ' ', 64);
            std::memcpy(base + i * 64, names[i].data(), names[i].size());
        }
    }

    std::unique_ptr<PRXTYPE> st;
    std::vector<WORKWORD> work;
};

// A plain get of an unknown item answers -1 in both arguments, while directions 1 and 2 leave both
// as they were. The starting value 5 differs from -1, so the two outcomes cannot be confused.
TEST_F(ItemAccessor, UnknownItems) {
    for (int32_t item : {0, 9, 12, 13, 44, 50, 55, 57, 59, 70, 71, 74, 82, 84, 93, -4}) {
        double r = 5.0;
        int32_t i = 5;
        LINKTOPRAX(work.data(), *st, 0, item, r, i);
        EXPECT_EQ(i, -1) << item;
        EXPECT_EQ(r, -1.0) << item;
        r = 5.0;
        i = 5;
        LINKTOPRAX(work.data(), *st, 2, item, r, i);
        EXPECT_EQ(i, 5) << item;
        EXPECT_EQ(r, 5.0) << item;
        LINKTOPRAX(work.data(), *st, 1, item, r, i);
        EXPECT_EQ(i, 5) << item;
    }
}

TEST_F(ItemAccessor, NumericRunFlag) {
    EXPECT_EQ(get_int(89), 0);
    set_int(89, 1);
    EXPECT_EQ(st->CALCRUNNING, 1);
    EXPECT_EQ(get_int(89), 1);
}

TEST_F(ItemAccessor, ParameterWorkingFields) {
    EXPECT_EQ(get_int(16), 85);
    set_int(16, 120);
    EXPECT_EQ(st->LINLEN, 120);
    EXPECT_EQ(st->PARIVAL[22], 85);  // only the working field changes
    EXPECT_EQ(get_int(16, 2), 120);  // any direction but 1 gets

    EXPECT_EQ(get_real(2), 1e-5);
    set_real(2, 0.25);
    EXPECT_EQ(st->IPTOLR, 0.25);
    set_int(3, 1);
    set_real(4, -7.5);
    EXPECT_EQ(st->HURDLEON, 1);
    EXPECT_EQ(st->HURDLE, -7.5);
    EXPECT_EQ(get_real(17), 3e-6);
    EXPECT_EQ(get_real(64), 1e-9);
    EXPECT_EQ(get_int(35), 1);
    EXPECT_EQ(get_int(41), 1);
    EXPECT_EQ(get_int(60), 1000);
    EXPECT_EQ(get_int(66), 32);
    EXPECT_EQ(get_int(78), 2);
}

TEST_F(ItemAccessor, StateFields) {
    st->NSCLVARS = 4;
    st->NROWNAMES = 3;
    st->TXTWIDTH = 800;
    EXPECT_EQ(get_int(31), 4);
    EXPECT_EQ(get_int(33), 3);
    EXPECT_EQ(get_int(76), 800);
    set_int(90, 11);
    set_int(91, 22);
    set_int(92, 33);
    EXPECT_EQ(st->ERRIA1, 11);
    EXPECT_EQ(st->ERRIA2, 22);
    EXPECT_EQ(st->ERRIA3, 33);
    set_int(58, 77);
    EXPECT_EQ(st->PARIVAL[0], 77);
    EXPECT_EQ(get_int(58), 77);
}

// The line index has one entry more than there are lines, each a start position counted from 1.
// The text length is the last entry less one: 9 - 1 = 8 for lines of 5 and 3. Block 7 starts at
// word 101, so its entries are work[100] to work[102].
TEST_F(ItemAccessor, ModelTextLength) {
    // Set: nothing changes, and the arguments are left alone.
    double r = 4.0;
    int32_t i = 4;
    LINKTOPRAX(work.data(), *st, 1, 30, r, i);
    EXPECT_EQ(i, 4);
    LINKTOPRAX(work.data(), *st, 2, 30, r, i);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(get_int(30), 0);  // empty model

    // Two lines of 5 and 3 characters: the line index holds 1, 6, 9.
    st->MODLINES = 2;
    st->MODLINEH = 7;
    st->BLKSTART[7] = 101;
    work[100] = 1;
    work[101] = 6;
    work[102] = 9;
    EXPECT_EQ(get_int(30), 8);
    EXPECT_EQ(get_int(21), 101);
    set_int(21, 5);  // a set would move the block under the memory manager
    EXPECT_EQ(st->BLKSTART[7], 101);
}

// A nonzero value is not kept as given: 5 is stored as -1 and read back as 1.
TEST_F(ItemAccessor, StableFlag) {
    set_int(87, 5);
    EXPECT_EQ(st->STABLEFLAG, -1);
    EXPECT_EQ(get_int(87), 1);
    set_int(87, 0);
    EXPECT_EQ(st->STABLEFLAG, 0);
    EXPECT_EQ(get_int(87), 0);
}

// The pool size counts 4-byte words, so 8 << 20 words report as 32 megabytes under item 75. Items
// 80 and 10 split the words in use into a multiple of 2^30 and a remainder. With 2^30 + 2^29 words
// and 2^29 free, exactly 2^30 are used, giving 1 and 0; one more free word gives 0 and 2^30 - 1.
TEST_F(ItemAccessor, PoolSizes) {
    st->POOLSIZE = 8 << 20;
    EXPECT_EQ(get_int(75), 32);
    EXPECT_EQ(get_int(11), 8 << 20);

    st->POOLSIZE = (1 << 30) + (1 << 29);
    st->POOLFREE = 100;
    EXPECT_EQ(get_int(80), 1);
    EXPECT_EQ(get_int(10), (1 << 29) - 100);
    st->POOLFREE = 1 << 29;
    EXPECT_EQ(get_int(80), 1);
    EXPECT_EQ(get_int(10), 0);
    st->POOLFREE = (1 << 29) + 1;
    EXPECT_EQ(get_int(80), 0);
    EXPECT_EQ(get_int(10), (1 << 30) - 1);
}

TEST_F(ItemAccessor, GlobalNonlinearFlag) {
    st->SMNLVARS = 3;
    EXPECT_EQ(get_int(69), 0);
    st->GLOBAL = 1;
    EXPECT_EQ(get_int(69), 1);
    set_int(69, 0);  // get-only: the value comes back
    EXPECT_EQ(st->GLOBAL, 1);
}

TEST_F(ItemAccessor, ObjectiveRowType) {
    EXPECT_EQ(get_int(65), 0);
    st->OBJROW = 2;
    st->ROWTYPH = 3;
    st->BLKSTART[3] = 11;
    // The row types start at word 11, which is work[10], so row 2 is work[11]. The get turns the
    // stored code 5 into 2; with no objective row it gives 0.
    work[11] = 5;  // row 2's type code
    EXPECT_EQ(get_int(65), 2);
    EXPECT_EQ(get_int(65, 1), 12345);  // set does nothing
}

// The unit field holds a stream address, which may not fit the 32-bit item, so a get hands out a
// token instead. Setting that token must find the same stream again, and setting 0 detaches it.
// The case still owns the stream and closes it itself.
TEST_F(ItemAccessor, OutputUnits) {
    EXPECT_EQ(get_int(42), 0);
    EXPECT_EQ(get_int(43), 0);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    st->OUTUNIT = reinterpret_cast<UNIT>(f);
    const int32_t token = get_int(42);
    EXPECT_NE(token, 0);
    EXPECT_NE(token, get_int(43));  // output counts as diverted
    set_int(42, token);             // handing the value back keeps the stream
    EXPECT_EQ(st->OUTUNIT, reinterpret_cast<UNIT>(f));
    set_int(42, 0);
    EXPECT_EQ(st->OUTUNIT, 0);
    std::fclose(f);
}

TEST_F(ItemAccessor, SyntaxMode) {
    EXPECT_EQ(get_int(72), 0);
    set_int(72, 1);
    EXPECT_EQ(st->SYNTAXMODE, 1);
    EXPECT_EQ(get_int(72), 1);
}

TEST_F(ItemAccessor, MessageText) {
    char text[800];
    // The text is 12 characters with its zero byte at index 12, and the rest of the array is
    // uninitialized. Blanks from index 13 on show that the copy stops at the zero byte and fills
    // up the 800 characters itself.
    std::strcpy(text, "Sheet1!A1:B2");
    LINKTOPRAXTEXT(work.data(), *st, 1, 1, text, 800);
    EXPECT_STREQ(st->ERRTXT2, "Sheet1!A1:B2");
    EXPECT_EQ(st->ERRTXT2[13], ' ');
    EXPECT_EQ(st->ERRTXT2[799], ' ');

    char back[800];
    std::memset(back, 'x', sizeof back);
    LINKTOPRAXTEXT(work.data(), *st, 0, 1, back, 800);
    EXPECT_EQ(std::memcmp(back, st->ERRTXT2, 800), 0);

    // Other items change nothing.
    std::strcpy(text, "other");
    LINKTOPRAXTEXT(work.data(), *st, 1, 2, text, 800);
    EXPECT_STREQ(st->ERRTXT2, "Sheet1!A1:B2");
    std::memset(back, 'x', sizeof back);
    LINKTOPRAXTEXT(work.data(), *st, 0, 2, back, 800);
    EXPECT_EQ(back[0], 'x');

    // 800 characters without a zero byte: the 800th becomes one.
    char full[800];
    std::memset(full, 'A', sizeof full);
    LINKTOPRAXTEXT(work.data(), *st, 1, 1, full, 800);
    EXPECT_EQ(st->ERRTXT2[798], 'A');
    EXPECT_EQ(st->ERRTXT2[799], '\0');
}

// Scalar and row numbers count from 1, and a number outside the table gives length 0. The length
// leaves out the blank fill (10 for COST_TOTAL), and it must be used to read the buffer, since a
// cut name such as COST fills all four bytes.
TEST_F(ItemAccessor, ScalarAndRowNames) {
    st->NSCLVARS = 2;
    st->SCLNAMEH = 4;
    put_names(4, 201, {"PROFIT", "COST_TOTAL"});
    st->NROWNAMES = 1;
    st->RNAMEH = 5;
    put_names(5, 301, {"CAPACITY"});

    char buffer[128];
    int32_t n = -1;
    GTSCLR(work.data(), *st, 2, buffer, 128, n);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(buffer, n), "COST_TOTAL");
    GTROWN(work.data(), *st, 1, buffer, 66, n);
    EXPECT_EQ(std::string(buffer, n), "CAPACITY");

    std::memset(buffer, 'x', sizeof buffer);
    for (int32_t i : {0, 3, -1}) {
        n = -1;
        GTSCLR(work.data(), *st, i, buffer, 128, n);
        EXPECT_EQ(n, 0) << i;
    }
    n = -1;
    GTROWN(work.data(), *st, 2, buffer, 128, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buffer[0], 'x');  // untouched

    // A buffer shorter than a stored name gets as much as fits.
    char small[4];
    GTSCLR(work.data(), *st, 2, small, 4, n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(small, 4), "COST");
}

}  // namespace

// Stands outside the unnamed namespace but can still use the fixture, as its names are visible in
// the rest of the same source file.
TEST_F(ItemAccessor, GeneratorAndSolverFields) {
    // Explicit columns, the first three read-back blocks, the analyzer's
    // pair count and the stored K-best solutions.
    st->NEXPVARS = 12;
    st->RBVALH = 21;
    st->RBROWH = 22;
    st->RBBEGH = 23;
    st->NNONUNIQUE = 3;
    st->NKBEST = 4;
    EXPECT_EQ(get_int(28), 12);
    EXPECT_EQ(get_int(52), 21);
    EXPECT_EQ(get_int(53), 22);
    EXPECT_EQ(get_int(54), 23);
    EXPECT_EQ(get_int(61), 3);
    EXPECT_EQ(get_int(79), 4);
    set_int(79, 0);
    EXPECT_EQ(st->NKBEST, 0);
    set_int(28, 5);
    EXPECT_EQ(st->NEXPVARS, 5);
}
