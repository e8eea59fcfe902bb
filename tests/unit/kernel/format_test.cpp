/*
 * Pins the exact text, blanks included, that Fortran-style edit functions give for integers,
 * reals, text and list-directed items. Tables pair arguments with the wanted field, and a loop
 * compares row by row, printing the arguments when one fails. Wanted strings in the tables are
 * exactly w characters long, so a shifted column fails just as a wrong digit does. The later cases
 * chain the same edits through ListLine and FmtLine, which append in call order, so what came
 * before decides where a field lands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/kernel/format.h"

namespace {

// w is the full field width and m the least number of digits: 7 with w 5 and m 3 gives two blanks
// and 007. A minus sign takes a column of w but does not count towards m.
struct IntCase {
    int64_t value;
    int w;
    int m;
    const char* want;
};

// The smallest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does not
// fit an int. With its sign it needs 11 columns, so width 11 holds it and width 10 gives
// asterisks.
TEST(FormatI, Table) {
    const IntCase cases[] = {
        {0, 5, 1, "    0"},
        {42, 5, 1, "   42"},
        {-42, 5, 1, "  -42"},
        {12345, 5, 1, "12345"},
        {123456, 5, 1, "*****"},   // too wide: asterisks
        {-1234, 4, 1, "****"},     // the sign does not fit
        {-1234, 5, 1, "-1234"},
        {7, 1, 1, "7"},
        {10, 1, 1, "*"},
        {7, 5, 3, "  007"},        // Iw.m
        {-7, 5, 3, " -007"},
        {0, 4, 0, "    "},         // Iw.0 of zero is blank
        {2147483647, 10, 1, "2147483647"},
        {-2147483647 - 1, 11, 1, "-2147483648"},
        {-2147483647 - 1, 10, 1, "**********"},
        {std::numeric_limits<int64_t>::min(), 20, 1, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_I(c.value, c.w, c.m), c.want) << c.value << " I" << c.w << "." << c.m;
    }
}

struct RealCase {
    double value;
    int w;
    int d;
    const char* want;
};

// Rounding works on the exact binary value, with ties away from zero. 0.125 is exact in binary and
// becomes 0.13, where rounding half to even would give 0.12; 2.5 with no decimals becomes 3. for
// the same reason.
TEST(FormatF, Table) {
    const RealCase cases[] = {
        {2.5, 6, 2, "  2.50"},
        {-2.5, 6, 2, " -2.50"},
        {0.5, 4, 2, "0.50"},        // leading zero when there is room
        {0.5, 3, 2, ".50"},         // dropped when there is none
        {-0.5, 4, 2, "-.50"},
        {-0.5, 3, 2, "***"},
        {0.0, 5, 2, " 0.00"},
        {-0.0, 5, 2, " 0.00"},      // negative zero shows no sign
        {-0.001, 5, 2, " 0.00"},    // nor does a value that rounds to zero
        {0.125, 6, 2, "  0.13"},    // exact tie: away from zero
        {-0.125, 6, 2, " -0.13"},
        {2.5, 5, 0, "   3."},
        {0.3, 3, 0, " 0."},
        {1.005, 6, 2, "  1.00"},    // 1.005 is below the tie in binary
        {0.995, 6, 2, "  0.99"},    // likewise 0.99499999...
        {9.996, 5, 2, "10.00"},     // carry into a new digit
        {9.996, 4, 2, "****"},
        {123456.789, 12, 4, " 123456.7890"},
        {1e10, 8, 2, "********"},
        {1e20, 25, 1, "  100000000000000000000.0"},
        {3.14159265358979, 12, 10, "3.1415926536"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_F(c.value, c.w, c.d), c.want) << c.value << " F" << c.w << "." << c.d;
    }
}

// Serves the E and G tables alike. With e at 0 the exponent has two digits, or three when it needs
// them; another e fixes the digit count. scale is the number of digits before the point: 2.5 is
// 0.250E+01 at scale 0 and 2.500E+00 at scale 1.
struct ECase {
    double value;
    int w;
    int d;
    int e;
    int scale;
    const char* want;
};

// At scale 0 the mantissa lies below 1, so the printed exponent is one above the usual one. 1e99
// therefore prints as E+100 and already needs the third digit, while 1e98 still fits E+99.
TEST(FormatE, Table) {
    const ECase cases[] = {
        {2.5, 20, 8, 0, 0, "      0.25000000E+01"},   // E20.8 of the listings
        {-2.5, 14, 8, 0, 0, "-.25000000E+01"},
        {0.0, 12, 4, 0, 0, "  0.0000E+00"},
        {-0.0, 12, 4, 0, 0, "  0.0000E+00"},
        {1.0, 10, 3, 0, 0, " 0.100E+01"},
        {-1.5, 10, 3, 0, 0, "-0.150E+01"},
        {-1.5, 9, 3, 0, 0, "-.150E+01"},               // optional zero dropped
        {-1.5, 8, 3, 0, 0, "********"},
        {0.99995, 10, 4, 0, 0, "0.1000E+01"},          // rounding carries into the exponent
        {1e-5, 12, 4, 0, 0, "  0.1000E-04"},
        {1e98, 12, 4, 0, 0, "  0.1000E+99"},
        {1e99, 12, 4, 0, 0, " 0.1000E+100"},
        {1e100, 12, 4, 0, 0, " 0.1000E+101"},          // three digits keep the E
        {1e307, 14, 6, 0, 0, " 0.100000E+308"},
        {1e-300, 12, 4, 0, 0, " 0.1000E-299"},
        {5e-324, 12, 4, 0, 0, " 0.4941E-323"},         // smallest denormal
        {1e307, 14, 4, 2, 0, "**************"},        // E2 cannot hold 308
        {1e30, 22, 15, 3, 1, "1.000000000000000E+030"},  // 1PE22.15E3
        {-1e30, 23, 15, 3, 1, "-1.000000000000000E+030"},
        {1e-30, 23, 15, 3, 1, " 1.000000000000000E-030"},
        {123.456, 12, 4, 3, 0, " 0.1235E+003"},
        {2.5, 10, 3, 0, 1, " 2.500E+00"},
        {0.0, 22, 15, 3, 1, "0.000000000000000E+000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_E(c.value, c.w, c.d, c.e, c.scale), c.want)
            << c.value << " E" << c.w << "." << c.d << " e" << c.e << " k" << c.scale;
    }
}

// In fixed form the decimals are what d leaves after the digits before the point: 85.0 with d 6
// has two before and so four after. The range check uses the rounded value, so 9.99996 with d 4
// counts as 10.00.
TEST(FormatG, Table) {
    const ECase cases[] = {
        // fixed form: d significant digits in w-4 columns, then 4 blanks
        {85.0, 14, 6, 0, 0, "   85.0000    "},
        {0.75, 14, 6, 0, 0, "  0.750000    "},
        {-0.75, 14, 6, 0, 0, " -0.750000    "},
        {0.1, 14, 6, 0, 0, "  0.100000    "},
        {999999.0, 14, 6, 0, 0, "   999999.    "},
        {25.0, 20, 8, 0, 0, "       25.000000    "},
        // exponent form outside [0.1, 10^d), zero included
        {1e-7, 14, 6, 0, 0, "  0.100000E-06"},
        {1e8, 20, 8, 0, 0, "      0.10000000E+09"},
        {1000000.0, 14, 6, 0, 0, "  0.100000E+07"},
        {0.0, 14, 6, 0, 0, "  0.000000E+00"},
        {1e307, 14, 6, 0, 0, " 0.100000E+308"},
        {-1e307, 14, 6, 0, 0, "-0.100000E+308"},
        {1e307, 20, 7, 0, 0, "      0.1000000E+308"},
        // rounding decides the form
        {999999.5, 14, 6, 0, 0, "  0.100000E+07"},
        {0.09999996, 14, 6, 0, 0, "  0.100000    "},
        {0.0999994, 14, 6, 0, 0, "  0.999994E-01"},
        {9.99996, 12, 4, 0, 0, "   10.00    "},
        // G12.4 of the @USER argument lines
        {3.0, 12, 4, 0, 0, "   3.000    "},
        {12345.0, 12, 4, 0, 0, "  0.1235E+05"},
        // too narrow
        {123.0, 6, 6, 0, 0, "******"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_G(c.value, c.w, c.d, c.e, c.scale), c.want)
            << c.value << " G" << c.w << "." << c.d;
    }
}

// Fixed zero counts the 0 before the point as one of the d digits, so d 8 leaves seven decimals.
// Calls that omit the last argument get the exponent form.
TEST(FormatG, ZeroInFixedFormForTheConfigurationWriter) {
    EXPECT_EQ(fmt_G(0.0, 16, 8, 0, 0, GZero::Fixed), "   0.0000000    ");
    EXPECT_EQ(fmt_G(0.0, 16, 8), "  0.00000000E+00");
}

// The long word is used when it fits, sign included: -Infinity needs 9 columns, so a width of 6
// falls back to -Inf. Infinity in 2 columns fits neither form and gives asterisks.
TEST(FormatNonFinite, InfinityAndNaN) {
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fmt_F(inf, 10, 2), "  Infinity");
    EXPECT_EQ(fmt_F(-inf, 10, 2), " -Infinity");
    EXPECT_EQ(fmt_E(-inf, 6, 2), "  -Inf");
    EXPECT_EQ(fmt_G(std::nan(""), 5, 2), "  NaN");
    EXPECT_EQ(fmt_F(inf, 2, 1), "**");
}

TEST(FormatA, LeftAlignedCutOrBlankFilled) {
    EXPECT_EQ(fmt_A("ABC", 5), "ABC  ");
    EXPECT_EQ(fmt_A("ABCDEF", 3), "ABC");
    EXPECT_EQ(fmt_A("", 2), "  ");
    EXPECT_EQ(fmt_X(3), "   ");
    EXPECT_EQ(fmt_X(0), "");
}

// Integers take 12 columns and reals 24. Fixed form shows 15 significant digits and ends in five
// blanks; exponent form shows 16. 123456789012345 has 15 digits and stays fixed, while 1e15 has 16
// and switches.
TEST(FormatList, Items) {
    EXPECT_EQ(list_int(12), "          12");
    EXPECT_EQ(list_int(-2147483647 - 1), " -2147483648");
    EXPECT_EQ(list_real(2.5), "   2.50000000000000     ");
    EXPECT_EQ(list_real(-0.1), " -0.100000000000000     ");
    EXPECT_EQ(list_real(1e30), "  1.000000000000000E+030");
    EXPECT_EQ(list_real(0.0), "  0.000000000000000E+000");
    EXPECT_EQ(list_real(1e15), "  1.000000000000000E+015");
    EXPECT_EQ(list_real(123456789012345.0), "   123456789012345.     ");
    EXPECT_EQ(list_real(-1e-300), " -1.000000000000000E-300");
    EXPECT_EQ(list_real(2.5).size(), 24u);
}

TEST(FormatList, RecordStartingWithATextGetsOneBlank) {
    ListLine line;
    line.text("   NUMBER OF STAGES: ").integer(3);
    EXPECT_EQ(line.str(), "    NUMBER OF STAGES:            3");
    ListLine numbers;
    numbers.integer(5).text("X");
    EXPECT_EQ(numbers.str(), "           5X");
    ListLine mixed;
    mixed.text("A").text("B").real(1.0);
    EXPECT_EQ(mixed.str(), " AB   1.00000000000000     ");
    mixed.clear();
    mixed.text("C");
    EXPECT_EQ(mixed.str(), " C");
}

TEST(FormatLine, BuildsFieldsAndCopiesIntoABlankFilledBuffer) {
    FmtLine line;
    // The fields fill columns 1 to 34 (10 + 1 + 3 + 2 + 6 + 12). T(40) then sets the next column,
    // so five blanks come before the bar in column 40.
    line.I(7, 10).text(")").X(3).A("AB", 2).F(1.5, 6, 2).G(0.0, 12, 4).T(40).text("|");
    EXPECT_EQ(line.str(), "         7)   AB  1.50  0.0000E+00     |");
    char buf[12];
    line.copy_to(buf, sizeof buf);
    // The copy fills all 12 bytes and adds no zero byte, so the string is built from the explicit
    // length.
    EXPECT_EQ(std::string(buf, sizeof buf), "         7) ");
    FmtLine shortline;
    shortline.text("ab");
    shortline.copy_to(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), "ab          ");
}

}  // namespace
