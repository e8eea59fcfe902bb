// Linearization of instruction-code models: each operator's rewrite gives the
// same optimum as enumerating a small integer model by hand, the counts of
// what it adds are read back as the model's dimensions, and a model it does
// not take is loaded as it stands.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "instruction_code_support.h"
#include "platform/korva/korva_instruction.h"
#include "platform/korva/korva_linearize.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

using korva_test::Code;

class Linearize : public korva_test::InstructionModelTest {
protected:
    // Loads objective (row 0) and constraints with the degree set (-1: never set).
    int load_with(Code& c, int degree, const std::string& rows, std::vector<char> types, std::vector<double> lower,
                  std::vector<double> upper, int sense = 1) {
        if (degree >= 0) {
            EXPECT_EQ(KSsetModelIntParameter(model_, korva::kParamLinearization, degree), KSERR_NONE);
        }
        return load(c, static_cast<int>(types.size()), rows, sense, types, lower, upper);
    }
    int dimension(int which) {
        int d[11] = {};
        EXPECT_EQ(KSgetDimensions(model_, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9],
                                  &d[10]),
                  KSERR_NONE);
        return d[which];
    }
    int integers() {
        int binaries = 0, generals = 0;
        EXPECT_EQ(KSgetInfo(model_, 11013, &binaries), KSERR_NONE);
        EXPECT_EQ(KSgetInfo(model_, 11014, &generals), KSERR_NONE);
        return binaries + generals;
    }
};

// One model over two integer columns x, y in -3..3: the objective (minimised)
// and at most one row g >= 0, as code and as the same function in C++.
struct Case {
    const char* name;
    std::function<void(Code&)> objective, row;  // row empty: none
    std::function<double(double, double)> f, g;
    double y_lower = -3.0, y_upper = 3.0;
};

double enumerated_minimum(const Case& k) {
    double best = std::numeric_limits<double>::infinity();
    for (int x = -3; x <= 3; ++x)
        for (int y = static_cast<int>(k.y_lower); y <= static_cast<int>(k.y_upper); ++y)
            if (!k.g || k.g(x, y) >= 0.0) best = std::min(best, k.f(x, y));
    return best;
}

std::vector<Case> cases() {
    return {
        {"abs: |x - 1| - |y| + 0.1 y",
         [](Code& c) {
             c.row().var(0).num(1).op(KSOP_MINUS).op(KSOP_ABS).var(1).op(KSOP_ABS).op(KSOP_MINUS);
             c.num(0.1).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return std::fabs(a - 1) - std::fabs(b) + 0.1 * b; }, nullptr},
        {"max of three: max(x, y, -x - y) - 0.3 x",
         [](Code& c) {
             c.row().var(0).var(1).var(0).var(1).op(KSOP_PLUS).op(KSOP_NEGATE).op(KSOP_MAX, 3);
             c.num(0.3).var(0).op(KSOP_MULTIPLY).op(KSOP_MINUS);
         },
         nullptr, [](double a, double b) { return std::max({a, b, -a - b}) - 0.3 * a; }, nullptr},
        {"min in a row: min(x, 2 y) >= 1, least x + y",
         [](Code& c) { c.row().var(0).var(1).op(KSOP_PLUS); },
         [](Code& c) { c.row().var(0).num(2).var(1).op(KSOP_MULTIPLY).op(KSOP_MIN, 2).num(1).op(KSOP_MINUS); },
         [](double a, double b) { return a + b; }, [](double a, double b) { return std::min(a, 2 * b) - 1; }},
        {"max in a row (not convex): max(x, y) >= 2, least x + 2 y",
         [](Code& c) { c.row().var(0).num(2).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS); },
         [](Code& c) { c.row().var(0).var(1).op(KSOP_MAX, 2).num(2).op(KSOP_MINUS); },
         [](double a, double b) { return a + 2 * b; }, [](double a, double b) { return std::max(a, b) - 2; }},
        {"if with >=: if(x >= 1, y, -y) + 0.5 x",
         [](Code& c) {
             c.row().var(0).num(1).op(KSOP_GTOREQ).var(1).var(1).op(KSOP_NEGATE).op(KSOP_IF);
             c.num(0.5).var(0).op(KSOP_MULTIPLY).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return (a >= 1 ? b : -b) + 0.5 * a; }, nullptr},
        {"> and =: -(x > y) - 2 (x = y + 1) + 0.1 x",
         [](Code& c) {
             c.row().var(0).var(1).op(KSOP_GTHAN).op(KSOP_NEGATE);
             c.num(2).var(0).var(1).num(1).op(KSOP_PLUS).op(KSOP_EQUAL).op(KSOP_MULTIPLY).op(KSOP_MINUS);
             c.num(0.1).var(0).op(KSOP_MULTIPLY).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return -(a > b ? 1.0 : 0.0) - 2.0 * (a == b + 1 ? 1.0 : 0.0) + 0.1 * a; },
         nullptr},
        {"and, <= and <: -5 (x <= 0 and y < -1) + x + y",
         [](Code& c) {
             c.row().num(-5).var(0).num(0).op(KSOP_LTOREQ).var(1).num(-1).op(KSOP_LTHAN).op(KSOP_AND);
             c.op(KSOP_MULTIPLY).var(0).op(KSOP_PLUS).var(1).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return -5.0 * (a <= 0 && b < -1 ? 1.0 : 0.0) + a + b; }, nullptr},
        {"not, or and <>: 3 not(x < y or x <> 0) - x - y",
         [](Code& c) {
             c.row().num(3).var(0).var(1).op(KSOP_LTHAN).var(0).num(0).op(KSOP_NOTEQUAL).op(KSOP_OR).op(KSOP_NOT);
             c.op(KSOP_MULTIPLY).var(0).op(KSOP_MINUS).var(1).op(KSOP_MINUS);
         },
         nullptr, [](double a, double b) { return 3.0 * (!(a < b || a != 0) ? 1.0 : 0.0) - a - b; }, nullptr},
        {"a 0-1 column times a column: y (x - 2) - 0.5 x, y in 0..1",
         [](Code& c) {
             c.row().var(1).var(0).num(2).op(KSOP_MINUS).op(KSOP_MULTIPLY).num(0.5).var(0).op(KSOP_MULTIPLY);
             c.op(KSOP_MINUS);
         },
         nullptr, [](double a, double b) { return b * (a - 2) - 0.5 * a; }, nullptr, 0.0, 1.0},
        {"a 0-1 column scaled first: 2 y x + 3 (1 - y), y in 0..1",
         [](Code& c) {
             c.row().num(2).var(1).op(KSOP_MULTIPLY).var(0).op(KSOP_MULTIPLY);
             c.num(3).num(1).var(1).op(KSOP_MINUS).op(KSOP_MULTIPLY).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return 2 * b * a + 3 * (1 - b); }, nullptr, 0.0, 1.0},
        {"a shifted 0-1 column times a column: (1 - y) x 0.5 - y, y in 0..1",
         [](Code& c) {
             c.row().num(1).var(1).op(KSOP_MINUS).var(0).op(KSOP_MULTIPLY).num(0.5).op(KSOP_MULTIPLY);
             c.var(1).op(KSOP_MINUS);
         },
         nullptr, [](double a, double b) { return (1 - b) * a * 0.5 - b; }, nullptr, 0.0, 1.0},
        {"a number as a truth value: if(x, 1, -y) + |y|",
         [](Code& c) {
             c.row().var(0).num(1).var(1).op(KSOP_NEGATE).op(KSOP_IF).var(1).op(KSOP_ABS).op(KSOP_PLUS);
         },
         nullptr, [](double a, double b) { return (a != 0 ? 1.0 : -b) + std::fabs(b); }, nullptr},
    };
}

TEST_F(Linearize, EveryOperatorGivesTheOptimumOfTheEnumeratedModel) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        Code c;
        k.objective(c);
        if (k.row) k.row(c);
        ASSERT_EQ(load_with(c, korva::kLinearizeLogic, k.row ? "G" : "", {'I', 'I'}, {-3, k.y_lower}, {3, k.y_upper}),
                  KSERR_NONE);
        const int type = model_type();
        EXPECT_TRUE(type == korva::kModelTypeMILP) << type;
        EXPECT_GT(dimension(0), 2);  // columns added
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        double objective = 0.0;
        std::vector<double> x(dimension(0));
        ASSERT_EQ(KSgetMIPSolution(model_, &objective, x.data()), KSERR_NONE);
        EXPECT_NEAR(objective, enumerated_minimum(k), 1e-6);
        // The model's own columns give that objective through the original function.
        EXPECT_NEAR(k.f(std::round(x[0]), std::round(x[1])), objective, 1e-6);
        if (k.g) {
            EXPECT_GE(k.g(std::round(x[0]), std::round(x[1])), 0.0);
        }
    }
}

TEST_F(Linearize, AnAbsoluteValueMaximizedGetsItsZeroOneFormWithTheRangeTheRowsImply) {
    // max |x - y| subject to x + y <= 5e5, x, y >= 0: 5e5 at x = 0, y = 5e5
    // (or the other way round). The row alone bounds x - y, far beyond the
    // big M (1e5): three rows, three columns and one binary.
    Code c;
    c.row().var(0).var(1).op(KSOP_MINUS).op(KSOP_ABS);
    c.linear_row({{1, 0}, {1, 1}}, 5e5);
    ASSERT_EQ(load_with(c, 0, "L", {'C', 'C'}, {0, 0}, {1e30, 1e30}, -1), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeMILP);
    EXPECT_EQ(dimension(0), 2 + 3);
    EXPECT_EQ(dimension(1), 1 + 3);
    EXPECT_EQ(integers(), 1);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0, x[5];
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, x), KSERR_NONE);
    EXPECT_NEAR(objective, 5e5, 1e-6);
    EXPECT_NEAR(std::fabs(x[0] - x[1]), 5e5, 1e-6);
}

TEST_F(Linearize, AnAbsoluteValueMinimizedIsItsEpigraphInALinearProgram) {
    // min |x - 3| + y subject to x + 2 y >= 3 with x free: 0 at x = 3, y = 0.
    // The term becomes a column t >= x - 3, t >= 3 - x: a linear program.
    Code c;
    c.row().var(0).num(3).op(KSOP_MINUS).op(KSOP_ABS).var(1).op(KSOP_PLUS);
    c.linear_row({{1, 0}, {2, 1}}, 3);
    ASSERT_EQ(load_with(c, 0, "G", {'C', 'C'}, {-1e30, 0}, {1e30, 1e30}), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeLP);
    EXPECT_EQ(dimension(0), 2 + 1);
    EXPECT_EQ(dimension(1), 1 + 2);
    EXPECT_EQ(integers(), 0);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    double x[3];
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    EXPECT_NEAR(x[0], 3.0, 1e-7);
    EXPECT_NEAR(x[1], 0.0, 1e-7);
    EXPECT_NEAR(x[2], 0.0, 1e-7);  // the epigraph column at its term's value
}

TEST_F(Linearize, ANonsmoothTermWithoutARangeIsLeftToTheNonlinearSolvers) {
    // max |x| with x free: the big M (here 50) would cut it off at 50, so
    // the term is not linearized and the model stays nonlinear.
    Code c;
    c.row().var(0).op(KSOP_ABS);
    ASSERT_EQ(KSsetModelDouParameter(model_, korva::kParamLinearizationBigM, 50.0), KSERR_NONE);
    ASSERT_EQ(load_with(c, korva::kLinearizeMath, "", {'C'}, {-1e30}, {1e30}, -1), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeNLP);
    // Bounded by its own bounds (x in -80..30), the same model is proven at
    // 80, beyond the big M.
    int status = -1;
    double objective = 0.0;
    ASSERT_EQ(load_with(c, korva::kLinearizeMath, "", {'C'}, {-80}, {30}, -1), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeMILP);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_NEAR(objective, 80.0, 1e-7);
}

TEST_F(Linearize, DeltaSeparatesAStrictComparison) {
    // min x subject to (x > 2) >= 1: x = 2 + delta.
    Code c;
    c.row().var(0);
    c.row().var(0).num(2).op(KSOP_GTHAN).num(1).op(KSOP_MINUS);
    ASSERT_EQ(KSsetModelDouParameter(model_, korva::kParamLinearizationDelta, 0.25), KSERR_NONE);
    ASSERT_EQ(load_with(c, korva::kLinearizeLogic, "G", {'C'}, {0}, {10}), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0;
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_NEAR(objective, 2.25, 1e-7);
}

TEST_F(Linearize, ModelsItDoesNotTakeAreLoadedAsTheyStand) {
    const auto abs_objective = [](Code& c) { c.row().var(0).num(3).op(KSOP_MINUS).op(KSOP_ABS); };
    const auto if_objective = [](Code& c) {
        c.row().var(0).num(1).op(KSOP_GTOREQ).var(0).num(0).op(KSOP_IF);
    };
    const auto product_objective = [](Code& c) { c.row().var(0).var(0).num(3).op(KSOP_MINUS).op(KSOP_MULTIPLY).op(KSOP_ABS); };
    // The product's absolute value, minimized, becomes an epigraph column
    // (korva_nonsmooth.h): a second column, bounded by the product in two
    // quadratic rows.
    struct Refused {
        const char* name;
        std::function<void(Code&)> objective;
        int degree;
        int type, columns;
    } refused[] = {
        {"the degree never set", abs_objective, -1, korva::kModelTypeNLP, 1},
        {"no linearization", abs_objective, korva::kLinearizeNone, korva::kModelTypeNLP, 1},
        {"a logical operator with math only", if_objective, korva::kLinearizeMath, korva::kModelTypeNLP, 1},
        {"a product of two continuous quantities", product_objective, 0, korva::kModelTypeQP, 2},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        Code c;
        r.objective(c);
        ASSERT_EQ(load_with(c, r.degree, "", {'C'}, {0}, {10}), KSERR_NONE);
        EXPECT_EQ(model_type(), r.type);
        EXPECT_EQ(dimension(0), r.columns);
        EXPECT_EQ(integers(), 0);
    }
}

}  // namespace
