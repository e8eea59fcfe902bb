// Colour scales, contour layers, interpolation onto grids and the axis
// margins of XY charts.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "chartkit.h"
#include "chartkit_internal.h"

namespace chartkit {

// ---- helpers ----

int cellContour(double v00, double v10, double v11, double v01, double level, double segments[2][4]) {
    // A NaN corner compares false with the level and so would pass for a high one, giving NaN
    // crossings; such a cell yields no line at all.
    if (!std::isfinite(v00) || !std::isfinite(v10) || !std::isfinite(v11) || !std::isfinite(v01)) return 0;
    // Crossings on the four edges, in order: bottom, right, top, left.
    const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The values follow the same order round the cell as the corner table, so entry e and entry e
    // + 1 always share an edge.
    const double value[4] = {v00, v10, v11, v01};
    double cross[4][2];
    int edges[4];
    int n = 0;
    for (int e = 0; e < 4; ++e) {
        const double a = value[e], b = value[(e + 1) % 4];
        // A corner exactly at the level counts as high. An edge is crossed only when its ends
        // differ in side, so b - a below is never zero, and the number of crossings round the cell
        // is 0, 2 or 4.
        if ((a < level) == (b < level)) continue;
        // Linear position along the edge: with a = 2, b = 6 and level 3, t is 0.25, a quarter of
        // the way from corner e.
        const double t = (level - a) / (b - a);
        cross[n][0] = corner[e][0] + t * (corner[(e + 1) % 4][0] - corner[e][0]);
        cross[n][1] = corner[e][1] + t * (corner[(e + 1) % 4][1] - corner[e][1]);
        edges[n] = e;
        ++n;
    }
    (void)edges;
    if (n == 2) {
        segments[0][0] = cross[0][0], segments[0][1] = cross[0][1];
        segments[0][2] = cross[1][0], segments[0][3] = cross[1][1];
        return 1;
    }
    if (n == 4) {
        // A saddle: the centre's side decides which crossings pair up.
        const bool centreHigh = (v00 + v10 + v11 + v01) / 4 >= level;
        const bool firstHigh = v00 >= level;
        // With four crossings, index and edge number agree. If the centre is on v00's side, v00
        // and v11 are joined and the lines cut off the other two corners: 0-1 and 2-3. Otherwise
        // they cut off v00 and v11: 0-3 and 2-1. Corners 10, 0, 8, 0 at level 4 have centre 4.5,
        // so the first pairing applies.
        const int pairs[2][2] = {{0, centreHigh == firstHigh ? 1 : 3}, {2, centreHigh == firstHigh ? 3 : 1}};
        for (int s = 0; s < 2; ++s) {
            segments[s][0] = cross[pairs[s][0]][0], segments[s][1] = cross[pairs[s][0]][1];
            segments[s][2] = cross[pairs[s][1]][0], segments[s][3] = cross[pairs[s][1]][1];
        }
        return 2;
    }
    return 0;
}

// Splits the range 0 to 1 evenly between the stops and blends the two neighbours byte by byte.
// With the five standard stops, f = 0.3 gives at = 1.2, so stop 1 is mixed with 20% of stop 2 and
// the result is 0x00ffcc. Fewer than two given colours select the standard scale.
int gradientColor(const std::vector<int>& given, double f) {
    static const std::vector<int> standard = {0x0000ff, 0x00ffff, 0x00ff00, 0xffff00, 0xff0000};
    const std::vector<int>& stops = given.size() >= 2 ? given : standard;
    f = std::clamp(std::isfinite(f) ? f : 0.0, 0.0, 1.0);
    const double at = f * (stops.size() - 1);
    // At f = 1 the position is the last stop itself; the limit keeps i + 1 inside the vector and
    // lets t reach 1 instead.
    const size_t i = std::min(static_cast<size_t>(at), stops.size() - 2);
    const double t = at - i;
    int out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (static_cast<unsigned>(stops[i]) >> shift) & 0xff;
        const int b = (static_cast<unsigned>(stops[i + 1]) >> shift) & 0xff;
        out |= static_cast<int>(std::lround(a + t * (b - a))) << shift;
    }
    return out;
}

std::string axisNumber(double v, const std::string& format) {
    // The number travels as the field "value" of an otherwise empty hot spot, so axis labels go
    // through the same format filling as hot spot texts.
    HotSpot value{0, 0, 0, 0, {}, {{"value", v}}};
    return fillFields(format, value);
}

// Returns ny rows of nx values, row 0 at y0. Points that form a complete grid are interpolated
// bilinearly; anything else falls back to distance weighting, which visits every point for every
// node.
std::vector<double> interpolateGrid(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& z, double x0, double x1, double y0, double y1,
                                    int nx, int ny) {
    // At least two nodes per direction, since sx and sy divide by nx - 1 and ny - 1. The result
    // then has the raised size, so a caller that indexes it must use the same minimum.
    nx = std::max(nx, 2);
    ny = std::max(ny, 2);
    std::vector<double> out(static_cast<size_t>(nx) * ny, std::nan(""));
    std::vector<std::array<double, 3>> points;
    // Vectors of unequal length are cut to the shortest.
    const size_t n = std::min({x.size(), y.size(), z.size()});
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(z[i])) points.push_back({x[i], y[i], z[i]});
    if (points.empty()) return out;
    // A full rectangular grid of points: bilinear between its nodes.
    std::vector<double> ux, uy;
    for (const auto& p : points) {
        ux.push_back(p[0]);
        uy.push_back(p[1]);
    }
    std::sort(ux.begin(), ux.end());
    ux.erase(std::unique(ux.begin(), ux.end()), ux.end());
    std::sort(uy.begin(), uy.end());
    uy.erase(std::unique(uy.begin(), uy.end()), uy.end());
    // A repeated position overwrites its entry and leaves the table smaller than the points, which
    // rules out the grid case. A gap does too: 3 distinct x and 2 distinct y need exactly 6
    // entries.
    std::map<std::pair<double, double>, double> table;
    for (const auto& p : points) table[{p[0], p[1]}] = p[2];
    const bool grid = ux.size() >= 2 && uy.size() >= 2 && table.size() == points.size() &&
                      table.size() == ux.size() * uy.size();
    auto sx = [&](int i) { return x0 + (x1 - x0) * i / (nx - 1); };
    auto sy = [&](int j) { return y0 + (y1 - y0) * j / (ny - 1); };
    if (grid) {
        std::vector<double> node(ux.size() * uy.size());
        for (size_t j = 0; j < uy.size(); ++j)
            for (size_t i = 0; i < ux.size(); ++i) node[j * ux.size() + i] = table[{ux[i], uy[j]}];
        auto locate = [](const std::vector<double>& u, double v, size_t& k, double& t) {
            // Positions beyond the data take the value at its border; nothing is extrapolated.
            v = std::clamp(v, u.front(), u.back());
            // Finds the interval k to k + 1 that holds v. For nodes 0, 10, 20, v = 5 gives k = 0
            // and t = 0.5; v = 20 runs past the end, is pulled back to k = 1 and gets t = 1, so k
            // + 1 stays valid.
            k = std::min(static_cast<size_t>(std::upper_bound(u.begin(), u.end(), v) - u.begin()), u.size() - 1);
            k = std::max<size_t>(k, 1) - 1;
            // The nodes are sorted and free of duplicates, so the divisor is positive.
            t = (v - u[k]) / (u[k + 1] - u[k]);
        };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                size_t a, b;
                double s, t;
                locate(ux, sx(i), a, s);
                locate(uy, sy(j), b, t);
                const size_t w = ux.size();
                const double v00 = node[b * w + a], v10 = node[b * w + a + 1];
                const double v01 = node[(b + 1) * w + a], v11 = node[(b + 1) * w + a + 1];
                out[static_cast<size_t>(j) * nx + i] =
                    (1 - t) * ((1 - s) * v00 + s * v10) + t * ((1 - s) * v01 + s * v11);
            }
        return out;
    }
    // Scattered points: weights of the inverse squared distance, measured
    // in units of the grid's sides so that x and y count alike.
    const double wx = x1 > x0 ? x1 - x0 : 1, wy = y1 > y0 ? y1 - y0 : 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double qx = sx(i), qy = sy(j);
            double sum = 0, weight = 0;
            bool exact = false;
            for (const auto& p : points) {
                const double dx = (p[0] - qx) / wx, dy = (p[1] - qy) / wy;
                const double d2 = dx * dx + dy * dy;
                // A node practically on a data point takes its value directly, as the weight 1 /
                // d2 would grow without bound. Where points coincide, the first in input order
                // wins.
                if (d2 < 1e-18) {
                    sum = p[2];
                    weight = 1;
                    exact = true;
                    break;
                }
                // Values 10 and 40 at distances 0.1 and 0.2 weigh 100 and 25, which gives (1000 +
                // 1000) / 125 = 16.
                sum += p[2] / d2;
                weight += 1 / d2;
            }
            out[static_cast<size_t>(j) * nx + i] = exact ? sum : sum / weight;
        }
    return out;
}

// ---- axes ----

void Axis::setMargin(int lowEnd, int highEnd) {
    title_.chart_->record("Axis.setMargin", lowEnd, highEnd);
    // Negative margins become 0, after the call has been recorded with the arguments as given.
    margin0_ = std::max(lowEnd, 0);
    margin1_ = std::max(highEnd, 0);
}

void Axis::setTickDensity(int majorSpacing, int minorSpacing) {
    title_.chart_->record("Axis.setTickDensity", majorSpacing, minorSpacing);
    density_ = majorSpacing > 0 ? majorSpacing : 40;
}

// ---- colour scales ----

ColorAxis::ColorAxis(BaseChart* chart, int x, int y, int alignment, int length, int orientation, bool continuous)
    : chart_(chart), x_(x), y_(y), alignment_(alignment), length_(std::max(length, 0)), orientation_(orientation),
      continuous_(continuous), title_(chart) {}

void ColorAxis::setColorGradient(bool continuous, const std::vector<Color>& colors, Color over, Color under) {
    chart_->record("ColorAxis.setColorGradient", continuous, colors, over, under);
    continuous_ = continuous;
    colors_ = colors;
}

void ColorAxis::setAxisBorder(Color color, int raised) {
    chart_->record("ColorAxis.setAxisBorder", color, raised);
    border_ = color;
}

TextBox* ColorAxis::setTitle(const std::string& text, const std::string& font, double size, Color color) {
    chart_->record("ColorAxis.setTitle", text, font, size, color);
    title_.setText(text);
    title_.setFontStyle({font, size, color, 0});
    titleText_ = text;
    titleStyle_ = {font, size, color, 0};
    // An empty text switches the title off; draw() then stops after the labels.
    hasTitle_ = !text.empty();
    return &title_;
}

void ColorAxis::setLabelStyle(const std::string& font, double size, Color color) {
    chart_->record("ColorAxis.setLabelStyle", font, size, color);
    label_ = {font, size, color, 0};
}

void ColorAxis::setRange(double low, double high) {
    // One non-finite end discards both and uses the range 0 to 1.
    if (!std::isfinite(low) || !std::isfinite(high)) low = 0, high = 1;
    // The floor of 80 gives even a scale of length 0 its ticks. A contour layer whose scale isn't
    // shown still needs them for its colour steps and line levels.
    ticks_ = nice_ticks(low, high, std::max(length_, 80));
    low_ = low;
    high_ = high;
}

Color ColorAxis::colorAt(double z) const {
    // Flat data has no span; 1 avoids a division by zero here.
    const double span = high_ > low_ ? high_ - low_ : 1;
    double f = (z - low_) / span;
    if (!continuous_ && ticks_.size() >= 2) {
        // One colour per step between ticks, the step's middle colour.
        const size_t steps = ticks_.size() - 1;
        // A value on a tick belongs to the step above it, and values outside the ticks fall into
        // the first or last step. With ticks 0, 10, 20, 30, 40, z = 25 gives k = 2 and f = 2.5 / 4
        // = 0.625.
        size_t k = 0;
        while (k + 1 < steps && z >= ticks_[k + 1]) ++k;
        f = (k + 0.5) / steps;
    }
    return gradientColor(colors_, f);
}

void ColorAxis::barRect(double& x, double& y, double& w, double& h) const {
    const bool vertical = orientation_ == Left || orientation_ == Right;
    w = vertical ? kThickness : length_;
    h = vertical ? length_ : kThickness;
    // Alignments are laid out like a numeric keypad: 7 to 9 top, 4 to 6 middle, 1 to 3 bottom. The
    // point x_, y_ is that spot of the bar, so 9 puts the bar's top right corner there and 5 its
    // centre.
    const int column = (alignment_ - 1) % 3;  // 0 left, 1 centre, 2 right
    const int row = alignment_ >= 7 ? 0 : alignment_ >= 4 ? 1 : 2;  // 0 top, 1 middle, 2 bottom
    x = x_ - column * w / 2;
    y = y_ - row * h / 2;
}

// Uses the range and ticks left by setRange(), which has to run first. Without a length nothing is
// drawn, labels and title included.
void ColorAxis::draw(cairo_t* cr) const {
    double x, y, w, h;
    barRect(x, y, w, h);
    if (w <= 0 || h <= 0) return;
    const bool vertical = orientation_ == Left || orientation_ == Right;
    const double span = high_ > low_ ? high_ - low_ : 1;
    // The bar: low values at the bottom (or the left).
    const int steps = static_cast<int>(vertical ? h : w);
    // One slice per pixel, coloured by the value at its middle, so a stepped scale shows its bands
    // through colorAt() without separate code.
    for (int k = 0; k < steps; ++k) {
        const double z = low_ + span * (k + 0.5) / steps;
        chart_->setSource(cr, colorAt(z));
        if (vertical) cairo_rectangle(cr, x, y + h - k - 1, w, 1);
        else cairo_rectangle(cr, x + k, y, 1, h);
        cairo_fill(cr);
    }
    if (BaseChart::isVisible(border_) && border_ != -1) {
        chart_->setLine(cr, border_, 1);
        // The half pixel puts the one-pixel line on pixel centres, which keeps it sharp and inside
        // the bar.
        cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
        cairo_stroke(cr);
    }
    // Ticks and labels on the orientation's side.
    double widest = 0, tallest = 0;
    for (double t : ticks_) {
        const std::string text = axisNumber(t);
        double tw, th;
        chart_->textSize(label_, text, tw, th);
        // The largest label size is gathered here because the title below has to clear all the
        // labels.
        widest = std::max(widest, tw);
        tallest = std::max(tallest, th);
        // Cairo's y grows downwards, hence the subtraction: for a range of 0 to 50 on a bar with y
        // = 10 and h = 200, tick 20 lies at 210 - 80 = 130.
        const double at = vertical ? y + h - (t - low_) / span * h : x + (t - low_) / span * w;
        chart_->setLine(cr, LineColor, 1);
        if (orientation_ == Right) {
            cairo_move_to(cr, x + w, std::floor(at) + 0.5);
            cairo_line_to(cr, x + w + 4, std::floor(at) + 0.5);
            cairo_stroke(cr);
            chart_->drawText(cr, label_, text, x + w + 6, at - th / 2);
        } else if (orientation_ == Left) {
            cairo_move_to(cr, x - 4, std::floor(at) + 0.5);
            cairo_line_to(cr, x, std::floor(at) + 0.5);
            cairo_stroke(cr);
            chart_->drawText(cr, label_, text, x - 6 - tw, at - th / 2);
        } else if (orientation_ == Top) {
            cairo_move_to(cr, std::floor(at) + 0.5, y - 4);
            cairo_line_to(cr, std::floor(at) + 0.5, y);
            cairo_stroke(cr);
            chart_->drawText(cr, label_, text, at - tw / 2, y - 6 - th);
        } else {
            cairo_move_to(cr, std::floor(at) + 0.5, y + h);
            cairo_line_to(cr, std::floor(at) + 0.5, y + h + 4);
            cairo_stroke(cr);
            chart_->drawText(cr, label_, text, at - tw / 2, y + h + 6);
        }
    }
    if (!hasTitle_) return;
    FontStyle style = titleStyle_;
    style.angle = vertical ? 90 : 0;
    const std::string& title = titleText_;
    double tw, th;
    chart_->textSize(style, title, tw, th);
    // Labels begin 6 pixels from the bar, so an offset of 10 plus the largest label leaves a gap
    // of 4 before the title.
    if (orientation_ == Right) chart_->drawText(cr, style, title, x + w + 10 + widest, y + (h - th) / 2);
    else if (orientation_ == Left) chart_->drawText(cr, style, title, x - 10 - widest - tw, y + (h - th) / 2);
    else if (orientation_ == Top) chart_->drawText(cr, style, title, x + (w - tw) / 2, y - 10 - tallest - th);
    else chart_->drawText(cr, style, title, x + (w - tw) / 2, y + h + 10 + tallest);
}

// ---- contour layers ----

ContourLayer::ContourLayer(BaseChart* chart, const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& z)
    : Layer(chart, y, Automatic, ""), z_(z), axis_(new ColorAxis(chart, 0, 0, 5, 0, Right, false)) {
    x_ = x;
}

ColorAxis* ContourLayer::setColorAxis(int x, int y, int alignment, int length, int orientation) {
    chart_->record("ContourLayer.setColorAxis", x, y, alignment, length, orientation);
    // The new scale inherits only the continuous flag. Colours, border, title and label style set
    // on the old one are lost, and pointers obtained earlier from colorAxis() end with it, so call
    // this before styling the scale.
    auto axis = std::make_unique<ColorAxis>(chart_, x, y, alignment, length, orientation, axis_->continuous());
    axis_ = std::move(axis);
    shown_ = true;
    return axis_.get();
}

// Also valid before setColorAxis(): the initial scale is never painted but still colours the map.
ColorAxis* ContourLayer::colorAxis() { return axis_.get(); }

void ContourLayer::setContourColor(Color major, Color minor) {
    chart_->record("ContourLayer.setContourColor", major, minor);
    contour_ = major;
}

void ContourLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>&,
                        std::vector<HotSpot>& spots) const {
    double zl = 0, zh = 0;
    bool any = false;
    for (size_t i = 0; i < z_.size() && i < x_.size() && i < values_.size(); ++i) {
        if (!std::isfinite(z_[i])) continue;
        zl = any ? std::min(zl, z_[i]) : z_[i];
        zh = any ? std::max(zh, z_[i]) : z_[i];
        any = true;
    }
    if (!any || f.w <= 0 || f.h <= 0) return;
    // Must come before colorAt() and ticks() are used below; it replaces any range set on the
    // scale by hand.
    axis_->setRange(zl, zh);
    // Cells of about 3 pixels over the whole plot.
    const int nx = std::clamp(static_cast<int>(f.w / 3) + 1, 2, 400);
    // Nodes are one more than cells: 300 pixels give 101 nodes and 100 cells of 3 pixels. Beyond
    // the limit of 400 nodes the cells grow instead, which bounds the work.
    const int ny = std::clamp(static_cast<int>(f.h / 3) + 1, 2, 400);
    const std::vector<double> grid = interpolateGrid(x_, values_, z_, f.xLow, f.xHigh, f.yLow, f.yHigh, nx, ny);
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(j) * nx + i]; };
    const double cw = f.w / (nx - 1), ch = f.h / (ny - 1);
    cairo_save(cr);
    // With antialiasing, the shared edges of neighbouring rectangles could show as faint seams.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const double v = (at(i, j) + at(i + 1, j) + at(i, j + 1) + at(i + 1, j + 1)) / 4;
            if (!std::isfinite(v)) continue;
            // Both edges are rounded by the same formula as the neighbour's, so cells meet without
            // gaps or overlap. Row j = 0 is the lowest y and therefore lies at the bottom of the
            // plot.
            const double left = std::floor(f.x + i * cw), right = std::floor(f.x + (i + 1) * cw);
            const double top = std::floor(f.y + f.h - (j + 1) * ch), bottom = std::floor(f.y + f.h - j * ch);
            chart_->setSource(cr, axis_->colorAt(v));
            cairo_rectangle(cr, left, top, std::max(right - left, 1.0), std::max(bottom - top, 1.0));
            cairo_fill(cr);
        }
    cairo_restore(cr);
    // Contour lines at the scale's inner ticks.
    if (BaseChart::isVisible(contour_) && contour_ != -1) {
        chart_->setLine(cr, contour_, 1);
        const std::vector<double>& ticks = axis_->ticks();
        // Ticks 0, 10, 20, 30 give lines at 10 and 20. A stepped scale changes colour at the same
        // values, so the lines follow the borders of its bands.
        for (size_t k = 1; k + 1 < ticks.size(); ++k)
            for (int j = 0; j + 1 < ny; ++j)
                for (int i = 0; i + 1 < nx; ++i) {
                    double seg[2][4];
                    // The corners go in order round the cell, not row by row; swapping the last
                    // two would join the wrong edges.
                    const int n = cellContour(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), ticks[k], seg);
                    for (int s = 0; s < n; ++s) {
                        cairo_move_to(cr, f.x + (i + seg[s][0]) * cw, f.y + f.h - (j + seg[s][1]) * ch);
                        cairo_line_to(cr, f.x + (i + seg[s][2]) * cw, f.y + f.h - (j + seg[s][3]) * ch);
                    }
                }
        cairo_stroke(cr);
    }
    // The grid over the map when the plot area says so.
    static_cast<const XYChart*>(chart_)->drawGridOver(this);
    // A hot spot at each data point.
    for (size_t i = 0; i < z_.size() && i < x_.size() && i < values_.size(); ++i) {
        if (!std::isfinite(x_[i]) || !std::isfinite(values_[i]) || !std::isfinite(z_[i])) continue;
        const int px = static_cast<int>(f.px(x_[i])), py = static_cast<int>(f.py(values_[i]));
        HotSpot spot{px - 4, py - 4, px + 4, py + 4, {}, {}};
        spot.fields.emplace_back("xLabel", "(" + axisNumber(x_[i]) + ", " + axisNumber(values_[i]) + ")");
        spot.numbers.emplace_back("value", z_[i]);
        spot.numbers.emplace_back("x", x_[i]);
        spot.numbers.emplace_back("y", values_[i]);
        spot.numbers.emplace_back("z", z_[i]);
        // The index refers to the input vectors, so skipped points leave gaps in the numbering.
        spot.numbers.emplace_back("dataItem", static_cast<double>(i));
        spots.push_back(std::move(spot));
    }
    // The colour scale stands outside the plot.
    if (shown_) {
        cairo_save(cr);
        // The clip in force may cut off everything outside the plot; the surrounding save and
        // restore bring it back afterwards.
        cairo_reset_clip(cr);
        axis_->draw(cr);
        cairo_restore(cr);
    }
}

// ---- the plot area ----

void PlotArea::moveGridBefore(Layer* layer) {
    chart_->record("PlotArea.moveGridBefore", layer != nullptr);
    // The layer is only remembered for comparison in drawGridOver(); a null pointer cancels the
    // move.
    over_ = layer;
    moved_ = layer != nullptr;
}

ContourLayer* XYChart::addContourLayer(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::vector<double>& z) {
    record("addContourLayer", x, y, z);
    return addLayer<ContourLayer>(x, y, z);
}

void XYChart::drawGridOver(const Layer* layer) const {
    // Called by a layer in the middle of its own drawing, so the grid lands on top of that layer's
    // map. Only the layer named in moveGridBefore() triggers it, and only if a grid drawing
    // function has been set.
    if (plotArea_ && gridLines_ && layer != nullptr && plotArea_->gridOver() == layer) gridLines_();
}

PlotArea* XYChart::getPlotArea() {
    // Created on first request and owned by the chart; later calls return the same object.
    if (!plotArea_) plotArea_ = std::make_unique<PlotArea>(this);
    return plotArea_.get();
}

}  // namespace chartkit
