// Application commands that belong to no window: File New with its dialog,
// opening and importing files, the engine's model text in a new window, the
// recent-file list, Take Commands and the classic import.
#include <wx/filehistory.h>
#include <wx/filename.h>

#include <cstring>

#include "engine/compiler/model_text_handover.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/model_text.h"
#include "engine/modelfiles/model_import.h"
#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/find_replace.h"
#include "frontend/views/kbest_dialog.h"
#include "frontend/views/text_logic.h"
#include "frontend/views/text_views.h"

namespace {
// Carries out application and main-frame commands: creating windows, importing models, queuing
// command files, logging and closing windows. The import and take commands go on only while the
// engine is idle, because they hand it work on the shared state. Model text comes back in two
// steps: the engine is asked for a size or line count, then fills a buffer made here, which is
// trimmed and put into a new model window. File choices come from modal dialogs, and a cancelled
// dialog or empty path ends the command quietly.
const char kTakeFilter[] =
    "Praxo Models (*.px4)|*.px4|Praxo Text Models (*.prx)|*.prx|Praxo Data (*.pxd)|*.pxd|Praxo Script "
    "(*.pxs)|*.pxs|Praxo Report (*.pxr)|*.pxr|All Files (*.*)|*.*||";
}  // namespace

// ================================================================ File New

CFileNewDlg::CFileNewDlg(wxWindow* parent, int preselected) : wxDialog(parent, wxID_ANY, "File New") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Open a new &file of type:"), 0, wxALL, 6);
    list_ = new wxListBox(this, 1126, wxDefaultPosition, wxSize(280, 110));
    // Entries are appended in table order, so the selected index is also the index into
    // FILE_NEW_ENTRIES.
    for (const FileNewEntry& e : FILE_NEW_ENTRIES) list_->Append(e.text);
    // An out-of-range preselection leaves the list with nothing selected.
    if (preselected >= 0 && preselected < static_cast<int>(list_->GetCount())) list_->SetSelection(preselected);
    sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND | wxTOP, 6);
    SetSizerAndFit(sizer);
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { theApp->OpenHelpTopic(131241); }, wxID_HELP);
}

// Without a selection wxListBox gives wxNOT_FOUND, which is -1, the same value DoModal returns for
// a cancel.
int CFileNewDlg::Selection() const { return list_->GetSelection(); }

int CFileNewDlg::DoModal() {
    if (theApp->noDialogs) return -1;
    return ShowModal() == wxID_OK ? Selection() : -1;
}

void CPRAXOApp::OnFileNewDialog() {
    CFileNewDlg dlg(frame, FileNewPreselection(state != nullptr ? state->FILFMT : 1));
    const int k = dlg.DoModal();
    // A cancel gives -1 and fails the first test, so the error appears only when a valid choice
    // produced no window.
    if (k >= 0 && k < 5 && OpenNewWindow(FILE_NEW_ENTRIES[k].kind) == nullptr) ShowError(FE_ERROR_NO_COMMAND_WINDOW);
}

CTextDoc* CPRAXOApp::OpenDefaultModelWindow() { return OpenNewWindow(DefaultModelKind()); }

// ================================================================ recent files

void CPRAXOApp::AddToRecentFiles(const std::string& path) {
    if (recentFiles != nullptr && !path.empty()) recentFiles->AddFileToHistory(wxString::FromUTF8(path));
}

// ================================================================ import

CTextDoc* CPRAXOApp::ImportModelFile(const std::string& path, int format) {
    // The lone empty model window of a fresh start makes way for the import.
    CTextDoc* lone = nullptr;
    int other = 0;
    if (frame != nullptr && frame->CountMDIChildren() == 1) {
        CTextDoc* d = frame->FindActiveDocument(other);
        // Only an untitled, empty model window qualifies, and only when it is the single child, so
        // no window with content is given up.
        if (d != nullptr && d->pathName.empty() && d->IsEmpty() && IsModelKind(d->kind)) lone = d;
    }
    int32_t status = 0;
    ChangeBusyCount(0);
    // The length passed includes the terminating null: a path of 10 bytes is passed as 11.
    LOADMPFILE(work, *state, path.c_str(), static_cast<int32_t>(path.size() + 1), format,
               mpsFreeFormat ? 1 : 0, status);
    ChangeBusyCount(1);
    if (status != 0) return nullptr;  // the engine has reported why
    int32_t size = 0;
    GETMODELSIZE(work, *state, size);
    // At least one byte, so the engine gets a valid buffer even when it reports size 0.
    std::string text(static_cast<size_t>(std::max(size, 1)), '\0');
    GETMODEL(work, *state, text.data(), static_cast<int32_t>(text.size()));
    // Cuts the buffer at the first null, dropping whatever part of it the engine did not fill.
    text.resize(std::strlen(text.c_str()));
    // Destroyed only after the load has succeeded; a failed import returns earlier and leaves the
    // empty window in place.
    if (lone != nullptr) lone->frame->Destroy();
    CTextDoc* d = OpenNewWindow(KIND_MODEL);
    if (d == nullptr) {
        ShowError(FE_ERROR_NO_COMMAND_WINDOW);
        return nullptr;
    }
    // Named after the file, without its path: saving asks where.
    d->windowName = GetBaseFileName(path);
    d->UpdateTitle();
    d->SetWindowText(text);
    d->SetModified(true);
    d->GetEditView()->ScheduleColoring();
    AddToRecentFiles(path);
    return d;
}

void CPRAXOApp::OnImportMps() {
    CMPSFileDialog dlg(frame, mpsFreeFormat);
    if (dlg.DoModal() != wxID_OK || dlg.GetPath().empty()) return;
    // Stored before the idle test, so the chosen format is remembered even when the import is
    // refused as busy.
    mpsFreeFormat = dlg.freeFormat;
    if (!IsEngineIdle()) {
        ShowError(FE_ERROR_BUSY);
        return;
    }
    ImportModelFile(dlg.GetPath(), 1);
}

// ================================================================ take

void CPRAXOApp::OnTakeCommands() {
    if (!IsEngineIdle()) return;
    std::string path;
    if (DoFileDialog(1, path, "Take Commands...", 98312, "", 4, kTakeFilter) == 0 || path.empty()) return;
    QueueTake(path);
}

void CPRAXOApp::OnImportClassic() {
    if (!IsEngineIdle()) return;
    std::string path;
    if (DoFileDialog(1, path, "Import KORVA File...", 98313, "", 6, kTakeFilter) == 0 || path.empty()) return;
    QueueTake(path);
}

// ================================================================ engine text

int CPRAXOApp::LoadEngineModelText(int setPath) {
    // Only a model the engine holds becomes a window.
    const int lines = EngineItem(ITEM_MODLINES);
    // Both tests must pass before a window is opened, so a call without a model leaves no empty
    // window behind.
    if (EngineItem(ITEM_MODEL_LINE_INDEX) <= 0 || lines <= 0) return 0;
    CTextDoc* d = OpenNewWindow(KIND_MODEL);
    if (d == nullptr) {
        ShowError(FE_ERROR_NO_COMMAND_WINDOW);
        return 0;
    }
    const int64_t length = EngineItem(ITEM_MODEL_LENGTH);
    // Room for the text, two more characters per line with one line to spare, and a final byte:
    // length 100 with 3 lines gives 100 + 8 + 1 = 109.
    std::string text(static_cast<size_t>(length + 2 * (lines + 1) + 1), '\0');
    int32_t position = 0;
    // Lines count from 1. The same position variable goes through every call and ends as the
    // length of the text, which the resize below relies on.
    for (int32_t i = 1; i <= lines; ++i) GTLINE(work, *state, i, position, text.data());
    text.resize(static_cast<size_t>(position));
    d->SetWindowText(text);
    // With setPath the window takes a path derived from the last taken file, after
    // MakeTextModelPath has adjusted a copy; lastTakenPath itself stays unchanged.
    if (setPath != 0 && !lastTakenPath.empty()) {
        std::string p = lastTakenPath;
        MakeTextModelPath(p);
        d->pathName = p;
    }
    d->kind = KIND_MODEL;
    d->UpdateTitle();
    return 1;
}

// ================================================================ log output

void CPRAXOApp::OnLogOutput() {
    // The command is a toggle: with a log open it only closes it and shows no dialog.
    if (output.LogOpen()) {
        output.CloseLog();
        return;
    }
    CLogFileDialog dlg(frame, logEcho, logAppend);
    if (dlg.DoModal() != wxID_OK || dlg.GetPath().empty()) return;
    // Both choices are kept in the application and preset the dialog next time; a cancel returns
    // before this point.
    logEcho = dlg.echo;
    logAppend = dlg.append;
    output.SetEcho(logEcho);
    if (!OpenLogFile(dlg.GetPath(), logAppend != 0)) ShowError(FE_ERROR_LOG_OPEN);
}

// ================================================================ small commands

void CPRAXOApp::OnDatabaseUser() {
    CDBUserDlg dlg(frame);
    dlg.DoModal();
}

int CPRAXOApp::CheckForUpdates(int interactive) {
    // Updating is off on this platform: there is never an update.
    if (interactive && !noDialogs)
        Message("Automatic updating is not available; no update was looked for.", "Praxo", wxOK | wxICON_INFORMATION);
    return 0;
}

// ================================================================ frame windows

void CMainFrame::HideToolWindows(int closeStatus) {
    // The status window is hidden only on request, while the K-best and find dialogs go in either
    // case.
    if (closeStatus != 0 && theApp->statusWindow != nullptr) theApp->statusWindow->Show(false);
    if (CNextBestDlg* k = KBestDialog()) k->Hide();
    CloseFindDialog();
}

void CMainFrame::CloseAllExceptActive() {
    wxAuiMDIChildFrame* keep = GetActiveChild();
    if (keep == nullptr) return;
    HideToolWindows(1);
    if (CTextDoc* cw = theApp->FindCommandWindow()) cw->SetModified(false);
    wxAuiMDIChildFrame* last = nullptr;
    // Steps through the children and closes each until the kept one comes round again. With A kept
    // and B and C open, B and C are closed, then A becomes active and the loop ends.
    for (;;) {
        ActivateNext();
        // Pending events are handled first, so that GetActiveChild reflects the activation just
        // requested. The same holds after Close.
        theApp->PumpWaiting();
        wxAuiMDIChildFrame* active = GetActiveChild();
        // Meeting the last handled child again also ends the loop, which prevents endless cycling.
        if (active == nullptr || active == keep || active == last) break;
        last = active;
        active->Close();
        theApp->PumpWaiting();
        if (GetActiveChild() == active) break;  // the user kept it
    }
    if (keep != nullptr) keep->Activate();
}

void CMainFrame::PlaceSingleWindow() {
    // The child windows are tabs of the client area: a single one fills it.
}

void CMainFrame::UpdateBrowserButton() {
    int other = 0;
    CTextView* v = FindActiveView(other);
    // The button shows as pressed only for a language model window whose splitter has hiddenColumn
    // at -1; with no active view it is released.
    const bool pressed = v != nullptr && IsLanguageModelKind(v->document->kind) &&
                         v->document->frame->splitter->hiddenColumn == -1;
    if (wxToolBar* tb = GetToolBar())
        if (tb->FindById(ID_BROWSER) != nullptr) tb->ToggleTool(ID_BROWSER, pressed);
}
