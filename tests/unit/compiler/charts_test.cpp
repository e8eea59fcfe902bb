// Chart statements in CALC sections: whole objects as arguments, the chart
// opcode with its argument count, the output-statement row, and where charts
// are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compiler/chart_actions.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

// Compiles single CALC statements and checks either the instruction words they leave or the error
// code they give. The calc helper wraps a statement in CALC: and ENDCALC, and plain_words then
// returns the compiled list without its line marks, so that contains can look for an expected run
// of words. The set S with its attribute VOL, added before each test, gives the chart calls whole
// objects to take. The api_build flag lives in a global hook table, so teardown clears it for the
// tests that follow.
class Charts : public RowsEngine {
protected:
    void SetUp() override {
        RowsEngine::SetUp();
        add_set("S", {}, {"VOL"});
        tables();
    }
    void TearDown() override { console_hooks.api_build = false; }

    // The words of the CALC section holding the statement, without the
    // LINEMARK pairs.
    Call calc(const std::string& statement_text) {
        return statement({"CALC:", statement_text, "ENDCALC"});
    }
    std::vector<int32_t> plain_words() {
        std::vector<int32_t> w;
        const std::vector<int32_t> all = words();
        for (size_t i = 0; i < all.size(); ++i) {
            // A line mark takes two words. The extra increment steps over its operand, which would
            // otherwise break up the run being searched for.
            if (all[i] == OP_LINEMARK) {
                ++i;
                continue;
            }
            w.push_back(all[i]);
        }
        return w;
    }
    static bool contains(const std::vector<int32_t>& all, const std::vector<int32_t>& part) {
        // The words must stand as one unbroken run, so an extra or reordered word between them
        // fails the test.
        return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
    }
};

TEST(ChartTokens, ChartAndTheTwentyKinds) {
    EXPECT_TRUE(IS_CHART_TOKEN(332));
    for (int32_t t = 340; t <= 359; ++t) EXPECT_TRUE(IS_CHART_TOKEN(t)) << t;
    // 339 and 360 sit just outside the block of twenty codes and pin both of its edges.
    EXPECT_FALSE(IS_CHART_TOKEN(339));
    EXPECT_FALSE(IS_CHART_TOKEN(360));
    EXPECT_TRUE(OUTPUT_STATEMENT_OPCODE(OP_CHARTPIE));
    EXPECT_TRUE(OUTPUT_STATEMENT_OPCODE(OP_CHART));
    EXPECT_FALSE(OUTPUT_STATEMENT_OPCODE(OP_MUL));
}

TEST_F(Charts, PieChartPassesTheAttributeWhole) {
    const Call c = calc("@CHARTPIE('Shares', 'Share', VOL);");
    ASSERT_EQ(c.status, 0) << message(c);
    Words w;
    w.op(OP_BEGROW);
    push_str(w, "Shares");
    push_str(w, "Share");
    // The count of 3 covers the two strings and VOL, which goes in as a single reference.
    w.op(OP_PSHATREF, 1).op(OP_CHARTPIE, 3).op(OP_ENDROW, ROW_KIND_OUTPUT);
    EXPECT_TRUE(contains(plain_words(), w)) << ::testing::PrintToString(plain_words());
}

TEST_F(Charts, ACallWithoutArgumentsCountsNone) {
    const Call c = calc("@CHARTBAR();");
    ASSERT_EQ(c.status, 0) << message(c);
    EXPECT_TRUE(contains(plain_words(), Words().op(OP_BEGROW).op(OP_CHARTBAR, 0).op(OP_ENDROW, ROW_KIND_OUTPUT)));
}

TEST_F(Charts, RowNamesAndSetsArePassedWhole) {
    add_row_name("CAP");
    const Call c = calc("@CHART('T', 'BAR', S, CAP);");
    ASSERT_EQ(c.status, 0) << message(c);
    const std::vector<int32_t> w = plain_words();
    // S and CAP are both number 1, each in its own table. The count of 4 includes the two strings
    // before them.
    EXPECT_TRUE(contains(w, Words().op(OP_PSHSTREF, 1).op(OP_ROWVEC, 1).op(OP_CHART, 4)));
}

TEST_F(Charts, OtherStatementFunctionsShareTheStatementStart) {
    ASSERT_EQ(calc("@SET('TERSEO', 2);").status, 0);
    // The two 2s differ: the first is the value pushed, the second the number of arguments.
    EXPECT_TRUE(contains(plain_words(), Words().pushn(2).op(OP_SET, 2).op(OP_ENDROW, ROW_KIND_OUTPUT)));
    // The API build refuses only the charts.
    console_hooks.api_build = true;
    EXPECT_EQ(calc("@DIVERT('out.txt');").status, 0);
}

TEST_F(Charts, TheCallableApiBuildRefusesCharts) {
    console_hooks.api_build = true;
    EXPECT_EQ(message(calc("@CHARTPIE('Shares', 'Share', VOL);")), ERR_CHART_FUNCTIONS_NOT_SUPPORTED);
}

TEST_F(Charts, InTheModelSectionAChartGives83) {
    // The statement goes in without the CALC wrapper, so it is compiled as part of the model
    // itself.
    EXPECT_EQ(message(statement({"@CHARTPIE('Shares', 'Share', VOL);"})), ERR_ATTEMPT_FUNCTION_NOT_VALID);
}

TEST_F(Charts, AChartCallIsTheWholeStatement) {
    // Used as a value, a chart is a syntax error; with more text after the call, it is a misuse of
    // a CALC command.
    EXPECT_EQ(message(calc("X = @CHARTBAR(1);")), ERR_SYNTAX_ERROR);
    EXPECT_EQ(message(calc("@CHARTBAR(1) + 2;")), ERR_IMPROPER_USAGE_CALC_COMMAND);
}

}  // namespace
