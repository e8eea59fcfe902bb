// The per-type chart builders: each fills the chart object of its type from
// the prepared document, with the view's look. They only add to the chart;
// data that does not fit the type is reported once per document (code 0) and
// what was added before stays on the chart.
#pragma once

#include "chartkit.h"
#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"

// The built-in builder of a type; nullptr for types drawn with the common
// frame only.
ChartBuilder BuiltInChartBuilder(int type);

void BuildPieChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildBarChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);

// Width in pixels of the widest x label (0 when the type gets no explicit x
// labels); measured with a probe text placed outside the chart.
int MeasureXLabels(const CChartDirDoc& doc, chartkit::BaseChart& chart);

// The steps the builders share.
void AddTitleBox(const ChartData& d, const ChartLook& look, chartkit::BaseChart& chart);
void AddChartBackground(const ChartLook& look, chartkit::BaseChart& chart);
// The plot area at (left, 70) with the plot's own vertical gradient.
void AddPlotArea(const ChartLook& look, chartkit::XYChart& chart, int left, int width, int height,
                 chartkit::Color vGrid);
void AddStandardLegend(chartkit::BaseChart& chart);
// Legend name g, or "" when there is none.
std::string LegendName(const ChartData& d, int g);
