// The matrix picture window (window kind 13): the nonzero pattern of the
// generated model in one of six orderings, drawn off screen at the client
// size, with zoom, scroll bars, a context menu and the clipboard.
#pragma once

#include <wx/wx.h>
// After wx.h: the AUI header tests the library's feature switches.
#include <wx/aui/tabmdi.h>

#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"
#include "frontend/views/picture_logic.h"
#include "frontend/views/print_windows.h"

class CMainFrame;

// The picture's document: the model's name and the title built from it.
struct CGraphicDoc {
    std::string name;  // the model window's name
    int kind = KIND_MATRIX_PICTURE;
    std::string UpdateTitle(int ordering, int blocksFound) const;
};

class CGraphicView : public wxWindow {
public:
    CGraphicView(wxWindow* parent, CGraphicDoc* doc);

    PictureModel model;
    PictureView view;
    int requestedBlocks = 4;
    int blocksFound = 0;
    int painting = 0;

    // Fetches the order of the current ordering from the engine.
    void LoadPermutation();
    void SetOrdering(int ordering);
    // The "Number of Blocks" dialog; false when cancelled.
    bool AskBlockCount();
    // The picture as a bitmap of the client size.
    wxBitmap Render();
    PicturePlan Plan(bool marks);
    void CopyToClipboard();
    // Makes printouts of the picture as the window shows it, stretched over the page.
    PrintoutMaker Printout();
    void UpdateTitle();

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnRightDown(wxMouseEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnScroll(wxScrollEvent&);
    void PlaceScrollBars(const PicturePlan& plan);
    bool CellAt(const wxPoint& p, int& row, int& column);

    CGraphicDoc* doc_;
    wxScrollBar* vbar_ = nullptr;
    wxScrollBar* hbar_ = nullptr;
    PicturePlan lastPlan_;
    bool dragging_ = false;
    wxPoint dragStart_, dragEnd_;
    bool dragMoved_ = false;
    wxPoint rightClick_;
};

class CChildFrameGraph : public wxAuiMDIChildFrame {
public:
    CChildFrameGraph(CMainFrame* parent);
    ~CChildFrameGraph() override;
    CGraphicDoc doc;
    CGraphicView* view = nullptr;
};

// The open picture windows.
const std::vector<CChildFrameGraph*>& PictureWindows();
