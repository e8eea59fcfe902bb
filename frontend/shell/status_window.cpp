/*
 * Shows the status model in a dialog and passes the user's interrupt answer back to it. The
 * engine-facing methods hand their data to the model, with the current time where it needs one,
 * and Apply then copies the changed texts into the labels. An answer to the interrupt question is
 * kept in model.interruptFlag, and the next progress report carries it to the engine. The methods
 * reached during a run use theApp without a test, so it must be set by then.
 */
#include "frontend/shell/status_window.h"

#include <ctime>

#include "engine/kernel/clock.h"
#include "frontend/shell/praxo_shell.h"

namespace {
// Whole seconds, which makes the update interval a number of seconds.
int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }
wxFont FixedFont() { return wxFont(wxFontInfo(10).Family(wxFONTFAMILY_MODERN)); }

// Neither id is in controls_, so a status report naming one of them stores a text in the model but
// changes no control.
constexpr int kIntervalControl = 152;
constexpr int kInterruptControl = 153;
}  // namespace

CStatDlg::CStatDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Praxo Solver Status", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    // Both readers test theApp on each call, because the Reset at the end of this constructor
    // already uses them.
    model.engineItem = [](int item) { return theApp != nullptr ? theApp->EngineItem(item) : 0; };
    model.runClock = [] { return theApp != nullptr && theApp->state != nullptr ? CLOCKGETRUNTIME(*theApp->state) : 0.0; };
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Registers each label under its control id, which is how Apply finds it.
    auto value = [this](wxWindow* box, int id) {
        auto* t = new wxStaticText(box, id, "", wxDefaultPosition, wxSize(110, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        t->SetFont(FixedFont());
        controls_[id] = t;
        return t;
    };
    // A group: a titled box with label/value rows, two per line.
    auto group = [&](const wxString& title, std::initializer_list<std::pair<const char*, int>> rows) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        auto* grid = new wxFlexGridSizer(4, 4, 8);
        for (const auto& [label, id] : rows) {
            grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(value(box->GetStaticBox(), id), 0, wxALIGN_CENTER_VERTICAL);
        }
        box->Add(grid, 0, wxALL, 4);
        top->Add(box, 0, wxEXPAND | wxALL, 4);
    };
    group("Solver Status", {{"Model Class:", SC_MODEL_CLASS}, {"State:", SC_STATE},
                            {"Objective:", SC_OBJECTIVE}, {"Infeasibility:", SC_INFEASIBILITY},
                            {"Iterations:", SC_ITERATIONS}});
    group("Extended Solver Status", {{"Solver Type:", SC_SOLVER_TYPE}, {"Best Obj:", SC_BEST_OBJECTIVE},
                                     {"Obj Bound:", SC_OBJECTIVE_BOUND}, {"Steps:", SC_STEPS},
                                     {"Active:", SC_ACTIVE}});
    group("Variables", {{"Total:", SC_VARIABLES}, {"Nonlinear:", SC_NONLINEAR_VARIABLES}, {"Integers:", SC_INTEGERS}});
    group("Constraints", {{"Total:", SC_CONSTRAINTS}, {"Nonlinear:", SC_NONLINEAR_CONSTRAINTS}});
    group("Nonzeros", {{"Total:", SC_NONZEROS}, {"Nonlinear:", SC_NONLINEAR_NONZEROS}});
    group("Generator Memory Used (K)", {{"", SC_MEMORY}});
    group("Elapsed Runtime (hh:mm:ss)", {{"", SC_ELAPSED}});

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, wxID_ANY, "&Update Interval:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    interval_ = new wxTextCtrl(this, kIntervalControl, "2", wxDefaultPosition, wxSize(60, -1));
    bottom->Add(interval_, 0, wxRIGHT, 12);
    interrupt_ = new wxButton(this, kInterruptControl, "&Interrupt Solver");
    bottom->Add(interrupt_, 0, wxRIGHT, 8);
    bottom->Add(new wxButton(this, wxID_CANCEL, "&Close"));
    top->Add(bottom, 0, wxALL, 8);
    // The dialog takes ownership of the sizers here, and the fitted size counts only what was
    // added before.
    SetSizerAndFit(top);

    interval_->Bind(wxEVT_TEXT, &CStatDlg::OnIntervalChanged, this);
    interrupt_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInterruptSolver(); });
    // Close and Esc only hide the window; it keeps its values.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) {
            e.Veto();
            Hide();
        } else {
            Destroy();
        }
    });
    // Must follow the groups: Apply clears a mark even when it finds no label, so these first
    // texts would be lost if the labels did not exist yet.
    Reset(1);
    // The button stays off until a run starts or SetInterruptButton turns it on.
    interrupt_->Enable(false);
    Refresh();
}

void CStatDlg::Apply() {
    for (auto& [id, dirty] : model.changed) {
        if (!dirty) continue;
        dirty = false;
        auto it = controls_.find(id);
        if (it != controls_.end()) it->second->SetLabel(wxString::FromUTF8(model.Field(id)));
    }
}

// Text that does not read as a number leaves the last good interval in force: after "5", typing
// "5x" keeps 5. An interval of 0 stops the dropping of reports.
void CStatDlg::OnIntervalChanged(wxCommandEvent&) {
    unsigned long v = 0;
    // Any text that reads as an unsigned integer in range takes effect at once.
    if (interval_->GetValue().ToULong(&v) && v <= 1000000) model.updateInterval = static_cast<int>(v);
}

void CStatDlg::OnStatusUpdate(int code, int value) {
    theApp->PumpWaiting();
    // Code 0 marks the run itself: value 0 is its start, any other value its end.
    if (code == 0) {
        if (value == 0) {
            theApp->solverRunning = 1;
            theApp->RunIdleUntilMessage();
            interrupt_->Enable(true);
        } else {
            // Brings memory and elapsed time up to date at the end. Reports dropped by the
            // interval are not recovered, as their values never reached the model.
            Refresh();
            theApp->solverRunning = 0;
            interrupt_->Enable(false);
        }
        return;
    }
    if (model.OnStatusUpdate(code, value, Now())) Apply();
}

void CStatDlg::OnSolverProgress(int32_t* ints, double* doubles) {
    // Comes before the model writes ints[5], so an answer given during this call goes out with the
    // same report.
    theApp->PumpWaiting();
    if (model.OnSolverProgress(ints, doubles, Now())) Apply();
}

void CStatDlg::ShowMemory(int32_t freeWords, int32_t poolWords) {
    if (model.ShowMemory(freeWords, poolWords, Now())) Apply();
}

void CStatDlg::Reset(int clearCounters) {
    // The model builds its title with the program name it still holds, so UpdateTitle has to
    // follow to renew both.
    model.Reset(clearCounters);
    UpdateTitle();
    Apply();
}

void CStatDlg::SetState(int code) {
    model.SetState(code);
    Apply();
}

void CStatDlg::UpdateElapsed() {
    // The model compares this time with the last one shown, so repeated calls within a second
    // change nothing.
    model.now = Now();
    model.UpdateElapsed();
    Apply();
}

void CStatDlg::SetInterruptButton(int on) {
    // Turning the button on discards an earlier answer, which would otherwise go out with the next
    // progress report.
    if (on != 0) model.interruptFlag = INTERRUPT_NONE;
    interrupt_->Enable(on != 0);
}

void CStatDlg::Refresh() {
    model.now = Now();
    model.Refresh();
    Apply();
    // ChangeValue sends no text event, so OnIntervalChanged does not run. It also replaces
    // unreadable input with the interval in force.
    interval_->ChangeValue(wxString::Format("%d", model.updateInterval));
}

// Zero updates the values but does not hide a window that is already open.
void CStatDlg::RefreshAndShow(int show) {
    Refresh();
    if (show) Show(true);
}

void CStatDlg::UpdateTitle() {
    model.programName = theApp != nullptr ? theApp->programTitle : "Praxo 19.0";
    model.UpdateTitle();
    SetTitle(wxString::FromUTF8(model.title));
}

// The calc dialog's answer always replaces the flag, so Cancel withdraws an earlier interrupt. A
// No to the plain question leaves the flag as it was.
void CStatDlg::ApplyInterruptAnswer(bool calcDialog, bool ok, int choice) {
    if (calcDialog)
        model.interruptFlag = CalcInterruptFlag(ok, choice);
    else if (ok)
        model.interruptFlag = INTERRUPT_BY_USER;
    theApp->UpdateSolveButton(+1);
    if (model.interruptFlag != 0) theApp->UpdateSolveButton(-1);
}

void CStatDlg::OnInterruptSolver() {
    // The two integers select the overload from status_logic, not the dialog below. Items 89 and
    // 85 at 1 and 2 lead to the calc dialog, at 1 and 1 to the plain question.
    const bool calc = ::AskCalcInterrupt(theApp->EngineItem(89), theApp->EngineItem(85));
    if (calc) {
        int choice = 0;
        const bool ok = AskCalcInterrupt(this, choice);
        ApplyInterruptAnswer(true, ok, choice);
    } else {
        ApplyInterruptAnswer(false, theApp->AskYesNo("Interrupt the Solver?") == 1, 0);
    }
}

bool AskCalcInterrupt(wxWindow* parent, int& choice) {
    // Counts as Cancel, so the caller sets no interrupt.
    if (theApp->noDialogs) return false;
    wxDialog dlg(parent, wxID_ANY, " Interrupt Calc Section");
    const wxString choices[] = {"Interrupt both Solver and Calc script", "Interrupt Solver but continue Calc script",
                                "Don't interrupt"};
    auto* radio = new wxRadioBox(&dlg, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 3, choices, 1);
    radio->SetSelection(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(radio, 0, wxALL, 8);
    sizer->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dlg.SetSizerAndFit(sizer);
    // The choice is written only after OK; on Cancel the caller's value stays untouched.
    if (dlg.ShowModal() != wxID_OK) return false;
    choice = radio->GetSelection();
    return true;
}
