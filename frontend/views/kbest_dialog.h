// K-Best Solution Selection: the modeless dialog that lists the solutions a
// K-best or multi-objective solve stored, and makes one current (Select) or
// reports on some of them (View). The rules are kbest_logic's.
#pragma once

#include <wx/wx.h>

#include <string>
#include <vector>

class CNextBestDlg : public wxDialog {
public:
    explicit CNextBestDlg(wxWindow* parent);

    int solutionCount = 0;
    int restoreNumber = 1;
    std::vector<double> objectiveValues, tradeoffValues;
    std::string tradeoffName;
    static std::string lastTradeoffName;  // kept while the program runs

    wxListBox* candidateList = nullptr;  // 1233
    wxComboBox* tradeoffCombo = nullptr;  // 1235
    wxButton* viewButton = nullptr;       // 1232
    wxButton* selectButton = nullptr;

    // Every showing rebuilds the lists from the engine.
    void OnInitDialog();
    void FillCandidates();
    void UpdateButtons();
    void OnTradeoffChanged();
    void OnSelect();
    void OnView();
    std::vector<int> SelectedLines() const;
};

// The engine's request after a K-best solve: shows the dialog.
void ShowKBestDialog();
// The dialog (made at the first request), or null.
CNextBestDlg* KBestDialog();
