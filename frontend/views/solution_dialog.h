// The Solution Report or Chart dialog of a model window and the report
// builder over the program's windows and the engine (the rules are in
// solution_logic).
#pragma once

#include <wx/wx.h>

#include <functional>
#include <string>

#include "frontend/views/solution_logic.h"

class CTextDoc;

class CSolutionDlg : public wxDialog {
public:
    CSolutionDlg(wxWindow* parent, SolutionRequest& request);
    int DoModal();
    // The enabling of the controls by the output, chart type and label modes.
    void UpdateControls();
    // OK: checks the fields; the dialog stays open on an invalid one.
    void OnOK();

    wxComboBox* names = nullptr;      // 1028
    wxCheckBox* nonzero = nullptr;    // 1027
    wxTextCtrl* header = nullptr;     // 1029
    wxRadioBox* output = nullptr;     // Text / Chart
    wxRadioBox* chartType = nullptr;  // the twelve types
    wxRadioBox* valueKind = nullptr;  // Primal / Dual
    wxTextCtrl* lower = nullptr;      // 1142
    wxTextCtrl* upper = nullptr;      // 1143
    wxTextCtrl* bins = nullptr;       // 1241
    wxCheckBox* threeD = nullptr;     // 1258
    wxRadioBox* axisMode = nullptr;
    wxComboBox* axisNames = nullptr;  // 1251
    wxRadioBox* legendMode = nullptr;
    wxComboBox* legendNames = nullptr;  // 1030

    // The dialog open now (for unattended checks), and where its messages go.
    static CSolutionDlg* current;
    static std::function<void(const std::string&)> messageHook;

private:
    // A names box takes a chosen entry in at its edit selection.
    void KeepChosenNames(wxComboBox* box);
    SolutionRequest& request_;
    std::vector<wxWindow*> chartControls_;
};

// Builds the requested report or charts for the model window:
// the current solution, or the listed stored solutions (0-based).
void BuildSolutionReportFor(CTextDoc& doc, SolutionRequest& request, const std::vector<int>& solutions);
// Solver | Solution of the model window.
void ShowSolutionDialog(CTextDoc& doc);
// Shows the Solution dialog with the window's last choices; true after OK.
bool AskSolutionRequest(CTextDoc& doc);

// RECVAR and RLSVAR of the engine: the recorded-values list of the report
// builder keeps values only while the builder records.
void RecordReportedValue(const char* name, double value1, double value2);
void ReleaseReportedValues();
void SetValueRecording(bool on);
