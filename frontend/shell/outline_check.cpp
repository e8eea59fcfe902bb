// Unattended check of the model browser (PRAXO_GUI_OUTLINE_CHECK names the
// result file): once the engine waits, the model window opened with -O
// shows its browser column, is solved from the Solver menu, and the
// browser's Grid Primal, List All and Solution commands run on its nodes as
// the popup menus send them. What the tree, the grid window and the report
// windows show is written out, with the engine items the reports must leave
// as they were. Without the variable nothing here acts.
#include "frontend/shell/outline_check.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/grid_window.h"
#include "frontend/views/outline_view.h"
#include "frontend/views/text_views.h"

namespace {

bool g_started = false;

std::string Escaped(const std::string& text) {
    std::string v;
    for (char c : text) v += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("") : std::string(1, c);
    return v;
}

void WriteFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
    }
}

std::string FirstLines(const std::string& text, int count) {
    std::string out;
    size_t pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i) {
        const size_t end = text.find('\n', pos);
        out += text.substr(pos, end == std::string::npos ? std::string::npos : end + 1 - pos);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

std::string Items() { return std::to_string(theApp->EngineItem(35)) + "," + std::to_string(theApp->EngineItem(16)); }

CTextDoc* ModelWindow() {
    CTextDoc* model = nullptr;
    for (CTextDoc* d : theApp->documents)
        if (IsLanguageModelKind(d->kind)) model = d;
    return model;
}

// The browser before and after a solve.
std::string CheckBrowser() {
    std::string r;
    auto put = [&r](const std::string& key, const std::string& value) { r += key + "=" + Escaped(value) + "\n"; };
    CTextDoc* model = ModelWindow();
    if (model == nullptr) return "no model window\n";
    model->frame->Activate();
    COutlineView* browser = model->GetOutlineView();
    // Edit | Browser shows the column.
    wxCommandEvent toggle(wxEVT_MENU, ID_BROWSER);
    theApp->frame->ProcessWindowEvent(toggle);
    put("browser_shown", model->frame->splitter->hiddenColumn == -1 ? "yes" : "no");
    put("before", browser->Listing());
    put("can_run", std::to_string(model->CanRun()));
    // The View Formulation dialog stays with the window.
    CLOOKDlg& look = model->LookDialog();
    look.all = 0;
    look.first = 2;
    put("look_kept", &model->LookDialog() == &look && model->LookDialog().first == 2 ? "yes" : "no");
    const std::string items = Items();
    put("items_before", items);

    // Solver | Solve with the column shown: the engine announces the outlines.
    wxCommandEvent solve(wxEVT_MENU, ID_SOLVE);
    theApp->frame->ProcessWindowEvent(solve);
    browser->PopulateTree();
    put("after_solve", browser->Listing());
    browser->OnCommand(OUTLINE_OUTLINE_VIEW);
    put("outline_view", FirstLines(browser->Listing(), 3));
    // Outline View: a node's source line is selected in the model text.
    browser->SelectByCaption("MODEL:");
    browser->OnCommand(OUTLINE_GO_TO_SOURCE);
    put("source_selection", std::string(model->GetEditView()->GetSelectedText().utf8_str()));
    browser->OnCommand(OUTLINE_OBJECT_VIEW);
    browser->ExpandAll(1);
    if (theApp->statusWindow != nullptr) theApp->statusWindow->Show(false);
    model->frame->Activate();
    return r;
}

// The browser's reports.
std::string CheckReports() {
    std::string r;
    auto put = [&r](const std::string& key, const std::string& value) { r += key + "=" + Escaped(value) + "\n"; };
    CTextDoc* model = ModelWindow();
    if (model == nullptr) return "";
    COutlineView* browser = model->GetOutlineView();

    // Grid Primal on the attribute X.
    const size_t grids = GridWindows().size();
    put("select_x", browser->SelectByCaption("X") ? "yes" : "no");
    put("x_kind", std::to_string(browser->SelectedKind()));
    browser->OnCommand(40157);
    put("items_after_grid", Items());
    if (GridWindows().size() == grids + 1) {
        CGridFrame* g = GridWindows().back();
        put("grid_title", std::string(g->GetTitle().utf8_str()));
        std::string captions, cells;
        for (int c = 0; c < g->view->GetColumnCount(); ++c) {
            wxListItem col;
            col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
            g->view->GetColumn(c, col);
            // Each column holds its widest text ("fits") or is too narrow.
            const bool fits = col.GetWidth() >= g->view->TextWidth(c);
            captions += (c ? "," : "") + std::string(col.GetText().utf8_str()) + "/" + (fits ? "fits" : "narrow");
        }
        for (int row = 0; row < g->view->GetItemCount(); ++row)
            for (int c = 0; c < g->view->GetColumnCount(); ++c)
                cells += (cells.empty() ? "" : ",") + std::string(g->view->GetItemText(row, c).utf8_str());
        put("grid_captions", captions);
        put("grid_cells", cells);
    } else {
        put("grid_title", "no grid window");
    }
    model->frame->Activate();

    // List All on the ROWS: section.
    CTextDoc* last = theApp->lastReportDocument;
    put("select_rows", browser->SelectByCaption("ROWS:") ? "yes" : "no");
    browser->OnCommand(40132);
    put("items_after_list", Items());
    if (theApp->lastReportDocument != nullptr && theApp->lastReportDocument != last) {
        CTextDoc* report = theApp->lastReportDocument;
        put("list_title", std::string(report->frame->GetTitle().utf8_str()));
        put("list_caret", std::to_string(report->GetEditView()->GetCurrentPos()));
        put("list_has_cap", report->GetPlainText().find("CAP") != std::string::npos ? "yes" : "no");
    } else {
        put("list_title", "no report window");
    }
    model->frame->Activate();

    // The browser's Solution command.
    last = theApp->lastReportDocument;
    browser->OnCommand(OUTLINE_SOLUTION);
    if (theApp->lastReportDocument != nullptr && theApp->lastReportDocument != last)
        put("solution_title", std::string(theApp->lastReportDocument->frame->GetTitle().utf8_str()));
    model->frame->Activate();

    // A report while the engine is busy is refused and runs nothing.
    const size_t before = GridWindows().size();
    theApp->lastError = 0;
    theApp->ChangeBusyCount(0);
    browser->SelectByCaption("X");
    browser->OnCommand(40157);
    theApp->ChangeBusyCount(1);
    put("busy_error", std::to_string(theApp->lastError) + (GridWindows().size() == before ? ",no window" : ",window"));
    return r;
}

// The screen as it is drawn now, into a picture file.
void Shoot(const std::string& path) {
    wxScreenDC screen;
    const wxSize size = screen.GetSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    bitmap.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

// Runs f after the windows had a moment to draw themselves.
void Later(int milliseconds, std::function<void()> f) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, f](wxTimerEvent&) {
        timer->Stop();
        f();
        timer->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(milliseconds);
}

}  // namespace

void UnattendedOutlineCheck() {
    const char* path = std::getenv("PRAXO_GUI_OUTLINE_CHECK");
    if (path == nullptr || g_started || theApp == nullptr) return;
    g_started = true;
    const std::string out = path;
    Later(1000, [out] {
        const std::string browser = CheckBrowser();
        Later(700, [out, browser] {
            Shoot(out + ".outline.png");
            const std::string reports = CheckReports();
            if (theApp->statusWindow != nullptr) theApp->statusWindow->Show(false);
            if (!GridWindows().empty()) GridWindows().front()->Activate();
            Later(700, [out, browser, reports] {
                Shoot(out + ".grid.png");
                WriteFile(out, browser + reports);
            });
        });
    });
}
