// The curve, surface, radar and contour builders against the chart kit's
// call log, the category labels of multi-series charts, and bubbles at the
// plot's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chartkit.h"
#include "frontend/charts/chart_builders.h"
#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"

namespace {

using namespace chartkit;

// A document of groups of objects (each group a list of objects).
struct Chart {
    // The constructor flattens nested lists into the arrays the document takes: the values in
    // order, the 1-based number of the object owning each value, and the 0-based index of each
    // group's first object. Groups {{1, 2, 3}, {4, 5, 6}} and {{0, 1, 2, 3, 4, 5}} give owners 1 1
    // 1 2 2 2 3 3 3 3 3 3 and starts 0 2 3.
    CChartDirDoc doc;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    Chart(int type, const std::vector<std::vector<std::vector<double>>>& groups) {
        // The callback holds this, so a Chart must stay where it was built: a copy's document
        // would still push its messages into the first one's list.
        doc.showMessage = [this](const std::string& m) { messages.push_back(m); };
        std::vector<double> values;
        std::vector<int> owner, starts;
        int object = 0;
        for (const auto& group : groups) {
            starts.push_back(object);
            for (const auto& values_of : group) {
                ++object;
                for (double v : values_of) {
                    values.push_back(v);
                    owner.push_back(object);
                }
            }
        }
        // The starts close with the total number of objects, one entry more than there are groups,
        // so that the last group has an end too.
        starts.push_back(object);
        doc.SetChartType(type);
        doc.LoadData(static_cast<int>(values.size()), values.data());
        doc.SetValueObjects(object, owner.data());
        doc.SetGroupStarts(static_cast<int>(groups.size()), starts.data());
    }
    // Prepares the document and runs the builder in one go, so labels, legends and the look have
    // to be set on doc beforehand. The chart may be any type that converts to BaseChart&, which is
    // what the builders accept.
    template <class C>
    void build(void (*builder)(CChartDirDoc&, const ChartLook&, BaseChart&, int, int), C& chart, int w, int h,
               int dpi = 96) {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with an
        // unbuilt chart and an empty log.
        ASSERT_TRUE(doc.PrepareData());
        chart.setCallLog(&log);
        // The look follows the flag in the prepared data, so doc.SetThreeD(false) before build is
        // enough to get the flat one.
        ChartLook look = LookFor(doc.data().m_threeD);
        look.m_dpiX = dpi;
        builder(doc, look, chart, w, h);
    }
    std::vector<std::string> calls(const std::string& name) const {
        // The opening bracket belongs to the compared prefix, so "setData" does not pick up a
        // longer name such as "setDataSymbol". Calls on a part of the chart need their full name,
        // as in "Axis.setLabels".
        std::vector<std::string> out;
        for (const std::string& c : log)
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    // Compares whole entries, arguments included; neither the position nor the number of matches
    // counts.
    bool has(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }
};

using Strings = std::vector<std::string>;

// ---- radar ----

TEST(RadarChartBuilder, PlotCentreAndRadiusFollowTheWindow) {
    // In both windows the expected centre is w / 2 across and h / 2 + 15 down (100 / 2 + 15 = 65,
    // 60 / 2 + 15 = 45), and the legend stands at 9w / 10 and h / 10.
    struct Case {
        int w, h;
        const char* plot;
        const char* legend;
    };
    for (const Case& c : {Case{200, 100, "setPlotArea(100, 65, 26, 0xffffff, 0xff000000, 1)",
                               "addLegend(180, 10, true, \"arialbd.ttf\", 10)"},
                          Case{60, 60, "setPlotArea(30, 45, 15, 0xffffff, 0xff000000, 1)",
                               "addLegend(54, 6, true, \"arialbd.ttf\", 10)"}}) {
        Chart d(CHART_RADAR, {{{1, 2, 3}}});
        PolarChart chart(c.w, c.h, 0xffffff, 0xffffff, 3);
        d.build(BuildRadarChart, chart, c.w, c.h);
        EXPECT_EQ(d.calls("setPlotArea"), Strings{c.plot}) << c.w << " x " << c.h;
        EXPECT_EQ(d.calls("addLegend"), Strings{c.legend});
    }
}

// A group becomes two layers: the area carries the series name and the palette colour with 0x80 in
// its top byte, the line on top of the same values has the plain colour and an empty name, so the
// name is given once. The two kinds of call are filtered separately, so their order relative to
// each other is not checked.
TEST(RadarChartBuilder, EachGroupIsAHalfTransparentAreaWithAThickOutline) {
    Chart d(CHART_RADAR, {{{1, 2, 3, 4, 5}}, {{5, 4, 3, 2, 1}}});
    d.doc.SetLegends(2, {"Made", "Sold"});
    d.doc.SetLabels(5, {"A", "B", "C", "D", "E"}, true);
    PolarChart chart(400, 300, 0xffffff, 0xffffff, 3);
    d.build(BuildRadarChart, chart, 400, 300);
    EXPECT_EQ(d.calls("Axis.setLabels"), Strings{"Axis.setLabels({\"A\", \"B\", \"C\", \"D\", \"E\"})"});
    EXPECT_EQ(d.calls("addAreaLayer"),
              (Strings{"addAreaLayer({1, 2, 3, 4, 5}, 0x80ff3333, \"Made\")",
                       "addAreaLayer({5, 4, 3, 2, 1}, 0x8033ff33, \"Sold\")"}));
    EXPECT_EQ(d.calls("addLineLayer"),
              (Strings{"addLineLayer({1, 2, 3, 4, 5}, 0xff3333, \"\")", "addLineLayer({5, 4, 3, 2, 1}, 0x33ff33, \"\")"}));
    EXPECT_EQ(d.calls("PolarLayer.setLineWidth"), (Strings{"PolarLayer.setLineWidth(3)", "PolarLayer.setLineWidth(3)"}));
    EXPECT_TRUE(d.messages.empty());
    // Tool tips name the series and the spoke.
    chart.makeChart(PNG);
    // Hot spots are read after makeChart. Index 1 is the second spoke of the first series, hence
    // label B and value 2.
    ASSERT_FALSE(chart.hotSpots().empty());
    EXPECT_EQ(fillFields("{dataSetName}({label}) = {value|g8}", chart.hotSpots()[1]), "Made(B) = 2");
}

// Five values against six: the spokes could not be shared. The empty log shows that the lengths
// are compared before the first call on the chart, so not even a plot area is set.
TEST(RadarChartBuilder, GroupsOfDifferentLengthsAddNothing) {
    Chart d(CHART_RADAR, {{{1, 2, 3, 4, 5}}, {{1, 2, 3, 4, 5, 6}}});
    PolarChart chart(400, 300, 0xffffff, 0xffffff, 3);
    d.build(BuildRadarChart, chart, 400, 300);
    EXPECT_EQ(d.messages, Strings{"Data objects are not consistent with chart type."});
    EXPECT_TRUE(d.log.empty());
}

TEST(RadarChartBuilder, FewerLabelsThanSpokesAreFilledWithBlanks) {
    Chart d(CHART_RADAR, {{{1, 2, 3, 4, 5}}});
    d.doc.SetLabels(3, {"A", "B", "C"}, true);
    PolarChart chart(400, 300, 0xffffff, 0xffffff, 3);
    d.build(BuildRadarChart, chart, 400, 300);
    // The two spokes without a label get a single space, not an empty string, which brings the
    // list to the five values.
    EXPECT_EQ(d.calls("Axis.setLabels"), Strings{"Axis.setLabels({\"A\", \"B\", \"C\", \" \", \" \"})"});
}

// ---- surface ----

TEST(SurfaceChartBuilder, OneObjectOfTriplesGivesItsPoints) {
    // A single object is read as x, y, z triples: the points are (1, 2, 3), (4, 5, 6) and (7, 8,
    // 9), so setData gets every third value for x, starting at 1.
    Chart d(CHART_SURFACE, {{{1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    SurfaceChart chart(800, 600);
    d.build(BuildSurfaceChart, chart, 800, 600);
    EXPECT_EQ(d.calls("setData"), Strings{"setData({1, 4, 7}, {2, 5, 8}, {3, 6, 9})"});
    EXPECT_TRUE(d.messages.empty());
    // The region is centred in the window, and its first two sizes are half the window less 70:
    // 400 - 70 = 330 and 300 - 70 = 230.
    EXPECT_EQ(d.calls("setPlotRegion"), Strings{"setPlotRegion(400, 300, 330, 230, 230)"});
    EXPECT_TRUE(d.has("setInterpolation(80, 80, true)"));
    EXPECT_TRUE(d.has("setPerspective(12)"));
    EXPECT_TRUE(d.has("setSurfaceAxisGrid(0xc0000000, 0xc0000000, 0xfe000000, 0xfe000000)"));
    EXPECT_TRUE(d.has("ColorAxis.setColorGradient(true, {}, -1, -1)"));
    EXPECT_TRUE(d.calls("setLighting").empty());
    // Ten values leave one over after three triples, so no data is set and one message appears.
    Chart bad(CHART_SURFACE, {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}});
    SurfaceChart other(800, 600);
    bad.build(BuildSurfaceChart, other, 800, 600);
    EXPECT_EQ(bad.messages, Strings{"Data objects are not consistent with chart type."});
    EXPECT_TRUE(bad.calls("setData").empty());
}

TEST(SurfaceChartBuilder, ColourScaleStandsLeftOfTheSurface) {
    // The result may be negative, as in the second call, which puts the scale beyond the left edge
    // of a small chart.
    EXPECT_EQ(SurfaceColorAxisX(700, 560), 117);  // 350 - 5 * 560 / 12
    EXPECT_EQ(SurfaceColorAxisX(400, 260), -22);  // 200 - 5 * 533 / 12
    // Three objects of equal length are taken as x, y and z as they are, without splitting into
    // triples.
    Chart d(CHART_SURFACE, {{{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 2, 3, 4}}});
    SurfaceChart chart(700, 500);
    d.build(BuildSurfaceChart, chart, 700, 500);
    // The x of 117 is the helper's result for a width of 560, which is 700 less 70 on both sides;
    // 250 is half the height.
    EXPECT_EQ(d.calls("setColorAxis"), Strings{"setColorAxis(117, 250, 5, 180, 4)"});
    EXPECT_EQ(d.calls("setData"), Strings{"setData({0, 1, 0, 1}, {0, 0, 1, 1}, {1, 2, 3, 4})"});
}

TEST(SurfaceChartBuilder, FlatLookHasWhiteWallsNoLightAndSteps) {
    Chart d(CHART_SURFACE, {{{0, 0, 1, 1, 0, 2, 0, 1, 3}}});
    d.doc.SetThreeD(false);
    d.doc.SetLegends(1, {"Cost"});
    SurfaceChart chart(800, 600);
    d.build(BuildSurfaceChart, chart, 800, 600);
    EXPECT_TRUE(d.has("setWallColor(0xffffff, -1, -1, 0xffffff)"));
    EXPECT_TRUE(d.has("setLighting(1, 0, 0, 0)"));
    EXPECT_TRUE(d.has("ColorAxis.setColorGradient(false, {}, -1, -1)"));
    EXPECT_TRUE(d.has("ColorAxis.setAxisBorder(-1, 0)"));
    EXPECT_TRUE(d.has("ColorAxis.setTitle(\"Cost\", \"arialbd.ttf\", 10, 0xffff0002)"));
    // One object without labels: the legend is also a caption at the lower right.
    const auto texts = d.calls("addText");
    // The second entry is indexed next, so the count has to be asserted. Its x is left out of the
    // comparison; the y of 510 is 17/20 of the height of 600.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find(", 510, \"Cost\", \"arialbi.ttf\", 15, 0xffff0002, 7, 0)"), std::string::npos) << texts[1];
    // Two groups are refused even though each holds one complete triple.
    Chart two(CHART_SURFACE, {{{1, 2, 3}}, {{1, 2, 3}}});
    SurfaceChart other(800, 600);
    two.build(BuildSurfaceChart, other, 800, 600);
    EXPECT_EQ(two.messages.size(), 1u);
}

// ---- contour ----

TEST(ContourChartBuilder, ColourScaleTakesThreeQuartersOfAnInch) {
    // At 96 dpi the plot is 800 - 140 - 72 = 588 wide and the scale starts at 70 + 588 + 24 = 682;
    // at 120 dpi the plot is 570 wide and the scale starts at 670. A width fixed in pixels would
    // pass for one resolution and fail for the other.
    for (int dpi : {96, 120}) {
        Chart d(CHART_CONTOUR, {{{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 2, 3, 4}}});
        XYChart chart(800, 600);
        d.build(BuildContourChart, chart, 800, 600, dpi);
        const int pw = 800 - 140 - 3 * dpi / 4;
        EXPECT_EQ(d.calls("setPlotArea"), Strings{"setPlotArea(70, 70, " + std::to_string(pw) +
                                                  ", 460, -1, -1, -1, 0xfe000000, -1)"});
        EXPECT_EQ(d.calls("ContourLayer.setColorAxis"),
                  Strings{"ContourLayer.setColorAxis(" + std::to_string(70 + pw + dpi / 4) + ", 70, 7, 460, 6)"});
        EXPECT_TRUE(d.has("Axis.setTickDensity(40, -1)"));
        EXPECT_TRUE(d.has("PlotArea.moveGridBefore(true)"));
        EXPECT_TRUE(d.has("ColorAxis.setColorGradient(true, {}, -1, -1)"));
        EXPECT_TRUE(d.has("ContourLayer.setContourColor(0xff000000, -1)"));
        // No legend was set, so the scale stays without a title; the next test sets one and gets
        // it.
        EXPECT_TRUE(d.calls("ColorAxis.setTitle").empty());
    }
    // 96 dpi: 72 pixels narrower, the scale 24 pixels right of the plot.
    EXPECT_EQ(800 - 140 - 3 * 96 / 4, 800 - 140 - 72);
}

TEST(ContourChartBuilder, ShapesOfTheData) {
    Chart one(CHART_CONTOUR, {{{1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    one.doc.SetLegends(1, {"Height"});
    // The flat look leaves out the contour line colour that the raised look sets in the test
    // above.
    one.doc.SetThreeD(false);
    XYChart chart(800, 600);
    one.build(BuildContourChart, chart, 800, 600);
    EXPECT_EQ(one.calls("addContourLayer"), Strings{"addContourLayer({1, 4, 7}, {2, 5, 8}, {3, 6, 9})"});
    EXPECT_TRUE(one.has("ColorAxis.setTitle(\"Height\", \"arialbd.ttf\", 10, 0xffff0002)"));
    EXPECT_TRUE(one.calls("ContourLayer.setContourColor").empty());
    EXPECT_TRUE(one.messages.empty());
    // Three shapes that give no points: ten values in one object are no whole triples, the third
    // of three objects is one value longer, and two groups are one too many.
    for (const auto& groups : std::vector<std::vector<std::vector<std::vector<double>>>>{
             {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}},
             {{{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}}},
             {{{1, 2, 3}}, {{4, 5, 6}}}}) {
        Chart bad(CHART_CONTOUR, groups);
        XYChart other(800, 600);
        bad.build(BuildContourChart, other, 800, 600);
        EXPECT_EQ(bad.messages, Strings{"Data objects are not consistent with chart type."});
        EXPECT_TRUE(bad.calls("addContourLayer").empty());
    }
}

// ---- curve ----

TEST(CurveChartBuilder, PairsOrTwoObjects) {
    // Both accepted shapes in one chart: the first group has x and y as separate objects, the
    // second holds the pairs (0, 1), (2, 3), (4, 5) in one object. Its x values therefore run from
    // 0 to 4, not to 5.
    Chart pairs(CHART_CURVE, {{{1, 2, 3}, {4, 5, 6}}, {{0, 1, 2, 3, 4, 5}}});
    pairs.doc.SetLegends(2, {"A", "B"});
    XYChart chart(400, 300);
    pairs.build(BuildCurveChart, chart, 400, 300);
    ASSERT_EQ(chart.layers().size(), 2u);
    EXPECT_EQ(chart.layers()[0]->points(), 3u);
    EXPECT_EQ(chart.layers()[1]->points(), 3u);
    EXPECT_EQ(chart.layers()[1]->name(), "B");
    double low = 0, high = 0;
    ASSERT_TRUE(chart.layers()[1]->xRange(low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 4);
    EXPECT_TRUE(pairs.has("setPlotArea(70, 70, 260, 160, 0xfd000000, -1, 0xffffff, 0xffffff, 0xffffff)"));
    // Five values leave an x without its y, so no layer is added.
    Chart odd(CHART_CURVE, {{{1, 2, 3, 4, 5}}});
    XYChart other(400, 300);
    odd.build(BuildCurveChart, other, 400, 300);
    EXPECT_EQ(odd.messages.size(), 1u);
    EXPECT_TRUE(other.layers().empty());
    // Two objects of even length are still x and y, giving four points; reading each as pairs
    // would give two.
    Chart four(CHART_CURVE, {{{1, 2, 3, 4}, {5, 6, 7, 8}}});
    XYChart third(400, 300);
    four.build(BuildCurveChart, third, 400, 300);
    ASSERT_EQ(third.layers().size(), 1u);
    EXPECT_EQ(third.layers()[0]->points(), 4u);
}

// ---- labels of multi-series charts ----

TEST(SeriesLabels, OneSeriesOfLabelsNamesTheCategoriesOfAll) {
    // Six values but three labels: they are not matched value by value but name the three
    // categories that both groups share.
    Chart bar(CHART_BAR, {{{5, 20, 7}}, {{1, 2, 3}}});
    // The labels are separated by zero characters, so the count must be passed along. In such a
    // literal a label starting with an octal digit would be swallowed by the \0 before it.
    bar.doc.SetLabelsPacked(3, "A\0B\0C\0", true);
    XYChart chart(600, 400);
    bar.build(BuildBarChart, chart, 600, 400);
    EXPECT_TRUE(bar.doc.data().m_sharedCategories);
    EXPECT_EQ(bar.calls("Axis.setLabels"), Strings{"Axis.setLabels({\"A\", \"B\", \"C\"})"});
}

TEST(SeriesLabels, StackedBarsOverATableShowTheColumnNames) {
    // As the engine sends a 3 x 4 table: value by value over the rows within
    // each column, one object (and group) per row, one label per column.
    std::vector<double> values;
    // The values run 11, 21, 31, 12, 22, 32 and so on with owners 1, 2, 3, 1, 2, 3, so the values
    // of one object are not adjacent. Collected by owner, object 1 gets 11, 12, 13, 14.
    std::vector<int> objects;
    for (int column = 1; column <= 4; ++column)
        for (int row = 1; row <= 3; ++row) {
            values.push_back(10 * row + column);
            objects.push_back(row);
        }
    const int starts[4] = {0, 1, 2, 3};
    for (int direction : {0, 1}) {
        // The empty group list only sets up the callback and the log; the calls below load the
        // table in the same order as the constructor does.
        Chart d(CHART_STBAR, {});
        d.doc.SetChartType(CHART_STBAR);
        d.doc.SetStackedBarDir(direction);
        d.doc.LoadData(12, values.data());
        d.doc.SetValueObjects(3, objects.data());
        d.doc.SetGroupStarts(3, starts);
        d.doc.SetLegendsPacked(3, "R1\0R2\0R3\0");
        d.doc.SetLabelsPacked(4, "C1\0C2\0C3\0C4\0", true);
        XYChart chart(800, 600);
        d.build(BuildBarChart, chart, 800, 600);
        EXPECT_EQ(d.calls("Axis.setLabels"), Strings{"Axis.setLabels({\"C1\", \"C2\", \"C3\", \"C4\"})"})
            << direction;
        // The first data set is row 1 across the columns, which shows that the interleaved values
        // were regrouped by owner.
        EXPECT_EQ(d.calls("addDataSet")[0], "addDataSet({11, 12, 13, 14}, -1, \"R1\")");
        EXPECT_TRUE(d.has("Axis.setLabelStyle(\"arial.ttf\", 8, 0xffff0002, 45)"));
    }
}

// ---- bubbles at the edge ----

TEST(BubbleEdges, BubblesAtTheDataEdgesStayInsideThePlot) {
    // The points are the four corners of the data range. The two of size 4 lie at (1, 0) and (0,
    // 1), so between them a largest bubble touches all four edges of the plot.
    Chart d(CHART_BUBBLE, {{{0, 1, 0, 1}, {0, 0, 1, 1}, {2, 4, 4, 2}}});
    XYChart chart(400, 300);
    d.build(BuildBubbleChart, chart, 400, 300);
    // The largest bubble is about 62 pixels across: 31 + 2 pixels at each end.
    EXPECT_EQ(BubbleMargin(61.8, 400, 300), 33);
    EXPECT_EQ(BubbleMargin(0, 400, 300), 0);
    // The plot is 260 by 160 pixels, and a quarter of the shorter side is the limit of 40.
    EXPECT_EQ(BubbleMargin(1000, 400, 300), 40);  // a quarter of the plot at most
    EXPECT_EQ(d.calls("Axis.setMargin"), (Strings{"Axis.setMargin(33, 33)", "Axis.setMargin(33, 33)"}));
    chart.makeChart(PNG);
    ASSERT_EQ(chart.hotSpots().size(), 4u);
    for (const HotSpot& s : chart.hotSpots()) {
        // The bounds are the plot area: 70 to 400 - 70 = 330 across and 70 to 300 - 70 = 230 down.
        EXPECT_GE(s.x1, 70);
        EXPECT_LE(s.x2, 330);
        EXPECT_GE(s.y1, 70);
        EXPECT_LE(s.y2, 230);
    }
}

}  // namespace
