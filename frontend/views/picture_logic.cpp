// The matrix picture's arithmetic: layout, marks, colours, scrolling, zoom.
#include "frontend/views/picture_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Combines marks that fall on one pixel. White takes whatever arrives, and black covers blue or
// red. Black and magenta are final, so a pixel that got blue and red before a black mark stays
// magenta. Incoming colours come from EntryColour, hence are black, blue or red.
PictureColour MixColour(PictureColour existing, PictureColour incoming) {
    using C = PictureColour;
    if (existing == C::White || existing == incoming) return incoming;
    if (existing == C::Black || existing == C::Magenta) return existing;
    if (incoming == C::Black) return C::Black;
    // Blue meets red (or the other way round): signs mix.
    return C::Magenta;
}

// The nonlinear flag wins over the sign, and a zero coefficient is painted blue like a positive
// one.
PictureColour EntryColour(bool nonlinear, double coefficient) {
    if (nonlinear) return PictureColour::Black;
    return coefficient >= 0 ? PictureColour::Blue : PictureColour::Red;
}

namespace {

// Labels lie end to end in one string, and ends[k - 1] is the offset just past label k, counted
// from 1. With "COSTDEMAND" and ends {4, 10}, label 2 runs from 4 to 10 and gives "DEMAND". A
// number out of range or ends that do not ascend give an empty label, and an end past the text is
// cut back to its size.
std::string Label(const std::string& text, const std::vector<int>& ends, int k) {
    if (k < 1 || k > static_cast<int>(ends.size())) return std::string();
    const int from = k == 1 ? 0 : ends[k - 2];
    const int to = std::min<int>(ends[k - 1], static_cast<int>(text.size()));
    if (from < 0 || to <= from) return std::string();
    return text.substr(from, to - from);
}

}  // namespace

std::string PictureModel::RowLabel(int row) const { return Label(rowLabels, rowLabelEnds, row); }
std::string PictureModel::ColumnLabel(int column) const { return Label(columnLabels, columnLabelEnds, column); }

// Turns a position on screen into a model column. Positions and columns count from 1 but
// columnOrder holds numbers from 0: with {2, 0, 1}, position 1 shows column 3. Ordering 0, or a
// position outside the table, maps to itself.
int PictureModel::ColumnAt(int ordering, int c) const {
    if (ordering == 0 || c < 1 || c > static_cast<int>(columnOrder.size())) return c;
    return columnOrder[c - 1] + 1;
}

// Row 1 stays first in every ordering, so rowOrder covers only the rows from 2 on, numbered from
// 0. Position 2 reads rowOrder[0], and a 3 there means row 5.
int PictureModel::RowAt(int ordering, int i) const {
    if (ordering == 0 || i == 1) return i;
    if (i - 2 < 0 || i - 2 >= static_cast<int>(rowOrder.size())) return i;
    return rowOrder[i - 2] + 2;
}

// Goes the other way from RowAt, from a model row to its position. A row outside the table gives
// 0, not itself, which lies before a first visible row of 1 or more, so PlanPicture leaves its
// entries out.
int PictureModel::RowPosition(int ordering, int r) const {
    if (ordering == 0 || r == 1) return r;
    if (r - 2 < 0 || r - 2 >= static_cast<int>(rowPositions.size())) return 0;
    return rowPositions[r - 2] + 2;
}

namespace {

// Fills a rectangle of the pixel grid with a mark, mixing colours.
void MarkPixels(PicturePlan& plan, int left, int top, int width, int height, PictureColour colour) {
    // The grid begins one pixel inside the frame, so window coordinates are shifted before they
    // serve as indexes.
    const int x0 = left - (plan.matrixLeft + 1), y0 = top - (plan.matrixTop + 1);
    // Clipping is needed when columns share pixels: 500 columns at 3 per pixel make a grid 166
    // wide, yet the last column's offset is 499 / 3 = 166, one past the edge. Unclipped, it would
    // write into the next line or beyond the array.
    for (int y = std::max(0, y0); y < std::min(plan.pixelHeight, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(plan.pixelWidth, x0 + width); ++x) {
            PictureColour& p = plan.pixels[static_cast<size_t>(y) * plan.pixelWidth + x];
            p = MixColour(p, colour);
        }
}

// Works in steps, where a step is one cell, or perStep lines when several share a pixel. 100 rows
// of 20 pixels in an extent of 202 give a page of 10 and a maximum of 91.
void PlanScrollBar(PictureScrollBar& bar, int count, int perStep, int cell, int extent, int first) {
    bar.total = perStep > 1 ? count / perStep : count;
    bar.page = (extent - 2) / (cell > 0 ? cell : 1);
    const int range = bar.total - bar.page + 1;
    bar.maximum = std::clamp(range, 1, 32767);
    // The maximum stops at 32767, so scale tells how many steps one bar unit stands for;
    // ScrollRange multiplies by it to turn thumb movement back into steps.
    bar.scale = static_cast<double>(range) / bar.maximum;
    const int capacity = cell > 0 ? (extent - 2) / cell : (extent - 2) * perStep;
    const int denominator = std::max(1, count - capacity + 1);
    const double fraction = std::min(1.0, static_cast<double>(first) / denominator);
    bar.position = std::max(1, static_cast<int>(fraction * bar.maximum));
    bar.shown = true;
}

}  // namespace

// The order of the stages matters: the bars and the row label band take width from the columns, so
// they are settled before the cell width, and the frame is placed last. With marks false the
// layout is computed but labels, cells and pixels stay empty. Callers must check drawn, tooSmall
// and fontFailed before using the rectangles, since each early return leaves the later fields
// unset.
PicturePlan PlanPicture(const PictureModel& model, const PictureView& view, int width, int height,
                        PictureFonts& fonts, bool marks) {
    PicturePlan plan;
    const int visibleRows = view.lastRow - view.firstRow + 1;
    const int visibleColumns = view.lastColumn - view.firstColumn + 1;
    // One start more than there are columns is required, because a column's entries end where the
    // next column's begin.
    if (model.rows < 1 || model.columns < 1 || visibleRows < 1 || visibleColumns < 1 ||
        model.columnStarts.size() < static_cast<size_t>(model.columns) + 1 || !model.HasOrder(view.ordering))
        return plan;
    plan.drawn = true;
    if (width < 200 || height < 100) {
        plan.tooSmall = true;
        return plan;
    }
    const int rightBar = (visibleRows < model.rows && view.scrollBars) ? 12 : 0;
    const int bottomBar = (visibleColumns < model.columns && view.scrollBars) ? 12 : 0;

    const int rowRoom = height - bottomBar - 28;
    plan.cellHeight = std::max(0, rowRoom / visibleRows);
    // With more rows than pixels a cell has height 0 and several rows share one pixel line: 1000
    // rows in 272 pixels give 1000 / 272 + 1 = 4 rows per line.
    if (plan.cellHeight == 0) plan.rowsPerStep = visibleRows / std::max(1, rowRoom) + 1;

    if (plan.cellHeight >= 8 && view.rowNames) {
        size_t longest = model.RowLabel(1).size();
        for (int i = view.firstRow; i <= view.lastRow; ++i)
            longest = std::max(longest, model.RowLabel(model.RowAt(view.ordering, i)).size());
        const int length = static_cast<int>(longest);
        // Takes the tallest font whose widest character times the longest label stays under half
        // the window. At width 400, 12 characters of 10 pixels need 120, below 197, so the band is
        // 123. When no height down to 6 fits, rowBand is left alone and no row labels are made.
        for (int h = std::min(plan.cellHeight - 2, 16); h >= 6; --h) {
            int widest = 0;
            if (!fonts.RowFont(h, widest)) {
                plan.fontFailed = true;
                return plan;
            }
            if (widest * length < width / 2 - 3) {
                plan.rowBand = widest * length + 3;
                plan.rowFontHeight = h;
                break;
            }
        }
    }

    const int columnRoom = width - plan.rowBand - rightBar - 12;
    plan.cellWidth = std::max(0, columnRoom / visibleColumns);
    if (plan.cellWidth == 0) {
        const int room = std::max(1, columnRoom);
        // Rounds up so that all the columns fit: 500 columns in 188 pixels give 2 with a
        // remainder, hence 3 per pixel.
        plan.columnsPerStep = visibleColumns / room + (visibleColumns % room != 0 ? 1 : 0);
    }

    if (plan.cellWidth >= 6 && view.varNames) {
        size_t longest = 0;
        for (int c = view.firstColumn; c <= view.lastColumn; ++c)
            longest = std::max(longest, model.ColumnLabel(model.ColumnAt(view.ordering, c)).size());
        const int length = static_cast<int>(longest);
        // Here each label must fit across its own cell, unlike the row labels, which share a band.
        // In a cell of 60, 8 characters of 7 pixels need 56, below 58, and fit.
        for (int w = std::min(plan.cellWidth - 2, 20); w >= 4; --w) {
            int widest = 0, line = 0;
            if (!fonts.ColumnFont(w, widest, line)) {
                plan.fontFailed = true;
                return plan;
            }
            if (widest * length < plan.cellWidth - 2) {
                plan.columnBand = line;
                plan.columnFontWidth = w;
                break;
            }
        }
    }

    const int matrixWidth =
        plan.cellWidth > 0 ? plan.cellWidth * visibleColumns : visibleColumns / plan.columnsPerStep;
    const int matrixHeight = plan.cellHeight > 0 ? plan.cellHeight * visibleRows : visibleRows / plan.rowsPerStep;
    // Centres the frame in what the label band and the bar leave free. For width 200, ten columns
    // of 18 and neither band nor bar, the left edge is (200 - 180 - 6) / 2 + 2 = 9 and the right
    // edge 191, counting one frame pixel on each side.
    plan.matrixLeft = (width - matrixWidth - 2 - plan.rowBand - rightBar - 4) / 2 + plan.rowBand + 2;
    plan.matrixTop = (height - matrixHeight - 2 - plan.columnBand - bottomBar - 4) / 2 + plan.columnBand + 2;
    plan.matrixRight = plan.matrixLeft + matrixWidth + 2;
    plan.matrixBottom = plan.matrixTop + matrixHeight + 2;
    plan.valueFontHeight = std::min(std::max(plan.cellHeight - 4, 0), 16);

    // Takes a position in the current ordering, not a model column number; positions that share a
    // pixel get the same left edge.
    auto cellLeft = [&](int c) {
        const int offset = c - view.firstColumn;
        return plan.matrixLeft + 1 + (plan.cellWidth > 0 ? offset * plan.cellWidth : offset / plan.columnsPerStep);
    };
    auto cellTop = [&](int r) {
        const int offset = r - view.firstRow;
        return plan.matrixTop + 1 + (plan.cellHeight > 0 ? offset * plan.cellHeight : offset / plan.rowsPerStep);
    };

    if (marks) {
        if (plan.rowBand > 0)
            for (int i = view.firstRow; i <= view.lastRow; ++i)
                plan.rowLabels.push_back({{plan.matrixLeft - 2 - plan.rowBand, cellTop(i), plan.rowBand - 1,
                                           plan.cellHeight},
                                          model.RowLabel(model.RowAt(view.ordering, i))});
        if (plan.columnBand > 0)
            for (int c = view.firstColumn; c <= view.lastColumn; ++c)
                plan.columnLabels.push_back(
                    {{cellLeft(c), plan.matrixTop - 2 - plan.columnBand, plan.cellWidth, plan.columnBand},
                     model.ColumnLabel(model.ColumnAt(view.ordering, c))});

        plan.pixelWidth = matrixWidth;
        plan.pixelHeight = matrixHeight;
        plan.pixels.assign(static_cast<size_t>(matrixWidth) * matrixHeight, PictureColour::White);
        const int w = plan.cellWidth, h = plan.cellHeight;
        const int nonzeros = static_cast<int>(model.rowNumbers.size());
        for (int c = view.firstColumn; c <= view.lastColumn; ++c) {
            const int column = model.ColumnAt(view.ordering, c);
            if (column < 1 || column > model.columns) continue;
            // Starts count from 1 and may carry a sign, which is dropped. With starts {1, 3, 6},
            // column 2 covers k from 2 up to but not including 5.
            const int from = std::abs(model.columnStarts[column - 1]) - 1;
            const int to = std::min(std::abs(model.columnStarts[column]) - 1, nonzeros);
            for (int k = std::max(0, from); k < to; ++k) {
                // A negative row number marks a nonlinear entry: -4 is row 4, nonlinear.
                const int r = std::abs(model.rowNumbers[k]);
                const bool nonlinear = model.rowNumbers[k] < 0;
                // Entries are stored by model row, so each needs its position in the ordering
                // before it can be tested against the visible range.
                const int position = model.RowPosition(view.ordering, r);
                if (position < view.firstRow || position > view.lastRow) continue;
                const double value = k < static_cast<int>(model.coefficients.size()) ? model.coefficients[k] : 0;
                const PictureColour colour = EntryColour(nonlinear, value);
                const int left = cellLeft(c), top = cellTop(position);
                // Cells of at least 7 by 7 are drawn one pixel short to leave a gap, and carry
                // text from height 12. Smaller ones down to 2 by 2 are filled whole. Below that,
                // marks go into the pixel grid, where colours can mix.
                if (w >= 7 && h >= 7) {
                    PictureMark mark{{left, top, w - 1, h - 1}, colour, true, std::string()};
                    if (h >= 12) {
                        if (nonlinear) {
                            mark.text = "?";
                        } else {
                            char text[64];
                            std::snprintf(text, sizeof text, "%g", value);
                            mark.text = text;
                        }
                    }
                    plan.cells.push_back(std::move(mark));
                } else if (w >= 2 && h >= 2) {
                    plan.cells.push_back({{left, top, w, h}, colour, false, std::string()});
                } else {
                    // Only the side that is too small shrinks to one pixel: a cell 18 wide and 1
                    // high still paints a strip of 18 pixels.
                    MarkPixels(plan, left, top, w >= 2 ? w : 1, h >= 2 ? h : 1, colour);
                }
            }
        }
    }

    if (rightBar > 0) {
        // The extent includes the two frame pixels because PlanScrollBar takes them off again.
        PlanScrollBar(plan.vertical, model.rows, plan.rowsPerStep, plan.cellHeight, matrixHeight + 2, view.firstRow);
        plan.vertical.rect = {plan.matrixRight + 4, plan.matrixTop - 2, 12, matrixHeight + 6};
    }
    if (bottomBar > 0) {
        PlanScrollBar(plan.horizontal, model.columns, plan.columnsPerStep, plan.cellWidth, matrixWidth + 2,
                      view.firstColumn);
        plan.horizontal.rect = {plan.matrixLeft - 2, plan.matrixBottom + 2, matrixWidth + 6, 10};
    }
    return plan;
}

std::string PictureTitle(const std::string& kindName, const std::string& baseName, int ordering, int blocksFound) {
    std::string title = kindName.empty() ? baseName : baseName.empty() ? kindName : kindName + " - " + baseName;
    static const char* const kOrders[] = {" (Unpermuted)", " (Lower Triangular)", " (Block Triangular - GP1",
                                          " (Block Triangular - GP2", " (Block Triangular - Row Names",
                                          " (Block Triangular - User Specified"};
    if (ordering < 0 || ordering > 5) return title;
    title += kOrders[ordering];
    // The names from ordering 2 on leave their parenthesis open for the block count: "DIET" with
    // ordering 2 and 4 blocks gives "DIET (Block Triangular - GP1 - 4 Blocks)".
    if (ordering >= 2) title += " - " + std::to_string(blocksFound) + " Blocks)";
    return title;
}

// Returns an error code, or -1 when all is well. A status of 0 is not enough for orderings from 2
// on, which must also have found at least one block.
int PermutationError(int ordering, int status, int blocksFound) {
    switch (status) {
    case 0: break;
    case 1: return ERR_GENERATOR_OUT_OF_MEMORY;
    case 2: return ERR_KORVA_API_ERROR;
    default: return ERR_UNABLE_FIND_BLOCK_PARTITIONING;
    }
    if (ordering >= 2 && blocksFound <= 0) return ERR_UNABLE_FIND_BLOCK_PARTITIONING;
    return -1;
}

std::string CheckBlockCount(int count) { return count > 0 ? std::string() : std::string(kInvalidBlockValue); }

bool ScrollRange(ScrollRequest request, int newPosition, int oldPosition, double scale, int page, int perStep,
                 int count, int& first, int& last) {
    int n = 0;
    switch (request) {
    case ScrollRequest::LineUp: n = -1; break;
    case ScrollRequest::LineDown: n = 1; break;
    case ScrollRequest::PageUp: n = -(page / 4 + 1); break;
    case ScrollRequest::PageDown: n = page / 4 + 1; break;
    case ScrollRequest::ThumbReleased: n = static_cast<int>((newPosition - oldPosition) * scale); break;
    case ScrollRequest::Other: return false;
    }
    if (n == 0) return false;
    // The end that leads the movement is clamped first and the other is derived from it, which
    // keeps a full page at the borders. From 2 to 11 with a page of 10, PageUp moves by 3, stops
    // at 1 and shows 1 to 10.
    if (n < 0) {
        first = std::max(1, first + n * perStep);
        last = std::min(count, first + perStep * page - 1);
    } else {
        last = std::min(count, last + n * perStep);
        first = std::max(1, last - perStep * page + 1);
    }
    return true;
}

namespace {

// One axis of a zoom: the new first and last around `centre`.
void ZoomAxis(bool in, int centre, int count, int& first, int& last) {
    const int n = last - first + 1;
    // Zooming in halves the count and zooming out takes half as much again, both then rounded down
    // to even: 10 lines become 4 or 16. The extra 1 matters for small ranges, since 2 lines would
    // otherwise give 3, round back to 2 and never grow.
    int m = in ? std::min(n / 2, n - 1) : std::max(3 * n / 2, n + 1) + 1;
    m -= m % 2;
    // Lifts a count of 0 back to one line; the clamp requires count to be at least 1.
    m = std::clamp(m, 1, count);
    first = centre - m / 2;
    last = first + m - 1;
    // Shifts the range instead of cutting it, so its size survives at the border: 4 lines around
    // centre 1 start as -1 to 2 and become 1 to 4.
    if (first < 1) {
        last += 1 - first;
        first = 1;
    }
    if (last > count) {
        first -= last - count;
        last = count;
    }
    first = std::clamp(first, 1, count);
    last = std::clamp(last, first, count);
}

}  // namespace

// Gives up only when neither axis can go further. Otherwise both are processed, and the clamp in
// ZoomAxis holds an axis already at its limit to one line or to the full count.
bool ZoomRange(bool in, int row, int column, int rows, int columns, PictureView& view) {
    const int visibleRows = view.lastRow - view.firstRow + 1, visibleColumns = view.lastColumn - view.firstColumn + 1;
    if (in && visibleRows <= 1 && visibleColumns <= 1) return false;
    if (!in && visibleRows >= rows && visibleColumns >= columns) return false;
    ZoomAxis(in, row, rows, view.firstRow, view.lastRow);
    ZoomAxis(in, column, columns, view.firstColumn, view.lastColumn);
    return true;
}

// Turns a dragged rectangle into a visible range. The plan must be the one laid out for this view,
// because pixels are converted through its frame; sizes of at least 1 keep the division valid.
void ZoomToRectangle(const PicturePlan& plan, int x0, int y0, int x1, int y1, int rows, int columns,
                     PictureView& view) {
    const int width = std::max(1, plan.matrixRight - plan.matrixLeft - 2);
    const int height = std::max(1, plan.matrixBottom - plan.matrixTop - 2);
    const int visibleColumns = view.lastColumn - view.firstColumn + 1, visibleRows = view.lastRow - view.firstRow + 1;
    // Corners may come in either order. With 10 visible columns from 1, origin 9 and extent 180, a
    // drag from 45 to 99 gives 1 + 360 / 180 = 3 and 1 + 900 / 180 = 6. Multiplying before
    // dividing keeps the integer result from collapsing to 0.
    auto axis = [](int first, int visible, int a, int b, int origin, int extent, int count, int& f, int& l) {
        const int lo = std::min(a, b), hi = std::max(a, b);
        f = std::max(1, first + visible * (lo - origin) / extent);
        l = std::min(count, first + visible * (hi - origin) / extent);
        l = std::max(l, f);
    };
    int fc = 0, lc = 0, fr = 0, lr = 0;
    axis(view.firstColumn, visibleColumns, x0, x1, plan.matrixLeft, width, columns, fc, lc);
    axis(view.firstRow, visibleRows, y0, y1, plan.matrixTop, height, rows, fr, lr);
    view.firstColumn = fc;
    view.lastColumn = lc;
    view.firstRow = fr;
    view.lastRow = lr;
}

// Copies the arrays, so the model does not depend on the caller's buffers afterwards. columnStarts
// must hold columns + 1 entries counted from 1; the last one less 1 is the number of nonzeros, so
// {1, 3, 6} means 5.
void CopyMatrix(const double* coefficients, const int32_t* rowNumbers, const int32_t* columnStarts, int columns,
                int objectiveRow, int objectiveType, PictureModel& model) {
    model.columnStarts.resize(static_cast<size_t>(columns) + 1);
    for (int c = 0; c <= columns; ++c) model.columnStarts[c] = std::abs(columnStarts[c]);
    const int nonzeros = std::max(0, model.columnStarts[columns] - 1);
    model.rowNumbers.assign(rowNumbers, rowNumbers + nonzeros);
    model.coefficients.assign(coefficients, coefficients + nonzeros);
    // Flips the signs in the objective row for objective type 1, which also changes their colour.
    // Nonlinear entries have negative row numbers, so they do not match and keep their value, and
    // EntryColour ignores it anyway.
    if (objectiveRow > 0 && objectiveType == 1)
        for (int k = 0; k < nonzeros; ++k)
            if (model.rowNumbers[k] == objectiveRow) model.coefficients[k] = -model.coefficients[k];
}
