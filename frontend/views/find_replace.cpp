// Find and replace over the editor of the text window shown. A replacement
// does not go through the window's own undo history, so it ends that
// history (as every change made by the program does).
#include "frontend/views/find_replace.h"

#include "frontend/shell/praxo_shell.h"

#include <wx/fdrepdlg.h>

#include "frontend/views/text_views.h"

namespace {

// The dialog keeps a pointer to this data, so it must outlive every dialog. Because it is shared,
// the search text and options carry over from one opening to the next.
wxFindReplaceData g_data(wxFR_DOWN);
wxFindReplaceDialog* g_dialog = nullptr;

CTextView* ShownView() {
    if (theApp == nullptr || theApp->frame == nullptr) return nullptr;
    int other = 0;
    return theApp->frame->FindActiveView(other);
}

int SearchFlags(int flags) {
    // The direction flag is not translated here: FindNext expresses it through the order of the
    // two positions it passes to FindText.
    return ((flags & wxFR_WHOLEWORD) ? wxSTC_FIND_WHOLEWORD : 0) | ((flags & wxFR_MATCHCASE) ? wxSTC_FIND_MATCHCASE : 0);
}

void NotFound(const wxString& what) {
    theApp->Message("Cannot find the string '" + std::string(what.utf8_str()) + "'.", "Praxo", wxOK | wxICON_INFORMATION);
}

// Selects the next match after (or, searching up, before) the selection.
bool FindNext(CTextView* v, const wxString& what, int flags) {
    if (what.empty()) return false;
    const bool down = (flags & wxFR_DOWN) != 0;
    // Starting at the far edge of the selection keeps the current match from being found again.
    // With 10 to 13 selected, a downward search starts at 13 and an upward one at 10.
    const int from = down ? v->GetSelectionEnd() : v->GetSelectionStart();
    // An end position below the start makes the editor search backwards. The search stops at the
    // end or start of the text and does not wrap around.
    const int at = v->FindText(from, down ? v->GetLength() : 0, what, SearchFlags(flags));
    if (at < 0) return false;
    // Editor positions count bytes of UTF-8, so the length is taken from the UTF-8 form; "é" is
    // one character but two positions.
    v->SetSelection(at, at + static_cast<int>(what.utf8_str().length()));
    v->EnsureCaretVisible();
    return true;
}

// The selection is a match of the search text under the dialog's options.
bool SelectionMatches(CTextView* v, const wxString& what, int flags) {
    // Replace must not overwrite a selection the user made by hand, so the match has to begin at
    // the selection's start and cover exactly its length.
    const int s = v->GetSelectionStart();
    return s < v->GetSelectionEnd() && v->FindText(s, v->GetSelectionEnd(), what, SearchFlags(flags)) == s &&
           v->GetSelectionEnd() - s == static_cast<int>(what.utf8_str().length());
}

int ReplaceAll(CTextView* v, const wxString& what, const wxString& with, int flags) {
    int count = 0;
    // Grouping makes all the replacements one step for the editor's undo.
    v->BeginUndoAction();
    v->SetSearchFlags(SearchFlags(flags));
    v->SetTargetStart(0);
    v->SetTargetEnd(v->GetLength());
    while (v->SearchInTarget(what) >= 0) {
        // The search moves the target onto the match. Going on behind the inserted text keeps it
        // from being searched again: replacing "ab" with "abab" in "ab ab" resumes at 4, finds the
        // second match at 5 and counts 2.
        const int after = v->GetTargetStart() + v->ReplaceTarget(with);
        ++count;
        v->SetTargetStart(after);
        v->SetTargetEnd(v->GetLength());
    }
    v->EndUndoAction();
    return count;
}

void OnFindEvent(wxFindDialogEvent& event) {
    CTextView* v = ShownView();
    const wxEventType type = event.GetEventType();
    // Closing is handled before the view is tested, so the dialog can go away when no text window
    // is shown.
    if (type == wxEVT_FIND_CLOSE) {
        g_dialog->Destroy();
        g_dialog = nullptr;
        return;
    }
    if (v == nullptr) return;
    const wxString what = event.GetFindString();
    const int flags = event.GetFlags();
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT) {
        if (!FindNext(v, what, flags)) NotFound(what);
    } else if (type == wxEVT_FIND_REPLACE) {
        // The first Replace may come before anything is found; then nothing is changed and the
        // next match is just selected.
        if (SelectionMatches(v, what, flags)) v->ReplaceSelection(event.GetReplaceString());
        if (!FindNext(v, what, flags)) NotFound(what);
    } else if (type == wxEVT_FIND_REPLACE_ALL) {
        if (ReplaceAll(v, what, event.GetReplaceString(), flags) == 0) NotFound(what);
    }
}

}  // namespace

void OpenFindDialog(wxWindow* parent, bool replace) {
    CloseFindDialog();
    CTextView* v = ShownView();
    // The selected word is what the dialog offers to find.
    if (v != nullptr && v->GetSelectionStart() < v->GetSelectionEnd() &&
        v->LineFromPosition(v->GetSelectionStart()) == v->LineFromPosition(v->GetSelectionEnd()))
        g_data.SetFindString(v->GetSelectedText());
    g_dialog = new wxFindReplaceDialog(parent, &g_data, replace ? "Replace" : "Find", replace ? wxFR_REPLACEDIALOG : 0);
    g_dialog->Bind(wxEVT_FIND, OnFindEvent);
    g_dialog->Bind(wxEVT_FIND_NEXT, OnFindEvent);
    g_dialog->Bind(wxEVT_FIND_REPLACE, OnFindEvent);
    g_dialog->Bind(wxEVT_FIND_REPLACE_ALL, OnFindEvent);
    g_dialog->Bind(wxEVT_FIND_CLOSE, OnFindEvent);
    g_dialog->CentreOnParent();
    g_dialog->Show();
    g_dialog->Raise();
}

void CloseFindDialog() {
    if (g_dialog == nullptr) return;
    g_dialog->Destroy();
    g_dialog = nullptr;
}

bool FindDialogShown() { return g_dialog != nullptr && g_dialog->IsShown(); }
