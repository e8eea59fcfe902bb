/*
 * Builds the variable and row lines of the solution report and holds the text, pattern and number
 * routines they are made of. VARIABLE_SECTION puts a name into CMDBUF, tests it against the
 * pattern, fetches the value, passes it to the host and only then prints it. Patterns are split
 * into words by MATCH_NAME_PATTERN, and each word is expanded to the name's length and compared by
 * MATCH_NAME_WORD. Headers and lines take their widths from the same two functions, so they line
 * up only when both are given the same choice about duals.
 */
#include "engine/reports/report_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"

namespace {

// Longest word or name the pattern test compares.
constexpr int32_t kMaxPatternText = 512;
// Marks a wildcard position of an expanded pattern word.
constexpr char kWild = '\0';

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Blanks inside a name go too, so "X( A, B)" is compared as "X(A,B)" and a word can name a member
// without knowing the blanks.
std::string nonblank_upper(const char* text, int32_t len) {
    std::string out;
    for (int32_t i = 0; i < len; ++i)
        if (text[i] != ' ') out += upper(text[i]);
    return out;
}

// The pattern word expanded to n characters: "*" becomes n - p + 1 wildcard
// positions. Empty when it cannot be expanded to that length.
std::string expand_word(const std::string& p, size_t star, size_t n) {
    // Only the first star, found by the caller, is expanded: "A*C" for a name of 5 characters
    // becomes A, three wildcards, C. A further star stays an ordinary character.
    if (star == std::string::npos) return p;
    if (n < p.size()) return {};
    std::string e = p.substr(0, star);
    e.append(n - p.size() + 1, kWild);
    e += p.substr(star + 1);
    return e;
}

// A right-justified number has an exponent when the fourth column from the
// field's end holds its letter, or the sign of a three-digit exponent (a
// sign there in a text of four characters or less is the number's own).
bool is_exponent_form(const char* field, int32_t width) {
    if (width < 4) return false;
    const char c = field[width - 4];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return true;
    // "1E+100" has its sign in the fourth column from the end with the E before it, so it is an
    // exponent; "-123" has a blank before the sign and is a plain number.
    const bool longer_than_four = width > 4 && field[width - 5] != ' ';
    return (c == '+' || c == '-') && longer_than_four;
}

void write(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

}  // namespace

void RIGHT_JUSTIFY(char* text, int32_t len) {
    int32_t last = len;
    while (last >= 1 && text[last - 1] == ' ') --last;
    // An all-blank text has nothing to move, and one that already reaches the right end needs no
    // shift.
    if (last == 0 || last == len) return;
    const int32_t shift = len - last;
    std::memmove(text + shift, text, static_cast<size_t>(last));
    std::memset(text, ' ', static_cast<size_t>(shift));
}

void LEFT_JUSTIFY(char* text, int32_t& len) {
    int32_t first = 1;
    while (first <= len && text[first - 1] == ' ') ++first;
    if (first > len) return;
    const int32_t keep = len - first + 1;
    // The ranges can overlap, hence memmove. Six characters holding two blanks, AB and two blanks
    // become AB and four blanks, and len becomes 2.
    std::memmove(text, text + first - 1, static_cast<size_t>(keep));
    std::memset(text + keep, ' ', static_cast<size_t>(len - keep));
    int32_t last = keep;
    while (last >= 1 && text[last - 1] == ' ') --last;
    len = last;
}

void BLANK_ZERO_EXPONENTS(char* line, int32_t line_len, int32_t limit) {
    // Keeps the four-character comparison inside the line as well as inside the limit.
    const int32_t end = std::min(limit - 3, line_len - 3);
    // The exponent is overwritten and not cut out, so later columns stay in place; the mantissa
    // then ends four columns before the field's end, like a number without exponent.
    for (int32_t i = 1; i <= end; ++i)
        if (std::memcmp(line + i - 1, "E+00", 4) == 0) std::memset(line + i - 1, ' ', 4);
}

void MATCH_NAME_WORD(const char* word, const char* name, int32_t word_len, int32_t name_len, int32_t& result) {
    result = LFALSE;
    if (word_len > kMaxPatternText || name_len > kMaxPatternText) return;
    if (word_len <= 0) {
        result = LTRUE;
        return;
    }
    if (name_len <= 0 || word_len > name_len) return;
    std::string n = nonblank_upper(name, name_len);
    // Tested again because removing blanks can make the name shorter than the word.
    if (static_cast<size_t>(word_len) > n.size()) return;
    const std::string p = nonblank_upper(word, word_len);
    const size_t star = p.find('*');
    std::string e = expand_word(p, star, n.size());
    // A pattern ending in a name part (as *OW) is matched against the name
    // without its index list, so it selects every member of an attribute.
    if (star != std::string::npos && !n.empty() && n.back() == ')' && !e.empty() && e.back() != ')' &&
        e.back() != kWild) {
        // For "*OW" and "FLOW(A,B)" the name is cut to "FLOW" and the word expanded again to two
        // wildcards and OW, which matches. Against the uncut name the last characters W and )
        // would differ.
        const size_t open = n.find('(');
        if (open != std::string::npos) n.resize(open);
        e = expand_word(p, star, n.size());
    }
    // An empty expansion means that the name is too short for the word.
    if (e.empty() || e.size() > n.size()) return;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i] != kWild && e[i] != n[i]) return;
    if (e.size() == n.size() || n[e.size()] == '(') result = LTRUE;
}

void MATCH_NAME_PATTERN(const char* pattern, const char* name, int32_t pattern_len, int32_t name_len,
                        int32_t& result) {
    if (pattern_len == 0) {
        result = LTRUE;
        return;
    }
    result = LFALSE;
    if (pattern_len < 0) return;
    int32_t start = 1;
    while (start <= pattern_len) {
        int32_t end = start;
        while (end <= pattern_len && pattern[end - 1] != ' ') ++end;
        MATCH_NAME_WORD(pattern + start - 1, name, end - start, name_len, result);
        // One matching word is enough; result stays false only when the words run out.
        if (is_true(result)) return;
        start = end + 1;
    }
}

bool PATTERN_HAS_DOUBLE_WILDCARD(const char* pattern, int32_t pattern_len) {
    int32_t stars = 0;
    for (int32_t i = 0; i < pattern_len; ++i) {
        // A blank starts a new word, so "A* B*" is false while "A*B*" is true.
        if (pattern[i] == ' ') stars = 0;
        if (pattern[i] == '*' && ++stars >= 2) return true;
    }
    return false;
}

void REPORT_NUMBER_FIELD(PRXTYPE& st, double value, char* field, int32_t width, bool snap) {
    std::memset(field, ' ', static_cast<size_t>(std::max(width, 0)));
    // When the value cannot be written, the field is left to the formatter's result and is not
    // shifted.
    if (!is_true(FORMAT_REAL_FIELD(st, value, field, width, LFALSE, snap))) return;
    if (is_exponent_form(field, width)) return;
    int32_t lead = 0;
    while (lead < width && field[lead] == ' ') ++lead;
    // The shift is limited to the leading blanks, so no digit is pushed out: with 16 of them the
    // number moves 4 columns left, with 2 only 2.
    const int32_t shift = std::min(4, lead);
    std::memmove(field + lead - shift, field + lead, static_cast<size_t>(width - lead));
    std::memset(field + width - shift, ' ', static_cast<size_t>(shift));
}

int32_t SOLUTION_NAME_WIDTH(const PRXTYPE& st, bool two_numbers) {
    // Both forms make a full line of LINLEN - 5 characters, counting the leading blank. LINLEN 80
    // and PRECIS 7 give a name column of 34 with two number fields of 20, or 54 with one.
    const int32_t w = two_numbers ? st.LINLEN - 2 * st.PRECIS - 32 : st.LINLEN - st.PRECIS - 19;
    return std::max(w, 0);
}

void VARIABLE_SECTION(WORKWORD* work, PRXTYPE& st, int32_t var, int32_t dual_flag, const char* pattern,
                      int32_t pattern_len, int32_t& header_done, int32_t show_names, const char* title,
                      int32_t title_len, int32_t scenario, int32_t all, int32_t print) {
    // Reduced costs need an objective, the caller's dual flag and a nonzero NSTAGES; the choice
    // also narrows the name column.
    const bool duals = st.OBJROW != 0 && dual_flag >= 1 && st.NSTAGES != 0;
    const int32_t namew = SOLUTION_NAME_WIDTH(st, duals);
    int32_t len = std::min(namew, CMDBUF_LEN);
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    VARIABLE_NAME(work, st, var, st.CMDBUF, len);
    int32_t selected = LFALSE;
    // The pattern is tested before the solution is fetched, so names that fail it cost no lookup.
    MATCH_NAME_PATTERN(pattern, st.CMDBUF, pattern_len, len, selected);
    if (!is_true(selected)) return;
    double value = 0.0;
    double reduced_cost = 0.0;
    GET_VAR_SOLUTION(work, st, var, value, reduced_cost, LTRUE);
    if (value == 0.0 && !is_true(all)) return;
    // The host's report builder receives every reported value; a scenario's
    // value is named with the scenario number in brackets, when that fits.
    std::string recorded(st.CMDBUF, static_cast<size_t>(std::clamp(len, 0, CMDBUF_LEN)));
    if (scenario > 0) recorded += "[" + std::to_string(scenario) + "]";
    // Only names with a scenario suffix are held to TXTWIDTH; a plain name is recorded whatever
    // its length.
    if (scenario <= 0 || static_cast<int32_t>(recorded.size()) <= st.TXTWIDTH) {
        recorded += TXTSENTINEL;
        host().RECVAR(recorded.c_str(), &value, &reduced_cost);
    }
    if (!is_true(print)) return;

    const int32_t w = SOLUTION_NUMBER_WIDTH(st);
    // The header waits for the first line that is really printed, so a section whose variables all
    // fail the tests gets none. The caller keeps the flag between calls.
    if (!is_true(header_done)) {
        header_done = LTRUE;
        std::string header;
        if (title_len > 0) {
            header.append(static_cast<size_t>(std::max(namew - title_len, 0)), ' ');
            header.append(title, static_cast<size_t>(title_len));
        } else {
            header.append(static_cast<size_t>(std::max(namew - 8, 0)), ' ');
            header += "Variable";
        }
        // "Value" ends four columns before its field does, where numbers without exponent end; the
        // gap before "Reduced Cost" does the same for the second field.
        header.append(static_cast<size_t>(std::max(st.PRECIS + 4, 0)), ' ');
        header += "Value";
        if (duals) {
            header.append(static_cast<size_t>(std::max(st.PRECIS + 1, 0)), ' ');
            header += "Reduced Cost";
        }
        write(st, " " + header);
    }

    std::string line = " ";
    if (is_true(show_names)) {
        RIGHT_JUSTIFY(st.CMDBUF, namew);
        line.append(st.CMDBUF, static_cast<size_t>(namew));
    }
    std::string field(static_cast<size_t>(w), ' ');
    REPORT_NUMBER_FIELD(st, value, field.data(), w);
    line += field;
    // Without names the line holds the value alone, even when duals are on.
    if (is_true(show_names) && duals) {
        REPORT_NUMBER_FIELD(st, reduced_cost, field.data(), w);
        line += field;
    }
    BLANK_ZERO_EXPONENTS(line.data(), static_cast<int32_t>(line.size()), st.LINLEN);
    write(st, line);
}

void WRITE_ROW_HEADER(PRXTYPE& st, bool duals) {
    const int32_t namew = SOLUTION_NAME_WIDTH(st, duals);
    std::string header(static_cast<size_t>(std::max(namew - 3, 0)), ' ');
    header += "Row";
    // With PRECIS 7 "Slack or Surplus" ends on the last column of the slack field, and "Dual
    // Price" ends four columns before the dual field's end.
    header.append(static_cast<size_t>(std::max(1, st.PRECIS - 3)), ' ');
    header += "Slack or Surplus";
    if (duals) {
        header.append(static_cast<size_t>(std::max(st.PRECIS - 1, 0)), ' ');
        header += "Dual Price";
    }
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write(st, " " + header);
}

void WRITE_ROW_LINE(WORKWORD* /*work*/, PRXTYPE& st, int32_t /*row*/, double slack, double dual, bool duals,
                    bool show_names, const char* name, int32_t name_len) {
    const int32_t namew = SOLUTION_NAME_WIDTH(st, duals);
    const int32_t w = SOLUTION_NUMBER_WIDTH(st);
    std::string recorded(name, static_cast<size_t>(std::max(name_len, 0)));
    recorded += TXTSENTINEL;
    // The host gets the full name even where the printed one is clipped to the name column, and
    // also when names are not shown.
    host().RECVAR(recorded.c_str(), &slack, &dual);
    std::string line = " ";
    if (show_names) {
        std::string field(static_cast<size_t>(namew), ' ');
        std::memcpy(field.data(), name, static_cast<size_t>(std::clamp(name_len, 0, namew)));
        RIGHT_JUSTIFY(field.data(), namew);
        line += field;
    }
    std::string number(static_cast<size_t>(w), ' ');
    REPORT_NUMBER_FIELD(st, slack, number.data(), w);
    line += number;
    if (show_names && duals) {
        // Snapping is off for the dual alone; the slack above still becomes 0 when it is not above
        // CUTOFF.
        REPORT_NUMBER_FIELD(st, dual, number.data(), w, false);
        line += number;
    }
    write(st, line);
}
