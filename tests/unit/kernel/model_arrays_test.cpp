// The model's per-variable, per-row and per-set arrays: growth, repacking and
// the release of the generated and the compiled model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/prxtype.h"

namespace {

// A model record together with the word pool its blocks live in. Arrays are reached through
// handles kept in the record; the helpers turn a handle into an address at the time of the call
// and count entries from 1. Tests fill arrays with recognisable values, call the routine under
// test and look for those values at the new positions. The record comes before the reference st
// because members are initialised in the order of their declaration.
struct Model {
    std::unique_ptr<PRXTYPE> rec = std::make_unique<PRXTYPE>();
    std::vector<WORKWORD> words;
    PRXTYPE& st = *rec;

    // The pool is sized in 4-byte words but announced in bytes: 200000 words are 800000 bytes. The
    // product is taken in 64 bits so a large pool can't overflow. The record is initialised first
    // and the pool set up next; a small pool_words is how tests provoke a failed allocation.
    explicit Model(int32_t pool_words = 200000) {
        INIT(st);
        words.assign(static_cast<size_t>(pool_words), 0);
        PRAXHEAPSZ(st, int64_t(pool_words) * 4);
        INTMEM(work(), st);
        // The pool starts out as zeros, so a starting value other than 0 lets is_new tell an
        // initialised entry from an untouched one.
        st.STARTP = 1.25;
        st.NONNEG = 1;
    }
    WORKWORD* work() { return words.data(); }

    // The address is looked up again on each call rather than kept, so a handle stays usable after
    // a growth or release has moved blocks.
    int32_t geti(BLOCK_HANDLE h, int32_t i) {
        int32_t v;
        GET_INT_ELEMENT(block_addr(work(), st, h), i, v);
        return v;
    }
    void puti(BLOCK_HANDLE h, int32_t i, int32_t v) { PUT_INT_ELEMENT(block_addr(work(), st, h), i, v); }
    double getd(BLOCK_HANDLE h, int32_t i) {
        double v;
        GET_DBL_ELEMENT(block_addr(work(), st, h), i, v);
        return v;
    }
    void putd(BLOCK_HANDLE h, int32_t i, double v) { PUT_DBL_ELEMENT(block_addr(work(), st, h), i, v); }

    // A new integer block holding the given values.
    BLOCK_HANDLE int_block(const std::vector<int32_t>& values, int32_t capacity = 0) {
        BLOCK_HANDLE h = 0;
        // The block has room for at least capacity entries, but only the given values are written;
        // the entries after them are left as allocated.
        int32_t count = std::max<int32_t>(static_cast<int32_t>(values.size()), capacity);
        int32_t status = -1;
        SETBLK(BLKINT, count, work(), st, h, status);
        // EXPECT rather than ASSERT, because the fatal form can only be used in functions that
        // return void.
        EXPECT_EQ(status, 0);
        for (size_t k = 0; k < values.size(); ++k) puti(h, static_cast<int32_t>(k) + 1, values[k]);
        return h;
    }
    // For tests that need a live block and don't care about its contents, since no value is
    // written.
    BLOCK_HANDLE any_block(int32_t words_wanted) { return int_block({}, words_wanted); }

    // Gives variable i values derived from tag in every per-variable array.
    void tag_variable(int32_t i, int32_t tag) {
        // Each array gets its own offset from the tag, so a value copied into the wrong array is
        // noticed as well as one from the wrong variable. Tag 10 gives 11, 12 and 13, then 10.5,
        // 10.25, -10.75 and 10.75. The tests space tags at least 10 apart, more than the largest
        // offset. The fractions are exact in binary, which lets has_tag compare with ==.
        puti(st.VARSETH, i, tag + 1);
        puti(st.VARSTATH, i, tag + 2);
        puti(st.VARTYPH, i, tag + 3);
        putd(st.VARVALH, i, tag + 0.5);
        putd(st.VARDJH, i, tag + 0.25);
        putd(st.VARLBH, i, -tag - 0.75);
        putd(st.VARUBH, i, tag + 0.75);
        // The three additional arrays exist in stochastic models only; in a plain model their
        // handles are 0 and must not be used.
        if (st.VARSTAGEH > 0) {
            puti(st.VARSTAGEH, i, tag + 4);
            puti(st.VARRVH, i, tag + 5);
            puti(st.VARSP1H, i, tag + 6);
        }
    }
    ::testing::AssertionResult has_tag(int32_t i, int32_t tag) {
        // Mirrors tag_variable offset by offset; a change to one has to be made in the other.
        const bool ok = geti(st.VARSETH, i) == tag + 1 && geti(st.VARSTATH, i) == tag + 2 &&
                        geti(st.VARTYPH, i) == tag + 3 && getd(st.VARVALH, i) == tag + 0.5 &&
                        getd(st.VARDJH, i) == tag + 0.25 && getd(st.VARLBH, i) == -tag - 0.75 &&
                        getd(st.VARUBH, i) == tag + 0.75 &&
                        (st.VARSTAGEH <= 0 || (geti(st.VARSTAGEH, i) == tag + 4 && geti(st.VARRVH, i) == tag + 5 &&
                                               geti(st.VARSP1H, i) == tag + 6));
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "variable " << i << " does not carry tag " << tag << " (type "
                                             << geti(st.VARTYPH, i) << ", value " << getd(st.VARVALH, i) << ")";
    }
    ::testing::AssertionResult is_new(int32_t i) {
        // The values that a growth must give an unused entry. The value comes from STARTP and the
        // upper bound depends on NONNEG, 1e307 when it is 1 and -1e307 otherwise, while the lower
        // bound is 0 in both cases.
        const bool ok = geti(st.VARSETH, i) == INTBIG && geti(st.VARSTATH, i) == 0 && geti(st.VARTYPH, i) == 0 &&
                        getd(st.VARVALH, i) == st.STARTP && getd(st.VARDJH, i) == 0.0 &&
                        getd(st.VARLBH, i) == 0.0 &&
                        getd(st.VARUBH, i) == (st.NONNEG == 1 ? 1e307 : -1e307) &&
                        (st.VARSTAGEH <= 0 || (geti(st.VARSTAGEH, i) == INTBIG && geti(st.VARRVH, i) == 0));
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "variable " << i << " is not a new entry";
    }
    // Counts the blocks in use from the number of free slots, leaving out two slots of the table.
    // Tests compare it before and after a call to find blocks that were leaked or freed by
    // mistake.
    int32_t live_blocks() const { return st.MAXBLKS - 2 - st.NFREEBLKS; }
};

// The parameter is the value of NONNEG, which decides the upper bound of new variables.
class NewVariables : public ::testing::TestWithParam<int32_t> {};

TEST_P(NewVariables, GrowingAnEmptyModelGivesAtLeast256NewEntries) {
    Model m;
    m.st.NONNEG = GetParam();
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), m.st, 1, status);
    EXPECT_EQ(status, 0);
    // One variable was asked for, but the capacity grows by at least 256.
    EXPECT_EQ(m.st.MAXVARS, 256);
    // Sizes are in 4-byte words and a double takes two, so 256 values need 512.
    EXPECT_GE(m.st.BLKSIZE[m.st.VARVALH], 512);
    EXPECT_EQ(m.st.VARSTAGEH, 0);  // not a stochastic model
    for (int32_t i : {1, 100, 256}) EXPECT_TRUE(m.is_new(i));
    EXPECT_EQ(m.getd(m.st.VARUBH, 7), GetParam() == 1 ? 1e307 : -1e307);
    EXPECT_EQ(m.getd(m.st.VARLBH, 7), 0.0);
}

TEST_P(NewVariables, EveryEntryOfALargeGrowthIsNew) {
    // Thousands of entries: the bulk initialisation fills them in runs.
    Model m(400000);
    m.st.NONNEG = GetParam();
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), m.st, 1, status);
    ASSERT_EQ(status, 0);
    // Puts a recognisable variable into the top entry. The counts set below mark it as an
    // attribute variable, so the growth has to carry it along.
    m.tag_variable(256, 7);
    m.st.NVECVARS = 1;
    m.st.NVARS = 1;
    GROW_VAR_ARRAYS(m.work(), m.st, 5001, status);
    ASSERT_EQ(status, 0);
    // The request is added to the capacity: 256 + 5001 = 5257. The variable at 256 moves up by the
    // same 5001 and lands at 5257, which leaves 1 to 5256 as new entries.
    ASSERT_EQ(m.st.MAXVARS, 5257);
    int32_t fresh = 0;
    // Counts the good entries instead of checking each with its own EXPECT, so a fault gives one
    // message rather than thousands.
    for (int32_t i = 1; i < m.st.MAXVARS; ++i) fresh += m.is_new(i) ? 1 : 0;
    EXPECT_EQ(fresh, 5256);
    EXPECT_TRUE(m.has_tag(5257, 7));
}

INSTANTIATE_TEST_SUITE_P(Nonneg, NewVariables, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "NONNEG_on" : "NONNEG_off"; });

// The parameter chooses between a plain model with seven arrays per variable and a stochastic one
// with ten.
class GrowVariables : public ::testing::TestWithParam<bool> {};

TEST_P(GrowVariables, AttributeVariablesMoveToTheNewTopWithAllTheirData) {
    Model m;
    // Has to be set before the first growth, because that call decides which arrays are created.
    if (GetParam()) m.st.NSTAGES = 0;  // stochastic: three more arrays
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), m.st, 1, status);
    ASSERT_EQ(status, 0);
    // The set tables are needed for SETVARH, which the growth must correct when the variables
    // move.
    GROW_ATTR_TABLES(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    PRXTYPE& st = m.st;
    // Scalars fill the arrays from the bottom, here 1 and 2, and attribute variables from the top,
    // here 254 to 256. The free entries lie between them, so a growth leaves the scalars in place
    // and moves the upper part.
    st.NSCLVARS = 2;
    st.NVECVARS = 3;
    st.NVARS = 5;
    st.NSETS = 2;
    m.puti(st.SETVARH, 1, 254);
    // A set without variables has the position 0, which must stay 0 and not be shifted.
    m.puti(st.SETVARH, 2, 0);
    for (int32_t i : {1, 2, 254, 255, 256}) m.tag_variable(i, 10 * i);
    // The list mixes a scalar, whose number stays, with an attribute variable, whose number must
    // follow the move.
    st.RTASKH = m.int_block({1, 255});
    st.NRTASK = 2;
    st.RTINITH = m.int_block({256});
    st.NRTINIT = 1;

    // Ten more are wanted, but the growth is at least 256, so the capacity becomes 512 and the
    // attribute variables move up by 256: 254 becomes 510.
    GROW_VAR_ARRAYS(m.work(), st, 10, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st.MAXVARS, 512);
    EXPECT_TRUE(m.has_tag(1, 10));
    EXPECT_TRUE(m.has_tag(2, 20));
    EXPECT_TRUE(m.has_tag(510, 2540));
    EXPECT_TRUE(m.has_tag(511, 2550));
    EXPECT_TRUE(m.has_tag(512, 2560));
    // 254 to 256 held tagged variables before the move and must have been reset; 3 and 509 are the
    // entries next to the scalars and to the moved variables.
    for (int32_t i : {3, 254, 255, 256, 257, 509}) EXPECT_TRUE(m.is_new(i));
    EXPECT_EQ(m.geti(st.SETVARH, 1), 510);
    EXPECT_EQ(m.geti(st.SETVARH, 2), 0);
    EXPECT_EQ(m.geti(st.RTASKH, 1), 1);
    EXPECT_EQ(m.geti(st.RTASKH, 2), 511);
    EXPECT_EQ(m.geti(st.RTINITH, 1), 512);
}

INSTANTIATE_TEST_SUITE_P(Stochastic, GrowVariables, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StochasticModel" : "PlainModel"; });

// Set 1 has two attributes and three members, the last added late; set 2
// has one attribute and one member. Laid out from the top: set 1's regular
// members at 253..256, set 2 at 252, set 1's late member at 250..251.
void build_late_member_model(Model& m) {
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), m.st, 1, status);
    ASSERT_EQ(status, 0);
    GROW_ATTR_TABLES(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    PRXTYPE& st = m.st;
    st.NSCLVARS = 1;
    st.NVECVARS = 7;
    st.NVARS = 8;
    st.NSETS = 2;
    m.puti(st.SETATTRH, 1, 1);
    // The attributes of set s are numbered from SETATTRH(s) to SETATTRH(s+1) - 1: set 1 has 1 and
    // 2, set 2 has 3. The third entry closes the range of the last set.
    m.puti(st.SETATTRH, 2, 3);
    m.puti(st.SETATTRH, 3, 4);
    // The cardinality includes the late member. Set 1 has 3 members, of which 2 are regular and
    // take 2 * 2 = 4 variables; the late one takes 2 and set 2 takes 1, which makes the 7 of
    // NVECVARS.
    m.puti(st.SETCARDH, 1, 3);
    m.puti(st.SETCARDH, 2, 1);
    m.puti(st.SETVARH, 1, 253);
    m.puti(st.SETVARH, 2, 252);
    m.puti(st.SETLATEH, 1, 1);
    m.puti(st.SETLATEH, 2, 0);
    // The late-member block holds the first variable of each late member. It has room for two
    // entries, with one in use, as SETLATECAPH and SETLATEH say.
    m.puti(st.SETLATEVARH, 1, m.int_block({250}, 2));
    m.puti(st.SETLATECAPH, 1, 2);
    m.puti(st.SETLATEVARH, 2, 0);
    st.NLATEMEMB = 1;
    for (int32_t i : {1, 250, 251, 252, 253, 254, 255, 256}) m.tag_variable(i, 10 * i);
    // One variable from each region: the scalar, the late member, set 2 and set 1. Each region
    // moves by a different distance.
    st.RTASKH = m.int_block({1, 251, 252, 253});
    st.NRTASK = 4;
}

TEST(PackVariables, LateMembersAreMovedNextToTheirSet) {
    Model m;
    build_late_member_model(m);
    PRXTYPE& st = m.st;
    // Taken after the model is built, so the late-member block is included in the count.
    const int32_t blocks_before = m.live_blocks();
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), st, 4, status);  // late members present: repacks
    EXPECT_EQ(status, 0);
    // Repacking adds just the number asked for, 256 + 4 = 260, without the minimum of 256 that a
    // plain growth applies.
    EXPECT_EQ(st.MAXVARS, 260);
    EXPECT_EQ(st.NLATEMEMB, 0);
    // set 2 on top, then set 1: regular members, then the late one
    EXPECT_EQ(m.geti(st.SETVARH, 2), 260);
    EXPECT_TRUE(m.has_tag(260, 2520));
    // Set 1 now has 3 members with 2 attributes each in one run of 6, from 254 to 259. Its regular
    // variables moved up by 1 and its late ones by 8, from 250 and 251 to 258 and 259.
    EXPECT_EQ(m.geti(st.SETVARH, 1), 254);
    EXPECT_TRUE(m.has_tag(254, 2530));
    EXPECT_TRUE(m.has_tag(255, 2540));
    EXPECT_TRUE(m.has_tag(256, 2550));
    EXPECT_TRUE(m.has_tag(257, 2560));
    EXPECT_TRUE(m.has_tag(258, 2500));
    EXPECT_TRUE(m.has_tag(259, 2510));
    EXPECT_TRUE(m.has_tag(1, 10));
    // 253 is the entry just below the packed variables. It held the first variable of set 1
    // before, so it must have been reset and not merely left behind.
    for (int32_t i : {2, 100, 253}) EXPECT_TRUE(m.is_new(i));
    EXPECT_EQ(m.geti(st.SETLATEH, 1), 0);
    EXPECT_EQ(m.geti(st.SETLATEVARH, 1), 0);
    EXPECT_EQ(m.geti(st.SETLATECAPH, 1), 0);
    EXPECT_EQ(m.live_blocks(), blocks_before - 1);  // the late-member block is gone
    // The run-time input list follows its variables.
    EXPECT_EQ(m.geti(st.RTASKH, 1), 1);
    // The entries were 251, 252 and 253. A single shift can't give 259, 260 and 254, so each
    // number has to be mapped through its own region.
    EXPECT_EQ(m.geti(st.RTASKH, 2), 259);
    EXPECT_EQ(m.geti(st.RTASKH, 3), 260);
    EXPECT_EQ(m.geti(st.RTASKH, 4), 254);
}

// Without late members the call returns 0 and leaves the capacity and the handles alone, even
// though 100 more variables were asked for.
TEST(PackVariables, NothingToDoWithoutLateMembers) {
    Model m;
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), m.st, 1, status);
    const int32_t handle = m.st.VARVALH;
    PACK_VAR_ARRAYS(m.work(), m.st, 100, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m.st.MAXVARS, 256);
    EXPECT_EQ(m.st.VARVALH, handle);
}

// The pool is chosen so that the model fits but a second set of arrays doesn't. Three integers and
// four doubles make 11 words per variable: the arrays for 256 variables take 2816 of the 5000
// words, and the 2860 words for 260 variables no longer fit beside them.
TEST(PackVariables, AFailedRepackKeepsEverything) {
    Model m(5000);
    build_late_member_model(m);
    PRXTYPE& st = m.st;
    const std::vector<int32_t> handles = {st.VARSETH, st.VARSTATH, st.VARTYPH, st.VARVALH,
                                          st.VARDJH,  st.VARLBH,   st.VARUBH};
    // Free words and live blocks are noted before the calls to show that whatever a failed attempt
    // allocated has been given back.
    const int32_t free_before = st.POOLFREE;
    const int32_t blocks_before = m.live_blocks();
    int32_t status = -1;
    GROW_VAR_ARRAYS(m.work(), st, 4, status);
    // The same shortage is reported as 2 by the growth routine and as 1 by the repacking routine
    // when it is called directly.
    EXPECT_EQ(status, 2);
    PACK_VAR_ARRAYS(m.work(), st, 4, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(st.MAXVARS, 256);
    EXPECT_EQ(st.NLATEMEMB, 1);
    EXPECT_EQ((std::vector<int32_t>{st.VARSETH, st.VARSTATH, st.VARTYPH, st.VARVALH, st.VARDJH,
                                    st.VARLBH, st.VARUBH}),
              handles);
    EXPECT_EQ(st.POOLFREE, free_before);
    EXPECT_EQ(m.live_blocks(), blocks_before);
    for (int32_t i : {1, 250, 251, 252, 253, 254, 255, 256}) EXPECT_TRUE(m.has_tag(i, 10 * i));
    EXPECT_EQ(m.geti(st.SETVARH, 1), 253);
    EXPECT_EQ(m.geti(st.SETLATEH, 1), 1);
    // Two steps: SETLATEVARH(1) gives the handle of the late-member block, and the first entry of
    // that block gives the variable.
    EXPECT_EQ(m.geti(m.geti(st.SETLATEVARH, 1), 1), 250);
    EXPECT_EQ(m.geti(st.RTASKH, 2), 251);
}

// NSTAGES changes between allocation and release, so the release can't rely on it to decide
// whether the three stochastic arrays are there. A size of 0 has to free them all the same.
TEST(VariableArrays, ReleasingAlsoFreesTheStochasticArrays) {
    Model m;
    m.st.NSTAGES = 0;
    int32_t status = -1;
    SET_VAR_ARRAYS(m.work(), m.st, 100, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(m.st.VARSTAGEH, 0);
    EXPECT_GT(m.st.VARSP1H, 0);
    m.st.NSTAGES = -1;
    SET_VAR_ARRAYS(m.work(), m.st, 0, status);
    EXPECT_EQ(status, 0);
    for (int32_t h : {m.st.VARSETH, m.st.VARSTATH, m.st.VARTYPH, m.st.VARVALH, m.st.VARDJH, m.st.VARLBH,
                      m.st.VARUBH, m.st.VARSTAGEH, m.st.VARRVH, m.st.VARSP1H})
        EXPECT_EQ(h, 0);
    // All words are free again, so nothing of the ten arrays was left in the pool.
    EXPECT_EQ(m.st.POOLFREE, m.st.POOLSIZE);
}

// Row arrays are sized to max(n, 256), with n the total wanted, unlike variable arrays, where n is
// added to the capacity. They can therefore also shrink.
TEST(RowArrays, GrowingSetsTheCapacityToAtLeast256) {
    Model m;
    PRXTYPE& st = m.st;
    int32_t status = -1;
    GROW_ROW_ARRAYS(m.work(), st, 10, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st.MAXROWS, 256);
    // There is one entry more than there are rows, and the block size comes out as an even number
    // of words: 257 becomes 258.
    EXPECT_EQ(st.BLKSIZE[st.ROWBEGH], 258);  // 257 entries
    EXPECT_EQ(st.BLKSIZE[st.ROWTYPH], 256);
    EXPECT_EQ(st.BLKSIZE[st.ROWDUALH], 512);
    EXPECT_EQ(st.ROWSTAGEH, 0);
    EXPECT_EQ(st.ROWBLOCKH, 0);
    EXPECT_EQ(m.getd(st.ROWSLKH, 256), 0.0);
    EXPECT_EQ(m.getd(st.ROWDUALH, 1), 0.0);
    // A marker in a low row, which has to survive both the growth to 300 and the return to 256.
    m.putd(st.ROWDUALH, 5, 3.5);

    GROW_ROW_ARRAYS(m.work(), st, 300, status);
    EXPECT_EQ(st.MAXROWS, 300);
    EXPECT_EQ(m.getd(st.ROWDUALH, 5), 3.5);
    EXPECT_EQ(m.getd(st.ROWDUALH, 300), 0.0);

    // A smaller need shrinks the arrays to max(n, 256).
    GROW_ROW_ARRAYS(m.work(), st, 10, status);
    EXPECT_EQ(st.MAXROWS, 256);
    EXPECT_EQ(st.BLKSIZE[st.ROWSLKH], 512);
    EXPECT_EQ(m.getd(st.ROWDUALH, 5), 3.5);
}

TEST(RowArrays, StochasticAndBlockArraysGetTheirNewEntryValues) {
    Model m;
    PRXTYPE& st = m.st;
    // Both switches are set before the first growth, so the stage and block arrays are created
    // together with the ordinary ones.
    st.NSTAGES = 1;
    st.ROWBLOCKFLAG = 1;
    int32_t status = -1;
    GROW_ROW_ARRAYS(m.work(), st, 1, status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(st.ROWSTAGEH, 0);
    ASSERT_GT(st.ROWBLOCKH, 0);
    EXPECT_GT(st.ROWSP2H, 0);
    EXPECT_EQ(m.geti(st.ROWSTAGEH, 17), INTBIG);
    EXPECT_EQ(m.geti(st.ROWSP1H, 17), 0);
    EXPECT_EQ(m.geti(st.ROWBLOCKH, 256), 0);
}

// For 256 rows the two integer arrays alone take 258 + 256 = 514 of the 600 words, and a double
// array needs another 512. The growth must fail, and MAXROWS stays at 0 so that no one uses rows
// that lack some of their arrays.
TEST(RowArrays, AFailedGrowthLeavesTheCapacity) {
    Model m(600);
    int32_t status = -1;
    GROW_ROW_ARRAYS(m.work(), m.st, 10, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(m.st.MAXROWS, 0);
}

TEST(SetTables, GrowBy32SetsKeepingTheirEntries) {
    Model m;
    PRXTYPE& st = m.st;
    int32_t status = -1;
    GROW_ATTR_TABLES(m.work(), st, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st.MAXSETS, 32);
    // 32 names of 8 * 2 = 16 words each, 512 words in all; the other tables checked here have one
    // word per set.
    EXPECT_EQ(st.BLKSIZE[st.SETNAMEH], 32 * 8 * 2);
    EXPECT_EQ(st.BLKSIZE[st.SETLATECAPH], 32);
    // The last entry of the old capacity, the one most easily lost if the copy stops short.
    m.puti(st.SETCARDH, 32, 77);
    GROW_ATTR_TABLES(m.work(), st, status);
    EXPECT_EQ(st.MAXSETS, 64);
    EXPECT_EQ(m.geti(st.SETCARDH, 32), 77);
    EXPECT_EQ(st.BLKSIZE[st.SETIXBEGH], 64);
}

// A compiled and generated model with a block behind every kind of handle.
void build_model(Model& m) {
    // Every handle gets a block of its own and the counts and sizes get values other than 0. The
    // release tests can then see a forgotten block in live_blocks and a forgotten count in the
    // record.
    PRXTYPE& st = m.st;
    int32_t status = -1;
    st.NSTAGES = 0;
    st.ROWBLOCKFLAG = 1;
    GROW_VAR_ARRAYS(m.work(), st, 1, status);
    GROW_ROW_ARRAYS(m.work(), st, 1, status);
    GROW_ATTR_TABLES(m.work(), st, status);
    ASSERT_EQ(status, 0);
    st.NVARS = st.NSCLVARS = 3;
    st.NUMCON = 7;
    st.OBJROW = 1;
    st.NSETS = 2;
    st.NATTRS = 2;
    st.NELEMS = 4;
    m.puti(st.SETI4H, 1, m.any_block(6));  // a set's own block
    // A negative entry is not a handle. The release has to pass over it and over the zeros below,
    // while still freeing the block of set 1.
    m.puti(st.SETI4H, 2, -1);
    m.puti(st.SETTUPH, 1, m.any_block(8));  // member hash of set 1
    m.puti(st.SETBKTH, 1, m.any_block(10));
    m.puti(st.SETTUPH, 2, 0);
    m.puti(st.SETBKTH, 2, 0);
    m.puti(st.SETLATEVARH, 1, 0);
    m.puti(st.SETLATEVARH, 2, 0);
    // Larger than the 1000 words that remain after a full release, so the test sees the list being
    // cut down.
    st.ILISTH = m.any_block(5000);
    st.MAXINS = 5000;
    st.NUMINS = 4000;
    st.STMTH = m.any_block(64);
    st.NUMEXP = 12;
    st.MAXSTMT = 64;
    for (int32_t* h : {&st.COLMAPH, &st.ROWMAPH, &st.SCLNAMEH, &st.SCLHASHH, &st.SETHASHH, &st.ATTRNAMEH,
                       &st.ATTRHASHH, &st.ATTRSETH, &st.ELEMNAMEH, &st.ELEMHASHH, &st.IXSETLSTH, &st.SETDEPH,
                       &st.RNAMEH, &st.RNAMEHASHH, &st.SAROWH, &st.RTASKH, &st.RTINITH, &st.SOSNAMEH,
                       &st.SOSHASHH, &st.ADNAMEH, &st.ADHASHH, &st.CCPNAMEH, &st.CCPHASHH, &st.DISTNAMEH,
                       &st.DISTHASHH, &st.SUBMNAMEH, &st.SUBMHASHH, &st.PROCNAMEH, &st.PROCHASHH,
                       &st.PARNAMEH, &st.PARHASHH, &st.POSDH, &st.POSD2H, &st.OPENDH, &st.OPWORDH,
                       &st.TXTLITH, &st.SETCONDH, &st.OUTPROGH, &st.OUTPROGBEGH, &st.ROWNAMESETH}) {
        *h = m.any_block(4);
    }
    st.SCLHASHSZ = st.SETHASHSZ = st.ATTRHASHSZ = st.ELEMHASHSZ = st.RNAMEHASHSZ = 101;
    st.NROWNAMES = 3;
    st.NRTASK = st.NRTINIT = 1;
    st.NSOSSETS = st.NALLDIFF = st.NCCPSETS = st.NDISTS = st.NSUBMODELS = st.NPROCS = 1;
    st.SOSHASHSZ = st.ADHASHSZ = st.CCPHASHSZ = 7;
    st.NPOSD = st.MAXPOSD = 1;
    st.NOUTOPS = st.NOPWORDS = st.NOUTPROG = 2;
    st.NROWNAMESETS = 2;
    st.SMROWS = 7;
    st.SMCOLS = 3;
    st.SMNONZ = 12;
    st.SMINTVARS = 1;
}

TEST(ModelRelease, RlsgeneratedKeepsTheCompiledModel) {
    Model m;
    build_model(m);
    PRXTYPE& st = m.st;
    // Both handles are kept to show that the compiled model is neither freed nor allocated anew.
    const int32_t ilist = st.ILISTH;
    const int32_t values = st.VARVALH;
    RLSGENERATED(m.work(), st);
    EXPECT_EQ(st.SMROWS, 0);
    EXPECT_EQ(st.SMCOLS, 0);
    EXPECT_EQ(st.SMNONZ, 0);
    EXPECT_EQ(st.SMINTVARS, 0);
    EXPECT_EQ(st.SOSNAMEH, 0);
    EXPECT_EQ(st.SOSHASHH, 0);
    EXPECT_EQ(st.NSOSSETS, 0);
    EXPECT_EQ(st.SOSHASHSZ, 0);
    EXPECT_EQ(st.ADNAMEH, 0);
    EXPECT_EQ(st.NALLDIFF, 0);
    EXPECT_EQ(st.CCPNAMEH, 0);
    EXPECT_EQ(st.NCCPSETS, 0);
    EXPECT_EQ(st.ROWBLOCKFLAG, 0);
    EXPECT_EQ(st.ROWBLOCKH, 0);
    EXPECT_EQ(st.ILISTH, ilist);
    EXPECT_EQ(st.NUMINS, 4000);
    EXPECT_EQ(st.VARVALH, values);
    EXPECT_EQ(st.MAXVARS, 256);
    EXPECT_EQ(st.NSETS, 2);
}

TEST(ModelRelease, RlscompandgenLeavesOnlyAnEmptyInstructionList) {
    Model m;
    build_model(m);
    PRXTYPE& st = m.st;
    // Sets own blocks whose handles are stored inside the set tables, so those have to be freed
    // before the tables themselves; afterwards the handles could no longer be read.
    RLSCOMPANDGEN(m.work(), st);
    ASSERT_GT(st.ILISTH, 0);
    EXPECT_EQ(st.BLKSIZE[st.ILISTH], 1000);
    EXPECT_EQ(st.MAXINS, 1000);
    EXPECT_EQ(st.NUMINS, 0);
    // Every other block is gone.
    EXPECT_EQ(m.live_blocks(), 1);
    // Checks the words as well as the number of blocks: only the 1000 of the instruction list are
    // in use.
    EXPECT_EQ(st.POOLFREE, st.POOLSIZE - 1000);
    for (int32_t v : {st.NVARS, st.MAXVARS, st.NSCLVARS, st.NVECVARS, st.NUMCON, st.MAXROWS, st.OBJROW,
                      st.NSETS, st.MAXSETS, st.NATTRS, st.NELEMS, st.NUMEXP, st.MAXSTMT, st.NROWNAMES,
                      st.NRTASK, st.NRTINIT, st.NSOSSETS, st.NALLDIFF, st.NCCPSETS, st.NDISTS,
                      st.NSUBMODELS, st.NPROCS, st.NPOSD, st.MAXPOSD, st.NOUTOPS, st.NOPWORDS, st.NOUTPROG,
                      st.NROWNAMESETS, st.SMROWS, st.SMCOLS, st.SMNONZ, st.SCLHASHSZ, st.SETHASHSZ,
                      st.RNAMEHASHSZ, st.NLATEMEMB})
        EXPECT_EQ(v, 0);
    for (int32_t h : {st.VARVALH, st.VARSTAGEH, st.ROWBEGH, st.ROWSLKH, st.ROWSTAGEH, st.SETNAMEH, st.SETI4H,
                      st.SETTUPH, st.SETCARDH, st.STMTH, st.SCLNAMEH, st.RNAMEH, st.OPWORDH})
        EXPECT_EQ(h, 0);
}

// Starts from a record without any model. The result must be the same as after releasing a full
// one, so a caller can rely on an instruction list being there.
TEST(ModelRelease, RlscompandgenCreatesTheInstructionListWhenThereIsNone) {
    Model m;
    RLSCOMPANDGEN(m.work(), m.st);
    ASSERT_GT(m.st.ILISTH, 0);
    EXPECT_EQ(m.st.BLKSIZE[m.st.ILISTH], 1000);
    EXPECT_EQ(m.st.MAXINS, 1000);
    EXPECT_EQ(m.st.NUMINS, 0);
    EXPECT_EQ(m.live_blocks(), 1);
}

}  // namespace
