// praxo-gui: the desktop program's start. It finds its own folder, starts the
// start-up trace, checks and loads the engine and the window library from the
// library folder beside it (so a missing library is named instead of the
// loader failing before any window exists), and hands over to the window
// library's start-up.
#include <dlfcn.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "frontend/shell/launch.h"

namespace {

// Folder of the program file, ending with '/'; "" when it cannot be read.
std::string LoadModuleDirectory(std::string& program) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    program = path;
    return program.substr(0, program.find_last_of('/') + 1);
}

// Menu and tool ids keep the program's command numbers, some of them above
// 0x7fff, where wxWidgets checks ids for a limit of another platform of its
// (GTK keeps them as int): that check is passed over. Any other failed
// check is written to standard error when dialogs are off (scripted and
// test runs), where a modal assert dialog would stop the program unattended.
wxAssertHandler_t g_toolkit_assert_handler = nullptr;
bool g_no_dialogs = false;

void OnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    if (msg == "invalid itemid value") return;
    if (g_no_dialogs || g_toolkit_assert_handler == nullptr) {
        std::fprintf(stderr, "%s(%d): assert \"%s\" failed in %s(): %s\n", file.utf8_str().data(), line,
                     cond.utf8_str().data(), func.utf8_str().data(), msg.utf8_str().data());
        return;
    }
    g_toolkit_assert_handler(file, line, func, cond, msg);
}

class PraxoLauncher : public wxApp {
public:
    bool OnInit() override {
        info_.argc = argc;
        info_.argv = argv;
        info_.noDialogs = std::getenv("PRAXO_GUI_NO_DIALOGS") != nullptr;
        g_no_dialogs = info_.noDialogs;
        g_toolkit_assert_handler = wxSetAssertHandler(OnToolkitAssert);
        if (g_toolkit_assert_handler == nullptr) wxSetAssertHandler(nullptr);  // checks are off (release build)
        info_.moduleDirectory = LoadModuleDirectory(info_.programPath);
        if (info_.moduleDirectory.empty()) {
            Report("Unable to load module path.");
            return false;
        }
        trace_.Init(info_.moduleDirectory);
        info_.trace = &trace_;
        trace_.Checkpoint(100);
        const std::string failed =
            CheckRuntimeFiles(info_.moduleDirectory + "../lib/", RuntimeLibraryTable(), handles_);
        trace_.Checkpoint(142);
        if (!failed.empty()) {
            Report("Unable to load: " + failed);
            return false;
        }
        auto start = reinterpret_cast<PraxoGuiStartFn>(dlsym(handles_.back(), PRAXO_GUI_START));
        end_ = reinterpret_cast<PraxoGuiEndFn>(dlsym(handles_.back(), PRAXO_GUI_END));
        if (start == nullptr || end_ == nullptr) {
            Report("Unable to load: " + info_.moduleDirectory + "../lib/" + RuntimeLibraryTable().back());
            return false;
        }
        started_ = start(&info_);
        return started_;
    }

    int OnExit() override {
        if (end_ != nullptr) end_();
        // The libraries stay loaded until the process ends: windows and
        // event handlers of the window library may still be torn down by the
        // toolkit after this point.
        return wxApp::OnExit();
    }

private:
    void Report(const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        if (!info_.noDialogs) wxMessageBox(wxString::FromUTF8(text), "Praxo", wxOK | wxICON_ERROR);
    }

    LaunchInfo info_;
    StartupTrace trace_;
    std::vector<void*> handles_;
    PraxoGuiEndFn end_ = nullptr;
    bool started_ = false;
};

}  // namespace

wxIMPLEMENT_APP(PraxoLauncher);
