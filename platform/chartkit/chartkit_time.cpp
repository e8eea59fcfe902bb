// Time scales of the chart kit: label filters, tick positions at calendar
// boundaries, date formats and the markup of multi-format labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chartkit.h"

namespace chartkit {

namespace {

// Turns chart times, counted in seconds, into calendar fields and builds on them the parts of a
// time axis. One function tells whether a time starts a given calendar unit, another picks tick
// positions, first from fixed steps in seconds and, for long spans, from whole months. Label
// formats are expanded in two layers, the braces outside and the date tokens inside. Splitting a
// label's markup is a separate step that yields the text lines and changes the font style passed
// to it.
struct Fields {
    int year, month, day, hour, minute, second;
    double fraction;
};

Fields fields_of(double t) {
    Fields f{};
    // Rounding down, not towards zero, keeps the fraction in 0 up to 1 for negative times as well:
    // -0.25 gives the whole second -1 and the fraction 0.75.
    const double whole = std::floor(t);
    chartTimeFields(whole, f.year, f.month, f.day, f.hour, f.minute, f.second);
    f.fraction = t - whole;
    return f;
}

// Filter kinds of encodeFilter.
enum FilterKind { HourStart = 1, DayStart = 2, MonthStart = 4, YearStart = 5, AllPassFilter = 7,
                  MinuteStart = 10, SecondStart = 11 };

}  // namespace

bool timeFilterPasses(int filter, double t) {
    // The kind sits in the top byte, so 0x04000000 asks for month starts; the lower 24 bits play
    // no part here. The unsigned cast keeps a set top bit from being spread by the shift.
    const int kind = (static_cast<unsigned>(filter) >> 24) & 0xff;
    const Fields f = fields_of(t);
    // Each flag builds on the one before, so a year start is also a month, day, hour, minute and
    // second start. The tolerance covers times slightly after a whole second, not those slightly
    // before it.
    const bool second = f.fraction < 1e-6;
    const bool minute = second && f.second == 0;
    const bool hour = minute && f.minute == 0;
    const bool day = hour && f.hour == 0;
    const bool month = day && f.day == 1;
    const bool year = month && f.month == 1;
    switch (kind) {
        case HourStart: return hour;
        case DayStart: return day;
        case MonthStart: return month;
        case YearStart: return year;
        case AllPassFilter: return true;
        case MinuteStart: return minute;
        case SecondStart: return second;
        default: return false;
    }
}

std::vector<double> timeTicks(double low, double high, int room) {
    std::vector<double> ticks;
    // An empty, reversed or non-finite range gets no ticks; without this the loops below would
    // have no sensible bounds.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high)) return ticks;
    // About one label per 60 pixels.
    const double most = std::max(2, room / 60);
    const double span = high - low;
    static const double steps[] = {1,    2,     5,     10,    15,    30,    60,     120,    300,   600,
                                   900,  1800,  3600,  7200,  10800, 21600, 43200,  86400,  172800, 604800};
    // The first step that fits wins, so the list must stay ascending. With 300 pixels there is
    // room for 5 intervals: over one day, 10800 would make 8, so 21600 is taken with 4.
    for (double step : steps) {
        if (span / step > most) continue;
        // Weeks start on the day boundary; shorter steps on their own multiples.
        const double unit = step == 604800 ? 86400 : step;
        // The small subtraction keeps a tick at low itself when the division comes out a hair
        // above a whole number. The count is capped at 1000.
        for (double t = std::ceil(low / unit - 1e-9) * unit; t <= high + 1e-6 && ticks.size() < 1000; t += step)
            ticks.push_back(t);
        return ticks;
    }
    // Months or years at calendar boundaries.
    static const int months[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200};
    // The largest step, 100 years, is what remains when none of the months below fits.
    int step = months[sizeof months / sizeof months[0] - 1];
    for (int m : months) {
        // 2629746 seconds is the mean Gregorian month, 365.2425 days / 12. It serves just to
        // choose the step; the ticks themselves come from chartTime.
        if (span / (m * 2629746.0) <= most) {
            step = m;
            break;
        }
    }
    const Fields f = fields_of(low);
    int year = f.year, month = f.month;
    // When low lies past the start of its month, the next month is the first candidate. Month 13
    // is fine here, since the month index below carries it into January of the next year.
    if (chartTime(year, month, 1) < low - 1e-6) ++month;
    // Align to the step within the year (years: to whole multiples).
    int index = year * 12 + (month - 1);
    // Rounds up to a multiple of step, counted in months from year 0. With step 3, May 2024 is
    // 24292 and becomes 24294, which is July 2024, so quarters begin in January, April, July and
    // October.
    index = (index + step - 1) / step * step;
    for (; ticks.size() < 1000; index += step) {
        const double t = chartTime(index / 12, index % 12 + 1, 1);
        if (t > high + 1e-6) break;
        ticks.push_back(t);
    }
    return ticks;
}

namespace {

std::string format_time(double t, const std::string& format) {
    static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Fields f = fields_of(t);
    // An "a" anywhere in the format switches all hours to the twelve-hour clock, where 0 is shown
    // as 12 and 13 as 1.
    const bool twelve = format.find('a') != std::string::npos;
    const int hour = twelve ? (f.hour % 12 == 0 ? 12 : f.hour % 12) : f.hour;
    std::string out;
    char buffer[16];
    for (size_t i = 0; i < format.size();) {
        auto at = [&](const char* token) { return format.compare(i, std::strlen(token), token) == 0; };
        auto put = [&](const char* pattern, int value, size_t length) {
            std::snprintf(buffer, sizeof buffer, pattern, value);
            out += buffer;
            i += length;
        };
        // Longer tokens must be tested before their own beginnings, or "yyyy" would be read as two
        // "yy". The "f" digit is the tenth of a second, cut off rather than rounded and held at 9:
        // 0.97 gives 9. Characters that match no token are copied.
        if (at("yyyy")) put("%04d", f.year, 4);
        else if (at("yy")) put("%02d", f.year % 100, 2);
        else if (at("mmm")) { out += names[(f.month + 11) % 12]; i += 3; }
        else if (at("mm")) put("%02d", f.month, 2);
        else if (at("m")) put("%d", f.month, 1);
        else if (at("dd")) put("%02d", f.day, 2);
        else if (at("d")) put("%d", f.day, 1);
        else if (at("hh")) put("%02d", hour, 2);
        else if (at("h")) put("%d", hour, 1);
        else if (at("nn")) put("%02d", f.minute, 2);
        else if (at("ss")) put("%02d", f.second, 2);
        else if (at("f")) put("%d", std::min(9, static_cast<int>(f.fraction * 10 + 1e-6)), 1);
        else if (at("a")) { out += f.hour < 12 ? "am" : "pm"; i += 1; }
        else out += format[i++];
    }
    return out;
}

}  // namespace

std::string formatTimeLabel(const std::string& format, double t) {
    std::string out;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '{') {
            out += format[i++];
            continue;
        }
        const size_t end = format.find('}', i);
        // A brace that is not closed is ordinary text, and the rest of the format is copied as it
        // stands.
        if (end == std::string::npos) {
            out += format.substr(i);
            break;
        }
        const std::string field = format.substr(i + 1, end - i - 1);
        const size_t bar = field.find('|');
        // "{value}" prints the plain number and "{value|hh:nn}" the formatted time. A field with
        // any other name leaves nothing in the label.
        if (field.substr(0, bar) == "value") {
            if (bar == std::string::npos) {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "%.7g", t);
                out += buffer;
            } else {
                out += format_time(t, field.substr(bar + 1));
            }
        }
        i = end + 1;
    }
    return out;
}

std::vector<std::string> splitMarkup(const std::string& label, FontStyle& style) {
    std::string text;
    for (size_t i = 0; i < label.size();) {
        // Markup is taken out while the text is gathered into one string, so its settings hold for
        // the whole label wherever they stand, and a later setting replaces an earlier one.
        if (label.compare(i, 2, "<*") != 0) {
            text += label[i++];
            continue;
        }
        const size_t end = label.find("*>", i + 2);
        if (end == std::string::npos) {
            text += label.substr(i);
            break;
        }
        // Settings name=value, separated by commas.
        const std::string inner = label.substr(i + 2, end - i - 2);
        size_t start = 0;
        while (start <= inner.size()) {
            size_t comma = inner.find(',', start);
            if (comma == std::string::npos) comma = inner.size();
            const std::string item = inner.substr(start, comma - start);
            const size_t eq = item.find('=');
            // Items without "=" are ignored, which also covers an empty "<**>".
            if (eq != std::string::npos) {
                const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
                if (key == "font") {
                    if (value == "bold") {
                        // Bold maps the upright and italic Arial files to their bold counterparts
                        // and leaves other fonts as they are.
                        if (style.font == "arial.ttf") style.font = "arialbd.ttf";
                        else if (style.font == "ariali.ttf") style.font = "arialbi.ttf";
                    } else if (value == "normal") {
                        style.font = "arial.ttf";
                    } else {
                        style.font = value;
                    }
                } else if (key == "size") {
                    const double size = std::atof(value.c_str());
                    // Text that is not a number reads as 0, so the size stays as it was.
                    if (size > 0) style.size = size;
                } else if (key == "color") {
                    style.color = static_cast<Color>(std::strtoul(value.c_str(), nullptr, 16));
                }
            }
            // After the last item comma equals the length, so this steps past the end and stops
            // the loop.
            start = comma + 1;
        }
        i = end + 2;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Yields at least one line, even for an empty label, and a newline at the end adds an empty
    // last line.
    for (;;) {
        const size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace chartkit
