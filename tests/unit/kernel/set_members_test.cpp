/*
 * Checks how sets get their members from a range such as FRI to MON or 1 to 12, and how members
 * are then numbered, printed and checked for duplicates. The helper range() tries the text rules
 * alone, counting the bytes first and then expanding into a buffer of that size. The SetMembers
 * tests go through the set tables instead, where the new names are also entered in the element
 * name table. The last test packs a block of names by removing its blank entries.
 */
#include "engine/kernel/set_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kernel/model_arrays.h"
#include "engine/kernel/set_builder.h"
#include "tests/unit/case_names.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The members of a range by the text rules alone; empty when there is no range.
Names range(const std::string& first, const std::string& last) {
    // Both ends need the sentinel that marks where the text stops, and the count upper-cases them
    // in place, so the work is done on copies.
    std::string a = first + TXTSENTINEL, b = last + TXTSENTINEL;
    const int32_t bytes = COUNT_RANGE_MEMBERS(a.data(), b.data());
    if (bytes < 0) return {};
    // The 16 extra characters are a guard: the check further down fails if the expansion writes
    // past the counted bytes.
    std::string out(static_cast<size_t>(bytes) + 16, '#');
    const int32_t m = EXPAND_RANGE_MEMBERS(a.data(), b.data(), out.data());
    Names names;
    size_t at = 0;
    for (int32_t j = 0; j < m; ++j) {
        // The names lie one after another, each closed by a zero byte. FRI, SAT and SUN start at
        // 0, 4 and 8.
        names.emplace_back(out.c_str() + at);
        at += names.back().size() + 1;
    }
    // The count is an upper limit. ITEM001 to ITEM003 counts 24 bytes, but ITEM1, ITEM2 and ITEM3
    // fill only 18.
    EXPECT_LE(at, static_cast<size_t>(bytes)) << first << ".." << last;
    EXPECT_EQ(out.substr(static_cast<size_t>(bytes)), std::string(16, '#'));
    return names;
}

struct RangeCase {
    std::string first, last;
    Names members;  // empty: no range
};

// The suite takes its test names from this output, so it must differ between cases and hold only
// letters, digits and underscores.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << case_names::spelled(c.first) << "_to_" << case_names::spelled(c.last);
}

class RangeRules : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeRules, ExpandTheRange) {
    EXPECT_EQ(range(GetParam().first, GetParam().last), GetParam().members);
}

// Days and months wrap around the end of the week or year, but single letters do not, so E to A is
// no range. Numbered names need the same text in front and may count down, as X10 to X7 does. That
// is also how JAN2024 to JAN2022 goes by year, while DEC2024 to JAN2024 is refused. Leading zeros
// of an item number are dropped, but a four-digit year keeps them.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeRules,
    ::testing::Values(
        RangeCase{"FRI", "MON", {"FRI", "SAT", "SUN", "MON"}}, RangeCase{"SUN", "SUN", {"SUN"}},
        RangeCase{"mon", "wed", {"MON", "TUE", "WED"}}, RangeCase{"NOV", "FEB", {"NOV", "DEC", "JAN", "FEB"}},
        RangeCase{"A", "E", {"A", "B", "C", "D", "E"}}, RangeCase{"E", "A", {}},
        RangeCase{"DEC2024", "JAN2024", {}}, RangeCase{"JAN2024", "JAN2022", {"JAN2024", "JAN2023", "JAN2022"}},
        RangeCase{"X10", "X7", {"X10", "X9", "X8", "X7"}}, RangeCase{"X1", "Y5", {}}, RangeCase{"AB", "AB", {"AB"}},
        RangeCase{"ITEM001", "ITEM003", {"ITEM1", "ITEM2", "ITEM3"}},
        RangeCase{"1", "12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        RangeCase{"JAN0099", "FEB0099", {"JAN0099", "FEB0099"}}, RangeCase{"AB", "AC", {}},
        RangeCase{"X99999999999999", "X1", {}}),
    ::testing::PrintToStringParamName());

TEST(RangeRulesMonthYear, JanuaryToMarchOfTheNextYearIs15Months) {
    const Names m = range("JAN2024", "MAR2025");
    // Twelve months of 2024 and three of 2025; position 11 is the last month before the year
    // changes.
    ASSERT_EQ(m.size(), 15u);
    EXPECT_EQ(m.front(), "JAN2024");
    EXPECT_EQ(m[11], "DEC2024");
    EXPECT_EQ(m[12], "JAN2025");
    EXPECT_EQ(m.back(), "MAR2025");
}

TEST(RangeRulesSizes, CountIsTheBytesOfTheTerminatedTexts) {
    std::string a = std::string("fri") + TXTSENTINEL, b = std::string("mon") + TXTSENTINEL;
    // FRI, SAT, SUN and MON take 3 letters and a zero byte each: 4 * 4 = 16.
    EXPECT_EQ(COUNT_RANGE_MEMBERS(a.data(), b.data()), 16);
    EXPECT_EQ(a.substr(0, 3), "FRI");  // upper-cased in place
    std::string c = std::string("ITEM001") + TXTSENTINEL, d = std::string("ITEM003") + TXTSENTINEL;
    // Sized by the width of the given ends, 3 * (7 + 1) = 24, although the expanded names are
    // shorter.
    EXPECT_EQ(COUNT_RANGE_MEMBERS(c.data(), d.data()), 24);
}

TEST(RangeTables, DayMonthAndYearTexts) {
    EXPECT_EQ(DAY_INDEX("SUN"), 0);
    EXPECT_EQ(DAY_INDEX("SAT"), 6);
    // A day must match as a whole, while a month is read from the first three letters and may be
    // followed by a year.
    EXPECT_EQ(DAY_INDEX("SUNDAY"), -1);
    EXPECT_EQ(MONTH_INDEX("DEC2024"), 11);
    EXPECT_EQ(MONTH_INDEX("JA"), -1);
    char out[16];
    // Pads with zeros up to four digits; a longer number is written in full.
    FOUR_DIGIT_TEXT(99, out);
    EXPECT_STREQ(out, "0099");
    FOUR_DIGIT_TEXT(12345, out);
    EXPECT_STREQ(out, "12345");
}

class SetMembers : public SetTablesFixture {
protected:
    // A nonzero first_entered says that the first member is already in the set, in which case the
    // test passes an empty first end.
    int32_t expand(int32_t s, const std::string& first, const std::string& last, int32_t first_entered = 0) {
        int32_t status = -1;
        EXPAND_MEMBER_RANGE(work(), st(), s, first_entered, first.data(), static_cast<int32_t>(first.size()),
                            last.data(), static_cast<int32_t>(last.size()), status);
        return status;
    }
};

TEST_F(SetMembers, RangeFillsAPrimitiveSet) {
    // Takes element 1, so that the members of DAYS start at element 2 and a wrong start would
    // show.
    primitive("OTHER", {"Q"});
    const int32_t s = primitive("DAYS", {});
    EXPECT_EQ(expand(s, "fri", "mon"), RANGE_OK);
    EXPECT_EQ(members_of(s), (Names{"FRI", "SAT", "SUN", "MON"}));
    EXPECT_EQ(get(st().SETELEMH, s), 2);
    EXPECT_EQ(get(st().SETI4H, s), -2);
}

TEST_F(SetMembers, RangeAfterItsFirstMemberWasEntered) {
    const int32_t s = primitive("ITEMS", {});
    // Enters the first member by hand: the set's start is the next free element number, so it has
    // to be noted before the insert. The range then continues from ITEM001, which keeps its zeros,
    // and adds two names, not three.
    put(st().SETELEMH, s, st().NELEMS + 1);
    insert_member("ITEM001");
    EXPECT_EQ(expand(s, "", "ITEM003", 1), RANGE_OK);
    EXPECT_EQ(get(st().SETCARDH, s), 3);
    EXPECT_EQ(members_of(s), (Names{"ITEM001", "ITEM2", "ITEM3"}));
    EXPECT_EQ(st().NELEMS, 3);
}

TEST_F(SetMembers, RefusedRanges) {
    const int32_t s = primitive("S", {});
    EXPECT_EQ(expand(s, "", "X"), RANGE_BAD);  // no first end (the set has no member)
    EXPECT_EQ(expand(s, "2", "5"), RANGE_BAD);  // numeric ranges start at 1
    EXPECT_EQ(expand(s, "X1", "Y5"), RANGE_BAD);
    // The same set still accepts a good range, and its 12 members show that the refused ones left
    // nothing behind.
    EXPECT_EQ(expand(s, "1", "12"), RANGE_OK);
    EXPECT_EQ(get(st().SETCARDH, s), 12);
    EXPECT_EQ(members_of(s).back(), "12");
}

TEST_F(SetMembers, RangeThatTheNameTableCannotHoldIsRefused) {
    const int32_t s = primitive("S", {});
    EXPECT_EQ(expand(s, "1", "40000000"), RANGE_TOO_MANY_NAMES);
    // The refusal comes before the first name is entered, so there is nothing to undo.
    EXPECT_EQ(st().NELEMS, 0);
}

// The last end may be the name of a scalar. N is made by hand with the value 12, so 1 to N gives
// the members 1 to 12. The variable arrays are grown before the status and value of variable 1 are
// written into them.
TEST_F(SetMembers, LastEndNamingAKnownScalar) {
    int32_t status = 0, cap = 0;
    NAME_TABLE_INSERT(work(), st(), st().SCLNAMEH, st().NSCLVARS, cap, "N", 1, st().SCLHASHH, st().SCLHASHSZ,
                      status);
    ASSERT_EQ(status, 0);
    st().NVARS = 1;
    GROW_VAR_ARRAYS(work(), st(), 1, status);
    ASSERT_EQ(status, 0);
    PUT_INT_ELEMENT(block_addr(work(), st(), st().VARSTATH), 1, 6);
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARVALH), 1, 12.0);
    const int32_t s = primitive("S", {});
    EXPECT_EQ(expand(s, "1", "N"), RANGE_OK);
    EXPECT_EQ(get(st().SETCARDH, s), 12);
}

TEST_F(SetMembers, NumberedMembersAreNamedAndBuilt) {
    const int32_t s = primitive("S", {});
    int32_t status = -1;
    MAKE_NUMBERED_MEMBERS(work(), st(), s, 3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(members_of(s), (Names{"1", "2", "3"}));
    // No separate BUILD_SET call is needed for these members.
    EXPECT_EQ(get(st().SETI5H, s), 1);
}

TEST_F(SetMembers, MemberTexts) {
    const int32_t a = primitive("A", {"ROME", "OSLO"});
    const int32_t x = primitive("X", {"X1", "X2"});
    const int32_t ax = derived("AX", {a, x});
    const int32_t one = derived("ONE", {a});
    int32_t status = 0;
    BUILD_SET(work(), st(), ax, status);
    BUILD_SET(work(), st(), one, status);
    // The length goes in as the room in the buffer and comes back as the number of characters
    // written. Four guard characters behind the room show any overrun.
    auto text = [&](int32_t s, int32_t m, int32_t room) {
        std::string buf(static_cast<size_t>(room) + 4, '#');
        int32_t length = room, rc = -1;
        SET_MEMBER_TEXT(work(), st(), s, m, buf.data(), length, rc);
        EXPECT_EQ(buf.substr(static_cast<size_t>(room)), "####");
        return std::make_pair(buf.substr(0, static_cast<size_t>(length)), rc);
    };
    // Member 3 of the 2 * 2 product is (2,1), that is OSLO and X1. A set with one position is
    // printed without parentheses.
    EXPECT_EQ(text(ax, 3, 40), std::make_pair(std::string("(OSLO,X1)"), 0));
    EXPECT_EQ(text(one, 2, 40), std::make_pair(std::string("OSLO"), 0));
    EXPECT_EQ(text(a, 1, 40), std::make_pair(std::string("ROME"), 0));
    // The full text has 9 characters, so a room of 8 cuts off the closing parenthesis, and the
    // status is still 0.
    EXPECT_EQ(text(ax, 3, 8), std::make_pair(std::string("(OSLO,X1"), 0));
    EXPECT_EQ(text(99, 1, 40), std::make_pair(std::string(), 1));
}

TEST_F(SetMembers, DuplicateMemberInOnePrimitiveSet) {
    primitive("A", {"ROME", "OSLO"});
    primitive("B", {"OSLO", "LIMA", "OSLO"});
    OutputCapture out;
    EXPECT_TRUE(is_true(CHECK_SET_MEMBERS(work(), st(), LTRUE)));
    EXPECT_NE(out.text().find("The following set member:"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("OSLO"), std::string::npos);
    EXPECT_NE(out.text().find("appears more than once in set:"), std::string::npos);
    // The repeat is reported for set 2, where OSLO stands twice. OSLO in set 1 does not count, as
    // names are compared within one set.
    EXPECT_EQ(st().ERRIA2, 2);
    EXPECT_EQ(st().ERRIA1, 4);
}

TEST_F(SetMembers, SameNameInTwoSetsIsNoDuplicate) {
    primitive("A", {"ROME", "OSLO"});
    primitive("B", {"OSLO", "LIMA"});
    OutputCapture out;
    EXPECT_FALSE(is_true(CHECK_SET_MEMBERS(work(), st(), LTRUE)));
    EXPECT_EQ(out.text(), "");
}

TEST_F(SetMembers, DropBlankNamesKeepsTheOrder) {
    BLOCK_HANDLE block = 0;
    // Room for five entries of NAMELEN characters each; entries are numbered from 1.
    int32_t chars = 5 * NAMELEN, status = 0;
    SETBLK(BLKCHAR, chars, work(), st(), block, status);
    const Names entries = {"A", "", "C", "", "E"};
    for (size_t i = 0; i < entries.size(); ++i)
        PUT_PACKED_NAME(nullptr, block_addr(work(), st(), block), static_cast<int32_t>(i + 1), entries[i].data(),
                        static_cast<int32_t>(entries[i].size()));
    int32_t count = 5;
    // The count goes in as 5 and comes back as 3. C moves from entry 3 to 2 and E from 5 to 3.
    DROP_BLANK_NAMES(work(), st(), block, count, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 3);
    Names kept;
    for (int32_t k = 1; k <= count; ++k) {
        char buf[NAMELEN];
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work(), st(), block), k, NAMELEN, buf, len);
        kept.emplace_back(buf, len);
    }
    EXPECT_EQ(kept, (Names{"A", "C", "E"}));
}

}  // namespace
