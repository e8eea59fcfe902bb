// Stochastic programs in the library: the loaders refuse bad indices,
// stages and data; KSsolveSP solves the deterministic equivalent and gives
// the expected-value statistics and the scenario solutions.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "instruction_code_support.h"
#include "platform/korva/korva_stochastic.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

constexpr int kStatusItem = 13218, kObjectiveItem = 13201, kScenariosItem = 13221;
constexpr int kWaitAndSeeItem = 13288, kMeanOutcomeItem = 13289, kEvpiItem = 13202, kEvmuItem = 13287;

class KorvaStochastic : public korva_test::InstructionModelTest {
protected:
    // The newsvendor: max 3S - X; S <= X; S <= D (random parameter 0).
    // Columns X (stage 0), S (stage 1).
    void SetUp() override {
        InstructionModelTest::SetUp();
        korva_test::Code c;
        c.row().num(3).var(1).op(KSOP_MULTIPLY).var(0).op(KSOP_MINUS);
        c.row().var(1).var(0).op(KSOP_MINUS);
        c.row().var(1).op(KSOP_PUSHRNDV, 0).op(KSOP_MINUS);
        ASSERT_EQ(load(c, 2, "LL", -1, {}, {0, 0}), KSERR_NONE);
        ASSERT_EQ(KSsetNumStages(model_, 2), KSERR_NONE);
        int columns[] = {0, 1, kEnd}, rows[] = {-1, -1, kEnd};
        ASSERT_EQ(KSloadVariableStages(model_, columns), KSERR_NONE);
        ASSERT_EQ(KSloadConstraintStages(model_, rows), KSERR_NONE);
        int stages[] = {1, -1};
        double values[] = {2.0, 0.0};
        ASSERT_EQ(KSloadStocParData(model_, stages, values), KSERR_NONE);
    }
    int add_demand(std::vector<double> probabilities, std::vector<double> values, int stage = 1, int parameter = 0) {
        const int n = static_cast<int>(probabilities.size());
        std::vector<int> begins, indices;
        for (int i = 0; i <= n; ++i) begins.push_back(i);
        for (int i = 0; i < n; ++i) indices.push_back(parameter);
        probabilities.push_back(-1), begins.push_back(-1), indices.push_back(-1), values.push_back(-1);
        return KSaddDiscreteBlocks(model_, stage, n, probabilities.data(), begins.data(), nullptr, nullptr,
                                   indices.data(), values.data(), 0);
    }
    double item(int which) {
        double v = -1;
        EXPECT_EQ(KSgetStocInfo(model_, which, 0, &v), KSERR_NONE) << which;
        return v;
    }
    static constexpr int kEnd = -2147483640;
};

TEST_F(KorvaStochastic, NewsvendorExpectedValues) {
    ASSERT_EQ(add_demand({0.5, 0.5}, {1, 3}), KSERR_NONE);
    ASSERT_EQ(KSsetModelStocIntParameter(model_, 6609, 1), KSERR_NONE);
    EXPECT_EQ(item(kScenariosItem), 2.0);
    int status = 0;
    ASSERT_EQ(KSsolveSP(model_, &status), KSERR_NONE);
    EXPECT_TRUE(status == KS_STATUS_OPTIMAL || status == KS_STATUS_BASIC_OPTIMAL) << status;
    EXPECT_NEAR(item(kObjectiveItem), 3.0, 1e-9);   // buy 3: 0.5 * 3 + 0.5 * 9 - 3
    EXPECT_NEAR(item(kWaitAndSeeItem), 4.0, 1e-9);  // 0.5 * 2 + 0.5 * 6
    EXPECT_NEAR(item(kEvpiItem), 1.0, 1e-9);
    EXPECT_NEAR(item(kMeanOutcomeItem), 2.5, 1e-9);  // buy 2: 0.5 * 3 + 0.5 * 6 - 2
    EXPECT_NEAR(item(kEvmuItem), -0.5, 1e-9);
    // Scenario 1 (demand 3) sells 3; scenario 0 sells 1 of the 3 bought.
    double x[2] = {}, objective = 0;
    ASSERT_EQ(KSgetScenarioPrimalSolution(model_, 1, x, &objective), KSERR_NONE);
    EXPECT_NEAR(x[0], 3.0, 1e-9);
    EXPECT_NEAR(x[1], 3.0, 1e-9);
    EXPECT_NEAR(objective, 6.0, 1e-9);
    ASSERT_EQ(KSgetScenarioPrimalSolution(model_, 0, x, &objective), KSERR_NONE);
    EXPECT_NEAR(x[1], 1.0, 1e-9);
    EXPECT_NEAR(objective, 0.0, 1e-9);
    double outcome = 0, probability = 0;
    ASSERT_EQ(KSgetStocParOutcomes(model_, 0, &outcome, &probability), KSERR_NONE);
    EXPECT_EQ(outcome, 1.0);
    EXPECT_EQ(probability, 0.5);
    EXPECT_EQ(KSgetScenarioPrimalSolution(model_, 2, x, &objective), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSgetScenarioPrimalSolution(model_, -1, x, &objective), KSERR_INDEX_OUT_OF_RANGE);
    int error = -1;
    EXPECT_NE(KSgetDeteqModelPtr(model_, 1, &error), nullptr);
    EXPECT_EQ(error, KSERR_NONE);
}

// A node's values: the columns of its stage in a scenario through it. X is
// bought in stage 0 (3, the same at the root for both scenarios); S is sold
// in stage 1 (1 of demand 1 in scenario 0, 3 in scenario 1).
TEST_F(KorvaStochastic, NodePrimalSolutionGivesTheStageColumnsOfTheScenariosNode) {
    ASSERT_EQ(add_demand({0.5, 0.5}, {1, 3}), KSERR_NONE);
    double x[2] = {-7, -7};
    EXPECT_EQ(KSgetNodePrimalSolution(model_, 0, 0, x), KSERR_NO_DATA);  // not solved yet
    int status = 0;
    ASSERT_EQ(KSsolveSP(model_, &status), KSERR_NONE);
    ASSERT_EQ(KSgetNodePrimalSolution(model_, 0, 0, x), KSERR_NONE);
    EXPECT_NEAR(x[0], 3.0, 1e-9);
    EXPECT_EQ(x[1], -7.0);  // a column of another stage is left as it was
    for (int scenario : {0, 1}) {
        double root[2] = {-7, -7};
        ASSERT_EQ(KSgetNodePrimalSolution(model_, scenario, 0, root), KSERR_NONE);
        EXPECT_NEAR(root[0], 3.0, 1e-9);
    }
    double node[2] = {-7, -7};
    ASSERT_EQ(KSgetNodePrimalSolution(model_, 0, 1, node), KSERR_NONE);
    EXPECT_EQ(node[0], -7.0);
    EXPECT_NEAR(node[1], 1.0, 1e-9);
    ASSERT_EQ(KSgetNodePrimalSolution(model_, 1, 1, node), KSERR_NONE);
    EXPECT_NEAR(node[1], 3.0, 1e-9);
    EXPECT_EQ(KSgetNodePrimalSolution(model_, 2, 1, node), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSgetNodePrimalSolution(model_, 0, 2, node), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSgetNodePrimalSolution(model_, 0, -1, node), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSgetNodePrimalSolution(model_, 0, 1, nullptr), KSERR_INVALID_ARGUMENT);
}

TEST_F(KorvaStochastic, SampledNormalDemandIsStratifiedAndSeeded) {
    double p[] = {2.0, 0.5};
    ASSERT_EQ(KSaddParamDistIndep(model_, -1, -1, 0, 811, 2, p, 0), KSERR_NONE);
    int sizes[] = {2, 4, -1};
    ASSERT_EQ(KSloadSampleSizes(model_, sizes), KSERR_NONE);
    EXPECT_EQ(item(kScenariosItem), 4.0);
    // One draw in each quarter of the distribution.
    std::vector<double> draws;
    for (int s = 0; s < 4; ++s) {
        double v = 0, probability = 0;
        ASSERT_EQ(KSgetStocParOutcomes(model_, s, &v, &probability), KSERR_NONE);
        EXPECT_EQ(probability, 0.25);
        draws.push_back(v);
    }
    std::sort(draws.begin(), draws.end());
    EXPECT_LT(draws[0], 2.0 - 0.5 * 0.674);
    EXPECT_GT(draws[3], 2.0 + 0.5 * 0.674);
    int status = 0;
    ASSERT_EQ(KSsolveSP(model_, &status), KSERR_NONE);
    EXPECT_TRUE(status == KS_STATUS_OPTIMAL || status == KS_STATUS_BASIC_OPTIMAL) << status;
}

TEST_F(KorvaStochastic, LoadersCheckEveryIndexStageAndValue) {
    int bad_columns[] = {0, 2, kEnd};
    EXPECT_EQ(KSloadVariableStages(model_, bad_columns), KSERR_INDEX_OUT_OF_RANGE);
    int bad_rows[] = {-2, 0, kEnd};
    EXPECT_EQ(KSloadConstraintStages(model_, bad_rows), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(add_demand({0.5, 0.5}, {1, 3}, 2), KSERR_INDEX_OUT_OF_RANGE);     // stage
    EXPECT_EQ(add_demand({0.5, 0.5}, {1, 3}, 1, 1), KSERR_INDEX_OUT_OF_RANGE);  // parameter
    EXPECT_EQ(add_demand({0.5, 1.5}, {1, 3}), KSERR_INVALID_ARGUMENT);         // probability
    double normal[] = {2.0, -1.0};
    EXPECT_NE(KSaddParamDistIndep(model_, -1, -1, 0, 811, 2, normal, 0), KSERR_NONE);
    normal[1] = 1.0;
    EXPECT_EQ(KSaddParamDistIndep(model_, -1, -1, 1, 811, 2, normal, 0), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_NE(KSaddParamDistIndep(model_, -1, -1, 0, 999, 2, normal, 0), KSERR_NONE);
    int small[] = {2, 1, -1};
    EXPECT_EQ(KSloadSampleSizes(model_, small), 2371);
    int first[] = {0}, second[] = {0};
    double r[] = {0.5};
    EXPECT_EQ(KSloadCorrelationMatrix(model_, 1, 0, 1, first, second, r), KSERR_INDEX_OUT_OF_RANGE);
    int rows[] = {2};
    EXPECT_EQ(KSaddChanceConstraint(model_, 'L', 1, rows, 0.5, 0), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSgetStocCCPInfo(model_, 13311, 0, 0, r), KSERR_NO_DATA);
    // A stage after 0 without a variable of its own.
    int columns[] = {0, 0, kEnd};
    ASSERT_EQ(KSloadVariableStages(model_, columns), KSERR_NONE);
    int stages[] = {1, -1};
    double values[] = {2.0, 0.0};
    EXPECT_EQ(KSloadStocParData(model_, stages, values), 2376);
}

// Three random parameters in one row: the correlation matrix must be a
// correlation matrix.
TEST_F(KorvaStochastic, CorrelationsMustFormASemidefiniteMatrix) {
    korva_test::Code c;
    c.row().var(0);
    c.row().var(0).op(KSOP_PUSHRNDV, 0).op(KSOP_PUSHRNDV, 1).op(KSOP_PLUS).op(KSOP_PUSHRNDV, 2).op(KSOP_PLUS)
        .op(KSOP_MINUS);
    ASSERT_EQ(load(c, 1, "G", 1, {}, {0}), KSERR_NONE);
    ASSERT_EQ(KSsetNumStages(model_, 2), KSERR_NONE);
    int stages[] = {1, 1, 1, -1};
    double values[] = {0, 0, 0, 0};
    int columns[] = {1, kEnd};
    ASSERT_EQ(KSloadVariableStages(model_, columns), KSERR_NONE);
    ASSERT_EQ(KSloadStocParData(model_, stages, values), KSERR_NONE);
    int first[] = {0, 0, 1}, second[] = {1, 2, 2};
    double bad[] = {0.9, 0.9, -0.9}, good[] = {0.5, 0.2, 0.1}, over[] = {1.01, 0, 0};
    EXPECT_EQ(KSloadCorrelationMatrix(model_, 3, 2, 3, first, second, bad), KSERR_NOT_CONVEX);
    EXPECT_EQ(KSloadCorrelationMatrix(model_, 3, 2, 3, first, second, over), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSloadCorrelationMatrix(model_, 3, 2, 3, first, second, good), KSERR_NONE);
}

}  // namespace

// A chance-constrained set on S <= D that must hold with probability at least 0.5:
// it is read back as loaded (and the count of sets, 0 before), and after the solve each scenario tells whether
// it holds there (13311) and by how much its rows are violated (11203).
TEST_F(KorvaStochastic, ChanceSetsAndScenarioFilesReadBack) {
    ASSERT_EQ(add_demand({0.5, 0.5}, {1, 3}), KSERR_NONE);
    int none = -1;
    EXPECT_EQ(KSgetInfo(model_, 13299, &none), KSERR_NONE);
    EXPECT_EQ(none, 0);
    int count = -1;
    EXPECT_EQ(KSgetCorrelationMatrix(model_, 0, -1, &count, nullptr, nullptr, nullptr), KSERR_NO_DATA);
    int rows[] = {1};
    ASSERT_EQ(KSaddChanceConstraint(model_, 'G', 1, rows, 0.5, 0.25), KSERR_NONE);
    int sets = 0, sense = 0, n = 0, got[1] = {-1};
    double probability = 0, weight = 0;
    EXPECT_EQ(KSgetInfo(model_, 13299, &sets), KSERR_NONE);
    EXPECT_EQ(sets, 1);
    ASSERT_EQ(KSgetChanceConstraint(model_, 0, &sense, &n, got, &probability, &weight), KSERR_NONE);
    EXPECT_EQ(sense, 'G');
    EXPECT_EQ(n, 1);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(probability, 0.5);
    EXPECT_EQ(weight, 0.25);
    EXPECT_EQ(KSgetChanceConstraint(model_, 1, &sense, &n, got, &probability, &weight), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KSwriteScenarioSolutionFile(model_, 0, "unused.txt"), KSERR_NO_DATA);
    // Without bounds the sales of the scenario given up, and so the purchase,
    // could grow without end: no big-M can switch the row off exactly.
    int status = 0;
    EXPECT_EQ(KSsolveSP(model_, &status), KSERR_CHANCE_UNBOUNDED_ROW);
    // With X and S at most 11: giving up demand 1 (sell 11 there and 3 at
    // demand 3, buy 11) earns 16.5 + 4.5 - 11 = 10, more than giving up
    // demand 3 (1.5 + 16.5 - 11 = 7) or keeping both (3).
    int columns[] = {0, 1};
    double eleven[] = {11, 11};
    ASSERT_EQ(KSmodifyUpperBounds(model_, 2, columns, eleven), KSERR_NONE);
    ASSERT_EQ(KSsolveSP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    EXPECT_NEAR(item(kObjectiveItem), 10.0, 1e-9);
    int unsatisfied[2] = {-1, -1};
    double violation[2] = {-1, -1};
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(KSgetStocCCPInfo(model_, 13311, s, 0, &unsatisfied[s]), KSERR_NONE);
        ASSERT_EQ(KSgetStocCCPInfo(model_, 11203, s, 0, &violation[s]), KSERR_NONE);
    }
    EXPECT_EQ(unsatisfied[0], 1);
    EXPECT_EQ(unsatisfied[1], 0);
    EXPECT_NEAR(violation[0], 10.0, 1e-6);
    EXPECT_NEAR(violation[1], 0.0, 1e-6);
    const std::string file = ::testing::TempDir() + "korva_scenario.txt";
    ASSERT_EQ(KSwriteScenarioSolutionFile(model_, 1, file.c_str()), KSERR_NONE);
    std::FILE* in = std::fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "SCENARIO 2 OF 2\n");
    std::fclose(in);
    std::remove(file.c_str());
    EXPECT_EQ(KSwriteScenarioSolutionFile(model_, 2, file.c_str()), KSERR_INDEX_OUT_OF_RANGE);
}

// A set asking that its rows hold with at most its probability is refused,
// not solved as an "at least" set.
TEST_F(KorvaStochastic, ChanceSetAtMostIsRefused) {
    ASSERT_EQ(add_demand({0.5, 0.5}, {1, 3}), KSERR_NONE);
    int rows[] = {1};
    ASSERT_EQ(KSaddChanceConstraint(model_, 'L', 1, rows, 0.5, 0), KSERR_NONE);
    int status = 0;
    EXPECT_EQ(KSsolveSP(model_, &status), KSERR_CHANCE_AT_MOST);
    EXPECT_NE(status, KS_STATUS_OPTIMAL);
}

// A semidefinite row's words after its opcode are numbers (the order, the
// count of entries, then column, row and column of each): a column 1092,
// the random-parameter opcode's number, made a 40 x 40 matrix model
// "stochastic" and unsolvable (2029), and columns 1062 and 1063 (the push
// opcodes' numbers) shifted the reading of the words after them.
TEST(RandomParameterWords, ASemidefiniteRowsEntriesAreNotOpcodes) {
    std::vector<int> code = {KSOP_EP_POSD, 2, 3, 1092, 0, 0, 1062, 1, 0, 1063, 1, 1};
    const int length = static_cast<int>(code.size());
    EXPECT_TRUE(korva::random_parameter_words(code.data(), {0}, {length}).empty());
    // A random parameter in the next row is found where it stands.
    code.insert(code.end(), {KSOP_PUSHRNDV, 0, KSOP_PUSHVAR, 1092, KSOP_MINUS});
    EXPECT_EQ(korva::random_parameter_words(code.data(), {0, length}, {length, 5}), std::vector<int>{length});
}
