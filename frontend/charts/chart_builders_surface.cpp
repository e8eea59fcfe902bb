// The builders of curve, surface, radar and contour charts.
#include <algorithm>
#include <string>
#include <vector>

#include "frontend/charts/chart_builders.h"

using namespace chartkit;

namespace {

// The values of object k.
std::vector<double> ObjectValues(const ChartData& d, int k) {
    // An object number out of range has length 0 and so gives an empty vector.
    std::vector<double> v(std::max(d.GetObjectLength(k), 0));
    if (!v.empty()) d.GetObjectValues(k, v.data());
    return v;
}

std::vector<double> GroupValues(const ChartData& d, int g) {
    // The first call counts and the second copies, which puts the values of the group's objects
    // one after another in object order.
    std::vector<double> v(std::max(d.GetGroupValues(g, nullptr), 0));
    if (!v.empty()) d.GetGroupValues(g, v.data());
    return v;
}

// Points given as width objects of one length, or as one object of
// consecutive tuples; false for any other shape.
bool PointColumns(const ChartData& d, int first, int objects, int width, std::vector<std::vector<double>>& columns) {
    // On success all columns have the same length, possibly 0. After a false return they may be
    // partly filled and must not be used.
    columns.assign(width, {});
    if (objects == width) {
        const int length = d.GetObjectLength(first);
        for (int c = 0; c < width; ++c) {
            // Each length is compared with that of the first object, since entry i of every column
            // has to belong to the same point.
            if (d.GetObjectLength(first + c) != length) return false;
            columns[c] = ObjectValues(d, first + c);
        }
        return true;
    }
    if (objects != 1) return false;
    const std::vector<double> v = ObjectValues(d, first);
    // With width 3, six values make two points and seven are refused; an object without values
    // passes as zero points.
    if (v.size() % width != 0) return false;
    for (size_t i = 0; i < v.size(); i += width)
        for (int c = 0; c < width; ++c) columns[c].push_back(v[i + c]);
    return true;
}

// A caption measured off the chart, then drawn with its middle at x.
void AddCaption(BaseChart& chart, const std::string& text, int middle, int top) {
    TextBox* probe = chart.addText(-100, -100, text, kChartTitleFont, 15, TextColor, TopLeft, 0);
    // The width is known only once a text box exists, hence the first box. A text 100 pixels wide
    // with its middle at 650 starts at 600.
    const int width = probe->getWidth();
    chart.addText(middle - width / 2, top, text, kChartTitleFont, 15, TextColor, TopLeft, 0);
}

}  // namespace

// ---- curve ----

void BuildCurveChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    // The margins take 70 pixels on each side; a chart smaller than 140 gets a plot of size 0
    // instead of a negative one.
    AddPlotArea(look, *chart, 70, std::max(w - 140, 0), std::max(h - 140, 0), look.m_gridColor);
    AddNumberAxesFrame(d, look, *chart);
    if (!d.m_xAxisTitle.empty()) chart->xAxis()->setTitle(d.m_xAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_yAxisTitle.empty()) chart->yAxis()->setTitle(d.m_yAxisTitle, kChartBoldFont, 10, TextColor);
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int k = d.GetGroupObjectCount(g);
        const int n = d.GetGroupValues(g, nullptr);
        std::vector<double> x, y;
        // Pairs come as one object, or as single values when there are as many objects as values:
        // four objects with four values give two points. Two objects are left to the next branch,
        // which reads them as an x and a y column.
        if (k == 1 || (k > 2 && k % 2 == 0 && k == n)) {
            // x, y pairs one after another.
            if (n % 2 != 0) {
                doc.ReportChartError(CHART_ERR_SHAPE);
                return;
            }
            const std::vector<double> v = GroupValues(d, g);
            for (int i = 0; i + 1 < n; i += 2) {
                x.push_back(v[i]);
                y.push_back(v[i + 1]);
            }
        } else if (k == 2) {
            const int first = d.m_groupStart[g];
            // The columns must match in length because x[i] and y[i] form one point.
            if (d.GetObjectLength(first + 1) != d.GetObjectLength(first)) {
                doc.ReportChartError(CHART_ERR_SHAPE);
                return;
            }
            x = ObjectValues(d, first);
            y = ObjectValues(d, first + 1);
        } else {
            doc.ReportChartError(CHART_ERR_SHAPE);
            return;
        }
        // The layer is created from the y values alone; setXData then places them at their own x
        // positions.
        LineLayer* layer = chart->addLineLayer(y, Automatic, LegendName(d, g));
        layer->setXData(x);
        layer->setLineWidth(3);
    }
}

// ---- surface ----

int SurfaceColorAxisX(int w, int pw) { return w / 2 - 5 * std::max(pw, 533) / 12; }

void BuildSurfaceChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<SurfaceChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    // Only the number of objects is checked here. Whether their lengths agree comes out in
    // PointColumns near the end, when the frame is already built.
    if (d.m_groupCount != 1 || (d.m_objectCount != 1 && d.m_objectCount != 3)) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    AddTitleBox(d, look, *chart);
    const int pw = std::max(w - 140, 0), ph = std::max(h - 140, 0);
    // The region is centred in the chart and takes half of the plot width and height.
    chart->setPlotRegion(w / 2, h / 2, pw / 2, ph / 2, ph / 2);
    chart->setSurfaceAxisGrid(static_cast<Color>(0xdd000000u), -1, -1, -1);
    chart->setContourColor(static_cast<Color>(0x80ffffffu), -1);
    if (!d.m_threeD) chart->setWallColor(0xffffff, -1, -1, 0xffffff);
    AddChartBackground(look, *chart);
    const Color dotted = chart->dashLineColor(static_cast<Color>(0xc0000000u), 0x202);
    chart->setSurfaceAxisGrid(static_cast<Color>(0xc0000000u), static_cast<Color>(0xc0000000u), dotted, dotted);
    chart->setInterpolation(80, 80, true);
    chart->setPerspective(12);
    ColorAxis* scale = chart->setColorAxis(SurfaceColorAxisX(w, pw), h / 2, Center, ph / 2, Left);
    // The flag picks the gradient mode of the colour axis; the flat look also changes the lighting
    // and the axis border.
    if (d.m_threeD) {
        scale->setColorGradient(true, {}, -1, -1);
    } else {
        chart->setLighting(1, 0, 0, 0);
        scale->setColorGradient(false, {}, -1, -1);
        scale->setAxisBorder(-1, 0);
    }
    chart->xAxis()->setWidth(2);
    chart->yAxis()->setWidth(2);
    chart->yAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 0);
    chart->zAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 0);
    chart->xAxis()->setLabelStyle(kChartLabelFont, 8, TextColor, 45);
    chart->xAxis()->setLabelFormat(kChartNumberFormat);
    chart->yAxis()->setLabelFormat(kChartNumberFormat);
    chart->zAxis()->setLabelFormat(kChartNumberFormat);
    if (!d.m_xAxisTitle.empty()) chart->xAxis()->setTitle(d.m_xAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_yAxisTitle.empty()) chart->yAxis()->setTitle(d.m_yAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_zAxisTitle.empty()) chart->zAxis()->setTitle(d.m_zAxisTitle, kChartBoldFont, 10, TextColor);
    const std::string legend = d.m_legends.empty() ? std::string() : d.m_legends[0];
    bool unlabelled = d.m_objectCount == 1;
    // Stays true only for a single object whose first three labels are all missing or empty; the
    // loop stops at the first one with text. Data in three objects never gets the caption.
    for (int i = 0; i < 3 && unlabelled; ++i) unlabelled = i >= d.labelCount() || d.m_labels[i].empty();
    // The caption is centred at 13/16 of the width and starts at 17/20 of the height: x 650 and y
    // 510 on an 800 by 600 chart.
    if (unlabelled) AddCaption(*chart, legend, 13 * w / 16, 17 * h / 20);
    scale->setTitle(legend, kChartBoldFont, 10, TextColor);
    std::vector<std::vector<double>> columns;
    // The columns are x, y and z in this order, whether they come as three objects or as triples
    // in one.
    if (!PointColumns(d, d.m_groupStart[0], d.m_objectCount, 3, columns)) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    chart->setData(columns[0], columns[1], columns[2]);
}

// ---- radar ----

void BuildRadarChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<PolarChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    // The first group sets the number of spokes. The others must match it, as all groups share one
    // set of angular labels.
    const int n = d.GetGroupValues(0, nullptr);
    for (int g = 1; g < d.m_groupCount; ++g)
        if (d.GetGroupValues(g, nullptr) != n) {
            doc.ReportChartError(CHART_ERR_SHAPE);
            return;
        }
    AddTitleBox(d, look, *chart);
    AddChartBackground(look, *chart);
    LegendBox* legend = chart->addLegend(static_cast<int>(w * 0.9), static_cast<int>(h * 0.1), true, kChartBoldFont, 10);
    legend->setAlignment(TopRight);
    if (d.m_threeD) legend->setBackground(0xdddddd, Transparent, 3);
    const int cx = w / 2, cy = h / 2, r = std::min(cx, cy);
    // Three quarters of the space left after 15 pixels: on an 800 by 600 chart r is 300 and the
    // radius 285 * 3 / 4 = 213. The lower limit of 20 keeps the radius at 15 or more on tiny
    // charts.
    const int radius = (std::max(r - 15, 20) * 3) / 4;
    chart->setPlotArea(cx, cy + 15, radius, 0xffffff, Transparent, 1);
    if (d.m_sharedCategories) {
        // Limited both by the values per group and by the names at hand, so no spoke gets a
        // surplus label and the list is not read past its end.
        const size_t k = std::min<size_t>(std::max(n, 0), d.m_categoryNames.size());
        chart->angularAxis()->setLabels(std::vector<std::string>(d.m_categoryNames.begin(), d.m_categoryNames.begin() + k));
    } else {
        const size_t k = std::min<size_t>(std::max(n, 0), d.m_labels.size());
        chart->angularAxis()->setLabels(std::vector<std::string>(d.m_labels.begin(), d.m_labels.begin() + k));
    }
    for (int g = 0; g < d.m_groupCount; ++g) {
        const Color c = chart->getColor(BaseChart::dataColorWord(g));
        const std::vector<double> v = GroupValues(d, g);
        // The area takes the group's colour with the top bit set and the line takes it unchanged.
        // Only the area carries the name, so a group has one legend entry.
        chart->addAreaLayer(v, static_cast<Color>(static_cast<unsigned>(c) | 0x80000000u), LegendName(d, g));
        chart->addLineLayer(v, c, "")->setLineWidth(3);
    }
}

// ---- contour ----

void BuildContourChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    const ChartData& d = doc.data();
    std::vector<std::vector<double>> columns;
    // The group count is tested first, so m_groupStart[0] is read only when there is exactly one
    // group. The shape is settled before anything is drawn.
    if (d.m_groupCount != 1 || !PointColumns(d, d.m_groupStart[0], d.GetGroupObjectCount(0), 3, columns)) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    // Three quarters of an inch is kept free on the right for the colour axis. At 96 dpi that is
    // 72 pixels, so a chart 800 wide has a plot of 588.
    const int pw = std::max(0, w - (3 * look.m_dpiX) / 4 - 140), ph = std::max(0, h - 140);
    const Color dotted = chart->dashLineColor(static_cast<Color>(0x80000000u), 0x0202);
    chart->setPlotArea(70, 70, pw, ph, -1, -1, -1, dotted, -1);
    AddTitleBox(d, look, *chart);
    AddChartBackground(look, *chart);
    chart->xAxis()->setTickDensity(40, -1);
    chart->yAxis()->setTickDensity(40, -1);
    if (!d.m_xAxisTitle.empty()) chart->xAxis()->setTitle(d.m_xAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_yAxisTitle.empty()) chart->yAxis()->setTitle(d.m_yAxisTitle, kChartBoldFont, 10, TextColor);
    ContourLayer* layer = chart->addContourLayer(columns[0], columns[1], columns[2]);
    // Stands a quarter inch right of the plot and is as tall as it: at 96 dpi with pw 588, x is 24
    // + 588 + 70 = 682.
    ColorAxis* scale = layer->setColorAxis(look.m_dpiX / 4 + pw + 70, 70, TopLeft, ph, Right);
    // The grid has to be moved in front of the layer, whose filled contours would otherwise cover
    // it.
    chart->getPlotArea()->moveGridBefore(layer);
    if (d.m_legendCount > 0) scale->setTitle(LegendName(d, 0), kChartBoldFont, 10, TextColor);
    if (d.m_threeD) {
        // With a smooth gradient the contour lines are made transparent, so only the colours show
        // the height.
        scale->setColorGradient(true, {}, -1, -1);
        layer->setContourColor(Transparent, -1);
    }
}
