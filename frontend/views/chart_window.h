// The chart window of the desktop program (window kind 22): a child frame
// holding a chart document and a view that draws it with the chart kit at
// the window's size, shows a tool tip per data point, copies the chart to the
// clipboard and prints it.
#pragma once

#include <wx/wx.h>
// After wx.h: the AUI header tests the library's feature switches.
#include <wx/aui/tabmdi.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/charts/chart_doc.h"
#include "frontend/charts/chart_view.h"
#include "frontend/views/print_windows.h"

class CMainFrame;

class CChartDirView : public wxWindow {
public:
    CChartDirView(wxWindow* parent, CChartDirDoc* doc);
    void CopyToClipboard();
    void OnPrint();
    // Makes printouts of the chart, drawn at the window's size.
    PrintoutMaker Printout();
    // The chart as a bitmap at the window's size (false: nothing to draw).
    bool BuildBitmap(wxBitmap& bitmap);

private:
    void OnPaint(wxPaintEvent&);
    void OnMotion(wxMouseEvent&);
    void OnContextMenu(wxContextMenuEvent&);
    CChartDirDoc* doc_;
    std::vector<ChartImage::Tip> tips_;
    std::string tip_;
};

class CChildFrameChartDir : public wxAuiMDIChildFrame {
public:
    CChildFrameChartDir(CMainFrame* parent, std::unique_ptr<CChartDirDoc> doc);
    ~CChildFrameChartDir() override;
    CChartDirDoc* document() { return doc_.get(); }
    CChartDirView* view = nullptr;

private:
    std::unique_ptr<CChartDirDoc> doc_;
};

// Opens a chart window; its document, or null when none could be made.
CChartDirDoc* OpenChartWindow(CMainFrame* parent);
// The open chart windows.
const std::vector<CChildFrameChartDir*>& ChartWindows();
// Installs the engine's chart callbacks over chart windows.
void InstallChartWindows();
