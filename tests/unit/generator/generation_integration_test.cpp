// Model texts compiled, run by the executor, generated, loaded into the
// solver library and read back: the rows, columns, objective, senses,
// right-hand sides and bounds the library holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/generator/generation_driver.h"
#include "engine/generator/model_loader.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/syntax_mode.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/generator/generating_engine.h"

namespace {

// Compiles, generates and loads short model texts and checks what the solver library holds by way
// of the read-back arrays. A test calls generate first, because the helpers here read blocks and
// counts that this call fills in the engine state. Row 1 of these arrays is the objective, so
// constraints start at row 2. Columns are found by variable name through the column map, as the
// tests do not rely on their order.
class GenerationIntegration : public GeneratingEngine {
protected:
    int32_t ri(BLOCK_HANDLE h, int32_t i) { return int_entry(h, i); }
    double rd(BLOCK_HANDLE h, int32_t i) {
        double v = 0;
        GET_DBL_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    // The loaded column (1-based) of the scalar variable n.
    int32_t column(const std::string& n) { return ri(st().ROWMAPH, scalar_var(n)) - st().COLMAPOFF; }
    // Coefficient of column j in loaded row r (row 1 is the objective).
    double coefficient(int32_t j, int32_t r) {
        // The entries of column j run from its own start up to, but not including, the start of
        // column j + 1.
        for (int32_t k = ri(st().RBBEGH, j); k < ri(st().RBBEGH, j + 1); ++k)
            if (ri(st().RBROWH, k) == r) return rd(st().RBVALH, k);
        // A coefficient that is not stored counts as zero, which lets tests ask for any row.
        return 0.0;
    }
};

TEST_F(GenerationIntegration, SmallLinearProgramIsLoadedAndReadBack) {
    ASSERT_TRUE(generate("MAX = 3*X - 2*Y;\nX + Y <= 4;\nX - Y <= 2;\n")) << output();
    EXPECT_EQ(st().SMCOLS, 2);
    // The objective counts as a row: one plus two constraints.
    EXPECT_EQ(st().SMROWS, 3);
    EXPECT_EQ(st().MODCLASS, CLASS_LP);
    // Two objective coefficients and two in each of the two constraints.
    EXPECT_EQ(st().SMNONZ, 6);
    const int32_t x = column("X"), y = column("Y");
    // Either column order is accepted; the checks below go through x and y.
    ASSERT_TRUE((x == 1 && y == 2) || (x == 2 && y == 1)) << x << " " << y;
    EXPECT_EQ(rd(st().RBOBJH, x), 3.0);
    EXPECT_EQ(rd(st().RBOBJH, y), -2.0);
    EXPECT_EQ(ri(st().RBTYPH, 1), -1);  // maximised
    // Both constraints are <= rows, with right-hand sides 4 and 2.
    std::vector<double> rhs;
    for (int32_t r = 2; r <= 3; ++r) {
        EXPECT_EQ(ri(st().RBTYPH, r), 1) << r;
        rhs.push_back(rd(st().RBRHSH, r));
        EXPECT_EQ(coefficient(x, r), 1.0) << r;
    }
    // Sorted first, so the check does not depend on which constraint became row 2.
    std::sort(rhs.begin(), rhs.end());
    EXPECT_EQ(rhs, (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(coefficient(y, 2) + coefficient(y, 3), 0.0);  // +1 in one row, -1 in the other
    // Default bounds: nonnegative, unbounded above.
    for (int32_t j : {x, y}) {
        EXPECT_EQ(rd(st().RBLBH, j), 0.0);
        EXPECT_GE(rd(st().RBUBH, j), 1e20);
    }
    // The model text is kept for the regeneration test.
    EXPECT_GT(st().GENTEXTLEN, 0);
}

TEST_F(GenerationIntegration, SetsDataAndAttributesGenerateOneRowPerMember) {
    const std::string text =
        "MODEL:\n"
        "SETS:\n ITEMS: COST, CAP, QTY;\nENDSETS\n"
        "DATA:\n ITEMS = A B C;\n COST = 2 3 4;\n CAP = 5 6 7;\nENDDATA\n"
        "MIN = @SUM(ITEMS(I): COST(I) * QTY(I));\n"
        "@SUM(ITEMS(I): QTY(I)) >= 10;\n"
        "@FOR(ITEMS(I): QTY(I) <= CAP(I));\n"
        "END\n";
    ASSERT_TRUE(generate(text)) << output();
    // COST and CAP get their values from the data section, so just the three QTY members become
    // columns.
    EXPECT_EQ(st().SMCOLS, 3);
    // One objective, one row for the sum and one row for each of the three members.
    EXPECT_EQ(st().SMROWS, 5);
    EXPECT_EQ(st().MODCLASS, CLASS_LP);
    EXPECT_EQ(ri(st().RBTYPH, 1), 1);  // minimised
    std::vector<double> costs;
    for (int32_t j = 1; j <= 3; ++j) costs.push_back(rd(st().RBOBJH, j));
    std::sort(costs.begin(), costs.end());
    EXPECT_EQ(costs, (std::vector<double>{2.0, 3.0, 4.0}));
    // The relations are counted instead of tied to row numbers, since -1 marks a >= row and 1 a <=
    // row.
    int32_t greater = 0, less = 0;
    std::vector<double> rhs;
    for (int32_t r = 2; r <= 5; ++r) {
        if (ri(st().RBTYPH, r) == -1) ++greater;
        if (ri(st().RBTYPH, r) == 1) ++less;
        rhs.push_back(rd(st().RBRHSH, r));
    }
    EXPECT_EQ(greater, 1);
    EXPECT_EQ(less, 3);
    std::sort(rhs.begin(), rhs.end());
    EXPECT_EQ(rhs, (std::vector<double>{5.0, 6.0, 7.0, 10.0}));
}

TEST_F(GenerationIntegration, BoundsAndIntegersReachTheLibrary) {
    ASSERT_TRUE(generate("MIN = X + 2*Y;\nX + Y >= 3;\n@BND(1, X, 5);\n@GIN(Y);\n")) << output();
    const int32_t x = column("X");
    EXPECT_EQ(rd(st().RBLBH, x), 1.0);
    EXPECT_EQ(rd(st().RBUBH, x), 5.0);
    EXPECT_EQ(st().SMINTVARS, 1);
    // One of the two columns is integer, so the class is mixed and not pure.
    EXPECT_EQ(st().MODCLASS, CLASS_MILP);
    EXPECT_EQ(ri(st().RBTYPH, 2), -1);
    EXPECT_EQ(rd(st().RBRHSH, 2), 3.0);
}

// Ordered, cardinality and semicontinuous declarations make an integer
// model even without integer variables: their columns are branched on and
// counted with the integers (a member that is integer itself once).
TEST_F(GenerationIntegration, SetsAndSemicontinuousColumnsMakeAnIntegerModel) {
    struct Case {
        const char* declarations;
        int32_t integers, model_class;
    };
    // The second case shows that X, both integer and a set member, counts once. Three SOS3 members
    // still give the mixed class, while three @GIN columns give the pure one. In the @CARD case
    // the number 1 is not a member, so the count stays at 2.
    const Case cases[] = {
        {"@SOS1('S', X); @SOS1('S', Y);", 2, CLASS_MILP},
        {"@SOS2('S', X); @SOS2('S', Y); @GIN(X);", 2, CLASS_MILP},
        {"@SOS3('S', X); @SOS3('S', Y); @SOS3('S', Z);", 3, CLASS_MILP},
        {"@SOS1('S', X); @SOS1('S', Y); @GIN(X); @GIN(Y); @GIN(Z);", 3, CLASS_PILP},
        {"@CARD('S', X); @CARD('S', Y); @CARD('S', 1);", 2, CLASS_MILP},
        {"@SEMIC(1, Z, 4);", 1, CLASS_MILP},
        {"", 0, CLASS_LP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        const std::string text = std::string("MAX = X + Y + Z;\nX + Y + Z <= 3;\n") + c.declarations + "\n";
        // The cases run on one engine, so each pass also has to clear what the case before it
        // declared.
        ASSERT_TRUE(generate(text)) << output();
        EXPECT_EQ(st().SMINTVARS, c.integers);
        EXPECT_EQ(st().MODCLASS, c.model_class);
    }
}

TEST_F(GenerationIntegration, ClassicSyntaxModelIsLoaded) {
    // The mode must be set before the text is compiled, as it decides how the text is read.
    SET_SYNTAX_MODE(st(), 1);
    ASSERT_TRUE(generate("max 2 x + 3 y\nst\nc1) x + y <= 10\nx - 2 y >= -4\nend\n")) << output();
    EXPECT_EQ(st().SMCOLS, 2);
    EXPECT_EQ(st().SMROWS, 3);
    const int32_t x = column("X"), y = column("Y");
    EXPECT_EQ(rd(st().RBOBJH, x), 2.0);
    EXPECT_EQ(rd(st().RBOBJH, y), 3.0);
    EXPECT_EQ(ri(st().RBTYPH, 1), -1);
    // The row named c1 is row 2 and the unnamed one row 3, so -2 y is found in row 3.
    EXPECT_EQ(coefficient(y, 3), -2.0);
    EXPECT_EQ(ri(st().RBTYPH, 2), 1);
    EXPECT_EQ(rd(st().RBRHSH, 2), 10.0);
    EXPECT_EQ(ri(st().RBTYPH, 3), -1);
    EXPECT_EQ(rd(st().RBRHSH, 3), -4.0);
}

TEST_F(GenerationIntegration, NonlinearModelIsClassedNonlinear) {
    ASSERT_TRUE(generate("MIN = X*X + Y;\nX + Y >= 2;\n")) << output();
    EXPECT_EQ(st().SMCOLS, 2);
    // X*X may be classed as quadratic or as general nonlinear; both are accepted.
    EXPECT_TRUE(st().MODCLASS == CLASS_NLP || st().MODCLASS == CLASS_QP) << st().MODCLASS;
}

TEST_F(GenerationIntegration, ModelSolvedOutByTheAnalysisLoadsNothing) {
    // Both variables are fixed by their equations: no explicit row or column.
    ASSERT_TRUE(generate("X = 2;\nY = X + 1;\n")) << output();
    EXPECT_EQ(st().NEXPVARS, 0);
    // The generated text is kept even though X = 2 and Y = 3 leave nothing to load.
    EXPECT_GT(st().GENTEXTLEN, 0);
}

TEST_F(GenerationIntegration, ClearingTheApiEnvironmentIsAnnouncedUnlessTerse) {
    for (int32_t terse : {0, 1}) {
        st().CLRAPI = 1;
        st().TERSEO = terse;
        st().MREGEN = 2;  // generate again although the text is unchanged
        // The output keeps growing over both rounds, so the search is limited to what this round
        // adds.
        const size_t before = output().size();
        ASSERT_TRUE(generate("MAX = X;\nX <= 4;\n")) << output();
        const std::string printed = output().substr(before);
        // Compares two truth values: the message must appear with terse 0 and be absent with terse
        // 1.
        EXPECT_EQ(printed.find("API environment cleared.") != std::string::npos, terse == 0) << printed;
        EXPECT_EQ(st().SMCOLS, 1);
    }
}

TEST_F(GenerationIntegration, GeneratingAgainReplacesTheLoadedModel) {
    ASSERT_TRUE(generate("MAX = X + Y;\nX + Y <= 4;\n")) << output();
    ASSERT_TRUE(generate("MAX = X;\nX <= 4;\nX <= 3;\n")) << output();
    // The first model had two columns and two rows, this one has one column and three rows, so
    // anything left from the first would show in the counts.
    EXPECT_EQ(st().SMCOLS, 1);
    EXPECT_EQ(st().SMROWS, 3);
}

TEST_F(GenerationIntegration, SemicontinuousVariablesCountAsIntegers) {
    ASSERT_TRUE(generate("MIN = X + Y;\nX + Y >= 3;\n@SEMIC(2, X, 5);\n")) << output();
    // X is the sole semicontinuous column; Y stays continuous and is not counted.
    EXPECT_EQ(st().SMINTVARS, 1);
    EXPECT_EQ(st().MAXSEMIC, 0);  // the load lists are released
}

TEST_F(GenerationIntegration, FixedVariableOutsideItsSemicontinuousRangeIsReported) {
    // The equation fixes X at 1, which is neither zero nor within 2 to 5, so generation fails
    // instead of dropping the declaration.
    EXPECT_FALSE(generate("X = 1;\nMIN = X + Y;\nY >= 1;\n@SEMIC(2, X, 5);\n"));
    EXPECT_NE(output().find("[Error Code:  135]"), std::string::npos) << output();
}

TEST_F(GenerationIntegration, BranchingPrioritiesAreLoaded) {
    ASSERT_TRUE(generate("MIN = X + Y;\nX + Y >= 3;\n@GIN(X);\n@GIN(Y);\n@PRIORITY(X, 5);\n")) << output();
    // Both variables are integer, but just X has a priority, so the list holds one entry.
    EXPECT_EQ(st().NPRIOR, 1);
    EXPECT_EQ(st().SMINTVARS, 2);
    // The list is trimmed to its entries when the model is compacted.
    EXPECT_EQ(st().MAXPRIOR, 1);
}

TEST_F(GenerationIntegration, MpiExportFlagReachesTheLibrary) {
    // Library model parameter 1039: whether the model is generated for an MPI export.
    for (int32_t flag : {1, 0}) {
        st().MPIGENFLAG = flag;
        ASSERT_TRUE(generate("MAX = X;\nX <= 2;\n")) << output();
        // Starts at a value outside 0 and 1, so a call that leaves it alone cannot match either
        // flag.
        int value = -1;
        ASSERT_EQ(W_KSgetModelIntParameter(&st().KSMODEL, 1039, &value), 0);
        EXPECT_EQ(value, flag);
    }
    st().MPIGENFLAG = 0;
}

TEST_F(GenerationIntegration, NegativePriorityIsReplacedWithAWarning) {
    st().TERSEO = 0;
    // A negative priority is no error: generation succeeds and the value is replaced.
    ASSERT_TRUE(generate("MIN = X;\nX >= 3;\n@GIN(X);\n@PRIORITY(X, -2);\n")) << output();
    EXPECT_NE(output().find(" Warning: Negative branching priority replaced by 0."), std::string::npos) << output();
}

}  // namespace
