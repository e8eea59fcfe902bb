// Unattended check of the options sheet (PRAXO_GUI_OPTIONS_CHECK names the
// result file): once the engine waits, the sheet is opened through the
// Options command several times and its pages are changed through their
// controls; the sheet's message boxes are answered here and their texts
// recorded. PRAXO_GUI_OPTIONS_SCENARIO=save_fails runs only the Save of a
// configuration file that cannot be written. Without the variable nothing
// here acts.
#include "frontend/shell/options/options_check.h"

#include <wx/radiobox.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frontend/shell/options/options_sheet.h"
#include "frontend/shell/praxo_shell.h"

namespace {

struct OptionsCheck {
    wxTimer timer;
    std::vector<std::function<bool()>> steps;  // a step returning false is tried again
    size_t next = 0;
    int retries = 0;
    std::string report;
    std::vector<std::string> messages;
    std::deque<int> answers;
    std::string path;

    COptionsPropertySheet* sheet() const { return COptionsPropertySheet::current; }
    COptionsPage* page(PageId id) const { return sheet()->Page(id); }

    // One line per key; line breaks inside a value are written as \n.
    void Put(const std::string& key, const std::string& value) {
        std::string v;
        for (char c : value) v += c == '\n' ? std::string("\\n") : std::string(1, c);
        report += key + "=" + v + "\n";
    }
    void Put(const std::string& key, int value) { Put(key, std::to_string(value)); }

    CPRAXOTolerances Engine() const { return CPRAXOTolerances(theApp->state); }

    void SetText(PageId id, int control, const std::string& text) {
        // The change reaches the page as a typed change would.
        static_cast<wxTextCtrl*>(page(id)->Control(control))->SetValue(wxString::FromUTF8(text));
    }
    std::string Text(PageId id, int control) {
        return std::string(static_cast<wxTextCtrl*>(page(id)->Control(control))->GetValue().utf8_str());
    }
    void SetChoice(PageId id, int control, int index) {
        static_cast<wxChoice*>(page(id)->Control(control))->SetSelection(index);
        page(id)->OnFieldChanged();
    }
    void SetCheck(PageId id, int control, bool on) {
        static_cast<wxCheckBox*>(page(id)->Control(control))->SetValue(on);
        page(id)->OnFieldChanged();
    }
    int Enabled(int button) { return sheet()->Button(button)->IsEnabled() ? 1 : 0; }
    std::string PageCaption() { return GetOptionPage(static_cast<PageId>(sheet()->ActivePage())).caption; }
    std::string LastMessage() { return messages.empty() ? "" : messages.back(); }

    // A step that opens the sheet: the steps after it run inside its modal loop.
    void Open() {
        steps.push_back([this] {
            timer.StartOnce(150);
            theApp->OnOptions();
            return true;
        });
        steps.push_back([this] { return sheet() != nullptr; });
    }
    void Step(std::function<void()> fn) {
        steps.push_back([fn] {
            fn();
            return true;
        });
    }
    // Waits until the open sheet has closed.
    void Closed() {
        steps.push_back([this] { return sheet() == nullptr; });
    }

    void Run() {
        if (next >= steps.size()) return Finish();
        const size_t i = next++;
        // Re-armed first: a step may open the modal sheet and not return soon.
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
        COptionsPropertySheet::messageHook = nullptr;
        const std::string temp = path + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "wb")) {
            std::fwrite(report.data(), 1, report.size(), f);
            std::fclose(f);
            std::rename(temp.c_str(), path.c_str());
        }
    }

    // A picture of the sheet beside the report (for a look at its layout).
    void Picture(const std::string& name) {
        sheet()->Raise();
        sheet()->Update();
        wxYield();
        const wxRect r = sheet()->GetScreenRect();
        wxScreenDC screen;
        wxBitmap bitmap(r.GetWidth(), r.GetHeight());
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, r.GetWidth(), r.GetHeight(), &screen, r.GetLeft(), r.GetTop());
        memory.SelectObject(wxNullBitmap);
        const size_t slash = path.find_last_of('/');
        wxImage::AddHandler(new wxPNGHandler);
        bitmap.SaveFile(wxString::FromUTF8(path.substr(0, slash + 1) + name), wxBITMAP_TYPE_PNG);
    }

    void SaveFails();
    void Full();
};

OptionsCheck* g_check = nullptr;

void OptionsCheck::SaveFails() {
    Open();
    Step([this] {
        SetText(PageId::SP, 1244, "78");
        Put("save_enabled_before", Enabled(COptionsPropertySheet::ID_SAVE));
        sheet()->OnSave();
        Put("save_enabled_after_failure", Enabled(COptionsPropertySheet::ID_SAVE));
        Put("seed_applied", Engine().currentInt[113]);
        sheet()->OnCancel();
    });
    Closed();
}

void OptionsCheck::Full() {
    // First opening shows Interface; the next one the page last active.
    Open();
    Step([this] {
        Put("first_page", PageCaption());
        Picture("options_interface.png");
        sheet()->SelectPage(static_cast<int>(PageId::Linear));
        sheet()->OnCancel();
    });
    Closed();
    Open();
    Step([this] {
        Put("second_page", PageCaption());
        // Valid changes on SP Solver, Interface and General Solver, an invalid
        // one on Model Generator and a valid one on Linear Solver (applied after it).
        SetText(PageId::SP, 1244, "77");
        SetText(PageId::Interface, 1173, "9");
        SetText(PageId::General, 1071, "500");
        SetText(PageId::Generator, 1202, "-1");
        SetText(PageId::Linear, 1080, "2e-7");
        Put("apply_enabled", Enabled(COptionsPropertySheet::ID_APPLY_NOW));
        sheet()->OnApplyNow();
        const CPRAXOTolerances t = Engine();
        Put("invalid_message", LastMessage());
        Put("invalid_page", PageCaption());
        auto* edit = static_cast<wxTextCtrl*>(page(PageId::Generator)->Control(1202));
        Put("invalid_selected", std::string(edit->GetStringSelection().utf8_str()));
        Put("applied_seed", t.currentInt[113]);
        Put("applied_precision", t.currentInt[117]);
        Put("applied_iterations", t.currentInt[8]);
        Put("linear_tolerance_unchanged", t.currentReal[97] == 1e-7 ? "yes" : "no");
        SetText(PageId::Generator, 1202, "100000");
        sheet()->OnCancel();
    });
    Closed();
    // Status Bar cleared and applied; Cancel does not bring it back.
    Open();
    Step([this] {
        SetCheck(PageId::Interface, 1097, false);
        sheet()->OnApplyNow();
        Put("status_bar_after_apply", theApp->frame->GetStatusBar()->IsShown() ? 1 : 0);
        sheet()->OnCancel();
    });
    Closed();
    Step([this] { Put("status_bar_after_cancel", theApp->frame->GetStatusBar()->IsShown() ? 1 : 0); });
    // Default then Cancel keeps the defaults.
    Open();
    Step([this] {
        Put("save_enabled_with_changes", Enabled(COptionsPropertySheet::ID_SAVE));
        sheet()->OnDefault();
        sheet()->OnCancel();
    });
    Closed();
    Step([this] {
        const CPRAXOTolerances t = Engine();
        int differ = 0;
        for (int s = 0; s < t.count; ++s)
            if (t.currentInt[s] != t.defaultInt[s] || t.currentReal[s] != t.defaultReal[s]) ++differ;
        Put("parameters_not_default", differ);
    });
    // Save is enabled only while a page differs from the saved options; OK
    // after changing only the memory limit asks, Yes saves and tells to restart.
    Open();
    Step([this] {
        Put("save_enabled_at_defaults", Enabled(COptionsPropertySheet::ID_SAVE));
        SetText(PageId::Generator, 1082, "64");
        Put("save_enabled_changed", Enabled(COptionsPropertySheet::ID_SAVE));
        SetText(PageId::Generator, 1082, "32");
        Put("save_enabled_back", Enabled(COptionsPropertySheet::ID_SAVE));
        SetText(PageId::Generator, 1082, "64");
        messages.clear();
        answers = {wxYES};
        sheet()->OnOK();
        Put("memory_question", messages.size() > 0 ? messages[0] : "");
        Put("memory_restart", messages.size() > 1 ? messages[1] : "");
    });
    Closed();
    Open();
    Step([this] {
        Put("save_enabled_after_save", Enabled(COptionsPropertySheet::ID_SAVE));
        messages.clear();
        sheet()->OnOK();
        Put("restart_again", LastMessage());
    });
    Closed();
    // Pages through their controls.
    Step([this] {
        CPRAXOTolerances t = Engine();
        t.currentInt[29] = 2;  // FILFMT
        t.SaveToEngine(*theApp->state);
    });
    Open();
    Step([this] {
        Put("file_format_item", static_cast<wxRadioBox*>(page(PageId::Interface)->Control(1001))->GetStringSelection()
                                    .utf8_str().data());
        Put("apply_enabled_unchanged", Enabled(COptionsPropertySheet::ID_APPLY_NOW));
        SetText(PageId::Interface, 1086, "None");
        messages.clear();
        sheet()->OnApplyNow();
        Put("width_none", LastMessage());
        SetText(PageId::Interface, 1086, "85");
        SetText(PageId::General, 1072, "none");
        Put("threads_none", Text(PageId::General, 1072));
        SetChoice(PageId::Linear, 1165, 2);
        std::string cores;
        for (int c : {1166, 1171, 1168, 1169}) cores += page(PageId::Linear)->Control(c)->IsEnabled() ? "1" : "0";
        Put("cores_enabled", cores);
        Put("refactor", Text(PageId::Linear, 1081));
        COptionsPage* lp = page(PageId::Linear);
        lp->OnSpin(lp->spec.Find(1081), 1);
        Put("refactor_up", Text(PageId::Linear, 1081));
        lp->OnSpin(lp->spec.Find(1081), -1);
        Put("refactor_down", Text(PageId::Linear, 1081));
        SetText(PageId::Integer, 1079, "2");
        Put("heuristic_at_2", page(PageId::Integer)->Control(1274)->IsEnabled() ? 1 : 0);
        SetText(PageId::Integer, 1079, "1");
        Put("blocks_1", Text(PageId::Integer, 1079));
        Put("heuristic_at_1", page(PageId::Integer)->Control(1274)->IsEnabled() ? 1 : 0);
        SetText(PageId::SP, 1246, "none");
        messages.clear();
        sheet()->OnApplyNow();
        const CPRAXOTolerances t = Engine();
        Put("messages_after_apply", static_cast<int>(messages.size()));
        Put("applied_lcores", t.currentInt[104]);
        Put("applied_threads", t.currentInt[124]);
        Put("applied_spmaxs", t.currentInt[116]);
        Put("applied_blocks", t.currentInt[126]);
        sheet()->OnCancel();
    });
    Closed();
}

}  // namespace

void UnattendedOptionsCheck() {
    const char* path = std::getenv("PRAXO_GUI_OPTIONS_CHECK");
    if (path == nullptr || g_check != nullptr || theApp == nullptr) return;
    g_check = new OptionsCheck();
    g_check->path = path;
    COptionsPropertySheet::messageHook = [](const std::string& text, long style) {
        g_check->messages.push_back(text);
        if (!g_check->answers.empty()) {
            const int a = g_check->answers.front();
            g_check->answers.pop_front();
            return a;
        }
        return (style & wxYES_NO) != 0 ? static_cast<int>(wxNO) : static_cast<int>(wxOK);
    };
    const char* scenario = std::getenv("PRAXO_GUI_OPTIONS_SCENARIO");
    if (scenario != nullptr && std::string(scenario) == "save_fails")
        g_check->SaveFails();
    else
        g_check->Full();
    g_check->timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { g_check->Run(); });
    g_check->timer.StartOnce(500);
}
