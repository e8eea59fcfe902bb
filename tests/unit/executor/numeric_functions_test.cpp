// F, chi-squared and t distributions, inverse distributions, rounding and
// modulo, the random generator, the sampler-based distribution functions and
// the log mean temperature difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/executor/numeric_functions.h"
#include "engine/kernel/prxtype.h"

namespace {

// F_DIST_CDF answers through references, so this wrapper turns the call into an expression that
// can sit in a table row. Its second output h is dropped. Both locals start at 0, so a routine
// that wrote nothing would read as probability 0.
double pfd(double m, double n, double x) {
    double r = 0, h = 0;
    F_DIST_CDF(m, n, x, r, h);
    return r;
}
// Takes the degrees of freedom before the point, the same order CHI_SQUARE_CDF expects; only ptd
// below has to swap its arguments.
double pcx(double df, double x) {
    double r = 0, h = 0;
    CHI_SQUARE_CDF(df, x, r, h);
    return r;
}
// Language order @PTD(df, x); the routine takes the point first.
double ptd(double df, double x) {
    double r = 0, h = 0;
    T_DIST_CDF(x, df, r, h);
    return r;
}
// Supplies the reference value for the @PTD(150000,1.3) row, which must equal the normal
// probability bit for bit.
double psn(double x) {
    double p = 0, h = 0;
    NORMAL_CDF(x, p, h);
    return p;
}

// One table row. got is computed while the array is being initialised, so every routine call in a
// table has run before the first comparison is made.
struct Case {
    const char* name;
    double got;
    double want;
    double tolerance;   // 0 = exact
};

// Tolerance 0 selects plain equality, under which 0.0 and -0.0 match. Both branches use EXPECT,
// not ASSERT, so one failing row does not hide the rows after it, and the name identifies it.
void check(const Case& c) {
    if (c.tolerance == 0.0) {
        EXPECT_EQ(c.got, c.want) << c.name;
    } else {
        EXPECT_NEAR(c.got, c.want, c.tolerance) << c.name;
    }
}

// Several wanted values come from closed forms: F with 2 and 2 degrees is x/(1+x), so 3 gives
// 0.75; chi-squared with 2 degrees is 1 - exp(-x/2); t with 1 degree at 1 is 0.5 + atan(1)/pi =
// 0.75. Fractional degrees interpolate, so 2.5 is the mean of 2 and 3. Degrees below 1 return the
// shortfall as a negative number, summed over both arguments: 0.5 and 0.5 give -1. For large n, F
// becomes chi-squared at m times x, here 2 * 0.7 = 1.4.
TEST(NumericFunctions, FChiSquaredAndT) {
    const Case cases[] = {
        {"@PFD(2,2,1)", pfd(2, 2, 1), 0.5, 1e-15},
        {"@PFD(2,2,3)", pfd(2, 2, 3), 0.75, 1e-15},
        {"@PFD(1,1,1)", pfd(1, 1, 1), 0.49999997983, 5e-12},
        {"@PFD(3,4,0)", pfd(3, 4, 0), 0.0, 0},
        {"@PFD(3,4,-1)", pfd(3, 4, -1), 0.0, 0},
        {"@PFD(0.5,3,2)", pfd(0.5, 3, 2), -0.5, 0},
        {"@PFD(0.5,0.5,2)", pfd(0.5, 0.5, 2), -1.0, 0},
        {"@PFD(10000000,5,1.5)", pfd(10000000, 5, 1.5), 1.0, 0},
        {"@PFD(10000000,5,1)", pfd(10000000, 5, 1), 0.0, 0},
        {"@PFD(600,800,1)", pfd(600, 800, 1), 0.5000000006519356, 0},
        {"@PFD(2,1500,0.7)", pfd(2, 1500, 0.7), pcx(2, 1.4), 0},
        {"@PFD(2.5,3,1.2)", pfd(2.5, 3, 1.2), 0.5 * pfd(2, 3, 1.2) + 0.5 * pfd(3, 3, 1.2), 1e-15},
        {"@PCX(2,3)", pcx(2, 3), 1.0 - std::exp(-1.5), 1e-15},
        {"@PCX(4,60)", pcx(4, 60), 1.0, 0},
        {"@PCX(7,0)", pcx(7, 0), 0.0, 0},
        // Seven digits given; the normal polynomial behind odd degrees moves the eighth.
        {"@PCX(2.5,3)", pcx(2.5, 3), 0.6926223, 1e-7},
        {"@PCX(0.5,3)", pcx(0.5, 3), -0.5, 0},
        {"@PTD(0.9,1)", ptd(0.9, 1), -0.1, 1e-15},
        {"@PTD(1,1)", ptd(1, 1), 0.75, 1e-15},
        {"@PTD(7,0)", ptd(7, 0), 0.5, 0},
        {"@PTD(99999,0)", ptd(99999, 0), 0.5, 0},
        {"@PTD(150000,0)", ptd(150000, 0), 0.5000000006519356, 0},
        {"@PTD(150000,1.3)", ptd(150000, 1.3), psn(1.3), 0},
        {"@PTD(2.5,1)", ptd(2.5, 1), 0.7965870, 5e-8},
    };
    for (const auto& c : cases) check(c);
}

TEST(NumericFunctions, InverseDistributionsAndDensity) {
    int32_t status = -1;
    const Case cases[] = {
        {"@NORMSINV(0.975)", STD_NORMAL_INVERSE(0.975), 1.95996400, 5e-9},
        {"@NORMSINV(0.025)", STD_NORMAL_INVERSE(0.025), -1.95996400, 5e-9},
        {"@NORMSINV(0.5)", STD_NORMAL_INVERSE(0.5), 1.49e-8, 5e-11},
        {"@NORMSINV(0)", STD_NORMAL_INVERSE(0), -1e30, 0},
        {"@NORMSINV(1)", STD_NORMAL_INVERSE(1), 1e30, 0},
        {"@NORMSINV(1e-19)", STD_NORMAL_INVERSE(1e-19), -1e30, 0},
        {"@NORMINV(0.975,10,2)", NORMAL_INVERSE_MS(0.975, 10, 2, status), 13.919928, 5e-7},
        {"@NORMINV(0.3,5,0)", NORMAL_INVERSE_MS(0.3, 5, 0, status), 5.0, 0},
        {"@UNIFINV(0.25,2,6)", UNIFORM_INVERSE(0.25, 2, 6, status), 3.0, 0},
        {"@UNIFINV(0.7,4,4)", UNIFORM_INVERSE(0.7, 4, 4, status), 4.0, 0},
        {"@EXPOINV(0.5,2)", EXPONENTIAL_INVERSE(0.5, 2, status), 2.0 * std::log(2.0), 1e-15},
        {"@EXPOINV(0,3)", EXPONENTIAL_INVERSE(0, 3, status), 0.0, 0},
        {"@EXPOINV(1,2)", EXPONENTIAL_INVERSE(1, 2, status), 2.0 * 25.328436022934504, 1e-13},
        {"@TRIAINV(0.125,0,0.5,1)", TRIANGULAR_INVERSE(0.125, 0, 0.5, 1), 0.25, 1e-15},
        {"@TRIAINV(0.5,0,0.5,1)", TRIANGULAR_INVERSE(0.5, 0, 0.5, 1), 0.5, 1e-15},
        {"@TRIAINV(0.5,0,0,2)", TRIANGULAR_INVERSE(0.5, 0, 0, 2), 2.0 - std::sqrt(2.0), 1e-15},
        {"@TRIAINV(0,1,2,4)", TRIANGULAR_INVERSE(0, 1, 2, 4), 1.0, 0},
        {"@TRIAINV(1,1,2,4)", TRIANGULAR_INVERSE(1, 1, 2, 4), 4.0, 0},
        {"@TRIAINV(0.4,3,3,3)", TRIANGULAR_INVERSE(0.4, 3, 3, 3), 3.0, 0},
        {"@NORMSDENS(0)", STD_NORMAL_DENSITY(0), 0.3989422804014327, 0},
        {"@NORMSDENS(1)", STD_NORMAL_DENSITY(1), 0.24197072451914337, 1e-17},
    };
    for (const auto& c : cases) check(c);
    // Only status is judged in these calls; the returned value is ignored. Reversed bounds are
    // refused, although the equal bounds 4 and 4 in the table were accepted.
    UNIFORM_INVERSE(0.5, 3, 2, status);
    EXPECT_EQ(status, INVERSE_ARGUMENT_INVALID);
    UNIFORM_INVERSE(1.5, 2, 3, status);
    EXPECT_EQ(status, INVERSE_ARGUMENT_INVALID);
    EXPONENTIAL_INVERSE(1.5, 2, status);
    EXPECT_EQ(status, INVERSE_ARGUMENT_INVALID);
    EXPONENTIAL_INVERSE(0.5, -1, status);
    EXPECT_EQ(status, INVERSE_ARGUMENT_INVALID);
    // A mean of 0 is accepted where -1 was refused. status still holds the refusal from the call
    // before, so the routine has to write the 0 itself.
    EXPONENTIAL_INVERSE(0.5, 0, status);
    EXPECT_EQ(status, 0);
}

// Truncates toward zero, except that a value within a hair of the next integer snaps to it: 1e-14
// short of 1 gives 1, while 1e-13 short gives 0. After a snap the fraction has the opposite sign,
// so 2.9999999999999996 yields 3 and about -4.4e-16.
TEST(NumericFunctions, SplitIntFrac) {
    const struct {
        double x, ipart;
    } cases[] = {{2.9999999999999996, 3},  {-2.9999999999999996, -3}, {2.5, 2}, {-2.5, -2},
                 {0.99999999999999, 1},    {0.9999999999999, 0},      {0.0, 0}, {28.999999999999996, 29}};
    for (const auto& c : cases) {
        // Neither -99 is a possible answer here, so an output left unwritten fails the comparison.
        double ip = -99, frac = -99;
        EXPECT_EQ(SPLIT_INT_FRAC(c.x, ip, frac), 0);
        EXPECT_EQ(ip, c.ipart) << c.x;
        EXPECT_EQ(frac, c.x - c.ipart) << c.x;
    }
}

// Ties go away from zero, also where the stored double lies just under the tie, as 2.675 does. The
// digit count is truncated, so 2.7 means 2, but a count just under an integer snaps up:
// 1.999999995 means 2. ROUNDDOWN must absorb product noise, since 0.29 * 100 is 28.999999999999996
// and would otherwise give 0.28. ROUNDUP likewise must not lift 0.1 + 0.2 to 0.4.
TEST(NumericFunctions, Rounding) {
    const Case cases[] = {
        {"@ROUND(2.5,0)", ROUND_DIGITS(2.5, 0), 3, 0},
        {"@ROUND(-2.5,0)", ROUND_DIGITS(-2.5, 0), -3, 0},
        {"@ROUND(1234,-2)", ROUND_DIGITS(1234, -2), 1200, 0},
        {"@ROUND(2.675,2)", ROUND_DIGITS(2.675, 2), 2.68, 0},
        {"@ROUND(0.125,2)", ROUND_DIGITS(0.125, 2), 0.13, 0},
        {"@ROUND(1234.5,-2)", ROUND_DIGITS(1234.5, -2), 1200, 0},
        {"@ROUND(1250,-2)", ROUND_DIGITS(1250, -2), 1300, 0},
        {"@ROUND(1249.9999,-1)", ROUND_DIGITS(1249.9999, -1), 1250, 0},
        {"@ROUND(3.14159,2.7)", ROUND_DIGITS(3.14159, 2.7), 3.14, 0},
        {"@ROUND(3.14159,1.999999995)", ROUND_DIGITS(3.14159, 1.999999995), 3.14, 0},
        {"@ROUND(x,20)", ROUND_DIGITS(1.0 / 3.0, 20), ROUND_DIGITS(1.0 / 3.0, 14), 0},
        {"@ROUND(0,3)", ROUND_DIGITS(0, 3), 0, 0},
        {"@ROUNDUP(1.21,1)", ROUNDUP_DIGITS(1.21, 1), 1.3, 0},
        {"@ROUNDUP(3.141,2)", ROUNDUP_DIGITS(3.141, 2), 3.15, 0},
        {"@ROUNDUP(-3.141,2)", ROUNDUP_DIGITS(-3.141, 2), -3.15, 0},
        {"@ROUNDUP(3.14,2)", ROUNDUP_DIGITS(3.14, 2), 3.14, 0},
        {"@ROUNDUP(0.1+0.2,1)", ROUNDUP_DIGITS(0.1 + 0.2, 1), 0.3, 0},
        {"@ROUNDUP(1201,-2)", ROUNDUP_DIGITS(1201, -2), 1300, 0},
        {"@ROUNDUP(1200.5,-2)", ROUNDUP_DIGITS(1200.5, -2), 1200, 0},
        {"@ROUNDUP(0,2)", ROUNDUP_DIGITS(0, 2), 0, 0},
        {"@ROUNDDOWN(3.149,2)", ROUNDDOWN_DIGITS(3.149, 2), 3.14, 0},
        {"@ROUNDDOWN(-3.149,2)", ROUNDDOWN_DIGITS(-3.149, 2), -3.14, 0},
        {"@ROUNDDOWN(0.29,2)", ROUNDDOWN_DIGITS(0.29, 2), 0.29, 0},
        {"@ROUNDDOWN(1299.9,-2)", ROUNDDOWN_DIGITS(1299.9, -2), 1200, 0},
        {"@ROUNDDOWN(-1.29,1)", ROUNDDOWN_DIGITS(-1.29, 1), -1.2, 0},
        {"@ROUNDDOWN(0,1)", ROUNDDOWN_DIGITS(0, 1), 0, 0},
        {"@ROUND(2.46,0.99999999)", ROUND_DIGITS(2.46, 0.99999999), 2.5, 0},
    };
    for (const auto& c : cases) check(c);
}

// The result takes the sign of the divisor, unlike C's fmod: -7 mod 3 is -7 - 3 * (-3) = 2, and 7
// mod -3 is 7 - (-3) * (-3) = -2.
TEST(NumericFunctions, FloorModulo) {
    const struct {
        double xn, xd, result;
    } cases[] = {{7, 3, 1}, {-7, 3, 2}, {7, -3, -2}, {-6, 3, 0}, {5.5, 2, 1.5}, {-4, 2, 0}, {6, 3, 0}};
    for (const auto& c : cases) {
        double r = -99;
        EXPECT_EQ(FLOOR_MOD(c.xn, c.xd, r), 0);
        EXPECT_EQ(r, c.result) << "@MOD(" << c.xn << "," << c.xd << ")";
    }
    // A zero divisor is reported by the return value 1, and r is still written, as 0.
    double r = -99;
    EXPECT_EQ(FLOOR_MOD(5, 0, r), 1);
    EXPECT_EQ(r, 0.0);
}

// Only the fractional part of the seed's magnitude matters: 0.5, -0.5 and 7.5 give one result, and
// the whole numbers 0, 1 and 1e20 share another.
TEST(NumericFunctions, RandomNumbers) {
    const struct {
        double seed, result;
    } cases[] = {{0.5, 0.6729787988588214}, {-0.5, 0.6729787988588214}, {7.5, 0.6729787988588214},
                 {0.0, 0.34595759818330407}, {1.0, 0.34595759818330407}, {1e20, 0.34595759818330407},
                 {12.25, 0.3364893994294107}};
    for (const auto& c : cases) {
        // RAND_UNIFORM replaces the seed in place, so each row works on a copy. The new seed must
        // lie in [0, 1).
        double seed = c.seed, r = -1;
        RAND_UNIFORM(seed, r);
        EXPECT_EQ(r, c.result) << "@RAND(" << c.seed << ")";
        EXPECT_GE(seed, 0.0);
        EXPECT_LT(seed, 1.0);
    }
    // Shows that the expected decimal is exactly a 31-bit integer scaled by 2^-31, which is why
    // the table can demand equality.
    EXPECT_EQ(1445210966 * 0x1p-31, 0.6729787988588214);
}

// For 20 and 10 the mean is (20 - 10) / ln(20 / 10), about 14.43, and COMPUTE_RLMTD gives its
// reciprocal. Differences of opposite sign have no real logarithm, so that call must return
// non-zero.
TEST(NumericFunctions, LogMeanTemperatureDifference) {
    double r = 0;
    EXPECT_EQ(COMPUTE_LMTD(20, 10, r), 0);
    EXPECT_NEAR(r, 10.0 / std::log(2.0), 1e-12);
    EXPECT_EQ(COMPUTE_RLMTD(20, 10, r), 0);
    EXPECT_NEAR(r, std::log(2.0) / 10.0, 1e-15);
    EXPECT_NE(COMPUTE_LMTD(20, -10, r), 0);
}

class SamplerDistributions : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        // Clearing by memset requires PRXTYPE to stay trivially copyable; a member with its own
        // constructor would be overwritten here.
        std::memset(st.get(), 0, sizeof(PRXTYPE));
    }
    std::unique_ptr<PRXTYPE> st;
};

// The last double is a point for the cumulative and density kinds but a probability for the
// inverse kind. The parameters always fill a three-slot array, here with 0 in the spare slot. On 0
// to 4 the uniform density is 1/4.
TEST_F(SamplerDistributions, EvaluatesThroughTheLibrary) {
    int32_t status = -1;
    const double normal[3] = {0, 1, 0};
    EXPECT_NEAR(EVAL_DISTRIBUTION(*st, 811, normal, DIST_KIND_CUMULATIVE, 0.0, status), 0.5, 1e-12);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(EVAL_DISTRIBUTION(*st, 811, normal, DIST_KIND_INVERSE, 0.975, status), 1.959963985, 1e-6);
    EXPECT_EQ(status, 0);
    const double uniform[3] = {0, 4, 0};
    EXPECT_NEAR(EVAL_DISTRIBUTION(*st, 816, uniform, DIST_KIND_DENSITY, 1.0, status), 0.25, 1e-15);
    EXPECT_EQ(status, 0);
}

// Both failures return 0.0, which is also a valid probability, so callers must read status to tell
// them apart: a negative sigma is refused, while 813 has no sampler.
TEST_F(SamplerDistributions, RefusalsAndUnknownTypes) {
    int32_t status = -1;
    const double bad_sigma[3] = {0, -1, 0};
    EXPECT_EQ(EVAL_DISTRIBUTION(*st, 811, bad_sigma, DIST_KIND_CUMULATIVE, 0.0, status), 0.0);
    EXPECT_EQ(status, EVAL_DIST_REFUSED);
    const double any[3] = {1, 1, 1};
    EXPECT_EQ(EVAL_DISTRIBUTION(*st, 813, any, DIST_KIND_CUMULATIVE, 0.0, status), 0.0);
    EXPECT_EQ(status, EVAL_DIST_NO_SAMPLER);
}

}  // namespace
