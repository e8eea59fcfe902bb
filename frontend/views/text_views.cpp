// Text windows: document, editor view and splitter frame.
#include "frontend/views/text_views.h"

#include <wx/fontdlg.h>
#include <wx/richmsgdlg.h>

#include <ctime>
#include <functional>
#include <memory>

#include "frontend/shell/app_logic.h"
#include "frontend/shell/prompt_dialogs.h"
#include "frontend/views/compound_file.h"
#include "frontend/views/paste_functions.h"
#include "frontend/views/syntax_coloring.h"
#include "frontend/views/text_logic.h"

namespace {
// Goes through UTF-8, the encoding the control stores, so a byte offset in the result is also a
// position in the view; "é" takes two positions in both.
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }
}  // namespace

// ================================================================ CTextDoc

CTextDoc::CTextDoc() { theApp->documents.push_back(this); }

// Takes the document out of the application's list and clears outputDocument if it points here, so
// neither is left with a dangling pointer.
CTextDoc::~CTextDoc() {
    // Frames may outlive the application object at program end.
    if (theApp == nullptr) return;
    auto& docs = theApp->documents;
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
    if (theApp->outputDocument == this) theApp->outputDocument = nullptr;
}

// The view is reached through the frame, so the result is null while no frame is attached,
// including once the frame's destructor has cut the link.
CTextView* CTextDoc::GetEditView() { return frame != nullptr ? frame->view : nullptr; }

bool CTextDoc::IsEmpty() { return GetEditView() == nullptr || GetEditView()->GetLength() == 0; }

// Modified means either forcedModified or an edit since the control's save point; without a view
// the answer is false.
bool CTextDoc::IsModified() { return GetEditView() != nullptr && (forcedModified != 0 || GetEditView()->GetModify()); }

// Setting true raises only the flag, which stays up even if undo returns the control to its save
// point. Setting false clears the flag and moves the save point, because IsModified() looks at
// both.
void CTextDoc::SetModified(bool modified) {
    CTextView* v = GetEditView();
    if (v == nullptr) return;
    forcedModified = modified ? 1 : 0;
    if (!modified) v->SetSavePoint();
}

std::string CTextDoc::GetPlainText() {
    return GetEditView() != nullptr ? Narrow(GetEditView()->GetText()) : std::string();
}

// Needs an attached view. ResetFormat() follows the new text so that it starts with the caret at
// 0, an empty undo buffer and a fresh save point.
void CTextDoc::SetWindowText(const std::string& text) {
    CTextView* v = GetEditView();
    v->SetText(wxString::FromUTF8(text));
    v->ResetFormat();
}

// kind is set before UpdateTitle(), which builds the title from it and decides from it whether the
// outline column goes.
void CTextDoc::OnNewDocument() {
    GetEditView()->ResetFormat();
    windowName = NewWindowName(theApp->frame->CountMDIChildren());
    kind = KIND_MODEL;
    UpdateTitle();
}

// A path wins over the stored windowName. The name is refreshed even without a frame; the title
// and the column need one.
void CTextDoc::UpdateTitle() {
    if (!pathName.empty()) windowName = GetBaseFileName(pathName);
    if (frame == nullptr) return;
    frame->SetTitle(wxString::FromUTF8(TextWindowTitle(kind, windowName)));
    // Only models in the modeling language show the outline column.
    if (!IsLanguageModelKind(kind)) frame->splitter->HideColumn(1);
}

// Rewrites the view only when the free function of the same name returns true, and ends with the
// document unmodified either way.
void CTextDoc::NormalizeLineBreaks() {
    std::string out;
    if (::NormalizeLineBreaks(GetPlainText(), out)) {
        CTextView* v = GetEditView();
        const int pos = v->GetCurrentPos();
        v->SetText(wxString::FromUTF8(out));
        // The new text can be shorter than the old caret position, so the caret is held to its
        // length.
        v->GotoPos(std::min(pos, v->GetLength()));
    }
    SetModified(false);
}

// Both ways of reading fill a local text first, so a file that is refused leaves the window,
// pathName and kind as they were.
bool CTextDoc::LoadFile(const std::string& path, const std::string& bytes) {
    std::string text;
    bool rich = false;
    // The cast matters where char is signed: the byte 0xD0 would read as -48 and never compare
    // equal. An empty file fails the first test and is read as plain text.
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xD0) {
        std::string error;
        if (!ReadModelDocument(bytes, text, rich, error)) {
            theApp->Message(path + ": " + error, "Error", wxOK | wxICON_INFORMATION);
            return false;
        }
    } else {
        int64_t nul_line = 0;
        text = PlainFileText(bytes, nul_line);
        if (nul_line > 0) {
            ShowErrorDialog(NUL_LINE_MESSAGE_CODE, NulLineMessage(path, nul_line));
            return false;
        }
    }
    // Plain text may be a numbered listing written by the engine.
    SetWindowText(rich ? text : StripListingLineNumbers(text));
    pathName = path;
    kind = DocumentKindFromExtension(path);
    UpdateTitle();
    if (kind != KIND_MODEL) NormalizeLineBreaks();
    // This only marks the text for colouring; the work is done later in ColorWholeDocument().
    // Emptying the undo buffer afterwards keeps undo from going back past the loaded text.
    GetEditView()->ScheduleColoring();
    GetEditView()->EmptyUndoBuffer();
    SetModified(false);
    return true;
}

// savedPlainLength becomes the byte count written, or 0 on failure, which WritePlainTextFile
// reports as a negative count.
bool CTextDoc::SavePlainText() {
    std::string error;
    // The window's line breaks are CR LF; the file gets line feeds.
    const int64_t written = WritePlainTextFile(pathName, WindowTextAsFile(GetPlainText()), error);
    if (written < 0) {
        savedPlainLength = 0;
        return false;
    }
    savedPlainLength = static_cast<int>(written);
    return true;
}

// The extension of the target, not the document's current kind, picks the format. The result
// drives the modified state: a failed save leaves the document modified, so closing asks again.
bool CTextDoc::OnSaveDocument(const std::string& path) {
    wxBusyCursor wait;
    CPRAXOStatBar* bar = theApp->frame != nullptr ? theApp->frame->statusBar : nullptr;
    if (bar != nullptr) bar->LockPane0("Saving document...");
    bool ok;
    // An empty path means saving to the current pathName.
    const std::string target = path.empty() ? pathName : path;
    if (DocumentKindFromExtension(target) != KIND_MODEL) {
        // Written beside the target and renamed over it: the old file is
        // never deleted before the new one is complete.
        pathName = target;
        ok = SavePlainText();
    } else {
        std::string error;
        ok = WriteModelDocument(target, GetPlainText(), error);
        savedPlainLength = 0;
    }
    SetModified(!ok);
    if (ok) GetEditView()->SetSavePoint();
    if (bar != nullptr) bar->UnlockPane0("");
    return ok;
}

// A failed save shows the one message 1016 (Save As shows it through its
// menu command); the reason the system gave is not shown on its own.
bool CTextDoc::Save() {
    bool ok = pathName.empty() ? SaveAs() : OnSaveDocument(pathName);
    if (!ok) theApp->ShowError(FE_ERROR_SAVE);
    UpdateTitle();
    return ok;
}

// Returns true only after a completed save. A graph, an empty path from the dialog and a declined
// format warning all return false before anything is written.
bool CTextDoc::SaveAs() {
    if (kind == KIND_GRAPH) return false;
    if (pathName.empty()) UpdateTitle();
    // The program's own dialog: the kind's filters with its own first, a name
    // typed without an extension takes the chosen type's, and a question
    // before an existing file is replaced.
    std::string path = pathName.empty() ? windowName : pathName;
    const std::string filter = BuildSaveFilter(kind);
    theApp->DoFileDialog(0, path, "File Save As ...", SAVE_AS_HELP_CONTEXT, filter, 1, filter);
    if (path.empty()) return false;
    const DocumentKind n = DocumentKindFromExtension(path);
    // The extension chosen in the dialog can change the kind. The warning is shown only when a
    // KIND_MODEL document turns into another kind, and its check box clears textSaveWarning for
    // the whole application.
    if (n != kind) {
        if (kind == KIND_MODEL && theApp->textSaveWarning) {
            wxRichMessageDialog warn(theApp->frame,
                                     "Saving a document in ASCII text format will result in the loss of any "
                                     "special formatting and external links!",
                                     "Text Format Warning", wxOK | wxCANCEL | wxICON_WARNING);
            warn.SetOKCancelLabels("&Save As Text", "&Cancel");
            warn.ShowCheckBox("&Don't display this message again this session");
            if (warn.ShowModal() != wxID_OK) return false;
            if (warn.IsCheckBoxChecked()) theApp->textSaveWarning = 0;
        }
        kind = n;
        // The new kind may be coloured differently (or not at all).
        GetEditView()->ScheduleColoring();
    }
    if (!OnSaveDocument(path)) return false;
    // OnSaveDocument() sets pathName itself only on the plain text route, so a model takes its new
    // path here, after the save has worked.
    pathName = path;
    UpdateTitle();
    return true;
}

// True means the caller may go on closing: nothing to ask, dialogs turned off, answer No, or a
// save that worked. Cancel and a failed save give false.
bool CTextDoc::SaveModified() {
    static const int kAsking[] = {0, 1, 9, 10, 11, 16};
    if (std::find(std::begin(kAsking), std::end(kAsking), kind) == std::end(kAsking) || !IsModified()) return true;
    if (theApp->noDialogs) return true;
    // A document without a path is named in the question by its window title.
    const std::string name = pathName.empty() ? Narrow(frame->GetTitle()) : pathName;
    const int answer = wxMessageBox(wxString::FromUTF8("Save changes to " + name + "?"), "Praxo",
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, theApp->frame);
    if (answer == wxCANCEL) return false;
    if (answer == wxYES) return Save();
    return true;
}

// Sets the flag on every open document whatever its kind.
void CTextDoc::MarkAllModelsUnsent() {
    for (CTextDoc* d : theApp->documents) d->needsSend = 1;
}

// ================================================================ CTextView

CTextView::CTextView(wxWindow* parent, CTextDoc* doc) : wxStyledTextCtrl(parent, wxID_ANY), document(doc) {
    // With CR LF line ends, Enter inserts two characters; OnCharAdded() relies on this mode to
    // tell which of them finishes the line.
    SetEOLMode(wxSTC_EOL_CRLF);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetMarginWidth(1, 0);
    SetUseHorizontalScrollBar(true);
    Bind(wxEVT_STC_CHARADDED, &CTextView::OnCharAdded, this);
    Bind(wxEVT_KEY_DOWN, &CTextView::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CTextView::OnChar, this);
    Bind(wxEVT_STC_UPDATEUI, &CTextView::OnUpdateUI, this);
    Bind(wxEVT_STC_MODIFIED, &CTextView::OnModified, this);
    Bind(wxEVT_STC_STYLENEEDED, &CTextView::OnStyleNeeded, this);
    // The view sets its own styles; the control never restyles the text.
    SetLexer(wxSTC_LEX_CONTAINER);
    ResetFormat();
    // The view's own context menu, and keys whose edits the history records.
    UsePopUp(wxSTC_POPUP_NEVER);
    // The shortcuts are read once, here, so a menu item added later is not in this view's table.
    if (theApp->frame != nullptr) LearnCommandKeys(theApp->frame->GetMenuBar());
    Bind(wxEVT_CONTEXT_MENU, &CTextView::OnContextMenu, this);
    // The four clipboard and selection commands act on this view; any other id is skipped and
    // travels up to the parent windows.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        switch (e.GetId()) {
        case ID_CONTEXT_CUT: OwnCut(); break;
        case ID_CONTEXT_COPY: Copy(); break;
        case ID_CONTEXT_PASTE: OwnPaste(); break;
        case ID_CONTEXT_SELECT_ALL: SelectAll(); break;
        default: e.Skip();
        }
    });
}

// Fills a map from modifiers and key to a command id for RunCommandKey(). A later entry replaces
// an earlier one, so FrameOnlyKeys(), learnt last, wins over a menu item with the same key.
void CTextView::LearnCommandKeys(wxMenuBar* bar) {
    auto learn = [this](const wxAcceleratorEntry& key) {
        // Both the table and the lookup keep just Ctrl, Alt and Shift and upper-case the key, so
        // Ctrl+s and Ctrl+S meet in one entry. Changing one side alone would make lookups miss.
        commandKeys_[{key.GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT), wxToupper(key.GetKeyCode())}] =
            key.GetCommand();
    };
    // A std::function, because the lambda has to call itself for submenus.
    std::function<void(wxMenu*)> walk = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->GetSubMenu() != nullptr) walk(item->GetSubMenu());
            // GetAccel() hands over a new object or null, hence the unique_ptr.
            if (std::unique_ptr<wxAcceleratorEntry> key{item->GetAccel()}) {
                // An entry made from an item's label carries only the key, so the item's id is put
                // in before it is learnt.
                key->Set(key->GetFlags(), key->GetKeyCode(), item->GetId());
                learn(*key);
            }
        }
    };
    if (bar != nullptr)
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) walk(bar->GetMenu(i));
    for (const wxAcceleratorEntry& key : FrameOnlyKeys()) learn(key);
}

// True means the key is used up and must not reach the control, which includes the key of a
// disabled command. False lets OnKeyDown() go on with its own tests.
bool CTextView::RunCommandKey(const wxKeyEvent& event) {
    const int flags = (event.ControlDown() ? wxACCEL_CTRL : 0) | (event.AltDown() ? wxACCEL_ALT : 0) |
                      (event.ShiftDown() ? wxACCEL_SHIFT : 0);
    const auto found = commandKeys_.find({flags, wxToupper(event.GetKeyCode())});
    if (found == commandKeys_.end() || theApp->frame == nullptr) return false;
    // As the menu would: nothing when the command is disabled.
    wxUpdateUIEvent state(found->second);
    state.SetEventObject(theApp->frame);
    theApp->frame->ProcessWindowEvent(state);
    // GetSetEnabled() tells whether some handler gave a verdict at all. When none did, the command
    // counts as enabled and runs.
    if (state.GetSetEnabled() && !state.GetEnabled()) return true;
    wxCommandEvent command(wxEVT_MENU, found->second);
    command.SetEventObject(theApp->frame);
    theApp->frame->ProcessWindowEvent(command);
    return true;
}

void CTextView::OnContextMenu(wxContextMenuEvent& event) {
    wxMenu menu;
    const bool selection = GetSelectionStart() < GetSelectionEnd();
    menu.Append(ID_CONTEXT_CUT, "Cut")->Enable(selection);
    menu.Append(ID_CONTEXT_COPY, "Copy")->Enable(selection);
    menu.Append(ID_CONTEXT_PASTE, "Paste");
    menu.Append(ID_CONTEXT_SELECT_ALL, "Select All")->Enable(GetLength() > 0);
    menu.AppendSeparator();
    menu.Append(ID_EDIT_UNDO, "Undo")->Enable(CanOwnUndo());
    menu.Append(ID_SOLVE, "Solve")->Enable(theApp->frame != nullptr && theApp->frame->CanSolveActiveModel());
    menu.AppendSeparator();
    menu.Append(ID_FILE_CLOSE, "Close");
    menu.Append(ID_CLOSE_ALL_EXCEPT, "Close All Except This");
    wxPoint at = event.GetPosition();
    // A menu opened from the keyboard carries no position and is placed at the caret; a mouse
    // click gives screen coordinates, which PopupMenu() needs as client ones.
    at = at == wxDefaultPosition ? PointFromPosition(GetCurrentPos()) : ScreenToClient(at);
    PopupMenu(&menu, at);
}

// Besides fonts and colours this moves the caret to 0, empties the control's undo buffer and sets
// the save point, so it suits a text that was just replaced, not one being edited.
void CTextView::ResetFormat() {
    wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_MODERN).FaceName("Courier New"));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
    // Copies the default style to all the others, so the default must be complete before it and
    // the individual colours must come after it.
    StyleClearAll();
    auto colour = [](const RgbColour& c) { return wxColour(c.r, c.g, c.b); };
    StyleSetForeground(STYLE_PLAIN, colour(PLAIN_COLOUR));
    StyleSetForeground(STYLE_KEYWORD, colour(KEYWORD_COLOUR));
    StyleSetForeground(STYLE_COMMENT, colour(COMMENT_COLOUR));
    StyleSetForeground(wxSTC_STYLE_BRACELIGHT, wxColour(255, 0, 0));
    StyleSetBold(wxSTC_STYLE_BRACELIGHT, false);
    GotoPos(0);
    EmptyUndoBuffer();
    SetSavePoint();
}

void CTextView::GoToLine(int line) {
    // Lines count from 1 here and from 0 in the control. In a text of 20 lines, 0 goes to the
    // first line and 500 to the last, index 19.
    line = std::clamp(line, 1, std::max(GetLineCount(), 1));
    GotoLine(line - 1);
}

std::string CTextView::LastLine() {
    const int n = GetLineCount();
    std::string line = Narrow(GetLine(n - 1));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Output lands before the line being typed: what was typed on the last
// line since the last output, with no Enter yet, is taken off, the output
// appended, and the unfinished line put back after it (the report of one
// command, arriving while the next was typed, cut "TERSE" into "TERS" among
// the output and a command "E").
void CTextView::AppendOutput(const std::string& text) {
    // Output is kept out of the control's undo buffer. Collection must be switched on again before
    // leaving, or later edits would not be collected either.
    SetUndoCollection(false);
    wxString unfinished;
    const int length = GetLength();
    if (outputEnd >= 0 && outputEnd <= length) {
        // The later of the two positions counts. With output ending at 120 and "ab", CR LF, "TE"
        // typed since, the last line starts at 124, so only "TE" is lifted out and the finished
        // line stays.
        const int from = std::max(outputEnd, PositionFromLine(LineFromPosition(length)));
        if (from < length) {
            unfinished = GetTextRange(from, length);
            DeleteRange(from, length - from);
        }
    }
    AppendText(wxString::FromUTF8(text));
    // Two limits keep trimming from running at every append. With a maximum of 1000 and a minimum
    // of 800, a text of 1001 lines loses its first 201. A maximum of 0 or less turns trimming off.
    const int maximum = theApp->EngineItem(ITEM_WNLINE);
    const int minimum = theApp->EngineItem(ITEM_WNTRIM);
    const int lines = CountLines(GetPlainText(), "\r\n");
    if (maximum > 0 && lines > maximum)
        SetText(wxString::FromUTF8(DropLeadingLines(GetPlainText(), lines - minimum, "\r\n")));
    // Taken after trimming and before the unfinished line returns, so the next call finds that
    // line behind outputEnd.
    outputEnd = GetLength();
    if (!unfinished.empty()) AppendText(unfinished);
    SetUndoCollection(true);
    GotoPos(GetLength());
}

std::string CTextView::GetPlainText() { return Narrow(GetText()); }

void CTextView::MatchParenthesisCommand() {
    // The search runs on a copy with comments and quotes blanked, so parentheses inside them do
    // not count. Offsets in the copy are used as positions in the view, so blanking must not
    // change its length.
    std::string blanked = Narrow(GetText());
    BlankCommentsAndQuotes(blanked);
    int target = -1;
    if (blanked.empty() || !MatchParenthesis(blanked, GetSelectionStart(), GetSelectionEnd(), target)) {
        theApp->ShowError(FE_ERROR_NO_MATCHING_PARENTHESIS);
        return;
    }
    SetSelection(target, target + 1);
}

void CTextView::HighlightParentheses() {
    // The old highlight goes first, so each early return below leaves none on screen.
    BraceHighlight(wxSTC_INVALID_POSITION, wxSTC_INVALID_POSITION);
    if (theApp->EngineItem(ITEM_PRNCLR) <= 0 || !IsModelKind(document->kind)) return;
    if (GetSelectionStart() != GetSelectionEnd()) return;
    std::string blanked = Narrow(GetText());
    BlankCommentsAndQuotes(blanked);
    int open = -1, close = -1;
    if (FindMatchingParentheses(blanked, GetCurrentPos(), open, close)) BraceHighlight(open, close);
}

void CTextView::OnCharAdded(wxStyledTextEvent& event) {
    const int c = event.GetKey();
    // Enter adds each character of the line end: the line is entered once,
    // at the last of them.
    const bool line_ended = c == '\n' || (c == '\r' && GetEOLMode() == wxSTC_EOL_CR);
    if (document->kind == KIND_COMMAND_WINDOW && line_ended) {
        // By now the caret stands on the new line, so the line just entered is the one above it.
        const int line = LineFromPosition(GetCurrentPos());
        if (line > 0) EnterCommandLine(pending, Narrow(GetLine(line - 1)));
    }
}

void CTextView::EnterPastedLines(int start) {
    // Every line that the paste ended goes to the engine, in order, as if
    // Enter had been pressed after each.
    const int last = LineFromPosition(GetCurrentPos());
    for (int line = LineFromPosition(start); line < last; ++line) EnterCommandLine(pending, Narrow(GetLine(line)));
}

namespace {
// The text control as the undo history sees it.
class ViewTarget : public EditTarget {
public:
    explicit ViewTarget(CTextView& v) : v_(v) {}
    std::string GetRange(int start, int end) override {
        // Positions are held inside the text, and end is never below start, so a reversed or
        // outdated range reads as empty.
        start = std::clamp(start, 0, v_.GetLength());
        end = std::clamp(end, start, v_.GetLength());
        wxCharBuffer raw = v_.GetTextRangeRaw(start, end);
        // The explicit length keeps NUL bytes that would otherwise cut the string short.
        return std::string(raw.data() != nullptr ? raw.data() : "", static_cast<size_t>(end - start));
    }
    void ReplaceRange(int start, int end, const std::string& text) override {
        // While the history replays an edit, this flag stops OnModified() from clearing that same
        // history.
        v_.inOwnEdit = 1;
        v_.SetTargetRange(start, end);
        v_.ReplaceTargetRaw(text.c_str(), static_cast<int>(text.size()));
        v_.inOwnEdit = 0;
    }
    void SetCaret(int position) override { v_.GotoPos(position); }

private:
    CTextView& v_;
};
}  // namespace

// Undo and redo run on the view's own history, not on the control's buffer; ViewTarget carries the
// edits back into the text.
void CTextView::OwnUndo() {
    ViewTarget t(*this);
    history.Undo(t);
}

void CTextView::OwnRedo() {
    ViewTarget t(*this);
    history.Redo(t);
}

void CTextView::OwnPaste() {
    ViewTarget t(*this);
    const int s = GetSelectionStart(), e = GetSelectionEnd();
    // Recorded before the paste, while the selected text that it replaces can still be read.
    const bool recorded = history.RecordPaste(t, s, e);
    pasteLength = e - s;
    // If the history did not record the paste, the flag stays 0 and OnModified() clears the
    // history, whose positions would no longer fit the text. The other own edits follow the same
    // pattern.
    inOwnEdit = recorded ? 1 : 0;
    Paste();
    inOwnEdit = 0;
    // The caret now stands behind the pasted text, which tells the history where the insertion
    // ends.
    if (recorded) history.AfterPaste(GetCurrentPos());
    pasteLength = 0;
    // In the command window, the lines ended by the paste are entered from the old start of the
    // selection.
    if (document->kind == KIND_COMMAND_WINDOW) EnterPastedLines(s);
}

void CTextView::OwnCut() {
    ViewTarget t(*this);
    const int s = GetSelectionStart(), e = GetSelectionEnd();
    if (s == e) return;
    inOwnEdit = history.RecordCut(t, s, e) ? 1 : 0;
    Cut();
    inOwnEdit = 0;
}

// Both control calls remove the selection if there is one; otherwise Clear() takes the next
// character and DeleteBack() the previous one.
void CTextView::OwnDelete(bool forward) {
    ViewTarget t(*this);
    const int s = GetSelectionStart(), e = GetSelectionEnd();
    const bool recorded = forward ? history.RecordDelete(t, s, e) : history.RecordBackspace(t, s, e);
    inOwnEdit = recorded ? 1 : 0;
    if (forward)
        Clear();
    else
        DeleteBack();
    inOwnEdit = 0;
}

void CTextView::OwnType(const wxString& text) {
    ViewTarget t(*this);
    int s = GetSelectionStart(), e = GetSelectionEnd();
    // Overwrite mode replaces the character after the caret, not a line end.
    if (insertMode == 0 && s == e && s < GetLength() && GetCharAt(s) != '\r' && GetCharAt(s) != '\n') {
        // The character to be overwritten is selected, so that it is both recorded for undo and
        // replaced. PositionAfter() steps over all its bytes: before a two-byte "é" at 5, e
        // becomes 7.
        e = PositionAfter(s);
        SetSelection(s, e);
    }
    const bool recorded = history.RecordTyping(t, s, e);
    inOwnEdit = recorded ? 1 : 0;
    // "\n" stands for Enter and goes through NewLine(), which inserts the line end of the current
    // mode rather than a bare line feed.
    if (text == "\n")
        NewLine();
    else
        ReplaceSelection(text);
    inOwnEdit = 0;
    if (recorded) history.AfterTyping(GetCurrentPos());
}

void CTextView::PasteFunction(const std::string& caption) {
    if (document->kind == KIND_GRAPH) return;
    ViewTarget t(*this);
    const int s = GetSelectionStart(), e = GetSelectionEnd();
    // Recorded as a paste, so the history handles the inserted function text like pasted text.
    const bool recorded = history.RecordPaste(t, s, e);
    inOwnEdit = recorded ? 1 : 0;
    ReplaceSelection(wxString::FromUTF8(PasteFunctionText(caption)));
    inOwnEdit = 0;
    if (recorded) history.AfterPaste(GetCurrentPos());
}

void CTextView::OnKeyDown(wxKeyEvent& event) {
    theApp->lastKeystrokeTime = static_cast<int64_t>(std::time(nullptr));
    const int key = event.GetKeyCode();
    const int mods = event.GetModifiers();
    // Flips the mode that OwnType() reads. There is no return, so the key still goes through the
    // tests below.
    if (key == WXK_INSERT && mods == wxMOD_NONE) insertMode = insertMode ? 0 : 1;
    // The menu's keys run their commands here too, before the control's own
    // bindings of the same keys (cut line, transpose lines, duplicate line,
    // lower case, ...) could edit the text. The edits that the view's own
    // history records come first.
    const bool ownEdit = mods == wxMOD_CONTROL && (key == 'Z' || key == 'Y' || key == 'V' || key == 'X');
    if (!ownEdit && RunCommandKey(event)) return;
    // The edits that the view's own history records.
    if (mods == wxMOD_CONTROL && (key == 'Z' || key == 'Y' || key == 'V' || key == 'X')) {
        if (key == 'Z') OwnUndo();
        if (key == 'Y') OwnRedo();
        if (key == 'V') OwnPaste();
        if (key == 'X') OwnCut();
        return;
    }
    // Reached only if no command has claimed these keys, since RunCommandKey() was asked first.
    if ((mods == wxMOD_SHIFT && key == WXK_INSERT) || (mods == wxMOD_SHIFT && key == WXK_DELETE)) {
        if (key == WXK_INSERT) OwnPaste(); else OwnCut();
        return;
    }
    if (mods == wxMOD_NONE && (key == WXK_DELETE || key == WXK_BACK)) {
        OwnDelete(key == WXK_DELETE);
        return;
    }
    if (mods == wxMOD_NONE && key == WXK_TAB) {
        OwnType("\t");
        return;
    }
    if ((mods == wxMOD_NONE || mods == wxMOD_SHIFT) && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        OwnType("\n");
        return;
    }
    // Everything else goes on to the control; printable keys come back through OnChar().
    event.Skip();
}

void CTextView::SelectFont() {
    const int s = GetSelectionStart(), e = GetSelectionEnd();
    if (s >= e || theApp->noDialogs) return;
    const int style = GetStyleAt(s);
    wxFontData data;
    data.SetInitialFont(StyleGetFont(style));
    data.SetColour(StyleGetForeground(style));
    data.EnableEffects(true);
    wxFontDialog dlg(theApp->frame, data);
    // The selection is tested again because it is read afresh below, after the dialog has closed.
    if (dlg.ShowModal() != wxID_OK || GetSelectionStart() >= GetSelectionEnd()) return;
    // Each chosen font is a style of its own after the colouring styles.
    static int next = 0;
    // The ids are used in rotation: if STYLE_FONT_COUNT were 3, the fourth choice would take the
    // first id again, and text in this view still carrying that id would change with it.
    const int id = STYLE_FONT_FIRST + (next++ % STYLE_FONT_COUNT);
    StyleSetFont(id, dlg.GetFontData().GetChosenFont());
    StyleSetForeground(id, dlg.GetFontData().GetColour());
    coloringInProgress = 1;
    StartStyling(GetSelectionStart());
    SetStyling(GetSelectionEnd() - GetSelectionStart(), id);
    coloringInProgress = 0;
}

void CTextView::OnChar(wxKeyEvent& event) {
    const wxChar c = event.GetUnicodeKey();
    const int mods = event.GetModifiers();
    // Control characters and keys with Ctrl or Alt are not typed text and are passed on, except a
    // tab without those modifiers.
    if (c == WXK_NONE || c < 32 || c == 127 || (mods & (wxMOD_CONTROL | wxMOD_ALT)) != 0) {
        if (c == '\t' && (mods & (wxMOD_CONTROL | wxMOD_ALT)) == 0) {
            OwnType("\t");
            return;
        }
        event.Skip();
        return;
    }
    OwnType(wxString(c));
}

void CTextView::OnUpdateUI(wxStyledTextEvent& event) {
    HighlightParentheses();
    event.Skip();
}

void CTextView::OnModified(wxStyledTextEvent& event) {
    const int type = event.GetModificationType();
    // Only real insertions and deletions count; style changes also raise this event and must not
    // mark the text as changed.
    if ((type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) && !coloringInProgress) {
        // A change that did not come through the history ends it.
        if (!inOwnEdit) history.Clear();
        document->needsSend = 1;
        needsColoring = 1;
        // The changed range, in the text's positions after the change.
        const int pos = event.GetPosition(), len = event.GetLength();
        if (type & wxSTC_MOD_INSERTTEXT) {
            // An insertion before or at the end of the dirty range pushes that end along. With 10
            // to 20 dirty, inserting 3 at 5 gives an end of 23 and a start of 5.
            if (dirtyEnd >= pos) dirtyEnd += len;
            dirtyStart = std::min(dirtyStart, pos);
            dirtyEnd = std::max(dirtyEnd, pos + len);
        } else {
            // A deletion pulls the end back, but not before pos. With 10 to 20 dirty, deleting 4
            // at 8 gives an end of 16 and a start of 8.
            if (dirtyEnd > pos) dirtyEnd = std::max(pos, dirtyEnd - len);
            if (dirtyStart > pos) dirtyStart = pos;
            dirtyStart = std::min(dirtyStart, pos);
            dirtyEnd = std::max(dirtyEnd, pos);
        }
    }
    event.Skip();
}

void CTextView::OnStyleNeeded(wxStyledTextEvent& event) {
    // Text keeps the styles it has (inserted text starts plain); colours
    // change only in the idle pass.
    const int start = GetEndStyled();
    const int end = std::min(event.GetPosition(), GetLength());
    if (end <= start) return;
    std::vector<char> styles(static_cast<size_t>(end - start));
    for (int i = start; i < end; ++i) styles[static_cast<size_t>(i - start)] = static_cast<char>(GetStyleAt(i));
    StartStyling(start);
    SetStyleBytes(end - start, styles.data());
}

// ================================================================ colouring

void CTextView::ColorSyntax(int start, int end) {
    // Paints the range plain, then lays keyword and comment spans over it. The flag is up during
    // styling and must come down at the end, or OnModified() would go on ignoring edits.
    coloringInProgress = 1;
    const int length = GetLength();
    start = std::clamp(start, 0, length);
    // A negative end means up to the end of the text, as in ColorSyntax(0, -1).
    if (end < 0 || end > length) end = length;
    if (end < start) end = start;
    wxCharBuffer raw = GetTextRangeRaw(start, end);
    const std::string range(raw.data() != nullptr ? raw.data() : "", static_cast<size_t>(end - start));
    StartStyling(start);
    SetStyling(end - start, STYLE_PLAIN);
    // Long ranges show their progress in the status bar.
    CMainFrame* frame = theApp->frame;
    // Progress counts in steps of 100 bytes: a range of 50000 gives 500 steps, and position 12345
    // reports step 123. The bar is stepped and ended only if BeginProgress() granted it.
    const bool bar = frame != nullptr && static_cast<int>(range.size()) > COLORING_PROGRESS_THRESHOLD &&
                     frame->BeginProgress(static_cast<int>(range.size()) / 100, "Syntax Coloring...") != 0;
    const ScanResult scan = ScanSyntax(range, theApp->keywords, [frame, bar](int position) {
        if (bar) frame->StepProgress(position / 100);
    });
    if (bar) frame->EndProgress();
    for (const ColourSpan& span : scan.spans) {
        // Spans are relative to the scanned range, so its start is added.
        StartStyling(start + span.start);
        SetStyling(span.length, span.kind == SpanKind::Keyword ? STYLE_KEYWORD : STYLE_COMMENT);
    }
    // A comment left open runs to the end of the whole text.
    if (scan.openCommentStart >= 0) {
        // This may reach past the requested end. In a text of 1000 with a range from 200 and a
        // comment opened at offset 50, styling starts at 250 and covers 750.
        StartStyling(start + scan.openCommentStart);
        SetStyling(length - (start + scan.openCommentStart), STYLE_COMMENT);
    }
    coloringInProgress = 0;
}

// Every position becomes plain, so fonts set through SelectFont() go as well.
void CTextView::ClearColoring() {
    coloringInProgress = 1;
    StartStyling(0);
    SetStyling(GetLength(), STYLE_PLAIN);
    coloringInProgress = 0;
}

void CTextView::RecolorAroundChange() {
    DirtyState d{dirtyStart, dirtyEnd, coloredLength, pasteLength};
    // These defaults mean the whole text to ColorSyntax() and hold unless RecolorRange() changes
    // them.
    int start = 0, end = -1;
    RecolorRange(std::string(GetTextRaw().data(), static_cast<size_t>(GetLength())), d, start, end);
    ColorSyntax(start, end);
}

// Does no colouring itself. It sets the flags for the next pass and stretches the dirty range to
// take in the selection.
void CTextView::ScheduleColoring() {
    freshlyLoaded = 1;
    document->needsSend = 1;
    needsColoring = 1;
    dirtyStart = std::min(dirtyStart, GetSelectionStart());
    dirtyEnd = std::max(dirtyEnd, GetSelectionEnd());
}

void CTextView::ColorWholeDocument() {
    // The decision is made apart from the work: the switch only carries it out. needsColoring
    // stays set after AskTooLarge and StayUncolored and is cleared by the other actions.
    const IdleAction action = DecideIdlePass(document->kind, GetLineCount(), theApp->EngineItem(ITEM_SCLRLM),
                                             coloredLength, freshlyLoaded, theApp->tooLargeColoringWarning);
    switch (action) {
    case IdleAction::AskExceeded:
        // With dialogs turned off, this goes the same way as an OK: colours are removed.
        if (theApp->noDialogs || wxMessageBox(EXCEEDED_COLORING_TEXT, "Praxo", wxOK | wxCANCEL, theApp->frame) == wxOK) {
            ClearColoring();
            coloredLength = 0;
            needsColoring = 0;
        } else {
            // No options sheet to adjust the limit in: asked again after the next edit.
            theApp->OpenOptions();
            needsColoring = 0;
        }
        break;
    case IdleAction::AskTooLarge:
        if (!theApp->noDialogs &&
            wxMessageBox(TOO_LARGE_COLORING_TEXT, "Praxo", wxYES_NO, theApp->frame) == wxNO)
            theApp->tooLargeColoringWarning = 0;
        break;
    case IdleAction::StayUncolored: break;
    case IdleAction::ColorWhole:
    case IdleAction::RecolorAround:
        // Holds back repainting while styles are cleared and set again; each Freeze() needs its
        // Thaw().
        Freeze();
        if (action == IdleAction::RecolorAround)
            RecolorAroundChange();
        else
            ColorSyntax(0, -1);
        Thaw();
        coloredLength = GetLength();
        HighlightParentheses();
        // Start above end marks an empty dirty range: the first real position wins both the min
        // and the max in OnModified().
        dirtyStart = 2147483647;
        dirtyEnd = -2147483647;
        pasteLength = 0;
        needsColoring = 0;
        break;
    case IdleAction::ClearKind:
        ClearColoring();
        coloredLength = 0;
        needsColoring = 0;
        break;
    case IdleAction::Nothing: needsColoring = 0; break;
    }
    freshlyLoaded = 0;
}

// ================================================================ splitter

void CSplitterWndEx::HideColumn(int column) {
    // Only column 1 can be hidden, and only once; hiddenColumn is -1 while nothing is hidden.
    if (hiddenColumn != -1 || column != 1 || !IsSplit()) return;
    hiddenColumn = column;
    // Read before Unsplit(), so ShowColumn() can restore this width.
    idealWidth = GetWindow2() != nullptr ? GetWindow2()->GetSize().GetWidth() : 0;
    Unsplit(GetWindow2());
    if (panes[0] != nullptr) panes[0]->SetFocus();
}

void CSplitterWndEx::ShowColumn() {
    if (hiddenColumn == -1) return;
    hiddenColumn = -1;
    const int width = GetClientSize().GetWidth();
    // The sash position counts from the left: a client width of 1000 and a stored 200 put it at
    // 800. Without a stored width the editor gets four fifths.
    SplitVertically(panes[0], panes[1], idealWidth > 0 ? width - idealWidth : width * 4 / 5);
}

CSplitterFrame::CSplitterFrame(CMainFrame* parent, CTextDoc* doc)
    : wxAuiMDIChildFrame(parent, wxID_ANY, ""), document(doc) {
    // Links the document to its frame, which GetEditView() depends on. The child windows created
    // next belong to their wx parents and are destroyed with them.
    doc->frame = this;
    splitter = new CSplitterWndEx(this);
    view = new CTextView(splitter, doc);
    outline = new COutlineView(splitter, doc);
    splitter->panes[0] = view;
    splitter->panes[1] = outline;
    const int width = parent->GetClientSize().GetWidth();
    splitter->SplitVertically(view, outline, static_cast<int>(0.8 * width));
    splitter->SetMinimumPaneSize(0);
    // Has to come after the split, since HideColumn() does nothing on an unsplit window. The
    // outline stays hidden until ShowColumn().
    splitter->HideColumn(1);
    Bind(wxEVT_CLOSE_WINDOW, &CSplitterFrame::OnClose, this);
    // Both actions run when the window loses activation, not when it gains it. The event is
    // skipped at the end so that the base class handles it too.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        // Typed commands may have changed the engine's model.
        if (!event.GetActive() && document != nullptr && document->kind == KIND_COMMAND_WINDOW)
            CTextDoc::MarkAllModelsUnsent();
        // A model left for another window goes to the engine while it is idle.
        if (!event.GetActive() && document != nullptr && IsModelKind(document->kind) && theApp->IsEngineIdle() &&
            !document->IsEmpty() && theApp->flags.loopStarted)
            document->SendModelToEngine();
        event.Skip();
    });
}

// The frame owns its document. The back link is cleared before the delete, so GetEditView() gives
// null during the document's own destructor.
CSplitterFrame::~CSplitterFrame() {
    if (document != nullptr) {
        document->frame = nullptr;
        delete document;
    }
}

void CSplitterFrame::OnClose(wxCloseEvent& event) {
    // Closing the Command Window never asks to save it.
    if (document->kind == KIND_COMMAND_WINDOW) document->SetModified(false);
    // A close that cannot be vetoed goes ahead without the question. Otherwise Cancel or a failed
    // save keeps the window open.
    if (event.CanVeto() && !document->SaveModified()) {
        event.Veto();
        return;
    }
    Destroy();
}
