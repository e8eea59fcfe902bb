// Engine runs of a model window: the Solver menu's commands of a text
// document. The order of the engine calls is run_logic's; this file answers
// its questions with the program's windows and the engine's exports.
#include <cstdio>

#include "engine/commands/bip_range.h"
#include "engine/compiler/generation_trigger.h"
#include "engine/kernel/host.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/model_text.h"
#include "engine/session/command_loop.h"
#include "engine/solver/model_debugger.h"
#include "engine/solver/solver_driver.h"
#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/prompt_dialogs.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/run_logic.h"
#include "frontend/views/text_views.h"

namespace {

// Connects the commands of a text document to the engine: WithRun copies the document into a
// RunDocument, wraps the document in a WindowRunHost and hands both to the run logic, whose
// requests the host turns into calls on theApp, the document and the engine exports. Range,
// Statistics and Look add steps of their own: they test that the engine is idle, send the model,
// start a record buffer, let the engine print into it and then open a report window. The busy
// count or engine item they change on the way is put back before they return.
void SetEngineItem(int item, int value) {
    double r = 0;
    int32_t v = value;
    LINKTOPRAX(theApp->work, *theApp->state, 1, item, r, v);
}

// Holds nothing but the reference to the document; the other answers come from theApp. WithRun
// creates one on its stack for a single call.
class WindowRunHost : public RunHost {
public:
    explicit WindowRunHost(CTextDoc& doc) : doc_(doc) {}

    bool EngineIdle() override { return theApp->IsEngineIdle() == 1; }
    void ChangeBusyCount(int release) override { theApp->ChangeBusyCount(release); }
    int GetItem(int item) override { return theApp->EngineItem(item); }
    void SetItem(int item, int value) override { SetEngineItem(item, value); }
    void ShowError(int code, const std::string& detail) override { theApp->ShowError(code, detail); }
    void Message(const std::string& text) override { theApp->Message(text, "Praxo", wxOK); }
    bool FetchText(std::string& text) override {
        wxBusyCursor wait;
        try {
            text = doc_.GetPlainText();
        } catch (const std::bad_alloc&) {
            // Running out of memory becomes a false result, so this exception does not travel
            // through the run logic.
            return false;
        }
        return true;
    }
    // The unnamed middle argument is dropped: LOADMODEL gets just the buffer and the count.
    void LoadModel(const char* buffer, int, int count) override {
        LOADMODEL(theApp->work, *theApp->state, buffer, count);
    }
    void MarkAllModelsUnsent() override { CTextDoc::MarkAllModelsUnsent(); }
    void SetLastSentPath(const std::string& path) override { theApp->lastSentPath = path; }
    void LockPane0(const std::string& text) override {
        if (theApp->frame != nullptr) theApp->frame->statusBar->LockPane0(wxString::FromUTF8(text));
    }
    void UnlockPane0() override {
        if (theApp->frame != nullptr) theApp->frame->statusBar->UnlockPane0("");
    }
    bool AskExportPath(int mode, std::string& path) override {
        // The program's file dialog: its help topic, the filter also as the
        // default extension, and a question before a file is replaced.
        const bool mps = mode == RUN_EXPORT_MPS;
        const std::string filter = mps ? "MPS Files (*.mps)|*.mps||" : "MPI Files (*.mpi)|*.mpi||";
        // Cleared first because an empty path afterwards is the only sign that no file was chosen;
        // the dialog's own result is not looked at.
        path.clear();
        theApp->DoFileDialog(0, path, mps ? "Export MPS File..." : "Export MPI File...", EXPORT_FILE_HELP_CONTEXT,
                             filter, 1, filter);
        return !path.empty();
    }
    void TakeOutputDocument(const std::string& windowName) override {
        if (theApp->statusWindow != nullptr) theApp->statusWindow->model.modelName = windowName;
        // OutlinesReady falls back on outputDocument when the active window is not a language
        // model, so this decides which browser gets the outlines of the run.
        theApp->outputDocument = &doc_;
        theApp->kbestDocument = &doc_;
    }
    void PrepareStatusWindow(bool reset) override {
        CStatDlg* s = theApp->statusWindow;
        if (s == nullptr) return;
        if (reset) s->Reset(0);
        // Item ITEM_STAWIN decides whether the window shows; OnModelStatistics sets it to 0 for a
        // run that should keep it hidden.
        s->RefreshAndShow(theApp->EngineItem(ITEM_STAWIN) > 0 ? 1 : 0);
    }
    void PushRecordBuffer() override { theApp->output.PushRecordBuffer(); }
    bool IsRecordingOutput() override { return theApp->output.RecordDepth() > 0; }
    bool PopRecordBuffer(std::string& text) override {
        char* t = theApp->output.PopRecordBuffer();
        if (t == nullptr) return false;
        // The buffer belongs to the caller once popped: its text is copied and the block released
        // with free. A null buffer returned false above and left text as it was.
        text = t;
        std::free(t);
        return true;
    }
    int Solver(int mode, int outline, int scenario, const std::string& path) override {
        // The path travels with its length; without a path the engine gets an empty string and
        // length 0.
        return SOLVER(theApp->work, *theApp->state, mode, 0, nullptr, outline, scenario,
                      path.empty() ? "" : path.data(), static_cast<int32_t>(path.size()), 1);
    }
    int DoDebug() override {
        DODEBUG(theApp->work, *theApp->state, 0, 0, nullptr);
        return 0;
    }
    void OpenTextWindow(DocumentKind kind, const std::string& windowName, const std::string& text) override {
        CTextDoc* d = theApp->OpenNewWindow(kind);
        if (d == nullptr) {
            theApp->ShowError(FE_ERROR_NO_COMMAND_WINDOW);
            return;
        }
        d->windowName = windowName;
        d->UpdateTitle();
        d->SetWindowText(text);
        d->SetModified(false);
        // WindowOutlineHost::ShowRecordedOutput compares this pointer before and after a report to
        // learn whether a window was opened, so it changes only on success.
        theApp->lastReportDocument = d;
    }
    void DeleteStatusFile() override { std::remove("STATUS.CON"); }
    void ResetSolveButton() override { theApp->UpdateSolveButton(0); }
    bool QuietGeneration() override { return theApp->quietGeneration != 0; }
    void SetQuietGeneration(bool on) override { theApp->quietGeneration = on ? 1 : 0; }
    void InterruptSolver() override {
        if (theApp->statusWindow != nullptr) theApp->statusWindow->OnInterruptSolver();
    }

private:
    CTextDoc& doc_;
};

RunDocument Describe(CTextDoc& d) {
    RunDocument r;
    r.kind = d.kind;
    r.needsSend = d.needsSend;
    r.scenarioIndex = d.scenarioIndex;
    r.windowName = d.windowName;
    r.pathName = d.pathName;
    // The outline counts as shown only when the splitter hides no column, which is hiddenColumn
    // -1; a document without a frame has none.
    r.outlineShown = d.frame != nullptr && d.frame->splitter->hiddenColumn == -1;
    r.empty = d.IsEmpty();
    r.embedded = theApp->embedded != 0 && theApp->frame != nullptr && theApp->frame->CountMDIChildren() > 0;
    return r;
}

// Runs f with the window described and takes its send flag back afterwards
// (the document may be closed while the engine pumps messages).
template <typename F>
auto WithRun(CTextDoc& d, F f) {
    RunDocument r = Describe(d);
    WindowRunHost host(d);
    auto result = f(host, r);
    // Only addresses are compared until d is found among the open documents, because touching a
    // closed one through the reference would be a use after free.
    for (CTextDoc* alive : theApp->documents)
        if (alive == &d) d.needsSend = r.needsSend;
    return result;
}

}  // namespace

bool CTextDoc::SendModelToEngine() {
    // The leading :: picks the run logic's function; without it the name would find this member
    // again.
    return WithRun(*this, [](RunHost& h, RunDocument& r) { return ::SendModelToEngine(h, r); });
}

void CTextDoc::RunEngine(int mode) {
    WithRun(*this, [mode](RunHost& h, RunDocument& r) {
        ::RunEngine(h, r, mode);
        // WithRun keeps the result in a variable, which cannot be void, so lambdas with nothing to
        // report return a dummy 0.
        return 0;
    });
}

int CTextDoc::GenerateQuietly() {
    return WithRun(*this, [](RunHost& h, RunDocument& r) { return ::GenerateQuietly(h, r); });
}

void CTextDoc::OpenReportWindow(int kind, int show) {
    WithRun(*this, [kind, show](RunHost& h, RunDocument& r) {
        ::OpenReportWindow(h, r, kind, show);
        return 0;
    });
}

void CTextDoc::OnSolve() {
    // During a quiet generation the command acts as an interrupt and starts no solve of its own.
    if (theApp->quietGeneration != 0) {
        if (theApp->statusWindow != nullptr) theApp->statusWindow->OnInterruptSolver();
        return;
    }
    theApp->solveButtonPressed = 1;
    RunEngine(RUN_SOLVE);
    theApp->solveButtonPressed = 0;
}

void CTextDoc::OnGenerateScenario() {
    int index = scenarioIndex;
    if (theApp->noDialogs || !AskScenarioIndex(theApp->frame, index)) return;
    // Stored before the run because Describe copies scenarioIndex from the document; a cancelled
    // dialog leaves the old index in place.
    scenarioIndex = index;
    RunEngine(RUN_SCENARIO);
}

void CTextDoc::OnRange() {
    if (!theApp->IsEngineIdle()) {
        theApp->ShowError(FE_ERROR_BUSY);
        return;
    }
    if (!SendModelToEngine()) return;
    // Raised after the send has succeeded, so the returns above need no release. From here to the
    // matching call with 1 there is no early return.
    theApp->ChangeBusyCount(0);
    // Must come before DORANGE, whose output is meant for the report window opened below.
    theApp->output.PushRecordBuffer();
    DORANGE(theApp->work, *theApp->state);
    WithRun(*this, [](RunHost& h, RunDocument& r) {
        ::OpenReportWindow(h, r, 6, 1);
        return 0;
    });
    theApp->ChangeBusyCount(1);
}

void CTextDoc::OnModelStatistics() {
    if (!theApp->IsEngineIdle()) {
        theApp->ShowError(FE_ERROR_BUSY);
        return;
    }
    if (!SendModelToEngine()) return;
    // Remembered because the item may be set to 0 for this run; the last line of the method puts
    // it back after the report window has opened.
    const int saved = theApp->EngineItem(ITEM_STAWIN);
    // Nothing to generate: the status window stays hidden for this run.
    if (!is_true(NEEDTOGENERATE(theApp->work, *theApp->state))) SetEngineItem(ITEM_STAWIN, 0);
    theApp->output.PushRecordBuffer();
    RunEngine(RUN_STATISTICS);
    WithRun(*this, [](RunHost& h, RunDocument& r) {
        ::OpenReportWindow(h, r, 14, 1);
        return 0;
    });
    SetEngineItem(ITEM_STAWIN, saved);
}

void CTextDoc::OnLook() {
    if (!theApp->IsEngineIdle()) {
        theApp->ShowError(FE_ERROR_BUSY);
        return;
    }
    if (!IsModelKind(kind)) {
        theApp->Message("Command available only for model windows.", "Praxo", wxOK);
        return;
    }
    if (!SendModelToEngine() || theApp->EngineItem(ITEM_MODEL_LINES) == 0) return;
    // The whole model; a line range when text is selected.
    int first = 1, last = 2147483647;
    CTextView* v = GetEditView();
    if (!theApp->noDialogs) {
        // View Formulation: all rows or a range; the window keeps the choice.
        CLOOKDlg& dlg = LookDialog();
        if (dlg.DoModal() != wxID_OK) return;
        dlg.Rows(first, last);
    } else if (v != nullptr && v->GetSelectionStart() != v->GetSelectionEnd()) {
        // Reached only when dialogs are off. The editor counts lines from 0 and the listing from
        // 1: a selection from line index 4 to index 6 lists rows 5 to 7.
        first = v->LineFromPosition(v->GetSelectionStart()) + 1;
        last = v->LineFromPosition(v->GetSelectionEnd()) + 1;
    }
    theApp->ChangeBusyCount(0);
    theApp->output.PushRecordBuffer();
    // Cuts the open-ended default to the model's length: with 40 model lines, 2147483647 becomes
    // 40.
    last = std::min(last, theApp->state->MODLINES);
    // A numbered listing framed by " MODEL:" and " END".
    LOOK2(theApp->work, *theApp->state, first, last, 0, nullptr, 1, 0, 1, 0);
    WithRun(*this, [](RunHost& h, RunDocument& r) {
        ::OpenReportWindow(h, r, 8, 1);
        return 0;
    });
    theApp->ChangeBusyCount(1);
}
