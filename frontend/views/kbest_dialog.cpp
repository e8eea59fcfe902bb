// K-Best Solution Selection over the engine's K-best store.
#include "frontend/views/kbest_dialog.h"

#include <cctype>

#include "engine/desktop/desktop_exports.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solver/kbest_store.h"
#include "engine/solver/run_end.h"
#include "frontend/shell/combo_fillers.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/kbest_logic.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_views.h"

namespace {

constexpr int ITEM_STORED_SOLUTIONS = 79;
// Made once by ShowKBestDialog and then reused: Cancel and the close box only hide it.
CNextBestDlg* g_dialog = nullptr;

std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

// The model window of the run that stored the solutions, while it is open.
CTextDoc* ModelDocument() {
    // The remembered pointer is only compared with the open documents, not followed, because its
    // window may have been closed since the run. Callers must expect null.
    for (CTextDoc* d : theApp->documents)
        if (d == theApp->kbestDocument) return d;
    return nullptr;
}

// The scalar variables whose value the engine does not already know.
void FillUnknownScalars(wxComboBox* combo) {
    const int count = theApp->EngineItem(31);
    // One byte more than the 128 passed to the engine, leaving room for the zero byte written
    // below even after a name of full length.
    char name[129];
    for (int32_t i = 1; i <= count; ++i) {
        int32_t length = 0;
        GTSCLR(theApp->work, *theApp->state, i, name, 128, length);
        name[std::clamp(length, 0, 128)] = '\0';
        // Classes from VAR_FIXED up are left out of the choice.
        if (GETSCALARCLASS(theApp->work, theApp->state, name, length) >= VAR_FIXED) continue;
        if (combo->Append(wxString::FromUTF8(name)) == wxNOT_FOUND) break;
    }
}

// Connects the rules in kbest_logic to the application, the engine and this dialog. OnSelect and
// OnView each make one on the stack for a single call. The model's document is looked up again in
// every method that needs it, so a window closed in between is noticed.
class DialogKBestHost : public KBestHost {
public:
    explicit DialogKBestHost(CNextBestDlg& dlg) : dlg_(dlg) {}
    bool EngineIdle() override { return theApp->IsEngineIdle() == 1; }
    void ChangeBusyCount(int release) override { theApp->ChangeBusyCount(release); }
    void ShowError(int code) override { theApp->ShowError(code); }
    void Message(const std::string& text) override { theApp->Message(text, "Praxo", wxOK); }
    void EngineError(int code) override { ERRMSH(theApp->work, *theApp->state, code); }
    bool ModelOpen() override { return ModelDocument() != nullptr; }
    void BringModelToTop() override {
        if (CTextDoc* d = ModelDocument(); d != nullptr && d->frame != nullptr) d->frame->Activate();
    }
    void Hide() override { dlg_.Hide(); }
    int RestoreSolution(int number) override {
        int32_t status = 0;
        RESTOREMULTISOL(theApp->work, *theApp->state, number, status);
        return status;
    }
    void EndRun() override { ENDRUN(theApp->work, *theApp->state); }
    bool AskSolutionReport() override {
        CTextDoc* d = ModelDocument();
        // With the model window closed this answers false without asking the user.
        return d != nullptr && AskSolutionRequest(*d);
    }
    void BuildReports(const std::vector<int>& lines) override {
        if (CTextDoc* d = ModelDocument()) BuildSolutionReportFor(*d, d->solutionDialog, lines);
    }

private:
    CNextBestDlg& dlg_;
};

}  // namespace

std::string CNextBestDlg::lastTradeoffName;

CNextBestDlg::CNextBestDlg(wxWindow* parent)
    : wxDialog(parent, 300, "K-Best Solution Selection", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* tradeoff = new wxStaticBoxSizer(wxVERTICAL, this, "Tradeoff Variable:");
    tradeoffCombo = new wxComboBox(this, 1235, "", wxDefaultPosition, wxSize(300, -1));
    tradeoff->Add(tradeoffCombo, 0, wxEXPAND | wxALL, 4);
    top->Add(tradeoff, 0, wxEXPAND | wxALL, 6);
    auto* candidates = new wxStaticBoxSizer(wxVERTICAL, this, "Candidate Solutions:");
    auto* headings = new wxStaticText(this, wxID_ANY, " Solution       Objective      Tradeoff");
    ApplyFixedFont(headings);
    candidates->Add(headings, 0, wxLEFT | wxTOP, 4);
    // Extended selection lets several lines be marked; UpdateButtons then decides from their
    // number which buttons apply.
    candidateList = new wxListBox(this, 1233, wxDefaultPosition, wxSize(360, 200), 0, nullptr, wxLB_EXTENDED);
    candidates->Add(candidateList, 1, wxEXPAND | wxALL, 4);
    top->Add(candidates, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    selectButton = new wxButton(this, wxID_OK, "Select");
    viewButton = new wxButton(this, 1232, "View");
    buttons->Add(selectButton, 0, wxALL, 4);
    buttons->Add(viewButton, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, 1234, "Help"), 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
    selectButton->SetDefault();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelect(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnView(); }, 1232);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, 1234);
    // Hiding instead of destroying keeps the pointer in g_dialog valid for the next showing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    candidateList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    tradeoffCombo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTradeoffChanged(); });
    tradeoffCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        // The picked entry is put into the edit field first, because OnTradeoffChanged reads the
        // name from the field and not from the list.
        tradeoffCombo->SetValue(tradeoffCombo->GetStringSelection());
        OnTradeoffChanged();
    });
}

void CNextBestDlg::OnInitDialog() {
    restoreNumber = 1;
    // ChangeValue sends no text event, whereas SetValue would. The event would run
    // OnTradeoffChanged, which overwrites lastTradeoffName before the search below has used it.
    tradeoffCombo->ChangeValue("");
    tradeoffCombo->Clear();
    candidateList->Clear();
    ApplyFixedFont(tradeoffCombo);
    ApplyFixedFont(candidateList);
    FillUnknownScalars(tradeoffCombo);
    int chosen = tradeoffCombo->GetCount() > 0 ? 0 : -1;
    // Looks for the first entry that begins with the remembered name, so a partly typed "CO" can
    // bring back "COST". Without a match the first entry stays chosen. An empty name skips the
    // loop, since it would match anything.
    for (unsigned i = 0; i < tradeoffCombo->GetCount() && !lastTradeoffName.empty(); ++i)
        if (Narrow(tradeoffCombo->GetString(i)).rfind(lastTradeoffName, 0) == 0) {
            chosen = static_cast<int>(i);
            break;
        }
    if (chosen >= 0) {
        tradeoffCombo->SetSelection(chosen);
        tradeoffCombo->ChangeValue(tradeoffCombo->GetString(static_cast<unsigned>(chosen)));
    }
    // Read back from the field, so it is empty when the combo has no entries. It has to be set
    // before FillCandidates, which asks the engine for this variable's values.
    tradeoffName = Narrow(tradeoffCombo->GetValue());
    lastTradeoffName = tradeoffName;
    FillCandidates();
    if (candidateList->GetCount() > 0) candidateList->SetSelection(0);
    UpdateButtons();
    selectButton->SetFocus();
}

void CNextBestDlg::FillCandidates() {
    candidateList->Clear();
    solutionCount = theApp->EngineItem(ITEM_STORED_SOLUTIONS);
    if (solutionCount <= 0) return;
    // Both arrays get one place per stored solution before the calls, because the engine receives
    // bare pointers without a length.
    objectiveValues.assign(static_cast<size_t>(solutionCount), 0.0);
    tradeoffValues.assign(static_cast<size_t>(solutionCount), 0.0);
    GETMULTIMIPOBJVALS(theApp->work, *theApp->state, objectiveValues.data());
    bool shown = false;
    if (!tradeoffName.empty()) {
        std::string name = tradeoffName;
        // The engine is given an upper-case copy, so "cost" is looked up as "COST" while
        // tradeoffName keeps what was typed. The cast to unsigned char is needed because toupper
        // is undefined for negative values.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The tradeoff values count as shown only if a name is given and the engine returns
        // nonzero; a half-typed name can thus still list the objectives.
        shown = GETMULTIMIPTRADEOFFS(theApp->work, *theApp->state, name.c_str(), static_cast<int32_t>(name.size()),
                                     tradeoffValues.data()) != 0;
    }
    for (int i = 0; i < solutionCount; ++i)
        candidateList->Append(wxString::FromUTF8(
            CandidateLine(i + 1, objectiveValues[static_cast<size_t>(i)], shown, tradeoffValues[static_cast<size_t>(i)])));
}

std::vector<int> CNextBestDlg::SelectedLines() const {
    wxArrayInt chosen;
    candidateList->GetSelections(chosen);
    std::vector<int> lines(chosen.begin(), chosen.end());
    // The order in which the list box reports its selections is not relied on; callers get line
    // numbers from 0 in ascending order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

void CNextBestDlg::UpdateButtons() {
    const KBestButtons b = ButtonsFor(static_cast<int>(SelectedLines().size()));
    viewButton->Enable(b.view);
    selectButton->Enable(b.select);
}

// Runs at each keystroke in the field as well as on a pick. Refilling the list drops its
// selection, so the buttons must be updated afterwards.
void CNextBestDlg::OnTradeoffChanged() {
    tradeoffName = Narrow(tradeoffCombo->GetValue());
    FillCandidates();
    lastTradeoffName = tradeoffName;
    UpdateButtons();
}

void CNextBestDlg::OnSelect() {
    lastTradeoffName = tradeoffName;
    DialogKBestHost host(*this);
    SelectSolution(host, SelectedLines());
}

void CNextBestDlg::OnView() {
    DialogKBestHost host(*this);
    lastTradeoffName = tradeoffName;
    // restoreNumber goes back to 1 whenever OnInitDialog runs, that is, at each showing.
    ViewSolutions(host, SelectedLines(), restoreNumber);
}

CNextBestDlg* KBestDialog() { return g_dialog; }

void ShowKBestDialog() {
    // The helpers above use theApp without testing it, so this check must come before the dialog
    // is made or filled.
    if (theApp == nullptr || theApp->frame == nullptr) return;
    if (g_dialog == nullptr) g_dialog = new CNextBestDlg(theApp->frame);
    // Called on every request, not just the first, because a reused dialog would otherwise still
    // list the solutions of an earlier solve.
    g_dialog->OnInitDialog();
    g_dialog->Show();
    g_dialog->Raise();
}
