#include "engine/kernel/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string right(const std::string& s, int w) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(w - s.size(), ' ') + s;
}

std::string print(const char* fmt, int precision, double value) {
    int n = std::snprintf(nullptr, 0, fmt, precision, value);
    std::string s(n + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, precision, value);
    s.resize(n);
    return s;
}

// Adds one unit in the last place of a string of decimal digits; returns true
// when the carry ran out of the front (the string then starts with a new '1').
bool increment(std::string& digits) {
    for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// Extra digits printed beyond the rounding position. A double that is not an
// exact tie lies further than about 10^-(17+p) (relative) from one, so with
// this many further digits the digit after the rounding position tells
// exactly which way to round, and a printed '5' means "tie or above".
int guard_digits(int p) { return p + 25; }

// |x| rounded to d decimals (ties away from zero): integer digits (at least
// "0") and exactly d fraction digits.
void round_fixed(double ax, int d, std::string& ip, std::string& fp) {
    std::string s = print("%.*f", d + guard_digits(d), ax);
    std::size_t dot = s.find('.');
    ip = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    std::string digits = ip + frac.substr(0, d);
    if (frac[d] >= '5') increment(digits);
    ip = digits.substr(0, digits.size() - d);
    fp = digits.substr(digits.size() - d);
    std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
}

// |x| rounded to n significant digits (ties away from zero), as 0.DIGITS
// times 10^exp10. Zero gives n zeros and exponent 0.
void round_sig(double ax, int n, std::string& digits, int& exp10) {
    if (ax == 0.0 || n <= 0) {
        digits.assign(n > 0 ? n : 0, '0');
        exp10 = 0;
        return;
    }
    std::string s = print("%.*e", n - 1 + guard_digits(n), ax);
    std::size_t epos = s.find('e');
    std::string mant = s.substr(0, 1) + s.substr(2, epos - 2);
    int e = std::atoi(s.c_str() + epos + 1);
    digits = mant.substr(0, n);
    if (mant[n] >= '5' && increment(digits)) {
        digits.pop_back();
        ++e;
    }
    exp10 = e + 1;
}

bool all_zero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

std::string non_finite(double value, int w) {
    std::string s;
    if (std::isnan(value)) {
        s = "NaN";
    } else {
        const char* sign = value < 0 ? "-" : "";
        s = std::string(sign) + "Infinity";
        if (static_cast<int>(s.size()) > w) s = std::string(sign) + "Inf";
    }
    return right(s, w);
}

// Sign, optional leading zero and the rest: drops the zero when the field is
// one character short.
std::string fit_with_optional_zero(bool neg, bool optional_zero, const std::string& rest, int w) {
    std::string s = std::string(neg ? "-" : "") + (optional_zero ? "0" : "") + rest;
    if (static_cast<int>(s.size()) > w && optional_zero) s = std::string(neg ? "-" : "") + rest;
    return right(s, w);
}

std::string exponent_text(int x, int e) {
    char sign = x < 0 ? '-' : '+';
    int ax = x < 0 ? -x : x;
    std::string digits = std::to_string(ax);
    if (e <= 0) {
        // A three-digit exponent keeps its letter: 0.1000000E+308, never the
        // misreadable 0.1000000+308.
        if (ax <= 999) return std::string("E") + sign + (ax < 10 ? "0" : "") + digits;
        return {};
    }
    if (static_cast<int>(digits.size()) > e) return {};
    return std::string("E") + sign + std::string(e - digits.size(), '0') + digits;
}

}  // namespace

std::string fmt_I(int64_t value, int w, int m) {
    if (w <= 0) return {};
    uint64_t mag = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = (m == 0 && mag == 0) ? std::string() : std::to_string(mag);
    if (static_cast<int>(digits.size()) < m) digits.insert(0, m - digits.size(), '0');
    if (value < 0) digits.insert(digits.begin(), '-');
    return right(digits, w);
}

std::string fmt_F(double value, int w, int d) {
    if (w <= 0) return {};
    if (d < 0) d = 0;
    if (!std::isfinite(value)) return non_finite(value, w);
    std::string ip, fp;
    round_fixed(std::fabs(value), d, ip, fp);
    bool neg = std::signbit(value) && !(ip == "0" && all_zero(fp));
    if (ip == "0" && d > 0) return fit_with_optional_zero(neg, true, "." + fp, w);
    return fit_with_optional_zero(neg, false, ip + "." + fp, w);
}

std::string fmt_E(double value, int w, int d, int e, int scale) {
    if (w <= 0) return {};
    if (!std::isfinite(value)) return non_finite(value, w);
    // Significant digits: d + k for k <= 0 (0.00ddd), d + 1 for k > 0 (dd.ddd).
    int n = scale <= 0 ? d + scale : d + 1;
    if (n < 1 || scale >= d + 2) return stars(w);
    std::string digits;
    int exp10 = 0;
    double ax = std::fabs(value);
    round_sig(ax, n, digits, exp10);
    bool neg = std::signbit(value) && ax != 0.0;
    int shown_exp = ax == 0.0 ? 0 : exp10 - scale;
    std::string ex = exponent_text(shown_exp, e);
    if (ex.empty()) return stars(w);
    if (scale <= 0) {
        std::string rest = "." + std::string(-scale, '0') + digits + ex;
        return fit_with_optional_zero(neg, true, rest, w);
    }
    std::string rest = digits.substr(0, scale) + "." + digits.substr(scale) + ex;
    return fit_with_optional_zero(neg, false, rest, w);
}

std::string fmt_G(double value, int w, int d, int e, int scale, GZero zero) {
    if (w <= 0) return {};
    if (!std::isfinite(value)) return non_finite(value, w);
    int n = e <= 0 ? 4 : e + 2;
    if (value == 0.0) {
        if (zero == GZero::Fixed && d >= 1 && w > n) {
            std::string f = fmt_F(0.0, w - n, d - 1);
            if (f[0] == '*') return stars(w);
            return f + std::string(n, ' ');
        }
        return fmt_E(0.0, w, d, e, scale);
    }
    std::string digits;
    int exp10 = 0;
    round_sig(std::fabs(value), d, digits, exp10);
    if (d >= 1 && exp10 >= 0 && exp10 <= d) {
        if (w <= n) return stars(w);
        std::string f = fmt_F(value, w - n, d - exp10);
        if (f[0] == '*') return stars(w);
        return f + std::string(n, ' ');
    }
    return fmt_E(value, w, d, e, scale);
}

std::string fmt_A(std::string_view text, int w) {
    if (w <= 0) return {};
    std::string s(text.substr(0, static_cast<std::size_t>(w)));
    s.resize(w, ' ');
    return s;
}

std::string fmt_X(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string list_int(int64_t value) {
    std::string s = fmt_I(value, 12);
    if (s[0] == '*') s = " " + std::to_string(value);
    return s;
}

std::string list_real(double value) { return fmt_G(value, 24, 15, 3, 1); }

void fmt_copy_to(std::string_view text, char* field, int32_t length) {
    if (length <= 0) return;
    std::memset(field, ' ', length);
    std::size_t n = text.size() < static_cast<std::size_t>(length) ? text.size() : length;
    std::memcpy(field, text.data(), n);
}

FmtLine& FmtLine::T(int column) {
    std::size_t want = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
    line_.resize(want, ' ');
    return *this;
}

void ListLine::begin(bool is_text) {
    if (!started_ && is_text) line_ += ' ';
    started_ = true;
}

ListLine& ListLine::text(std::string_view text) {
    begin(true);
    line_.append(text);
    return *this;
}

ListLine& ListLine::integer(int64_t value) {
    begin(false);
    line_ += list_int(value);
    return *this;
}

ListLine& ListLine::real(double value) {
    begin(false);
    line_ += list_real(value);
    return *this;
}
