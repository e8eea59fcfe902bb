/*
 * Checks how a model name is resolved to a kind and an index, and how names are cleaned up before
 * they are stored. The fixture fills the set, attribute, row, scalar, procedure and all-different
 * tables of one model record, and the lookups then search that record. The rewriting cases work on
 * plain character buffers and need no record, while the block test runs the same kind of rewriting
 * over packed entries in the work array.
 */
#include "engine/kernel/name_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/case_names.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

class ModelNameLookup : public SetTablesFixture {
protected:
    void SetUp() override {
        SetTablesFixture::SetUp();
        // CITIES is entered both as a set and as a row name, so a lookup of it shows which table
        // is searched first. Insertion order fixes the expected indices: CAPROW comes second among
        // the rows, so it is row 2.
        primitive("CITIES", {"ROME", "OSLO"}, {"DEMAND", "J"});
        primitive("PLANTS", {"OSLO", "LIMA"});
        insert(st().RNAMEH, st().NROWNAMES, st().RNAMEHASHH, st().RNAMEHASHSZ, "CITIES");
        insert(st().RNAMEH, st().NROWNAMES, st().RNAMEHASHH, st().RNAMEHASHSZ, "CAPROW");
        insert(st().SCLNAMEH, st().NSCLVARS, st().SCLHASHH, st().SCLHASHSZ, "PROFIT");
        insert(st().PROCNAMEH, st().NPROCS, st().PROCHASHH, st().PROCHASHSZ, "SOLVEIT");
        insert(st().ADNAMEH, st().NALLDIFF, st().ADHASHH, st().ADHASHSZ, "DIFFS");
    }
    void insert(BLOCK_HANDLE& names, int32_t& count, BLOCK_HANDLE& hash, int32_t& hsize, const std::string& n) {
        int32_t status = 0;
        NAME_TABLE_INSERT(work(), st(), names, count, caps_for(names), n.data(), static_cast<int32_t>(n.size()),
                          hash, hsize, status);
        ASSERT_EQ(status, 0);
    }
    // Capacity of each table (they grow their blocks themselves).
    int32_t& caps_for(BLOCK_HANDLE& names) {
        for (auto& [h, c] : table_caps_)
            if (h == &names) return c;
        // A table met for the first time starts at capacity 0, which makes its first insert
        // allocate the block. The reference returned is good until the next push_back, so use it
        // within one insert call.
        table_caps_.push_back({&names, 0});
        return table_caps_.back().second;
    }
    void push_index(const std::string& n) {
        // Entries are blank-padded to NAMELEN without a terminator, so the slot is cleared before
        // the copy. The name must not exceed NAMELEN characters.
        std::memset(st().INDEXNAME[st().NINDEX], ' ', NAMELEN);
        std::memcpy(st().INDEXNAME[st().NINDEX], n.data(), n.size());
        ++st().NINDEX;
    }
    std::pair<int32_t, int32_t> lookup(const std::string& n) {
        std::string name = n;
        // The lookup receives no length, so the sentinel marks where the text ends.
        name.push_back(TXTSENTINEL);
        int32_t kind = -1, index = -1;
        FIND_MODEL_NAME(work(), st(), name.data(), kind, index);
        return {kind, index};
    }
    std::vector<std::pair<BLOCK_HANDLE*, int32_t>> table_caps_;
};

using KindIndex = std::pair<int32_t, int32_t>;

TEST_F(ModelNameLookup, SearchOrderDecidesBetweenTables) {
    EXPECT_EQ(lookup("CITIES"), KindIndex(NAME_SET, 1));   // also a row name
    EXPECT_EQ(lookup("CAPROW"), KindIndex(NAME_ROW, 2));
    EXPECT_EQ(lookup("DEMAND"), KindIndex(NAME_ATTRIBUTE, 1));
    EXPECT_EQ(lookup("PROFIT"), KindIndex(NAME_SCALAR, 1));
    EXPECT_EQ(lookup("SOLVEIT"), KindIndex(NAME_PROCEDURE, 1));
    EXPECT_EQ(lookup("DIFFS"), KindIndex(NAME_ALLDIFF_SET, 1));
    EXPECT_EQ(lookup("NOWHERE"), KindIndex(NAME_NOT_FOUND, 0));
}

// Both answers carry index 2, since J is the second attribute and also the second index pushed.
// The kind alone shows that the index variable has taken over.
TEST_F(ModelNameLookup, IndexVariableInScopeHidesAnAttribute) {
    EXPECT_EQ(lookup("J"), KindIndex(NAME_ATTRIBUTE, 2));
    push_index("I");
    push_index("J");
    push_index("K");
    EXPECT_EQ(lookup("J"), KindIndex(NAME_INDEX, 2));
    EXPECT_EQ(lookup("CITIES"), KindIndex(NAME_SET, 1));
}

TEST_F(ModelNameLookup, NameEndsAtItsFirstBlank) {
    EXPECT_EQ(lookup("PROFIT LATER"), KindIndex(NAME_SCALAR, 1));
}

TEST_F(ModelNameLookup, LongNamesAreLookedUpByTheirFirst64Characters) {
    const std::string long_name(64, 'Q');
    insert(st().SCLNAMEH, st().NSCLVARS, st().SCLHASHH, st().SCLHASHSZ, long_name);
    // The name asked for has 70 characters. Cut to 64 it equals the stored one, which is scalar 2
    // because PROFIT is scalar 1.
    EXPECT_EQ(lookup(long_name + "XYZWV0"), KindIndex(NAME_SCALAR, 2));
}

TEST_F(ModelNameLookup, PrimitiveMembersByLinearSearch) {
    auto find = [&](const std::string& n, int32_t s) {
        std::string name = n;
        name.resize(NAMELEN, ' ');
        int32_t pos = -1;
        // The set number goes in and comes out: 0 asks for a search through the sets and is
        // replaced by the set found. It stays 0 when no set holds the member, as for PARIS.
        FIND_PRIMITIVE_MEMBER(work(), st(), name.data(), s, pos);
        return KindIndex(s, pos);
    };
    EXPECT_EQ(find("OSLO", 0), KindIndex(1, 2));  // the first set holding it
    EXPECT_EQ(find("OSLO", 2), KindIndex(2, 1));
    EXPECT_EQ(find("LIMA", 0), KindIndex(2, 2));
    EXPECT_EQ(find("PARIS", 0), KindIndex(0, 0));
    EXPECT_EQ(find("OSLO", 3), KindIndex(3, 0));  // beyond the sets
}

struct ValidCase {
    std::string in;
    bool prefix;
    std::string out;
    bool unchanged;
};

// The printed text becomes the test's name, and GoogleTest accepts only letters, digits and
// underscores there, so the raw input has to be spelled out.
void PrintTo(const ValidCase& c, std::ostream* os) {
    *os << case_names::spelled(c.in) << (c.prefix ? "_with_prefix" : "");
}

class MakeValidName : public ::testing::TestWithParam<ValidCase> {};

TEST_P(MakeValidName, RewritesTheText) {
    const ValidCase& c = GetParam();
    std::vector<char> text(c.in.begin(), c.in.end());
    text.resize(text.size() + 2, '#');  // room for a prefix, and a guard
    // Carries the input length in and the result length out: "2x" goes in as 2 and comes back as 3
    // for "_2X".
    int32_t n = static_cast<int32_t>(c.in.size());
    int32_t unchanged = 0;
    MAKE_VALID_NAME(text.data(), n, c.prefix ? LTRUE : LFALSE, unchanged);
    EXPECT_EQ(std::string(text.data(), n), c.out);
    EXPECT_EQ(is_true(unchanged), c.unchanged);
}

// Dropping leading blanks does not count as a change, but upper-casing, replacing a character,
// prefixing or cutting does. The prefix is added before the cut to 64, so a 9 followed by 63
// letters loses its last letter.
INSTANTIATE_TEST_SUITE_P(
    ValidNames, MakeValidName,
    ::testing::Values(ValidCase{"2x", true, "_2X", false}, ValidCase{"  ABC", true, "ABC", true},
                      ValidCase{"A-B", true, "A_B", false}, ValidCase{"2X", false, "2X", true},
                      ValidCase{"abc", false, "ABC", false}, ValidCase{"   ", true, "   ", true},
                      ValidCase{"9" + std::string(63, 'A'), true, "_9" + std::string(62, 'A'), false},
                      ValidCase{std::string(70, 'B'), false, std::string(64, 'B'), false}),
    ::testing::PrintToStringParamName());

TEST_F(ModelNameLookup, ValidateNameBlock) {
    BLOCK_HANDLE block = 0;
    int32_t chars = 4 * NAMELEN, status = 0;
    SETBLK(BLKCHAR, chars, work(), st(), block, status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> entries = {"ab", "CD", "", "  ab"};
    for (size_t i = 0; i < entries.size(); ++i)
        PUT_PACKED_NAME(nullptr, block_addr(work(), st(), block), static_cast<int32_t>(i + 1), entries[i].data(),
                        static_cast<int32_t>(entries[i].size()));
    // The start value -5 shows that the count is set afresh and not added to. Entries 1 and 4 are
    // rewritten, CD is already valid and the blank entry raises the empty flag, which gives 2.
    int32_t empty = 0, changed = -5;
    VALIDATE_NAME_BLOCK(work(), st(), block, 4, LTRUE, empty, changed);
    EXPECT_TRUE(is_true(empty));
    EXPECT_EQ(changed, 2);
    auto entry = [&](int32_t k) {
        char buf[NAMELEN];
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work(), st(), block), k, NAMELEN, buf, len);
        // The whole field is compared, so the blank padding after the name is checked too.
        return std::string(buf, NAMELEN);
    };
    EXPECT_EQ(entry(1), "AB" + std::string(62, ' '));
    EXPECT_EQ(entry(2), "CD" + std::string(62, ' '));
    EXPECT_EQ(entry(4), "AB" + std::string(62, ' '));
}

}  // namespace
