// PRAXO_GUI_WINDOWS_FILE names a file that describes what the program shows,
// for tests that drive it through the X server with keys and menus: every
// few tenths of a second, when anything changed, the file is replaced by
//   frame=, engine=waiting|busy, active=, child= lines (the main frame and its windows' titles),
//   tab=X,Y,TITLE (a point on each window's tab on the screen),
//   editor=X,Y,W,H (the active text window's editor on the screen),
//   modified=yes|no and selection=TEXT (the active text window),
//   pane=N,TEXT (status-bar panes), status_ID=TEXT and status_interrupt=
//   (the solver status window's fields and its Interrupt button),
//   pane0_locked=TEXT (the last 100 texts that were locked into pane 0,
//   in order: many stay there for a moment only),
//   tool=X,Y,LABEL (the middle of each toolbar button on the screen),
//   browser=X,Y,W,H and browser_count=N (the active text window's browser
//   column when it is shown, and the number of items of its tree), and
//   node=LEVEL,X,Y,CAPTION for each item that the tree shows (its parents
//   expanded), its label's middle on the screen (0,0 when scrolled away),
//   menu=TITLE (the menu-bar menu open now; "popup" for a popup menu),
//   splash=shown (the splash window is up),
//   toplevel=TITLE (every other shown top-level window, dialogs too),
//   folder=PATH and file=NAME (a file dialog's folder shown and each name
//   listed in it, ".." first),
//   label=WIDTH,NEEDED,TEXT (each caption seen in those windows: its width
//   and its text's width, in pixels), button=X,Y,LABEL (each button in
//   them, its middle on the screen), edit=LINE (each line of each text
//   field in them, password fields left out),
//   column=INDEX,WIDTH,NEEDED,HEADING (the active grid report's columns:
//   width and widest text),
// help_page=PAGE (the help page last asked for, with its anchor),
// then for each text window "text=TITLE" and for each HTML page shown
// "page=X,Y,W,H,TITLE" (where it is on the screen) and "html=TITLE", then
// the window's or the page's text, each line after "| ".
// A file named like it with ".shot" appended asks for a picture of the
// screen: it holds the PNG path to write; it is removed once the picture is
// written. Without the variable nothing here acts.
#include "frontend/shell/praxo_shell.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/html/htmlwin.h>
#include <wx/splash.h>

#include <cstdio>
#include <cstdlib>
#ifdef __WXGTK__
#include <dlfcn.h>
#endif
#include <functional>

#include "frontend/shell/file_dialogs.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/grid_window.h"
#include "frontend/views/outline_view.h"
#include "frontend/views/text_views.h"

namespace {

std::string openMenu;  // the title of the menu-bar menu open now
std::vector<std::string> lockedPane0;  // the texts locked into pane 0 so far

std::string Point(const wxPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

void AddLines(std::string& out, const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        out += "| " + text.substr(pos, end - pos) + "\n";
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

void AddLabels(std::string& out, wxWindow* w) {
    if (auto* button = dynamic_cast<wxButton*>(w); button != nullptr && button->IsShownOnScreen()) {
        const wxRect r = button->GetScreenRect();
        out += "button=" + std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2) + "," +
               Narrow(button->GetLabelText()) + "\n";
    }
    if (auto* label = dynamic_cast<wxStaticText*>(w); label != nullptr && label->IsShownOnScreen()) {
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        const wxString text = label->GetLabelText();  // as shown, without mnemonics
        out += "label=" + std::to_string(label->GetSize().x) + "," +
               std::to_string(dc.GetMultiLineTextExtent(text).x) + "," + Narrow(text) + "\n";
    }
    // A password field is never written out.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w);
        edit != nullptr && edit->IsShownOnScreen() && !edit->HasFlag(wxTE_PASSWORD)) {
        const std::string value = Narrow(edit->GetValue());
        size_t from = 0;
        do {
            const size_t end = value.find('\n', from);
            out += "edit=" + value.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
            from = end == std::string::npos ? end : end + 1;
        } while (from != std::string::npos);
    }
    for (wxWindow* c : w->GetChildren()) AddLabels(out, c);
}

void FindHtmlWindows(wxWindow* w, std::vector<wxHtmlWindow*>& found) {
    if (auto* h = dynamic_cast<wxHtmlWindow*>(w)) found.push_back(h);
    for (wxWindow* c : w->GetChildren()) FindHtmlWindows(c, found);
}

// The middle of each toolbar button on the screen. wxToolBar cannot tell
// where its buttons are on this toolkit; the toolkit's own toolbar can (its
// items are the tools in order, separators too), looked up at run time.
void AddTools(std::string& out, wxToolBar* bar) {
#ifdef __WXGTK__
    if (bar == nullptr || !bar->IsShownOnScreen()) return;
    using NthItem = void* (*)(void*, int);
    using Translate = int (*)(void*, void*, int, int, int*, int*);
    using Extent = int (*)(void*);
    static const auto nth = reinterpret_cast<NthItem>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    static const auto translate = reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
    static const auto width = reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto height = reinterpret_cast<Extent>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (nth == nullptr || translate == nullptr || width == nullptr || height == nullptr) return;
    for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos));
        void* item = nth(bar->GTKGetToolbar(), static_cast<int>(pos));
        int x = 0, y = 0;
        if (tool == nullptr || !tool->IsButton() || item == nullptr || !translate(item, bar->GetHandle(), 0, 0, &x, &y))
            continue;
        const wxPoint middle = bar->ClientToScreen(wxPoint(x + width(item) / 2, y + height(item) / 2));
        out += "tool=" + Point(middle) + "," + Narrow(tool->GetLabel()) + "\n";
    }
#else
    (void)out, (void)bar;
#endif
}

void AddNodes(std::string& out, COutlineView& tree, const wxTreeItemId& parent, int level) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie)) {
        wxRect r;
        const wxPoint at = tree.GetBoundingRect(c, r, true) ? tree.ClientToScreen(r.GetPosition() + r.GetSize() / 2)
                                                            : wxPoint(0, 0);
        out += "node=" + std::to_string(level) + "," + Point(at) + "," + Narrow(tree.GetItemText(c)) + "\n";
        if (tree.IsExpanded(c)) AddNodes(out, tree, c, level + 1);
    }
}

void AddBrowser(std::string& out, CSplitterFrame& window) {
    COutlineView* tree = window.outline;
    if (tree == nullptr || window.splitter->hiddenColumn != -1 || !tree->IsShownOnScreen()) return;
    const wxRect r = tree->GetScreenRect();
    out += "browser=" + Point(r.GetPosition()) + "," + std::to_string(r.width) + "," + std::to_string(r.height) + "\n";
    out += "browser_count=" + std::to_string(tree->GetCount()) + "\n";
    if (tree->GetRootItem().IsOk()) AddNodes(out, *tree, tree->GetRootItem(), 0);
}

std::string Describe() {
    std::string out;
    CMainFrame* frame = theApp != nullptr ? theApp->frame : nullptr;
    if (frame == nullptr) return out;
    out += "frame=" + Narrow(frame->GetTitle()) + "\n";
    out += std::string("engine=") + (theApp->flags.loopStarted && theApp->IsEngineIdle() ? "waiting" : "busy") + "\n";
    if (wxAuiNotebook* book = frame->GetNotebook()) {
        // The window whose tab is selected is the one the user sees.
        const int shown = book->GetSelection();
        if (shown != wxNOT_FOUND)
            if (auto* c = dynamic_cast<wxAuiMDIChildFrame*>(book->GetPage(shown)))
                out += "active=" + Narrow(c->GetTitle()) + "\n";
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            auto* c = dynamic_cast<wxAuiMDIChildFrame*>(book->GetPage(i));
            if (c == nullptr) continue;
            out += "child=" + Narrow(c->GetTitle()) + "\n";
            wxAuiTabCtrl* tabs = nullptr;
            int index = 0;
            if (book->FindTab(c, &tabs, &index)) {
                const wxPoint at = tabs->ClientToScreen(tabs->GetPage(index).rect.GetPosition());
                out += "tab=" + std::to_string(at.x + 20) + "," + std::to_string(at.y + 8) + "," +
                       Narrow(c->GetTitle()) + "\n";
            }
        }
    }
    CTextView* v = nullptr;
    if (wxAuiNotebook* book = frame->GetNotebook(); book != nullptr && book->GetSelection() != wxNOT_FOUND)
        if (auto* c = dynamic_cast<CSplitterFrame*>(book->GetPage(book->GetSelection()))) {
            v = c->view;
            AddBrowser(out, *c);
        }
    if (wxAuiNotebook* book = frame->GetNotebook(); book != nullptr && book->GetSelection() != wxNOT_FOUND)
        if (auto* g = dynamic_cast<CGridFrame*>(book->GetPage(book->GetSelection())))
            for (int c = 0; c < g->view->GetColumnCount(); ++c)
                out += "column=" + std::to_string(c) + "," + std::to_string(g->view->GetColumnWidth(c)) + "," +
                       std::to_string(g->view->TextWidth(c)) + "," + GridCaption(g->doc.table, c) + "\n";
    if (v != nullptr) {
        const wxRect r = v->GetScreenRect();
        out += "editor=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height) + "\n";
        out += std::string("modified=") + (v->document->IsModified() ? "yes" : "no") + "\n";
        out += "selection=" + Narrow(v->GetSelectedText()) + "\n";
    }
    if (frame->statusBar != nullptr)
        for (int i = 0; i < frame->statusBar->GetFieldsCount(); ++i)
            out += "pane=" + std::to_string(i) + "," + Narrow(frame->statusBar->GetStatusText(i)) + "\n";
    for (const std::string& text : lockedPane0) out += "pane0_locked=" + text + "\n";
    AddTools(out, frame->GetToolBar());
    if (!openMenu.empty()) out += "menu=" + openMenu + "\n";
    if (CStatDlg* s = theApp->statusWindow) {
        for (const auto& [id, text] : s->model.fields) out += "status_" + std::to_string(id) + "=" + text + "\n";
        out += std::string("status_interrupt=") + (s->InterruptButton()->IsEnabled() ? "on" : "off") + "\n";
    }
    std::vector<wxHtmlWindow*> pages;
    for (wxWindow* w : wxTopLevelWindows) {
        if (w == frame || !w->IsShown()) continue;
        if (dynamic_cast<wxSplashScreen*>(w) != nullptr) {
            out += "splash=shown\n";
            continue;
        }
        out += "toplevel=" + Narrow(w->GetLabel()) + "\n";
        if (auto* files = dynamic_cast<CFileDialog2*>(w)) {
            out += "folder=" + files->ShownFolder() + "\n";
            for (const std::string& name : files->ListedNames()) out += "file=" + name + "\n";
        }
        AddLabels(out, w);
        FindHtmlWindows(w, pages);
    }
    for (CTextDoc* d : theApp->documents) {
        if (d->frame == nullptr) continue;
        out += "text=" + Narrow(d->frame->GetTitle()) + "\n";
        AddLines(out, d->GetPlainText());
    }
    if (!theApp->lastHelpPage.empty()) out += "help_page=" + theApp->lastHelpPage + "\n";
    for (wxHtmlWindow* h : pages) {
        const wxRect r = h->GetScreenRect();
        out += "page=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height) + "," + Narrow(h->GetOpenedPageTitle()) + "\n";
        out += "html=" + Narrow(h->GetOpenedPageTitle()) + "\n";
        AddLines(out, Narrow(h->ToText()));
    }
    return out;
}

void TakeAskedScreenshot(const std::string& request) {
    FILE* f = std::fopen(request.c_str(), "rb");
    if (f == nullptr) return;
    char path[1024] = {};
    const size_t n = std::fread(path, 1, sizeof path - 1, f);
    std::fclose(f);
    std::string png(path, n);
    while (!png.empty() && (png.back() == '\n' || png.back() == ' ')) png.pop_back();
    wxScreenDC screen;
    const wxSize size = wxGetDisplaySize();
    wxBitmap shot(size);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    shot.SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    std::remove(request.c_str());
}

}  // namespace

void StartWindowReport() {
    const char* path = std::getenv("PRAXO_GUI_WINDOWS_FILE");
    if (path == nullptr) return;
    static std::string target = path, last;
    if (CMainFrame* frame = theApp->frame) {
        frame->Bind(wxEVT_MENU_OPEN, [frame](wxMenuEvent& event) {
            if (wxMenuBar* bar = frame->GetMenuBar())
                for (size_t i = 0; i < bar->GetMenuCount(); ++i)
                    if (bar->GetMenu(i) == event.GetMenu()) openMenu = Narrow(bar->GetMenuLabelText(i));
            if (event.IsPopup()) openMenu = "popup";
            event.Skip();
        });
        frame->Bind(wxEVT_MENU_CLOSE, [](wxMenuEvent& event) {
            openMenu.clear();
            event.Skip();
        });
        if (frame->statusBar != nullptr)
            frame->statusBar->onLockPane0 = [](const wxString& text) {
                // The latest ones are enough for a check.
                if (lockedPane0.size() >= 100) lockedPane0.erase(lockedPane0.begin());
                lockedPane0.push_back(Narrow(text));
            };
    }
    static wxTimer timer;
    timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        TakeAskedScreenshot(target + ".shot");
        const std::string now = Describe();
        if (now == last) return;
        last = now;
        const std::string temp = target + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "wb")) {
            const bool ok = std::fwrite(now.data(), 1, now.size(), f) == now.size();
            if (std::fclose(f) == 0 && ok) std::rename(temp.c_str(), target.c_str());
        }
    });
    timer.Start(300);
}
