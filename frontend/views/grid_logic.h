// Grid reports without widgets: the document's own copy of a list table the
// engine built, the text of each cell and heading, the width of each column
// and the window title. (The list control itself shortens texts too wide for
// their column, with "...".)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A grid report's table: cells row by row; a text cell's index is the
// position (from 1) of its text in cellTexts, a number cell's that of its
// value in cellValues.
struct ListTable {
    int rowCount = 0, columnCount = 0;
    std::vector<int32_t> cellKinds, cellIndices;
    std::vector<char> cellTexts;
    std::vector<char> captionTexts;
    std::vector<size_t> captions;  // start of each heading in captionTexts
    std::vector<double> cellValues;
};

// Copies the engine's blocks into table (previous copies dropped). 0 when
// memory runs out or the sizes do not fit together (table then empty).
int SetTable(ListTable& table, int rows, int columns, const char* captions, const int32_t* captionStarts,
             const int32_t* cellKinds, const int32_t* cellIndices, const char* cellTexts, const double* cellValues,
             int textLength, int valueCount);

// A value as the grid shows it: "%.8G", negative zero as "0".
std::string FormatGridValue(double value);
// The text of cell (row, column), or "" outside the table.
std::string GridCellText(const ListTable& table, int row, int column);
std::string GridCaption(const ListTable& table, int column);

// Columns are sized to their texts: at least GRID_COLUMN_WIDTH pixels, at
// most GRID_COLUMN_MAX_WIDTH, with GRID_COLUMN_MARGIN pixels beside the
// widest text for the list's own margins.
constexpr int GRID_COLUMN_WIDTH = 50;
constexpr int GRID_COLUMN_MAX_WIDTH = 400;
constexpr int GRID_COLUMN_MARGIN = 16;
// Rows measured in full; below them only texts longer than any seen in the
// column so far are measured, so a large table opens quickly.
constexpr int GRID_MEASURED_ROWS = 1000;
// The widest text of a column, its heading included, as textWidth measures
// texts in pixels.
int GridTextWidth(const ListTable& table, int column, const std::function<int(const std::string&)>& textWidth);
// The width a column takes for that widest text.
int GridColumnWidth(int textWidth);
// "Grid Report", and " - " and the name when there is one.
std::string GridReportTitle(const std::string& reportName);

