// Polar (radar) charts: rings, spokes with the angular labels, and closed
// lines or half-transparent areas through one value per spoke.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "chartkit.h"
#include "chartkit_internal.h"

namespace chartkit {

void PolarLayer::setLineWidth(int width) {
    chart_->record("PolarLayer.setLineWidth", width);
    // Zero is accepted here, but drawContent still strokes a line layer at least one pixel wide.
    lineWidth_ = std::max(width, 0);
}

void PolarChart::setPlotArea(int x, int y, int radius, Color background, Color edge, int edgeWidth) {
    record("setPlotArea", x, y, radius, background, edge, edgeWidth);
    cx_ = x;
    cy_ = y;
    r_ = std::max(radius, 0);
    bg_ = background;
    edge_ = edge;
    edgeWidth_ = edgeWidth;
    // Without this flag drawContent picks a centre and radius of its own and would overwrite the
    // ones set here.
    placed_ = true;
}

// Turns a palette reference into the colour it stands for: words from 0xffff0008 on count through
// the kDataColors entries, so 0xffff000a is entry 2. Other colours come back unchanged.
Color PolarChart::getColor(Color color) const {
    const unsigned word = static_cast<unsigned>(color);
    if (word >= 0xffff0008u && word < 0xffff0008u + static_cast<unsigned>(kDataColors))
        return chartDataColor(static_cast<int>(word - 0xffff0008u));
    return color;
}

PolarLayer* PolarChart::addPolarLayer(const std::vector<double>& values, Color color, const std::string& name,
                                      bool area) {
    // Resolved before the layer is added, so layers_.size() is the new layer's own index and the
    // first layer gets palette entry 0.
    if (color == Automatic) color = chartDataColor(static_cast<int>(layers_.size()));
    layers_.push_back(std::make_unique<PolarLayer>(this, values, getColor(color), name, area));
    return layers_.back().get();
}

PolarLayer* PolarChart::addAreaLayer(const std::vector<double>& values, Color color, const std::string& name) {
    record("addAreaLayer", values, color, name);
    return addPolarLayer(values, color, name, true);
}

PolarLayer* PolarChart::addLineLayer(const std::vector<double>& values, Color color, const std::string& name) {
    record("addLineLayer", values, color, name);
    return addPolarLayer(values, color, name, false);
}

// Angular labels fix the number of spokes, even when a layer has more values; without labels the
// longest layer decides. At least 3 are returned, so the chart has an area and spokePoint never
// divides by zero.
int PolarChart::spokes() const {
    size_t n = angular_.labels().size();
    if (n == 0)
        for (const auto& l : layers_) n = std::max(n, l->values().size());
    return static_cast<int>(std::max<size_t>(n, 3));
}

// Maps value v on spoke i to pixels. Spoke 0 points straight up and the others follow clockwise:
// of 4 spokes, number 1 points right. Values outside the scale are clamped to the centre or the
// rim. drawContent must have set rLow_ and rHigh_ for the current data first.
void PolarChart::spokePoint(int i, double v, double& x, double& y) const {
    const double a = -M_PI / 2 + 2 * M_PI * i / spokes();
    const double span = rHigh_ > rLow_ ? rHigh_ - rLow_ : 1;
    const double rr = std::clamp((v - rLow_) / span, 0.0, 1.0) * r_;
    x = cx_ + rr * std::cos(a);
    y = cy_ + rr * std::sin(a);
}

std::vector<std::pair<std::string, Color>> PolarChart::legendEntries() const {
    std::vector<std::pair<std::string, Color>> entries;
    // Keys are shown opaque, also for half-transparent areas.
    for (const auto& l : layers_) entries.emplace_back(l->name(), l->color() & 0xffffff);
    return entries;
}

void PolarChart::drawContent(cairo_t* cr) {
    if (!placed_) {
        cx_ = getWidth() / 2;
        cy_ = getHeight() / 2;
        // The default radius is two fifths of the shorter side, which leaves a margin for the
        // angular labels: 400 by 300 gives 120.
        r_ = std::min(getWidth(), getHeight()) * 2 / 5;
    }
    const int n = spokes();
    // The radial scale: from 0 (or the lowest value below it) to the largest.
    double low = 0, high = 0;
    bool any = false;
    for (const auto& l : layers_)
        for (double v : l->values()) {
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            // The first finite value replaces the starting 0 in high, so data wholly below zero
            // keeps its own maximum: -5 and -3 give -5 to -3, while 3 and 7 give 0 to 7.
            high = any ? std::max(high, v) : std::max(v, low);
            any = true;
        }
    // No finite data, or only zeros, would leave an empty range and a division by zero at the
    // rings, so it is opened to one unit.
    if (!(high > low)) high = low + 1;
    // nice_ticks widens low and high to whole steps, so the scale may be stored only after this
    // call. The room is at least 40 pixels, even for a tiny radius.
    const std::vector<double> ticks = nice_ticks(low, high, std::max(r_, 40));
    rLow_ = low;
    rHigh_ = high;
    if (isVisible(bg_)) {
        cairo_arc(cr, cx_, cy_, r_, 0, 2 * M_PI);
        setSource(cr, bg_);
        cairo_fill(cr);
    }
    // Rings at the ticks and the spokes.
    setLine(cr, 0xc0c0c0, 1);
    for (double t : ticks) {
        const double rr = (t - rLow_) / (rHigh_ - rLow_) * r_;
        // A tick at the low end falls on the centre and has no ring.
        if (rr <= 0) continue;
        // Without a new sub path cairo would join the end of the previous ring to the start of
        // this one with a line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx_, cy_, rr, 0, 2 * M_PI);
    }
    for (int i = 0; i < n; ++i) {
        double x, y;
        spokePoint(i, rHigh_, x, y);
        cairo_move_to(cr, cx_, cy_);
        cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    if (isVisible(edge_) && edge_ != -1 && edgeWidth_ > 0) {
        setLine(cr, edge_, edgeWidth_);
        cairo_arc(cr, cx_, cy_, r_, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // Areas under lines, in the order they were added.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& l : layers_) {
            if (l->area() != (pass == 0) || l->values().empty()) continue;
            bool started = false;
            // Values beyond the last spoke are left out; this happens when there are fewer angular
            // labels than values.
            for (size_t i = 0; i < l->values().size() && static_cast<int>(i) < n; ++i) {
                const double v = l->values()[i];
                double x, y;
                // A missing value is drawn at the centre, which keeps the outline closed and the
                // other values on their own spokes.
                spokePoint(static_cast<int>(i), std::isfinite(v) ? v : rLow_, x, y);
                if (started) cairo_line_to(cr, x, y);
                else cairo_move_to(cr, x, y);
                started = true;
            }
            cairo_close_path(cr);
            if (l->area()) {
                setSource(cr, l->color());
                cairo_fill(cr);
            } else {
                setLine(cr, l->color(), std::max(l->lineWidth(), 1));
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(cr);
            }
        }
    // The radial labels up the first spoke, the angular labels outside.
    FontStyle small = radial_.label_;
    for (double t : ticks) {
        // The low end is left unlabelled, as its text would sit on the centre where all spokes
        // meet.
        if (t <= rLow_) continue;
        const std::string text = axisNumber(t, radial_.format_);
        double w, h;
        textSize(small, text, w, h);
        double x, y;
        spokePoint(0, t, x, y);
        drawText(cr, small, text, x + 3, y - h / 2);
    }
    const FontStyle& style = angular_.label_;
    for (int i = 0; i < n && i < static_cast<int>(angular_.labels().size()); ++i) {
        const std::string& text = angular_.labels()[i];
        double w, h;
        textSize(style, text, w, h);
        // The same angle as in spokePoint, here with a radius 6 pixels beyond the rim.
        const double a = -M_PI / 2 + 2 * M_PI * i / n;
        const double c = std::cos(a), s = std::sin(a);
        const double x = cx_ + (r_ + 6) * c, y = cy_ + (r_ + 6) * s;
        // The text is anchored on the side facing the chart so that it grows outwards. Within 0.2
        // of the axis it is centred instead: the top label has c = 0 and s = -1, so it is centred
        // across and ends just above its anchor.
        const double left = c > 0.2 ? x : c < -0.2 ? x - w : x - w / 2;
        const double top = s > 0.2 ? y : s < -0.2 ? y - h : y - h / 2;
        drawText(cr, style, text, left, top);
    }
    // Hot spots: the named (area) layers first, so their names win.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& l : layers_) {
            if (l->area() != (pass == 0)) continue;
            for (size_t i = 0; i < l->values().size() && static_cast<int>(i) < n; ++i) {
                const double v = l->values()[i];
                // Missing values get no hot spot, although the outline passes through the centre
                // for them.
                if (!std::isfinite(v)) continue;
                double x, y;
                spokePoint(static_cast<int>(i), v, x, y);
                HotSpot spot{static_cast<int>(x) - 5, static_cast<int>(y) - 5, static_cast<int>(x) + 5,
                             static_cast<int>(y) + 5, {}, {}};
                spot.fields.emplace_back("dataSetName", l->name());
                spot.fields.emplace_back("label", i < angular_.labels().size() ? angular_.labels()[i] : std::string());
                spot.numbers.emplace_back("value", v);
                spot.numbers.emplace_back("dataItem", static_cast<double>(i));
                spots_.push_back(std::move(spot));
            }
        }
}

}  // namespace chartkit
