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
// After the plot area of a chart with numbers on both axes: the title box,
// the background, both axes 2 wide, the standard legend, and number labels
// (y upright, x at 45 degrees).
void AddNumberAxesFrame(const ChartData& d, const ChartLook& look, chartkit::XYChart& chart);
// True when the document has label text (a label that is not empty).
bool HasLabelText(const ChartData& d);
// Legend name g, or "" when there is none.
std::string LegendName(const ChartData& d, int g);

// ---- tornado, Gantt, network and space-time charts ----

void BuildTornadoChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width,
                       int height);
void BuildGanttChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);
// NETARC and NETNODE, by the document's type.
void BuildNetworkChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width,
                       int height);
void BuildSpaceTimeChart(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width,
                         int height);

// A tornado category: outcomes A and B, the ends of A's box (a3 to a4) and
// of B's box (a2 to a1) about the base, the spread |A - B| and the label.
struct TornadoCategory {
    double a, b, a1, a2, a3, a4, spread;
    std::string label;
};
// The categories of outcomes A and B about base, with their labels, sorted
// by spread (stable: equal spreads keep their order).
std::vector<TornadoCategory> TornadoCategories(const std::vector<double>& a, const std::vector<double>& b,
                                               double base, const std::vector<std::string>& labels);
// The time label formats of a Gantt time axis for a schedule of span seconds.
void AddGanttTimeFormats(chartkit::Axis& axis, double span);
// Task rows of a Gantt chart: m_ganttTasks, or when that is 0 or less the
// largest row number in the data (at least 1).
int GanttTaskRows(const ChartData& d);
// The symbol size of the network charts: width x height / 40000, held to 3..20.
int DataSymbolSize(const chartkit::BaseChart& chart);
// Width in pixels of the widest y-axis label of the document (0 without).
int MeasureYLabels(const CChartDirDoc& doc, chartkit::BaseChart& chart);
// The arrow from a tail to a head pixel position: its pixel length less
// allowance, and its direction in degrees clockwise from straight up.
void ArrowBetween(int tailX, int tailY, int headX, int headY, double allowance, double& length, double& direction);
