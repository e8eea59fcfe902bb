// Grid reports without widgets.
#include "frontend/views/grid_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "frontend/shell/front_tables.h"

// Everything is built in a local table and moved over at the end, so a failure at any step leaves
// the caller's table empty, not half filled.
int SetTable(ListTable& table, int rows, int columns, const char* captions, const int32_t* captionStarts,
             const int32_t* cellKinds, const int32_t* cellIndices, const char* cellTexts, const double* cellValues,
             int textLength, int valueCount) {
    table = ListTable{};
    if (rows < 0 || columns < 0 || textLength < 0 || valueCount < 0) return 0;
    // Widened before multiplying, since 50000 rows by 50000 columns would overflow an int.
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // A null block is accepted only where its size is zero.
    if ((cells > 0 && (cellKinds == nullptr || cellIndices == nullptr)) ||
        (columns > 0 && (captions == nullptr || captionStarts == nullptr)) ||
        (textLength > 0 && cellTexts == nullptr) || (valueCount > 0 && cellValues == nullptr))
        return 0;
    try {
        ListTable t;
        t.rowCount = rows;
        t.columnCount = columns;
        t.cellKinds.assign(cellKinds, cellKinds + cells);
        t.cellIndices.assign(cellIndices, cellIndices + cells);
        // The headings end with the last one's zero byte.
        if (columns > 0) {
            // Heading positions count from 1 and no total length is passed, so the last heading
            // gives it. For "Name" and "Cost", each with its zero byte, the starts are 1 and 6; 6
            // plus strlen 4 gives 10 bytes.
            const int32_t last = captionStarts[columns - 1];
            if (last < 1) return 0;
            // Up to and including the last heading's zero byte.
            const size_t length = static_cast<size_t>(last) + std::strlen(captions + last - 1);
            t.captionTexts.assign(captions, captions + length);
            for (int c = 0; c < columns; ++c) {
                const int32_t start = captionStarts[c];
                if (start < 1 || static_cast<size_t>(start) > length) return 0;  // a heading past the last one's end
                // Stored counting from 0. The copy ends in a zero byte and each start lies inside
                // it, which lets GridCaption read a heading as a plain C string.
                t.captions.push_back(static_cast<size_t>(start - 1));
            }
        }
        // Cell indices are not checked against these blocks here; GridCellText does that for each
        // cell it reads.
        t.cellTexts.assign(cellTexts, cellTexts + textLength);
        t.cellValues.assign(cellValues, cellValues + valueCount);
        table = std::move(t);
    } catch (const std::bad_alloc&) {
        table = ListTable{};
        return 0;
    }
    return 1;
}

std::string FormatGridValue(double value) {
    char text[64];
    // Eight significant digits, with an exponent for large or tiny values: 1234567.891 gives
    // "1234567.9" and 123456789 gives "1.2345679E+08".
    std::snprintf(text, sizeof text, "%.8G", value);
    if (std::strcmp(text, "-0") == 0) return "0";
    return text;
}

std::string GridCellText(const ListTable& table, int row, int column) {
    if (row < 0 || row >= table.rowCount || column < 0 || column >= table.columnCount) return "";
    // Cells lie row by row: with 4 columns, row 2 and column 1 (both from 0) is cell 9.
    const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(table.columnCount) + static_cast<size_t>(column);
    if (cell >= table.cellKinds.size() || cell >= table.cellIndices.size()) return "";
    const int32_t index = table.cellIndices[cell];
    // Kind 1 is a number; every other kind is read as text.
    if (table.cellKinds[cell] == 1) {
        if (index < 1 || static_cast<size_t>(index) > table.cellValues.size()) return "";
        return FormatGridValue(table.cellValues[static_cast<size_t>(index - 1)]);
    }
    if (index < 1 || static_cast<size_t>(index) > table.cellTexts.size()) return "";
    // A text runs to its zero byte, and never past the copy.
    const char* begin = table.cellTexts.data() + index - 1;
    const char* end = table.cellTexts.data() + table.cellTexts.size();
    const char* stop = static_cast<const char*>(std::memchr(begin, '\0', static_cast<size_t>(end - begin)));
    return std::string(begin, stop != nullptr ? stop : end);
}

std::string GridCaption(const ListTable& table, int column) {
    if (column < 0 || static_cast<size_t>(column) >= table.captions.size()) return "";
    return std::string(table.captionTexts.data() + table.captions[static_cast<size_t>(column)]);
}

int GridTextWidth(const ListTable& table, int column, const std::function<int(const std::string&)>& textWidth) {
    std::string text = GridCaption(table, column);
    int widest = textWidth(text);
    size_t longest = text.size();
    for (int row = 0; row < table.rowCount; ++row) {
        text = GridCellText(table, row, column);
        // Length in bytes stands in for width here, as measuring is the slow part. If the longest
        // so far has 12 bytes, a 12-byte text is skipped, while one of 13 is measured and becomes
        // the new longest.
        if (row >= GRID_MEASURED_ROWS && text.size() <= longest) continue;
        longest = std::max(longest, text.size());
        widest = std::max(widest, textWidth(text));
    }
    return widest;
}

int GridColumnWidth(int textWidth) {
    // A text of 20 pixels gives 36 and is raised to 50, 100 gives 116, and 390 gives 406 and is
    // cut to 400.
    return std::clamp(textWidth + GRID_COLUMN_MARGIN, GRID_COLUMN_WIDTH, GRID_COLUMN_MAX_WIDTH);
}

std::string GridReportTitle(const std::string& reportName) {
    std::string title = WindowKindNames[KIND_GRID_REPORT];
    if (!reportName.empty()) title += " - " + reportName;
    return title;
}

