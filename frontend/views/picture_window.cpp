// The matrix picture window and the model window's Picture commands: the
// engine's matrix, labels and permutations copied into the view, drawn by
// the plan of picture_logic.
#include "frontend/views/picture_window.h"

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/numdlg.h>

#include <algorithm>
#include <cstring>

#include "engine/generator/loaded_model.h"
#include "engine/generator/model_handoff.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/item_accessor.h"
#include "engine/solver/matrix_picture.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/run_logic.h"
#include "frontend/views/text_views.h"

namespace {

// The six orderings of the context menu.
constexpr int kOrderIds[6] = {40434, 40436, 40452, 40453, 40455, 40457};
// OnRightDown compares the popup menu's result with these ids and with kOrderIds, so a new command
// needs a value that none of them uses.
constexpr int ID_ZOOM_IN = 50001, ID_ZOOM_OUT = 50002, ID_VIEW_ALL = 50003;
constexpr int ID_ROW_NAMES = 50004, ID_VAR_NAMES = 50005, ID_SCROLL_BARS = 50006;
constexpr int ID_PICTURE_COPY = 57634;
constexpr int ID_PICTURE_CLOSE_ALL_EXCEPT = 40424;

// Engine items of the picture command.
constexpr int ITEM_OBJECTIVE_ROW = 27;
// These three items yield block handles, not counts. ShowMatrixPicture reads the blocks through
// get_real and get_int and takes handle 0 to mean there is no block.
constexpr int ITEM_COEFFICIENTS = 52, ITEM_ROW_NUMBERS = 53, ITEM_COLUMN_STARTS = 54;
constexpr int ITEM_OBJECTIVE_TYPE = 65;
constexpr int ITEM_COLUMNS = 67, ITEM_ROWS = 68;
// The sum of these two is taken off the engine's row count to get the rows shown: 100 rows with 3
// and 2 of these leave 95.
constexpr int ITEM_POSD_ROWS = 86, ITEM_POSD_SYMMETRIC_ROWS = 88;

constexpr const char* kLabelFace = "Liberation Mono";

// Pointers that own nothing: each frame adds itself in its constructor and removes itself in its
// destructor.
std::vector<CChildFrameGraph*> g_windows;

void SetItem(int item, int value) {
    double r = 0;
    int32_t v = value;
    LINKTOPRAX(theApp->work, *theApp->state, 1, item, r, v);
}

void EngineError(int code) { ERRMSH(theApp->work, *theApp->state, code); }

// Label fonts measured on a device context.
class DcFonts : public PictureFonts {
public:
    // Holds a reference to the device context, so it must not outlive it.
    explicit DcFonts(wxDC& dc) : dc_(dc) {}
    // Success leaves the font selected in the device context, and Render relies on this to draw
    // the row labels. On failure the earlier font and `widest` stay as they were.
    bool RowFont(int height, int& widest) override {
        wxFont f(wxFontInfo(wxSize(0, height)).FaceName(kLabelFace).Family(wxFONTFAMILY_TELETYPE));
        if (!f.IsOk()) return false;
        dc_.SetFont(f);
        widest = Widest();
        return true;
    }
    // Turns the wanted character width into a font height: width 6 asks for 6 * 5 / 3 = 10 pixels,
    // and width 0 is raised to 1. As with RowFont, the font stays selected for the drawing that
    // follows.
    bool ColumnFont(int width, int& widest, int& lineHeight) override {
        // A monospaced character is about 3/5 of the font's height wide.
        wxFont f(wxFontInfo(wxSize(0, std::max(1, width * 5 / 3))).FaceName(kLabelFace).Family(wxFONTFAMILY_TELETYPE));
        if (!f.IsOk()) return false;
        dc_.SetFont(f);
        widest = Widest();
        lineHeight = dc_.GetCharHeight();
        return true;
    }

private:
    // In a fixed-width font the average width is the width of every character. If the system
    // substitutes a proportional font, half as much again is taken as an estimate, so an average
    // of 8 gives 12.
    int Widest() {
        const int average = dc_.GetCharWidth();
        return dc_.GetFont().IsFixedWidth() ? average : average * 3 / 2;
    }
    wxDC& dc_;
};

wxColour ColourOf(PictureColour c) {
    switch (c) {
    case PictureColour::Blue: return wxColour(0, 0, 255);
    case PictureColour::Red: return wxColour(255, 0, 0);
    case PictureColour::Magenta: return wxColour(255, 0, 255);
    case PictureColour::Black: return *wxBLACK;
    case PictureColour::White: break;
    }
    return *wxWHITE;
}

const wxColour kLightGray(224, 226, 235);

}  // namespace

// Only builds the text; the view's UpdateTitle puts it on the frame. A document without a name
// passes an empty base name on to PictureTitle.
std::string CGraphicDoc::UpdateTitle(int ordering, int blocksFound) const {
    const std::string base = name.empty() ? std::string() : GetBaseFileName(name);
    return PictureTitle(WindowKindNames[kind], base, ordering, blocksFound);
}

CGraphicView::CGraphicView(wxWindow* parent, CGraphicDoc* doc)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), doc_(doc) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style, and it also stops the
    // background from being erased before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Both bars start hidden and outside the client area; PlaceScrollBars moves and shows them
    // once a plan says where they belong.
    vbar_ = new wxScrollBar(this, 1, wxPoint(-100, -100), wxSize(12, 50), wxSB_VERTICAL);
    hbar_ = new wxScrollBar(this, 2, wxPoint(-100, -100), wxSize(50, 10), wxSB_HORIZONTAL);
    vbar_->Hide();
    hbar_->Hide();
    Bind(wxEVT_PAINT, &CGraphicView::OnPaint, this);
    Bind(wxEVT_SIZE, &CGraphicView::OnSize, this);
    Bind(wxEVT_RIGHT_DOWN, &CGraphicView::OnRightDown, this);
    Bind(wxEVT_LEFT_DOWN, &CGraphicView::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CGraphicView::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CGraphicView::OnLeftUp, this);
    // Thumb tracking is not bound, so dragging the thumb changes the picture when it is released
    // and not on the way.
    for (wxScrollBar* bar : {vbar_, hbar_}) {
        bar->Bind(wxEVT_SCROLL_LINEUP, &CGraphicView::OnScroll, this);
        bar->Bind(wxEVT_SCROLL_LINEDOWN, &CGraphicView::OnScroll, this);
        bar->Bind(wxEVT_SCROLL_PAGEUP, &CGraphicView::OnScroll, this);
        bar->Bind(wxEVT_SCROLL_PAGEDOWN, &CGraphicView::OnScroll, this);
        bar->Bind(wxEVT_SCROLL_THUMBRELEASE, &CGraphicView::OnScroll, this);
    }
}

void CGraphicView::UpdateTitle() {
    if (wxWindow* frame = GetParent()) frame->SetLabel(wxString::FromUTF8(doc_->UpdateTitle(view.ordering, blocksFound)));
}

// Fetches the engine's orders for the current ordering. It returns at once when columnOrder is
// already filled, so a caller who wants a fresh permutation must empty the vectors first, as
// SetOrdering does. After an error they stay empty and HasOrder reports false.
void CGraphicView::LoadPermutation() {
    if (view.ordering == 0 || !model.columnOrder.empty()) return;
    WORKWORD* work = theApp->work;
    PRXTYPE& st = *theApp->state;
    blocksFound = 0;
    BLOCK_HANDLE blocks[4] = {0, 0, 0, 0};
    int32_t found = 0, status = 0;
    GETPERM(work, st, view.ordering, requestedBlocks, found, blocks[0], blocks[1], blocks[2], blocks[3], status);
    blocksFound = found;
    const int error = PermutationError(view.ordering, status, blocksFound);
    if (error >= 0) {
        EngineError(error);
    } else {
        // These are the engine's full counts. model.rows can be smaller, because ShowMatrixPicture
        // takes the added rows off.
        const int columns = theApp->EngineItem(ITEM_COLUMNS), rows = theApp->EngineItem(ITEM_ROWS);
        // Entry k here, sizes[k] and blocks[k] belong together, so the three lists must keep the
        // order in which GETPERM receives its blocks.
        std::vector<int>* orders[4] = {&model.columnOrder, &model.rowOrder, &model.columnPositions,
                                       &model.rowPositions};
        const int sizes[4] = {columns, rows, columns, rows};
        try {
            for (int k = 0; k < 4; ++k) {
                // One element more than the engine supplies is allocated and keeps the value 0.
                // Engine blocks count from 1 and the vectors from 0, hence i + 1 in the read.
                orders[k]->assign(static_cast<size_t>(sizes[k]) + 1, 0);
                for (int i = 0; i < sizes[k]; ++i) (*orders[k])[i] = get_int(work, st, blocks[k], i + 1);
            }
        } catch (const std::bad_alloc&) {
            // All four are emptied, not just the one that failed: HasOrder looks at columnOrder
            // alone and would otherwise accept a half-loaded permutation. The swap also gives the
            // memory back, which clear() need not do.
            for (std::vector<int>* o : orders) std::vector<int>().swap(*o);
            EngineError(ERR_NOT_ENOUGH_VIRTUAL_SYSTEM);
        }
    }
    // Reached after a refusal, a failed allocation and a success alike, so the handles never
    // outlive this call.
    for (BLOCK_HANDLE& h : blocks) RLSBLK(st, h);
}

// The old orders are dropped first because LoadPermutation does nothing while columnOrder is
// filled. The title comes last, since it shows the block count that the load sets.
void CGraphicView::SetOrdering(int ordering) {
    view.ordering = ordering;
    for (std::vector<int>* o : {&model.columnOrder, &model.rowOrder, &model.columnPositions, &model.rowPositions})
        std::vector<int>().swap(*o);
    if (ordering > 0) LoadPermutation();
    Refresh();
    UpdateTitle();
}

// Returns false only when the user cancels, and requestedBlocks is then unchanged. With dialogs
// switched off it returns true and the present count stands.
bool CGraphicView::AskBlockCount() {
    if (theApp->noDialogs) return true;
    for (;;) {
        wxTextEntryDialog dlg(this, "Number of blocks:", "Number of Blocks", std::to_string(requestedBlocks));
        if (dlg.ShowModal() != wxID_OK) return false;
        long value = 0;
        // Text that is not a number becomes 0, so it goes through the same check as a typed 0 and
        // the dialog comes up again after the message.
        if (!dlg.GetValue().ToLong(&value)) value = 0;
        const std::string refusal = CheckBlockCount(static_cast<int>(value));
        if (refusal.empty()) {
            requestedBlocks = static_cast<int>(value);
            return true;
        }
        theApp->Message(refusal, "Praxo", wxOK);
    }
}

PicturePlan CGraphicView::Plan(bool marks) {
    const wxSize size = GetClientSize();
    // A memory device context needs a bitmap selected before it can measure fonts; one pixel is
    // enough because nothing is drawn here.
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    DcFonts fonts(dc);
    return PlanPicture(model, view, size.x, size.y, fonts, marks);
}

// Draws the whole picture into a bitmap of the client size. Painting, printing and copying all use
// it, and each run replaces lastPlan_, on which the mouse and scroll handlers depend.
wxBitmap CGraphicView::Render() {
    const wxSize size = GetClientSize();
    // The client area can be 0 pixels wide or high, and a bitmap of that size would be invalid.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
    wxMemoryDC dc(bitmap);
    // PumpWaiting below lets other events run in the middle of the drawing. While this is above 0
    // the frame vetoes closing and right clicks are ignored. It is a counter, so a Render nested
    // in another does not clear it too early.
    ++painting;
    DcFonts fonts(dc);
    const PicturePlan plan = PlanPicture(model, view, size.x, size.y, fonts, true);
    // The plan is a local value, so events handled here may change the view without disturbing the
    // drawing in progress.
    theApp->PumpWaiting();
    dc.SetBrush(wxBrush(kLightGray));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (plan.tooSmall) {
        dc.SetFont(*wxNORMAL_FONT);
        const wxSize t = dc.GetTextExtent(kWindowTooSmall);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(kWindowTooSmall, (size.x - t.x) / 2, (size.y - t.y) / 2);
    } else if (plan.drawn && !plan.fontFailed) {
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        if (!plan.rowLabels.empty()) {
            int widest = 0;
            // Called for its side effect of selecting the font into dc; the measured width is not
            // needed again.
            fonts.RowFont(plan.rowFontHeight, widest);
            for (const PictureLabel& l : plan.rowLabels) {
                const wxSize t = dc.GetTextExtent(wxString::FromUTF8(l.text));
                // Labels that fit are set flush right against the matrix: a 42 pixel text in a 60
                // pixel band starts 18 pixels in. Longer ones start at the left edge so that their
                // beginning stays readable.
                const int x = t.x <= l.rect.width ? l.rect.left + l.rect.width - t.x : l.rect.left;
                dc.DrawText(wxString::FromUTF8(l.text), x, l.rect.top + (l.rect.height - t.y) / 2);
            }
        }
        theApp->PumpWaiting();
        if (!plan.columnLabels.empty()) {
            int widest = 0, line = 0;
            fonts.ColumnFont(plan.columnFontWidth, widest, line);
            for (const PictureLabel& l : plan.columnLabels) {
                const wxSize t = dc.GetTextExtent(wxString::FromUTF8(l.text));
                dc.DrawText(wxString::FromUTF8(l.text), l.rect.left + (l.rect.width - t.x) / 2, l.rect.top);
            }
        }
        theApp->PumpWaiting();
        // Frame: white inside a black border, one pixel wider for small cells.
        const bool tight = plan.cellWidth >= 7 && plan.cellHeight >= 7;
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        const int frameWidth = plan.matrixRight - plan.matrixLeft, frameHeight = plan.matrixBottom - plan.matrixTop;
        // Must come before the inner rectangle, because its white fill would paint over the inner
        // border.
        if (!tight) dc.DrawRectangle(plan.matrixLeft - 1, plan.matrixTop - 1, frameWidth + 2, frameHeight + 2);
        dc.DrawRectangle(plan.matrixLeft, plan.matrixTop, frameWidth, frameHeight);
        // Pixels and lines shared by several rows or columns.
        if (plan.pixelWidth > 0 && plan.pixelHeight > 0) {
            wxImage image(plan.pixelWidth, plan.pixelHeight);
            unsigned char* rgb = image.GetData();
            // wxImage stores three bytes per pixel, row by row like plan.pixels, so pixel 5 fills
            // bytes 15 to 17. The plan must hold no more than pixelWidth * pixelHeight entries, or
            // this writes past the image.
            for (size_t i = 0; i < plan.pixels.size(); ++i) {
                const wxColour c = ColourOf(plan.pixels[i]);
                rgb[3 * i] = c.Red();
                rgb[3 * i + 1] = c.Green();
                rgb[3 * i + 2] = c.Blue();
            }
            // The offset of 1 steps inside the black border, matching a pixel area that is 2
            // narrower than the frame.
            dc.DrawBitmap(wxBitmap(image), plan.matrixLeft + 1, plan.matrixTop + 1);
        }
        // A default font is not OK, so a value height of 0 leaves it that way and the test further
        // down skips the texts.
        wxFont valueFont;
        if (plan.valueFontHeight > 0)
            valueFont = wxFont(wxFontInfo(wxSize(0, plan.valueFontHeight)).FaceName(kLabelFace).Family(wxFONTFAMILY_TELETYPE));
        if (valueFont.IsOk()) dc.SetFont(valueFont);
        dc.SetTextForeground(*wxWHITE);
        for (const PictureMark& m : plan.cells) {
            const wxColour c = ColourOf(m.colour);
            const PictureRect& r = m.rect;
            // Small cells get a pen of their own colour, so the outline merges with the fill
            // instead of using up the few pixels in black.
            if (!m.bevelled) {
                dc.SetPen(wxPen(c));
                dc.SetBrush(wxBrush(c));
                dc.DrawRectangle(r.left, r.top, r.width, r.height);
                continue;
            }
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(c));
            dc.DrawRectangle(r.left, r.top, r.width, r.height);
            dc.SetPen(*wxWHITE_PEN);
            // The four corner pixels of the black border are painted white, which makes the cell
            // look slightly rounded.
            for (const wxPoint& p : {wxPoint(r.left, r.top), wxPoint(r.left + r.width - 1, r.top),
                                     wxPoint(r.left, r.top + r.height - 1),
                                     wxPoint(r.left + r.width - 1, r.top + r.height - 1)})
                dc.DrawPoint(p);
            // White lines along the top and left, one pixel inside the border, make the cell look
            // raised. DrawLine leaves out its end point: with left 10 and width 8 this line covers
            // x 11 to 16, between the borders at 10 and 17.
            dc.DrawLine(r.left + 1, r.top + 1, r.left + r.width - 1, r.top + 1);
            dc.DrawLine(r.left + 1, r.top + 1, r.left + 1, r.top + r.height - 1);
            dc.SetPen(*wxBLACK_PEN);
            // The black lines at the bottom and right come after the white ones, so they win at
            // the corners where both meet.
            dc.DrawLine(r.left + 1, r.top + r.height - 2, r.left + r.width - 1, r.top + r.height - 2);
            dc.DrawLine(r.left + r.width - 2, r.top + 1, r.left + r.width - 2, r.top + r.height - 1);
            if (!m.text.empty() && valueFont.IsOk()) {
                const wxSize t = dc.GetTextExtent(m.text);
                const int cellWidth = plan.cellWidth, cellHeight = plan.cellHeight;
                // A value too wide for the cell is left out, not clipped. In a cell 40 wide there
                // are 34 usable pixels, so a 20 pixel text starts at left + 3 + 7.
                if (t.x < cellWidth - 6)
                    dc.DrawText(m.text, r.left + 3 + (cellWidth - 6 - t.x) / 2, r.top + (cellHeight - 3 - t.y) / 2);
            }
        }
    }
    // Releases the bitmap from the device context before callers draw it or select it elsewhere.
    dc.SelectObject(wxNullBitmap);
    lastPlan_ = plan;
    --painting;
    return bitmap;
}

void CGraphicView::PlaceScrollBars(const PicturePlan& plan) {
    auto place = [](wxScrollBar* bar, const PictureScrollBar& s) {
        if (!s.shown) {
            bar->Hide();
            return;
        }
        bar->SetSize(s.rect.left, s.rect.top, s.rect.width, s.rect.height);
        // Plan positions count from 1 and wxScrollBar positions from 0; OnScroll adds the 1 back.
        // The page is kept at 1 or more.
        bar->SetScrollbar(s.position - 1, 1, s.maximum, std::max(1, s.page));
        bar->Show();
    };
    place(vbar_, plan.vertical);
    place(hbar_, plan.horizontal);
}

void CGraphicView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxBitmap bitmap = Render();
    dc.DrawBitmap(bitmap, 0, 0);
    // The bars are laid out from the view as it is now, which events pumped during Render may have
    // changed.
    PlaceScrollBars(Plan(false));
}

void CGraphicView::OnSize(wxSizeEvent& event) {
    Refresh();
    // Skipping lets the default size handling run as well.
    event.Skip();
}

// Finds the shown position, not the model's own row and column, under a point. It works from the
// plan last drawn, so it matches what is on the screen, and returns false before a first drawing
// or outside the matrix frame.
bool CGraphicView::CellAt(const wxPoint& p, int& row, int& column) {
    const PicturePlan& plan = lastPlan_;
    if (!plan.drawn || p.x < plan.matrixLeft || p.x >= plan.matrixRight || p.y < plan.matrixTop ||
        p.y >= plan.matrixBottom)
        return false;
    // The 1 is the frame's border; a point on the border itself counts as the first cell.
    const int dx = std::max(0, p.x - plan.matrixLeft - 1), dy = std::max(0, p.y - plan.matrixTop - 1);
    // A cell width above 0 means a cell covers that many pixels; otherwise one pixel stands for
    // columnsPerStep columns. From first column 11, dx 20 gives column 13 with cells 8 wide, and
    // column 91 with 4 columns per pixel.
    column = view.firstColumn + (plan.cellWidth > 0 ? dx / plan.cellWidth : dx * plan.columnsPerStep);
    row = view.firstRow + (plan.cellHeight > 0 ? dy / plan.cellHeight : dy * plan.rowsPerStep);
    // Points past the last cell are pulled back into the model. The inner max keeps the upper
    // bound from falling below 1 for an empty model, which std::clamp does not allow.
    column = std::clamp(column, 1, std::max(1, model.columns));
    row = std::clamp(row, 1, std::max(1, model.rows));
    return true;
}

void CGraphicView::OnRightDown(wxMouseEvent& event) {
    // Render may be pumping events at this moment, and a command from the menu would change the
    // view underneath it.
    if (painting > 0) return;
    rightClick_ = event.GetPosition();
    int row = 0, column = 0;
    const bool inside = CellAt(rightClick_, row, column);
    const bool single = view.firstRow == view.lastRow && view.firstColumn == view.lastColumn;
    const bool whole = view.firstRow <= 1 && view.lastRow >= model.rows && view.firstColumn <= 1 &&
                       view.lastColumn >= model.columns;
    static const char* const kOrderNames[6] = {"Unpermuted", "Lower Triangular", "Block Triangular - GP1",
                                               "Block Triangular - GP2", "Block Triangular - Row Names",
                                               "Block Triangular - User Specified"};
    wxMenu menu;
    // The index k is at once the menu place and the ORDER_ value, so both tables must follow the
    // order of those constants.
    for (int k = 0; k < 6; ++k) menu.AppendCheckItem(kOrderIds[k], kOrderNames[k])->Check(view.ordering == k);
    menu.AppendSeparator();
    menu.Append(ID_ZOOM_IN, "Zoom In")->Enable(inside && !single);
    menu.Append(ID_ZOOM_OUT, "Zoom Out")->Enable(inside && !whole);
    menu.Append(ID_VIEW_ALL, "View All")->Enable(!whole);
    menu.AppendSeparator();
    menu.AppendCheckItem(ID_ROW_NAMES, "Row Names")->Check(view.rowNames);
    menu.AppendCheckItem(ID_VAR_NAMES, "Var Names")->Check(view.varNames);
    menu.AppendCheckItem(ID_SCROLL_BARS, "Scroll Bars")->Check(view.scrollBars);
    menu.AppendSeparator();
    menu.Append(ID_PICTURE_COPY, "&Copy");
    menu.AppendSeparator();
    menu.Append(ID_FILE_PRINT, "Print");
    menu.AppendSeparator();
    menu.Append(ID_FILE_CLOSE, "Close");
    menu.Append(ID_PICTURE_CLOSE_ALL_EXCEPT, "Close All Except This");
    const int chosen = GetPopupMenuSelectionFromUser(menu, rightClick_);
    for (int k = 0; k < 6; ++k)
        if (chosen == kOrderIds[k]) {
            // Only the two GP orderings ask for a block count. Cancelling returns before
            // SetOrdering, so the picture stays as it was.
            if ((k == 2 || k == 3) && !AskBlockCount()) return;
            SetOrdering(k);
            return;
        }
    switch (chosen) {
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
        // The cell is looked up again because a repaint while the menu was open may have replaced
        // lastPlan_.
        if (CellAt(rightClick_, row, column) && ZoomRange(chosen == ID_ZOOM_IN, row, column, model.rows, model.columns, view))
            Refresh();
        break;
    case ID_VIEW_ALL:
        view.firstRow = view.firstColumn = 1;
        view.lastRow = model.rows;
        view.lastColumn = model.columns;
        Refresh();
        break;
    case ID_ROW_NAMES: view.rowNames = !view.rowNames; Refresh(); break;
    case ID_VAR_NAMES: view.varNames = !view.varNames; Refresh(); break;
    case ID_SCROLL_BARS: view.scrollBars = !view.scrollBars; Refresh(); break;
    case ID_PICTURE_COPY: CopyToClipboard(); break;
    case ID_FILE_PRINT:
        if (!PrintWith(this, Printout())) theApp->ShowError(1011);  // "Unable to complete graphics request"
        break;
    case ID_FILE_CLOSE: GetParent()->Close(); break;
    case ID_PICTURE_CLOSE_ALL_EXCEPT:
        if (theApp->frame != nullptr) theApp->frame->CloseAllExceptActive();
        break;
    default: break;
    }
}

void CGraphicView::OnLeftDown(wxMouseEvent& event) {
    int row = 0, column = 0;
    if (!CellAt(event.GetPosition(), row, column)) return;
    dragging_ = true;
    // Stays false until the first motion event, which is how OnLeftUp tells a plain click from a
    // drag.
    dragMoved_ = false;
    dragStart_ = dragEnd_ = event.GetPosition();
    // With the mouse captured, the motion and the release still arrive when the pointer leaves the
    // window. OnLeftUp gives the capture back.
    CaptureMouse();
}

void CGraphicView::OnMotion(wxMouseEvent& event) {
    if (!dragging_ || !event.LeftIsDown()) return;
    const PicturePlan& p = lastPlan_;
    wxPoint at = event.GetPosition();
    at.x = std::clamp(at.x, p.matrixLeft - 1, p.matrixRight);
    at.y = std::clamp(at.y, p.matrixTop - 1, p.matrixBottom);
    wxClientDC dc(this);
    // Inverting twice restores the pixels, so the old outline is erased by drawing it again with
    // the same corners before dragEnd_ moves on. That is why dragMoved_ guards the first pass,
    // when there is no outline yet.
    dc.SetLogicalFunction(wxINVERT);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (dragMoved_) dc.DrawRectangle(wxRect(dragStart_, dragEnd_));
    dragEnd_ = at;
    dc.DrawRectangle(wxRect(dragStart_, dragEnd_));
    dragMoved_ = true;
}

void CGraphicView::OnLeftUp(wxMouseEvent&) {
    if (!dragging_) return;
    dragging_ = false;
    // Capture can already have been lost to another window, and releasing it without holding it is
    // an error in wxWidgets.
    if (HasCapture()) ReleaseMouse();
    if (!dragMoved_) return;
    // The corners go in as dragged, so the end may lie left of or above the start. The outline
    // needs no erasing, as Refresh repaints everything.
    ZoomToRectangle(lastPlan_, dragStart_.x, dragStart_.y, dragEnd_.x, dragEnd_.y, model.rows, model.columns, view);
    Refresh();
}

void CGraphicView::OnScroll(wxScrollEvent& event) {
    const bool vertical = event.GetEventObject() == vbar_;
    const wxEventType t = event.GetEventType();
    ScrollRequest request = ScrollRequest::Other;
    if (t == wxEVT_SCROLL_LINEUP) request = ScrollRequest::LineUp;
    else if (t == wxEVT_SCROLL_LINEDOWN) request = ScrollRequest::LineDown;
    else if (t == wxEVT_SCROLL_PAGEUP) request = ScrollRequest::PageUp;
    else if (t == wxEVT_SCROLL_PAGEDOWN) request = ScrollRequest::PageDown;
    else if (t == wxEVT_SCROLL_THUMBRELEASE) request = ScrollRequest::ThumbReleased;
    const PictureScrollBar& bar = vertical ? lastPlan_.vertical : lastPlan_.horizontal;
    // References into the view: ScrollRange moves the visible range in place, and a repaint
    // follows only when it reports a change.
    int& first = vertical ? view.firstRow : view.firstColumn;
    int& last = vertical ? view.lastRow : view.lastColumn;
    const int perStep = vertical ? lastPlan_.rowsPerStep : lastPlan_.columnsPerStep;
    if (ScrollRange(request, event.GetPosition() + 1, bar.position, bar.scale, bar.page, perStep,
                    vertical ? model.rows : model.columns, first, last))
        Refresh();
}

PrintoutMaker CGraphicView::Printout() {
    // The picture is rendered when the printout is made, not when this is called, so the view must
    // still exist at that time.
    return [this] { return NewBitmapPrintout(Render(), GetParent()->GetLabel(), BitmapPlacement::Stretch); };
}

void CGraphicView::CopyToClipboard() {
    // Rendered before the clipboard is opened, since Render pumps events and the clipboard should
    // not be held meanwhile. SetData then takes ownership of the data object.
    const wxBitmap bitmap = Render();
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    wxTheClipboard->Close();
}

CChildFrameGraph::CChildFrameGraph(CMainFrame* parent) : wxAuiMDIChildFrame(parent, wxID_ANY, "") {
    view = new CGraphicView(this, &doc);
    g_windows.push_back(this);
    // A drawing pass lets messages through: the window stays until it ends.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes through even during a drawing; in the other cases
        // Skip hands the event to the default handler.
        if (view->painting > 0 && event.CanVeto()) {
            event.Veto();
            return;
        }
        event.Skip();
    });
}

CChildFrameGraph::~CChildFrameGraph() {
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
}

// This is the live list, so opening or destroying a picture window changes it under a caller that
// is looping over it.
const std::vector<CChildFrameGraph*>& PictureWindows() { return g_windows; }

// ------------------------------------------------------------ Picture command

namespace {

// Reads the packed names, `which` being 1 for columns and 0 for rows. The ends are running totals,
// so labels of 3, 5 and 2 characters give 3, 8, 10 and the last end is the length of the whole
// text. Each step runs only while rc is 0, and `status` returns the code.
bool ReadLabels(int which, std::string& text, std::vector<int>& ends, int& status) {
    WORKWORD* work = theApp->work;
    PRXTYPE& st = *theApp->state;
    BLOCK_HANDLE textBlock = 0, endBlock = 0;
    int32_t size = 8, rc = 0;
    SETBLK(BLKCHAR, size, work, st, textBlock, rc);
    if (rc == 0) {
        size = 8;
        SETBLK(BLKINT, size, work, st, endBlock, rc);
    }
    int32_t count = 0, longest = 0;
    if (rc == 0) GETNOPT(work, &st, &which, &textBlock, &endBlock, &count, &longest, &rc);
    if (rc == 0) {
        try {
            ends.resize(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k) ends[k] = get_int(work, st, endBlock, k + 1);
            const int length = count > 0 ? ends[count - 1] : 0;
            // The text is copied while the block is still held, as the address is of no use after
            // the release below.
            if (length > 0 && textBlock != 0)
                text.assign(reinterpret_cast<const char*>(block_addr(work, st, textBlock)), static_cast<size_t>(length));
        } catch (const std::bad_alloc&) {
            // Any code but 1 makes the caller report a lack of virtual memory, which fits a failed
            // allocation here.
            rc = 2;
        }
    }
    RLSBLK(st, textBlock);
    RLSBLK(st, endBlock);
    status = rc;
    return rc == 0;
}

}  // namespace

// Generates the model, then opens a frame and fills it with labels, coefficients and the
// permutation, in that order. Failures after the frame exists close it again.
void CTextDoc::ShowMatrixPicture(int ordering) {
    WORKWORD* work = theApp->work;
    PRXTYPE& st = *theApp->state;
    const int trace = theApp->EngineItem(ITEM_TRACE);
    const int linearization = theApp->EngineItem(ITEM_LNRISE);
    // The setting is changed for this generation only, and only when tracing is off. It is put
    // back before the result is tested, so a failed generation does not leave it altered.
    if (trace <= 0) SetItem(ITEM_LNRISE, 1);
    const int generated = GenerateQuietly();
    SetItem(ITEM_LNRISE, linearization);
    if (generated == 0) return;
    // The picture run ends as a solve ends: the status window's Interrupt
    // button off, the Solve button and the status bar no longer running.
    auto ended = [] {
        if (theApp->statusWindow != nullptr) theApp->statusWindow->OnStatusUpdate(0, 1);
    };
    const int objectiveRow = theApp->EngineItem(ITEM_OBJECTIVE_ROW);
    const int objectiveType = theApp->EngineItem(ITEM_OBJECTIVE_TYPE);
    const int columns = theApp->EngineItem(ITEM_COLUMNS), rows = theApp->EngineItem(ITEM_ROWS);
    const int added = theApp->EngineItem(ITEM_POSD_ROWS) + theApp->EngineItem(ITEM_POSD_SYMMETRIC_ROWS);
    if (columns <= 0 || rows <= 0) return;
    int32_t status = 0;
    LOADNAMES(work, st, 0, status);
    if (status == 2) {
        EngineError(ERR_KORVA_API_ERROR);
        return ended();
    }
    if (theApp->frame == nullptr) return;
    auto* frame = new CChildFrameGraph(theApp->frame);
    frame->doc.name = windowName;
    frame->Show();
    frame->Activate();
    CGraphicView* v = frame->view;
    // Set directly and not through SetOrdering, which would fetch the permutation and repaint
    // before the model is filled in.
    v->view.ordering = ordering;
    if ((ordering == ORDER_BLOCK_GP1 || ordering == ORDER_BLOCK_GP2) && !v->AskBlockCount()) {
        frame->Close();
        return ended();
    }
    v->UpdateTitle();
    v->model.columns = columns;
    v->model.rows = rows - added;
    v->view.firstRow = v->view.firstColumn = 1;
    v->view.lastRow = v->model.rows;
    v->view.lastColumn = columns;

    int failure = 0;
    // The || stops at the first failure, so `failure` holds the code of the read that went wrong.
    if (!ReadLabels(1, v->model.columnLabels, v->model.columnLabelEnds, failure) ||
        !ReadLabels(0, v->model.rowLabels, v->model.rowLabelEnds, failure)) {
        EngineError(failure == 1 ? ERR_GENERATOR_OUT_OF_MEMORY : ERR_NOT_ENOUGH_VIRTUAL_SYSTEM);
        frame->Close();
        return ended();
    }
    const BLOCK_HANDLE coefficients = theApp->EngineItem(ITEM_COEFFICIENTS);
    const BLOCK_HANDLE rowNumbers = theApp->EngineItem(ITEM_ROW_NUMBERS);
    const BLOCK_HANDLE starts = theApp->EngineItem(ITEM_COLUMN_STARTS);
    try {
        std::vector<int32_t> s(static_cast<size_t>(columns) + 1);
        // Without a block of starts every entry is 1, which makes the nonzero count below 0 and
        // leaves an empty matrix.
        for (int c = 0; c <= columns; ++c) s[c] = starts != 0 ? get_int(work, st, starts, c + 1) : 1;
        // The last start is one past the final nonzero, so 8 means 7 nonzeros. Its sign is dropped
        // because starts can be negative.
        const int nonzeros = std::max(0, std::abs(s[columns]) - 1);
        std::vector<double> a(static_cast<size_t>(nonzeros));
        std::vector<int32_t> r(static_cast<size_t>(nonzeros));
        for (int k = 0; k < nonzeros; ++k) {
            a[k] = coefficients != 0 ? get_real(work, st, coefficients, k + 1) : 0;
            r[k] = rowNumbers != 0 ? get_int(work, st, rowNumbers, k + 1) : 1;
        }
        CopyMatrix(a.data(), r.data(), s.data(), columns, objectiveRow, objectiveType, v->model);
    } catch (const std::bad_alloc&) {
        EngineError(ERR_NOT_ENOUGH_VIRTUAL_SYSTEM);
        frame->Close();
        return ended();
    }
    // Does nothing for the unpermuted order. The title is set again afterwards because the number
    // of blocks found is known only now.
    v->LoadPermutation();
    v->Refresh();
    v->UpdateTitle();
    ended();
}
