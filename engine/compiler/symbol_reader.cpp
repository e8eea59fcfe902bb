// The symbol reader: GETSYM and its two small companions.
#include "engine/compiler/symbol_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/format.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr char kBlank = ' ';
// SRCBUF holds text without comments, so the scanners run with comments off.
constexpr char kNoComment = ' ';

void trace(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

// The next significant character of SRCBUF after `position`.
char next_significant(PRXTYPE& st, int32_t& position) {
    char c = kBlank;
    GETKX2(st, kNoComment, st.SRCBUF, position, st.SRCBUFLEN, 0, c);
    return c;
}

std::string_view token_text(const KeywordTable& keywords, int32_t code) {
    if (code < 1 || code > keywords.count) return {};
    const int32_t a = keywords.start[code];
    const int32_t b = keywords.start[code + 1];
    return std::string_view(keywords.text + a - 1, static_cast<size_t>(std::max(0, b - a)));
}

// True when SRCBUF should be refilled before a symbol is read: little is left
// unread and model text remains or an include file is open.
bool refill_due(const PRXTYPE& st, int32_t modptr, int32_t txtend) {
    return st.SRCBUFLEN - st.BUFFPTR <= st.TXTWIDTH + 9 && (modptr < txtend || st.INCLAST != 0);
}

// Refills SRCBUF when due. Returns the number of new characters it delivered
// (0 when no refill was due or the source is used up).
int32_t refill(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
               int32_t txtend, int32_t& status) {
    status = 0;
    if (!refill_due(st, modptr, txtend)) return 0;
    const int32_t tail = std::max(0, st.SRCBUFLEN - std::max(st.BUFFPTR, 0));
    FILBUF(work, st, model_text, modptr, txtend, status);
    return std::max(0, st.SRCBUFLEN - 6 - tail);
}

// After a symbol that only blanks and line markers follow up to the end of
// SRCBUF, while more text remains: the run is cut to one blank (and the last
// marker in it, with its blank) and SRCBUF refilled behind the symbol, which
// stays in it. So the character after a run of blanks longer than the buffer
// holds is there for the readers that look ahead of the symbol. token_start
// follows the symbol.
void refill_after_symbol(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
                         int32_t txtend, int32_t& token_start, int32_t& status) {
    if (modptr >= txtend && st.INCLAST == 0) return;
    const int32_t line = st.CURLINE;
    int32_t p = st.BUFFPTR;
    const char c = next_significant(st, p);
    st.CURLINE = line;
    if (c != kBlank || token_start < 1 || token_start > st.BUFFPTR + 1) return;
    char marker[6];
    bool marked = false;
    for (int32_t q = st.BUFFPTR + 1; q <= st.SRCBUFLEN - 5; ++q) {
        if (st.SRCBUF[q - 1] != TXTSENTINEL) continue;
        std::memcpy(marker, st.SRCBUF + q - 1, sizeof marker);
        marked = true;
        q += 5;
    }
    int32_t end = st.BUFFPTR;  // characters kept
    st.SRCBUF[end++] = kBlank;
    if (marked) {
        std::memcpy(st.SRCBUF + end, marker, sizeof marker);
        end += 6;
        st.SRCBUF[end++] = kBlank;
    }
    st.SRCBUFLEN = end;
    const int32_t symbol = st.BUFFPTR - (token_start - 1);
    st.BUFFPTR = token_start - 1;
    FILBUF(work, st, model_text, modptr, txtend, status);
    st.BUFFPTR = 6 + symbol;
    token_start = 7;
}

// A number (!1) at BUFFPTR.
bool read_number(PRXTYPE& st, SymbolValue& value) {
    int32_t s = 0;
    double v = 0.0;
    TXT2NM(st, st.SRCBUF, st.BUFFPTR, st.SRCBUFLEN, s, v);
    if (st.TRACELV >= 4) {
        FmtLine line;
        line.text(" BACK FROM TXT2NM - NOLUCK, VAL:").I(s, 4).G(v, 16, 8);
        trace(st, line.str());
    }
    if (s == 1) return false;
    if (s == 2) ++st.NBIGNUMS;  // overflowed: the value is PINF
    value.real_value = v;
    return true;
}

// A name (!2) at BUFFPTR.
bool read_name(WORKWORD* work, PRXTYPE& st, SymbolValue& value) {
    int32_t n = 0;
    ENKODE(work, st, st.SRCBUF, st.BUFFPTR, st.SRCBUFLEN, 0, value.name, n);
    if (st.TRACELV >= 4) {
        FmtLine line;
        line.text(" BACK FROM ENKODE - NBYTES, KNAME:").I(n, 4).X(1).text(
            std::string_view(value.name, static_cast<size_t>(std::max(n, 0))));
        trace(st, line.str());
    }
    value.name_length = n;
    return n > 0;
}

// An unsigned integer (!5) at BUFFPTR.
bool read_unsigned(PRXTYPE& st, SymbolValue& value) {
    int32_t s = 0, v = 0;
    TXT2INT(st, st.SRCBUF, st.BUFFPTR, st.SRCBUFLEN, s, v);
    if (st.TRACELV >= 4) {
        FmtLine line;
        line.text(" BACK FROM TXT2INT - NOLUCK, IVAL:").I(s, 4).I(v, 12);
        trace(st, line.str());
    }
    if (s == 1) return false;
    value.unsigned_value = v;
    return true;
}

// A text (!3 when bare texts are allowed, !4 when only quoted ones are). A
// quoted text runs to the next occurrence of its opening quote (consumed); a
// bare text ends before the first ')', ';' or ','. A text never spans lines.
bool read_text(PRXTYPE& st, bool bare_allowed, SymbolValue& value) {
    const int32_t line = st.CURLINE;
    int32_t p = st.BUFFPTR;
    const char first = next_significant(st, p);
    if (p > st.SRCBUFLEN) return false;
    const char quote = (first == '\'' || first == '"') ? first : '\0';
    if (quote == '\0' && (!bare_allowed || first == ')' || first == ';' || first == ','))
        return false;
    const int32_t begin = quote ? p + 1 : p;  // first character of the text
    int32_t end = 0;                          // position just after its last
    for (;;) {
        const char c = next_significant(st, p);
        if (p > st.SRCBUFLEN || st.CURLINE != line) return false;
        if (quote ? c == quote : (c == ')' || c == ';' || c == ',')) {
            end = p;
            break;
        }
    }
    int32_t length = end - begin;
    const void* nul = std::memchr(st.SRCBUF + begin - 1, '\0', static_cast<size_t>(length));
    if (nul) length = static_cast<int32_t>(static_cast<const char*>(nul) - (st.SRCBUF + begin - 1));
    if (length > st.TXTWIDTH || length > SYMBOL_TEXT_LEN) return false;
    std::memcpy(value.text, st.SRCBUF + begin - 1, static_cast<size_t>(length));
    value.text_length = length;
    st.BUFFPTR = quote ? end : end - 1;  // a bare text's terminator is not consumed
    return true;
}

// A keyword: every non-blank character must be the next significant input
// character (upper-cased); a blank requires a separator in the input there.
bool read_keyword(PRXTYPE& st, std::string_view keyword) {
    for (char k : keyword) {
        const int32_t before = st.BUFFPTR;
        const char c = next_significant(st, st.BUFFPTR);
        if (k != kBlank) {
            char up = c;
            UPPER_CHAR(up, c);
            if (st.TRACELV >= 6) {
                std::string line(" COMPARE: ");
                line.push_back(k);
                line.push_back(' ');
                line.push_back(up);
                trace(st, line);
            }
            if (c == kBlank || up != k) return false;
            continue;
        }
        if (c == kBlank) {
            // The text ends right here: that separates as well as a blank.
            st.BUFFPTR = before;
            continue;
        }
        if (st.BUFFPTR == before + 1) return false;  // no separator
        --st.BUFFPTR;  // the character is read again by the next symbol
    }
    return true;
}

}  // namespace

void GETSYM(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr, int32_t txtend,
            const KeywordTable& keywords, const int16_t* list, int32_t count, int32_t& ndxkod,
            SymbolValue& value, int32_t separated_token, int32_t& token_start,
            int32_t data_context, int32_t& status) {
    status = 0;
    ndxkod = 0;
    if (st.TRACELV >= 4) {
        FmtLine line;
        line.text(" ENTER GETSYM, MODPTR =").I(modptr, 8);
        trace(st, line.str());
        if (st.TRACELV >= 6) {
            std::string syms("KSYM: ");
            for (int32_t i = 0; i < count; ++i) {
                syms += std::string(token_text(keywords, list[i]));
                syms.push_back(' ');
            }
            trace(st, syms);
            FmtLine codes;
            codes.text(" NSINTX:");
            for (int32_t i = 0; i < std::min(count, 10); ++i) codes.I(list[i], 5);
            trace(st, codes.str());
        }
    }

    // Find the first significant character, refilling SRCBUF as needed.
    int32_t start = 0;
    bool may_refill = true;
    refill(work, st, model_text, modptr, txtend, status);
    if (status > 0) return;
    for (;;) {
        int32_t p = st.BUFFPTR;
        const char c = next_significant(st, p);
        if (c != kBlank) {
            start = p;
            // The refill test is made at the symbol's first character, past
            // the blanks and line markers before it: so a symbol of up to
            // TXTWIDTH characters lies whole in SRCBUF however long a run of
            // blanks (or of empty lines) comes before it.
            if (start - 1 == st.BUFFPTR || !may_refill) break;
            st.BUFFPTR = start - 1;
            if (!refill_due(st, modptr, txtend)) break;
            // A refill moves the text: the symbol is looked for again (once
            // more only, when the refill brought nothing new).
            if (refill(work, st, model_text, modptr, txtend, status) == 0) may_refill = false;
            if (status > 0) return;
            continue;
        }
        // The buffer is used up. Only a refill that brings new characters
        // can go on; without one the text has ended (this also ends the read
        // when the model text is used up to its last position exactly).
        st.BUFFPTR = st.SRCBUFLEN;
        const int32_t delivered =
            modptr > txtend ? 0 : refill(work, st, model_text, modptr, txtend, status);
        if (status > 0) return;
        if (delivered == 0) {
            token_start = st.SRCBUFLEN + 1;
            ndxkod = -1;
            if (st.TRACELV >= 4) trace(st, " EXIT GETSYM, NO VALID SYM");
            return;
        }
    }
    token_start = start;
    const int32_t line0 = st.CURLINE;
    // A keyword whose first character is not the symbol's first character
    // fails at its first comparison; without the comparison trace it is
    // passed over without reading (each data value would otherwise try the
    // state's keywords one by one).
    char first_upper = kBlank;
    UPPER_CHAR(first_upper, st.SRCBUF[start - 1]);
    const bool quick_keywords = st.TRACELV < 6;

    for (int32_t entry = 1; entry <= count; ++entry) {
        const int32_t code = list[entry - 1];
        const std::string_view text = token_text(keywords, code);
        if (text.empty()) continue;
        const bool special = text[0] == '!' && text.size() >= 2;
        if (!special && quick_keywords && text[0] != kBlank && text[0] != first_upper) continue;
        // Every attempt reads from the symbol's start (a failed one may have
        // read on, even past a line marker).
        st.BUFFPTR = start - 1;
        st.CURLINE = line0;
        bool matched;
        if (special) {
            switch (text[1]) {
                case '2': matched = read_name(work, st, value); break;
                case '3': matched = read_text(st, true, value); break;
                case '4': matched = read_text(st, false, value); break;
                case '5': matched = read_unsigned(st, value); break;
                default: matched = (data_context & 1) == 0 && read_number(st, value); break;
            }
        } else {
            matched = read_keyword(st, text);
        }
        if (!matched) continue;
        if (code == separated_token) {
            // Matches only when no more text follows directly.
            const int32_t after = st.BUFFPTR;
            const int32_t line = st.CURLINE;
            int32_t q = after;
            const char c = next_significant(st, q);
            st.CURLINE = line;
            if (c != kBlank && q == after + 1) continue;
            st.BUFFPTR = after;
        }
        ndxkod = entry;
        break;
    }
    if (ndxkod == 0) {
        st.BUFFPTR = start - 1;
        st.CURLINE = line0;
    } else {
        token_start = start;
        refill_after_symbol(work, st, model_text, modptr, txtend, token_start, status);
    }
    if (st.TRACELV >= 4) {
        if (ndxkod > 0) {
            FmtLine line;
            line.text(" EXIT GETSYM, SUCCESS: NDXKOD, MODPTR =").I(ndxkod, 6).I(modptr, 8);
            trace(st, line.str());
        } else {
            trace(st, " EXIT GETSYM, NO VALID SYM");
        }
    }
}

void READ_TEXT_SYMBOL(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
                      int32_t txtend, char* text, int32_t& length) {
    static const int16_t kTextOnly[1] = {TOK_TEXT};
    SymbolValue value;
    int32_t ndxkod = 0, token_start = 0, status = 0;
    GETSYM(work, st, model_text, modptr, txtend, KEYWORD_TABLE(), kTextOnly, 1, ndxkod, value, 0,
           token_start, 0, status);
    length = 0;
    if (status > 0 || ndxkod != 1) return;
    length = value.text_length;
    std::memcpy(text, value.text, static_cast<size_t>(length));
}

void SKIP_SYMBOL(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
                 int32_t txtend, int32_t line_flag, int32_t& status) {
    refill(work, st, model_text, modptr, txtend, status);
    if (status > 0) return;
    const int32_t before = st.BUFFPTR;
    int32_t at_end = 0;
    SKIP_TO_BLANK(work, st, kNoComment, st.SRCBUF, st.BUFFPTR, st.SRCBUFLEN, line_flag, at_end);
    if (at_end != 0) {
        st.BUFFPTR = before;
        status = 1;
    }
}
