// The options sheet "Praxo Options": nine pages over the engine's parameter
// snapshot and the button row OK, Apply, Save, Default, Cancel, Help. Each
// page is built from its table (option_rules.h); the page protocol is
// written once in COptionsPage.
#pragma once

#include <wx/wx.h>
#include <wx/notebook.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/shell/options/option_rules.h"

class COptionsPropertySheet;

class COptionsPage : public wxPanel {
public:
    COptionsPage(COptionsPropertySheet* sheet, wxWindow* parent, const OptionPage& spec);

    const OptionPage& spec;
    PageValues values;
    bool modified = false;             // differs from the engine: enables Apply
    bool differsFromSaved = false;     // enables Save
    bool differsFromDefaults = false;  // enables Default

    void OnInitDialog();
    void TakeControls();
    void WriteControls();
    bool DiffersFrom(const CPRAXOTolerances& t);
    // The control of the first invalid field, or none.
    wxWindow* FindInvalidField(const CPRAXOTolerances& t);
    wxWindow* ApplyToEngine();
    void RefreshModified();
    void RefreshSavedMark();
    void RefreshDefaultMark();
    void OnFieldChanged();
    void OnSpin(int field, int delta);
    void SetModified(bool on);

    // The control of a field (by control number), for checks.
    wxWindow* Control(int id) const;

private:
    void Build();
    void ApplyEnabling();
    void FrontEndEffects();
    COptionsPropertySheet* sheet_;
    std::vector<wxWindow*> controls_;
    bool writing_ = false;
};

class COptionsPropertySheet : public wxDialog {
public:
    COptionsPropertySheet(const wxString& caption, wxWindow* parent, int selectPage);
    ~COptionsPropertySheet() override;

    bool ApplyAllPages();
    void ShowInvalidField(COptionsPage* page, wxWindow* control);
    void OnApplyNow();
    void OnSave();
    void OnOK();
    void OnDefault();
    void OnCancel();
    void UpdateSaveButton();
    void UpdateDefaultButton();
    void UpdateApplyButton();

    COptionsPage* Page(PageId id) const { return pages_[static_cast<size_t>(id)]; }
    int ActivePage() const { return book_->GetSelection(); }
    void SelectPage(int index) { book_->SetSelection(static_cast<size_t>(index)); }
    wxButton* Button(int id) const;

    // The sheet open at the moment (one at a time; it is modal).
    static COptionsPropertySheet* current;
    // Takes the place of the message boxes (unattended checks): gets the
    // text and style, returns the answer (wxYES, wxNO, wxCANCEL, wxOK).
    static std::function<int(const std::string& text, long style)> messageHook;

    static constexpr int ID_DEFAULT = 100;
    static constexpr int ID_SAVE = 101;
    static constexpr int ID_APPLY_NOW = 12321;

private:
    int Ask(const std::string& text, long style);
    void Close(int code);
    wxNotebook* book_ = nullptr;
    std::vector<COptionsPage*> pages_;
    wxButton* ok_ = nullptr;
    wxButton* apply_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* default_ = nullptr;
};

// Texts of the sheet's message boxes.
extern const char OPTIONS_INVALID_FIELD_TEXT[];
extern const char OPTIONS_MEMORY_QUESTION_TEXT[];
extern const char OPTIONS_RESTART_TEXT[];
