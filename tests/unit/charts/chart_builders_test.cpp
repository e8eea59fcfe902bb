// The chart builders, checked against the chart kit's call log (each
// configuring call with its arguments) and a few pixels of drawn charts.
#include <gtest/gtest.h>

#include <algorithm>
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
    CChartDirDoc doc;
    std::vector<std::string> messages;
    Doc(int type, const std::vector<std::vector<double>>& groups) {
        doc.showMessage = [this](const std::string& m) { messages.push_back(m); };
        std::vector<double> values;
        std::vector<int> objects, starts;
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
    std::vector<std::string> out;
    for (const std::string& c : log)
        if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
    return out;
}

bool has(const std::vector<std::string>& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

TEST(ChartPalette, ThirtyTwoDataColoursThatWrapAndCanBeReplaced) {
    EXPECT_EQ(BaseChart::dataColor(0), 0xff3333);
    EXPECT_EQ(BaseChart::dataColor(15), 0x990099);
    EXPECT_NE(BaseChart::dataColor(16), BaseChart::dataColor(0));
    EXPECT_EQ(BaseChart::dataColor(32), 0xff3333);
    EXPECT_EQ(BaseChart::dataColor(33), 0x33ff33);
    XYChart chart(100, 100);
    chart.setColors(8, {0x2585c4, 0xc4253b});
    EXPECT_EQ(chart.chartDataColor(0), 0x2585c4);
    EXPECT_EQ(chart.chartDataColor(1), 0xc4253b);
    EXPECT_EQ(chart.chartDataColor(2), 0x6666ff);
    EXPECT_EQ(chart.chartDataColor(34), 0x6666ff);
    XYChart plain(100, 100);
    EXPECT_EQ(plain.chartDataColor(0), 0xff3333);
}

struct PieCase {
    int w, h, radius, cx, cy;
};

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
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "addText(-100, -100, \"Made\", \"arialbi.ttf\", 15, 0xffff0002, 7, 0)");
    EXPECT_NE(texts[1].find(", 180, \"Made\", \"arialbi.ttf\", 15, 0xffff0002, 7, 0)"), std::string::npos);
    // The background comes last.
    EXPECT_EQ(log.back(), "setBackground(0xfd000000, 0xff000000, 0)");
    EXPECT_TRUE(d.messages.empty());

    d.doc.SetThreeD(true);
    ASSERT_TRUE(d.prepare());
    PieChart raised(300, 200);
    std::vector<std::string> log3;
    raised.setCallLog(&log3);
    BuildPieChart(d.doc, LookFor(true), raised, 300, 200);
    EXPECT_TRUE(has(log3, "setSectorStyle(6, 0xffffff, 1)"));
}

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

}  // namespace
