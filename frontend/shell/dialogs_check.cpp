// Unattended check of the K-best and Solution dialogs (PRAXO_GUI_DIALOGS_CHECK
// names the result file): once the engine waits, the open model is solved
// from the Solver menu, which stores its K-best solutions and shows K-Best
// Solution Selection; solutions 2 and 5 are viewed as text through the
// Solution dialog; then Solver | Solution charts names in two groups and a
// histogram, and refuses an upper bound and a bin count that are not valid;
// last, a second model window charts with the older @CHART after a solve.
// The dialogs are driven through their controls; a picture of the K-best
// dialog and of the charts are saved beside the result file. Without the variable nothing here acts.
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/charts/chart_doc.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/unattended.h"
#include "frontend/views/chart_window.h"
#include "frontend/views/kbest_dialog.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_views.h"

namespace {

struct DialogsCheck {
    wxTimer timer;
    std::vector<std::function<bool()>> steps;  // a step returning false is tried again
    size_t next = 0;
    int retries = 0;
    std::string report, path, dir;
    std::vector<std::string> messages;

    void Put(const std::string& key, const std::string& value) { report += key + "=" + value + "\n"; }
    void Put(const std::string& key, int value) { Put(key, std::to_string(value)); }

    bool inStep = false;     // a step is running (the engine may pump messages)
    bool modalOpen = false;  // ... inside a dialog the following steps drive

    void Run() {
        // A timer that fires while a step's engine run pumps messages waits
        // for that step, unless the step opened a dialog for the next ones.
        if (inStep && !modalOpen) {
            timer.StartOnce(200);
            return;
        }
        while (next < steps.size()) {
            const size_t at = next;
            const bool outer = inStep, outerModal = modalOpen;
            inStep = true;
            modalOpen = false;
            const bool done = steps[at]();
            inStep = outer;
            modalOpen = outerModal;
            if (!done) {
                if (++retries > 50) {
                    Put("stuck_at_step", static_cast<int>(at));
                    break;
                }
                timer.StartOnce(200);
                return;
            }
            retries = 0;
            if (next == at) ++next;
            // A step that opened a modal dialog runs the rest from inside it.
            if (timer.IsRunning()) return;
        }
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(report.data(), 1, report.size(), f);
            std::fclose(f);
        }
    }
    // A step that opens a modal dialog: the steps after it run inside it.
    void Modal(std::function<void()> open) {
        steps.push_back([this, open] {
            ++next;
            timer.StartOnce(200);
            theApp->noDialogs = false;
            modalOpen = true;
            open();
            modalOpen = false;
            theApp->noDialogs = true;
            return true;
        });
    }
    void Step(std::function<void()> fn) {
        steps.push_back([fn] {
            fn();
            return true;
        });
    }

    // A picture of the screen with the window raised (taken right after the
    // window is shown).
    void Shoot(wxWindow* w, const std::string& name) {
        w->Raise();
        for (wxWindow* top : wxTopLevelWindows) {
            top->Refresh();
            top->Update();
        }
        for (int i = 0; i < 5; ++i) {
            wxMilliSleep(60);
            wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_ALL);
        }
        wxSize screenSize = wxGetDisplaySize();
        const wxRect r(0, 0, screenSize.x, screenSize.y);
        wxBitmap bitmap(r.width, r.height);
        wxMemoryDC mem(bitmap);
        wxScreenDC screen;
        mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
        mem.SelectObject(wxNullBitmap);
        bitmap.SaveFile(wxString::FromUTF8(dir + "/" + name), wxBITMAP_TYPE_PNG);
    }

    // Solver | Solution in the model window.
    static void OpenSolutionDialog() {
        if (CTextDoc* m = Model()) m->frame->Activate();
        wxCommandEvent solution(wxEVT_MENU, ID_SOLUTION);
        theApp->frame->ProcessWindowEvent(solution);
    }

    static CTextDoc* Model() {
        for (CTextDoc* d : theApp->documents)
            if (IsModelKind(d->kind)) return d;
        return nullptr;
    }

    // The Solution dialog open now: the fields set, then OK.
    void FillAndAccept(int output, int type, const std::string& names, const std::string& upper,
                       const std::string& bins) {
        CSolutionDlg* d = CSolutionDlg::current;
        d->output->SetSelection(output);
        d->chartType->SetSelection(type);
        d->UpdateControls();
        d->names->SetValue(wxString::FromUTF8(names));
        d->upper->SetValue(wxString::FromUTF8(upper));
        d->bins->SetValue(wxString::FromUTF8(bins));
        d->OnOK();
    }
    void ChartOnce(int type, const std::string& names, const std::string& key) {
        Modal(OpenSolutionDialog);
        steps.push_back([this, type, names] {
            if (CSolutionDlg::current == nullptr) return false;
            CSolutionDlg* d = CSolutionDlg::current;
            Put(std::string("dialog_") + (type == SOL_HISTO ? "histo" : "bar") + "_bins_enabled",
                (d->output->SetSelection(1), d->chartType->SetSelection(type), d->UpdateControls(),
                 d->bins->IsEnabled() ? 1 : 0));
            Put("dialog_nonzero_enabled", d->nonzero->IsEnabled() ? 1 : 0);
            FillAndAccept(1, type, names, "None", "0");
            return true;
        });
        steps.push_back([this, key] {
            // The run the dialog started may still pump messages: wait for its end.
            if (CSolutionDlg::current != nullptr || !theApp->IsEngineIdle()) return false;
            const auto& windows = ChartWindows();
            if (windows.empty()) {
                Put(key + "_chart", "none");
                return true;
            }
            CChildFrameChartDir* w = windows.back();
            const ChartData& c = w->document()->received();
            Put(key + "_title", std::string(w->GetTitle().utf8_str()));
            Put(key + "_objects", c.m_objectCount);
            Put(key + "_groups", c.m_groupCount);
            Put(key + "_values", c.valueCount());
            std::string legends;
            for (int i = 0; i < c.m_legendCount && i < static_cast<int>(c.m_legends.size()); ++i)
                legends += "[" + c.m_legends[static_cast<size_t>(i)] + "]";
            Put(key + "_legends", legends);
            wxBitmap bitmap;
            Put(key + "_drawn", w->view->BuildBitmap(bitmap) ? "yes" : "no");
            if (bitmap.IsOk()) bitmap.SaveFile(wxString::FromUTF8(dir + "/" + key + "_chart.png"), wxBITMAP_TYPE_PNG);
            return true;
        });
    }

    void Full() {
        // Solver | Solve: the K-best run ends by showing the selection dialog.
        Step([] {
            CTextDoc* m = Model();
            if (m == nullptr) return;
            m->frame->Activate();
            wxCommandEvent solve(wxEVT_MENU, ID_SOLVE);
            theApp->frame->ProcessWindowEvent(solve);
        });
        steps.push_back([this] {
            CNextBestDlg* k = KBestDialog();
            if (k == nullptr || !k->IsShown() || !theApp->IsEngineIdle()) return false;
            Put("kbest_shown", "yes");
            Put("kbest_count", static_cast<int>(k->candidateList->GetCount()));
            for (unsigned i = 0; i < k->candidateList->GetCount(); ++i)
                Put("kbest_line" + std::to_string(i + 1), std::string(k->candidateList->GetString(i).utf8_str()));
            Put("kbest_tradeoff", k->tradeoffName);
            Shoot(k, "kbest_dialog.png");
            // Without a tradeoff variable every line ends in N/A.
            k->tradeoffCombo->SetValue("");
            for (unsigned i = 0; i < k->candidateList->GetCount(); ++i)
                Put("kbest_plain_line" + std::to_string(i + 1), std::string(k->candidateList->GetString(i).utf8_str()));
            // Solutions 2 and 5.
            k->candidateList->SetSelection(wxNOT_FOUND);
            k->candidateList->SetSelection(1);
            k->candidateList->SetSelection(4);
            k->UpdateButtons();
            Put("kbest_view_enabled", k->viewButton->IsEnabled() ? 1 : 0);
            Put("kbest_select_enabled", k->selectButton->IsEnabled() ? 1 : 0);
            return true;
        });
        // Busy engine: View refuses with 1003 and leaves the count alone.
        Step([this] {
            theApp->ChangeBusyCount(0);
            theApp->lastError = 0;
            KBestDialog()->OnView();
            Put("kbest_view_while_busy", theApp->lastError);
            Put("kbest_busy_held", theApp->busyCount);
            theApp->ChangeBusyCount(1);
        });
        Modal([] { KBestDialog()->OnView(); });
        steps.push_back([this] {
            if (CSolutionDlg::current == nullptr) return false;
            FillAndAccept(0, 0, "", "None", "0");
            return true;
        });
        steps.push_back([this] {
            // The run the dialog started may still pump messages: wait for its end.
            if (CSolutionDlg::current != nullptr || !theApp->IsEngineIdle()) return false;
            std::string titles;
            for (CTextDoc* d : theApp->documents)
                if (d->kind == KIND_SOLUTION_REPORT && d->frame != nullptr && d->frame->GetTitle().Contains(" - Solution ")) {
                    // The variable taken in that solution.
                    std::string taken;
                    const std::string text = d->GetPlainText();
                    for (const char* v : {"A", "B", "C", "D", "E"}) {
                        const size_t at = text.find(std::string(" ") + v + " ");
                        if (at != std::string::npos && text.compare(text.find_first_not_of(' ', at + 2), 8, "1.000000") == 0)
                            taken += v;
                    }
                    Put("kbest_taken", taken);
                    titles += "[" + std::string(d->frame->GetTitle().utf8_str()) + "]";
                }
            Put("kbest_report_titles", titles);
            Put("kbest_busy_after", theApp->busyCount);
            Put("kbest_stored_after", theApp->EngineItem(79));
            return true;
        });
        Step([] { KBestDialog()->Hide(); });
        // Solver | Solution as charts.
        ChartOnce(SOL_BAR, "A B : C D", "groups");
        ChartOnce(SOL_HISTO, "Z", "histo");
        // Invalid fields keep the dialog open with their messages.
        Modal(OpenSolutionDialog);
        steps.push_back([this] {
            if (CSolutionDlg::current == nullptr) return false;
            FillAndAccept(1, SOL_HISTO, "Z", "3x", "0");
            Put("upper_message", messages.empty() ? "" : messages.back());
            Put("upper_still_open", CSolutionDlg::current != nullptr && CSolutionDlg::current->IsModal() ? "yes" : "no");
            FillAndAccept(1, SOL_HISTO, "Z", "None", "-3");
            Put("bins_message", messages.empty() ? "" : messages.back());
            Put("bins_still_open", CSolutionDlg::current != nullptr && CSolutionDlg::current->IsModal() ? "yes" : "no");
            Put("bins_kept", theApp->state->NUMBIN);
            CSolutionDlg::current->EndModal(wxID_CANCEL);
            return true;
        });
        steps.push_back([this] {
            // The run the dialog started may still pump messages: wait for its end.
            if (CSolutionDlg::current != nullptr || !theApp->IsEngineIdle()) return false;
            Put("charts_after_refusal", static_cast<int>(ChartWindows().size()));
            return true;
        });
        // The older @CHART of a model's CALC section, after its solve.
        Step([this] {
            CTextDoc* m = theApp->OpenDefaultModelWindow();
            if (m == nullptr) return;
            m->SetWindowText(
                "MODEL:\nSETS:\nS /1..10/: W;\nENDSETS\nSUBMODEL FIX:\n@FOR( S( I): W( I) = I);\nENDSUBMODEL\n"
                "CALC:\n@SOLVE( FIX);\n@CHART( 'W', 'HISTO', 'Classic');\nENDCALC\nEND\n");
            m->frame->Activate();
            wxCommandEvent solve(wxEVT_MENU, ID_SOLVE);
            theApp->frame->ProcessWindowEvent(solve);
            const auto& windows = ChartWindows();
            Put("classic_charts", static_cast<int>(windows.size()));
            if (windows.size() < 3) return;
            const ChartData& c = windows.back()->document()->received();
            Put("classic_values", c.valueCount());
            Put("classic_title", c.m_title);
            Put("classic_legend", c.m_legends.empty() ? "" : c.m_legends[0]);
        });
        Step([this] { Put("done", "yes"); });
    }
};

DialogsCheck* g_check = nullptr;

}  // namespace

void UnattendedDialogsCheck() {
    const char* path = std::getenv("PRAXO_GUI_DIALOGS_CHECK");
    if (path == nullptr || g_check != nullptr || theApp == nullptr) return;
    g_check = new DialogsCheck();
    g_check->path = path;
    const std::string p = path;
    g_check->dir = p.find('/') == std::string::npos ? "." : p.substr(0, p.rfind('/'));
    CSolutionDlg::messageHook = [](const std::string& text) { g_check->messages.push_back(text); };
    g_check->Full();
    g_check->timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { g_check->Run(); });
    g_check->timer.StartOnce(1500);
}
