// The chart builders of the chart window, per chart type.
#include "frontend/charts/chart_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace chartkit;

// Turns the prepared ChartData into pie, bar, line, histogram, scatter and bubble charts.
// BuiltInChartBuilder maps a chart type to its builder; each builder here casts the base chart to
// the class it needs, returns quietly when the cast fails, and then adds the shared pieces (title,
// background, plot area, legend, axis look) before or after its own layers. MeasureXLabels feeds
// the layout of the charts with category labels: its pixel width sets the room kept for slanted
// labels, and for bars and lines a result of 0 also means that no labels are set. Scatter and
// bubble charts share one frame and one reader, GroupColumns, which turns a group's values into
// columns.
void AddTitleBox(const ChartData& d, const ChartLook& look, BaseChart& chart) {
    if (d.m_title.empty()) return;
    const int effect = d.m_threeD ? chart.glassEffect(3, 8, 5) : 0;
    TextBox* title = chart.addTitle(d.m_title, kChartTitleFont, 15, TextColor, Transparent, Transparent);
    title->setBackground(look.m_backColor1, look.m_backColor2, effect);
}

void AddChartBackground(const ChartLook& look, BaseChart& chart) {
    // The gradient runs from y 0 to the chart's current height, so the chart must have its final
    // size before this call.
    const Color gradient =
        chart.linearGradientColor(0, 0, 0, chart.getHeight(), look.m_backColor1, look.m_backColor2, false);
    chart.setBackground(gradient, Transparent, 0);
}

void AddPlotArea(const ChartLook& look, XYChart& chart, int left, int width, int height, Color vGrid) {
    // A window smaller than the margins gives negative sizes here: a bar chart 100 wide asks for
    // 100 - 140 = -40 and gets 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The 70 is the plot's top edge and appears again in setPlotArea; the two must change together
    // or the gradient no longer lines up with the plot.
    const Color bg = chart.linearGradientColor(0, 70, 0, 70 + height, look.m_backColor1, look.m_backColor2, false);
    chart.setPlotArea(left, 70, width, height, bg, -1, look.m_gridColor, look.m_gridColor, vGrid);
}

void AddStandardLegend(BaseChart& chart) {
    LegendBox* legend = chart.addLegend(50, 28, false, kChartBoldFont, 10);
    legend->setBackground(Transparent, -1, 0);
}

std::string LegendName(const ChartData& d, int g) {
    // The index is held against the declared count and the vector's real size, since the vector
    // can hold more names than the count says; the histogram relies on such an extra name.
    if (g < 0 || g >= d.m_legendCount || g >= static_cast<int>(d.m_legends.size())) return std::string();
    return d.m_legends[g];
}

bool HasLabelText(const ChartData& d) {
    // An empty list gives false, just like a list of empty strings. Bar and line charts then make
    // their x labels transparent.
    return std::any_of(d.m_labels.begin(), d.m_labels.end(), [](const std::string& l) { return !l.empty(); });
}

int MeasureXLabels(const CChartDirDoc& doc, BaseChart& chart) {
    const ChartData& d = doc.data();
    switch (d.m_chartType) {
        case CHART_BAR: case CHART_GANTT: case CHART_HISTO: case CHART_LINE: case CHART_STBAR: case CHART_TORNADO:
            break;
        default:
            return 0;
    }
    if (d.m_sharedCategories ? d.m_categoryNames.empty() : d.m_labels.empty()) return 0;
    if ((d.m_chartType == CHART_BAR || d.m_chartType == CHART_LINE) && !HasLabelText(d)) return 0;
    // The probe stays on the chart after this function, so one box is reused for all texts and
    // emptied at the end.
    TextBox* probe = chart.addText(-100, -100, "", kChartLabelFont, 8, TextColor, TopLeft, 0);
    int widest = 0;
    auto measure = [&](const std::string& text) {
        probe->setText(text);
        widest = std::max(widest, probe->getWidth());
    };
    if (d.m_sharedCategories) {
        // Shared categories name the positions within a group: 12 values in 3 groups measure the
        // first 4 names. A group count of 0 gives 0 instead of a division by zero.
        const int n = d.m_groupCount > 0 ? d.valueCount() / d.m_groupCount : 0;
        for (int i = 0; i < n && i < static_cast<int>(d.m_categoryNames.size()); ++i) measure(d.m_categoryNames[i]);
    } else if (d.m_groupCount == 1 || !d.m_labelsPerValue || d.m_chartType == CHART_TORNADO) {
        // A tornado's labels name its categories, whatever its group count.
        for (const std::string& label : d.m_labels) measure(label);
    }
    probe->setText("");
    return widest;
}

// ---- pie ----

void BuildPieChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<PieChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    // The check comes before anything is added, so a document with several groups leaves the chart
    // untouched.
    if (d.m_groupCount != 1) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    AddTitleBox(d, look, *chart);
    // The radius follows the tighter side: 800 x 600 gives min(266, 171) = 171. The floor of 20
    // keeps a pie visible in a tiny window.
    const int r = std::max(std::min(w / 3, 2 * h / 7), 20);
    // The first legend name is a caption under the pie, centred.
    const std::string caption = d.m_legends.empty() ? std::string() : d.m_legends[0];
    // Measured in the same font and size as the caption drawn next; if one changes, the other must
    // follow or the caption is off centre.
    TextBox* probe = chart->addText(-100, -100, caption, kChartTitleFont, 15, TextColor, TopLeft, 0);
    const int width = probe->getWidth();
    chart->addText(w / 2 - width / 2, 18 * h / 20, caption, kChartTitleFont, 15, TextColor, TopLeft, 0);
    // At a height of 600 the centre is at 270 + 20 = 290, so a radius of 171 ends at 461, well
    // above the caption at 540.
    chart->setPieSize(w / 2, 9 * h / 20 + 20, r);
    if (d.m_sharedCategories) {
        // With one group n is the value count. Names beyond it are dropped, and a shorter list of
        // names is passed as it is.
        const int n = d.valueCount() / std::max(d.m_groupCount, 1);
        std::vector<std::string> names(d.m_categoryNames.begin(),
                                       d.m_categoryNames.begin() + std::min<size_t>(n, d.m_categoryNames.size()));
        chart->setData(d.m_values, names);
    } else {
        chart->setData(d.m_values, d.m_labels);
    }
    chart->setLabelStyle(kChartLabelFont, 8, TextColor);
    if (d.m_threeD) chart->setSectorStyle(6, 0xffffff, 1);
    else chart->setSectorStyle(0, -1, 1);
    AddChartBackground(look, *chart);
}


// ---- the XY frame ----

void AddNumberAxesFrame(const ChartData& d, const ChartLook& look, XYChart& chart) {
    AddTitleBox(d, look, chart);
    AddChartBackground(look, chart);
    chart.xAxis()->setWidth(2);
    chart.yAxis()->setWidth(2);
    AddStandardLegend(chart);
    chart.yAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 0);
    chart.xAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 45);
    chart.yAxis()->setLabelFormat(kChartNumberFormat);
    chart.xAxis()->setLabelFormat(kChartNumberFormat);
}

namespace {

constexpr double kTouching = -1.7e-100;  // the kit's value for touching bars

int SlantedLabelRoom(const CChartDirDoc& doc, BaseChart& chart) {
    // A text at 45 degrees reaches down by its width divided by the square root of 2: 100 pixels
    // wide needs 70 pixels of room.
    return static_cast<int>(MeasureXLabels(doc, chart) / 1.41421);
}

void AddAxisTitles(const ChartData& d, Axis* forX, Axis* forY) {
    // The caller chooses the axes, so a chart whose axes are swapped can pass them crossed. An
    // empty title leaves its axis as it was.
    if (!d.m_xAxisTitle.empty()) forX->setTitle(d.m_xAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_yAxisTitle.empty()) forY->setTitle(d.m_yAxisTitle, kChartBoldFont, 10, TextColor);
}

// Both axes 2 wide, y labels upright, x labels at 45 degrees in xColor.
void AddAxisLook(XYChart& chart, Color xColor) {
    chart.xAxis()->setWidth(2);
    chart.yAxis()->setWidth(2);
    chart.yAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 0);
    chart.xAxis()->setLabelStyle(kChartLabelFont, 8, xColor, 45);
}

// Category labels of bar and line charts, when there are labels to show.
void AddCategoryLabels(const CChartDirDoc& doc, XYChart& chart, int measured) {
    const ChartData& d = doc.data();
    // A measured width of 0 means there is nothing to show, and no room was kept for labels
    // either.
    if (measured == 0) return;
    if (d.m_sharedCategories) {
        if (d.m_categoryNames.empty() || d.m_groupCount <= 0) return;
        const size_t n = std::min<size_t>(d.valueCount() / d.m_groupCount, d.m_categoryNames.size());
        chart.xAxis()->setLabels(std::vector<std::string>(d.m_categoryNames.begin(), d.m_categoryNames.begin() + n));
        return;
    }
    int n = 0;
    // The longest group decides how many labels are used: groups of 3 and 5 values with 4 labels
    // give min(5, 4) = 4. Passing nullptr asks for the count alone.
    for (int g = 0; g < d.m_groupCount; ++g) n = std::max(n, d.GetGroupValues(g, nullptr));
    n = std::min(n, d.labelCount());
    chart.xAxis()->setLabels(std::vector<std::string>(d.m_labels.begin(), d.m_labels.begin() + n));
}

}  // namespace

// ---- bar and stacked bar ----

void BuildBarChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    // One builder serves both bar types; the document's type decides how the data sets combine.
    const bool stacked = d.m_chartType == CHART_STBAR;
    const int dir = d.m_stackedBarDir;
    // Measured before the plot area is placed, since the result shapes it, and used again below to
    // decide whether labels are set.
    const int measured = MeasureXLabels(doc, *chart);
    const int e = static_cast<int>(measured / 1.41421);
    // The label room comes off the side where the labels end up. For 800 x 600 and labels 100
    // wide, e is 70: upright bars get a plot of 660 x 390, horizontal bars one of 590 x 460
    // starting at x = 140.
    if (dir == 0) AddPlotArea(look, *chart, 70, w - 140, h - e - 140, Transparent);
    else AddPlotArea(look, *chart, e + 70, w - e - 140, h - 140, Transparent);
    AddTitleBox(d, look, *chart);
    BarLayer* layer = chart->addBarLayer2(stacked ? 1 : 7, d.m_threeD ? 3 : 0);
    if (d.m_threeD) layer->setBorderColor(Transparent, chart->softLighting(7, 4));
    // The gaps concern bars standing side by side: 0.2 between the groups and none between the
    // bars of one group.
    if (!stacked) {
        layer->setDataCombineMethod(3);
        layer->setBarGap(0.2, kTouching);
    }
    AddCategoryLabels(doc, *chart, measured);
    // For horizontal bars the titles go to the opposite axes, because swapXY at the end turns the
    // kit's x axis into the vertical one.
    if (dir == 0) AddAxisTitles(d, chart->xAxis(), chart->yAxis());
    else AddAxisTitles(d, chart->yAxis(), chart->xAxis());
    // Sized for all values of the document, so whichever group is read next fits; at least one
    // element keeps data() usable when there are none. Each group overwrites the one before, which
    // relies on addDataSet taking its own copy.
    std::vector<double> values(std::max(d.valueCount(), 1));
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int n = d.GetGroupValues(g, values.data());
        layer->addDataSet(values.data(), n, Automatic, LegendName(d, g));
    }
    chart->xAxis()->setTickOffset(0.5);
    AddStandardLegend(*chart);
    // Without label text the x labels are drawn transparent, which hides them while the axis
    // itself stays.
    AddAxisLook(*chart, HasLabelText(d) ? TextColor : Transparent);
    chart->yAxis()->setLabelFormat(kChartNumberFormat);
    AddChartBackground(look, *chart);
    // The swap changes what x and y mean on screen; the axis calls above are written for the
    // unswapped chart.
    if (dir == 1) chart->swapXY(true);
}

// ---- line ----

void BuildLineChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    AddChartBackground(look, *chart);
    AddTitleBox(d, look, *chart);
    const int measured = MeasureXLabels(doc, *chart);
    const int e = static_cast<int>(measured / 1.41421);
    // The slanted label room also widens the side margins, and equally on both sides so that the
    // plot stays centred. Labels 150 wide give e = 106, so an 800 wide window keeps a plot of 588;
    // short labels fall back to 70.
    const int m = e >= 70 ? e : 70;
    AddPlotArea(look, *chart, m, w - 2 * m, h - e - 140, Transparent);
    AddStandardLegend(*chart);
    AddAxisLook(*chart, HasLabelText(d) ? TextColor : Transparent);
    chart->yAxis()->setLabelFormat(kChartNumberFormat);
    AddAxisTitles(d, chart->xAxis(), chart->yAxis());
    MultiLineLayer* layer = chart->addLineLayer2(0, 0);
    layer->setLineWidth(3);
    layer->setDataCombineMethod(3);
    AddCategoryLabels(doc, *chart, measured);
    std::vector<double> values(std::max(d.valueCount(), 1));
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int n = d.GetGroupValues(g, values.data());
        layer->addDataSet(values.data(), n, Automatic, LegendName(d, g))
            ->setDataSymbol(look.m_symbol, 10, Automatic, Automatic, 1);
    }
}

// ---- histogram ----

std::vector<double> CumulativePercentages(const std::vector<int>& counts, int bins) {
    // Asking for more bins than there are counts shortens the result, and a negative number gives
    // an empty one. Counts 1, 1, 2 have the total 4 and return 25, 50, 100.
    bins = std::clamp(bins, 0, static_cast<int>(counts.size()));
    double total = 0;
    for (int i = 0; i < bins; ++i) total += counts[i];
    std::vector<double> out(bins, 0.0);
    double running = 0;
    for (int i = 0; i < bins; ++i) {
        // All counts 0: the line stays at 0 percent.
        if (total != 0) running += 100.0 * counts[i] / total;
        out[i] = running;
    }
    return out;
}

void BuildHistogramChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    if (d.m_groupCount != 1) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    const int bins = std::min(d.m_bins, static_cast<int>(d.m_binCounts.size()));
    // No bins is not treated as an error: nothing is reported and nothing is added.
    if (d.m_binCounts.empty() || bins <= 0) return;
    const int e = SlantedLabelRoom(doc, *chart);
    const int m = e >= 70 ? e : 70;
    AddPlotArea(look, *chart, m, w - 2 * m, h - e - 140, Transparent);
    AddChartBackground(look, *chart);
    AddTitleBox(d, look, *chart);
    int peak = -1;
    // Only the bins that are drawn count towards the peak, which scales the count axis below.
    for (int i = 0; i < bins; ++i) peak = std::max(peak, d.m_binCounts[i]);
    const std::vector<double> percent = CumulativePercentages(d.m_binCounts, bins);
    MultiLineLayer* line = chart->addLineLayer2(0, 0);
    // The preparation names the line "Cumulative Percent" when the bars have
    // a name, beyond the legend count.
    const std::string lineName = d.m_legends.size() > 1 && !LegendName(d, 0).empty() ? d.m_legends[1] : "";
    line->addDataSet(percent.data(), bins, 0x2a55ff, lineName)
        ->setDataSymbol(look.m_symbol, 10, 0x2a55ff, Automatic, 1);
    line->setLineWidth(3);
    line->setUseYAxis2(true);
    chart->yAxis2()->setWidth(2);
    // The percent axis is fixed at 0 to 100 because the count axis is derived from it by syncAxis;
    // another range here would need another factor there.
    chart->yAxis2()->setLinearScale(0, 100, 10);
    chart->yAxis2()->setLabelFormat("{value}%");
    // Ties the count axis to the percent axis so that the tallest bar stays below the top. A peak
    // of 50 gives the factor 0.6, so 100 percent lies level with a count of 60.
    chart->yAxis()->syncAxis(chart->yAxis2(), peak * 1.2 / 100, 0);
    BarLayer* bars = chart->addBarLayer2(7, d.m_threeD ? 3 : 0);
    if (d.m_threeD) bars->setBorderColor(Transparent, chart->softLighting(7, 4));
    if (!d.m_labels.empty()) {
        // Labels beyond the last bin are cut off; fewer labels than bins are passed as they are.
        const size_t n = std::min<size_t>(bins, d.m_labels.size());
        chart->xAxis()->setLabels(std::vector<std::string>(d.m_labels.begin(), d.m_labels.begin() + n));
    }
    const std::vector<double> counts(d.m_binCounts.begin(), d.m_binCounts.begin() + bins);
    bars->addDataSet(counts.data(), bins, Automatic, LegendName(d, 0));
    bars->setAggregateLabelStyle(kChartBoldFont, 8, bars->yZoneColor(0, 0x000000, 0x000000, true), 0);
    bars->setBarGap(kTouching, 1.7e308);
    chart->yAxis()->setLabelFormat("{value|0}");
    // A single title in the document is enough to turn off both default titles; the other axis
    // then stays without one.
    if (!d.m_xAxisTitle.empty() || !d.m_yAxisTitle.empty()) {
        AddAxisTitles(d, chart->xAxis(), chart->yAxis());
    } else if (d.m_labelBins) {
        chart->yAxis()->setTitle("Frequency", kChartLabelFont, 8, TextColor);
        chart->xAxis()->setTitle("Bin Ranges", kChartBoldFont, 10, TextColor);
    }
    LegendBox* legend = chart->addLegend(50, 28, false, kChartBoldFont, 10);
    legend->setBackground(Transparent, -1, 0);
    // The line was added before the bars, so the reversed legend names the bars first.
    legend->setReverse(true);
    chart->yAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 0);
    chart->yAxis()->setLabelFormat(kChartNumberFormat);
    chart->xAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 45);
    chart->xAxis()->setWidth(2);
    chart->yAxis()->setWidth(2);
}

// ---- scatter and bubble ----

namespace {

// The frame both point charts share.
void AddPointFrame(const ChartData& d, const ChartLook& look, XYChart& chart, int w, int h) {
    // The x axis carries numbers here, so the plot gets visible vertical grid lines, which bar and
    // line charts leave transparent.
    AddPlotArea(look, chart, 70, w - 140, h - 140, look.m_gridColor);
    AddNumberAxesFrame(d, look, chart);
    AddAxisTitles(d, chart.xAxis(), chart.yAxis());
}

// The columns (x, y and for bubbles the size) of group g; false when the
// group does not have one of the two shapes of its chart.
bool GroupColumns(const ChartData& d, int g, int width, std::vector<std::vector<double>>& columns) {
    // The caller reuses the same columns for each group, so the values of the group before are
    // cleared first. After a false result they may be partly filled and must not be used.
    columns.assign(width, {});
    const int k = d.GetGroupObjectCount(g);
    const int n = d.GetGroupValues(g, nullptr);
    // First shape, one object per column: the objects (1, 2, 3) and (4, 5, 6) are the points (1,
    // 4), (2, 5), (3, 6). Objects of unequal length are refused, as a point would lack a value.
    if (k == width) {
        const int first = d.m_groupStart[g];
        const int length = d.GetObjectLength(first);
        for (int c = 0; c < width; ++c) {
            if (d.GetObjectLength(first + c) != length) return false;
            columns[c].resize(length);
            d.GetObjectValues(first + c, columns[c].data());
        }
        return true;
    }
    // Second shape, point after point: one object holding 1, 4, 2, 5 becomes the columns (1, 2)
    // and (4, 5). The other case is a group whose objects hold a single number each, such as six
    // objects for two bubbles.
    if (k == 1 || (k > width && k % width == 0 && k == n)) {
        // A remainder would leave a point incomplete, so the whole group is refused rather than
        // cut.
        if (n % width != 0) return false;
        std::vector<double> values(std::max(n, 1));
        d.GetGroupValues(g, values.data());
        for (int i = 0; i + width <= n; i += width)
            for (int c = 0; c < width; ++c) columns[c].push_back(values[i + c]);
        return true;
    }
    return false;
}

}  // namespace

void BuildScatterChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    AddPointFrame(d, look, *chart, w, h);
    std::vector<std::vector<double>> columns;
    for (int g = 0; g < d.m_groupCount; ++g) {
        // Groups are checked one at a time while drawing, so a bad group ends the chart but the
        // layers of the groups before it remain.
        if (!GroupColumns(d, g, 2, columns)) {
            doc.ReportChartError(CHART_ERR_SHAPE);
            return;
        }
        chart->addScatterLayer(columns[0], columns[1], LegendName(d, g), look.m_symbol, 10, Automatic, Automatic);
    }
}

double BubbleSizeScale(const ChartData& d, int w, int h) {
    if (d.m_groupCount <= 0) return 1;
    double largest = -1e30;
    std::vector<double> values;
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int k = d.GetGroupObjectCount(g);
        // Three objects are the columns x, y and size, so only the third is read. This runs before
        // GroupColumns has checked the shapes and so must cope with groups that are refused later.
        if (k == 3) {
            const int last = d.m_groupStart[g] + 2;
            values.assign(std::max(d.GetObjectLength(last), 1), 0.0);
            const int n = d.GetObjectValues(last, values.data());
            // With the running value as the first argument, std::max passes over a NaN size,
            // because the comparison with it is false.
            for (int i = 0; i < n; ++i) largest = std::max(largest, values[i]);
            continue;
        }
        const int n = d.GetGroupValues(g, nullptr);
        // One group too short to hold a bubble sets the factor to 1 for the whole chart.
        if (n < 3) return 1;
        values.assign(n, 0.0);
        d.GetGroupValues(g, values.data());
        // Sizes are every third value: indexes 2, 5, 8 and so on.
        for (int i = 2; i < n; i += 3) largest = std::max(largest, values[i]);
    }
    // A largest size of 0 or below has no scale: sizes are taken as pixels.
    if (!(largest > 0)) return 1;
    // Solves for the factor that gives the largest circle 2.5% of the chart's area; 6.2832 is two
    // pi, which is why the share above the line is 0.05. For 800 x 600 and a largest size of 10
    // this is sqrt(24000 / 157.08), about 12.36, so that bubble is about 124 pixels across.
    return std::sqrt((static_cast<double>(w) * h * 0.05) / ((0.5 * largest) * (0.5 * largest) * 6.2832));
}

void AddBubbleSizeField(const ChartData& d, XYChart& chart, const std::vector<double>& sizes) {
    char format[16];
    // Builds the format for the sizes: the doubled percent sign comes out as one, so 4 digits give
    // "%.4g", which prints 12.3456 as 12.35. Sixteen bytes hold it for any int.
    std::snprintf(format, sizeof format, "%%.%dg", d.m_digits);
    std::vector<std::string> texts;
    for (double s : sizes) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, s);
        texts.emplace_back(buf);
    }
    chart.addExtraField(texts);
}

void BuildBubbleChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    AddPointFrame(d, look, *chart, w, h);
    // One factor for all groups, so bubbles of different groups can be compared by size.
    const double factor = BubbleSizeScale(d, w, h);
    std::vector<std::vector<double>> columns;
    double largest = 0;
    for (int g = 0; g < d.m_groupCount; ++g) {
        if (!GroupColumns(d, g, 3, columns)) {
            doc.ReportChartError(CHART_ERR_SHAPE);
            return;
        }
        // The texts must be made before the loop below turns the sizes into pixels, or they would
        // show pixels instead of the document's sizes.
        AddBubbleSizeField(d, *chart, columns[2]);
        for (double& s : columns[2]) {
            s *= factor;
            // Here largest is in pixels, and a size that is not finite is kept out so that it
            // cannot decide the margin.
            if (std::isfinite(s)) largest = std::max(largest, s);
        }
        chart->addScatterLayer(columns[0], columns[1], LegendName(d, g), look.m_symbol, 10, Automatic, Automatic)
            ->setSymbolScale(columns[2], 0);
    }
    // Room at the axes' ends for half the largest bubble, so that bubbles at
    // the edges of the data are drawn whole.
    const int margin = BubbleMargin(largest, w, h);
    if (margin > 0) {
        chart->xAxis()->setMargin(margin, margin);
        chart->yAxis()->setMargin(margin, margin);
    }
}

int BubbleMargin(double largest, int w, int h) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(largest > 0)) return 0;
    // At most a quarter of the plot, so that data keeps some room.
    const int most = std::max(0, std::min(w - 140, h - 140) / 4);
    return std::min(static_cast<int>(std::ceil(largest / 2)) + 2, most);
}

// ---- the table ----

ChartBuilder BuiltInChartBuilder(int type) {
    // A new type whose x labels need room also needs a case in MeasureXLabels, which returns 0 for
    // types it does not list.
    switch (type) {
        case CHART_CURVE: return BuildCurveChart;
        case CHART_SURFACE: return BuildSurfaceChart;
        case CHART_RADAR: return BuildRadarChart;
        case CHART_CONTOUR: return BuildContourChart;
        case CHART_PIE: return BuildPieChart;
        case CHART_BAR: case CHART_STBAR: return BuildBarChart;
        case CHART_LINE: return BuildLineChart;
        case CHART_HISTO: return BuildHistogramChart;
        case CHART_SCATTER: return BuildScatterChart;
        case CHART_BUBBLE: return BuildBubbleChart;
        case CHART_TORNADO: return BuildTornadoChart;
        case CHART_GANTT: return BuildGanttChart;
        case CHART_NETARC: case CHART_NETNODE: return BuildNetworkChart;
        case CHART_SPACETIME: return BuildSpaceTimeChart;
        default: return nullptr;
    }
}
