// The program's help: the HTML help book beside the program (built from the
// general pages, the HELP texts and the message catalogue) in wxWidgets' help
// window, with its contents, index and search.
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/sysopt.h>

#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"

void CPRAXOApp::OpenHelpTopic(int context) { OpenHelpPage(HelpPageForContext(context)); }

void CPRAXOApp::OpenHelpPage(const std::string& page, const std::string& otherwise) {
    if (noDialogs) {
        lastHelpPage = page;
        return;
    }
    if (!help) {
        // The desktop's MIME database also calls .htm files XHTML, and the
        // HTML window shows those as plain text, tags and all; the book's
        // pages are HTML, so wxFileSystem's own table of extensions decides.
        wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
        help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, frame);
        if (!help->AddBook(wxFileName(wxString::FromUTF8(helpFilePath)))) {
            help.reset();
            Message("Unable to open the help file " + helpFilePath, "Praxo", wxOK | wxICON_INFORMATION);
            return;
        }
    }
    lastHelpPage = page;
    if (!help->Display(wxString::FromUTF8(page))) {
        lastHelpPage = otherwise;
        help->Display(wxString::FromUTF8(otherwise));
    }
    // Asked for, the help comes to the front (without a window manager a new
    // window opens beneath the main window).
    if (wxHtmlHelpFrame* shown = help->GetFrame()) shown->Raise();
}
