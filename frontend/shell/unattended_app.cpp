// Unattended checks of the application commands, dialogs and editor
// (PRAXO_GUI_APP_CHECK names the result file, one "name=value" per line):
// the file dialog's type change, MPS import on open and its refusal while
// the engine is busy, the command-line values, Database User Info, the
// editor's undo and redo (typed through the X server), Go To Line, File
// New, the toolbar, the help book and LOADW without a model. Written once
// the engine first waits for a command line.
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/html/helpdata.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>

#include "engine/datalinks/database_link.h"
#include "engine/kernel/host.h"
#include "frontend/shell/outside_callbacks.h"
#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/unattended.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_views.h"

namespace {

std::string yes(bool b) { return b ? "yes" : "no"; }

// Runs as a chain of timer steps: Next picks the step, a step sends keys or makes calls, and a
// later step looks at the effect after the event loop has had time to deliver it. Results collect
// in report, and Finish writes them in one go at the end.
struct AppCheck {
    wxTimer timer;
    // step is the number of the case that runs next; waits counts the repeats of the current step
    // and goes back to 0 once the run moves on.
    int step = 0, waits = 0;
    std::string report;
    CTextView* view = nullptr;
    std::string original;
    wxUIActionSimulator sim;

    // The result file has one entry per line, so a value must not contain a line break. Entries
    // stand in the order of the calls.
    void Line(const std::string& name, const std::string& value) { report += name + "=" + value + "\n"; }

    // Keys typed through the X server arrive later: a step whose effect has
    // not shown yet is repeated (for at most ten seconds).
    bool Await(bool done) {
        // False means go on, either because the effect is there or because 25 repeats of 400 ms
        // are used up. The caller therefore has to test its condition again to record the true
        // outcome.
        if (done || waits >= 25) {
            waits = 0;
            return false;
        }
        ++waits;
        // Next has already advanced step, so this takes it back to the same case. The timer is
        // restarted here, so a caller that gets true must return at once and not reach the restart
        // at the end of Next.
        --step;
        timer.StartOnce(400);
        return true;
    }

    // Holds the checks that need no typed keys, done in one go within the first step. Their order
    // matters: the check of LOADW without a model precedes the MPS import, and the later LOADW
    // check relies on the model that this import gives the engine.
    void Immediate() {
        Line("open_path_length", std::to_string(theApp->openPath.size()));
        Line("take_given", yes(theApp->takeGiven));
        Line("last_error", std::to_string(theApp->lastError));
        CMainFrame* f = theApp->frame;
        Line("toolbar_entries", std::to_string(f->GetToolBar()->GetToolsCount()));
        Line("help_page", HelpPageForContext(123137));
        wxHtmlHelpData book;
        Line("help_book", yes(book.AddBook(wxString::FromUTF8(theApp->helpFilePath)) && book.GetBookRecArray().size() == 1));
        theApp->OpenHelpTopic(123137);
        Line("help_opened", theApp->lastHelpPage);

        // The file dialog: the text-model type, then the px4 type chosen.
        {
            CFileDialog2 dlg(f, 1, "File Open...", "", "m.prx", BuildOpenFilter(KIND_MODEL, -1), 2, 123137);
            Line("filter_before", dlg.NameBoxText());
            dlg.ChooseFileType(1);
            Line("filter_after", dlg.NameBoxText());
            // A name without an extension, to record what a change of type does when there is no
            // extension to replace.
            dlg.SetNameBoxText("m");
            dlg.ChooseFileType(2);
            Line("filter_no_extension", dlg.NameBoxText());
        }
        // Range names: the preselected prefix, and the text typed in.
        {
            // The wanted "model" differs from "ModelText" in both case and length, so the
            // preselected text shows how the dialog matches names.
            CRangeNamesDlg dlg({"Data", "ModelText", "Other"}, "model", 1, f);
            Line("range_preselected", dlg.BoxText());
            Line("range_caption", std::string(dlg.GetTitle().utf8_str()));
            dlg.SetBoxText("Typed");
            dlg.Accept();
            Line("range_chosen", dlg.chosenName);
        }
        {
            CFileNewDlg dlg(f, FileNewPreselection(2));
            Line("file_new_filfmt2", std::to_string(dlg.Selection()));
        }
        {
            CGoToDlg dlg(f, 1, 1);
            dlg.Bottom();
            Line("goto_bottom_one_line", std::to_string(dlg.line));
        }
        // Database User Info: 128 characters are refused, 127 taken.
        {
            CDBUserDlg dlg(f);
            dlg.user->SetValue("analyst");
            dlg.password->SetValue(wxString(128, 'p'));
            Line("dbuser_128_refused", yes(!dlg.Apply()));
            dlg.password->SetValue(wxString(127, 'q'));
            const bool ok = dlg.Apply();
            // Room for 127 characters and the closing zero, which is just the longest password the
            // dialog is expected to take.
            char u[128] = {}, p[128] = {};
            DBUSER(*theApp->state, 0, u, p);
            Line("dbuser_127_taken", yes(ok && std::string(u) == "analyst" && std::string(p) == std::string(127, 'q')));
            Line("dbuser_masked", yes(dlg.password->HasFlag(wxTE_PASSWORD)));
        }
        // LOADW without a model in the engine opens no window.
        const int before = f->CountMDIChildren();
        Line("loadw_without_text", std::to_string(theApp->LoadEngineModelText(1)) + "," +
                                       std::to_string(f->CountMDIChildren() - before));
        // MPS files are imported, and refused while the engine is busy.
        if (FILE* mps = std::fopen("X.MPS", "wb")) {
            // A very small model: X1 has a cost of 1 and the row LIM limits it to 4. The name X1
            // is looked for in the imported text further down.
            std::fputs("NAME          X\nROWS\n N  COST\n L  LIM\nCOLUMNS\n    X1        COST         1.0   LIM          1.0\n"
                       "RHS\n    RHS       LIM          4.0\nENDATA\n", mps);
            std::fclose(mps);
        }
        // The engine counts as busy from here until the call with 1 below. That call has to come
        // before the second opening, which would otherwise be refused too. lastError is cleared so
        // that the code reported comes from this attempt.
        theApp->ChangeBusyCount(0);
        theApp->lastError = 0;
        CTextDoc* refused = theApp->OpenDocumentFile("X.MPS");
        theApp->ChangeBusyCount(1);
        Line("mps_busy", std::to_string(theApp->lastError) + (refused == nullptr ? ",none" : ",opened"));
        CTextDoc* imported = theApp->OpenDocumentFile("X.MPS");
        if (imported != nullptr) {
            Line("mps_title", std::string(imported->frame->GetTitle().utf8_str()));
            Line("mps_path", imported->pathName.empty() ? "none" : imported->pathName);
            Line("mps_modified", yes(imported->IsModified()));
            Line("mps_kind", std::to_string(imported->kind));
            Line("mps_text", yes(imported->GetPlainText().find("X1") != std::string::npos));
        } else {
            Line("mps_title", "not imported");
        }
        // Entry 0 is the most recent file. Its folder is dropped so that the line does not depend
        // on where the program was started.
        Line("recent_files", std::to_string(theApp->recentFiles->GetCount()) + "," +
                                 std::string(wxFileName(theApp->recentFiles->GetHistoryFile(0)).GetFullName().utf8_str()));
        // The engine's model (the import) in a new window through LOADW.
        theApp->lastTakenPath = "/tmp/dir/run.pxs";
        const int loaded = theApp->LoadEngineModelText(1);
        int other = 0;
        // The window that LOADW opened is expected to be the active one, so its document is found
        // that way and its path reported.
        CTextDoc* engineText = f->FindActiveDocument(other);
        Line("loadw_with_text", std::to_string(loaded) + "," +
                                    (engineText != nullptr ? engineText->pathName : std::string("none")));
        Scripts();
    }

    // Automation scripts through a nested command loop.
    void Scripts() {
        const ScriptValue none;
        const ScriptValue zero = ScriptValue::Integer(0);
        Line("script_quit", std::to_string(theApp->RunScript(ScriptValue::Text("QUIT"), none, zero, none, none)));
        // A script without QUIT ends as if it had one; its output goes to the log.
        const int logged = theApp->RunScript(ScriptValue::Text("SET TERSEO 1\r\n\r\nSET TERSEO 0"),
                                             ScriptValue::Text("script.log"), zero, none, none);
        std::string bytes, error;
        Line("script_log", std::to_string(logged) + "," + yes(FileExists("script.log") != 0));
        Line("script_unwritable_log", std::to_string(theApp->RunScript(ScriptValue::Text("QUIT"),
                                                                       ScriptValue::Text("/no/such/dir/x.log"), zero,
                                                                       none, none)));
        // The same call as the first one, repeated after the failed log file to show whether that
        // failure left anything behind that blocks later scripts.
        Line("script_after_failure", std::to_string(theApp->RunScript(ScriptValue::Text("QUIT"), none, zero, none, none)));
        std::vector<double> values(5, 0.0);
        std::vector<int32_t> two = {0, 1};
        // The bounds 0 to 4 cover the five doubles, and 0 to 1 below cover the two integers. Both
        // arrays point into the vectors, which must stay alive and unresized during the call.
        ScriptArray va{SCRIPT_DOUBLE_ARRAY, 1, 0, 4, values.data()};
        ScriptArray ia{SCRIPT_INT_ARRAY, 1, 0, 1, two.data()};
        // Three entries are asked for: the five doubles are enough, the two integers are not. The
        // busy count is added to show whether the call left the engine held.
        Line("script_three_of_two",
             std::to_string(theApp->RunScript(ScriptValue::Text("QUIT"), none, ScriptValue::Integer(3),
                                              ScriptValue::Array(va), ScriptValue::Array(ia))) +
                 ",busy " + std::to_string(theApp->busyCount));
        // A window's run holds the engine: refused, the counter unchanged.
        theApp->ChangeBusyCount(0);
        const int busy = theApp->RunScript(ScriptValue::Text("QUIT"), none, zero, none, none);
        // The counter is read before the matching call with 1, while the engine is still held.
        Line("script_busy", std::to_string(busy) + ",busy " + std::to_string(theApp->busyCount));
        theApp->ChangeBusyCount(1);
        Line("script_range", std::to_string(theApp->documents.front()->RunScriptRange(ScriptValue::Text("SCRIPT"))) +
                                 "," + std::to_string(theApp->documents.front()->RunScriptRange(none)));
        // Outside callers' functions.
        char dir[512] = {};
        // First a size of 4 for a longer path, then the full buffer. The size is set again before
        // the second call because the function also writes to it: afterwards it is compared with
        // the path's length, without the closing zero.
        int32_t size = 4;
        const int small = GETSTARTUPDIR(dir, sizeof dir, &size);
        size = sizeof dir;
        const int fits = GETSTARTUPDIR(dir, sizeof dir, &size);
        Line("startup_dir", std::to_string(small) + "," + std::to_string(fits) + "," +
                                yes(std::string(dir) == theApp->moduleDirectory && size == static_cast<int>(theApp->moduleDirectory.size())));
        int32_t flag = 0;
        const int updateResult = TIMETOUPDATE(&flag);
        Line("time_to_update", std::to_string(updateResult) + "," + std::to_string(flag));
        Line("qv", std::to_string(QV()));
        // The length is passed separately: " Solving ..." has 12 characters, the leading blank
        // included. Text and lock state are read before the unlock below.
        SETPANE0LOCK(" Solving ...", 12);
        Line("pane0", std::string(theApp->frame->statusBar->GetStatusText(0).utf8_str()) + "," +
                          std::to_string(theApp->frame->statusBar->locked));
        SETPANE0UNLOCK("", 0);
        double v1 = 1.5, v2 = 2.5;
        // Recording is switched on around this single call only, so the count below should reflect
        // X alone, and the count after RLSVAR shows whether it was released.
        SetValueRecording(true);
        host().RECVAR("X", &v1, &v2);
        SetValueRecording(false);
        Line("recvar", std::to_string(theApp->recordedValues.count()));
        RLSVAR();
        Line("rlsvar", std::to_string(theApp->recordedValues.count()));
        // The counters start at 9 so that an untouched last one can be told from a written one.
        // The result is a truth value printed as 1 or 0, not as yes or no.
        int32_t counters[7] = {9, 9, 9, 9, 9, 9, 9};
        host().GETGENERATESTATUS(counters);
        Line("generate_status", std::to_string(counters[0] >= 0 && counters[6] >= 0 && counters[6] != 9));
        const int buttons = host().UPDATESOLVEBUTTONS(1);
        Line("update_solve_buttons", std::to_string(buttons) + "," + std::to_string(theApp->solveCounter));
        host().UPDATESOLVEBUTTONS(-1);
    }

    void Next() {
        // step moves on before the case runs. A case that breaks gets the next one after 500 ms;
        // one that returns has either restarted the timer through Await or ended the run.
        switch (step++) {
        case 0: {
            Immediate();
            CTextDoc* d = theApp->OpenNewWindow(KIND_MODEL);
            view = d->GetEditView();
            view->SetText("MODEL:\r\nMAX = X;\r\nEND\r\n");
            // Read back from the document instead of reusing the literal, so that the comparisons
            // below do not depend on how it keeps line ends.
            original = d->GetPlainText();
            d->frame->Activate();
            view->SetFocus();
            sim.MouseMove(view->GetScreenRect().GetLeft() + 300, view->GetScreenRect().GetTop() + 5);
            break;
        }
        case 1:
            // With the caret at the end, the typed letters are appended and the expected text is
            // simply original + "abc".
            view->GotoPos(view->GetLength());
            sim.Text("abc");
            break;
        case 2:
            if (Await(view->GetPlainText() == original + "abc")) return;
            // Tested again because Await also lets the step go on when its time is up; the line
            // then says no and the remaining steps still run.
            Line("typed", yes(view->GetPlainText() == original + "abc"));
            sim.Char('z', wxMOD_CONTROL);
            break;
        case 3:
            if (Await(view->GetPlainText() == original)) return;
            // A single Ctrl+Z has to remove all three letters together; if it removed only the
            // "c", the text would still differ from original.
            Line("ctrl_z_one_step", yes(view->GetPlainText() == original));
            sim.Char('y', wxMOD_CONTROL);
            break;
        case 4:
            if (Await(view->GetPlainText() == original + "abc")) return;
            Line("ctrl_y_back", yes(view->GetPlainText() == original + "abc"));
            // Six separate edits, each at a new place; six undos.
            for (int i = 0; i < 6; ++i) {
                // The places are 0, 3, 6, 9, 12 and 15. Moving the caret between the keys keeps
                // the letters from forming one run of typing, and handling waiting events after
                // each key lets it take effect before the next move.
                view->GotoPos(i * 3);
                sim.Char('k');
                theApp->PumpWaiting();
            }
            break;
        case 5: {
            const std::string now = view->GetPlainText();
            size_t ks = 0;
            // Neither the model text nor "abc" contains a small k, so the count is exactly the
            // number of keys that have arrived.
            for (char c : now) ks += c == 'k';
            if (Await(ks == 6)) return;
            int undone = 0;
            for (int i = 0; i < 6; ++i) {
                const std::string before = view->GetPlainText();
                sim.Char('z', wxMOD_CONTROL);
                // Waits at most 40 times 25 ms, one second, for each undo. Yield lets the key
                // reach the editor although this code itself runs inside a timer event; with true,
                // a nested call returns quietly.
                for (int w = 0; w < 40 && view->GetPlainText() == before; ++w) {
                    wxTheApp->Yield(true);
                    wxMilliSleep(25);
                }
                // Only an undo that changed the text counts, so a key that had no effect lowers
                // the result below 6.
                if (view->GetPlainText() != before) ++undone;
            }
            Line("six_edits_undone", std::to_string(undone));
            // Delete on a selection of 1000 characters: no undo afterwards.
            view->SetText(wxString(1500, 'w'));
            theApp->PumpWaiting();
            view->GotoPos(3);
            view->OwnType("v");  // something to undo first
            view->SetSelection(0, 1000);
            sim.Char(WXK_DELETE);
            break;
        }
        case 6: {
            // 1500 characters and the typed "v" make 1501; deleting the 1000 selected ones leaves
            // 501.
            if (Await(view->GetLength() == 501)) return;
            Line("delete_1000_length", std::to_string(view->GetLength()));
            // The event is built and sent by hand, so the answer of the frame's handler can be
            // read at once instead of waiting for the toolkit to refresh its menus.
            wxUpdateUIEvent ui(ID_EDIT_UNDO);
            ui.SetEventObject(theApp->frame);
            theApp->frame->ProcessWindowEvent(ui);
            Line("undo_enabled_after_1000", yes(ui.GetEnabled()));
            return Finish();
        }
        }
        timer.StartOnce(500);
    }

    // The variable is known to be set, since the checks start only then. The file is first created
    // here, after the last step, so a run that stops earlier writes no results.
    void Finish() {
        if (FILE* f = std::fopen(std::getenv("PRAXO_GUI_APP_CHECK"), "wb")) {
            std::fputs(report.c_str(), f);
            std::fclose(f);
        }
    }
};

}  // namespace

void UnattendedAppChecks() {
    static bool started = false;
    // A later call, when the engine waits again, must not start a second run beside the first.
    if (started || std::getenv("PRAXO_GUI_APP_CHECK") == nullptr) return;
    started = true;
    // Lives until the process ends (its timer must not outlive the toolkit).
    static AppCheck* check = new AppCheck;
    check->timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { check->Next(); });
    // The timer fires once per start and is restarted only as a step ends, so the event handling
    // inside a step cannot begin another step.
    check->timer.StartOnce(1500);
}
