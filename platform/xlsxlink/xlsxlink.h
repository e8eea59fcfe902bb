// libxlsxlink: the engine's spreadsheet link over .xlsx workbook files
// (libzip + pugixml, see xlsx_workbook.h). A link object is reached through
// a 32-bit handle number (the engine's link word); every call takes the link
// word first and its other arguments by reference; texts are ended by the
// byte 0 (trailing blanks of names are not part of them).
//
// Our choices:
// - A workbook is an .xlsx file, named by its path. The active workbook is
//   the one the link opened last, until XLXEXIT; at first there is none.
// - A range is a defined name or an A1 reference such as
//   'Data Sheet'!$B$2:$B$4 (as XLXBUILDRANGE gives). A name of several
//   areas is not contiguous (7).
// - Cells go row by row, each row left to right.
// - Reading skips empty cells. A value range whose cells hold text fails
//   (9): text is never read as 0. Set members are the cells' texts (a number
//   as its shortest text, 1 for 1.0); a text of blanks alone is an empty
//   cell there. A formula whose value is the empty text is an empty cell in
//   a workbook a spreadsheet program computed, and a formula without a
//   stored value (10) in any other.
// - Values go in as numbers or inline strings, and the workbook is marked to
//   recalculate on load. Each write call saves the workbook through a
//   temporary file renamed over it. From the first write on, no formula of
//   the workbook is read (12): their stored values were computed from the
//   cells as they were before. The mark stays in the file, so that later
//   runs refuse them too, until a spreadsheet program computes the workbook
//   and saves it.
//
// - Each write holds the workbook's lock (file_locks.h: a lock file beside
//   it) from the read to the rename, and reads the file afresh first when
//   another run saved it since the link read it: runs writing one workbook
//   at the same time keep each other's cells. A lock that another process
//   keeps the whole wait (PRAXO_LOCK_WAIT seconds, 30 by default) fails the
//   write (13) and leaves the workbook as it was.
// - The workbook's record of the cells written (xlsx::Workbook::kWrittenName)
//   is no range of the user's: it is not read (5), and a write to it is
//   refused (14).
//
// Status codes: 0 success, 3 link failure (no link, no workbook, a file that
// is not a readable workbook, a failed save), 5 range not found, 6 a part
// too large, 7 range not contiguous, 8 buffer too small, 9 a text cell in a
// value range, 10 a cell holding a formula without a stored value (the
// program that wrote the workbook did not compute it), in a value or a set
// range, 11 a cell referring to a shared string the workbook does not hold,
// 12 a formula cell of a workbook to be recomputed (see above), 13 the
// workbook locked by another process for the whole wait, 14 a write to the
// record of the cells written.
#pragma once

#include <cstdint>

constexpr int32_t XLX_OK = 0;
constexpr int32_t XLX_LINK_FAILED = 3;
constexpr int32_t XLX_NO_RANGE = 5;
constexpr int32_t XLX_TOO_LARGE = 6;
constexpr int32_t XLX_NOT_CONTIGUOUS = 7;
constexpr int32_t XLX_BUFFER_SMALL = 8;
constexpr int32_t XLX_BAD_CELL = 9;
constexpr int32_t XLX_NO_STORED_VALUE = 10;
constexpr int32_t XLX_BAD_STRING = 11;
constexpr int32_t XLX_STALE_VALUE = 12;
constexpr int32_t XLX_LOCKED = 13;
constexpr int32_t XLX_RECORD = 14;
// The name of the record of the cells written (a hidden defined name of the
// workbook), which no range of the user's may have.
constexpr const char* XLX_RECORD_NAME = "_PraxoWritten";
// Why a range's cell is empty (XLXEMPTYCELL).
constexpr int32_t XLX_EMPTY_NONE = 0;     // every cell holds something
constexpr int32_t XLX_EMPTY_CELL = 1;     // an empty cell
constexpr int32_t XLX_EMPTY_MERGED = 2;   // a cell of a merged area after its first
constexpr int32_t XLX_EMPTY_COUNTED = 3;  // the sheet places rows or cells there by counting
// Room of the text buffers the link fills (workbook, sheet and range
// names), terminator included.
constexpr int32_t XLX_NAME_ROOM = 801;

// Starts the link when link is 0 (link = its handle) and keeps it
// otherwise: nonzero when the link is ready.
int32_t XLXINIT(int32_t& link);
// Ends the link and forgets its workbook; link becomes 0. Returns 1.
int32_t XLXEXIT(int32_t& link);
// Opens the workbook file (its path; trailing blanks dropped) as the active
// workbook: 1 when open, 0 when not (then none is active).
int32_t XLXOPENFILE(int32_t& link, const char* file);
// The active workbook's path into name (XLX_NAME_ROOM; empty when none):
// 1 when there is one.
int32_t XLXGETNAMEOFACTIVEWORKBOOK(int32_t& link, char* name);
// The number of cells of a range (rows x columns) into cells.
int32_t XLXGETCELLCOUNT(int32_t& link, const char* range, int32_t& cells);
// A range's sheet name (into sheet, XLX_NAME_ROOM), its top-left row and
// column (from 1) and its size.
int32_t XLXGETRANGEINFO(int32_t& link, const char* range, char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                        int32_t& columns);
// Names in name (XLX_NAME_ROOM) the area of rows x columns from (row,
// column) of the sheet, as an A1 reference: 1 when it lies in the sheet, 0
// when the sheet is unknown or the area passes the sheet limits.
int32_t XLXBUILDRANGE(int32_t& link, const char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                      int32_t& columns, char* name);
// Reads the numbers of a range into values (room for capacity): read =
// values stored, cells = values the range holds, more = 1 when they did not
// all fit.
int32_t XLXGETVALUES(int32_t& link, const char* range, double* values, int32_t& capacity, int32_t& read,
                     int32_t& cells, int32_t& more);
// Names in reference (XLX_NAME_ROOM) the cell that made the link's last
// XLXGETVALUES fail with XLX_BAD_CELL (a text, an error value, or a number
// that is not finite: NaN, infinity) or a read fail with
// XLX_NO_STORED_VALUE, XLX_STALE_VALUE or XLX_BAD_STRING, as SHEET!A1;
// empty when none.
int32_t XLXBADCELL(int32_t& link, char* reference);
// Names in reference (XLX_NAME_ROOM) the first empty cell, in reading
// order, of the range the link's last successful XLXGETVALUES or XLXGETSET
// read (empty when none), and why it is empty (XLX_EMPTY_*): the reads
// skip empty cells, so that a range may give fewer values than it has cells.
// place = that cell's place in reading order (from 1; 0 when none), cells =
// the range's cells: with more values read than place - 1, a value came
// from a cell after the empty one.
int32_t XLXEMPTYCELL(int32_t& link, char* reference, int32_t& cause, int32_t& place, int32_t& cells);
// Makes reference (SHEET!A1) the cell XLXBADCELL names for the link: the
// library's model exchange calls (xlsx_model_exchange.h) note so the cell
// a text range failed on.
int32_t XLXNOTEBADCELL(int32_t& link, const char* reference);
// Reads the texts of a range's cells as names of width characters (cut,
// blank-padded, no terminators) into names (room for capacity names):
// count = names. 8 with count = the names needed when they do not fit.
int32_t XLXGETSET(int32_t& link, const char* range, char* names, int32_t& capacity, int32_t& width, int32_t& count);
// Writes n items into the range: item k is a number (kinds[k] 0, items[k]
// its double) or a text (kinds[k] 1, items[k] its first character, ended by
// 0). cells = the range's cells, written = values written.
// The three writes leave a range with fewer cells than items as it was
// (nothing written): the caller reports it as too small. With the link's
// fill on (XLXSETFILL), the cells of the range past the items are blanked.
int32_t XLXPUTMIXED(int32_t& link, const char* range, int32_t& n, const int32_t* kinds, const void* const* items,
                    int32_t& cells, int32_t& written);
// Writes count numbers into the range's first cells; cells = the range's
// cells.
int32_t XLXPUTVALUES(int32_t& link, const char* range, const double* values, int32_t& count, int32_t& cells);
// As XLXPUTVALUES for count names of width characters (trailing blanks
// dropped), written as texts.
int32_t XLXPUTSET(int32_t& link, const char* range, const char* names, int32_t& count, int32_t& width,
                  int32_t& cells);
// Fill 1: each later write blanks the cells of its range past its items,
// so that a shorter result leaves none of a longer one behind (FILOUT);
// 0 (the start) leaves them. Returns XLX_OK, or XLX_LINK_FAILED without a
// link.
int32_t XLXSETFILL(int32_t& link, int32_t& fill);

// The link's functions, for a program that opens this library at its first
// use instead of linking it (the engine does, so that a run without a
// spreadsheet does not load libzip, pugixml and libcrypto at start).
struct XlsxLinkFunctions {
    decltype(&XLXINIT) init;
    decltype(&XLXEXIT) exit;
    decltype(&XLXOPENFILE) open_file;
    decltype(&XLXGETNAMEOFACTIVEWORKBOOK) active_workbook;
    decltype(&XLXGETCELLCOUNT) cell_count;
    decltype(&XLXGETRANGEINFO) range_info;
    decltype(&XLXBUILDRANGE) build_range;
    decltype(&XLXGETVALUES) get_values;
    decltype(&XLXGETSET) get_set;
    decltype(&XLXPUTMIXED) put_mixed;
    decltype(&XLXPUTVALUES) put_values;
    decltype(&XLXPUTSET) put_set;
    decltype(&XLXBADCELL) bad_cell;
    decltype(&XLXEMPTYCELL) empty_cell;
    decltype(&XLXSETFILL) set_fill;
};
#define XLSXLINK_FUNCTIONS_ENTRY "xlsxlink_functions"
extern "C" const XlsxLinkFunctions* xlsxlink_functions();
