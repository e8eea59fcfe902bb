// The browser's list and table reports (see table_reports.h).
#include "engine/reports/table_reports.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/executor/table_display.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/list_report.h"
#include "engine/reports/list_table.h"
#include "engine/reports/report_table.h"

namespace {

// An object with 16 index positions still passes; too_many_positions refuses from 17 on.
constexpr int32_t kTableDimensionLimit = 16;
constexpr int32_t kHeaderRoom = 24;  // TXTWIDTH less this is the room of a header text
constexpr int32_t kRowNumberDigits = 32;
constexpr int32_t kValueWidth = 16;
constexpr int32_t kSetsAll = 10, kSetsAllAttributes = 11;

// In the order in which SETLISTREPORT adds the items of an attribute or scalar variable. The
// primal kinds use just the first two, so a reordering here must be matched there and in
// scalar_lists.
constexpr const char* kVariableCaptions[] = {"VARIABLE", "PRIMAL", "DUAL", "LOWER", "UPPER", "TYPE", "CLASS"};
// Same order as the items of row_items; the slack kinds take the first two.
constexpr const char* kRowCaptions[] = {"ROW", "SLACK", "DUAL", "TYPE", "CLASS"};

std::string stored_name(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE names, int32_t k) {
    char name[NAMELEN + 1];
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, names), k, NAMELEN, name, length);
    while (length > 0 && name[length - 1] == ' ') --length;
    return std::string(name, static_cast<size_t>(std::max(length, 0)));
}

// The name up to its zero byte or first blank, at most NAMELEN characters.
std::string name_word(const char* name) {
    std::string word;
    for (int32_t i = 0; name != nullptr && name[i] != '\0' && name[i] != ' ' && i < NAMELEN; ++i) word.push_back(name[i]);
    return word;
}

// The added blank ends the name for the search, as in FIND_SET_BY_NAME. Callers test both results,
// since a name may exist as another kind of object.
void lookup(WORKWORD* work, PRXTYPE& st, const std::string& word, int32_t& kind, int32_t& index) {
    const std::string key = word + " ";
    FIND_MODEL_NAME(work, st, key.c_str(), kind, index);
}

// One blank and the text, to unit: whole, also when a single field is
// wider than the page.
void list_line(PRXTYPE& st, UNIT unit, const std::string& text) {
    const std::string line = " " + text;
    WRITE_WHOLE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()), 1);
}

// One blank and the fields, as many on a line as the page holds whole; a
// field that does not fit goes on with the next line.
void list_fields(PRXTYPE& st, UNIT unit, const std::vector<std::string>& fields) {
    const size_t page = static_cast<size_t>(std::max(REPORT_PAGE_WIDTH(st), 1));
    std::string line;
    for (const std::string& field : fields) {
        // The fit is measured without trailing blanks, so padding alone does not force a break.
        // For a text of blanks only, npos + 1 wraps to 0 and the whole of it is erased.
        std::string longer = line + field;
        longer.erase(longer.find_last_not_of(' ') + 1);
        // The 1 is the blank that list_line puts in front: on a page of 80, 79 characters still
        // fit. Testing for an empty line first keeps an overwide first field from causing a blank
        // line before it.
        if (!line.empty() && 1 + longer.size() > page) {
            list_line(st, unit, line);
            line.clear();
        }
        line += field;
    }
    list_line(st, unit, line);
}

int32_t index_positions(WORKWORD* work, PRXTYPE& st, int32_t s) {
    // Set s owns the entries from SETIXBEGH(s) up to the one before SETIXBEGH(s + 1), so starts of
    // 5 and 7 give 2 positions. Equal starts still count as one position, which keeps the order
    // array of show_table from being empty.
    return std::max(get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s), 1);
}

// The table of set s (attribute position 0) or of one of its attributes; the
// last index position runs across when there are two or more. false after
// message 238 or 239.
bool show_table(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t attribute, int32_t d, int32_t& lines) {
    // The identity order 1..d: index positions are laid out as declared, without a permutation.
    std::vector<int32_t> order(static_cast<size_t>(d));
    for (int32_t k = 0; k < d; ++k) order[static_cast<size_t>(k)] = k + 1;
    int32_t code = 0;
    lines = 0;
    TABLE_DISPLAY(work, st, s, attribute, order.data(), d > 1 ? 1 : 0, st.SCRUNIT, lines, code);
    if (code == TABLE_TOO_MANY_DIMENSIONS) ERRMSH(work, st, ERR_OBJECTS_DISPLAYED_TABLE_LIMITED);
    else if (code == TABLE_TOO_WIDE) ERRMSH(work, st, ERR_REPORT_TOO_WIDE_DISPLAY);
    return code == 0;
}

// Called before the heading of the object is written, so a refused object leaves no heading
// without a table. ERRIA1 carries the limit to the message.
bool too_many_positions(WORKWORD* work, PRXTYPE& st, int32_t d) {
    if (d <= kTableDimensionLimit) return false;
    st.ERRIA1 = kTableDimensionLimit;
    ERRMSH(work, st, ERR_OBJECTS_DISPLAYED_TABLE_LIMITED);
    return true;
}

// The item list of one object, handed to the list report writer.
struct Items {
    std::string text;
    // Parallel to each other, one entry per item. The texts are joined without separators and ends
    // holds the running length: "COST" then "QTY" gives the text COSTQTY with ends 4 and 7.
    std::vector<int32_t> ends, codes;
    void add(const std::string& t, int32_t code) {
        text += t;
        ends.push_back(static_cast<int32_t>(text.size()));
        codes.push_back(code);
    }
};

// Carries the state of one SETLISTREPORT call across the objects it prints. Each write copies the
// items into blocks of the work array, has WRITE_LIST_REPORT print them, and gathers the header
// line numbers it returns into the caller's array; the blocks are released before write returns.
class ListReport {
public:
    ListReport(WORKWORD* work, PRXTYPE& st, int32_t* lines, int32_t size)
        : work_(work), st_(st), lines_(lines), size_(size) {}

    // Writes one object's report; after_blank: the kinds that end each object
    // with a blank line (their header lines count from the running total).
    void write(const Items& items, int32_t header_mode, const char* const* captions, int32_t ncaptions,
               bool after_blank) {
        BLOCK_HANDLE text = 0, ends = 0, codes = 0, head = 0;
        const int32_t n = static_cast<int32_t>(items.codes.size());
        // At least one element per block, so that a report without items, as made by empty(),
        // still has blocks to pass on.
        int32_t c1 = std::max<int32_t>(static_cast<int32_t>(items.text.size()), 1), c2 = std::max(n, 1), c3 = c2;
        int32_t s1 = 0, s2 = 0, s3 = 0;
        SETBLK(BLKCHAR, c1, work_, st_, text, s1);
        // Each allocation is tried only after the earlier ones succeeded, so at most one of the
        // three codes is nonzero and that one becomes the status.
        if (s1 == 0) SETBLK(BLKINT, c2, work_, st_, ends, s2);
        if (s1 == 0 && s2 == 0) SETBLK(BLKINT, c3, work_, st_, codes, s3);
        status_ = s1 != 0 ? s1 : s2 != 0 ? s2 : s3;
        if (status_ != 0) {
            for (BLOCK_HANDLE* h : {&text, &ends, &codes}) RLSBLK(st_, *h);
            ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
            // Tells the loops over rows and sets to end; otherwise they would try again, and raise
            // the message again, for each remaining object.
            stopped_ = true;
            return;
        }
        if (!items.text.empty()) std::memcpy(block_addr(work_, st_, text), items.text.data(), items.text.size());
        for (int32_t i = 1; i <= n; ++i) {
            put_int(work_, st_, ends, i, items.ends[static_cast<size_t>(i - 1)]);
            put_int(work_, st_, codes, i, items.codes[static_cast<size_t>(i - 1)]);
        }
        // One blank field of LIST_HEADER_WIDTH characters per caption, with caption k starting at
        // k * LIST_HEADER_WIDTH. Each caption overwrites as many blanks as it has characters, so
        // it must fit its field or the later ones shift.
        std::string headers(static_cast<size_t>(LIST_HEADER_WIDTH * std::max(ncaptions, 1)), ' ');
        for (int32_t k = 0; k < ncaptions; ++k)
            headers.replace(static_cast<size_t>(k * LIST_HEADER_WIDTH), std::strlen(captions[k]), captions[k]);
        const int32_t no_values = 0;
        int32_t nhead = 0, nlines = 0;
        const char file[1] = {TXTSENTINEL};
        // Overwrites the status of the previous object, so status() tells about the last write
        // alone.
        WRITE_LIST_REPORT(work_, st_, file, n, text, ends, codes, ' ', header_mode, headers.data(), LTRUE, head, nhead,
                          nlines, LTRUE, &no_values, 1, TXTSENTINEL, status_);
        if (after_blank) WRITE_BLANK_LINES(st_, st_.SCRUNIT, 1);
        for (int32_t k = 1; k <= nhead && count_ < size_ && head != 0; ++k)
            lines_[count_++] = (after_blank ? written_ : 0) + get_int(work_, st_, head, k);
        // The extra 1 is the blank line written after the object.
        if (after_blank) written_ += nlines + 1;
        for (BLOCK_HANDLE* h : {&text, &ends, &codes, &head}) RLSBLK(st_, *h);
    }
    // A report with no items (the kinds that have no list).
    void empty() { write(Items{}, 1, nullptr, 0, false); }

    bool stopped() const { return stopped_; }
    int32_t count() const { return count_; }
    // Writable because scalar_lists prints without write() and sets the count itself;
    // SETLISTREPORT can then return the count from one place for all kinds.
    int32_t& count() { return count_; }
    int32_t status() const { return status_; }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t* lines_;
    int32_t size_;
    int32_t count_ = 0;
    // Lines written so far, blank lines included; kept up only for the kinds that end an object
    // with a blank line.
    int32_t written_ = 0;
    int32_t status_ = 0;
    // Set on a failed allocation only. A nonzero status from the list writer does not set it, so
    // the loops go on after that.
    bool stopped_ = false;
};

// The item list of one set, with its attributes when asked.
Items set_items(WORKWORD* work, PRXTYPE& st, int32_t s, bool attributes) {
    Items items;
    items.add(stored_name(work, st, st.SETNAMEH, s), ITEM_SET_MEMBERS);
    // The attributes of a set are numbered consecutively, from SETATTRH(s) to just before
    // SETATTRH(s + 1); equal entries mean that the set has none.
    if (attributes)
        for (int32_t a = get_int(work, st, st.SETATTRH, s); a < get_int(work, st, st.SETATTRH, s + 1); ++a)
            items.add(stored_name(work, st, st.ATTRNAMEH, a), ITEM_VALUE + 4);
    return items;
}

// The same row text goes in once per column, and the code picks what is printed for it: two items,
// or five with all. Their order must stay that of kRowCaptions.
Items row_items(const std::string& t, bool all) {
    Items items;
    items.add(t, ITEM_PRINTABLE_NAME);
    items.add(t, ITEM_SLACK);
    if (all) {
        items.add(t, ITEM_DUAL);
        items.add(t, ITEM_ROW_TYPE);
        items.add(t, ITEM_ROW_CLASS);
    }
    return items;
}

// The row text of kinds 5 and 6: a row name's stored name, or the number of
// a row without a name of its own; empty when the text names neither.
std::string row_text(WORKWORD* work, PRXTYPE& st, const char* name) {
    const std::string word = name_word(name);
    int32_t kind = 0, j = 0;
    lookup(work, st, word, kind, j);
    // Names are tried before numbers, so digits are read as a row number only when no row name
    // matched.
    if (kind == NAME_ROW && j >= 1) return stored_name(work, st, st.RNAMEH, j);
    if (name == nullptr || name[0] < '0' || name[0] > '9') return "";
    int64_t k = 0;
    for (int32_t i = 0; i < kRowNumberDigits && name[i] >= '0' && name[i] <= '9'; ++i) {
        k = k * 10 + (name[i] - '0');
        // Checked after each digit, so k cannot overflow however many digits follow. With 120
        // rows, "1205" passes at 120 and is refused at 1205.
        if (k > st.NUMCON) return "";
    }
    // A nonzero ROWNAMEH entry means the row has a name and must be asked for by it. Without that
    // table no number is accepted, and neither is 0.
    if (k < 1 || st.ROWNAMEH == 0 || get_int(work, st, st.ROWNAMEH, static_cast<int32_t>(k)) != 0) return "";
    char digits[16];
    int32_t length = 0;
    // Written anew from the number, so leading zeros disappear: "007" becomes "7".
    INT_TO_TEXT10(static_cast<int32_t>(k), digits, length);
    return std::string(digits, static_cast<size_t>(length));
}

// A value of the scalar-variable lists, right-aligned in 16 characters.
std::string value_field(double x) {
    // Holds no ending zero byte; the length n, at most 16, bounds the copy and keeps the padding
    // from going negative.
    char text[kValueWidth];
    int32_t n = 0;
    FORMAT_G16_COMPACT(text, x, n);
    return std::string(static_cast<size_t>(kValueWidth - n), ' ') + std::string(text, static_cast<size_t>(n));
}

// Seven blanks and the nine characters of "-INFINITY" make the same 16 as value_field. The sign
// printed comes from the caller's text, not from x.
std::string bound_field(const PRXTYPE& st, double x, const char* infinite) {
    if (std::fabs(x) >= st.PINF) return std::string(7, ' ') + infinite;
    return value_field(x);
}

// The lists of every scalar variable, kinds 16 (name, primal) and 17 (all
// seven columns), written line by line.
void scalar_lists(WORKWORD* work, PRXTYPE& st, bool all, int32_t mark_first, int32_t* lines, int32_t size,
                  int32_t& count) {
    const int32_t columns = all ? 7 : 2;
    // A value column is a blank and 16 characters. Entry 0 is unused, because the name column
    // takes its width from the longest name.
    const int32_t widths[] = {0, 17, 17, 17, 17, 5, 6};
    // Starts at the length of "VARIABLE", so the caption fits even when all names are shorter.
    int32_t e = 8;
    for (int32_t i = 1; i <= st.NSCLVARS; ++i)
        e = std::max(e, static_cast<int32_t>(stored_name(work, st, st.SCLNAMEH, i).size()));
    std::vector<std::string> header;
    for (int32_t j = 0; j < columns; ++j) {
        const std::string c = kVariableCaptions[j];
        const int32_t m = static_cast<int32_t>(c.size());
        if (j == 0) {
            header.push_back(c + " " + std::string(static_cast<size_t>(std::max(e + 1 - m - 1, 0)), ' '));
        } else {
            // Right-aligned with one blank after it: PRIMAL gets 17 - 6 - 1 = 10 blanks before it.
            // The first value has no leading blank, so each numeric caption ends above the last
            // character of its values.
            header.push_back(std::string(static_cast<size_t>(std::max(widths[j] - m - 1, 0)), ' ') + c + " ");
        }
    }
    list_fields(st, st.SCRUNIT, header);
    count = 0;
    if (mark_first >= 0 && size >= 1) lines[count++] = 1;
    for (int32_t i = 1; i <= st.NSCLVARS; ++i) {
        std::vector<std::string> line{stored_name(work, st, st.SCLNAMEH, i)};
        line[0].resize(static_cast<size_t>(e + 1), ' ');
        line.push_back(value_field(get_real(work, st, st.VARVALH, i)));
        if (all) {
            line.push_back(" " + value_field(get_real(work, st, st.VARDJH, i)));
            double lb = get_real(work, st, st.VARLBH, i), ub = get_real(work, st, st.VARUBH, i);
            // Without this exchange the lower bound of such a variable would be printed as 0.
            if (ub <= -st.PINF && lb == 0.0) {  // the marking of a variable free in sign
                lb = -st.PINF;
                ub = st.PINF;
            }
            line.push_back(" " + bound_field(st, lb, "-INFINITY"));
            line.push_back(" " + bound_field(st, ub, "+INFINITY"));
            line.push_back(get_int(work, st, st.VARTYPH, i) == 1 ? " I" : " C");
            line.push_back(std::string(4, ' ') + VARIABLE_CLASS_TEXT(work, st, i));
        }
        list_fields(st, st.SCRUNIT, line);
    }
}

}  // namespace

// Returns 0 also when the name belongs to another kind of object. "plant1(I)" is cleaned to PLANT1
// with n = 6. A name that fills all NAMELEN characters gets no ending zero byte in buffer, so
// callers must go by n.
int32_t FIND_SET_BY_NAME(WORKWORD* work, PRXTYPE& st, const char* name, char* buffer, int32_t& n) {
    n = 0;
    for (int32_t i = 0; i < NAMELEN && name != nullptr; ++i) {
        char c = ' ';
        UPPER_CHAR(c, name[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            buffer[i] = '\0';
            break;
        }
        buffer[i] = c;
        n = i + 1;
    }
    std::string key(buffer, static_cast<size_t>(n));
    key.push_back(' ');
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(work, st, key.c_str(), kind, index);
    return kind == NAME_SET ? index : 0;
}

// Puts exactly 16 characters into text and no ending zero byte, so n is the only guide to where
// the value ends.
void FORMAT_G16_COMPACT(char* text, double value, int32_t& n) {
    const std::string field = fmt_G(value, kValueWidth, 8);
    n = 0;
    for (char c : field)
        if (c != ' ' && n < kValueWidth) text[n++] = c;
    std::memset(text + n, ' ', static_cast<size_t>(kValueWidth - n));
}

extern "C" {

void ATTRTABLEREPORT(WORKWORD* work, PRXTYPE* state, const char* name, int32_t, int32_t* size, int32_t* lines) {
    PRXTYPE& st = *state;
    int32_t kind = 0, a = 0;
    lookup(work, st, name_word(name), kind, a);
    if (kind != NAME_ATTRIBUTE || a < 1) {
        ERRMSH(work, st, ERR_UNEXPECTED);
        *size = 0;
        return;
    }
    const std::string attribute = stored_name(work, st, st.ATTRNAMEH, a);
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    const int32_t d = index_positions(work, st, s);
    // Tested before the heading, so a refused attribute writes nothing and returns a count of 0.
    if (too_many_positions(work, st, d)) {
        *size = 0;
        return;
    }
    const size_t room = static_cast<size_t>(std::max(st.TXTWIDTH - kHeaderRoom, 0));
    list_line(st, st.OUTUNIT, attribute.substr(0, room) + ":");
    int32_t count = 0;
    if (*size >= 1) lines[count++] = 1;
    int32_t n = 0;
    // The position within the set counts from 1, as 0 stands for the set itself: with the set's
    // first attribute at 9, attribute 11 is position 3. The result is not needed, because the
    // heading is already out and stays counted even if the table fails.
    show_table(work, st, s, a - get_int(work, st, st.SETATTRH, s) + 1, d, n);
    *size = count;
}

void SETTABLEREPORT(WORKWORD* work, PRXTYPE* state, const char* name, int32_t, int32_t* size, int32_t* lines) {
    PRXTYPE& st = *state;
    // Tested before the name search, which would stop at the colon and look for a set called SETS.
    const bool every = name != nullptr && std::strncmp(name, "SETS:", 5) == 0;
    std::vector<int32_t> sets;
    std::string header;
    if (every) {
        for (int32_t s = 1; s <= st.NSETS; ++s) sets.push_back(s);
    } else {
        char buffer[NAMELEN + 1];
        int32_t n = 0;
        const int32_t s = FIND_SET_BY_NAME(work, st, name, buffer, n);
        if (s < 1) {
            ERRMSH(work, st, ERR_UNEXPECTED);
            *size = 0;
            return;
        }
        sets.push_back(s);
        // A single set is headed by the caller's text, cut to the room of a header, while the run
        // over all sets uses the stored names.
        const int32_t length = std::min(TEXT_LENGTH(name), std::max(st.TXTWIDTH - kHeaderRoom, 0));
        header.assign(name, static_cast<size_t>(std::max(length, 0)));
    }
    int32_t count = 0, written = 0;
    for (int32_t s : sets) {
        const int32_t d = index_positions(work, st, s);
        // Ends the whole run, not just this set; the headings recorded for earlier sets remain in
        // the count.
        if (too_many_positions(work, st, d)) break;
        WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
        list_line(st, st.OUTUNIT, (every ? stored_name(work, st, st.SETNAMEH, s) : header) + ":");
        // The blank line comes first, so the heading is the second line of its block.
        if (count < *size) lines[count++] = written + 2;
        int32_t n = 0;
        if (!show_table(work, st, s, 0, d, n)) break;
        written += n + 2;
    }
    *size = count;
}

// Chooses the objects and columns for a list kind and leaves the printing to one ListReport, or to
// scalar_lists for the lists of all scalar variables. A name that matches no object of the wanted
// kind prints nothing, returns a count of 0 and still gives true, because no write has set a
// status.
int32_t SETLISTREPORT(WORKWORD* work, PRXTYPE* state, const int32_t* kind_in, const int32_t* mark_first,
                      int32_t* lines, int32_t* size, const char* name, int32_t) {
    PRXTYPE& st = *state;
    const int32_t kind = *kind_in;
    ListReport report(work, st, lines, *size);
    const std::string word = name_word(name);
    bool ok = true;
    switch (kind) {
        case LIST_ALL_VARIABLES_PRIMAL:
        case LIST_ALL_VARIABLES_ALL:
            scalar_lists(work, st, kind == LIST_ALL_VARIABLES_ALL, *mark_first, lines, *size, report.count());
            break;
        case LIST_ATTRIBUTE_PRIMAL:
        case LIST_ATTRIBUTE_ALL:
        case LIST_SCALAR_PRIMAL:
        case LIST_SCALAR_ALL: {
            const bool attribute = kind == LIST_ATTRIBUTE_PRIMAL || kind == LIST_ATTRIBUTE_ALL;
            int32_t k = 0, index = 0;
            lookup(work, st, word, k, index);
            if (k != (attribute ? NAME_ATTRIBUTE : NAME_SCALAR) || index < 1) break;
            Items items;
            const bool all = kind == LIST_ATTRIBUTE_ALL || kind == LIST_SCALAR_ALL;
            // An attribute's items read its variables (codes 4, 5, 15..18),
            // a scalar variable's the variable itself (0, 1, 19..22).
            const int32_t shift = attribute ? 4 : 0;
            items.add(word, attribute ? ITEM_PRINTABLE_NAME : ITEM_QUOTED_TEXT);
            items.add(word, ITEM_VALUE + shift);
            if (all) {
                items.add(word, ITEM_REDUCED_COST + shift);
                // The shift runs the other way here: these four codes are the attribute's own and
                // a scalar variable adds 4, while value and reduced cost add 4 for an attribute.
                for (int32_t code : {ITEM_LOWER, ITEM_UPPER, ITEM_TYPE, ITEM_CLASS}) items.add(word, code + (attribute ? 0 : 4));
            }
            // As many captions as items, 2 or 7, which keeps headers and columns paired.
            report.write(items, 0, kVariableCaptions, static_cast<int32_t>(items.codes.size()), false);
            break;
        }
        case LIST_ROW_SLACK:
        case LIST_ROW_ALL: {
            const std::string t = row_text(work, st, name);
            if (t.empty()) break;
            const Items items = row_items(t, kind == LIST_ROW_ALL);
            report.write(items, 0, kRowCaptions, static_cast<int32_t>(items.codes.size()), true);
            break;
        }
        case LIST_ALL_ROWS_SLACK:
        case LIST_ALL_ROWS_ALL:
            for (int32_t j = 1; j <= st.NROWNAMES && !report.stopped(); ++j) {
                const Items items = row_items(stored_name(work, st, st.RNAMEH, j), kind == LIST_ALL_ROWS_ALL);
                report.write(items, 0, kRowCaptions, static_cast<int32_t>(items.codes.size()), true);
            }
            break;
        case kSetsAll:
        case kSetsAllAttributes:
            for (int32_t s = 1; s <= st.NSETS && !report.stopped(); ++s)
                report.write(set_items(work, st, s, kind == kSetsAllAttributes), 1, nullptr, 0, true);
            break;
        default:
            // The kinds for all sets were taken by the cases above, so what arrives here is a
            // single set or a kind without a list, which gets an empty report.
            if (kind <= LIST_SET_ATTRIBUTES) {
                char buffer[NAMELEN + 1];
                int32_t n = 0;
                const int32_t s = FIND_SET_BY_NAME(work, st, name, buffer, n);
                if (s >= 1) report.write(set_items(work, st, s, kind == LIST_SET_ATTRIBUTES), 1, nullptr, 0, true);
            } else {
                report.empty();
            }
            break;
    }
    ok = report.status() == 0;
    *size = report.count();
    return ok ? LTRUE : LFALSE;
}

}  // extern "C"
