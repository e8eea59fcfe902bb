// Tornado and Gantt charts: horizontal boxes on swapped axes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frontend/charts/chart_builders.h"

using namespace chartkit;

namespace {

// Draws tornado and Gantt charts as boxes on an XY chart whose axes are swapped as the last step,
// so the kit's x axis carries the categories or tasks and its y axis the values or times. That is
// why both builders give the document's x title to the kit's y axis and the other way round. The
// tornado path splits the data into two outcomes, lets TornadoCategories compute and sort the
// boxes, and draws one layer per outcome. The Gantt path takes its row count from GanttTaskRows
// and its time labels from AddGanttTimeFormats, then draws one layer per data object.
void AddAxisTitle(Axis* axis, const std::string& text) {
    if (!text.empty()) axis->setTitle(text, kChartBoldFont, 10, TextColor);
}

}  // namespace

// ---- tornado ----

std::vector<TornadoCategory> TornadoCategories(const std::vector<double>& a, const std::vector<double>& b,
                                               double base, const std::vector<std::string>& labels) {
    // Outcomes without a partner in the other list are dropped, and a category without a label
    // gets an empty one.
    const size_t n = std::min(a.size(), b.size());
    std::vector<TornadoCategory> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        TornadoCategory c{a[i], b[i], 0, 0, 0, 0, std::fabs(a[i] - b[i]), i < labels.size() ? labels[i] : ""};
        // Splits the range from a to b at the base. With a = 80, b = 30 and base = 50 the values
        // are 30, 50, 50, 80, so A's box runs from 50 to 80 and B's from 50 to 30. When both
        // outcomes lie on the same side, the box of the one nearer the base shrinks to zero width
        // at the base.
        c.a1 = std::min({c.a, c.b, base});
        c.a2 = std::min(std::max(c.a, c.b), base);
        c.a3 = std::max(std::min(c.a, c.b), base);
        c.a4 = std::max({c.a, c.b, base});
        // The values above assume that A is the higher outcome. When it is the lower one, the two
        // boxes trade places, so that each keeps the colour and legend name of its outcome.
        if (c.a < c.b) {
            std::swap(c.a1, c.a3);
            std::swap(c.a2, c.a4);
        }
        out.push_back(std::move(c));
    }
    // Insertion sort keeps equal spreads in their order.
    for (size_t i = 1; i < out.size(); ++i) {
        TornadoCategory moving = std::move(out[i]);
        size_t j = i;
        // Sorts upwards, so spreads 5, 2, 9 become 2, 5, 9. The comparison must stay strict: with
        // >= equal spreads would change places.
        for (; j > 0 && out[j - 1].spread > moving.spread; --j) out[j] = std::move(out[j - 1]);
        out[j] = std::move(moving);
    }
    return out;
}

void BuildTornadoChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    // Blue and red for the two outcomes, before anything else.
    chart->setColors(8, {0x2585c4, 0xc4253b});
    const ChartData& d = doc.data();
    std::vector<double> a, b;
    // A single group holds all of A followed by all of B: 80, 70, 30, 40 gives A = (80, 70) and B
    // = (30, 40). An odd count cannot be halved and is refused.
    if (d.m_groupCount == 1) {
        const int n = d.GetGroupValues(0, nullptr);
        if (n % 2 != 0) return doc.ReportChartError(CHART_ERR_SHAPE);
        std::vector<double> values(std::max(n, 1));
        d.GetGroupValues(0, values.data());
        a.assign(values.begin(), values.begin() + n / 2);
        b.assign(values.begin() + n / 2, values.begin() + n);
    } else if (d.m_groupCount == 2) {
        const int n = d.GetGroupValues(0, nullptr);
        if (d.GetGroupValues(1, nullptr) != n) return doc.ReportChartError(CHART_ERR_SHAPE);
        // At least one element gives GetGroupValues a real buffer even for empty groups; the
        // resize to n afterwards removes the spare one, so that it does not become a category.
        a.resize(std::max(n, 1));
        b.resize(std::max(n, 1));
        d.GetGroupValues(0, a.data());
        d.GetGroupValues(1, b.data());
        a.resize(n);
        b.resize(n);
    } else {
        return doc.ReportChartError(CHART_ERR_SHAPE);
    }
    const int measured = MeasureXLabels(doc, *chart);
    // The slanted label room plus 33 pixels. For 800 x 600 and labels 100 wide this is 103, which
    // leaves a plot of 594 x 427.
    const int e = static_cast<int>(measured / 1.41421) + 33;
    const int m = e >= 70 ? e : 70;
    AddPlotArea(look, *chart, m, w - 2 * m, h - m - 70, Transparent);
    AddNumberAxesFrame(d, look, *chart);
    // The axes are swapped below: the x title belongs to the kit's y axis.
    AddAxisTitle(chart->yAxis(), d.m_xAxisTitle);
    AddAxisTitle(chart->xAxis(), d.m_yAxisTitle);
    const std::vector<TornadoCategory> sorted = TornadoCategories(a, b, d.m_tornadoBase, d.m_labels);
    double lo = 1e100, hi = -1e100;
    for (size_t i = 0; i < a.size(); ++i) {
        lo = std::min({lo, a[i], b[i]});
        hi = std::max({hi, a[i], b[i]});
    }
    // A twentieth of the range is left free at both ends: values from 20 to 120 give a scale from
    // 15 to 125.
    const double pad = (hi - lo) / 20;
    chart->yAxis()->setLinearScale(lo - pad, hi + pad, 0, 0);
    const size_t n = sorted.size();
    std::vector<double> a1(n), a2(n), a3(n), a4(n);
    // Labels are taken from the sorted categories, not from the document, so that each stays
    // beside its own boxes.
    std::vector<std::string> labels(n);
    for (size_t i = 0; i < n; ++i) {
        a1[i] = sorted[i].a1;
        a2[i] = sorted[i].a2;
        a3[i] = sorted[i].a3;
        a4[i] = sorted[i].a4;
        labels[i] = sorted[i].label;
    }
    if (measured != 0) chart->xAxis()->setLabels(labels);
    const int effect = d.m_threeD ? 3 : 0;
    // The layers go in as A, then B, to match legend names 0 and 1.
    chart->addBoxLayer(a3, a4, -1, LegendName(d, 0))->setBorderColor(0x000000, effect);
    chart->addBoxLayer(a2, a1, -1, LegendName(d, 1))->setBorderColor(0x000000, effect);
    chart->swapXY(true);
}

// ---- Gantt ----

void AddGanttTimeFormats(Axis& axis, double span) {
    auto start = [](int kind) { return encodeFilter(kind, 1, 0.05); };
    const int hour = start(1), day = start(2), month = start(4), year = start(5), minute = start(10),
              second = start(11), all = encodeFilter(7, 0, 0);
    const std::string bold = "<*font=arialbd.ttf*>";
    // The limits are in seconds: 365 days, 28 days, 7 days, a day, an hour and a minute. They must
    // be tested from long to short, as the first match wins. Ten days (864000) takes the 7 day
    // branch, while exactly 7 days falls to the next finer one because the comparisons are strict.
    // Within a branch the coarser time filter comes first.
    if (span > 31536000) {
        axis.setMultiFormat(year, bold + "{value|mmm yyyy}", month, "-{value|mmm}", 1, true);
    } else if (span > 2419200) {
        axis.setMultiFormat(year, bold + "{value|yyyy\nmmm d}", month, bold + "{value|mmm d}", 1, true);
        axis.setMultiFormat2(day, "-{value|d}", 1, true);
    } else if (span > 604800) {
        axis.setMultiFormat2(year, bold + "{value|yyyy\nmmm d}", 1, true);
        axis.setMultiFormat(month, bold + "{value|mmm d}", day, "-{value|d}", 1, true);
    } else if (span > 86400) {
        axis.setMultiFormat(year, bold + "{value|yyyy mmm d\nhh:nn a}", month, bold + "{value|mmm d\nhh:nn a}", 1,
                            true);
        axis.setMultiFormat(day, bold + "{value|mmm d\nhh:nn a}", hour, "-{value|hh:nn a}", 1, true);
    } else if (span > 3600) {
        axis.setMultiFormat2(day, bold + "{value|yyyy mmm d\nhh:nn a}", 1, true);
        axis.setMultiFormat2(hour, bold + "{value|hh:nn a}", 1, true);
        axis.setMultiFormat2(all, "-{value|hh:nn a}", 1, true);
    } else if (span > 60) {
        axis.setMultiFormat2(hour, bold + "{value|mmm d\nhh:nn a}", 1, true);
        axis.setMultiFormat(minute, "<*font=bold*>{value|hh:nn a}", all, "-{value|nn:ss}", 1, true);
    } else {
        axis.setMultiFormat(hour, "<*font=bold*>{value|hh:nn:ss a}", minute, "<*font=bold*>{value|hh:nn:ss a}", 1,
                            true);
        axis.setMultiFormat(second, "{value|ss.f}", all, "-:{value|ss.f}", 1, true);
    }
}

int GanttTaskRows(const ChartData& d) {
    if (d.m_ganttTasks > 0) return d.m_ganttTasks;
    // No task count: as many rows as the largest row number asks for.
    double largest = 1;
    // A task is four values with the row number second, so rows 2 and 5 give 5. An incomplete task
    // at the end is ignored, and so is a row number that is not finite.
    for (int t = 0; 4 * t + 3 < d.valueCount(); ++t)
        if (std::isfinite(d.m_values[4 * t + 1])) largest = std::max(largest, d.m_values[4 * t + 1]);
    // The cap keeps the conversion within the range of int. The result is at least 1, which the
    // division by the row count in BuildGanttChart depends on.
    return static_cast<int>(std::min(largest, 1e6));
}

void BuildGanttChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    const int tasks = GanttTaskRows(d);
    const int measured = MeasureXLabels(doc, *chart);
    // The full label width is kept free, without the reduction for slanted text used by the other
    // charts.
    const int left = std::max(70, measured + 35);
    const int top = d.m_yAxisTitle.empty() ? 70 : 90;
    const int height = std::max(0, h - 2 * top);
    chart->setPlotArea(left, top, std::max(0, w - left - 70), height, 0xffffff, 0xeeeeee, LineColor, 0xc0c0c0,
                       0xc0c0c0);
    chart->setGridWidth(2, 1, 1, 1);
    AddChartBackground(look, *chart);
    // The time axis runs over the schedule's bounds.
    if (d.m_timeMax > d.m_timeMin) chart->yAxis()->setDateScale(d.m_timeMin, d.m_timeMax);
    AddGanttTimeFormats(*chart->yAxis(), std::trunc(d.m_timeMax - d.m_timeMin));
    chart->xAxis()->setWidth(2);
    chart->yAxis()->setWidth(2);
    chart->setYAxisOnRight(true);
    // Rows count downwards from the top once the axes are swapped.
    chart->xAxis()->setReverse(true);
    chart->xAxis()->setTickOffset(0.5);
    AddTitleBox(d, look, *chart);
    if (measured != 0) {
        const int n = std::min(tasks, d.labelCount());
        chart->xAxis()->setLabels(std::vector<std::string>(d.m_labels.begin(), d.m_labels.begin() + n));
    }
    // Crossed: the tasks are on the kit's x axis, the times on its y axis.
    AddAxisTitle(chart->xAxis(), d.m_yAxisTitle);
    AddAxisTitle(chart->yAxis(), d.m_xAxisTitle);
    chart->xAxis()->setTickOffset(0.5);
    // The row height is divided as whole numbers first: 460 pixels for 8 rows give 57, and 60% of
    // that is a bar 34 thick.
    const int thickness = static_cast<int>((height / tasks) * 0.6);
    for (int k = 0; k < d.m_objectCount; ++k) {
        const int n = d.GetObjectLength(k);
        std::vector<double> values(std::max(n, 1));
        d.GetObjectValues(k, values.data());
        std::vector<double> rows, starts, ends;
        for (int j = 0; 4 * j + 3 < n; ++j) {
            // Row numbers in the data start at 1, positions on the axis at 0.
            rows.push_back(values[4 * j + 1] - 1);
            starts.push_back(values[4 * j + 2]);
            ends.push_back(values[4 * j + 3]);
        }
        BoxWhiskerLayer* layer = chart->addBoxWhiskerLayer(starts, ends, {}, {}, {}, -1, LineColor, -1);
        // The boxes need explicit rows, as tasks may come in any order and several may share a
        // row.
        layer->setXData(rows);
        layer->setBorderColor(static_cast<Color>(0xffff0007u), 0);
        layer->setDataWidth(thickness);
    }
    LegendBox* legend = chart->addLegend2(left, height + top + 20, -2, kChartBoldFont, 8);
    legend->setBackground(0xdddddd, -1, 0);
    // Key j pairs legend name j with data colour j, so the names must follow the order of the
    // objects.
    for (int j = 0; j < d.m_legendCount && j < static_cast<int>(d.m_legends.size()); ++j)
        legend->addKey(d.m_legends[j], chart->chartDataColor(j), 0);
    chart->swapXY(true);
}
