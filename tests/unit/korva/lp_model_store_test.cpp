// The model store: loading a linear program row by row as instruction code,
// names, read-back; solving it with CLP (status, duals, reduced costs,
// slacks, ranging); MPS files written and read back.
#include <cstring>
#include <fstream>
#include <vector>

#include "lp_test_support.h"

namespace {

using lp_test::KorvaModel;

// Checks the model store by loading small linear programs, solving them and comparing against
// answers that can be worked out by hand. A row or objective travels as integer words in postfix
// order: operands are pushed, then an operator combines the values on top of the stack. Loading
// goes in a set order: KSloadLPInstRowWise declares the shape, KSaddLRWNumbers supplies the
// constants, the objective and rows refer to those constants by index, and KSbuildLRWModel closes
// the model once the declared rows are in. Most tests then solve model_ and read results by item
// number, or send the model through a file and repeat the checks.
constexpr int PLUS = 1001, MINUS = 1002, MULTIPLY = 1003, DIVIDE = 1004, NEGATE = 1017, PUSHNUM = 1062,
              PUSHVAR = 1063, MARKER = 1070, SIN = 1023;

// Builds the words of one row: each term c*x_j, then the constant subtracted.
class RowWords {
public:
    // Both words go in front once, before any term, so a RowWords object serves for one row or
    // objective only.
    RowWords() { words_ = {MARKER, -101}; }
    RowWords& term(int number, int column) {
        // Both arguments are indices, not values: number points into the constants given to
        // KSaddLRWNumbers and column is the zero-based variable. term(6, 0) in the product mix
        // therefore means 3x, because constant 6 is 3.0.
        words_.insert(words_.end(), {PUSHNUM, number, PUSHVAR, column, MULTIPLY});
        // PLUS needs two values on the stack, so it is left out after the first term and follows
        // each later one. Two terms give a, b, PLUS; the stack is back to one value after each
        // call.
        if (++terms_ > 1) words_.push_back(PLUS);
        return *this;
    }
    RowWords& minus(int number) {
        // MINUS takes the running sum as its left operand, so at least one term must come first.
        // The row then reads sum - constant, which is compared with zero, and the constant ends up
        // as the right-hand side.
        words_.insert(words_.end(), {PUSHNUM, number, MINUS});
        return *this;
    }
    // The pointer is into the vector's own storage, so it must be fetched after the last term or
    // minus: a later insertion may move the words.
    int* data() { return words_.data(); }
    int size() const { return static_cast<int>(words_.size()); }

private:
    std::vector<int> words_;
    int terms_ = 0;
};

// GoogleTest builds a new fixture object for each test, so no model carries over from one test to
// the next. model_ and env_ come from the base class; this class adds only the shared example,
// whose optimum x = 2, y = 6 with value 36 is what many tests below expect.
class LpModelStore : public KorvaModel {
protected:
    // The classic product-mix LP: max 3x + 5y  s.t.  x <= 4, 2y <= 12, 3x + 2y <= 18.
    void load_product_mix(char type = 'C') {
        // The one type is used for both columns: 'C' gives the continuous program and 'I' the same
        // program over integers.
        char types[] = {type, type};
        // 1e30 stands for no upper bound, so the limits on x and y come from the rows alone.
        double lower[] = {0.0, 0.0}, upper[] = {1e30, 1e30};
        ASSERT_EQ(KSloadLPInstRowWise(model_, 3, 1, 2, types, nullptr, nullptr, lower, upper), KSERR_NONE);
        // Constants in the order the rows use them: 0 and 1 are the objective's, 2 and 3 belong to
        // x <= 4, 4 and 5 to 2y <= 12, and 6 to 8 to 3x + 2y <= 18. Moving one here means changing
        // the indices passed to term and minus.
        double numbers[] = {3.0, 5.0, 1.0, 4.0, 2.0, 12.0, 3.0, 2.0, 18.0};
        ASSERT_EQ(KSaddLRWNumbers(model_, 9, numbers, nullptr), KSERR_NONE);
        double scratch = 0;
        RowWords objective, r1, r2, r3;
        objective.term(0, 0).term(1, 1);
        r1.term(2, 0).minus(3);
        r2.term(4, 1).minus(5);
        r3.term(6, 0).term(7, 1).minus(8);
        // The objective's 13 words are the two leading ones, five for each of the two terms and
        // one PLUS. The sense -1 asks for a maximum.
        ASSERT_EQ(KSaddLRWobjective(model_, -1, objective.size(), objective.data(), &scratch), KSERR_NONE);
        ASSERT_EQ(KSaddLRWconstraint(model_, 'L', r1.size(), r1.data(), &scratch), KSERR_NONE);
        ASSERT_EQ(KSaddLRWconstraint(model_, 'L', r2.size(), r2.data(), &scratch), KSERR_NONE);
        ASSERT_EQ(KSaddLRWconstraint(model_, 'L', r3.size(), r3.data(), &scratch), KSERR_NONE);
        // Building comes last: a model with a declared row still to come is answered with
        // KSERR_NO_DATA.
        ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
    }
};

// The program goes in by rows and comes back by columns, so this checks the transposition as well
// as the values. The constants that minus subtracted return as right-hand sides 4, 12 and 18.
TEST_F(LpModelStore, RowWiseLoadingGivesTheLinearProgramBack) {
    load_product_mix();
    int sense = 0;
    double constant = 1, objective[2], rhs[3], coefficients[4], lower[2], upper[2];
    char types[4] = {};
    int starts[3], lengths[2], rows[4];
    ASSERT_EQ(KSgetLPData(model_, &sense, &constant, objective, rhs, types, starts, lengths, coefficients, rows,
                          lower, upper),
              KSERR_NONE);
    EXPECT_EQ(sense, -1);
    EXPECT_EQ(constant, 0.0);
    EXPECT_EQ(std::vector<double>(objective, objective + 2), (std::vector<double>{3, 5}));
    EXPECT_EQ(std::vector<double>(rhs, rhs + 3), (std::vector<double>{4, 12, 18}));
    EXPECT_EQ(std::string(types, 3), "LLL");
    // One start per column plus a closing entry: x owns entries 0 and 1, y owns 2 and 3, and 4 is
    // the number of nonzeros. Read with the next two checks, x has 1 in row 0 and 3 in row 2, and
    // y has 2 in rows 1 and 2.
    EXPECT_EQ(std::vector<int>(starts, starts + 3), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(std::vector<int>(rows, rows + 4), (std::vector<int>{0, 2, 1, 2}));
    EXPECT_EQ(std::vector<double>(coefficients, coefficients + 4), (std::vector<double>{1, 3, 2, 2}));
    // integers starts at -1 so that the expected 0 can only come from the call having written it.
    int n = 0, m = 0, nz = 0, integers = -1;
    ASSERT_EQ(KSgetDimensions(model_, &n, &m, nullptr, &nz, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &integers),
              KSERR_NONE);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(nz, 4);
    EXPECT_EQ(integers, 0);
}

// A column bound beyond what CLP holds (1e25) that binds nothing: the solve
// takes it as none, the answer stands, no place of a large number is given
// and the model keeps the bound as loaded.
TEST_F(LpModelStore, ABoundBeyondTheSolverThatBindsNothingIsAnswered) {
    char types[] = {'C', 'C'};
    double lower[] = {0.0, 0.0}, upper[] = {1e25, 1e30};
    ASSERT_EQ(KSloadLPInstRowWise(model_, 1, 1, 2, types, nullptr, nullptr, lower, upper), KSERR_NONE);
    // Max x + 2y with x + y <= 4. The row already holds x to 4, so the bound of 1e25 can never be
    // reached; the best point is x = 0, y = 4 with value 8.
    double numbers[] = {1.0, 2.0, 1.0, 1.0, 4.0};
    ASSERT_EQ(KSaddLRWNumbers(model_, 5, numbers, nullptr), KSERR_NONE);
    double scratch = 0;
    RowWords objective, row;
    objective.term(0, 0).term(1, 1);
    row.term(2, 0).term(3, 1).minus(4);
    ASSERT_EQ(KSaddLRWobjective(model_, -1, objective.size(), objective.data(), &scratch), KSERR_NONE);
    ASSERT_EQ(KSaddLRWconstraint(model_, 'L', row.size(), row.data(), &scratch), KSERR_NONE);
    ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
    // place only receives an answer that should not come: both items that would give a position
    // must report that they have no data.
    int status = 0, place = 0;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_BASIC_OPTIMAL);
    double objective_value = 0;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective_value), KSERR_NONE);
    EXPECT_NEAR(objective_value, 8.0, 1e-9);
    EXPECT_EQ(KSgetInfo(model_, 11870, &place), KSERR_NO_DATA);
    EXPECT_EQ(KSgetInfo(model_, 11871, &place), KSERR_NO_DATA);
    double lower_back[2], upper_back[2];
    ASSERT_EQ(KSgetLPData(model_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          lower_back, upper_back),
              KSERR_NONE);
    // An exact comparison, since the bound must come back as loaded and not as infinity or a
    // clipped value.
    EXPECT_EQ(upper_back[0], 1e25);
}

// Rows two and three bind: 2y = 12 gives y = 6, then 3x + 12 = 18 gives x = 2, so the value is 6 +
// 30 = 36. Every figure expected below follows from that basis.
TEST_F(LpModelStore, SolvesWithDualsSlacksAndRanges) {
    load_product_mix();
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_BASIC_OPTIMAL);
    double objective = 0, x[2], duals[3], slacks[3], dj[2];
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 36.0, 1e-9);
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    EXPECT_NEAR(x[0], 2.0, 1e-9);
    EXPECT_NEAR(x[1], 6.0, 1e-9);
    // Duals are the objective's rate of change per unit of right-hand side.
    ASSERT_EQ(KSgetDualSolution(model_, duals), KSERR_NONE);
    // The first row has room left, so its dual is 0. For x, 3 = 3 * d3 gives d3 = 1; for y, 5 = 2
    // * d2 + 2 * d3 gives d2 = 1.5. As a check, 12 * 1.5 + 18 * 1 = 36.
    EXPECT_NEAR(duals[0], 0.0, 1e-9);
    EXPECT_NEAR(duals[1], 1.5, 1e-9);
    EXPECT_NEAR(duals[2], 1.0, 1e-9);
    ASSERT_EQ(KSgetReducedCosts(model_, dj), KSERR_NONE);
    // x lies strictly above its lower bound and is basic, so its reduced cost is zero.
    EXPECT_NEAR(dj[0], 0.0, 1e-9);
    ASSERT_EQ(KSgetSlacks(model_, slacks), KSERR_NONE);
    // Slack is the right-hand side less the row's value: 4 - 2 = 2 for the first row and 12 - 12 =
    // 0 for the second.
    EXPECT_NEAR(slacks[0], 2.0, 1e-9);
    EXPECT_NEAR(slacks[1], 0.0, 1e-9);
    // The ranges come back as distances from the present value, not as end points: x's cost of 3
    // with a decrease of 3 and an increase of 4.5 covers 0 to 7.5.
    double cost_dec[2], cost_inc[2], rhs_dec[3], rhs_inc[3];
    ASSERT_EQ(KSgetObjectiveRanges(model_, cost_dec, cost_inc), KSERR_NONE);
    // (The simplex's tolerances leave noise of about 1e-7 in these.)
    EXPECT_NEAR(cost_dec[0], 3.0, 1e-6);  // x's cost may range over [0, 7.5]
    // With x's cost at c the second dual is (5 - 2c / 3) / 2, which reaches zero at c = 7.5. Past
    // that the optimal basis changes.
    EXPECT_NEAR(cost_inc[0], 4.5, 1e-6);
    EXPECT_NEAR(cost_dec[1], 3.0, 1e-6);  // y's over [2, infinity)
    // A direction without limit is reported as 1e30 or more, hence a lower bound on the answer and
    // not a near-equality.
    EXPECT_GE(cost_inc[1], 1e30);
    ASSERT_EQ(KSgetConstraintRanges(model_, rhs_dec, rhs_inc), KSERR_NONE);
    EXPECT_NEAR(rhs_dec[0], 2.0, 1e-7);  // x <= 4 does not bind: down to x = 2
    EXPECT_GE(rhs_inc[0], 1e30);
    // With r as this right-hand side, y = r / 2 and x = (18 - r) / 3. The basis holds while x
    // stays between 0 and 4, so r runs from 6 to 18, six either way from 12.
    EXPECT_NEAR(rhs_dec[1], 6.0, 1e-7);  // 2y <= 12 over [6, 18]
    EXPECT_NEAR(rhs_inc[1], 6.0, 1e-7);
    // Here x = (r - 12) / 3 with y fixed at 6, and x between 0 and 4 gives r from 12 to 24.
    EXPECT_NEAR(rhs_dec[2], 6.0, 1e-7);  // 3x + 2y <= 18 over [12, 24]
    EXPECT_NEAR(rhs_inc[2], 6.0, 1e-7);
}

TEST_F(LpModelStore, GreaterOrEqualRowsRangeAndReportSurplusAsPositive) {
    // min 2x + 3y  s.t.  x + y >= 4, x <= 3: optimum x = 3, y = 1, value 9.
    char types[] = {'C', 'C'};
    // Null is passed for both bound arrays, and the ranges expected at the end rest on variables
    // that start at zero.
    ASSERT_EQ(KSloadLPInstRowWise(model_, 2, 1, 2, types, nullptr, nullptr, nullptr, nullptr), KSERR_NONE);
    double numbers[] = {2.0, 3.0, 1.0, 1.0, 4.0, 1.0, 3.0};
    ASSERT_EQ(KSaddLRWNumbers(model_, 7, numbers, nullptr), KSERR_NONE);
    RowWords objective, r1, r2;
    objective.term(0, 0).term(1, 1);
    r1.term(2, 0).term(3, 1).minus(4);
    r2.term(5, 0).minus(6);
    // The last argument may be null: these calls must succeed as those with a scratch double do.
    ASSERT_EQ(KSaddLRWobjective(model_, 1, objective.size(), objective.data(), nullptr), KSERR_NONE);
    ASSERT_EQ(KSaddLRWconstraint(model_, 'G', r1.size(), r1.data(), nullptr), KSERR_NONE);
    ASSERT_EQ(KSaddLRWconstraint(model_, 'L', r2.size(), r2.data(), nullptr), KSERR_NONE);
    ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 2, &status), KSERR_NONE);
    double objective_value = 0, duals[2], rhs_dec[2], rhs_inc[2];
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective_value), KSERR_NONE);
    EXPECT_NEAR(objective_value, 9.0, 1e-9);
    ASSERT_EQ(KSgetDualSolution(model_, duals), KSERR_NONE);
    // Signs follow the change in the minimum. Raising 4 to 5 needs one more y and costs 3; raising
    // 3 to 4 swaps a y for an x, so the cost drops from 9 to 8 and the dual is -1.
    EXPECT_NEAR(duals[0], 3.0, 1e-9);
    EXPECT_NEAR(duals[1], -1.0, 1e-9);
    ASSERT_EQ(KSgetConstraintRanges(model_, rhs_dec, rhs_inc), KSERR_NONE);
    // With x held at 3, y = r - 3, so the first right-hand side may fall from 4 to 3 before y
    // reaches zero and may rise without end.
    EXPECT_NEAR(rhs_dec[0], 1.0, 1e-7);  // x + y >= 4 over [3, infinity)
    EXPECT_GE(rhs_inc[0], 1e30);
    // With y = 4 - x, the limit on x may fall by 3 until x is zero or rise by 1 until y is zero.
    EXPECT_NEAR(rhs_dec[1], 3.0, 1e-7);  // x <= 3 over [0, 4]
    EXPECT_NEAR(rhs_inc[1], 1.0, 1e-7);
}

TEST_F(LpModelStore, PlaceholderObjectiveAndConstantIndicesAcrossRows) {
    // No objective row: the number 0.0 at index 0 and the words PUSHNUM 0;
    // the first row's constants then start at index 1.
    char types[] = {'C'};
    // The column is free in both directions, so only the two rows confine x.
    double lower[] = {-1e30}, upper[] = {1e30};
    ASSERT_EQ(KSloadLPInstRowWise(model_, 2, 1, 1, types, nullptr, nullptr, lower, upper), KSERR_NONE);
    double zero = 0.0;
    ASSERT_EQ(KSaddLRWNumbers(model_, 1, &zero, nullptr), KSERR_NONE);
    int placeholder[] = {PUSHNUM, 0};
    ASSERT_EQ(KSaddLRWobjective(model_, 1, 2, placeholder, nullptr), KSERR_NONE);
    // Constants pile up across calls and keep their indices: 0.0 is at 0, these two are at 1 and
    // 2, and the later 4.0 is at 3. A row's words must count from the start of the whole table.
    double first[] = {2.0, 10.0};  // 2x - 10 >= 0  (x >= 5)
    ASSERT_EQ(KSaddLRWNumbers(model_, 2, first, nullptr), KSERR_NONE);
    int r1[] = {MARKER, -101, PUSHNUM, 1, PUSHVAR, 0, MULTIPLY, PUSHNUM, 2, MINUS};
    ASSERT_EQ(KSaddLRWconstraint(model_, 'G', 10, r1, nullptr), KSERR_NONE);
    double second[] = {4.0};  // the one constant of -(x - (4 * 4 + 4 + 4)) / 4 >= 0
    ASSERT_EQ(KSaddLRWNumbers(model_, 1, second, nullptr), KSERR_NONE);
    // The words evaluate from the inside out: 4 * 4 = 16, plus 4 is 20, plus 4 is 24, then x - 24,
    // divided by 4 and negated. One stored constant is pushed five times by the same index.
    int r2[] = {MARKER, -101, PUSHVAR, 0, PUSHNUM, 3, PUSHNUM, 3, MULTIPLY, PUSHNUM, 3, PLUS, PUSHNUM, 3,
                PLUS, MINUS, PUSHNUM, 3, DIVIDE, NEGATE};
    // -(x - 24) / 4 >= 0 is -0.25 x >= -6 (the row keeps its type).
    ASSERT_EQ(KSaddLRWconstraint(model_, 'G', 20, r2, nullptr), KSERR_NONE);
    ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
    // With a single column the coefficients come back in row order, so entry 0 belongs to the
    // first row and entry 1 to the second.
    double rhs[2], coefficients[2];
    char row_types[2];
    ASSERT_EQ(KSgetLPData(model_, nullptr, nullptr, nullptr, rhs, row_types, nullptr, nullptr, coefficients, nullptr,
                          nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(row_types[0], 'G');
    EXPECT_DOUBLE_EQ(rhs[0], 10.0);
    EXPECT_DOUBLE_EQ(coefficients[0], 2.0);
    EXPECT_EQ(row_types[1], 'G');
    EXPECT_DOUBLE_EQ(rhs[1], -6.0);
    EXPECT_DOUBLE_EQ(coefficients[1], -0.25);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    // Starts at -1 because the placeholder objective must give 0 wherever x lands between 5 and
    // 24.
    double objective = -1;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_EQ(objective, 0.0);
}

// Each call here must be refused with the code for its own kind of fault, and a refused row does
// not count towards the one declared, which is why the build at the end still finds it lacking.
TEST_F(LpModelStore, ARowThatIsNotLinearIsRefusedWith2054) {
    char types[] = {'C', 'C'};
    ASSERT_EQ(KSloadLPInstRowWise(model_, 1, 1, 2, types, nullptr, nullptr, nullptr, nullptr), KSERR_NONE);
    // Three ways to leave linearity: a product of two variables, a function of a variable, and
    // division by a variable. Multiplying or dividing by a constant is allowed, as the test above
    // shows.
    int product[] = {MARKER, -101, PUSHVAR, 0, PUSHVAR, 1, MULTIPLY};
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 7, product, nullptr), KSERR_ROW_NOT_LINEAR);
    int sine[] = {PUSHVAR, 0, SIN};
    EXPECT_EQ(KSaddLRWobjective(model_, 1, 3, sine, nullptr), KSERR_ROW_NOT_LINEAR);
    int by_variable[] = {PUSHVAR, 0, PUSHVAR, 1, DIVIDE};
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 5, by_variable, nullptr), KSERR_ROW_NOT_LINEAR);
    // Faults of the words themselves.
    int bad_number[] = {PUSHNUM, 7};  // no numbers given
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 2, bad_number, nullptr), KSERR_INDEX_OUT_OF_RANGE);
    // Two columns are declared, so 1 is the last valid index.
    int bad_column[] = {PUSHVAR, 2};
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 2, bad_column, nullptr), KSERR_INDEX_OUT_OF_RANGE);
    // Each push is valid, but two values remain on the stack at the end where a row must leave
    // exactly one.
    int two_values[] = {PUSHVAR, 0, PUSHVAR, 1};
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 4, two_values, nullptr), KSERR_INDEX_OUT_OF_RANGE);
    // The zero has to be in the table first: without it, index 0 would be out of range and the
    // division would never be tried.
    double zero = 0.0;
    ASSERT_EQ(KSaddLRWNumbers(model_, 1, &zero, nullptr), KSERR_NONE);
    int by_zero[] = {PUSHVAR, 0, PUSHNUM, 0, DIVIDE};
    EXPECT_EQ(KSaddLRWconstraint(model_, 'L', 5, by_zero, nullptr), KSERR_NUMERIC_ERROR);
    // The model is incomplete: one declared row never arrived.
    EXPECT_EQ(KSbuildLRWModel(model_), KSERR_NO_DATA);
}

TEST_F(LpModelStore, NothingToReadBeforeLoadingOrSolving) {
    double values[4];
    int status = 0;
    EXPECT_EQ(KSgetPrimalSolution(model_, values), KSERR_NO_DATA);
    EXPECT_EQ(KSgetMIPSolution(model_, values, values), KSERR_NO_DATA);
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_NO_DATA);
    // The status is written even though the call fails, so a caller can read it beside the error
    // code.
    EXPECT_EQ(status, KS_STATUS_UNLOADED);
    ASSERT_EQ(KSgetSolutionStatus(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_UNLOADED);
    // Even words of a valid form are refused until KSloadLPInstRowWise has declared a shape.
    int words[] = {PUSHNUM, 0};
    EXPECT_EQ(KSaddLRWobjective(model_, 1, 2, words, nullptr), KSERR_NO_DATA);
    // Loading moves the status from unloaded to loaded, but results stay unavailable until a
    // solve.
    load_product_mix();
    ASSERT_EQ(KSgetSolutionStatus(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_LOADED);
    EXPECT_EQ(KSgetSlacks(model_, values), KSERR_NO_DATA);
}

TEST_F(LpModelStore, InfeasibleAndUnboundedModelsReportTheirStatus) {
    char types[] = {'C'};
    double lower[] = {0.0}, upper[] = {1e30};
    double numbers[] = {1.0, 5.0};
    // The letter picks the case, not a row type: 'I' minimises x under x + 5 <= 0, which x >= 0
    // cannot meet, and 'U' maximises x under x >= 5, which never stops growing. Each pass loads
    // model_ anew, replacing the one before.
    for (char sense_row : {'I', 'U'}) {
        ASSERT_EQ(KSloadLPInstRowWise(model_, 1, 1, 1, types, nullptr, nullptr, lower, upper), KSERR_NONE);
        ASSERT_EQ(KSaddLRWNumbers(model_, 2, numbers, nullptr), KSERR_NONE);
        int objective[] = {PUSHVAR, 0};
        int row[] = {PUSHVAR, 0, PUSHNUM, 1, MINUS};  // x - 5
        // Infeasible: x <= 5 and minimise... with x >= 5 and x <= -? use x - 5 <= 0 plus bound x >= 0 and
        // maximise for unbounded; for infeasible use x + 5 <= 0 (x <= -5).
        int infeasible_row[] = {PUSHVAR, 0, PUSHNUM, 1, PLUS};
        if (sense_row == 'I') {
            ASSERT_EQ(KSaddLRWobjective(model_, 1, 2, objective, nullptr), KSERR_NONE);
            ASSERT_EQ(KSaddLRWconstraint(model_, 'L', 5, infeasible_row, nullptr), KSERR_NONE);
        } else {
            ASSERT_EQ(KSaddLRWobjective(model_, -1, 2, objective, nullptr), KSERR_NONE);
            ASSERT_EQ(KSaddLRWconstraint(model_, 'G', 5, row, nullptr), KSERR_NONE);
        }
        ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
        int status = 0;
        // Both verdicts count as a completed solve: the return code is KSERR_NONE and only the
        // status tells them apart.
        EXPECT_EQ(KSoptimize(model_, 2, &status), KSERR_NONE);
        EXPECT_EQ(status, sense_row == 'I' ? KS_STATUS_INFEASIBLE : KS_STATUS_UNBOUNDED);
        int item = 0;
        ASSERT_EQ(KSgetInfo(model_, 11205, &item), KSERR_NONE);
        EXPECT_EQ(item, status);
    }
}

// X0 = 3 is forced by -2*X0 >= -6 and -3*X0 <= -9; X1 >= 0, held by no row,
// makes MIN 2*X0 - X1 unbounded whichever method solves it (the simplex's
// first phase used to call it infeasible).
// MIN 2*X0 - X1 with -2*X0 >= -6 and -3*X0 <= -9; X1 of the type given.
void load_fixed_x0_free_x1(pKSmodel model, char x1_type) {
    char types[] = {'C', x1_type};
    double lower[] = {0.0, 0.0}, upper[] = {1e30, 1e30};
    // The constants are added in the rows below, not subtracted: -2*X0 + 6 >= 0 gives X0 <= 3 and
    // -3*X0 + 9 <= 0 gives X0 >= 3. X1 appears in the objective alone.
    double numbers[] = {2.0, -2.0, 6.0, -3.0, 9.0};
    ASSERT_EQ(KSloadLPInstRowWise(model, 2, 1, 2, types, nullptr, nullptr, lower, upper), KSERR_NONE);
    ASSERT_EQ(KSaddLRWNumbers(model, 5, numbers, nullptr), KSERR_NONE);
    int objective[] = {PUSHNUM, 0, PUSHVAR, 0, MULTIPLY, PUSHVAR, 1, MINUS};  // 2*X0 - X1
    int upper_row[] = {PUSHNUM, 1, PUSHVAR, 0, MULTIPLY, PUSHNUM, 2, PLUS};   // -2*X0 + 6 >= 0
    int lower_row[] = {PUSHNUM, 3, PUSHVAR, 0, MULTIPLY, PUSHNUM, 4, PLUS};   // -3*X0 + 9 <= 0
    ASSERT_EQ(KSaddLRWobjective(model, 1, 8, objective, nullptr), KSERR_NONE);
    ASSERT_EQ(KSaddLRWconstraint(model, 'G', 8, upper_row, nullptr), KSERR_NONE);
    ASSERT_EQ(KSaddLRWconstraint(model, 'L', 8, lower_row, nullptr), KSERR_NONE);
    ASSERT_EQ(KSbuildLRWModel(model), KSERR_NONE);
}

TEST_F(LpModelStore, AnUnboundedColumnBesideRowsThatFixAVariableIsUnboundedNotInfeasible) {
    for (int method : {0, 1, 2, 3}) {
        // Loading again for each method keeps the end state of one solve from serving as the start
        // of the next.
        load_fixed_x0_free_x1(model_, 'C');
        int status = 0;
        EXPECT_EQ(KSoptimize(model_, method, &status), KSERR_NONE) << "method " << method;
        EXPECT_EQ(status, KS_STATUS_UNBOUNDED) << "method " << method;
    }
}

// Integer models whose relaxation alone does not give the verdict:
// - X1 integer beside rows forcing X0 = 3: MIN 2*X0 - X1 is unbounded;
// - 2*X0 + 2*X1 = 1 has no integer solution, whether MIN X0 + X1 (a bounded
//   relaxation) or MIN -X2 (an unbounded one): infeasible.
TEST_F(LpModelStore, IntegerSearchVerdictsHoldAgainstTheRelaxation) {
    {
        // With X0 fixed at 3 the objective is 6 - X1, and an integer X1 can still grow without
        // limit, so integrality does not change the verdict.
        load_fixed_x0_free_x1(model_, 'I');
        int status = 0;
        EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_UNBOUNDED);
    }
    // Both passes share the row and differ only in the objective. The relaxation meets the row at
    // X0 + X1 = 0.5, but twice an integer sum is even and cannot be 1. An unbounded relaxation
    // must therefore not be passed on as the answer, since no integer point exists.
    for (bool unbounded_relaxation : {false, true}) {
        char types[] = {'I', 'I', 'C'};
        double lower[] = {0.0, 0.0, 0.0}, upper[] = {1e30, 1e30, 1e30};
        double numbers[] = {2.0, 1.0};
        ASSERT_EQ(KSloadLPInstRowWise(model_, 1, 1, 3, types, nullptr, nullptr, lower, upper), KSERR_NONE);
        ASSERT_EQ(KSaddLRWNumbers(model_, 2, numbers, nullptr), KSERR_NONE);
        int sum[] = {PUSHVAR, 0, PUSHVAR, 1, PLUS};  // X0 + X1
        int minus_x2[] = {PUSHVAR, 2, NEGATE};       // -X2
        // Index 0 is pushed twice, as both coefficients are the same 2.0; index 1 is the
        // right-hand side.
        int row[] = {PUSHNUM, 0, PUSHVAR, 0, MULTIPLY, PUSHNUM, 0, PUSHVAR, 1, MULTIPLY, PLUS, PUSHNUM, 1, MINUS};
        // The else pairs with this if although there are no braces: GoogleTest wraps its
        // assertions so that their inner if cannot capture it.
        if (unbounded_relaxation) ASSERT_EQ(KSaddLRWobjective(model_, 1, 3, minus_x2, nullptr), KSERR_NONE);
        else ASSERT_EQ(KSaddLRWobjective(model_, 1, 5, sum, nullptr), KSERR_NONE);
        ASSERT_EQ(KSaddLRWconstraint(model_, 'E', 14, row, nullptr), KSERR_NONE);  // 2*X0 + 2*X1 - 1 = 0
        ASSERT_EQ(KSbuildLRWModel(model_), KSERR_NONE);
        int status = 0;
        EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_INFEASIBLE) << "unbounded relaxation " << unbounded_relaxation;
        // The stored status must agree with the one the solve handed back.
        ASSERT_EQ(KSgetMIPSolutionStatus(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_INFEASIBLE);
    }
}

// Any nonzero answer asks for a stop, so the first call already ends the run; user_data is not
// needed and is passed as null.
int stop_at_once(pKSmodel, int, void*) { return 1; }

TEST_F(LpModelStore, ACallbackAnsweringNonzeroStopsTheSimplexWith2023) {
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "netlib", "adlittle");
    if (file.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    ASSERT_EQ(KSsetCallback(model_, stop_at_once, nullptr), KSERR_NONE);
    int status = 0;
    EXPECT_EQ(KSoptimize(model_, 1, &status), KSERR_INTERRUPTED);
    // The exact status after an interruption is left open; it must only not claim an optimum that
    // was never proved.
    EXPECT_NE(status, KS_STATUS_BASIC_OPTIMAL);
}

TEST_F(LpModelStore, AnIterationLimitStopsTheSimplexWith2016) {
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "netlib", "adlittle");
    if (file.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    // Three iterations are too few for this model, so the limit is sure to be met before the
    // optimum.
    ASSERT_EQ(KSsetModelIntParameter(model_, 4030, 3), KSERR_NONE);
    int status = 0;
    EXPECT_EQ(KSoptimize(model_, 1, &status), KSERR_LIMIT_REACHED);
    EXPECT_TRUE(status == KS_STATUS_FEASIBLE || status == KS_STATUS_UNKNOWN) << status;
    // -1 lifts the limit. The same model, without being read again, must then run to its optimum,
    // which shows that a stopped solve leaves it usable.
    ASSERT_EQ(KSsetModelIntParameter(model_, 4030, -1), KSERR_NONE);
    EXPECT_EQ(KSoptimize(model_, 1, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_BASIC_OPTIMAL);
}

TEST_F(LpModelStore, AnIntegerMaximisationSolvesWithCbcAndACopySolvesAlone) {
    // The continuous optimum x = 2, y = 6 is already integral, so the integer program has the same
    // answer and the values can be compared exactly.
    load_product_mix('I');
    int error = 0;
    // The copy is taken before the solve, so a result found in it later could only have leaked
    // over from model_.
    pKSmodel copy = KScopyModel(model_, &error);
    ASSERT_NE(copy, nullptr);
    int status = 0;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0, x[2], slacks[3], bound = 0;
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, x), KSERR_NONE);
    EXPECT_EQ(objective, 36.0);
    EXPECT_EQ(x[0], 2.0);
    EXPECT_EQ(x[1], 6.0);
    ASSERT_EQ(KSgetInfo(model_, 11302, &bound), KSERR_NONE);
    EXPECT_NEAR(bound, 36.0, 1e-9);
    ASSERT_EQ(KSgetMIPSlacks(model_, slacks), KSERR_NONE);
    EXPECT_EQ(slacks[0], 2.0);
    double duals[3];
    // Outputs that are not wanted may be null; only the call's success is checked here.
    ASSERT_EQ(KSgetDualMIPsolution(model_, nullptr, duals, nullptr, nullptr, nullptr), KSERR_NONE);
    // The copy has the model but not the solution, and solves on its own.
    double item = 0;
    EXPECT_EQ(KSgetInfo(copy, 11301, &item), KSERR_NO_DATA);
    ASSERT_EQ(KSsolveMIP(copy, &status), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(copy, 11301, &item), KSERR_NONE);
    EXPECT_EQ(item, 36.0);
    // The copy is this test's own and has to be deleted here, apart from model_.
    KSdeleteModel(&copy);
}

TEST_F(LpModelStore, NamesAreKeptAndGeneratedWhereMissing) {
    load_product_mix();
    // Writable arrays, because the name arguments are plain char pointers and string literals
    // cannot be passed as such.
    char r1[] = "CAP1", r2[] = "CAP2", r3[] = "CAP3", x[] = "X", y[] = "Y", title[] = "MIX";
    char* rows[] = {r1, r2, r3};
    char* columns[] = {x, y};
    ASSERT_EQ(KSloadNameData(model_, title, nullptr, nullptr, nullptr, nullptr, rows, columns, nullptr), KSERR_NONE);
    char name[256];
    ASSERT_EQ(KSgetConstraintNamei(model_, 2, name), KSERR_NONE);
    EXPECT_STREQ(name, "CAP3");
    ASSERT_EQ(KSgetVariableNamej(model_, 1, name), KSERR_NONE);
    EXPECT_STREQ(name, "Y");
    // Indices count from zero, so 2 is one past the last of the two columns.
    EXPECT_EQ(KSgetVariableNamej(model_, 2, name), KSERR_INDEX_OUT_OF_RANGE);
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(LpModelStore, AWrittenModelReadBackSolvesToTheSameObjective) {
    lp_test::TempDir dir;
    // Each model is solved, written in format 1, read back over itself and solved again; the first
    // reading uses format 0.
    for (const char* name : {"afiro", "e226"}) {
        const std::string file = lp_test::decompress(dir, "netlib", name);
        if (file.empty()) GTEST_SKIP() << "test set not present";
        ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
        int status = 0;
        double before = 0, after = 0;
        ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
        ASSERT_EQ(KSgetInfo(model_, 11201, &before), KSERR_NONE);
        const std::string written = dir.file(std::string(name) + "-written.mps");
        ASSERT_EQ(KSwriteMPSFile(model_, written.c_str(), 1), KSERR_NONE);
        ASSERT_EQ(KSreadMPSFile(model_, written.c_str(), 1), KSERR_NONE);
        ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
        ASSERT_EQ(KSgetInfo(model_, 11201, &after), KSERR_NONE);
        // The tolerance grows with the value but never drops below 1e-9: an objective of 500 may
        // differ by 5e-7.
        EXPECT_NEAR(after, before, 1e-9 * std::max(1.0, std::fabs(before))) << name;
    }
}

// If the sense were lost, minimising 3x + 5y would end at x = y = 0 with value 0, so both the
// sense and the objective of 36 are checked after the round trip.
TEST_F(LpModelStore, AMaximisationKeepsItsSenseThroughAFile) {
    load_product_mix();
    lp_test::TempDir dir;
    const std::string written = dir.file("mix.mps");
    ASSERT_EQ(KSwriteMPSFile(model_, written.c_str(), 0), KSERR_NONE);
    ASSERT_EQ(KSreadMPSFile(model_, written.c_str(), 0), KSERR_NONE);
    int sense = 0, status = 0;
    ASSERT_EQ(KSgetLPData(model_, &sense, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(sense, -1);
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    double objective = 0;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 36.0, 1e-9);
}

// The names reach the file (and the writer's copies of them are freed: the
// sanitizer build checks that).
TEST_F(LpModelStore, NamesGoThroughAnMpsFile) {
    load_product_mix();
    char r1[] = "CAP1", r2[] = "CAP2", r3[] = "CAP3", x[] = "X", y[] = "Y", title[] = "MIX";
    char* rows[] = {r1, r2, r3};
    char* columns[] = {x, y};
    ASSERT_EQ(KSloadNameData(model_, title, nullptr, nullptr, nullptr, nullptr, rows, columns, nullptr), KSERR_NONE);
    lp_test::TempDir dir;
    const std::string written = dir.file("named.mps");
    // The second pass writes the model that the first one read back, so the names have to survive
    // both formats in a row, through the same file.
    for (int format : {0, 1}) {
        ASSERT_EQ(KSwriteMPSFile(model_, written.c_str(), format), KSERR_NONE);
        ASSERT_EQ(KSreadMPSFile(model_, written.c_str(), format), KSERR_NONE);
        char name[256];
        ASSERT_EQ(KSgetConstraintNamei(model_, 2, name), KSERR_NONE);
        EXPECT_STREQ(name, "CAP3");
        ASSERT_EQ(KSgetVariableNamej(model_, 1, name), KSERR_NONE);
        EXPECT_STREQ(name, "Y");
    }
}

// The NAME line names the model and carries the FREE marker of the free-
// format records, with or without a title, in either format asked for
// (without a name before it a reader takes the marker for the name); the
// title comes back as written, without the marker, from either reader.
TEST_F(LpModelStore, TheNameLineNamesTheModelAndMarksFreeFormat) {
    load_product_mix();
    lp_test::TempDir dir;
    const std::string written = dir.file("named.mps");
    // One case: the title given, the exact first line expected in the file, and the name a reader
    // must return.
    struct Case {
        const char* title;
        const char* line;
        const char* read_back;
    };
    // The name begins at column 15, is padded to at least eight characters and is followed by two
    // spaces before the marker. An empty title becomes UNTITLED, and a space becomes an underscore
    // because free format splits fields at spaces.
    const Case cases[] = {{"", "NAME          UNTITLED  FREE", "UNTITLED"},
                          {"MIX", "NAME          MIX       FREE", "MIX"},
                          {"Two plants", "NAME          Two_plants  FREE", "Two_plants"}};
    for (const Case& c : cases) {
        // A writable copy that includes the terminating null, hence the + 1; for the empty title
        // the vector holds just that null.
        std::vector<char> title(c.title, c.title + std::strlen(c.title) + 1);
        ASSERT_EQ(KSloadNameData(model_, title.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  KSERR_NONE);
        for (int format : {0, 1}) {
            ASSERT_EQ(KSwriteMPSFile(model_, written.c_str(), format), KSERR_NONE);
            std::ifstream in(written);
            std::string first;
            std::getline(in, first);
            EXPECT_EQ(first, c.line) << c.title << " format " << format;
            int error = 0;
            // Reading into a second model leaves the title under test in model_ for the next
            // format. It is created and deleted within each pass.
            pKSmodel back = KScreateModel(env_, &error);
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(KSreadMPSFile(back, written.c_str(), format), KSERR_NONE);
            char name[KS_MAX_TITLE_LENGTH] = {};
            ASSERT_EQ(KSgetNameData(back, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                      KSERR_NONE);
            EXPECT_STREQ(name, c.read_back) << c.title << " format " << format;
            KSdeleteModel(&back);
        }
    }
}

TEST_F(LpModelStore, AnIntegerModelKeepsItsIntegersThroughAFile) {
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "miplib3", "p0033");
    if (file.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    const std::string written = dir.file("p0033-written.mps");
    ASSERT_EQ(KSwriteMPSFile(model_, written.c_str(), 0), KSERR_NONE);
    ASSERT_EQ(KSreadMPSFile(model_, written.c_str(), 0), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    double objective = 0;
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    // Had the integer markers been lost, the search would settle on the relaxation's value and
    // miss 3089.
    EXPECT_NEAR(objective, 3089.0, 1e-6);
}

TEST_F(LpModelStore, FileFaultsAreReportedAndLeaveTheModelAlone) {
    load_product_mix();
    EXPECT_EQ(KSreadMPSFile(model_, "/nonexistent/model.mps", 0), KSERR_FILE_NOT_FOUND);
    lp_test::TempDir dir;
    const std::string broken = dir.file("broken.mps");
    {
        // The inner block closes the stream at its end, so the whole text is on disk before the
        // reader opens it. The fault is the word where X's objective coefficient should be.
        std::ofstream out(broken);
        out << "NAME BROKEN\nROWS\n N OBJ\n L R1\nCOLUMNS\n X OBJ notanumber R1 1\nRHS\n RHS R1 4\nENDATA\n";
    }
    // Format 1 is used because the fields are parted by single spaces and not set in fixed
    // columns.
    EXPECT_EQ(KSreadMPSFile(model_, broken.c_str(), 1), KSERR_FILE_FORMAT);
    int line = -1;
    char text[KS_MAX_ERROR_MESSAGE_LENGTH];
    ASSERT_EQ(KSgetFileError(model_, &line, text), KSERR_NONE);
    EXPECT_GT(std::strlen(text), 0u);
    // The loaded model is untouched.
    int n = 0;
    ASSERT_EQ(KSgetInfo(model_, 11011, &n), KSERR_NONE);
    // Two columns are the product mix loaded at the start: neither failed reading has replaced it
    // or emptied it.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(KSwriteMPSFile(model_, "/nonexistent/dir/out.mps", 0), KSERR_CANNOT_OPEN_FILE);
}

TEST_F(LpModelStore, ReadsTheLpFormat) {
    lp_test::TempDir dir;
    const std::string file = dir.file("mix.lp");
    {
        std::ofstream out(file);
        // The product mix again, as LP-format text; the backslash opens a comment line. The same
        // optimum of 36 must come out, and the row labels become the constraint names.
        out << "\\ product mix\nMaximize\n obj: 3 x + 5 y\nSubject To\n c1: x <= 4\n c2: 2 y <= 12\n"
               " c3: 3 x + 2 y <= 18\nEnd\n";
    }
    ASSERT_EQ(KSreadLPFile(model_, file.c_str()), KSERR_NONE);
    int sense = 0;
    double objective_coefficients[2];
    ASSERT_EQ(KSgetLPData(model_, &sense, nullptr, objective_coefficients, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(sense, -1);
    EXPECT_EQ(objective_coefficients[1], 5.0);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    double objective = 0;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 36.0, 1e-9);
    char name[256];
    ASSERT_EQ(KSgetConstraintNamei(model_, 2, name), KSERR_NONE);
    EXPECT_STREQ(name, "c3");
}

}  // namespace

namespace {

// No fixture is needed: the texts are looked up with a null environment.
TEST(LpErrorTexts, TheLoaderAndFileCodesHaveTexts) {
    char text[KS_MAX_ERROR_MESSAGE_LENGTH];
    ASSERT_EQ(KSgetErrorMessage(nullptr, KSERR_FILE_FORMAT, text), KSERR_NONE);
    EXPECT_STREQ(text, "The file's contents cannot be read.");
    ASSERT_EQ(KSgetErrorMessage(nullptr, KSERR_ROW_NOT_LINEAR, text), KSERR_NONE);
    EXPECT_STREQ(text, "A row is not linear.");
}

}  // namespace

// With a print level the simplex's messages reach the log function, one
// line each; without one nothing is logged.
TEST_F(LpModelStore, SimplexLinesGoToTheLogFunction) {
    // This test stands outside the unnamed namespace, but the fixture's name is still visible in
    // the same source file, so it belongs to the same test suite.
    lp_test::TempDir dir;
    const std::string file = dir.file("small.lp");
    {
        std::ofstream out(file);
        out << "Maximize\n obj: 3 x - 2 y\nSubject To\n c1: x + y <= 4\n c2: x - y <= 2\nEnd\n";
    }
    ASSERT_EQ(KSreadLPFile(model_, file.c_str()), KSERR_NONE);
    // Static because the log function is a plain function pointer: a lambda converts to one only
    // if it captures nothing, and a static local can be used without capture. It outlives the
    // test, so it is cleared before use in case the test is repeated.
    static std::vector<std::string> lines;
    lines.clear();
    KS_LOGFUNC keep = [](pKSmodel, char* text, void*) { lines.emplace_back(text); };
    ASSERT_EQ(KSsetEnvLogfunc(env_, keep, nullptr), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 2, &status), KSERR_NONE);
    // The log function alone is not enough: with the print level untouched, a full solve must log
    // nothing.
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(KSsetModelIntParameter(model_, 4035, 1), KSERR_NONE);
    ASSERT_EQ(KSoptimize(model_, 2, &status), KSERR_NONE);
    ASSERT_FALSE(lines.empty());
    // The line end is part of the text handed over, so a log function need not add its own.
    EXPECT_EQ(lines.back().back(), '\n');
    // The log function is taken off again so that nothing the fixture does afterwards is recorded.
    KSsetEnvLogfunc(env_, nullptr, nullptr);
}
