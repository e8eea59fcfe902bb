// Unattended check of Read Model from Range and Write Model to Range
// (PRAXO_GUI_RANGE_CHECK names the result file, PRAXO_GUI_RANGE_WORKBOOK the
// workbook): once the engine waits, both commands run several times; the
// file dialog and the range dialog are answered here as a user would answer
// them, and what the engine reported is written out. Without the variables
// nothing here acts.
#include "frontend/shell/range_check.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/shell/file_dialogs.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/text_views.h"

namespace {

template <class T>
T* ModalDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal()) return d;
    return nullptr;
}

void Press(wxDialog* dlg, int button) {
    wxCommandEvent e(wxEVT_BUTTON, button);
    e.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(e);
}

std::string Escaped(const std::string& text) {
    std::string v;
    for (char c : text) v += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return v;
}

std::string CurrentDirectory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

struct RangeCheck {
    wxTimer timer;
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    int retries = 0;
    bool commandDone = false;
    std::string report, path, workbook;
    std::string listed;  // the names the last range dialog offered

    void Put(const std::string& key, const std::string& value) { report += key + "=" + Escaped(value) + "\n"; }
    void Put(const std::string& key, int value) { Put(key, std::to_string(value)); }

    // One command: the workbook chosen in the file dialog, then the range
    // dialog answered with range ("" = Cancel).
    void Command(bool read, const std::string& range) {
        steps.push_back([this, read] {
            commandDone = false;
            theApp->state->ERRCODE = 0;
            // The two dialogs are shown; the answers come from the steps below.
            theApp->noDialogs = false;
            timer.StartOnce(150);
            if (read)
                theApp->OnReadModelFromRange();
            else
                theApp->OnWriteModelToRange();
            theApp->noDialogs = true;
            commandDone = true;
            return true;
        });
        steps.push_back([this] {
            auto* files = ModalDialog<CFileDialog2>();
            if (files == nullptr) return false;
            files->SetNameBoxText(workbook);
            Press(files, wxID_OK);
            return true;
        });
        steps.push_back([this, range] {
            auto* names = ModalDialog<CRangeNamesDlg>();
            if (names == nullptr) return false;
            listed.clear();
            for (const std::string& n : names->ListedNames()) listed += (listed.empty() ? "" : ",") + n;
            // What follows (errors, messages) is written out, not shown.
            theApp->noDialogs = true;
            if (range.empty()) {
                names->EndModal(wxID_CANCEL);
            } else {
                names->SetBoxText(range);
                Press(names, wxID_OK);
            }
            return true;
        });
        steps.push_back([this] { return commandDone; });
    }
    void Step(std::function<void()> fn) {
        steps.push_back([fn] {
            fn();
            return true;
        });
    }
    std::string ActiveText() {
        int other = 0;
        CTextDoc* d = theApp->frame != nullptr ? theApp->frame->FindActiveDocument(other) : nullptr;
        return d != nullptr ? d->GetPlainText() : std::string("(no window)");
    }
    void NewModelWindow(const std::string& text) {
        CTextDoc* d = theApp->OpenNewWindow(KIND_MODEL);
        if (d != nullptr) d->SetWindowText(text);
    }

    void Run() {
        if (next >= steps.size()) return Finish();
        const size_t i = next++;
        timer.StartOnce(150);
        if (!steps[i]()) {
            if (++retries > 100) {
                Put("stuck_at_step", static_cast<int>(i));
                return Finish();
            }
            next = i;
            return;
        }
        retries = 0;
    }

    void Finish() {
        timer.Stop();
        const std::string temp = path + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "wb")) {
            std::fwrite(report.data(), 1, report.size(), f);
            std::fclose(f);
            std::rename(temp.c_str(), path.c_str());
        }
    }

    void Build() {
        const std::string start = CurrentDirectory();
        Command(true, "");
        Step([this] { Put("read_cancel_error", theApp->state->ERRCODE); });
        Command(true, "MODEL");
        Step([this, start] {
            Put("read_error", theApp->state->ERRCODE);
            Put("read_text", ActiveText());
            Put("read_directory_kept", CurrentDirectory() == start ? "yes" : "no");
        });
        // Scripts from ranges of the workbook just used.
        Step([this] {
            CTextDoc* d = theApp->documents.front();
            Put("script_range", std::to_string(d->RunScriptRange(ScriptValue::Text("SCRIPT"))) + "," +
                                    std::to_string(d->RunScriptRange(ScriptValue::Text("EMPTY"))) + "," +
                                    std::to_string(d->RunScriptRange(ScriptValue::Text("NOSUCH"))));
        });
        Command(true, "FORMULA");
        Step([this] {
            Put("formula_error", theApp->state->ERRCODE);
            Put("formula_window", ActiveText());
        });
        Command(false, "");
        Step([this] { Put("write_cancel_error", theApp->state->ERRCODE); });
        Step([this] {
            std::string lines;
            for (int i = 1; i <= 500; ++i) lines += "X" + std::to_string(i) + " >= 0;\r\n";
            NewModelWindow(lines);
        });
        Command(false, "SMALL");
        Step([this] {
            Put("write_small_error", theApp->state->ERRCODE);
            Put("cells_in_range", theApp->state->ERRIA1);
            Put("cells_required", theApp->state->ERRIA2);
            NewModelWindow("MAX = X;\r\nX <= 3;\r\n");
        });
        Command(false, "OUTPUT");
        Step([this] {
            Put("write_error", theApp->state->ERRCODE);
            Put("write_directory", CurrentDirectory());
        });
        Command(true, "OUTPUT");
        Step([this] {
            Put("read_back", ActiveText());
            // The write left the workbook's hidden record of the cells
            // written: no dialog offers it, and a write naming it is refused.
            Put("listed_after_write", listed);
            NewModelWindow("MAX = Y;\r\n");
        });
        Command(false, "_PraxoWritten");
        Step([this] {
            Put("write_record_error", theApp->state->ERRCODE);
            Put("write_record_listed", listed);
        });
    }
};

RangeCheck* g_check = nullptr;

}  // namespace

void UnattendedRangeCheck() {
    const char* path = std::getenv("PRAXO_GUI_RANGE_CHECK");
    const char* workbook = std::getenv("PRAXO_GUI_RANGE_WORKBOOK");
    if (path == nullptr || workbook == nullptr || g_check != nullptr || theApp == nullptr) return;
    g_check = new RangeCheck();
    g_check->path = path;
    g_check->workbook = workbook;
    g_check->Build();
    g_check->timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { g_check->Run(); });
    g_check->timer.StartOnce(500);
}
