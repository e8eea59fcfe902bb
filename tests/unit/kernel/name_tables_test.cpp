/*
 * Exercises the hashed name tables: the hash functions, the packed name blocks, and insertion,
 * lookup and growth. A table consists of a names block, a count, a capacity, a hash block and a
 * hash size, all kept in the model record, while the blocks live in the work array. Inserting
 * appends a name and enters its number in the hash, enlarging either block when needed. A lookup
 * returns the entry number, 0 when there is no hash yet, or the negated number of a free slot. The
 * failure tests use up the pool and check that a refused insert leaves the table as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"
#include "tests/unit/case_names.h"

namespace {

// A table over the set-name fields of a fresh record and work array.
class NameTableTest : public ::testing::Test {
protected:
    void SetUp() override { make_pool(1 << 20); }

    // Builds a fresh record and pool, so a test may call it again to replace the large default
    // one; handles from the earlier record are then meaningless. The heap size must be set before
    // INTMEM lays out the pool. It is given in bytes, four per word, and widened to 64 bits before
    // the multiplication.
    void make_pool(int32_t words) {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        work_.assign(words, 0);
        PRAXHEAPSZ(*st_, static_cast<int64_t>(words) * 4);
        INTMEM(work_.data(), *st_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    // Returns the status: 0 when the name was added, 1 in the tests where the pool has no room
    // left.
    int32_t insert(const std::string& name) {
        int32_t status = -1;
        NAME_TABLE_INSERT(work(), st(), st().SETNAMEH, st().NSETS, st().MAXSETS, name.data(),
                          static_cast<int32_t>(name.size()), st().SETHASHH, st().SETHASHSZ, status);
        return status;
    }
    int32_t find(const char* name, int32_t n) {
        // The start value is one that no test expects, so a lookup that fails to set its result
        // shows up.
        int32_t result = 12345;
        NAME_TABLE_FIND(work(), st(), st().SETNAMEH, name, n, st().SETHASHH, st().SETHASHSZ, result);
        return result;
    }
    int32_t find(const std::string& name) { return find(name.data(), static_cast<int32_t>(name.size())); }
    int32_t find_in_range(const std::string& name, int32_t lo, int32_t hi) {
        int32_t result = 12345;
        NAME_TABLE_FIND_IN_RANGE(work(), st(), st().SETNAMEH, name.data(), static_cast<int32_t>(name.size()),
                                 st().SETHASHH, st().SETHASHSZ, lo, hi, result);
        return result;
    }
    // Slot numbers start at 1, hence the subtraction. A slot holds an entry number, or 0 when it
    // is free.
    int32_t slot(int32_t h) { return block_addr(work(), st(), st().SETHASHH)[h - 1]; }
    // Takes every free word of the pool; give_back() returns them.
    void exhaust_pool() {
        // The pool is compacted before its free count is read, so that one block can take the
        // whole amount. The assertion confirms that nothing is left for the next allocation.
        CMPACT(work(), st());
        int32_t count = st().POOLFREE, status = 0;
        SETBLK(BLKINT, count, work(), st(), hog_, status);
        ASSERT_EQ(st().POOLFREE, 0);
    }
    void give_back() { RLSBLK(st(), hog_); }

    static std::string name_of(int i) { return "N" + std::to_string(i); }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    // Handle of the block that fills the pool, valid between exhaust_pool() and give_back().
    BLOCK_HANDLE hog_ = 0;
};

struct HashCase {
    const char* text;
    int32_t hsize;
    int32_t h;
};

// The size is part of the test name because the empty text appears with two sizes, and GoogleTest
// needs distinct names.
void PrintTo(const HashCase& c, std::ostream* os) {
    *os << case_names::spelled(c.text) << "_in_" << c.hsize << "_slots";
}

class HashNameTest : public ::testing::TestWithParam<HashCase> {};

// Runs the terminated form and the form with an explicit length on the same text; both must agree,
// or names stored through one could not be found through the other.
TEST_P(HashNameTest, Value) {
    int32_t h = 0;
    HASH_NAME(GetParam().text, GetParam().hsize, h);
    EXPECT_EQ(h, GetParam().h) << GetParam().text;
    EXPECT_EQ(HASH_NAME_N(GetParam().text, static_cast<int32_t>(std::strlen(GetParam().text)), GetParam().hsize),
              GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(NameTable, HashNameTest,
                         ::testing::Values(HashCase{"A", 67, 25}, HashCase{"ABC", 67, 30},
                                           HashCase{"abc", 67, 12},  // case counts
                                           HashCase{"", 67, 1}, HashCase{"", 409, 1}),
                         ::testing::PrintToStringParamName());

TEST(NameTableHash, LongNamesStayInRange) {
    // Folding keeps the 64-bit sum in range; every result lies in 1..HSIZE.
    std::string name(64, 'Z');
    // As a signed character 0xE9 is 233 - 256 = -23, so the remainder must not be allowed to yield
    // a slot below 1.
    name[10] = static_cast<char>(0xE9);  // a byte above 127 counts as negative
    for (int32_t size : {2, 67, 137, 409, 1000003}) {
        int32_t h = 0;
        HASH_NAME(name.c_str(), size, h);
        EXPECT_GE(h, 1);
        EXPECT_LE(h, size);
    }
}

TEST(NameTableHash, TupleHash) {
    const int32_t values[] = {1, 2};
    int32_t h = 0;
    HASH_TUPLE(values, 2, 409, h);
    EXPECT_EQ(h, 200);
    HASH_TUPLE(values, 0, 409, h);
    EXPECT_EQ(h, 1);
    // A negative value and one just 7 below the largest int32 test that the result stays within
    // the table.
    const int32_t negative[] = {-1, 7, 2147483640};
    HASH_TUPLE(negative, 3, 853, h);
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 853);
}

TEST(NameTablePacked, PutAndGet) {
    std::vector<char> block(3 * NAMELEN, '#');
    // Entries are numbered from 1, so entry 2 covers bytes 64 to 127; bytes 0 and 128 are the
    // nearest starts of its neighbours.
    PUT_PACKED_NAME(nullptr, block.data(), 2, "HELLO", 5);
    char buf[NAMELEN];
    int32_t len = -1;
    GET_PACKED_NAME(block.data(), 2, NAMELEN, buf, len);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(std::string(buf, NAMELEN), "HELLO" + std::string(59, ' '));
    EXPECT_EQ(block[0], '#');  // neighbours untouched
    EXPECT_EQ(block[2 * NAMELEN], '#');

    // With a width of 8, entry 3 begins at byte (3 - 1) * 8 = 16, inside what was entry 1 at full
    // width. That is why the neighbours are checked before this step.
    PUT_PACKED_ENTRY(block.data(), 3, "AB", 2, 8);
    GET_PACKED_NAME(block.data(), 3, 8, buf, len);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(std::string(buf, 8), "AB      ");

    PUT_PACKED_NAME(nullptr, block.data(), 1, "", 0);
    GET_PACKED_NAME(block.data(), 1, NAMELEN, buf, len);
    EXPECT_EQ(len, 0);
}

TEST_F(NameTableTest, FirstInsertSizesTheTable) {
    EXPECT_EQ(find("X"), 0);  // no hash yet
    ASSERT_EQ(insert("X"), 0);
    EXPECT_EQ(st().NSETS, 1);
    EXPECT_EQ(st().MAXSETS, 64);
    EXPECT_EQ(st().SETHASHSZ, 67);
    EXPECT_EQ(st().BLKSIZE[st().SETNAMEH], 64 * 16);  // 64 names of 8 units (16 words)
    EXPECT_EQ(find("X"), 1);
}

// The two blocks grow independently. The hash is enlarged once 2 * count + 1 reaches its size:
// with 32 names stored that is 65, below 67, and with 33 it is 67. The names block doubles when
// the 65th name arrives, while the hash of 137 still suffices since 2 * 64 + 1 = 129.
TEST_F(NameTableTest, GrowsNamesAndHash) {
    for (int i = 1; i <= 33; ++i) ASSERT_EQ(insert(name_of(i)), 0);
    EXPECT_EQ(st().SETHASHSZ, 67);
    ASSERT_EQ(insert(name_of(34)), 0);  // 2 * 33 + 1 = 67: rehash
    EXPECT_EQ(st().SETHASHSZ, 137);
    for (int i = 35; i <= 64; ++i) ASSERT_EQ(insert(name_of(i)), 0);
    EXPECT_EQ(st().MAXSETS, 64);
    ASSERT_EQ(insert(name_of(65)), 0);
    EXPECT_EQ(st().MAXSETS, 128);
    EXPECT_EQ(st().SETHASHSZ, 137);
    for (int i = 1; i <= 65; ++i) EXPECT_EQ(find(name_of(i)), i) << i;
}

TEST_F(NameTableTest, FindReportsTheFreeSlot) {
    ASSERT_EQ(insert("AB"), 0);
    const int32_t r = find("CD");
    ASSERT_LT(r, 0);
    EXPECT_EQ(slot(-r), 0);
    int32_t h = 0;
    HASH_NAME("CD", st().SETHASHSZ, h);
    // The free slot reported is the hash of CD itself, since AB occupies a different one.
    EXPECT_EQ(-r, h);

    EXPECT_LT(find("AB "), 0);  // the stored name is 2 long
    EXPECT_LT(find("A"), 0);
    EXPECT_EQ(find("AB"), 1);
}

// Inserting does not look for an equal name. Both entries stay in the hash, and a search meets the
// older one first; the newer is reachable through a range that leaves out entry 1.
TEST_F(NameTableTest, DuplicatesAreKeptAndTheFirstIsFound) {
    ASSERT_EQ(insert("DUP"), 0);
    ASSERT_EQ(insert("DUP"), 0);
    EXPECT_EQ(st().NSETS, 2);
    EXPECT_EQ(find("DUP"), 1);
    EXPECT_EQ(find_in_range("DUP", 2, 2), 2);
}

TEST_F(NameTableTest, FindInRangePassesOverOtherEntries) {
    ASSERT_EQ(insert("M1"), 0);
    ASSERT_EQ(insert("M2"), 0);
    EXPECT_EQ(find_in_range("M1", 1, 1), 1);
    const int32_t r = find_in_range("M1", 2, 2);  // the only equal name is excluded
    ASSERT_LT(r, 0);
    EXPECT_EQ(slot(-r), 0);
}

TEST_F(NameTableTest, LookupsWriteNothingIntoTheCallersName) {
    // A full-width name at the very end of its buffer: the lookups must not
    // touch the byte after it (there is none).
    const std::string full(NAMELEN, 'Q');
    ASSERT_EQ(insert(full), 0);
    // Allocated at exactly NAMELEN bytes, so a memory checker can notice an access past the end.
    auto buffer = std::make_unique<char[]>(NAMELEN);
    std::memcpy(buffer.get(), full.data(), NAMELEN);
    int32_t result = 0;
    NAME_TABLE_FIND(work(), st(), st().SETNAMEH, buffer.get(), NAMELEN, st().SETHASHH, st().SETHASHSZ,
                    result);
    EXPECT_EQ(result, 1);
    NAME_TABLE_FIND_IN_RANGE(work(), st(), st().SETNAMEH, buffer.get(), NAMELEN, st().SETHASHH,
                             st().SETHASHSZ, 1, 1, result);
    EXPECT_EQ(result, 1);

    // A shorter name inside a longer buffer: the character after it stays.
    char text[] = "QQX";
    NAME_TABLE_FIND(work(), st(), st().SETNAMEH, text, 2, st().SETHASHH, st().SETHASHSZ, result);
    EXPECT_EQ(text[2], 'X');
    NAME_TABLE_FIND_IN_RANGE(work(), st(), st().SETNAMEH, text, 2, st().SETHASHH, st().SETHASHSZ, 1, 1,
                             result);
    EXPECT_EQ(text[2], 'X');
}

TEST_F(NameTableTest, FailedNamesGrowthLeavesTheTableUsable) {
    make_pool(4096);
    for (int i = 1; i <= 64; ++i) ASSERT_EQ(insert(name_of(i)), 0);
    exhaust_pool();
    // The 65th name needs a block of 128 names, 2048 words in place of 1024. The capacity may be
    // raised only after that block is obtained; otherwise the next insert would write past the old
    // one.
    EXPECT_EQ(insert(name_of(65)), 1);
    EXPECT_EQ(st().NSETS, 64);
    EXPECT_EQ(st().MAXSETS, 64);  // the capacity the block really holds
    EXPECT_GE(st().BLKSIZE[st().SETNAMEH], 64 * 16);
    for (int i = 1; i <= 64; ++i) EXPECT_EQ(find(name_of(i)), i);
    give_back();
    ASSERT_EQ(insert(name_of(65)), 0);
    EXPECT_EQ(st().MAXSETS, 128);
    EXPECT_EQ(find(name_of(65)), 65);
}

TEST_F(NameTableTest, FailedRehashLeavesTheOldHash) {
    make_pool(4096);
    for (int i = 1; i <= 33; ++i) ASSERT_EQ(insert(name_of(i)), 0);
    // The 34th name calls for a larger hash. The old handle and size must stay in place until the
    // new hash exists, or the 33 stored names could no longer be found.
    const BLOCK_HANDLE old_hash = st().SETHASHH;
    exhaust_pool();
    EXPECT_EQ(insert(name_of(34)), 1);
    EXPECT_EQ(st().NSETS, 33);
    EXPECT_EQ(st().SETHASHSZ, 67);
    EXPECT_EQ(st().SETHASHH, old_hash);
    for (int i = 1; i <= 33; ++i) EXPECT_EQ(find(name_of(i)), i);
    give_back();
    ASSERT_EQ(insert(name_of(34)), 0);
    EXPECT_EQ(st().SETHASHSZ, 137);
    for (int i = 1; i <= 34; ++i) EXPECT_EQ(find(name_of(i)), i);
}

TEST_F(NameTableTest, RehashToAForcedSize) {
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(insert(name_of(i)), 0);
    int32_t status = -1;
    // The requested size is a lower limit: 1000 becomes 1009, the next prime. The entries are
    // hashed again from the names block, so their numbers do not change.
    NAME_TABLE_REHASH(work(), st(), st().SETHASHH, st().SETHASHSZ, 1000, st().SETNAMEH, st().NSETS, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().SETHASHSZ, 1009);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(find(name_of(i)), i);
}

}  // namespace
