// The text scanners, the source-buffer refill and the lexical readers.
#include "engine/kernel/scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/format.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr char kBlank = ' ';
// The count includes leading zeros. It also keeps a mantissa below 1e128, well inside the range of
// a double, and the overflow handling at the end of TXT2NM relies on that.
constexpr int32_t kMaxMantissaDigits = 128;
// Exponent digits beyond this cannot change the outcome (the value is either
// above PINF or below the smallest real); saturating keeps the sum in range.
constexpr int32_t kExponentCap = 100000;

// Brings a caller's position into 0..length, with a negative length taken as 0. A position of
// length + 1 left by an earlier end of text becomes length, so the next step lands past the end
// again and the scanner reports the end once more.
int32_t clamp_position(int32_t position, int32_t length) {
    return std::max<int32_t>(0, std::min(position, std::max<int32_t>(length, 0)));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Accepts upper case only, so ENKODE passes each character through UPPER_CHAR before testing it.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Steps over the line marker whose first byte is at p: returns the position of
// its last byte, or -1 when the marker is not whole inside the text.
int32_t step_over_marker(PRXTYPE& st, const char* text, int32_t p, int32_t length, bool record) {
    // A marker at p fills p .. p + 5, so with p = 1 the text must hold at least 6 characters and 6
    // is returned. Callers treat -1 as the end of the text.
    if (p + 5 > length) return -1;
    if (record) st.CURLINE = READ_INT_BYTES(text + p);  // bytes p+1 .. p+4
    return p + 5;
}

// Position of the first ';' after p, or 0 when there is none up to length.
int32_t comment_end(const char* text, int32_t p, int32_t length) {
    // The search starts after p, so p may be the comment character itself or, for a comment
    // carried over from an earlier text, the last character consumed.
    for (int32_t q = p + 1; q <= length; ++q)
        if (text[q - 1] == ';') return q;
    return 0;
}

void trace_line(PRXTYPE& st, std::string_view text) {
    WRITE_LINE(st, st.OUTUNIT, text.data(), static_cast<int32_t>(text.size()));
}

void trace_exit(PRXTYPE& st, const char* head, char khr) {
    std::string line(head);
    line.push_back(khr);
    trace_line(st, line);
}

}  // namespace

void WRITE_INT_BYTES(int32_t value, char* bytes) {
    // Working on the unsigned value keeps the shifts well defined for negative numbers, and
    // shifting makes the byte order independent of the host. 300 is stored as 2C 01 00 00 in
    // hexadecimal.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

int32_t READ_INT_BYTES(const char* bytes) {
    uint32_t v = 0;
    // The cast to unsigned char matters where plain char is signed: a byte of 80 hexadecimal or
    // above would otherwise be sign-extended and set all the higher bits of v.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<int32_t>(v);
}

void GETKX2(PRXTYPE& st, char comment, const char* text, int32_t& position, int32_t length,
            int32_t /*flag*/, char& khr) {
    if (st.TRACELV >= 6) {
        FmtLine line;
        line.text(" KPTR, KLEN:").I(position, 6).I(length, 6);
        trace_line(st, line.str());
        trace_line(st, " ENTER GETKX2");
        // At most 60 characters are traced, and a negative length counts as 0 so that the view
        // never gets a huge size.
        const int32_t shown = std::max<int32_t>(0, std::min<int32_t>(length, 60));
        line.clear();
        line.text(" KTEXT:").text(std::string_view(text, shown));
        trace_line(st, line.str());
    }
    khr = kBlank;
    int32_t p = clamp_position(position, length);
    for (;;) {
        ++p;
        // Position is updated on every step, so at a normal exit it already names the character
        // returned, or length + 1 when the text ran out. The exits for an unclosed comment or a
        // cut marker must set length + 1 themselves, because p is still inside the text there.
        position = p;
        if (p > length) {
            khr = kBlank;
            break;
        }
        const char c = text[p - 1];
        if (c == kBlank) continue;
        if (comment != kBlank && c == comment) {
            const int32_t q = comment_end(text, p, length);
            if (q == 0) {
                position = length + 1;
                khr = kBlank;
                break;
            }
            // p now rests on the ';', and the increment at the top of the loop moves to the
            // character after it. The marker branch below resumes the same way from the marker's
            // sixth byte.
            p = q;
            continue;
        }
        if (c == TXTSENTINEL) {
            const int32_t last = step_over_marker(st, text, p, length, true);
            if (last < 0) {
                position = length + 1;
                khr = kBlank;
                break;
            }
            p = last;
            continue;
        }
        khr = c;
        break;
    }
    if (st.TRACELV >= 6) trace_exit(st, " EXIT GETKX2 - KHR: ", khr);
}

void NEXT_TEXT_CHAR(PRXTYPE& st, char comment, const char* text, int32_t& position, int32_t length,
                    int32_t line_flag, int32_t& in_comment, char& khr) {
    khr = kBlank;
    int32_t p = clamp_position(position, length);
    if (in_comment != 0) {
        // The comment began in an earlier text: it ends at the first ';'.
        const int32_t q = comment_end(text, p, length);
        // The whole text lies inside the comment, so it is used up and the flag stays set for the
        // next call.
        if (q == 0) {
            position = length + 1;
            in_comment = 1;
            return;
        }
        in_comment = 0;
        p = q;
    }
    for (;;) {
        ++p;
        if (p > length) {
            position = length + 1;
            return;
        }
        const char c = text[p - 1];
        if (c == kBlank) continue;
        if (comment != kBlank && c == comment) {
            const int32_t q = comment_end(text, p, length);
            if (q == 0) {
                position = length + 1;
                in_comment = 1;
                return;
            }
            in_comment = 0;
            p = q;
            continue;
        }
        if (c == TXTSENTINEL) {
            // A negative line_flag still skips the marker but leaves CURLINE as it was.
            const int32_t last = step_over_marker(st, text, p, length, line_flag >= 0);
            if (last < 0) {
                position = length + 1;
                return;
            }
            p = last;
            continue;
        }
        position = p;
        // A blank returned here has a position within the text, while a blank for the end comes
        // with length + 1. Callers that must tell a line break from the end have to compare
        // position with length.
        khr = (c == '\r' || c == '\n') ? kBlank : c;
        return;
    }
}

void SKIP_TO_BLANK(WORKWORD* /*work*/, PRXTYPE& st, char comment, const char* text, int32_t& position,
                   int32_t length, int32_t line_flag, int32_t& at_end) {
    // Position is written only on the way out, so the scan works on p. Since it ends on the blank
    // itself, a repeated call starts behind that blank and finds the next one.
    int32_t p = clamp_position(position, length);
    for (;;) {
        ++p;
        if (p > length) break;
        const char c = text[p - 1];
        if (c == kBlank) {
            position = p;
            at_end = 0;
            return;
        }
        if (comment != kBlank && c == comment) {
            const int32_t q = comment_end(text, p, length);
            if (q == 0) break;
            p = q;
            continue;
        }
        if (c == TXTSENTINEL) {
            const int32_t last = step_over_marker(st, text, p, length, line_flag >= 0);
            if (last < 0) break;
            p = last;
        }
    }
    position = length + 1;
    at_end = 1;
}

void GETKX3(PRXTYPE& st, char comment, char& quote, const char* text_addr, int32_t& position,
            int32_t length, int32_t keep_blanks, char& khr) {
    khr = kBlank;
    int32_t p = clamp_position(position, length);
    // SYNTAXMODE 1 turns comment removal off altogether, so the comment character is then returned
    // like any other character.
    const bool comments_on = comment != kBlank && st.SYNTAXMODE != 1;
    for (;;) {
        ++p;
        position = p;
        if (p > length) {
            khr = kBlank;
            break;
        }
        char c;
        GET_CHAR_ELEMENT(text_addr, p, c);
        if (c == kBlank) {
            // With keep_blanks set, a blank inside the text and the blank that signals the end
            // differ only in position: at most length for the first, length + 1 for the second.
            if (keep_blanks == 0) continue;
            khr = kBlank;
            break;
        }
        // The test uses the quote state left by the preceding characters, which the caller must
        // carry from call to call. A comment character between quotes is therefore delivered as
        // text.
        if (comments_on && quote == '\0' && c == comment) {
            const int32_t q = comment_end(text_addr, p, length);
            if (q == 0) {
                position = length + 1;
                khr = kBlank;
                break;
            }
            p = q;
            continue;
        }
        khr = c;
        // Quote characters are returned as well as tracked. Only the character that opened a quote
        // closes it, so the apostrophe in "it's" changes nothing. A doubled quote inside a quoted
        // text closes and reopens it, leaving the state as it was.
        if (c == '\'' || c == '"') {
            if (quote == '\0')
                quote = c;
            else if (quote == c)
                quote = '\0';
        }
        break;
    }
    if (st.TRACELV >= 6) trace_exit(st, " EXIT GETKX3 - KHR: ", khr);
}

void NEXT_RAW_CHAR(PRXTYPE& st, const char* text, int32_t& position, int32_t length,
                   int32_t line_flag, char& character) {
    const int32_t p = clamp_position(position, length) + 1;
    if (p > length) {
        position = length + 1;
        character = TXTSENTINEL;
        return;
    }
    character = text[p - 1];
    position = p;
    if (character == TXTSENTINEL) {
        const int32_t last = step_over_marker(st, text, p, length, line_flag >= 0);
        // Both a marker and the end of the text give TXTSENTINEL, so position tells them apart. A
        // marker cut off by the end of the text is reported as the end.
        position = last < 0 ? length + 1 : last;
    }
}

void FILBUF(WORKWORD* work, PRXTYPE& st, const char* text_addr, int32_t& text_pos, int32_t text_end,
            int32_t& status) {
    const EngineHooks& hooks = engine_hooks();
    FILL_SOURCE_BUFFER(work, st, text_addr, text_pos, text_end, status, hooks.model_source_reader,
                       hooks.model_source_run);
}

void FILL_SOURCE_BUFFER(WORKWORD* work, PRXTYPE& st, const char* text_addr, int32_t& text_pos,
                        int32_t text_end, int32_t& status, SOURCE_READER reader,
                        SOURCE_RUN_READER run) {
    char* buf = st.SRCBUF;  // buf[i - 1] is SRCBUF(i)
    const int32_t capacity = std::min<int32_t>(st.SRCBUFSIZE, SRCBUF_LEN);
    status = 0;
    // The unread tail moves behind a fresh marker carrying the current line.
    // Callers refill while at most TXTWIDTH + 9 characters are unread, so it
    // fits; the bound only keeps a broken caller inside the buffer.
    const int32_t from = std::max<int32_t>(st.BUFFPTR, 0);
    // BUFFPTR counts the characters consumed, so it is also the offset of the first unread one.
    // With SRCBUFLEN 100 and BUFFPTR 90, the 10 unread characters move to offsets 6..15 and the
    // new length is 16.
    const int32_t tail = std::clamp<int32_t>(st.SRCBUFLEN - from, 0, capacity - 6);
    // The two ranges can overlap, hence memmove. The move must come before the marker is written,
    // since with BUFFPTR below 6 the marker would overwrite characters not yet read.
    if (tail > 0) std::memmove(buf + 6, buf + from, tail);
    buf[0] = TXTSENTINEL;
    WRITE_INT_BYTES(st.CURLINE, buf + 1);
    buf[5] = TXTSENTINEL;
    st.SRCBUFLEN = 6 + tail;
    // Reading restarts at the new marker, so a scanner that records lines sets CURLINE back to the
    // line of the unread tail.
    st.BUFFPTR = 0;

    // The last eight places are held back for a marker. A pass starts with at most capacity - 9
    // characters, so one character plus up to eight pending ones still fit.
    while (st.SRCBUFLEN < capacity - 8) {
        if (run) {
            // The run reader gets only the room below the reserve. If it fills that room, the loop
            // ends before the reader is called, so no source character is taken without a place to
            // store it.
            st.SRCBUFLEN += run(work, st, '!', text_addr, text_pos, text_end, buf + st.SRCBUFLEN,
                                capacity - 8 - st.SRCBUFLEN);
            if (st.SRCBUFLEN >= capacity - 8) break;
        }
        int32_t pending = 0, at_end = 0;
        char c = kBlank;
        reader(work, st, '!', text_addr, text_pos, text_end, pending, c, at_end, status);
        // The test precedes the store, so a character delivered together with an error or the end
        // flag is not put in the buffer.
        if (status > 0 || is_true(at_end)) break;
        buf[st.SRCBUFLEN++] = c;
        // The rest of a line marker (with its blank and first character) is
        // taken at once, so that a marker is never split between two fills.
        while (pending > 0) {
            reader(work, st, '!', text_addr, text_pos, text_end, pending, c, at_end, status);
            if (status > 0 || is_true(at_end)) break;
            buf[st.SRCBUFLEN++] = c;
        }
        // The break inside the pending loop leaves only that loop, so the same condition is tested
        // again to stop the refill.
        if (status > 0 || is_true(at_end)) break;
    }

    if (st.TRACELV >= 6) {
        WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
        const char* head = " LEAVING FILBUF:";
        WRITE_LINE(st, st.SCRUNIT, head, static_cast<int32_t>(std::strlen(head)));
        // Each traced row takes three leading blanks and up to 80 characters, 83 in all.
        char line[84];
        for (int32_t start = 0; start < st.SRCBUFLEN; start += 80) {
            const int32_t n = std::min<int32_t>(80, st.SRCBUFLEN - start);
            std::memset(line, ' ', 3);
            for (int32_t k = 0; k < n; ++k) {
                const unsigned char c = static_cast<unsigned char>(buf[start + k]);
                char shown = static_cast<char>(c);
                if (buf[start + k] == TXTSENTINEL)
                    shown = 'o';
                else if (c < 32 || c >= 128)
                    shown = '?';
                line[3 + k] = shown;
            }
            WRITE_LINE(st, st.SCRUNIT, line, 3 + n);
        }
    }
}

void ENKODE(WORKWORD* /*work*/, PRXTYPE& st, const char* text, int32_t& position, int32_t length,
            int32_t flag, char* name, int32_t& name_length) {
    // GETKX2 moves position past blanks, comments and markers even when no name follows, so the
    // starting value is kept to restore it.
    const int32_t start = position;
    char c = kBlank;
    GETKX2(st, st.CMTCHAR, text, position, length, flag, c);
    char up;
    UPPER_CHAR(up, c);
    const bool starts = is_letter(up) || up == '_' || (st.NAMESTART == 1 && is_digit(up));
    if (!starts) {
        position = start;
        name_length = 0;
        return;
    }
    name[0] = up;
    int32_t n = 1;
    int32_t p = position;
    // Only what stands before the name is skipped; inside it, a blank, comment character or marker
    // ends the name. For "  ab1+" the result is AB1 with position 5, and the next read finds the
    // '+'. A name longer than NAMELEN is cut there and its remaining characters stay unread.
    while (p < length && n < NAMELEN) {
        UPPER_CHAR(up, text[p]);  // character p + 1
        if (!(is_letter(up) || is_digit(up) || up == '_')) break;
        name[n++] = up;
        ++p;
    }
    std::memset(name + n, ' ', NAMELEN - n);
    position = p;
    name_length = n;
}

void TXT2NM(PRXTYPE& st, const char* text, int32_t& position, int32_t length, int32_t& status,
            double& value) {
    const int32_t start = clamp_position(position, length);
    std::string digits;  // the mantissa's digits, without its point
    int32_t after = -1;  // digits after the point; negative until a point is read
    int32_t s = 0;       // exponent sign; 0 while no exponent has begun
    int32_t e = 0;       // exponent digits read (saturated)
    status = 1;
    value = 0.0;
    // Position is not touched here because it is assigned only in the last statement of a
    // successful read, so each early return leaves the caller where it was.
    auto no_number = [&] {
        status = 1;
        value = 0.0;
    };

    int32_t end = length + 1;  // position of the character that ends the number
    bool ended = false;
    for (int32_t p = start + 1; p <= length && !ended; ++p) {
        const char c = text[p - 1];
        // Status stays 1 until the first digit is seen, so blanks before it are skipped and the
        // first blank after it ends the number.
        if (c == kBlank) {
            if (status == 1) continue;
            end = p;
            ended = true;
        } else if (is_digit(c)) {
            const int32_t digit = c - '0';
            if (s != 0) {
                // Capping at every step means 10 * e + digit never exceeds 1000009, however many
                // exponent digits follow.
                e = std::min(kExponentCap, 10 * e + digit);
            } else {
                if (static_cast<int32_t>(digits.size()) >= kMaxMantissaDigits) return no_number();
                digits.push_back(c);
                if (after >= 0) ++after;
            }
            status = 0;
        } else if (c == '.' && s == 0) {
            if (p < length && text[p] == '.') return no_number();  // a range such as 1..5
            if (after >= 0) {
                // A second point: the number ends before it.
                if (status == 1) return no_number();
                // 1.2.3 therefore yields 1.2, with position on the 2 and the second point left for
                // the caller.
                end = p;
                ended = true;
            } else {
                after = 0;
            }
        } else if ((c == 'E' || c == 'e') && st.SYNTAXMODE == 0 && s == 0 && status == 0) {
            // The E belongs to the number only if a digit follows it, directly or after one sign.
            // In 2E+X the number ends before the E, giving 2 with position on that digit.
            int32_t q = p + 1;
            int32_t sign = 1;
            if (q <= length && (text[q - 1] == '+' || text[q - 1] == '-')) {
                sign = text[q - 1] == '-' ? -1 : 1;
                ++q;
            }
            if (q <= length && is_digit(text[q - 1])) {
                s = sign;
                p = q - 1;  // the loop steps onto the first exponent digit
            } else {
                end = p;
                ended = true;
            }
        } else {
            if (status == 1) return no_number();
            end = p;
            ended = true;
        }
    }
    if (status == 1) return no_number();

    // The nearest double to the number as written (digits scaled by powers
    // of ten one after the other missed it: 8.3e-05 came out 8.300000000000001e-05).
    const int32_t power = s * e - std::max(after, 0);
    const std::string text_read = digits + "e" + std::to_string(power);
    double v = 0.0;
    // from_chars leaves v unchanged when the result is out of range, so the case is chosen by the
    // sign of power. At most 128 digits cannot overflow without a positive power, so any other
    // failure is a value too small to represent.
    if (std::from_chars(text_read.data(), text_read.data() + text_read.size(), v).ec == std::errc::result_out_of_range)
        v = power > 0 ? HUGE_VAL : 0.0;
    // HUGE_VAL from an overflow also ends up here and is replaced by PINF with status 2.
    if (e != 0 && v > st.PINF) {
        v = st.PINF;
        status = 2;
    }
    value = v;
    position = end - 1;
}

bool READ_NUMBER_FIELD(PRXTYPE& st, const char* text, int32_t length, double& value) {
    value = 0.0;
    int32_t p = 0;
    while (p < length && text[p] == kBlank) ++p;
    double sign = 1.0;
    // p is both the index of the next character and the count of those consumed, so it serves
    // directly as the position TXT2NM expects. In " -2.5 " it is 2 after the sign and 5 after the
    // number, and the loop below checks only the final blank.
    if (p < length && (text[p] == '+' || text[p] == '-')) sign = text[p++] == '-' ? -1.0 : 1.0;
    int32_t status = 1;
    double v = 0.0;
    TXT2NM(st, text, p, length, status, v);
    // Status 2 is refused along with status 1, and value keeps the 0 set at the start.
    if (status != 0) return false;
    for (int32_t q = p; q < length; ++q)
        if (text[q] != kBlank) return false;
    value = sign * v;
    return true;
}

void TXT2INT(PRXTYPE& /*st*/, const char* text, int32_t& position, int32_t length, int32_t& status,
             int32_t& value) {
    const int32_t start = clamp_position(position, length);
    value = 0;
    status = 1;
    int32_t p = start + 1;
    while (p <= length && text[p - 1] == kBlank) ++p;
    int32_t last = 0;
    while (p <= length && is_digit(text[p - 1])) {
        const int32_t digit = text[p - 1] - '0';
        // The test is the rearranged form of 10 * value + digit > INTBIG and cannot overflow
        // itself. When it holds, the digits read so far stand as the result with status 0, and
        // position stays on the last one accepted. If INTBIG were 99, 123 would give 12 and leave
        // the 3 unread.
        if (value > (INTBIG - digit) / 10) break;
        value = 10 * value + digit;
        status = 0;
        last = p;
        ++p;
    }
    if (status == 0) position = last;
}

void FIND_NAME_IN_LIST(const char* name, const char* list, int32_t n, int32_t w, int32_t& index) {
    // Searching from the end makes the latest of several equal names win.
    for (int32_t k = n; k >= 1; --k) {
        // The offset is computed in 64 bits so that a long list of wide names does not overflow
        // the product.
        const char* entry = list + static_cast<int64_t>(k - 1) * w;
        bool match = true;
        for (int32_t i = 0; i < w; ++i) {
            if (name[i] != entry[i]) {
                match = false;
                break;
            }
            // Characters behind the first common blank are not compared or read, so name needs no
            // padding up to w.
            if (name[i] == kBlank) break;  // both blank here: the names end together
        }
        if (match) {
            index = k;
            return;
        }
    }
    // An empty list, or a negative n, gives 1, so a caller detects a missing name by an index
    // above n.
    index = std::max<int32_t>(n, 0) + 1;
}
