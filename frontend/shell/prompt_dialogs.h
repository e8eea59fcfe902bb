// The modal dialogs through which a running model talks to the user: the
// error dialog, warning, pause, pager, text and value prompts and the
// scenario index. Texts and answers follow prompt_logic.
#pragma once

#include <wx/wx.h>

#include <string>

// Error dialog: code and text, with Explain, Copy and (during a calc
// section's own solve) Interrupt.
void ShowErrorDialog(int code, const std::string& text);

// Warning: true when the user chose OK.
bool AskWarning(const std::string& text);

// The pause dialog, kept for the program's run so that it reopens where the
// user left it. Returns 1 for Interrupt (also Esc), 0 for Resume.
class CPauseDlg {
public:
    int Run(wxWindow* parent, const std::string& text);
private:
    wxRect placement_;
    bool placementValid_ = false;
};

// The pager: "...More..." closes it; it reopens where the user left it.
class CMoreDlg {
public:
    void Run(wxWindow* parent);
private:
    wxRect placement_;
    bool placementValid_ = false;
};

// Text prompt: false for Cancel.
bool AskResponse(wxWindow* parent, const std::string& prompt, std::string& answer);
// Value prompt of a run-time input: false for Cancel.
bool AskRuntimeValue(wxWindow* parent, const std::string& prompt, const std::string& name, double& value);
// Scenario index: false for Cancel; index in/out.
bool AskScenarioIndex(wxWindow* parent, int& index);
