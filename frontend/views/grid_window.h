// Grid report windows (window kind 17): one table the engine built for a
// browser node, as a list with one column per field and one line per member.
// The document keeps its own copy of the table.
#pragma once

#include <wx/wx.h>
// After wx.h: the AUI header tests the library's feature switches.
#include <wx/aui/tabmdi.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"
#include "frontend/views/grid_logic.h"

class CMainFrame;
class CGridFrame;

// The grid report's document: never saved, never asks to be.
struct CRowListDoc {
    int kind = KIND_GRID_REPORT;
    std::string reportName;
    ListTable table;
    CGridFrame* frame = nullptr;
    void UpdateTitle();
};

class CRowListView : public wxListCtrl {
public:
    CRowListView(wxWindow* parent, CRowListDoc* doc);
    // Fills the list from the document: headings right-aligned, each column
    // as wide as its widest text (GridColumnWidth).
    void OnInitialUpdate();
    // The widest text of a column in the list's font, in pixels.
    int TextWidth(int column);

private:
    CRowListDoc* doc_;
};

class CGridFrame : public wxAuiMDIChildFrame {
public:
    explicit CGridFrame(CMainFrame* parent);
    ~CGridFrame() override;
    CRowListDoc doc;
    CRowListView* view = nullptr;
};

// Opens a grid report window on the table (taken over) for the object named.
CGridFrame* OpenGridReportWindow(const std::string& name, ListTable& table);
// The open grid report windows.
const std::vector<CGridFrame*>& GridWindows();
