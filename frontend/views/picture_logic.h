// The matrix picture without widgets: the layout of cells and label bands at
// a client size, the marks of the nonzeros with their colours (mixed where
// several rows or columns share a pixel), the orderings' index mapping, the
// scroll bars, zooming and the window title. The window only paints what
// PlanPicture returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/error_codes.h"

// Orderings of the picture.
constexpr int ORDER_UNPERMUTED = 0;
constexpr int ORDER_LOWER_TRIANGULAR = 1;
constexpr int ORDER_BLOCK_GP1 = 2;
constexpr int ORDER_BLOCK_GP2 = 3;
constexpr int ORDER_BLOCK_ROW_NAMES = 4;
constexpr int ORDER_BLOCK_USER = 5;


constexpr const char* kInvalidBlockValue = "Invalid block value (must be greater than 0).";
constexpr const char* kWindowTooSmall = "Window too small!";

// The colour of a mark; White is an empty pixel.
enum class PictureColour : uint8_t { White, Blue, Red, Magenta, Black };

// The colour a pixel shows after a mark of `incoming` lands on `existing`.
PictureColour MixColour(PictureColour existing, PictureColour incoming);
// The colour of one entry.
PictureColour EntryColour(bool nonlinear, double coefficient);

// The generated model as the picture holds it.
struct PictureModel {
    int rows = 0, columns = 0;       // shown rows (row 1 the objective) and columns
    std::vector<int> rowNumbers;     // per nonzero, column by column; negative: nonlinear
    std::vector<int> columnStarts;   // columns + 1, positions from 1
    std::vector<double> coefficients;
    std::string rowLabels, columnLabels;      // packed end to end
    std::vector<int> rowLabelEnds, columnLabelEnds;
    // Orders and their inverses (0-based); empty for the unpermuted order.
    std::vector<int> columnOrder, rowOrder, columnPositions, rowPositions;

    std::string RowLabel(int row) const;        // row from 1
    std::string ColumnLabel(int column) const;  // column from 1
    // The model column shown in column position c, and the row in row position i (from 1).
    int ColumnAt(int ordering, int c) const;
    int RowAt(int ordering, int i) const;
    // The row position a nonzero of row r is shown in (0 when unknown).
    int RowPosition(int ordering, int r) const;
    bool HasOrder(int ordering) const { return ordering == 0 || !columnOrder.empty(); }
};

// The visible part and the switches of the view.
struct PictureView {
    int ordering = ORDER_UNPERMUTED;
    int firstRow = 1, lastRow = 0, firstColumn = 1, lastColumn = 0;
    bool rowNames = true, varNames = true, scrollBars = true;
};

// Metrics of the label fonts ("Courier New" of a given size). False when the
// font cannot be created.
class PictureFonts {
public:
    virtual ~PictureFonts() = default;
    // A font `height` pixels high: its widest character.
    virtual bool RowFont(int height, int& widest) = 0;
    // A font of character width `width`: its widest character and line height.
    virtual bool ColumnFont(int width, int& widest, int& lineHeight) = 0;
};

struct PictureRect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct PictureMark {
    PictureRect rect;
    PictureColour colour = PictureColour::Blue;
    bool bevelled = false;  // a cell of 7 pixels or more: border and bevel
    std::string text;       // the value, when the cell is high enough
};

struct PictureLabel {
    PictureRect rect;
    std::string text;
};

struct PictureScrollBar {
    bool shown = false;
    int total = 0, page = 0, maximum = 0, position = 0;
    double scale = 1;
    PictureRect rect;
};

struct PicturePlan {
    bool drawn = false;     // false: nothing to draw (no data or empty range)
    bool tooSmall = false;  // "Window too small!"
    bool fontFailed = false;
    int cellWidth = 0, cellHeight = 0;
    int rowsPerStep = 1, columnsPerStep = 1;
    int rowBand = 0, columnBand = 0, rowFontHeight = 0, columnFontWidth = 0;
    int valueFontHeight = 0;
    int matrixLeft = 0, matrixTop = 0, matrixRight = 0, matrixBottom = 0;
    std::vector<PictureLabel> rowLabels, columnLabels;
    // Cells of 2 pixels or more both ways, in drawing order.
    std::vector<PictureMark> cells;
    // Lines and single pixels, mixed: one colour per pixel of the matrix area
    // inside its frame (width matrixRight - matrixLeft - 2), row by row.
    std::vector<PictureColour> pixels;
    int pixelWidth = 0, pixelHeight = 0;
    PictureScrollBar vertical, horizontal;
};

// Lays out and marks the picture in a client area of the size. `marks`
// false is the layout pass: no labels, cells or pixels.
PicturePlan PlanPicture(const PictureModel& model, const PictureView& view, int width, int height,
                        PictureFonts& fonts, bool marks = true);

// The window title: kind name and model base name joined by " - ", then the
// ordering and, for block orderings, the blocks found.
std::string PictureTitle(const std::string& kindName, const std::string& baseName, int ordering, int blocksFound);

// The engine message for GETPERM's status and blocks found; -1 when the
// permutation can be used.
int PermutationError(int ordering, int status, int blocksFound);

// The block-count dialog's check: empty when acceptable, else the message.
std::string CheckBlockCount(int count);

// Scroll requests of a scroll bar.
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbReleased, Other };
// Moves the visible rows (or columns): first/last of `count`, `perStep`
// model lines per step, `page` cells per page. Returns false when nothing moved.
bool ScrollRange(ScrollRequest request, int newPosition, int oldPosition, double scale, int page, int perStep,
                 int count, int& first, int& last);

// Zoom at the cell (row, column) under the point; false when not possible.
bool ZoomRange(bool in, int row, int column, int rows, int columns, PictureView& view);
// The visible range after a zoom rectangle from (x0, y0) to (x1, y1) in the
// matrix area of the plan.
void ZoomToRectangle(const PicturePlan& plan, int x0, int y0, int x1, int y1, int rows, int columns,
                     PictureView& view);

// The matrix copied from the engine's blocks: coefficients of the objective
// row negated when the objective is a maximum (type code 1), column starts as
// absolute values. The nonzero count is |last start| - 1.
void CopyMatrix(const double* coefficients, const int32_t* rowNumbers, const int32_t* columnStarts, int columns,
                int objectiveRow, int objectiveType, PictureModel& model);
