// The result summary on solution-status fields set directly.
#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/number_fields.h"
#include "engine/solver/result_summary.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Puts solution-status fields into the engine state by hand, writes the result summary, and
// compares the captured lines with exact texts and widths. No solver runs, so each test changes
// only the fields that select the lines it is about. The defaults describe a solved continuous
// model with objective 7 and no bound.
class ResultSummary : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        PRXTYPE& s = st();
        s.NSTAGES = -1;
        s.SOLVECLASS = 4;
        s.MODCLASS = 1;
        s.KSOBJ = 7.0;
        s.KSINF = 0.0;
        // Minus PINF marks a number that does not exist; the summary leaves such a value out or
        // writes N/A, depending on the line.
        s.KSBOUND = -s.PINF;
        s.SOLSTATE = 2;
        s.SOLSTATE2 = -1;
        s.SUMBANNERDONE = 1;  // the banner is tested on its own
    }
    const std::vector<std::string>& summary() {
        cap_.clear();
        RESULTSUMMARY(work(), st());
        return out();
    }
    // The 28-character field of a value as the summary lines hold it.
    std::string field(double v) {
        // The array is zeroed with one byte more than the field, so the string is still terminated
        // after 28 blanks are set.
        char f[29] = {};
        std::memset(f, ' ', 28);
        FORMAT_REAL_FIELD(st(), v, f, 28, LFALSE);
        return f;
    }
};

TEST_F(ResultSummary, GlobalOptimumOfAnLp) {
    const auto& lines = summary();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "  Global optimal solution found.");
    EXPECT_EQ(lines[1], " Objective value:              " + field(7.0));
    // A label of 31 characters plus the 28-character field makes 59.
    EXPECT_EQ(lines[1].size(), 59u);
    EXPECT_EQ(lines[2], " Infeasibilities:              " + field(0.0));
    EXPECT_EQ(lines[3], "  Total solver iterations:            " + std::string(17, ' ') + "2");
    // The label part takes 38 characters and the count is right-aligned in 18, which makes 56.
    EXPECT_EQ(lines[3].size(), 56u);
    // The time differs from run to run, so only the label and the line width are compared.
    EXPECT_EQ(lines[4].substr(0, 30), "  Elapsed runtime seconds:    ");
    EXPECT_EQ(lines[4].size(), 56u);
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(find("Objective bound"), -1);  // the continuous route has no bound line
    EXPECT_EQ(find("Extended solver steps"), -1);
}

TEST_F(ResultSummary, IntegerRouteAddsBoundAndSteps) {
    st().SOLVECLASS = 3;
    st().KSBOUND = 7.0;
    st().SOLSTATE2 = 4;
    summary();
    const int bound = find(" Objective bound:");
    ASSERT_GE(bound, 0);
    EXPECT_EQ(out()[bound], " Objective bound:              " + field(7.0));
    const int steps = find("  Extended solver steps:");
    ASSERT_GE(steps, 0);
    EXPECT_EQ(out()[steps], "  Extended solver steps:              " + std::string(17, ' ') + "4");
    // The steps line must stand directly before the iterations line.
    EXPECT_EQ(out()[steps + 1].substr(0, 26), "  Total solver iterations:");
}

TEST_F(ResultSummary, OutcomesAndTheirMessages) {
    const struct {
        int32_t status;
        int32_t terseo;
        const char* first;  // first line expected, "" = none
        int32_t error;      // message expected, 0 = none
    } cases[] = {
        {8, 0, "  Local optimal solution found.", 0},
        {5, 0, "  Feasible solution found.", 0},
        {10, 0, "  Feasible solution found.", 0},
        {3, 0, "", 81},
        {4, 0, "", 82},
        {6, 0, "", 193},
        {12, 0, "", 193},
        {1, 2, "", 0},
        {3, 2, "", 81},
    };
    for (const auto& c : cases) {
        st().SOLUTION_STATUS = c.status;
        st().TERSEO = c.terseo;
        summary();
        if (c.first[0] != '\0') {
            ASSERT_FALSE(out().empty()) << c.status;
            EXPECT_EQ(out()[0], c.first) << c.status;
        }
        if (c.error != 0) {
            EXPECT_TRUE(has_error(c.error)) << c.status;
        }
        if (c.terseo == 2) {
            EXPECT_EQ(find("Objective value"), -1) << c.status;
            EXPECT_EQ(find("No feasible solution found.") >= 0, c.error == 81) << c.status;
            EXPECT_EQ(find("Total solver iterations"), -1) << c.status;
        }
        // For this status the summary has no runtime line either.
        if (c.status == 12) {
            EXPECT_EQ(find("Elapsed runtime"), -1);
        }
    }
}

TEST_F(ResultSummary, NoObjectiveNoObjectiveLineAndNotAvailableInfeasibility) {
    st().OBJROW = 0;
    // An infeasibility of minus PINF drops its line, just as the missing objective row drops the
    // objective line; the iterations line still follows.
    st().KSINF = -st().PINF;
    summary();
    EXPECT_EQ(out()[0], "  Global optimal solution found.");
    EXPECT_EQ(find("Objective value"), -1);
    EXPECT_EQ(find("Infeasibilities"), -1);
    EXPECT_GE(find("  Total solver iterations:"), 0);
}

TEST_F(ResultSummary, TerseoThreeWritesNothingAndTheBannerComesOnce) {
    st().TERSEO = 3;
    EXPECT_TRUE(summary().empty());
    st().TERSEO = 0;
    st().SUMBANNERDONE = 0;
    summary();
    // The size is copied, because the next summary() refills the captured lines.
    const size_t with_banner = out().size();
    EXPECT_EQ(st().SUMBANNERDONE, 1);
    summary();
    EXPECT_LT(out().size(), with_banner);
    EXPECT_EQ(out()[0], "  Global optimal solution found.");
}

TEST_F(ResultSummary, StochasticStatistics) {
    st().NSTAGES = 1;
    st().SPEXPV = 1;
    st().SPEV = 5.0;
    st().SPWS = -st().PINF;
    st().SPEVPI = 1.0;
    st().SPEM = 6.0;
    st().SPEVMU = 1.0;
    summary();
    // With the stochastic values on, the objective line shows SPEV, 5, and not the 7 in KSOBJ.
    EXPECT_EQ(out()[1], " Objective value:              " + field(5.0));  // the expected value
    EXPECT_GE(find(" Expected value of:"), 0);
    EXPECT_GE(find("    Wait-and-see model's objective (WS):                             N/A"), 0);
    EXPECT_GE(find("    Policy based on mean outcome (EM):      " + field(6.0)), 0);
    // The mean-outcome line belongs to the single-stage case and must go once there are two
    // stages, although SPEM still holds 6.
    st().NSTAGES = 2;
    summary();
    EXPECT_EQ(find("Policy based on mean outcome"), -1);
}

}  // namespace
