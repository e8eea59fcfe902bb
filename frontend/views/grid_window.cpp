// Grid report windows.
#include "frontend/views/grid_window.h"

#include <algorithm>

#include "frontend/shell/praxo_shell.h"

namespace {
// The frame's constructor adds it and its destructor removes it, so the list holds live windows
// only. It does not own them.
std::vector<CGridFrame*> g_grids;
}  // namespace

void CRowListDoc::UpdateTitle() {
    if (frame != nullptr) frame->SetTitle(wxString::FromUTF8(GridReportTitle(reportName)));
}

CRowListView::CRowListView(wxWindow* parent, CRowListDoc* doc)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN),
      doc_(doc) {}

void CRowListView::OnInitialUpdate() {
    // Repainting is held back until Thaw, so filling a long table does not redraw for each cell.
    Freeze();
    // Removes columns as well as rows, so the list can be filled again from the document.
    ClearAll();
    const ListTable& t = doc_->table;
    for (int c = 0; c < t.columnCount; ++c)
        InsertColumn(c, wxString::FromUTF8(GridCaption(t, c)), wxLIST_FORMAT_RIGHT, GridColumnWidth(TextWidth(c)));
    for (int r = 0; r < t.rowCount; ++r) {
        // Column 0 holds the row's name.
        InsertItem(r, wxString::FromUTF8(GridCellText(t, r, 0)));
        // SetItem only changes a line that exists, so InsertItem has to create the row first.
        for (int c = 1; c < t.columnCount; ++c) SetItem(r, c, wxString::FromUTF8(GridCellText(t, r, c)));
    }
    Thaw();
}

int CRowListView::TextWidth(int column) {
    return GridTextWidth(doc_->table, column,
                         [this](const std::string& text) { return GetTextExtent(wxString::FromUTF8(text)).x; });
}

CGridFrame::CGridFrame(CMainFrame* parent) : wxAuiMDIChildFrame(parent, wxID_ANY, "") {
    // The view gets a pointer to the frame's own document and reads the table through it.
    doc.frame = this;
    view = new CRowListView(this, &doc);
    g_grids.push_back(this);
}

CGridFrame::~CGridFrame() { g_grids.erase(std::remove(g_grids.begin(), g_grids.end(), this), g_grids.end()); }

CGridFrame* OpenGridReportWindow(const std::string& name, ListTable& table) {
    if (theApp == nullptr || theApp->frame == nullptr) return nullptr;
    auto* frame = new CGridFrame(theApp->frame);
    frame->doc.kind = KIND_GRID_REPORT;
    frame->doc.reportName = name;
    frame->doc.UpdateTitle();
    // The table must be in the document before OnInitialUpdate, which fills the list from there.
    // The caller's table is given up at this point; on the early null return it is untouched.
    frame->doc.table = std::move(table);
    frame->view->OnInitialUpdate();
    frame->Show();
    frame->Activate();
    return frame;
}

const std::vector<CGridFrame*>& GridWindows() { return g_grids; }
