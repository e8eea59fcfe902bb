// The chart document: the engine's chart callbacks, the member operations
// and the preparation of the data for drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartkit.h"
#include "frontend/charts/chart_callbacks.h"
#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"

namespace {

// Documents opened through CHART2CREATE, with the messages they showed.
struct Windows {
    // Each document is held by pointer, so the address handed out as a handle stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<CChartDirDoc>> docs;
    std::vector<std::string> messages;
    int shows = 0;
    std::string model = "/tmp/models/plant.prx";
};
// Points at the running fixture's state, since the hooks capture nothing and need another way to
// reach it. It is set in SetUp before the hooks are installed and is null between tests.
Windows* windows = nullptr;

// Puts test hooks in place of real chart windows: opening one creates a document in the fixture's
// state, showing one only adds to a counter. Each test gets fresh state, so counts and messages
// start empty.
class ChartCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        windows = &state;
        ChartWindowHooks hooks;
        hooks.open = [] {
            windows->docs.push_back(std::make_unique<CChartDirDoc>());
            windows->docs.back()->showMessage = [](const std::string& m) { windows->messages.push_back(m); };
            return windows->docs.back().get();
        };
        // Closing leaves the document alone, because the docs vector owns it until the fixture
        // goes away.
        hooks.close = [](CChartDirDoc*) {};
        hooks.show = [](CChartDirDoc*) { ++windows->shows; };
        // The path is read when the hook is called, so a test can change state.model between two
        // creates.
        hooks.modelPath = [] { return windows->model; };
        SetChartWindowHooks(hooks);
    }
    void TearDown() override {
        // The hooks are replaced before the pointer is cleared, as they would dereference null if
        // called afterwards.
        SetChartWindowHooks({});
        windows = nullptr;
    }
    // Opens a document through the callback and returns it by reference. The handle is the
    // document's address stored as an integer. EXPECT is used because ASSERT only compiles in
    // functions that return void.
    CChartDirDoc& create(intptr_t& handle) {
        EXPECT_EQ(CHART2CREATE(&handle), 1);
        return *reinterpret_cast<CChartDirDoc*>(handle);
    }
    Windows state;
};

TEST_F(ChartCallbacks, CreateStoresTheDocumentAndTitlesTheWindow) {
    intptr_t handle = 0;
    CChartDirDoc& doc = create(handle);
    // The full path is kept as the received title, while the window title shows only the name
    // without directory and extension. With an empty path the window title has no suffix at all.
    EXPECT_EQ(doc.received().m_title, "/tmp/models/plant.prx");
    EXPECT_EQ(doc.title(), "Praxo Chart - plant");
    state.model.clear();
    intptr_t second = 0;
    EXPECT_EQ(create(second).title(), "Praxo Chart");
}

TEST_F(ChartCallbacks, TypeNamesMatchWithoutCaseAndUnknownNamesKeepTheType) {
    intptr_t handle = 0;
    CChartDirDoc& doc = create(handle);
    EXPECT_EQ(doc.received().m_chartType, CHART_LINE);
    // The name comes with its length, here 8. One letter too many is no match: the call returns 0
    // and the type stays at line, the value a new document has.
    EXPECT_EQ(CHART2TYPE(&handle, "SCATTERS", 8), 0);
    EXPECT_EQ(doc.received().m_chartType, CHART_LINE);
    EXPECT_EQ(CHART2TYPE(&handle, "scatter", 7), 1);
    EXPECT_EQ(doc.received().m_chartType, CHART_SCATTER);
}

TEST_F(ChartCallbacks, NullHandlesDoNothing) {
    // Two kinds of missing document are covered: a handle that holds 0 and a null pointer to the
    // handle. CHART2SHOW still answers 1 for both, unlike the other calls here, but the show hook
    // must not run.
    intptr_t none = 0;
    const int bins = 3;
    EXPECT_EQ(CHART2HISTOBINS(&none, &bins), 0);
    EXPECT_EQ(CHART2TITLE(nullptr, "x", 1), 0);
    EXPECT_EQ(CHART2SHOW(&none), 1);
    EXPECT_EQ(CHART2SHOW(nullptr), 1);
    EXPECT_EQ(CHART2DELETE(&none), 0);
    EXPECT_EQ(state.shows, 0);
}

TEST_F(ChartCallbacks, BinsBelowZeroAreStoredAsZeroAndSetBinsHoldsMinusTwo) {
    intptr_t handle = 0;
    CChartDirDoc& doc = create(handle);
    const int minus5 = -5;
    // The same -5 ends differently on the two paths: the callback stores 0, while the member
    // function stops at -2. The negative values matter later, as preparation accepts 0, -1 and -2
    // as requests to choose the bins.
    EXPECT_EQ(CHART2HISTOBINS(&handle, &minus5), 1);
    EXPECT_EQ(doc.received().m_bins, 0);
    doc.SetBins(-5);
    EXPECT_EQ(doc.received().m_bins, -2);
    doc.SetDigits(0);
    doc.SetDigits(18);
    // Checked once after both calls: neither 0 nor 18 is stored as given, while 5 is.
    EXPECT_EQ(doc.received().m_digits, 8);
    doc.SetDigits(5);
    EXPECT_EQ(doc.received().m_digits, 5);
}

TEST_F(ChartCallbacks, ObjectNumbersGiveObjectLengthsAfterSorting) {
    intptr_t handle = 0;
    CChartDirDoc& doc = create(handle);
    const double values[] = {1, 2, 3, 4, 5};
    const int five = 5, two = 2;
    // One object number per value, counted from 1, whereas GetObjectLength counts from 0. Object 1
    // has two values and object 2 has three, so indexes 0 and 1 give 2 and 3.
    const int objects[] = {1, 1, 2, 2, 2};
    ASSERT_EQ(CHART2LOADDATA(&handle, &five, values), 1);
    ASSERT_EQ(CHART2LOADOBJECTDATA(&handle, &two, objects), 1);
    // A copy is sorted, so the document's received data keeps its order.
    ChartData data = doc.received();
    EXPECT_EQ(data.m_objectCount, 2);
    data.SortByObject();
    EXPECT_EQ(data.GetObjectLength(0), 2);
    EXPECT_EQ(data.GetObjectLength(1), 3);
    // Indexes past the last object or below zero give length 0.
    EXPECT_EQ(data.GetObjectLength(2), 0);
    EXPECT_EQ(data.GetObjectLength(-1), 0);
}

TEST_F(ChartCallbacks, NewDataEmptiesWhatDescribedTheOldData) {
    intptr_t handle = 0;
    CChartDirDoc& doc = create(handle);
    const double values[] = {1, 2, 3};
    const int three = 3;
    CHART2LOADDATA(&handle, &three, values);
    // The labels lie one after another in a single buffer, each ended by a zero byte. The
    // literal's own terminator ends "C".
    const char labels[] = "A\0B\0C";
    CHART2LABELS(&handle, &three, labels);
    const int one = 1;
    CHART2LEGENDS(&handle, &one, "Made", 4);
    EXPECT_EQ(doc.received().labelCount(), 3);
    EXPECT_EQ(doc.received().m_legendCount, 1);
    const double more[] = {7, 8};
    const int two = 2;
    CHART2LOADDATA(&handle, &two, more);
    EXPECT_EQ(doc.received().valueCount(), 2);
    EXPECT_EQ(doc.received().labelCount(), 0);
    EXPECT_EQ(doc.received().m_legendCount, 0);
    // Back to a single group: it starts at object 0 and ends before object 1.
    EXPECT_EQ(doc.received().m_groupStart, (std::vector<int>{0, 1}));
}

// A document with values in groups of one object each.
void load_groups(CChartDirDoc& doc, int type, const std::vector<std::vector<double>>& groups) {
    // Flattens the groups into the three arrays the document takes. For {{5, 20, 7}, {1, 2, 3}}
    // the objects are 1, 1, 1, 2, 2, 2 and the starts are 0, 1, 2.
    std::vector<double> values;
    std::vector<int> objects, starts;
    for (size_t g = 0; g < groups.size(); ++g) {
        starts.push_back(static_cast<int>(g));
        for (double v : groups[g]) {
            values.push_back(v);
            objects.push_back(static_cast<int>(g) + 1);
        }
    }
    // The closing entry marks the end of the last group, so there is one more start than there are
    // groups.
    starts.push_back(static_cast<int>(groups.size()));
    doc.SetChartType(type);
    // The values must be loaded before the objects and group starts, because loading new data
    // resets the grouping.
    doc.LoadData(static_cast<int>(values.size()), values.data());
    doc.SetValueObjects(static_cast<int>(groups.size()), objects.data());
    doc.SetGroupStarts(static_cast<int>(groups.size()), starts.data());
}

TEST(ChartPreparation, BarBoundsKeepThePositionsTheFirstGroupKeeps) {
    CChartDirDoc doc;
    load_groups(doc, CHART_BAR, {{5, 20, 7}, {1, 2, 3}});
    doc.SetLowerBound(0);
    doc.SetUpperBound(10);
    ASSERT_TRUE(doc.PrepareData());
    // In the first group 20 exceeds the bound, so position 1 goes. The second group loses its
    // position 1 as well, although 2 is within bounds, which keeps the bars of both groups paired
    // by position.
    EXPECT_EQ(doc.data().m_values, (std::vector<double>{5, 7, 1, 3}));
    EXPECT_EQ(doc.data().GetObjectLength(0), 2);
    EXPECT_EQ(doc.data().GetObjectLength(1), 2);
    // The same six values as one group are tested one by one.
    CChartDirDoc one;
    load_groups(one, CHART_BAR, {{5, 20, 7, 1, 2, 3}});
    one.SetLowerBound(0);
    one.SetUpperBound(10);
    ASSERT_TRUE(one.PrepareData());
    EXPECT_EQ(one.data().m_values, (std::vector<double>{5, 7, 1, 2, 3}));
}

TEST(ChartPreparation, PieDropsZeroValuesWithTheirLabels) {
    CChartDirDoc doc;
    load_groups(doc, CHART_PIE, {{3, 0, 2}});
    doc.SetLabels(3, {"A", "B", "C"}, true);
    ASSERT_TRUE(doc.PrepareData());
    EXPECT_EQ(doc.data().m_values, (std::vector<double>{3, 2}));
    // "B" goes with the zero at its position; otherwise "C" would move away from its value 2.
    EXPECT_EQ(doc.data().m_labels, (std::vector<std::string>{"A", "C"}));
    // The data as received stays.
    EXPECT_EQ(doc.received().m_values, (std::vector<double>{3, 0, 2}));
}

TEST(ChartPreparation, LabelsAndLegendsAreCompleted) {
    CChartDirDoc doc;
    load_groups(doc, CHART_LINE, {{1, 2}});
    ASSERT_TRUE(doc.PrepareData());
    // Two values and no labels or legends were given, yet preparation leaves three labels and at
    // least three legends.
    EXPECT_EQ(doc.data().labelCount(), 3);
    EXPECT_GE(doc.data().m_legends.size(), 3u);
    CChartDirDoc radar;
    load_groups(radar, CHART_RADAR, {{1, 2, 3}});
    radar.SetLabels(3, {"A", "", "C"}, true);
    ASSERT_TRUE(radar.PrepareData());
    // An empty label becomes a single space, and the others stay as they are.
    EXPECT_EQ(radar.data().m_labels, (std::vector<std::string>{"A", " ", "C"}));
}

TEST(ChartPreparation, FilterFailuresReportTheirCodeOnce) {
    std::vector<std::string> messages;
    CChartDirDoc doc;
    doc.showMessage = [&](const std::string& m) { messages.push_back(m); };
    load_groups(doc, CHART_CURVE, {{1, 2, 3, 4}});
    doc.SetUpperBound(3);
    EXPECT_FALSE(doc.PrepareData());
    // The second attempt fails again but must not repeat the message.
    EXPECT_FALSE(doc.PrepareData());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Bounds are not supported for this chart type.");
    CChartDirDoc scatter;
    scatter.showMessage = [&](const std::string& m) { messages.push_back(m); };
    load_groups(scatter, CHART_SCATTER, {{1, 2, 3, 4, 5}});
    scatter.SetUpperBound(3);
    EXPECT_FALSE(scatter.PrepareData());
    // Both documents write to the same list. This text differs from the curve's, so finding it
    // last shows that the scatter document added its own message.
    EXPECT_EQ(messages.back(), "Data objects are not consistent with chart type.");
}

// NETNODE: nodes (x, y pairs) in one object, arcs (from, to pairs) in the other.
void load_network(CChartDirDoc& doc, const std::vector<double>& arcs) {
    // Three nodes, numbered from 1 by the arcs: 1 at (0, 0), 2 at (10, 5) and 3 at (20, 0). Their
    // six coordinates form object 1.
    std::vector<double> values = {0, 0, 10, 5, 20, 0};
    std::vector<int> objects(6, 1);
    for (double a : arcs) {
        values.push_back(a);
        objects.push_back(2);
    }
    // A single group that covers both objects, from object 0 up to but not including 2.
    const int starts[] = {0, 2};
    doc.SetChartType(CHART_NETNODE);
    doc.LoadData(static_cast<int>(values.size()), values.data());
    doc.SetValueObjects(2, objects.data());
    doc.SetGroupStarts(1, starts);
}

TEST(ChartPreparation, NetworkArcsBecomeSegmentsAndBadNodesAreReportedOnce) {
    std::vector<std::string> messages;
    CChartDirDoc doc;
    doc.showMessage = [&](const std::string& m) { messages.push_back(m); };
    // The arc's end, 2.5, is not a whole number and so names no node.
    load_network(doc, {1, 2.5});
    EXPECT_FALSE(doc.PrepareData());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "An inadmissable data value was found for chart type.");
    ChartImage image;
    EXPECT_FALSE(DrawChartDocument(doc, 200, 100, chartkit::PNG, image));
    EXPECT_EQ(messages.size(), 1u);  // the format failure shows nothing more

    CChartDirDoc good;
    // 2.000001 is close enough to count as node 2, so the arcs run from 2 to 3 and from 1 to 2.
    load_network(good, {2.000001, 3, 1, 2});
    ASSERT_TRUE(good.PrepareData());
    EXPECT_EQ(good.data().m_objectCount, 5);
    // Each object holds one entry per arc: start x (10, 0), start y (5, 0), end x (20, 10), end y
    // (0, 5), and a fifth object of zeros.
    EXPECT_EQ(good.data().m_values, (std::vector<double>{10, 0, 5, 0, 20, 10, 0, 5, 0, 0}));
    EXPECT_EQ(good.data().m_netNodeCount, (std::vector<int>{3}));
    EXPECT_EQ(good.data().m_xAxisTitle, "X");
    // Preparing again after a change starts from the nodes and arcs received.
    good.SetChartTitle("again");
    ASSERT_TRUE(good.PrepareData());
    EXPECT_EQ(good.data().valueCount(), 10);
}

// GANTT: four values per task, the last two times in seconds from 1900.
double seconds_1900(int day, int hour, int minute = 0, int second = 0) {
    // Day 1 is 1 January 1900, hence day - 1. Day 5 at 10:30 gives 4 * 86400 + 37800 = 383400.
    // Days may run past the month or year.
    return (day - 1) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

TEST(ChartPreparation, GanttAxisBoundsFollowTheSpan) {
    struct Case {
        double start, end, low, high;
    };
    using chartkit::chartTime;
    // The axis unit depends on the length of the span, and both ends are rounded outwards to it.
    // In the last case day 500 is 15 May 1901, as 1900 has 365 days, so the axis ends on 1 June.
    const Case cases[] = {
        // 10 days: midnight of the first day to the midnight after the last.
        {seconds_1900(5, 10, 30), seconds_1900(15, 15), chartTime(1900, 1, 5), chartTime(1900, 1, 16)},
        // 3 days: from the full hour to the full hour after.
        {seconds_1900(5, 10, 30), seconds_1900(8, 15, 10), chartTime(1900, 1, 5, 10), chartTime(1900, 1, 8, 16)},
        // 30 seconds: the earliest second to one past the latest.
        {seconds_1900(5, 10, 30, 5), seconds_1900(5, 10, 30, 35), chartTime(1900, 1, 5, 10, 30, 5),
         chartTime(1900, 1, 5, 10, 30, 36)},
        // Over a year: from the first month to the month after the last.
        {seconds_1900(5, 0), seconds_1900(500, 0), chartTime(1900, 1, 1), chartTime(1901, 6, 1)},
    };
    for (const Case& c : cases) {
        CChartDirDoc doc;
        const double values[] = {1, 0, c.start, c.end};
        doc.SetChartType(CHART_GANTT);
        doc.LoadData(4, values);
        ASSERT_TRUE(doc.PrepareData());
        EXPECT_EQ(doc.data().m_timeMin, c.low) << c.start;
        EXPECT_EQ(doc.data().m_timeMax, c.high) << c.end;
        // A later change prepares again from the engine's times.
        doc.SetChartTitle("Plan");
        ASSERT_TRUE(doc.PrepareData());
        EXPECT_EQ(doc.data().m_timeMin, c.low);
        // The received times stay in the engine's seconds. If preparation overwrote them, the
        // second run would convert times already converted.
        EXPECT_EQ(doc.received().m_values[2], c.start);
    }
}

TEST(ChartPreparation, HistogramBinsZeroOrLessAreChosenAndLabelledWithTheirRanges) {
    for (int bins : {0, -1, -2}) {
        CChartDirDoc doc;
        load_groups(doc, CHART_HISTO, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
        doc.SetBins(bins);
        ASSERT_TRUE(doc.PrepareData()) << bins;
        EXPECT_GT(doc.data().m_bins, 0);
        EXPECT_EQ(doc.data().m_binCounts.size(), static_cast<size_t>(doc.data().m_bins));
    }
    CChartDirDoc doc;
    load_groups(doc, CHART_HISTO, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    // Four bins over 0 to 10 are each 2.5 wide. They take 0 to 2, 3 and 4, 5 to 7, and 8 to 10,
    // which gives 3, 2, 3 and 3; the largest value, 10, is counted in the last bin.
    doc.SetBins(4);
    ASSERT_TRUE(doc.PrepareData());
    ASSERT_EQ(doc.data().m_bins, 4);
    EXPECT_EQ(doc.data().m_labels[0], "[0, 2.5)");
    EXPECT_EQ(doc.data().m_labels[3], "[7.5, 10)");
    EXPECT_EQ(doc.data().m_binCounts, (std::vector<int>{3, 2, 3, 3}));
}

TEST(ChartPreparation, SharedCategoriesComeFromTheLabelsParentheses) {
    CChartDirDoc doc;
    load_groups(doc, CHART_BAR, {{1, 2}, {3, 4}});
    // One label per value, in value order. Both groups name the same plants in parentheses, so
    // each plant becomes one shared category instead of appearing once per group.
    doc.SetLabels(4, {"COST(PLANT1)", "COST(PLANT2)", "PRICE(PLANT1)", "PRICE(PLANT2)"}, true);
    ASSERT_TRUE(doc.PrepareData());
    EXPECT_TRUE(doc.data().m_sharedCategories);
    EXPECT_EQ(doc.data().m_categoryNames, (std::vector<std::string>{"PLANT1", "PLANT2"}));
}

TEST(ChartView, ToolTipsAndPrintingScale) {
    CChartDirDoc doc;
    load_groups(doc, CHART_LINE, {{1, 2, 3}});
    doc.SetDigits(5);
    ASSERT_TRUE(doc.PrepareData());
    EXPECT_EQ(ToolTipText(doc.data(), 5), "title='{xLabel} = {value|g5}'");
    const PrintPlacement p = PlaceOnPage(4800, 6000, 600, 400);
    // The width decides here: the picture takes 4320 of the 4800, so the scale is 4320 / 600 = 7.2
    // and the height 400 * 7.2 = 2880. Centring leaves (4800 - 4320) / 2 = 240 at the left and
    // (6000 - 2880) / 2 = 1560 at the top.
    EXPECT_DOUBLE_EQ(p.scale, 7.2);
    EXPECT_EQ(p.width, 4320);
    EXPECT_EQ(p.height, 2880);
    EXPECT_EQ(p.left, 240);
    EXPECT_EQ(p.top, 1560);
}

TEST(ChartView, AnEmptyChartDrawsNothingAndShowsNoMessage) {
    int shown = 0;
    CChartDirDoc doc;
    doc.showMessage = [&](const std::string&) { ++shown; };
    ChartImage image;
    // Nothing was loaded, so drawing returns false, but this is not reported to the user as a
    // preparation failure would be.
    EXPECT_FALSE(DrawChartDocument(doc, 300, 200, chartkit::PNG, image));
    EXPECT_EQ(shown, 0);
}

TEST(ChartView, DrawingPreparesOnceUntilTheDataChanges) {
    CChartDirDoc doc;
    load_groups(doc, CHART_BAR, {{1, 2, 3}});
    doc.SetChartTitle("Made");
    ChartImage image;
    ASSERT_TRUE(DrawChartDocument(doc, 300, 200, chartkit::PNG, image));
    EXPECT_TRUE(doc.prepared());
    // Stops the test before the comparison below can read past the end of a short image.
    ASSERT_GT(image.image.size(), 8u);
    EXPECT_EQ(std::memcmp(image.image.data(), "\x89PNG", 4), 0);
    doc.SetLabels(3, {"a", "b", "c"}, true);
    // Changing the labels marks the document as unprepared, so the next drawing prepares it again
    // and picks up "b".
    EXPECT_FALSE(doc.prepared());
    ASSERT_TRUE(DrawChartDocument(doc, 300, 200, chartkit::BMP, image));
    EXPECT_EQ(image.image[0], 'B');
    EXPECT_EQ(doc.data().m_labels[1], "b");
}

}  // namespace
