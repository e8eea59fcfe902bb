// Integer rounding, the ROOTER step and the secant solver SECSLV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/generator/integer_rounding.h"
#include "engine/generator/rooter.h"
#include "engine/generator/secant_solver.h"
#include "tests/unit/generator/generator_fixture.h"

namespace {

TEST(IntegerRounding, Table) {
    struct Case {
        double (*fn)(const double&);
        double x, expected;
    };
    const Case cases[] = {
        {ROUND_TO_INT, 2.5, 3},       {ROUND_TO_INT, -2.5, -3},
        {ROUND_TO_INT, 2.4999, 2},    {ROUND_TO_INT, -0.4, 0},
        {ROUND_TO_INT, 3e9, 2147483640}, {ROUND_TO_INT, -3e9, -2147483640},
        {ROUND_TO_INT, 2147483645.7, 2147483640},
        {CEIL_TO_INT, 0.3, 1},        {CEIL_TO_INT, 2.0, 2},
        {CEIL_TO_INT, -0.7, 0},       {CEIL_TO_INT, -1.5, -1},
        {CEIL_TO_INT, 2147483641, 2147483640},
        {FLOOR_TO_INT, 0.7, 0},       {FLOOR_TO_INT, 2.0, 2},
        {FLOOR_TO_INT, -0.3, -1},     {FLOOR_TO_INT, -1.5, -2},
        {FLOOR_TO_INT, -2147483645, -2147483640},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.x), c.expected) << c.x;
}

struct Store {
    double x[4] = {}, f[4] = {}, g[4] = {};
    int32_t s[4] = {};
    void step() { ROOTER(x, f, g, s); }
};

TEST(Rooter, SameSignFirstCall) {
    Store r;
    r.x[0] = 1; r.f[0] = 2; r.s[0] = 1;
    r.x[1] = 2; r.f[1] = 1; r.s[1] = 1;
    r.step();
    EXPECT_DOUBLE_EQ(r.x[0], 3.0);
    EXPECT_EQ(r.s[3], 3);
    EXPECT_EQ(r.x[2], 2.0);
    EXPECT_EQ(r.f[2], 1.0);
    EXPECT_EQ(r.x[1], 2.0);
    EXPECT_EQ(r.f[1], 1.0);
}

TEST(Rooter, BracketFirstCall) {
    Store r;
    r.x[0] = 0; r.f[0] = 1; r.s[0] = 1;
    r.x[1] = 2; r.f[1] = -1; r.s[1] = -1;
    r.step();
    EXPECT_DOUBLE_EQ(r.x[0], 1.0);
    EXPECT_EQ(r.x[1], 0.0);
    EXPECT_EQ(r.x[2], 2.0);
    EXPECT_EQ(r.s[1], 0);
    EXPECT_EQ(r.s[2], -1);
    EXPECT_EQ(r.s[3], 4);
}

TEST(Rooter, NoValidPointsAndEqualMeasures) {
    for (double x0 : {0.0, 3.0}) {
        Store r;
        r.x[0] = x0;
        r.x[1] = 5;
        r.step();
        EXPECT_EQ(r.x[0], x0 == 0.0 ? 16.0 : -12.0);
        EXPECT_EQ(r.s[3], 1);
    }
}

TEST(Rooter, OneValidPoint) {
    Store r;
    r.x[0] = 1; r.f[0] = 4; r.s[0] = 1; r.g[0] = 0.5;
    r.x[1] = 2; r.f[1] = 9; r.s[1] = 0; r.g[1] = 7;
    r.step();
    EXPECT_DOUBLE_EQ(r.x[0], 0.9921875);
    EXPECT_EQ(r.x[1], 1.0);
    EXPECT_EQ(r.f[1], 4.0);
    EXPECT_EQ(r.s[1], 1);
    EXPECT_EQ(r.x[2], 2.0);
    EXPECT_EQ(r.s[2], 0);
    EXPECT_EQ(r.s[3], 2);
}

TEST(Rooter, AcceptanceTest) {
    Store a;
    a.x[0] = 5; a.f[0] = -1e-18; a.s[0] = -1; a.s[3] = 3;
    a.step();
    EXPECT_EQ(a.s[3], 0);
    EXPECT_EQ(a.x[0], 5.0);
    Store b;
    b.x[0] = 2000; b.f[0] = 1e-14; b.s[0] = 1; b.s[3] = 3;
    b.x[1] = 1; b.f[1] = 1; b.s[1] = 1;
    b.step();
    EXPECT_NE(b.s[3], 0);
}

TEST(Rooter, BisectsOnRepeatedSign) {
    Store r;
    r.x[1] = 0; r.f[1] = -1;
    r.x[2] = 1; r.f[2] = 1; r.s[2] = 1;
    r.x[0] = 0.5; r.f[0] = 0.5; r.s[0] = 1; r.s[1] = 1;  // previous iterate also positive
    r.s[3] = 4;
    r.step();
    EXPECT_DOUBLE_EQ(r.x[0], 0.25);  // midpoint of the newest point and the negative end
}

// SECSLV over a row given as a function of the variable: status 5 below the
// domain bound (with a negative violation measure).
struct SecslvTest : ::testing::Test {
    GenModel m;
    std::vector<double> points;
    void SetUp() override {
        m.variables(1);
        m.rows({{1, 0, {1}}});
    }
    struct Result {
        int32_t ndom = -1, nosoln = -9;
        double x = 0, slack = 0;
    };
    Result solve(std::function<double(double)> f, double domain_low = -1e300) {
        points.clear();
        Result r;
        SECSLV_WITH(m.work(), m.st, 1, 1, r.ndom, r.nosoln,
                    [&](WORKWORD* w, PRXTYPE& st, int32_t, double& value, int32_t& status, double& hint) {
                        double x;
                        GET_DBL_ELEMENT(block_addr(w, st, st.VARVALH), 1, x);
                        points.push_back(x);
                        hint = 0.0;
                        if (x <= domain_low) {
                            status = 5;
                            value = -(domain_low - x + 1.0);
                            return;
                        }
                        status = 0;
                        value = f(x);
                    });
        r.x = m.getd(m.st.VARVALH, 1);
        r.slack = m.getd(m.st.ROWSLKH, 1);
        return r;
    }
};

TEST_F(SecslvTest, LinearRowByGuess) {
    Result r = solve([](double x) { return x - 3.0; });
    EXPECT_EQ(r.nosoln, 0);
    EXPECT_EQ(r.x, 3.0);
    EXPECT_EQ(r.slack, 0.0);
    // The points after these four look for another root farther away.
    ASSERT_GE(points.size(), 4u);
    EXPECT_EQ(points[0], 0.0);
    EXPECT_EQ(points[1], 0.0);
    EXPECT_EQ(points[2], 3.0);
    EXPECT_NEAR(points[3], 3.3, 1e-12);
}

TEST_F(SecslvTest, ScaledLinearRowBySecant) {
    Result r = solve([](double x) { return 2.0 * x - 6.0; });
    EXPECT_EQ(r.nosoln, 0);
    EXPECT_NEAR(r.x, 3.0, 1e-12);
}

TEST_F(SecslvTest, LogarithmEndsAtE) {
    m.putd(m.st.VARUBH, 1, m.st.PINF);
    Result r = solve([](double x) { return std::log(x) - 1.0; }, 0.0);
    EXPECT_EQ(r.nosoln, 0);
    EXPECT_EQ(r.ndom, 2);
    EXPECT_NEAR(r.x, 2.718281828459045, 1e-9);
    ASSERT_GE(points.size(), 3u);
    EXPECT_NEAR(points[2], 0.01, 1e-9);
}

TEST_F(SecslvTest, GivesUpWithoutRoot) {
    Result r = solve([](double x) { return x * x + 1.0; });
    EXPECT_EQ(r.nosoln, 1);
    EXPECT_EQ(points.size(), 124u);
}

// A root elsewhere within the bounds makes the root not unique: the row
// must not fix the variable (X^2 = 4 with X free has -2 as well as 2).
TEST_F(SecslvTest, RootsOnBothSidesAreNotUnique) {
    m.putd(m.st.VARVALH, 1, 1.0);
    m.putd(m.st.VARLBH, 1, -m.st.PINF);
    m.putd(m.st.VARUBH, 1, m.st.PINF);
    EXPECT_EQ(solve([](double x) { return x * x - 4.0; }).nosoln, -1);
    EXPECT_EQ(solve([](double x) { return (x - 1.0) * (x - 5.0) * (x - 9.0); }).nosoln, -1);
    EXPECT_EQ(solve([](double x) { return x * x * x - 8.0; }).nosoln, 0);  // one real root
}

TEST_F(SecslvTest, SquareRootWithinBounds) {
    m.putd(m.st.VARVALH, 1, 1.0);
    m.putd(m.st.VARUBH, 1, m.st.PINF);
    Result r = solve([](double x) { return x * x - 4.0; });
    EXPECT_EQ(r.nosoln, 0);
    EXPECT_NEAR(r.x, 2.0, 1e-9);
}

TEST_F(SecslvTest, FlatRowHasNonUniqueRoot) {
    m.putd(m.st.VARVALH, 1, 5.0);
    Result r = solve([](double x) { return std::fabs(x - 5.0) <= 2.0 ? 0.0 : 1.0; });
    EXPECT_EQ(r.nosoln, -1);
    EXPECT_EQ(r.x, 5.0);
}

TEST_F(SecslvTest, IntegerVariables) {
    m.puti(m.st.VARTYPH, 1, 1);
    Result a = solve([](double x) { return x - 2.5; });
    EXPECT_EQ(a.nosoln, 1);
    EXPECT_EQ(a.x, 2.5);
    m.putd(m.st.VARVALH, 1, 0.0);
    Result b = solve([](double x) { return x - 3.0; });
    EXPECT_EQ(b.nosoln, 0);
    EXPECT_EQ(b.x, 3.0);
    // The uniqueness check of a whole root steps by whole numbers.
    EXPECT_NE(std::find(points.begin(), points.end(), 5.0), points.end());
}

// An integer variable whose row has another whole root inside its bounds
// (3x - x^2 = 2: 1 and 2 in 0..4) is not substituted.
TEST_F(SecslvTest, IntegerRootNotUnique) {
    m.puti(m.st.VARTYPH, 1, 1);
    m.putd(m.st.VARLBH, 1, 0.0);
    m.putd(m.st.VARUBH, 1, 4.0);
    m.putd(m.st.VARVALH, 1, 0.0);
    Result r = solve([](double x) { return 3.0 * x - x * x - 2.0; });
    EXPECT_EQ(r.nosoln, -1);
}

TEST_F(SecslvTest, CrossingBoundsEvaluateNothing) {
    m.puti(m.st.VARTYPH, 1, 1);
    m.putd(m.st.VARLBH, 1, 0.5);
    m.putd(m.st.VARUBH, 1, 0.7);
    m.putd(m.st.VARVALH, 1, 0.6);
    Result r = solve([](double x) { return x; });
    EXPECT_EQ(r.nosoln, 1);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(r.x, 0.6);
}

}  // namespace

namespace {

TEST(EvaluateRow, FrameOfMoreThanSixtyValuesIsRefused) {
    GenModel m;
    m.variables(1);
    m.rows({{1, 0, {1}}});
    int32_t frames = 130, status = 0;
    SETBLK(BLKINT, frames, m.work(), m.st, m.st.SAROWH, status);
    m.puti(m.st.ROWBEGH, 2, 62);  // 61 frame values
    double value = 42.0, hint = 1.0;
    EVALUATE_ROW(m.work(), m.st, 1, value, status, hint);
    EXPECT_EQ(status, 8);
    EXPECT_EQ(value, 42.0);
    m.puti(m.st.ROWBEGH, 2, 122);  // 121 values: an unnamed row uses them all
    EVALUATE_ROW(m.work(), m.st, 1, value, status, hint);
    EXPECT_EQ(status, 8);
}

}  // namespace
