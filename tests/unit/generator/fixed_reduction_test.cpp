// The fixed-variable reduction over collected rows, with the rows evaluated
// by the test (the value of each row at the current variable values).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/generator/fixed_reduction.h"
#include "tests/unit/generator/generator_fixture.h"

namespace {

// Runs the fixed-variable reduction on models of up to three variables and checks what gets fixed,
// in which order and with which status. The rows tell the reduction which variables occur where,
// while their values come from the residual functions. These read the current variable values from
// the engine's arrays, so they follow each trial value stored there. A test therefore sets up both
// the rows and the residuals, in the same order, before it calls reduce.
constexpr int32_t X = 1, Y = 2, Z = 3;

struct ReductionTest : ::testing::Test {
    GenModel m;
    std::vector<std::function<double(GenModel&)>> residual;  // per row
    std::vector<int32_t> solved_order;                       // variables in SECSLV order

    double val(int32_t v) { return m.getd(m.st.VARVALH, v); }

    void SetUp() override {
        m.variables(3);
        int32_t n = 3, status = 0;
        // Both maps get one entry per variable, enough for the case where all three are fixed.
        SETBLK(BLKINT, n, m.work(), m.st, m.st.COLMAPH, status);
        SETBLK(BLKINT, n, m.work(), m.st, m.st.ROWMAPH, status);
        m.st.SUBOUT = 1;
    }
    // Returns the status of one reduction pass. It starts at -1, so a call that never sets it
    // cannot pass for success.
    int32_t reduce(int32_t pass = 1) {
        int32_t undecided = 0, status = -1;
        REDUCE_FIXED_VARIABLES_WITH(m.work(), m.st, pass, undecided, status,
                                    [&](WORKWORD*, PRXTYPE&, int32_t row, double& value, int32_t& st,
                                        double& hint) {
                                        // Evaluation itself reports success with a zero hint, so a
                                        // nonzero status from reduce comes from the reduction or
                                        // its root search.
                                        hint = 0.0;
                                        st = 0;
                                        value = residual[row - 1](m);
                                    });
        return status;
    }
};

TEST_F(ReductionTest, ChainFixesInSolvingOrder) {
    // Rows in the model: z = x*y, y = x + 1, x = 2.
    m.rows({{1, 0, {Z, X, Y}}, {1, 0, {Y, X}}, {1, 0, {X}}});
    residual = {
        [&](GenModel&) { return val(Z) - val(X) * val(Y); },
        [&](GenModel&) { return val(Y) - val(X) - 1.0; },
        [&](GenModel&) { return val(X) - 2.0; },
    };
    // Row 3 holds x alone and gives 2. That leaves y as the one unknown of row 2, giving 3, and
    // then z = 2 * 3 = 6 in row 1.
    ASSERT_EQ(reduce(), 0);
    EXPECT_EQ(m.st.COLMAPOFF, 3);
    EXPECT_EQ(m.geti(m.st.COLMAPH, 1), X);
    EXPECT_EQ(m.geti(m.st.COLMAPH, 2), Y);
    EXPECT_EQ(m.geti(m.st.COLMAPH, 3), Z);
    // The row list runs parallel to the column list: row 3 fixed x, row 2 fixed y and row 1 fixed
    // z.
    EXPECT_EQ(m.geti(m.st.ROWI2H, 1), 3);
    EXPECT_EQ(m.geti(m.st.ROWI2H, 2), 2);
    EXPECT_EQ(m.geti(m.st.ROWI2H, 3), 1);
    EXPECT_NEAR(val(X), 2.0, 1e-12);
    EXPECT_NEAR(val(Y), 3.0, 1e-12);
    EXPECT_NEAR(val(Z), 6.0, 1e-12);
    for (int32_t v : {X, Y, Z}) {
        EXPECT_EQ(m.geti(m.st.VARSTATH, v), 4);
        // Records the pass in which the variable was fixed, here the default pass 1.
        EXPECT_EQ(m.geti(m.st.VARSETH, v), 1);
    }
    EXPECT_EQ(m.st.NNONUNIQUE, 0);
}

TEST_F(ReductionTest, SimultaneousPairFixesNothing) {
    // The pair has the solution x = 2, y = 1, but neither row has a single unknown, and the
    // reduction does not solve rows together.
    m.rows({{1, 0, {X, Y}}, {1, 0, {X, Y}}});
    residual = {
        [&](GenModel&) { return val(X) + val(Y) - 3.0; },
        [&](GenModel&) { return val(X) - val(Y) - 1.0; },
    };
    ASSERT_EQ(reduce(), 0);
    EXPECT_EQ(m.st.COLMAPOFF, 0);
    EXPECT_EQ(m.geti(m.st.VARSTATH, X), 0);
    EXPECT_EQ(m.geti(m.st.VARSTATH, Y), 0);
}

TEST_F(ReductionTest, EarlierPassNumberIsKept) {
    m.rows({{1, 0, {X}}});
    residual = {[&](GenModel&) { return val(X) - 2.0; }};
    // The fixture starts this entry at INTBIG. A smaller number already there must survive pass 3.
    m.puti(m.st.VARSETH, X, 1);
    ASSERT_EQ(reduce(3), 0);
    EXPECT_EQ(m.geti(m.st.VARSETH, X), 1);
}

TEST_F(ReductionTest, UnsolvableRowStopsWithItsPair) {
    // Row 1 is an inequality, so its residual cannot fix y. Row 2 is x * x + 1 = 0, which has no
    // real root, and the error names that row and its variable.
    m.rows({{1, 1, {Y}}, {1, 0, {X}}});
    residual = {[&](GenModel&) { return 0.0; }, [&](GenModel&) { return val(X) * val(X) + 1.0; }};
    EXPECT_EQ(reduce(), 39);
    EXPECT_EQ(m.st.ERRIA1, 2);
    EXPECT_EQ(m.st.ERRIA2, X);
}

TEST_F(ReductionTest, NonUniqueRootIsRecorded) {
    m.rows({{1, 0, {X}}});
    m.putd(m.st.VARVALH, X, 5.0);
    // The residual is zero from 3 to 7, so the starting value 5 is a root but not the sole one.
    // The variable is still accepted, and the pair of row and variable is noted.
    residual = {[&](GenModel&) { return std::fabs(val(X) - 5.0) <= 2.0 ? 0.0 : 1.0; }};
    ASSERT_EQ(reduce(), 0);
    EXPECT_EQ(m.st.NNONUNIQUE, 1);
    EXPECT_EQ(m.geti(m.st.ROOTPAIRH, 1), 1);
    EXPECT_EQ(m.geti(m.st.ROOTPAIRH, 2), X);
}

TEST_F(ReductionTest, PosdMembersStayVariables) {
    // One set of one member with one attribute: its variable is X.
    m.rows({{1, 0, {X}}});
    residual = {[&](GenModel&) { return val(X) - 2.0; }};
    m.st.NSETS = 1;
    // The two entries bound the attribute list of set 1: it begins at 1 and ends before 2.
    m.st.SETATTRH = m.int_block({1, 2});
    m.st.SETVARH = m.int_block({X});
    m.st.SETCARDH = m.int_block({1});
    m.st.ATTRSETH = m.int_block({1});
    m.st.POSDH = m.int_block({1});
    m.st.NPOSD = 1;
    ASSERT_EQ(reduce(), 0);
    // The row x = 2 would fix x in an ordinary model; membership in the matrix set keeps it a
    // variable.
    EXPECT_EQ(m.st.COLMAPOFF, 0);
}

TEST_F(ReductionTest, InterruptEndsTheReduction) {
    m.rows({{1, 0, {X}}});
    residual = {[&](GenModel&) { return val(X) - 2.0; }};
    // The interrupt is already pending when the reduction starts, so it ends with 34 although the
    // row is easy to solve.
    m.st.INTERRUPT_STATUS = 2;
    EXPECT_EQ(reduce(), 34);
}

}  // namespace
