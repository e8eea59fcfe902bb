// The small dialogs of the application commands and the main frame.
#include "frontend/shell/app_dialogs.h"

#include <cstring>

#include "engine/datalinks/database_link.h"
#include "frontend/shell/praxo_shell.h"

namespace {
// Builds the small modal dialogs and carries their values between controls and plain members. A
// caller constructs a dialog with its starting values, runs DoModal and reads the members back
// only on wxID_OK, since a cancel leaves them as they were. ButtonRow supplies the common OK,
// Cancel and Help buttons, and Modal answers with a cancel when dialogs are switched off. The
// database dialog differs: it reads from and writes to the engine itself through DBUSER.
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

wxBoxSizer* ButtonRow(wxWindow* parent, int helpContext) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(parent, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(parent, wxID_HELP, "&Help"), 0, wxALL, 4);
    // Bound on the parent, because button events travel up from the button to the dialog. The
    // context number is captured by value, as the handler outlives this call.
    parent->Bind(wxEVT_BUTTON, [helpContext](wxCommandEvent&) { theApp->OpenHelpTopic(helpContext); }, wxID_HELP);
    return buttons;
}

// Reporting a cancel lets callers take their normal dismissed path during runs without dialogs.
int Modal(wxDialog& d) { return theApp != nullptr && theApp->noDialogs ? wxID_CANCEL : d.ShowModal(); }
}  // namespace

// ================================================================ log file

CLogFileDialog::CLogFileDialog(wxWindow* parent, int echo_, int append_)
    : CFileDialog2(parent, 0, "Log Output...", "", "", "All Files (*.*)|*.*||", 1, 132609), echo(echo_),
      append(append_) {
    echoBox = new wxCheckBox(this, 1018, "&Echo to screen");
    appendBox = new wxCheckBox(this, 1019, "&Append output");
    echoBox->SetValue(echo != 0);
    appendBox->SetValue(append != 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(echoBox, 0, wxALL, 6);
    row->Add(appendBox, 0, wxALL, 6);
    // Position 1 puts the row right after the first item of the sizer made by the base class;
    // Layout then arranges the enlarged dialog.
    GetSizer()->Insert(1, row, 0, wxLEFT, 6);
    Layout();
}

int CLogFileDialog::DoModal() {
    const int r = CFileDialog2::DoModal();
    // The check boxes are copied back only on OK, so the members still hold the constructor's
    // values after a cancel.
    if (r == wxID_OK) {
        echo = echoBox->GetValue() ? 1 : 0;
        append = appendBox->GetValue() ? 1 : 0;
    }
    return r;
}

// ================================================================ MPS file

CMPSFileDialog::CMPSFileDialog(wxWindow* parent, int freeFormat_)
    : CFileDialog2(parent, 1, "Import MPS File...", "", "", "MPS Files (*.mps)|*.mps||", 1, 105547),
      freeFormat(freeFormat_) {
    const wxString choices[] = {"Fixed", "Free"};
    format = new wxRadioBox(this, wxID_ANY, "MPS File Format", wxDefaultPosition, wxDefaultSize, 2, choices, 2);
    // Index 0 is Fixed and 1 is Free; any nonzero freeFormat selects Free, and DoModal maps the
    // index back to 0 or 1.
    format->SetSelection(freeFormat != 0 ? 1 : 0);
    GetSizer()->Insert(1, format, 0, wxLEFT, 6);
    Layout();
}

int CMPSFileDialog::DoModal() {
    const int r = CFileDialog2::DoModal();
    if (r == wxID_OK) freeFormat = format->GetSelection() == 0 ? 0 : 1;
    return r;
}

// ================================================================ database user

CDBUserDlg::CDBUserDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Database User Info") {
    // Each buffer holds 127 bytes and a terminating null, the limit that Apply enforces.
    char u[128] = {}, p[128] = {};
    // The second argument sets the direction: 0 here fetches the stored values, 1 in Apply hands
    // over the new ones.
    DBUSER(*theApp->state, 0, u, p);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "User ID:"), 0, wxALIGN_CENTER_VERTICAL);
    user = new wxTextCtrl(this, 1195, wxString::FromUTF8(u), wxDefaultPosition, wxSize(240, -1));
    grid->Add(user, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    // Shown masked; the text goes to the engine only.
    password = new wxTextCtrl(this, 1196, wxString::FromUTF8(p), wxDefaultPosition, wxSize(240, -1), wxTE_PASSWORD);
    grid->Add(password, 1, wxEXPAND);
    // The control has its own copy by now, so the password is wiped from the stack buffer.
    std::memset(p, 0, sizeof p);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);
    sizer->Add(ButtonRow(this, 131275), 0, wxEXPAND);
    SetSizerAndFit(sizer);
    // Replaces the default OK handling, so the dialog stays open for correction when Apply refuses
    // the input.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Apply()) EndModal(wxID_OK);
    }, wxID_OK);
}

int CDBUserDlg::DoModal() { return Modal(*this); }

bool CDBUserDlg::Apply() {
    const std::string u = Narrow(user->GetValue());
    std::string p = Narrow(password->GetValue());
    // Sizes are UTF-8 bytes: 64 letters of two bytes each make 128 and are refused. The check must
    // precede the copies below, which have no bound of their own.
    if (u.size() > 127 || p.size() > 127) {
        theApp->Message("Please enter no more than 127 characters.", "Praxo", wxOK | wxICON_EXCLAMATION);
        (u.size() > 127 ? user : password)->SetFocus();
        // The local password copy is cleared on this early exit too, as on the normal one.
        std::fill(p.begin(), p.end(), '\0');
        return false;
    }
    // Zero-filled because memcpy brings no terminator; with at most 127 bytes copied, the last
    // byte stays null.
    char ub[128] = {}, pb[128] = {};
    std::memcpy(ub, u.data(), u.size());
    std::memcpy(pb, p.data(), p.size());
    DBUSER(*theApp->state, 1, ub, pb);
    std::memset(pb, 0, sizeof pb);
    std::fill(p.begin(), p.end(), '\0');
    return true;
}

// ================================================================ go to line

CGoToDlg::CGoToDlg(wxWindow* parent, int initial, int highest_)
    : wxDialog(parent, wxID_ANY, "Go To Line"), line(initial), highest(std::max(highest_, 1)) {
    // highest is at least 1 here, so the spin range is valid even for an empty text. For 40000
    // lines the spin control stops at 32767, while Bottom still yields 40000.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Line:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    // The control's 16-bit range.
    spin = new wxSpinCtrl(this, 1005, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                          std::min(highest, 32767), std::clamp(initial, 1, std::min(highest, 32767)));
    row->Add(spin, 0, wxALL, 6);
    auto* top = new wxButton(this, wxID_ANY, "&Top");
    auto* bottom = new wxButton(this, wxID_ANY, "&Bottom");
    row->Add(top, 0, wxALL, 4);
    row->Add(bottom, 0, wxALL, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row);
    sizer->Add(ButtonRow(this, 131206), 0, wxEXPAND);
    SetSizerAndFit(sizer);
    top->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Top(); });
    bottom->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Bottom(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int v = spin->GetValue();
        // A value outside the range gives a message and returns without EndModal, so the dialog
        // stays open and line keeps its value.
        if (v < 1 || v > highest) {
            theApp->Message("Please enter an integer between 1 and " + std::to_string(highest) + ".", "Praxo",
                            wxOK | wxICON_EXCLAMATION);
            return;
        }
        line = v;
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CGoToDlg::Top() {
    line = 1;
    // EndModal is valid only while the dialog runs modally; the test lets Top be called without
    // showing it.
    if (IsModal()) EndModal(wxID_OK);
}

void CGoToDlg::Bottom() {
    // Uses highest directly and so is not held to the spin control's limit.
    line = highest;
    if (IsModal()) EndModal(wxID_OK);
}

int CGoToDlg::DoModal() { return Modal(*this); }

// ================================================================ view formulation

CLOOKDlg::CLOOKDlg(wxWindow* parent, int modelLines) : wxDialog(parent, wxID_ANY, "View Formulation") {
    allButton = new wxRadioButton(this, 1065, "&All", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    selectedButton = new wxRadioButton(this, 1066, "&Selected");
    // Spin range 1 .. the model's lines (16 bits); the fields take 1 .. 100,000,000.
    const int top = std::min(std::max(modelLines, 0), 32767);
    firstSpin = new wxSpinCtrl(this, 1072, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000000, 1);
    lastSpin = new wxSpinCtrl(this, 1078, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000000, 1);
    (void)top;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(allButton, 0, wxALL, 6);
    sizer->Add(selectedButton, 0, wxALL, 6);
    auto* rows = new wxStaticBoxSizer(wxHORIZONTAL, this, "Selected Rows");
    rows->Add(new wxStaticText(this, wxID_ANY, "Beginning:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    rows->Add(firstSpin, 0, wxALL, 4);
    rows->Add(new wxStaticText(this, wxID_ANY, "Ending:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    rows->Add(lastSpin, 0, wxALL, 4);
    sizer->Add(rows, 0, wxALL, 6);
    sizer->Add(ButtonRow(this, 131229), 0, wxEXPAND);
    SetSizerAndFit(sizer);
    // The two handlers keep the row fields enabled only while Selected is chosen.
    allButton->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableRange(false); });
    selectedButton->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableRange(true); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Both fields are read even when All is chosen, which keeps the range for a later showing;
        // Rows decides whether it counts.
        all = allButton->GetValue() ? 1 : 0;
        first = firstSpin->GetValue();
        last = lastSpin->GetValue();
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CLOOKDlg::EnableRange(bool on) {
    firstSpin->Enable(on);
    lastSpin->Enable(on);
}

int CLOOKDlg::DoModal() {
    // Controls are filled from the members at each showing, so values set after construction or
    // left from an earlier OK appear. EnableRange is called explicitly because SetValue sends no
    // radio button event.
    allButton->SetValue(all != 0);
    selectedButton->SetValue(all == 0);
    firstSpin->SetValue(first);
    lastSpin->SetValue(last);
    EnableRange(all == 0);
    return Modal(*this);
}

void CLOOKDlg::Rows(int& from, int& to) const {
    if (all != 0) {
        from = 1;
        // The largest 32-bit int stands for an open end, so the caller needs no line count. With
        // All off, the two values are passed on as entered, without ordering them.
        to = 2147483647;
    } else {
        from = first;
        to = last;
    }
}

// ================================================================ tile

CTileDlg::CTileDlg(wxWindow* parent, int vertical_) : wxDialog(parent, wxID_ANY, "Tile Windows"), vertical(vertical_) {
    const wxString choices[] = {"H&orizontal", "&Vertical"};
    choice = new wxRadioBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, choices, 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(choice, 0, wxALL, 6);
    sizer->Add(ButtonRow(this, 131227), 0, wxEXPAND);
    SetSizerAndFit(sizer);
}

int CTileDlg::DoModal() {
    // Index 0 is Horizontal and 1 is Vertical; any nonzero vertical selects the latter, and OK
    // stores exactly 0 or 1.
    choice->SetSelection(vertical != 0 ? 1 : 0);
    const int r = Modal(*this);
    if (r == wxID_OK) vertical = choice->GetSelection() == 1 ? 1 : 0;
    return r;
}
