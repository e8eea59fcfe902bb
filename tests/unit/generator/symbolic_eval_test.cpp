// The symbolic row evaluator and its @function rules. A value v of a known
// sub-expression is checked through the row (v - expected) * x: its
// coefficient of the target x is exactly 0 (result 4, absent) only when v
// equals expected.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/executor/executor_calls.h"
#include "engine/generator/symbolic_eval.h"
#include "engine/generator/transversal.h"
#include "tests/unit/generator/generator_fixture.h"

namespace {

// Variable numbers count from 1, so results held in a vector are read at X - 1 and Y - 1.
constexpr int32_t X = 1, Y = 2;

// gtest builds a new fixture for each test, so a variable fixed in one test is open again in the
// next. Within one test, fixed values and everything else in m last from one classify() call to
// the following one; only the code is rebuilt.
struct SymbolicTest : ::testing::Test {
    GenModel m;
    void SetUp() override { m.variables(3); }

    // Builds one row from body (which pushes the row's value) and classifies it
    // for target x.
    int32_t classify(const std::function<void(GenModel&)>& body, int32_t target = X) {
        // A test may classify several rows in turn. Without the clear, the new row would be
        // appended behind the old one, while the row entry below still points to position 1.
        m.code.clear();
        body(m);
        m.end_row();
        m.load_code();
        m.rows({{1, 0, {}}});
        int32_t result = -1;
        SYMBOLIC_EVAL(m.work(), m.st, 1, target, block_addr(m.work(), m.st, m.st.ILISTH), result);
        return result;
    }
    // Result of (value - expected) * x for a known value pushed by body.
    int32_t value_check(const std::function<void(GenModel&)>& body, double expected) {
        // The comparison is exact, without a tolerance: a fold that returned 8 for an expected 9
        // would leave -1 * x, and the row would no longer count as absent. Values that are only
        // close to the expected one need another check, as in LibraryFolds.
        return classify([&](GenModel& g) {
            body(g);
            g.num(expected).op(OP_SUB).var(X).op(OP_MUL);
        });
    }
};

TEST_F(SymbolicTest, ArithmeticOfTheTarget) {
    // The coefficients are 1 - 1 = 0, so x drops out although the code names it twice.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).var(X).op(OP_SUB); }), RESULT_ABSENT);
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).var(X).op(OP_MUL); }), RESULT_NONLINEAR);
    // A known zero factor removes the target as well: the coefficient is 1 * 0.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(0).op(OP_MUL); }), RESULT_ABSENT);
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(4).op(OP_DIV); }), RESULT_AFFINE);
    // x/4 has coefficient 0.25: x/4 - 0.25x cancels exactly.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(4).op(OP_DIV).num(0.25).var(X).op(OP_MUL).op(OP_SUB); }),
              RESULT_ABSENT);
    // Division is not symmetric: x over a known number scales the coefficient, while a known
    // number over x is no longer linear.
    EXPECT_EQ(classify([](GenModel& g) { g.num(4).var(X).op(OP_DIV); }), RESULT_NONLINEAR);
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).op(OP_NEGATE).var(X).op(OP_ADD); }), RESULT_ABSENT);
}

TEST_F(SymbolicTest, OtherVariablesFixedOrOpen) {
    auto row = [](GenModel& g) { g.num(2).var(X).op(OP_MUL).var(Y).op(OP_ADD); };
    // With y open the part beside 2x is unknown and the row is only linear. Once y is fixed at 7
    // the row is 2x + 7, whose remainder is a known number, and the result becomes affine.
    EXPECT_EQ(classify(row), RESULT_LINEAR);
    m.fix(Y, 7.0);
    EXPECT_EQ(classify(row), RESULT_AFFINE);
    // y still has its fixed value here, so y * y is the constant 49 and x does not occur.
    EXPECT_EQ(classify([](GenModel& g) { g.var(Y).var(Y).op(OP_MUL); }), RESULT_ABSENT);
}

TEST_F(SymbolicTest, TargetIsTargetEvenWhenFixed) {
    // If the fixed value were used, x - 1 would fold to the constant 2 and the target would be
    // absent. The affine result shows that the target stays symbolic whatever value it holds.
    m.fix(X, 3.0);
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(1).op(OP_SUB); }), RESULT_AFFINE);
}

TEST_F(SymbolicTest, Branches) {
    // @IF-like jump over the target under a known false condition.
    EXPECT_EQ(classify([](GenModel& g) {
                  // The zero condition takes the jump to the constant 5. The GOTO behind x would
                  // skip that constant on the other path, so exactly one value is left on either
                  // path.
                  g.num(0).op(OP_IFGOTO).op(5);  // jump past "x" when the condition is 0
                  g.var(X).op(OP_GOTO).op(4);
                  g.num(5);
              }),
              RESULT_ABSENT);
    // A condition that depends on the target makes the row nonlinear, whereas an open condition
    // without the target only leaves the path unknown, which is undecided.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).op(OP_IFGOTO).op(2).num(1); }), RESULT_NONLINEAR);
    EXPECT_EQ(classify([](GenModel& g) { g.var(Y).op(OP_IFGOTO).op(2).num(1); }), RESULT_UNDECIDED);
    // This code leaves two values, x and 1, where a row must end with one, and the evaluator gives
    // up instead of picking one.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(1); }), RESULT_UNDECIDED);
}

TEST_F(SymbolicTest, InvalidFunctionsMarkTheRow) {
    struct Case {
        int32_t op;
        double arg;
    };
    // Each argument is known, so the failure shows up while folding: the logarithms get 0, the
    // root gets -1, and exp(800) exceeds the double range, which ends near exp(709.78). The added
    // x would otherwise make an affine row.
    for (Case c : {Case{OP_LOG, 0.0}, Case{OP_SQRT, -1.0}, Case{OP_EXP, 800.0}, Case{OP_LOG10, 0.0}}) {
        const int32_t r = classify([&](GenModel& g) { g.num(c.arg).op(c.op).var(X).op(OP_ADD); });
        EXPECT_EQ(r, RESULT_INVALID) << c.op;
        // Code positions count from 1, so size() + 1 is the first position behind the row. The row
        // is still in m.code, since classify() clears it only at its start.
        const int32_t after_row = static_cast<int32_t>(m.code.size()) + 1;
        EXPECT_EQ(m.st.ERRIA1, after_row);
        EXPECT_EQ(m.st.ERRIA3, after_row);
    }
}

TEST_F(SymbolicTest, FunctionFolds) {
    struct Case {
        const char* what;
        std::function<void(GenModel&)> body;
        double expected;
    };
    // Several of these are easy to get wrong. Underflow, as in exp(-800) and 10^-400, folds to 0
    // and is not an error. Wrapping by 3 gives results from 1 to 3, so 0 becomes 3 and not 0.
    // OP_INT rounds -2.5 down to -3, while OP_FLOOR cuts it toward zero to -2. A rate of 0 in
    // fpa(0,5) yields the plain count 5 instead of a division by zero.
    const std::vector<Case> cases = {
        {"exp(-800)", [](GenModel& g) { g.num(-800).op(OP_EXP); }, 0.0},
        {"0^2", [](GenModel& g) { g.num(0).num(2).op(OP_POW); }, 0.0},
        {"(-2)^3", [](GenModel& g) { g.num(-2).num(3).op(OP_POW); }, -8.0},
        {"10^-400", [](GenModel& g) { g.num(10).num(-400).op(OP_POW); }, 0.0},
        {"wrap(0,3)", [](GenModel& g) { g.num(0).num(3).op(OP_WRAP); }, 3.0},
        {"wrap(4,3)", [](GenModel& g) { g.num(4).num(3).op(OP_WRAP); }, 1.0},
        {"wrap(-1,3)", [](GenModel& g) { g.num(-1).num(3).op(OP_WRAP); }, 2.0},
        {"fpa(0,5)", [](GenModel& g) { g.num(0).num(5).op(OP_FPA); }, 5.0},
        {"logb(8,2)", [](GenModel& g) { g.num(8).num(2).op(OP_LOGB); }, 3.0},
        {"signpower(-2,2)", [](GenModel& g) { g.num(-2).num(2).op(OP_SIGNPOWER); }, -4.0},
        {"int(-2.5)", [](GenModel& g) { g.num(-2.5).op(OP_INT); }, -3.0},
        {"floor(-2.5)", [](GenModel& g) { g.num(-2.5).op(OP_FLOOR); }, -2.0},
        {"smax", [](GenModel& g) { g.num(1).num(9).num(4).op(OP_SMAX).op(3); }, 9.0},
        {"multinv", [](GenModel& g) {
             // The probabilities 0.2, 0.4, 0.4 add up to 0.2, 0.6, 1.0. The point 0.5 is first
             // covered at 0.6, which selects the second value, 20. The 7 behind the op is the
             // argument count: one point, three probabilities and three values.
             g.num(0.5).num(0.2).num(0.4).num(0.4).num(10).num(20).num(30).op(OP_MULTINV).op(7);
         }, 20.0},
        {"multinv(0)", [](GenModel& g) {
             // The lower end of the range is valid: the point 0 selects the first value.
             g.num(0).num(0.2).num(0.4).num(0.4).num(10).num(20).num(30).op(OP_MULTINV).op(7);
         }, 10.0},
        {"not 0", [](GenModel& g) { g.num(0).op(OP_NOT); }, 1.0},
        {"not 5", [](GenModel& g) { g.num(5).op(OP_NOT); }, 0.0},
        {"sqr(3)", [](GenModel& g) { g.num(3).op(OP_SQR); }, 9.0},
    };
    for (const Case& c : cases) EXPECT_EQ(value_check(c.body, c.expected), RESULT_ABSENT) << c.what;
}

TEST_F(SymbolicTest, InvalidFolds) {
    // These cover undefined powers, a fractional power of a negative base (even with exponent
    // 1/3), overflow, a negative rate, logarithms with base 1 or a negative argument, division by
    // zero, and a probability of 1.5. The x added below would make the row affine if the fold went
    // through.
    const std::vector<std::function<void(GenModel&)>> bodies = {
        [](GenModel& g) { g.num(0).num(0).op(OP_POW); },
        [](GenModel& g) { g.num(0).num(-1).op(OP_POW); },
        [](GenModel& g) { g.num(-8).num(1.0 / 3.0).op(OP_POW); },
        [](GenModel& g) { g.num(10).num(400).op(OP_POW); },
        [](GenModel& g) { g.num(-0.1).num(2).op(OP_FPL); },
        [](GenModel& g) { g.num(8).num(1).op(OP_LOGB); },
        [](GenModel& g) { g.num(-8).num(2).op(OP_LOGB); },
        [](GenModel& g) { g.num(1).num(0).op(OP_DIV); },
        [](GenModel& g) { g.num(0.5).num(1.5).num(0.4).num(10).num(20).op(OP_MULTINV).op(5); },
    };
    int k = 0;
    for (const auto& body : bodies)
        EXPECT_EQ(classify([&](GenModel& g) { body(g); g.var(X).op(OP_ADD); }), RESULT_INVALID) << k++;
}

TEST_F(SymbolicTest, IfFunction) {
    // A known condition selects one branch, and only that branch decides the result: here x, in
    // the next check the constant 5.
    EXPECT_EQ(classify([](GenModel& g) { g.num(1).var(X).num(5).op(OP_IF); }), RESULT_AFFINE);
    EXPECT_EQ(classify([](GenModel& g) { g.num(0).var(X).num(5).op(OP_IF); }), RESULT_ABSENT);
    // @IF(y > 0, x, 5) with y open: kind 2, the row does not depend on x.
    EXPECT_EQ(classify([](GenModel& g) { g.var(Y).num(0).op(OP_CMPGT).var(X).num(5).op(OP_IF); }),
              RESULT_ABSENT);
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(1).num(5).op(OP_IF); }), RESULT_NONLINEAR);
}

TEST_F(SymbolicTest, FunctionKinds) {
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).op(OP_SQRT); }), RESULT_NONLINEAR);
    EXPECT_EQ(classify([](GenModel& g) { g.var(Y).op(OP_ABS); }), RESULT_ABSENT);
    // With exponent 1 the function returns x itself, so the row stays affine, unlike the square
    // root above.
    EXPECT_EQ(classify([](GenModel& g) { g.var(X).num(1).op(OP_SIGNPOWER); }), RESULT_AFFINE);
    // One argument that depends on x is enough to make the maximum nonlinear. With an open y in
    // its place the value is unknown, but x is absent.
    EXPECT_EQ(classify([](GenModel& g) { g.num(1).var(X).num(4).op(OP_SMAX).op(3); }), RESULT_NONLINEAR);
    EXPECT_EQ(classify([](GenModel& g) { g.num(1).var(Y).num(4).op(OP_SMAX).op(3); }), RESULT_ABSENT);
}

TEST_F(SymbolicTest, LibraryFolds) {
    // Known arguments fold through the @function library's own handlers.
    struct Case {
        int32_t op;
        std::vector<double> args;
        double expected;
    };
    // The last case is the Poisson probability of no event at mean 2, which is exp(-2).
    const std::vector<Case> cases = {
        {OP_PSN, {0.0}, 0.5},
        {OP_NORMSINV, {0.5}, 0.0},
        {OP_LGM, {1.0}, 0.0},
        {OP_ROUND, {3.14159, 2}, 3.14},
        {OP_PPS, {2.0, 0.0}, std::exp(-2.0)},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so a call that wrote nothing would fail the status check.
        double v = -1.0;
        int32_t status = -1;
        SYMBOLIC_LIBRARY_FOLD(m.work(), m.st, c.op, static_cast<int32_t>(c.args.size()), c.args.data(), v, status);
        EXPECT_EQ(status, 0) << c.op;
        EXPECT_NEAR(v, c.expected, 1e-6) << c.op;
    }
    // In a row: a folded value leaves the row linear in x; outside the
    // function's domain the row is invalid, as in a numeric run.
    EXPECT_EQ(classify([](GenModel& g) { g.num(0).op(OP_PSN).var(X).op(OP_MUL); }), RESULT_AFFINE);
    // The gamma function has a pole at -1, so its logarithm has no value there.
    EXPECT_EQ(classify([](GenModel& g) { g.num(-1).op(OP_LGM).var(X).op(OP_ADD); }), RESULT_INVALID);
    // Kind rules still apply: a point depending on x.
    EXPECT_EQ(classify([](GenModel& g) { g.num(0).num(1).var(X).op(OP_PNORMCDF); }), RESULT_NONLINEAR);
}

TEST_F(SymbolicTest, FoldKindsRule) {
    const int32_t kinds[] = {1, 2, 3};
    // The start values differ from the expected ones, which proves that all three outputs are
    // written: dependent, for example, has to change from 5 to -1.
    int32_t largest = -1, smallest = -1, dependent = 5;
    EXPECT_EQ(FOLD_SYMBOLIC_KINDS(3, kinds, 3, largest, smallest, dependent), KIND_LINEAR);
    EXPECT_EQ(largest, 3);
    EXPECT_EQ(smallest, 1);
    EXPECT_EQ(dependent, -1);
    // With a count of 0 the array is not considered: the resulting kind is 0, and smallest is
    // reported as 100 because no kind lowers it.
    EXPECT_EQ(FOLD_SYMBOLIC_KINDS(0, kinds, 3, largest, smallest, dependent), 0);
    EXPECT_EQ(smallest, 100);
}

TEST_F(SymbolicTest, LinearOnlyTransversalRefusesNonlinearRow) {
    // With this setting the row code matters, so both rows need real code. The tests in
    // transversal_test.cpp use 1 and supply only variable lists.
    m.st.SUBOUT = 3;
    m.code.clear();
    m.var(X).var(X).op(OP_MUL).end_row();
    const int32_t second = m.here();
    m.var(Y).num(1).op(OP_SUB).end_row();
    m.load_code();
    m.rows({{1, 0, {X}}, {second, 0, {Y}}});
    int32_t status = 0;
    int32_t n = 2;
    SETBLK(BLKINT, n, m.work(), m.st, m.st.ROWI2H, status);
    m.puti(m.st.ROWI2H, 1, 1);
    m.puti(m.st.ROWI2H, 2, 2);
    // start holds positions in list that count from 1: row 1 owns entry 1 (X) and row 2 owns entry
    // 2 (Y). The sizes follow from 3 columns and 2 rows: assigned has one element per column, the
    // row arrays have rows + 1 and visited has columns + 1.
    std::vector<int32_t> list = {X, Y}, start = {1, 2}, len = {1, 1}, assigned(3), parent(3), cheap(3),
                         rest(3), visited(4);
    int32_t nassigned = 0, undecided = 0, interrupted = 0;
    TRNREC(m.work(), m.st, 3, 2, list.data(), 2, start.data(), len.data(), assigned.data(), nassigned,
           parent.data(), cheap.data(), visited.data(), rest.data(), undecided, interrupted);
    EXPECT_EQ(nassigned, 1);
    // 0 means that no row was matched. The only row containing x is x * x, which is refused, while
    // y - 1 is accepted and gives Y row position 2.
    EXPECT_EQ(assigned[X - 1], 0);
    EXPECT_EQ(assigned[Y - 1], 2);
}

}  // namespace
