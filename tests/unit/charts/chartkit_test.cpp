// The chart kit: time values, fonts, images checked pixel by pixel (through
// the BMP output, which the tests can read without a PNG decoder), the SVG
// output and the hot-spot map.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chartkit.h"
#include "tests/unit/charts/bmp_pixels.h"

using namespace chartkit;

namespace {


TEST(ChartKit, ChartTimeCountsDaysAndCarriesPartsPastTheirRange) {
    EXPECT_EQ(chartTime(1, 1, 1), 0.0);
    // The difference is 1 * 3600 + 2 * 60 + 3 = 3723, so the value counts seconds and subtracting
    // two times gives a duration.
    EXPECT_EQ(chartTime(2026, 12, 14, 1, 2, 3) - chartTime(2026, 12, 14), 3723.0);
    // Day 0 is the first of the month.
    EXPECT_EQ(chartTime(2026, 3, 0), chartTime(2026, 3, 1));
    // One past the range carries over.
    EXPECT_EQ(chartTime(2026, 13, 0), chartTime(2027, 1, 1));
    EXPECT_EQ(chartTime(2026, 1, 32), chartTime(2026, 2, 1));
    // February 2024 has 29 days, so day 30 is one past its end and becomes 1 March; the carry has
    // to use the length of that year's month.
    EXPECT_EQ(chartTime(2024, 2, 30), chartTime(2024, 3, 1));  // leap year
    EXPECT_EQ(chartTime(2026, 12, 31, 24), chartTime(2027, 1, 1));
    EXPECT_EQ(chartTime(2026, 5, 5, 10, 60), chartTime(2026, 5, 5, 11));
    EXPECT_EQ(chartTime(2026, 5, 5, 10, 59, 60), chartTime(2026, 5, 5, 11));
    int y, m, d, h, mi, s;
    // The way back from the value to its parts, tried on a leap day in a century year and one
    // second short of two full minutes, where an error in the day count or in rounding would
    // change several fields at once.
    chartTimeFields(chartTime(2000, 2, 29, 23, 59, 58), y, m, d, h, mi, s);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s}), std::vector<int>({2000, 2, 29, 23, 59, 58}));
}

TEST(ChartKit, ArialNamesUseLiberationSansElseDejaVuSans) {
    const ResolvedFont regular = font_family("arial.ttf");
    const ResolvedFont bold = font_family("arialbd.ttf");
    const ResolvedFont title = font_family("arialbi.ttf");
    EXPECT_FALSE(regular.bold);
    EXPECT_TRUE(bold.bold && !bold.italic);
    EXPECT_TRUE(title.bold && title.italic);
    // Either family passes, so the test does not depend on which of the two fonts is installed.
    EXPECT_TRUE(regular.family == "Liberation Sans" || regular.family == "DejaVu Sans");
    EXPECT_EQ(font_family("wingdings.ttf").family, "DejaVu Sans");
}

TEST(ChartKit, TextIsMeasuredInPixels) {
    XYChart chart(200, 100);
    // The probe stands outside the chart and is measured again after each setText, so widths are
    // known before any image is made.
    TextBox* probe = chart.addText(-100, -100, "", "arial.ttf", 8, TextColor, TopLeft, 0);
    probe->setText("W");
    const int one = probe->getWidth();
    probe->setText("WWWWWWWWWW");
    const int ten = probe->getWidth();
    EXPECT_GT(one, 3);
    // Widths are whole pixels, so ten times a rounded width may be off; the slack is one letter.
    // If one is 8, anything from 72 to 88 passes.
    EXPECT_NEAR(ten, 10 * one, one);
    TextBox* big = chart.addText(0, 0, "WWWWWWWWWW", "arial.ttf", 16, TextColor, TopLeft, 0);
    EXPECT_NEAR(big->getWidth(), 2 * ten, 4);
}

TEST(ChartKit, BackgroundTitleAndLineArePainted) {
    XYChart chart(300, 200, 0x00ff00);  // green
    chart.addTitle("Title", "arialbi.ttf", 15, TextColor, 0x0000ff, Transparent);
    chart.setPlotArea(50, 50, 200, 100, 0xffffff, -1, LineColor, Transparent, Transparent);
    chart.addLineLayer({0, 10, 5}, 0xff0000, "Made")->setLineWidth(3);
    const Bitmap bmp(chart.makeChart(BMP));
    // The size checks stop the test on failure, because the pixel positions below are only valid
    // in a 300 by 200 image.
    ASSERT_EQ(bmp.width, 300u);
    ASSERT_EQ(bmp.height, 200u);
    EXPECT_EQ(bmp.rgb(5, 195), 0x00ff00);               // chart background
    EXPECT_EQ(bmp.rgb(2, 3), 0x0000ff);                 // title box across the width
    EXPECT_GT(bmp.countOther(100, 0, 200, 20, 0x0000ff), 20);  // title text
    // This point is 10 pixels above the bottom of the plot area and halfway across it, where the
    // line is at its highest value, so neither the line nor its width of 3 reaches it.
    EXPECT_EQ(bmp.rgb(150, 140), 0xffffff);             // plot area
    EXPECT_GT(bmp.countNear(50, 50, 250, 150, 0xff0000), 100);  // the red line
    // The plot area ends at y = 150, so red from y = 160 down would mean that the line is drawn
    // outside it.
    EXPECT_EQ(bmp.countNear(0, 160, 300, 200, 0xff0000), 0);
}

TEST(ChartKit, GradientsAndEffectsAreColours) {
    XYChart chart(100, 100);
    const Color gradient = chart.linearGradientColor(0, 0, 0, 100, 0xffffff, 0x000000);
    chart.setBackground(gradient);
    const Bitmap bmp(chart.makeChart(BMP));
    // One channel is enough because greys have equal channels. White fades to black over 100 rows:
    // row 2 should be near 250 and row 97 near 8, which the limits 240 and 15 leave room for.
    const int top = bmp.rgb(50, 2) & 0xff, bottom = bmp.rgb(50, 97) & 0xff;
    EXPECT_GT(top, 240);
    EXPECT_LT(bottom, 15);
    EXPECT_NE(chart.glassEffect(3, 8, 5), 0);
}

TEST(ChartKit, PngAndSvgImagesAreMade) {
    PieChart chart(120, 80);
    chart.setPieSize(60, 40, 30);
    chart.setData({3, 2}, {"A", "C"});
    const std::vector<unsigned char> png = chart.makeChart(PNG);
    // The length is checked first because memcmp reads eight bytes.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const std::vector<unsigned char> svg = chart.makeChart(SVG);
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("width=\"120pt\""), std::string::npos);
    // The PNG decodes to the chart's size with the pie's first colour inside.
    const std::string path = ::testing::TempDir() + "chartkit_pie.png";
    ASSERT_TRUE(chart.makeChart(path));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the status of the surface it returns, not through a null
    // pointer, so the status comes before any use of the pixels.
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 120);
    // Rows are found through the stride, which may be longer than the visible width. Pixel (70,
    // 30) is about 14 pixels from the pie's centre (60, 40), well inside its radius of 30.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                           30 * cairo_image_surface_get_stride(s));
    EXPECT_NE(px[70] & 0xffffff, 0xffffffu);
    // px points into the surface's own memory, so the surface is released only after the last
    // read.
    cairo_surface_destroy(s);
}

TEST(ChartKit, HotSpotsCarryTheFieldsOfEachPoint) {
    XYChart chart(300, 200);
    chart.setPlotArea(40, 20, 220, 140);
    chart.xAxis()->setLabels({"Mon", "Tue"});
    chart.addLineLayer({1.23456789, 2}, Automatic, "Made");
    // A field is written as {name|format}. With g5, 1.23456789 becomes 1.2346 by rounding to five
    // significant digits, and 2 stays 2 without trailing zeros.
    const std::string map = chart.getHTMLImageMap("clickable", "", "title='{dataSetName}{xLabel} = {value|g5}'");
    EXPECT_NE(map.find("title='MadeMon = 1.2346'"), std::string::npos) << map;
    EXPECT_NE(map.find("title='MadeTue = 2'"), std::string::npos) << map;
    EXPECT_NE(map.find("href=\"clickable\""), std::string::npos);
    EXPECT_EQ(chart.hotSpots().size(), 2u);
    PieChart pie(200, 200);
    pie.setPieSize(100, 100, 50);
    pie.setData({3, 1}, {"A", "B"});
    const std::string pieMap = pie.getHTMLImageMap("clickable", "", "title='{label} = {percent|g4}%'");
    EXPECT_NE(pieMap.find("title='A = 75%'"), std::string::npos) << pieMap;
    // A spot built by hand lets fillFields be tested alone, with a time in a field of its own. In
    // the format nn stands for minutes, which keeps them apart from the month's mmm.
    HotSpot spot{0, 0, 0, 0, {}, {{"top", chartTime(2026, 12, 14, 9, 5, 7)}}};
    EXPECT_EQ(fillFields("{top|mmm dd hh:nn:ss, yyyy}", spot), "Dec 14 09:05:07, 2026");
}

TEST(ChartKit, PolarAndSurfaceChartsDraw) {
    PolarChart polar(200, 200, 0xffffff, 0xffffff, 3);
    const Bitmap p(polar.makeChart(BMP));
    EXPECT_GT(p.countOther(0, 0, 200, 200, 0xffffff), 100);  // rings and spokes
    SurfaceChart surface(200, 200);
    surface.setPlotRegion(100, 100, 80, 60, 60);
    surface.setData({0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 2, 3});
    surface.setColorAxis(20, 100, 5, 80, 4)->setTitle("z");
    const Bitmap s(surface.makeChart(BMP));
    // The strip surrounds the colour axis placed at (20, 100) with length 80, so y runs from 60 to
    // 140. The two counts are added, so enough pixels of either end colour will do.
    EXPECT_GT(s.countNear(10, 60, 30, 140, 0xff0000) + s.countNear(10, 60, 30, 140, 0x0000ff), 20);
}

}  // namespace
