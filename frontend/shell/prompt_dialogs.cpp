/*
 * Builds the modal dialogs as local objects, runs each with ShowModal and turns its end code into
 * the caller's answer. Strings come in and go out as UTF-8. The error and warning dialogs sit on
 * the main frame and fall back to stderr without one; the others open on the parent they are
 * given. The prompts write to the caller's variables only after an accepted OK, so Cancel leaves
 * them as they were. Between runs, the pause and pager objects keep just their last placement.
 */
#include "frontend/shell/prompt_dialogs.h"

#include <wx/clipbrd.h>
#include <wx/spinbutt.h>
#include <wx/valnum.h>

#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/prompt_logic.h"
#include "frontend/shell/status_window.h"

namespace {
// Bytes that are not valid UTF-8 give an empty string.
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
wxFont FixedFont() { return wxFont(wxFontInfo(10).Family(wxFONTFAMILY_MODERN)); }

// Restores a kept placement when there is one.
void Place(wxDialog& dlg, const wxRect& placement, bool valid) {
    // Has to follow SetSizerAndFit, whose fitted size would otherwise replace the kept one.
    if (valid) dlg.SetSize(placement);
}
}  // namespace

// ------------------------------------------------------------ error dialog

void ShowErrorDialog(int code, const std::string& text) {
    if (theApp->noDialogs || theApp->frame == nullptr) {
        std::fprintf(stderr, "PRAXO Error Message: %d: %s\n", code, text.c_str());
        return;
    }
    wxDialog dlg(theApp->frame, wxID_ANY, "PRAXO Error Message", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&dlg, wxID_ANY, "Error Code:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* codeText = new wxStaticText(&dlg, 1014, wxString::Format("%d", code));
    codeText->SetFont(FixedFont());
    row->Add(codeText);
    sizer->Add(row, 0, wxALL, 8);
    sizer->Add(new wxStaticText(&dlg, wxID_ANY, "Error Text:"), 0, wxLEFT | wxRIGHT, 8);
    // A read-only text field shows "&" as it is.
    auto* body = new wxTextCtrl(&dlg, 1012, W(text), wxDefaultPosition, wxSize(560, 180),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    body->SetFont(FixedFont());
    sizer->Add(body, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(&dlg, wxID_OK, "OK"), 0, wxRIGHT, 6);
    auto* explain = new wxButton(&dlg, 9, "&Explain");
    auto* copy = new wxButton(&dlg, 11, "&Copy");
    auto* interrupt = new wxButton(&dlg, 10, "&Interrupt");
    buttons->Add(explain, 0, wxRIGHT, 6);
    buttons->Add(copy, 0, wxRIGHT, 6);
    buttons->Add(interrupt);
    sizer->Add(buttons, 0, wxALL, 8);
    dlg.SetSizerAndFit(sizer);
    CStatDlg* status = theApp->statusWindow;
    // Decided once, as the dialog opens: depth 2 with no interrupt pending shows the button, depth
    // 1 hides it. Without a status window the flag counts as 0 and depth alone decides.
    interrupt->Show(ErrorDialogOffersInterrupt(theApp->EngineItem(85), status != nullptr ? status->InterruptFlag() : 0));
    // Code 12 asks for error12.htm and 12000 for error9999.htm; the dialog stays open meanwhile.
    explain->Bind(wxEVT_BUTTON, [code](wxCommandEvent&) { theApp->OpenHelpPage(ErrorHelpPage(code), ERROR_LIST_PAGE); });
    copy->Bind(wxEVT_BUTTON, [code, text](wxCommandEvent&) {
        // Close belongs only to a successful Open. SetData takes over the text object, so it is
        // not deleted here.
        if (!wxTheClipboard->Open()) {
            theApp->Message("Cannot open the Clipboard", "Praxo", wxOK);
            return;
        }
        wxTheClipboard->Clear();
        if (!wxTheClipboard->SetData(new wxTextDataObject(W(ErrorClipboardText(code, text)))))
            theApp->Message("Unable to set Clipboard data", "Praxo", wxOK);
        wxTheClipboard->Close();
    });
    // The status window is looked up again at the click. The end code only closes the dialog;
    // nothing reads it.
    interrupt->Bind(wxEVT_BUTTON, [&dlg](wxCommandEvent&) {
        if (theApp->statusWindow != nullptr) theApp->statusWindow->OnInterruptSolver();
        dlg.EndModal(wxID_OK);
    });
    // These two calls bracket the modal loop; a return put between them would skip the second.
    theApp->MarkToolbarIndeterminate(0);
    dlg.ShowModal();
    theApp->MarkToolbarIndeterminate(1);
}

// ------------------------------------------------------------ warning

bool AskWarning(const std::string& text) {
    // With nobody to ask, the warning counts as accepted.
    if (theApp->noDialogs || theApp->frame == nullptr) {
        std::fprintf(stderr, "Praxo Warning: %s\n", text.c_str());
        return true;
    }
    wxMessageDialog dlg(theApp->frame, W(text), "Praxo Warning", wxOK | wxCANCEL | wxICON_WARNING);
    dlg.SetOKCancelLabels("OK", "&Cancel");
    return dlg.ShowModal() == wxID_OK;
}

// ------------------------------------------------------------ pause and pager

int CPauseDlg::Run(wxWindow* parent, const std::string& text) {
    wxDialog dlg(parent, wxID_ANY, "Praxo Pause");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dlg, 1063, W(text), wxDefaultPosition, wxSize(360, -1)), 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(&dlg, wxID_OK, "&Resume"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(&dlg, wxID_CANCEL, "&Interrupt"));
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 8);
    dlg.SetSizerAndFit(sizer);
    Place(dlg, placement_, placementValid_);
    const int answer = dlg.ShowModal();
    // Kept after Resume and Interrupt alike; the dialog object outlives ShowModal, so its
    // rectangle can still be read.
    placement_ = dlg.GetRect();
    placementValid_ = true;
    return answer == wxID_OK ? 0 : 1;
}

void CMoreDlg::Run(wxWindow* parent) {
    wxDialog dlg(parent, wxID_ANY, "Praxo");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(&dlg, wxID_OK, "...&More..."), 0, wxALL, 10);
    dlg.SetSizerAndFit(sizer);
    Place(dlg, placement_, placementValid_);
    // Esc closes it without keeping the place.
    if (dlg.ShowModal() == wxID_OK) {
        placement_ = dlg.GetRect();
        placementValid_ = true;
    }
}

// ------------------------------------------------------------ prompts

bool AskResponse(wxWindow* parent, const std::string& prompt, std::string& answer) {
    wxDialog dlg(parent, wxID_ANY, "Praxo");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dlg, 1124, W(prompt)), 0, wxALL, 8);
    auto* field = new wxTextCtrl(&dlg, 1073, "", wxDefaultPosition, wxSize(360, -1));
    // The limit counts characters but the answer leaves as UTF-8 bytes: 199 two-byte letters give
    // 398 bytes.
    field->SetMaxLength(RESPONSE_FIELD_LIMIT);
    sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(&dlg, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(&dlg, wxID_CANCEL, "&Cancel"));
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    dlg.SetSizerAndFit(sizer);
    field->SetFocus();
    if (dlg.ShowModal() != wxID_OK) return false;
    answer = std::string(field->GetValue().utf8_str());
    return true;
}

bool AskRuntimeValue(wxWindow* parent, const std::string& prompt, const std::string& name, double& value) {
    wxDialog dlg(parent, wxID_ANY, "Praxo Runtime Input");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dlg, wxID_ANY, W(prompt)), 0, wxALL, 8);
    sizer->Add(new wxStaticText(&dlg, 1125, W(name)), 0, wxLEFT | wxRIGHT, 8);
    double entered = 0.0;
    // A text that is not a number keeps the dialog open.
    wxFloatingPointValidator<double> check(&entered, wxNUM_VAL_NO_TRAILING_ZEROES);
    // The validator works through a pointer to entered: opening the dialog shows its 0, and OK
    // stores the typed number there before the dialog closes.
    auto* field = new wxTextCtrl(&dlg, 1068, "0", wxDefaultPosition, wxSize(200, -1), 0, check);
    sizer->Add(field, 0, wxALL, 8);
    sizer->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dlg.SetSizerAndFit(sizer);
    if (dlg.ShowModal() != wxID_OK) return false;
    value = entered;
    return true;
}

bool AskScenarioIndex(wxWindow* parent, int& index) {
    wxDialog dlg(parent, wxID_ANY, "Generate Scenario");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&dlg, wxID_ANY, "Scenario Index:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* field = new wxTextCtrl(&dlg, 1241, wxString::Format("%d", index));
    row->Add(field);
    auto* spin = new wxSpinButton(&dlg, 1256, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The button serves only as a pair of arrows and the index lives in the text field. A range on
    // both sides of zero leaves each arrow room to move.
    spin->SetRange(-1000000, 1000000);
    row->Add(spin);
    sizer->Add(row, 0, wxALL, 8);
    sizer->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dlg.SetSizerAndFit(sizer);
    // Only error decides. The value is assigned even when this gives false, so callers test the
    // result first.
    auto parsed = [field](int& value) {
        int isNone = 0, error = 0;
        value = ParseIntField(std::string(field->GetValue().utf8_str()), isNone, error);
        return error == 0;
    };
    // The delta is subtracted, so Up passes -1: 5 becomes 6. Down from 1 would give 0 and is held
    // at 1. Text that does not parse is left alone.
    auto step = [&](int delta) {
        int current = 0;
        if (parsed(current)) field->ChangeValue(wxString::Format("%d", SpinScenarioIndex(current, delta)));
    };
    // The veto keeps the button's own position where it started, so it never reaches an end of its
    // range.
    spin->Bind(wxEVT_SPIN_UP, [&](wxSpinEvent& e) { step(-1); e.Veto(); });
    spin->Bind(wxEVT_SPIN_DOWN, [&](wxSpinEvent& e) { step(1); e.Veto(); });
    // Takes the place of the dialog's own OK handling: without Skip, a field that does not parse
    // leaves the dialog open, its text selected for retyping.
    dlg.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        int value = 0;
        if (parsed(value)) {
            index = value;
            dlg.EndModal(wxID_OK);
            return;
        }
        wxMessageBox(SCENARIO_INDEX_MESSAGE, "Praxo", wxOK, &dlg);
        field->SetFocus();
        field->SelectAll();
        field->ShowPosition(field->GetLastPosition());
    }, wxID_OK);
    return dlg.ShowModal() == wxID_OK;
}
