/*
 * Checks the format and sorting helpers on plain strings and arrays, without a frame or model
 * state. The format tests go from judging a finished % specification, through printing a number
 * with it, to building one from a user's template. The sort tests check that the returned order
 * lists row numbers counted from 1, stored as doubles.
 */
#include "engine/executor/sort_format.h"

#include "engine/executor/operand_tags.h"
#include "engine/kernel/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SpecCase {
    const char* spec;
    bool numeric;
    bool accepted;
};

TEST(CheckFormatSpec, AcceptsOnlyTheCheckedForms) {
    // Width and precision may have two digits each. Among the flags, one blank, 0 or - passes,
    // while two flags together are refused. A numeric conversion needs a number, and s needs a
    // text.
    const SpecCase cases[] = {
        {"%10.4f", true, true},  {"%10.4F", true, true},  {"%s", true, false},
        {"%s", false, true},     {"%100.2f", true, false}, {"%5.123e", true, false},
        {"%+-5.2f", true, false}, {"%5.2fx", true, false}, {"5.2f", true, false},
        {"%12", true, false},    {"%", true, false},       {"%8.2", true, false},
        {"%08.3f", true, true},  {"% 8.2f", true, true},   {"%-99.99G", true, true},
        {"%5d", true, false},    {"%*.2f", true, false},   {"%5S", false, true},
        {"%  8.2f", true, false}, {"%8.2f", false, false},
    };
    for (const SpecCase& c : cases) {
        // The check may rewrite the conversion letter in place, so it gets a writable copy of the
        // literal.
        std::string spec = c.spec;
        EXPECT_EQ(is_true(CHECK_FORMAT_SPEC(spec.data(), c.numeric ? LTRUE : LFALSE)), c.accepted) << c.spec;
    }
}

TEST(CheckFormatSpec, LowersTheConversionLetter) {
    std::string spec = "%10.4F";
    ASSERT_TRUE(is_true(CHECK_FORMAT_SPEC(spec.data(), LTRUE)));
    EXPECT_EQ(spec, "%10.4f");
}

TEST(FormatRealC, ZeroHasNoSign) {
    char buffer[64];
    // Negative zero would print as -0.0 without special treatment.
    FORMAT_REAL_C(buffer, "%5.1f", -0.0);
    EXPECT_STREQ(buffer, "  0.0");
    FORMAT_REAL_C(buffer, "%5.1f", 0.0);
    EXPECT_STREQ(buffer, "  0.0");
    FORMAT_REAL_C(buffer, "%5.1f", -1.5);
    EXPECT_STREQ(buffer, " -1.5");
    // The return value is the number of characters written, padding included.
    EXPECT_EQ(FORMAT_REAL_C(buffer, "%14.5g", 1234567.0), 14);
    EXPECT_STREQ(buffer, "    1.2346e+06");
}

// number is used when numeric is set and text otherwise; a refused template must leave the result
// empty.
struct TemplateCase {
    const char* templ;
    bool numeric;
    double number;
    const char* text;
    bool accepted;
    const char* result;
};

TEST(FormatWithTemplate, BuildsChecksAndFormats) {
    // Leading blanks are skipped and a missing % is added, so " 8.2f" and "  %8.2f" give the same
    // text. Two blanks after the % are part of the specification and are refused.
    const TemplateCase cases[] = {
        {"5s", false, 0, "ABC", true, "  ABC"},
        {"8.2f", false, 0, "ABC", false, ""},
        {"8.3f", true, 3.14159, "", true, "   3.142"},
        {" 8.2f", true, 2.5, "", true, "    2.50"},
        {"  %8.2f", true, 2.5, "", true, "    2.50"},
        {"%  8.2f", true, 2.5, "", false, ""},
        {"8.2", true, 2.5, "", false, ""},
        {"", true, 2.5, "", false, ""},
        {"14.5g", true, -0.0, "", true, "             0"},
    };
    for (const TemplateCase& c : cases) {
        std::string out;
        EXPECT_EQ(FORMAT_WITH_TEMPLATE(c.templ, static_cast<int32_t>(std::string(c.templ).size()),
                                       c.numeric, c.number, c.text, out),
                  c.accepted)
            << c.templ;
        EXPECT_EQ(out, c.result) << c.templ;
    }
}

TEST(FormatWithTemplate, JudgesOnlyTheFirst32Characters) {
    // 44 characters in all; the first 32 already contain an x after the conversion letter.
    std::string templ = "5.1f" + std::string(40, 'x');
    std::string out;
    EXPECT_FALSE(FORMAT_WITH_TEMPLATE(templ.data(), static_cast<int32_t>(templ.size()), true, 1.0, "", out));
}

// keys holds n rows of k columns, row after row; order receives the row numbers in sorted
// sequence.
std::vector<double> sort_real(int32_t n, int32_t k, const std::vector<double>& keys) {
    std::vector<double> order(static_cast<size_t>(n), 0.0);
    EXPECT_EQ(SORT_INDEX_REAL(n, k, keys.data(), order.data()), 1);
    return order;
}

TEST(SortIndexReal, OrdersRowsByColumns) {
    EXPECT_EQ(sort_real(3, 1, {3, 1, 2}), (std::vector<double>{2, 3, 1}));
    // The rows are (1,5), (1,2) and (0,9): row 3 has the smallest first column, and the second
    // column puts row 2 before row 1.
    EXPECT_EQ(sort_real(3, 2, {1, 5, 1, 2, 0, 9}), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(sort_real(1, 1, {7}), (std::vector<double>{1}));
    // With no rows neither pointer may be touched.
    EXPECT_EQ(SORT_INDEX_REAL(0, 1, nullptr, nullptr), 1);
    // The executor's ordinal column keeps equal keys in set order.
    EXPECT_EQ(sort_real(5, 2, {3, 1, 1, 2, 2, 3, 1, 4, 5, 5}), (std::vector<double>{2, 4, 3, 1, 5}));
    EXPECT_EQ(sort_real(6, 1, {1, 2, 3, 4, 5, 6}), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(SortIndexText, ComparesBytesUnsigned) {
    // The texts follow each other with a terminator after each. By byte value B (66) comes before
    // a (97) and b (98).
    const char texts[] = "b\0B\0a";
    std::vector<double> order(3);
    ASSERT_EQ(SORT_INDEX_TEXT(3, 1, texts, order.data()), 1);
    EXPECT_EQ(order, (std::vector<double>{2, 3, 1}));
    const char two[] = "abc\0ab";
    std::vector<double> order2(2);
    ASSERT_EQ(SORT_INDEX_TEXT(2, 1, two, order2.data()), 1);
    // A text that is the beginning of another one sorts first.
    EXPECT_EQ(order2, (std::vector<double>{2, 1}));
    // Two parts per row: the second decides.
    const char parts[] = "A\0Y\0A\0X";
    ASSERT_EQ(SORT_INDEX_TEXT(2, 2, parts, order2.data()), 1);
    EXPECT_EQ(order2, (std::vector<double>{2, 1}));
}

}  // namespace
