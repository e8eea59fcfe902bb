// The program's help: the HTML help book beside the program (built from the
// general pages, the HELP texts and the message catalogue) in wxWidgets' help
// window, with its contents, index and search.
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpfrm.h>
#include <wx/sysopt.h>

#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"

void CPRAXOApp::OpenHelpTopic(int context) { OpenHelpPage(HelpPageForContext(context)); }

namespace {

// The modal dialog the user is answering, if any (the innermost one).
wxDialog* ModalDialogShown() {
    wxDialog* found = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsShown() && d->IsModal()) found = d;
    return found;
}

// Without a window manager a new dialog opens beneath the windows already
// shown; the help dialog comes to the front once it is shown.
class FrontHelpController : public wxHtmlHelpController {
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    wxHtmlHelpDialog* CreateHelpDialog(wxHtmlHelpData* data) override {
        wxHtmlHelpDialog* dialog = wxHtmlHelpController::CreateHelpDialog(data);
        dialog->Bind(wxEVT_SHOW, [dialog](wxShowEvent& e) {
            if (e.IsShown()) dialog->CallAfter([dialog] { dialog->Raise(); });
            e.Skip();
        });
        return dialog;
    }
};

// Shows the page, or the page otherwise when the book lacks it (looked up
// first: a modal help shows itself on the first Display, and returns when it
// is closed); the page shown is noted before.
void DisplayPage(wxHtmlHelpController& help, const std::string& page, const std::string& otherwise,
                 std::string& shown) {
    const bool inBook = !help.GetHelpData()->FindPageByName(wxString::FromUTF8(page)).empty();
    shown = inBook ? page : otherwise;
    help.Display(wxString::FromUTF8(shown));
}

}  // namespace

void CPRAXOApp::OpenHelpPage(const std::string& page, const std::string& otherwise) {
    if (noDialogs) {
        lastHelpPage = page;
        return;
    }
    // The desktop's MIME database also calls .htm files XHTML, and the HTML
    // window shows those as plain text, tags and all; the book's pages are
    // HTML, so wxFileSystem's own table of extensions decides.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    auto opened = [this](wxHtmlHelpController& controller) {
        if (controller.AddBook(wxFileName(wxString::FromUTF8(helpFilePath)))) return true;
        Message("Unable to open the help file " + helpFilePath, "Praxo", wxOK | wxICON_INFORMATION);
        return false;
    };
    if (wxDialog* asking = ModalDialogShown()) {
        // Asked from a modal dialog (Explain, a dialog's Help button): a
        // window beside it would take no input until the dialog closes, so
        // the help is a modal dialog above it, back to the dialog when closed.
        FrontHelpController modal(wxHF_DEFAULT_STYLE | wxHF_DIALOG | wxHF_MODAL, asking);
        if (!opened(modal)) return;
        DisplayPage(modal, page, otherwise, lastHelpPage);
        return;
    }
    if (!help) {
        help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, frame);
        if (!opened(*help)) {
            help.reset();
            return;
        }
    }
    DisplayPage(*help, page, otherwise, lastHelpPage);
    // Asked for, the help comes to the front (without a window manager a
    // window shown again stays where it was in the stack).
    if (wxHtmlHelpFrame* shown = help->GetFrame()) shown->Raise();
}
