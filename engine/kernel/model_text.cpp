// Model text store and editing: the one current model as lines of characters
// in a character block (MODTEXTH) with a table of line starts (MODLINEH).
//
// Entry i of the line-start table (1-based) is the position in the text block
// of line i's first character; entry MODLINES + 1 is one past the last
// character, so line i holds the characters entry(i) .. entry(i + 1) - 1.
// After every completed change MODTEXTSIZE = entry(MODLINES + 1) and
// MODLINECAP = MODLINES + 2. Blocks move when others are allocated, so their
// addresses are looked up again after every call that may allocate.
#include "engine/kernel/model_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/command_input.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/hidden_model.h"
#include "engine/kernel/host.h"
#include "engine/kernel/import_order.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/model_outline.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/syntax_mode.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char TAB = '\t';

// ---- block access ----

char* text_block(WORKWORD* work, const PRXTYPE& st) {
    return reinterpret_cast<char*>(block_addr(work, st, st.MODTEXTH));
}
WORKWORD* line_block(WORKWORD* work, const PRXTYPE& st) { return block_addr(work, st, st.MODLINEH); }

int32_t line_start(WORKWORD* work, const PRXTYPE& st, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT(line_block(work, st), i, v);
    return v;
}
void set_line_start(WORKWORD* work, const PRXTYPE& st, int32_t i, int32_t v) {
    PUT_INT_ELEMENT(line_block(work, st), i, v);
}

// Sizes a block to count elements; false (nothing changed beyond what SETBLK
// did) when the manager could not give the whole count.
bool size_block(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t count, BLOCK_HANDLE& handle) {
    int32_t n = count;
    int32_t status = 0;
    SETBLK(kind, n, work, st, handle, status);
    return status == 0;
}

bool size_text_block(WORKWORD* work, PRXTYPE& st, int32_t size) {
    if (!size_block(work, st, BLKCHAR, size, st.MODTEXTH)) return false;
    st.MODTEXTSIZE = size;
    return true;
}
bool size_line_table(WORKWORD* work, PRXTYPE& st, int32_t entries) {
    if (!size_block(work, st, BLKINT, entries, st.MODLINEH)) return false;
    st.MODLINECAP = entries;
    return true;
}

// Trims both blocks to the text (the state after every completed change).
bool shrink_to_text(WORKWORD* work, PRXTYPE& st) {
    if (st.MODLINEH == 0) return true;
    int32_t end = line_start(work, st, st.MODLINES + 1);
    if (!size_line_table(work, st, st.MODLINES + 2)) return false;
    return size_text_block(work, st, end);
}

void out_of_memory(WORKWORD* work, PRXTYPE& st) { ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY); }

// Appends one line of n characters after the last line, growing the blocks
// when needed. Returns false after reporting the error that stopped it.
bool append_line(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n) {
    if (st.MODLINES >= INTBIG - 2) {
        ERRMSH(work, st, ERR_TOO_MANY_LINES);
        return false;
    }
    int32_t start = line_start(work, st, st.MODLINES + 1);
    int64_t total = static_cast<int64_t>(start - 1) + n;
    if (total >= INTBIG / 2) {
        ERRMSH(work, st, ERR_TOO_MANY_CHARACTERS);
        return false;
    }
    if (st.MODLINECAP - st.MODLINES < 3) {
        int32_t cap = st.MODLINECAP;
        DOUBLE_CAPPED(cap);
        if (!size_line_table(work, st, std::max(cap, st.MODLINES + 3))) {
            out_of_memory(work, st);
            return false;
        }
    }
    // The text block keeps room for one character more than the text (its
    // size equals the end entry after every completed change).
    if (total + 1 > st.MODTEXTSIZE) {
        int32_t size = static_cast<int32_t>(total);
        DOUBLE_CAPPED(size);
        if (!size_text_block(work, st, std::max<int32_t>(size, static_cast<int32_t>(total) + 1))) {
            out_of_memory(work, st);
            return false;
        }
    }
    if (n > 0) std::memcpy(text_block(work, st) + (start - 1), text, static_cast<size_t>(n));
    st.MODLINES += 1;
    set_line_start(work, st, st.MODLINES + 1, start + n);
    return true;
}

// ---- line breaks of texts handed in by the front end ----
//
// A line ends at a carriage return, a carriage return and line feed, or a
// line feed alone. Carriage returns directly before a CR LF pair belong to
// that one line end (a CR CR LF run is one break, as some editors write it).

// Length of the line break starting at text[p] (0 when text[p] is no break).
int32_t line_break_length(const char* text, int32_t p, int32_t n) {
    if (text[p] == LF) return 1;
    if (text[p] != CR) return 0;
    int32_t q = p + 1;
    while (q < n && text[q] == CR) ++q;
    if (q < n && text[q] == LF) return q + 1 - p;  // CR...CR LF
    return 1;                                        // a lone CR
}

// Characters of a handed-in text that are read: up to the terminator, and
// never past the n characters the caller declared.
int32_t text_extent(const char* text, int32_t n) {
    if (text == nullptr || n < 1) return 0;
    const void* end = std::memchr(text, TXTSENTINEL, static_cast<size_t>(n));
    return end ? static_cast<int32_t>(static_cast<const char*>(end) - text) : n;
}

// ---- entry helpers ----

// END ends an entry: its non-blank characters are exactly E, N, D in either
// case (blanks between them allowed).
bool is_end_line(const char* line, int32_t n) {
    static const char word[] = "END";
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c == ' ') continue;
        if (k >= 3) return false;
        char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (u != word[k]) return false;
        ++k;
    }
    return k == 3;
}

// Start of the text after a leading line-number label ("digits]" after
// optional blanks); 0 when the line has no label.
int32_t after_label(const char* line, int32_t n) {
    int32_t i = 0;
    while (i < n && line[i] == ' ') ++i;
    while (i < n && line[i] >= '0' && line[i] <= '9') ++i;
    if (i < n && line[i] == ']') return i + 1;
    return 0;
}

// ---- the older hidden line format ----
//
// Each line is written as its characters enciphered with a running sum, with
// one key character inserted at a position that depends on the line's ordinal
// and one closing character appended (never a blank and never a D, so that the
// written line can neither lose trailing blanks nor read as END). Printable
// characters (32..126) are shifted within that range; any other byte passes
// unchanged. The running sum goes over the written characters and the key, and
// is carried from line to line. The keys of lines 2, 3, ... are the
// characters of the eight-character password, in order and cyclically.

constexpr int32_t PRINT_LOW = 32;
constexpr int32_t PRINT_COUNT = 95;
constexpr int32_t OLD_KEY_LENGTH = 8;

bool printable(char c) { return c >= PRINT_LOW && c < PRINT_LOW + PRINT_COUNT; }
int32_t contribution(char c) { return static_cast<unsigned char>(c) % PRINT_COUNT; }
char shifted(char c, int32_t by) {
    if (!printable(c)) return c;
    int32_t v = ((c - PRINT_LOW + by) % PRINT_COUNT + PRINT_COUNT) % PRINT_COUNT;
    return static_cast<char>(PRINT_LOW + v);
}
// Position (0-based) of the key in a written line of `length` characters.
int32_t key_position(int32_t ordinal, int32_t length) { return (ordinal * 7) % (length - 1); }

// Enciphers text (n characters) as line `ordinal` of a listing; returns the
// line as written.
std::string scramble_line(const char* text, int32_t n, int32_t ordinal, char key, int32_t& carry) {
    std::string body;
    body.reserve(static_cast<size_t>(n) + 2);
    int32_t sum = (carry + contribution(key)) % PRINT_COUNT;
    for (int32_t j = 0; j < n; ++j) {
        char e = shifted(text[j], sum);
        body.push_back(e);
        sum = (sum + contribution(e)) % PRINT_COUNT;
    }
    char close = static_cast<char>('!' + sum % 60);  // '!' .. '\\': no blank, no D
    if (close == 'D') close = 'E';
    body.push_back(close);
    sum = (sum + contribution(close)) % PRINT_COUNT;
    carry = sum;
    int32_t length = n + 2;
    body.insert(body.begin() + key_position(ordinal, length), key);
    return body;
}

// Deciphers a line written by scramble_line in place; returns its new length
// and the key. A line too short to carry a key and a closing character is
// left empty.
int32_t unscramble_line(char* line, int32_t n, int32_t ordinal, char& key, int32_t& carry) {
    if (n < 2) {
        key = ' ';
        return 0;
    }
    int32_t p = key_position(ordinal, n);
    key = line[p];
    std::memmove(line + p, line + p + 1, static_cast<size_t>(n - p - 1));
    int32_t m = n - 1;  // written characters without the key
    int32_t sum = (carry + contribution(key)) % PRINT_COUNT;
    for (int32_t j = 0; j < m; ++j) {
        char e = line[j];
        line[j] = shifted(e, -sum);
        sum = (sum + contribution(e)) % PRINT_COUNT;
    }
    carry = sum;
    return m - 1;  // the closing character is dropped
}

// Writes a fixed line (WRITE_LINE may place its terminator in the text).
void write_fixed_line(PRXTYPE& st, const char* text) {
    char line[16];
    int32_t n = static_cast<int32_t>(std::strlen(text));
    std::memcpy(line, text, static_cast<size_t>(n) + 1);
    WRITE_LINE(st, st.OUTUNIT, line, n);
}

// Removes lines first..MODLINES added by an entry that cannot stand.
void drop_lines_from(WORKWORD* work, PRXTYPE& st, int32_t first) {
    if (first <= st.MODLINES) st.MODLINES = first - 1;
}

// Reads a hidden text (the lines after its header) whole, up to its END
// line, and checks that it can be deciphered before it takes the place of
// anything. A text in a command file ends with that file: the lines after
// it belong to the file that took it. False (reported) when the text is
// damaged or has no END.
bool read_hidden_text(WORKWORD* work, PRXTYPE& st, std::vector<std::string>& lines) {
    const UNIT holder = st.INSTREAM;
    const bool in_file = holder != st.AUXUNIT && holder != MEMORY_INPUT;
    bool ended = false;
    std::string line;
    while (!(in_file && (st.INSTREAM != holder || FILE_NOTHING_LEFT(holder) != 0))) {
        READ_WHOLE_LINE(st, line);
        if (is_end_line(line.data(), static_cast<int32_t>(line.size()))) {
            ended = true;
            break;
        }
        lines.push_back(line);
    }
    const int32_t status = ended ? CHECK_HIDDEN_TEXT(lines) : HIDDEN_MODEL_BAD_FORMAT;
    if (status == HIDDEN_MODEL_OK) return true;
    ERRMSH(work, st, status == HIDDEN_MODEL_NO_MEMORY ? ERR_NOT_ENOUGH_VIRTUAL_SYSTEM : ERR_ENCRYPTED_MODEL_FORMAT);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------

void MODEL_LINE(WORKWORD* work, const PRXTYPE& st, int32_t line, const char*& text, int32_t& length) {
    text = nullptr;
    length = 0;
    if (line < 1 || line > st.MODLINES || st.MODLINEH == 0) return;
    int32_t a = line_start(work, st, line);
    int32_t b = line_start(work, st, line + 1);
    text = text_block(work, st) + (a - 1);
    length = b - a;
}

void MODEL_TEXT_UNCHANGED(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n, int32_t& result) {
    result = LFALSE;
    int32_t extent = text_extent(text, n);

    // The stored stream: each line's characters followed by a carriage return.
    int32_t line = 1;
    int32_t pos = st.MODLINES >= 1 ? line_start(work, st, 1) : 0;
    const char* stored = st.MODLINES >= 1 ? text_block(work, st) : nullptr;
    auto next_stored = [&](char& c) -> bool {
        if (line > st.MODLINES) return false;
        int32_t end = line_start(work, st, line + 1);
        if (pos < end) {
            c = stored[pos - 1];
            ++pos;
            return true;
        }
        c = CR;
        ++line;
        return true;
    };
    // The new stream: the caller's characters with each line break read as
    // one carriage return.
    int32_t q = 0;
    auto next_new = [&](char& c) -> bool {
        if (q >= extent) return false;
        int32_t br = line_break_length(text, q, extent);
        if (br > 0) {
            c = CR;
            q += br;
        } else {
            c = text[q];
            ++q;
        }
        return true;
    };

    bool pending_taken = false;
    for (;;) {
        char a = 0, b = 0;
        bool has_a = next_stored(a);
        bool has_b = next_new(b);
        if (has_a && has_b) {
            if (a != b) return;
            continue;
        }
        if (!has_a && !has_b) break;
        // One stream has ended: one pending carriage return on the other side
        // is taken once, then both must end.
        if (pending_taken) return;
        pending_taken = true;
        if (has_a) {
            if (a != CR || next_stored(a)) return;
        } else {
            if (b != CR || next_new(b)) return;
        }
        break;
    }
    result = LTRUE;
}

void LOADMODEL(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n) {
    if (st.MODLINES >= 1) {
        int32_t same = LFALSE;
        MODEL_TEXT_UNCHANGED(work, st, text, n, same);
        if (is_true(same)) return;
    }
    st.MODLINES = 0;
    FORGET_IMPORTED_COLUMN_ORDER(st);
    int32_t size = std::max(n, 0);
    if (!size_text_block(work, st, size) || !size_line_table(work, st, 32)) {
        out_of_memory(work, st);
        return;
    }
    set_line_start(work, st, 1, 1);
    if (n < 1) return;

    // Read at most the n characters the caller declared, even when its
    // terminator is missing: the text block holds n characters.
    int32_t extent = text_extent(text, n);
    int32_t next = 1;  // next free position of the text block
    auto end_line = [&]() -> bool {
        st.MODLINES += 1;
        set_line_start(work, st, st.MODLINES + 1, next);
        if (st.MODLINECAP - st.MODLINES <= 2) {
            int32_t cap = st.MODLINECAP;
            DOUBLE_CAPPED(cap);
            if (!size_line_table(work, st, cap)) {
                out_of_memory(work, st);
                return false;
            }
        }
        return true;
    };
    int32_t q = 0;
    while (q < extent) {
        int32_t br = line_break_length(text, q, extent);
        if (br > 0) {
            if (!end_line()) return;
            q += br;
            continue;
        }
        char c = text[q++];
        text_block(work, st)[next - 1] = (c == TAB) ? ' ' : c;
        ++next;
    }
    if (!end_line()) return;
    if (!shrink_to_text(work, st)) out_of_memory(work, st);
}

void GTLINE(WORKWORD* work, PRXTYPE& st, int32_t line, int32_t& position, char* buffer) {
    const char* text;
    int32_t length;
    MODEL_LINE(work, st, line, text, length);
    if (text == nullptr) return;
    if (length > 0) std::memcpy(buffer + position, text, static_cast<size_t>(length));
    position += length;
    buffer[position++] = LF;
}

void DELETE_MODEL_LINES(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last) {
    if (st.MODLINES >= 1) {
        first = std::max(first, 1);
        last = std::min(last, st.MODLINES);
        if (last >= first) {
            if (last == st.MODLINES) {
                st.MODLINES = first - 1;
            } else {
                int32_t to = line_start(work, st, first);
                int32_t from = line_start(work, st, last + 1);
                int32_t end = line_start(work, st, st.MODLINES + 1);
                char* t = text_block(work, st);
                std::memmove(t + (to - 1), t + (from - 1), static_cast<size_t>(end - from));
                int32_t removed = last - first + 1;
                int32_t shift = from - to;
                for (int32_t i = last + 1; i <= st.MODLINES + 1; ++i)
                    set_line_start(work, st, i - removed, line_start(work, st, i) - shift);
                st.MODLINES -= removed;
            }
        }
    }
    if (!shrink_to_text(work, st)) out_of_memory(work, st);
    if (st.MODLINES < 1) st.MODHIDDEN = 0;
}

void REPLACE_MODEL_LINE(WORKWORD* work, PRXTYPE& st, int32_t i, const char* text, int32_t n,
                        int32_t& code) {
    code = 1;
    if (n < 1 || i < 1 || i > st.MODLINES || st.MODLINEH == 0 || st.MODTEXTH == 0) return;
    const int32_t a = line_start(work, st, i);
    const int32_t b = line_start(work, st, i + 1);
    const int32_t end = line_start(work, st, st.MODLINES + 1);
    const int32_t shift = n - (b - a);
    // Room first: a line that cannot grow stays as it was.
    if (shift > 0) {
        if (static_cast<int64_t>(end) + shift >= INTBIG / 2) {
            code = 3;
            return;
        }
        if (end + shift > st.MODTEXTSIZE && !size_text_block(work, st, end + shift)) {
            code = 3;
            return;
        }
    }
    char* t = text_block(work, st);
    if (shift != 0 && end > b) std::memmove(t + (b - 1) + shift, t + (b - 1), static_cast<size_t>(end - b));
    std::memcpy(t + (a - 1), text, static_cast<size_t>(n));
    if (shift != 0) {
        for (int32_t j = i + 1; j <= st.MODLINES + 1; ++j)
            set_line_start(work, st, j, line_start(work, st, j) + shift);
    }
    code = 0;
}

void FIT_MODEL_TEXT(WORKWORD* work, PRXTYPE& st) {
    if (st.MODLINEH == 0 || st.MODTEXTH == 0) return;
    if (!size_text_block(work, st, line_start(work, st, st.MODLINES + 1))) out_of_memory(work, st);
}

void ENTER_MODEL_TEXT(int32_t append, WORKWORD* work, PRXTYPE& st, int32_t hidden_mode,
                      int32_t password_capacity, int32_t syntax_mode, int32_t single_line,
                      char* password, int32_t& password_length) {
    const bool A = is_true(append);
    const bool F = is_true(single_line);
    const int32_t capacity = std::max(password_capacity, 0);

    // Appending: plain text may not follow a hidden model, the older hidden
    // format is never appended, and hidden text is not mixed into a shown
    // model that already has lines.
    if (A && ((hidden_mode == 0 && st.MODHIDDEN >= 1) || hidden_mode == 1 ||
              (hidden_mode == 2 && st.MODHIDDEN == 0 && st.MODLINES >= 1))) {
        ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
        // Hidden text is refused as a whole: its lines, up to its end line,
        // are read and dropped, never run as commands.
        if (hidden_mode >= 1) {
            const UNIT source = st.INSTREAM;
            std::string line;
            for (;;) {
                READ_WHOLE_LINE(st, line);
                if (is_end_line(line.data(), static_cast<int32_t>(line.size()))) break;
                if (st.INSTREAM != source) break;  // its file ended without an end line
            }
            st.INLEN = 0;
        }
        return;
    }
    // A hidden text replaces the model only once it was read whole and found
    // sound; the entry below then takes its lines from here.
    std::vector<std::string> hidden_lines;
    size_t hidden_next = 0;
    if (hidden_mode == 2 && !read_hidden_text(work, st, hidden_lines)) return;
    if (!A || st.MODLINES == 0) {
        st.MODHIDDEN = 0;
        password_length = 0;
        if (password != nullptr && capacity > 0) std::memset(password, ' ', static_cast<size_t>(capacity));
    }
    SET_SYNTAX_MODE(st, syntax_mode);
    host().NULLNAME();

    if (!(A && st.MODLINES >= 1)) {
        RLSCOMPANDGEN(work, st);
        st.MODLINES = 0;
        FORGET_IMPORTED_COLUMN_ORDER(st);
        if (!size_text_block(work, st, 512) || !size_line_table(work, st, 32)) {
            out_of_memory(work, st);
            return;
        }
        set_line_start(work, st, 1, 1);
    }
    const int32_t first_entered = st.MODLINES + 1;
    // A refused input line (a zero byte, an endless line) ends the input it
    // came from; the entry then ends too, and its lines are dropped: a model
    // cut short is never solved, and the lines after it are commands again.
    const int32_t cuts_before = st.INPUTCUTS;

    bool stored_all = true;
    std::string text;  // the line being entered, whole
    if (F || (!A && st.INLEN >= st.INPOS)) {
        // The model text on the command line, with the rest of it when the
        // line came in pieces.
        const bool goes_on = (st.INPIECE & INPUT_PIECE_GOES_ON) != 0;
        text.assign(st.CMDLINE, static_cast<size_t>(std::clamp(goes_on ? st.INPIECELEN : st.INLEN, 0, CMDBUF_LEN)));
        READ_REST_OF_LINE(st, text);
        stored_all = append_line(work, st, text.data(), static_cast<int32_t>(text.size()));
    }

    if (!F && stored_all) {
        int32_t ordinal = 0;  // lines read by this entry (older hidden format)
        int32_t carry = 0;
        for (;;) {
            // Room for one more line of the longest input before reading it.
            int32_t used = line_start(work, st, st.MODLINES + 1) - 1;
            if (st.MODTEXTSIZE - used < st.TXTWIDTH + 1) {
                int32_t size = st.MODTEXTSIZE;
                DOUBLE_CAPPED(size);
                size = std::max(size, 2 * st.TXTWIDTH);
                if (!size_text_block(work, st, size)) {
                    out_of_memory(work, st);
                    stored_all = false;
                    break;
                }
            }
            if (st.MODLINECAP - st.MODLINES < 3) {
                int32_t cap = st.MODLINECAP;
                DOUBLE_CAPPED(cap);
                if (!size_line_table(work, st, cap)) {
                    out_of_memory(work, st);
                    stored_all = false;
                    break;
                }
            }

            // Model lines are read as typed (no upper-casing, comment lines
            // kept), whole: a line longer than the text width is one line.
            if (hidden_mode == 2) {
                if (hidden_next == hidden_lines.size()) break;  // the END line was read
                text = hidden_lines[hidden_next++];
            } else {
                READ_WHOLE_LINE(st, text);
                if (st.INPUTCUTS != cuts_before) {
                    drop_lines_from(work, st, first_entered);
                    if (!shrink_to_text(work, st)) out_of_memory(work, st);
                    return;
                }
            }
            char* line = text.data();
            int32_t length = static_cast<int32_t>(text.size());

            if (is_end_line(line, length)) {
                if (st.SYNTAXMODE == 1 && !A) stored_all = append_line(work, st, "END", 3);
                break;
            }
            ++ordinal;
            if (hidden_mode == 1) {
                char key;
                length = unscramble_line(line, length, ordinal, key, carry);
                if (ordinal >= 2 && password != nullptr && capacity > 0) {
                    int32_t slot = (ordinal - 2) % std::min(OLD_KEY_LENGTH, capacity);
                    password[slot] = key;
                }
            }
            int32_t from = after_label(line, length);
            if (!append_line(work, st, line + from, length - from)) {
                stored_all = false;
                break;
            }
        }
    }
    if (!stored_all) return;  // lines stored so far remain, sizes not shrunk

    if (!shrink_to_text(work, st)) {
        out_of_memory(work, st);
        return;
    }

    if (hidden_mode == 2) {
        char found[MODEL_PASSWORD_CAPACITY];
        std::memset(found, ' ', sizeof found);
        // The password read from the text is cleared on every way out.
        struct Wipe {
            char* p;
            size_t n;
            ~Wipe() { SCRUB_MEMORY(p, n); }
        } wipe{found, sizeof found};
        int32_t found_length = 0;
        int32_t status = 0;
        READ_HIDDEN_MODEL(work, st, first_entered, found, found_length, status);
        if (status == HIDDEN_MODEL_NO_MEMORY) {
            ERRMSH(work, st, ERR_NOT_ENOUGH_VIRTUAL_SYSTEM);
            return;
        }
        if (status == HIDDEN_MODEL_BAD_FORMAT) {
            ERRMSH(work, st, ERR_ENCRYPTED_MODEL_FORMAT);
            return;
        }
        if (status != 0) {
            // Hidden text that cannot be deciphered never stands as plain
            // model text: the lines of this entry are taken out again.
            drop_lines_from(work, st, first_entered);
            if (!shrink_to_text(work, st)) out_of_memory(work, st);
            if (st.MODLINES < 1) st.MODHIDDEN = 0;
            return;
        }
        found_length = std::min(std::max(found_length, 0), std::min(capacity, MODEL_PASSWORD_CAPACITY));
        if (password_length >= 1) {
            bool same = found_length == password_length &&
                        std::memcmp(found, password, static_cast<size_t>(found_length)) == 0;
            if (!same) {
                ERRMSH(work, st, ERR_PASSWORDS_DONT_MATCH);
                drop_lines_from(work, st, first_entered);
                if (!shrink_to_text(work, st)) out_of_memory(work, st);
                return;
            }
        } else if (password != nullptr) {
            std::memset(password, ' ', static_cast<size_t>(capacity));
            std::memcpy(password, found, static_cast<size_t>(found_length));
            password_length = found_length;
        }
    } else if (hidden_mode == 1 && password != nullptr) {
        if (capacity > OLD_KEY_LENGTH)
            std::memset(password + OLD_KEY_LENGTH, ' ', static_cast<size_t>(capacity - OLD_KEY_LENGTH));
        password_length = std::min(OLD_KEY_LENGTH, capacity);
    }
    st.MODHIDDEN = hidden_mode >= 1 ? 2 : 0;
}

int32_t LIST_MODEL_LINES(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t hidden_format,
                         const char* password, int32_t frame, int32_t truncate, int32_t number,
                         int32_t indent) {
    first = std::max(first, 1);
    last = std::min(last, st.MODLINES);
    if (first > last) return 0;
    const bool framed = is_true(frame) && st.SYNTAXMODE != 1;
    const bool numbered = is_true(number) && st.SYNTAXMODE != 1;
    const bool cut = is_true(truncate);
    const int32_t hf = hidden_format == 1 ? 1 : 0;
    const int32_t width = std::min<int32_t>(st.LINLEN, OUTLINE_LEN - 2);
    const int32_t widest = PARAMETER_TABLE[PARAM_LINLEN].int_max;

    if (framed) {
        write_fixed_line(st, hf == 1 ? " HMODEL:" : " MODEL:");
    }
    const int32_t digits = static_cast<int32_t>(std::to_string(last).size());
    int32_t carry = 0;
    for (int32_t i = first; i <= last; ++i) {
        // The output line is built in the command-line buffer, so a listing
        // uses up the command line being read (INLEN = 0 says so).
        std::string label;
        if (numbered) {
            label.assign(static_cast<size_t>(std::clamp(indent, 0, width)), ' ');
            label += fmt_I(i, digits);
            label += ']';
        }
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        int32_t total = static_cast<int32_t>(label.size()) + length;
        if (!cut && total >= st.LINLEN - 2 * hf) {
            // A wider terminal would show the line: the user is told so. One
            // that no width holds (a line read from a file or typed in whole)
            // is written whole, so that SAVE and TAKE keep it.
            if (hf == 1 || total < widest) return i;
            label.append(text, static_cast<size_t>(length));
            st.INLEN = 0;
            st.INPOS = 0;
            WRITE_WHOLE_LINE(st, st.OUTUNIT, label.data(), total);
            continue;
        }
        int32_t room = std::max(width - 2 * hf, 0);
        int32_t lab = std::min<int32_t>(static_cast<int32_t>(label.size()), room);
        int32_t keep = std::clamp(room - lab, 0, length);
        std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
        std::memcpy(st.CMDBUF, label.data(), static_cast<size_t>(lab));
        if (keep > 0) std::memcpy(st.CMDBUF + lab, text, static_cast<size_t>(keep));
        st.INLEN = 0;
        st.INPOS = 0;
        int32_t out_length = lab + keep;
        if (hf == 1) {
            int32_t ordinal = i - first + 1;
            char key = ordinal >= 2 && password != nullptr ? password[(ordinal - 2) % OLD_KEY_LENGTH]
                                                           : static_cast<char>('A' + out_length % 26);
            std::string s = scramble_line(st.CMDBUF, out_length, ordinal, key, carry);
            out_length = static_cast<int32_t>(s.size());
            std::memcpy(st.CMDBUF, s.data(), s.size());
        }
        st.CMDBUF[out_length] = TXTSENTINEL;
        WRITE_LINE(st, st.OUTUNIT, st.CMDBUF, out_length);
        st.CMDBUF[out_length] = ' ';
    }
    if (framed) write_fixed_line(st, " END");
    return 0;
}

void LOOK2(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t hidden_format,
           const char* password, int32_t frame, int32_t truncate, int32_t number, int32_t indent) {
    const int32_t too_long =
        LIST_MODEL_LINES(work, st, first, last, hidden_format, password, frame, truncate, number, indent);
    if (too_long != 0) {
        st.ERRIA1 = too_long;
        ERRMSH(work, st, ERR_LINE_TOO_LONG);
    }
}

void RELEASE_SET_BLOCKS(WORKWORD* work, PRXTYPE& st) {
    if (st.SETI4H == 0) return;
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        int32_t h;
        GET_INT_ELEMENT(block_addr(work, st, st.SETI4H), s, h);
        if (h > 0) {
            BLOCK_HANDLE b = h;
            RLSBLK(st, b);
            PUT_INT_ELEMENT(block_addr(work, st, st.SETI4H), s, 0);
        }
    }
}

namespace {
// A fresh one-element integer block holding 0.
bool fresh_zero_block(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle) {
    RLSBLK(st, handle);
    if (!size_block(work, st, BLKINT, 1, handle)) return false;
    PUT_INT_ELEMENT(block_addr(work, st, handle), 1, 0);
    return true;
}
void set_first_entry(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE handle, int32_t value) {
    if (handle != 0) PUT_INT_ELEMENT(block_addr(work, st, handle), 1, value);
}
}  // namespace

void RESET_MODEL_TABLES(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    RELEASE_SET_BLOCKS(work, st);
    engine_hooks().release_set_usage(work, st);
    st.ROWCURSOR = 0;
    // A model starts untitled: a title is its own TITLE statement's.
    RLSBLK(st, st.MODTITLEH);
    st.MODTITLELEN = 0;

    // Counts of the compiled model.
    st.NSETS = 0;
    st.NUMINS = 0;
    st.NUMEXP = 0;
    st.NVARS = 0;
    st.NSCLVARS = 0;
    st.NVECVARS = 0;
    st.NUMCON = 0;
    st.OBJROW = 0;
    st.NROWNAMES = 0;
    st.NSOSSETS = 0;
    st.NDISTS = 0;
    st.NSUBMODELS = 0;
    st.CALCSETCNT = 0;
    st.CALCRUNNING = 0;
    st.INPUTFAILED = 0;
    // Counts of the generated model.
    st.SMROWS = 0;
    st.SMCOLS = 0;
    st.SMINTVARS = 0;
    st.SMNONZ = 0;
    st.SMNLROWS = 0;
    st.SMNLVARS = 0;

    // The compile-time output lists start again from one zero word each.
    int32_t s = 0;
    if (!fresh_zero_block(work, st, st.OPENDH)) s = 1;
    else if (!fresh_zero_block(work, st, st.OPWORDH)) s = 1;
    if (s != 0) {
        status = s;
        return;
    }
    st.NOUTOPS = 0;
    st.MAXOUTOPS = 1;
    st.NOPWORDS = 0;
    st.MAXOPWORDS = 1;

    set_first_entry(work, st, st.SETIXBEGH, 1);
    set_first_entry(work, st, st.SETATTRH, 1);
    set_first_entry(work, st, st.SETELEMH, 1);
    GROW_ATTR_TABLES(work, st, status);
    if (status != 0) return;
    SET_VAR_ARRAYS(work, st, 0, status);
    if (status != 0) return;

    engine_hooks().release_scalar_model(work, st);
    engine_hooks().delete_outline(work, st);
    engine_hooks().release_object_view(work, st);

    // No solution.
    st.SOLUTION_STATUS = STATUS_UNKNOWN;
    st.KSOBJ = -st.PINF;
    st.SOLOBJ2 = -st.PINF;
    st.NKBEST = 0;
    RESET_MODEL_SP_TABLES(work, st);
    st.BUFFPTR = 1;

    engine_hooks().set_date_base(st.BASEYR);
}
