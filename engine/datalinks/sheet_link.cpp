// The engine's side of the spreadsheet link (see sheet_link.h).
#include "engine/datalinks/sheet_link.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/compiler/link_arguments.h"
#include "engine/compiler/value_stores.h"
#include "engine/datalinks/database_export.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/object_elements.h"
#include "platform/files/file_locks.h"
#include "xlsxlink.h"

namespace {

// EXPORTX writes this for a negative numran outside -1 to -4; SHEET_OUTPUT lets such codes through
// only down to -5.
constexpr double kVersionNumber = 19.0;
// Places in the first read attempt, for names and numbers alike. It is no limit: both readers
// start again with more room when the range holds more.
constexpr int32_t kFirstRead = 100;

void line(PRXTYPE& st, const std::string& text) {
    WRITE_LINE(st, st.OUTUNIT, text.data(), static_cast<int32_t>(text.size()));
}

// Drops trailing blanks only. SHEET_READ_NAMES counts on the leading ones being left, since it
// looks for them itself and keeps them in the name it stores.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The workbook the link reads, as it was named.
std::string workbook_name(PRXTYPE& st) {
    char name[XLX_NAME_ROOM] = {};
    XLXGETNAMEOFACTIVEWORKBOOK(st.XLLINKW, name);
    return name;
}

// " (cell SHEET!A1)" when a read failed on a cell: one that holds no number
// (a text, an error value, NaN or infinity) in a range of numbers, a
// formula without a stored value or with one out of date, or a missing
// shared string in any range;
// else empty. For message 54, ERRIA4 says which (SHEET_CELL_*, 0 when no
// cell failed) and ERRTXT2 names the workbook.
std::string bad_cell_note(PRXTYPE& st, int32_t status) {
    // ERRIA4 is written on every call, so no cell code of an earlier failure is left in it.
    // ERRTXT2 is replaced only when a cell is to blame; for other failures the range name the
    // caller put there stays.
    st.ERRIA4 = status == XLX_NO_STORED_VALUE ? SHEET_CELL_NOT_COMPUTED
                : status == XLX_STALE_VALUE  ? SHEET_CELL_STALE
                : status == XLX_BAD_STRING   ? SHEET_CELL_NO_STRING
                : status == XLX_BAD_CELL     ? SHEET_CELL_NO_NUMBER
                                             : 0;
    if (st.ERRIA4 == 0) return {};
    SET_ERRTXT2(st, workbook_name(st));
    char reference[XLX_NAME_ROOM] = {};
    XLXBADCELL(st.XLLINKW, reference);
    return reference[0] != '\0' ? std::string(" (cell ") + reference + ")" : std::string();
}

void note_locked(PRXTYPE& st, const std::string& workbook) { SET_ERRTXT(st, SHEET_LOCKED_TEXT(workbook)); }

// (53 in CALC, whose run statuses have no 13.)
void note_record(PRXTYPE& st, const std::string& range) { SET_ERRTXT2(st, SHEET_RECORD_TEXT(range)); }

// True when range names that record (as the link compares names: without
// regard to case, blanks around it dropped).
bool names_record(std::string range) {
    while (!range.empty() && (range.back() == ' ' || range.back() == '\t')) range.pop_back();
    // For a range of blanks only, npos makes the erase take the whole text instead of passing npos
    // as a length that happens to work.
    const size_t first = range.find_first_not_of(" \t");
    range.erase(0, first == std::string::npos ? range.size() : first);
    return strcasecmp(range.c_str(), XLX_RECORD_NAME) == 0;
}

}  // namespace

std::string SHEET_RECORD_TEXT(const std::string& range) { return range + " (hidden record of cells written)"; }

std::string SHEET_LOCKED_TEXT(const std::string& workbook) { return workbook + " (" + file_lock_note() + ")"; }

// Reads the names of a range in as many attempts as it takes to find room. Returns 0 or the link's
// status. names is cleared first and filled only after a read that succeeded, so a failed read
// leaves it empty. On failure ERRTXT holds the range and, where one is known, the cell.
int32_t SHEET_READ_NAMES(PRXTYPE& st, const std::string& range, std::vector<std::string>& names) {
    names.clear();
    int32_t capacity = kFirstRead, width = NAMELEN, count = 0, s = 0;
    std::vector<char> buffer;
    for (;;) {
        // Blanked anew before each attempt, so a place the link does not fill reads as a blank
        // name and is dropped below, not taken for a remnant of the attempt before.
        buffer.assign(static_cast<size_t>(capacity) * NAMELEN, ' ');
        s = XLXGETSET(st.XLLINKW, range.c_str(), buffer.data(), capacity, width, count);
        // Goes round again only when the count reported is larger than the room given: with 250
        // names the first attempt has room for 100, the second for 250. Without the second test a
        // status of "too small" with no larger count would repeat the same attempt for ever; as it
        // is, it ends as an error.
        if (s != XLX_BUFFER_SMALL || count <= capacity) break;
        capacity = count;
    }
    if (s != 0) {
        SET_ERRTXT(st, range + bad_cell_note(st, s));  // for the message, as for numbers
        return s;
    }
    for (int32_t k = 0; k < count; ++k) {
        std::string name = trimmed(std::string(buffer.data() + static_cast<size_t>(k) * NAMELEN, NAMELEN));
        size_t b = 0;
        while (b < name.size() && name[b] == ' ') ++b;
        // Only a name of nothing but blanks goes. The result can therefore be shorter than the
        // range, and a name's index is then no longer its cell's place; SHEET_COUNT_NOTE tells the
        // caller whether that happened before the last name.
        if (b == name.size()) continue;  // blank cells are dropped
        names.push_back(name);
    }
    return 0;
}

// The counterpart of SHEET_READ_NAMES for numbers. `read` is how many numbers came back and
// `cells` the count that is held against the room given. Returns 0 or the link's status; after a
// failure values is empty and ERRTXT names the range.
int32_t SHEET_READ_VALUES(PRXTYPE& st, const std::string& range, std::vector<double>& values) {
    int32_t capacity = kFirstRead, read = 0, cells = 0, more = 0, s = 0;
    for (;;) {
        values.assign(static_cast<size_t>(capacity), 0.0);
        s = XLXGETVALUES(st.XLLINKW, range.c_str(), values.data(), capacity, read, cells, more);
        if (s != 0 || more == 0 || cells < capacity) break;
        // Here cells is at least capacity, so cells + 1 is larger than the last room and each
        // round gains. From a room of 100, cells = 100 gives 1024 and cells = 5000 gives 5001.
        capacity = std::max(1024, cells + 1);
    }
    // Cuts off the zeros that only filled the buffer, which could otherwise pass for numbers read.
    values.resize(s == 0 ? static_cast<size_t>(read) : 0);
    // For the message of a failed read: the range, and the cell that failed.
    if (s != 0) SET_ERRTXT(st, range + bad_cell_note(st, s));
    return s;
}

// Describes how the count of a range just read came about. XLXEMPTYCELL is given no range, so the
// call belongs directly after the read it is about. place counts from 1, with 0 for no empty cell.
// Three cells 5, empty, 7 give place 2 and found 2: a gap. Cells 5, 7, empty give place 3 and
// found 2: no gap, the range merely ends early.
SheetCountNote SHEET_COUNT_NOTE(PRXTYPE& st, const std::string& range, int32_t found) {
    SheetCountNote note;
    char reference[XLX_NAME_ROOM] = {};
    int32_t cause = XLX_EMPTY_NONE, place = 0, cells = 0;
    XLXEMPTYCELL(st.XLLINKW, reference, cause, place, cells);
    // The cause is used as an offset into the message reasons below, so it is kept within the
    // known causes first.
    cause = std::clamp(cause, XLX_EMPTY_NONE, XLX_EMPTY_COUNTED);
    // Values before the first empty cell fill the places before it; one
    // more came from a cell after it.
    note.gap = place >= 1 && found >= place;
    // Both reasons are worked out by adding to a first code, so the codes from SHEET_COUNT_GAP and
    // from SHEET_COUNT_FOUND have to run in the same order as the XLX_EMPTY_ causes. A cause added
    // to one list needs its place in the others. The max keeps a gap without a stated cause on the
    // first gap reason.
    note.reason = note.gap ? SHEET_COUNT_GAP + std::max(cause - XLX_EMPTY_CELL, 0) : SHEET_COUNT_FOUND + cause;
    // The size of the range is told only for a gap, as in "SALES of 12 cells (cell DATA!B4)"; else
    // the text is the range and, if the link gave one, the cell.
    note.range = range + (note.gap ? " of " + std::to_string(cells) + " cells" : std::string()) +
                 (reference[0] != '\0' ? std::string(" (cell ") + reference + ")" : std::string());
    note.workbook = workbook_name(st);
    note.found = found;
    return note;
}

namespace {
// FILOUT 1: the writes of the link blank the cells of their ranges past
// their values.
void fill_ranges(PRXTYPE& st) {
    int32_t fill = st.FILOUT;
    XLXSETFILL(st.XLLINKW, fill);
}
}  // namespace

// Starts the link and opens the workbook; returns 0 or a message number, not a link status. ERRTXT
// names the workbook only when the opening itself failed. Reads and writes of the link come after
// this call.
int32_t SHEET_OPEN(PRXTYPE& st, const std::string& workbook) {
    if (XLXINIT(st.XLLINKW) == 0) return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
    // Success is the low bit of the result, so the value is masked and not compared with 1 or 0.
    if ((XLXOPENFILE(st.XLLINKW, workbook.c_str()) & 1) == 0) {
        SET_ERRTXT(st, workbook);
        return ERR_UNABLE_TO_OPEN_FILE_2;
    }
    // Handed over at each open, so a FILOUT changed between two operations holds from the next one
    // on.
    fill_ranges(st);
    return 0;
}

// Prints the counts its callers kept while writing. Both SHEET_PUT_ITEMS and EXPORTX come here
// only after their last write succeeded, so a failed export prints no summary. Nothing is printed
// unless TERSEO is 0.
void EXPORT_SUMMARY_OLE(PRXTYPE& st, const std::string& workbook, const std::vector<std::string>& ranges,
                        int32_t found, int32_t mismatches, int32_t values) {
    if (st.TERSEO != 0) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    line(st, "  Export Summary Report");
    line(st, "  ---------------------");
    line(st, "  Transfer Method:       OLE BASED");
    line(st, "  Workbook:              " + workbook.substr(0, 170));
    line(st, FmtLine().text("  Ranges Specified:         ").I(static_cast<int64_t>(ranges.size()), 7).str());
    for (const std::string& r : ranges) line(st, "      " + r);
    line(st, FmtLine().text("  Ranges Found:             ").I(found, 7).str());
    line(st, FmtLine().text("  Range Size Mismatches:    ").I(mismatches, 7).str());
    line(st, FmtLine().text("  Values Transferred:       ").I(values, 7).str());
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
}

// Deals the items out to the ranges in turn: item i goes to range i mod m. With 6 items and 2
// ranges the first gets items 0, 2, 4 and the second 1, 3, 5, so rows of two become two columns.
// Returns 0 or a message number. Ranges are written one by one, and a failure at a later one does
// not take back those before it.
int32_t SHEET_PUT_ITEMS(PRXTYPE& st, const std::string& workbook, const std::vector<std::string>& ranges,
                        int32_t rowlen, const std::vector<int32_t>& kinds, const std::vector<const void*>& items,
                        bool dynamic) {
    const int32_t total = static_cast<int32_t>(items.size());
    // At least 1, so that an empty list of ranges does not divide by zero below; the loop then has
    // nothing to do.
    const int32_t m = std::max<int32_t>(static_cast<int32_t>(ranges.size()), 1);
    // The items should divide evenly among the ranges, because a remainder would not be written: 7
    // items over 2 ranges give 3 each. SHEET_OUTPUT_ITEMS refuses such a count before it comes
    // here.
    const int32_t per_range = total / m;
    int32_t found = 0, mismatches = 0, transferred = 0;
    std::vector<std::string> listed;
    for (int32_t r = 0; r < static_cast<int32_t>(ranges.size()); ++r) {
        std::string range = ranges[static_cast<size_t>(r)];
        SET_ERRTXT2(st, range);
        // Not even looked up: the record is no range of the user's.
        if (names_record(range)) {
            note_record(st, range);
            return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
        }
        int32_t cells = 0;
        // Only a range of exactly one cell grows to the size of the output. A larger one is used
        // as it stands and has to be large enough.
        if (dynamic) {
            if (XLXGETCELLCOUNT(st.XLLINKW, range.c_str(), cells) != 0 || cells == 0)
                return ERR_UNABLE_LOCATE_RANGE_NAME;
            if (cells == 1) {
                // The top-left cell of a range as large as the output.
                char sheet[XLX_NAME_ROOM], name[XLX_NAME_ROOM];
                int32_t row = 0, column = 0, rows = 0, columns = 0;
                const int32_t info = XLXGETRANGEINFO(st.XLLINKW, range.c_str(), sheet, row, column, rows, columns);
                if (info == XLX_NO_RANGE) return ERR_UNABLE_LOCATE_RANGE_NAME;
                if (info != 0) return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
                // A single range takes whole rows, several take one column each. 12 items with
                // rowlen 3 make a block 3 wide and 4 high in one range, or 1 wide and 6 high in
                // each of two.
                int32_t width = m == 1 ? std::max(rowlen, 1) : 1;
                int32_t height = std::max(per_range / width, 1);
                if ((XLXBUILDRANGE(st.XLLINKW, sheet, row, column, height, width, name) & 1) == 0)
                    return ERR_DYNAMIC_RANGE_EXCEEDED_BOUNDARY;
                // From here on the write uses the built range, while the summary and ERRTXT2 keep
                // the name the user gave.
                range = name;
            }
        }
        std::vector<int32_t> k;
        std::vector<const void*> v;
        // Steps by the number of ranges, starting at this range's own index. The bound on the size
        // keeps every range at the same share.
        for (int32_t i = r; i < total && static_cast<int32_t>(v.size()) < per_range; i += m) {
            k.push_back(kinds[static_cast<size_t>(i)]);
            v.push_back(items[static_cast<size_t>(i)]);
        }
        int32_t n = static_cast<int32_t>(v.size()), written = 0;
        const int32_t s = XLXPUTMIXED(st.XLLINKW, range.c_str(), n, k.data(), v.data(), cells, written);
        if (s == XLX_NO_RANGE) return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
        if (s == XLX_RECORD) {
            note_record(st, range);
            return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
        }
        if (s == XLX_NOT_CONTIGUOUS) return ERR_SPREADSHEET_RANGE_DISCONTINUOUS;
        if (s == XLX_LINK_FAILED) return ERR_UNABLE_INITIALIZE_WORKBOOK_OLE;
        // A lock gives the same message number as other write failures, but ERRTXT then also
        // carries the note on the lock, so it is told apart before the general case.
        if (s == XLX_LOCKED) {
            note_locked(st, workbook);
            return ERR_UNABLE_TO_OPEN_FILE_2;
        }
        if (s != 0) {
            SET_ERRTXT(st, workbook);
            return ERR_UNABLE_TO_OPEN_FILE_2;
        }
        if (cells > 0) ++found;
        // A range larger than its items counts as a mismatch and the export goes on; a smaller one
        // ends it just below.
        if (cells != n) ++mismatches;
        transferred += written;
        if (cells < n) {
            st.ERRIA1 = cells;
            st.ERRIA2 = total;
            return ERR_RANGE_TOO_SMALL_RECEIVE;
        }
        listed.push_back(ranges[static_cast<size_t>(r)]);
    }
    EXPORT_SUMMARY_OLE(st, workbook, listed, found, mismatches, transferred);
    return 0;
}

// Turns a status of EXPORTX into a message number. EXPORTX uses it itself when asked to print;
// SHEET_OUTPUT asks for no printing and returns the number to its caller. A status without a case
// here, such as EXPORTX_DIMENSIONS, becomes ERR_UNEXPECTED.
int32_t EXPORTX_MESSAGE(int32_t status) {
    switch (status) {
        case EXPORTX_NOT_OPENED: return ERR_UNABLE_TO_OPEN_FILE_2;
        case EXPORTX_UNKNOWN_NAME: return ERR_UNRECOGNIZED_OBJECT_NAME;
        case EXPORTX_NO_MEMORY: return ERR_GENERATOR_OUT_OF_MEMORY;
        case EXPORTX_NO_LINK: return ERR_UNABLE_INITIALIZE_WORKBOOK_OLE;
        case EXPORTX_NO_DUALS: return ERR_DUAL_VALUE_REQUESTED_BUT;
        case EXPORTX_SUBSTITUTED: return ERR_RANGE_VALUES_REQUESTED_ROW;
        case EXPORTX_RANGE_COUNT: return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
        case EXPORTX_NO_RANGES: return ERR_RANGE_VALUES_REPORTED_WHEN;
        case EXPORTX_FAILED: return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
        case EXPORTX_TOO_SMALL: return ERR_RANGE_TOO_SMALL_RECEIVE;
        case EXPORTX_NOT_FOUND: return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
        case EXPORTX_DISCONTINUOUS: return ERR_SPREADSHEET_RANGE_DISCONTINUOUS;
        case EXPORTX_MEMORY: return ERR_NOT_ENOUGH_VIRTUAL_SYSTEM;
        default: return ERR_UNEXPECTED;
    }
}

namespace {

// One object of an export with its values or names.
struct ExportObject {
    std::string name;
    // kind decides how collect fills the object: 12 is a set, 26 a number written out in name, 8
    // to 11 a row's value, dual, upper and lower range; the rest are values of variables, 0 to 3
    // for a scalar and 4 to 7 for an attribute. width is the number of names a member has: 1, or
    // more for a set of tuples.
    int32_t kind = 0, object = 0, set = 0, width = 1;
    std::vector<double> values;
    std::vector<std::vector<std::string>> columns;  // a set: names per index position
};

// For the codes that are left once put has dealt with a lock and with the hidden record. Those two
// need a text of their own, and would come out here as a plain EXPORTX_FAILED.
int32_t write_status(int32_t code) {
    switch (code) {
        case XLX_LINK_FAILED: return EXPORTX_NO_LINK;
        case XLX_NOT_CONTIGUOUS: return EXPORTX_DISCONTINUOUS;
        case XLX_NO_RANGE: return EXPORTX_NOT_FOUND;
        default: return EXPORTX_FAILED;
    }
}

std::string member_name(WORKWORD* work, PRXTYPE& st, int32_t set, int32_t m) {
    char buffer[NAMELEN];
    int32_t n = 0;
    // Members count from 1 and a set's names lie one after another from its SETELEMH entry: if
    // that is 11, member 3 is entry 13. Hence the - 1.
    GET_NAME_ENTRY(block_addr(work, st, st.ELEMNAMEH), get_int(work, st, st.SETELEMH, set) + m - 1, buffer, n);
    // The length is held to the buffer's size, so the copy stays inside it whatever length comes
    // back.
    return trimmed(std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN))));
}

// The values or names of one object; 0 or an EXPORTX status.
int32_t collect(WORKWORD* work, PRXTYPE& st, ExportObject& o) {
    // A constant is no name of the model, so it is taken before the lookup, which would refuse it.
    if (o.kind == 26) {
        o.values.push_back(std::atof(o.name.c_str()));
        return 0;
    }
    std::string padded;
    for (char c : o.name) padded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SET_ERRTXT2(st, o.name);
    SET_CMDBUF_NAME(st, padded);
    // The lookup gets a name in capitals, filled with blanks to NAMELEN; one that is longer is cut
    // to that length. ERRTXT2 was set before from the user's own spelling.
    padded.resize(NAMELEN, ' ');
    int32_t found = 0, index = 0;
    FIND_MODEL_NAME(work, st, padded.c_str(), found, index);
    if (o.kind == 12) {
        if (found != NAME_SET || index < 1) return EXPORTX_UNKNOWN_NAME;
        // SETIXBEGH holds where each set's index positions begin, so the next set's entry ends
        // this one's. No difference means a primitive set, whose members have a name of their own.
        const int32_t positions = get_int(work, st, st.SETIXBEGH, index + 1) - get_int(work, st, st.SETIXBEGH, index);
        o.width = std::max(1, positions);
        o.columns.assign(static_cast<size_t>(o.width), {});
        const int32_t count = get_int(work, st, st.SETCARDH, index);
        std::vector<int32_t> tuple(static_cast<size_t>(std::max(positions, 1)) + 1);
        // Fills the columns in step, so that entry m - 1 of each column belongs to member m. For
        // the pairs (A,X) and (B,Y) column 0 gets A, B and column 1 gets X, Y. EXPORTX relies on
        // the equal lengths when it puts members side by side.
        for (int32_t m = 1; m <= count; ++m) {
            if (positions == 0) {
                o.columns[0].push_back(member_name(work, st, index, m));
                continue;
            }
            int32_t n = 0;
            MEMBER_INDEX_TUPLE(work, st, index, m, n, tuple.data());
            if (n < positions) return EXPORTX_DIMENSIONS;
            for (int32_t j = 1; j <= positions; ++j) {
                // p is the set that position j runs over; the tuple holds a member's number within
                // that set, so the name has to be looked up there and not in the derived set.
                const int32_t p = get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, index) + j - 1);
                o.columns[static_cast<size_t>(j - 1)].push_back(member_name(work, st, p, tuple[static_cast<size_t>(j - 1)]));
            }
        }
        return 0;
    }
    o.object = index;
    if (o.kind >= 8 && o.kind <= 11) {
        if (found != NAME_ROW) return EXPORTX_UNKNOWN_NAME;
        BLOCK_HANDLE rows = 0, values = 0, duals = 0, down = 0, up = 0;
        int32_t count = 0, capacity = 0, s = 0;
        COLLECT_ATTR_ELEMENTS(work, st, index, rows, values, duals, down, up, count, capacity, s);
        // The five blocks belong to this call from here on, so each return below has to release
        // them first.
        auto release = [&] {
            for (BLOCK_HANDLE* h : {&rows, &values, &duals, &down, &up}) RLSBLK(st, *h);
        };
        if (s == ELEMENTS_BAD_NAME || s == ELEMENTS_NO_MEMORY) {
            release();
            return EXPORTX_NO_MEMORY;
        }
        if (s == ELEMENTS_TOO_MANY_DIMENSIONS) {
            release();
            return EXPORTX_DIMENSIONS;
        }
        // The order decides which refusal is told: for range values a substituted row comes before
        // the lack of ranges. Duals need DUALCO of at least 1, range values exactly 2, so a run
        // with DUALCO 1 can export duals but no ranges.
        int32_t refusal = 0;
        if (o.kind == 9 && st.DUALCO < 1) refusal = EXPORTX_NO_DUALS;
        if (o.kind >= 10 && s == ELEMENTS_SUBSTITUTED) refusal = EXPORTX_SUBSTITUTED;
        if (o.kind >= 10 && refusal == 0 && st.DUALCO != 2) refusal = EXPORTX_NO_RANGES;
        if (refusal != 0) {
            release();
            return refusal;
        }
        // Kind 10 takes the increases and 11 the decreases, the reverse of the order in which the
        // blocks are collected.
        const BLOCK_HANDLE h = o.kind == 8 ? values : o.kind == 9 ? duals : o.kind == 10 ? up : down;
        for (int32_t m = 1; m <= count; ++m) {
            double x = get_real(work, st, h, m);
            SNAP_TO_ZERO(st, x);
            o.values.push_back(x);
        }
        release();
        return 0;
    }
    int32_t count = 1;
    // The kind is brought into line with what the name turned out to be, so callers may pass
    // either form: kind 1 for an attribute becomes 5, kind 5 for a scalar becomes 1.
    // OUTPUT_VARIABLE_VALUE is then asked with the adjusted kind.
    if (found == NAME_ATTRIBUTE) {
        o.set = get_int(work, st, st.ATTRSETH, index);
        count = get_int(work, st, st.SETCARDH, o.set);
        if (o.kind < 4) o.kind += 4;
    } else if (found == NAME_SCALAR || found == NAME_INDEX) {
        if (o.kind >= 4) o.kind -= 4;
    } else {
        return EXPORTX_UNKNOWN_NAME;
    }
    for (int32_t m = 1; m <= count; ++m) {
        double x = 0.0;
        const int32_t s = OUTPUT_VARIABLE_VALUE(work, st, o.kind, o.object, o.set, m, x);
        // Missing duals are told apart; any other failure is given as missing range values.
        if (s == ODBCEXP_NO_DUALS) return EXPORTX_NO_DUALS;
        if (s != 0) return EXPORTX_NO_RANGES;
        o.values.push_back(x);
    }
    return 0;
}

}  // namespace

// Writes a list of objects, or for a negative numran a single value of the run, into ranges of the
// workbook. The objects are all collected and the number of ranges checked before the first write,
// so an unknown name or a wrong count leaves the ranges as they were. A failure while writing
// leaves the earlier ranges written. The length of the list comes from the vectors, not from
// numran.
void EXPORTX(WORKWORD* work, PRXTYPE& st, const std::string& workbook, int32_t numran,
             const std::vector<std::string>& objects, const std::vector<int32_t>& kinds,
             const std::vector<std::string>& ranges, int32_t print, int32_t& status) {
    status = 0;
    // The one way out on a failure. The message is printed only when the low bit of print is set;
    // otherwise the caller has only status to go by.
    auto finish = [&](int32_t s) {
        status = s;
        if (s != 0 && (print & 1) != 0) ERRMSH(work, st, EXPORTX_MESSAGE(s));
    };
    if (XLXINIT(st.XLLINKW) == 0) return finish(EXPORTX_NO_LINK);
    if ((XLXOPENFILE(st.XLLINKW, workbook.c_str()) & 1) == 0) {
        SET_ERRTXT(st, workbook);
        return finish(EXPORTX_NOT_OPENED);
    }
    fill_ranges(st);
    int32_t found = 0, mismatches = 0, transferred = 0;
    // One write and its counts; 0 or a status.
    auto put = [&](const std::string& range, const std::vector<double>* values,
                   const std::vector<std::string>* names) -> int32_t {
        SET_ERRTXT2(st, range);
        int32_t count = 0, cells = 0, s = 0;
        if (values) {
            count = static_cast<int32_t>(values->size());
            s = XLXPUTVALUES(st.XLLINKW, range.c_str(), values->data(), count, cells);
        } else {
            count = static_cast<int32_t>(names->size());
            // The names of an empty set are not written at all, so its range is neither looked up
            // nor counted as found. An empty list of numbers does go to the link.
            if (count == 0) return 0;
            // XLXPUTSET gets the names as one text of fixed fields: each is cut or filled with
            // blanks to NAMELEN, so name i begins at i * NAMELEN.
            std::string packed;
            for (const std::string& n : *names) {
                std::string e = n.substr(0, NAMELEN);
                e.resize(NAMELEN, ' ');
                packed += e;
            }
            int32_t width = NAMELEN;
            s = XLXPUTSET(st.XLLINKW, range.c_str(), packed.data(), count, width, cells);
        }
        if (s == XLX_LOCKED) {
            note_locked(st, workbook);
            return EXPORTX_NOT_OPENED;
        }
        if (s == XLX_RECORD) {
            note_record(st, range);
            return EXPORTX_NOT_FOUND;
        }
        if (s != 0) return write_status(s);
        // Too few cells is a failure, with the cells there are and those needed in ERRIA1 and
        // ERRIA2. Too many only counts as a mismatch below.
        if (cells < count) {
            st.ERRIA1 = cells;
            st.ERRIA2 = count;
            return EXPORTX_TOO_SMALL;
        }
        ++found;
        if (cells != count) ++mismatches;
        transferred += count;
        return 0;
    };

    // On this path objects and kinds are not looked at and only the first range is used, which is
    // why SHEET_OUTPUT may pass both lists empty.
    if (numran < 0) {
        double value = 0.0;
        switch (numran) {
            case -1: {
                int32_t code = 3;
                OUTPUT_VALUE_KIND(st, code);
                value = code;
                break;
            }
            case -2: value = st.SOLSTATE; break;
            case -3: value = CLOCKGETRUNTIME(st); break;
            case -4: value = st.KSBOUND; break;
            default: value = kVersionNumber; break;
        }
        if (ranges.empty()) return finish(EXPORTX_RANGE_COUNT);
        const std::vector<double> one{value};
        if (const int32_t s = put(ranges[0], &one, nullptr); s != 0) return finish(s);
        EXPORT_SUMMARY_OLE(st, workbook, {ranges[0]}, found, mismatches, transferred);
        return;
    }

    // The objects and the range rule: one range per object, or one per
    // index position of each set.
    std::vector<ExportObject> list;
    // sets counts each set once, widths counts its index positions; the two decide below which of
    // the range rules applies.
    int32_t values = 0, sets = 0, widths = 0;
    for (size_t i = 0; i < objects.size() && i < kinds.size(); ++i) {
        ExportObject o;
        o.name = objects[i];
        o.kind = kinds[i];
        if (const int32_t s = collect(work, st, o); s != 0) return finish(s);
        if (o.kind == 12) {
            ++sets;
            widths += o.width;
        } else {
            ++values;
        }
        list.push_back(std::move(o));
    }
    const int32_t nranges = static_cast<int32_t>(ranges.size());
    bool split = false;
    // For one attribute and one set of pairs, 2 ranges put the pairs side by side in one range, 3
    // give each position its own, and any other number is refused. When no set has tuples both
    // sums are equal; the first test then wins and split makes no difference.
    if (nranges == values + sets) {
        split = false;
    } else if (nranges == values + widths) {
        split = true;
    } else {
        st.ERRIA1 = nranges;
        st.ERRIA2 = values + sets;
        return finish(EXPORTX_RANGE_COUNT);
    }
    // Values first in object order, then the sets' ranges in order.
    size_t k = 0;
    struct SetRange {
        std::string range;
        std::vector<std::string> names;
    };
    std::vector<SetRange> set_ranges;
    // k moves on by object order for values and sets alike, although the sets' writes wait until
    // the loop is over. Taking their ranges only in the later pass would pair them with the wrong
    // names.
    for (const ExportObject& o : list) {
        if (o.kind != 12) {
            if (const int32_t s = put(ranges[k++], &o.values, nullptr); s != 0) return finish(s);
            continue;
        }
        const size_t members = o.columns.empty() ? 0 : o.columns[0].size();
        // A split set uses up one range per position, in position order; this matches the widths
        // counted above, so k stays within ranges.
        if (split || o.width == 1) {
            for (int32_t j = 0; j < o.width; ++j) set_ranges.push_back({ranges[k++], o.columns[static_cast<size_t>(j)]});
        } else {
            // The members one after another, a member's names side by side.
            SetRange r{ranges[k++], {}};
            // Member by member, so the pairs (A,X) and (B,Y) go out as A, X, B, Y and fill a range
            // two cells wide row by row.
            for (size_t m = 0; m < members; ++m)
                for (int32_t j = 0; j < o.width; ++j) r.names.push_back(o.columns[static_cast<size_t>(j)][m]);
            set_ranges.push_back(std::move(r));
        }
    }
    for (const SetRange& r : set_ranges)
        if (const int32_t s = put(r.range, nullptr, &r.names); s != 0) return finish(s);
    EXPORT_SUMMARY_OLE(st, workbook, ranges, found, mismatches, transferred);
}

namespace {

// One column as SSARGS gets it. For a position of a derived set object is the set that the
// position runs over, and owner the derived set that was listed; otherwise both are the listed
// object.
struct Entry {
    int32_t object = 0, kind = 0, owner = 0, coltype = 0;
};

int32_t set_positions(WORKWORD* work, PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
}

// The entries of one listed object: one column, or a derived set one per
// index position (a primitive set one of its own).
void add_entries(WORKWORD* work, PRXTYPE& st, int32_t o, int32_t k, int32_t coltype, std::vector<Entry>& entries) {
    // coltype is the caller's only for objects that are no sets. Sets bring their own: 4 for a
    // primitive set, 5 for a position of a derived one. A derived set 9 over the sets 3 and 5
    // gives the entries {3, 12, 9, 5} and {5, 12, 9, 5}.
    if (k != 12) {
        entries.push_back({o, k, o, coltype});
        return;
    }
    const int32_t d = set_positions(work, st, o);
    if (d == 0) {
        entries.push_back({o, 12, o, 4});
        return;
    }
    for (int32_t j = 1; j <= d; ++j)
        entries.push_back({get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, o) + j - 1), 12, o, 5});
}

// The statement's literals resolved by SSARGS over the entries: the
// workbook and the ranges. SSARGS's status.
int32_t resolve(WORKWORD* work, PRXTYPE& st, bool input, const std::vector<Entry>& entries,
                const std::vector<std::string>& texts, std::vector<std::string>& out, int32_t& groups) {
    // The texts are stored one after another in littext, and entry k of litend holds the fill
    // after text k was added, which marks its end.
    BLOCK_HANDLE litend = 0, littext = 0;
    LINK_OBJECT_LIST list;
    auto release = [&] {
        for (BLOCK_HANDLE* h : {&litend, &littext, &list.obj, &list.kind, &list.owner, &list.coltype}) RLSBLK(st, *h);
    };
    int32_t used = 0, text_capacity = 0, ntxtlit = 0, s = 0;
    int32_t end_capacity = std::max<int32_t>(static_cast<int32_t>(texts.size()) + 2, 8);
    SETBLK(BLKINT, end_capacity, work, st, litend, s);
    for (const std::string& t : texts) {
        // s carries the first failure through all the allocations: once it is set, no further text
        // or block is asked for, and the one test after the loops cleans up.
        if (s != 0) break;
        APPEND_TEXT_LITERAL(work, st, littext, used, text_capacity, t.data(), static_cast<int32_t>(t.size()), s);
        put_int(work, st, litend, ++ntxtlit, used);
    }
    const int32_t n = static_cast<int32_t>(entries.size());
    BLOCK_HANDLE* handles[4] = {&list.obj, &list.kind, &list.owner, &list.coltype};
    for (BLOCK_HANDLE* h : handles) {
        // At least one place, so an empty list of entries still gets real blocks.
        int32_t size = std::max(n, 1);
        if (s == 0) SETBLK(BLKINT, size, work, st, *h, s);
    }
    if (s != 0) {
        release();
        // Both callers take 1 for lack of memory, so a failure here gives the same message as that
        // status from SSARGS.
        return 1;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const Entry& e = entries[static_cast<size_t>(i - 1)];
        put_int(work, st, list.obj, i, e.object);
        put_int(work, st, list.kind, i, e.kind);
        put_int(work, st, list.owner, i, e.owner);
        put_int(work, st, list.coltype, i, e.coltype);
    }
    SSARGS(work, st, input ? LTRUE : LFALSE, n, litend, littext, ntxtlit, end_capacity, text_capacity, list, groups,
           s);
    // The texts are copied out before the blocks that hold them are released. After a failure out
    // stays empty, so a caller must look at the status before it takes out's first text as the
    // workbook.
    out.clear();
    if (s == 0)
        for (int32_t k = 1; k <= ntxtlit; ++k) out.push_back(LINK_LITERAL(work, st, litend, littext, k));
    release();
    return s;
}

std::string object_text(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t code) {
    std::string name;
    OUTPUT_OBJECT_NAME(work, st, object, code, name);
    return name;
}

// Message 29 for a range with an empty cell before a value read into
// object (of kind): the values after it would each be taken for the member
// before its own. The number required is the attribute's member count when
// its set has members, else the number found.
int32_t refuse_gap(WORKWORD* work, PRXTYPE& st, const SheetCountNote& note, int32_t object, int32_t kind) {
    st.ERRIA2 = note.found;
    if (kind == 4) {
        const int32_t members = get_int(work, st, st.SETCARDH, get_int(work, st, st.ATTRSETH, object));
        if (members > 0) st.ERRIA2 = members;
    }
    SHEET_COUNT_MESSAGE_FIELDS(st, note);
    return ERR_INVALID_NUMBER_INITIALIZATION_VALUES;
}

// 800 characters still pass. SHEET_INPUT, SHEET_OUTPUT and SHEET_OUTPUT_ITEMS ask this first,
// before a workbook is opened or a block taken.
bool too_long(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (t.size() > 800) return true;
    return false;
}

}  // namespace

// Works in three steps: resolve the texts, read every range, then store. Since nothing is stored
// until all reads have succeeded, a range that is missing or unreadable leaves the model's sets
// and values alone. A failure while storing keeps the targets stored before it. Returns 0 or a
// message number, with the error fields set for its text.
int32_t SHEET_INPUT(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                    const std::vector<int32_t>& kinds, const std::vector<std::string>& texts) {
    if (too_long(texts)) return ERR_INVALID_ARGUMENT_LIST_OLE;
    // One entry per column: a derived set one per index position.
    std::vector<Entry> entries;
    for (size_t i = 0; i < objects.size(); ++i) add_entries(work, st, objects[i], kinds[i], 3, entries);
    std::vector<std::string> lits;
    int32_t groups = 0;
    switch (resolve(work, st, true, entries, texts, lits, groups)) {
        case 0: break;
        case 1: return ERR_GENERATOR_OUT_OF_MEMORY;
        case 4: return ERR_DEFAULT_WORKBOOK_NOT_OPEN;
        case 6: return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
        case 7: return ERR_UNABLE_TO_OPEN_FILE_2;
        case 8: return ERR_UNABLE_LOCATE_RANGE_NAME;
        case 9: return ERR_RANGE_MUST_COLUMN_COUNT;
        default: return ERR_INVALID_ARGUMENT_LIST_OLE;
    }
    const int32_t n = static_cast<int32_t>(entries.size());
    // The first text is the workbook, hence the + 1. A set of pairs with one attribute makes 3
    // entries: 4 texts mean a range per column, so the set takes two of them; otherwise each
    // object takes one range.
    const bool per_column = static_cast<int32_t>(lits.size()) == n + 1;
    if (!per_column && static_cast<int32_t>(lits.size()) != groups + 1) return ERR_INVALID_ARGUMENT_LIST_OLE;
    if (const int32_t m = SHEET_OPEN(st, lits[0]); m != 0) return m;
    // Read every range: per target, its names or numbers.
    struct Read {
        std::vector<std::vector<std::string>> columns;
        std::vector<double> values;
    };
    std::vector<Read> reads(objects.size());
    size_t next = 1;
    for (size_t i = 0; i < objects.size(); ++i) {
        const bool set = kinds[i] == 12;
        const int32_t width = set ? std::max(1, set_positions(work, st, objects[i])) : 1;
        const int32_t ranges = per_column ? width : 1;
        Read& r = reads[i];
        r.columns.assign(static_cast<size_t>(width), {});
        for (int32_t q = 0; q < ranges; ++q) {
            if (next >= lits.size()) return ERR_INVALID_ARGUMENT_LIST_OLE;
            const std::string& range = lits[next++];
            // Set before the read so that a message about a missing range can name it. When a
            // single cell fails, bad_cell_note puts the workbook's name here instead.
            SET_ERRTXT2(st, range);
            if (!set) {
                const int32_t s = SHEET_READ_VALUES(st, range, r.values);
                if (s == XLX_NO_RANGE) return ERR_UNABLE_LOCATE_RANGE_NAME;
                if (s != 0) {
                    st.ERRIA2 = 3;
                    // ERRTXT: set by SHEET_READ_VALUES
                    return ERR_ERROR_READING_FROM;
                }
                const int32_t found = static_cast<int32_t>(r.values.size());
                // Only an empty cell before a later number is refused here. Empty cells at the end
                // pass, and the count of numbers is then held against the members when storing.
                if (const SheetCountNote note = SHEET_COUNT_NOTE(st, range, found); note.gap)
                    return refuse_gap(work, st, note, objects[i], kinds[i]);
                continue;
            }
            std::vector<std::string> names;
            const int32_t s = SHEET_READ_NAMES(st, range, names);
            if (s == XLX_NOT_CONTIGUOUS) return ERR_SPREADSHEET_RANGE_DISCONTINUOUS;
            if (s == XLX_NO_RANGE) return ERR_UNABLE_LOCATE_RANGE_NAME;
            // ERRTXT names the cell.
            if (s == XLX_NO_STORED_VALUE || s == XLX_STALE_VALUE || s == XLX_BAD_STRING)
                return ERR_ERROR_READING_FROM;
            if (s != 0) return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
            // Blank names drop out of a set read alone in one range; names
            // that go with other columns or make tuples go by their places.
            if (entries.size() > 1 || width > 1) {
                const SheetCountNote note = SHEET_COUNT_NOTE(st, range, static_cast<int32_t>(names.size()));
                if (note.gap) return refuse_gap(work, st, note, objects[i], kinds[i]);
            }
            if (per_column) {
                // The columns of one set are joined by index into tuples, so each has to be as
                // long as the first. A shorter one would be read past its end when the members are
                // packed.
                if (q > 0 && names.size() != r.columns[0].size()) return ERR_RANGE_LENGTHS_MUST_IDENTICAL;
                r.columns[static_cast<size_t>(q)] = std::move(names);
            } else {
                // One range holds the positions side by side.
                const int32_t count = static_cast<int32_t>(names.size());
                // Names that do not fill the last tuple are refused. ERRIA3 gets the next full
                // count: 7 names at width 2 give 7 + 2 - 1 = 8.
                if (count % width != 0) {
                    SET_ERRTXT2(st, object_text(work, st, objects[i], 12));
                    st.ERRIA2 = count;
                    st.ERRIA3 = count + width - count % width;
                    return ERR_INVALID_NUMBER_DATA_VALUES;
                }
                // Deals the names to the positions in turn: A, X, B, Y at width 2 become A, B and
                // X, Y, the same layout that EXPORTX writes for a set in one range.
                for (int32_t k = 0; k < count; ++k)
                    r.columns[static_cast<size_t>(k % width)].push_back(names[static_cast<size_t>(k)]);
            }
        }
    }
    // Store, target by target.
    for (size_t i = 0; i < objects.size(); ++i) {
        // Targets are stored in the order listed. A set read earlier in the statement therefore
        // has its members by the time an attribute over it is stored, and the counts are compared
        // with those new members.
        const int32_t o = objects[i];
        Read& r = reads[i];
        if (kinds[i] == 12) {
            const int32_t width = static_cast<int32_t>(r.columns.size());
            const int32_t rows = static_cast<int32_t>(r.columns[0].size());
            BLOCK_HANDLE block = 0;
            // The block is measured in units of 8 bytes: 3 pairs are 6 names of NAMELEN / 8 units
            // each. An empty read still asks for the room of one name.
            int32_t units = std::max(rows * width, 1) * (NAMELEN / 8), s = 0;
            SETBLK(BLKNAME8, units, work, st, block, s);
            if (s != 0) return ERR_GENERATOR_OUT_OF_MEMORY;
            // Counts the names from 1 as they are packed, tuple after tuple; after the loops it is
            // the total, rows * width, that STORE_LINKED_SET_MEMBERS is given.
            int32_t at = 0;
            for (int32_t m = 0; m < rows; ++m)
                for (int32_t j = 0; j < width; ++j) {
                    const std::string& name = r.columns[static_cast<size_t>(j)][static_cast<size_t>(m)];
                    PUT_PACKED_NAME(nullptr, block_addr(work, st, block), ++at, name.data(),
                                    static_cast<int32_t>(std::min<size_t>(name.size(), NAMELEN)));
                }
            const int32_t message = STORE_LINKED_SET_MEMBERS(work, st, o, block, at);
            // Released before the message is looked at, so the block is given back on failure too.
            RLSBLK(st, block);
            if (message != 0) return message;
            continue;
        }
        const int32_t count = static_cast<int32_t>(r.values.size());
        int32_t s = 0;
        // Anything that is neither a set nor an attribute takes exactly one number. An empty range
        // is refused like one with several, so values[0] exists when it is stored.
        if (kinds[i] != 4) {
            if (count != 1) {
                SET_ERRTXT2(st, object_text(work, st, o, 0));
                st.ERRIA2 = count;
                st.ERRIA3 = 1;
                return ERR_INVALID_NUMBER_DATA_VALUES;
            }
            SET_VAR_VALUES(work, st, o, -1, r.values.data(), 2, s);
            if (s != 0) return ERR_UNEXPECTED;
            continue;
        }
        const int32_t set = get_int(work, st, st.ATTRSETH, o);
        if (get_int(work, st, st.SETCARDH, set) == 0) {
            // An empty primitive set takes the members 1 to the count read.
            if (set_positions(work, st, set) == 0 && count > 0) {
                // Five numbers for an attribute over an empty primitive set give that set the
                // members 1 to 5. A derived set, or a read of no numbers, goes to BUILD_SET
                // instead.
                MAKE_NUMBERED_MEMBERS(work, st, set, count, s);
                if (s != 0) return ERR_GENERATOR_OUT_OF_MEMORY;
            } else {
                BUILD_SET(work, st, set, s);
                if (s != 0) {
                    st.ERRIA2 = set;
                    return ERR_OUT_MEMORY_ALLOCATING_SET;
                }
            }
        }
        // Read again, because the set may have got its members just above. The numbers must match
        // them exactly; there is no partial filling.
        const int32_t members = get_int(work, st, st.SETCARDH, set);
        if (members != count) {
            SET_ERRTXT2(st, object_text(work, st, o, 4));
            st.ERRIA2 = count;
            st.ERRIA3 = members;
            return ERR_INVALID_NUMBER_DATA_VALUES;
        }
        SET_VAR_VALUES(work, st, o, 0, r.values.data(), 2, s);
        if (s != 0) return ERR_UNEXPECTED;
    }
    return 0;
}

// Brings both kinds of export to EXPORTX: a status code goes on as a negative numran, listed
// objects as names. print is 0 in both calls, so nothing is printed here and the failure comes
// back as a message number.
int32_t SHEET_OUTPUT(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                     const std::vector<int32_t>& codes, const std::vector<std::string>& texts) {
    if (too_long(texts)) return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
    // A status value (@STATUS() .. @VERSION(), the pair c, c) goes into one
    // range: the one named, else PRAXO_STATUS, of the named or active workbook.
    if (objects.size() == 1 && codes.size() == 1 && objects[0] < 0 && objects[0] >= -5 && codes[0] == objects[0]) {
        // The texts are the workbook and at most one range; ERRIA1 counts the ranges alone,
        // without the workbook.
        if (texts.size() > 2) {
            st.ERRIA1 = static_cast<int32_t>(texts.size()) - 1;
            st.ERRIA2 = 1;
            return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
        }
        // No texts at all and an empty first text mean the same: the active workbook, and an error
        // when there is none.
        std::string workbook = texts.empty() ? std::string() : texts[0];
        if (workbook.empty()) {
            char name[XLX_NAME_ROOM];
            if (!is_true(ACTIVE_WORKBOOK_NAME(st, name))) return ERR_DEFAULT_WORKBOOK_NOT_OPEN;
            workbook = name;
        }
        const std::vector<std::string> range{texts.size() == 2 && !texts[1].empty() ? texts[1] : "PRAXO_STATUS"};
        int32_t status = 0;
        EXPORTX(work, st, workbook, objects[0], {}, {}, range, 0, status);
        return status == 0 ? 0 : EXPORTX_MESSAGE(status);
    }
    std::vector<Entry> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t o = objects[i], k = codes[i];
        std::string name;
        if (k == 26) {
            // For a constant the object is the number itself. It travels as text in the list of
            // names and is turned back into a number by collect.
            name = std::to_string(o);
        } else if (!OUTPUT_OBJECT_NAME(work, st, o, k, name)) {
            return ERR_UNEXPECTED;
        }
        // One name per listed object, in step with codes, while entries may hold several per
        // object. EXPORTX gets the names and finds the objects by them again.
        names.push_back(name);
        add_entries(work, st, o, k, 0, entries);
    }
    std::vector<std::string> lits;
    int32_t groups = 0;
    switch (resolve(work, st, false, entries, texts, lits, groups)) {
        case 0: break;
        case 1: return ERR_GENERATOR_OUT_OF_MEMORY;
        // The ranges given and those wanted, for the message; the workbook is taken off the count
        // of texts.
        case 2: st.ERRIA1 = static_cast<int32_t>(texts.size()) - 1; st.ERRIA2 = groups;
                return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
        case 4: return ERR_DEFAULT_WORKBOOK_NOT_OPEN;
        case 5: return ERR_TARGET_RANGE_NAMES_ODBC;
        case 6: return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
        case 7: return ERR_UNABLE_TO_OPEN_FILE_2;
        case 8: return ERR_UNABLE_LOCATE_RANGE_NAME;
        default: return ERR_UNEXPECTED;
    }
    const std::vector<std::string> ranges(lits.begin() + 1, lits.end());
    int32_t status = 0;
    EXPORTX(work, st, lits[0], static_cast<int32_t>(names.size()), names, codes, ranges, 0, status);
    return status == 0 ? 0 : EXPORTX_MESSAGE(status);
}

// Writes the items a write program has gathered, rowlen to a row, into the ranges after the
// workbook in texts. The items are described by two lists in step, WRTKINDH for the type and
// WRTREFH for the place.
int32_t SHEET_OUTPUT_ITEMS(WORKWORD* work, PRXTYPE& st, int32_t rowlen, const std::vector<std::string>& texts) {
    if (too_long(texts)) return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
    const int32_t ranges = static_cast<int32_t>(texts.size()) - 1;
    const int32_t n = st.WRTITEMCNT;
    // One range takes all items, or there is one range per column: rowlen 3 allows 1 or 3 ranges,
    // not 2. With 3 ranges the item count must be a multiple of 3, so that the last row is whole.
    // An empty texts gives ranges -1 and is refused here, before texts[0] is read.
    if (ranges < 1 || rowlen < 1 || (ranges > 1 && ranges != rowlen) || n % std::max(ranges, 1) != 0) {
        st.ERRIA1 = std::max(ranges, 0);
        st.ERRIA2 = rowlen;
        return ERR_INCORRECT_NUMBER_RANGES_SPECIFIED;
    }
    std::string workbook = texts[0];
    if (workbook.empty()) {
        char name[XLX_NAME_ROOM];
        if (!is_true(ACTIVE_WORKBOOK_NAME(st, name))) return ERR_DEFAULT_WORKBOOK_NOT_OPEN;
        workbook = name;
    }
    if (const int32_t m = SHEET_OPEN(st, workbook); m != 0) return m;
    std::vector<int32_t> kinds(static_cast<size_t>(n));
    std::vector<const void*> items(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, st.WRTKINDH, i), ref = get_int(work, st, st.WRTREFH, i);
        kinds[static_cast<size_t>(i - 1)] = kind;
        // A place counts from 1, in characters for a text (kind 1) and in numbers for the rest.
        // The pointers lead into the blocks and not to copies, so the blocks must stay where they
        // are until SHEET_PUT_ITEMS has returned.
        items[static_cast<size_t>(i - 1)] =
            kind == 1 ? static_cast<const void*>(reinterpret_cast<const char*>(block_addr(work, st, st.WRTCHARH)) + ref - 1)
                      : static_cast<const void*>(reinterpret_cast<const double*>(block_addr(work, st, st.WRTNUMH)) + ref - 1);
    }
    const std::vector<std::string> names(texts.begin() + 1, texts.end());
    // false: a range of one cell is not widened to the output here, so a range with fewer cells
    // than its items ends in ERR_RANGE_TOO_SMALL_RECEIVE.
    return SHEET_PUT_ITEMS(st, workbook, names, rowlen, kinds, items, false);
}
