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
void BuildLineChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildHistogramChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width,
                         int height);
void BuildScatterChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildBubbleChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);

// ---- curve, surface, radar and contour charts ----
void BuildCurveChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildSurfaceChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildRadarChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
void BuildContourChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
// The x position of a surface chart's colour scale in a window w wide whose
// plot is pw wide.
int SurfaceColorAxisX(int w, int pw);

// The cumulative percentages of the first bins counts (all 0 when every
// count is 0).
std::vector<double> CumulativePercentages(const std::vector<int>& counts, int bins);
// The factor from bubble sizes to symbol pixels in a width x height chart:
// the largest bubble covers about 2.5% of the chart; 1 when the largest size
// is 0 or below.
double BubbleSizeScale(const ChartData& d, int width, int height);
// Pixels kept free at the ends of both axes of a bubble chart whose largest
// bubble is largest pixels across (0 without bubbles).
int BubbleMargin(double largest, int width, int height);
// The sizes as texts of d.m_digits digits, a new extra field of the chart.
void AddBubbleSizeField(const ChartData& d, chartkit::XYChart& chart, const std::vector<double>& sizes);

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
// True when the document has label text (a label that is not empty).
bool HasLabelText(const ChartData& d);
// Legend name g, or "" when there is none.
std::string LegendName(const ChartData& d, int g);
