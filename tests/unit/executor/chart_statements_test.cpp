// The chart statements in the executor: the older @CHART against a
// recording chart description, the argument checks before a function plot,
// and the refusals without a chart host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kernel/chart_host.h"
#include "engine/kernel/classic_chart_host.h"
#include "engine/kernel/parameters.h"
#include "tests/unit/executor/frame_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

// The callbacks below append one entry per call to this shared record, so comparing it with a list
// checks the calls and their order at once.
std::vector<std::string> calls;
std::string fail_type;  // a type the recording host refuses

// Hands out 42 as the chart handle and returns 1 for success. display() looks for the same number,
// so a handle lost on the way shows up in the record.
int create(PRXTYPE*, intptr_t* chart) {
    *chart = 42;
    calls.push_back("CREATE");
    return 1;
}
int text(const char* name, const char* t) {
    calls.push_back(std::string(name) + " '" + t + "'");
    return 1;
}
int templ(intptr_t*, const char* t, int32_t) { return text("TEMPLATE", t); }
// Records the type before refusing it, so a refused "DONUT" still stands in calls ahead of the
// DELETE. A return of 0 is the refusal.
int type(intptr_t*, const char* t, int32_t) {
    text("TYPE", t);
    return fail_type == t ? 0 : 1;
}
int header(intptr_t*, const char* t, int32_t) { return text("HEADER", t); }
// Joins the mode to the entry's name: mode 1 with the text NONE is recorded as LEGEND 1 'NONE'.
int legend(intptr_t*, const int32_t* mode, const char* t, int32_t) {
    return text(("LEGEND " + std::to_string(*mode)).c_str(), t);
}
int axis(intptr_t*, const int32_t* mode, const char* t, int32_t) {
    return text(("AXISLABELS " + std::to_string(*mode)).c_str(), t);
}
int bins(intptr_t*, const int32_t* n) {
    calls.push_back("BINS " + std::to_string(*n));
    return 1;
}
int display(intptr_t* chart) {
    calls.push_back(*chart == 42 ? "DISPLAY" : "DISPLAY bad handle");
    return 1;
}
int remove(intptr_t*) {
    calls.push_back("DELETE");
    return 1;
}
int create2(intptr_t*) {
    calls.push_back("CHART2CREATE");
    return 1;
}

class ChartStatements : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        calls.clear();
        fail_type.clear();
        // The table is zeroed before it is filled, so a callback not assigned here is null rather
        // than garbage.
        ClassicChartCallbacks t{};
        t.CHARTCREATE = create;
        t.CHARTTEMPLATESTRING = templ;
        t.CHARTTYPE = type;
        t.CHARTHEADER = header;
        t.CHARTLEGEND = legend;
        t.CHARTAXISLABELS = axis;
        t.CHARTHISTOBINS = bins;
        t.CHARTDISPLAY = display;
        t.CHARTDELETE = remove;
        set_classic_chart_callbacks(t);
    }
    // The registered callbacks outlive the test object, so both tables are reset here. The test
    // with eight arguments installs the second one.
    void TearDown() override {
        reset_classic_chart_callbacks();
        reset_chart_callbacks();
        FrameFixture::TearDown();
    }
    // Runs a two-word code, the opcode and its argument count. The arguments must already be on
    // the stack, pushed from first to last.
    int32_t chart(int32_t opcode, int32_t n) { return run(dispatch_charts, {opcode, n}); }
    void push_default() { push(0, TAG_DEFAULT_ARG, -1); }
};

TEST_F(ChartStatements, NoArgumentsChartEverythingWithTheDefaultBins) {
    OutputCapture cap;
    st().NUMBIN = 6;
    ASSERT_EQ(chart(OP_CHART, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"CREATE", "TEMPLATE '*'", "BINS 6", "DISPLAY", "DELETE"}));
    EXPECT_EQ(f().IP, 2);
}

// The word none is matched in either case, but the two places treat it differently: the header
// becomes an empty text, while the legend keeps the word and signals it by mode 1.
TEST_F(ChartStatements, NoneGivesAnEmptyHeaderAndLegendMode1) {
    OutputCapture cap;
    push_text("X");
    push_text("PIE");
    push_text("none");
    push_text("NONE");
    push_text("Months");
    ASSERT_EQ(chart(OP_CHART, 5), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"CREATE", "TEMPLATE 'X'", "TYPE 'PIE'", "HEADER ''", "LEGEND 1 'NONE'",
                                               "AXISLABELS 3 'Months'", "BINS 0", "DISPLAY", "DELETE"}));
    EXPECT_EQ(f().top, 0);
}

// Five omitted arguments put the bin count in sixth place. -5 becomes 0, 1e12 is cut to
// 2147483640, and 7.9 drops its fraction to give 7. Without type, header, legend or axis calls,
// BINS is the third of five entries.
TEST_F(ChartStatements, BinCountsAreLimitedAndNeverNegative) {
    OutputCapture cap;
    for (double given : {-5.0, 1e12, 7.9}) {
        calls.clear();
        f().top = 0;
        for (int k = 0; k < 5; ++k) push_default();
        push(given);
        ASSERT_EQ(chart(OP_CHART, 6), 0);
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[2], "BINS " + std::string(given < 0 ? "0" : given > 10 ? "2147483640" : "7"));
    }
}

// Status 109 means the host refused the type, 110 that the argument is of the wrong kind. Either
// way the created chart is deleted before the statement returns.
TEST_F(ChartStatements, FailuresDeleteTheChartFirst) {
    OutputCapture cap;
    fail_type = "DONUT";
    push_text("X");
    push_text("DONUT");
    EXPECT_EQ(chart(OP_CHART, 2), 109);  // message 330
    EXPECT_EQ(calls, (std::vector<std::string>{"CREATE", "TEMPLATE 'X'", "TYPE 'DONUT'", "DELETE"}));
    calls.clear();
    f().top = 0;
    push_text("X");
    push(3.0);  // a number where the type goes
    EXPECT_EQ(chart(OP_CHART, 2), 110);  // message 331
    EXPECT_EQ(calls.back(), "DELETE");
}

TEST_F(ChartStatements, LongTextsAreCutTo799Characters) {
    OutputCapture cap;
    push_text(std::string(1200, 'a'));
    ASSERT_EQ(chart(OP_CHART, 1), 0);
    EXPECT_EQ(calls[1], "TEMPLATE '" + std::string(799, 'a') + "'");
}

TEST_F(ChartStatements, WithoutHostsTheStatementsAreNotSupported) {
    OutputCapture cap;
    reset_classic_chart_callbacks();
    EXPECT_EQ(chart(OP_CHART, 0), RUN_NOT_BUILT);  // message 152
    EXPECT_EQ(chart(OP_CHARTBAR, 0), RUN_NOT_BUILT);
    EXPECT_TRUE(calls.empty());
}

// Only the create callback is installed, and the record must stay empty: the argument count is
// checked before a chart exists that would need deleting.
TEST_F(ChartStatements, APlotWithEightArgumentsIsRefusedBeforeAnyChartCall) {
    OutputCapture cap;
    ChartCallbacks t{};
    t.CHART2CREATE = create2;
    set_chart_callbacks(t);
    for (int k = 0; k < 8; ++k) push_default();
    EXPECT_EQ(chart(OP_CHARTPCURVE, 8), 110);
    EXPECT_TRUE(calls.empty());
}

// The hosts are installed here, so -1 does not mean missing support: it is the dispatcher's answer
// for an opcode it leaves to its caller.
TEST_F(ChartStatements, TheEvaluatorLeavesChartsAlone) {
    f().evaluator = true;
    EXPECT_EQ(chart(OP_CHARTBAR, 0), -1);
    EXPECT_EQ(chart(OP_CHART, 0), -1);
}

}  // namespace
