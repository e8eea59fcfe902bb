// The chart builders of the chart window, per chart type.
#include "frontend/charts/chart_builders.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace chartkit;

void AddTitleBox(const ChartData& d, const ChartLook& look, BaseChart& chart) {
    if (d.m_title.empty()) return;
    const int effect = d.m_threeD ? chart.glassEffect(3, 8, 5) : 0;
    TextBox* title = chart.addTitle(d.m_title, kChartTitleFont, 15, TextColor, Transparent, Transparent);
    title->setBackground(look.m_backColor1, look.m_backColor2, effect);
}

void AddChartBackground(const ChartLook& look, BaseChart& chart) {
    const Color gradient =
        chart.linearGradientColor(0, 0, 0, chart.getHeight(), look.m_backColor1, look.m_backColor2, false);
    chart.setBackground(gradient, Transparent, 0);
}

void AddPlotArea(const ChartLook& look, XYChart& chart, int left, int width, int height, Color vGrid) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const Color bg = chart.linearGradientColor(0, 70, 0, 70 + height, look.m_backColor1, look.m_backColor2, false);
    chart.setPlotArea(left, 70, width, height, bg, -1, look.m_gridColor, look.m_gridColor, vGrid);
}

void AddStandardLegend(BaseChart& chart) {
    LegendBox* legend = chart.addLegend(50, 28, false, kChartBoldFont, 10);
    legend->setBackground(Transparent, -1, 0);
}

std::string LegendName(const ChartData& d, int g) {
    if (g < 0 || g >= d.m_legendCount || g >= static_cast<int>(d.m_legends.size())) return std::string();
    return d.m_legends[g];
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
    TextBox* probe = chart.addText(-100, -100, "", kChartLabelFont, 8, TextColor, TopLeft, 0);
    int widest = 0;
    auto measure = [&](const std::string& text) {
        probe->setText(text);
        widest = std::max(widest, probe->getWidth());
    };
    if (d.m_sharedCategories) {
        const int n = d.m_groupCount > 0 ? d.valueCount() / d.m_groupCount : 0;
        for (int i = 0; i < n && i < static_cast<int>(d.m_categoryNames.size()); ++i) measure(d.m_categoryNames[i]);
    } else if (d.m_groupCount == 1 || !d.m_labelsPerValue) {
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
    if (d.m_groupCount != 1) {
        doc.ReportChartError(CHART_ERR_SHAPE);
        return;
    }
    AddTitleBox(d, look, *chart);
    const int r = std::max(std::min(w / 3, 2 * h / 7), 20);
    // The first legend name is a caption under the pie, centred.
    const std::string caption = d.m_legends.empty() ? std::string() : d.m_legends[0];
    TextBox* probe = chart->addText(-100, -100, caption, kChartTitleFont, 15, TextColor, TopLeft, 0);
    const int width = probe->getWidth();
    chart->addText(w / 2 - width / 2, 18 * h / 20, caption, kChartTitleFont, 15, TextColor, TopLeft, 0);
    chart->setPieSize(w / 2, 9 * h / 20 + 20, r);
    if (d.m_sharedCategories) {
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

// ---- the table ----

ChartBuilder BuiltInChartBuilder(int type) {
    switch (type) {
        case CHART_PIE: return BuildPieChart;
        default: return nullptr;
    }
}
