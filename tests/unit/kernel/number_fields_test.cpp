/*
 * Checks the conversion of numbers to text in fixed-width fields. One routine right-aligns the
 * digits of a real in 24 characters, another writes a real to a chosen precision in fixed or
 * exponent form, and a third left-aligns an integer in 10 characters. The real field takes its
 * precision and its zero threshold from the model record, so tests change PRECIS and CUTOFF
 * between calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "engine/kernel/number_fields.h"
#include "engine/kernel/prxtype.h"

namespace {

class NumberFields : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        // The record is zeroed rather than initialised, so the two settings below are the only
        // nonzero ones.
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        st->PRECIS = 7;
        st->CUTOFF = 1e-9;
    }
    // FORMAT_REAL_FIELD into a field pre-filled with '#'.
    std::string field(double value, int32_t width, int32_t flag, int32_t* result = nullptr) {
        std::string text(width, '#');
        int32_t r = FORMAT_REAL_FIELD(*st, value, text.data(), width, flag);
        if (result) *result = r;
        return text;
    }
    std::unique_ptr<PRXTYPE> st;
};

TEST_F(NumberFields, RealToField24DropsTheSign) {
    char text[24];
    int32_t length = -1;
    // The return value is the 0-based offset of the first digit, 24 - 3 = 21. The sign is dropped,
    // so a caller who needs it must add it.
    EXPECT_EQ(REAL_TO_FIELD24(*st, -2.5, text, length), 21);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(text, 24), std::string(21, ' ') + "2.5");
}

TEST_F(NumberFields, RealToField24Table) {
    const struct {
        double value;
        const char* digits;
    } cases[] = {{0.0, "0"},          {-0.0, "0"},       {12.0, "12"},           {0.1, "0.1"},
                 {1e307, "1e+307"},   {-1e-300, "1e-300"}, {1.0 / 3, "0.3333333333333333"},
                 {-1.234567890123456e-308, "1.234567890123456e-308"}};
    for (const auto& c : cases) {
        char text[24];
        int32_t length = -1;
        int32_t n = static_cast<int32_t>(std::strlen(c.digits));
        EXPECT_EQ(REAL_TO_FIELD24(*st, c.value, text, length), 24 - n) << c.value;
        EXPECT_EQ(length, n);
        EXPECT_EQ(std::string(text, 24), std::string(24 - n, ' ') + c.digits) << c.value;
    }
}

TEST_F(NumberFields, FormatRealFieldFixedFormEndsThreeBeforeTheEndWithTheShift) {
    int32_t r = 0;
    // Seven significant digits give 12.50000, 8 characters, and 17 + 8 + 3 fills the 28. Flag -1
    // leaves the three blanks at the end; flag 0 does not.
    EXPECT_EQ(field(12.5, 28, -1, &r), std::string(17, ' ') + "12.50000" + "   ");
    EXPECT_EQ(r, LTRUE);
    EXPECT_EQ(field(12.5, 28, 0), std::string(20, ' ') + "12.50000");
    EXPECT_EQ(field(-0.75, 28, -1), std::string(15, ' ') + "-0.7500000" + "   ");
    EXPECT_EQ(field(1234567.0, 28, -1), std::string(17, ' ') + "1234567." + "   ");
}

TEST_F(NumberFields, FormatRealFieldExponentFormEndsAtTheEnd) {
    EXPECT_EQ(field(1e10, 28, -1), std::string(15, ' ') + "0.1000000E+11");
    EXPECT_EQ(field(-1.5e-5, 28, -1), std::string(14, ' ') + "-0.1500000E-04");
    // Eight digits before the point exceed a precision of 7, so the value is rounded and written
    // with an exponent. The shift is not applied in this form.
    EXPECT_EQ(field(12345678.0, 28, -1), std::string(15, ' ') + "0.1234568E+08");
    // A three-digit exponent keeps its letter E.
    EXPECT_EQ(field(1e307, 28, -1), std::string(14, ' ') + "0.1000000E+308");
    EXPECT_EQ(field(-1e307, 20, -1), std::string(5, ' ') + "-0.1000000E+308");
}

TEST_F(NumberFields, FormatRealFieldZeroAndCutoff) {
    EXPECT_EQ(field(5e-10, 28, -1), std::string(15, ' ') + "0.0000000E+00");
    // A magnitude below CUTOFF is written as zero, and the minus sign goes with it.
    EXPECT_EQ(field(-5e-10, 28, -1), std::string(15, ' ') + "0.0000000E+00");
    EXPECT_EQ(field(0.0, 28, 0), std::string(15, ' ') + "0.0000000E+00");
    st->CUTOFF = 1e-12;
    EXPECT_EQ(field(5e-10, 28, -1), std::string(15, ' ') + "0.5000000E-09");
}

TEST_F(NumberFields, FormatRealFieldWidthBelowPrecisPlus7IsRefused) {
    int32_t r = 1;
    // A refused call leaves the field untouched, so the filler is still there. The smallest
    // accepted width is 7 + 7 = 14.
    EXPECT_EQ(field(3.0, 13, -1, &r), std::string(13, '#'));
    EXPECT_EQ(r, LFALSE);
    EXPECT_EQ(field(3.0, 14, 0, &r), "      3.000000");  // 14: written
    EXPECT_EQ(r, LTRUE);
    // With the default threshold the tiny value below would be printed as zero.
    st->CUTOFF = 0.0;
    EXPECT_EQ(field(-1e-307, 14, -1, &r), "-.1000000E-306");  // the optional zero gives way to the E
    EXPECT_EQ(r, LTRUE);
}

TEST_F(NumberFields, FormatRealFieldFollowsPrecis) {
    st->PRECIS = 3;
    EXPECT_EQ(field(2.0 / 3, 16, 0), "           0.667");
    // Five digits before the point are too many for a precision of 3, hence the exponent form.
    EXPECT_EQ(field(12345.0, 16, -1), "       0.123E+05");
    st->PRECIS = 17;
    EXPECT_EQ(field(0.1, 30, -1), "        0.10000000000000001   ");
}

// Writes the magnitude without its sign. INT_MIN has no positive counterpart in 32 bits, so the
// field is filled with asterisks and the length is 10.
TEST(NumberFieldsInt, IntToText10) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{-45, "45"}, {0, "0"}, {7, "7"}, {2147483647, "2147483647"}, {-2147483647, "2147483647"},
                 {INT_MIN, "**********"}};
    for (const auto& c : cases) {
        char text[10];
        std::memset(text, '#', sizeof text);
        int32_t length = -1;
        INT_TO_TEXT10(c.value, text, length);
        int32_t n = static_cast<int32_t>(std::strlen(c.text));
        EXPECT_EQ(length, n) << c.value;
        EXPECT_EQ(std::string(text, 10), std::string(c.text) + std::string(10 - n, ' ')) << c.value;
    }
}

}  // namespace
