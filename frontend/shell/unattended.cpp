// Unattended runs of the desktop program, used by the screenshot test:
//   PRAXO_GUI_TYPE        a command typed into the Command Window (through
//                         the X server's test extension) once the engine waits;
//   PRAXO_GUI_READY_FILE  receives the Command Window's text when the engine
//                         waits again after that line;
//   PRAXO_GUI_EDIT_CHECK  receives the results of typing, undo, Ctrl+P and
//                         Command Window trimming checked on the model window;
//   PRAXO_GUI_SOLVE_DIR   a folder: the open model is solved from the Solver
//                         menu; at the end of the engine's run status.txt is
//                         written and the run waits for status.done (a
//                         screenshot), after the run
//                         report.txt and then report.done; solve_check.txt
//                         receives the colouring and interrupt checks;
//   PRAXO_GUI_SOLVE_COMMAND  with PRAXO_GUI_SOLVE_DIR: "debug" runs Solver |
//                         Debug (Ctrl+D) instead of Solver | Solve, "picture"
//                         Solver | Picture | Unpermuted;
//   PRAXO_GUI_CHART_SHOT  with PRAXO_GUI_SOLVE_DIR: after the report the
//                         newest chart window comes to the front, the screen
//                         is saved as chart_window.png, chart.txt is written
//                         and the run waits for chart.done;
//   PRAXO_GUI_INTERRUPT   with PRAXO_GUI_SOLVE_DIR: the status window's
//                         Interrupt button is pressed (and its question
//                         answered Yes) once the solver reports iterations.
//   PRAXO_GUI_CHART_SHOTS with PRAXO_GUI_SOLVE_DIR: each chart window in turn
//                         comes to the front and the screen under it is
//                         saved as chart_shot_N.png (listed in solve_check.txt).
// Without these variables nothing here acts.
#include "frontend/shell/unattended.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>

#include "engine/kernel/host.h"
#include "engine/kernel/item_accessor.h"
#include "frontend/shell/options/options_check.h"
#include "frontend/shell/outline_check.h"
#include "frontend/shell/range_check.h"
#include "frontend/shell/status_window.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/run_logic.h"
#include "frontend/views/text_logic.h"
#include "frontend/views/chart_window.h"
#include "frontend/views/chart_shots.h"
#include "frontend/views/picture_window.h"
#include "frontend/views/text_views.h"

namespace {

int g_lines_handed = 0;
void StartEditCheck();
void WriteReadyFile() {
    const char* path = std::getenv("PRAXO_GUI_READY_FILE");
    CTextDoc* cw = theApp->FindCommandWindow();
    if (path == nullptr || g_lines_handed == 0 || cw == nullptr) return;
    static bool first = true;
    if (first && theApp->frame != nullptr) {
        // Window | Tile: the model window and the Command Window side by side.
        wxCommandEvent tile(wxEVT_MENU, ID_WINDOW_TILE);
        theApp->frame->ProcessWindowEvent(tile);
        if (std::getenv("PRAXO_GUI_EDIT_CHECK") != nullptr) StartEditCheck();
    }
    first = false;
    std::string text = cw->GetPlainText();
    std::string temp = std::string(path) + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), path);
    }
}

// Unattended check of a model window (PRAXO_GUI_EDIT_CHECK names the result
// file): three characters typed through the X server undo in one step, and
// Ctrl+P selects the parenthesis nearest the caret, then its partner.
struct EditCheck {
    wxTimer timer;
    int step = 0;
    std::string original, report;
    CTextView* view = nullptr;
    wxUIActionSimulator sim;
    int waits = 0;
    int first = -1;

    // Simulated keys arrive through the X server: a step whose effect has
    // not shown yet is repeated a little later (for at most ten seconds).
    bool Await(bool done) {
        if (done || waits >= 25) {
            waits = 0;
            return false;
        }
        ++waits;
        --step;
        timer.StartOnce(400);
        return true;
    }

    void Next() {
        CTextDoc* model = nullptr;
        for (CTextDoc* d : theApp->documents)
            if (IsModelKind(d->kind)) model = d;
        if (model == nullptr || model->GetEditView() == nullptr) return Finish("no model window");
        view = model->GetEditView();
        switch (step++) {
        case 0:
            model->frame->Activate();
            view->SetFocus();
            original = model->GetPlainText();
            break;
        case 1:
            // Keys go to the window under the pointer when no window
            // manager gives the focus.
            sim.MouseMove(view->GetScreenRect().GetLeft() + 300, view->GetScreenRect().GetTop() + 5);
            break;
        case 2:
            view->GotoPos(view->GetLength());
            sim.Text("xyz");
            break;
        case 3:
            if (Await(view->GetPlainText() == original + "xyz")) return;
            report += "typed=" + std::string(view->GetPlainText() == original + "xyz" ? "yes" : "no") + "\n";
            sim.Char('z', wxMOD_CONTROL);
            break;
        case 4: {
            if (Await(view->GetPlainText() == original)) return;
            report += "undone=" + std::string(view->GetPlainText() == original ? "yes" : "no") + "\n";
            const int sum = static_cast<int>(original.find("@SUM( ROUTES"));
            view->GotoPos(sum + 8);  // inside "@SUM( ROUTES: ..."
            sim.Char('p', wxMOD_CONTROL);
            break;
        }
        case 5:
            if (Await(view->GetSelectionEnd() - view->GetSelectionStart() == 1)) return;
            first = view->GetSelectionStart();
            report += "first=" + std::to_string(first) + "\n";
            sim.Char('p', wxMOD_CONTROL);
            break;
        case 6: {
            if (Await(view->GetSelectionStart() != first)) return;
            report += "partner=" + std::to_string(view->GetSelectionStart()) + "\n";
            const int sum = static_cast<int>(original.find("@SUM( ROUTES"));
            report += "expected=" + std::to_string(sum + 4) + "," +
                      std::to_string(static_cast<int>(original.find(");", sum))) + "\n";
            // Command Window limit: past WNLINE lines exactly WNTRIM remain.
            double r = 0;
            int32_t most = 20, kept = 10;
            LINKTOPRAX(theApp->work, *theApp->state, 1, ITEM_WNLINE, r, most);
            LINKTOPRAX(theApp->work, *theApp->state, 1, ITEM_WNTRIM, r, kept);
            std::string block;
            for (int i = 0; i < 30; ++i) block += "line " + std::to_string(i) + "\r\n";
            theApp->AppendOutput(block);
            report += "trimmed=" + std::to_string(theApp->FindCommandWindow()->GetEditView()->GetLineCount()) + "\n";
            // A line being typed stays the last line when output comes.
            CTextView* command = theApp->FindCommandWindow()->GetEditView();
            command->AppendText("TERS");
            theApp->AppendOutput("Parameter\r\n: ");
            report += "unfinished=" + command->LastLine() + "\n";
            break;
        }
        case 7:
            // A text without parentheses: Ctrl+P shows error 1001.
            view->SetText("no parentheses here");
            view->GotoPos(3);
            sim.Char('p', wxMOD_CONTROL);
            break;
        case 8:
            if (Await(theApp->lastError == FE_ERROR_NO_MATCHING_PARENTHESIS)) return;
            report += "no_match_error=" + std::to_string(theApp->lastError) + "\n";
            view->SetText(wxString::FromUTF8(original));
            FileChecks(model);
            return Finish("");
        }
        timer.StartOnce(600);
    }
    // Saving and opening through the windows: plain text with line feeds,
    // the px4 document read back, line ends of a data file, a listing.
    void FileChecks(CTextDoc* model) {
        auto read = [](const std::string& path) {
            std::string bytes, error;
            ReadWholeFile(path, bytes, error);
            return bytes;
        };
        const std::string text = model->GetPlainText();
        model->OnSaveDocument("saved.prx");
        report += std::string("saved_prx=") + (read("saved.prx") == WindowTextAsFile(text) &&
                                                           text.find("\r\n") != std::string::npos ? "yes" : "no") + "\n";
        model->OnSaveDocument("saved.px4");
        CTextDoc* px4 = theApp->OpenDocumentFile("saved.px4");
        report += std::string("px4_roundtrip=") + (px4 != nullptr && px4->GetPlainText() == text ? "yes" : "no") + "\n";
        if (FILE* f = std::fopen("ends.pxd", "wb")) {
            std::fputs("a\r\r\nb\nc\rd", f);
            std::fclose(f);
        }
        CTextDoc* data = theApp->OpenDocumentFile("ends.pxd");
        report += std::string("line_ends=") +
                  (data != nullptr && data->GetPlainText() == "a\r\nb\r\nc\rd" && !data->IsModified() ? "yes" : "no") + "\n";
        if (data != nullptr) report += "data_title=" + std::string(data->frame->GetTitle().utf8_str()) + "\n";
        if (FILE* f = std::fopen("listing.prx", "wb")) {
            std::fputs("   1]MODEL:\r\n  12 ]MAX = X;\r\n  13 ]END\r\n", f);
            std::fclose(f);
        }
        CTextDoc* listing = theApp->OpenDocumentFile("listing.prx");
        report += std::string("listing=") +
                  (listing != nullptr && listing->GetPlainText() == "MODEL:\r\nMAX = X;\r\nEND\r\n" ? "yes" : "no") + "\n";
        CTextDoc* fresh = theApp->OpenNewWindow(KIND_MODEL);
        report += "new_title=" + std::string(fresh->frame->GetTitle().utf8_str()) + "\n";
    }

    void Finish(const std::string& problem) {
        report += problem;
        if (FILE* f = std::fopen(std::getenv("PRAXO_GUI_EDIT_CHECK"), "wb")) {
            std::fputs(report.c_str(), f);
            std::fclose(f);
        }
    }
};

void StartEditCheck() {
    // Lives until the process ends (its timer must not outlive the toolkit).
    static EditCheck* check = new EditCheck;
    check->timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { check->Next(); });
    check->timer.StartOnce(2500);
}


// ---------------------------------------------------------------- solve

std::string SolveDir() {
    const char* d = std::getenv("PRAXO_GUI_SOLVE_DIR");
    return d != nullptr ? d : "";
}

void WriteText(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
    }
}

// Hands a moment to the screenshot: writes `name`.txt and keeps the windows
// alive until `name`.done appears (at most 20 seconds).
void Handshake(const std::string& name, const std::string& text) {
    const std::string dir = SolveDir();
    WriteText(dir + "/" + name + ".txt", text);
    const std::string done = dir + "/" + name + ".done";
    for (int i = 0; i < 400 && !FileExists(done.c_str()); ++i) {
        theApp->PumpWaiting();
        wxTheApp->Yield(true);
        wxMilliSleep(50);
    }
}

int g_status_shots = 0;
bool g_solve_started = false;
bool g_interrupt_pressed = false;

std::string StatusFields() {
    CStatDlg* s = theApp->statusWindow;
    if (s == nullptr) return "no status window\n";
    std::string out = "title=" + s->model.title + "\nshown=" + (s->IsShown() ? "yes" : "no") + "\n";
    for (const auto& [id, text] : s->model.fields) out += std::to_string(id) + "=" + text + "\n";
    return out;
}

// Colours of the model window, the interrupt answer and the poll after it.
std::string SolveChecks(CTextDoc* model) {
    std::string report;
    CTextView* v = model->GetEditView();
    const std::string text = model->GetPlainText();
    auto style_of = [&](const std::string& word) {
        const size_t at = text.find(word);
        return at == std::string::npos ? -1 : v->GetStyleAt(static_cast<int>(at));
    };
    report += "style_max=" + std::to_string(style_of("MAX =")) + "\n";
    report += "style_sum=" + std::to_string(style_of("@SUM")) + "\n";
    report += "style_comment=" + std::to_string(style_of("! Choose")) + "\n";
    report += "style_comment_end=" + std::to_string(style_of("limit;")) + "\n";
    report += "style_name=" + std::to_string(style_of("ITEMS /")) + "\n";
    report += "style_number=" + std::to_string(style_of("15;")) + "\n";
    report += std::string("interrupt_pressed=") + (g_interrupt_pressed ? "yes" : "no") + "\n";
    // "Interrupt Solver but continue Calc script": the next poll answers 4.
    theApp->statusWindow->ApplyInterruptAnswer(true, true, 1);
    int flag = -1;
    host().USERINTERRUPT(theApp->state->APILINK, &flag);
    report += "poll=" + std::to_string(flag) + "\n";
    theApp->statusWindow->SetInterruptFlag(0);
    // Chart windows the run opened: their titles, and whether each draws.
    for (CChildFrameChartDir* w : ChartWindows()) {
        report += "chart_title=" + std::string(w->GetTitle().utf8_str()) + "\n";
        wxBitmap bitmap;
        const bool drawn = w->view->BuildBitmap(bitmap);
        report += std::string("chart_drawn=") + (drawn ? "yes" : "no") + "\n";
    }
    // PRAXO_GUI_CHART_SHOTS: a screenshot of every chart window in turn.
    if (std::getenv("PRAXO_GUI_CHART_SHOTS") != nullptr)
        report += ChartScreenShots(SolveDir(), [] {
            theApp->PumpWaiting();
            wxTheApp->Yield(true);
            wxMilliSleep(50);
        });
    // Matrix pictures: title, cell size and the drawn marks.
    for (CChildFrameGraph* w : PictureWindows()) {
        w->view->Render().SaveFile(wxString::FromUTF8(SolveDir() + "/picture.png"), wxBITMAP_TYPE_PNG);
        const PicturePlan plan = w->view->Plan(true);
        report += "picture_title=" + std::string(w->GetTitle().utf8_str()) + "\n";
        report += "picture_cells=" + std::to_string(plan.cells.size()) + "\n";
        std::string values;
        for (const PictureMark& m : plan.cells) values += (values.empty() ? "" : " ") + m.text;
        report += "picture_values=" + values + "\n";
        report += std::string("picture_labels=") + (plan.rowLabels.empty() ? "" : plan.rowLabels[0].text) + "," +
                  (plan.columnLabels.empty() ? "" : plan.columnLabels[0].text) + "\n";
    }
    return report;
}

void StartSolve() {
    if (g_solve_started || SolveDir().empty()) return;
    g_solve_started = true;
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer](wxTimerEvent&) {
        timer->Stop();
        CTextDoc* model = nullptr;
        for (CTextDoc* d : theApp->documents)
            if (IsModelKind(d->kind)) model = d;
        if (model == nullptr) return WriteText(SolveDir() + "/solve_check.txt", "no model window\n");
        model->frame->Activate();
        // Solver | Solve (or Solver | Debug, Ctrl+D, or Solver | Generate |
        // Explicit Deteq), as the menu sends it; Solver | Generate |
        // Scenario with the index "scenario:N" names, as its dialog answers.
        const std::string command = std::getenv("PRAXO_GUI_SOLVE_COMMAND") ? std::getenv("PRAXO_GUI_SOLVE_COMMAND") : "";
        if (command.rfind("scenario:", 0) == 0) {
            model->scenarioIndex = std::atoi(command.c_str() + 9);
            model->RunEngine(RUN_SCENARIO);
        } else {
            const int id = command == "debug"     ? ID_DEBUG
                           : command == "deteq"   ? ID_GENERATE_DETEQ
                           : command == "picture" ? ID_MATRIX_PICTURE
                                                  : ID_SOLVE;
            wxCommandEvent solve(wxEVT_MENU, id);
            theApp->frame->ProcessWindowEvent(solve);
        }
        if (g_status_shots == 0) Handshake("status", StatusFields());
        CTextDoc* report = theApp->lastReportDocument;
        if (report != nullptr) {
            report->frame->Activate();
            Handshake("report", std::string(report->frame->GetTitle().utf8_str()) + "\n" + report->GetPlainText());
        } else {
            Handshake("report", "no report window\n");
        }
        // With PRAXO_GUI_CHART_SHOT the newest chart window comes to the
        // front; the screen is saved as chart_window.png (chart.txt, then
        // chart.done for a screenshot of the test's own).
        if (std::getenv("PRAXO_GUI_CHART_SHOT") != nullptr && !ChartWindows().empty()) {
            CChildFrameChartDir* chart = ChartWindows().back();
            chart->Activate();
            chart->view->Refresh();
            for (int i = 0; i < 10; ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(50);
            }
            wxScreenDC screen;
            const wxSize size = wxGetDisplaySize();
            wxBitmap shot(size);
            {
                wxMemoryDC memory(shot);
                memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
            }
            shot.SaveFile(wxString::FromUTF8(SolveDir() + "/chart_window.png"), wxBITMAP_TYPE_PNG);
            Handshake("chart", std::string(chart->GetTitle().utf8_str()) + "\n");
        }
        WriteText(SolveDir() + "/solve_check.txt", SolveChecks(model));
        timer->CallAfter([timer] { delete timer; });
    });
    // After the first idle colouring pass.
    timer->StartOnce(2000);
}

}  // namespace

void UnattendedStatusReport(int code, int value) {
    // The end of the menu solve's engine run (the class follows the end
    // report): the status window shows the model's sizes and class before
    // the report window opens.
    static bool run_ended = false;
    if (!g_solve_started || g_status_shots > 0 || theApp->busyCount == 0) return;
    if (code == 0 && value != 0) run_ended = true;
    if (!run_ended || code != -8) return;
    ++g_status_shots;
    if (theApp->statusWindow != nullptr) {
        theApp->statusWindow->Raise();
        theApp->statusWindow->Update();
    }
    Handshake("status", StatusFields());
}

void UnattendedLineHanded() { ++g_lines_handed; }

void UnattendedSolverProgress(const int32_t* ints) {
    // ints[3]: the solver's iterations so far.
    if (!g_solve_started || g_interrupt_pressed || ints[3] <= 0 || std::getenv("PRAXO_GUI_INTERRUPT") == nullptr) return;
    CStatDlg* s = theApp->statusWindow;
    if (s == nullptr || !s->InterruptButton()->IsEnabled()) return;
    g_interrupt_pressed = true;
    theApp->presetAnswer = 1;
    wxCommandEvent press(wxEVT_BUTTON, s->InterruptButton()->GetId());
    press.SetEventObject(s->InterruptButton());
    s->InterruptButton()->ProcessWindowEvent(press);
}

void UnattendedEngineWaits() {
    UnattendedAppChecks();
    WriteReadyFile();
    StartSolve();
    UnattendedOptionsCheck();
    UnattendedRangeCheck();
    UnattendedOutlineCheck();
    UnattendedDialogsCheck();
}

static void TypeIntoCommandWindow(const std::string& command) {
    // Typed through the X server's test extension as a user would type, a
    // moment after the engine started waiting.
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, command](wxTimerEvent&) {
        timer->Stop();
        if (theApp == nullptr || theApp->frame == nullptr) return;
        theApp->OpenCommandWindow(1);
        CTextView* v = theApp->FindCommandWindow()->GetEditView();
        v->SetFocus();
        wxUIActionSimulator sim;
        sim.MouseMove(v->GetScreenRect().GetLeft() + 200, v->GetScreenRect().GetTop() + 10);
        sim.MouseClick();
        v->GotoPos(v->GetLength());
        sim.Text(command.c_str());
        sim.Char(WXK_RETURN);
        timer->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(1500);
}

void UnattendedStart() {
    if (const char* typed = std::getenv("PRAXO_GUI_TYPE")) TypeIntoCommandWindow(typed);
}
