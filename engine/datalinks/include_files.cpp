// The FILE() character source and the table of open include files.
#include "engine/datalinks/include_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr char kBlank = ' ';
constexpr int32_t kNameRoom = 512;      // the name buffer, terminator included
constexpr int32_t kNameScanLimit = 513;  // characters read while looking for the name's end

// Start of model text line i (1..MODLINES + 1; the last is one past the text).
int32_t line_start(WORKWORD* work, const PRXTYPE& st, int32_t i) {
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.MODLINEH), i, v);
    return v;
}

// Moves CURMODLINE past every line whose start the position has reached.
// Returns true when the line changed.
bool advance_model_line(WORKWORD* work, PRXTYPE& st, int32_t position) {
    const int32_t before = st.CURMODLINE;
    while (st.CURMODLINE <= st.MODLINES && line_start(work, st, st.CURMODLINE + 1) <= position)
        ++st.CURMODLINE;
    return st.CURMODLINE != before;
}

void queue(PRXTYPE& st, const char* chars, int32_t n, bool from_file) {
    std::memcpy(st.PENDCHARS, chars, static_cast<size_t>(n));
    st.PENDLEN = st.PENDCNT = n;
    st.PENDFROMFILE = from_file ? 1 : 0;
}

// The file name for messages: blank-padded into ERRTXT.
void name_to_errtxt(PRXTYPE& st, const char* name, int32_t length) {
    SET_ERRTXT(st, std::string_view(name, static_cast<size_t>(std::max<int32_t>(length, 0))));
}

// After an '@' at text_pos: true, with text_pos on the '(', when the
// characters that follow (blanks and comments skipped) are F I L E (.
bool reference_follows(PRXTYPE& st, char comment, const char* text_addr, int32_t& text_pos,
                       int32_t text_end) {
    static constexpr char kWord[] = "FILE(";
    char quote = st.QUOTESTATE;
    int32_t p = text_pos;
    for (int32_t k = 0; k < 5; ++k) {
        char c = kBlank;
        GETKX3(st, comment, quote, text_addr, p, text_end, 0, c);
        char up = c;
        UPPER_CHAR(up, c);
        if (p > text_end || up != kWord[k]) return false;
    }
    text_pos = p;
    return true;
}

// Reads the file name after the '(' at text_pos. On success the name is in
// name (NUL-ended) and text_pos is on the closing ')'.
int32_t read_reference_name(PRXTYPE& st, const char* text_addr, int32_t& text_pos, int32_t text_end,
                            char* name, int32_t& length) {
    int32_t p = text_pos;
    char c = kBlank;
    // The first non-blank character: an opening quote or the name's first.
    do {
        ++p;
        if (p > text_end) break;
        GET_CHAR_ELEMENT(text_addr, p, c);
    } while (c == kBlank);
    char raw[kNameScanLimit + 1];
    length = 0;
    name[0] = '\0';
    if (p > text_end) return INCLUDE_BAD_REFERENCE;
    const char quote = (c == '\'' || c == '"') ? c : '\0';
    if (quote) ++p;
    bool closed = false;
    for (int32_t n = 0; n < kNameScanLimit && p <= text_end; ++n, ++p) {
        GET_CHAR_ELEMENT(text_addr, p, c);
        if (quote ? c == quote : c == ')') {
            closed = true;
            break;
        }
        raw[length++] = c;
    }
    std::memcpy(name, raw, static_cast<size_t>(std::min(length, kNameRoom - 1)));
    name[std::min(length, kNameRoom - 1)] = '\0';
    if (!closed || length > kNameRoom) return INCLUDE_BAD_REFERENCE;
    if (quote) {
        // Only blanks may stand between the closing quote and ')'.
        do {
            ++p;
            if (p > text_end) return INCLUDE_BAD_REFERENCE;
            GET_CHAR_ELEMENT(text_addr, p, c);
        } while (c == kBlank);
        if (c != ')') return INCLUDE_BAD_REFERENCE;
    }
    text_pos = p;
    return 0;
}

// Opens or resumes the file named by a reference; INCLAST then names it.
int32_t open_reference(PRXTYPE& st, const char* name, int32_t length) {
    char path[kNameRoom];
    if (FULL_PATH(path, name, kNameRoom) == nullptr) {
        name_to_errtxt(st, name, length);
        return INCLUDE_CANNOT_OPEN;
    }
    const int32_t slot = FIND_OPEN_INCLUDE_FILE(st, path);
    if (slot > 0) {
        // A file suspended at a '~' goes on with the rest of its held line.
        st.INCLAST = slot;
        if (st.INCBUFH[slot] == 0) st.INCLINELEN[slot] = st.INCLINEPOS[slot] = 0;
        return 0;
    }
    if (st.INCFREE == 0) {
        name_to_errtxt(st, name, length);
        return INCLUDE_NO_ROOM;
    }
    // A named pipe is waited on until its writer writes, or Ctrl-C (or the
    // time limit) ends the wait.
    int32_t interrupt = 0;
    bool stopped = false;
    UNIT stream = FILE_OPEN_READ_WAITING(path, [&] { return (interrupt = CHECK_INTERRUPT(st)) > 0; }, stopped);
    if (stopped) return interrupt == INTERRUPT_TIME_LIMIT ? INCLUDE_TIME_LIMIT : INCLUDE_INTERRUPTED;
    if (stream == 0) {
        name_to_errtxt(st, name, length);
        return INCLUDE_CANNOT_OPEN;
    }
    PUSH_INCLUDE_FILE(st, path, stream);
    return 0;
}

enum class FileRead { Character, Suspended, Ended, Failed };

// The held line of slot s (INCLINELEN characters in its INCBUFH block).
// Blocks move when others are allocated: looked up again on every use.
const char* held_line(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return reinterpret_cast<const char*>(block_addr(work, st, st.INCBUFH[s]));
}

// Reads the next line of slot s whole, whatever its length, into the slot's
// block: a long line is never cut, so that no token of it is split.
FileRead read_next_line(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    std::string line;
    bool failed = false;
    if (!FILE_READ_WHOLE_LINE(st.INCSTREAM[s], line, failed)) {
        if (failed) {
            // Message 49; a line past the longest input line says so, with
            // its number, as a command file's does.
            status = INCLUDE_READ_FAILED;
            name_to_errtxt(st, st.INCNAME[s], static_cast<int32_t>(strnlen(st.INCNAME[s], sizeof st.INCNAME[s])));
            st.ERRIA2 = LINE_NUMBER_ARGUMENT(FILE_NUL_LINE(st.INCSTREAM[s]));
            st.ERRIA4 = FILE_LINE_TOO_LONG(st.INCSTREAM[s]) ? READ_FAILED_OVERLENGTH : 0;
            st.ERRIA3 = LINE_NUMBER_ARGUMENT(FILE_LINES_READ(st.INCSTREAM[s]) + 1);
            return FileRead::Failed;
        }
        CLOSE_INCLUDE_FILE(st, s);
        return FileRead::Ended;
    }
    for (char& ch : line) {
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = kBlank;
    }
    int32_t n = std::max<int32_t>(static_cast<int32_t>(line.size()), 1);
    int32_t rc = 0;
    SETBLK(BLKCHAR, n, work, st, st.INCBUFH[s], rc);
    if (rc != 0 || st.INCBUFH[s] == 0) {
        RLSBLK(st, st.INCBUFH[s]);
        st.INCLINELEN[s] = st.INCLINEPOS[s] = 0;
        name_to_errtxt(st, st.INCNAME[s], static_cast<int32_t>(strnlen(st.INCNAME[s], sizeof st.INCNAME[s])));
        status = INCLUDE_NO_ROOM;
        return FileRead::Failed;
    }
    std::memcpy(block_addr(work, st, st.INCBUFH[s]), line.data(), line.size());
    st.INCLINELEN[s] = static_cast<int32_t>(line.size());
    st.INCLINEPOS[s] = 0;
    return FileRead::Character;
}

// The next character of the included file of slot INCLAST (steps over
// blanks, comments and line ends). blank_first is set when blanks, a comment
// or a line end were passed to reach it.
FileRead next_file_char(WORKWORD* work, PRXTYPE& st, char comment, char& c, bool& blank_first,
                        bool& line_read, int32_t& status) {
    const int32_t s = st.INCLAST;
    int32_t in_comment = 0;
    for (;;) {
        // Inside a quoted text every character, blanks, '!' and '~' included,
        // belongs to the text. A quote does not run past its line.
        if (st.INCQUOTE != 0) {
            if (st.INCLINEPOS[s] < st.INCLINELEN[s]) {
                c = held_line(work, st, s)[st.INCLINEPOS[s]++];
                if (c == st.INCQUOTE) st.INCQUOTE = 0;
                return FileRead::Character;
            }
            st.INCQUOTE = 0;
        }
        if (st.INCLINEPOS[s] >= st.INCLINELEN[s] || st.INCBUFH[s] == 0) {
            const FileRead read = read_next_line(work, st, s, status);
            if (read != FileRead::Character) return read;
            line_read = true;
            blank_first = true;
            if (st.INCLINELEN[s] == 0) continue;
        }
        const int32_t before = st.INCLINEPOS[s];
        NEXT_TEXT_CHAR(st, comment, held_line(work, st, s), st.INCLINEPOS[s], st.INCLINELEN[s], -1, in_comment, c);
        if (st.INCLINEPOS[s] > st.INCLINELEN[s] || (c == kBlank && in_comment != 0)) {
            // The line is used up (a comment may go on in the next line).
            st.INCLINEPOS[s] = st.INCLINELEN[s];
            blank_first = true;
            continue;
        }
        if (st.INCLINEPOS[s] - before > 1) blank_first = true;
        if (c == st.TILDECHAR) return FileRead::Suspended;
        if (c == '\'' || c == '"') st.INCQUOTE = c;
        return FileRead::Character;
    }
}

}  // namespace

int32_t READ_MODEL_TEXT_RUN(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                            int32_t& text_pos, int32_t text_end, char* out, int32_t room) {
    // READ_FILE_TOKENS delivers such a character as it stands, one per call,
    // and changes nothing else; its trace is written by GETKX3 per character.
    if (st.PENDCNT > 0 || st.INCLAST != 0 || st.TRACELV >= 6) return 0;
    if (st.MODLINEH == 0 || st.MODLINES < 1 || st.CURMODLINE < 1) return 0;
    if (text_pos < 0 || room <= 0) return 0;
    int32_t last = std::min(text_end, text_pos + room);  // the last position the run may take
    if (st.CURMODLINE <= st.MODLINES)
        last = std::min(last, line_start(work, st, st.CURMODLINE + 1) - 1);
    int32_t p = text_pos;
    while (p < last) {
        const char c = text_addr[p];  // position p + 1
        if ((comment != kBlank && c == comment) || c == '\'' || c == '"' || c == '@') break;
        out[p - text_pos] = c;
        ++p;
    }
    const int32_t n = p - text_pos;
    text_pos = p;
    return n;
}

int32_t FIND_OPEN_INCLUDE_FILE(const PRXTYPE& st, const char* name) {
    // Paths are compared as they stand: on this platform two names that
    // differ in letter case are two files.
    // A name longer than a slot holds is never stored whole: no slot is it.
    const size_t n = std::strlen(name);
    if (n > sizeof st.INCNAME[0]) return 0;
    int32_t guard = 0;
    for (int32_t s = st.INCCUR; s > 0 && guard <= INCLUDE_SLOTS; s = st.INCNEXT[s], ++guard) {
        const char* stored = st.INCNAME[s];
        if (std::memcmp(stored, name, n) != 0) continue;
        bool rest_blank = true;
        for (size_t i = n; i < sizeof st.INCNAME[s]; ++i) {
            if (stored[i] != ' ') {
                rest_blank = false;
                break;
            }
        }
        if (rest_blank) return s;
    }
    return 0;
}

int32_t PUSH_INCLUDE_FILE(PRXTYPE& st, const char* name, UNIT& stream) {
    if (st.INCFREE == 0) {
        // No slot: the stream could never be read or closed through the table.
        FILE_CLOSE(stream);
        stream = 0;
        return 1;
    }
    const int32_t s = st.INCFREE;
    st.INCFREE = st.INCNEXT[s];
    if (st.INCFREE > 0) st.INCPREV[st.INCFREE] = 0;
    st.INCNEXT[s] = st.INCCUR;
    st.INCPREV[s] = 0;
    if (st.INCCUR > 0) st.INCPREV[st.INCCUR] = s;
    st.INCCUR = s;
    st.INCLAST = s;
    // The whole path is kept (up to the slot's width), so that two long paths
    // that share a beginning stay two files.
    std::memset(st.INCNAME[s], ' ', sizeof st.INCNAME[s]);
    const size_t n = std::min(std::strlen(name), sizeof st.INCNAME[s]);
    std::memcpy(st.INCNAME[s], name, n);
    st.INCSTREAM[s] = stream;
    st.INCLINELEN[s] = 0;
    st.INCLINEPOS[s] = 1;
    st.INCBUFH[s] = 0;
    st.INCCMTFLAG[s] = 0;
    st.INCQUOTE = 0;
    return 0;
}

void CLOSE_INCLUDE_FILE(PRXTYPE& st, int32_t s) {
    if (s < 1 || s > INCLUDE_SLOTS || st.INCSTREAM[s] == 0) return;
    // An output file of @TEXT that could not be written in full keeps its
    // earlier contents.
    if (FILE_CLOSE(st.INCSTREAM[s]) != 0) ERRMSH(nullptr, st, ERR_FILE_WRITE_FAILED);
    st.INCSTREAM[s] = 0;
    if (st.INCLAST == s) {
        st.INCLAST = 0;
        st.INCQUOTE = 0;
    }
    RLSBLK(st, st.INCBUFH[s]);
    // Out of the open stack ...
    const int32_t prev = st.INCPREV[s];
    const int32_t next = st.INCNEXT[s];
    if (prev > 0)
        st.INCNEXT[prev] = next;
    else if (st.INCCUR == s)
        st.INCCUR = next;
    if (next > 0) st.INCPREV[next] = prev;
    // ... onto the head of the free list.
    st.INCNEXT[s] = st.INCFREE;
    st.INCPREV[s] = 0;
    if (st.INCFREE > 0) st.INCPREV[st.INCFREE] = s;
    st.INCFREE = s;
    if (st.INCDATA == s) st.INCDATA = 0;
}

void READ_FILE_TOKENS(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                      int32_t& text_pos, int32_t text_end, int32_t& pending, char& character,
                      int32_t& at_end, int32_t& status) {
    at_end = LFALSE;
    status = 0;
    pending = 0;
    char c = kBlank;
    bool from_file = false;     // c came from an included file
    bool line_read = false;     // a line of an included file was read in this call

    enum class Step { Queue, Model, Check, File };
    Step step = Step::Model;
    if (st.PENDCNT > 0) {
        c = st.PENDCHARS[st.PENDLEN - st.PENDCNT];
        --st.PENDCNT;
        if (st.PENDCNT > 0) {
            character = c;
            pending = st.PENDCNT;
            return;
        }
        from_file = st.PENDFROMFILE != 0;
        step = Step::Check;
    } else if (st.INCLAST != 0) {
        step = Step::File;
    }

    for (;;) {
        if (step == Step::Model) {
            // The next model-text character, blanks kept.
            if (st.MODLINEH == 0 || st.MODLINES < 1) {
                at_end = LTRUE;
                st.PENDCNT = 0;
                return;
            }
            const int32_t before = text_pos;
            GETKX3(st, comment, st.QUOTESTATE, text_addr, text_pos, text_end, 1, c);
            // In solver syntax the comment character comments out the rest of
            // its line.
            while (st.SYNTAXMODE == 1 && comment != kBlank && c == comment && text_pos <= text_end) {
                advance_model_line(work, st, text_pos);
                text_pos = line_start(work, st, std::min(st.CURMODLINE + 1, st.MODLINES + 1)) - 1;
                GETKX3(st, comment, st.QUOTESTATE, text_addr, text_pos, text_end, 1, c);
            }
            from_file = false;
            const bool blank_first = text_pos - before > 1 || line_read;
            if (blank_first) queue(st, &c, 1, false);
            if (advance_model_line(work, st, text_pos) || st.CURMODLINE == 0) {
                if (st.CURMODLINE > st.MODLINES || st.CURMODLINE == 0) {
                    at_end = LTRUE;
                    st.PENDCNT = 0;
                    return;
                }
                // A line marker, then a blank and the character read.
                char marker[7];
                WRITE_INT_BYTES(st.CURMODLINE, marker);
                marker[4] = TXTSENTINEL;
                marker[5] = kBlank;
                marker[6] = c;
                queue(st, marker, 7, false);
                character = TXTSENTINEL;
                pending = 7;
                return;
            }
            if (blank_first) {
                character = kBlank;
                pending = st.PENDCNT;
                return;
            }
            step = Step::Check;
            continue;
        }

        if (step == Step::Check) {
            // An '@' of the model text may begin a FILE() reference.
            if (c != '@' || from_file) {
                character = c;
                pending = st.PENDCNT;
                return;
            }
            if (!reference_follows(st, comment, text_addr, text_pos, text_end)) {
                character = c;
                pending = st.PENDCNT;
                return;
            }
            ++st.NEXTREFS;
            char name[kNameRoom];
            int32_t length = 0;
            const int32_t s = read_reference_name(st, text_addr, text_pos, text_end, name, length);
            if (s != 0) {
                name_to_errtxt(st, name, std::min(length, kNameRoom - 1));
                status = s;
                return;
            }
            status = open_reference(st, name, length);
            if (status != 0) return;
            step = Step::File;
            continue;
        }

        // Step::File: the next character of the included file.
        bool blank_first = false;
        switch (next_file_char(work, st, comment, c, blank_first, line_read, status)) {
            case FileRead::Failed: return;
            case FileRead::Ended:
                step = Step::Model;
                continue;
            case FileRead::Suspended:
                // The rest of the line stays in the slot's block for the
                // next reference.
                st.INCLAST = 0;
                step = Step::Model;
                continue;
            case FileRead::Character:
                if (blank_first) {
                    queue(st, &c, 1, true);
                    character = kBlank;
                    pending = 1;
                } else {
                    character = c;
                    pending = 0;
                }
                return;
        }
    }
}
