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
        int cardinality = 0;
        double lower = 0.0, upper = 1.0;  // of every column
    };
    const double inf = 1e30;
    const Case cases[] = {
        {'1', {0, 1, 2}, 3.0},  // one member nonzero: x2 alone
        {'2', {0, 1, 2}, 5.0},  // two neighbours: x1 and x2
        {'2', {1, 0, 2}, 4.0},  // x1 and x2 are no longer neighbours: x0 and x2
        {'3', {0, 1, 2}, 3.0},  // exactly one member, at 1: x2
        {'4', {0, 1, 2}, 3.0, 1},
        {'4', {0, 1, 2}, 5.0, 2},
        {'4', {0, 1, 2}, 0.0, 0},
        // Members without bounds of their own take those the row implies
        // (x <= 2): 3 x2 = 6; two neighbours x1 + x2 <= 2 still give 6.
        {'1', {0, 1, 2}, 6.0, 0, 0.0, inf},
        {'2', {0, 1, 2}, 6.0, 0, 0.0, inf},
        {'4', {0, 1, 2}, 6.0, 2, 0.0, inf},
        // Members that may be negative (-1 <= x <= 1): one nonzero member gives
        // x2 = 1 (3), two give x1 = x2 = 1 (5).
        {'1', {0, 1, 2}, 3.0, 0, -1.0, 1.0},
        {'4', {0, 1, 2}, 5.0, 2, -1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " cardinality " << c.cardinality << " lower "
                                        << c.lower << " upper " << c.upper);
        Code code;
        three_columns(code);
        ASSERT_EQ(load(code, 3, "L", -1, {}, {c.lower, c.lower, c.lower}, {c.upper, c.upper, c.upper}), KSERR_NONE);
        char type = c.type;
        int starts[] = {0, 3}, cardinality = c.cardinality;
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

// A cardinality set whose members have no bound, neither their own nor one
// that the rows imply: each member, which cannot be negative, is tied to its
// indicator by a branching set. min 2 x0 + x1 with x0 + x1 >= 3 and
// x1 <= x0 + 1, one member nonzero: x1 alone breaks x1 <= 1, so x0 = 3 (6;
// both nonzero would give 4 at x0 = 1, x1 = 2).
TEST_F(MipOptions, CardinalityOfUnboundedMembersIsSolvedExactly) {
    Code c;
    c.linear_row({{2, 0}, {1, 1}});
    c.linear_row({{1, 0}, {1, 1}}, 3);
    c.linear_row({{1, 0}, {-1, 1}}, -1);
    ASSERT_EQ(load(c, 2, "GG", 1, {}, {0, 0}, {1e30, 1e30}), KSERR_NONE);
    char type = '4';
    int starts[] = {0, 2}, cardinality = 1, members[] = {0, 1};
    ASSERT_EQ(KSloadSETSData(model_, 1, &type, &cardinality, starts, members), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    EXPECT_NEAR(mip_objective(model_), 6.0, 1e-6);
}

// The duals of an integer solution with an ordered set: the members the
// incumbent leaves at zero stay there. x2 = 1 alone leaves the row a slack
// of 1 and so a dual of 0 (the relaxation, x1 = x2 = 1, binds it).
TEST_F(MipOptions, DualsOfAnOrderedSetSolutionKeepItsZeros) {
    Code code;
    three_columns(code);
    ASSERT_EQ(load(code, 3, "L", -1, {}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
    char type = '1';
    int starts[] = {0, 3}, cardinality = 0, members[] = {0, 1, 2};
    ASSERT_EQ(KSloadSETSData(model_, 1, &type, &cardinality, starts, members), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 3.0, 1e-6);
    double duals[1] = {-1.0}, slacks[1] = {-1.0};
    ASSERT_EQ(KSgetDualMIPsolution(model_, nullptr, duals, nullptr, nullptr, nullptr), KSERR_NONE);
    ASSERT_EQ(KSgetMIPSlacks(model_, slacks), KSERR_NONE);
    EXPECT_NEAR(slacks[0], 1.0, 1e-9);
    EXPECT_NEAR(duals[0], 0.0, 1e-9);
}

// Integer columns apart from the rows, with the full search and a start
// point that satisfies the model (which CBC completes with a presolved LP):
// max x0 + x1 s.t. x0 + x1 <= 4, x2 integer in no row (0 <= x2 <= 9), and the
// same with x2 in the objective (13) and with no row at all.
TEST_F(MipOptions, IntegerColumnsOutsideTheRows) {
    struct Case {
        std::vector<std::pair<double, int>> objective;
        bool row;
        double expected;
    };
    const Case cases[] = {
        {{{1, 0}, {1, 1}}, true, 4.0},
        {{{1, 0}, {1, 1}, {1, 2}}, true, 13.0},
        {{{1, 2}}, false, 9.0},
    };
    for (const auto& c : cases) {
        Code code;
        code.row();
        bool first = true;
        for (const auto& [coefficient, column] : c.objective) {
            code.num(coefficient).var(column).op(KSOP_MULTIPLY);
            if (!first) code.op(KSOP_PLUS);
            first = false;
        }
        if (c.row) code.linear_row({{1, 0}, {1, 1}}, 4);
        ASSERT_EQ(load(code, 3, c.row ? "L" : "", -1, {'C', 'C', 'I'}, {0, 0, 0}, {1e30, 1e30, 9}), KSERR_NONE);
        double start[] = {0, 0, 0};
        ASSERT_EQ(KSloadVarStartPoint(model_, start), KSERR_NONE);
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        EXPECT_NEAR(mip_objective(model_), c.expected, 1e-9);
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
    // Without an upper bound of its own the column's bound (10) stands in:
    // x0 >= 0.5 makes it 1 at least.
    int column = 0;
    double lower = 1, upper = 1e30;
    ASSERT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 1.0, 1e-6);
    lower = 3, upper = 2;
    EXPECT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_SEMICONTINUOUS_BOUNDS);
    lower = -5, upper = -2;
    EXPECT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_SEMICONTINUOUS_BOUNDS);
    int columns[2] = {column, column};
    double lowers[2] = {1, 1}, uppers[2] = {2, 2};
    EXPECT_EQ(KSloadSemiContData(model_, 2, columns, lowers, uppers), KSERR_LISTED_TWICE);
}

TEST_F(MipOptions, LargeCoefficientsTightenTheIntegralityTolerance) {
    // max 7 x0 + x1 + 3 x2  s.t.  x0 + 2 x1 + 2 x2 <= 20,  x0 - 1e8 x1 <= 5,  x1 = 0 or x1 >= 2:
    // x1 at 1.5e-7 in the relaxation (its switch at 1.5e-8) must not count as 0.
    Code c;
    c.linear_row({{7, 0}, {1, 1}, {3, 2}});
    c.linear_row({{1, 0}, {2, 1}, {2, 2}}, 20);
    c.linear_row({{1, 0}, {-1e8, 1}}, 5);
    ASSERT_EQ(load(c, 3, "LL", -1, {}, {0, 0, 0}, {1e30, 1e30, 1e30}), KSERR_NONE);
    int column = 1;
    double lower = 2, upper = 1e30;
    ASSERT_EQ(KSloadSemiContData(model_, 1, &column, &lower, &upper), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    EXPECT_NEAR(mip_objective(model_), 114.0, 1e-6);
    double tolerance = 0.0;
    ASSERT_EQ(KSgetInfo(model_, 11872, &tolerance), KSERR_NONE);
    EXPECT_GT(tolerance, 0.0);
    // The switch's bound (10) times the row's coefficient, beside the row's
    // smallest term (x0's, about 10: its right-hand sides 5 and 20).
    EXPECT_LE(tolerance * 1e8 * 10, 1e-4 * 10);
    // Small coefficients keep the tolerance set.
    Code small;
    three_columns(small);
    ASSERT_EQ(load(small, 3, "L", -1, {'I', 'I', 'I'}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(KSgetInfo(model_, 11872, &tolerance), KSERR_NO_DATA);
}

TEST_F(MipOptions, AllDifferentSetsTakeDistinctValues) {
    // min 3 x0 + 2 x1 + x2 with 1 <= x <= 3 integer: 6 when equal values are allowed,
    // 10 at (1, 2, 3) when they must differ.
    Code c;
    c.linear_row({{3, 0}, {2, 1}, {1, 2}});
    c.linear_row({{1, 0}}, 0);
    ASSERT_EQ(load(c, 3, "G", 1, {'I', 'I', 'I'}, {1, 1, 1}, {3, 3, 3}), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 6.0, 1e-9);
    int size = 3, lower = 1, upper = 3, start = 0, columns[] = {0, 1, 2};
    ASSERT_EQ(KSloadALLDIFFData(model_, 1, &size, &lower, &upper, &start, columns), KSERR_NONE);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    double x[3];
    ASSERT_EQ(KSgetMIPSolution(model_, nullptr, x), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 10.0, 1e-9);
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{1, 2, 3}));
    int count = 0, read_columns[3] = {-1, -1, -1};
    ASSERT_EQ(KSgetALLDIFFData(model_, &count, &size, &lower, &upper, &start, read_columns), KSERR_NONE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(read_columns[2], 2);
    lower = 5;
    EXPECT_EQ(KSloadALLDIFFData(model_, 1, &size, &lower, &upper, &start, columns), KSERR_INVALID_ARGUMENT);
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

// The count items: the engine adds 11013 and 11014 for its integer count.
TEST_F(MipOptions, CountItems) {
    Code c;
    c.linear_row({{1, 0}, {1, 1}, {1, 2}, {1, 3}});
    c.linear_row({{1, 0}, {2, 1}, {3, 2}}, 4);
    c.linear_row({{1, 3}}, 1);
    ASSERT_EQ(load(c, 4, "LG", 1, {'B', 'I', 'I', 'C'}, {0, 0, 0, 0}, {1, 1, 5, 9}), KSERR_NONE);
    const int items[] = {11010, 11011, 11012, 11013, 11014};
    const int expected[] = {2, 4, 4, 2, 1};
    for (int k = 0; k < 5; ++k) {
        int value = -1;
        ASSERT_EQ(KSgetInfo(model_, items[k], &value), KSERR_NONE);
        EXPECT_EQ(value, expected[k]) << items[k];
    }
}

// Minimise x, a general integer within 0..10 with x >= 1.5: 2, then 3, 4,
// ... 10, then nothing. Without an upper bound the assignments cannot be cut
// off one by one.
TEST_F(MipOptions, NextBestNeedsAnIncumbentAndIntegerRanges) {
    Code c;
    c.linear_row({{1, 0}});
    c.linear_row({{1, 0}}, 1.5);
    ASSERT_EQ(load(c, 1, "G", 1, {'I'}, {0}, {10}), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NO_DATA);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NEAR(mip_objective(model_), 2.0, 1e-9);
    for (double next = 3.0; next <= 10.0; next += 1.0) {
        ASSERT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        EXPECT_NEAR(mip_objective(model_), next, 1e-9);
    }
    EXPECT_EQ(KSgetNextBestMIPSol(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_INFEASIBLE);
    ASSERT_EQ(load(c, 1, "G", 1, {'I'}, {0}, {1e30}), KSERR_NONE);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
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

struct Incumbents {
    std::vector<double> objectives;
};

int note_incumbent(pKSmodel, void* data, double objective, double*, int) {
    static_cast<Incumbents*>(data)->objectives.push_back(objective);
    return 0;
}

// Each incumbent reaches the MIP callback with its objective in the model's
// own sense (a maximisation here, with a constant); a start point leaves the
// optimum as it is, with either search.
TEST_F(MipOptions, IncumbentsAndStartPoints) {
    for (bool with_priorities : {false, true}) {
        SCOPED_TRACE(with_priorities ? "plain search" : "full strategy");
        Code c;  // max 5a + 4b + 3c + 10  s.t.  2a + 3b + c <= 5, binary; the start (0, 1, 1) is worth 17
        c.linear_row({{5, 0}, {4, 1}, {3, 2}});
        c.num(10).op(KSOP_PLUS);
        c.linear_row({{2, 0}, {3, 1}, {1, 2}}, 5);
        ASSERT_EQ(load(c, 3, "L", -1, {'B', 'B', 'B'}, {0, 0, 0}, {1, 1, 1}), KSERR_NONE);
        double start[] = {0, 1, 1};
        ASSERT_EQ(KSloadMIPVarStartPoint(model_, start), KSERR_NONE);
        int priorities[] = {1, 1, 1};
        if (with_priorities) {
            ASSERT_EQ(KSloadVarPriorities(model_, priorities), KSERR_NONE);
        }
        Incumbents seen;
        ASSERT_EQ(KSsetMIPCallback(model_, note_incumbent, &seen), KSERR_NONE);
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_NEAR(mip_objective(model_), 19.0, 1e-9);
        ASSERT_FALSE(seen.objectives.empty());
        for (double v : seen.objectives) {
            EXPECT_GE(v, 10.0 - 1e-9);
            EXPECT_LE(v, 19.0 + 1e-9);
        }
        EXPECT_NEAR(seen.objectives.back(), 19.0, 1e-9);
    }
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
