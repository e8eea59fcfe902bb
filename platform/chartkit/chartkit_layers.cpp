// Box, box-whisker and vector layers, free lines, point labels, the layout
// queries of XY charts and the axes' label-spread and time scales.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "chartkit.h"
#include "chartkit_internal.h"

namespace chartkit {

// ---- axes ----

void Axis::setLinearScale(double low, double high, double majorStep, double minorStep) {
    title_.chart_->record("Axis.setLinearScale", low, high, majorStep, minorStep);
    // The low and high given here are stored as they stand. scaled_ becomes true only for high
    // above low, so an equal, reversed or NaN range leaves it false.
    low_ = low;
    high_ = high;
    step_ = majorStep;
    scaled_ = high > low;
    // Labels from an earlier setLinearScale2 must go, because specialTicks and tickLabel look at
    // scaleLabels_ first and would otherwise keep using them in place of this scale.
    scaleLabels_.clear();
}

void Axis::setLinearScale2(double low, double high, const std::vector<std::string>& labels) {
    title_.chart_->record("Axis.setLinearScale2", low, high, labels);
    low_ = low;
    high_ = high;
    // No step is kept for a labelled scale: specialTicks derives the positions from the number of
    // labels alone.
    step_ = 0;
    scaled_ = high > low;
    scaleLabels_ = labels;
}

void Axis::setReverse(bool reverse) {
    title_.chart_->record("Axis.setReverse", reverse);
    reverse_ = reverse;
}

void Axis::setMultiFormat(int filter1, const std::string& format1, int filter2, const std::string& format2,
                          int labelSpan, bool promoteFirst) {
    title_.chart_->record("Axis.setMultiFormat", filter1, format1, filter2, format2, labelSpan, promoteFirst);
    // Filters add up over calls and their order matters, since tickLabel stops at the first one a
    // position passes. The narrower filter therefore has to be added before a broader one that
    // also accepts its positions.
    multi_.emplace_back(filter1, format1);
    multi_.emplace_back(filter2, format2);
}

void Axis::setMultiFormat2(int filter, const std::string& format, int labelSpan, bool promoteFirst) {
    title_.chart_->record("Axis.setMultiFormat2", filter, format, labelSpan, promoteFirst);
    multi_.emplace_back(filter, format);
}

// Supplies the tick positions that don't follow a numeric step. False means neither labels nor
// time filters are set, and ticks is then left untouched for the caller to fill. Labels win over
// time filters, in the same order of precedence as in tickLabel.
bool Axis::specialTicks(double low, double high, int room, std::vector<double>& ticks) const {
    if (!scaleLabels_.empty()) {
        ticks.clear();
        const size_t n = scaleLabels_.size();
        // The labels spread evenly with both ends included: three labels over 0 to 10 land on 0, 5
        // and 10. A single label sits at low, as the general formula would divide zero by zero.
        for (size_t i = 0; i < n; ++i) ticks.push_back(n == 1 ? low : low + (high - low) * i / (n - 1));
        return true;
    }
    if (!multi_.empty()) {
        ticks = timeTicks(low, high, room);
        return true;
    }
    return false;
}

// Returns the lines of text for one tick. An empty list or an empty string both leave the tick
// without text. For a labelled scale index, not t, picks the text, so ticks must be numbered in
// the order specialTicks produced them.
std::vector<std::string> Axis::tickLabel(double t, size_t index, FontStyle& style) const {
    if (!scaleLabels_.empty()) return {index < scaleLabels_.size() ? scaleLabels_[index] : std::string()};
    if (!multi_.empty()) {
        // The first filter the position passes gives the format; positions
        // that pass none stay unlabelled.
        // A format that begins with '-' marks a minor label (a day under its
        // month, say): the dash is no part of the text, which would read as
        // a negative number.
        for (const auto& [filter, format] : multi_)
            if (timeFilterPasses(filter, t))
                return splitMarkup(formatTimeLabel(format.compare(0, 1, "-") == 0 ? format.substr(1) : format, t),
                                   style);
        return {};
    }
    // The hot spot has no area here; it only carries t under the name "value" so that fillFields
    // can expand the format. On a date axis the fixed date pattern takes the place of format_.
    HotSpot value{0, 0, 0, 0, {}, {{"value", t}}};
    return {fillFields(dates_ ? "{value|mmm dd}" : format_, value)};
}

// ---- legend keys ----

void LegendBox::addKey(const std::string& text, Color color, int lineWidth) {
    chart_->record("LegendBox.addKey", text, color, lineWidth);
    keys_.emplace_back(text, color);
}

// ---- layers ----

void Layer::addCustomDataLabel(int dataSet, int dataItem, const std::string& text, const std::string& font,
                               double size, Color color, double angle) {
    chart_->record("Layer.addCustomDataLabel", dataSet, dataItem, text, font, size, color, angle);
    // The item number is not checked here. drawCustomLabels skips a label whose item has no point,
    // so labels may be added before the data they refer to.
    customLabels_.push_back({dataItem, text, FontStyle{font, size, color, angle}});
}

// The cast is unchecked, so this and getYCoor may only be called on a layer that belongs to an
// XYChart. The first call may trigger a whole layout pass there.
int Layer::getXCoor(double x) const { return static_cast<const XYChart*>(chart_)->getXCoor(x); }

int Layer::getYCoor(double y) const { return static_cast<const XYChart*>(chart_)->getYCoor(y); }

void BoxLayer::setBorderColor(Color color, int effect) {
    chart_->record("Layer.setBorderColor", color, effect);
    border_ = color;
    borderEffect_ = effect;
}

void BoxLayer::setDataWidth(int width) {
    chart_->record("Layer.setDataWidth", width);
    dataWidth_ = width;
}

void BoxLayer::setXData(const std::vector<double>& x) {
    chart_->record("Layer.setXData", x);
    // From here on entry i stands at slot x[i] instead of slot i, in points and in both draw
    // methods.
    slots_ = x;
}

// The number of slots needed to show all entries. With explicit slots it is the highest finite one
// rounded down, plus one: 0, 2.5 and NaN give 3. If none is finite and at least zero the result is
// 0, which the draw methods raise to 1 before dividing.
size_t BoxLayer::points() const {
    if (slots_.empty()) return std::max(values_.size(), bottom_.size());
    double most = -1;
    for (double s : slots_)
        if (std::isfinite(s)) most = std::max(most, s);
    return most < 0 ? 0 : static_cast<size_t>(std::floor(most)) + 1;
}

// Both ends of the boxes count, so a box stays inside the range whichever of its two values is
// larger. Without a finite value low and high keep what the caller put there.
bool BoxLayer::yRange(double& low, double& high) const {
    RangeTaker range{low, high};
    for (double v : values_) range.take(v);
    for (double v : bottom_) range.take(v);
    return range.any;
}

void BoxLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>& xLabels,
                    std::vector<HotSpot>& spots) const {
    // Only entries that have both a top and a bottom can be drawn; the tail of the longer list is
    // ignored.
    const size_t n = std::min(values_.size(), bottom_.size());
    const int slots = f.slots > 0 ? f.slots : std::max<int>(1, static_cast<int>(points()));
    const double slotW = f.w / slots;
    // Without a set width a box takes four fifths of its slot. In a 600 pixel plot with 6 slots
    // that is 80 of 100 pixels, so the box in slot 0 runs from 10 to 90 pixels right of the plot's
    // left side.
    const double width = dataWidth_ > 0 ? dataWidth_ : slotW * 0.8;
    // The border: the layer's own colour for 0xffff0007, none for -1.
    Color edge = border_;
    if (edge == static_cast<Color>(0xffff0007u)) edge = color_;
    else if (edge == -1) edge = Transparent;
    for (size_t i = 0; i < n; ++i) {
        // An entry beyond the end of a given slot list gets NAN as its position and is dropped by
        // the finite test below, rather than falling back to its index.
        const double pos = slots_.empty() ? static_cast<double>(i) : i < slots_.size() ? slots_[i] : NAN;
        const double top = values_[i], bottom = bottom_[i];
        if (!std::isfinite(pos) || !std::isfinite(top) || !std::isfinite(bottom)) continue;
        const double cx = f.x + (pos + 0.5) * slotW;
        const double y0 = f.py(top), y1 = f.py(bottom);
        // Ordering the two pixel positions keeps the height positive when the axis is reversed or
        // the bottom value exceeds the top.
        const double y = std::min(y0, y1), h = std::fabs(y1 - y0);
        const double x = cx - width / 2;
        // A box flatter than half a pixel is not painted, but it still gets a hot spot below, at
        // least one pixel high, so its values stay reachable.
        if (h >= 0.5) {
            chart_->fillBox(cr, x, y, width, h, color_, edge, 0);
            if (borderEffect_ > 0) {
                // A raised look: light along the left, shade along the right.
                cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + width, 0);
                cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.3);
                cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.15);
                cairo_rectangle(cr, x, y, width, h);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                // cairo_set_source took its own reference to the pattern, so the one from the
                // create call has to be released here or each box would leak a pattern.
                cairo_pattern_destroy(p);
            }
        }
        // Negative positions are raised to 0 first, because converting a negative double to size_t
        // is undefined. A fractional position takes the label of the slot it is in, so 2.7 uses
        // label 2.
        const size_t label = static_cast<size_t>(std::max(0.0, pos));
        HotSpot spot{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + width),
                     static_cast<int>(y + std::max(h, 1.0)), {}, {}};
        spot.fields.emplace_back("dataSetName", name_);
        spot.fields.emplace_back("xLabel", label < xLabels.size() ? xLabels[label] : std::string());
        spot.numbers.emplace_back("top", top);
        spot.numbers.emplace_back("bottom", bottom);
        // The top goes in a second time as "value", the field name the vector and polar hot spots
        // also use for their main number.
        spot.numbers.emplace_back("value", top);
        spot.numbers.emplace_back("x", pos);
        // The index in the data lists, which differs from the slot in "x" once setXData has been
        // called.
        spot.numbers.emplace_back("dataItem", static_cast<double>(i));
        spots.push_back(std::move(spot));
    }
}

void BoxWhiskerLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>& xLabels,
                           std::vector<HotSpot>& spots) const {
    // Whiskers first, from the minimum to the maximum, behind the boxes.
    const size_t n = std::min(max_.size(), min_.size());
    if (n > 0) {
        // Slot count and width have to be worked out exactly as in BoxLayer::draw, or the whiskers
        // would drift off the centres of their boxes.
        const int slots = f.slots > 0 ? f.slots : std::max<int>(1, static_cast<int>(points()));
        const double slotW = f.w / slots;
        chart_->setLine(cr, whisker_, 1);
        for (size_t i = 0; i < n; ++i) {
            const double pos = slots_.empty() ? static_cast<double>(i) : i < slots_.size() ? slots_[i] : NAN;
            if (!std::isfinite(pos) || !std::isfinite(max_[i]) || !std::isfinite(min_[i])) continue;
            // A one pixel line is sharp only when it runs through the middle of a pixel column,
            // hence the half: a centre at 120.7 is drawn at 120.5.
            const double cx = std::floor(f.x + (pos + 0.5) * slotW) + 0.5;
            cairo_move_to(cr, cx, f.py(max_[i]));
            cairo_line_to(cr, cx, f.py(min_[i]));
        }
        // Each whisker is a separate piece of one path, so a single stroke paints them all with
        // the same pen.
        cairo_stroke(cr);
    }
    // The boxes cover the middle part of the whiskers, and the hot spots come from this call
    // alone.
    BoxLayer::draw(cr, f, xLabels, spots);
}

void VectorLayer::setArrowHead(int width, int shape) {
    chart_->record("VectorLayer.setArrowHead", width, shape);
    head_ = width;
    headShape_ = shape;
}

// Each arrow starts at its data point and points in a compass direction: 0 degrees is up and 90 is
// right. An entry needs all four numbers finite, and the shortest list sets how many there are.
void VectorLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>&,
                       std::vector<HotSpot>& spots) const {
    const size_t n = std::min({x_.size(), values_.size(), lengths_.size(), directions_.size()});
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x_[i]) || !std::isfinite(values_[i]) || !std::isfinite(lengths_[i]) ||
            !std::isfinite(directions_[i]))
            continue;
        const double x = f.px(x_[i]), y = f.py(values_[i]);
        double length = lengths_[i];
        // Scale 1 reads lengths in x axis units and 2 in y axis units; otherwise they are pixels
        // already. With 500 pixels for an x range of 0 to 100, a length of 10 becomes 50 pixels.
        if (scale_ == 1) length *= f.w / (f.xHigh - f.xLow);
        else if (scale_ == 2) length *= f.h / (f.yHigh - f.yLow);
        const double a = directions_[i] * M_PI / 180.0;
        // The unit vector of the direction. The cosine is negated because pixel y grows downwards.
        const double ux = std::sin(a), uy = -std::cos(a);
        const double ex = x + length * ux, ey = y + length * uy;
        // The head is as long as it is wide, at most the whole arrow.
        const double headLength = std::min<double>(head_, length);
        chart_->setLine(cr, color_, lineWidth_);
        cairo_move_to(cr, x, y);
        // The shaft ends at the base of the head, as a thick line drawn to the tip would blunt the
        // point.
        cairo_line_to(cr, ex - headLength * ux, ey - headLength * uy);
        cairo_stroke(cr);
        if (head_ > 0 && length > 0) {
            // The corners lie half a head width to either side of the base, at right angles to the
            // direction. An upward arrow with head 10 and its tip at (100, 50) has its base at
            // (100, 60) and corners at (105, 60) and (95, 60).
            const double bx = ex - headLength * ux, by = ey - headLength * uy;
            const double half = head_ / 2.0;
            cairo_move_to(cr, ex, ey);
            cairo_line_to(cr, bx - half * uy, by + half * ux);
            cairo_line_to(cr, bx + half * uy, by - half * ux);
            cairo_close_path(cr);
            chart_->setSource(cr, color_);
            cairo_fill(cr);
        }
        // The hot spot surrounds the start of the arrow, which is the data point, not its tip.
        HotSpot spot{static_cast<int>(x) - 4, static_cast<int>(y) - 4, static_cast<int>(x) + 4,
                     static_cast<int>(y) + 4, {}, {}};
        spot.fields.emplace_back("dataSetName", name_);
        spot.numbers.emplace_back("x", x_[i]);
        spot.numbers.emplace_back("value", values_[i]);
        spot.numbers.emplace_back("length", lengths_[i]);
        spot.numbers.emplace_back("direction", directions_[i]);
        spot.numbers.emplace_back("dataItem", static_cast<double>(i));
        spots.push_back(std::move(spot));
    }
}

void ChartLine::setZOrder(int order) {
    chart_->record("Line.setZOrder", order);
    // drawFreeLines compares this with GridLinesZ to decide whether the line goes under or over
    // the layers.
    z = order;
}

// ---- XY charts ----

BoxLayer* XYChart::addBoxLayer(const std::vector<double>& top, const std::vector<double>& bottom, Color color,
                               const std::string& name) {
    record("addBoxLayer", top, bottom, color, name);
    // nextDataColor is asked only for Automatic; an explicit colour goes to the layer unchanged.
    return addLayer<BoxLayer>(top, bottom, color == Automatic ? nextDataColor() : color, name);
}

BoxWhiskerLayer* XYChart::addBoxWhiskerLayer(const std::vector<double>& top, const std::vector<double>& bottom,
                                             const std::vector<double>& max, const std::vector<double>& min,
                                             const std::vector<double>& mid, Color fill, Color whisker, Color edge) {
    record("addBoxWhiskerLayer", top, bottom, max, min, mid, fill, whisker, edge);
    return addLayer<BoxWhiskerLayer>(top, bottom, max, min, fill == Automatic ? nextDataColor() : fill, whisker, edge);
}

VectorLayer* XYChart::addVectorLayer(const std::vector<double>& x, const std::vector<double>& y,
                                     const std::vector<double>& lengths, const std::vector<double>& directions,
                                     int lengthScale, Color color, const std::string& name) {
    record("addVectorLayer", x, y, lengths, directions, lengthScale, color, name);
    return addLayer<VectorLayer>(x, y, lengths, directions, lengthScale, color == Automatic ? nextDataColor() : color,
                                 name);
}

ChartLine* XYChart::addLine(int x1, int y1, int x2, int y2, Color color, int width) {
    record("addLine", x1, y1, x2, y2, color, width);
    // The chart owns the line. The returned pointer survives later addLine calls, because a
    // growing vector moves the unique_ptr and not the line it points to.
    lines_.push_back(std::unique_ptr<ChartLine>(new ChartLine(this, x1, y1, x2, y2, color, width)));
    return lines_.back().get();
}

void XYChart::setYAxisOnRight(bool onRight) {
    record("setYAxisOnRight", onRight);
    yOnRight_ = onRight;
}

void XYChart::setGridWidth(int hGrid, int vGrid, int minorHGrid, int minorVGrid) {
    record("PlotArea.setGridWidth", hGrid, vGrid, minorHGrid, minorVGrid);
    // The horizontal width is at least 1, and a vertical width of zero or less copies it: 2 and 0
    // give 2 for both.
    gridWidth_ = std::max(hGrid, 1);
    vGridWidth_ = vGrid > 0 ? vGrid : gridWidth_;
}

LegendBox* XYChart::addLegend2(int x, int y, int noOfCols, const std::string& font, double size) {
    record("addLegend2", x, y, noOfCols, font, size);
    // One column stacks the entries; otherwise they run in a row.
    return addLegend(x, y, noOfCols == 1, font, size);
}

void XYChart::layoutAxes() {
    record("layoutAxes");
    // The scales come out of a drawing into a throwaway surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    // drawContent adds hot spots as it draws. Cutting the list back to its former size afterwards
    // keeps this trial run from leaving its own entries behind.
    const size_t spots = spots_.size();
    drawContent(cr);
    spots_.resize(spots);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    laidOut_ = true;
}

// Works before the chart has been drawn, because the first query runs layoutAxes to fill layout_.
// The const_cast is needed as drawing changes the chart, so the chart object itself must not be
// declared const.
int XYChart::getXCoor(double x) const {
    if (!laidOut_) const_cast<XYChart*>(this)->layoutAxes();
    const PlotFrame& f = layout_;
    // On a slotted axis x is a slot number and the result is the middle of that slot. With the
    // plot at 50, 600 pixels wide and 6 slots, x = 2 gives 50 + 2.5 * 100 = 300.
    const double px = f.slots > 0 ? f.x + (x + 0.5) * f.w / f.slots : f.px(x);
    // Adding a half and rounding down gives the nearest pixel on both sides of zero, where a plain
    // cast would pull negative positions towards zero.
    return static_cast<int>(std::floor(px + 0.5));
}

int XYChart::getYCoor(double y, const Axis*) const {
    if (!laidOut_) const_cast<XYChart*>(this)->layoutAxes();
    return static_cast<int>(std::floor(layout_.py(y) + 0.5));
}

// A call with belowLayers true and another with false together draw each line exactly once, since
// a line's z matches just one of them.
void XYChart::drawFreeLines(cairo_t* cr, bool belowLayers) const {
    if (lines_.empty()) return;
    cairo_save(cr);
    // Line ends are device pixels, so any transformation in force is switched off. The restore at
    // the end brings it back, along with the caller's line cap.
    cairo_identity_matrix(cr);
    for (const auto& line : lines_) {
        if ((line->z <= ChartLine::GridLinesZ) != belowLayers) continue;
        setLine(cr, line->color, line->width_);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, line->x1, line->y1);
        cairo_line_to(cr, line->x2, line->y2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void XYChart::drawCustomLabels(cairo_t* cr, const PlotFrame& f) const {
    for (const auto& layer : layers_) {
        for (const Layer::CustomLabel& label : layer->customLabels()) {
            const size_t i = static_cast<size_t>(std::max(label.item, 0));
            // The item must exist in both lists, so a layer whose x_ is empty shows no custom
            // labels. The negative test has to use label.item, as i has already been raised to 0.
            if (label.item < 0 || i >= layer->x_.size() || i >= layer->values_.size()) continue;
            if (!std::isfinite(layer->x_[i]) || !std::isfinite(layer->values_[i])) continue;
            double w, h;
            // The text is placed by its top left corner, so its size is needed first. A 40 by 12
            // text for a point at (100, 80) starts at (80, 63), leaving a gap of 5 pixels above
            // the point.
            textSize(label.style, label.text, w, h);
            // Centred above the point.
            drawText(cr, label.style, label.text, f.px(layer->x_[i]) - w / 2, f.py(layer->values_[i]) - h - 5);
        }
    }
}

}  // namespace chartkit
