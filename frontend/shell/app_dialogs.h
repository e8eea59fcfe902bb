// The small dialogs of the application commands and the main frame: File
// New, the log-file and MPS-file dialogs, Database User Info, Go To Line,
// View Formulation and Tile Windows.
#pragma once

#include <wx/spinctrl.h>
#include <wx/wx.h>

#include <string>

#include "frontend/shell/file_dialogs.h"

// The File New list: DoModal gives the chosen entry, -1 for Cancel.
class CFileNewDlg : public wxDialog {
public:
    CFileNewDlg(wxWindow* parent, int preselected);
    int DoModal();
    int Selection() const;

private:
    wxListBox* list_ = nullptr;
};

// Log Output: a save dialog with "&Echo to screen" and "&Append output".
class CLogFileDialog : public CFileDialog2 {
public:
    CLogFileDialog(wxWindow* parent, int echo, int append);
    int DoModal();  // on OK echo and append take the boxes' states
    int echo, append;
    wxCheckBox* echoBox = nullptr;
    wxCheckBox* appendBox = nullptr;
};

// Import MPS File: an open dialog with the "Fixed" / "Free" format choice.
class CMPSFileDialog : public CFileDialog2 {
public:
    CMPSFileDialog(wxWindow* parent, int freeFormat);
    int DoModal();  // on OK freeFormat follows the radio buttons
    int freeFormat;
    wxRadioBox* format = nullptr;
};

// Database User Info: user id and password (shown masked), each at most 127
// characters. Constructed from the engine's values; OK stores them there.
class CDBUserDlg : public wxDialog {
public:
    explicit CDBUserDlg(wxWindow* parent);
    int DoModal();
    // What OK does: false (and the dialog stays) when a field is too long.
    bool Apply();
    wxTextCtrl* user = nullptr;
    wxTextCtrl* password = nullptr;
};

// Go To Line: a line 1..highest; &Top and &Bottom close at once.
class CGoToDlg : public wxDialog {
public:
    CGoToDlg(wxWindow* parent, int initial, int highest);
    int DoModal();  // wxID_OK or wxID_CANCEL
    int line;
    int highest;
    wxSpinCtrl* spin = nullptr;
    void Top();
    void Bottom();
};

// View Formulation: all rows or a range of them; one per text document so
// that its values persist.
class CLOOKDlg : public wxDialog {
public:
    CLOOKDlg(wxWindow* parent, int modelLines);
    int DoModal();
    int all = 1, first = 1, last = 1;
    // The rows the caller asks for.
    void Rows(int& from, int& to) const;
    void EnableRange(bool on);
    wxRadioButton* allButton = nullptr;
    wxRadioButton* selectedButton = nullptr;
    wxSpinCtrl* firstSpin = nullptr;
    wxSpinCtrl* lastSpin = nullptr;
};

// Tile Windows: "H&orizontal" (0) or "&Vertical" (1).
class CTileDlg : public wxDialog {
public:
    CTileDlg(wxWindow* parent, int vertical);
    int DoModal();
    int vertical;
    wxRadioBox* choice = nullptr;
};
