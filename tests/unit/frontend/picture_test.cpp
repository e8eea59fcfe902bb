// The matrix picture's layout, marks and colours at a client size, its
// orderings, title, scrolling and zoom, without a window.
#include <gtest/gtest.h>

#include "frontend/views/picture_logic.h"

namespace {

// Monospaced label fonts: the widest character is 0.6 of the height; a
// character of width w has a line height of 2w.
class FakeFonts : public PictureFonts {
public:
    // Makes both font queries report failure. The sizes are still filled in, so a planner that
    // ignored the return value would go on with plausible numbers.
    bool fail = false;
    bool RowFont(int height, int& widest) override {
        widest = height * 6 / 10;
        return !fail;
    }
    bool ColumnFont(int width, int& widest, int& lineHeight) override {
        widest = width;
        lineHeight = 2 * width;
        return !fail;
    }
};

// A dense model of `rows` x `columns`: entry (r, c) has the value `value(r, c)`.
template <typename F>
PictureModel Dense(int rows, int columns, F value) {
    // Builds column-wise storage with 1-based row numbers and starts. There is one more start than
    // there are columns, and the last lies one past the final entry: 3 x 4 gives 1, 4, 7, 10, 13.
    PictureModel m;
    m.rows = rows;
    m.columns = columns;
    m.columnStarts.push_back(1);
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            // Because every row is stored, entry (r, c) sits at index (c - 1) * rows + r - 1. The
            // tests use this to alter a single entry afterwards.
            m.rowNumbers.push_back(r);
            m.coefficients.push_back(value(r, c));
        }
        m.columnStarts.push_back(static_cast<int>(m.rowNumbers.size()) + 1);
    }
    for (int r = 1; r <= rows; ++r) {
        // Labels are joined into one string without separators, and the ends array holds the
        // running length: "R1R2R3" has ends 2, 4, 6. Label i therefore starts where label i - 1
        // ends.
        m.rowLabels += "R" + std::to_string(r);
        m.rowLabelEnds.push_back(static_cast<int>(m.rowLabels.size()));
    }
    for (int c = 1; c <= columns; ++c) {
        m.columnLabels += "X" + std::to_string(c);
        m.columnLabelEnds.push_back(static_cast<int>(m.columnLabels.size()));
    }
    return m;
}

// Sets only the last row and column. The first ones, the ordering and the scroll bar switch keep
// the defaults of PictureView.
PictureView All(const PictureModel& m) {
    PictureView v;
    v.lastRow = m.rows;
    v.lastColumn = m.columns;
    return v;
}

TEST(MatrixPicture, SmallModelHasLargeCellsWithValues) {
    PictureModel m = Dense(3, 4, [](int r, int c) { return r == 2 && c == 3 ? -2.5 : r * 10 + c; });
    // Index 11 is (4 - 1) * 3 + 3 - 1. A negative row number marks the entry as nonlinear and its
    // absolute value is still the row. The coefficient 43 stays stored, but the cell must show a
    // question mark.
    m.rowNumbers[11] = -3;  // row 3 of column 4 is nonlinear
    FakeFonts fonts;
    const PicturePlan p = PlanPicture(m, All(m), 500, 300, fonts);
    ASSERT_TRUE(p.drawn);
    EXPECT_EQ(p.cellHeight, 90);  // (300 - 28) / 3
    EXPECT_EQ(p.rowsPerStep, 1);
    ASSERT_EQ(p.cells.size(), 12u);
    EXPECT_TRUE(p.cells[0].bevelled);
    EXPECT_EQ(p.cells[0].text, "11");
    EXPECT_EQ(p.cells[0].colour, PictureColour::Blue);
    // Cells come out column by column like the stored entries, so cell 7 is (3 - 1) * 3 + 2 - 1.
    EXPECT_EQ(p.cells[7].text, "-2.5");  // column 3, row 2
    EXPECT_EQ(p.cells[7].colour, PictureColour::Red);
    EXPECT_EQ(p.cells[11].text, "?");
    EXPECT_EQ(p.cells[11].colour, PictureColour::Black);
    // Row labels beside the cells, column labels above, all inside the window.
    ASSERT_EQ(p.rowLabels.size(), 3u);
    EXPECT_EQ(p.rowLabels[2].text, "R3");
    ASSERT_EQ(p.columnLabels.size(), 4u);
    EXPECT_EQ(p.columnLabels[3].text, "X4");
    EXPECT_GT(p.rowBand, 0);
    EXPECT_GE(p.matrixLeft - 2 - p.rowBand, 0);
    EXPECT_LE(p.matrixRight, 500);
    // The matrix and the column band are centred together in the height.
    EXPECT_EQ(p.matrixTop, (300 - 270 - 2 - p.columnBand - 4) / 2 + p.columnBand + 2);
    EXPECT_EQ(p.matrixBottom - p.matrixTop, 3 * 90 + 2);
    EXPECT_FALSE(p.vertical.shown);
    EXPECT_FALSE(p.horizontal.shown);
}

TEST(MatrixPicture, ManyRowsShareAPixelLineAndMixSigns) {
    // Column 1 alternates signs; column 2 is all positive; column 3 nonlinear in row 7.
    PictureModel m = Dense(5000, 3, [](int r, int c) { return c == 1 && r % 2 == 0 ? -1.0 : 1.0; });
    // Index 2 * 5000 + 6 skips two full columns and six rows, which lands on row 7 of column 3.
    m.rowNumbers[2 * 5000 + 6] = -7;
    FakeFonts fonts;
    const PicturePlan p = PlanPicture(m, All(m), 600, 600, fonts);
    ASSERT_TRUE(p.drawn);
    // With more rows than pixel lines a cell has no whole pixel of height. Zero marks this case,
    // and the plan then fills the pixel array and leaves the cell list empty.
    EXPECT_EQ(p.cellHeight, 0);
    EXPECT_EQ(p.rowsPerStep, 9);  // 5000 / 572 + 1
    EXPECT_TRUE(p.cells.empty());
    // Integer division gives 555 lines, which take 4995 rows at nine each. The last five rows do
    // not add a line.
    ASSERT_EQ(p.pixelHeight, 5000 / 9);
    const int cw = p.cellWidth;
    // The probes below need distinct columns: with a width of 0 all three would read column 1.
    ASSERT_GE(cw, 2);
    // Pixels are stored line by line. Widening y first makes the whole index calculation run in
    // size_t.
    auto at = [&](int x, int y) { return p.pixels[static_cast<size_t>(y) * p.pixelWidth + x]; };
    EXPECT_EQ(at(0, 10), PictureColour::Magenta);
    EXPECT_EQ(at(cw, 10), PictureColour::Blue);
    EXPECT_EQ(at(2 * cw, 0), PictureColour::Black);  // rows 1-9 hold the nonlinear entry
    EXPECT_EQ(at(2 * cw, 10), PictureColour::Blue);
}

TEST(MatrixPicture, ColoursMix) {
    using C = PictureColour;
    struct Case { C existing, incoming, result; };
    // White takes the incoming colour, blue and red give magenta in either order, magenta stays
    // magenta when blue is added, and black wins whether it was there first or arrives later.
    const Case cases[] = {{C::White, C::Red, C::Red},     {C::Blue, C::Red, C::Magenta},
                          {C::Red, C::Blue, C::Magenta},  {C::Magenta, C::Blue, C::Magenta},
                          {C::Black, C::Red, C::Black},   {C::Blue, C::Black, C::Black},
                          {C::Blue, C::Blue, C::Blue}};
    for (const Case& c : cases) EXPECT_EQ(MixColour(c.existing, c.incoming), c.result);
    // Zero counts as positive, and there is no tolerance around it: -1e-9 is already red. The
    // nonlinear flag overrides the value.
    EXPECT_EQ(EntryColour(false, 0.0), C::Blue);
    EXPECT_EQ(EntryColour(false, -1e-9), C::Red);
    EXPECT_EQ(EntryColour(true, 5), C::Black);
}

TEST(MatrixPicture, SmallWindowAndMissingData) {
    PictureModel m = Dense(3, 4, [](int, int) { return 1.0; });
    FakeFonts fonts;
    EXPECT_TRUE(PlanPicture(m, All(m), 199, 300, fonts).tooSmall);
    EXPECT_TRUE(PlanPicture(m, All(m), 300, 99, fonts).tooSmall);
    PictureView empty = All(m);
    // A last row of 0 leaves no row to show, so the plan must come back undrawn.
    empty.lastRow = 0;
    EXPECT_FALSE(PlanPicture(m, empty, 500, 300, fonts).drawn);
    PictureView ordered = All(m);
    ordered.ordering = ORDER_LOWER_TRIANGULAR;  // no order arrays loaded
    EXPECT_FALSE(PlanPicture(m, ordered, 500, 300, fonts).drawn);
    fonts.fail = true;
    const PicturePlan p = PlanPicture(m, All(m), 500, 300, fonts);
    EXPECT_TRUE(p.fontFailed);
    EXPECT_TRUE(p.cells.empty());
}

TEST(MatrixPicture, OrderingKeepsTheObjectiveOnTop) {
    // Rows 2 and 3 swapped, columns reversed.
    PictureModel m = Dense(3, 2, [](int r, int c) { return r * 10 + c; });
    // The order arrays are 0-based and the row arrays leave out the objective, so three rows need
    // two entries. Position 2 reads entry 0, whose value 1 means the second row below the
    // objective, model row 3. Order and positions are equal here because a swap is its own
    // inverse.
    m.columnOrder = {1, 0};
    m.columnPositions = {1, 0};
    m.rowOrder = {1, 0};
    m.rowPositions = {1, 0};
    EXPECT_EQ(m.RowAt(ORDER_LOWER_TRIANGULAR, 1), 1);
    EXPECT_EQ(m.RowAt(ORDER_LOWER_TRIANGULAR, 2), 3);
    EXPECT_EQ(m.RowPosition(ORDER_LOWER_TRIANGULAR, 3), 2);
    EXPECT_EQ(m.ColumnAt(ORDER_LOWER_TRIANGULAR, 1), 2);
    PictureView v = All(m);
    v.ordering = ORDER_LOWER_TRIANGULAR;
    FakeFonts fonts;
    const PicturePlan p = PlanPicture(m, v, 500, 300, fonts);
    ASSERT_EQ(p.cells.size(), 6u);
    // First drawn column is model column 2: its row 1 on top, row 3 in the second line.
    EXPECT_EQ(p.cells[0].text, "12");
    // Within a column the cells keep the storage order and only their rectangles follow the
    // ordering. Cell 2 is therefore model row 3, although it is drawn on the second line.
    EXPECT_EQ(p.cells[2].text, "32");
    EXPECT_EQ(p.cells[2].rect.top, p.cells[0].rect.top + p.cellHeight);
    EXPECT_EQ(p.rowLabels[1].text, "R3");
    EXPECT_EQ(p.columnLabels[0].text, "X2");
}

TEST(MatrixPicture, TitleAndPermutationErrors) {
    EXPECT_EQ(PictureTitle("Praxo Matrix Picture", "trans", 0, 0), "Praxo Matrix Picture - trans (Unpermuted)");
    EXPECT_EQ(PictureTitle("Praxo Matrix Picture", "", 1, 0), "Praxo Matrix Picture (Lower Triangular)");
    EXPECT_EQ(PictureTitle("Praxo Matrix Picture", "m", 2, 3),
              "Praxo Matrix Picture - m (Block Triangular - GP1 - 3 Blocks)");
    EXPECT_EQ(PictureTitle("", "m", 5, 1), "m (Block Triangular - User Specified - 1 Blocks)");
    // The value -1 means there is nothing to report. Ordering 1 needs no blocks, while ordering 2
    // with a block count of 0 is an error even though the middle argument is 0.
    EXPECT_EQ(PermutationError(1, 0, 0), -1);
    EXPECT_EQ(PermutationError(2, 0, 2), -1);
    EXPECT_EQ(PermutationError(2, 0, 0), ERR_UNABLE_FIND_BLOCK_PARTITIONING);
    EXPECT_EQ(PermutationError(1, 1, 0), ERR_GENERATOR_OUT_OF_MEMORY);
    EXPECT_EQ(PermutationError(3, 2, 0), ERR_KORVA_API_ERROR);
    EXPECT_EQ(PermutationError(4, 3, 0), ERR_UNABLE_FIND_BLOCK_PARTITIONING);
    EXPECT_EQ(CheckBlockCount(0), "Invalid block value (must be greater than 0).");
    EXPECT_EQ(CheckBlockCount(-3), "Invalid block value (must be greater than 0).");
    EXPECT_EQ(CheckBlockCount(4), "");
}

TEST(MatrixPicture, ScrollBarsWhenPartIsHidden) {
    PictureModel m = Dense(100, 50, [](int, int) { return 1.0; });
    PictureView v = All(m);
    v.lastRow = 20;
    v.lastColumn = 10;
    FakeFonts fonts;
    PicturePlan p = PlanPicture(m, v, 600, 400, fonts);
    EXPECT_TRUE(p.vertical.shown);
    EXPECT_TRUE(p.horizontal.shown);
    EXPECT_EQ(p.vertical.page, 20);
    // The maximum is the largest first row that still fills a page: 100 - 20 + 1 = 81. The
    // position is the first visible row.
    EXPECT_EQ(p.vertical.maximum, 81);
    EXPECT_EQ(p.vertical.position, 1);
    v.scrollBars = false;
    p = PlanPicture(m, v, 600, 400, fonts);
    EXPECT_FALSE(p.vertical.shown);

    int first = 1, last = 20;
    // The range keeps its length of 20. A line down moves both ends by one, while a page up at the
    // top is held at row 1 and still returns true.
    EXPECT_TRUE(ScrollRange(ScrollRequest::LineDown, 0, 0, 1, 20, 1, 100, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 21);
    EXPECT_TRUE(ScrollRange(ScrollRequest::PageUp, 0, 0, 1, 20, 1, 100, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 20);
    // Position 200 lies beyond the 100 rows, so the range is pulled back to end at 100 and stays a
    // full page, 81 to 100.
    EXPECT_TRUE(ScrollRange(ScrollRequest::ThumbReleased, 200, 1, 1, 20, 1, 100, first, last));
    EXPECT_EQ(last, 100);
    EXPECT_EQ(first, 81);
    EXPECT_FALSE(ScrollRange(ScrollRequest::Other, 0, 0, 1, 20, 1, 100, first, last));
}

TEST(MatrixPicture, ZoomInOutAndRectangle) {
    PictureView v;
    v.lastRow = 100;
    v.lastColumn = 40;
    EXPECT_FALSE(ZoomRange(false, 50, 20, 100, 40, v));  // all visible
    // Zooming in halves both ranges, 100 rows to 50 and 40 columns to 20, and keeps row 50 in
    // view.
    ASSERT_TRUE(ZoomRange(true, 50, 20, 100, 40, v));
    EXPECT_EQ(v.lastRow - v.firstRow + 1, 50);
    EXPECT_EQ(v.lastColumn - v.firstColumn + 1, 20);
    EXPECT_LE(v.firstRow, 50);
    EXPECT_GE(v.lastRow, 50);
    ASSERT_TRUE(ZoomRange(true, 1, 1, 100, 40, v));  // near the corner: kept inside
    EXPECT_EQ(v.firstRow, 1);
    EXPECT_EQ(v.firstColumn, 1);
    ASSERT_TRUE(ZoomRange(false, 1, 1, 100, 40, v));
    EXPECT_GE(v.firstRow, 1);
    EXPECT_LE(v.lastRow, 100);
    PictureView one;
    // A single cell cannot be halved, so zooming in reports no change.
    one.lastRow = one.lastColumn = 1;
    EXPECT_FALSE(ZoomRange(true, 1, 1, 5, 5, one));

    // Dragging over the left half shows about half of the columns.
    PictureModel m = Dense(10, 40, [](int, int) { return 1.0; });
    FakeFonts fonts;
    PictureView all = All(m);
    const PicturePlan p = PlanPicture(m, all, 800, 400, fonts);
    const int mid = (p.matrixLeft + p.matrixRight) / 2;
    ZoomToRectangle(p, p.matrixLeft, p.matrixTop, mid, p.matrixBottom, 10, 40, all);
    EXPECT_EQ(all.firstColumn, 1);
    // The middle of 40 columns falls on the border between 20 and 21, so rounding may end the
    // range at 20, 21 or 22.
    EXPECT_NEAR(all.lastColumn, 21, 1);
    EXPECT_EQ(all.lastRow, 10);
}

TEST(MatrixPicture, CopiedMatrixNegatesAMaximumObjective) {
    const double coefficients[] = {3, 1, -2, 5};
    const int32_t rows[] = {1, 2, 1, -2};
    const int32_t starts[] = {1, 3, -5};
    PictureModel m;
    CopyMatrix(coefficients, rows, starts, 2, 1, 1, m);
    // A negative start, like a negative row number, carries a mark in its sign; the copied starts
    // are absolute values.
    EXPECT_EQ(m.columnStarts, (std::vector<int>{1, 3, 5}));
    // Only row 1 is negated: 3 becomes -3 and -2 becomes 2, while 1 and 5 belong to row 2. The
    // second copy, with the last flag 0, keeps the signs and replaces the old contents instead of
    // appending.
    EXPECT_EQ(m.coefficients, (std::vector<double>{-3, 1, 2, 5}));
    CopyMatrix(coefficients, rows, starts, 2, 1, 0, m);
    EXPECT_EQ(m.coefficients, (std::vector<double>{3, 1, -2, 5}));
}

}  // namespace
