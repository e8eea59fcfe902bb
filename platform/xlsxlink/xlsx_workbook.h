// One .xlsx workbook read into memory (libzip for the package, pugixml for
// its parts), its ranges resolved and its cells read and written.
//
// A workbook is outside input: every part is read with a size cap, every
// cell reference is checked against the sheet limits, and a part that does
// not parse or does not hold what it should makes the call fail with a
// status; nothing in a workbook can make this code crash or run away.
//
// A range is a defined name (workbook scope first, then any sheet's scope;
// "Sheet!Name" picks a sheet's own name; the record kWrittenName is none)
// or an A1 reference such as
// 'Data Sheet'!$B$2:$B$4 (a reference without a sheet means the first
// sheet). A name of several areas is not contiguous.
//
// Writes change the cells in memory; save() writes the changed parts into a
// copy of the file beside it and renames the copy over the workbook, so an
// interrupted save leaves the old workbook whole.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace xlsx {

// Sheet limits of the file format.
constexpr int64_t kMaxRows = 1048576;
constexpr int64_t kMaxColumns = 16384;
// The largest uncompressed part read by default; larger parts fail as too
// large (kNoMemory). set_part_limit changes it for the whole process.
constexpr uint64_t kMaxPartBytes = 128ull << 20;
void set_part_limit(uint64_t bytes);
uint64_t part_limit();

// Statuses of the workbook calls (the link library's own numbers).
enum Status : int32_t {
    kOk = 0,
    kFailed = 3,         // file missing or not a workbook, malformed part, save failed
    kNoRange = 5,        // no such name or reference
    kNoMemory = 6,       // a part beyond the size cap
    kNotContiguous = 7,  // a name of several areas
    kBadCell = 9,        // a value range holds text
};

// A rectangle of one sheet: rows and columns from 1, inclusive.
struct Area {
    int32_t sheet = 0;  // position in the workbook's sheet list, from 0
    int32_t row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    int64_t rows() const { return int64_t{row2} - row1 + 1; }
    int64_t columns() const { return int64_t{col2} - col1 + 1; }
    int64_t cells() const { return rows() * columns(); }
};

// kNoValue: a formula without a stored value (the program that wrote the
// workbook did not compute it), which is neither empty nor any value: a
// formula cell (a shared formula's cell, a cell of an array formula's
// area) whose value is missing or empty, of any type. A formula whose
// computed value is the empty text is stored alike (type str, an empty v):
// in a workbook that a spreadsheet program computed (computed()) it is an
// empty cell, in any other a kNoValue.
// kStale: a formula cell whose stored value may be from before the cells it
// reads were changed: its references reach a cell written here (directly or
// through other formulas), or cannot be followed (INDIRECT, OFFSET, another
// workbook, a name that is no plain area), or another program marked the
// workbook to be recomputed when it is next opened.
// kBadString: a cell that refers to a shared string the workbook lacks.
enum class CellKind { kEmpty, kNumber, kText, kError, kNoValue, kStale, kBadString };

struct Cell {
    CellKind kind = CellKind::kEmpty;
    double number = 0;
    std::string text;
};

// A non-empty cell of a range with its place.
struct PlacedCell {
    int32_t row = 0, column = 0;
    Cell cell;
};

// What a read found besides the cells: the area's first empty cell in
// reading order (row 0 when every cell holds something), whether it lies in
// a merged area (not as its first cell, which holds the area's value), and
// whether the sheet gives rows or cells up to the area no reference, so
// that their places are counted on from the one before.
struct ReadNotes {
    int32_t empty_row = 0, empty_column = 0;
    bool merged = false;
    bool counted = false;
};

struct DefinedName {
    std::string name;
    int32_t local_sheet = -1;  // -1: workbook scope
    std::string formula;       // as stored, e.g. Sheet1!$A$1:$B$2
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads the package at path: kOk, kFailed or kNoMemory.
    int32_t open(const std::string& path);
    const std::string& path() const { return path_; }

    const std::vector<std::string>& sheet_names() const { return sheets_; }
    const std::vector<DefinedName>& names() const { return names_; }
    // The sheet of that name (without regard to case), or -1.
    int32_t find_sheet(const std::string& name) const;

    // A defined name or an A1 reference: kOk, kNoRange or kNotContiguous.
    int32_t resolve(const std::string& range, Area& area) const;

    // The non-empty cells of area, row by row, each row left to right
    // (with notes, what the read found besides).
    int32_t read(const Area& area, std::vector<PlacedCell>& cells, ReadNotes* notes = nullptr);
    // Writes values into the first values.size() cells of area, row by row
    // (at most area.cells()); an empty cell clears the cell's value.
    int32_t write(const Area& area, const std::vector<Cell>& values);
    // Clears the values of the cells of area from place `first` on (from 0,
    // reading order) that hold something; cells that are not there stay so.
    int32_t blank_from(const Area& area, int64_t first);
    // Writes the changed parts through a temporary file renamed over the
    // workbook, with recalculation on load and the areas written since the
    // formulas were last computed in the defined name kWrittenName. kOk or
    // kFailed.
    int32_t save();

    // True when the stored value of the formula of that cell may be out of
    // date (see kStale).
    bool formula_stale(int32_t sheet, int32_t row, int32_t column);
    // True when a spreadsheet program computed the formulas' stored values:
    // not stale, and the workbook has a calculation chain or a formula cell
    // anywhere holding a value. Workbooks written by programs that do not
    // compute have neither.
    bool computed();

    // The hidden defined name in which save() keeps the areas written since
    // the formulas were last computed (a spreadsheet program keeps it and,
    // computing the workbook, drops the recalculation mark that makes it
    // count).
    static constexpr const char* kWrittenName = "_PraxoWritten";
    // True when range names that record (its name without a sheet, in any
    // case): no range of the user's, which resolve() does not find and no
    // write may name.
    static bool names_record(const std::string& range);

private:
    struct Sheet;
    // A formula cell's formula: its text and the shift of its relative
    // references (a shared formula's cell other than its first); unknown
    // when its references cannot be followed (a data table).
    struct Formula {
        std::string text;
        int32_t drow = 0, dcol = 0;
        bool unknown = false;
    };
    // The formulas of a sheet: by cell, and the array formulas' areas.
    struct SheetFormulas {
        std::map<std::pair<int32_t, int32_t>, Formula> cells;
        std::vector<std::pair<Area, Formula>> arrays;
    };
    bool read_record(const std::string& formula);
    void note_written(const Area& area);
    bool stale_at(int32_t sheet, int32_t row, int32_t column, int32_t depth);
    bool references_stale(const std::string& text, int32_t sheet, int32_t drow, int32_t dcol, int32_t depth,
                          bool in_name);
    bool area_stale(const Area& area, int32_t depth);
    const SheetFormulas* formulas_of(int32_t sheet);
    void record_written();
    int32_t read_part(const std::string& name, std::string& text, bool required);
    int32_t load_sheet(int32_t sheet, Sheet*& out);
    // The defined name of a sheet (-1: of the workbook); else, where asked,
    // the workbook's; else any sheet's.
    const DefinedName* find_name(const std::string& name, int32_t sheet, bool workbook, bool any_sheet) const;
    // sheet_named: every area must name its sheet (else the first sheet's).
    int32_t parse_areas(const std::string& formula, std::vector<Area>& areas, bool sheet_named = false) const;

    std::string path_;
    std::vector<std::string> sheets_;      // names in workbook order
    std::vector<std::string> sheet_parts_;  // their part names in the package
    std::vector<DefinedName> names_;
    std::vector<std::string> shared_;       // shared strings
    std::string workbook_part_;
    std::map<int32_t, std::unique_ptr<Sheet>> loaded_;
    int32_t computed_ = -1;  // computed(): -1 not yet known
    // The areas written since the formulas were last computed (the record
    // in kWrittenName of a workbook marked to be recomputed, and this
    // object's writes); foreign_stale_: marked without a record, so that
    // every formula is out of date.
    std::vector<Area> written_;
    bool foreign_stale_ = false;
    // The formulas of the sheets looked at, and what formula_stale found
    // (sheet, row, column -> 1 current, 2 stale, 3 being looked at).
    std::map<int32_t, SheetFormulas> formulas_;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> staleness_;
    bool too_deep_ = false;  // a look went past the depth followed
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The absolute A1 reference of area on sheet, e.g. 'Data Sheet'!$B$2:$B$4
// (a one-cell area gives 'Sheet'!$B$2); the sheet is quoted when needed.
std::string reference(const std::string& sheet, const Area& area);
// The column letters of column c (1 = A).
std::string column_letters(int32_t column);
// Parses a cell or area reference without sheet ("$A$1", "B2:C4", "A:C",
// "2:5") into area's rows and columns; false when it is none or lies past
// the sheet limits.
bool parse_area(const std::string& text, Area& area);
// A number as the shortest text that reads back to it (1 -> "1").
std::string number_text(double value);

}  // namespace xlsx
