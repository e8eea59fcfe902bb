// Number fields: reals and integers as fixed-width texts for messages,
// reports and generated names.
#include "engine/kernel/number_fields.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/format.h"
#include "engine/kernel/text_utils.h"

int32_t REAL_TO_FIELD24(PRXTYPE& st, double value, char* text, int32_t& length) {
    char scratch[32];
    FORMAT_REAL_16G(std::fabs(value), scratch);
    length = TEXT_LENGTH(scratch);
    std::memset(text, ' ', 24 - length);
    std::memcpy(text + 24 - length, scratch, length);
    return 24 - length;
}

namespace {

// True when the field's text ends in an exponent part: E+nn / E-nn (also
// with D or lower case), or the three-digit form +nnn / -nnn that drops the
// letter. A fixed-form number has a digit or the point in the last four
// positions and no sign there.
bool has_exponent(const char* text, int32_t width, int32_t h) {
    if (h < 4) return false;
    const char* tail = text + width - 4;  // positions width-3 .. width
    char c = tail[0];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return true;
    return (c == '+' || c == '-') && h > 4;
}

}  // namespace

int32_t FORMAT_REAL_FIELD(PRXTYPE& st, double value, char* text, int32_t width, int32_t flag, bool snap) {
    if (width < st.PRECIS + 7) return LFALSE;
    double v = snap && std::fabs(value) <= st.CUTOFF ? 0.0 : value;
    std::string field = fmt_G(v, width, st.PRECIS);
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return LFALSE;
    std::size_t j = field.find_last_not_of(' ');
    int32_t h = static_cast<int32_t>(j - i + 1);
    if (h > width) return LFALSE;
    std::memset(text, ' ', width - h);
    std::memcpy(text + width - h, field.data() + i, h);
    if (is_true(flag) && !has_exponent(text, width, h)) {
        // A fixed-form number ends three columns before the field's end.
        std::memmove(text + width - h - 3, text + width - h, h);
        std::memset(text + width - 3, ' ', 3);
    }
    return LTRUE;
}

void INT_TO_TEXT10(int32_t value, char* text, int32_t& length) {
    std::memset(text, ' ', 10);
    // The magnitude of the most negative integer does not fit: asterisks.
    std::string digits = value == INT32_MIN ? std::string(10, '*') : fmt_I(value < 0 ? -value : value, 10);
    std::memcpy(text, digits.data(), 10);
    int32_t i = 0;
    while (i < 10 && text[i] == ' ') ++i;
    length = 10 - i;
    std::memmove(text, text + i, length);
    std::memset(text + length, ' ', 10 - length);
}
