// Readers of command arguments over CMDBUF / CMDLINE, INPOS and INLEN, and
// the desktop program's build-variant answers.
#include "engine/kernel/command_args.h"

#include <algorithm>
#include <cmath>

#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/scanner.h"

namespace {

// Character i (1-based) of the command line; blank outside 1..INLEN.
char cmd_char(const PRXTYPE& st, int32_t i) {
    // The blank given past the end also stops the word loops below, so they may look one character
    // beyond the line.
    if (i < 1 || i > st.INLEN || i > CMDBUF_LEN) return ' ';
    return st.CMDBUF[i - 1];
}

int32_t line_length(const PRXTYPE& st) { return std::clamp(st.INLEN, 0, CMDBUF_LEN); }

}  // namespace

int32_t SKIP_WORD(PRXTYPE& st, int32_t update) {
    int32_t q = st.INPOS + 1;
    if (cmd_char(st, q) != ' ') {
        while (q <= st.INLEN && cmd_char(st, q + 1) != ' ') ++q;
        // In "TAKE FILE" with INPOS 1 the loop ends on the E at 4, and this step gives 5, the
        // blank.
        ++q;
    }
    // Holds the result to INLEN + 1, even if INPOS was already further on; an empty line gives 1.
    q = std::min(q, std::max(st.INLEN, 0) + 1);
    if (is_true(update)) st.INPOS = q;
    return q;
}

void REST_OF_LINE(PRXTYPE& st, char* buffer, int32_t& count) {
    count = 0;
    SKIP_WORD(st, LTRUE);
    int32_t depth = 0;
    const int32_t len = line_length(st);
    // Starts just after the blank where SKIP_WORD stopped. For "SET A  (B, C) D" the buffer
    // receives "A (B,C) D".
    for (int32_t i = std::max(st.INPOS + 1, 1); i <= len; ++i) {
        char c = st.CMDBUF[i - 1];
        if (c == '(') {
            buffer[count++] = c;
            ++depth;
        } else if (c == ')') {
            buffer[count++] = c;
            // A stray closing parenthesis must not take depth below 0, or the blanks after it
            // would fail the depth test and be lost.
            depth = std::max(depth - 1, 0);
        } else if (c == st.CMTCHAR) {
            break;
        } else if (c == ' ') {
            bool previous_blank = (i > st.INPOS + 1) && st.CMDBUF[i - 2] == ' ';
            if (depth == 0 && !previous_blank) buffer[count++] = c;
        } else {
            buffer[count++] = c;
        }
    }
}

void QUOTED_ARGUMENT(PRXTYPE& st, char* buffer, int32_t& count) {
    count = 0;
    const int32_t saved = st.INPOS;
    SKIP_WORD(st, LTRUE);
    const int32_t p = st.INPOS;
    const char quote = cmd_char(st, p + 1);
    // The opening quote must follow the blank directly. Only the same mark closes the text, so the
    // other kind may stand inside it.
    if (p < st.INLEN && (quote == '\'' || quote == '"')) {
        for (int32_t i = p + 2; i <= line_length(st); ++i) {
            char c = st.CMDBUF[i - 1];
            if (c == quote) {
                st.INPOS = i;
                return;
            }
            buffer[count++] = c;
        }
    }
    // An unclosed quote may already have filled part of buffer; count 0 tells the caller to ignore
    // it.
    st.INPOS = saved;
    count = 0;
}

void READ_REAL_ARGUMENT(PRXTYPE& st, int32_t& status, double& value) {
    // TXT2NM takes the position before the first character to read, so that the one at INPOS is
    // included.
    int32_t position = st.INPOS - 1;
    value = 0.0;
    if (position < 0) position = 0;
    TXT2NM(st, st.CMDBUF, position, line_length(st), status, value);
    if (status == 0) {
        st.INPOS = position;
    } else if (status == 1) {
        value = 0.0;
    }
}

bool NUMBER_ENDS_WORD(const PRXTYPE& st) { return cmd_char(st, st.INPOS + 1) == ' '; }

void READ_SIGN_ARGUMENT(PRXTYPE& st, double& sign) {
    sign = 0.0;
    int32_t p = std::max(st.INPOS, 1);
    while (p <= st.INLEN && cmd_char(st, p) == ' ') ++p;
    if (p > st.INLEN) return;
    char c = cmd_char(st, p);
    if (c == '+' || c == '-') {
        sign = (c == '+') ? 1.0 : -1.0;
        st.INPOS = p + 1;
    }
}

void READ_SIGNED_REAL_ARGUMENT(PRXTYPE& st, int32_t& status, double& value) {
    double sign = 0.0;
    READ_SIGN_ARGUMENT(st, sign);
    READ_REAL_ARGUMENT(st, status, value);
    // The sign is applied whatever the status, so an overflow after a minus gives -PINF. INPOS
    // stays past the sign even when no number follows.
    if (sign < 0.0) value = -value;
}

void NEXT_NONBLANK_CHAR(PRXTYPE& st, char& c) {
    c = ' ';
    if (st.INPOS > st.INLEN) {
        st.INPOS = st.INLEN + 1;
        return;
    }
    do {
        ++st.INPOS;
        if (st.INPOS > st.INLEN) return;
        c = cmd_char(st, st.INPOS);
    } while (c == ' ');
}

void NEXT_COMMAND_CHAR(PRXTYPE& st, char comment, char& c) {
    GETKX2(st, comment, st.CMDBUF, st.INPOS, line_length(st), 0, c);
}

void READ_ROW_NUMBER(PRXTYPE& st, int32_t& row) {
    const int32_t saved = st.INPOS;
    int32_t status = 1;
    double value = 0.0;
    READ_REAL_ARGUMENT(st, status, value);
    row = 0;
    // The size and whole-number tests come before the cast, so 2.5 or a huge value is refused, not
    // cut to a row.
    if (status == 0 && std::fabs(value) <= INTBIG && value == std::trunc(value) && value >= 1.0 &&
        value <= st.MODLINES) {
        row = static_cast<int32_t>(value);
        // Unlike READ_REAL_ARGUMENT, this leaves INPOS one past the number's last character;
        // ASK_ROW counts on that.
        st.INPOS += 1;
    } else {
        st.INPOS = saved;
    }
}

bool REPLY_IS_TYPED(const PRXTYPE& st) { return st.INSTREAM == st.AUXUNIT && st.TYPEDINPUT != 0; }

bool ASK_AGAIN(PRXTYPE& st) {
    st.INLEN = 0;
    return REPLY_IS_TYPED(st);
}

bool LINE_USED_UP(PRXTYPE& st) {
    // Scans with a copy, so INPOS stays put for the next reader.
    int32_t p = st.INPOS;
    char c = ' ';
    GETKX2(st, st.CMTCHAR, st.CMDBUF, p, line_length(st), 0, c);
    return c == ' ';
}

void ASK_ROW(WORKWORD* work, PRXTYPE& st, int32_t& first, int32_t& last) {
    for (;;) {
        first = last = 0;
        READ_COMMAND_LINE(st, "Row?", 2, st.CMDBUF, st.TXTWIDTH, st.INPOS, st.INLEN, 1);
        if (st.INLEN <= 0) return;
        if (cmd_char(st, st.INPOS) == 'A' && cmd_char(st, st.INPOS + 1) == 'L' &&
            cmd_char(st, st.INPOS + 2) == 'L') {
            first = 1;
            last = st.MODLINES;
            st.INPOS += 3;
            return;
        }
        int32_t row = 0;
        READ_ROW_NUMBER(st, row);
        if (row == 0) {
            ERRMSH(work, st, ERR_VALID_LINES);
            if (ASK_AGAIN(st)) continue;
            first = last = -1;
            return;
        }
        first = last = row;
        // Step over the separator right after the number, then blanks.
        const int32_t after_first = st.INPOS;
        // The character at INPOS is skipped unread, whatever it is. With "3, 7" INPOS is 2 (the
        // comma), p goes from 3 to 4, and the range becomes 3 to 7.
        int32_t p = st.INPOS + 1;
        while (p <= st.INLEN && cmd_char(st, p) == ' ') ++p;
        if (p > st.INLEN) return;
        st.INPOS = p;
        READ_ROW_NUMBER(st, row);
        if (row == 0) {
            // What follows is no row number: the answer is the single row, and the remaining text
            // is left for the next reader.
            st.INPOS = after_first;
            return;
        }
        // A descending range such as "7,3" is refused, not swapped.
        if (row < first) {
            ERRMSH(work, st, ERR_VALID_LINES);
            if (ASK_AGAIN(st)) continue;
            first = last = -1;
            return;
        }
        last = row;
        return;
    }
}

// @POINTER output in the desktop program: no caller memory, so it fails.
int32_t PUTPTRSET_ABSENT(void*, void*, void*, void*) { return 0; }

// @POINTER input in the desktop program: no names.
int32_t GETPTRNAMES_ABSENT(void*, void*, void*, void*, void*, int32_t& names_returned,
                           int32_t& names_available) {
    // Both counts are set so that the caller finds an empty list, not leftover values.
    names_returned = 0;
    names_available = 0;
    return 1;
}

int32_t NULL_SOLVER_CALLBACK(void*, void*, void*, void*, void*) { return 0; }
