// Text windows: the document (kind, name, path, load and save), its editor
// view on the styled text control, and the child frame that splits the
// editor from the outline column.
#pragma once

#include <wx/splitter.h>
#include <wx/stc/stc.h>

#include <map>
#include <utility>

#include "frontend/shell/praxo_shell.h"
#include "frontend/views/outline_view.h"
#include "frontend/views/undo_history.h"

class CLOOKDlg;

class CTextDoc {
public:
    CTextDoc();
    ~CTextDoc();

    int kind = KIND_UNKNOWN;
    int savedPlainLength = 0;
    int scenarioIndex = 1;
    int needsSend = 1;
    std::string windowName;
    std::string pathName;
    int32_t archiveMarker = 101356;
    int forcedModified = 0;  // modified without an edit (an imported model)
    CSplitterFrame* frame = nullptr;

    CTextView* GetEditView();
    bool IsEmpty();
    bool IsModified();
    void SetModified(bool modified);
    std::string GetPlainText();
    void SetWindowText(const std::string& text);
    void UpdateTitle();
    void OnNewDocument();
    bool OnSaveDocument(const std::string& path);
    bool SavePlainText();
    bool Save();
    bool SaveAs();
    bool SaveModified();
    void NormalizeLineBreaks();
    // Loads a file's bytes as this document's text (px4 or plain).
    bool LoadFile(const std::string& path, const std::string& bytes);
    static void MarkAllModelsUnsent();

    // Engine runs of the model window (Solver menu).
    bool SendModelToEngine();
    void RunEngine(int mode);
    int GenerateQuietly();
    void OnSolve();
    void OnGenerateScenario();
    void OnRange();
    void OnModelStatistics();
    void OnLook();
    // The matrix picture of the generated model in the ordering (0 to 5).
    void ShowMatrixPicture(int ordering);

    // The browser of the window's second column.
    COutlineView* GetOutlineView();
    // View Formulation of the Look command, kept with the window so that it
    // offers the rows last chosen.
    CLOOKDlg* lookDialog = nullptr;
    CLOOKDlg& LookDialog();
    // 1 when the engine is idle and the window holds text.
    int CanRun();
    // The recorded output of a run in a new report window of the kind.
    void OpenReportWindow(int kind, int show);
    // Solver | Solution: the Solution dialog.
    void OnSolution();

    // The last choices made in the Solution dialog for this window.
    SolutionRequest solutionDialog;

    // Automation: the script from a named range of the active workbook.
    int RunScriptRange(const ScriptValue& rangeName);
};

class CTextView : public wxStyledTextCtrl {
public:
    CTextView(wxWindow* parent, CTextDoc* doc);

    CTextDoc* document;
    PendingCommand pending;  // Command Window only
    int outputEnd = -1;      // Command Window only: where the last output ended (-1: none yet)
    int insertMode = 1;

    // Syntax colouring (idle pass after typing pauses).
    int needsColoring = 1;
    int freshlyLoaded = 0;
    int dirtyStart = 2147483647;
    int dirtyEnd = -2147483647;
    int coloredLength = 0;
    int pasteLength = 0;
    int coloringInProgress = 0;
    void ColorSyntax(int start, int end);
    void ClearColoring();
    void ColorWholeDocument();
    void ScheduleColoring();
    void RecolorAroundChange();
    // Style numbers of the colours.
    static constexpr int STYLE_PLAIN = 0, STYLE_KEYWORD = 1, STYLE_COMMENT = 2;
    static constexpr int STYLE_FONT_FIRST = 8, STYLE_FONT_COUNT = 24;  // fonts chosen with Select Font

    // The view's own undo history (the control's is not used).
    UndoHistory history;
    int inOwnEdit = 0;
    void OwnUndo();
    void OwnRedo();
    void OwnPaste();
    void OwnCut();
    bool CanOwnUndo() const { return history.CanUndo(); }
    bool CanOwnRedo() const { return history.CanRedo(); }
    // Deletes the selection or the character after (forward) or before the
    // caret, as the Delete and Backspace keys do.
    void OwnDelete(bool forward);
    // Types one character (or a line break) at the caret.
    void OwnType(const wxString& text);
    void PasteFunction(const std::string& caption);
    void SelectFont();

    void ResetFormat();
    void GoToLine(int line);
    void AppendOutput(const std::string& text);
    void MatchParenthesisCommand();
    void HighlightParentheses();
    std::string LastLine();
    std::string GetPlainText();
    // The keys of the menu bar's accelerators and of the frame's own keys,
    // with the commands they run.
    void LearnCommandKeys(wxMenuBar* bar);

private:
    // Runs the command of a key of LearnCommandKeys (as the menu does, not
    // when it is disabled); false for any other key.
    bool RunCommandKey(const wxKeyEvent& event);
    std::map<std::pair<int, int>, int> commandKeys_;  // (flags, key) -> command
    void OnCharAdded(wxStyledTextEvent&);
    // Command Window: queues the lines a paste at start ended.
    void EnterPastedLines(int start);
    void OnKeyDown(wxKeyEvent&);
    void OnChar(wxKeyEvent&);
    void OnContextMenu(wxContextMenuEvent&);
    void OnUpdateUI(wxStyledTextEvent&);
    void OnModified(wxStyledTextEvent&);
    void OnStyleNeeded(wxStyledTextEvent&);
};


class CSplitterWndEx : public wxSplitterWindow {
public:
    explicit CSplitterWndEx(wxWindow* parent) : wxSplitterWindow(parent, wxID_ANY) {}
    int hiddenColumn = -1;
    int idealWidth = 0;
    wxWindow* panes[2] = {nullptr, nullptr};
    void HideColumn(int column);
    void ShowColumn();
};

class CSplitterFrame : public wxAuiMDIChildFrame {
public:
    CSplitterFrame(CMainFrame* parent, CTextDoc* doc);
    ~CSplitterFrame() override;
    CTextDoc* document;
    CSplitterWndEx* splitter = nullptr;
    CTextView* view = nullptr;
    COutlineView* outline = nullptr;

private:
    void OnClose(wxCloseEvent&);
};
