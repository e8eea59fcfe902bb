// Network and space-time charts: arcs between points of the plane, drawn as
// arrows, double arrows or plain lines in one colour per group.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frontend/charts/chart_builders.h"

using namespace chartkit;

// Draws networks and space-time charts from groups of arcs, each arc being a tail, a head and a
// kind value. BuildArcChart runs twice over the groups: the first pass reads the arcs, adds their
// end points or nodes as scatter layers and gathers the range, the second adds arrows and plain
// lines. Scales and axis layout sit between the passes, because arrow lengths and directions are
// worked out in pixels. The two public builders differ in the chart type they pass on. A group of
// the wrong shape stops the build with CHART_ERR_SHAPE.
int DataSymbolSize(const BaseChart& chart) {
    // An 800 by 600 chart gives 480000 / 40000 = 12; anything below 160000 square pixels stays at
    // 3.
    return std::clamp(chart.getWidth() * chart.getHeight() / 40000, 3, 20);
}

// Returns the pixel width of the widest y label, found by putting each text in turn into one box
// placed off the canvas; 0 without labels.
int MeasureYLabels(const CChartDirDoc& doc, BaseChart& chart) {
    const ChartData& d = doc.data();
    if (d.m_yLabels.empty()) return 0;
    TextBox* probe = chart.addText(-100, -100, "", kChartLabelFont, 8, TextColor, TopLeft, 0);
    int widest = 0;
    for (const std::string& label : d.m_yLabels) {
        probe->setText(label);
        widest = std::max(widest, probe->getWidth());
    }
    // The box stays part of the chart, so it is emptied once the measuring is done.
    probe->setText("");
    return widest;
}

// Takes pixel positions and gives a length, shortened by the allowance but never below 0, and a
// direction in degrees clockwise from straight up. From (0,0) to (3,-4) the length is 5 and the
// direction about 36.9; to (3,4) it is about 143.1. Directions up and to the left come out
// negative.
void ArrowBetween(int tailX, int tailY, int headX, int headY, double allowance, double& length, double& direction) {
    const double dx = headX - tailX, dy = headY - tailY;
    length = std::max(0.0, std::sqrt(dx * dx + dy * dy) - allowance);
    // Level arcs are handled apart because the slope below divides by dy. Two coinciding points
    // also land here and get direction 90 with length 0.
    if (dy == 0) {
        direction = dx < 0 ? 270 : 90;
    } else {
        // Pixel y grows downwards: straight up is dy below 0.
        direction = std::atan(-dx / dy) * 180 / 3.141592653589793;
        // The arctangent covers only the upper half turn, so downward arcs are turned round by 180
        // degrees.
        if (dy > 0) direction += 180;
    }
}

namespace {

// The arcs of a group: tails, heads and kind values.
struct Arcs {
    // Parallel columns: entry j of each belongs to arc j. size() looks at tailX alone, which holds
    // because GroupArcs fills all five equally before it returns true.
    std::vector<double> tailX, tailY, headX, headY, kind;
    size_t size() const { return tailX.size(); }
};

// Five objects of equal length, or one object (or single values) of
// consecutive (tail x, tail y, head x, head y, kind) quintuples; false for
// any other shape.
bool GroupArcs(const ChartData& d, int g, Arcs& arcs) {
    arcs = Arcs{};
    const int k = d.GetGroupObjectCount(g);
    // With a null target GetGroupValues only counts.
    const int n = d.GetGroupValues(g, nullptr);
    std::vector<double>* columns[5] = {&arcs.tailX, &arcs.tailY, &arcs.headX, &arcs.headY, &arcs.kind};
    // Tested before the quintuple form, so five objects of one value each are read as columns and
    // give a single arc.
    if (k == 5) {
        const int first = d.m_groupStart[g];
        const int m = d.GetObjectLength(first);
        for (int c = 0; c < 5; ++c) {
            if (d.GetObjectLength(first + c) != m) return false;
            // Sized to at least one element while being filled so that data() points at real
            // storage, then cut back to m; empty objects thus give no arcs rather than an error.
            columns[c]->resize(std::max(m, 1));
            d.GetObjectValues(first + c, columns[c]->data());
            columns[c]->resize(m);
        }
        return true;
    }
    // Many objects count as single values when there are as many objects as values: 10 objects
    // with 10 values give two arcs. The values 1, 2, 3, 4, 0 mean an arc from (1,2) to (3,4) of
    // kind 0.
    if (k == 1 || (k > 5 && k % 5 == 0 && k == n)) {
        if (n % 5 != 0) return false;
        std::vector<double> values(std::max(n, 1));
        d.GetGroupValues(g, values.data());
        for (int i = 0; i + 5 <= n; i += 5)
            for (int c = 0; c < 5; ++c) columns[c]->push_back(values[i + c]);
        return true;
    }
    return false;
}

enum ArcKind { PlainLine, Forward, Backward, BothWays };

ArcKind KindOf(double w) {
    // Large and infinite values must leave before the cast to int below, which is undefined for
    // numbers that do not fit. NaN passes this test and is caught by the next one.
    if (std::fabs(w) >= 100) return Forward;
    if (!std::isfinite(w)) return Forward;
    // The fraction is dropped towards zero: 2.9 is Backward and -0.5 is PlainLine, while 1, 7 and
    // -2 are all Forward.
    switch (static_cast<int>(std::trunc(w))) {
        case 0: return PlainLine;
        case 2: return Backward;
        case 3: return BothWays;
        default: return Forward;
    }
}

struct Range {
    // The limits start inverted, so the first point sets both ends and any() stays false until
    // then. A NaN coordinate fails the comparisons in take() and leaves the limits alone.
    double minX = std::numeric_limits<double>::infinity(), maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity(), maxY = -std::numeric_limits<double>::infinity();
    void take(double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool any() const { return minX <= maxX; }
};

void BuildArcChart(CChartDirDoc& doc, const ChartLook& look, XYChart& chart, int w, int h, int type) {
    const ChartData& d = doc.data();
    const bool spaceTime = type == CHART_SPACETIME;
    const int symbol = DataSymbolSize(chart);
    // Frame.
    if (spaceTime) {
        // The label width moves the left edge of the plot and is taken off its width, so the right
        // margin stays at 70: with w 800 and room 40 the plot runs from 110 to 730.
        const int room = MeasureYLabels(doc, chart);
        AddPlotArea(look, chart, 70 + room, w - room - 140, h - 140, look.m_gridColor);
    } else {
        AddPlotArea(look, chart, 70, w - 140, h - 140, look.m_gridColor);
    }
    AddNumberAxesFrame(d, look, chart);
    if (!d.m_xAxisTitle.empty()) chart.xAxis()->setTitle(d.m_xAxisTitle, kChartBoldFont, 10, TextColor);
    if (!d.m_yAxisTitle.empty()) chart.yAxis()->setTitle(d.m_yAxisTitle, kChartBoldFont, 10, TextColor);

    // Pass 1: the points of each group as a scatter layer, and the range.
    Range range;
    // The layers are kept because the second pass asks them for the pixel positions of plain
    // lines.
    std::vector<ScatterLayer*> points(d.m_groupCount, nullptr);
    std::vector<Arcs> groups(d.m_groupCount);
    const bool labelled = !d.m_labels.empty() && HasLabelText(d);
    // Both counters run on across the groups, since the labels are numbered through the whole
    // chart.
    int arcLabel = -1, nodeLabel = -1;
    for (int g = 0; g < d.m_groupCount; ++g) {
        Arcs& arcs = groups[g];
        if (!GroupArcs(d, g, arcs)) return doc.ReportChartError(CHART_ERR_SHAPE);
        std::vector<double> xs, ys;
        const size_t m = arcs.size();
        if (type == CHART_NETNODE && g < static_cast<int>(d.m_netX.size())) {
            // The smallest of the node count and the two list lengths is used, so neither list is
            // read past its end.
            const int nodes = std::min<int>(d.m_netNodeCount[g], std::min(d.m_netX[g].size(), d.m_netY[g].size()));
            xs.assign(d.m_netX[g].begin(), d.m_netX[g].begin() + nodes);
            ys.assign(d.m_netY[g].begin(), d.m_netY[g].begin() + nodes);
        } else {
            // Without a node list the points are the arc ends, all tails first and then all heads;
            // an end shared by several arcs appears once for each.
            xs = arcs.tailX;
            xs.insert(xs.end(), arcs.headX.begin(), arcs.headX.end());
            ys = arcs.tailY;
            ys.insert(ys.end(), arcs.headY.begin(), arcs.headY.end());
        }
        for (size_t i = 0; i < xs.size(); ++i) range.take(xs[i], ys[i]);
        // Space-time points are drawn with size 0 and no name; the legend entry of such a group
        // comes from its vector layer in the second pass.
        points[g] = spaceTime ? chart.addScatterLayer(xs, ys, "", look.m_symbol, 0, -1, -1)
                              : chart.addScatterLayer(xs, ys, LegendName(d, g), look.m_symbol, symbol, -1, -1);
        if (spaceTime || !labelled) continue;
        auto place = [&](int index, int point) {
            if (index < d.labelCount() && !d.m_labels[index].empty())
                points[g]->addCustomDataLabel(0, point, d.m_labels[index], kChartBoldFont, 8, TextColor, 0);
        };
        if (type == CHART_NETNODE) {
            // A node with an empty label still uses up its number, so later labels stay on their
            // own nodes.
            for (size_t j = 0; j < xs.size(); ++j) place(++nodeLabel, static_cast<int>(j));
        } else {
            for (size_t j = 0; j < m; ++j) {
                place(arcLabel + 1, static_cast<int>(2 * j));
                place(arcLabel + 2, static_cast<int>(2 * j + 1));
                arcLabel += 2;
            }
        }
    }

    // Scales, then the layout that turns values into pixels.
    if (range.any()) {
        // Leaves an eighteenth of the range free at each side: 0 to 180 becomes -10 to 190.
        const double padX = (range.maxX - range.minX) / 18;
        chart.xAxis()->setLinearScale(range.minX - padX, range.maxX + padX, 0, 0);
        if (spaceTime) {
            // The y margin is a whole number of at least 1, matched by as many empty labels at
            // either end. For y from 1 to 20 with 20 labels, k is 1 and the axis runs from 0 to 21
            // with 22 entries, so each label keeps its row.
            const int k = std::max(1, static_cast<int>((range.maxY - range.minY) / 18));
            std::vector<std::string> labels(k);
            labels.insert(labels.end(), d.m_yLabels.begin(), d.m_yLabels.end());
            labels.insert(labels.end(), k, std::string());
            chart.yAxis()->setLinearScale2(range.minY - k, range.maxY + k, labels);
        } else {
            const double padY = (range.maxY - range.minY) / 18;
            chart.yAxis()->setLinearScale(range.minY - padY, range.maxY + padY, 0, 0);
        }
    }
    // Has to follow the scales and precede the second pass, which reads pixel coordinates.
    chart.layoutAxes();

    // Pass 2: the arcs as arrows or lines.
    for (int g = 0; g < d.m_groupCount; ++g) {
        const Arcs& arcs = groups[g];
        const Color colour = BaseChart::dataColor(g);
        std::vector<double> xs, ys, lengths, directions;
        auto arrow = [&](double tx, double ty, double hx, double hy, bool back) {
            double length, direction;
            // In networks half a symbol is taken off the length to make up for the point drawn
            // there; with symbol size 12 that is 6 pixels.
            ArrowBetween(chart.getXCoor(tx), chart.getYCoor(ty), chart.getXCoor(hx), chart.getYCoor(hy),
                         spaceTime ? 0.0 : 0.5 * symbol, length, direction);
            xs.push_back(tx);
            ys.push_back(ty);
            lengths.push_back(length);
            directions.push_back(direction);
            // A double arrow is two arrows: the second starts at the head with the same length and
            // the opposite direction.
            if (!back) return;
            xs.push_back(hx);
            ys.push_back(hy);
            lengths.push_back(length);
            directions.push_back(direction + 180);
        };
        for (size_t j = 0; j < arcs.size(); ++j) {
            const double tx = arcs.tailX[j], ty = arcs.tailY[j], hx = arcs.headX[j], hy = arcs.headY[j];
            switch (KindOf(arcs.kind[j])) {
                case PlainLine: {
                    const ScatterLayer* layer = points[g];
                    // Plain lines are drawn straight on the chart at the depth of the grid lines,
                    // not through the vector layer.
                    chart.addLine(layer->getXCoor(tx), layer->getYCoor(ty), layer->getXCoor(hx), layer->getYCoor(hy),
                                  colour, 3)
                        ->setZOrder(ChartLine::GridLinesZ);
                    break;
                }
                // The ends are swapped, so the arrow starts at the arc's head and points to its
                // tail.
                case Backward: arrow(hx, hy, tx, ty, false); break;
                case BothWays: arrow(tx, ty, hx, hy, true); break;
                case Forward: arrow(tx, ty, hx, hy, false); break;
            }
        }
        VectorLayer* vectors =
            chart.addVectorLayer(xs, ys, lengths, directions, 0, colour, spaceTime ? LegendName(d, g) : std::string());
        vectors->setLineWidth(2);
        vectors->setArrowHead(symbol, 0);
    }
}

}  // namespace

void BuildNetworkChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    // Anything other than CHART_NETNODE is drawn as an arc network. A chart that is not an XYChart
    // is left untouched, without an error.
    BuildArcChart(doc, look, *chart, w, h, doc.data().m_chartType == CHART_NETNODE ? CHART_NETNODE : CHART_NETARC);
}

void BuildSpaceTimeChart(CChartDirDoc& doc, const ChartLook& look, BaseChart& base, int w, int h) {
    auto* chart = dynamic_cast<XYChart*>(&base);
    if (chart == nullptr) return;
    BuildArcChart(doc, look, *chart, w, h, CHART_SPACETIME);
}
