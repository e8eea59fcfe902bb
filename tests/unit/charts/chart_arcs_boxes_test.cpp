// Tornado, Gantt, network and space-time charts: their builders against the
// chart kit's call log, and the kit's boxes, arrows, free lines, layout
// queries and time labels by a few pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chartkit.h"
#include "frontend/charts/chart_builders.h"
#include "frontend/charts/chart_callbacks.h"
#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"

namespace {

using namespace chartkit;

// Keeps the logged calls of one method, in call order. The opening bracket is part of the match,
// so asking for "Axis.setMultiFormat" does not also pick up "Axis.setMultiFormat2(...)".
std::vector<std::string> calls(const std::vector<std::string>& log, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& c : log)
        if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
    return out;
}

// True when the log holds exactly this text, arguments included. A changed default or number
// format in the log therefore fails the check just as a missing call does.
bool has(const std::vector<std::string>& log, const std::string& call) {
    for (const std::string& c : log)
        if (c == call) return true;
    return false;
}

// The pixel (0xRRGGBB) of a 24-bit bottom-up BMP made by makeChart.
int pixel(const std::vector<unsigned char>& bmp, int x, int y) {
    // BMP header numbers are little-endian, lowest byte first.
    auto read32 = [&](size_t at) {
        return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    // The header holds the width at byte 18 and the height at byte 22.
    const uint32_t width = read32(18), height = read32(22);
    // BMP rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
    // 304. Without the rounding, pixels would drift sideways from row to row.
    const size_t row = (3 * width + 3) & ~3u;
    // Pixel data starts after 54 bytes of headers (14 for the file, 40 for the image). The last
    // row is stored first, so y, counted from the top, is turned over.
    const size_t at = 54 + (height - 1 - y) * row + 3 * x;
    // Bytes are stored blue, green, red; they are put back in 0xRRGGBB order to compare with the
    // colours in the tests.
    return bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
}

// Adds up the differences of the three channels and compares the sum, not each channel, with the
// tolerance. Twenty off in each channel is exactly 60 and no longer near.
bool near(int c, int colour, int tolerance = 60) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(((c >> s) & 0xff) - ((colour >> s) & 0xff));
    return d < tolerance;
}

// A document of groups of objects: groups[g][k] holds the values of object k
// of group g.
struct Doc {
    // Messages land in a list, so a test can check both their text and their number.
    CChartDirDoc doc;
    std::vector<std::string> messages;
    Doc(int type, const std::vector<std::vector<std::vector<double>>>& groups) {
        doc.showMessage = [this](const std::string& m) { messages.push_back(m); };
        std::vector<double> values;
        // Objects are numbered from 1 and run on across groups, while starts holds the count of
        // objects before each group and ends with the total. Groups {{8}} and {{2}} give values
        // {8, 2}, objects {1, 2} and starts {0, 1, 2}.
        std::vector<int> objects, starts{0};
        int object = 0;
        for (const auto& group : groups) {
            for (const auto& values_of : group) {
                // Counted before its values are read, so an object without values still takes a
                // number and the group starts stay right.
                ++object;
                for (double v : values_of) {
                    values.push_back(v);
                    objects.push_back(object);
                }
            }
            starts.push_back(object);
        }
        doc.SetChartType(type);
        doc.LoadData(static_cast<int>(values.size()), values.data());
        doc.SetValueObjects(object, objects.data());
        doc.SetGroupStarts(static_cast<int>(groups.size()), starts.data());
    }
};

// Prepares the document, runs one builder on the chart and returns the calls that builder made.
// The chart is not drawn here, so a caller can go on to read its layers or call makeChart.
template <class Build>
std::vector<std::string> build(Doc& d, XYChart& chart, Build builder) {
    std::vector<std::string> log;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(d.doc.PrepareData());
    chart.setCallLog(&log);
    builder(d.doc, LookFor(true), chart, chart.getWidth(), chart.getHeight());
    // The chart holds a pointer to the local log, so it is detached before the function returns
    // and later calls on the chart are not recorded.
    chart.setCallLog(nullptr);
    return log;
}

// Finds a vector layer by its place among the vector layers, passing over layers of other types;
// null when there are too few. The chart owns the layer, so the pointer must not outlive it.
const VectorLayer* vectors(const XYChart& chart, size_t which = 0) {
    for (const auto& layer : chart.layers())
        if (auto* v = dynamic_cast<const VectorLayer*>(layer.get())) {
            if (which == 0) return v;
            --which;
        }
    return nullptr;
}

// ---- tornado ----

TEST(TornadoChartBuilder, CategoriesAreSortedBySpreadAndBoxedAboutTheBase) {
    // A single object of six values is read as two halves, A = (1, 2, 3) and B = (5, 4, 9). The
    // pairs (1, 5), (2, 4) and (3, 9) have spreads 4, 2 and 6, and the rows come smallest spread
    // first.
    Doc d(CHART_TORNADO, {{{1, 2, 3, 5, 4, 9}}});
    d.doc.SetTornadoBase(3);
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildTornadoChart);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "setColors(8, {0x2585c4, 0xc4253b})");
    // Drawn order (2, 4), (1, 5), (3, 9): A's boxes a3..a4, B's a2..a1.
    EXPECT_EQ(calls(log, "addBoxLayer"),
              (std::vector<std::string>{"addBoxLayer({2, 1, 3}, {3, 3, 3}, -1, \"\")",
                                        "addBoxLayer({4, 5, 9}, {3, 3, 3}, -1, \"\")"}));
    // Values 1 to 9 padded by a twentieth of the range.
    EXPECT_TRUE(has(log, calllog::call("Axis.setLinearScale", 0.6, 9.4, 0.0, 0.0)));
    // A margin of 70 on each side of a 400 by 300 chart leaves 400 - 140 = 260 by 300 - 140 = 160.
    EXPECT_TRUE(has(log, "setPlotArea(70, 70, 260, 160, 0xfd000000, -1, 0xffffff, 0xffffff, 0xff000000)"));
    EXPECT_EQ(calls(log, "Layer.setBorderColor"), std::vector<std::string>(2, "Layer.setBorderColor(0, 3)"));
    EXPECT_EQ(log.back(), "swapXY(true)");
    EXPECT_TRUE(d.messages.empty());
}

// With the base between A and B, blue runs from the base to A and red from the base to B. With
// both on one side, the outcome farther from the base gives its colour to the box between them,
// and the other box shrinks to nothing at the base: 7 and 9 about 5 give red 7 to 9 and blue 5 to
// 5.
TEST(TornadoChartBuilder, BoxesFollowTheSidesOfTheBase) {
    struct Case {
        double a, b, blueLow, blueHigh, redLow, redHigh;
    };
    for (const Case& c : {Case{8, 2, 5, 8, 2, 5}, Case{2, 8, 2, 5, 5, 8}, Case{7, 9, 5, 5, 7, 9},
                          Case{9, 7, 7, 9, 5, 5}}) {
        const auto cats = TornadoCategories({c.a}, {c.b}, 5, {"x"});
        ASSERT_EQ(cats.size(), 1u);
        // Smaller and larger ends are compared, so the test does not depend on which of the two
        // fields holds which end.
        EXPECT_EQ(std::min(cats[0].a3, cats[0].a4), c.blueLow) << c.a << " " << c.b;
        EXPECT_EQ(std::max(cats[0].a3, cats[0].a4), c.blueHigh) << c.a << " " << c.b;
        EXPECT_EQ(std::min(cats[0].a1, cats[0].a2), c.redLow) << c.a << " " << c.b;
        EXPECT_EQ(std::max(cats[0].a1, cats[0].a2), c.redHigh) << c.a << " " << c.b;
    }
    // Equal spreads keep their order.
    const auto tied = TornadoCategories({1, 0, 5}, {3, 2, 6}, 0, {"a", "b", "c"});
    // The spreads are 2, 2 and 1, so "c" comes first and the tied "a" and "b" follow in input
    // order; an unstable sort could swap them.
    EXPECT_EQ(tied[0].label, "c");
    EXPECT_EQ(tied[1].label, "a");
    EXPECT_EQ(tied[2].label, "b");
}

TEST(TornadoChartBuilder, BlueAndRedBoxesArePainted) {
    // A = 8, B = 2 about 5 on a scale of 1.7 to 8.3 over pixels 70..330.
    Doc d(CHART_TORNADO, {{{8}}, {{2}}});
    d.doc.SetTornadoBase(5);
    d.doc.SetThreeD(false);
    ChartImage image;
    ASSERT_TRUE(DrawChartDocument(d.doc, 400, 300, BMP, image));
    // A value v falls at pixel 70 + (v - 1.7) / 6.6 * 260, which puts 6.5 at 259 and 3.5 at 141.
    // The single row is centred on the plot's middle, 150.
    EXPECT_TRUE(near(pixel(image.image, 259, 150), 0x2585c4));  // 6.5: blue
    EXPECT_TRUE(near(pixel(image.image, 141, 150), 0xc4253b));  // 3.5: red
    EXPECT_FALSE(near(pixel(image.image, 320, 150), 0x2585c4));  // 8.2: beyond A
    EXPECT_EQ(image.tips.size(), 2u);
}

// The texts a builder's chart draws.
template <class Build>
std::vector<std::string> drawnTexts(Doc& d, XYChart& chart, Build builder) {
    // The builder only fills the chart; texts are recorded while makeChart draws them. The text
    // log is therefore attached around that call, and its order is the drawing order.
    build(d, chart, builder);
    std::vector<std::string> texts;
    chart.setDrawnTextLog(&texts);
    chart.makeChart(BMP);
    chart.setDrawnTextLog(nullptr);
    return texts;
}

// Filters the drawn texts down to the wanted ones, keeping drawing order and repeats. Scale labels
// and other texts drop out, so a test can compare the order of its own labels alone.
std::vector<std::string> among(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const std::string& t : texts)
        if (std::find(wanted.begin(), wanted.end(), t) != wanted.end()) out.push_back(t);
    return out;
}

// Two groups of one object each are paired value by value, as the halves of a single object are.
// COST and TAX tie at a spread of 1 and keep their input order.
TEST(TornadoChartBuilder, TwoGroupsNameTheirFactorsInSpreadOrder) {
    // High and low outcomes of four factors, with the factor names as the
    // engine sends them (one set's members); spreads 6, 1, 8, 1.
    Doc d(CHART_TORNADO, {{{8, 6, 9, 7}}, {{2, 5, 1, 6}}});
    d.doc.SetTornadoBase(5);
    const std::vector<std::string> factors{"PRICE", "COST", "DEMAND", "TAX"};
    d.doc.SetLabels(4, factors, true);
    XYChart chart(800, 600);
    // Drawn from the bottom row up: the smallest spread first.
    EXPECT_EQ(among(drawnTexts(d, chart, BuildTornadoChart), factors),
              (std::vector<std::string>{"COST", "TAX", "PRICE", "DEMAND"}));
}

// Three shapes cannot be paired: an odd count in a single object, two groups of different lengths,
// and three groups. The palette is set before the data is checked, so it is the one call left in
// the log.
TEST(TornadoChartBuilder, MisfitsLeaveOnlyThePaletteAndOneMessage) {
    for (const auto& groups : {std::vector<std::vector<std::vector<double>>>{{{1, 2, 3}}},
                               std::vector<std::vector<std::vector<double>>>{{{1, 2}}, {{1}}},
                               std::vector<std::vector<std::vector<double>>>{{{1}}, {{2}}, {{3}}}}) {
        Doc d(CHART_TORNADO, groups);
        XYChart chart(400, 300);
        const auto log = build(d, chart, BuildTornadoChart);
        EXPECT_EQ(log, std::vector<std::string>{"setColors(8, {0x2585c4, 0xc4253b})"});
        EXPECT_EQ(d.messages, std::vector<std::string>{"Data objects are not consistent with chart type."});
    }
}

// ---- Gantt ----

double seconds_1900(int day, int hour = 0, int minute = 0, int second = 0) {
    // Seconds since the start of 1900, with days counted from 1: day 5 at 10:30 is 4 * 86400 +
    // 37800 = 383400. Days may run past January, so day 60 is 1 March, 1900 having no leap day.
    return (day - 1) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

// One group of bars. Each bar is four values in a row: resource, task, start and end; the resource
// picks the colour and the task picks the row.
Doc GanttDoc(const std::vector<std::vector<double>>& objects, int tasks) {
    Doc d(CHART_GANTT, {objects});
    d.doc.SetGanttTasks(tasks);
    return d;
}

TEST(GanttChartBuilder, TenDaysGetDayLabelsUnderMonthAndYearStarts) {
    Doc d = GanttDoc({{1, 1, seconds_1900(5, 10, 30), seconds_1900(15, 15)}}, 1);
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildGanttChart);
    // The first argument picks the unit: 5 passes year starts, 4 month starts and 2 day starts.
    // The expected calls are built with the same encoder, so the test does not depend on how a
    // filter is packed into an int.
    const int year = encodeFilter(5, 1, 0.05), month = encodeFilter(4, 1, 0.05), day = encodeFilter(2, 1, 0.05);
    EXPECT_EQ(calls(log, "Axis.setMultiFormat2"),
              std::vector<std::string>{calllog::call("Axis.setMultiFormat2", year,
                                                     std::string("<*font=arialbd.ttf*>{value|yyyy\nmmm d}"), 1, true)});
    EXPECT_EQ(calls(log, "Axis.setMultiFormat"),
              std::vector<std::string>{calllog::call("Axis.setMultiFormat", month,
                                                     std::string("<*font=arialbd.ttf*>{value|mmm d}"), day,
                                                     std::string("-{value|d}"), 1, true)});
    EXPECT_TRUE(has(log, "setYAxisOnRight(true)"));
    EXPECT_TRUE(has(log, "Axis.setReverse(true)"));
    EXPECT_EQ(calls(log, "Axis.setTickOffset").size(), 2u);
    EXPECT_TRUE(has(log, "setPlotArea(70, 70, 260, 160, 0xffffff, 0xeeeeee, 0xffff0001, 0xc0c0c0, 0xc0c0c0)"));
    EXPECT_TRUE(has(log, "PlotArea.setGridWidth(2, 1, 1, 1)"));
    // One task row: 60 percent of the plot's 160 pixels.
    EXPECT_TRUE(has(log, "Layer.setDataWidth(96)"));
    // Tasks count from 1 in the data and from 0 on the axis, so task 1 stands at 0.
    EXPECT_TRUE(has(log, "Layer.setXData({0})"));
    EXPECT_TRUE(has(log, "Layer.setBorderColor(0xffff0007, 0)"));
    EXPECT_TRUE(has(log, "addLegend2(70, 250, -2, \"arialbd.ttf\", 8)"));
    EXPECT_EQ(log.back(), "swapXY(true)");
}

// Spans of 60, 61 and 7200 seconds sit on either side of the changes of format: up to 60 the
// labels show seconds, 61 has moved to hours and minutes, and by 7200 the main labels stand at day
// starts and carry the year.
TEST(GanttChartBuilder, SixtySecondsIsTheLastSpanOfSecondLabels) {
    struct Case {
        double span;
        const char* first;
    };
    const int hour = encodeFilter(1, 1, 0.05), minute = encodeFilter(10, 1, 0.05);
    const Case cases[] = {
        {60, nullptr},
        {61, nullptr},
        {7200, nullptr},
    };
    const std::string expected[] = {
        calllog::call("Axis.setMultiFormat", hour, std::string("<*font=bold*>{value|hh:nn:ss a}"), minute,
                      std::string("<*font=bold*>{value|hh:nn:ss a}"), 1, true),
        calllog::call("Axis.setMultiFormat2", hour, std::string("<*font=arialbd.ttf*>{value|mmm d\nhh:nn a}"), 1,
                      true),
        calllog::call("Axis.setMultiFormat2", encodeFilter(2, 1, 0.05),
                      std::string("<*font=arialbd.ttf*>{value|yyyy mmm d\nhh:nn a}"), 1, true),
    };
    for (size_t i = 0; i < 3; ++i) {
        XYChart chart(100, 100);
        std::vector<std::string> log;
        chart.setCallLog(&log);
        // The formats depend on the axis and the span alone, so a bare chart is enough, with no
        // document and no build.
        AddGanttTimeFormats(*chart.yAxis(), cases[i].span);
        ASSERT_FALSE(log.empty());
        // Only the first call is compared; any that follow it are left unchecked.
        EXPECT_EQ(log.front(), expected[i]) << cases[i].span;
    }
}

// The logged format for plain days is "-{value|d}", and formatTimeLabel keeps that dash. This test
// reads the texts as drawn, where the dash must be gone.
TEST(GanttChartBuilder, DayLabelsCarryNoDash) {
    // Ten days: bold month starts, plain day numbers between them.
    Doc d = GanttDoc({{1, 1, seconds_1900(60), seconds_1900(70)}}, 1);
    XYChart chart(800, 600);
    const auto texts = drawnTexts(d, chart, BuildGanttChart);
    EXPECT_EQ(among(texts, {"Mar 1", "2", "3", "9"}), (std::vector<std::string>{"Mar 1", "2", "3", "9"}));
    for (const std::string& t : texts) EXPECT_NE(t.front(), '-') << t;
}

// The top and bottom margins both grow from 70 to 90, so the plot's height falls by 40, from 160
// to 120, while its width stays at 260.
TEST(GanttChartBuilder, AYAxisTitleMovesThePlotDownTo90) {
    Doc d = GanttDoc({{1, 1, seconds_1900(5), seconds_1900(6)}}, 1);
    d.doc.SetYAxisTitle("Tasks");
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildGanttChart);
    EXPECT_TRUE(has(log, "setPlotArea(70, 90, 260, 120, 0xffffff, 0xeeeeee, 0xffff0001, 0xc0c0c0, 0xc0c0c0)"));
    EXPECT_TRUE(has(log, "Axis.setTitle(\"Tasks\", \"arialbd.ttf\", 10, 0xffff0002)"));
}

// Ten values make two whole bars, and the last two are dropped. The row height is cut to whole
// pixels before the bar is sized: 160 / 3 gives 53, and 60 percent of that is 31.8, cut to 31.
// Taking 60 percent first would give 32.
TEST(GanttChartBuilder, NoTaskCountTakesTheLargestRowAndShortObjectsDropTheirTail) {
    // Rows 1 and 3 with no task count: three rows of 160 / 3 = 53 pixels.
    Doc d = GanttDoc({{1, 1, seconds_1900(5), seconds_1900(6), 2, 3, seconds_1900(6), seconds_1900(8), 9, 9}}, 0);
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildGanttChart);
    EXPECT_TRUE(has(log, "Layer.setDataWidth(31)"));
    EXPECT_TRUE(has(log, "Layer.setXData({0, 2})"));
    const auto boxes = calls(log, "addBoxWhiskerLayer");
    ASSERT_EQ(boxes.size(), 1u);
    // The three lists after the box ends are empty, so the layer is given the ends of the bars and
    // nothing more.
    EXPECT_NE(boxes[0].find("{}, {}, {}, -1, 0xffff0001, -1)"), std::string::npos);
    // A negative count is treated like no count: the largest task is 2, so each row has 80 pixels
    // and the bar 48.
    Doc negative = GanttDoc({{1, 2, seconds_1900(5), seconds_1900(6)}}, -4);
    XYChart chart2(400, 300);
    const auto log2 = build(negative, chart2, BuildGanttChart);
    EXPECT_TRUE(has(log2, "Layer.setDataWidth(48)"));
}

TEST(GanttChartBuilder, TaskOneDrawsInTheTopRow) {
    // Task 1 of resource 1 (red) and task 2 of resource 2 (green).
    std::vector<double> values{1, 1, seconds_1900(5), seconds_1900(15), 2, 2, seconds_1900(5), seconds_1900(15)};
    // Each value carries the number of its object, here two objects of four values, one bar each.
    const int objects[] = {1, 1, 1, 1, 2, 2, 2, 2};
    CChartDirDoc doc;
    doc.SetChartType(CHART_GANTT);
    doc.LoadData(8, values.data());
    doc.SetValueObjects(2, objects);
    doc.SetGanttTasks(2);
    doc.SetLabels(2, {"T1", "T2"}, false);
    doc.SetThreeD(false);
    ChartImage image;
    ASSERT_TRUE(DrawChartDocument(doc, 400, 300, BMP, image));
    // Plot 70..230 down: row 0 centred at 110, row 1 at 190.
    EXPECT_TRUE(near(pixel(image.image, 200, 110), 0xff3333));
    EXPECT_TRUE(near(pixel(image.image, 200, 190), 0x33ff33));
    // Bars fill 60 percent of their 80-pixel rows, 86 to 134 and 166 to 214, so 150 lies in the
    // gap between them.
    EXPECT_FALSE(near(pixel(image.image, 200, 150), 0xff3333));
    ASSERT_EQ(image.tips.size(), 2u);
    bool first = false;
    // The tip is looked for anywhere in the list, so the order of the tips is free to change.
    for (const auto& tip : image.tips) first = first || tip.text == "T1: Jan 05 00:00:00, 1900 to Jan 15 00:00:00, 1900";
    EXPECT_TRUE(first);
}

TEST(GanttChartBuilder, TimesCountFromTheEnginesBaseYear) {
    // The same seconds from 1 January 2000 are a different date.
    ChartWindowHooks hooks;
    CChartDirDoc owned;
    // The hook hands out the test's own document, so CHART2CREATE opens a document whose results
    // the test can read directly.
    hooks.open = [&] { return &owned; };
    hooks.baseYear = [] { return 2000; };
    SetChartWindowHooks(hooks);
    intptr_t handle = 0;
    ASSERT_EQ(CHART2CREATE(&handle), 1);
    const double values[] = {1, 1, seconds_1900(5), seconds_1900(15)};
    owned.SetChartType(CHART_GANTT);
    owned.LoadData(4, values);
    ASSERT_TRUE(owned.PrepareData());
    // Day 5 is four days after the base, so with a base year of 2000 the earliest time is 5
    // January 2000.
    EXPECT_EQ(owned.data().m_timeMin, chartTime(2000, 1, 5));
    // The hooks outlast this test if left in place, and the open hook refers to a local document,
    // so empty hooks replace them before the function ends.
    SetChartWindowHooks(ChartWindowHooks{});
}

// ---- network and space-time ----

// One arc group of five objects.
std::vector<std::vector<double>> arcs(const std::vector<std::vector<double>>& list) {
    // Turns a list of arcs, each {x1, y1, x2, y2, kind}, into the five parallel objects the chart
    // reads. Arcs {0, 0, 10, 0, 1} and {0, 0, 0, 10, 1} become {0, 0}, {0, 0}, {10, 0}, {0, 10}
    // and {1, 1}. Each arc must have at least five values.
    std::vector<std::vector<double>> objects(5);
    for (const auto& arc : list)
        for (int c = 0; c < 5; ++c) objects[c].push_back(arc[c]);
    return objects;
}

TEST(NetworkChartBuilder, ArrowsPointAlongTheirArcsOnPaddedScales) {
    Doc d(CHART_NETARC, {arcs({{0, 0, 10, 0, 1}, {0, 0, 0, 10, 1}})});
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildNetworkChart);
    const auto scales = calls(log, "Axis.setLinearScale");
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_EQ(scales[0], calllog::call("Axis.setLinearScale", -10.0 / 18, 10 + 10.0 / 18, 0.0, 0.0));
    EXPECT_EQ(scales[1], scales[0]);
    // Arrow lengths are in pixels, so the axes have to be laid out before the builder can turn the
    // ends of an arc into coordinates.
    EXPECT_TRUE(has(log, "layoutAxes()"));
    EXPECT_TRUE(has(log, "addScatterLayer({0, 0, 10, 0}, {0, 0, 0, 10}, \"\", 15, 3, -1, -1)"));
    const VectorLayer* v = vectors(chart);
    ASSERT_NE(v, nullptr);
    // Directions are in degrees clockwise from straight up: the arc to the right is 90 and the arc
    // upwards is 0.
    EXPECT_EQ(v->directions(), (std::vector<double>{90, 0}));
    // 10 units of 260 / (10 + 20/18) pixels, less half a symbol of 3.
    const double across = chart.getXCoor(10) - chart.getXCoor(0), up = chart.getYCoor(0) - chart.getYCoor(10);
    EXPECT_NEAR(across, 234, 1);
    EXPECT_NEAR(up, 144, 1);
    EXPECT_DOUBLE_EQ(v->lengths()[0], across - 1.5);
    EXPECT_DOUBLE_EQ(v->lengths()[1], up - 1.5);
    EXPECT_TRUE(has(log, "VectorLayer.setArrowHead(3, 0)"));
    EXPECT_NE(calls(log, "addVectorLayer")[0].find(", 0, 0xff3333, \"\")"), std::string::npos);
}

// Kind 3 gives an arrow each way, 2 one from the end back to the start, and 0 a plain line with no
// arrow. The other kinds tried here, 100, -250 and 7, give one forward arrow, as kind 1 does.
TEST(NetworkChartBuilder, KindsGiveDoubleReversedOrNoArrows) {
    struct Case {
        double kind;
        std::vector<double> xs, directions;
        bool line;
    };
    const Case cases[] = {
        {3, {0, 10}, {90, 270}, false},
        {2, {10}, {270}, false},
        {0, {}, {}, true},
        {100.0, {0}, {90}, false},
        {-250, {0}, {90}, false},
        {7, {0}, {90}, false},
    };
    for (const Case& c : cases) {
        Doc d(CHART_NETARC, {arcs({{0, 0, 10, 0, c.kind}, {0, 5, 0, 5, 1}})});
        XYChart chart(400, 300);
        const auto log = build(d, chart, BuildNetworkChart);
        const VectorLayer* v = vectors(chart);
        ASSERT_NE(v, nullptr);
        // The second arc (a point onto itself) is an arrow of length 0.
        ASSERT_EQ(v->lengths().size(), c.xs.size() + 1) << c.kind;
        EXPECT_EQ(v->lengths().back(), 0) << c.kind;
        // The last direction belongs to the second arc and is left out of the comparison.
        EXPECT_EQ(std::vector<double>(v->directions().begin(), v->directions().end() - 1), c.directions) << c.kind;
        if (c.xs.size() == 2) {
            EXPECT_EQ(v->lengths()[0], v->lengths()[1]);
        }
        const auto lines = calls(log, "addLine");
        EXPECT_EQ(lines.size(), c.line ? 1u : 0u) << c.kind;
        if (c.line) {
            EXPECT_NE(lines[0].find(", 0xff3333, 3)"), std::string::npos);
            EXPECT_TRUE(has(log, "Line.setZOrder(8192)"));
        }
    }
}

// The same ten numbers, as one object or as ten objects of one value, are read five at a time into
// two arcs. Six numbers do not divide into fives, so the chart gets no arrows and the document one
// message.
TEST(NetworkChartBuilder, OneObjectOrSingleValuesAreQuintuples) {
    Doc one(CHART_NETARC, {{{0, 0, 10, 0, 1, 0, 0, 0, 10, 1}}});
    XYChart chart(400, 300);
    build(one, chart, BuildNetworkChart);
    ASSERT_NE(vectors(chart), nullptr);
    EXPECT_EQ(vectors(chart)->directions(), (std::vector<double>{90, 0}));
    EXPECT_TRUE(one.messages.empty());

    std::vector<std::vector<double>> singles;
    for (double v : {0, 0, 10, 0, 1, 0, 0, 0, 10, 1}) singles.push_back({v});
    Doc many(CHART_NETARC, {singles});
    XYChart chart2(400, 300);
    build(many, chart2, BuildNetworkChart);
    ASSERT_NE(vectors(chart2), nullptr);
    EXPECT_EQ(vectors(chart2)->directions(), (std::vector<double>{90, 0}));

    Doc odd(CHART_NETARC, {{{0, 0, 10, 0, 1, 0}}});
    XYChart chart3(400, 300);
    build(odd, chart3, BuildNetworkChart);
    EXPECT_EQ(vectors(chart3), nullptr);
    EXPECT_EQ(odd.messages.size(), 1u);
}

// Points of the first group are added before the second group's wrong object count is found. The
// builder then stops short of laying out the axes, so even the valid arc gets no arrow.
TEST(NetworkChartBuilder, AFourObjectGroupStopsAfterEarlierPoints) {
    Doc d(CHART_NETARC, {arcs({{0, 0, 1, 1, 1}}), {{1}, {2}, {3}, {4}}});
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildNetworkChart);
    EXPECT_EQ(calls(log, "addScatterLayer").size(), 1u);
    EXPECT_TRUE(calls(log, "addVectorLayer").empty());
    EXPECT_FALSE(has(log, "layoutAxes()"));
    EXPECT_EQ(d.messages, std::vector<std::string>{"Data objects are not consistent with chart type."});
}

// The labels are numbered over the points of both groups, two points to an arc, while the logged
// index starts again at 0 in each group's layer. Label 2, "c", therefore lands on point 0 of the
// second layer. The empty label adds no call.
TEST(NetworkChartBuilder, PointLabelsRunOnAcrossGroups) {
    Doc d(CHART_NETARC, {arcs({{0, 0, 1, 1, 1}}), arcs({{2, 2, 3, 3, 1}})});
    d.doc.SetLabels(4, {"a", "", "c", "d"}, false);
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildNetworkChart);
    EXPECT_EQ(calls(log, "Layer.addCustomDataLabel"),
              (std::vector<std::string>{
                  "Layer.addCustomDataLabel(0, 0, \"a\", \"arialbd.ttf\", 8, 0xffff0002, 0)",
                  "Layer.addCustomDataLabel(0, 0, \"c\", \"arialbd.ttf\", 8, 0xffff0002, 0)",
                  "Layer.addCustomDataLabel(0, 1, \"d\", \"arialbd.ttf\", 8, 0xffff0002, 0)"}));
}

TEST(SpaceTimeChartBuilder, YLabelsStandAtTheirValuesWithEmptyEnds) {
    Doc d(CHART_SPACETIME, {arcs({{0, 1, 5, 2, 1}, {5, 2, 9, 3, 1}})});
    // The labels are packed one after another, each ended by a zero byte, so the count of 3 is
    // needed to know where the list stops.
    d.doc.SetYLabelsPacked(3, "P1\0P2\0P3\0");
    d.doc.SetLegends(1, {"Train"});
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildSpaceTimeChart);
    // Three labels stand at 1, 2 and 3; the scale runs one step further at both ends, and those
    // ends get empty labels.
    EXPECT_TRUE(has(log, "Axis.setLinearScale2(0, 4, {\"\", \"P1\", \"P2\", \"P3\", \"\"})"));
    EXPECT_TRUE(has(log, "addScatterLayer({0, 5, 5, 9}, {1, 2, 2, 3}, \"\", 15, 0, -1, -1)"));
    const auto plot = calls(log, "setPlotArea");
    ASSERT_EQ(plot.size(), 1u);
    // Reads the plot's left edge out of the logged call. What exceeds the usual 70 is the room
    // made for the labels, and the width must shrink by as much, so that the right edge stays at
    // 330.
    const int room = std::atoi(plot[0].c_str() + std::string("setPlotArea(").size()) - 70;
    EXPECT_GT(room, 0);
    EXPECT_EQ(plot[0].rfind("setPlotArea(" + std::to_string(70 + room) + ", 70, " + std::to_string(260 - room) +
                                ", 160,", 0),
              0u);
    const VectorLayer* v = vectors(chart);
    ASSERT_NE(v, nullptr);
    // No allowance for a symbol.
    const double dx = chart.getXCoor(5) - chart.getXCoor(0), dy = chart.getYCoor(2) - chart.getYCoor(1);
    EXPECT_DOUBLE_EQ(v->lengths()[0], std::sqrt(dx * dx + dy * dy));
    EXPECT_NE(calls(log, "addVectorLayer")[0].find("\"Train\")"), std::string::npos);
}

// ---- the kit ----

TEST(ChartKitLayers, ArrowsFreeLinesAndBoxesArePainted) {
    // Ten units over 160 pixels make 16 pixels a unit, so x = 5 is at 20 + 80 = 100, and y = 10,
    // the top of the scale, is at 20.
    XYChart chart(200, 200, 0xffffff);
    chart.setPlotArea(20, 20, 160, 160, 0xffffff, -1, Transparent, Transparent, Transparent);
    chart.xAxis()->setLinearScale(0, 10, 0, 0);
    chart.yAxis()->setLinearScale(0, 10, 0, 0);
    chart.layoutAxes();
    EXPECT_EQ(chart.getXCoor(5), 100);
    EXPECT_EQ(chart.getYCoor(10), 20);
    // An arrow of 60 pixels to the right from the centre; a green line.
    VectorLayer* v = chart.addVectorLayer({5}, {5}, {60}, {90}, 0, 0xff0000);
    v->setLineWidth(2);
    v->setArrowHead(10, 0);
    chart.addLine(30, 150, 170, 150, 0x00aa00, 3)->setZOrder(ChartLine::GridLinesZ);
    const auto image = chart.makeChart(BMP);
    EXPECT_TRUE(near(pixel(image, 120, 100), 0xff0000));
    // The arrow runs from 100 to 160 and its head takes the last 10 pixels, so 157 is inside the
    // head and 120 is on the shaft.
    EXPECT_TRUE(near(pixel(image, 157, 100), 0xff0000));  // the head
    // A pixel below the start stays unpainted, which shows that 90 degrees points right and not
    // down.
    EXPECT_FALSE(near(pixel(image, 100, 120), 0xff0000));
    EXPECT_TRUE(near(pixel(image, 100, 150), 0x00aa00));
}

// Two categories share 160 pixels, so their rows are centred at 60 and 140. With the axes swapped,
// pixel 150 across stands for about 8.1 and pixel 50 for about 1.9: the box to 10 covers both, the
// box to 5 only the second.
TEST(ChartKitLayers, SwappedBoxesRunFromTheBottomUnlessReversed) {
    for (bool reverse : {false, true}) {
        XYChart chart(200, 200, 0xffffff);
        chart.setPlotArea(20, 20, 160, 160, 0xffffff, -1, Transparent, Transparent, Transparent);
        chart.yAxis()->setLinearScale(0, 10, 0, 0);
        chart.addBoxLayer({0, 0}, {10, 5}, 0x0000ff);
        chart.xAxis()->setReverse(reverse);
        chart.swapXY(true);
        const auto image = chart.makeChart(BMP);
        // Category 0 (0 to 10) fills its whole row; category 1 half of it.
        const int first = reverse ? 60 : 140, second = reverse ? 140 : 60;
        EXPECT_TRUE(near(pixel(image, 150, first), 0x0000ff)) << reverse;
        EXPECT_FALSE(near(pixel(image, 150, second), 0x0000ff)) << reverse;
        EXPECT_TRUE(near(pixel(image, 50, second), 0x0000ff)) << reverse;
    }
}

TEST(ChartKitTime, FormatsFiltersTicksAndMarkup) {
    EXPECT_EQ(formatTimeLabel("{value|yyyy\nmmm d}", chartTime(2024, 3, 5)), "2024\nMar 5");
    EXPECT_EQ(formatTimeLabel("-{value|hh:nn a}", chartTime(2024, 3, 5, 13, 5)), "-01:05 pm");
    EXPECT_EQ(formatTimeLabel("-{value|d}", chartTime(2024, 3, 25)), "-25");
    EXPECT_EQ(formatTimeLabel("{value|ss.f}", chartTime(2024, 3, 5, 0, 0, 12) + 0.5), "12.5");
    // The hour is on a 12-hour clock, so seven minutes past midnight reads 12:07 am, not 00:07.
    EXPECT_EQ(formatTimeLabel("{value|hh:nn:ss a}", chartTime(2024, 3, 5, 0, 7, 9)), "12:07:09 am");
    const int month = encodeFilter(4, 1, 0.05), year = encodeFilter(5, 1, 0.05);
    // A month filter passes the first day of any month and a year filter only the first of
    // January, so 1 March passes one and fails the other.
    EXPECT_TRUE(timeFilterPasses(month, chartTime(2024, 3, 1)));
    EXPECT_FALSE(timeFilterPasses(month, chartTime(2024, 3, 2)));
    EXPECT_FALSE(timeFilterPasses(year, chartTime(2024, 3, 1)));
    EXPECT_TRUE(timeFilterPasses(encodeFilter(7, 0, 0), chartTime(2024, 3, 2, 5, 1, 7)));
    // Ten days on 600 pixels: a tick at each midnight.
    const auto ticks = timeTicks(chartTime(2024, 3, 1), chartTime(2024, 3, 11), 600);
    // Ten days have eleven midnights, as both ends of the range get a tick.
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks[1], chartTime(2024, 3, 2));
    // Three years: ticks at month starts.
    for (double t : timeTicks(chartTime(2022, 1, 1), chartTime(2025, 1, 1), 300))
        EXPECT_TRUE(timeFilterPasses(month, t));
    FontStyle style;
    // The font mark is taken out of the text and stored in the style, and the rest is split at the
    // line break. The name "bold" is stored as the bold font's file name, so both spellings lead
    // to the same font.
    EXPECT_EQ(splitMarkup("<*font=arialbd.ttf*>2024\nMar 5", style), (std::vector<std::string>{"2024", "Mar 5"}));
    EXPECT_EQ(style.font, "arialbd.ttf");
    FontStyle plain;
    EXPECT_EQ(splitMarkup("<*font=bold*>10:00 am", plain), std::vector<std::string>{"10:00 am"});
    EXPECT_EQ(plain.font, "arialbd.ttf");
}

}  // namespace

namespace {

// The first two objects hold the x and y of the nodes, so each node is one point with one label.
// In an arc chart both ends of each arc become points, and a shared place is drawn more than once.
TEST(NetworkChartBuilder, NodesCarryTheirLabelsInOrder) {
    Doc d(CHART_NETNODE, {{{0, 10, 10}, {0, 0, 10}, {1, 2}, {2, 3}, {1, 1}}});
    d.doc.SetLabels(3, {"N1", "N2", "N3"}, true);
    XYChart chart(400, 300);
    const auto log = build(d, chart, BuildNetworkChart);
    EXPECT_TRUE(has(log, "addScatterLayer({0, 10, 10}, {0, 0, 10}, \"\", 15, 3, -1, -1)"));
    EXPECT_EQ(calls(log, "Layer.addCustomDataLabel"),
              (std::vector<std::string>{
                  "Layer.addCustomDataLabel(0, 0, \"N1\", \"arialbd.ttf\", 8, 0xffff0002, 0)",
                  "Layer.addCustomDataLabel(0, 1, \"N2\", \"arialbd.ttf\", 8, 0xffff0002, 0)",
                  "Layer.addCustomDataLabel(0, 2, \"N3\", \"arialbd.ttf\", 8, 0xffff0002, 0)"}));
}

}  // namespace
