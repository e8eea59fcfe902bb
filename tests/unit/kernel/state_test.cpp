/*
 * Checks the values INIT gives a state record and the globals beside it, and that WNDPARAM sets
 * the file format. Records are filled with a junk pattern before INIT runs, so a field INIT
 * forgets shows up as a wrong value and not as a lucky zero. Running INIT twice must give the same
 * defaults as running it once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/kernel/prxtype.h"

namespace {

std::unique_ptr<PRXTYPE> fresh_record() {
    auto st = std::make_unique<PRXTYPE>();
    std::memset(st.get(), 0x5a, sizeof(PRXTYPE));  // contents undefined before INIT
    INIT(*st);
    return st;
}

TEST(Init, DefaultsOfAFreshRecord) {
    auto st = fresh_record();
    EXPECT_EQ(st->SOLUTION_STATUS, 12);
    EXPECT_EQ(st->NSTAGES, -1);
    EXPECT_EQ(st->ALLOCMODE & 1, 1);
    EXPECT_EQ(st->KSOBJ, -1e307);
    EXPECT_EQ(st->MAXBLKS, 100000);
    EXPECT_EQ(st->TXTWIDTH, 800);
    EXPECT_EQ(st->CMTCHAR, '!');
    // The natural logarithm of 1e307, 307 times 2.302585; the next check asks for the same value
    // at full precision.
    EXPECT_NEAR(st->BIGM, 706.8936, 1e-4);
    EXPECT_DOUBLE_EQ(st->BIGM, std::log(1e307));
    EXPECT_STREQ(CNFNAME, "PRAXO.CNF");
    EXPECT_EQ(st->MODLINES, 0);
    EXPECT_EQ(st->NVARS, 0);
    EXPECT_EQ(st->NUMCON, 0);
    EXPECT_EQ(st->NSETS, 0);
    EXPECT_EQ(st->IFACECODE, 13);
    EXPECT_EQ(std::string(st->CMDPROMPT, 2), ": ");
    EXPECT_EQ(std::string(st->ARGPROMPT, 2), "? ");
    EXPECT_EQ(st->ODBCUSERLEN, 0);
    EXPECT_EQ(st->ODBCUSER[0], '\0');
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(DISTRIBUTION_TYPE_CODES[1], -1);
    EXPECT_EQ(DISTRIBUTION_TYPE_CODES[27], 820);
}

TEST(Init, SecondInitGivesTheSameDefaults) {
    auto a = fresh_record();
    auto b = fresh_record();
    INIT(*b);
    // The start time may differ between the two; everything else must not.
    b->STARTSECS = a->STARTSECS;
    b->STARTDAY = a->STARTDAY;
    EXPECT_EQ(a->SOLUTION_STATUS, b->SOLUTION_STATUS);
    EXPECT_EQ(a->LINLEN, b->LINLEN);
    EXPECT_EQ(a->KSOBJ, b->KSOBJ);
    EXPECT_EQ(0, std::memcmp(a->PARIVAL, b->PARIVAL, sizeof a->PARIVAL));
    EXPECT_EQ(0, std::memcmp(a->PARRVAL, b->PARRVAL, sizeof a->PARRVAL));
}

TEST(Init, ConoptPathEndsWithSeparatorAndLibraryName) {
    auto st = fresh_record();
    std::string path = CONOPTPATH;
    // The ending is 14 characters long, so a shorter path would make the substr below throw.
    ASSERT_GE(path.size(), 15u);
    EXPECT_EQ(path.substr(path.size() - 14), "/libconopt4.so");
    EXPECT_EQ(path.find("//"), std::string::npos);
}

TEST(Init, WndparamSetsFileFormat) {
    auto st = fresh_record();
    // Cleared first, so that the 1 can only come from WNDPARAM.
    st->FILFMT = 0;
    WNDPARAM(*st);
    EXPECT_EQ(st->FILFMT, 1);
}

}  // namespace
