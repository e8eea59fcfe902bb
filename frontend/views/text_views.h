// Text windows: the document (kind, name, path, load and save), its editor
// view on the styled text control, and the child frame that splits the
// editor from the outline column.
#pragma once

#include <wx/splitter.h>
#include <wx/stc/stc.h>

#include "frontend/shell/praxo_shell.h"

class CTextDoc {
public:
    CTextDoc();
    ~CTextDoc();

    int kind = 0;
    int savedPlainLength = 0;
    int scenarioIndex = 1;
    int needsSend = 1;
    std::string windowName;
    std::string pathName;
    int32_t archiveMarker = 101356;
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
};

class CTextView : public wxStyledTextCtrl {
public:
    CTextView(wxWindow* parent, CTextDoc* doc);

    CTextDoc* document;
    PendingCommand pending;  // Command Window only
    int insertMode = 1;
    int needsColoring = 1;

    void ResetFormat();
    void GoToLine(int line);
    void AppendOutput(const std::string& text);
    void MatchParenthesisCommand();
    void HighlightParentheses();
    std::string LastLine();
    std::string GetPlainText();

private:
    void OnCharAdded(wxStyledTextEvent&);
    void OnKeyDown(wxKeyEvent&);
    void OnUpdateUI(wxStyledTextEvent&);
    void OnModified(wxStyledTextEvent&);
};

// The outline browser's column; the browser itself is built elsewhere.
class COutlineView : public wxPanel {
public:
    explicit COutlineView(wxWindow* parent) : wxPanel(parent) {}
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

private:
    void OnClose(wxCloseEvent&);
};
