// libxlsxlink: see xlsx_model_exchange.h.
#include "xlsx_model_exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_locks.h"
#include "xlsx_workbook.h"

namespace {

// Most cells one write of a text goes through.
constexpr int64_t kMaxCellsWritten = 1 << 24;

// The workbook path the link has open, "" when none.
std::string active_path(int32_t& link) {
    char name[XLX_NAME_ROOM];
    XLXGETNAMEOFACTIVEWORKBOOK(link, name);
    return name;
}

// The workbook the link has open: reached through a fresh copy of the same
// file, since the link keeps its own copy to itself.
struct ActiveBook {
    xlsx::Workbook book;
    int32_t status = XLX_LINK_FAILED;
    explicit ActiveBook(int32_t& link) {
        const std::string path = active_path(link);
        if (!path.empty()) status = book.open(path) == xlsx::kOk ? XLX_OK : XLX_LINK_FAILED;
    }
};

std::string trimmed(const char* s) {
    std::string t = s != nullptr ? std::string(s, strnlen(s, 4096)) : std::string();
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    const size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
}

// The range's text: one line per non-empty cell, each ended by CR LF.
int32_t range_text(int32_t& link, const char* range, std::string& text, int32_t& lines) {
    text.clear();
    lines = 0;
    ActiveBook a(link);
    if (a.status != XLX_OK) return a.status;
    xlsx::Area area;
    if (const int32_t s = a.book.resolve(trimmed(range), area); s != xlsx::kOk) return s;
    std::vector<xlsx::PlacedCell> cells;
    if (const int32_t s = a.book.read(area, cells); s != xlsx::kOk) return s;
    XLXNOTEBADCELL(link, "");
    for (const xlsx::PlacedCell& c : cells) {
        const int32_t refused = c.cell.kind == xlsx::CellKind::kNoValue ? XLX_NO_STORED_VALUE
                                : c.cell.kind == xlsx::CellKind::kStale ? XLX_STALE_VALUE
                                : c.cell.kind == xlsx::CellKind::kBadString ? XLX_BAD_STRING
                                                                            : XLX_OK;
        if (refused != XLX_OK) {
            text.clear();
            lines = 0;
            const xlsx::Area cell{area.sheet, c.row, c.column, c.row, c.column};
            std::string name = xlsx::reference(a.book.sheet_names()[static_cast<size_t>(area.sheet)], cell);
            name.erase(std::remove(name.begin(), name.end(), '$'), name.end());
            XLXNOTEBADCELL(link, name.c_str());
            return refused;
        }
        text += c.cell.kind == xlsx::CellKind::kNumber ? xlsx::number_text(c.cell.number) : c.cell.text;
        text += "\r\n";
        if (text.size() > static_cast<size_t>(INT32_MAX - 1)) return XLX_TOO_LARGE;
        ++lines;
    }
    return XLX_OK;
}

// Lines of a text; a line break at the very end starts no further line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

int32_t XLXGETNAMES2(int32_t& link, char* buffer, int32_t& size, int32_t& count) {
    ActiveBook a(link);
    if (a.status != XLX_OK) return 0;
    std::string all;
    int32_t n = 0;
    for (const xlsx::DefinedName& d : a.book.names()) {
        if (d.name.rfind("_xlnm.", 0) == 0 || d.name.empty()) continue;
        // The record of the cells written is no range of the user's.
        if (d.local_sheet < 0 && xlsx::Workbook::names_record(d.name)) continue;
        std::string name = d.name;
        if (d.local_sheet >= 0 && static_cast<size_t>(d.local_sheet) < a.book.sheet_names().size())
            name = a.book.sheet_names()[static_cast<size_t>(d.local_sheet)] + "!" + name;
        all += name;
        all += '\0';
        ++n;
    }
    if (all.size() > static_cast<size_t>(INT32_MAX)) return 0;
    if (buffer == nullptr) {
        size = static_cast<int32_t>(all.size());
        count = n;
        return 1;
    }
    if (size < static_cast<int32_t>(all.size())) return 0;
    std::memcpy(buffer, all.data(), all.size());
    count = n;
    return 1;
}

int32_t XLXGETSIZEOFTEXTRANGE(int32_t& link, const char* range, int32_t& size) {
    size = 0;
    std::string text;
    int32_t lines = 0;
    const int32_t s = range_text(link, range, text, lines);
    if (s == XLX_OK) size = static_cast<int32_t>(text.size());
    return s;
}

int32_t XLXREADSCRIPT(int32_t& link, const char* range, char* buffer, int32_t& size, int32_t& count) {
    count = 0;
    std::string text;
    int32_t lines = 0;
    if (const int32_t s = range_text(link, range, text, lines); s != XLX_OK) return s;
    if (buffer == nullptr || size < static_cast<int32_t>(text.size()) + 1) return XLX_BUFFER_SMALL;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    count = lines;
    return XLX_OK;
}

int32_t XLXWRITESTRINGTORANGE(int32_t& link, const char* path, const char* range, const char* text,
                              int32_t& required, int32_t& cells) {
    required = cells = 0;
    const std::string file = trimmed(path);
    if (!file.empty() && file != active_path(link) && XLXOPENFILE(link, file.c_str()) == 0) return XLX_LINK_FAILED;
    if (xlsx::Workbook::names_record(trimmed(range))) return XLX_RECORD;
    const std::vector<std::string> lines = split_lines(text != nullptr ? text : "");
    if (lines.size() > static_cast<size_t>(INT32_MAX)) return XLX_TOO_LARGE;
    required = static_cast<int32_t>(lines.size());
    // From the read to the rename the workbook is this write's alone (as
    // the link's writes hold it).
    FileUpdateLock lock;
    const std::string book_path = active_path(link);
    if (book_path.empty()) return XLX_LINK_FAILED;
    if (!lock.take(book_path.c_str(), file_lock_seconds())) return errno == EWOULDBLOCK ? XLX_LOCKED : XLX_LINK_FAILED;
    ActiveBook a(link);
    if (a.status != XLX_OK) return a.status;
    xlsx::Area area;
    if (const int32_t s = a.book.resolve(trimmed(range), area); s != xlsx::kOk) return s;
    cells = static_cast<int32_t>(std::min<int64_t>(area.cells(), INT32_MAX));
    if (area.cells() < static_cast<int64_t>(lines.size())) return XLX_OK;
    // The lines, then empty cells up to the last cell that holds something,
    // so that no line of an earlier, longer text stays behind.
    std::vector<xlsx::PlacedCell> old;
    if (const int32_t s = a.book.read(area, old); s != xlsx::kOk) return s;
    int64_t last = static_cast<int64_t>(lines.size());
    for (const xlsx::PlacedCell& c : old)
        last = std::max<int64_t>(last, (int64_t{c.row} - area.row1) * area.columns() + (c.column - area.col1) + 1);
    if (last > kMaxCellsWritten) return XLX_TOO_LARGE;
    std::vector<xlsx::Cell> values(static_cast<size_t>(last));
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        values[k].kind = xlsx::CellKind::kText;
        values[k].text = lines[k];
    }
    if (const int32_t s = a.book.write(area, values); s != xlsx::kOk) return s;
    if (a.book.save() != xlsx::kOk) return XLX_LINK_FAILED;
    // The link reads the file afresh: its copy in memory is older now.
    XLXOPENFILE(link, file.empty() ? a.book.path().c_str() : file.c_str());
    return XLX_OK;
}
