// The engine's one Fortran-style formatter. Every report, listing and message
// that lines numbers up in columns builds its fields here.
//
// Edit descriptors:
//   Iw[.m]     integer right-aligned in w characters (at least m digits);
//              w asterisks when it does not fit.
//   Fw.d       fixed notation with d decimals, right-aligned; the zero before
//              the point of a magnitude below 1 is shown when there is room.
//   Ew.d[Ee]   exponent form 0.ddddE+nn (with scale factor 1: d.ddddE+nn);
//              without Ee an exponent above 99 takes three digits and keeps
//              its letter (0.1000E+308); with Ee the exponent has e digits.
//   Gw.d[Ee]   a magnitude that, rounded to d significant digits, lies in
//              [0.1, 10^d) in fixed notation with d significant digits in the
//              first w-n characters followed by n blanks (n = 4, or e + 2);
//              any other value, zero included, as Ew.d[Ee].
//   Aw         w characters of text, left-aligned, blank-filled or cut.
//   nX         n blanks.
// A value that does not fit its field gives a field of w asterisks. Ties in
// rounding go away from zero (2.5 under F5.0 is "   3."). A negative value
// that rounds to zero is shown without its sign.
//
// List-directed records: items follow one another with no separators; a
// text stands as it is, an integer is right-aligned in 12 columns, a real
// takes 24 columns (fixed notation with 15 significant digits in the first 19
// columns and 5 blanks when 0.1 <= |x| < 10^15, else 1.000000000000000E+030);
// a record whose first item is a text begins with one blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How Gw.d writes an exact zero: in exponent form (0.000000E+00), the form of
// the engine's reports, or in fixed form with d-1 decimals and the trailing
// blanks (0.00000    ), the form of the configuration file writer.
enum class GZero { Exponent, Fixed };

std::string fmt_I(int64_t value, int w, int m = 1);
std::string fmt_F(double value, int w, int d);
// e = exponent digits (0: two digits, three above 99);
// scale = Fortran scale factor kP (0 gives 0.ddd, 1 gives d.ddd).
std::string fmt_E(double value, int w, int d, int e = 0, int scale = 0);
std::string fmt_G(double value, int w, int d, int e = 0, int scale = 0, GZero zero = GZero::Exponent);
std::string fmt_A(std::string_view text, int w);
std::string fmt_X(int n);

// List-directed items (the columns of a free-format record).
std::string list_int(int64_t value);
std::string list_real(double value);

// Copies text into a fixed-length character field: blank-filled, cut to length.
void fmt_copy_to(std::string_view text, char* field, int32_t length);

// Builds one formatted line field by field.
//   FmtLine line;
//   line.A(name, 20).X(2).I(count, 8).F(value, 12, 4);
//   line.copy_to(st.OUTLINE, OUTLINE_LEN);
class FmtLine {
public:
    FmtLine& I(int64_t value, int w, int m = 1) { return put(fmt_I(value, w, m)); }
    FmtLine& F(double value, int w, int d) { return put(fmt_F(value, w, d)); }
    FmtLine& E(double value, int w, int d, int e = 0, int scale = 0) { return put(fmt_E(value, w, d, e, scale)); }
    FmtLine& G(double value, int w, int d, int e = 0, int scale = 0, GZero zero = GZero::Exponent) {
        return put(fmt_G(value, w, d, e, scale, zero));
    }
    FmtLine& A(std::string_view text, int w) { return put(fmt_A(text, w)); }
    // A without a width: the text as it stands (also quoted texts of a format).
    FmtLine& A(std::string_view text) { return put(text); }
    FmtLine& text(std::string_view text) { return put(text); }
    FmtLine& X(int n) { return put(fmt_X(n)); }
    // nA1: the first n characters, one per field (blanks beyond the text).
    FmtLine& chars(std::string_view text, int n) { return put(fmt_A(text, n)); }
    // Moves to column c (1-based, Fortran Tc): pads with blanks or cuts back.
    FmtLine& T(int column);

    const std::string& str() const { return line_; }
    int32_t size() const { return static_cast<int32_t>(line_.size()); }
    void clear() { line_.clear(); }
    // Blank-fills the field and copies the line into it (cut to length).
    void copy_to(char* field, int32_t length) const { fmt_copy_to(line_, field, length); }

private:
    FmtLine& put(std::string_view s) {
        line_.append(s);
        return *this;
    }
    std::string line_;
};

// Builds one list-directed (free-format) record.
//   ListLine line;
//   line.text(" NUMBER OF ROWS:").integer(n);   // " NUMBER OF ROWS:          12"
class ListLine {
public:
    ListLine& text(std::string_view text);
    ListLine& integer(int64_t value);
    ListLine& real(double value);

    const std::string& str() const { return line_; }
    int32_t size() const { return static_cast<int32_t>(line_.size()); }
    void clear() {
        line_.clear();
        started_ = false;
    }
    void copy_to(char* field, int32_t length) const { fmt_copy_to(line_, field, length); }

private:
    void begin(bool is_text);
    std::string line_;
    bool started_ = false;
};
