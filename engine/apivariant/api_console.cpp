// Console layer of the engine built for the callable API.
#include "engine/apivariant/api_console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/kernel/command_args.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/console.h"
#include "engine/kernel/secret_echo.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/text_utils.h"

namespace {

// Room GETCALLINPUT and the TAKE-file reader get for one line: the text
// width, so that a longer line comes as several lines and loses nothing.
constexpr int32_t kInputCapacity = 800;

WORKWORD* work_of(PRXTYPE& st) { return reinterpret_cast<WORKWORD*>(st.WORKADDR); }

FILE* stream_of(UNIT unit) { return reinterpret_cast<FILE*>(unit); }

// Writes a NUL-terminated text as one line through the console writer.
void write_text_line(PRXTYPE& st, UNIT unit, const char* text) {
    CONSOLE_WRITE_LINE(st, unit, text, static_cast<int32_t>(std::strlen(text)), 1);
}

void write_blank_line(PRXTYPE& st, UNIT unit) { CONSOLE_WRITE_LINE(st, unit, " ", 1, 1); }

bool is_blank(char c) { return c == ' '; }

// Word step: from position (below 1 counts as 1) skip the rest of the current
// word and the blanks after it. Returns true with position on the next
// character when one remains on the line.
bool next_word_on_line(const char* buffer, int32_t& position, int32_t line_length) {
    int32_t p = std::max(position, 1);
    while (p <= line_length && !is_blank(buffer[p - 1])) ++p;
    while (p <= line_length && is_blank(buffer[p - 1])) ++p;
    if (p > line_length) return false;
    position = p;
    return true;
}

// One line of the caller's script (piece gets its INPUT_PIECE_* bits).
// Returns false when the script has ended.
bool read_caller_line(PRXTYPE& st, char* line, int32_t& count, int32_t& piece) {
    std::fflush(stdout);
    const ApiHostCallbacks& cb = api_host();
    count = kInputCapacity;
    piece = 0;
    if (cb.GETCALLINPUT == nullptr || st.APIINPUTEND == 1) {
        count = 0;
        return false;
    }
    const int got = cb.GETCALLINPUT(&st.APILINK, line, 1, &count);
    count = std::clamp(count, 0, kInputCapacity);
    if (got == CALLER_LINE_TOO_LONG) {
        // A line past the longest input line ends the script, with one message.
        REPORT_ENDLESS_LINE(work_of(st), st);
        count = 0;
    }
    if ((got & CALLER_INPUT_ENDED) != 0 && count == 0) {
        st.APIINPUTEND = 1;
        return false;
    }
    piece = got & (INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON);
    return true;
}

// What an ended script answers, so that a run always ends: the command
// loop's own prompt gets QUIT, model entry gets END (the lines entered so far
// stay), every other question gets an empty answer.
int32_t end_of_input_line(const PRXTYPE& st, const char* prompt, int32_t prompt_length,
                          int32_t command_mode, char* line) {
    if (command_mode == 0) {
        std::memcpy(line, "END", 3);
        return 3;
    }
    if (prompt_length == 1 && std::memcmp(prompt, st.CMDPROMPT, 2) == 0) {
        std::memcpy(line, "QUIT", 4);
        return 4;
    }
    return 0;
}

// Reads a line of the command file being taken; false at its end (the file is
// then closed and popped; refused set when a line of it was refused).
bool read_take_line(PRXTYPE& st, char* line, int32_t& count, int32_t& piece, bool& refused) {
    count = FILE_READ_PIECE(line, kInputCapacity, st.INSTREAM, piece);
    if (count >= 0) return true;
    count = 0;
    refused = END_COMMAND_FILE_READ(work_of(st), st);
    UNIT stream = st.INSTREAM;
    FILE_CLOSE(stream);
    st.TAKEDEPTH = std::clamp(st.TAKEDEPTH - 1, 0, TAKE_STACK_SIZE);
    st.TAKESTACK[st.TAKEDEPTH + 1 <= TAKE_STACK_SIZE ? st.TAKEDEPTH + 1 : TAKE_STACK_SIZE] = 0;
    st.INSTREAM = st.TAKEDEPTH > 0 ? st.TAKESTACK[st.TAKEDEPTH] : st.AUXUNIT;
    return false;
}

void remember_prompt(PRXTYPE& st, const char* prompt, int32_t prompt_length) {
    std::memset(st.APIPROMPT, 0, sizeof st.APIPROMPT);
    if (prompt_length == 1) std::memcpy(st.APIPROMPT, prompt, 2);
}

}  // namespace

void CONSOLE_WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length,
                        int32_t newline) {
    // The line: at most LINLEN columns of the text, up to its terminator.
    const int32_t limit = std::max(std::min(length, st.LINLEN), 0);
    int32_t end = 0;
    while (end < limit && text[end] != '\0') ++end;
    // Trailing blanks are dropped, except that a text ended by its terminator
    // and written without a line end keeps them (the line goes on after it).
    const bool keep_blanks = end < limit && newline == 0;
    int32_t n = end;
    while (!keep_blanks && n > 0 && is_blank(text[n - 1])) --n;
    const char* line = text;
    if (!keep_blanks && n == 0 && !(end == 0 && limit > 0 && text[0] == '\0')) {
        line = " ";  // an all-blank line is written as one blank
        n = 1;
    }
    // The API build never writes column LINLEN itself.
    if (st.LINLEN >= 1 && n > st.LINLEN - 1) n = std::max(st.LINLEN - 1, 0);

    if (st.RECFLAG > 0) {
        const int32_t room = st.IOBUFLEN - 1 - st.RECPOS;  // keeps one byte for the terminator
        const int32_t k = std::clamp(room - 2, 0, n);
        std::memcpy(st.IOBUF + st.RECPOS, line, static_cast<size_t>(k));
        st.RECPOS += k;
        // Lines of the recorded message end with a line feed alone.
        if (newline != 0 && k == n && st.RECPOS + 1 <= st.IOBUFLEN - 1) st.IOBUF[st.RECPOS++] = '\n';
    }

    FILE* out = unit == 0 ? stdout : stream_of(unit);
    if (out == nullptr) return;
    std::fwrite(line, 1, static_cast<size_t>(n), out);  // write errors are ignored
    if (newline != 0) std::fputc('\n', out);
}

void CONSOLE_READ_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode) {
    // 1. A further word on the current line is the answer.
    if (line_length >= 1 && next_word_on_line(buffer, position, line_length)) {
        if (buffer[position - 1] != st.CMTCHAR || command_mode != 1) return;
    }
    const int32_t width = std::max(buffer_length, 0);
    char line[kInputCapacity + 1];
    for (;;) {
        // 2. Long prompts are shown; the one-pair prompts are not.
        if (prompt_length >= 2) {
            const size_t n = ::strnlen(prompt, static_cast<size_t>(2 * prompt_length));
            std::fwrite(prompt, 1, n, stdout);
            std::fputc('\n', stdout);
        }
        remember_prompt(st, prompt, prompt_length);
        // 3. Read a line.
        int32_t count = 0;
        int32_t piece = 0;
        const bool from_caller = st.INSTREAM == st.AUXUNIT;
        if (from_caller) {
            if (!read_caller_line(st, line, count, piece)) {
                count = end_of_input_line(st, prompt, prompt_length, command_mode, line);
            }
        } else if (bool refused = false; !read_take_line(st, line, count, piece, refused)) {
            // On with the file below; a refused file's line is answered with
            // an empty line (model entry ends, nothing below is taken for it).
            if (st.TAKEDEPTH > 0 && !refused) continue;
            st.INLEN = 0;
            st.INPOS = 0;
            st.INPIECE = st.INPIECELEN = 0;
            position = 0;
            line_length = 0;
            st.ECHOSECRET = 0;
            return;
        }
        // 4. Into the buffer and its twin, tabs as blanks.
        count = std::min(count, width);
        std::memset(buffer, ' ', static_cast<size_t>(width));
        count = std::min(count, CMDBUF_LEN);
        std::memcpy(buffer, line, static_cast<size_t>(count));
        char* const end = buffer + count;
        for (char* tab = buffer; (tab = static_cast<char*>(std::memchr(tab, '\t', static_cast<size_t>(end - tab))));)
            *tab++ = ' ';
        std::memcpy(st.CMDLINE, buffer, static_cast<size_t>(count));
        std::memset(st.CMDLINE + count, ' ', static_cast<size_t>(CMDBUF_LEN - count));
        const int32_t previous = st.INPIECE;
        st.INPIECE = piece;
        st.INPIECELEN = count;
        // 5. A command line read as several lines is reported once; every
        // source here hands a longer line over whole, in pieces.
        REPORT_OVERLENGTH_LINE(work_of(st), st, st.CMDLINE, count, piece, previous, command_mode, false);
        position = 0;
        int32_t last = count;
        while (last > 0 && is_blank(buffer[last - 1])) --last;
        line_length = last;
        // A blank piece of a longer command line carries nothing; model entry
        // joins the pieces, blanks included.
        if (last == 0 && piece != 0 && command_mode != 0) continue;
        if (last == 0) {
            st.ECHOSECRET = 0;
            return;
        }
        // 6. Echo.
        if (st.BATCH >= 1 || st.ECHOIN >= 1) {
            // A secret on a command line is masked as one read at its prompt.
            char masked[CMDBUF_LEN + sizeof SECRET_ECHO_MASK + 1];
            const char* shown = st.CMDLINE;
            int32_t shown_length = last;
            const int32_t kept = SECRET_ECHO_KEPT(st, prompt, prompt_length, st.CMDLINE, last);
            if (kept >= 0) {
                shown_length = MASKED_ECHO(st.CMDLINE, kept, masked);
                shown = masked;
            }
            int32_t first = 0;
            while (first < last && is_blank(buffer[first])) ++first;
            char echo[OUTLINE_LEN + 2];
            int32_t n = 0;
            const char second = first + 1 < last ? buffer[first + 1] : ' ';
            const bool prompt_differs = buffer[first] != prompt[0] || second != prompt[1];
            if (st.ECHOSECRET != 0) {
                // A secret is never shown: the prompt and a fixed mask stand for it.
                if (prompt_length == 1) {
                    echo[n++] = prompt[0];
                    echo[n++] = prompt[1];
                }
                std::memcpy(echo + n, SECRET_ECHO_MASK, sizeof SECRET_ECHO_MASK - 1);
                n += static_cast<int32_t>(sizeof SECRET_ECHO_MASK - 1);
            } else if (prompt_length == 1 && prompt_differs) {
                echo[n++] = prompt[0];
                echo[n++] = prompt[1];
                const int32_t k = std::min(shown_length, 198);
                std::memcpy(echo + n, shown, static_cast<size_t>(k));
                n += k;
            } else {
                const int32_t k = std::min(shown_length, 800);
                std::memcpy(echo, shown, static_cast<size_t>(k));
                n += k;
            }
            CONSOLE_WRITE_LINE(st, st.SCRUNIT, echo, n, 1);
        }
        st.ECHOSECRET = 0;
        // 7. Command lines are upper-cased; CMDLINE keeps the line as read.
        if (command_mode >= 1) {
            for (int32_t i = 0; i < last; ++i) {
                char c = buffer[i];
                if (c >= 'a' && c <= 'z') buffer[i] = static_cast<char>(c - 'a' + 'A');
            }
        }
        // A comment goes on to the end of its input line: the pieces after
        // it are skipped.
        if (command_mode == 1 && (piece & INPUT_PIECE_GOES_ON) != 0 && COMMENT_GOES_ON(st, buffer, last)) {
            char rest[kInputCapacity + 1];
            int32_t rest_count = 0;
            bool refused = false;
            while ((piece & INPUT_PIECE_GOES_ON) != 0 &&
                   (from_caller ? read_caller_line(st, rest, rest_count, piece)
                                : read_take_line(st, rest, rest_count, piece, refused))) {
            }
            st.INPIECE = piece & ~INPUT_PIECE_GOES_ON;
        }
        // 8. Onto the first word; comment lines are skipped in command mode.
        int32_t p = 1;
        while (p <= last && is_blank(buffer[p - 1])) ++p;
        position = p;
        if (buffer[p - 1] == st.CMTCHAR && command_mode == 1) {
            line_length = 0;
            continue;
        }
        return;
    }
}

void SIGNAL_ERROR(PRXTYPE& st, int32_t on) {
    if (on == 0) {
        const int32_t pos = std::clamp(st.RECPOS, 0, st.IOBUFLEN - 1);
        char copy[sizeof st.IOBUF];
        std::memcpy(copy, st.IOBUF, static_cast<size_t>(pos));
        copy[pos] = '\0';
        const ApiHostCallbacks& cb = api_host();
        if (cb.SIGERROR != nullptr) {
            int32_t code = st.ERRCODE;
            cb.SIGERROR(&st.APILINK, &code, copy);
        }
    }
    st.RECPOS = 0;
    st.RECFLAG = on;
}

void API_WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code) {
    char line[40];
    if (code >= -9999 && code <= 99999) {
        std::snprintf(line, sizeof line, " [Error Code:%5d]", code);
    } else {
        std::snprintf(line, sizeof line, " [Error Code:*****]");
    }
    write_blank_line(st, unit);
    write_text_line(st, unit, line);
    write_blank_line(st, unit);
}

void WARN_LINE(PRXTYPE& st, const char* text, int32_t start, int32_t length, int32_t& cancel) {
    cancel = 0;
    write_blank_line(st, st.SCRUNIT);
    if (length <= 0 || text == nullptr) {
        CONSOLE_WRITE_LINE(st, st.SCRUNIT, "", 0, 1);
    } else {
        const int32_t n = std::min(st.LINLEN, length);
        CONSOLE_WRITE_LINE(st, st.SCRUNIT, text + std::max(start, 1) - 1, n, 1);
    }
    write_blank_line(st, st.SCRUNIT);
}

int32_t PAWS_API(PRXTYPE& st, const char* text, int32_t length, int32_t& count) {
    if (count % 2 != 0) ++count;
    st.INLEN = 0;
    CONSOLE_READ_LINE(st, text, count / 2, st.CMDBUF, st.TXTWIDTH, st.INPOS, st.INLEN, 1);
    // The answer is consumed: it is not run as a command.
    st.INLEN = 0;
    return 0;
}

int32_t ASK_SOLVER_SYNTAX(PRXTYPE& st) {
    const UNIT unit = st.SCRUNIT;
    write_blank_line(st, unit);
    write_text_line(st, unit, " The model appears to be using KORVA syntax.");
    write_text_line(st, unit, " Do you wish to process it using the KORVA compiler?");
    // Past the current word of the command line.
    int32_t p = std::max(st.INPOS, 0) + 1;
    while (p <= st.INLEN && !is_blank(st.CMDBUF[p - 1])) ++p;
    st.INPOS = p;
    CONSOLE_READ_LINE(st, st.CMDPROMPT, 1, st.CMDBUF, st.TXTWIDTH, st.INPOS, st.INLEN, 1);
    bool yes = false;
    for (int32_t i = std::max(st.INPOS, 1); i <= st.INLEN; ++i) {
        if (!is_blank(st.CMDBUF[i - 1])) {
            yes = st.CMDBUF[i - 1] == 'Y' || st.CMDBUF[i - 1] == 'y';
            break;
        }
    }
    write_blank_line(st, unit);
    return yes ? LTRUE : LFALSE;
}

void PROMPT_RUNTIME_INPUT(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t& status) {
    status = 0;
    double value = 0.0;
    GET_DBL_ELEMENT(block_addr(work, st, st.VARVALH), v, value);
    if (value > -ENGINE_INFINITY && value < ENGINE_INFINITY) return;  // it has a value
    for (;;) {
        char prompt[OUTLINE_LEN + 4];
        int32_t length = std::max(st.LINLEN - 2, 0);
        VARIABLE_NAME(work, st, v, prompt, length);
        length = std::clamp(length, 0, std::max(st.LINLEN - 2, 0));
        std::memcpy(prompt + length, " ?", 3);
        CONSOLE_READ_LINE(st, prompt, (length + 3) / 2, st.CMDBUF, st.TXTWIDTH, st.INPOS,
                          st.INLEN, 1);
        if (st.INLEN < 1) {
            status = 1;  // cancelled: the value stays as it was
            return;
        }
        int32_t read = 0;
        double number = 0.0;
        READ_SIGNED_REAL_ARGUMENT(st, read, number);
        if (read != 0) {
            write_blank_line(st, st.SCRUNIT);
            write_text_line(st, st.SCRUNIT, "Invalid number, please retry!");
            write_blank_line(st, st.SCRUNIT);
            st.INLEN = 0;
            continue;
        }
        PUT_DBL_ELEMENT(block_addr(work, st, st.VARVALH), v, number);
        return;
    }
}

namespace {

// A phase text is a status line, not report content: it goes to the terminal
// alone, so that a diverted report (a DEBUG report taken back as model text,
// a solution report read by another program) holds only what it reports. An
// empty text only clears the status bar and writes nothing.
void write_phase_text(PRXTYPE& st, const char* text, bool leading_blank) {
    char line[OUTLINE_LEN + 2];
    int32_t n = 0;
    if (leading_blank) line[n++] = ' ';
    const int32_t k = static_cast<int32_t>(::strnlen(text, 800));
    if (k == 0) return;
    const int32_t take = k >= 800 ? 799 : k;
    std::memcpy(line + n, text, static_cast<size_t>(take));
    n += take;
    CONSOLE_WRITE_LINE(st, st.SCRUNIT, line, n, 1);
}

}  // namespace

void KSBPOST_API(PRXTYPE& st, int32_t steps, const char* text, int32_t length) {
    write_phase_text(st, text, false);
}

void SETPANE0LOCK2_API(PRXTYPE& st, const char* text, int32_t length) {
    write_phase_text(st, text, true);
}

int32_t CHARTCREATE_API(PRXTYPE& st, int32_t chart) {
    ERRMSH(work_of(st), st, ERR_CHART_FUNCTIONS_NOT_SUPPORTED);
    return 0;
}
