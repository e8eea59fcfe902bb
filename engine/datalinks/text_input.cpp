// Text data input (see text_input.h).
#include "engine/datalinks/text_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/value_stores.h"
#include "engine/compiler/var_bounds.h"
#include "engine/datalinks/include_files.h"
#include "engine/executor/exec_frame.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// The blank counts as a separator here, so code that needs to know whether a comma follows a field
// has to skip the blanks first, as READ_DATA_VALUES does.
bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// The cast matters because toupper is undefined for negative values, which a plain char above 127
// can have.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A text up to its terminator or trailing blanks (at most n characters).
std::string trimmed(const char* text, size_t n) {
    // The scan is bounded by n, so a text that fills all n characters needs no terminator.
    size_t len = strnlen(text, n);
    while (len > 0 && text[len - 1] == ' ') --len;
    return std::string(text, len);
}

// Blanks out comments ("!" to ";", which may go on over line ends: the
// flag carries it) and TABs. A "!" inside a quoted name belongs to the name.
void blank_data_comments(std::string& line, int32_t& comment, char comment_char) {
    // The quote state is local, so a quoted name cannot go on over a line end, while an open
    // comment can.
    char quote = 0;
    for (char& c : line) {
        // The closing ";" is blanked with the rest, so the length and the positions in the line
        // stay the same. For example "1 !x; 2" becomes "1     2".
        if (comment != 0) {
            if (c == ';') comment = 0;
            c = ' ';
        } else if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == comment_char) {
            comment = 1;
            c = ' ';
        }
        // This runs for quoted text too, so a TAB inside a quoted name becomes a blank.
        if (c == '\t') c = ' ';
    }
}

// The reader of one statement.
struct DataReader {
    WORKWORD* work;
    PRXTYPE& st;
    bool prompted = false;
    // Index of the file in the INC... arrays. It is 0 for prompted input and again once next_line
    // has closed the file, and the code that saves the reader's state tests it for that reason.
    int32_t slot = 0;
    std::string line;
    std::string raw;           // the line as read, for the invalid-input message
    size_t p = 0;              // next character of line to look at
    // Nonzero while a comment is open. It is loaded from INCCMTFLAG and stored back there, so a
    // comment left open by one statement still holds for the next one on the same file.
    int32_t comment = 0;
    // Lines taken from the file or the prompt, empty ones included, so blank lines use up
    // line_limit too.
    int32_t lines_read = 0;
    int32_t mode = 0;
    int32_t line_limit = 0;
    std::string terminator;    // squeezed and upper-cased; empty: none
    std::string prompt;

    DataReader(WORKWORD* w, PRXTYPE& s) : work(w), st(s) {}

    void skip_blanks() {
        while (p < line.size() && line[p] == ' ') ++p;
    }
    // Moves p over blanks before it tests, so after a false result p stands on a nonblank
    // character.
    bool line_used() {
        skip_blanks();
        return p >= line.size();
    }

    // Length of the terminator standing at q (blanks between its letters
    // skipped), 0 when it does not stand there.
    size_t terminator_at(size_t q) const {
        // Without this test an empty terminator would need a separate rule, since the loop below
        // would match it at once with length 0.
        if (terminator.empty()) return 0;
        size_t k = 0;
        const size_t start = q;
        // Blanks are skipped only after the first letter has matched, so q itself must be the
        // start. With terminator "END", the text "e n d" matches and gives 5, the length including
        // the inner blanks, which is how far the caller moves p.
        while (k < terminator.size()) {
            while (q < line.size() && line[q] == ' ' && k > 0) ++q;
            if (q >= line.size() || upper(line[q]) != terminator[k]) return 0;
            ++q;
            ++k;
        }
        return q - start;
    }

    // The next line; 0 read, 1 no more input, status > 1 a failure.
    int32_t next_line(int32_t& status) {
        for (;;) {
            // The limit is tested before reading, so a statement limited to 2 lines leaves the
            // third in the file. A limit below 1 sets no bound.
            if ((mode == DATA_READ_LINES || mode == DATA_READ_TERMINATED) && line_limit >= 1 &&
                lines_read >= line_limit)
                return 1;
            p = 0;
            if (prompted) {
                std::string padded = prompt;
                // The length goes to PROMPT_LINE halved, so an odd text would lose its last
                // character: "abc" is padded to "abc " and passed as 2.
                if (padded.size() % 2 == 1 && padded.size() < 800) padded += ' ';
                st.PROMPTDIALOG = LTRUE;  // the reply comes from the prompt box
                st.INPOS = st.INLEN + 1;
                PROMPT_LINE(st, padded.data(), static_cast<int32_t>(padded.size() / 2));
                st.PROMPTDIALOG = LFALSE;
                line.assign(st.CMDBUF, static_cast<size_t>(std::clamp<int32_t>(st.INLEN, 0, CMDBUF_LEN)));
                ++lines_read;
                // An empty reply counts as the end of input, not as a field. The checks after the
                // main loop then decide whether enough values were given.
                if (trimmed(line.data(), line.size()).empty()) return 1;
                raw = line;
                // Each reply starts with its own comment flag, so a comment left open in one reply
                // does not swallow the next.
                int32_t reply_comment = 0;
                blank_data_comments(line, reply_comment, st.CMTCHAR);
                return 0;
            }
            bool failed = false;
            // A false result means either a failure or the plain end of the file, and failed tells
            // them apart. The file stays open after a failure, but is closed at its end.
            if (!FILE_READ_WHOLE_LINE(st.INCSTREAM[slot], line, failed)) {
                line.clear();
                if (failed) {
                    status = DATA_READ_ERROR;
                    st.ERRIA2 = LINE_NUMBER_ARGUMENT(FILE_NUL_LINE(st.INCSTREAM[slot]));
                    return 2;
                }
                CLOSE_INCLUDE_FILE(st, slot);
                st.INCDATA = 0;
                // With slot 0 the caller saves neither a rest of line nor a comment flag for the
                // file just closed.
                slot = 0;
                return 1;
            }
            ++lines_read;
            // An empty line goes straight back to the limit test, so raw keeps the last line that
            // had text, for the error message.
            if (line.empty()) continue;
            raw = line;
            blank_data_comments(line, comment, st.CMTCHAR);
            return 0;
        }
    }

    // A text field at p: quoted or up to a separator (or the terminator).
    std::string token() {
        skip_blanks();
        // The empty text stands for "no field". A quoted empty name gives the same result, and a
        // member column treats both as invalid input.
        if (p >= line.size() || terminator_at(p) > 0) return {};
        std::string text;
        const char c = line[p];
        if (c == '\'' || c == '"') {
            const size_t close = line.find(c, p + 1);
            // An unclosed quote uses up the whole line, so reading cannot start again in the
            // middle of the name.
            if (close == std::string::npos) {
                p = line.size();
                return {};
            }
            text = line.substr(p + 1, close - p - 1);
            p = close + 1;
        } else {
            // The first character is taken without a terminator test, as the test above has
            // already ruled one out there. Later a terminator does end the word: with "END" as
            // terminator, "ABEND" gives the field "AB".
            const size_t start = p;
            while (p < line.size() && !is_separator(line[p]) && (p == start || terminator_at(p) == 0)) ++p;
            text = line.substr(start, p - start);
        }
        // The cut comes after p has moved past the whole field, so the dropped characters are not
        // read as another field.
        const size_t limit = static_cast<size_t>(std::max(st.TXTWIDTH - 1, 1));
        if (text.size() > limit) text.resize(limit);
        return text;
    }
};

}  // namespace

// Collects fields in nums and nms, giving each the kind of the column it falls in, until a
// terminator, the end of input, the line limit or the expected count stops it. Both blocks are
// allocated even when status reports a data error, so the caller must release them on that path as
// well.
void READ_DATA_VALUES(WORKWORD* work, PRXTYPE& st, int32_t opcode, const char* file, int32_t columns,
                      int32_t expected, BLOCK_HANDLE objects, BLOCK_HANDLE kinds, int32_t mode,
                      const char* terminator, int32_t line_limit, BLOCK_HANDLE& numbers, BLOCK_HANDLE& names,
                      int32_t& number_count, int32_t& name_count, int32_t& skip_count, int32_t& status) {
    (void)objects;
    status = 0;
    number_count = name_count = skip_count = 0;
    numbers = names = 0;
    DataReader r(work, st);
    r.mode = mode;
    r.line_limit = line_limit;
    const std::string name = trimmed(file, 800);
    if (opcode == DATA_OPCODE_PROMPT) {
        r.prompted = true;
        r.prompt = name;
    } else {
        // A file that is already open is read on from where the last statement stopped; otherwise
        // it is opened and starts at its first line.
        r.slot = FIND_OPEN_INCLUDE_FILE(st, (name + '\0').c_str());
        if (r.slot > 0) {
            const int32_t s = r.slot;
            // The saved rest of a line is taken up only by a read to a terminator. In other modes
            // it is released below and reading starts with the file's next line.
            if (mode == DATA_READ_TERMINATED && st.INCBUFH[s] != 0) {
                const int32_t n = std::max(st.INCLINELEN[s], 0);
                r.line.assign(reinterpret_cast<const char*>(block_addr(work, st, st.INCBUFH[s])),
                              static_cast<size_t>(n));
                // The saved position is kept within the saved text, so p cannot point beyond the
                // line. A position equal to n makes the loop fetch a new line.
                r.p = static_cast<size_t>(std::clamp(st.INCLINEPOS[s], 0, n));
            }
            RLSBLK(st, st.INCBUFH[s]);
            st.INCLINELEN[s] = st.INCLINEPOS[s] = 0;
            r.comment = st.INCCMTFLAG[s];
        } else {
            UNIT stream = name.empty() || FILE_EXISTS(name.c_str()) == 0 ? 0 : FILE_OPEN(name.c_str(), "rt");
            if (stream == 0) {
                SET_ERRTXT(st, name);
                status = DATA_CANNOT_OPEN;
                return;
            }
            const int32_t last = st.INCLAST;
            if (PUSH_INCLUDE_FILE(st, name.c_str(), stream) != 0) {
                status = DATA_NO_MEMORY;
                return;
            }
            // INCLAST gets back the value it had before the push, so opening a data file leaves it
            // unchanged.
            st.INCLAST = last;
            r.slot = st.INCCUR;
            st.INCLINELEN[r.slot] = st.INCLINEPOS[r.slot] = 0;
            st.INCCMTFLAG[r.slot] = 0;
        }
        // Remembered so that a later TEXT_INPUT without a file name can go on with this file.
        st.INCDATA = r.slot;
    }
    if (mode == DATA_READ_TERMINATED && terminator != nullptr) {
        // Blanks are dropped and letters raised to match terminator_at, which compares against
        // upper-cased text and skips blanks in the line.
        for (size_t i = 0; terminator[i] != TXTSENTINEL && i < static_cast<size_t>(std::max(st.TXTWIDTH - 1, 1)); ++i)
            if (terminator[i] != ' ') r.terminator += upper(terminator[i]);
    }

    std::vector<double> nums;
    std::vector<std::string> nms;
    // At least one column is kept even when columns is 0, because the field count is taken modulo
    // ncol.
    std::vector<int32_t> kind(static_cast<size_t>(std::max(columns, 1)), DATA_COLUMN_SKIP);
    for (int32_t c = 1; c <= columns; ++c) kind[static_cast<size_t>(c - 1)] = get_int(work, st, kinds, c);
    const int32_t ncol = std::max(columns, 1);
    // Only numbers and names count towards expected. Skipped fields count in fields(), which fixes
    // the column, so the two totals differ as soon as a column is skipped.
    auto values = [&] { return static_cast<int64_t>(nums.size() + nms.size()); };
    auto fields = [&] { return values() + skip_count; };

    bool need_line = r.p >= r.line.size();
    bool done = false;
    while (!done && status == 0) {
        if (need_line || r.line_used()) {
            need_line = false;
            if (r.next_line(status) != 0) break;
            continue;
        }
        // A terminator at the start of a field ends the input (with the
        // copies of it that follow at once).
        if (const size_t len = r.terminator_at(r.p)) {
            r.p += len;
            // Copies may be parted by blanks and one separator. With terminator "~" and the rest
            // "~ , ~ 5", p ends just after the second "~", and "5" is left for the next statement.
            for (;;) {
                size_t q = r.p;
                while (q < r.line.size() && r.line[q] == ' ') ++q;
                if (q < r.line.size() && is_separator(r.line[q])) ++q;
                while (q < r.line.size() && r.line[q] == ' ') ++q;
                const size_t again = r.terminator_at(q);
                if (again == 0) break;
                r.p = q + again;
            }
            break;
        }
        // Fields fill the columns in turn, over line ends too. With the kinds member, number,
        // skip, the fifth field has fields() = 4, and 4 % 3 = 1 makes it a number.
        const int32_t k = kind[static_cast<size_t>(fields() % ncol)];
        if (k == DATA_COLUMN_MEMBER || k == DATA_COLUMN_INDEX) {
            std::string text = r.token();
            if (text.empty()) {
                status = DATA_INVALID;
                break;
            }
            std::vector<char> buffer(text.begin(), text.end());
            // The buffer is padded to at least NAMELEN + 1 characters, so MAKE_VALID_NAME has a
            // full name's room to work in even for a short text.
            buffer.resize(std::max<size_t>(buffer.size(), NAMELEN) + 1, ' ');
            int32_t n = static_cast<int32_t>(text.size()), unchanged = 0;
            MAKE_VALID_NAME(buffer.data(), n, 0, unchanged);
            nms.emplace_back(buffer.data(), static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
        } else if (k == DATA_COLUMN_NUMBER) {
            r.skip_blanks();
            // p stays at the sign while end moves on, so "- 5" reaches READ_NUMBER_FIELD as one
            // field with its blank.
            size_t end = r.p;
            if (end < r.line.size() && (r.line[end] == '+' || r.line[end] == '-')) {
                // The sign may stand apart from its number.
                ++end;
                while (end < r.line.size() && r.line[end] == ' ') ++end;
            }
            while (end < r.line.size() && !is_separator(r.line[end])) ++end;
            double v = 0.0;
            if (!READ_NUMBER_FIELD(st, r.line.data() + r.p, static_cast<int32_t>(end - r.p), v)) {
                status = DATA_INVALID;
                break;
            }
            nums.push_back(v);
            r.p = end;
        } else {
            // The text is thrown away unchecked, so a skipped column accepts anything, even an
            // unclosed quote.
            r.token();
            ++skip_count;
        }
        // After the field: the line's end, or a separator.
        r.skip_blanks();
        if (r.p >= r.line.size()) {
            // In a file, a line that ends here sends the loop to the next line even when the count
            // is reached, so a terminator or surplus values there are still met. A prompted read
            // goes on to the count tests instead, so the user is not asked again once all values
            // are in.
            if (!r.prompted) continue;
        } else if (is_separator(r.line[r.p])) {
            ++r.p;
            r.skip_blanks();
            if (r.p >= r.line.size() && values() < expected) continue;
        }
        if (values() < expected) continue;
        if (values() > expected) {
            st.ERRIA1 = expected;
            status = DATA_TOO_MANY;
            break;
        }
        // The count may be reached before the record is whole. With the kinds number, skip and 2
        // values expected, fields() is 3 after the second number, so the loop runs once more to
        // take the last skipped field.
        if (fields() % ncol == 0) done = true;
    }
    if (status == 0) {
        // Unlike a file, a reply must be used up: text left after the last value makes it invalid.
        if (r.prompted && !r.line_used()) status = DATA_INVALID;
        // An open count (INTBIG) has no total to compare, so whole records are asked for instead.
        // A known count is compared with the values alone.
        const bool complete = expected == INTBIG ? fields() % ncol == 0 : values() == expected;
        if (status == 0 && !complete) {
            st.ERRIA2 = static_cast<int32_t>(values());
            st.ERRIA3 = expected;
            status = DATA_COUNT;
        }
    }
    if (status == DATA_INVALID || status == DATA_READ_ERROR) SET_ERRTXT(st, name);
    // The invalid-input message shows the file's line where reading stopped.
    if (status == DATA_INVALID) {
        std::replace(r.raw.begin(), r.raw.end(), '\t', ' ');
        SET_ERRTXT2(st, trimmed(r.raw.c_str(), r.raw.size()));
    }
    // A statement up to a terminator leaves the rest of its line for the next.
    if (mode == DATA_READ_TERMINATED && r.slot > 0 && st.INCSTREAM[r.slot] != 0) {
        const int32_t s = r.slot;
        // A length of at least 1 is requested so that an empty line still gets a block; INCLINELEN
        // keeps the true length.
        int32_t n = std::max<int32_t>(static_cast<int32_t>(r.line.size()), 1), rc = 0;
        SETBLK(BLKCHAR, n, work, st, st.INCBUFH[s], rc);
        if (rc != 0) {
            RLSBLK(st, st.INCBUFH[s]);
            if (status == 0) status = DATA_NO_MEMORY;
        } else {
            // The line is saved with its comments already blanked, so taking it up again needs no
            // second pass. INCCMTFLAG holds the state at the line's end, for the line after it.
            std::memcpy(block_addr(work, st, st.INCBUFH[s]), r.line.data(), r.line.size());
            st.INCLINELEN[s] = static_cast<int32_t>(r.line.size());
            st.INCLINEPOS[s] = static_cast<int32_t>(r.p);
        }
    }
    if (r.slot > 0 && st.INCSTREAM[r.slot] != 0) st.INCCMTFLAG[r.slot] = r.comment;
    // The blocks, cut to their counts.
    number_count = static_cast<int32_t>(nums.size());
    name_count = static_cast<int32_t>(nms.size());
    // The counts are raised to 1 so that both handles refer to a block even when there are no
    // values.
    int32_t rc = 0, count = std::max(number_count, 1);
    SETBLK(BLKREAL8, count, work, st, numbers, rc);
    // A 64-character name takes NAMEWRDS eight-byte units.
    int32_t rc2 = 0, count2 = std::max(name_count, 1) * std::max(st.NAMEWRDS, 1);
    if (rc == 0) SETBLK(BLKNAME8, count2, work, st, names, rc2);
    if (rc != 0 || rc2 != 0) {
        // If either block fails both are released, and the counts go to 0 so that nothing reads
        // from them. An earlier error status is kept.
        RLSBLK(st, numbers);
        RLSBLK(st, names);
        number_count = name_count = 0;
        if (status == 0) status = DATA_NO_MEMORY;
        return;
    }
    for (int32_t i = 0; i < number_count; ++i) put_real(work, st, numbers, i + 1, nums[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < name_count; ++i) {
        const std::string& nm = nms[static_cast<size_t>(i)];
        PUT_PACKED_NAME(nullptr, block_addr(work, st, names), i + 1, nm.data(), static_cast<int32_t>(nm.size()));
    }
}

// The plain form of READ_DATA_VALUES for a file: the values are read without a terminator, and the
// limit 0 sets no bound on the lines.
void FILE_DATA_INPUT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t columns, int32_t expected,
                     BLOCK_HANDLE objects, BLOCK_HANDLE kinds, BLOCK_HANDLE& numbers, BLOCK_HANDLE& names,
                     int32_t& number_count, int32_t& name_count, int32_t& skip_count, int32_t& status) {
    READ_DATA_VALUES(work, st, 324, file, columns, expected, objects, kinds, DATA_READ_VALUES, " ", 0, numbers,
                     names, number_count, name_count, skip_count, status);
}

namespace {

// The column table of TEXT_INPUT's targets.
struct TextColumns {
    std::vector<int32_t> kind, object;
    int64_t expected = 0;
    int32_t set = 0;        // the listed set (0 none)
    int32_t attr_set = 0;   // the set of the last attribute listed
    int32_t sets = 0;
    bool scalar_seen = false, aggregate_seen = false;
};

// Fills the column table; 0 or a TEXT_IN_* result.
int32_t build_columns(WORKWORD* work, PRXTYPE& st, const int32_t* objects, const int32_t* tags, int32_t count,
                      TextColumns& c) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t o = objects[i];
        switch (tags[i]) {
            case TAG_SET: {
                // A set must be the only one in the list, and sets and attributes cannot be mixed
                // with scalar variables, whichever comes first.
                if (c.scalar_seen || c.sets >= 1) return TEXT_IN_BAD_LIST;
                ++c.sets;
                c.set = o;
                c.aggregate_seen = true;
                const bool primitive = (IS_PRIMITIVE_SET(work, st, o) & 1) != 0;
                const int32_t d = SET_DIMENSION(work, st, o);
                // A set takes one name column per dimension, so a member of a two-dimensional set
                // is read as two names.
                for (int32_t k = 0; k < d; ++k) {
                    c.kind.push_back(primitive ? DATA_COLUMN_MEMBER : DATA_COLUMN_INDEX);
                    c.object.push_back(o);
                }
                c.expected = INTBIG;
                break;
            }
            case TAG_ATTRIBUTE: {
                if (c.scalar_seen) return TEXT_IN_BAD_LIST;
                c.aggregate_seen = true;
                const int32_t t = get_int(work, st, st.ATTRSETH, o);
                // One member count serves every attribute of the list.
                if (c.attr_set != 0 && t != c.attr_set) return TEXT_IN_BAD_LIST;
                c.attr_set = t;
                c.kind.push_back(DATA_COLUMN_NUMBER);
                c.object.push_back(o);
                // A known member count is added for each attribute, so two attributes over a set
                // of 3 members expect 6 values. A listed set has already made the count open, and
                // it must stay open.
                if (c.expected != INTBIG) {
                    if (get_int(work, st, st.SETI5H, t) >= 1) c.expected += get_int(work, st, st.SETCARDH, t);
                    else c.expected = INTBIG;
                }
                break;
            }
            case TAG_VARIABLE:
                if (c.aggregate_seen) return TEXT_IN_BAD_LIST;
                c.scalar_seen = true;
                c.kind.push_back(DATA_COLUMN_NUMBER);
                c.object.push_back(o);
                if (c.expected != INTBIG) ++c.expected;
                break;
            case TAG_DEFAULT_ARG:
                // A left-out argument reads and drops one field per record. It does not add to
                // expected.
                c.kind.push_back(DATA_COLUMN_SKIP);
                c.object.push_back(-1);
                break;
            default: return TEXT_IN_NOT_WHOLE;
        }
    }
    return 0;
}

// Turns a reader status into a TEXT_IN_* result and rearranges the ERRIA numbers for its message.
// It must run before anything else overwrites what the reader left there.
int32_t map_reader_status(PRXTYPE& st, int32_t s, int64_t expected, int32_t columns, int32_t set) {
    switch (s) {
        case DATA_CANNOT_OPEN: return TEXT_IN_CANNOT_OPEN;
        case DATA_READ_ERROR: return TEXT_IN_READ_ERROR;
        case DATA_INVALID: return TEXT_IN_INVALID;
        case DATA_COUNT:
            if (expected != INTBIG) {
                st.ERRIA2 = static_cast<int32_t>(expected);
                return TEXT_IN_TOO_FEW;
            }
            // The count read is moved out of ERRIA2 before the number of columns replaces it.
            st.ERRIA3 = st.ERRIA2;
            st.ERRIA2 = columns;
            st.ERRIA4 = set;
            return TEXT_IN_OPEN_COUNT;
        case DATA_TOO_MANY:
            // An expected count of 0 comes from attributes over a set without members, so the set
            // is reported and not the surplus value.
            if (expected == 0) return TEXT_IN_EMPTY_SET;
            st.ERRIA1 = static_cast<int32_t>(expected);
            return TEXT_IN_TOO_MANY;
        default: return TEXT_IN_NO_MEMORY;
    }
}

// An int block holding the values; false when it cannot be had.
bool int_block(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h, const std::vector<int32_t>& values) {
    int32_t count = std::max<int32_t>(static_cast<int32_t>(values.size()), 1), rc = 0;
    SETBLK(BLKINT, count, work, st, h, rc);
    if (rc != 0) return false;
    for (size_t i = 0; i < values.size(); ++i) put_int(work, st, h, static_cast<int32_t>(i + 1), values[i]);
    return true;
}

}  // namespace

void TEXT_INPUT(WORKWORD* work, PRXTYPE& st, int32_t opcode, const int32_t* objects, const int32_t* tags,
                int32_t count, int32_t mode, const char* terminator, int32_t line_limit, int32_t flag,
                int32_t& status) {
    status = 0;
    // The file: the text entry after the objects, else the data file read last.
    std::string file;
    // objects and tags must have an entry beyond the count targets: the one for the file name or
    // the prompt text.
    const int32_t ftag = tags[count];
    if (ftag == TAG_TEXT && objects[count] > 0) {
        char buffer[CMDBUF_LEN + 1];
        int32_t length = 0;
        COPY_BLOCK_TEXT(work, st, objects[count], 1, buffer, length);
        file.assign(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, 800)));
    }
    // A prompt may be empty, but a file read needs a name. Without one the file in INCDATA is
    // used, if it is still open.
    if (file.empty() && opcode != DATA_OPCODE_PROMPT) {
        if (st.INCDATA > 0 && st.INCSTREAM[st.INCDATA] != 0) {
            file = trimmed(st.INCNAME[st.INCDATA], sizeof st.INCNAME[0]);
        } else {
            SET_ERRTXT(st, ftag == TAG_DEFAULT_ARG ? "<UNDEFINED>" : "");
            status = TEXT_IN_CANNOT_OPEN;
            return;
        }
    }
    TextColumns c;
    status = build_columns(work, st, objects, tags, count, c);
    if (status != 0) return;
    // Attributes of a derived set without a listed set: the set first.
    if (c.set == 0 && c.attr_set > 0 && !(IS_PRIMITIVE_SET(work, st, c.attr_set) & 1)) {
        int32_t s = 0;
        BUILD_SET(work, st, c.attr_set, s);
        if (s != 0) {
            st.ERRIA2 = c.attr_set;
            status = TEXT_IN_SET_BUILD;
            return;
        }
    }
    // Table form: a primitive set and one attribute over (that set, P).
    bool table_form = false;
    if (count == 2 && tags[0] == TAG_SET && tags[1] == TAG_ATTRIBUTE && (IS_PRIMITIVE_SET(work, st, c.set) & 1)) {
        // The attribute's set must have exactly two index positions, the first being the listed
        // set, and both sets must still be empty. With 3 members in the parent, each record is one
        // name and 3 numbers, so the two targets become 4 columns.
        const int32_t d = c.attr_set;
        const int32_t first = get_int(work, st, st.SETIXBEGH, d);
        if (get_int(work, st, st.SETIXBEGH, d + 1) - first == 2 && get_int(work, st, st.IXSETLSTH, first) == c.set &&
            get_int(work, st, st.SETCARDH, d) == 0 && get_int(work, st, st.SETCARDH, c.set) == 0) {
            const int32_t parent = get_int(work, st, st.IXSETLSTH, first + 1);
            const int32_t width = get_int(work, st, st.SETCARDH, parent);
            if (width >= 1) {
                table_form = true;
                c.kind.assign(1, DATA_COLUMN_MEMBER);
                c.object.assign(1, c.set);
                c.kind.insert(c.kind.end(), static_cast<size_t>(width), DATA_COLUMN_NUMBER);
                c.object.insert(c.object.end(), static_cast<size_t>(width), objects[1]);
            }
        }
    }
    BLOCK_HANDLE kinds = 0, objs = 0, numbers = 0, names = 0;
    // Releases whatever has been obtained so far; the handles start at 0, and each exit from here
    // on must call it.
    auto release = [&] {
        for (BLOCK_HANDLE* h : {&kinds, &objs, &numbers, &names}) RLSBLK(st, *h);
    };
    if (!int_block(work, st, kinds, c.kind) || !int_block(work, st, objs, c.object)) {
        release();
        status = TEXT_IN_NO_MEMORY;
        return;
    }
    const int32_t columns = static_cast<int32_t>(c.kind.size());
    // The sum is kept in 64 bits and capped at INTBIG, so large member counts cannot overflow the
    // reader's 32-bit count.
    const int32_t expected = static_cast<int32_t>(std::min<int64_t>(c.expected, INTBIG));
    // Holds up to 800 characters and the sentinel after them, which is the length the reader looks
    // at.
    std::vector<char> fname(801, ' ');
    std::memcpy(fname.data(), file.data(), std::min<size_t>(file.size(), 800));
    fname[std::min<size_t>(file.size(), 800)] = TXTSENTINEL;
    int32_t nnum = 0, nname = 0, nskip = 0, s = 0;
    READ_DATA_VALUES(work, st, opcode, fname.data(), columns, expected, objs, kinds, mode, terminator, line_limit,
                     numbers, names, nnum, nname, nskip, s);
    if (s != 0) {
        status = map_reader_status(st, s, c.expected, columns, c.set);
        release();
        return;
    }
    const int64_t read = int64_t(nnum) + nname + nskip;
    // The test for 0 columns comes first, as the remainder cannot be taken by 0. Otherwise 12
    // fields in 3 columns make 4 records, while 13 are refused.
    if (columns == 0 || read % columns != 0) {
        status = TEXT_IN_NOT_WHOLE;
        release();
        return;
    }
    const int32_t records = static_cast<int32_t>(read / columns);
    STORE_TEXT_VALUES(work, st, count, records, objects, tags, nnum, numbers, nname, names, flag, table_form, status);
    release();
}

// Checks the list, stores the set's members, then hands each target its share of the numbers in
// list order. The members must come first, because the attributes' member counts are read from the
// sets afterwards.
void STORE_TEXT_VALUES(WORKWORD* work, PRXTYPE& st, int32_t count, int32_t records, const int32_t* objects,
                       const int32_t* tags, int32_t number_count, BLOCK_HANDLE& numbers, int32_t name_count,
                       BLOCK_HANDLE names, int32_t flag, bool table_form, int32_t& status) {
    status = 0;
    int32_t set = 0, attr_set = 0, attributes = 0;
    bool scalar_seen = false;
    // This pass only checks, so a list it refuses leaves the model as it was.
    for (int32_t i = 0; i < count; ++i) {
        if (tags[i] == TAG_SET) {
            if (set != 0 || scalar_seen) {
                status = TEXT_IN_BAD_LIST;
                return;
            }
            set = objects[i];
        } else if (tags[i] == TAG_ATTRIBUTE) {
            if (scalar_seen) {
                status = TEXT_IN_BAD_LIST;
                return;
            }
            const int32_t t = get_int(work, st, st.ATTRSETH, objects[i]);
            // Every attribute of the list takes one value per member of one
            // set: attributes of different sets would be misread.
            if (attr_set != 0 && t != attr_set) {
                status = TEXT_IN_BAD_LIST;
                return;
            }
            attr_set = t;
            ++attributes;
        } else if (tags[i] == TAG_VARIABLE) {
            scalar_seen = true;
        }
    }
    if (set != 0) {
        int32_t s = 0;
        // The names are taken in record order, and a failure returns before any number is stored.
        STORE_SET_MEMBERS(work, st, set, names, 1, name_count, s);
        switch (s) {
            case 0: break;
            case MEMBERS_NO_MEMORY: status = TEXT_IN_NO_MEMORY; return;
            case MEMBERS_ALREADY_DEFINED: status = TEXT_IN_SET_DEFINED; return;
            case MEMBERS_NOT_WHOLE: status = TEXT_IN_MEMBERS_NOT_WHOLE; return;
            case MEMBERS_NOT_IN_PARENT: status = TEXT_IN_NOT_IN_PARENT; return;
            case MEMBERS_BUILD_FAILED:
                st.ERRIA2 = set;
                status = TEXT_IN_SET_BUILD;
                return;
            case MEMBERS_DUPLICATE: status = TEXT_IN_DUPLICATE; return;
            default: status = TEXT_IN_NOT_WHOLE; return;
        }
    } else if (attr_set != 0 && !(IS_PRIMITIVE_SET(work, st, attr_set) & 1)) {
        int32_t s = 0;
        BUILD_SET(work, st, attr_set, s);
        if (s != 0) {
            st.ERRIA2 = attr_set;
            status = TEXT_IN_SET_BUILD;
            return;
        }
    }
    // Records hold one value per attribute, but STORE_VAR_VALUES wants each attribute's values
    // side by side. For two attributes and 3 records, a1 b1 a2 b2 a3 b3 must become a1 a2 a3 b1 b2
    // b3.
    if (attributes >= 2 && !table_form) {
        int32_t s = 0;
        TRANSPOSE_VALUES(work, st, numbers, records, attributes, s);
        if (s != 0) {
            status = TEXT_IN_NO_MEMORY;
            return;
        }
    }
    // Position of the next unused number, counted from 1 and shared by scalars and attributes.
    int32_t next = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (tags[i] == TAG_VARIABLE) {
            if (next > number_count) {
                status = TEXT_IN_NOT_WHOLE;
                return;
            }
            FIX_VAR_VALUE(work, st, objects[i], get_real(work, st, numbers, next++), flag);
            continue;
        }
        if (tags[i] != TAG_ATTRIBUTE) continue;
        const int32_t read_set = set != 0 ? set : attr_set;
        // An empty primitive set gets numbered members, one per record, so its attributes have
        // somewhere to put their values. After the first attribute the set is no longer empty and
        // this is passed over.
        if ((IS_PRIMITIVE_SET(work, st, read_set) & 1) && get_int(work, st, st.SETCARDH, read_set) == 0 &&
            records >= 1) {
            int32_t s = 0;
            MAKE_NUMBERED_MEMBERS(work, st, read_set, records, s);
            if (s != 0) {
                status = TEXT_IN_NO_MEMORY;
                return;
            }
        }
        // The order matters in the table form: the listed set is built before the two-index set
        // that is made from it. Otherwise the second entry is 0 and is skipped.
        for (int32_t s_build : {read_set, table_form ? attr_set : 0}) {
            if (s_build == 0) continue;
            int32_t s = 0;
            BUILD_SET(work, st, s_build, s);
            if (s != 0) {
                st.ERRIA2 = s_build;
                status = TEXT_IN_SET_BUILD;
                return;
            }
        }
        // Without records the sets are still built, but no values are stored.
        if (records < 1) continue;
        const int32_t members = get_int(work, st, st.SETCARDH, attr_set);
        if (members < 1) {
            status = TEXT_IN_EMPTY_SET;
            return;
        }
        // Never takes more than the numbers left, so the run stays inside the block. If none are
        // left, take falls below 1 and nothing is stored.
        const int32_t take = std::min(members, number_count - next + 1);
        if (take >= 1) {
            const double* run = reinterpret_cast<const double*>(block_addr(work, st, numbers)) + (next - 1);
            STORE_VAR_VALUES(work, st, objects[i], run, take, flag);
        }
        // Moves on by the full member count, even if fewer were stored. With 3 members, the first
        // attribute's run starts at 1 and the second's at 4.
        next += members;
    }
}
