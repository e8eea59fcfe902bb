// chartkit: the program's own chart library on cairo. A chart object (XY,
// pie, polar or surface) collects its look, texts, axes and data layers and
// draws them into a PNG, an SVG or a BMP image held in memory, together with
// a map of hot spots (one per data point) whose attributes are filled in per
// point. Fonts come through fontconfig; nothing here needs a window.
//
// Colours are 0xAARRGGBB: alpha 0 is opaque, 0xff fully transparent. A few
// values are colour words of the kit: Transparent, BackgroundColor, TextColor,
// LineColor, Automatic (-1, a palette colour per data set), and the colours
// made by linearGradientColor and dashLineColor, which stand for a gradient
// or a dashed line of the chart that made them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _cairo;

namespace chartkit {

using Color = int;
constexpr Color Transparent = static_cast<Color>(0xff000000u);
constexpr Color BackgroundColor = static_cast<Color>(0xffff0000u);
constexpr Color LineColor = static_cast<Color>(0xffff0001u);
constexpr Color TextColor = static_cast<Color>(0xffff0002u);
constexpr Color Automatic = -1;
// Gradients and dash patterns are numbered from these bases per chart.
constexpr Color GradientBase = static_cast<Color>(0xfd000000u);
constexpr Color DashBase = static_cast<Color>(0xfe000000u);

// Output formats of makeChart.
enum ImageFormat { PNG = 0, SVG = 1, BMP = 4 };

// Text alignment inside a box, as on a numeric keypad: 7 top-left, 8 top,
// 9 top-right, 4 left, 5 centre, 6 right, 1 bottom-left, 2 bottom,
// 3 bottom-right.
enum Alignment { BottomLeft = 1, Bottom, BottomRight, Left, Center, Right, TopLeft, Top, TopRight };

// Seconds of the kit's time scale (from 1 January of year 1, proleptic
// Gregorian). Day 0 counts as the first of the month; a month, day, hour,
// minute or second past its range carries into the next larger unit.
double chartTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The calendar fields of a kit time.
void chartTimeFields(double t, int& year, int& month, int& day, int& hour, int& minute, int& second);
// A label filter for time axes: kind, step and offset packed in one value.
int encodeFilter(int kind, int step, double offset);

// Fonts are named by their file names ("arial.ttf"); the kit maps them to
// installed families (see font_family). Sizes are in points at 96 dpi.
struct FontStyle {
    std::string font = "arial.ttf";
    double size = 8;
    Color color = TextColor;
    double angle = 0;  // degrees, counter-clockwise
};
// The fontconfig family, slant and weight the kit draws a font name with.
struct ResolvedFont {
    std::string family;
    bool bold = false;
    bool italic = false;
};
ResolvedFont font_family(const std::string& font);

class BaseChart;
class ContourLayer;
class PlotArea;

// The call log: a chart given a log (setCallLog) writes every configuring
// call into it as one text "name(arg, arg, ...)": texts in quotes, reals
// with %g, small integers in decimal and colour-sized integers in hex.
namespace calllog {
inline void arg(std::string& out, const std::string& s) { out += '"' + s + '"'; }
inline void arg(std::string& out, const char* s) { arg(out, std::string(s)); }
inline void arg(std::string& out, bool b) { out += b ? "true" : "false"; }
inline void arg(std::string& out, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    out += buf;
}
inline void arg(std::string& out, int v) {
    char buf[24];
    if (v >= 0x10000 || v < -1000) std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
    else std::snprintf(buf, sizeof buf, "%d", v);
    out += buf;
}
inline void arg(std::string& out, const std::vector<double>& v) {
    out += '{';
    for (size_t i = 0; i < v.size(); ++i) { if (i) out += ", "; arg(out, v[i]); }
    out += '}';
}
inline void arg(std::string& out, const std::vector<int>& v) {
    out += '{';
    for (size_t i = 0; i < v.size(); ++i) { if (i) out += ", "; arg(out, v[i]); }
    out += '}';
}
inline void arg(std::string& out, const std::vector<std::string>& v) {
    out += '{';
    for (size_t i = 0; i < v.size(); ++i) { if (i) out += ", "; arg(out, v[i]); }
    out += '}';
}
inline void args(std::string&) {}
template <class T, class... Rest>
void args(std::string& out, const T& first, const Rest&... rest) {
    arg(out, first);
    if constexpr (sizeof...(rest) > 0) out += ", ";
    args(out, rest...);
}
template <class... A>
std::string call(const char* name, const A&... a) {
    std::string out = name;
    out += '(';
    args(out, a...);
    out += ')';
    return out;
}
}  // namespace calllog

// A box of text: titles, free texts and axis titles.
class TextBox {
public:
    void setText(const std::string& text) { text_ = text; }
    const std::string& text() const { return text_; }
    void setFontStyle(const FontStyle& style) { style_ = style; }
    void setFontAngle(double angle) { style_.angle = angle; }
    void setAlignment(int alignment) { alignment_ = alignment; }
    // Box background, edge and effect (0 flat, else a value of glassEffect).
    void setBackground(Color color, Color edge = Transparent, int effect = 0);
    void setMargin(int margin) { margin_ = margin; }
    // The box's size in pixels for its current text (measured with cairo).
    int getWidth() const;
    int getHeight() const;

    explicit TextBox(BaseChart* chart) : chart_(chart) {}

protected:
    friend class BaseChart;
    friend class XYChart;
    friend class Axis;
    friend class SurfaceChart;
    void draw(_cairo* cr, double x, double y) const;

    BaseChart* chart_;
    std::string text_;
    FontStyle style_;
    int alignment_ = TopLeft;
    Color background_ = Transparent;
    Color edge_ = Transparent;
    int effect_ = 0;
    int margin_ = 2;
    int x_ = 0, y_ = 0;
    bool placed_ = false;  // at (x_, y_); else laid out by the chart (titles)
    int titleAlign_ = 0;   // titles: 8 top
};

// The legend: one entry per named data set.
class LegendBox : public TextBox {
public:
    void setBackground(Color color, Color edge = Transparent, int effect = 0) {
        TextBox::setBackground(color, edge, effect);
    }
    bool vertical() const { return vertical_; }
    // Entries in reverse order.
    void setReverse(bool reverse = true);
    bool reversed() const { return reverse_; }
    // An entry of its own: text and key colour (lineWidth 0: a box key).
    void addKey(const std::string& text, Color color, int lineWidth = 0);
    const std::vector<std::pair<std::string, Color>>& keys() const { return keys_; }

private:
    bool reverse_ = false;
    std::vector<std::pair<std::string, Color>> keys_;
    friend class BaseChart;
    LegendBox(BaseChart* chart, bool vertical) : TextBox(chart), vertical_(vertical) {}
    bool vertical_;
};

// An axis of an XY or surface chart.
class Axis {
public:
    void setWidth(int width);
    // Pixels kept free of data at the low and the high end of the axis
    // (room for bubbles at the edges); the ticks stay on the data range.
    void setMargin(int lowEnd, int highEnd);
    // About one major tick per this many pixels (minor ticks not drawn).
    void setTickDensity(int majorSpacing, int minorSpacing = -1);
    int lowMargin() const { return margin0_; }
    int highMargin() const { return margin1_; }
    void setLabelStyle(const std::string& font, double size, Color color, double angle);
    // A number format such as "{value|g7}" for the tick labels.
    void setLabelFormat(const std::string& format);
    TextBox* setTitle(const std::string& text, const std::string& font = "arialbd.ttf", double size = 10,
                      Color color = TextColor);
    // Category labels: the axis then has one slot per label.
    void setLabels(const std::vector<std::string>& labels);
    // Category slots start this fraction of a slot in: at 0.5 the grid lines
    // of a category axis stand between the slots (labels stay centred).
    void setTickOffset(double offset);
    // This axis shows the other axis's scale times slope plus intercept.
    void syncAxis(const Axis* other, double slope = 1, double intercept = 0);
    void setLinearScale(double low, double high, double step = 0);
    // A time axis: tick labels show kit times in the given format.
    void setDateScale(double low, double high) { setLinearScale(low, high); dates_ = true; }
    const std::vector<std::string>& labels() const { return labels_; }
    const std::string& labelFormat() const { return format_; }

    // Reversed, label-spread and time axes (chartkit_layers.cpp).
    // Scale from low to high; major and minor tick steps (0 automatic).
    void setLinearScale(double low, double high, double majorStep, double minorStep);
    // Scale from low to high with the labels spread evenly over it.
    void setLinearScale2(double low, double high, const std::vector<std::string>& labels);
    // Categories or values run the other way.
    void setReverse(bool reverse = true);
    // Time labels: at positions that pass the filter (encodeFilter) the
    // format; the first filter added that a position passes wins. Formats
    // may start with <*font=...*> and break lines with \n.
    void setMultiFormat(int filter1, const std::string& format1, int filter2, const std::string& format2,
                        int labelSpan = 1, bool promoteFirst = true);
    void setMultiFormat2(int filter, const std::string& format, int labelSpan = 1, bool promoteFirst = true);
    bool reversed() const { return reverse_; }
    const std::vector<std::pair<int, std::string>>& multiFormats() const { return multi_; }
    const std::vector<std::string>& scaleLabels() const { return scaleLabels_; }

private:
    bool reverse_ = false;
    double tickOffset_ = 0;  // category grid lines between the slots at 0.5
    std::vector<std::pair<int, std::string>> multi_;
    std::vector<std::string> scaleLabels_;
    // Ticks of label-spread and time scales (false for other scales).
    bool specialTicks(double low, double high, int room, std::vector<double>& ticks) const;
    // The lines of the tick label at t (the index-th tick), and its font.
    std::vector<std::string> tickLabel(double t, size_t index, FontStyle& style) const;
    friend class XYChart;
    friend class SurfaceChart;
    friend class PolarChart;
    explicit Axis(BaseChart* chart) : title_(chart) {}
    int width_ = 1;
    FontStyle label_;
    std::string format_ = "{value|g7}";
    TextBox title_;
    bool hasTitle_ = false;
    std::vector<std::string> labels_;
    bool scaled_ = false, dates_ = false;
    double low_ = 0, high_ = 1, step_ = 0;
    const Axis* sync_ = nullptr;
    double syncSlope_ = 1, syncIntercept_ = 0;
    int margin0_ = 0, margin1_ = 0, density_ = 40;
};

// One hot spot of a drawn chart: a rectangle around a data point and the
// fields its attributes may name.
struct HotSpot {
    int x1, y1, x2, y2;
    std::vector<std::pair<std::string, std::string>> fields;  // name, value (as text)
    std::vector<std::pair<std::string, double>> numbers;       // name, value (numbers)
};

// Geometry of the plot area handed to layers when they draw.
struct PlotFrame {
    double x, y, w, h;
    double xLow, xHigh, yLow, yHigh;
    int slots;  // category slots on the x axis (0: numeric x)
    double px(double v) const { return x + (v - xLow) / (xHigh - xLow) * w; }
    double py(double v) const { return y + h - (v - yLow) / (yHigh - yLow) * h; }
    double slotX(int i) const { return x + (i + 0.5) * w / slots; }
};

// A data layer of an XY chart. The per-type layers derive from it: they give
// their data range and draw themselves, recording a hot spot per point.
class Layer {
public:
    virtual ~Layer() = default;
    void setXData(const std::vector<double>& x) { x_ = x; }
    void setLineWidth(int width) { lineWidth_ = width; }
    const std::string& name() const { return name_; }
    // Draw against the second y axis (at the right).
    void setUseYAxis2(bool use = true);
    bool usesYAxis2() const { return useY2_; }
    // Points along the x axis (category slots the layer needs).
    virtual size_t points() const { return values_.size(); }
    // Legend entries of the layer: name and colour.
    virtual void legend(std::vector<std::pair<std::string, Color>>& out) const { out.emplace_back(name_, color_); }
    // The data range of the layer (false when it has no data).
    virtual bool xRange(double& low, double& high) const;
    virtual bool yRange(double& low, double& high) const;
    virtual void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
                      std::vector<HotSpot>& spots) const = 0;
    Color color() const { return color_; }

    // Texts at single points and pixel queries (chartkit_layers.cpp).
    // A text beside point dataItem of the layer (dataSet counts the layer's
    // data sets; point layers have one).
    void addCustomDataLabel(int dataSet, int dataItem, const std::string& text, const std::string& font = "arial.ttf",
                            double size = 8, Color color = TextColor, double angle = 0);
    // Pixel positions of values on the layer's axes (after layoutAxes).
    int getXCoor(double x) const;
    int getYCoor(double y) const;
    struct CustomLabel {
        int item;
        std::string text;
        FontStyle style;
    };
    const std::vector<CustomLabel>& customLabels() const { return customLabels_; }

protected:
    std::vector<CustomLabel> customLabels_;
    Layer(BaseChart* chart, std::vector<double> values, Color color, std::string name)
        : chart_(chart), values_(std::move(values)), color_(color), name_(std::move(name)) {}
    BaseChart* chart_;
    std::vector<double> values_;
    std::vector<double> x_;
    Color color_;
    std::string name_;
    int lineWidth_ = 1;
    bool useY2_ = false;
    friend class XYChart;
};

// A data set of a bar or line layer: values, colour, name and the symbol
// drawn at each point.
class DataSet {
public:
    void setDataSymbol(int symbol, int size = 7, Color fill = -1, Color edge = -1, int edgeWidth = 1);
    std::vector<double> values;
    Color color = Automatic;
    std::string name;
    int symbol = 0, symbolSize = 0;
    Color fill = -1, edge = -1;
    int edgeWidth = 1;

private:
    friend class SetLayer;
    explicit DataSet(BaseChart* chart) : chart_(chart) {}
    BaseChart* chart_;
};

// Draws the kit's data symbol (7 circle, 15 lit sphere, 1 square, 2 diamond,
// others a circle) of the given pixel size centred at (x, y).
void drawSymbol(const BaseChart& chart, _cairo* cr, int symbol, double size, double x, double y, Color fill,
                Color edge, int edgeWidth);

// A layer of several data sets drawn together.
class SetLayer : public Layer {
public:
    // count values of data; color -1 takes the chart's next data colour.
    DataSet* addDataSet(const double* data, int count, Color color = Automatic, const std::string& name = "");
    // 1 stacked, 3 side by side, others overlaid.
    void setDataCombineMethod(int method);
    size_t points() const override;
    void legend(std::vector<std::pair<std::string, Color>>& out) const override;
    bool yRange(double& low, double& high) const override;
    const std::vector<std::unique_ptr<DataSet>>& dataSets() const { return sets_; }

protected:
    SetLayer(BaseChart* chart, int method) : Layer(chart, {}, Automatic, ""), method_(method) {}
    std::vector<std::unique_ptr<DataSet>> sets_;
    int method_;
    friend class XYChart;
};

// Bars: side by side, stacked or overlaid per category.
class BarLayer : public SetLayer {
public:
    BarLayer(BaseChart* chart, int method, int depth) : SetLayer(chart, method), depth_(depth) {}
    // Gap between categories and between the bars of one category, as
    // fractions of the width; the kit's touching value (-1.7e-100) or below
    // 0 means touching.
    void setBarGap(double gap, double subGap = 0.2);
    void setBorderColor(Color color, int effect = 0);
    // The total of each category printed above its bar(s).
    void setAggregateLabelStyle(const std::string& font, double size, Color color, double angle = 0);
    // A colour below and above a y value (the kit draws the lower one).
    Color yZoneColor(double y, Color below, Color above, bool yAxis2 = false);
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

private:
    int depth_;
    double gap_ = 0.2, subGap_ = 0.2;
    Color border_ = -1;
    int borderEffect_ = 0;
    bool aggregate_ = false;
    FontStyle aggregateStyle_;
};

// Lines through the points of several data sets, with symbols.
class MultiLineLayer : public SetLayer {
public:
    MultiLineLayer(BaseChart* chart, int method, int depth) : SetLayer(chart, method) {}
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;
};

// Points at (x, y) drawn as symbols; the symbol sizes may vary per point.
class ScatterLayer : public Layer {
public:
    ScatterLayer(BaseChart* chart, const std::vector<double>& x, const std::vector<double>& y, Color color,
                 std::string name, int symbol, int size, Color fill, Color edge)
        : Layer(chart, y, color, std::move(name)), symbol_(symbol), size_(size), fill_(fill), edge_(edge) {
        x_ = x;
    }
    // Per-point symbol sizes; type 0 pixels.
    void setSymbolScale(const std::vector<double>& sizes, int type = 0);
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

private:
    int symbol_, size_;
    Color fill_, edge_;
    std::vector<double> scale_;
};

// A line through the points of a data set.
class LineLayer : public Layer {
public:
    LineLayer(BaseChart* chart, std::vector<double> values, Color color, std::string name)
        : Layer(chart, std::move(values), color, std::move(name)) {}
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;
};

// The common part of all charts.
class BaseChart {
public:
    BaseChart(int width, int height, Color background = BackgroundColor, Color edge = Transparent,
              int raised = 0);
    virtual ~BaseChart();
    BaseChart(const BaseChart&) = delete;
    BaseChart& operator=(const BaseChart&) = delete;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    void setBackground(Color color, Color edge = Transparent, int raised = 0);
    // A vertical or slanted gradient from (x1, y1) to (x2, y2) as a colour.
    Color linearGradientColor(int x1, int y1, int x2, int y2, Color c1, Color c2, bool periodic = false);
    // A raised glass look for boxes (as the effect of setBackground).
    int glassEffect(int glareSize = 3, int glareDirection = 8, int raisedEffect = 5);
    // Soft light from a direction (keypad numbering) as a border effect.
    int softLighting(int direction = 8, int raisedEffect = 4) {
        return 0x2000000 | (direction & 0xff) << 8 | (raisedEffect & 0xff);
    }
    // A dashed line in the given colour (pattern 0x0202: 2 on, 2 off).
    Color dashLineColor(Color color, int pattern = 0x0202);

    TextBox* addTitle(const std::string& text, const std::string& font = "arialbi.ttf", double size = 12,
                      Color color = TextColor, Color background = Transparent, Color edge = Transparent);
    TextBox* addText(int x, int y, const std::string& text, const std::string& font = "arial.ttf",
                     double size = 8, Color color = TextColor, int alignment = TopLeft, double angle = 0);
    LegendBox* addLegend(int x, int y, bool vertical = true, const std::string& font = "arialbd.ttf",
                         double size = 10);

    // The image: PNG, SVG or BMP (a BMP file image: 14-byte file header,
    // 40-byte info header, 24-bit rows bottom-up).
    std::vector<unsigned char> makeChart(int format = PNG);
    // Writes the PNG (or SVG, by the name's ending) to a file; false on failure.
    bool makeChart(const std::string& path);
    // The hot-spot map of the last drawing (made at once when there is none):
    // one <area> per point; extra attributes name fields in braces, which are
    // filled per point ({xLabel}, {value|g7}, {dataSetName}, ...).
    std::string getHTMLImageMap(const std::string& url, const std::string& queryFormat = "",
                                const std::string& extraAttributes = "");
    // The hot spots of the last drawing.
    const std::vector<HotSpot>& hotSpots() const { return spots_; }

    // Resolves a colour (and colour words) to opaque-or-not RGBA in 0..1.
    void setSource(_cairo* cr, Color color, double y0 = 0, double y1 = 0) const;
    // False for Transparent, -1 and other fully transparent plain colours.
    static bool isVisible(Color color);
    static bool isGradient(Color c) { return (static_cast<unsigned>(c) & 0xff000000u) == 0xfd000000u; }
    static bool isDash(Color c) { return (static_cast<unsigned>(c) & 0xff000000u) == 0xfe000000u; }
    // The default palette's data colour n (32 colours; n wraps after 32).
    static Color dataColor(int i);
    static constexpr int kDataColors = 32;
    // Palette entries from 'entry' on take the given colours; entry 8 + n is
    // data colour n (0xffff0008 + n names it as a colour word).
    void setColors(int entry, const std::vector<Color>& colors);
    // This chart's data colour n (the default palette unless setColors
    // changed it); wraps after 32.
    Color chartDataColor(int n) const;
    // Colour word of data colour n.
    static Color dataColorWord(int n) { return static_cast<Color>(0xffff0008u + static_cast<unsigned>(n)); }

    // A log of the configuring calls (tests); nullptr for none.
    void setCallLog(std::vector<std::string>* log) { log_ = log; }
    template <class... A>
    void record(const char* name, const A&... a) const {
        if (log_ != nullptr) log_->push_back(calllog::call(name, a...));
    }
    // The texts makeChart draws, in drawing order (tests); nullptr for none.
    void setDrawnTextLog(std::vector<std::string>* log) { drawnLog_ = log; }
    // Sets the cairo font of a style; measures a text.
    void useFont(_cairo* cr, const FontStyle& style) const;
    void textSize(const FontStyle& style, const std::string& text, double& w, double& h) const;
    // Draws text with its top-left corner at (x, y), turned by the style's angle.
    void drawText(_cairo* cr, const FontStyle& style, const std::string& text, double x, double y) const;
    // Fills a rectangle with a colour word or colour, and an effect.
    void fillBox(_cairo* cr, double x, double y, double w, double h, Color color, Color edge, int effect) const;
    void setLine(_cairo* cr, Color color, double width) const;

protected:
    // Draws the chart's own content between background and texts.
    virtual void drawContent(_cairo* cr) {}
    // Legend entries of the chart: name and colour.
    virtual std::vector<std::pair<std::string, Color>> legendEntries() const { return {}; }
    std::vector<HotSpot> spots_;

private:
    void render(_cairo* cr);
    void drawLegend(_cairo* cr) const;
    struct Gradient {
        int x1, y1, x2, y2;
        Color c1, c2;
        bool periodic;
    };
    struct Dash {
        Color color;
        int pattern;
    };
    int width_, height_;
    Color background_, edge_;
    int raised_;
    std::vector<Gradient> gradients_;
    std::vector<Dash> dashes_;
    std::vector<std::unique_ptr<TextBox>> titles_;
    std::vector<std::unique_ptr<TextBox>> texts_;
    std::unique_ptr<LegendBox> legend_;
    bool drawn_ = false;
    std::vector<Color> palette_;
    std::vector<std::string>* log_ = nullptr;
    std::vector<std::string>* drawnLog_ = nullptr;
    friend class TextBox;
};

class BoxLayer;
class BoxWhiskerLayer;
class VectorLayer;
class ChartLine;

// Charts with x and y axes: bars, lines, scatter, Gantt and the like.
class XYChart : public BaseChart {
public:
    using BaseChart::BaseChart;
    void setPlotArea(int x, int y, int width, int height, Color background = Transparent,
                     Color altBackground = -1, Color edge = LineColor, Color hGrid = 0xc0c0c0,
                     Color vGrid = Transparent);
    Axis* xAxis() { return &xAxis_; }
    Axis* yAxis() { return &yAxis_; }
    Axis* yAxis2() { return &yAxis2_; }
    // Bars drawn with the categories down the left and the values along the
    // bottom: the kit's x axis stands at the left, its y axis at the bottom.
    void swapXY(bool swap = true);
    ContourLayer* addContourLayer(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z);
    PlotArea* getPlotArea();
    // Draws the grid lines when the plot area puts them over this layer
    // (called by the layer while the chart draws).
    void drawGridOver(const Layer* layer) const;
    BarLayer* addBarLayer2(int method = 0, int depth = 0);
    MultiLineLayer* addLineLayer2(int method = 0, int depth = 0);
    ScatterLayer* addScatterLayer(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::string& name = "", int symbol = 1, int size = 5,
                                  Color fill = Automatic, Color edge = Automatic);
    // Per-point texts that hot spots show as {fieldN}, N counting from 0.
    void addExtraField(const std::vector<std::string>& texts);
    const std::vector<std::vector<std::string>>& extraFields() const { return extra_; }
    // The chart's next automatic data colour.
    Color nextDataColor() { return chartDataColor(autoColors_++); }
    LineLayer* addLineLayer(const std::vector<double>& values, Color color = Automatic,
                            const std::string& name = "");
    // Adds a layer made by a per-type builder; the chart owns it.
    template <class L, class... Args>
    L* addLayer(Args&&... args) {
        auto layer = std::make_unique<L>(this, std::forward<Args>(args)...);
        L* raw = layer.get();
        layers_.push_back(std::move(layer));
        return raw;
    }
    const std::vector<std::unique_ptr<Layer>>& layers() const { return layers_; }

    // Boxes, vectors, free lines, layout queries (chartkit_layers.cpp).
    // Boxes from top to bottom value per category (-1: next data colour).
    BoxLayer* addBoxLayer(const std::vector<double>& top, const std::vector<double>& bottom, Color color = -1,
                          const std::string& name = "");
    // Box-whisker boxes from top to bottom; the whisker data may be empty.
    BoxWhiskerLayer* addBoxWhiskerLayer(const std::vector<double>& top, const std::vector<double>& bottom,
                                        const std::vector<double>& max, const std::vector<double>& min,
                                        const std::vector<double>& mid, Color fill = -1, Color whisker = LineColor,
                                        Color edge = -1);
    // Arrows from (x, y) of the given pixel lengths (times lengthScale when
    // it is not 0) and directions (degrees clockwise from up).
    VectorLayer* addVectorLayer(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& lengths, const std::vector<double>& directions,
                                int lengthScale = 0, Color color = -1, const std::string& name = "");
    // A line between two pixel positions.
    ChartLine* addLine(int x1, int y1, int x2, int y2, Color color = LineColor, int width = 1);
    // The value axis at the right (with swapped axes: at the top).
    void setYAxisOnRight(bool onRight = true);
    // Grid line widths of the plot area.
    void setGridWidth(int hGrid, int vGrid = -1, int minorHGrid = -1, int minorVGrid = -1);
    // A legend of noOfCols columns (-2 or 0: as many as fit in a row).
    LegendBox* addLegend2(int x, int y, int noOfCols, const std::string& font = "arialbd.ttf", double size = 10);
    // Fixes the scales now, so that getXCoor and getYCoor work.
    void layoutAxes();
    int getXCoor(double x) const;
    int getYCoor(double y, const Axis* axis = nullptr) const;

protected:
    void drawContent(_cairo* cr) override;
    std::vector<std::pair<std::string, Color>> legendEntries() const override;
    // Free lines of a z order range and the layers' point labels.
    void drawFreeLines(_cairo* cr, bool belowLayers) const;
    void drawCustomLabels(_cairo* cr, const PlotFrame& f) const;
    std::vector<std::unique_ptr<ChartLine>> lines_;
    bool yOnRight_ = false;
    int gridWidth_ = 1, vGridWidth_ = 1;
    bool laidOut_ = false;
    PlotFrame layout_{};

private:
    void drawAxis2(_cairo* cr, const PlotFrame& f, const std::vector<double>& ticks);
    void drawSwappedAxes(_cairo* cr, const PlotFrame& v, const PlotFrame& p, const std::vector<double>& ticks);
    void drawAxes(_cairo* cr, const PlotFrame& f, const std::vector<double>& yTicks,
                  const std::vector<double>& xTicks);
    int plotX_ = 0, plotY_ = 0, plotW_ = 0, plotH_ = 0;
    bool plotSet_ = false;
    Color plotBg_ = Transparent, plotAlt_ = -1, plotEdge_ = LineColor, hGrid_ = 0xc0c0c0, vGrid_ = Transparent;
    Axis xAxis_{this}, yAxis_{this}, yAxis2_{this};
    std::vector<std::unique_ptr<Layer>> layers_;
    std::vector<std::vector<std::string>> extra_;
    int autoColors_ = 0;
    bool swapped_ = false;
    std::unique_ptr<PlotArea> plotArea_;
    std::function<void()> gridLines_;  // valid while drawContent runs
};

// Pie charts: sectors around a centre.
class PieChart : public BaseChart {
public:
    using BaseChart::BaseChart;
    void setPieSize(int x, int y, int radius) { record("setPieSize", x, y, radius); cx_ = x; cy_ = y; r_ = radius; }
    void setData(const std::vector<double>& values, const std::vector<std::string>& labels);
    void setLabelStyle(const std::string& font, double size, Color color) {
        record("setLabelStyle", font, size, color);
        label_ = {font, size, color, 0};
    }
    // shading 0 flat, otherwise a raised look; edge colour (-1 none); edge width.
    void setSectorStyle(int shading, Color edge = -1, int edgeWidth = 1) {
        record("setSectorStyle", shading, edge, edgeWidth);
        shading_ = shading; sectorEdge_ = edge; edgeWidth_ = edgeWidth;
    }

protected:
    void drawContent(_cairo* cr) override;

private:
    int cx_ = 0, cy_ = 0, r_ = 0;
    std::vector<double> values_;
    std::vector<std::string> labels_;
    FontStyle label_;
    int shading_ = 0;
    Color sectorEdge_ = -1;
    int edgeWidth_ = 1;
};

// ---- colour scales, contour layers, polar and surface charts ----

// The colour scale of a contour layer or a surface chart: z values map to
// the colours of a gradient (the kit's blue, cyan, green, yellow, red unless
// colours are given), smoothly or as one colour per step between the scale's
// ticks. It is drawn as a bar with tick labels and an optional title;
// (x, y) is the bar's point named by the alignment (keypad numbering) and the
// orientation puts the labels left (4), right (6), above (8) or below (2).
class ColorAxis {
public:
    void setColorGradient(bool continuous, const std::vector<Color>& colors = {}, Color over = -1,
                          Color under = -1);
    void setAxisBorder(Color color, int raised = 0);
    TextBox* setTitle(const std::string& text, const std::string& font = "arialbd.ttf", double size = 10,
                      Color color = TextColor);
    void setLabelStyle(const std::string& font, double size, Color color = TextColor);
    bool continuous() const { return continuous_; }
    // The colour of z on the current scale.
    Color colorAt(double z) const;
    // The scale's range and ticks (set by the chart from its data).
    void setRange(double low, double high);
    double low() const { return low_; }
    double high() const { return high_; }
    const std::vector<double>& ticks() const { return ticks_; }
    // The bar's rectangle in pixels.
    void barRect(double& x, double& y, double& w, double& h) const;
    void draw(_cairo* cr) const;
    static constexpr int kThickness = 16;

    ColorAxis(BaseChart* chart, int x, int y, int alignment, int length, int orientation, bool continuous);

private:
    BaseChart* chart_;
    int x_, y_, alignment_, length_, orientation_;
    bool continuous_;
    std::vector<Color> colors_;
    Color border_ = LineColor;
    FontStyle label_;
    TextBox title_;
    std::string titleText_;
    FontStyle titleStyle_{"arialbd.ttf", 10, TextColor, 0};
    bool hasTitle_ = false;
    double low_ = 0, high_ = 1;
    std::vector<double> ticks_;
};

// Contour maps of z over scattered (x, y) points: the points are
// interpolated onto a grid over the plot and each cell is coloured by its
// colour scale; contour lines follow the scale's ticks.
class ContourLayer : public Layer {
public:
    ContourLayer(BaseChart* chart, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z);
    ColorAxis* setColorAxis(int x, int y, int alignment, int length, int orientation);
    ColorAxis* colorAxis();
    // Major and minor contour line colours (Transparent: no lines).
    void setContourColor(Color major, Color minor = -1);
    void legend(std::vector<std::pair<std::string, Color>>&) const override {}
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

private:
    std::vector<double> z_;
    std::unique_ptr<ColorAxis> axis_;
    bool shown_ = false;
    Color contour_ = 0x80000000;
};

// The plot area of an XY chart as an object: where its grid lies among the
// layers.
class PlotArea {
public:
    explicit PlotArea(BaseChart* chart) : chart_(chart) {}
    // Grid lines drawn over the given layer (and the layers under it).
    void moveGridBefore(Layer* layer = nullptr);
    const Layer* gridOver() const { return over_; }
    bool gridMoved() const { return moved_; }

private:
    BaseChart* chart_;
    const Layer* over_ = nullptr;
    bool moved_ = false;
};

// A layer of a polar chart: a closed line or a filled area through one
// value per spoke.
class PolarLayer {
public:
    PolarLayer(BaseChart* chart, std::vector<double> values, Color color, std::string name, bool area)
        : chart_(chart), values_(std::move(values)), color_(color), name_(std::move(name)), area_(area) {}
    void setLineWidth(int width);
    const std::vector<double>& values() const { return values_; }
    Color color() const { return color_; }
    const std::string& name() const { return name_; }
    bool area() const { return area_; }
    int lineWidth() const { return lineWidth_; }

private:
    BaseChart* chart_;
    std::vector<double> values_;
    Color color_;
    std::string name_;
    bool area_;
    int lineWidth_ = 1;
};

// Polar charts (radar): spokes around a centre with concentric grid rings,
// the angular axis's labels at the spokes' ends, and area and line layers.
class PolarChart : public BaseChart {
public:
    using BaseChart::BaseChart;
    void setPlotArea(int x, int y, int radius, Color background = Transparent, Color edge = LineColor,
                     int edgeWidth = 1);
    Axis* angularAxis() { return &angular_; }
    Axis* radialAxis() { return &radial_; }
    // A colour word resolved (data colour n for 0xffff0008 + n).
    Color getColor(Color color) const;
    PolarLayer* addAreaLayer(const std::vector<double>& values, Color color = Automatic,
                             const std::string& name = "");
    PolarLayer* addLineLayer(const std::vector<double>& values, Color color = Automatic,
                             const std::string& name = "");
    // The pixel position of value v on spoke i.
    void spokePoint(int i, double v, double& x, double& y) const;
    int spokes() const;

protected:
    void drawContent(_cairo* cr) override;
    std::vector<std::pair<std::string, Color>> legendEntries() const override;

private:
    PolarLayer* addPolarLayer(const std::vector<double>& values, Color color, const std::string& name, bool area);
    int cx_ = 0, cy_ = 0, r_ = 0;
    bool placed_ = false;
    Color bg_ = Transparent, edge_ = LineColor;
    int edgeWidth_ = 1;
    Axis angular_{this}, radial_{this};
    std::vector<std::unique_ptr<PolarLayer>> layers_;
    double rLow_ = 0, rHigh_ = 1;
};

// Surface charts: z over the x, y plane, seen from above at an angle with
// some perspective. The data (scattered or on a grid) is interpolated onto
// a grid of samples; each cell is coloured by the colour scale and lit;
// walls with grid lines stand behind and below it.
class SurfaceChart : public BaseChart {
public:
    using BaseChart::BaseChart;
    // Centre, and the pixel sizes of the x width, the y depth and the z height.
    void setPlotRegion(int cx, int cy, int xWidth, int yDepth, int zHeight);
    // 0 none; larger values a closer eye.
    void setPerspective(int perspective);
    void setWallColor(Color xy, Color yz = -1, Color zx = -1, Color border = -1);
    // Grid lines drawn on the surface at the x and y ticks, and on the walls.
    void setSurfaceAxisGrid(Color majorX, Color majorY = -1, Color minorX = -1, Color minorY = -1);
    void setContourColor(Color major, Color minor = -1);
    void setInterpolation(int xSamples, int ySamples, bool smooth = true);
    void setLighting(double ambient, double diffuse, double specular, double shininess);
    ColorAxis* setColorAxis(int x, int y, int alignment, int length, int orientation);
    Axis* xAxis() { return &xAxis_; }
    Axis* yAxis() { return &yAxis_; }
    Axis* zAxis() { return &zAxis_; }
    void setData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z);
    // The interpolated grid of the last drawing (samples x samples, row by
    // row along y); empty without data.
    const std::vector<double>& grid() const { return grid_; }

protected:
    void drawContent(_cairo* cr) override;

private:
    int cx_ = 0, cy_ = 0, xw_ = 0, yd_ = 0, zh_ = 0, perspective_ = 0;
    bool placed_ = false;
    Color wallXY_ = -1, wallYZ_ = -1, wallZX_ = -1, wallBorder_ = -1;
    Color gridX_ = 0xc0000000, gridY_ = 0xc0000000, contour_ = Transparent;
    int xSamples_ = 40, ySamples_ = 40;
    bool smooth_ = true;
    double ambient_ = 0.5, diffuse_ = 0.5, specular_ = 0.3, shininess_ = 8;
    std::unique_ptr<ColorAxis> colorAxis_;
    Axis xAxis_{this}, yAxis_{this}, zAxis_{this};
    std::vector<double> x_, y_, z_;
    std::vector<double> grid_;
};

// Values of scattered points (x, y, z) at the nodes of an nx x ny grid over
// [x0, x1] x [y0, y1], row by row along y. Points on a full rectangular
// grid are interpolated bilinearly (clamped at the edges); others by
// inverse squared distances. Points that are not finite are left out.
std::vector<double> interpolateGrid(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& z, double x0, double x1, double y0, double y1,
                                    int nx, int ny);

// Fills the fields in braces of a hot-spot attribute text for one spot:
// {name} or {name|gN} (N significant digits) or {name|date format} with
// yyyy, mmm, mm, dd, hh, nn, ss.
std::string fillFields(const std::string& text, const HotSpot& spot);

// ---- boxes, vectors, free lines and time labels (chartkit_layers.cpp,
// chartkit_time.cpp) ----

// Boxes from a top to a bottom value, one per category slot (or per x
// value given with setXData).
class BoxLayer : public Layer {
public:
    BoxLayer(BaseChart* chart, std::vector<double> top, std::vector<double> bottom, Color color, std::string name)
        : Layer(chart, std::move(top), color, std::move(name)), bottom_(std::move(bottom)) {}
    void setBorderColor(Color color, int effect = 0);
    // The box width in pixels (0: 80 percent of a slot).
    void setDataWidth(int width);
    // Category positions of the boxes (0 the first slot).
    void setXData(const std::vector<double>& x);
    const std::vector<double>& top() const { return values_; }
    const std::vector<double>& bottom() const { return bottom_; }
    size_t points() const override;
    bool xRange(double&, double&) const override { return false; }
    bool yRange(double& low, double& high) const override;
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

protected:
    std::vector<double> bottom_, slots_;
    Color border_ = -1;
    int borderEffect_ = 0;
    int dataWidth_ = 0;
};

// Box-whisker boxes; whiskers are drawn when max and min data are given.
class BoxWhiskerLayer : public BoxLayer {
public:
    BoxWhiskerLayer(BaseChart* chart, std::vector<double> top, std::vector<double> bottom, std::vector<double> max,
                    std::vector<double> min, Color fill, Color whisker, Color edge)
        : BoxLayer(chart, std::move(top), std::move(bottom), fill, ""), max_(std::move(max)), min_(std::move(min)),
          whisker_(whisker) {
        border_ = edge;
    }
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

private:
    std::vector<double> max_, min_;
    Color whisker_;
};

// Arrows starting at data points, their lengths in pixels.
class VectorLayer : public Layer {
public:
    VectorLayer(BaseChart* chart, const std::vector<double>& x, const std::vector<double>& y,
                std::vector<double> lengths, std::vector<double> directions, int lengthScale, Color color,
                std::string name)
        : Layer(chart, y, color, std::move(name)), lengths_(std::move(lengths)), directions_(std::move(directions)),
          scale_(lengthScale) {
        x_ = x;
    }
    // Arrow head width in pixels (0: no head); shape 0 a filled triangle.
    void setArrowHead(int width, int shape = 0);
    const std::vector<double>& lengths() const { return lengths_; }
    const std::vector<double>& directions() const { return directions_; }
    void legend(std::vector<std::pair<std::string, Color>>& out) const override {
        if (!name_.empty()) out.emplace_back(name_, color_);
    }
    void draw(_cairo* cr, const PlotFrame& frame, const std::vector<std::string>& xLabels,
              std::vector<HotSpot>& spots) const override;

private:
    std::vector<double> lengths_, directions_;
    int scale_;
    int head_ = 8, headShape_ = 0;
};

// A free line between pixel positions, drawn by its z order: at most
// GridLinesZ below the data layers, otherwise over the whole chart.
class ChartLine {
public:
    static constexpr int GridLinesZ = 0x2000;
    void setZOrder(int z);
    void setWidth(int width) { width_ = width; }
    int x1, y1, x2, y2;
    Color color;
    int width_;
    int z = 0xffff;

private:
    friend class XYChart;
    ChartLine(BaseChart* chart, int a, int b, int c, int d, Color col, int w)
        : x1(a), y1(b), x2(c), y2(d), color(col), width_(w), chart_(chart) {}
    BaseChart* chart_;
};

// The kit's time label formats: "{value|fmt}" with yyyy, yy, mmm, mm, m,
// dd, d, hh, h, nn, ss, f (tenths of a second) and a (am/pm, making hh a
// 12-hour clock); other text is kept.
std::string formatTimeLabel(const std::string& format, double t);
// True when time t passes an encodeFilter filter (kind 1 hour, 2 day,
// 4 month, 5 year, 7 all, 10 minute, 11 second starts).
bool timeFilterPasses(int filter, double t);
// Tick positions for a time scale from low to high on room pixels: whole
// seconds, minutes, hours, days, months or years.
std::vector<double> timeTicks(double low, double high, int room);
// A label with its markup: <*font=NAME*> sets the font (bold or a file
// name) and the text is split into lines at line breaks.
std::vector<std::string> splitMarkup(const std::string& label, FontStyle& style);

}  // namespace chartkit
