// The list report writer (see list_report.h).
#include "engine/reports/list_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/report_lines.h"
#include "engine/reports/report_table.h"

namespace {

constexpr int32_t kGap = 1;  // blanks between fixed columns
constexpr int32_t kLineRoom = REPORT_LINE_LEN;

// The default also covers lack of memory, so a status added to the table builder needs its own
// case here to get another message.
int32_t table_error(int32_t status) {
    switch (status) {
        case TABLE_BAD_ITEM: return ERR_UNRECOGNIZED_OBJECT_NAME;
        case TABLE_DUALS_OFF: return ERR_DUAL_VALUE_REQUESTED_BUT;
        case TABLE_ROW_SUBSTITUTED: return ERR_RANGE_VALUES_REQUESTED_ROW;
        case TABLE_ROWS_NOT_COLLECTED: return ERR_UNEXPECTED;
        case TABLE_LENGTHS_DIFFER: return ERR_OUTPUT_OPERATION_FAILED_MODEL;
        case TABLE_RANGES_OFF: return ERR_RANGE_VALUES_REPORTED_WHEN;
        default: return ERR_GENERATOR_OUT_OF_MEMORY;
    }
}

// Writes the lines and keeps the caller's counts. n_lines counts header and data lines alike, and
// head_lines records which of them are headers, so lines must go out through these methods for the
// numbers to stay right.
struct Writer {
    WORKWORD* work;
    PRXTYPE& st;
    UNIT unit;
    BLOCK_HANDLE& head_lines;
    int32_t& n_head_lines;
    int32_t& n_lines;
    // Entries that head_lines has room for; 0 makes the first header line set up the block.
    int32_t head_room = 0;

    // Fixed columns are laid out within the page; only a single field wider
    // than the page makes a longer line, and that is written whole, never cut.
    void data_line(char* line) {
        BLANK_ZERO_EXPONENTS(line, kLineRoom, kLineRoom);
        WRITE_WHOLE_LINE(st, unit, line, kLineRoom, 1);
        ++n_lines;
    }
    // A record of separated fields is one line of any length: the file is
    // meant for another program, which reads a line as a record. Its numbers
    // had their zero exponents blanked field by field.
    void record_line(const std::string& line) {
        WRITE_WHOLE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()), 1);
        ++n_lines;
    }
    bool header_line(const std::string& text) {
        // The line is built in the shared OUTLINE buffer, padded with blanks and cut at
        // OUTLINE_LEN.
        std::memset(st.OUTLINE, ' ', OUTLINE_LEN);
        std::memcpy(st.OUTLINE, text.data(), std::min<size_t>(text.size(), OUTLINE_LEN));
        WRITE_WHOLE_LINE(st, unit, st.OUTLINE, OUTLINE_LEN, 1);
        ++n_head_lines;
        if (n_head_lines > head_room) {
            // The room grows from 34 to 102 to 238 entries: the 35th header line asks for 2 * 34 +
            // 34.
            int32_t grown = 2 * (n_head_lines - 1) + 34, rc = 0;
            SETBLK(BLKINT, grown, work, st, head_lines, rc);
            if (rc != 0) return false;
            head_room = grown;
        }
        // Counted before it is stored, so the entry is the line's own number, starting from 1.
        ++n_lines;
        put_int(work, st, head_lines, n_head_lines, n_lines);
        return true;
    }
};

// The report into the stream given (not 0: kept open), else into the file
// named or OUTUNIT.
void list_report(WORKWORD* work, PRXTYPE& st, const char* file, UNIT given, int32_t n, BLOCK_HANDLE text,
                 BLOCK_HANDLE ends, BLOCK_HANDLE codes, char mode, int32_t header_mode, const char* header_texts,
                 int32_t progress, BLOCK_HANDLE& head_lines, int32_t& n_head_lines, int32_t& n_lines,
                 int32_t report_errors, const int32_t* caller_values, int32_t caller_count, char separator,
                 int32_t& status) {
    // Cleared first, so a report that fails early returns no counts from a previous one.
    n_lines = n_head_lines = 0;
    BLOCK_HANDLE kinds = 0, index = 0, item_cols = 0, texts = 0, values = 0, widths = 0;
    int32_t nrows = 0, ncols = 0;
    BUILD_REPORT_TABLE(work, st, n, text, ends, codes, progress, kinds, index, item_cols, texts, values, widths,
                       nrows, ncols, caller_values, caller_count, status);
    const bool report = is_true(report_errors);
    const bool show_progress = is_true(progress);
    UNIT unit = 0;
    bool opened = false;
    // Each exit below passes through here. It closes the file only if this call opened it, so a
    // given stream and OUTUNIT stay open, and it releases the six table blocks. The head_lines
    // block is not among them, since it goes back to the caller.
    auto finish = [&] {
        if (show_progress) host().KSBREMV();
        if (opened) FILE_CLOSE(unit);
        for (BLOCK_HANDLE* h : {&kinds, &index, &item_cols, &texts, &values, &widths}) RLSBLK(st, *h);
    };
    if (status > 0) {
        if (report) ERRMSH(work, st, table_error(status));
        return finish();
    }
    // The output.
    std::string name;
    // The name ends at the sentinel or after kLineRoom characters, and its trailing blanks are
    // dropped, so a name of blanks counts as none.
    if (file != nullptr)
        for (int32_t k = 0; k < kLineRoom && file[k] != TXTSENTINEL; ++k) name.push_back(file[k]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A given stream comes before a file name, and OUTUNIT is used when there is neither.
    if (given != 0) {
        unit = given;
    } else if (name.empty()) {
        unit = st.OUTUNIT;
    } else {
        unit = FILE_OPEN(name.c_str(), mode == 'A' || mode == 'a' ? "at" : "wt");
        if (unit == 0) {
            // The name is stored before the message is raised.
            SET_ERRTXT(st, FILE_OPEN_FAILED_NAME(name));
            if (report) ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE_2);
            status = LIST_REPORT_CANNOT_OPEN;
            return finish();
        }
        opened = true;
    }
    Writer out{work, st, unit, head_lines, n_head_lines, n_lines};
    const int32_t page = REPORT_PAGE_WIDTH(st);
    const int32_t number_width = st.PRECIS + 8;
    // The sentinel as separator selects fixed columns; any other character selects separated
    // records.
    const bool fixed = separator == TXTSENTINEL;
    // With SEPCHR above 0 the columns touch, but the page test below still reckons with one blank
    // per column.
    const int32_t gap = st.SEPCHR <= 0 ? kGap : 0;
    // Columns count from 1, so entry 0 is unused. A width of 0 stands for the standard number
    // width.
    std::vector<int32_t> width(static_cast<size_t>(ncols) + 1, 0);
    std::vector<bool> quoted(static_cast<size_t>(ncols) + 1, false);
    if (widths != 0)
        for (int32_t c = 1; c <= ncols; ++c) width[static_cast<size_t>(c)] = get_int(work, st, widths, c);
    const char* item_chars = n > 0 ? reinterpret_cast<const char*>(block_addr(work, st, text)) : nullptr;
    // Marks the columns of items with code 13, whose blanks are kept in separated records. An item
    // may fill several columns, so c counts those of the items before it.
    if (n > 0 && item_cols != 0 && widths != 0) {
        int32_t c = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t m = get_int(work, st, item_cols, i);
            for (int32_t j = 1; j <= m; ++j) quoted[static_cast<size_t>(c + j)] = get_int(work, st, codes, i) == 13;
            c += m;
        }
    }

    // Header: only over a table with columns (a table of named items without rows has none).
    if (header_mode >= 0 && n >= 1 && item_cols != 0 && widths != 0) {
        std::string line;
        int32_t c = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t m = get_int(work, st, item_cols, i);
            // The room of an item is the sum of its column widths and one blank for each column:
            // with PRECIS 7 a single number column takes 15 + 1 = 16.
            int32_t w = m * kGap;
            for (int32_t j = 1; j <= m; ++j) {
                const int32_t cw = width[static_cast<size_t>(c + j)];
                w += cw == 0 ? number_width : cw;
            }
            std::string title;
            if (header_mode == 1) {
                // Entry i of ends is where item i stops and the next one begins: with ends of 5
                // and 9, the second title is characters 5 to 8, counted from 0.
                const int32_t from = i == 1 ? 0 : get_int(work, st, ends, i - 1), to = get_int(work, st, ends, i);
                for (int32_t k = from; k < to; ++k)
                    if (item_chars[k] != TXTSENTINEL) title.push_back(item_chars[k]);
            } else {
                // The titles given by the caller lie in slots of equal width, each cut at its
                // first sentinel and then freed of trailing blanks.
                title.assign(header_texts + static_cast<size_t>(i - 1) * LIST_HEADER_WIDTH, LIST_HEADER_WIDTH);
                const size_t end = title.find(TXTSENTINEL);
                if (end != std::string::npos) title.resize(end);
                while (!title.empty() && title.back() == ' ') title.pop_back();
            }
            const int32_t tlen = static_cast<int32_t>(title.size());
            // A title that does not fit with a blank before it widens the item's last column. For
            // a text column of 8, w is 9; a title of 12 makes the column 8 + 12 + 1 - 9 = 12 and w
            // 13. This must be done before the data lines, which pad their text cells to these
            // widths.
            if (tlen >= w && m >= 1) {
                int32_t& last = width[static_cast<size_t>(c + m)];
                last = (last == 0 ? number_width : last) + tlen + kGap - w;
                w = tlen + kGap;
            }
            // An item that would pass the page edge starts another header line, so one report can
            // have several.
            if (static_cast<int32_t>(line.size()) + w > page) {
                if (!out.header_line(line)) {
                    if (report) ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
                    status = TABLE_NO_MEMORY;
                    return finish();
                }
                line.clear();
            }
            // The first title stands at the left after one blank; the others are set flush right
            // over their columns.
            if (i == 1) line += " " + title + std::string(static_cast<size_t>(std::max(w - tlen - 1, 0)), ' ');
            else line += std::string(static_cast<size_t>(std::max(w - tlen, 0)), ' ') + title;
            c += m;
        }
        // Writes the header line still in hand.
        if (!line.empty() && !out.header_line(line)) {
            if (report) ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
            status = TABLE_NO_MEMORY;
            return finish();
        }
    }

    if (show_progress) host().KSBPOST(&st, &nrows, " Building report ...");
    char line[kLineRoom + 1];
    char field[kLineRoom + 1];
    const char* cell_texts = texts != 0 ? reinterpret_cast<const char*>(block_addr(work, st, texts)) : nullptr;
    std::string record;
    for (int32_t r = 1; r <= nrows; ++r) {
        if (show_progress) host().KSBUPDT(&r);
        std::memset(line, ' ', kLineRoom);
        record.clear();
        int32_t pos = 0;
        // Adds one character to the current output. In fixed columns pos moves on even past the
        // end of the buffer, where the character is dropped, so the buffer is not overrun; a
        // separated record simply grows.
        auto put = [&](char ch) {
            if (!fixed) {
                record.push_back(ch);
                return;
            }
            if (pos < kLineRoom) line[pos] = ch;
            ++pos;
        };
        for (int32_t c = 1; c <= ncols; ++c) {
            // Cells are stored row by row: with 3 columns, row 2 begins at cell 4.
            const int32_t k = (r - 1) * ncols + c;
            const bool number = get_int(work, st, kinds, k) == TABLE_NUMBER_CELL;
            const int32_t at = get_int(work, st, index, k);
            int32_t w = number ? number_width : width[static_cast<size_t>(c)];
            // Keeps the field within its buffer.
            w = std::min(w, kLineRoom);
            // A column that would pass the page edge goes to a new line, so one row of the table
            // may take several lines and n_lines can exceed the number of rows.
            if (fixed && pos + kGap + w > page) {
                out.data_line(line);
                std::memset(line, ' ', kLineRoom);
                pos = 0;
            }
            if (fixed) pos += gap;
            if (number) {
                const double x = get_real(work, st, values, at);
                std::memset(field, ' ', static_cast<size_t>(w));
                // A positive n is a count of items, and their values at or beyond PINF are written
                // as a word, cut to the field if needed.
                if (n >= 1 && std::fabs(x) >= st.PINF) {
                    const char* word = x > 0 ? " +INFINITY" : " -INFINITY";
                    std::memcpy(field, word, std::min<size_t>(std::strlen(word), static_cast<size_t>(w)));
                } else if (n == SPECIAL_STATUS || n == SPECIAL_ITERATIONS) {
                    char digits[10];
                    int32_t len = 0;
                    INT_TO_TEXT10(static_cast<int32_t>(x), digits, len);
                    std::memcpy(field, digits, static_cast<size_t>(std::min(len, w)));
                } else {
                    FORMAT_REAL_FIELD(st, x, field, w, LTRUE);
                }
                // In fixed columns a zero's E+00 is blanked with the whole
                // line (below), so the zero keeps four blanks after it; a
                // separated field has no blanks, so there it goes first.
                if (!fixed) BLANK_ZERO_EXPONENTS(field, w, w);
                // Lines the numbers up in fixed columns; in a separated record the blanks this
                // puts in front are skipped below.
                RIGHT_JUSTIFY(field, w);
                for (int32_t j = 0; j < w; ++j)
                    if (fixed || field[j] != ' ') put(field[j]);
            } else {
                // The index counts from 1 into one run of texts, each ended by the sentinel.
                const char* t = cell_texts + at - 1;
                int32_t len = 0;
                while (t[len] != TXTSENTINEL) {
                    // A separated record loses the blanks of a text unless its column was marked
                    // as quoted.
                    if (fixed || t[len] != ' ' || quoted[static_cast<size_t>(c)]) put(t[len]);
                    ++len;
                }
                // Pads a short text to its column width, so that the next column begins at the
                // same place in each row.
                if (fixed)
                    for (; len < width[static_cast<size_t>(c)]; ++len) put(' ');
            }
            // Separators stand between fields and not after the last one: three columns have two.
            if (!fixed && c < ncols) put(separator);
        }
        // In fixed columns this writes the last, or only, line of the row.
        if (fixed) out.data_line(line);
        else out.record_line(record);
    }
    status = 0;
    finish();
}

}  // namespace

// Writes to a named file or to OUTUNIT; the 0 passed on means that no stream is given.
void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t n, BLOCK_HANDLE text,
                       BLOCK_HANDLE ends, BLOCK_HANDLE codes, char mode, int32_t header_mode,
                       const char* header_texts, int32_t progress, BLOCK_HANDLE& head_lines,
                       int32_t& n_head_lines, int32_t& n_lines, int32_t report_errors,
                       const int32_t* caller_values, int32_t caller_count, char separator, int32_t& status) {
    list_report(work, st, file, 0, n, text, ends, codes, mode, header_mode, header_texts, progress, head_lines,
                n_head_lines, n_lines, report_errors, caller_values, caller_count, separator, status);
}

// Writes to a stream the caller already has. With a unit other than 0 the name and the mode passed
// on are not used, and the stream is left open.
void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t n, BLOCK_HANDLE text, BLOCK_HANDLE ends,
                       BLOCK_HANDLE codes, int32_t header_mode, const char* header_texts, int32_t progress,
                       BLOCK_HANDLE& head_lines, int32_t& n_head_lines, int32_t& n_lines, int32_t report_errors,
                       const int32_t* caller_values, int32_t caller_count, char separator, int32_t& status) {
    list_report(work, st, "", unit, n, text, ends, codes, 'A', header_mode, header_texts, progress, head_lines,
                n_head_lines, n_lines, report_errors, caller_values, caller_count, separator, status);
}
