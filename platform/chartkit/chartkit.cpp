// The chart objects of chartkit: layout, drawing with cairo, image output
// and the hot-spot map.
#include "chartkit.h"
#include "chartkit_internal.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace chartkit {

// ---- time ----

namespace {

// Days from 1 January of year 1 (day 0) to the given date, proleptic Gregorian.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so that a leap day is the last day of its year and shifts no
    // later month. January and February therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, so yoe below stays
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * n + 2) / 5 is the number of days before the n-th month after March: 0 for March, 31
    // for April, 61 for May. 1 January gives 306, the same 306 that is subtracted at the end to
    // make 0001-01-01 day 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // day 0 = 0001-01-01
}

// The inverse of days_from_civil: the same shift of 306 days, the same eras of 146097 days (400
// years) and the same years starting in March. A change to one of the two functions needs the
// matching change in the other.
void civil_from_days(int64_t z, int& year, int& month, int& day) {
    z += 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this
    // is (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would give year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: doy 31 gives (155 + 2) / 153 = 1, which is April, and the day
    // becomes 31 - 31 + 1 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their calendar year back
    // here.
    year = static_cast<int>(y + (month <= 2));
}

}  // namespace

// Returns seconds since the start of 1 January of year 1, without time zone or leap seconds. Only
// the month and a day below 1 are adjusted; larger days, hours, minutes and seconds simply add up,
// so 31 April comes out as 1 May.
double chartTime(int year, int month, int day, int hour, int minute, int second) {
    // Months past December (or before January) carry into the year.
    int64_t y = year;
    int64_t m = month - 1;
    // Month 14 of 2020 has m = 13, which adds one year and leaves month 2 of 2021. Month 0 has m =
    // -1, where (-1 - 11) / 12 takes one year off and the next line gives 12.
    y += m >= 0 ? m / 12 : (m - 11) / 12;
    m = ((m % 12) + 12) % 12 + 1;
    const int64_t d = day < 1 ? 1 : day;  // day 0: the first of the month
    const int64_t days = days_from_civil(y, m, 1) + (d - 1);
    return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

// Splits a chart time back into its fields. Rounding the days down, not towards zero, keeps the
// rest within one day for times before year 1 as well; fractions of a second are dropped.
void chartTimeFields(double t, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    const double days = std::floor(t / 86400.0);
    int64_t rest = static_cast<int64_t>(std::floor(t - days * 86400.0));
    civil_from_days(static_cast<int64_t>(days), year, month, day);
    hour = static_cast<int>(rest / 3600);
    rest %= 3600;
    minute = static_cast<int>(rest / 60);
    second = static_cast<int>(rest % 60);
}

// Packs three values into one int: kind in the top 8 bits, step in the next 12 and the whole part
// of offset in the low 12. Kind 2, step 3, offset 5 gives 0x02003005. Higher bits of a value that
// is too large are cut off.
int encodeFilter(int kind, int step, double offset) {
    return (kind & 0xff) << 24 | (step & 0xfff) << 12 | (static_cast<int>(offset) & 0xfff);
}

// ---- fonts ----

ResolvedFont font_family(const std::string& font) {
    // The lock is held through the whole lookup, so concurrent callers share the cache and a name
    // is resolved once. The result is kept for the life of the process, including a fallback, so a
    // font installed later is not noticed.
    static std::mutex lock;
    static std::map<std::string, ResolvedFont> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache.find(font);
    if (found != cache.end()) return found->second;
    std::string name = font;
    // Case is ignored in matching the names, but the cache is keyed by the name as given, so two
    // spellings take two entries with the same result.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ResolvedFont r;
    std::string wanted;
    if (name == "arial.ttf" || name == "arial") wanted = "Liberation Sans";
    else if (name == "arialbd.ttf" || name == "arialbd") { wanted = "Liberation Sans"; r.bold = true; }
    else if (name == "arialbi.ttf" || name == "arialbi") { wanted = "Liberation Sans"; r.bold = r.italic = true; }
    // The family for unknown names, and for known ones whose wanted family is not installed. The
    // bold and italic flags set above stay in force with it.
    r.family = "DejaVu Sans";
    if (!wanted.empty() && FcInit()) {
        // Only an installed family of that name counts; fontconfig would
        // otherwise hand back its nearest match.
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted.c_str()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* family = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            wanted == reinterpret_cast<const char*>(family))
            r.family = wanted;
        // family points into match, so the comparison above has to be finished before the pattern
        // is destroyed.
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    cache[font] = r;
    return r;
}

// ---- colours ----

bool BaseChart::isVisible(Color c) {
    // These codes stand for something looked up when drawing, so they are tested before the top
    // byte is read as transparency. For an ordinary colour that byte runs from 0, opaque, to 0xff,
    // invisible.
    if (c == BackgroundColor || c == TextColor || c == LineColor || isGradient(c) || isDash(c)) return true;
    return (static_cast<unsigned>(c) >> 24) != 0xffu;
}

namespace {

const Color kDefaultDataColors[BaseChart::kDataColors] = {
    0xff3333, 0x33ff33, 0x6666ff, 0xffff00, 0xff66ff, 0x99ffff, 0xffcc33, 0xcccccc,
    0xcc9999, 0x339966, 0x999900, 0xcc3300, 0x669999, 0x993333, 0x006600, 0x990099,
    0xff9966, 0x99ff99, 0x9999ff, 0xcc6600, 0x33cc33, 0xcc99ff, 0xff6666, 0x99cc66,
    0x009999, 0xcc3399, 0x9966ff, 0x999999, 0xccff00, 0x0099ff, 0xffcc99, 0x006699};

// The remainder of a negative number is negative in C++, so one length is added before the second
// remainder: -1 becomes the last entry, and kDataColors becomes 0.
int wrapData(int n) { return ((n % BaseChart::kDataColors) + BaseChart::kDataColors) % BaseChart::kDataColors; }

}  // namespace

Color BaseChart::dataColor(int i) { return kDefaultDataColors[wrapData(i)]; }

// Entries 0 to 7 of the palette come before the data colours, which start at 8: setColors(8, three
// colours) replaces data colours 0, 1 and 2. The first call fills the palette with the built-in
// data colours, so those not replaced keep their values. Colours that would run past the end are
// ignored, and so is the whole list when entry is negative.
void BaseChart::setColors(int entry, const std::vector<Color>& colors) {
    record("setColors", entry, colors);
    if (palette_.empty()) {
        palette_.assign(8 + kDataColors, Transparent);
        for (int n = 0; n < kDataColors; ++n) palette_[8 + n] = kDefaultDataColors[n];
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        const size_t at = static_cast<size_t>(entry) + i;
        if (entry < 0 || at >= palette_.size()) break;
        palette_[at] = colors[i];
    }
}

// The data colour of this chart: from its palette once setColors has made one, else from the
// built-in table. Numbers beyond the last colour start again at the first.
Color BaseChart::chartDataColor(int n) const {
    if (palette_.empty()) return dataColor(n);
    return palette_[8 + wrapData(n)];
}

namespace {

// The top byte is transparency, while cairo wants opacity, hence the subtraction: 0x80ff0000 is
// red with alpha 1 - 128/255, about 0.5.
void rgba(Color c, double& r, double& g, double& b, double& a) {
    const unsigned u = static_cast<unsigned>(c);
    a = 1.0 - ((u >> 24) & 0xff) / 255.0;
    r = ((u >> 16) & 0xff) / 255.0;
    g = ((u >> 8) & 0xff) / 255.0;
    b = (u & 0xff) / 255.0;
}

}  // namespace

// Every drawing colour passes through here. The order is: data colour words, then the named
// colours, then dash and gradient codes, then plain colour words. A dash code changes the line
// style as well as the source.
void BaseChart::setSource(cairo_t* cr, Color c, double, double) const {
    const unsigned word = static_cast<unsigned>(c);
    // Word 0xffff000a is data colour 2. This comes first because a palette entry may itself be one
    // of the codes handled below.
    if (word >= 0xffff0008u && word < 0xffff0008u + kDataColors) c = chartDataColor(static_cast<int>(word - 0xffff0008u));
    if (c == BackgroundColor) c = 0xffffff;
    else if (c == TextColor || c == LineColor) c = 0x000000;
    else if (c == Automatic) c = 0x000000;
    if (isDash(c)) {
        const size_t i = static_cast<unsigned>(c) & 0xffffffu;
        // The low 24 bits are the index that dashLineColor gave out. An index past the end leaves
        // the source as it was.
        if (i < dashes_.size()) {
            // The low byte is the length drawn and the next byte the length left out: 0x0502 draws
            // 2 and skips 5. Each is at least 1, since cairo refuses a pattern of zeros only.
            const int p = dashes_[i].pattern;
            const double on = std::max(1, p & 0xff), off = std::max(1, (p >> 8) & 0xff);
            const double dash[2] = {on, off};
            cairo_set_dash(cr, dash, 2, 0);
            // The line's own colour is resolved by the same function, so it may be a named colour
            // or a gradient.
            setSource(cr, dashes_[i].color);
        }
        return;
    }
    if (isGradient(c)) {
        const size_t i = static_cast<unsigned>(c) & 0xffffffu;
        if (i < gradients_.size()) {
            const Gradient& gr = gradients_[i];
            // The end points are in the coordinates in force at this moment, so inside a swapped
            // plot the gradient turns with the drawing.
            cairo_pattern_t* p = cairo_pattern_create_linear(gr.x1, gr.y1, gr.x2, gr.y2);
            double r, g, b, a;
            rgba(gr.c1 == BackgroundColor ? 0xffffff : gr.c1, r, g, b, a);
            cairo_pattern_add_color_stop_rgba(p, 0, r, g, b, a);
            rgba(gr.c2 == BackgroundColor ? 0xffffff : gr.c2, r, g, b, a);
            cairo_pattern_add_color_stop_rgba(p, 1, r, g, b, a);
            // Beyond its end points a periodic gradient runs back and forth; any other keeps its
            // end colours.
            cairo_pattern_set_extend(p, gr.periodic ? CAIRO_EXTEND_REFLECT : CAIRO_EXTEND_PAD);
            cairo_set_source(cr, p);
            // The context holds its own reference to the pattern, so ours can be released at once.
            cairo_pattern_destroy(p);
        }
        return;
    }
    double r, g, b, a;
    rgba(c, r, g, b, a);
    cairo_set_source_rgba(cr, r, g, b, a);
}

void BaseChart::setLine(cairo_t* cr, Color color, double width) const {
    // The dash is cleared before setSource, which may set a new one. In the other order a dashed
    // colour would come out solid, and without this line one dashed line would leave all later
    // ones dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, width);
    setSource(cr, color);
}

// Fills first and draws the edge over the fill. Each part is left out when its colour is
// invisible, and the glare belongs to the fill, so a box without a fill has none.
void BaseChart::fillBox(cairo_t* cr, double x, double y, double w, double h, Color color, Color edge,
                        int effect) const {
    if (isVisible(color)) {
        cairo_rectangle(cr, x, y, w, h);
        setSource(cr, color);
        cairo_fill(cr);
        if (effect != 0) {
            // Glass: a light glare over the upper half, fading out.
            cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h / 2);
            cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.6);
            cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.1);
            cairo_rectangle(cr, x, y, w, h / 2);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    }
    if (isVisible(edge)) {
        setLine(cr, edge, 1);
        // Half a pixel inwards puts the one-pixel line on whole pixels inside the box: a box from
        // 0 to 10 is stroked from 0.5 to 9.5 and covers pixels 0 and 9. On whole coordinates the
        // line would smear over two pixels.
        cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
        cairo_stroke(cr);
    }
}

// ---- text ----

void BaseChart::useFont(cairo_t* cr, const FontStyle& style) const {
    const ResolvedFont f = font_family(style.font);
    cairo_select_font_face(cr, f.family.c_str(), f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Sizes are in points and the image counts 96 pixels to the inch, so 9 points become 12
    // pixels. textSize and drawText both select their font here, which keeps measured and drawn
    // text in agreement.
    cairo_set_font_size(cr, style.size * 96.0 / 72.0);
}

void BaseChart::textSize(const FontStyle& style, const std::string& text, double& w, double& h) const {
    // A throwaway surface of one pixel is enough to measure with, so sizes can be asked for before
    // the chart is drawn.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    useFont(cr, style);
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(cr, text.c_str(), &te);
    cairo_font_extents(cr, &fe);
    // The width is the advance and the height is that of the font, not of the ink. Lines in one
    // font are therefore equally high whatever letters they hold, and an empty text still has a
    // height.
    const double tw = te.x_advance, th = fe.ascent + fe.descent;
    const double a = style.angle * M_PI / 180.0;
    // The box around the turned text: at 0 degrees it is tw by th, at 90 degrees th by tw.
    w = std::fabs(tw * std::cos(a)) + std::fabs(th * std::sin(a));
    h = std::fabs(tw * std::sin(a)) + std::fabs(th * std::cos(a));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void BaseChart::drawText(cairo_t* cr, const FontStyle& style, const std::string& text, double x, double y) const {
    if (text.empty()) return;
    if (drawnLog_ != nullptr) drawnLog_->push_back(text);
    // The saved state brings back the caller's transformation, font and source after the text.
    cairo_save(cr);
    useFont(cr, style);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.c_str(), &te);
    const double a = style.angle * M_PI / 180.0;
    const double tw = te.x_advance, th = fe.ascent + fe.descent;
    // The turned text's bounding box has its top-left corner at (x, y).
    double ox = x, oy = y;
    // Positive angles turn the text counterclockwise. The y axis of the image points down, which
    // is why the corner formula below and the call of cairo_rotate carry the minus signs they do.
    const double c = std::cos(a), s = std::sin(a);
    // Corners of the unturned box relative to the baseline origin, turned.
    double minx = 1e300, miny = 1e300;
    // The text starts on its baseline at (0, 0), so the box reaches from the ascent above it to
    // the descent below. At 90 degrees the corners span x from -ascent to descent and y from -tw
    // to 0.
    const double cx[4] = {0, tw, 0, tw}, cy[4] = {-fe.ascent, -fe.ascent, fe.descent, fe.descent};
    for (int i = 0; i < 4; ++i) {
        const double rx = cx[i] * c + cy[i] * s, ry = -cx[i] * s + cy[i] * c;
        minx = std::min(minx, rx);
        miny = std::min(miny, ry);
    }
    (void)th;
    // Moves the origin so that the smallest turned corner lands on (x, y). At 90 degrees the
    // baseline starts at (x + ascent, y + tw) and the text runs upwards from there.
    cairo_translate(cr, ox - minx, oy - miny);
    // Turning follows moving: in the other order the shift itself would be turned, and the box
    // would miss (x, y).
    cairo_rotate(cr, -a);
    setSource(cr, style.color);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void TextBox::setBackground(Color color, Color edge, int effect) {
    chart_->record("TextBox.setBackground", color, edge, effect);
    background_ = color;
    edge_ = edge;
    effect_ = effect;
}

// The text rounded to whole pixels plus the margin on both sides; an empty text leaves just the
// margins.
int TextBox::getWidth() const {
    double w, h;
    chart_->textSize(style_, text_, w, h);
    return static_cast<int>(std::lround(w)) + 2 * margin_;
}

int TextBox::getHeight() const {
    double w, h;
    // An empty text is measured as a blank, so that the box keeps the height of one line.
    chart_->textSize(style_, text_.empty() ? std::string(" ") : text_, w, h);
    return static_cast<int>(std::lround(h)) + 2 * margin_;
}

void TextBox::draw(cairo_t* cr, double x, double y) const {
    const int w = getWidth(), h = getHeight();
    chart_->fillBox(cr, x, y, w, h, background_, edge_, effect_);
    chart_->drawText(cr, style_, text_, x + margin_, y + margin_);
}

// ---- axes ----

void Axis::setLabelStyle(const std::string& font, double size, Color color, double angle) {
    // An axis reaches its chart through its title box, which is why title_ appears in setters that
    // have nothing to do with the title.
    title_.chart_->record("Axis.setLabelStyle", font, size, color, angle);
    label_ = {font, size, color, angle};
}

// The style is set with angle 0; the axis drawing turns a copy where the title has to run upwards.
// An empty text switches the title off. The box returned is a member of the axis and lives as long
// as it does.
TextBox* Axis::setTitle(const std::string& text, const std::string& font, double size, Color color) {
    title_.chart_->record("Axis.setTitle", text, font, size, color);
    title_.setText(text);
    title_.setFontStyle({font, size, color, 0});
    hasTitle_ = !text.empty();
    return &title_;
}

void LegendBox::setReverse(bool reverse) {
    chart_->record("LegendBox.setReverse", reverse);
    reverse_ = reverse;
}

void Axis::setWidth(int width) {
    title_.chart_->record("Axis.setWidth", width);
    width_ = width;
}

void Axis::setLabels(const std::vector<std::string>& labels) {
    title_.chart_->record("Axis.setLabels", labels);
    labels_ = labels;
}

void Axis::setLabelFormat(const std::string& format) {
    title_.chart_->record("Axis.setLabelFormat", format);
    format_ = format;
}

void Axis::setTickOffset(double offset) {
    title_.chart_->record("Axis.setTickOffset", offset);
    tickOffset_ = offset;
}

// The scale follows the other axis as value * slope + intercept; with slope 1.8 and intercept 32 a
// range of 0 to 100 reads 32 to 212. The pointer is kept, so the other axis must outlive this one.
// drawContent applies the link only from the first y axis to the second, and only when the second
// is in use.
void Axis::syncAxis(const Axis* other, double slope, double intercept) {
    title_.chart_->record("Axis.syncAxis", slope, intercept);
    sync_ = other;
    syncSlope_ = slope;
    syncIntercept_ = intercept;
}

// A range that is empty or reversed leaves scaled_ false, and the scale is then taken from the
// data. A step of 0 or less leaves the tick distance to nice_ticks.
void Axis::setLinearScale(double low, double high, double step) {
    title_.chart_->record("Axis.setLinearScale", low, high, step);
    low_ = low;
    high_ = high;
    step_ = step;
    scaled_ = high > low;
}

// ---- formatting of fields ----

namespace {

std::string format_number(double v, int digits) {
    char buffer[64];
    // The digits are significant ones, not decimals, and trailing zeros are dropped: 0.5 with 7
    // digits is 0.5, and 1234567 with 3 digits is 1.23e+06.
    std::snprintf(buffer, sizeof buffer, "%.*g", std::clamp(digits, 1, 17), v);
    return buffer;
}

std::string format_date(double t, const std::string& format) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int y, mo, d, h, mi, s;
    chartTimeFields(t, y, mo, d, h, mi, s);
    std::string out;
    char buffer[16];
    for (size_t i = 0; i < format.size();) {
        // Compares at position i only. Near the end of the format compare sees a shorter piece,
        // which is simply unequal, so nothing past the end is read.
        auto at = [&](const char* token) { return format.compare(i, std::strlen(token), token) == 0; };
        // mmm has to be tried before mm, or a month name would come out as the month number
        // followed by a letter m. Minutes are nn because mm is taken. Characters that start no
        // token are copied: "mmm dd" on 5 March gives "Mar 05".
        if (at("yyyy")) { std::snprintf(buffer, sizeof buffer, "%04d", y); out += buffer; i += 4; }
        else if (at("mmm")) { out += months[(mo - 1) % 12]; i += 3; }
        else if (at("mm")) { std::snprintf(buffer, sizeof buffer, "%02d", mo); out += buffer; i += 2; }
        else if (at("dd")) { std::snprintf(buffer, sizeof buffer, "%02d", d); out += buffer; i += 2; }
        else if (at("hh")) { std::snprintf(buffer, sizeof buffer, "%02d", h); out += buffer; i += 2; }
        else if (at("nn")) { std::snprintf(buffer, sizeof buffer, "%02d", mi); out += buffer; i += 2; }
        else if (at("ss")) { std::snprintf(buffer, sizeof buffer, "%02d", s); out += buffer; i += 2; }
        else out += format[i++];
    }
    return out;
}

}  // namespace

// Replaces each {name} or {name|format} by the value the spot holds under that name. Axis labels
// and bar totals use it as well, with a spot made up for a single number. A name the spot does not
// have leaves nothing in its place.
std::string fillFields(const std::string& text, const HotSpot& spot) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '{') {
            out += text[i++];
            continue;
        }
        const size_t end = text.find('}', i);
        // A brace that is never closed is no field: the rest of the text is copied as it stands.
        if (end == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const std::string field = text.substr(i + 1, end - i - 1);
        const size_t bar = field.find('|');
        const std::string name = field.substr(0, bar);
        const std::string format = bar == std::string::npos ? "" : field.substr(bar + 1);
        bool done = false;
        // Numbers are looked up before texts, so a number wins when both have the same name, and
        // the first entry of a name counts.
        for (const auto& [n, v] : spot.numbers) {
            if (n != name) continue;
            // A g followed by a digit gives the number of significant digits, so {value|g3} turns
            // 12.345 into 12.3. Any other format is read as a date pattern, and without one the
            // number gets 7 digits.
            if (format.size() > 1 && format[0] == 'g' && std::isdigit(static_cast<unsigned char>(format[1])))
                out += format_number(v, std::atoi(format.c_str() + 1));
            else if (!format.empty()) out += format_date(v, format);
            else out += format_number(v, 7);
            done = true;
            break;
        }
        // Texts are inserted unchanged; a format given with them has no effect.
        if (!done) {
            for (const auto& [n, v] : spot.fields) {
                if (n != name) continue;
                out += v;
                break;
            }
        }
        i = end + 1;
    }
    return out;
}

// ---- the chart ----

BaseChart::BaseChart(int width, int height, Color background, Color edge, int raised)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), background_(background), edge_(edge),
      raised_(raised) {}

BaseChart::~BaseChart() = default;

void BaseChart::setBackground(Color color, Color edge, int raised) {
    record("setBackground", color, edge, raised);
    background_ = color;
    edge_ = edge;
    raised_ = raised;
}

Color BaseChart::linearGradientColor(int x1, int y1, int x2, int y2, Color c1, Color c2, bool periodic) {
    record("linearGradientColor", x1, y1, x2, y2, c1, c2, periodic);
    gradients_.push_back({x1, y1, x2, y2, c1, c2, periodic});
    // The code is the base plus the position in gradients_, which setSource takes apart again.
    // Entries must therefore keep their positions for as long as a colour made here is in use.
    return static_cast<Color>(static_cast<unsigned>(GradientBase) + gradients_.size() - 1);
}

int BaseChart::glassEffect(int glareSize, int glareDirection, int raisedEffect) {
    // The leading bit keeps the result from being 0 even when all three arguments are, since
    // fillBox takes 0 to mean no effect.
    return 0x1000000 | (glareSize & 0xff) << 16 | (glareDirection & 0xff) << 8 | (raisedEffect & 0xff);
}

Color BaseChart::dashLineColor(Color color, int pattern) {
    dashes_.push_back({color, pattern});
    // As with gradients, the code carries the position in dashes_. setSource finds the pattern and
    // the real colour there when the line is drawn.
    return static_cast<Color>(static_cast<unsigned>(DashBase) + dashes_.size() - 1);
}

TextBox* BaseChart::addTitle(const std::string& text, const std::string& font, double size, Color color,
                             Color background, Color edge) {
    record("addTitle", text, font, size, color, background, edge);
    auto box = std::unique_ptr<TextBox>(new TextBox(this));
    box->setText(text);
    box->setFontStyle({font, size, color, 0});
    box->background_ = background;
    box->edge_ = edge;
    box->titleAlign_ = Top;
    // The margin keeps the title's text clear of its band and adds 8 pixels to the height by which
    // render moves the next title down.
    box->margin_ = 4;
    titles_.push_back(std::move(box));
    // The chart owns the box. The vector holds pointers, so the address returned stays good when
    // more titles are added.
    return titles_.back().get();
}

TextBox* BaseChart::addText(int x, int y, const std::string& text, const std::string& font, double size,
                            Color color, int alignment, double angle) {
    record("addText", x, y, text, font, size, color, alignment, angle);
    auto box = std::unique_ptr<TextBox>(new TextBox(this));
    box->setText(text);
    box->setFontStyle({font, size, color, angle});
    box->setAlignment(alignment);
    box->x_ = x;
    box->y_ = y;
    box->placed_ = true;
    // Without a margin the bounding box of the text, turned or not, begins exactly at (x, y).
    box->margin_ = 0;
    texts_.push_back(std::move(box));
    return texts_.back().get();
}

LegendBox* BaseChart::addLegend(int x, int y, bool vertical, const std::string& font, double size) {
    record("addLegend", x, y, vertical, font, size);
    // A chart has one legend: a second call destroys the first, and pointers returned for it must
    // no longer be used.
    legend_.reset(new LegendBox(this, vertical));
    legend_->setFontStyle({font, size, TextColor, 0});
    legend_->x_ = x;
    legend_->y_ = y;
    legend_->placed_ = true;
    return legend_.get();
}

void BaseChart::drawLegend(cairo_t* cr) const {
    if (!legend_) return;
    // Collects the layers' entries, leaving out those without a name, and then the legend's own
    // keys. With nothing to show, not even the box is drawn.
    std::vector<std::pair<std::string, Color>> entries;
    for (const auto& e : legendEntries())
        if (!e.first.empty()) entries.push_back(e);
    for (const auto& e : legend_->keys()) entries.push_back(e);
    if (entries.empty()) return;
    // The reversal comes after both lists are joined, so the added keys move to the front.
    if (legend_->reversed()) std::reverse(entries.begin(), entries.end());
    const FontStyle& style = legend_->style_;
    double tw, th;
    textSize(style, "Ag", tw, th);
    const double key = th * 0.7, gap = 6;
    double x = legend_->x_ + 4, y = legend_->y_ + 4, width = 0, height = 0;
    std::vector<double> widths;
    for (const auto& e : entries) {
        double w, h;
        textSize(style, e.first, w, h);
        widths.push_back(key + 4 + w);
    }
    if (legend_->vertical_) {
        // The 8 is the padding of 4 on both sides. A column is as wide as its widest entry, and
        // each row takes the text height plus 2.
        width = *std::max_element(widths.begin(), widths.end()) + 8;
        height = entries.size() * (th + 2) + 8;
    } else {
        for (double w : widths) width += w + gap;
        // The loop adds a gap after the last entry too, which is taken off here: three entries of
        // 50 give 3 * 56 + 8 - 6 = 170.
        width += 8 - gap;
        height = th + 8;
    }
    // The legend's point (x, y) is the corner or side its alignment names.
    const int column = (legend_->alignment_ - 1) % 3, row = legend_->alignment_ >= 7 ? 0 : legend_->alignment_ >= 4 ? 1 : 2;
    // Alignments 1 to 9 lie like a number pad, with 7, 8, 9 at the top. For 7, column and row are
    // 0 and the point is the top left corner; for 5 half the width and height are taken off, and
    // for 3 all of both.
    const double left = legend_->x_ - column * width / 2, top = legend_->y_ - row * height / 2;
    // x and y were set up for a box starting at the legend's point, so they move along with the
    // box.
    x += left - legend_->x_;
    y += top - legend_->y_;
    fillBox(cr, left, top, width, height, legend_->background_, legend_->edge_, legend_->effect_);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The square is centred on the height of its line of text.
        cairo_rectangle(cr, x, y + (th - key) / 2, key, key);
        setSource(cr, entries[i].second);
        cairo_fill(cr);
        drawText(cr, style, entries[i].first, x + key + 4, y);
        if (legend_->vertical_) y += th + 2;
        else x += widths[i] + gap;
    }
}

// Draws in the order of the layers of the picture: background, plot, legend, titles, free texts;
// what comes later covers what came before. The hot spots are emptied first, so that drawing a
// chart twice does not list them twice.
void BaseChart::render(cairo_t* cr) {
    spots_.clear();
    // Background and edge of the whole chart.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width_, height_);
    setSource(cr, background_);
    if (isVisible(background_)) cairo_fill(cr);
    // An invisible background leaves the rectangle unfilled; dropping the path keeps it out of the
    // next drawing step.
    cairo_new_path(cr);
    cairo_restore(cr);
    if (isVisible(edge_)) {
        setLine(cr, edge_, 1);
        cairo_rectangle(cr, 0.5, 0.5, width_ - 1, height_ - 1);
        cairo_stroke(cr);
    }
    drawContent(cr);
    drawLegend(cr);
    // Titles stack from the top, centred, across the chart's width.
    double top = 0;
    for (const auto& t : titles_) {
        // The height counts even for a title without a visible box, so that titles never overlap.
        // A visible box spans the chart's full width, while the text is centred by its own width.
        const int h = t->getHeight();
        const int w = t->getWidth();
        const bool box = isVisible(t->background_) || isVisible(t->edge_);
        if (box) fillBox(cr, 0, top, width_, h, t->background_, t->edge_, t->effect_);
        drawText(cr, t->style_, t->text_, (width_ - w) / 2.0 + t->margin_, top + t->margin_);
        top += h;
    }
    for (const auto& t : texts_) t->draw(cr, t->x_, t->y_);
    // Tells getHTMLImageMap that the hot spots have been filled in.
    drawn_ = true;
}

namespace {

// Called by cairo with each piece of the output; closure must be the byte vector that was handed
// over along with this function.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Low byte first, as the BMP format wants it whatever the machine's own order.
void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

}  // namespace

// Draws the chart anew at each call and returns the bytes of the file. SVG goes to a surface of
// its own; for the other formats a pixel image is drawn first, and a format that is neither SVG
// nor BMP comes out as PNG.
std::vector<unsigned char> BaseChart::makeChart(int format) {
    std::vector<unsigned char> out;
    if (format == SVG) {
        cairo_surface_t* s = cairo_svg_surface_create_for_stream(append_bytes, &out, width_, height_);
        cairo_t* cr = cairo_create(s);
        render(cr);
        cairo_destroy(cr);
        // Finishing writes the end of the document through append_bytes, so it has to happen
        // before out is returned.
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        return out;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(s);
    render(cr);
    cairo_destroy(cr);
    // Ends pending drawing before the pixels are read directly.
    cairo_surface_flush(s);
    if (format == BMP) {
        // 24-bit rows, bottom-up, each padded to 4 bytes; transparent pixels
        // come out over white.
        const uint32_t row = (3 * width_ + 3) & ~3u;
        // A width of 5 takes 15 bytes of pixels, and (15 + 3) & ~3 makes the row 16.
        const uint32_t image = row * height_;
        // The file header of 14 bytes: the letters BM, the size of the file, a reserved word and
        // the offset at which the pixels start.
        put16(out, 0x4d42);
        put32(out, 14 + 40 + image);
        put32(out, 0);
        put32(out, 14 + 40);
        // The information header of 40 bytes starts with its own size. The positive height says
        // that the bottom row comes first, which the loop below has to match; then follow one
        // plane, 24 bits a pixel and no compression.
        put32(out, 40);
        put32(out, width_);
        put32(out, height_);
        put16(out, 1);
        put16(out, 24);
        put32(out, 0);
        put32(out, image);
        put32(out, 3780);  // 96 dpi
        put32(out, 3780);
        put32(out, 0);
        put32(out, 0);
        const unsigned char* data = cairo_image_surface_get_data(s);
        // Rows of the image can be longer than 4 * width, so they are found by the stride.
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = height_ - 1; y >= 0; --y) {
            const uint32_t* px = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = px[x];
                // A pixel is one 32-bit word with alpha on top, and BMP wants blue, green, red.
                // Half transparent red, 0x80800000, gives 127, 127, 255. The sums stay within a
                // byte because a premultiplied channel is never larger than its alpha.
                const unsigned a = p >> 24;
                // Premultiplied: over white adds (255 - a).
                out.push_back(static_cast<unsigned char>((p & 0xff) + 255 - a));
                out.push_back(static_cast<unsigned char>(((p >> 8) & 0xff) + 255 - a));
                out.push_back(static_cast<unsigned char>(((p >> 16) & 0xff) + 255 - a));
            }
            // Zeros fill the row up to the multiple of 4 counted in the header.
            for (uint32_t k = 3 * width_; k < row; ++k) out.push_back(0);
        }
    } else {
        cairo_surface_write_to_png_stream(s, append_bytes, &out);
    }
    cairo_surface_destroy(s);
    return out;
}

bool BaseChart::makeChart(const std::string& path) {
    // Only a name that ends in .svg, in lower case, selects SVG; every other name gets PNG data.
    const bool svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    const std::vector<unsigned char> image = makeChart(svg ? SVG : PNG);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    // The file is closed even after a short write, and an error that shows only on closing, when
    // buffered bytes are written out, also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Writes one rectangular area for each hot spot, with the fields of both templates filled in for
// it. The areas come without the enclosing map element. An empty url leaves out the link.
std::string BaseChart::getHTMLImageMap(const std::string& url, const std::string& queryFormat,
                                       const std::string& extraAttributes) {
    // The hot spots exist only after a drawing, so a chart not yet drawn is drawn here and the
    // image thrown away.
    if (!drawn_) makeChart(PNG);
    std::string map;
    char coords[96];
    for (const HotSpot& spot : spots_) {
        std::snprintf(coords, sizeof coords, "%d,%d,%d,%d", spot.x1, spot.y1, spot.x2, spot.y2);
        map += "<area shape=\"rect\" coords=\"";
        map += coords;
        map += "\"";
        if (!url.empty()) {
            map += " href=\"" + url;
            const std::string query = fillFields(queryFormat, spot);
            // A url that already has a query is extended with &: view?id=1 and x=2 make
            // view?id=1&x=2. When the filled query is empty, the url stands alone.
            if (!query.empty()) map += (url.find('?') == std::string::npos ? "?" : "&") + query;
            map += "\"";
        }
        if (!extraAttributes.empty()) map += " " + fillFields(extraAttributes, spot);
        map += ">\n";
    }
    return map;
}

// ---- XY charts ----

void XYChart::setPlotArea(int x, int y, int width, int height, Color background, Color altBackground, Color edge,
                          Color hGrid, Color vGrid) {
    record("setPlotArea", x, y, width, height, background, altBackground, edge, hGrid, vGrid);
    plotX_ = x;
    plotY_ = y;
    // A negative size becomes 0, so that the frame never has a reversed extent.
    plotW_ = std::max(width, 0);
    plotH_ = std::max(height, 0);
    plotBg_ = background;
    plotAlt_ = altBackground;
    plotEdge_ = edge;
    hGrid_ = hGrid;
    vGrid_ = vGrid;
    plotSet_ = true;
}

LineLayer* XYChart::addLineLayer(const std::vector<double>& values, Color color, const std::string& name) {
    // An automatic colour is chosen by the number of layers added so far, so the first layer gets
    // data colour 0.
    return addLayer<LineLayer>(values, color == Automatic ? chartDataColor(static_cast<int>(layers_.size())) : color,
                               name);
}

void XYChart::swapXY(bool swap) {
    record("swapXY", swap);
    swapped_ = swap;
}

BarLayer* XYChart::addBarLayer2(int method, int depth) {
    record("addBarLayer2", method, depth);
    return addLayer<BarLayer>(method, depth);
}

MultiLineLayer* XYChart::addLineLayer2(int method, int depth) {
    record("addLineLayer2", method, depth);
    return addLayer<MultiLineLayer>(method, depth);
}

ScatterLayer* XYChart::addScatterLayer(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::string& name, int symbol, int size, Color fill, Color edge) {
    record("addScatterLayer", x, y, name, symbol, size, fill, edge);
    // A data colour is fetched even when fill is given; the layer paints its symbols with it where
    // fill is -1.
    const Color color = nextDataColor();
    return addLayer<ScatterLayer>(x, y, color, name, symbol, size, fill, edge);
}

void XYChart::addExtraField(const std::vector<std::string>& texts) {
    record("addExtraField", texts);
    // Each call adds one column of texts with an entry for each point. The hot spots of scatter
    // layers carry them as field0, field1 and so on, in the order of the calls.
    extra_.push_back(texts);
}

std::vector<std::pair<std::string, Color>> XYChart::legendEntries() const {
    std::vector<std::pair<std::string, Color>> entries;
    for (const auto& l : layers_) l->legend(entries);
    return entries;
}

void Layer::setUseYAxis2(bool use) {
    chart_->record("Layer.setUseYAxis2", use);
    useY2_ = use;
}

void DataSet::setDataSymbol(int s, int size, Color f, Color e, int width) {
    chart_->record("DataSet.setDataSymbol", s, size, f, e, width);
    symbol = s;
    symbolSize = size;
    fill = f;
    edge = e;
    edgeWidth = width;
}

DataSet* SetLayer::addDataSet(const double* data, int count, Color color, const std::string& name) {
    // The values are copied, so the caller's array need not outlive the call; a negative count
    // gives an empty set.
    std::vector<double> values(data, data + std::max(count, 0));
    // Recorded before the move below, which empties values.
    chart_->record("addDataSet", values, color, name);
    auto set = std::unique_ptr<DataSet>(new DataSet(chart_));
    set->values = std::move(values);
    // Automatic colours come from the chart's own sequence. The cast holds because these layers
    // belong to an XYChart.
    set->color = color == Automatic ? static_cast<XYChart*>(chart_)->nextDataColor() : color;
    set->name = name;
    sets_.push_back(std::move(set));
    return sets_.back().get();
}

void SetLayer::setDataCombineMethod(int method) {
    chart_->record("Layer.setDataCombineMethod", method);
    // Method 1 stacks the sets and method 3 puts the bars of several sets side by side; with other
    // values bars are drawn over each other from the same base. The range computed in yRange
    // depends on it too.
    method_ = method;
}

// The longest set decides; shorter ones simply have no value at the later positions.
size_t SetLayer::points() const {
    size_t n = 0;
    for (const auto& set : sets_) n = std::max(n, set->values.size());
    return n;
}

void SetLayer::legend(std::vector<std::pair<std::string, Color>>& out) const {
    for (const auto& set : sets_) out.emplace_back(set->name, set->color);
}

// Sets low and high to the values the layer needs to show and returns false, leaving them as they
// were, when there are none.
bool SetLayer::yRange(double& low, double& high) const {
    RangeTaker range{low, high};
    auto take = [&](double v) { range.take(v); };
    // Stacked values count by their sums, positive and negative apart, as BarLayer::draw stacks
    // them: 3, -2 and 4 at one position need the range -2 to 7, not -2 to 4.
    if (method_ == 1) {
        for (size_t i = 0; i < points(); ++i) {
            double up = 0, down = 0;
            for (const auto& set : sets_)
                if (i < set->values.size() && std::isfinite(set->values[i]))
                    (set->values[i] >= 0 ? up : down) += set->values[i];
            take(up);
            take(down);
        }
    } else {
        for (const auto& set : sets_)
            for (double v : set->values) take(v);
    }
    if (range.any && dynamic_cast<const BarLayer*>(this) != nullptr) take(0.0);  // bars stand on zero
    return range.any;
}

void BarLayer::setBarGap(double gap, double subGap) {
    chart_->record("BarLayer.setBarGap", gap, subGap);
    gap_ = gap;
    subGap_ = subGap;
}

void BarLayer::setBorderColor(Color color, int effect) {
    chart_->record("BarLayer.setBorderColor", color, effect);
    border_ = color;
    borderEffect_ = effect;
}

void BarLayer::setAggregateLabelStyle(const std::string& font, double size, Color color, double angle) {
    chart_->record("BarLayer.setAggregateLabelStyle", font, size, color, angle);
    aggregate_ = true;
    aggregateStyle_ = {font, size, color, angle};
}

Color BarLayer::yZoneColor(double y, Color below, Color above, bool yAxis2) {
    chart_->record("BarLayer.yZoneColor", y, below, above, yAxis2);
    return below;
}

// Draws slot by slot and, within a slot, set by set, leaving a hot spot for each bar. Later sets
// cover earlier ones where the bars share a place.
void BarLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>& xLabels,
                    std::vector<HotSpot>& spots) const {
    // A frame without slots, as with a numeric x scale, is divided by the longest set instead.
    const int slots = f.slots > 0 ? f.slots : static_cast<int>(points());
    if (slots <= 0 || sets_.empty()) return;
    const double slotW = f.w / slots;
    // The gap is the share of a slot left empty: a slot of 100 with gap 0.2 has a group 80 wide
    // and 10 free on both sides. The limit of 0.95 keeps bars from vanishing.
    const double gap = gap_ < 0 ? 0 : std::min(gap_, 0.95);
    const double groupW = slotW * (1 - gap);
    const bool side = method_ == 3 && sets_.size() > 1;
    const double barW = side ? groupW / sets_.size() : groupW;
    // Bars stand on zero or, where the scale does not include it, on the end of the scale nearest
    // to it.
    const double zero = f.py(std::clamp(0.0, f.yLow, f.yHigh));
    for (int i = 0; i < slots; ++i) {
        const double left = f.x + i * slotW + (slotW - groupW) / 2;
        double up = 0, down = 0, total = 0;
        bool any = false;
        for (size_t k = 0; k < sets_.size(); ++k) {
            const DataSet& set = *sets_[k];
            // A missing or non-finite value leaves the place empty and takes no part in the total.
            if (i >= static_cast<int>(set.values.size()) || !std::isfinite(set.values[i])) continue;
            const double v = set.values[i];
            total += v;
            any = true;
            double base = 0, top = v;
            if (method_ == 1) {
                // Positive values pile up from zero and negative ones down from it. With 3 and
                // then 4 the first bar runs from 0 to 3 and the second from 3 to 7.
                double& acc = v >= 0 ? up : down;
                base = acc;
                acc += v;
                top = acc;
            }
            const double x = side ? left + k * barW : left;
            const double y0 = method_ == 1 ? f.py(base) : zero, y1 = f.py(top);
            // Pixels count downwards, so the smaller of the two ends is the top edge, for negative
            // bars as well.
            const double y = std::min(y0, y1), h = std::fabs(y0 - y1);
            // The shifted copy is drawn before the front face, which then covers all of it but a
            // strip at the right and the top.
            if (depth_ > 0) {
                // The bar's side and top in its colour, shaded.
                cairo_rectangle(cr, x + depth_, y - depth_, barW, h);
                chart_->setSource(cr, set.color);
                cairo_fill_preserve(cr);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                cairo_fill(cr);
            }
            // A border of -1 means that none was chosen.
            chart_->fillBox(cr, x, y, barW, h, set.color, border_ == -1 ? Transparent : border_, 0);
            if (borderEffect_ != 0) {
                // Soft light from the top left: a lighter left half.
                cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + barW, 0);
                cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
                cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.1);
                cairo_rectangle(cr, x, y, barW, h);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
            }
            // A bar of height zero still gets a hot spot one unit high, so that it can be hit.
            HotSpot spot{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + barW),
                         static_cast<int>(y + std::max(h, 1.0)), {}, {}};
            spot.fields.emplace_back("dataSetName", set.name);
            spot.fields.emplace_back("xLabel", i < static_cast<int>(xLabels.size()) ? xLabels[i] : std::string());
            spot.numbers.emplace_back("value", v);
            spot.numbers.emplace_back("x", static_cast<double>(i));
            spot.numbers.emplace_back("dataItem", static_cast<double>(i));
            spot.numbers.emplace_back("dataSet", static_cast<double>(k));
            spots.push_back(std::move(spot));
        }
        if (aggregate_ && any) {
            HotSpot value{0, 0, 0, 0, {}, {{"value", total}}};
            const std::string text = fillFields("{value|g7}", value);
            double w, h;
            chart_->textSize(aggregateStyle_, text, w, h);
            // The label shows the total but stands at the end of its stack: with 7 up and 2 down
            // it reads 5 and stands above 7. A negative total is placed by the lower stack.
            const double top = f.py(method_ == 1 ? (total >= 0 ? up : down) : total);
            // The label is centred on the group, 2 above the bar. A bar that leaves the plot area
            // at the top pushes it up by no more than its own height.
            chart_->drawText(cr, aggregateStyle_, text, left + groupW / 2 - w / 2, std::max(f.y - h, top - h - 2));
        }
    }
}

void MultiLineLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>& xLabels,
                          std::vector<HotSpot>& spots) const {
    for (size_t k = 0; k < sets_.size(); ++k) {
        const DataSet& set = *sets_[k];
        // The points are kept so that the symbols can follow once the line is stroked: drawSymbol
        // starts a new path, which would break off the line, and the symbols belong on top of it.
        std::vector<std::pair<double, double>> at;
        chart_->setLine(cr, set.color, lineWidth_);
        bool started = false;
        for (size_t i = 0; i < set.values.size(); ++i) {
            // A non-finite value is passed over without lifting the pen, so the line joins its
            // neighbours directly.
            if (!std::isfinite(set.values[i])) continue;
            // With categories a value belongs to its slot; on a numeric scale its index serves as
            // x.
            const double x = f.slots > 0 ? f.slotX(static_cast<int>(i)) : f.px(static_cast<double>(i));
            const double y = f.py(set.values[i]);
            if (started) cairo_line_to(cr, x, y);
            else cairo_move_to(cr, x, y);
            started = true;
            at.emplace_back(x, y);
            HotSpot spot{static_cast<int>(x) - 5, static_cast<int>(y) - 5, static_cast<int>(x) + 5,
                         static_cast<int>(y) + 5, {}, {}};
            spot.fields.emplace_back("dataSetName", set.name);
            spot.fields.emplace_back("xLabel", i < xLabels.size() ? xLabels[i] : std::string());
            spot.numbers.emplace_back("value", set.values[i]);
            spot.numbers.emplace_back("x", static_cast<double>(i));
            spot.numbers.emplace_back("dataItem", static_cast<double>(i));
            spots.push_back(std::move(spot));
        }
        cairo_stroke(cr);
        if (set.symbolSize > 0)
            for (const auto& p : at)
                drawSymbol(*chart_, cr, set.symbol, set.symbolSize, p.first, p.second,
                           set.fill == -1 ? set.color : set.fill, set.edge, set.edgeWidth);
    }
}

void ScatterLayer::setSymbolScale(const std::vector<double>& sizes, int type) {
    chart_->record("ScatterLayer.setSymbolScale", sizes, type);
    scale_ = sizes;
}

void ScatterLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>&,
                        std::vector<HotSpot>& spots) const {
    // Extra fields belong to the XY chart, so a scatter layer must be added to one of those.
    const auto* xy = static_cast<const XYChart*>(chart_);
    // Points exist as far as both lists reach; the surplus of the longer one is ignored.
    for (size_t i = 0; i < values_.size() && i < x_.size(); ++i) {
        if (!std::isfinite(values_[i]) || !std::isfinite(x_[i])) continue;
        const double x = f.px(x_[i]), y = f.py(values_[i]);
        // A size from setSymbolScale applies to the point of the same index; where it is missing
        // or not finite, the common size does. Negative sizes become 0, which draws nothing but
        // still leaves a hot spot.
        const double size = i < scale_.size() && std::isfinite(scale_[i]) ? std::max(scale_[i], 0.0) : size_;
        drawSymbol(*chart_, cr, symbol_, size, x, y, fill_ == -1 ? color_ : fill_, edge_, 1);
        // Small symbols get a hot spot at least 6 across, since anything smaller would be hard to
        // hit.
        const int half = static_cast<int>(std::max(size / 2, 3.0));
        HotSpot spot{static_cast<int>(x) - half, static_cast<int>(y) - half, static_cast<int>(x) + half,
                     static_cast<int>(y) + half, {}, {}};
        spot.fields.emplace_back("dataSetName", name_);
        for (size_t k = 0; k < xy->extraFields().size(); ++k) {
            const auto& field = xy->extraFields()[k];
            // A missing text is added as an empty one, so that the field numbers stay in step with
            // the calls of addExtraField.
            spot.fields.emplace_back("field" + std::to_string(k), i < field.size() ? field[i] : std::string());
        }
        spot.numbers.emplace_back("value", values_[i]);
        spot.numbers.emplace_back("x", x_[i]);
        spot.numbers.emplace_back("dataItem", static_cast<double>(i));
        spots.push_back(std::move(spot));
    }
}

void drawSymbol(const BaseChart& chart, cairo_t* cr, int symbol, double size, double x, double y, Color fill,
                Color edge, int edgeWidth) {
    if (size <= 0) return;
    const double r = size / 2;
    // Drops a path left open by the caller, which would otherwise be filled along with the symbol.
    cairo_new_path(cr);
    switch (symbol) {
        case 1: cairo_rectangle(cr, x - r, y - r, size, size); break;
        case 2:
            cairo_move_to(cr, x, y - r);
            cairo_line_to(cr, x + r, y);
            cairo_line_to(cr, x, y + r);
            cairo_line_to(cr, x - r, y);
            cairo_close_path(cr);
            break;
        default: cairo_arc(cr, x, y, r, 0, 2 * M_PI); break;
    }
    chart.setSource(cr, fill);
    // The path is kept through the fills, since the shading and the edge use the same outline.
    cairo_fill_preserve(cr);
    if (symbol == 15) {
        // A lit sphere: a light spot towards the top left.
        cairo_pattern_t* p = cairo_pattern_create_radial(x - r / 3, y - r / 3, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.6);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.2);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    if (BaseChart::isVisible(edge) && edge != -1) {
        chart.setLine(cr, edge, edgeWidth);
        cairo_stroke(cr);
    } else {
        // Without an edge the kept path has to be dropped, or the next stroke would trace the
        // symbol.
        cairo_new_path(cr);
    }
}

bool Layer::xRange(double& low, double& high) const {
    // A layer without x values of its own reports no range; if no layer has one, drawContent lays
    // the x axis out in category slots.
    if (x_.empty()) return false;
    low = *std::min_element(x_.begin(), x_.end());
    high = *std::max_element(x_.begin(), x_.end());
    return true;
}

bool Layer::yRange(double& low, double& high) const {
    RangeTaker range{low, high};
    for (double v : values_) range.take(v);
    return range.any;
}

void RangeTaker::take(double v) {
    if (!std::isfinite(v)) return;
    // The first finite value sets both ends, so whatever low and high held before has no
    // influence.
    if (!any) low = high = v;
    low = std::min(low, v);
    high = std::max(high, v);
    any = true;
}

// Tick positions over [low, high], extended to whole steps.
std::vector<double> nice_ticks(double& low, double& high, int room, double step) {
    // A single value needs some room: 50 becomes 45 to 55, and 0 becomes -1 to 1. Without this the
    // step would be 0 and its logarithm useless.
    if (!(high > low)) {
        const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
        low -= pad;
        high += pad;
    }
    // Only a step chosen here moves the ends to whole steps; with a given step the ticks start at
    // low and the ends stay.
    if (step <= 0) {
        // About one tick for 40 pixels, but between 2 and 10 steps. For 0 to 87 over 200 pixels, 5
        // steps of 17.4 are rounded up to 20, and the scale becomes 0 to 100.
        const int count = std::clamp(room / 40, 2, 10);
        const double rough = (high - low) / count;
        const double mag = std::pow(10.0, std::floor(std::log10(rough)));
        const double f = rough / mag;
        step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
        // The small allowance keeps an end that already is a whole step, apart from rounding, from
        // being moved on by another one.
        low = std::floor(low / step + 1e-9) * step;
        high = std::ceil(high / step - 1e-9) * step;
    }
    std::vector<double> ticks;
    // The allowance at the end saves the last tick when the sums have drifted a little, and the
    // count stops a tiny step from running on. Values that are zero but for rounding become
    // exactly 0, so that their label reads 0.
    for (double t = low; t <= high + step * 1e-6 && ticks.size() < 1000; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

void LineLayer::draw(cairo_t* cr, const PlotFrame& f, const std::vector<std::string>& xLabels,
                     std::vector<HotSpot>& spots) const {
    if (values_.empty()) return;
    chart_->setLine(cr, color_, lineWidth_);
    bool started = false;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (!std::isfinite(values_[i])) continue;
        // A point is placed by its own x value if it has one, else by its slot, else by its index
        // on the numeric scale.
        const double x = !x_.empty() && i < x_.size() ? f.px(x_[i]) : f.slots > 0 ? f.slotX(static_cast<int>(i))
                                                                                   : f.px(static_cast<double>(i));
        const double y = f.py(values_[i]);
        if (started) cairo_line_to(cr, x, y);
        else cairo_move_to(cr, x, y);
        started = true;
        HotSpot spot{static_cast<int>(x) - 5, static_cast<int>(y) - 5, static_cast<int>(x) + 5,
                     static_cast<int>(y) + 5, {}, {}};
        spot.fields.emplace_back("dataSetName", name_);
        spot.fields.emplace_back("xLabel", i < xLabels.size() ? xLabels[i] : std::string());
        spot.numbers.emplace_back("value", values_[i]);
        if (!x_.empty() && i < x_.size()) spot.numbers.emplace_back("x", x_[i]);
        else spot.numbers.emplace_back("x", static_cast<double>(i));
        spot.numbers.emplace_back("dataItem", static_cast<double>(i));
        spots.push_back(std::move(spot));
    }
    cairo_stroke(cr);
}

void XYChart::drawContent(cairo_t* cr) {
    // The default area leaves a tenth of the chart free on each side. The call also marks the area
    // as set, so it stays the same at later drawings.
    if (!plotSet_) setPlotArea(getWidth() / 10, getHeight() / 10, getWidth() * 8 / 10, getHeight() * 8 / 10);
    PlotFrame f{static_cast<double>(plotX_), static_cast<double>(plotY_), static_cast<double>(plotW_),
                static_cast<double>(plotH_), 0, 1, 0, 1, 0};
    // Swapped axes: everything inside the plot is drawn upright in a frame of
    // the turned size, then turned a quarter clockwise onto the plot area.
    const PlotFrame screen = f;
    // In the turned frame x runs along the height of the plot, so width and height change places.
    // Layers need not know about the swap.
    if (swapped_) f = {0, 0, static_cast<double>(plotH_), static_cast<double>(plotW_), 0, 1, 0, 1, 0};
    // Scales: set ones, else the layers' data.
    double xl = 0, xh = 0, yl = 0, yh = 0, y2l = 0, y2h = 0;
    bool xAny = false, yAny = false, y2Any = false, y2Used = yAxis2_.scaled_;
    // Joins the ranges of all layers. Those on the second y axis count for that axis alone, so
    // their values do not stretch the first one.
    for (const auto& l : layers_) {
        double a, b;
        if (l->xRange(a, b)) {
            xl = xAny ? std::min(xl, a) : a;
            xh = xAny ? std::max(xh, b) : b;
            xAny = true;
        }
        if (l->usesYAxis2()) {
            y2Used = true;
            if (l->yRange(a, b)) {
                y2l = y2Any ? std::min(y2l, a) : a;
                y2h = y2Any ? std::max(y2h, b) : b;
                y2Any = true;
            }
            continue;
        }
        if (l->yRange(a, b)) {
            yl = yAny ? std::min(yl, a) : a;
            yh = yAny ? std::max(yh, b) : b;
            yAny = true;
        }
    }
    // There are as many slots as labels, or more if a layer without x values has more points;
    // slots beyond the labels get empty ones.
    size_t slots = xAxis_.labels_.size();
    for (const auto& l : layers_)
        if (l->x_.empty()) slots = std::max(slots, l->points());
    std::vector<double> xTicks, yTicks, y2Ticks;
    if (yAxis2_.scaled_) {
        y2l = yAxis2_.low_;
        y2h = yAxis2_.high_;
        y2Ticks = nice_ticks(y2l, y2h, plotH_, yAxis2_.step_ > 0 ? yAxis2_.step_ : 0);
        // nice_ticks may have widened the ends to whole steps, but limits set by the caller hold
        // exactly, so they are put back.
        y2l = yAxis2_.low_;
        y2h = yAxis2_.high_;
    } else if (y2Used) {
        if (!y2Any) y2l = 0, y2h = 1;
        y2Ticks = nice_ticks(y2l, y2h, plotH_);
    }
    if (yAxis_.sync_ == &yAxis2_ && y2Used) {
        // The y axis shows the second axis's scale, mapped.
        yl = y2l * yAxis_.syncSlope_ + yAxis_.syncIntercept_;
        yh = y2h * yAxis_.syncSlope_ + yAxis_.syncIntercept_;
        if (yl > yh) std::swap(yl, yh);
        if (!(yh > yl)) yh = yl + 1;
        // The mapped ends are kept and the ticks trimmed to them, so that both axes stay in line.
        // For 32 to 212 in steps of 50, nice_ticks offers 0 to 250, and 50, 100, 150 and 200
        // remain.
        const double low = yl, high = yh;
        yTicks = nice_ticks(yl, yh, plotH_);
        yl = low;
        yh = high;
        yTicks.erase(std::remove_if(yTicks.begin(), yTicks.end(),
                                    [&](double t) { return t < low - 1e-9 || t > high + 1e-9; }),
                     yTicks.end());
    } else if (yAxis_.scaled_) {
        yl = yAxis_.low_;
        yh = yAxis_.high_;
        // The axis may supply ticks of its own; only when it declines are regular ones made and
        // cut to the set limits.
        if (!yAxis_.specialTicks(yl, yh, swapped_ ? plotW_ : plotH_, yTicks)) {
            yTicks = nice_ticks(yl, yh, plotH_, yAxis_.step_ > 0 ? yAxis_.step_ : 0);
            yl = yAxis_.low_;
            yh = yAxis_.high_;
            // The allowance is a fraction of the range, so a tick lying on a limit survives
            // rounding at any scale.
            yTicks.erase(std::remove_if(yTicks.begin(), yTicks.end(),
                                        [&](double t) { return t < yl - 1e-9 * (yh - yl) || t > yh + 1e-9 * (yh - yl); }),
                         yTicks.end());
        }
    } else {
        if (!yAny) yl = 0, yh = 1;
        // A range of 10 to 90 starts at zero, one of 60 to 90 does not, since 60 is more than half
        // of 90. This has to precede nice_ticks, which rounds the ends.
        if (yl > 0 && yl < yh / 2) yl = 0;  // bars and lines start at zero when it is near
        yTicks = nice_ticks(yl, yh, plotH_);
    }
    if (xAxis_.scaled_) {
        xl = xAxis_.low_;
        xh = xAxis_.high_;
        if (!xAxis_.specialTicks(xl, xh, plotW_, xTicks)) {
            xTicks = nice_ticks(xl, xh, plotW_, xAxis_.step_ > 0 ? xAxis_.step_ : 0);
            xl = xAxis_.low_;
            xh = xAxis_.high_;
            xTicks.erase(std::remove_if(xTicks.begin(), xTicks.end(),
                                        [&](double t) { return t < xl - 1e-9 * (xh - xl) || t > xh + 1e-9 * (xh - xl); }),
                         xTicks.end());
        }
    } else if (xAny) {
        xTicks = nice_ticks(xl, xh, plotW_);
    } else {
        xl = 0;
        xh = 1;
        // At least one slot, because widths are divided by the number of slots.
        f.slots = static_cast<int>(std::max<size_t>(slots, 1));
    }
    // Margins at the axis ends widen the scale so that the data keeps clear
    // of them; the ticks stay where they are.
    auto widen = [](double& low, double& high, double room, int m0, int m1) {
        // For a scale of 0 to 100 over 220 pixels with margins of 10, each of the inner 200 pixels
        // is worth 0.5 and the scale becomes -5 to 105, which puts 0 exactly 10 pixels from the
        // edge. Margins that leave no room are ignored.
        const double inner = room - m0 - m1;
        if ((m0 <= 0 && m1 <= 0) || inner <= 1) return;
        const double per = (high - low) / inner;
        low -= m0 * per;
        high += m1 * per;
    };
    // Category slots have no numeric scale that could be widened.
    if (f.slots == 0) widen(xl, xh, f.w, xAxis_.margin0_, xAxis_.margin1_);
    widen(yl, yh, f.h, yAxis_.margin0_, yAxis_.margin1_);
    f.xLow = xl;
    f.xHigh = xh;
    f.yLow = yl;
    f.yHigh = yh;
    layout_ = f;
    // Remembers where this plot's hot spots start, since only those are converted from the turned
    // frame later.
    const size_t spotsBefore = spots_.size();
    cairo_save(cr);
    if (swapped_ && xAxis_.reverse_) {
        cairo_matrix_t turn;
        // Maps (x, y) to (right - y, top + x): values grow to the right and the first category is
        // at the top. With the right side at 350 and the top at 20, point (10, 40) goes to (310,
        // 30).
        cairo_matrix_init(&turn, 0, 1, -1, 0, screen.x + screen.w, screen.y);
        cairo_transform(cr, &turn);
    } else if (swapped_) {
        // The first category at the bottom: turned and mirrored.
        cairo_matrix_t turn;
        // Maps (x, y) to (right - y, bottom - x); values still grow to the right. The conversion
        // of the hot spots below and the axis drawing repeat both mappings and must change along
        // with them.
        cairo_matrix_init(&turn, 0, -1, -1, 0, screen.x + screen.w, screen.y + screen.h);
        cairo_transform(cr, &turn);
    }
    // Plot area background, alternate bands and grid.
    fillBox(cr, f.x, f.y, f.w, f.h, plotBg_, Transparent, 0);
    if (isVisible(plotAlt_) && plotAlt_ != -1) {
        // Shades every second interval between ticks, starting with the second one from the low
        // end.
        for (size_t i = 1; i + 1 < yTicks.size(); i += 2) {
            const double y1 = f.py(yTicks[i + 1]), y0 = f.py(yTicks[i]);
            fillBox(cr, f.x, y1, f.w, y0 - y1, plotAlt_, Transparent, 0);
        }
    }
    // The grid lines; drawn here, or over the layer the plot area names
    // (gridLines_ holds them while the layers draw).
    gridLines_ = [&, this] {
    // The function refers to the ticks and the frame of this call by reference, so gridLines_ may
    // be called only while drawContent is running.
    if (isVisible(hGrid_) && hGrid_ != -1) {
        for (double t : yTicks) {
            setLine(cr, hGrid_, gridWidth_);
            // The middle of a pixel keeps a line one pixel wide sharp.
            const double y = std::floor(f.py(t)) + 0.5;
            cairo_move_to(cr, f.x, y);
            cairo_line_to(cr, f.x + f.w, y);
            cairo_stroke(cr);
        }
    }
    if (isVisible(vGrid_) && vGrid_ != -1) {
        const int n = f.slots > 0 ? f.slots : static_cast<int>(xTicks.size());
        for (int i = 0; i < n; ++i) {
            setLine(cr, vGrid_, vGridWidth_);
            // With an offset of 0.5 the grid lines lie between the slots, and the one before the
            // first slot would fall on the edge of the plot.
            if (f.slots > 0 && xAxis_.tickOffset_ == 0.5 && i == 0) continue;
            const double at = f.slots > 0 ? (xAxis_.tickOffset_ == 0.5 ? f.x + i * f.w / f.slots : f.slotX(i))
                                          : f.px(xTicks[i]);
            const double x = std::floor(at) + 0.5;
            cairo_move_to(cr, x, f.y);
            cairo_line_to(cr, x, f.y + f.h);
            cairo_stroke(cr);
        }
    }
    };
    if (!plotArea_ || plotArea_->gridOver() == nullptr) gridLines_();
    cairo_save(cr);
    // The clip is 6 wider than the plot on each side, so that symbols and thick lines on its
    // border are not cut off.
    cairo_rectangle(cr, f.x - 6, f.y - 6, f.w + 12, f.h + 12);
    cairo_clip(cr);
    // The same place on the image with the second axis's scale. Layers on that axis draw with it,
    // and its range must not be empty, since positions are found by dividing by it.
    PlotFrame f2 = f;
    f2.yLow = y2l;
    f2.yHigh = y2h > y2l ? y2h : y2l + 1;
    drawFreeLines(cr, true);
    // The first layer added lies on top.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        (*it)->draw(cr, (*it)->usesYAxis2() ? f2 : f, xAxis_.labels_, spots_);
    drawCustomLabels(cr, f);
    // The first restore lifts the clip and the second the turn, because the axes and their labels
    // are drawn upright in image coordinates.
    cairo_restore(cr);
    cairo_restore(cr);
    if (swapped_) {
        for (size_t i = spotsBefore; i < spots_.size(); ++i) {
            HotSpot& s = spots_[i];
            // y is subtracted from the right side, so the two ends trade places: with the right
            // side at 350, y from 40 to 60 becomes x from 290 to 310, and x1 stays the smaller
            // one.
            const int x1 = static_cast<int>(screen.x + screen.w) - s.y2, x2 = static_cast<int>(screen.x + screen.w) - s.y1;
            int y1 = static_cast<int>(screen.y) + s.x1, y2 = static_cast<int>(screen.y) + s.x2;
            if (!xAxis_.reverse_) {
                y1 = static_cast<int>(screen.y + screen.h) - s.x2;
                y2 = static_cast<int>(screen.y + screen.h) - s.x1;
            }
            s.x1 = x1;
            s.x2 = x2;
            s.y1 = y1;
            s.y2 = y2;
        }
        drawSwappedAxes(cr, f, screen, yTicks);
        drawFreeLines(cr, false);
        return;
    }
    if (y2Used) drawAxis2(cr, f2, y2Ticks);
    if (isVisible(plotEdge_) && plotEdge_ != -1) {
        setLine(cr, plotEdge_, 1);
        cairo_rectangle(cr, f.x + 0.5, f.y + 0.5, f.w - 1, f.h - 1);
        cairo_stroke(cr);
    }
    // The ticks of y come before those of x; both have the same type, so the compiler would not
    // notice an exchange.
    drawAxes(cr, f, yTicks, xTicks);
    drawFreeLines(cr, false);
}

// v is the upright frame the layers were drawn in and p is the plot area on the image. Positions
// along an axis come from v and are then mapped to p as the turn does.
void XYChart::drawSwappedAxes(cairo_t* cr, const PlotFrame& v, const PlotFrame& p, const std::vector<double>& ticks) {
    if (isVisible(plotEdge_) && plotEdge_ != -1) {
        setLine(cr, plotEdge_, 1);
        cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1);
        cairo_stroke(cr);
    }
    // Values along the bottom (the kit's y axis), or along the top when
    // the y axis is on the right.
    const double axisY = yOnRight_ ? p.y : p.y + p.h;
    const double side = yOnRight_ ? -1 : 1;
    setLine(cr, LineColor, yAxis_.width_);
    cairo_move_to(cr, p.x, axisY);
    cairo_line_to(cr, p.x + p.w, axisY);
    cairo_stroke(cr);
    double tallest = 0;
    for (size_t k = 0; k < ticks.size(); ++k) {
        const double t = ticks[k];
        // A fresh copy for each tick, as tickLabel receives it, and the lines are then measured
        // and drawn with that same copy.
        FontStyle style = yAxis_.label_;
        const std::vector<std::string> lines = yAxis_.tickLabel(t, k, style);
        double w = 0, h = 0;
        for (const std::string& line : lines) {
            double lw, lh;
            textSize(style, line, lw, lh);
            w = std::max(w, lw);
            h += lh;
        }
        tallest = std::max(tallest, h);
        // The mapping of the turn, right - y: the low end of the scale is at the bottom of v and
        // so comes out at the left of p.
        const double x = p.x + p.w - v.py(t);
        setLine(cr, LineColor, 1);
        cairo_move_to(cr, x, axisY);
        cairo_line_to(cr, x, axisY + side * 4);
        cairo_stroke(cr);
        // Time labels start at their tick; numbers are centred on it.
        const bool times = !yAxis_.multi_.empty();
        // The whole block of lines is placed first, above or below the axis, and then filled from
        // its top downwards.
        double y = yOnRight_ ? axisY - 6 - h : axisY + 6;
        for (const std::string& line : lines) {
            double lw, lh;
            textSize(style, line, lw, lh);
            drawText(cr, style, line, times ? x + 2 : x - lw / 2, y);
            y += lh;
        }
    }
    if (yAxis_.hasTitle_) {
        double w, h;
        textSize(yAxis_.title_.style_, yAxis_.title_.text_, w, h);
        // The title lies beyond the tallest label but is held inside the image, where it may come
        // to overlap the labels if space is short.
        const double y = yOnRight_ ? std::max(0.0, axisY - 10 - tallest - h)
                                   : std::min(getHeight() - h, axisY + 10 + tallest);
        drawText(cr, yAxis_.title_.style_, yAxis_.title_.text_, p.x + (p.w - w) / 2, y);
    }
    // Categories down the left (the kit's x axis), labels upright.
    setLine(cr, LineColor, xAxis_.width_);
    cairo_move_to(cr, p.x, p.y);
    cairo_line_to(cr, p.x, p.y + p.h);
    cairo_stroke(cr);
    double widest = 0;
    FontStyle style = xAxis_.label_;
    style.angle = 0;
    for (int i = 0; i < v.slots; ++i) {
        const std::string text = i < static_cast<int>(xAxis_.labels_.size()) ? xAxis_.labels_[i] : std::string();
        double w, h;
        textSize(style, text, w, h);
        widest = std::max(widest, w);
        // The same two directions as the turns in drawContent: reversed, the first category is at
        // the top, otherwise at the bottom.
        const double y = xAxis_.reverse_ ? p.y + v.slotX(i) : p.y + p.h - v.slotX(i);
        setLine(cr, LineColor, 1);
        cairo_move_to(cr, p.x - 4, y);
        cairo_line_to(cr, p.x, y);
        cairo_stroke(cr);
        // Labels end 6 left of the axis and are centred on their tick.
        drawText(cr, style, text, p.x - 6 - w, y - h / 2);
    }
    if (xAxis_.hasTitle_) {
        FontStyle title = xAxis_.title_.style_;
        title.angle = 90;
        double w, h;
        textSize(title, xAxis_.title_.text_, w, h);
        drawText(cr, title, xAxis_.title_.text_, std::max(0.0, p.x - 10 - widest - w), p.y + (p.h - h) / 2);
    }
}

// f has to be the frame with the second axis's scale, or the ticks would be placed by the first
// one.
void XYChart::drawAxis2(cairo_t* cr, const PlotFrame& f, const std::vector<double>& ticks) {
    // The second y axis: a line at the right, labels right of it.
    setLine(cr, LineColor, yAxis2_.width_);
    cairo_move_to(cr, f.x + f.w, f.y);
    cairo_line_to(cr, f.x + f.w, f.y + f.h);
    cairo_stroke(cr);
    for (double t : ticks) {
        // A spot without a place serves to carry the number to fillFields, which applies the
        // axis's label format.
        HotSpot value{0, 0, 0, 0, {}, {{"value", t}}};
        const std::string text = fillFields(yAxis2_.format_, value);
        double w, h;
        textSize(yAxis2_.label_, text, w, h);
        const double y = f.py(t);
        setLine(cr, LineColor, 1);
        cairo_move_to(cr, f.x + f.w, y);
        cairo_line_to(cr, f.x + f.w + 4, y);
        cairo_stroke(cr);
        drawText(cr, yAxis2_.label_, text, f.x + f.w + 6, y - h / 2);
    }
}

void XYChart::drawAxes(cairo_t* cr, const PlotFrame& f, const std::vector<double>& yTicks,
                       const std::vector<double>& xTicks) {
    // y axis: a line at the left, ticks with labels, the title turned.
    setLine(cr, LineColor, yAxis_.width_);
    cairo_move_to(cr, f.x, f.y);
    cairo_line_to(cr, f.x, f.y + f.h);
    cairo_stroke(cr);
    double widest = 0;
    for (size_t k = 0; k < yTicks.size(); ++k) {
        const double t = yTicks[k];
        FontStyle unused = yAxis_.label_;
        std::string text;
        // A label of several lines is joined with blanks into one, since labels beside a vertical
        // axis take a single line each.
        for (const std::string& line : yAxis_.tickLabel(t, k, unused)) text += (text.empty() ? "" : " ") + line;
        double w, h;
        textSize(yAxis_.label_, text, w, h);
        widest = std::max(widest, w);
        const double y = f.py(t);
        setLine(cr, LineColor, 1);
        cairo_move_to(cr, f.x - 4, y);
        cairo_line_to(cr, f.x, y);
        cairo_stroke(cr);
        drawText(cr, yAxis_.label_, text, f.x - 6 - w, y - h / 2);
    }
    if (yAxis_.hasTitle_) {
        FontStyle style = yAxis_.title_.style_;
        style.angle = 90;
        double w, h;
        textSize(style, yAxis_.title_.text_, w, h);
        // The title stands left of the widest label, and the lower limit of 0 keeps it in the
        // image when the labels leave no room.
        drawText(cr, style, yAxis_.title_.text_, std::max(0.0, f.x - 10 - widest - w), f.y + (f.h - h) / 2);
    }
    // x axis: a line at the bottom; category labels or numbers.
    setLine(cr, LineColor, xAxis_.width_);
    cairo_move_to(cr, f.x, f.y + f.h);
    cairo_line_to(cr, f.x + f.w, f.y + f.h);
    cairo_stroke(cr);
    double tallest = 0;
    auto label = [&](const std::string& text, double x) {
        double w, h;
        textSize(xAxis_.label_, text, w, h);
        tallest = std::max(tallest, h);
        // An upright label is centred under its tick, a turned one ends at it, so that turned
        // labels can stand close together without running into the next tick.
        const double left = xAxis_.label_.angle != 0 ? x - w : x - w / 2;
        drawText(cr, xAxis_.label_, text, left, f.y + f.h + 6);
        setLine(cr, LineColor, 1);
        cairo_move_to(cr, x, f.y + f.h);
        cairo_line_to(cr, x, f.y + f.h + 4);
        cairo_stroke(cr);
    };
    if (f.slots > 0) {
        for (int i = 0; i < f.slots; ++i)
            label(i < static_cast<int>(xAxis_.labels_.size()) ? xAxis_.labels_[i] : std::string(), f.slotX(i));
    } else {
        for (double t : xTicks) {
            HotSpot value{0, 0, 0, 0, {}, {{"value", t}}};
            label(xAxis_.dates_ ? fillFields("{value|mmm dd}", value) : fillFields(xAxis_.format_, value), f.px(t));
        }
    }
    if (xAxis_.hasTitle_) {
        double w, h;
        textSize(xAxis_.title_.style_, xAxis_.title_.text_, w, h);
        // tallest was collected while the labels were drawn, so the title has to come after them.
        // The limit keeps it above the lower edge of the image.
        drawText(cr, xAxis_.title_.style_, xAxis_.title_.text_, f.x + (f.w - w) / 2,
                 std::min(getHeight() - h, f.y + f.h + 10 + tallest));
    }
}

// ---- pie charts ----

void PieChart::setData(const std::vector<double>& values, const std::vector<std::string>& labels) {
    record("setData", values, labels);
    values_ = values;
    labels_ = labels;
}

void PieChart::drawContent(cairo_t* cr) {
    // Only positive finite values count, and the loop below skips the same ones, so the sectors
    // add up to exactly one full turn.
    double total = 0;
    for (double v : values_)
        if (std::isfinite(v) && v > 0) total += v;
    if (total <= 0 || r_ <= 0) return;
    // Starts at the top. Angles grow clockwise in the image because y points down.
    double angle = -M_PI / 2;
    for (size_t i = 0; i < values_.size(); ++i) {
        const double v = values_[i];
        if (!std::isfinite(v) || v <= 0) continue;
        // A value of 1 out of a total of 4 takes a quarter of the turn.
        const double sweep = 2 * M_PI * v / total;
        cairo_move_to(cr, cx_, cy_);
        cairo_arc(cr, cx_, cy_, r_, angle, angle + sweep);
        cairo_close_path(cr);
        // The colour follows the position in the data, so a value that is skipped still uses up
        // its colour and the others keep theirs.
        setSource(cr, chartDataColor(static_cast<int>(i)));
        if (shading_ != 0) {
            cairo_fill_preserve(cr);
            cairo_pattern_t* p = cairo_pattern_create_radial(cx_ - r_ / 3.0, cy_ - r_ / 3.0, 0, cx_, cy_, r_);
            cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
            cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.15);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
        } else {
            cairo_fill_preserve(cr);
        }
        // An edge of -1 means no edge. The sector's path is still open after the fills and must be
        // stroked or dropped here, or it would be drawn again with the next sector.
        if (sectorEdge_ != -1) setLine(cr, sectorEdge_, edgeWidth_);
        else setLine(cr, Transparent, 0);
        if (sectorEdge_ != -1) cairo_stroke(cr);
        else cairo_new_path(cr);
        // The sector's label outside its middle.
        const double mid = angle + sweep / 2;
        const std::string text = i < labels_.size() ? labels_[i] : std::string();
        double w, h;
        textSize(label_, text, w, h);
        // The label starts 12 outside the rim on the line through the sector's middle. On the left
        // half it ends at that point, so the text grows away from the pie.
        const double lx = cx_ + (r_ + 12) * std::cos(mid), ly = cy_ + (r_ + 12) * std::sin(mid);
        drawText(cr, label_, text, std::cos(mid) >= 0 ? lx : lx - w, ly - h / 2);
        // The hot spot is a square of 12 at 0.6 of the radius on the sector's middle line, not the
        // whole sector.
        HotSpot spot{static_cast<int>(cx_ + r_ * 0.6 * std::cos(mid)) - 6,
                     static_cast<int>(cy_ + r_ * 0.6 * std::sin(mid)) - 6,
                     static_cast<int>(cx_ + r_ * 0.6 * std::cos(mid)) + 6,
                     static_cast<int>(cy_ + r_ * 0.6 * std::sin(mid)) + 6, {}, {}};
        spot.fields.emplace_back("label", text);
        spot.numbers.emplace_back("value", v);
        // The share is taken of the same total as the sweep, so skipped values do not lower it.
        spot.numbers.emplace_back("percent", 100.0 * v / total);
        spots_.push_back(std::move(spot));
        angle += sweep;
    }
}

}  // namespace chartkit
