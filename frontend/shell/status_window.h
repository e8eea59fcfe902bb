// The solver status window (modeless) and the calc-section interrupt dialog.
// What they show and decide lives in status_logic; these classes copy the
// field texts into their controls and ask the user.
#pragma once

#include <wx/wx.h>

#include <map>

#include "frontend/shell/status_logic.h"

class CStatDlg : public wxDialog {
public:
    explicit CStatDlg(wxWindow* parent);

    StatusModel model;

    // Engine-facing entries.
    void OnStatusUpdate(int code, int value);
    void OnSolverProgress(int32_t* ints, double* doubles);
    void ShowMemory(int32_t freeWords, int32_t poolWords);
    void Reset(int clearCounters);
    void SetState(int code);
    void UpdateElapsed();
    void SetInterruptButton(int on);
    // Window-facing entries.
    void Refresh();
    void RefreshAndShow(int show);
    void UpdateTitle();
    void OnInterruptSolver();
    // The answer of an interrupt question as the flag (calc: the calc-section
    // dialog's answer, else the Yes/No question's).
    void ApplyInterruptAnswer(bool calcDialog, bool ok, int choice);
    int InterruptFlag() const { return model.interruptFlag; }
    void SetInterruptFlag(int flag) { model.interruptFlag = flag; }
    wxButton* InterruptButton() const { return interrupt_; }

private:
    void Apply();  // changed field texts into the controls
    void OnIntervalChanged(wxCommandEvent&);
    std::map<int, wxStaticText*> controls_;
    wxTextCtrl* interval_ = nullptr;
    wxButton* interrupt_ = nullptr;
};

// " Interrupt Calc Section": choice 0, 1 or 2; false for Cancel.
bool AskCalcInterrupt(wxWindow* parent, int& choice);
