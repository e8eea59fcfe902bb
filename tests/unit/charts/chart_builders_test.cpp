// The chart builders, checked against the chart kit's call log (each
// configuring call with its arguments) and a few pixels of drawn charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chartkit.h"
#include "frontend/charts/chart_builders.h"
#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"

namespace {

using namespace chartkit;

// A document of the given groups, one object per group, prepared.
struct Doc {
    // Unlike a builder run in one step, preparing is left to the test here, so that it can change
    // the prepared data before it calls the builder with its own chart and log.
    CChartDirDoc doc;
    std::vector<std::string> messages;
    Doc(int type, const std::vector<std::vector<double>>& groups) {
        // The callback holds this, so a Doc must not be copied or moved: the new document would
        // still write to the old object's messages.
        doc.showMessage = [this](const std::string& m) { messages.push_back(m); };
        std::vector<double> values;
        std::vector<int> objects, starts;
        // Group and object numbers run in step, but objects count from 1 and starts from 0: {{3,
        // 1}, {2, 4}} gives the values 3 1 2 4, the objects 1 1 2 2 and, with the closing total,
        // the starts 0 1 2.
        for (size_t g = 0; g < groups.size(); ++g) {
            starts.push_back(static_cast<int>(g));
            for (double v : groups[g]) {
                values.push_back(v);
                objects.push_back(static_cast<int>(g) + 1);
            }
        }
        starts.push_back(static_cast<int>(groups.size()));
        doc.SetChartType(type);
        doc.LoadData(static_cast<int>(values.size()), values.data());
        doc.SetValueObjects(static_cast<int>(groups.size()), objects.data());
        doc.SetGroupStarts(static_cast<int>(groups.size()), starts.data());
    }
    bool prepare() { return doc.PrepareData(); }
};

// The calls of a log that start with a name.
std::vector<std::string> calls(const std::vector<std::string>& log, const std::string& name) {
    // The bracket ends the compared name, so "setLabel" would not match "setLabelStyle(". The
    // calls come back in the order they were made, which lets tests index them or look at the last
    // one.
    std::vector<std::string> out;
    for (const std::string& c : log)
        if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
    return out;
}

// True when one entry equals the call in full, arguments and spacing included.
bool has(const std::vector<std::string>& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

// The palette repeats after 32 data colours, so index 32 is index 0 again and 33 is index 1.
TEST(ChartPalette, ThirtyTwoDataColoursThatWrapAndCanBeReplaced) {
    EXPECT_EQ(BaseChart::dataColor(0), 0xff3333);
    EXPECT_EQ(BaseChart::dataColor(15), 0x990099);
    EXPECT_NE(BaseChart::dataColor(16), BaseChart::dataColor(0));
    EXPECT_EQ(BaseChart::dataColor(32), 0xff3333);
    EXPECT_EQ(BaseChart::dataColor(33), 0x33ff33);
    XYChart chart(100, 100);
    // Data colours begin at entry 8 of the chart's palette, so the two new colours replace data
    // colours 0 and 1. Number 2 keeps its default, and 34 wraps to it as 34 - 32 = 2.
    chart.setColors(8, {0x2585c4, 0xc4253b});
    EXPECT_EQ(chart.chartDataColor(0), 0x2585c4);
    EXPECT_EQ(chart.chartDataColor(1), 0xc4253b);
    EXPECT_EQ(chart.chartDataColor(2), 0x6666ff);
    EXPECT_EQ(chart.chartDataColor(34), 0x6666ff);
    // The replacement belongs to one chart; a second chart still starts with the default colours.
    XYChart plain(100, 100);
    EXPECT_EQ(plain.chartDataColor(0), 0xff3333);
}

// A window size with the pie radius and centre expected for it.
struct PieCase {
    int w, h, radius, cx, cy;
};

// The centre is at half the width in all three windows. Down the window it lies below the middle
// in the low ones (110 of 200, 47 of 60) and above it in the tall one (425 of 900).
TEST(PieChartBuilder, RadiusAndCentreFollowTheWindow) {
    for (const PieCase& c : {PieCase{300, 200, 57, 150, 110}, PieCase{90, 60, 20, 45, 47},
                             PieCase{600, 900, 200, 300, 425}}) {
        Doc d(CHART_PIE, {{3, 1, 2}});
        ASSERT_TRUE(d.prepare());
        PieChart chart(c.w, c.h);
        std::vector<std::string> log;
        chart.setCallLog(&log);
        BuildPieChart(d.doc, LookFor(true), chart, c.w, c.h);
        EXPECT_EQ(calls(log, "setPieSize"),
                  std::vector<std::string>{"setPieSize(" + std::to_string(c.cx) + ", " + std::to_string(c.cy) +
                                           ", " + std::to_string(c.radius) + ")"})
            << c.w << " x " << c.h;
    }
}

TEST(PieChartBuilder, SectorsCaptionAndLook) {
    // The zero in the middle is there to be dropped: setData must lose the value and its label
    // together, so that 2 stays with "C" and does not slip to "B".
    Doc d(CHART_PIE, {{3, 0, 2}});
    d.doc.SetLabels(3, {"A", "B", "C"}, true);
    d.doc.SetLegends(1, {"Made"});
    d.doc.SetChartTitle("Share");
    d.doc.SetThreeD(false);
    ASSERT_TRUE(d.prepare());
    PieChart chart(300, 200);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildPieChart(d.doc, LookFor(false), chart, 300, 200);
    EXPECT_EQ(calls(log, "setData"), std::vector<std::string>{"setData({3, 2}, {\"A\", \"C\"})"});
    EXPECT_TRUE(has(log, "setLabelStyle(\"arial.ttf\", 8, 0xffff0002)"));
    EXPECT_TRUE(has(log, "setSectorStyle(0, -1, 1)"));
    EXPECT_TRUE(has(log, "addTitle(\"Share\", \"arialbi.ttf\", 15, 0xffff0002, 0xff000000, 0xff000000)"));
    // The caption is measured off the chart, then centred at 18h/20.
    const auto texts = calls(log, "addText");
    // Both entries are indexed below. The x of the second depends on the measured width of the
    // text, so the comparison starts at the y, 18 * 200 / 20 = 180.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "addText(-100, -100, \"Made\", \"arialbi.ttf\", 15, 0xffff0002, 7, 0)");
    EXPECT_NE(texts[1].find(", 180, \"Made\", \"arialbi.ttf\", 15, 0xffff0002, 7, 0)"), std::string::npos);
    // The background comes last.
    EXPECT_EQ(log.back(), "setBackground(0xfd000000, 0xff000000, 0)");
    EXPECT_TRUE(d.messages.empty());

    // The same document is prepared again after the change and built into a fresh chart with its
    // own log, so no call of the flat run can satisfy the check.
    d.doc.SetThreeD(true);
    ASSERT_TRUE(d.prepare());
    PieChart raised(300, 200);
    std::vector<std::string> log3;
    raised.setCallLog(&log3);
    BuildPieChart(d.doc, LookFor(true), raised, 300, 200);
    EXPECT_TRUE(has(log3, "setSectorStyle(6, 0xffffff, 1)"));
}

// Preparing accepts two groups; it is the pie builder that refuses them, before its first call on
// the chart.
TEST(PieChartBuilder, TwoGroupsGiveAnEmptyChartAndTheShapeMessage) {
    Doc d(CHART_PIE, {{3, 1}, {2, 4}});
    ASSERT_TRUE(d.prepare());
    PieChart chart(300, 200);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildPieChart(d.doc, LookFor(true), chart, 300, 200);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], "Data objects are not consistent with chart type.");
}

// A pixel of a drawn BMP (24-bit rows bottom-up) as 0xRRGGBB.
int pixel(const std::vector<unsigned char>& bmp, int x, int y) {
    // Width and height are read from the low two bytes of their little-endian header fields,
    // enough for images below 65536 pixels. The caller must pass a point inside the image, as
    // nothing is checked here.
    const int w = bmp[18] | bmp[19] << 8, h = bmp[22] | bmp[23] << 8;
    // BMP rows are padded to a multiple of four bytes: 299 pixels take 897 bytes and are stored in
    // 900.
    const int stride = (w * 3 + 3) / 4 * 4;
    // The pixels follow 54 bytes of headers. The last row is stored first, so h - 1 - y lets
    // callers count y from the top.
    const size_t at = 54 + static_cast<size_t>(h - 1 - y) * stride + x * 3;
    // The bytes are stored blue, green, red.
    return bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
}

// One channel has to lead both others by more than 80, which leaves room for shading and excludes
// greys and white. For 0xff3333 that is 255 against 51 + 80 = 131.
bool reddish(int c) { return (c >> 16 & 255) > (c >> 8 & 255) + 80 && (c >> 16 & 255) > (c & 255) + 80; }
bool greenish(int c) { return (c >> 8 & 255) > (c >> 16 & 255) + 80 && (c >> 8 & 255) > (c & 255) + 80; }

TEST(BarChartBuilder, SideBySideBarsTouchWithinACategory) {
    // Three groups of four values give three data sets over four categories. The middle legend is
    // empty on purpose: the set must still be added, with an empty name.
    Doc d(CHART_BAR, {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 2, 2, 2}});
    d.doc.SetLegends(3, {"P", "", "R"});
    d.doc.SetChartTitle("Output");
    ASSERT_TRUE(d.prepare());
    XYChart chart(600, 400);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildBarChart(d.doc, LookFor(true), chart, 600, 400);
    // The margins of 70 on all sides leave 600 - 140 = 460 by 400 - 140 = 260.
    EXPECT_TRUE(has(log, "setPlotArea(70, 70, 460, 260, 0xfd000000, -1, 0xffffff, 0xffffff, 0xff000000)"));
    EXPECT_TRUE(has(log, "addBarLayer2(7, 3)"));
    EXPECT_TRUE(has(log, "BarLayer.setBorderColor(0xff000000, 0x2000704)"));
    EXPECT_TRUE(has(log, "Layer.setDataCombineMethod(3)"));
    EXPECT_TRUE(has(log, "BarLayer.setBarGap(0.2, -1.7e-100)"));
    EXPECT_EQ(calls(log, "addDataSet"),
              (std::vector<std::string>{"addDataSet({1, 2, 3, 4}, -1, \"P\")", "addDataSet({4, 3, 2, 1}, -1, \"\")",
                                        "addDataSet({2, 2, 2, 2}, -1, \"R\")"}));
    EXPECT_TRUE(has(log, "Axis.setTickOffset(0.5)"));
    EXPECT_TRUE(has(log, "addLegend(50, 28, false, \"arialbd.ttf\", 10)"));
    // Without label text the kit's numbers under the bars are hidden.
    EXPECT_TRUE(has(log, "Axis.setLabelStyle(\"arial.ttf\", 8, 0xff000000, 45)"));
    EXPECT_TRUE(has(log, "Axis.setLabelFormat(\"{value|g7}\")"));
    EXPECT_TRUE(calls(log, "swapXY").empty());
    // With no labels in the document the builder sets none, and without a stacking direction the
    // axes are not swapped.
    EXPECT_TRUE(calls(log, "Axis.setLabels").empty());
    // Three data sets in the first three data colours.
    ASSERT_EQ(chart.layers().size(), 1u);
    // The cast is unchecked and relies on the one layer being the bar layer logged above. The sets
    // were added with colour -1, and reading them back shows that the palette filled it in by
    // position: the third set has data colour 2, so the unnamed one used up its turn.
    const auto& sets = static_cast<const BarLayer&>(*chart.layers()[0]).dataSets();
    EXPECT_EQ(sets[0]->color, 0xff3333);
    EXPECT_EQ(sets[2]->color, 0x6666ff);
}

TEST(BarChartBuilder, StackedBarsOnTheirSideMakeRoomForTheLabels) {
    Doc d(CHART_STBAR, {{1, 2}, {3, 4}});
    // One label per value here, with the two names repeated for the second group.
    d.doc.SetLabels(4, {"Alpha", "Beta", "Alpha", "Beta"}, true);
    d.doc.SetXAxisTitle("Across");
    d.doc.SetYAxisTitle("Up");
    // Direction 1 lays the bars on their side, done by a swapXY that must be the last call on the
    // chart.
    d.doc.SetStackedBarDir(1);
    d.doc.SetThreeD(false);
    ASSERT_TRUE(d.prepare());
    XYChart chart(600, 400);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildBarChart(d.doc, LookFor(false), chart, 600, 400);
    EXPECT_TRUE(has(log, "addBarLayer2(1, 0)"));
    // Neither call is made for this flat stacked chart, while the raised side-by-side chart above
    // has both.
    EXPECT_TRUE(calls(log, "BarLayer.setBorderColor").empty());
    EXPECT_TRUE(calls(log, "BarLayer.setBarGap").empty());
    EXPECT_EQ(log.back(), "swapXY(true)");
    // The x title goes to the kit's y axis and the other way round.
    const auto titles = calls(log, "Axis.setTitle");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Axis.setTitle(\"Across\", \"arialbd.ttf\", 10, 0xffff0002)");
}

// Checks the whole way from document to picture through DrawChartDocument, since a call log cannot
// show where the bars end up.
TEST(BarChartBuilder, BarsArePaintedInTheirColours) {
    Doc d(CHART_BAR, {{4, 4}, {2, 2}});
    d.doc.SetThreeD(false);
    ChartImage image;
    ASSERT_TRUE(DrawChartDocument(d.doc, 300, 300, BMP, image));
    // Plot 70..230 across, 70..230 down; category 0 spans 70..150 with two
    // bars of 32 pixels each from x = 78.
    EXPECT_TRUE(reddish(pixel(image.image, 94, 200)));
    // The bars cover 78 to 110 and 110 to 142, so x = 94 and x = 126 are their middles. The height
    // y = 200 is low enough to hit both.
    EXPECT_TRUE(greenish(pixel(image.image, 126, 200)));
    EXPECT_FALSE(greenish(pixel(image.image, 126, 100)));  // above the lower bar
    // Two groups of two values give one tip per bar.
    EXPECT_EQ(image.tips.size(), 4u);
}

TEST(BarChartBuilder, HorizontalStacksLieOnTheirSide) {
    Doc d(CHART_STBAR, {{4, 4}, {2, 2}});
    d.doc.SetThreeD(false);
    d.doc.SetStackedBarDir(1);
    ChartImage image;
    ASSERT_TRUE(DrawChartDocument(d.doc, 300, 300, BMP, image));
    // Plot 70..230 both ways; the categories are rows, the bars start at the
    // left edge: red first, green stacked right of it.
    EXPECT_TRUE(reddish(pixel(image.image, 75, 110)));
    // The rows cover 70 to 150 and 150 to 230, so 110 and 190 are their middles and 150 falls into
    // the gap. At x = 75, five pixels from the left edge, the first set of each stack must show.
    EXPECT_TRUE(reddish(pixel(image.image, 75, 190)));
    EXPECT_FALSE(reddish(pixel(image.image, 75, 150)));  // between the rows
    ASSERT_EQ(image.tips.size(), 4u);
    for (const auto& tip : image.tips) {
        // One pixel of slack on both sides of the plot, for outlines and rounding.
        EXPECT_GE(tip.x1, 69);
        EXPECT_LE(tip.x2, 231);
    }
}

// The exact margin depends on the width of the text in the font, so the test reads it from the log
// and checks how the other numbers follow from it. A left margin of 100, for instance, would need
// a width of 600 and a height of 360.
TEST(LineChartBuilder, WideLabelsWidenBothMargins) {
    Doc d(CHART_LINE, {{1, 2, 3}});
    d.doc.SetLabels(3, {std::string(40, 'W'), "b", "c"}, true);
    ASSERT_TRUE(d.prepare());
    XYChart chart(800, 600);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildLineChart(d.doc, LookFor(true), chart, 800, 600);
    const auto areas = calls(log, "setPlotArea");
    ASSERT_EQ(areas.size(), 1u);
    int left = 0, top = 0, width = 0, height = 0;
    // Only the first four arguments are read; a result of 4 means that all of them were found.
    ASSERT_EQ(std::sscanf(areas[0].c_str(), "setPlotArea(%d, %d, %d, %d", &left, &top, &width, &height), 4);
    EXPECT_GT(left, 70);
    EXPECT_EQ(width, 800 - 2 * left);
    EXPECT_EQ(height, 600 - left - 140);
    EXPECT_TRUE(has(log, "addLineLayer2(0, 0)"));
    EXPECT_TRUE(has(log, "DataSet.setDataSymbol(15, 10, -1, -1, 1)"));
    EXPECT_TRUE(has(log, "Axis.setLabels({\"" + std::string(40, 'W') + "\", \"b\", \"c\"})"));
    EXPECT_TRUE(has(log, "Axis.setLabelStyle(\"arial.ttf\", 8, 0xffff0002, 45)"));
}

// A window smaller than its two margins of 70: 100 - 140 would be -40, and the plot must come out
// as 0 by 0 instead.
TEST(LineChartBuilder, NarrowLabelsKeepTheMarginsAndFlatLookUsesCircles) {
    Doc d(CHART_LINE, {{1, 2}, {3, 4}});
    d.doc.SetThreeD(false);
    ASSERT_TRUE(d.prepare());
    XYChart chart(100, 100);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildLineChart(d.doc, LookFor(false), chart, 100, 100);
    EXPECT_TRUE(has(log, "setPlotArea(70, 70, 0, 0, 0xfd000001, -1, 0xb4b4b4, 0xb4b4b4, 0xff000000)"));
    // One symbol call for each of the two data sets, with shape 7 where the raised look uses 15.
    EXPECT_EQ(calls(log, "DataSet.setDataSymbol").size(), 2u);
    EXPECT_TRUE(has(log, "DataSet.setDataSymbol(7, 10, -1, -1, 1)"));
}

TEST(HistogramChartBuilder, CountsCumulativeLineAndScale) {
    // Each entry is the running sum as a percentage of the total: with a total of 10 the sums 1,
    // 3, 6 and 10 give 10, 30, 60 and 100.
    EXPECT_EQ(CumulativePercentages({1, 2, 3, 4}, 4), (std::vector<double>{10, 30, 60, 100}));
    // All counts 0: the line stays at 0 percent instead of dividing by 0.
    EXPECT_EQ(CumulativePercentages({0, 0, 0}, 3), (std::vector<double>{0, 0, 0}));
    Doc d(CHART_HISTO, {{1, 2, 2, 3, 3, 3, 4, 4, 4, 4}});
    d.doc.SetLegends(1, {"Made"});
    d.doc.SetBins(4);
    ASSERT_TRUE(d.prepare());
    // Bins, counts and labels are written over the prepared data, so the expected calls depend on
    // the builder alone and not on how the values were sorted into bins. This has to come after
    // prepare.
    ChartData& data = d.doc.preparedData();
    data.m_bins = 4;
    data.m_binCounts = {1, 2, 3, 4};
    data.m_labels = {"1", "2", "3", "4"};
    XYChart chart(600, 400);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildHistogramChart(d.doc, LookFor(true), chart, 600, 400);
    EXPECT_TRUE(has(log, "addDataSet({10, 30, 60, 100}, 0x2a55ff, \"Cumulative Percent\")"));
    EXPECT_TRUE(has(log, "addDataSet({1, 2, 3, 4}, -1, \"Made\")"));
    // The second y axis runs from 0 to 100 in steps of 10 and carries the percentages, while the
    // counts stay on the first. The factor in syncAxis ties the two together: 100 * 0.048 = 4.8, a
    // fifth above the largest count of 4.
    EXPECT_TRUE(has(log, "Axis.setLinearScale(0, 100, 10)"));
    EXPECT_TRUE(has(log, "Axis.syncAxis(0.048, 0)"));  // 100% at 4.8 counts
    EXPECT_TRUE(has(log, "Layer.setUseYAxis2(true)"));
    EXPECT_TRUE(has(log, "BarLayer.setAggregateLabelStyle(\"arialbd.ttf\", 8, 0, 0)"));
    EXPECT_TRUE(has(log, "BarLayer.setBarGap(-1.7e-100, 1.7e+308)"));
    EXPECT_TRUE(has(log, "Axis.setLabels({\"1\", \"2\", \"3\", \"4\"})"));
    EXPECT_TRUE(has(log, "Axis.setTitle(\"Frequency\", \"arial.ttf\", 8, 0xffff0002)"));
    EXPECT_TRUE(has(log, "Axis.setTitle(\"Bin Ranges\", \"arialbd.ttf\", 10, 0xffff0002)"));
    EXPECT_TRUE(has(log, "LegendBox.setReverse(true)"));
    // The last format of the y axis is the general one.
    const auto formats = calls(log, "Axis.setLabelFormat");
    // The format is set more than once, so the test looks at the last call; back() on an empty
    // list would be undefined.
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats.back(), "Axis.setLabelFormat(\"{value|g7}\")");

    // A given axis title replaces both default titles.
    d.doc.SetXAxisTitle("Value");
    // Preparing again takes in the new title, and the zero counts are written in afterwards so
    // that the builder is what sees them.
    ASSERT_TRUE(d.prepare());
    d.doc.preparedData().m_binCounts = {0, 0, 0, 0};
    d.doc.preparedData().m_bins = 4;
    XYChart titled(600, 400);
    std::vector<std::string> log2;
    titled.setCallLog(&log2);
    BuildHistogramChart(d.doc, LookFor(true), titled, 600, 400);
    // The whole list is compared, so this also fails if "Frequency" or "Bin Ranges" is still set.
    EXPECT_EQ(calls(log2, "Axis.setTitle"),
              std::vector<std::string>{"Axis.setTitle(\"Value\", \"arialbd.ttf\", 10, 0xffff0002)"});
    // The total is 0 here, which takes the builder through the same case as the direct call with
    // zero counts above.
    EXPECT_TRUE(has(log2, "addDataSet({0, 0, 0, 0}, 0x2a55ff, \"Cumulative Percent\")"));
    // The zero-count chart still draws.
    EXPECT_GT(titled.makeChart(PNG).size(), 100u);
}

TEST(HistogramChartBuilder, TwoGroupsAddNothing) {
    Doc d(CHART_HISTO, {{1, 2, 3, 4}});
    d.doc.SetBins(2);
    ASSERT_TRUE(d.prepare());
    // The data has one group and prepares normally; the count is raised afterwards so that the
    // builder's own check is reached. It must refuse before it touches the chart.
    d.doc.preparedData().m_groupCount = 2;
    XYChart chart(600, 400);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildHistogramChart(d.doc, LookFor(true), chart, 600, 400);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(d.messages, std::vector<std::string>{"Data objects are not consistent with chart type."});
}

TEST(ScatterChartBuilder, InterleavedPairsAndOddCounts) {
    Doc d(CHART_SCATTER, {{1, 2, 3, 4}});
    ASSERT_TRUE(d.prepare());
    XYChart chart(400, 300);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildScatterChart(d.doc, LookFor(true), chart, 400, 300);
    // One object is split into pairs, x from the even positions and y from the odd ones: the
    // points are (1, 2) and (3, 4).
    EXPECT_EQ(calls(log, "addScatterLayer"),
              std::vector<std::string>{"addScatterLayer({1, 3}, {2, 4}, \"\", 15, 10, -1, -1)"});
    EXPECT_TRUE(has(log, "setPlotArea(70, 70, 260, 160, 0xfd000000, -1, 0xffffff, 0xffffff, 0xffffff)"));
    EXPECT_TRUE(d.messages.empty());

    // With five values the last x has no y, so the layer is left out and the message is shown.
    Doc odd(CHART_SCATTER, {{1, 2, 3, 4, 5}});
    ASSERT_TRUE(odd.prepare());
    XYChart chart2(400, 300);
    std::vector<std::string> log2;
    chart2.setCallLog(&log2);
    BuildScatterChart(odd.doc, LookFor(true), chart2, 400, 300);
    EXPECT_TRUE(calls(log2, "addScatterLayer").empty());
    EXPECT_EQ(odd.messages, std::vector<std::string>{"Data objects are not consistent with chart type."});
}

// One group of the given objects.
void oneGroup(CChartDirDoc& doc, int type, const std::vector<std::vector<double>>& objects) {
    // Loads several objects into a single group, which Doc cannot express because it makes a group
    // of each list. Owners count from 1 as in Doc, and the starts are 0 and the number of objects.
    // It replaces what an empty Doc has loaded and must run before prepare.
    std::vector<double> values;
    std::vector<int> owner;
    for (size_t k = 0; k < objects.size(); ++k)
        for (double v : objects[k]) {
            values.push_back(v);
            owner.push_back(static_cast<int>(k) + 1);
        }
    const int starts[2] = {0, static_cast<int>(objects.size())};
    doc.SetChartType(type);
    doc.LoadData(static_cast<int>(values.size()), values.data());
    doc.SetValueObjects(static_cast<int>(objects.size()), owner.data());
    doc.SetGroupStarts(1, starts);
}

TEST(ScatterChartBuilder, TwoObjectsOfDifferentLengthsFail) {
    Doc d(CHART_SCATTER, {});
    // Three x values against four y values cannot be paired.
    oneGroup(d.doc, CHART_SCATTER, {{1, 2, 3}, {4, 5, 6, 7}});
    ASSERT_TRUE(d.prepare());
    XYChart chart(400, 300);
    BuildScatterChart(d.doc, LookFor(true), chart, 400, 300);
    EXPECT_TRUE(chart.layers().empty());
    EXPECT_EQ(d.messages.size(), 1u);
}

TEST(BubbleChartBuilder, SizesScaleToTheWindow) {
    Doc d(CHART_BUBBLE, {});
    oneGroup(d.doc, CHART_BUBBLE, {{0, 1}, {0, 1}, {2, 4}});
    ASSERT_TRUE(d.prepare());
    const double factor = BubbleSizeScale(d.doc.data(), 400, 300);
    // The area of 400 * 300 over 20 is 6000, and 4 is the largest size. The tolerance is tight
    // enough to tell the rounded 6.2832 from an exact 2 * pi, so the constant in the builder must
    // keep these digits.
    EXPECT_NEAR(factor, std::sqrt(6000 / (4 * 6.2832)), 1e-9);
    EXPECT_NEAR(factor, 15.45, 0.01);
    XYChart chart(400, 300);
    std::vector<std::string> log;
    chart.setCallLog(&log);
    BuildBubbleChart(d.doc, LookFor(true), chart, 400, 300);
    EXPECT_TRUE(has(log, "addExtraField({\"2\", \"4\"})"));
    const auto scales = calls(log, "ScatterLayer.setSymbolScale");
    ASSERT_EQ(scales.size(), 1u);
    double a = 0, b = 0;
    ASSERT_EQ(std::sscanf(scales[0].c_str(), "ScatterLayer.setSymbolScale({%lf, %lf}", &a, &b), 2);
    // The sizes times the factor are 30.9 and 61.8; the casts cut off the fraction.
    EXPECT_EQ(static_cast<int>(a), 30);
    EXPECT_EQ(static_cast<int>(b), 61);
    // The tool tips show the sizes as given.
    chart.makeChart(PNG);
    ASSERT_EQ(chart.hotSpots().size(), 2u);
    // The extra field holds the size as text before scaling, so the second tip says 4 and not
    // 61.8.
    EXPECT_EQ(fillFields("{field0}", chart.hotSpots()[1]), "4");
}

TEST(BubbleChartBuilder, SizesOfZeroOrBelowUseTheFactorOne) {
    // The sizes are top - 2 and top, so the largest is 0 in the first round and -1 in the second.
    // Dividing by it or taking the root would give no usable number, hence the fixed factor.
    for (double top : {0.0, -1.0}) {
        Doc d(CHART_BUBBLE, {{0, 0, top - 2, 1, 1, top}});
        ASSERT_TRUE(d.prepare());
        EXPECT_EQ(BubbleSizeScale(d.doc.data(), 400, 300), 1.0) << top;
    }
    // The same sizes 2 and 4, now as the third value of each triple in one object, must give the
    // same factor as the three separate objects above.
    Doc interleaved(CHART_BUBBLE, {{0, 0, 2, 1, 1, 4}});
    ASSERT_TRUE(interleaved.prepare());
    EXPECT_NEAR(BubbleSizeScale(interleaved.doc.data(), 400, 300), 15.45, 0.01);
    // Four values are no whole triples, so no layer is added and one message is shown.
    Doc bad(CHART_BUBBLE, {{0, 0, 2, 1}});
    ASSERT_TRUE(bad.prepare());
    XYChart chart(400, 300);
    BuildBubbleChart(bad.doc, LookFor(true), chart, 400, 300);
    EXPECT_TRUE(chart.layers().empty());
    EXPECT_EQ(bad.messages.size(), 1u);
}

}  // namespace
