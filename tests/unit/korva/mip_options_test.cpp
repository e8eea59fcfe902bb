// Integer solves beyond plain integer columns: ordered sets, semicontinuous
// columns, priorities, node limits and tolerances, the next best solution,
// the MIP callback's items; and the names and summaries read back.
#include <cstring>
#include <string>
#include <vector>

#include "instruction_code_support.h"

namespace {

using korva_test::Code;
using MipOptions = korva_test::InstructionModelTest;

// max x0 + 2 x1 + 3 x2  s.t.  x0 + x1 + x2 <= 2,  0 <= x <= 1  (LP optimum 5 at x1 = x2 = 1)
void three_columns(Code& c) {
    c.linear_row({{1, 0}, {2, 1}, {3, 2}});
    c.linear_row({{1, 0}, {1, 1}, {1, 2}}, 2);
}

double mip_objective(pKSmodel model) {
    double objective = -1.0;
    EXPECT_EQ(KSgetMIPSolution(model, &objective, nullptr), KSERR_NONE);
    return objective;
}

TEST_F(MipOptions, OrderedSetsLimitTheNonzeroMembers) {
    struct Case {
        char type;
        std::vector<int> members;
        double expected;
    };
    const Case cases[] = {
        {'1', {0, 1, 2}, 3.0},  // one member nonzero: x2 alone
        {'2', {0, 1, 2}, 5.0},  // two neighbours: x1 and x2
        {'2', {1, 0, 2}, 4.0},  // x1 and x2 are no longer neighbours: x0 and x2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        Code code;
        three_columns(code);
        ASSERT_EQ(load(code, 3, "L", -1, {}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
        char type = c.type;
        int starts[] = {0, 3}, cardinality = 0;
        std::vector<int> members = c.members;
        ASSERT_EQ(KSloadSETSData(model_, 1, &type, &cardinality, starts, members.data()), KSERR_NONE);
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        EXPECT_NEAR(mip_objective(model_), c.expected, 1e-6);
        int count = 0, nonzeros = 0, read_starts[2], read_members[3];
        char read_type = 0;
        ASSERT_EQ(KSgetSETSData(model_, &count, &nonzeros, &read_type, nullptr, read_starts, read_members, nullptr),
                  KSERR_NONE);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(nonzeros, 3);
        EXPECT_EQ(read_type, c.type);
        EXPECT_EQ(std::vector<int>(read_members, read_members + 3), c.members);
    }
}

TEST_F(MipOptions, SemicontinuousColumnIsZeroOrWithinItsRange) {
    // min x0  s.t.  x0 + x1 >= r,  0 <= x1 <= 0.5,  x0 = 0 or 2 <= x0 <= 10
    for (double r : {0.3, 1.0}) {
        Code c;
        c.linear_row({{1, 0}});
        c.linear_row({{1, 0}, {1, 1}}, r);
        ASSERT_EQ(load(c, 2, "G", 1, {}, {0, 0}, {10, 0.5}), KSERR_NONE);
        int column = 0;
        double lower = 2, upper = 10;
        ASSERT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_NONE);
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_NEAR(mip_objective(model_), r < 0.5 ? 0.0 : 2.0, 1e-6) << r;
        int count = 0;
        ASSERT_EQ(KSgetSemiContData(model_, &count, &column, &lower, &upper), KSERR_NONE);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(upper, 10.0);
    }
    int column = 0;
    double lower = 1, upper = 1e30;
    ASSERT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NOT_AVAILABLE);  // needs a finite upper bound
    lower = 3, upper = 2;
    EXPECT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_INVALID_ARGUMENT);
}

// max 5a + 4b + 3c  s.t.  2a + 3b + c <= 5, binary: 9 (a, b), then 8 (a, c), then 7 (b, c).
TEST_F(MipOptions, NextBestSolutionsOfA01Model) {
    Code c;
    c.linear_row({{5, 0}, {4, 1}, {3, 2}});
    c.linear_row({{2, 0}, {3, 1}, {1, 2}}, 5);
    ASSERT_EQ(load(c, 3, "L", -1, {'B', 'B', 'B'}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
    int priorities[] = {1, 5, 3};
    ASSERT_EQ(KSloadVarPriorities(model_, priorities), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 9.0, 1e-9);
    for (double expected : {8.0, 7.0, 5.0}) {
        ASSERT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        EXPECT_NEAR(mip_objective(model_), expected, 1e-9);
    }
    // A fresh solve starts over.
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 9.0, 1e-9);
}

TEST_F(MipOptions, NextBestNeedsAnIncumbentAnd01Columns) {
    Code c;
    c.linear_row({{1, 0}});
    c.linear_row({{1, 0}}, 1.5);
    ASSERT_EQ(load(c, 1, "G", 1, {'I'}, {0}, {10}), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NO_DATA);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 2.0, 1e-9);
    EXPECT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NOT_AVAILABLE);
}

TEST_F(MipOptions, NodeLimitStopsASearch) {
    lp_test::TempDir dir;
    const std::string path = lp_test::decompress(dir, "miplib3", "stein27");
    if (path.empty()) GTEST_SKIP() << "stein27 not available";
    ASSERT_EQ(KSreadMPSFile(model_, path.c_str(), 0), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 5302, 2), KSERR_NONE);  // node limit
    int status = -1;
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_LIMIT_REACHED);
    EXPECT_TRUE(status == KS_STATUS_FEASIBLE || status == KS_STATUS_UNKNOWN) << status;
    // With a relative tolerance of 50 % the search may stop early, but within it.
    ASSERT_EQ(KSsetModelIntParameter(model_, 5302, 0), KSERR_NONE);
    ASSERT_EQ(KSsetModelDouParameter(model_, 5308, 0.5), KSERR_NONE);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    double bound = 0.0, objective = mip_objective(model_);
    ASSERT_EQ(KSgetInfo(model_, 11302, &bound), KSERR_NONE);
    EXPECT_LE(std::fabs(objective - bound), 0.5 * std::fabs(objective) + 1e-6);
    EXPECT_GE(objective, 18.0 - 1e-6);  // never better than the optimum
}

struct CallbackSeen {
    int calls = 0, failures = 0;
};

int read_mip_items(pKSmodel model, int, void* data) {
    auto* seen = static_cast<CallbackSeen*>(data);
    ++seen->calls;
    int nodes = -1;
    double bound = 0.0;
    if (KSgetMIPCallbackInfo(model, 11707, &nodes) != KSERR_NONE || nodes < 0) ++seen->failures;
    if (KSgetMIPCallbackInfo(model, 11704, &bound) != KSERR_NONE) ++seen->failures;
    return 0;
}

TEST_F(MipOptions, MipCallbackReadsTheSearchItems) {
    Code c;
    c.linear_row({{5, 0}, {4, 1}, {3, 2}});
    c.linear_row({{2, 0}, {3, 1}, {1, 2}}, 5);
    ASSERT_EQ(load(c, 3, "L", -1, {'B', 'B', 'B'}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
    CallbackSeen seen;
    ASSERT_EQ(KSsetCallback(model_, read_mip_items, &seen), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_GT(seen.calls, 0);
    EXPECT_EQ(seen.failures, 0);
}

TEST_F(MipOptions, NamesAndSolutionSummaryReadBack) {
    Code c;
    three_columns(c);
    ASSERT_EQ(load(c, 3, "L", -1, {}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
    char title[] = "MIX", objective_name[] = "PROFIT";
    char r0[] = "CAPACITY", v0[] = "X", v1[] = "Y", v2[] = "Z";
    char* rows[] = {r0};
    char* columns[] = {v0, v1, v2};
    ASSERT_EQ(KSloadNameData(model_, title, objective_name, nullptr, nullptr, nullptr, rows, columns, nullptr),
              KSERR_NONE);
    char read_title[64] = "", read_objective[64] = "", row_text[64], column_text[64];
    char* row_names[1] = {nullptr};
    char* column_names[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(KSgetNameData(model_, read_title, read_objective, nullptr, nullptr, nullptr, row_names, row_text,
                            column_names, column_text),
              KSERR_NONE);
    EXPECT_STREQ(read_title, "MIX");
    EXPECT_STREQ(read_objective, "PROFIT");
    EXPECT_STREQ(row_names[0], "CAPACITY");
    EXPECT_STREQ(column_names[2], "Z");
    EXPECT_EQ(column_names[1], column_text + 2);
    EXPECT_EQ(KSgetNameData(model_, nullptr, nullptr, nullptr, nullptr, nullptr, row_names, nullptr, nullptr, nullptr),
              KSERR_INVALID_ARGUMENT);

    int method = 0, iterations = -1, primal_status = 0;
    double objective = 0.0;
    EXPECT_EQ(KSgetSolutionInfo(model_, &method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
              KSERR_NO_DATA);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 2, &status), KSERR_NONE);
    ASSERT_EQ(KSgetSolutionInfo(model_, &method, nullptr, &iterations, nullptr, nullptr, &primal_status, nullptr,
                                nullptr, &objective, nullptr, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(method, 2);  // the dual simplex
    EXPECT_GE(iterations, 0);
    EXPECT_EQ(primal_status, KS_STATUS_BASIC_OPTIMAL);
    EXPECT_NEAR(objective, 5.0, 1e-9);
}

TEST_F(MipOptions, FilesKeepLinearModelsOnly) {
    Code c;
    c.row().var(0).op(KSOP_EXP);
    c.linear_row({{1, 0}}, 1);
    ASSERT_EQ(load(c, 1, "L"), KSERR_NONE);
    lp_test::TempDir dir;
    EXPECT_EQ(KSwriteMPSFile(model_, dir.file("nl.mps").c_str(), 0), KSERR_NOT_AVAILABLE);
}

}  // namespace
