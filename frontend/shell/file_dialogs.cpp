// The program's file dialog and the range-name chooser.
#include "frontend/shell/file_dialogs.h"

#include <wx/filectrl.h>
#include <wx/generic/filectrlg.h>

#include "frontend/shell/app_logic.h"
#include "frontend/shell/file_dialog_logic.h"
#include "frontend/shell/front_tables.h"
#include "frontend/shell/praxo_shell.h"

namespace {
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

// The toolkit wants the filter without the closing bars.
wxString Wildcard(const std::string& filter) {
    std::string w;
    for (const auto& [text, pattern] : SplitFilter(filter)) w += (w.empty() ? "" : "|") + text + "|" + pattern;
    return wxString::FromUTF8(w);
}

template <typename T>
T* FindChildOf(wxWindow* parent) {
    for (wxWindow* w : parent->GetChildren()) {
        if (T* t = dynamic_cast<T*>(w)) return t;
    }
    for (wxWindow* w : parent->GetChildren()) {
        if (T* t = FindChildOf<T>(w)) return t;
    }
    return nullptr;
}
}  // namespace

// ================================================================ CFileDialog2

CFileDialog2::CFileDialog2(wxWindow* parent, int open, const std::string& title, const std::string& defaultExtension,
                           const std::string& fileName, const std::string& filter, int filterIndex, int helpContext)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(640, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      open_(open), filter_(filter), defaultExtension_(defaultExtension), helpContext_(helpContext) {
    std::string dir, name = fileName;
    const size_t slash = fileName.find_last_of('/');
    if (slash != std::string::npos) {
        dir = fileName.substr(0, slash + 1);
        name = fileName.substr(slash + 1);
    }
    // A folder that is not there (a path typed wrongly before) would show as
    // "*" with nothing in it: the last folder a dialog gave is shown instead.
    if (!dir.empty() && !wxDirExists(wxString::FromUTF8(dir)))
        dir = theApp != nullptr && wxDirExists(wxString::FromUTF8(theApp->lastGoodFolder)) ? theApp->lastGoodFolder
                                                                                         : "";
    files_ = new wxGenericFileCtrl(this, wxID_ANY, wxString::FromUTF8(dir.empty() ? std::string(".") : dir),
                                   wxString::FromUTF8(name), Wildcard(filter),
                                   open ? wxFC_OPEN : wxFC_SAVE);
    nameBox_ = FindChildOf<wxTextCtrl>(files_);
    typeBox_ = FindChildOf<wxChoice>(files_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(files_, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, open ? "&Open" : "&Save"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizer(sizer);
    const int count = static_cast<int>(SplitFilter(filter).size());
    if (filterIndex >= 1 && filterIndex <= count) files_->SetFilterIndex(filterIndex - 1);
    if (!name.empty()) SetNameBoxText(name);
    // The name is typed at once, as in the system's file dialogs.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        if (nameBox_ != nullptr) CallAfter([this] { nameBox_->SetFocus(); });
    });
    Bind(wxEVT_BUTTON, &CFileDialog2::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFileDialog2::OnHelp, this, wxID_HELP);
    if (typeBox_ != nullptr) {
        // After the control has applied the new type.
        typeBox_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
            event.Skip();
            const int chosen = event.GetSelection() + 1;
            CallAfter([this, chosen] { OnFileTypeChange(chosen); });
        });
    }
}

int CFileDialog2::DoModal() {
    if (theApp != nullptr && theApp->noDialogs) return wxID_CANCEL;
    return ShowModal();
}

int CFileDialog2::GetFilterIndex() const {
    return typeBox_ != nullptr ? typeBox_->GetSelection() + 1 : files_->GetFilterIndex() + 1;
}

std::string CFileDialog2::NameBoxText() const { return nameBox_ != nullptr ? Narrow(nameBox_->GetValue()) : ""; }

void CFileDialog2::SetNameBoxText(const std::string& text) {
    if (nameBox_ != nullptr) nameBox_->ChangeValue(wxString::FromUTF8(text));
}

std::string CFileDialog2::ShownFolder() const { return Narrow(files_->GetShownDirectory()); }

std::vector<std::string> CFileDialog2::ListedNames() const {
    std::vector<std::string> names;
    const wxListCtrl* list = files_->GetFileList();
    for (long i = 0; list != nullptr && i < list->GetItemCount(); ++i) names.push_back(Narrow(list->GetItemText(i)));
    return names;
}

void CFileDialog2::ChooseFileType(int filterIndex) {
    files_->SetFilterIndex(filterIndex - 1);
    if (typeBox_ != nullptr) typeBox_->SetSelection(filterIndex - 1);
    OnFileTypeChange(filterIndex);
}

void CFileDialog2::OnFileTypeChange(int filterIndex) {
    std::string changed;
    if (NameForFileType(filter_, filterIndex - 1, NameBoxText(), changed)) SetNameBoxText(changed);
}

void CFileDialog2::OnOK(wxCommandEvent&) {
    std::string name = NameBoxText();
    if (name.empty()) return;
    std::string dir = Narrow(files_->GetDirectory());
    std::string path = name[0] == '/' ? name : (dir.empty() ? name : dir + "/" + name);
    // A folder typed in is gone into, as in the list.
    if (wxDirExists(wxString::FromUTF8(path))) {
        files_->SetDirectory(wxString::FromUTF8(path));
        SetNameBoxText("");
        return;
    }
    std::string ext;
    GetFileExtension(path, ext);
    const std::string typed = TypedNameExtension(filter_, GetFilterIndex() - 1, defaultExtension_);
    if (ext.empty() && !typed.empty()) path += "." + typed;
    // A pipe, socket or device is refused here (its reading could wait for
    // ever); the dialog stays for another choice.
    if (open_ && theApp != nullptr && theApp->RefuseSpecialFile(path)) return;
    if (!open_ && FileExists(path.c_str()) &&
        (theApp == nullptr || theApp->AskYesNo(path + " already exists.\nDo you want to replace it?") == 0))
        return;
    path_ = path;
    EndModal(wxID_OK);
}

void CFileDialog2::OnHelp(wxCommandEvent&) {
    if (helpContext_ != 0 && theApp != nullptr) theApp->OpenHelpTopic(helpContext_);
}

// ================================================================ DoFileDialog

int CPRAXOApp::DoFileDialog(int open, std::string& path, const std::string& title, int helpContext,
                            const std::string& defaultExtension, int filterIndex, const std::string& filter) {
    dialogHelpContext = helpContext;
    CFileDialog2 dlg(frame, open, title, defaultExtension, path, filter, filterIndex, helpContext);
    const int answer = dlg.DoModal();
    dialogHelpContext = 0;
    if (answer == wxID_OK) {
        path = dlg.GetPath();
        lastFilterIndex = dlg.GetFilterIndex();
        const size_t slash = path.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
        if (wxDirExists(wxString::FromUTF8(folder))) lastGoodFolder = folder;
    } else {
        path.clear();
    }
    return 1;
}

// ================================================================ CRangeNamesDlg

CRangeNamesDlg::CRangeNamesDlg(const std::vector<std::string>& names, const std::string& preselected, int read,
                               wxWindow* parent)
    : wxDialog(parent, wxID_ANY, RangeNamesCaption(read)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select Excel range for model:"), 0, wxALL, 6);
    combo_ = new wxComboBox(this, 1284, "", wxDefaultPosition, wxSize(300, -1), 0, nullptr, wxCB_DROPDOWN);
    for (const std::string& n : names) combo_->Append(wxString::FromUTF8(n));
    const int at = FindNameByPrefix(names, preselected);
    if (at >= 0) combo_->SetSelection(at);
    sizer->Add(combo_, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND | wxTOP, 6);
    SetSizerAndFit(sizer);
    combo_->SetFocus();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Accept();
        EndModal(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        if (theApp != nullptr) theApp->OpenHelpTopic(131311);
    }, wxID_HELP);
}

int CRangeNamesDlg::DoModal() {
    if (theApp != nullptr && theApp->noDialogs) return wxID_CANCEL;
    return ShowModal();
}

std::string CRangeNamesDlg::BoxText() const { return Narrow(combo_->GetValue()); }

void CRangeNamesDlg::SetBoxText(const std::string& text) { combo_->SetValue(wxString::FromUTF8(text)); }

std::vector<std::string> CRangeNamesDlg::ListedNames() const {
    std::vector<std::string> names;
    for (unsigned i = 0; i < combo_->GetCount(); ++i) names.push_back(Narrow(combo_->GetString(i)));
    return names;
}

void CRangeNamesDlg::Accept() { chosenName = BoxText(); }

// ================================================================ File Open

DocumentKind CPRAXOApp::DefaultModelKind() const {
    return DefaultModelKindFor(state != nullptr ? state->FILFMT : 1);
}

void CPRAXOApp::OnFileOpen() {
    // The default model kind's filter first, then all others.
    const std::string filter = BuildOpenFilter(DefaultModelKind(), -1);
    std::string path;
    if (DoFileDialog(1, path, "File Open...", FILE_OPEN_HELP_CONTEXT, "", lastFilterIndex, filter) == 0 ||
        path.empty())
        return;
    if (OpenDocumentFile(path) != nullptr) {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0) wxSetWorkingDirectory(wxString::FromUTF8(path.substr(0, slash)));
    }
}
