// Console line input and output of the engine bound to the front end: every
// output line goes through WRITE_LINE (cut, paged, routed by unit), every
// command or answer line through READ_COMMAND_LINE (front end or the command
// file being taken).
#include "engine/kernel/console.h"
#include "engine/kernel/secret_echo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/kernel/command_input.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr UNIT MEMORY_SCRIPT_STREAM = -32000;  // command lines held by the front end
constexpr int32_t DIALOG_ANSWER_ROOM = 800;
constexpr int32_t WINDOW_LINE_ROOM = 808;
constexpr int32_t ECHO_WITH_PROMPT_MAX = 198;

bool is_blank(char c) { return c == ' '; }

// Raised by WRITE_LINE when a file unit refuses a line. While the failure is
// being reported, or once the current ERRMSH copy has failed, further failing
// lines are dropped silently so that the report cannot feed itself.
void report_write_failure(PRXTYPE& st) {
    if (st.WRITEFAILING & WRITEFAIL_REPORTING) return;
    if ((st.WRITEFAILING & WRITEFAIL_IN_COPY) && (st.WRITEFAILING & WRITEFAIL_COPY_REPORTED)) return;
    if (st.WRITEFAILING & WRITEFAIL_IN_COPY) st.WRITEFAILING |= WRITEFAIL_COPY_REPORTED;
    st.WRITEFAILING |= WRITEFAIL_REPORTING;
    ERRMSH(nullptr, st, ERR_FILE_WRITE_FAILED);
    st.WRITEFAILING &= ~WRITEFAIL_REPORTING;
}

// Moves position onto the first non-blank character of a fresh line.
void first_word(const char* b, int32_t& position, int32_t length) {
    int32_t p = 1;
    while (p <= length && is_blank(b[p - 1])) ++p;
    position = p;
}

// Removes a copy of the one-pair prompt that a line taken from the command
// window carries in front of the command.
void strip_window_prompt(char* b, int32_t& count, char prompt_first) {
    int32_t i = 0;
    while (i < count && is_blank(b[i])) ++i;
    if (i >= count || b[i] != prompt_first) return;
    int32_t removed = i + 1;
    if (removed < count && is_blank(b[removed])) ++removed;
    std::memmove(b, b + removed, static_cast<size_t>(count - removed));
    std::memset(b + count - removed, ' ', static_cast<size_t>(removed));
    count -= removed;
}

// Echo of a line read in batch or echo mode (to the screen unit).
void echo_line(PRXTYPE& st, const char* prompt, int32_t prompt_length, const char* b,
               int32_t length) {
    int32_t c = 0;
    while (c < length && is_blank(b[c])) ++c;
    bool add_prompt = false;
    if (prompt_length == 1) {
        char first = c < length ? b[c] : ' ';
        char second = c + 1 < length ? b[c + 1] : ' ';
        add_prompt = !(first == prompt[0] && second == prompt[1]);
    }
    char* out = st.OUTLINE;
    std::memset(out, ' ', OUTLINE_LEN);
    int32_t n = 0;
    if (st.ECHOSECRET) {
        // A secret is never shown: the prompt and a fixed mask stand for it.
        if (prompt_length == 1) {
            out[n++] = prompt[0];
            out[n++] = prompt[1];
        }
        std::memcpy(out + n, SECRET_ECHO_MASK, sizeof SECRET_ECHO_MASK - 1);
        n += static_cast<int32_t>(sizeof SECRET_ECHO_MASK - 1);
    } else if (add_prompt) {
        out[n++] = prompt[0];
        out[n++] = prompt[1];
        int32_t k = std::min(length, ECHO_WITH_PROMPT_MAX);
        std::memcpy(out + n, b, static_cast<size_t>(k));
        n += k;
    } else {
        int32_t k = std::min(length, OUTLINE_LEN - 2);
        std::memcpy(out, b, static_cast<size_t>(k));
        n = k;
    }
    WRITE_LINE(st, st.SCRUNIT, out, n);
}

}  // namespace

int32_t SECRET_ECHO_KEPT(const PRXTYPE& st, const char* prompt, int32_t prompt_length, const char* line,
                         int32_t length) {
    if (prompt_length != 1 || prompt[0] != st.CMDPROMPT[0] || prompt[1] != st.CMDPROMPT[1]) return -1;
    int32_t p = 0;
    while (p < length && is_blank(line[p])) ++p;
    const int32_t start = p;
    while (p < length && !is_blank(line[p])) ++p;
    const int32_t word = p - start;
    int32_t rest = p;
    while (rest < length && is_blank(line[rest])) ++rest;
    if (word < 2 || rest >= length) return -1;
    for (const char* command : {"DBPWD", "HIDE"}) {
        const int32_t n = static_cast<int32_t>(std::strlen(command));
        bool same = true;
        for (int32_t i = 0; i < std::min(word, n) && same; ++i) {
            const char c = line[start + i];
            same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == command[i];
        }
        // The word is the command, an abbreviation of it, or the command
        // run together with the secret.
        if (same) return word <= n ? p : start + n;
    }
    return -1;
}

int32_t MASKED_ECHO(const char* line, int32_t kept, char* out) {
    std::memcpy(out, line, static_cast<size_t>(kept));
    out[kept] = ' ';
    std::memcpy(out + kept + 1, SECRET_ECHO_MASK, sizeof SECRET_ECHO_MASK - 1);
    return kept + 1 + static_cast<int32_t>(sizeof SECRET_ECHO_MASK - 1);
}

void REPORT_OVERLENGTH_LINE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t piece,
                            int32_t previous, int32_t command_mode, bool source_cuts) {
    int32_t last = length;
    while (last > 0 && is_blank(text[last - 1])) --last;
    int32_t kind = 0;
    if (command_mode != 0 && (piece & INPUT_PIECE_CONTINUES) != 0 && (previous & INPUT_PIECE_CONTINUES) == 0) {
        kind = OVERLENGTH_IN_PIECES;
        // Shown from its first word: the text read as a line of its own.
        while (length > 0 && is_blank(text[0])) {
            ++text;
            --length;
        }
    } else if (piece == 0 && source_cuts && last >= st.TXTWIDTH - 1) {
        kind = OVERLENGTH_MAY_BE_CUT;
    } else {
        return;
    }
    std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
    std::memcpy(st.ERRTXT2, text, static_cast<size_t>(std::clamp(length, 0, 40)));
    st.ERRTXT2[40] = TXTSENTINEL;
    st.ERRIA1 = kind;
    ERRMSH(work, st, ERR_OVERLENGTH_LINE);
}

void REPORT_ENDLESS_LINE(WORKWORD* work, PRXTYPE& st) {
    st.INPUTCUTS += 1;
    SET_ERRTXT2(st, "");
    st.ERRIA1 = OVERLENGTH_ENDLESS;
    ERRMSH(work, st, ERR_OVERLENGTH_LINE);
}

int32_t LINE_NUMBER_ARGUMENT(int64_t line) { return static_cast<int32_t>(std::clamp<int64_t>(line, 0, INTBIG)); }

void REPORT_NUL_LINE(WORKWORD* work, PRXTYPE& st, std::string_view input, int64_t line) {
    st.INPUTCUTS += 1;
    SET_ERRTXT(st, input);
    st.ERRIA2 = LINE_NUMBER_ARGUMENT(std::max<int64_t>(line, 1));
    ERRMSH(work, st, ERR_ERROR_READING_FILE);
}

bool COMMENT_GOES_ON(const PRXTYPE& st, const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] == st.CMTCHAR && (i == 0 || is_blank(text[i - 1]))) return true;
    }
    return false;
}

void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline) {
    if (console_hooks.write_line) {
        console_hooks.write_line(st, unit, text, length, newline);
        return;
    }
    if (st.NOOUTPUT > 0) return;
    // The visible part: up to LINLEN characters (or the terminator), without
    // trailing blanks. A text ended by its terminator and written without a
    // line end keeps them: the line goes on after it.
    int32_t n = std::min(length, st.LINLEN);
    if (n < 0) n = 0;
    const char* end = static_cast<const char*>(std::memchr(text, TXTSENTINEL, static_cast<size_t>(n)));
    if (end) n = static_cast<int32_t>(end - text);
    const bool keep_blanks = end != nullptr && newline == 0;
    while (!keep_blanks && n > 0 && is_blank(text[n - 1])) --n;
    char line[OUTLINE_LEN + 1024];
    char* buf = line;
    std::unique_ptr<char[]> big;
    if (n >= static_cast<int32_t>(sizeof line)) {
        big.reset(new char[static_cast<size_t>(n) + 1]);
        buf = big.get();
    }
    std::memcpy(buf, text, static_cast<size_t>(n));
    buf[n] = TXTSENTINEL;

    if (unit == st.SCRUNIT && st.SCRUNIT != STDOUT_SCREEN_UNIT) {
        if (newline && st.LENPAG != 0 && st.LINECOUNT >= st.LENPAG && st.SCRUNIT == st.OUTUNIT &&
            st.BATCH < 1) {
            host().PRINTB();
            host().MORE();
            st.LINECOUNT = 0;
        }
        st.LINECOUNT += 1;
        host().TEXTOUTF(buf, newline ? 1 : 0, 0);
        return;
    }
    if (unit == st.AUXUNIT) {
        host().TEXTOUTF(buf, 0, 1);
        return;
    }
    if (unit == STDOUT_SCREEN_UNIT && unit == st.SCRUNIT) {
        std::fputs(buf, stdout);
        if (newline) std::fputc('\n', stdout);
        return;
    }
    int32_t r = newline ? FILE_WRITE_LINE(buf, unit) : FILE_WRITE_TEXT(buf, unit);
    if (r < 0) report_write_failure(st);
}

void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length) {
    WRITE_LINE(st, unit, text, length, 1);
}

int32_t REPORT_PAGE_WIDTH(const PRXTYPE& st) { return is_true(IS_API_BUILD()) ? st.LINLEN - 1 : st.LINLEN; }

void WRITE_WHOLE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline) {
    struct Width {
        PRXTYPE& st;
        int32_t saved;
        ~Width() { st.LINLEN = saved; }
    } width{st, st.LINLEN};
    // One column more than the text: the API console never writes the last.
    if (length >= st.LINLEN) st.LINLEN = length < INTBIG ? length + 1 : INTBIG;
    WRITE_LINE(st, unit, text, length, newline);
}

void WRITE_WHOLE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length) {
    WRITE_WHOLE_LINE(st, unit, text, length, 1);
}

void WRITE_BLANK_LINES(PRXTYPE& st, UNIT unit, int32_t count) {
    if (count < 1) return;
    std::memset(st.OUTLINE, ' ', OUTLINE_LEN);
    for (int32_t i = 0; i < count; ++i) WRITE_LINE(st, unit, st.OUTLINE, OUTLINE_LEN);
}

void WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code) {
    if (console_hooks.write_error_code) {
        console_hooks.write_error_code(st, unit, code);
        return;
    }
    if (unit == st.SCRUNIT && st.ERRDLG != 0) return;
    WRITE_BLANK_LINES(st, unit, 1);
    char num[16];
    if (code > 99999 || code < -9999)
        std::snprintf(num, sizeof num, "*****");
    else
        std::snprintf(num, sizeof num, "%5d", code);
    std::memset(st.OUTLINE, ' ', OUTLINE_LEN);
    int32_t n = std::snprintf(st.OUTLINE, OUTLINE_LEN, " [Error Code:%s]", num);
    WRITE_LINE(st, unit, st.OUTLINE, n);
    WRITE_BLANK_LINES(st, unit, 1);
}

void READ_COMMAND_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode) {
    if (console_hooks.read_line) {
        console_hooks.read_line(st, prompt, prompt_length, buffer, buffer_length, position,
                                line_length, command_mode);
        return;
    }
    char* b = buffer;
    const int32_t w = std::clamp(buffer_length, 0, CMDBUF_LEN);

    // Word step: the next word of the current line, if there is one (a
    // position below 1 counts as 1, so the word there is stepped over too).
    if (line_length > 0) {
        int32_t p = std::max(position, 1);
        while (p <= line_length && !is_blank(b[p - 1])) ++p;
        while (p <= line_length && is_blank(b[p - 1])) ++p;
        if (p <= line_length) {
            position = p;
            if (!(b[p - 1] == st.CMTCHAR && command_mode == 1)) return;
        }
    }

    for (;;) {
        // R1: the prompt (front end only).
        int32_t count = 0;
        int32_t piece = 0;  // INPUT_PIECE_* of a command file's line
        bool from_dialog = false;
        const int32_t pchars = std::max(0, prompt_length) * 2;
        if (st.INSTREAM == st.AUXUNIT && st.INSTREAM == 0) {
            host().PRINTB();
            char ptext[CMDBUF_LEN + 2] = {};
            std::memcpy(ptext, prompt, static_cast<size_t>(std::min(pchars, CMDBUF_LEN)));
            if (is_true(st.PROMPTDIALOG) && !is_true(st.STABLEFLAG)) {
                std::memset(b, ' ', static_cast<size_t>(w));
                count = std::min(DIALOG_ANSWER_ROOM, w);
                host().GETRSPC(ptext, b, &count);
                count = std::clamp(count, 0, w);
                from_dialog = true;
            } else if (prompt_length > 1) {
                host().TEXTOUTF(ptext, 1, 1);
            } else {
                char last[WINDOW_LINE_ROOM + 1] = {};
                host().READCL(last, WINDOW_LINE_ROOM);
                last[WINDOW_LINE_ROOM] = '\0';
                char c = ' ';
                FIRST_NONBLANK_CHAR(last, c);
                if (c == ' ') host().TEXTOUTF(ptext, 0, 1);
            }
        }
        if (!from_dialog) {
            // R2
            position = 0;
            std::memset(b, ' ', static_cast<size_t>(w));
            if (st.INSTREAM == st.AUXUNIT || st.INSTREAM == MEMORY_SCRIPT_STREAM) {
                // R3: the front end's next line.
                int quit = 0;
                int got = 0;
                piece = host().EVENTLOOP(b, w, &got, &quit) & (INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON);
                if (quit) {
                    st.INPIECE = st.INPIECELEN = 0;
                    std::memcpy(b, "QUIT", 4);
                    line_length = 4;
                    position = 1;
                    std::memcpy(st.CMDLINE, "QUIT", 4);
                    clear_echo_secret(st);
                    return;
                }
                count = std::clamp(got, 0, w);
                // Only a line's first piece can carry the window's prompt.
                if (prompt_length == 1 && count >= 1 && (piece & INPUT_PIECE_CONTINUES) == 0)
                    strip_window_prompt(b, count, prompt[0]);
            } else {
                // R4: the command file being taken.
                count = FILE_READ_PIECE(b, w, st.INSTREAM, piece);
                if (count < 0) {
                    const bool refused = END_COMMAND_FILE_READ(nullptr, st);
                    FILE_CLOSE(st.INSTREAM);
                    st.TAKEDEPTH -= 1;
                    // A refused file's line is answered with an empty line:
                    // the next line of the file below is not taken for it.
                    if (st.TAKEDEPTH > 0) {
                        st.INSTREAM = st.TAKESTACK[std::min(st.TAKEDEPTH, TAKE_STACK_SIZE)];
                        if (!refused) continue;
                    } else {
                        st.TAKEDEPTH = 0;
                        st.INSTREAM = st.AUXUNIT;
                    }
                    std::memset(b, ' ', static_cast<size_t>(w));
                    st.INLEN = 0;
                    st.INPOS = 0;
                    st.INPIECE = st.INPIECELEN = 0;
                    line_length = 0;
                    position = 0;
                    clear_echo_secret(st);
                    return;
                }
            }
        }

        // R6: tabs become blanks; the line as read goes to CMDLINE too.
        for (int32_t i = 0; i < count; ++i) {
            if (b[i] == TABCHAR || b[i] == '\t') b[i] = ' ';
            st.CMDLINE[i] = b[i];
        }
        if (count < CMDBUF_LEN) std::memset(st.CMDLINE + count, ' ', static_cast<size_t>(CMDBUF_LEN - count));

        const int32_t previous = st.INPIECE;
        st.INPIECE = piece;
        st.INPIECELEN = count;

        // R8: an overlong line, reported once. A line from the front end may
        // have been cut to its room there.
        const bool from_front_end = from_dialog || st.INSTREAM == st.AUXUNIT || st.INSTREAM == MEMORY_SCRIPT_STREAM;
        REPORT_OVERLENGTH_LINE(nullptr, st, b, count, piece, previous, command_mode, from_front_end);

        // R7: a blank piece of a longer command line carries nothing; model
        // entry joins the pieces, blanks included.
        position = 0;
        int32_t l = count;
        while (l > 0 && is_blank(b[l - 1])) --l;
        line_length = l;
        if (l == 0 && piece != 0 && command_mode != 0) continue;
        if (l == 0) {
            clear_echo_secret(st);
            return;
        }

        // R9: echo in batch or echo mode (a secret only as a mask).
        if (st.BATCH > 0 || st.ECHOIN > 0) {
            const int32_t kept = SECRET_ECHO_KEPT(st, prompt, prompt_length, b, l);
            char masked[CMDBUF_LEN + sizeof SECRET_ECHO_MASK + 1];
            if (kept >= 0) echo_line(st, prompt, prompt_length, masked, MASKED_ECHO(b, kept, masked));
            else echo_line(st, prompt, prompt_length, b, l);
        }
        clear_echo_secret(st);

        // R10
        if (command_mode > 0) UPPER_CASE_TEXT(b, l, st.CMDLINE);

        // A comment goes on to the end of its input line: the pieces after
        // it are skipped.
        if (command_mode == 1 && (piece & INPUT_PIECE_GOES_ON) != 0 && COMMENT_GOES_ON(st, b, l)) {
            char rest[CMDBUF_LEN];
            int32_t more = piece;
            while ((more & INPUT_PIECE_GOES_ON) != 0) {
                if (from_front_end) {
                    int got = 0, quit = 0;
                    more = host().EVENTLOOP(rest, w, &got, &quit) & (INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON);
                    if (quit != 0) break;
                } else if (FILE_READ_PIECE(rest, w, st.INSTREAM, more) < 0) {
                    break;
                }
            }
            st.INPIECE = more & ~INPUT_PIECE_GOES_ON;
        }

        // R11: onto the first word; a comment line is skipped in command mode.
        first_word(b, position, l);
        if (command_mode == 1 && b[position - 1] == st.CMTCHAR) continue;
        return;
    }
}

void READ_REST_OF_LINE(PRXTYPE& st, std::string& line) {
    while ((st.INPIECE & INPUT_PIECE_GOES_ON) != 0 && static_cast<int64_t>(line.size()) <= MAX_INPUT_LINE) {
        int32_t position = 0;
        int32_t length = 0;
        READ_COMMAND_LINE(st, st.ARGPROMPT, 1, st.CMDBUF, st.TXTWIDTH, position, length, 0);
        line.append(st.CMDLINE, static_cast<size_t>(std::clamp(st.INPIECELEN, 0, CMDBUF_LEN)));
    }
    while (!line.empty() && is_blank(line.back())) line.pop_back();
}

void READ_WHOLE_LINE(PRXTYPE& st, std::string& line) {
    int32_t position = 0;
    int32_t length = 0;
    READ_COMMAND_LINE(st, st.ARGPROMPT, 1, st.CMDBUF, st.TXTWIDTH, position, length, 0);
    line.assign(st.CMDLINE, static_cast<size_t>(std::clamp(st.INPIECELEN, 0, CMDBUF_LEN)));
    READ_REST_OF_LINE(st, line);
}

void PROMPT_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length) {
    READ_COMMAND_LINE(st, prompt, prompt_length, st.CMDBUF, st.TXTWIDTH, st.INPOS, st.INLEN, 1);
}

void NEXT_ARGUMENT(PRXTYPE& st) {
    st.INPOS += 1;
    while (st.INPOS <= st.INLEN) {
        char c = st.CMDBUF[st.INPOS - 1];
        if (!is_blank(c)) {
            if (c != st.CMTCHAR) return;
            break;
        }
        st.INPOS += 1;
    }
    st.INLEN = 0;
    READ_COMMAND_LINE(st, st.CURPROMPT, 1, st.CMDBUF, st.TXTWIDTH, st.INPOS, st.INLEN, 1);
}

void UPPER_CASE_TEXT(char* text, int32_t length, char* copy) {
    for (int32_t i = 0; i < length; ++i) {
        copy[i] = text[i];
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
}

void FIRST_NONBLANK_CHAR(const char* text, char& result) {
    result = ' ';
    for (const char* p = text; *p != TXTSENTINEL && *p != '\r' && *p != '\n'; ++p) {
        if (*p != ' ') {
            result = *p;
            return;
        }
    }
}
