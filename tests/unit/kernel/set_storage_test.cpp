/*
 * Tests how set members are stored, numbered and found, on set tables filled by hand inside a
 * private work array, with no set builder involved. SetUp creates the memory pool, the tables and
 * nine sets; the tests then add tuples through the member hash or by plain appending and read them
 * back by member number or by lookup. Adding by hash checks the parents and refuses duplicates,
 * while appending stores what it is given. The last tests cover the member index, which answers
 * only while a MemberIndexScope is alive.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/member_index.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/set_storage.h"

namespace {

// A small compiled model's set tables:
//   1 A = {A1..A3}, 2 B = {B1..B4}        primitive
//   3 D(A,B)                              dense derived, built (read by mixed radix)
//   4 P = {P1..P10}, 5 Q = {Q1..Q10}      primitive
//   6 S(P,Q)                              sparse, explicit members
//   7 T(S)                                sparse over the sparse S
//   8 W                                   49 index positions
//   9 U(D)                                sparse over the dense D
class SetStorageTest : public ::testing::Test {
protected:
    static constexpr int32_t kSets = 9;
    // More than the nine sets need, as SETIXBEGH and SETDEPBEGH also hold an end entry behind the
    // last set.
    static constexpr int32_t kCapacity = 16;

    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        work_.assign(1 << 20, 0);
        // The pool size is passed as words times 4. The pool has to be set up before table() takes
        // its first block from it.
        PRAXHEAPSZ(*st_, static_cast<int64_t>(work_.size()) * 4);
        INTMEM(work(), st());

        for (BLOCK_HANDLE* h : per_set_tables()) table(*h, kCapacity);
        table(st().IXSETLSTH, 64);
        table(st().SETDEPH, 16);
        st().NSETS = kSets;
        st().MAXSETS = kCapacity;

        // members
        add_members(1, "A", 3);
        add_members(2, "B", 4);
        add_members(4, "P", 10);
        add_members(5, "Q", 10);
        // index positions and parents
        std::vector<int32_t> ix = {1, 2, 4, 5, 4, 5};
        ix.insert(ix.end(), 49, 1);
        ix.insert(ix.end(), {1, 2});
        fill(st().IXSETLSTH, ix);
        // Set s owns the entries from its own start up to the one before the start of set s + 1.
        // Equal starts mean no entries, which is how the primitive sets are marked; the closing 58
        // ends set 9.
        fill(st().SETIXBEGH, {1, 1, 1, 3, 3, 3, 5, 7, 56, 58});
        // Parents use the same scheme: D has 1 and 2 (A and B), S has 4 and 5, T has 6 and U has
        // 3.
        fill(st().SETDEPH, {1, 2, 4, 5, 6, 3});
        fill(st().SETDEPBEGH, {1, 1, 1, 3, 3, 3, 5, 6, 6, 7});
        fill(st().SETI4H, {-1, -1, -1, -1, -1, 0, 0, -1, 0});
        // S counts as built although it has no members yet; T, W and U do not. The cardinality of
        // D stays 0, so appending to it starts at member 1.
        fill(st().SETI5H, {1, 1, 1, 1, 1, 1, 0, 0, 0});
    }

    // Gives pointers to the handles, so that table() can store each new handle in the state
    // itself.
    std::vector<BLOCK_HANDLE*> per_set_tables() {
        PRXTYPE& s = st();
        return {&s.SETIXBEGH, &s.SETDEPBEGH, &s.SETELEMH, &s.SETCARDH, &s.SETI4H,     &s.SETI5H,     &s.SETTUPH,
                &s.SETCAPH,   &s.SETBKTH,    &s.SETBKTSZH, &s.SETLATEH, &s.SETLATEVARH, &s.SETLATECAPH};
    }

    void table(BLOCK_HANDLE& h, int32_t n) {
        int32_t count = n, status = 0;
        SETBLK(BLKINT, count, work(), st(), h, status);
        ASSERT_EQ(status, 0);
        // Clears each entry, since a handle of 0 stands for a set that has no block yet.
        for (int32_t i = 1; i <= n; ++i) put(h, i, 0);
    }
    void fill(BLOCK_HANDLE h, const std::vector<int32_t>& values) {
        for (size_t i = 0; i < values.size(); ++i) put(h, static_cast<int32_t>(i + 1), values[i]);
    }
    // The address is looked up from the handle at each access, so none is kept across calls that
    // may allocate.
    void put(BLOCK_HANDLE h, int32_t i, int32_t v) { PUT_INT_ELEMENT(block_addr(work(), st(), h), i, v); }
    int32_t get(BLOCK_HANDLE h, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    void add_members(int32_t s, const std::string& prefix, int32_t n) {
        // Noted before the inserts: the set's names take the following numbers in a row, so A gets
        // 1 to 3, B 4 to 7, P 8 to 17 and Q 18 to 27.
        put(st().SETELEMH, s, st().NELEMS + 1);
        for (int32_t j = 1; j <= n; ++j) {
            const std::string name = prefix + std::to_string(j);
            int32_t status = 0;
            NAME_TABLE_INSERT(work(), st(), st().ELEMNAMEH, st().NELEMS, st().MAXELEMS, name.data(),
                              static_cast<int32_t>(name.size()), st().ELEMHASHH, st().ELEMHASHSZ, status);
            ASSERT_EQ(status, 0);
        }
        put(st().SETCARDH, s, n);
    }

    int32_t add(int32_t s, std::initializer_list<int32_t> tuple) {
        std::vector<int32_t> t(tuple);
        int32_t status = -1;
        SET_HASH_ADD_MEMBER(work(), st(), s, t.data(), status);
        return status;
    }
    std::vector<int32_t> tuple_of(int32_t s, int32_t m) {
        std::vector<int32_t> t(MAX_SET_DIMENSION, 0);
        int32_t n = 0;
        MEMBER_INDEX_TUPLE(work(), st(), s, m, n, t.data());
        // A refused read gives n = -1 and comes back as an empty vector.
        t.resize(n < 0 ? 0 : n);
        return t;
    }
    int32_t card(int32_t s) { return get(st().SETCARDH, s); }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
};

TEST_F(SetStorageTest, ArityAndDimension) {
    // Set numbers run from 1 to NSETS; numbers outside give -1 instead of a table access.
    EXPECT_EQ(SET_ARITY(work(), st(), 0), -1);
    EXPECT_EQ(SET_ARITY(work(), st(), kSets + 1), -1);
    EXPECT_EQ(SET_ARITY(work(), st(), 1), 1);
    EXPECT_EQ(SET_ARITY(work(), st(), 3), 2);
    EXPECT_EQ(SET_DIMENSION(work(), st(), 2), 1);
    EXPECT_TRUE(is_true(IS_PRIMITIVE_SET(work(), st(), 4)));
    EXPECT_FALSE(is_true(IS_PRIMITIVE_SET(work(), st(), 6)));
    EXPECT_TRUE(is_true(IN_SET_RANGE(work(), st(), 2, 4)));
    EXPECT_FALSE(is_true(IN_SET_RANGE(work(), st(), 2, 5)));
    EXPECT_FALSE(is_true(IN_SET_RANGE(work(), st(), 2, 0)));
}

// B has 4 members, so member m is ((m - 1) / 4 + 1, (m - 1) % 4 + 1). Member 5 gives 4 / 4 + 1 = 2
// and 4 % 4 + 1 = 1. D has no tuple block here, so the tuple is worked out from the number alone.
TEST_F(SetStorageTest, DenseTuplesByMixedRadix) {
    EXPECT_EQ(tuple_of(3, 1), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(tuple_of(3, 4), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(tuple_of(3, 5), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(tuple_of(3, 12), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(tuple_of(2, 3), (std::vector<int32_t>{3}));
}

// A set with too many positions is answered with -1, the same as a set number that does not exist.
TEST_F(SetStorageTest, TooManyIndexPositions) {
    int32_t n = 0;
    std::vector<int32_t> t(64, 0);
    MEMBER_INDEX_TUPLE(work(), st(), 8, 1, n, t.data());
    EXPECT_EQ(n, -1);
    MEMBER_INDEX_TUPLE(work(), st(), 0, 1, n, t.data());
    EXPECT_EQ(n, -1);
}

TEST_F(SetStorageTest, CompareTuples) {
    const int32_t a[] = {1, 2}, b[] = {1, 3}, c[] = {2, 1}, d[] = {1, 9};
    int32_t r = 7;
    COMPARE_TUPLES(a, 1, b, 1, 2, r);
    EXPECT_EQ(r, -1);
    // The first position that differs decides: 2 against 1 gives 1, whatever follows.
    COMPARE_TUPLES(c, 1, d, 1, 2, r);
    EXPECT_EQ(r, 1);
    const int32_t long_a[] = {5, 1, 2, 6};
    // The number after each array is a start position counted from 1, not a tuple number. Starting
    // at 2, the first array gives {1, 2}, which equals a.
    COMPARE_TUPLES(long_a, 2, a, 1, 2, r);
    EXPECT_EQ(r, 0);
}

TEST_F(SetStorageTest, FindWithoutAndWithAHash) {
    const int32_t t[] = {1, 1};
    int32_t out = 0;
    EXPECT_FALSE(is_true(FIND_SET_MEMBER(work(), st(), 6, t, out)));
    // With no hash the answer is -1; with one, a miss gives a bucket number instead, as checked
    // below.
    EXPECT_EQ(out, -1);

    // A value set beforehand, to see that making the hash leaves this entry alone.
    put(st().SETLATEH, 6, 7);
    int32_t status = -1;
    SET_HASH_INIT(work(), st(), 6, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(get(st().SETCAPH, 6), 101);
    EXPECT_EQ(get(st().SETBKTSZH, 6), 409);
    EXPECT_EQ(get(st().SETLATECAPH, 6), 101);
    EXPECT_EQ(get(st().SETLATEH, 6), 7);  // kept
    EXPECT_EQ(card(6), 0);
    // Room for 101 members of two positions, 101 * 2 = 202 words.
    EXPECT_EQ(st().BLKSIZE[get(st().SETTUPH, 6)], 202);
    const int32_t looks = st().SETHLOOK;
    EXPECT_FALSE(is_true(FIND_SET_MEMBER(work(), st(), 6, t, out)));
    EXPECT_GE(out, 1);
    EXPECT_LE(out, 409);
    EXPECT_EQ(st().SETHLOOK, looks + 1);
}

TEST_F(SetStorageTest, MemberHashGrowth) {
    std::vector<std::pair<int32_t, int32_t>> added;
    for (int32_t i = 1; i <= 10 && added.size() < 60; ++i)
        for (int32_t j = 1; j <= 10 && added.size() < 60; ++j) added.emplace_back(i, j);

    // The first add makes the hash itself, which counts as the first growth.
    ASSERT_EQ(add(6, {added[0].first, added[0].second}), SET_ADD_OK);
    EXPECT_EQ(get(st().SETCAPH, 6), 101);
    EXPECT_EQ(get(st().SETBKTSZH, 6), 409);
    EXPECT_EQ(st().SETHGROW, 1);
    for (int k = 1; k < 50; ++k) ASSERT_EQ(add(6, {added[k].first, added[k].second}), SET_ADD_OK);
    EXPECT_EQ(card(6), 50);
    EXPECT_EQ(get(st().SETCAPH, 6), 101);  // 49 < 50 before the 50th add
    EXPECT_EQ(st().SETHGROW, 1);
    // The 51st add finds 50 members and enlarges both tables first, well before the 101 tuple
    // places are used up.
    ASSERT_EQ(add(6, {added[50].first, added[50].second}), SET_ADD_OK);
    EXPECT_EQ(get(st().SETCAPH, 6), 211);
    EXPECT_EQ(get(st().SETBKTSZH, 6), 853);
    EXPECT_EQ(st().SETHGROW, 2);
    for (int k = 51; k < 60; ++k) ASSERT_EQ(add(6, {added[k].first, added[k].second}), SET_ADD_OK);

    // Every member keeps its number and is found again after the growth.
    for (int k = 0; k < 60; ++k) {
        const int32_t t[] = {added[k].first, added[k].second};
        int32_t out = 0;
        ASSERT_TRUE(is_true(FIND_SET_MEMBER(work(), st(), 6, t, out))) << k;
        // Growth spreads the members over new buckets but must not renumber them, as the member
        // number is what other tables refer to.
        EXPECT_EQ(out, k + 1);
        EXPECT_EQ(tuple_of(6, k + 1), (std::vector<int32_t>{added[k].first, added[k].second}));
    }
}

TEST_F(SetStorageTest, DuplicateMemberIsNamed) {
    ASSERT_EQ(add(6, {1, 2}), SET_ADD_OK);
    ASSERT_EQ(add(6, {10, 3}), SET_ADD_OK);
    EXPECT_EQ(add(6, {10, 3}), SET_ADD_DUPLICATE);
    EXPECT_EQ(card(6), 2);
    EXPECT_EQ(st().ERRIA2, 6);
    // Both are 8, the number of characters in "(P10,Q3)"; the rest of the error text is blank.
    EXPECT_EQ(st().ERRIA1, 8);
    EXPECT_EQ(st().ERRIA3, 8);
    EXPECT_EQ(std::string(st().ERRTXT2, 8), "(P10,Q3)");
    EXPECT_EQ(st().ERRTXT2[8], ' ');
}

TEST_F(SetStorageTest, RefusedMembers) {
    EXPECT_EQ(add(4, {1}), SET_ADD_PRIMITIVE);
    EXPECT_EQ(card(4), 10);
    // The refusal comes before any storage is made for the primitive set.
    EXPECT_EQ(get(st().SETTUPH, 4), 0);
    // P has 10 members and positions count from 1, so both 11 and 0 fall outside.
    EXPECT_EQ(add(6, {11, 1}), SET_ADD_NOT_IN_PARENTS);
    EXPECT_EQ(add(6, {1, 0}), SET_ADD_NOT_IN_PARENTS);
    EXPECT_EQ(card(6), 0);
}

// T's parent is sparse, so a tuple must be an actual member of S: (2,2) is refused although P2 and
// Q2 exist. U's parent D is dense, so being within 3 and 4 is enough, with (3,4) as the last pair
// that fits.
TEST_F(SetStorageTest, MembersOfSparseAndDenseParents) {
    ASSERT_EQ(add(6, {1, 2}), SET_ADD_OK);
    EXPECT_EQ(add(7, {1, 2}), SET_ADD_OK);  // S holds (1,2)
    EXPECT_EQ(add(7, {2, 2}), SET_ADD_NOT_IN_PARENTS);
    EXPECT_EQ(add(9, {3, 4}), SET_ADD_OK);  // D is every (A,B) pair
    EXPECT_EQ(add(9, {4, 1}), SET_ADD_NOT_IN_PARENTS);
    EXPECT_EQ(add(9, {1, 5}), SET_ADD_NOT_IN_PARENTS);
}

// Each tuple is worked out from D's member number and appended in that same order, so the stored
// block agrees with the computed one.
TEST_F(SetStorageTest, AppendToADenseSet) {
    for (int32_t m = 1; m <= 12; ++m) {
        const std::vector<int32_t> t = tuple_of(3, m);
        int32_t status = -1;
        SET_APPEND_MEMBER(work(), st(), 3, t.data(), status);
        ASSERT_EQ(status, SET_ADD_OK);
    }
    EXPECT_EQ(card(3), 12);
    EXPECT_EQ(get(st().SETCAPH, 3), 100);
    EXPECT_EQ(get(st().SETBKTSZH, 3), 0);  // no hash
    const int32_t* tuples = block_addr(work(), st(), get(st().SETTUPH, 3));
    // Member 12 starts at word 2 * 11 = 22 and holds (3,4).
    EXPECT_EQ(tuples[2 * 11], 3);
    EXPECT_EQ(tuples[2 * 11 + 1], 4);
    int32_t status = -1;
    const int32_t one[] = {1};
    SET_APPEND_MEMBER(work(), st(), 1, one, status);
    EXPECT_EQ(status, SET_ADD_PRIMITIVE);
}

// The first product adds 3 * 4 = 12 tuples and the second 2 * 1 = 2 behind them, so the capacity
// is exactly 14. The added (1,1) and (2,1) are already stored: a product is written without a
// check for duplicates.
TEST_F(SetStorageTest, AppendProductWritesEveryCombinationInOrder) {
    int32_t status = -1;
    const int32_t cards[] = {3, 4};
    SET_APPEND_PRODUCT(work(), st(), 3, cards, 2, status);
    ASSERT_EQ(status, SET_ADD_OK);
    const int32_t more[] = {2, 1};
    SET_APPEND_PRODUCT(work(), st(), 3, more, 2, status);
    ASSERT_EQ(status, SET_ADD_OK);
    ASSERT_EQ(card(3), 14);
    EXPECT_EQ(get(st().SETCAPH, 3), 14);
    const int32_t* tuples = block_addr(work(), st(), get(st().SETTUPH, 3));
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 4; ++j) expected.insert(expected.end(), {i, j});
    expected.insert(expected.end(), {1, 1, 2, 1});
    EXPECT_EQ(std::vector<int32_t>(tuples, tuples + 28), expected);

    // A zero count makes the product empty, which is a success that adds nothing.
    const int32_t none[] = {3, 0};
    SET_APPEND_PRODUCT(work(), st(), 3, none, 2, status);
    EXPECT_EQ(status, SET_ADD_OK);
    EXPECT_EQ(card(3), 14);
    SET_APPEND_PRODUCT(work(), st(), 3, cards, 1, status);  // not the set's dimension
    // A wrong number of positions is reported with the same code as a lack of memory, and the
    // member count stays as it was.
    EXPECT_EQ(status, SET_ADD_NO_MEMORY);
    SET_APPEND_PRODUCT(work(), st(), 1, cards, 1, status);
    EXPECT_EQ(status, SET_ADD_PRIMITIVE);
    EXPECT_EQ(card(3), 14);
}

TEST_F(SetStorageTest, FailedGrowthAddsNothing) {
    // Adds (1,1) to (5,10), the 50 members after which the next add has to grow the hash.
    for (int k = 1; k <= 50; ++k) ASSERT_EQ(add(6, {(k - 1) / 10 + 1, (k - 1) % 10 + 1}), SET_ADD_OK);
    const BLOCK_HANDLE tuples = get(st().SETTUPH, 6);
    const BLOCK_HANDLE buckets = get(st().SETBKTH, 6);
    // Take every free word: the 51st member cannot grow the hash.
    CMPACT(work(), st());
    BLOCK_HANDLE hog = 0;
    // Compacting first brings the free words together, so that one block can take all of them.
    int32_t count = st().POOLFREE, status = 0;
    SETBLK(BLKINT, count, work(), st(), hog, status);
    ASSERT_EQ(st().POOLFREE, 0);
    // Growth has to get its new blocks before it changes anything. After the failure the count,
    // sizes, handles and tuples are all as before, so the set stays usable.
    EXPECT_EQ(add(6, {6, 1}), SET_ADD_NO_MEMORY);
    EXPECT_EQ(card(6), 50);
    EXPECT_EQ(get(st().SETCAPH, 6), 101);
    EXPECT_EQ(get(st().SETBKTSZH, 6), 409);
    EXPECT_EQ(get(st().SETTUPH, 6), tuples);
    EXPECT_EQ(get(st().SETBKTH, 6), buckets);
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(tuple_of(6, k)[1], (k - 1) % 10 + 1);
    RLSBLK(st(), hog);
    EXPECT_EQ(add(6, {6, 1}), SET_ADD_OK);
    EXPECT_EQ(get(st().SETCAPH, 6), 211);
    const int32_t t[] = {6, 1};
    int32_t out = 0;
    EXPECT_TRUE(is_true(FIND_SET_MEMBER(work(), st(), 6, t, out)));
    // The same tuple now becomes member 51; the failed try used up no number.
    EXPECT_EQ(out, 51);
}

TEST_F(SetStorageTest, ReleaseSetHashes) {
    ASSERT_EQ(add(6, {1, 2}), SET_ADD_OK);
    int32_t status = -1;
    // T gets a hash without members, so that the release has both a filled and an empty one to
    // deal with.
    SET_HASH_INIT(work(), st(), 7, status);
    ASSERT_EQ(status, 0);
    RELEASE_SET_HASHES(work(), st());
    for (BLOCK_HANDLE h : {st().SETTUPH, st().SETBKTH, st().SETBKTSZH, st().SETCAPH, st().SETCARDH,
                           st().SETLATEH, st().SETLATEVARH, st().SETLATECAPH})
        EXPECT_EQ(h, 0);
    // What stays in use: the other set tables and the member-name table.
    int64_t live = 0;
    for (BLOCK_HANDLE h : {st().SETIXBEGH, st().SETDEPBEGH, st().SETELEMH, st().SETI4H, st().SETI5H,
                           st().IXSETLSTH, st().SETDEPH, st().ELEMNAMEH, st().ELEMHASHH})
        live += st().BLKSIZE[h];
    // The free words must equal the pool less the blocks still in use, so a member block that was
    // not given back would show here.
    EXPECT_EQ(st().POOLFREE, st().POOLSIZE - live);
}

// ---- the member index of a generation ----

// S(P,Q) with members listed out of order: the index finds them by any
// position, ascending, and sees members added after it was built.
TEST_F(SetStorageTest, MemberIndexFindsMembersByPosition) {
    for (auto t : {std::initializer_list<int32_t>{3, 5}, {1, 2}, {3, 1}, {7, 5}, {3, 9}}) ASSERT_EQ(add(6, t), SET_ADD_OK);
    std::vector<int32_t> members;
    // A 0 leaves that position open: {3, 0} asks for all members whose first position is 3.
    const int32_t by_first[] = {3, 0};
    EXPECT_FALSE(MATCHING_MEMBERS(work(), st(), 6, by_first, members));  // no generation running

    MemberIndexScope scope(st());
    ASSERT_TRUE(MATCHING_MEMBERS(work(), st(), 6, by_first, members));
    EXPECT_EQ(members, (std::vector<int32_t>{1, 3, 5}));
    const int32_t by_second[] = {0, 5}, both[] = {3, 5}, unused[] = {2, 0}, none[] = {0, 0};
    ASSERT_TRUE(MATCHING_MEMBERS(work(), st(), 6, by_second, members));
    EXPECT_EQ(members, (std::vector<int32_t>{1, 4}));
    ASSERT_TRUE(MATCHING_MEMBERS(work(), st(), 6, both, members));
    EXPECT_EQ(members, (std::vector<int32_t>{1}));
    // True with an empty list says that no member matches. False, as for a pattern with no
    // position given, says that the index has no answer.
    ASSERT_TRUE(MATCHING_MEMBERS(work(), st(), 6, unused, members));
    EXPECT_TRUE(members.empty());
    EXPECT_FALSE(MATCHING_MEMBERS(work(), st(), 6, none, members));
    // Not for a dense set, nor for one not built yet.
    const int32_t dense[] = {1, 0};
    EXPECT_FALSE(MATCHING_MEMBERS(work(), st(), 3, dense, members));
    EXPECT_FALSE(MATCHING_MEMBERS(work(), st(), 7, by_first, members));

    // The new member gets number 6 and must turn up in the next answer, although the index was
    // already in use.
    ASSERT_EQ(add(6, {3, 4}), SET_ADD_OK);
    ASSERT_TRUE(MATCHING_MEMBERS(work(), st(), 6, by_first, members));
    EXPECT_EQ(members, (std::vector<int32_t>{1, 3, 5, 6}));
}

TEST_F(SetStorageTest, MemberIndexPicksForLoopTests) {
    for (auto t : {std::initializer_list<int32_t>{3, 5}, {1, 2}, {3, 1}, {7, 5}, {3, 9}}) ASSERT_EQ(add(6, t), SET_ADD_OK);
    MemberIndexScope scope(st());
    // Enclosing loops hold index variables 1 (value 3) and 2 (value 5).
    auto value_of = [](int32_t id) { return id == 1 ? 3 : 5; };
    std::vector<int32_t> picks = {42};  // picks are appended
    // A loop over Q (index 3) tested by @IN( S, 1, 3): Q's values, ascending.
    const int32_t ids[] = {1, 3};
    // Position 1 is fixed to 3 by index 1, and position 2 is the loop's own index. The members
    // with P = 3 hold 5, 1 and 9 there, which come back sorted.
    ASSERT_TRUE(MEMBER_TEST_PICKS(work(), st(), 6, 2, ids, 3, 10, value_of, picks));
    EXPECT_EQ(picks, (std::vector<int32_t>{42, 1, 5, 9}));
    picks.clear();
    ASSERT_TRUE(MEMBER_TEST_PICKS(work(), st(), 6, 2, ids, 3, 8, value_of, picks));  // only values up to 8
    EXPECT_EQ(picks, (std::vector<int32_t>{1, 5}));
    // Refused are a loop index used twice, an index that belongs to a later loop and has no value
    // yet, and a test that does not mention the loop's index.
    const int32_t twice[] = {3, 3}, later[] = {4, 3}, none[] = {1, 2};
    EXPECT_FALSE(MEMBER_TEST_PICKS(work(), st(), 6, 2, twice, 3, 10, value_of, picks));
    EXPECT_FALSE(MEMBER_TEST_PICKS(work(), st(), 6, 2, later, 3, 10, value_of, picks));
    EXPECT_FALSE(MEMBER_TEST_PICKS(work(), st(), 6, 2, none, 3, 10, value_of, picks));

    // A loop over S (indexes 3 and 4) whose second position equals index 2:
    // the members with Q = 5.
    picks.clear();
    const int32_t left[] = {2}, right[] = {4};
    // The picks here are member numbers of S and not values of one position: members 1 and 4 have
    // 5 in second place.
    ASSERT_TRUE(BINDING_TEST_PICKS(work(), st(), 6, 1, left, right, 3, value_of, picks));
    EXPECT_EQ(picks, (std::vector<int32_t>{1, 4}));
    // One side must belong to the loop and the other to an enclosing one. Indexes 3 and 4 are both
    // the loop's own, and 1 and 2 are both outside it, so neither pair narrows the loop.
    const int32_t own_left[] = {3}, own_right[] = {4}, outer[] = {1};
    EXPECT_FALSE(BINDING_TEST_PICKS(work(), st(), 6, 1, own_left, own_right, 3, value_of, picks));
    EXPECT_FALSE(BINDING_TEST_PICKS(work(), st(), 6, 1, outer, left, 3, value_of, picks));
}

}  // namespace
