/*
 * Runs the modal options sheet between the engine's parameters and the user's controls. A page
 * builds its controls from a field table, reads them into its values, and leaves loading,
 * checking, comparing and storing those values to the rule functions. Edits stay in the page until
 * Apply, Save or OK writes a snapshot to the engine; Save also writes the configuration and then
 * refreshes theApp->savedOptions. Three flags on each page, for differences from the engine, the
 * saved options and the defaults, decide which of the sheet's buttons are enabled. The controls
 * must exist and be filled before a comparison, since comparing rereads them.
 */
#include "frontend/shell/options/options_sheet.h"

#include <wx/radiobox.h>
#include <wx/spinbutt.h>
#include <wx/valtext.h>

#include <algorithm>
#include <map>

#include "engine/kernel/config.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/parameters.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/text_views.h"

const char OPTIONS_INVALID_FIELD_TEXT[] = "The selected field contains an invalid value.";
const char OPTIONS_MEMORY_QUESTION_TEXT[] =
    "You will need to save your\noptions and restart Praxo to\nhave the new memory limit take\naffect.\n\n"
    "Save your options now?";
const char OPTIONS_RESTART_TEXT[] = "You must restart Praxo to have\nthe new memory limit take affect.";

COptionsPropertySheet* COptionsPropertySheet::current = nullptr;
// Empty unless a check sets it; Ask then goes on to its own handling.
std::function<int(const std::string&, long)> COptionsPropertySheet::messageHook;

namespace {

// Slots of the Interface page's front-end settings.
constexpr int SLOT_STAWIN = 23, SLOT_STABAR = 28, SLOT_TOOLBR = 30;

// Changes to a snapshot reach the engine only through SaveToEngine. OnDefault relies on this: it
// takes a second snapshot of the old values after setting the first one to defaults.
CPRAXOTolerances EngineSnapshot() { return CPRAXOTolerances(theApp->state); }

// UTF-8, to match the FromUTF8 calls that put the same text back into the controls.
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

// ================================================================ page

COptionsPage::COptionsPage(COptionsPropertySheet* sheet, wxWindow* parent, const OptionPage& page)
    : wxPanel(parent, wxID_ANY), spec(page), sheet_(sheet) {
    // One value per field: index k means the same field in spec.fields, values and controls_.
    values.resize(spec.fields.size());
    Build();
}

// Makes the controls in table order, collecting them into blocks: a radio box is a block of its
// own, other fields are rows of the open group. The blocks are then spread over the columns by
// their row counts, so the order of the table also decides the layout.
void COptionsPage::Build() {
    controls_.assign(spec.fields.size(), nullptr);
    // Groups (a caption and its rows), then spread over columns.
    struct Block {
        wxSizer* sizer;
        // Height estimate in text lines, used to balance the columns.
        int rows;
    };
    std::vector<Block> blocks;
    wxSizer* group = nullptr;
    // The captions of each group's fields, which share the widest one's width
    // so that the fields line up.
    std::map<wxSizer*, std::vector<wxStaticText*>> groupLabels;
    // The count starts at 1 for the caption, also when there is none, so a group of three fields
    // ends with 4 rows. A null or empty caption gives a plain sizer without a box.
    auto start_group = [&](const char* caption) {
        if (caption != nullptr && *caption != '\0')
            group = new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8(caption));
        else
            group = new wxBoxSizer(wxVERTICAL);
        blocks.push_back({group, 1});
    };
    for (size_t k = 0; k < spec.fields.size(); ++k) {
        const OptionField& f = spec.fields[k];
        const int index = static_cast<int>(k);
        if (f.kind == FieldKind::Radio) {
            wxArrayString items;
            for (const char* s : f.items) items.Add(wxString::FromUTF8(s));
            auto* radio = new wxRadioBox(this, f.id, wxString::FromUTF8(f.caption), wxDefaultPosition, wxDefaultSize,
                                         items, 1, wxRA_SPECIFY_COLS);
            radio->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { OnFieldChanged(); });
            controls_[k] = radio;
            auto* holder = new wxBoxSizer(wxVERTICAL);
            holder->Add(radio, 0, wxEXPAND);
            // One row per choice and one for the caption: three items count as 4.
            blocks.push_back({holder, static_cast<int>(f.items.size()) + 1});
            // Closes the open group, so the next field starts a new block even if its table entry
            // names no group.
            group = nullptr;
            continue;
        }
        // A null group continues the open one; an empty string is not null and so starts a new
        // group without a caption.
        if (f.group != nullptr || group == nullptr) start_group(f.group);
        ++blocks.back().rows;
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        if (f.kind == FieldKind::Check) {
            auto* check = new wxCheckBox(this, f.id, wxString::FromUTF8(f.caption));
            check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFieldChanged(); });
            controls_[k] = check;
            row->Add(check, 0, wxALIGN_CENTER_VERTICAL);
        } else {
            // A field without a caption gets no label and takes no part in the alignment below.
            if (*f.caption != '\0') {
                auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(f.caption));
                groupLabels[group].push_back(label);
                row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
            }
            if (f.kind == FieldKind::Combo) {
                auto* choice = new wxChoice(this, f.id);
                for (const char* s : f.items) choice->Append(wxString::FromUTF8(s));
                choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFieldChanged(); });
                controls_[k] = choice;
                row->Add(choice, 1, wxALIGN_CENTER_VERTICAL);
            } else {
                auto* edit = new wxTextCtrl(this, f.id, "", wxDefaultPosition, wxSize(110, -1));
                // The filter restricts what can be typed; whether the number is acceptable is
                // decided in ApplyToEngine.
                if (f.digitsOnly) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
                // Events during WriteControls are ignored: OnFieldChanged would read controls that
                // are not yet written and overwrite their new values.
                edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
                    if (!writing_) OnFieldChanged();
                });
                controls_[k] = edit;
                row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
                if (f.spin != 0) {
                    auto* spin = new wxSpinButton(this, f.spin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
                    // The field holds the value; the button only reports up and down.
                    spin->SetRange(-1000000, 1000000);
                    spin->SetValue(0);
                    // The veto keeps the button's own position at 0, so repeated steps do not run
                    // into the end of its range. The field index is captured by value because the
                    // handler runs long after this loop.
                    spin->Bind(wxEVT_SPIN_UP, [this, index](wxSpinEvent& e) {
                        OnSpin(index, 1);
                        e.Veto();
                    });
                    spin->Bind(wxEVT_SPIN_DOWN, [this, index](wxSpinEvent& e) {
                        OnSpin(index, -1);
                        e.Veto();
                    });
                    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
                }
            }
        }
        group->Add(row, 0, wxEXPAND | wxALL, 2);
    }
    // Alignment is per group: labels 40 and 65 pixels wide both become 65, whatever the other
    // groups need.
    for (auto& [sizer, labels] : groupLabels) {
        int widest = 0;
        for (wxStaticText* l : labels) widest = std::max(widest, l->GetBestSize().x);
        for (wxStaticText* l : labels) l->SetMinSize(wxSize(widest, -1));
    }
    // Each block goes to the column with the fewest rows so far.
    int total = 0;
    for (const Block& b : blocks) total += b.rows;
    // 16 rows still fit two columns; 17 give three.
    const int columnCount = total > 16 ? 3 : 2;
    std::vector<wxBoxSizer*> columns;
    std::vector<int> heights(static_cast<size_t>(columnCount), 0);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    for (int c = 0; c < columnCount; ++c) {
        columns.push_back(new wxBoxSizer(wxVERTICAL));
        top->Add(columns.back(), 1, wxEXPAND | wxALL, 4);
    }
    for (const Block& b : blocks) {
        // min_element returns the first of equal columns, so ties go left. With two columns,
        // blocks of 5, 3, 4 and 2 rows go left, right, right, left, and both columns end at 7.
        const size_t c = static_cast<size_t>(std::min_element(heights.begin(), heights.end()) - heights.begin());
        columns[c]->Add(b.sizer, 0, wxEXPAND | wxBOTTOM, 6);
        heights[c] += b.rows;
    }
    SetSizer(top);
}

// Returns null when the page has no field with this number.
wxWindow* COptionsPage::Control(int id) const {
    const int k = spec.Find(id);
    return k < 0 ? nullptr : controls_[static_cast<size_t>(k)];
}

// The casts depend on Build having made the control that belongs to each field kind. Edit text is
// taken as typed, without a check; a combo with no selection gives -1.
void COptionsPage::TakeControls() {
    for (size_t k = 0; k < spec.fields.size(); ++k) {
        wxWindow* w = controls_[k];
        switch (spec.fields[k].kind) {
        case FieldKind::Check: values[k].index = static_cast<wxCheckBox*>(w)->GetValue() ? 1 : 0; break;
        case FieldKind::Combo: values[k].index = static_cast<wxChoice*>(w)->GetSelection(); break;
        case FieldKind::Radio: values[k].index = static_cast<wxRadioBox*>(w)->GetSelection(); break;
        case FieldKind::Edit: values[k].text = Narrow(static_cast<wxTextCtrl*>(w)->GetValue()); break;
        }
    }
}

// The reverse of TakeControls, with writing_ set so that text events are not taken for edits by
// the user.
void COptionsPage::WriteControls() {
    writing_ = true;
    for (size_t k = 0; k < spec.fields.size(); ++k) {
        wxWindow* w = controls_[k];
        switch (spec.fields[k].kind) {
        case FieldKind::Check: static_cast<wxCheckBox*>(w)->SetValue(values[k].index != 0); break;
        case FieldKind::Combo: static_cast<wxChoice*>(w)->SetSelection(values[k].index); break;
        case FieldKind::Radio:
            // A radio box cannot be cleared, so a negative index leaves its selection alone,
            // whereas a combo accepts -1 as no selection.
            if (values[k].index >= 0) static_cast<wxRadioBox*>(w)->SetSelection(values[k].index);
            break;
        case FieldKind::Edit: {
            auto* edit = static_cast<wxTextCtrl*>(w);
            const wxString text = wxString::FromUTF8(values[k].text);
            // Unchanged text is left alone so that the caret stays put while the user types. After
            // a rewrite the caret is limited to the new length: position 5 in a text now 3 long
            // becomes 3.
            if (edit->GetValue() != text) {
                const long caret = edit->GetInsertionPoint();
                edit->ChangeValue(text);
                edit->SetInsertionPoint(std::min<long>(caret, edit->GetLastPosition()));
            }
            break;
        }
        }
    }
    writing_ = false;
}

// Fills the page from the engine, dropping unapplied edits. WriteControls must come before the
// three refreshes, because they read the controls back into values. OnDefault uses this to show
// defaults by placing them in the engine for a moment.
void COptionsPage::OnInitDialog() {
    const CPRAXOTolerances t = EngineSnapshot();
    values = LoadPage(spec, t);
    WriteControls();
    ApplyEnabling();
    RefreshSavedMark();
    RefreshDefaultMark();
    RefreshModified();
}

// Has a side effect: values is overwritten with what the controls hold now.
bool COptionsPage::DiffersFrom(const CPRAXOTolerances& t) {
    TakeControls();
    return PageDiffersFrom(spec, values, t);
}

// Checks values as they stand, so the caller must have called TakeControls first. The leading ::
// picks the rule function instead of this method.
wxWindow* COptionsPage::FindInvalidField(const CPRAXOTolerances& t) {
    const int k = ::FindInvalidField(spec, values, t);
    return k < 0 ? nullptr : controls_[static_cast<size_t>(k)];
}

// Returns null on success, or the control of the first invalid field, in which case nothing of
// this page is stored. The snapshot is taken afresh so that storing this page keeps what other
// pages have just applied.
wxWindow* COptionsPage::ApplyToEngine() {
    TakeControls();
    CPRAXOTolerances t = EngineSnapshot();
    if (wxWindow* bad = FindInvalidField(t)) return bad;
    StorePage(spec, values, t);
    t.SaveToEngine(*theApp->state);
    // The Interface page's settings the front end shows at once.
    if (spec.id == PageId::Interface) FrontEndEffects();
    SetModified(false);
    return nullptr;
}

// Takes its own snapshot, so it must run after SaveToEngine to see the new settings.
void COptionsPage::FrontEndEffects() {
    const CPRAXOTolerances t = EngineSnapshot();
    CMainFrame* frame = theApp->frame;
    if (frame == nullptr) return;
    if (wxStatusBar* bar = frame->GetStatusBar()) {
        bar->Show(t.currentInt[SLOT_STABAR] != 0);
        // Lays the frame out again, as showing or hiding the bar changes the room left for the
        // rest.
        frame->SendSizeEvent();
    }
    if (wxToolBar* tools = frame->GetToolBar()) tools->Show(t.currentInt[SLOT_TOOLBR] != 0);
    // Switching the setting off closes an open status window; switching it on opens nothing here.
    if (t.currentInt[SLOT_STAWIN] == 0 && theApp->statusWindow != nullptr && theApp->statusWindow->IsShown())
        theApp->statusWindow->Show(false);
    int other = 0;
    if (CTextView* v = frame->FindActiveView(other)) v->ScheduleColoring();
}

// The button depends on all pages, so the sheet works it out again.
void COptionsPage::SetModified(bool on) {
    modified = on;
    sheet_->UpdateApplyButton();
}

// Compares instead of just noting an edit: typing the old value back disables Apply again, if no
// other page differs.
void COptionsPage::RefreshModified() { SetModified(DiffersFrom(EngineSnapshot())); }

// Separate from modified: after Apply without Save, the page matches the engine but can still
// differ from the saved options.
void COptionsPage::RefreshSavedMark() {
    differsFromSaved = DiffersFrom(theApp->savedOptions);
    sheet_->UpdateSaveButton();
}

// The defaults are set in a local snapshot, so the engine is not touched.
void COptionsPage::RefreshDefaultMark() {
    CPRAXOTolerances t = EngineSnapshot();
    t.SetDefaults();
    differsFromDefaults = DiffersFrom(t);
    sheet_->UpdateDefaultButton();
}

// Works from values, so these must be up to date before the call.
void COptionsPage::ApplyEnabling() {
    const std::vector<bool> on = EnabledFields(spec, values);
    for (size_t k = 0; k < on.size(); ++k)
        if (controls_[k]->IsEnabled() != on[k]) controls_[k]->Enable(on[k]);
}

// Normalized values must reach the controls before the refreshes, which call TakeControls and
// would otherwise replace them with the old contents.
void COptionsPage::OnFieldChanged() {
    TakeControls();
    if (NormalizeAfterChange(spec, values)) WriteControls();
    RefreshModified();
    RefreshSavedMark();
    RefreshDefaultMark();
    ApplyEnabling();
}

// WriteControls raises no change handling of its own, so OnFieldChanged is called directly to
// normalize and update the marks.
void COptionsPage::OnSpin(int field, int delta) {
    TakeControls();
    if (SpinField(spec, values, field, delta, theApp->savedOptions)) WriteControls();
    OnFieldChanged();
}

// ================================================================ sheet

COptionsPropertySheet::COptionsPropertySheet(const wxString& caption, wxWindow* parent, int selectPage)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    current = this;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    book_ = new wxNotebook(this, wxID_ANY);
    // Page() uses a PageId as an index into pages_, so the table's order must match the enum. Each
    // page keeps a reference to its table entry, which must therefore outlive the sheet.
    for (const OptionPage& spec : OptionPages()) {
        auto* page = new COptionsPage(this, book_, spec);
        pages_.push_back(page);
        book_->AddPage(page, wxString::FromUTF8(spec.caption));
    }
    sizer->Add(book_, 1, wxEXPAND | wxALL, 6);
    // From the right: OK, Apply, Save, Default, Cancel, Help.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* help = new wxButton(this, wxID_HELP, "&Help");
    wxButton* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    default_ = new wxButton(this, ID_DEFAULT, "&Default");
    save_ = new wxButton(this, ID_SAVE, "&Save");
    apply_ = new wxButton(this, ID_APPLY_NOW, "&Apply");
    ok_ = new wxButton(this, wxID_OK, "&OK");
    ok_->SetDefault();
    row->AddStretchSpacer();
    for (wxButton* b : {help, cancel, default_, save_, apply_, ok_}) {
        b->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        row->Add(b, 0, wxLEFT, 8);
    }
    sizer->Add(row, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    apply_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApplyNow(); });
    save_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    default_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefault(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Help opens the topic of the page shown.
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int shown = ActivePage() < 0 ? 0 : ActivePage();
        theApp->OpenHelpTopic(DialogHelpContext(OptionPages()[static_cast<size_t>(shown)].templateId));
    });
    // The window's close box counts as Cancel, so it too records the page shown and ends the modal
    // loop.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });

    // Runs after the buttons and all pages exist, since loading a page updates the buttons from
    // the flags of every page.
    for (COptionsPage* p : pages_) p->OnInitDialog();
    UpdateSaveButton();
    UpdateDefaultButton();
    UpdateApplyButton();
    // An index out of range, such as the -1 ActivePage gives without a selection, opens the first
    // page.
    if (selectPage < 0 || selectPage >= static_cast<int>(pages_.size())) selectPage = 0;
    book_->SetSelection(static_cast<size_t>(selectPage));
}

COptionsPropertySheet::~COptionsPropertySheet() {
    // The test keeps a sheet from clearing the pointer after another one has taken it over.
    if (current == this) current = nullptr;
}

// Cancel and Help are not kept as members and give null here.
wxButton* COptionsPropertySheet::Button(int id) const {
    switch (id) {
    case wxID_OK: return ok_;
    case ID_APPLY_NOW: return apply_;
    case ID_SAVE: return save_;
    case ID_DEFAULT: return default_;
    default: return nullptr;
    }
}

// The hook takes precedence over noDialogs. Without dialogs the text goes to stderr and a yes/no
// question is answered No, so in OnOK a changed memory limit closes the sheet without saving.
int COptionsPropertySheet::Ask(const std::string& text, long style) {
    if (messageHook) return messageHook(text, style);
    if (theApp->noDialogs) {
        std::fprintf(stderr, "Praxo Options: %s\n", text.c_str());
        return (style & wxYES_NO) != 0 ? wxNO : wxOK;
    }
    return wxMessageBox(wxString::FromUTF8(text), "Praxo Options", style, this);
}

// Hides wxWindow::Close(bool) within this class: the argument is the modal result. The sheet must
// be running under ShowModal, as EndModal requires.
void COptionsPropertySheet::Close(int code) {
    // The page shown first by the next Options command.
    theApp->lastOptionsPage = ActivePage();
    EndModal(code);
}

// Stops at the first page with an invalid field, after reporting it. Pages earlier in APPLY_ORDER
// stay applied; there is no rollback.
bool COptionsPropertySheet::ApplyAllPages() {
    for (PageId id : APPLY_ORDER) {
        COptionsPage* page = Page(id);
        if (wxWindow* bad = page->ApplyToEngine()) {
            ShowInvalidField(page, bad);
            return false;
        }
        page->SetModified(false);
    }
    return true;
}

// The page is brought to the front first, because a control on a hidden page cannot usefully take
// the focus. Edit text is selected so that typing replaces it; other controls just get the focus.
void COptionsPropertySheet::ShowInvalidField(COptionsPage* page, wxWindow* control) {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) book_->SetSelection(i);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
        edit->SelectAll();
        edit->ShowPosition(0);
    }
    control->SetFocus();
    Ask(OPTIONS_INVALID_FIELD_TEXT, wxOK | wxICON_EXCLAMATION);
}

void COptionsPropertySheet::OnApplyNow() { ApplyAllPages(); }

// Applies first, so an invalid field prevents writing. If writing fails, savedOptions and the
// pages' marks stay as they were, and Save remains available for another try.
void COptionsPropertySheet::OnSave() {
    if (ApplyAllPages()) {
        int32_t status = 0;
        const std::string& dir1 = theApp->moduleDirectory;
        const std::string& dir2 = theApp->startupDirectory;
        PUTCONFIG(*theApp->state, dir1.c_str(), static_cast<int32_t>(dir1.size()), dir2.c_str(),
                  static_cast<int32_t>(dir2.size()), 260, status);
        if (status != 0) {
            ERRMSH(theApp->work, *theApp->state, ERR_UNABLE_TO_WRITE_PARAMETERS);
        } else {
            theApp->savedOptions.LoadFromEngine(*theApp->state);
            // No comparison is needed: every page has just been applied, and savedOptions was read
            // from that same engine state.
            for (COptionsPage* p : pages_) p->differsFromSaved = false;
        }
    }
    UpdateSaveButton();
}

// Applies everything, then looks at the memory limit. Saved 32 and now 64 asks whether to save:
// Cancel keeps the sheet open with the settings already applied, No closes without saving, Yes
// saves and mentions the restart. Saved and current both 64 asks nothing, but the restart is
// mentioned if the effective limit differs from the one in use.
void COptionsPropertySheet::OnOK() {
    if (!ApplyAllPages()) return;
    const CPRAXOTolerances fresh = EngineSnapshot();
    const int slot = CPRAXOTolerances::SLOT_MXMEMB;
    const int saved = theApp->savedOptions.currentInt[slot];
    if (saved != fresh.currentInt[slot]) {
        const int answer = Ask(OPTIONS_MEMORY_QUESTION_TEXT, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        if (answer == wxCANCEL) return;
        if (answer == wxYES) {
            OnSave();
            Ask(OPTIONS_RESTART_TEXT, wxOK | wxICON_INFORMATION);
        }
        Close(wxID_OK);
        // Returns here so that the restart message below is not shown a second time.
        return;
    }
    // A limit saved earlier in this run takes effect only at the next start;
    // 0 (None) starts with the default, as start-up reads it.
    if (EffectiveMemoryLimit(fresh, saved) != theApp->memoryLimitInEffect)
        Ask(OPTIONS_RESTART_TEXT, wxOK | wxICON_INFORMATION);
    Close(wxID_OK);
}

// Shows defaults without applying them: the engine holds them just long enough for the pages to
// load, then gets the earlier values back.
void COptionsPropertySheet::OnDefault() {
    CPRAXOTolerances defaults = EngineSnapshot();
    defaults.SetDefaults();
    const CPRAXOTolerances before = EngineSnapshot();
    defaults.SaveToEngine(*theApp->state);
    for (PageId id : DEFAULT_ORDER) Page(id)->OnInitDialog();
    before.SaveToEngine(*theApp->state);
    // The pages compared themselves with an engine that held the defaults. With a value of 5 and a
    // default of 10 they found 10 equal to 10; compared again with the restored 5, the page counts
    // as modified and Apply is enabled.
    for (PageId id : DEFAULT_ORDER) {
        Page(id)->RefreshSavedMark();
        Page(id)->RefreshModified();
    }
    DEFPARAM(*theApp->state);
}

// Drops unapplied edits only; what Apply or Save has already put into the engine stays there.
void COptionsPropertySheet::OnCancel() { Close(wxID_CANCEL); }

// One differing page is enough to enable the button. The null test allows calls before the button
// has been created.
void COptionsPropertySheet::UpdateSaveButton() {
    if (save_ == nullptr) return;
    bool any = false;
    for (COptionsPage* p : pages_) any = any || p->differsFromSaved;
    save_->Enable(any);
}

void COptionsPropertySheet::UpdateDefaultButton() {
    if (default_ == nullptr) return;
    bool any = false;
    for (COptionsPage* p : pages_) any = any || p->differsFromDefaults;
    default_->Enable(any);
}

void COptionsPropertySheet::UpdateApplyButton() {
    if (apply_ == nullptr) return;
    bool any = false;
    for (COptionsPage* p : pages_) any = any || p->modified;
    apply_->Enable(any);
}
