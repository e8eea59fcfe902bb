// The program's own file dialog (the file type chosen in it also changes the
// extension of the name typed in it; Help opens the caller's help topic) and
// the chooser of a spreadsheet range name for reading or writing a model.
#pragma once

#include <wx/wx.h>

#include <string>
#include <vector>

class wxGenericFileCtrl;

class CFileDialog2 : public wxDialog {
public:
    // open: 1 open, 0 save (asks before an existing file is replaced).
    // filter: "A (*.a)|*.a|B (*.b)|*.b||"; filterIndex counts from 1.
    CFileDialog2(wxWindow* parent, int open, const std::string& title, const std::string& defaultExtension,
                 const std::string& fileName, const std::string& filter, int filterIndex, int helpContext);

    // wxID_OK or wxID_CANCEL.
    int DoModal();
    std::string GetPath() const { return path_; }
    int GetFilterIndex() const;  // from 1
    // The type list and the name box, as the user sees them.
    void ChooseFileType(int filterIndex);  // from 1; runs the type-change rule
    std::string NameBoxText() const;
    void SetNameBoxText(const std::string& text);
    // The type-change rule, also run after the user picks a type.
    void OnFileTypeChange(int filterIndex);
    // The folder shown and the names listed in it, as the user sees them.
    std::string ShownFolder() const;
    std::vector<std::string> ListedNames() const;

private:
    void OnOK(wxCommandEvent&);
    void OnHelp(wxCommandEvent&);
    int open_;
    std::string filter_, defaultExtension_, path_;
    int helpContext_;
    wxGenericFileCtrl* files_ = nullptr;
    wxTextCtrl* nameBox_ = nullptr;
    wxChoice* typeBox_ = nullptr;
};

// Range names of a workbook: the names in list order, the first that begins
// with the preselected name chosen (ignoring case), a caption for reading or
// writing. OK takes the box's text (a listed name or one typed in) as the
// chosen name; Cancel leaves it empty.
class CRangeNamesDlg : public wxDialog {
public:
    CRangeNamesDlg(const std::vector<std::string>& names, const std::string& preselected, int read,
                   wxWindow* parent);
    int DoModal();  // wxID_OK or wxID_CANCEL
    std::string chosenName;
    // The combo box's text (tests set it as the user types it).
    std::string BoxText() const;
    void SetBoxText(const std::string& text);
    // The names the combo box offers, in its order.
    std::vector<std::string> ListedNames() const;
    void Accept();  // what OK does

private:
    wxComboBox* combo_ = nullptr;
};
