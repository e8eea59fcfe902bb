// libxlsxlink: see xlsxlink.h.
#include "xlsxlink.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "file_locks.h"
#include "xlsx_workbook.h"

static_assert(std::string_view(XLX_RECORD_NAME) == xlsx::Workbook::kWrittenName);

namespace {

// What tells one state of a workbook file from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t number = 0;
    off_t size = -1;
    int64_t changed = 0;  // the time of the last change, in nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_size,
            int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

struct Link {
    std::unique_ptr<xlsx::Workbook> book;  // the active workbook, or none
    // The file as last read or written by the link: reopening an unchanged
    // file keeps the workbook in memory. Every save renames a new file over
    // the workbook, so that another run's save gives it another file number
    // (the link's open workbook keeps its own file, whose number stays
    // taken), whatever the clock's grain.
    FileIdentity file;
    std::string bad_cell;  // of the last read that failed on a cell
    // The first empty cell of the range read last, why it is empty, its
    // place in reading order (from 1) and the range's cells.
    std::string empty_cell;
    int32_t empty_cause = XLX_EMPTY_NONE;
    int32_t empty_place = 0, range_cells = 0;
    bool fill = false;  // XLXSETFILL
};

std::mutex links_mutex;
std::map<int32_t, std::unique_ptr<Link>> links;
int32_t next_handle = 1;

Link* find_link(int32_t link) {
    std::lock_guard<std::mutex> lock(links_mutex);
    const auto it = links.find(link);
    return it == links.end() ? nullptr : it->second.get();
}

// A name as passed: up to the byte 0, trailing blanks dropped.
std::string name_text(const char* s) {
    if (!s) return {};
    std::string t(s, strnlen(s, 4096));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    size_t b = 0;
    while (b < t.size() && t[b] == ' ') ++b;
    return t.substr(b);
}

void put_name(char* out, const std::string& s) {
    const size_t n = std::min(s.size(), static_cast<size_t>(XLX_NAME_ROOM - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

// After a save, while the workbook's lock is still held.
void remember_file(Link& l) { l.file = identity_of(l.book->path()); }

// Reads the workbook afresh when its file is no longer the one the link read
// (another run saved it since): kOk, or XLX_LINK_FAILED when it cannot be
// read now.
int32_t refresh(Link& l) {
    const FileIdentity now = identity_of(l.book->path());
    if (now.size >= 0 && now == l.file) return XLX_OK;
    auto book = std::make_unique<xlsx::Workbook>();
    if (book->open(l.book->path()) != xlsx::kOk) return XLX_LINK_FAILED;
    l.book = std::move(book);
    l.file = now;
    return XLX_OK;
}

// A cell of area's sheet as SHEET!A1.
std::string cell_name(const Link& l, const xlsx::Area& area, int32_t row, int32_t column) {
    const xlsx::Area cell{area.sheet, row, column, row, column};
    std::string name = xlsx::reference(l.book->sheet_names()[static_cast<size_t>(area.sheet)], cell);
    name.erase(std::remove(name.begin(), name.end(), '$'), name.end());
    return name;
}

// Remembers the cell c of area as the one a read failed on: status.
int32_t note_bad_cell(Link& l, const xlsx::Area& area, const xlsx::PlacedCell& c, int32_t status) {
    l.bad_cell = cell_name(l, area, c.row, c.column);
    return status;
}

// The place of a cell of area in reading order, from 1.
int64_t place_of(const xlsx::Area& area, int32_t row, int32_t column) {
    return (int64_t{row} - area.row1) * area.columns() + (column - area.col1) + 1;
}

// The non-empty cells of area; a formula without a stored value is no
// value at all, never an empty cell (XLX_NO_STORED_VALUE), nor one whose
// stored value is out of date (XLX_STALE_VALUE), and a cell whose shared
// string is missing none either (XLX_BAD_STRING). With blank_texts, a text
// of blanks alone counts as an empty cell.
int32_t read_cells(Link& l, const xlsx::Area& area, std::vector<xlsx::PlacedCell>& found, bool blank_texts = false) {
    l.bad_cell.clear();
    l.empty_cell.clear();
    l.empty_cause = XLX_EMPTY_NONE;
    l.empty_place = 0;
    l.range_cells = static_cast<int32_t>(std::min<int64_t>(area.cells(), INT32_MAX));
    xlsx::ReadNotes notes;
    if (const int32_t s = l.book->read(area, found, &notes); s != xlsx::kOk) return s;
    for (const xlsx::PlacedCell& c : found) {
        if (c.cell.kind == xlsx::CellKind::kNoValue) return note_bad_cell(l, area, c, XLX_NO_STORED_VALUE);
        if (c.cell.kind == xlsx::CellKind::kStale) return note_bad_cell(l, area, c, XLX_STALE_VALUE);
        if (c.cell.kind == xlsx::CellKind::kBadString) return note_bad_cell(l, area, c, XLX_BAD_STRING);
    }
    int64_t place = notes.empty_row > 0 ? place_of(area, notes.empty_row, notes.empty_column) : 0;
    if (place > 0) {
        l.empty_cell = cell_name(l, area, notes.empty_row, notes.empty_column);
        l.empty_cause = notes.merged ? XLX_EMPTY_MERGED : notes.counted ? XLX_EMPTY_COUNTED : XLX_EMPTY_CELL;
    }
    if (blank_texts) {
        auto blank = [](const xlsx::PlacedCell& c) {
            return c.cell.kind == xlsx::CellKind::kText &&
                   c.cell.text.find_first_not_of(' ') == std::string::npos;
        };
        const auto first = std::find_if(found.begin(), found.end(), blank);
        if (first != found.end()) {
            const int64_t at = place_of(area, first->row, first->column);
            if (place == 0 || at < place) {
                place = at;
                l.empty_cell = cell_name(l, area, first->row, first->column);
                l.empty_cause = XLX_EMPTY_CELL;
            }
            found.erase(std::remove_if(found.begin(), found.end(), blank), found.end());
        }
    }
    l.empty_place = static_cast<int32_t>(std::min<int64_t>(place, INT32_MAX));
    return xlsx::kOk;
}

// The active workbook and the area of range, or a status.
int32_t locate(int32_t link, const char* range, Link*& l, xlsx::Area& area) {
    l = find_link(link);
    if (!l || !l->book) return XLX_LINK_FAILED;
    return l->book->resolve(name_text(range), area);
}

// Writes cells into a range: the shared tail of the three writes.
int32_t put_cells(int32_t link, const char* range, const std::vector<xlsx::Cell>& values, int32_t& cells,
                  int32_t* written) {
    cells = 0;
    if (written) *written = 0;
    Link* l = find_link(link);
    if (!l || !l->book) return XLX_LINK_FAILED;
    // The record of the cells written is the link's own.
    if (xlsx::Workbook::names_record(name_text(range))) return XLX_RECORD;
    // From the read to the rename the workbook is this write's alone:
    // another run's save in between would be dropped by this one's rename.
    FileUpdateLock lock;
    if (!lock.take(l->book->path().c_str(), file_lock_seconds()))
        return errno == EWOULDBLOCK ? XLX_LOCKED : XLX_LINK_FAILED;
    if (const int32_t s = refresh(*l); s != XLX_OK) return s;
    xlsx::Area area;
    if (const int32_t s = l->book->resolve(name_text(range), area); s != XLX_OK) return s;
    cells = static_cast<int32_t>(std::min<int64_t>(area.cells(), INT32_MAX));
    if (area.cells() < static_cast<int64_t>(values.size())) return XLX_OK;
    if (values.empty() && !l->fill) return XLX_OK;
    if (const int32_t s = l->book->write(area, values); s != xlsx::kOk) return s;
    // Filling blanks the cells of the range past the values.
    if (l->fill) {
        if (const int32_t s = l->book->blank_from(area, static_cast<int64_t>(values.size())); s != xlsx::kOk) return s;
    }
    if (l->book->save() != xlsx::kOk) {
        // The file is as it was; so must the workbook in memory be.
        const std::string path = l->book->path();
        l->book->open(path);
        remember_file(*l);
        return XLX_LINK_FAILED;
    }
    remember_file(*l);
    if (written) *written = static_cast<int32_t>(values.size());
    return XLX_OK;
}

}  // namespace

int32_t XLXINIT(int32_t& link) {
    std::lock_guard<std::mutex> lock(links_mutex);
    if (link != 0 && links.count(link)) return 1;
    if (next_handle <= 0) next_handle = 1;
    link = next_handle++;
    links[link] = std::make_unique<Link>();
    return 1;
}

int32_t XLXEXIT(int32_t& link) {
    std::lock_guard<std::mutex> lock(links_mutex);
    links.erase(link);
    link = 0;
    return 1;
}

int32_t XLXOPENFILE(int32_t& link, const char* file) {
    Link* l = find_link(link);
    if (!l) return 0;
    const std::string path = name_text(file);
    if (path.empty()) {
        l->book.reset();
        return 0;
    }
    // Taken before the read: a file saved over it during the read then
    // differs from what the link remembers, and the next write reads it.
    const FileIdentity now = identity_of(path);
    if (l->book && l->book->path() == path && now.size >= 0 && now == l->file) return 1;
    auto book = std::make_unique<xlsx::Workbook>();
    if (book->open(path) != xlsx::kOk) {
        l->book.reset();
        return 0;
    }
    l->book = std::move(book);
    l->file = now;
    return 1;
}

int32_t XLXGETNAMEOFACTIVEWORKBOOK(int32_t& link, char* name) {
    Link* l = find_link(link);
    const std::string path = l && l->book ? l->book->path() : std::string();
    put_name(name, path);
    return path.empty() ? 0 : 1;
}

int32_t XLXGETCELLCOUNT(int32_t& link, const char* range, int32_t& cells) {
    cells = 0;
    Link* l = nullptr;
    xlsx::Area area;
    if (const int32_t s = locate(link, range, l, area); s != XLX_OK) return s;
    cells = static_cast<int32_t>(std::min<int64_t>(area.cells(), INT32_MAX));
    return XLX_OK;
}

int32_t XLXGETRANGEINFO(int32_t& link, const char* range, char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                        int32_t& columns) {
    sheet[0] = '\0';
    row = column = rows = columns = 0;
    Link* l = nullptr;
    xlsx::Area area;
    if (const int32_t s = locate(link, range, l, area); s != XLX_OK) return s;
    put_name(sheet, l->book->sheet_names()[static_cast<size_t>(area.sheet)]);
    row = area.row1;
    column = area.col1;
    rows = static_cast<int32_t>(area.rows());
    columns = static_cast<int32_t>(area.columns());
    return XLX_OK;
}

int32_t XLXBUILDRANGE(int32_t& link, const char* sheet, int32_t& row, int32_t& column, int32_t& rows,
                      int32_t& columns, char* name) {
    name[0] = '\0';
    Link* l = find_link(link);
    if (!l || !l->book) return 0;
    const int32_t s = l->book->find_sheet(name_text(sheet));
    if (s < 0 || row < 1 || column < 1 || rows < 1 || columns < 1) return 0;
    const int64_t last_row = int64_t{row} + rows - 1, last_column = int64_t{column} + columns - 1;
    if (last_row > xlsx::kMaxRows || last_column > xlsx::kMaxColumns) return 0;
    xlsx::Area area;
    area.sheet = s;
    area.row1 = row;
    area.col1 = column;
    area.row2 = static_cast<int32_t>(last_row);
    area.col2 = static_cast<int32_t>(last_column);
    put_name(name, xlsx::reference(l->book->sheet_names()[static_cast<size_t>(s)], area));
    return 1;
}

int32_t XLXGETVALUES(int32_t& link, const char* range, double* values, int32_t& capacity, int32_t& read,
                     int32_t& cells, int32_t& more) {
    read = cells = more = 0;
    Link* l = nullptr;
    xlsx::Area area;
    if (const int32_t s = locate(link, range, l, area); s != XLX_OK) return s;
    std::vector<xlsx::PlacedCell> found;
    if (const int32_t s = read_cells(*l, area, found); s != xlsx::kOk) return s;
    for (const xlsx::PlacedCell& c : found)
        if (c.cell.kind != xlsx::CellKind::kNumber) return note_bad_cell(*l, area, c, XLX_BAD_CELL);
    if (found.size() > static_cast<size_t>(INT32_MAX)) return XLX_TOO_LARGE;
    cells = static_cast<int32_t>(found.size());
    read = std::min(cells, std::max(capacity, 0));
    for (int32_t k = 0; k < read; ++k) values[k] = found[static_cast<size_t>(k)].cell.number;
    more = cells > read ? 1 : 0;
    return XLX_OK;
}

int32_t XLXBADCELL(int32_t& link, char* reference) {
    const Link* l = find_link(link);
    put_name(reference, l != nullptr ? l->bad_cell : std::string());
    return XLX_OK;
}

int32_t XLXNOTEBADCELL(int32_t& link, const char* reference) {
    Link* l = find_link(link);
    if (l == nullptr) return XLX_LINK_FAILED;
    l->bad_cell = reference != nullptr ? std::string(reference, strnlen(reference, XLX_NAME_ROOM)) : std::string();
    return XLX_OK;
}

int32_t XLXEMPTYCELL(int32_t& link, char* reference, int32_t& cause, int32_t& place, int32_t& cells) {
    const Link* l = find_link(link);
    put_name(reference, l != nullptr ? l->empty_cell : std::string());
    cause = l != nullptr ? l->empty_cause : XLX_EMPTY_NONE;
    place = l != nullptr ? l->empty_place : 0;
    cells = l != nullptr ? l->range_cells : 0;
    return XLX_OK;
}

int32_t XLXGETSET(int32_t& link, const char* range, char* names, int32_t& capacity, int32_t& width, int32_t& count) {
    count = 0;
    Link* l = nullptr;
    xlsx::Area area;
    if (const int32_t s = locate(link, range, l, area); s != XLX_OK) return s;
    std::vector<xlsx::PlacedCell> found;
    if (const int32_t s = read_cells(*l, area, found, true); s != xlsx::kOk) return s;
    if (found.size() > static_cast<size_t>(INT32_MAX)) return XLX_TOO_LARGE;
    const int32_t n = static_cast<int32_t>(found.size());
    if (n > capacity) {
        count = n;
        return XLX_BUFFER_SMALL;
    }
    const size_t w = static_cast<size_t>(std::max(width, 0));
    for (int32_t k = 0; k < n; ++k) {
        const xlsx::Cell& c = found[static_cast<size_t>(k)].cell;
        const std::string text = c.kind == xlsx::CellKind::kNumber ? xlsx::number_text(c.number) : c.text;
        char* out = names + static_cast<size_t>(k) * w;
        std::memset(out, ' ', w);
        std::memcpy(out, text.data(), std::min(w, text.size()));
    }
    count = n;
    return XLX_OK;
}

int32_t XLXPUTMIXED(int32_t& link, const char* range, int32_t& n, const int32_t* kinds, const void* const* items,
                    int32_t& cells, int32_t& written) {
    std::vector<xlsx::Cell> values(static_cast<size_t>(std::max(n, 0)));
    for (size_t k = 0; k < values.size(); ++k) {
        if (kinds[k] == 1) {
            values[k].kind = xlsx::CellKind::kText;
            values[k].text = static_cast<const char*>(items[k]);
        } else {
            values[k].kind = xlsx::CellKind::kNumber;
            values[k].number = *static_cast<const double*>(items[k]);
        }
    }
    return put_cells(link, range, values, cells, &written);
}

int32_t XLXPUTVALUES(int32_t& link, const char* range, const double* values, int32_t& count, int32_t& cells) {
    std::vector<xlsx::Cell> cellv(static_cast<size_t>(std::max(count, 0)));
    for (size_t k = 0; k < cellv.size(); ++k) {
        cellv[k].kind = xlsx::CellKind::kNumber;
        cellv[k].number = values[k];
    }
    return put_cells(link, range, cellv, cells, nullptr);
}

int32_t XLXPUTSET(int32_t& link, const char* range, const char* names, int32_t& count, int32_t& width,
                  int32_t& cells) {
    std::vector<xlsx::Cell> cellv(static_cast<size_t>(std::max(count, 0)));
    const size_t w = static_cast<size_t>(std::max(width, 0));
    for (size_t k = 0; k < cellv.size(); ++k) {
        std::string t(names + k * w, w);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        cellv[k].kind = xlsx::CellKind::kText;
        cellv[k].text = t;
    }
    return put_cells(link, range, cellv, cells, nullptr);
}

int32_t XLXSETFILL(int32_t& link, int32_t& fill) {
    Link* l = find_link(link);
    if (l == nullptr) return XLX_LINK_FAILED;
    l->fill = fill == 1;
    return XLX_OK;
}

extern "C" const XlsxLinkFunctions* xlsxlink_functions() {
    static const XlsxLinkFunctions functions{XLXINIT,        XLXEXIT,       XLXOPENFILE,  XLXGETNAMEOFACTIVEWORKBOOK,
                                             XLXGETCELLCOUNT, XLXGETRANGEINFO, XLXBUILDRANGE, XLXGETVALUES,
                                             XLXGETSET,      XLXPUTMIXED,   XLXPUTVALUES, XLXPUTSET,
                                             XLXBADCELL,     XLXEMPTYCELL,  XLXSETFILL};
    return &functions;
}
