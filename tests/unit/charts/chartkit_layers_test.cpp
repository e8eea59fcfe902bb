// The chart kit's colour scales, contour layers, polar layers and surface
// charts, checked on pixels of drawn charts (BMP output) and on the
// interpolation they draw from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "chartkit.h"
#include "chartkit_internal.h"
#include "tests/unit/charts/bmp_pixels.h"

using namespace chartkit;

namespace {


TEST(ChartKitInterpolation, GridPointsAreKeptAndScatteredPointsHit) {
    // A full 2 x 2 grid: bilinear, the corners exact, the middle the mean.
    const std::vector<double> g = interpolateGrid({0, 1, 0, 1}, {0, 0, 1, 1}, {0, 2, 4, 6}, 0, 1, 0, 1, 3, 3);
    ASSERT_EQ(g.size(), 9u);
    EXPECT_DOUBLE_EQ(g[0], 0);
    EXPECT_DOUBLE_EQ(g[2], 2);
    EXPECT_DOUBLE_EQ(g[4], 3);
    EXPECT_DOUBLE_EQ(g[8], 6);
    // Three scattered points: each node on a point takes its value; the rest
    // lie between the smallest and the largest.
    const std::vector<double> s = interpolateGrid({0, 1, 0}, {0, 0, 1}, {1, 5, 9}, 0, 1, 0, 1, 5, 5);
    EXPECT_DOUBLE_EQ(s[0], 1);
    EXPECT_DOUBLE_EQ(s[4], 5);
    EXPECT_DOUBLE_EQ(s[20], 9);
    for (double v : s) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 9);
    }
}

TEST(ChartKitInterpolation, ContourPiecesOfACell) {
    double seg[2][4];
    // Low on the left, high on the right: one upright piece in the middle.
    ASSERT_EQ(cellContour(0, 2, 2, 0, 1, seg), 1);
    EXPECT_DOUBLE_EQ(seg[0][0], 0.5);
    EXPECT_DOUBLE_EQ(seg[0][2], 0.5);
    EXPECT_EQ(cellContour(0, 0, 0, 0, 1, seg), 0);
    EXPECT_EQ(cellContour(0, 2, 0, 2, 1, seg), 2);  // a saddle
}

TEST(ChartKitColorAxis, SmoothOrInStepsBetweenTicks) {
    XYChart chart(100, 100);
    ColorAxis smooth(&chart, 0, 0, 7, 200, Right, true);
    smooth.setRange(0, 10);
    EXPECT_EQ(smooth.colorAt(0), 0x0000ff);
    EXPECT_EQ(smooth.colorAt(10), 0xff0000);
    EXPECT_NE(smooth.colorAt(1), smooth.colorAt(1.5));
    ColorAxis steps(&chart, 0, 0, 7, 200, Right, false);
    steps.setRange(0, 10);
    ASSERT_GE(steps.ticks().size(), 3u);
    const double step = steps.ticks()[1] - steps.ticks()[0];
    EXPECT_EQ(steps.colorAt(0.1 * step), steps.colorAt(0.9 * step));
    EXPECT_NE(steps.colorAt(0.9 * step), steps.colorAt(1.1 * step));
    // The bar's place follows the alignment: top left at the point, or centred on it.
    double x, y, w, h;
    steps.barRect(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(h, 200);
    ColorAxis centred(&chart, 100, 100, 5, 80, Left, true);
    centred.barRect(x, y, w, h);
    EXPECT_EQ(x, 100 - ColorAxis::kThickness / 2.0);
    EXPECT_EQ(y, 60);
}

TEST(ChartKitContour, MapFillsThePlotAndTheScaleStandsBesideIt) {
    XYChart chart(400, 300);
    chart.setPlotArea(70, 70, 188, 160, -1, -1, -1, chart.dashLineColor(static_cast<Color>(0x80000000u)), -1);
    std::vector<double> x, y, z;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            x.push_back(i);
            y.push_back(j);
            z.push_back(i + j);
        }
    ContourLayer* layer = chart.addContourLayer(x, y, z);
    layer->setColorAxis(70 + 188 + 24, 70, 7, 160, 6);
    chart.getPlotArea()->moveGridBefore(layer);
    const Bitmap p(chart.makeChart(BMP));
    // The map: low z (blue) at the bottom left, high z (red) at the top right.
    const int low = p.rgb(75, 225), high = p.rgb(252, 75);
    EXPECT_GT(low & 0xff, 150) << std::hex << low;
    EXPECT_GT(high >> 16 & 0xff, 150) << std::hex << high;
    // The scale: 24 pixels right of the plot, as tall as the plot.
    EXPECT_FALSE(p.colourful(270, 150));
    EXPECT_TRUE(p.colourful(282 + 8, 75));
    EXPECT_TRUE(p.colourful(282 + 8, 225));
    EXPECT_FALSE(p.colourful(282 + 8, 60));
    // Stepped by default: few colours up the bar.
    std::set<int> colours;
    for (int row = 72; row < 228; ++row) colours.insert(p.rgb(290, row));
    EXPECT_LT(colours.size(), 15u);
    EXPECT_FALSE(chart.hotSpots().empty());
}

TEST(ChartKitPolar, AreasAreHalfTransparentAndLabelsStandAtTheSpokes) {
    PolarChart chart(300, 300, 0xffffff, 0xffffff, 3);
    chart.setPlotArea(150, 150, 100, 0xffffff, Transparent, 1);
    chart.angularAxis()->setLabels({"North", "East", "South", "West"});
    chart.addAreaLayer({10, 10, 10, 10}, static_cast<Color>(0x80ff0000u), "Area");
    chart.addLineLayer({10, 10, 10, 10}, 0x0000ff, "")->setLineWidth(3);
    const Bitmap p(chart.makeChart(BMP));
    // Inside the square area: red at half strength over white.
    const int inside = p.rgb(160, 120);
    EXPECT_EQ(inside >> 16 & 0xff, 255);
    EXPECT_NEAR(inside >> 8 & 0xff, 128, 8);
    // The outline in blue at the top corner (value 10 of 10: the rim).
    EXPECT_EQ(p.rgb(150, 51) & 0xff, 0xff);
    // A label above the top spoke.
    int dark = 0;
    for (int yy = 30; yy < 48; ++yy)
        for (int xx = 130; xx < 170; ++xx) dark += (p.rgb(xx, yy) & 0xff) < 100;
    EXPECT_GT(dark, 10);
    ASSERT_EQ(chart.hotSpots().size(), 8u);
    EXPECT_EQ(fillFields("{dataSetName}({label})", chart.hotSpots()[2]), "Area(South)");
}

TEST(ChartKitSurface, SurfaceWallsAndScaleAreDrawn) {
    SurfaceChart chart(400, 300);
    chart.setPlotRegion(220, 150, 130, 80, 80);
    chart.setInterpolation(20, 20);
    std::vector<double> x, y, z;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            x.push_back(i);
            y.push_back(j);
            z.push_back(i * j);
        }
    chart.setData(x, y, z);
    chart.setColorAxis(50, 150, 5, 120, 4)->setTitle("z");
    const Bitmap p(chart.makeChart(BMP));
    EXPECT_EQ(chart.grid().size(), 400u);
    // The scale's bar is centred on (50, 150).
    EXPECT_TRUE(p.colourful(50, 100));
    EXPECT_TRUE(p.colourful(50, 200));
    EXPECT_FALSE(p.colourful(50, 80));
    // The surface spans colours from blue to red around the centre.
    int blue = 0, red = 0;  // red: the warm end, orange to red
    for (int yy = 60; yy < 260; ++yy)
        for (int xx = 120; xx < 330; ++xx) {
            const int c = p.rgb(xx, yy);
            blue += (c & 0xff) > 180 && (c >> 16 & 0xff) < 80;
            red += (c >> 16 & 0xff) > 180 && (c & 0xff) < 80;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);
}

TEST(ChartKitAxisMargin, DataKeepsClearOfTheEnds) {
    XYChart chart(300, 200);
    chart.setPlotArea(50, 50, 200, 100, 0xffffff, -1, Transparent, Transparent, Transparent);
    chart.addScatterLayer({0, 1}, {0, 1}, "", 1, 10, 0xff0000, -1);
    chart.xAxis()->setMargin(20, 20);
    chart.yAxis()->setMargin(20, 20);
    chart.makeChart(PNG);
    ASSERT_EQ(chart.hotSpots().size(), 2u);
    EXPECT_EQ(chart.hotSpots()[0].x1 + 5, 70);
    EXPECT_EQ(chart.hotSpots()[1].x1 + 5, 230);
    EXPECT_EQ(chart.hotSpots()[1].y1 + 5, 70);
}

}  // namespace
