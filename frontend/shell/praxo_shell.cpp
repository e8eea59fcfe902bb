// The application object (start-up, engine binding, output and command-loop
// host), the callbacks the engine calls, and the main frame with its status
// bar and progress bar.
#include "frontend/shell/praxo_shell.h"

#include "engine/kernel/chart_host.h"
#include "frontend/views/chart_window.h"

#include <dlfcn.h>
#include <unistd.h>
#include <wx/artprov.h>
#include <wx/evtloop.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/generic/msgdlgg.h>
#include <wx/html/helpctrl.h>
#include <wx/numdlg.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/datalinks/database_link.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/config.h"
#include "engine/kernel/host.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/state_record.h"
#include "engine/session/command_loop.h"
#include "engine/session/hook_registration.h"
#include "engine/solverlib/wrappers.h"
#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/options/options_sheet.h"
#include "frontend/shell/outside_callbacks.h"
#include "frontend/shell/prompt_dialogs.h"
#include "frontend/shell/prompt_logic.h"
#include "frontend/shell/status_window.h"
#include "frontend/shell/unattended.h"
#include "frontend/views/find_replace.h"
#include "frontend/views/paste_functions.h"
#include "frontend/views/print_windows.h"
#include "frontend/views/run_logic.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_logic.h"
#include "frontend/views/text_views.h"
#include "platform/files/replacing_files.h"
#include "platform/files/special_files.h"

// Runs the desktop program around an engine that calls back into it. praxo_gui_start makes the
// application object, and InitInstance installs the callbacks, creates the engine state and its
// memory, builds the windows and queues StartCommandLoop. From then on COMMND holds control: when
// the engine wants a line, cb_eventloop runs the event loop, whose WxPump keeps the windows
// working until a line or the end comes. Menu commands act on the active window's document and on
// flags in theApp that the loop looks at. Setting flags.exiting asks for the end; OnExit then
// closes the windows, and praxo_gui_end deletes the object with the engine state.
CPRAXOApp* theApp = nullptr;

namespace {

std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

// ------------------------------------------------------------ callbacks

int cb_printb() {
    if (theApp != nullptr) theApp->output.FlushOutput();
    return 1;
}
int cb_textoutf(const char* text, int newline, int immediate) {
    return theApp != nullptr ? theApp->output.TEXTOUTF(text, newline, immediate) : 1;
}
int cb_more() {
    // Output recorded for a window is not paged.
    if (!theApp->output.IsRecordingOutput() && !theApp->noDialogs && theApp->moreDialog)
        theApp->moreDialog->Run(theApp->frame);
    return 1;
}
int cb_eventloop(char* buffer, int length, int* count, int* quit) {
    UnattendedEngineWaits();
    int c = 0, q = 0;
    // Cleared before waiting, because TakeCommandLine sets it only for lines that come from
    // GetNextCommandLine. After a QUIT made up for an ended script the engine would otherwise be
    // told the piece of an earlier line.
    theApp->linePiece = 0;
    theApp->EventLoop(buffer, std::min(length, COMMAND_LINE_WIDTH), c, q);
    *count = c;
    *quit = q;
    theApp->output.EchoCommandLine(buffer, c);
    UnattendedLineHanded();
    // The engine learns which piece of a long script line it gets.
    return 1 | theApp->linePiece;
}
int cb_readcl(char* buffer, int length) {
    if (theApp == nullptr || theApp->state == nullptr || buffer == nullptr || length <= 0) return 1;
    // The ways out below that find no Command Window leave this empty text as the answer.
    buffer[0] = '\0';
    CTextDoc* cw = theApp->FindCommandWindow();
    if (cw == nullptr || cw->GetEditView() == nullptr) return 1;
    // Lines entered before the engine asked (typed ahead, pasted together):
    // the next one already stands in the window, so no prompt is written
    // (it would land after them, at the window's end). Any first character
    // but a blank (or the buffer's end) tells the engine so.
    if (cw->GetEditView()->pending.linePending != 0) {
        buffer[0] = '.';
        return 1;
    }
    std::string last = cw->GetEditView()->LastLine();
    if (last.empty()) {
        buffer[0] = ' ';
        return 1;
    }
    // The shortest of the three bounds the copy, so a line of 300 characters puts at most 100
    // bytes into a buffer of 100.
    const size_t n = std::min<size_t>({last.size(), static_cast<size_t>(COMMAND_LINE_WIDTH),
                                       static_cast<size_t>(length)});
    std::memcpy(buffer, last.data(), n);
    return 1;
}
int cb_getrspc(const char* prompt, char* answer, int* count) {
    std::string text;
    // A run without dialogs takes the same way as Cancel, so the engine goes on instead of waiting
    // for an answer nobody can give.
    if (theApp->noDialogs || !AskResponse(theApp->frame, prompt, text)) {
        *count = 0;  // Cancel: the buffer stays as it was
        return 1;
    }
    StoreResponse(text, answer, *count);
    return 1;
}
int cb_paws(PRXTYPE*, const char* text, int count) {
    const std::string shown = PauseText(text, count);
    // A modal pause would stop an unattended run for good, so the text goes to standard error and
    // the engine gets 0. The same happens while the dialog has not been made yet.
    if (theApp->noDialogs || !theApp->pauseDialog) {
        std::fprintf(stderr, "Praxo Pause: %s\n", shown.c_str());
        return 0;
    }
    return theApp->pauseDialog->Run(theApp->frame, shown);
}
int cb_warn(const char* text, int32_t* cancel) {
    // Output still held back is written first, so the user sees what led to the warning before
    // answering it. The cancel flag is the reverse of the answer: agreeing gives 0.
    theApp->output.FlushOutput();
    *cancel = AskWarning(text) ? 0 : 1;
    return 1;
}
int cb_getrtic(const char* name, const int32_t* mode, double* value, int32_t* cancel) {
    *value = 0.0;
    *cancel = 1;
    // The dialog fills a local variable, so a cancelled entry leaves the caller with the 0.0 and
    // the cancel flag of 1 set above.
    double v = 0.0;
    if (theApp->noDialogs || !AskRuntimeValue(theApp->frame, RuntimeValuePrompt(*mode), name, v)) return 1;
    *value = v;
    *cancel = 0;
    return 1;
}
int cb_stability(int stable) {
    // Any nonzero flag is passed on as 1. OnExit refuses to end the program while the busy count
    // is above 0.
    theApp->ChangeBusyCount(stable != 0 ? 1 : 0);
    return 1;
}
CStatDlg* status_window() { return theApp != nullptr ? theApp->statusWindow : nullptr; }
int cb_clrsts(int clear) {
    if (CStatDlg* s = status_window()) {
        s->Reset(clear);
        s->Refresh();
        // The figures are reset in any case; the STAWIN parameter decides just whether the window
        // is brought up.
        if (theApp->EngineItem(ITEM_STAWIN) == 1) s->Show(true);
    }
    return 1;
}
int cb_stsmem(int32_t free_words, int32_t pool_words) {
    CStatDlg* s = status_window();
    // Memory reports made during start-up, before the command loop has begun, are dropped.
    if (s != nullptr && theApp->flags.loopStarted) s->ShowMemory(free_words, pool_words);
    return 1;
}
int cb_nullname() {
    if (CStatDlg* s = status_window()) s->model.modelName.clear();
    return 1;
}
int cb_userinterrupt(intptr_t, int* flag) {
    // Waiting messages are handled before the flag is read. A click on the interrupt button is
    // therefore seen by this very call and not by the engine's next one.
    theApp->PumpWaiting();
    CStatDlg* s = status_window();
    *flag = s != nullptr ? s->InterruptFlag() : 0;
    return 1;
}
int cb_setfeintflag(int flag) {
    // Clicks already waiting are handled before the flag is set, so they cannot overwrite the
    // engine's value afterwards.
    theApp->PumpWaiting();
    if (CStatDlg* s = status_window()) s->SetInterruptFlag(flag);
    return 1;
}
int cb_setintbutton(int on) {
    if (CStatDlg* s = status_window()) s->SetInterruptButton(on);
    return 1;
}
int cb_nwatsupc(intptr_t, int32_t* ints, double* doubles) {
    UnattendedSolverProgress(ints);
    // The array carries answers back as well as reports in. With no status window to deal with it,
    // slot 5 is cleared rather than returned as it came.
    if (CStatDlg* s = status_window())
        s->OnSolverProgress(ints, doubles);
    else
        ints[5] = 0;
    return 1;
}
int cb_showstatuswindow(int show) {
    if (CStatDlg* s = status_window()) s->Show(show != 0);
    return 1;
}
int cb_record(PRXTYPE*, int on) { return theApp->output.RECORD(on); }
int cb_ebox(int code) {
    if (theApp->EngineItem(ITEM_ERRDLG) == 0) return 1;
    // The engine passes just a code; the message shown is the newest recorded text, so it must
    // have been recorded before this call.
    ShowErrorDialog(code, theApp->output.NewestRecordText());
    return 1;
}
int cb_gotolf(int line) {
    int other = 0;
    CTextView* v = theApp->frame != nullptr ? theApp->frame->FindActiveView(other) : nullptr;
    if (v != nullptr) v->GoToLine(line);
    return 1;
}
int cb_windoz() {
    theApp->PumpWaiting();
    return 1;
}
int cb_sigboxf(const char* text) {
    theApp->Message(text, "Praxo", wxOK | wxICON_INFORMATION);
    return 1;
}
int cb_displaystatusbar(int on) {
    if (theApp->frame != nullptr && theApp->frame->GetStatusBar() != nullptr) {
        theApp->frame->GetStatusBar()->Show(on != 0);
        // Hiding or showing the bar does not lay out the frame again by itself. The size event
        // makes the child windows take up or give back the space.
        theApp->frame->SendSizeEvent();
    }
    return 1;
}
int cb_ksbpost(PRXTYPE*, const int32_t* maximum, const char* text) {
    return theApp->frame != nullptr ? theApp->frame->BeginProgress(*maximum, wxString::FromUTF8(text)) : 1;
}
int cb_ksbupdt(const int32_t* position) {
    if (theApp->frame != nullptr) theApp->frame->StepProgress(*position);
    return 1;
}
int cb_ksbremv() {
    if (theApp->frame != nullptr) theApp->frame->EndProgress();
    return 1;
}
int cb_clrstat(const int32_t* clear) {
    if (CStatDlg* s = status_window()) s->Reset(clear != nullptr ? *clear : 0);
    return 1;
}
int cb_statupd(intptr_t, int32_t code, double value) {
    // The value arrives as a double and loses its fraction, so 3.9 is shown as 3. The unattended
    // report below gets the same number even without a status window.
    if (CStatDlg* s = status_window()) s->OnStatusUpdate(code, static_cast<int>(value));
    UnattendedStatusReport(code, static_cast<int>(value));
    return 1;
}
int cb_markaskorvamodel(PRXTYPE*) {
    // A No returns 0 and leaves the document alone. A Yes returns 1 even when no text window is
    // active to be marked.
    if (theApp->AskYesNo(CLASSIC_SYNTAX_QUESTION) == 0) return 0;
    int other = 0;
    CTextDoc* d = theApp->frame != nullptr ? theApp->frame->FindActiveDocument(other) : nullptr;
    if (d == nullptr) return 1;
    d->kind = KIND_CLASSIC_MODEL;
    d->UpdateTitle();
    if (CTextView* v = d->GetEditView()) {
        // The colours belong to the former kind of model. With the coloured length back at 0, no
        // part of the text counts as coloured already.
        v->ClearColoring();
        v->coloredLength = 0;
    }
    return 1;
}

// ------------------------------------------------------------ message pump

// The toolkit's main context (wxGTK runs on it). Its three calls are taken
// from the process, where the toolkit has loaded them already.
struct MainContext {
    using Iteration = int (*)(void* context, int may_block);
    using TimeoutAdd = unsigned (*)(unsigned ms, int (*fn)(void*), void* data);
    using SourceRemove = int (*)(unsigned id);
    // A name the process does not hold gives null here, and usable() then sends PumpMessage to the
    // toolkit's own waiting call. All three are needed, since a timer that cannot be removed again
    // is of no use.
    Iteration iteration = reinterpret_cast<Iteration>(dlsym(RTLD_DEFAULT, "g_main_context_iteration"));
    TimeoutAdd timeout_add = reinterpret_cast<TimeoutAdd>(dlsym(RTLD_DEFAULT, "g_timeout_add"));
    SourceRemove source_remove = reinterpret_cast<SourceRemove>(dlsym(RTLD_DEFAULT, "g_source_remove"));
    bool usable() const { return iteration && timeout_add && source_remove; }
};
const MainContext& main_context() {
    // Made at first use, so the lookup happens once and not before the toolkit is running.
    static const MainContext context;
    return context;
}

// Adapter between the toolkit-free EventLoop, which decides what happens next, and the toolkit,
// which delivers the events. It holds no data of its own, so EventLoop can make a new one for each
// wait; everything that lasts is in theApp or in the active view.
class WxPump : public MessagePump {
public:
    bool MessageWaiting() override {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // Handlers queued with CallAfter are not seen by the loop's Pending, so both places are
        // asked.
        return (loop != nullptr && loop->Pending()) || wxTheApp->HasPendingEvents();
    }
    bool OnIdle(int count) override {
        // Idle handlers that keep asking for more would spin: a few rounds
        // are enough between messages.
        return wxTheApp->ProcessIdle() && count < 20;
    }
    // Returning false means the main loop is gone and the wait must end. idle_message tells
    // whether something was handled, and stays false when the timer below merely ran out.
    bool PumpMessage(bool& idle_message) override {
        idle_message = false;
        if (wxTheApp->HasPendingEvents()) {
            // Queued events are dealt with before any wait. The blocking call further down watches
            // the toolkit's sources and could leave them lying until its timer fires.
            wxTheApp->ProcessPendingEvents();
            idle_message = true;
            return true;
        }
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // No running main loop any more: the program is being ended.
        if (loop == nullptr || !wxTheApp->IsMainLoopRunning()) return false;
        // Waits for one event source of the toolkit's main context, at most
        // a quarter second, so that the loop's flags are looked at again.
        const MainContext& mc = main_context();
        if (!mc.usable()) {
            const int r = loop->DispatchTimeout(250);
            idle_message = r > 0;
            return r >= 0;
        }
        bool timed_out = false;
        // While a script is held its lines are asked for without waiting.
        const unsigned timer = mc.timeout_add(theApp->script.held || theApp->scriptRuns > 0 ? 1 : 250, [](void* flag) -> int {
            *static_cast<bool*>(flag) = true;
            return 0;  // remove the source
        }, &timed_out);
        // Blocks until some source has been served. The timer is itself such a source, so the call
        // comes back even when the user does nothing.
        mc.iteration(nullptr, 1);
        // A timer that fired has removed itself by returning 0. One that did not fire must go now,
        // because it holds the address of timed_out, which ends with this function.
        if (!timed_out) mc.source_remove(timer);
        idle_message = !timed_out;
        return true;
    }
    void ExitInstance() override {}
    void DeferredColoring() override { theApp->DeferredColoring(); }
    bool CommandLineWaiting() override {
        int other = 0;
        CTextView* v = theApp->frame != nullptr ? theApp->frame->FindActiveView(other) : nullptr;
        return v != nullptr && v->pending.linePending != 0;
    }
    bool TakeCommandLine(char* buffer, int width, int& count) override {
        int other = 0;
        CTextView* v = theApp->frame != nullptr ? theApp->frame->FindActiveView(other) : nullptr;
        // Stands in when no text window is active, since a held script can deliver its lines
        // without one.
        static PendingCommand none;
        PendingCommand& pending = v != nullptr ? v->pending : none;
        if (!pending.linePending && !theApp->script.held) {
            // An automation script that ended without QUIT ends its loop.
            if (theApp->scriptRuns <= 0) return false;
            // The length travels in count, so the four letters go in without a terminating zero.
            std::memcpy(buffer, "QUIT", 4);
            count = 4;
            return true;
        }
        // The returned piece number ends up in the result of cb_eventloop. The last argument gives
        // the line reader a way to call the engine without knowing its state record.
        theApp->linePiece =
            ::GetNextCommandLine(pending, theApp->script, buffer, width, count, [] { UNDOMEMTAKE(*theApp->state); });
        return true;
    }
};

}  // namespace

// ================================================================ CPRAXOApp

CPRAXOApp::CPRAXOApp() : output(*this, [this](int item) { return EngineItem(item); }) {}

CPRAXOApp::~CPRAXOApp() {
    output.CloseLog();
    if (recentFiles != nullptr) {
        // Runs without dialogs neither load nor save the list, so scripted work leaves the user's
        // recent files as they were. The settings names must match those in InitInstance, or the
        // list would be saved where it is not looked for.
        if (!noDialogs) {
            wxConfig settings("Praxo", "KORVA Systems, Inc.");
            recentFiles->Save(settings);
        }
        delete recentFiles;
        recentFiles = nullptr;
    }
    std::free(work);
    work = nullptr;
    if (state != nullptr) {
        FREELIBRARY(*state);
        DELETEKORVA(*state);
        DELETE_STATE(state);
        state = nullptr;
    }
    // The callbacks are withdrawn after the engine's own clean-up, so that any call it makes while
    // releasing its state still finds them. praxo_gui_end clears theApp later still.
    reset_frontend_callbacks();
    reset_chart_callbacks();
}

int CPRAXOApp::EngineItem(int item) {
    // Before the engine state exists each item reads as 0, so callers need no test of their own.
    if (state == nullptr) return 0;
    double r = 0;
    int32_t i = 0;
    // The engine answers through a real and an integer variable. Just the integer is handed on, so
    // this serves integer items and reads nothing useful from real ones.
    LINKTOPRAX(work, *state, 0, item, r, i);
    return i;
}

void CPRAXOApp::InstallCallbacks() {
    // Starts with every entry null, so a callback nobody fills in is not a stray address.
    FrontEndCallbacks t{};
    t.PRINTB = cb_printb;
    t.TEXTOUTF = cb_textoutf;
    t.MORE = cb_more;
    t.EVENTLOOP = cb_eventloop;
    t.READCL = cb_readcl;
    t.GETRSPC = cb_getrspc;
    t.PAWS = cb_paws;
    t.SETPRAXOSTABILITYFLAG = cb_stability;
    t.CLRSTS = cb_clrsts;
    t.STSMEM = cb_stsmem;
    t.NULLNAME = cb_nullname;
    t.USERINTERRUPT = cb_userinterrupt;
    t.RECORD = cb_record;
    t.EBOX = cb_ebox;
    t.GOTOLF = cb_gotolf;
    t.WINDOZ = cb_windoz;
    t.SIGBOXF = cb_sigboxf;
    t.SHOWSTATUSWINDOW = cb_showstatuswindow;
    t.DISPLAYSTATUSBAR = cb_displaystatusbar;
    t.KSBPOST = cb_ksbpost;
    t.KSBUPDT = cb_ksbupdt;
    t.KSBREMV = cb_ksbremv;
    t.CLRSTAT = cb_clrstat;
    t.STATUPD = cb_statupd;
    t.MARKASKORVAMODEL = cb_markaskorvamodel;
    t.GETRTIC = cb_getrtic;
    t.SETFEINTFLAG = cb_setfeintflag;
    t.SETINTBUTTON = cb_setintbutton;
    t.NWATSUPC = cb_nwatsupc;
    // Shares its handler with the entry above, so OnSolverProgress in the status window receives
    // the reports of both.
    t.WATSUPGEN = cb_nwatsupc;
    t.WARN = cb_warn;
    // Adds further entries to the same table and must therefore come before the table is handed
    // over.
    InstallRunCallbacks(t);
    set_frontend_callbacks(t);
    InstallChartWindows();
}

void CPRAXOApp::ParseCommandLine(const LaunchInfo& info) {
    std::vector<std::string> args;
    for (int i = 1; i < info.argc; ++i) args.emplace_back(info.argv[i]);
    const CommandLineValues v = ParseProgramArguments(args);
    openPath = v.open;
    logPath = v.log;
    takePath = v.take;
    // Kept apart from the path, because -T may stand without a file: an empty path alone would not
    // tell that from no -T at all.
    takeGiven = v.hasTake;
    if (v.embedded) embedded = 1;
}

bool CPRAXOApp::InitInstance(const LaunchInfo& info) {
    // Comes before everything else, because the callbacks and the main frame's constructor find
    // the application through this pointer.
    theApp = this;
    trace_ = info.trace;
    noDialogs = info.noDialogs;
    moduleDirectory = info.moduleDirectory;
    // The host's callbacks are in force before the first engine call.
    InstallCallbacks();
    Checkpoint(250);

    state = NEW_STATE();
    // There is no frame at this point, so Message writes the failure to standard error even when
    // dialogs are on.
    if (state == nullptr) {
        Message(StartupFailureText(1), "Praxo", wxOK | wxICON_ERROR);
        return false;
    }
    Checkpoint(120);
    REGISTER_ENGINE_HOOKS();
    INIT(*state);
    Checkpoint(175);
    // This value stands for no key pressed yet; DeferredColoring takes it as due at once.
    lastKeystrokeTime = -2147483647;
    Checkpoint(120);

    char cwd[PATH_MAX];
    startupDirectory = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    // For "/opt/praxo/bin/praxo-gui" this gives "/opt/praxo/bin/". With no slash in the path, the
    // search result plus 1 wraps to 0 and the folder is empty.
    programDirectory = info.programPath.substr(0, info.programPath.find_last_of('/') + 1);
    WNDPARAM(*state);
    Checkpoint(150);
    {
        int32_t found = 0, status = 0;
        GETCONFIG(*state, moduleDirectory.c_str(), static_cast<int32_t>(moduleDirectory.size()),
                  startupDirectory.c_str(), static_cast<int32_t>(startupDirectory.size()), 260, found,
                  status);
        // Taken after the configuration has been read. The memory size below and the frame's
        // toolbar and status bar are decided from this snapshot.
        savedOptions.LoadFromEngine(*state);
    }
    Checkpoint(160);
    // The program's HTML help book beside it.
    helpFilePath = moduleDirectory + "help/praxo.hhp";
    if (!FileExists(helpFilePath.c_str())) helpFilePath = programDirectory + "help/praxo.hhp";

    Checkpoint(170);
    // A limit of 0 ("None") means the default; limits of 2048 MB and more
    // are sized in 64 bits.
    const int32_t limit = savedOptions.currentInt[CPRAXOTolerances::SLOT_MXMEMB];
    const int32_t defaultLimit = savedOptions.defaultInt[CPRAXOTolerances::SLOT_MXMEMB];
    void* block = nullptr;
    // The sizing logic gets its allocator as functions and returns the bytes it obtained, 0
    // meaning none. The block comes zeroed from calloc, so the destructor has to release it with
    // free.
    workBytes = SizeEngineMemory(
        MemoryRequestBytes(limit, defaultLimit), &block,
        [](int64_t bytes) { return std::calloc(static_cast<size_t>(bytes), 1); }, [](void* p) { std::free(p); });
    work = static_cast<WORKWORD*>(block);
    Checkpoint(180);
    PRAXHEAPSZ(*state, workBytes);
    if (workBytes == 0) {
        Message(StartupFailureText(6), "Praxo", wxOK | wxICON_ERROR);
        return false;
    }
    // With a limit of 0 and a default of 256 this holds 256, so it never shows the "None" setting
    // as the limit in force.
    memoryLimitInEffect = limit > 0 ? limit : defaultLimit;
    INTMEM(work, *state);
    // The engine keeps the block's address as a number, so the block must stay where it is until
    // the destructor frees it.
    state->WORKADDR = reinterpret_cast<intptr_t>(work);
    state->INSTREAM = state->AUXUNIT;
    Checkpoint(207);
    Checkpoint(260);
    // No OLE on this platform: the checkpoints keep their places.
    Checkpoint(270);
    Checkpoint(280);
    Checkpoint(290);
    Checkpoint(300);
    Checkpoint(310);
    Checkpoint(320);
    Checkpoint(330);
    Checkpoint(340);
    Checkpoint(348);
    Checkpoint(344);
    Checkpoint(350);
    Checkpoint(360);
    Checkpoint(370);

    // Needs the options snapshot, which its constructor reads, and must exist before the recent
    // files and the status window that are attached to it.
    frame = new CMainFrame();
    // The recent-file list of 16 entries, kept in the program's settings.
    recentFiles = new wxFileHistory(16, ID_RECENT_FILE_FIRST);
    // The entries get the 16 ids from ID_RECENT_FILE_FIRST on, the range that OnCommand tests for.
    recentFiles->UseMenu(frame->recentMenu);
    if (!noDialogs) {
        wxConfig settings("Praxo", "KORVA Systems, Inc.");
        recentFiles->Load(settings);
    }
    // The status window starts hidden; the pause and pager dialogs keep
    // their places for the program's run.
    statusWindow = new CStatDlg(frame);
    pauseDialog = std::make_unique<CPauseDlg>();
    moreDialog = std::make_unique<CMoreDlg>();
    Checkpoint(380);
    Checkpoint(390);
    Checkpoint(400);
    Checkpoint(402);
    ParseCommandLine(info);
    Checkpoint(420);
    Checkpoint(430);
    Checkpoint(440);
    Checkpoint(442);

    // Maximized; without a window manager (a virtual X server) maximizing
    // does nothing, so the frame is first given the whole work area.
    frame->SetSize(wxGetClientDisplayRect());
    frame->Maximize(true);
    frame->Show(true);
    ShowSplash();
    // From here on: the start-up's own dialogs are described too.
    StartWindowReport();
    Checkpoint(540);
    Checkpoint(490);
    if (!openPath.empty()) {
        // OpenDocumentFile reports its own failures (once).
        if (!FileExists(openPath.c_str()))
            ShowError(FE_ERROR_OPEN_FILE, openPath);
        else
            OpenDocumentFile(openPath);
    }
    Checkpoint(500);
    // The false asks for a new log: a file of that name is written from the start and not added
    // to.
    if (!logPath.empty() && !OpenLogFile(logPath, false)) ShowError(FE_ERROR_LOG_OPEN);
    Checkpoint(520);
    // -T without a file is taken too: the engine reports the empty name.
    if (takeGiven) QueueTake(takePath);
    // Queued after -T, so the engine's take stack reads it first.
    if (FileExists("AUTOPX.DAT")) QueueTake("AUTOPX.DAT");
    // Without memory for the table no word is a keyword (comments are still coloured).
    keywords.SortKeywordTable();
    Checkpoint(550);
    // The empty model window belongs to a bare start. A file, a log or a -T on the command line,
    // or any child window already open, keeps it away.
    if (openPath.empty() && logPath.empty() && !takeGiven && frame->CountMDIChildren() == 0) {
        CTextDoc* d = OpenNewWindow(KIND_MODEL);
        if (d != nullptr && d->GetEditView() != nullptr) d->GetEditView()->SetFocus();
    }
    Checkpoint(580);
    // Queued and not called, because the command loop lasts for the whole session. InitInstance
    // must return first, so that the toolkit can enter its main loop.
    wxTheApp->CallAfter([] {
        if (theApp != nullptr) theApp->StartCommandLoop();
    });
    Checkpoint(600);
    return true;
}

// Runs the whole session inside one event handler of the main loop: COMMND returns when the
// engine's command loop has ended, and the windows live meanwhile on the events that WxPump
// dispatches.
void CPRAXOApp::StartCommandLoop() {
    // Start-up may pump events before the main loop runs; the engine's
    // waiting loop needs the running main loop, so the start waits for it.
    if (!wxTheApp->IsMainLoopRunning() || wxEventLoopBase::GetActive() == nullptr) {
        wxTheApp->CallAfter([] {
            if (theApp != nullptr) theApp->StartCommandLoop();
        });
        return;
    }
    int other = 0;
    CTextDoc* d = frame != nullptr ? frame->FindActiveDocument(other) : nullptr;
    if (d != nullptr) d->UpdateTitle();
    UnattendedStart();
    COMMND(work, *state, 0);
    OnExit();
}

// Ends the program in a fixed order: refuse while busy, ask about unsaved windows, release the
// engine's model and database links, destroy the windows, leave the main loop. The two refusals
// come first, while nothing has been torn down.
void CPRAXOApp::OnExit() {
    if (busyCount > 0) {
        ShowError(FE_ERROR_BUSY);
        return;
    }
    if (!SaveAllModified()) return;
    RLSCOMPANDGEN(work, *state);
    ODBC_ENGINE_END(*state);
    flags.exiting = 1;
    if (frame != nullptr) {
        CMainFrame* f = frame;
        // The child windows go first, while the frame's notebook still holds them.
        std::vector<CTextDoc*> docs = documents;
        for (CTextDoc* d : docs)
            if (d->frame != nullptr) d->frame->Destroy();
        // Cleared before the frame is destroyed, so that code running meanwhile finds no frame
        // instead of a dying one.
        frame = nullptr;
        f->Destroy();
    }
    wxTheApp->ExitMainLoop();
}

int CPRAXOApp::EventLoop(char* buffer, int width, int& count, int& quit) {
    WxPump pump;
    return ::EventLoop(pump, flags, buffer, width, count, quit);
}

// Handles what is waiting and returns without blocking. Long engine calls use it to keep the
// windows painted, which means that menu handlers can run in the middle of an engine call; that is
// why commands test IsEngineIdle.
void CPRAXOApp::PumpWaiting() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop != nullptr && loop->Pending()) loop->Dispatch();
    if (wxTheApp->HasPendingEvents()) wxTheApp->ProcessPendingEvents();
}

void CPRAXOApp::RunIdleUntilMessage() {
    // A few idle rounds: the toolbar and the status bar show the new state.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Stops at the first waiting message, when no handler asks for more idle time, or after 20
    // rounds, whichever comes first.
    for (int i = 0; i < 20 && (loop == nullptr || !loop->Pending()); ++i)
        if (!wxTheApp->ProcessIdle()) break;
}

void CPRAXOApp::QueueTake(const std::string& path) {
    lastTakenPath = path;
    // The length handed over counts the terminating zero, so "a.dat" is passed with 6 and an empty
    // name with 1.
    TAKE(work, *state, path.c_str(), static_cast<int32_t>(path.size() + 1));
    flags.takeQueued = 1;
}

void CPRAXOApp::UpdateSolveButton(int delta) {
    // Clicks and repaints that are waiting are handled before the counter moves. OnIdle shows
    // SOLVE in the status bar while the counter is above 0.
    PumpWaiting();
    solveCounter = NextSolveCounter(solveCounter, delta);
}

CTextDoc* CPRAXOApp::FindCommandWindow() {
    for (CTextDoc* d : documents)
        if (d->kind == KIND_COMMAND_WINDOW) return d;
    return nullptr;
}

CTextDoc* CPRAXOApp::OpenNewWindow(DocumentKind kind) {
    if (frame == nullptr) return nullptr;
    if (kind == KIND_CHART) {
        lastChartDocument = OpenChartWindow(frame);
        // Null does not mean failure here: a chart has no text document, and its window is found
        // in lastChartDocument.
        return nullptr;
    }
    CTextDoc* d = new CTextDoc();
    d->frame = new CSplitterFrame(frame, d);
    d->OnNewDocument();
    d->kind = kind;
    d->UpdateTitle();
    d->frame->Show();
    d->frame->Activate();
    return d;
}

// Makes sure there is a Command Window and that output goes to it. The fill argument matters just
// when the window has to be made; an existing one keeps its text.
bool CPRAXOApp::OpenCommandWindow(int fill) {
    if (frame == nullptr) return false;
    CTextDoc* cw = FindCommandWindow();
    if (cw != nullptr) {
        // Output comes at every flush: an active Command Window stays as it
        // is, since activating it again moves the keyboard focus from its
        // input line to the frame, and the keys typed meanwhile are lost.
        if (frame->GetActiveChild() != cw->frame) {
            cw->frame->Activate();
            if (CTextView* v = cw->GetEditView()) v->SetFocus();
        }
        outputDocument = cw;
        return true;
    }
    cw = OpenNewWindow(KIND_COMMAND_WINDOW);
    if (cw == nullptr) return false;
    cw->windowName = "Command";
    cw->UpdateTitle();
    CTextView* v = cw->GetEditView();
    if (fill) v->SetText(wxString::FromUTF8(commandWindowInitialText));
    // The caret goes to the end, where the input line is and where cb_readcl looks for the prompt.
    v->GotoPos(v->GetLength());
    // The text put in by the program can then be neither undone nor counted as a change by the
    // user.
    v->EmptyUndoBuffer();
    v->SetSavePoint();
    outputDocument = cw;
    return true;
}

void CPRAXOApp::AppendOutput(const std::string& text) {
    CTextDoc* cw = FindCommandWindow();
    // Without a Command Window the text is dropped without a message, so OpenCommandWindow has to
    // come first.
    if (cw != nullptr && cw->GetEditView() != nullptr) cw->GetEditView()->AppendOutput(text);
}

void CPRAXOApp::MarkCommandWindowNotModified() {
    CTextDoc* cw = FindCommandWindow();
    // Output changes the window's text as typing does; without this the user would be asked to
    // save it.
    if (cw != nullptr) cw->SetModified(false);
}

bool CPRAXOApp::OpenLogFile(const std::string& path, bool append) {
    // A pipe nobody reads is refused at once: opening it would wait, and the
    // program with it.
    return output.OpenLog(open_without_waiting(path.c_str(), append ? "ab" : "wb"));
}

bool CPRAXOApp::RefuseSpecialFile(const std::string& path) {
    // Null means an ordinary path. For anything else the error has been shown when this returns
    // true, so the caller just gives up.
    const char* special = special_file_kind(path.c_str());
    if (special == nullptr) return false;
    ShowError(FE_ERROR_OPEN_FILE, path + " (" + special + ", not a file)");
    return true;
}

CTextDoc* CPRAXOApp::OpenDocumentFile(const std::string& path) {
    if (RefuseSpecialFile(path)) return nullptr;
    // MPS, MPI and LP files are imported as model text in a new window.
    if (const int format = ImportFormatFromPath(path)) {
        // Reading these formats needs the engine, so it is refused during a run; a plain text file
        // can be opened at any time.
        if (!IsEngineIdle()) {
            ShowError(FE_ERROR_BUSY);
            return nullptr;
        }
        return ImportModelFile(path, format);
    }
    if (frame != nullptr) frame->CloseEmptyUntitled();
    CPRAXOStatBar* bar = frame != nullptr ? frame->statusBar : nullptr;
    if (bar != nullptr) bar->LockPane0("Reading document...");
    std::string bytes, error;
    // The bytes are read before a window is made, so an unreadable file leaves no empty window
    // behind.
    const bool read = ReadWholeFile(path, bytes, error);
    // Unlocked before the result is looked at, so that a failed read does not leave the pane
    // locked.
    if (bar != nullptr) bar->UnlockPane0("");
    if (!read) {
        ShowError(FE_ERROR_OPEN_FILE, path + " (" + error + ")");
        return nullptr;
    }
    CTextDoc* d = OpenNewWindow(KIND_MODEL);
    if (d == nullptr) {
        ShowError(FE_ERROR_NO_COMMAND_WINDOW);
        return nullptr;
    }
    if (!d->LoadFile(path, bytes)) {
        // The window made for this file goes away again when its content cannot be loaded.
        d->frame->Destroy();
        return nullptr;
    }
    // Reached just by a successful load, so a file that failed does not enter the list here.
    AddToRecentFiles(path);
    return d;
}

bool CPRAXOApp::SaveAllModified() {
    // Two passes over a copy of the list. The marks are cleared after every window has agreed;
    // clearing them in the first pass would let a Cancel at the third window leave the first two
    // looking unchanged although their edits may have been discarded.
    std::vector<CTextDoc*> docs = documents;
    for (CTextDoc* d : docs)
        if (!d->SaveModified()) return false;
    // Answered for every window: the program's end does not ask again.
    for (CTextDoc* d : docs) d->SetModified(false);
    return true;
}

void CPRAXOApp::Message(const std::string& text, const std::string& title, long style) {
    if (noDialogs || frame == nullptr) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), style, frame);
}

int CPRAXOApp::AskYesNo(const std::string& text) {
    // A preset answer is used up by one question and the value returns to -1. It is looked at
    // before the dialogs setting, so an unattended run can answer Yes; without a preset such a run
    // answers No.
    if (presetAnswer >= 0) return std::exchange(presetAnswer, -1);
    if (noDialogs || frame == nullptr) return 0;
    // Drawn by the program itself (not the toolkit's native box), like its
    // other dialogs: its text and buttons are ordinary windows.
    wxGenericMessageDialog ask(frame, wxString::FromUTF8(text), "Praxo", wxYES_NO | wxICON_QUESTION);
    return ask.ShowModal() == wxID_YES ? 1 : 0;
}

void CPRAXOApp::ShowError(int code, const std::string& path) {
    lastError = code;
    std::string text = FrontEndErrorText(code);
    size_t s = text.find("%s");
    // The first %s is replaced by the path. A text without one is shown unchanged and the path is
    // ignored.
    if (s != std::string::npos) text.replace(s, 2, path);
    ShowErrorDialog(code, text);
}

void CPRAXOApp::OnOptions() {
    if (!IsEngineIdle() || state == nullptr) return;
    COptionsPropertySheet sheet("Praxo Options", nullptr, lastOptionsPage);
    sheet.ShowModal();
}

void CPRAXOApp::MarkToolbarIndeterminate(int normal) {
    wxToolBar* tb = frame != nullptr ? frame->GetToolBar() : nullptr;
    // Acts on the toolbar as a whole: 0 greys it out, any other value enables it.
    if (tb != nullptr) tb->Enable(normal != 0);
}

void CPRAXOApp::DeferredColoring() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Colouring waits until typing has paused for the configured delay.
    const bool due = lastKeystrokeTime == -2147483647 || now - lastKeystrokeTime >= EngineItem(ITEM_SCLRDL);
    // With a delay of 3 seconds and the last key at second 100, second 102 is too early and second
    // 103 is due. Each new key starts the wait again.
    if (!due) return;
    std::vector<CTextDoc*> docs = documents;
    for (CTextDoc* d : docs) {
        CTextView* v = d->GetEditView();
        if (v != nullptr && v->needsColoring == 1) v->ColorWholeDocument();
    }
}

// ================================================================ status bar

namespace {
// The toolkit takes positive widths as pixels and negative ones as shares of what is left over.
const int kPaneWidths[9] = {-1, -2, 40, 40, 40, 40, 55, 110, 75};
// These number the panes in the order of the widths above, so the two must be changed together.
// Pane 0 holds the help and lock texts.
constexpr int kPaneProgress = 1, kPaneCap = 2, kPaneNum = 3, kPaneOvr = 4, kPaneMod = 5, kPaneSolve = 6, kPaneLine = 7, kPaneClock = 8;
}  // namespace

CPRAXOStatBar::CPRAXOStatBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY) {
    int widths[9];
    std::copy(std::begin(kPaneWidths), std::end(kPaneWidths), widths);
    // Pane 0 gets 288 fixed pixels, which leaves pane 1 as the one that stretches. The fixed panes
    // add up to 688, so on a bar 1000 pixels wide the progress pane gets about 312, less the
    // borders.
    widths[0] = 3 * 96;
    SetFieldsCount(9, widths);
}

// Locks are not counted: a second call replaces the text, and a single UnlockPane0 releases the
// pane.
void CPRAXOStatBar::LockPane0(const wxString& text) {
    locked = 0;
    SetStatusText(text, 0);
    if (onLockPane0) onLockPane0(text);
    // Paints at once, because the work that the text announces may keep the event loop from
    // painting for a while.
    Update();
    locked = 1;
}

void CPRAXOStatBar::UnlockPane0(const wxString& text) {
    locked = 0;
    SetStatusText(text, 0);
    Update();
}

// ================================================================ main frame

namespace {
struct ToolbarEntry {
    int id;
    const char* label;
    wxArtID art;
};
// The toolbar's buttons with their labels and pictures.
std::vector<ToolbarEntry> ToolbarEntries() {
    struct Look {
        int id;
        const char* label;
        wxArtID art;
    };
    static const Look looks[] = {
        {ID_FILE_NEW, "New", wxART_NEW},
        {ID_FILE_OPEN, "Open", wxART_FILE_OPEN},
        {ID_FILE_SAVE, "Save", wxART_FILE_SAVE},
        {ID_FILE_PRINT, "Print", wxART_PRINT},
        {ID_EDIT_CUT, "Cut", wxART_CUT},
        {ID_EDIT_COPY, "Copy", wxART_COPY},
        {ID_EDIT_PASTE, "Paste", wxART_PASTE},
        {ID_EDIT_UNDO, "Undo", wxART_UNDO},
        {ID_EDIT_REDO, "Redo", wxART_REDO},
        {ID_EDIT_FIND, "Find", wxART_FIND},
        {ID_GOTO_LINE, "Go To Line", wxART_GOTO_LAST},
        {ID_MATCH_PAREN, "Match Parenthesis", wxART_GO_FORWARD},
        {ID_SOLVE, "Solve", wxART_EXECUTABLE_FILE},
        {ID_SOLUTION, "Solution", wxART_REPORT_VIEW},
        {ID_MATRIX_PICTURE, "Matrix Picture", wxART_LIST_VIEW},
        {ID_OPTIONS, "Options", wxART_EXECUTABLE_FILE},
        {ID_SEND_TO_BACK, "Send To Back", wxART_GO_BACK},
        {ID_CLOSE_ALL, "Close All", wxART_CLOSE},
        {ID_WINDOW_TILE, "Tile", wxART_NEW_DIR},
        {ID_HELP_TOPICS, "Help Topics", wxART_HELP_BOOK},
        {ID_CONTEXT_HELP, "Help", wxART_HELP},
    };
    std::vector<ToolbarEntry> out;
    // TOOLBAR_BUTTONS decides which buttons there are and in which order; the table above adds
    // their looks. An id it does not know keeps an empty label and the missing-image picture, and
    // id 0 becomes a separator in the frame's constructor.
    for (int id : TOOLBAR_BUTTONS) {
        ToolbarEntry e{id, "", wxART_MISSING_IMAGE};
        for (const Look& l : looks)
            if (l.id == id) e = {id, l.label, l.art};
        out.push_back(e);
    }
    return out;
}
}  // namespace

CMainFrame::CMainFrame()
    : wxAuiMDIParentFrame(nullptr, wxID_ANY, "Praxo 19.0", wxDefaultPosition, wxSize(1024, 720)),
      clockTimer_(this, 0) {
    wxMenu* file = new wxMenu;
    file->Append(ID_FILE_NEW_DIALOG, "&New...");
    file->Append(ID_FILE_OPEN, "&Open...\tCtrl+O");
    file->Append(ID_FILE_CLOSE, "&Close");
    file->Append(ID_FILE_SAVE, "&Save\tCtrl+S");
    file->Append(ID_FILE_SAVE_AS, "Save &As...\tF5");
    file->AppendSeparator();
    file->Append(ID_IMPORT_MPS, "&Import MPS File...");
    file->AppendCheckItem(ID_LOG_OUTPUT, "&Log Output...\tF9");
    file->Append(ID_TAKE_COMMANDS, "&Take Commands...\tF11");
    file->Append(ID_DATABASE_USER, "&Database User Info...");
    file->Append(ID_READ_MODEL_FROM_RANGE, "Read Model from Range...\tCtrl+Alt+R");
    file->Append(ID_WRITE_MODEL_TO_RANGE, "Write Model to Range...\tCtrl+Alt+W");
    file->AppendSeparator();
    file->Append(ID_FILE_PRINT, "&Print...");
    file->Append(ID_FILE_PRINT_PREVIEW, "Print Pre&view");
    file->Append(ID_FILE_PRINT_SETUP, "P&rint Setup...\tF8");
    file->AppendSeparator();
    // The recent files go into the File menu itself. The toolkit appends them when the list is
    // attached and loaded, so they come below Exit.
    recentMenu = file;
    file->Append(ID_APP_EXIT, "E&xit\tF10");
    wxMenu* edit = new wxMenu;
    edit->Append(ID_EDIT_UNDO, "&Undo\tCtrl+Z");
    edit->Append(ID_EDIT_REDO, "&Redo\tCtrl+Y");
    edit->AppendSeparator();
    edit->Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    edit->Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    edit->Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    wxMenu* paste = new wxMenu;
    // The items are numbered through all groups without a gap. With groups of 5 and 3 templates,
    // the first takes offsets 0 to 4 and the second 5 to 7.
    int pasteId = ID_PASTE_FUNCTION_FIRST;
    wxMenu* distributions = nullptr;
    for (const PasteFunctionGroup& g : PasteFunctionGroups()) {
        wxMenu* group = new wxMenu;
        for (const char* t : g.templates) {
            // "&" would be taken for a mnemonic.
            wxString caption = wxString::FromUTF8(t);
            caption.Replace("&", "&&");
            group->Append(pasteId++, caption);
        }
        const std::string name = g.name;
        // A name of the form "A|B" asks for a group B inside a submenu A. All names with a bar
        // share one submenu, which takes its title from the first of them.
        const size_t bar = name.find('|');
        if (bar == std::string::npos) {
            paste->AppendSubMenu(group, wxString::FromUTF8(name));
        } else {
            if (distributions == nullptr) {
                distributions = new wxMenu;
                paste->AppendSubMenu(distributions, wxString::FromUTF8(name.substr(0, bar)));
            }
            distributions->AppendSubMenu(group, wxString::FromUTF8(name.substr(bar + 1)));
        }
    }
    // The last id in use, itself included. OnCommand and OnUpdateUI take any id from the first to
    // this one for a template unless an earlier case claims it, so other commands must keep out of
    // the range.
    pasteFunctionLast_ = pasteId - 1;
    edit->AppendSubMenu(paste, "P&aste Function");
    edit->Append(ID_EDIT_SELECT_ALL, "Select A&ll");
    edit->AppendSeparator();
    edit->Append(ID_EDIT_FIND, "&Find...\tCtrl+F");
    edit->Append(ID_EDIT_REPLACE, "R&eplace...\tCtrl+H");
    edit->Append(ID_GOTO_LINE, "&Go To Line...\tCtrl+T");
    edit->Append(ID_MATCH_PAREN, "&Match Parenthesis\tCtrl+P");
    edit->Append(ID_SELECT_FONT, "Select &Font...\tCtrl+J");
    edit->AppendSeparator();
    edit->AppendCheckItem(ID_BROWSER, "&Browser\tF4");
    wxMenu* solver = new wxMenu;
    solver->Append(ID_SOLVE, "&Solve\tCtrl+U");
    solver->Append(ID_SOLUTION, "S&olution...\tCtrl+W");
    solver->Append(ID_RANGE, "&Range\tCtrl+R");
    wxMenu* generate = new wxMenu;
    generate->Append(ID_GENERATE_DISPLAY, "Display model\tCtrl+G");
    generate->Append(ID_GENERATE_QUIET, "Don't display model\tCtrl+Q");
    generate->Append(ID_GENERATE_NONLINEAR, "Display nonlinear rows");
    generate->Append(ID_GENERATE_DUAL, "Dual model");
    generate->Append(ID_GENERATE_DETEQ, "Explicit Deteq");
    generate->Append(ID_GENERATE_SCENARIO, "Scenario");
    solver->AppendSubMenu(generate, "&Generate");
    wxMenu* exporting = new wxMenu;
    exporting->Append(ID_EXPORT_MPS, "MPS Format...");
    exporting->Append(ID_EXPORT_MPI, "MPI Format...");
    solver->AppendSubMenu(exporting, "&Export");
    wxMenu* picture = new wxMenu;
    picture->Append(ID_MATRIX_PICTURE, "Unpermuted\tCtrl+K");
    picture->Append(ID_PICTURE_LOWER_TRIANGULAR, "Lower Triangular");
    picture->Append(ID_PICTURE_GP1, "Block Triangular - GP1");
    picture->Append(ID_PICTURE_GP2, "Block Triangular - GP2");
    picture->Append(ID_PICTURE_ROW_NAMES, "Block Triangular - Row Names");
    picture->Append(ID_PICTURE_USER, "Block Triangular - User Specified");
    solver->AppendSubMenu(picture, "&Picture");
    solver->AppendSeparator();
    solver->Append(ID_DEBUG, "&Debug\tCtrl+D");
    solver->Append(ID_MODEL_STATISTICS, "&Model Statistics\tCtrl+E");
    solver->Append(ID_LOOK, "&Look...\tCtrl+L");
    solver->AppendSeparator();
    solver->Append(ID_OPTIONS, "O&ptions...\tCtrl+I");
    wxMenu* window = new wxMenu;
    window->Append(ID_COMMAND_WINDOW, "&Command Window\tCtrl+1");
    window->AppendCheckItem(ID_STATUS_WINDOW, "&Status Window\tCtrl+2");
    window->Append(ID_CLOSE_ALL, "Close &All\tCtrl+3");
    window->Append(ID_CLOSE_ALL_EXCEPT, "Close All Except This");
    window->Append(ID_SEND_TO_BACK, "&Previous\tCtrl+B");
    window->Append(ID_WINDOW_TILE, "&Tile\tCtrl+4");
    wxMenu* help = new wxMenu;
    help->Append(ID_HELP_TOPICS, "&Help Topics");
    help->AppendCheckItem(ID_AUTO_UPDATE, "Auto&Update");
    help->AppendSeparator();
    help->Append(ID_APP_ABOUT, "&About Praxo...");
    SetWindowMenu(nullptr);  // the program's own Window menu only
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(solver, "&Solver");
    bar->Append(window, "&Window");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    const std::vector<wxAcceleratorEntry>& keys = FrameOnlyKeys();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

    wxToolBar* tb = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    for (const ToolbarEntry& e : ToolbarEntries()) {
        if (e.id == 0) {
            tb->AddSeparator();
        } else if (e.id == ID_SOLVE) {
            // Shown pressed while a solve runs.
            tb->AddCheckTool(e.id, e.label, wxArtProvider::GetBitmap(e.art, wxART_TOOLBAR), wxNullBitmap, e.label);
        } else {
            tb->AddTool(e.id, e.label, wxArtProvider::GetBitmap(e.art, wxART_TOOLBAR), e.label);
        }
    }
    // The toolkit lays out the added tools when this is called, so it has to follow the last one.
    tb->Realize();
    // The TOOLBR and STABAR parameters of the options snapshot.
    if (theApp->savedOptions.Filled() && theApp->savedOptions.currentInt[30] == 0) tb->Hide();

    statusBar = new CPRAXOStatBar(this);
    SetStatusBar(statusBar);
    // A bar that is switched off is hidden, not left out. The code that writes to its panes still
    // has one to write to, and cb_displaystatusbar can bring it back.
    if (theApp->savedOptions.Filled() && theApp->savedOptions.currentInt[28] == 0) statusBar->Hide();

    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    // Bound without an id, so OnCommand receives the events of all menu items and tools and passes
    // on the ones it does not know.
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
    // Ticks every 30 seconds, so the displayed minute lags by about that much at most. The call
    // below fills the pane at once instead of after the first tick.
    clockTimer_.Start(30000);
    UpdateClock();
}

const std::vector<wxAcceleratorEntry>& FrameOnlyKeys() {
    // Keys without a menu item of their own: F1, the usual help key, opens the
    // help as Help Topics does; F2 opens a model window of the default kind,
    // F12 imports a classic command file.
    static const std::vector<wxAcceleratorEntry> keys = {{wxACCEL_NORMAL, WXK_F1, ID_HELP_TOPICS},
                                                         {wxACCEL_NORMAL, WXK_F2, ID_FILE_NEW},
                                                         {wxACCEL_NORMAL, WXK_F12, ID_IMPORT_CLASSIC},
                                                         {wxACCEL_CTRL | wxACCEL_SHIFT, '1', ID_COMMAND_WINDOW}};
    return keys;
}

CMainFrame::~CMainFrame() {
    clockTimer_.Stop();
    EndProgress();
    if (theApp != nullptr) {
        // OnExit has cleared the pointer already when it destroys the frame; this covers a frame
        // that is closed in another way.
        if (theApp->frame == this) theApp->frame = nullptr;
        // The waiting command loop ends with a quit request.
        theApp->flags.exiting = 1;
    }
}

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
    if (statusBar != nullptr && statusBar->locked) return;
    wxAuiMDIParentFrame::DoGiveHelp(text, show);
}

int CMainFrame::BeginProgress(int maximum, const wxString& text) {
    // One progress bar at a time: a second request gets 0 and the running one is not touched. A
    // pane without a rectangle is refused as well, before the progress record has been started.
    if (progress.exists) return 0;
    wxRect r;
    if (!statusBar->GetFieldRect(kPaneProgress, r)) return 0;
    ::BeginProgress(progress, maximum);
    // Lies over the progress pane as a child of the status bar. The range is raised to at least 1,
    // so a maximum of 0 still gives a usable gauge.
    progressCtrl = new wxGauge(statusBar, 1, std::max(progress.rangeEnd, 1), r.GetPosition(), r.GetSize());
    progressCtrl->SetValue(0);
    statusBar->LockPane0(text);
    return 1;
}

void CMainFrame::StepProgress(int position) {
    // Messages come first and the gauge is tested after them, because a handler may have ended the
    // progress meanwhile.
    theApp->PumpWaiting();
    if (progressCtrl == nullptr) return;
    // The free function reports whether the gauge has to move. The position is cut to the range,
    // since the toolkit does not accept a value beyond it.
    if (::StepProgress(progress, position)) progressCtrl->SetValue(std::min(progress.position, progressCtrl->GetRange()));
}

void CMainFrame::EndProgress() {
    // Returns at once when nothing is running, so the destructor can call this in any case.
    if (progressCtrl == nullptr) return;
    ::EndProgress(progress);
    progressCtrl->SetValue(std::min(progress.position, progressCtrl->GetRange()));
    progressCtrl->Destroy();
    progressCtrl = nullptr;
    statusBar->UnlockPane0("");
}

void CMainFrame::UpdateClock() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The timer ticks twice a minute, so about every second tick finds the text unchanged and
    // writes nothing.
    if (local.tm_hour == clockHour_ && local.tm_min == clockMinute_) return;
    clockHour_ = local.tm_hour;
    clockMinute_ = local.tm_min;
    statusBar->SetStatusText(ClockText(clockHour_, clockMinute_), kPaneClock);
}

void CMainFrame::OnTimer(wxTimerEvent&) {
    UpdateClock();
    firstTimerTick_ = 1;
}

int CMainFrame::CountMDIChildren() {
    // The child frames are pages of the MDI client window (a notebook). The
    // language's cast: the toolkit's cast macro first casts every window down
    // unchecked, which is undefined for the notebook's other children.
    int n = 0;
    wxWindow* client = GetClientWindow();
    // A closed window stays in the list until it is really deleted, so those on their way out are
    // not counted.
    for (wxWindow* w : (client != nullptr ? client : this)->GetChildren())
        if (dynamic_cast<wxAuiMDIChildFrame*>(w) != nullptr && !w->IsBeingDeleted()) ++n;
    return n;
}

// Null has two meanings that isOther keeps apart: 1 says that the active window is not a text
// window, such as a chart, and 0 says that there is no active window.
CTextView* CMainFrame::FindActiveView(int& isOther) {
    isOther = 0;
    auto* child = dynamic_cast<CSplitterFrame*>(GetActiveChild());
    if (child == nullptr) {
        isOther = GetActiveChild() != nullptr ? 1 : 0;
        return nullptr;
    }
    return child->view;
}

CTextDoc* CMainFrame::FindActiveDocument(int& isOther) {
    CTextView* v = FindActiveView(isOther);
    return v != nullptr ? v->document : nullptr;
}

void CMainFrame::CloseAll() {
    HideToolWindows(1);
    // The Command Window's text is then dropped without a question.
    if (CTextDoc* cw = theApp->FindCommandWindow()) cw->SetModified(false);
    wxAuiMDIChildFrame* last = nullptr;
    for (;;) {
        wxAuiMDIChildFrame* active = GetActiveChild();
        // The same window active twice in a row means that its closing was refused, for example by
        // Cancel. Without this test the loop would ask forever.
        if (active == nullptr || active == last) break;
        last = active;
        active->Close();
        // Lets the toolkit finish the closing and activate the next window before the loop asks
        // which one is active.
        theApp->PumpWaiting();
    }
}

void CMainFrame::CloseEmptyUntitled() {
    // The lone empty window of a fresh start makes way for the file opened.
    if (CountMDIChildren() != 1) return;
    int other = 0;
    CTextDoc* d = FindActiveDocument(other);
    // Each condition protects something: a named file, typed text, or the command input. What is
    // left has nothing to save, so the close is forced and cannot be refused.
    if (d != nullptr && d->pathName.empty() && d->IsEmpty() && d->kind != KIND_COMMAND_WINDOW) d->frame->Close(true);
}

void CMainFrame::Tile() {
    if (CountMDIChildren() < 1) return;
    // Unattended runs keep the last choice.
    if (!theApp->noDialogs) {
        CTileDlg dlg(this, theApp->tileVertical);
        if (dlg.DoModal() != wxID_OK) return;
        theApp->tileVertical = dlg.vertical;
    }
    // Every window after the first gets a pane of its own: horizontal tiling
    // stacks them, vertical tiling puts them side by side.
    wxAuiNotebook* book = GetNotebook();
    if (book == nullptr) return;
    // Counts down from the last page to page 1 and leaves page 0 where it is: with four pages, 3,
    // 2 and 1 are split off in that order.
    for (size_t i = book->GetPageCount(); i-- > 1;) book->Split(i, theApp->tileVertical ? wxRIGHT : wxBOTTOM);
}

void CMainFrame::SendToBack() {
    if (GetActiveChild() == nullptr) return;
    ActivateNext();
    // The keys go on to the text of the window now shown.
    wxAuiNotebook* book = GetNotebook();
    if (book != nullptr && book->GetSelection() != wxNOT_FOUND)
        if (auto* shown = dynamic_cast<CSplitterFrame*>(book->GetPage(book->GetSelection())))
            shown->view->SetFocus();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (!theApp->IsEngineIdle()) {
        theApp->ShowError(FE_ERROR_BUSY);
        event.Veto();
        return;
    }
    // Asked while the closing can still be refused. The call also clears the change marks, so the
    // same question in OnExit finds nothing left to ask.
    if (!theApp->SaveAllModified()) {
        event.Veto();
        return;
    }
    if (theApp->flags.loopStarted) {
        // The waiting command loop ends with QUIT and then closes the frame.
        theApp->flags.exiting = 1;
        event.Veto();
        return;
    }
    // Reached just when the command loop has not started, as there is then nothing that would
    // close the frame later.
    Destroy();
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    // Lets the toolkit's own idle work go on after this handler.
    event.Skip();
    int other = 0;
    CTextView* v = FindActiveView(other);
    const bool text = v != nullptr;
    // The state of these keys is polled here, so a change shows at the next idle round.
    statusBar->SetStatusText(wxGetKeyState(WXK_CAPITAL) ? "CAP" : "", kPaneCap);
    statusBar->SetStatusText(wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "", kPaneNum);
    statusBar->SetStatusText(text && v->insertMode == 0 ? "OVR" : "", kPaneOvr);
    statusBar->SetStatusText(text && v->document->IsModified() ? "MOD" : "", kPaneMod);
    statusBar->SetStatusText(theApp->solveCounter > 0 || theApp->solverRunning ? "SOLVE" : "", kPaneSolve);
    if (wxToolBar* tb = GetToolBar()) {
        const bool pressed = theApp->solveButtonPressed != 0 || theApp->solverRunning != 0;
        // A click flips a check tool by itself, whatever the command then does. This puts the
        // button back to the real state, and touches it just when the two differ.
        if (tb->GetToolState(ID_SOLVE) != pressed) tb->ToggleTool(ID_SOLVE, pressed);
    }
    wxString lc;
    if (text && v->GetSelectionStart() == v->GetSelectionEnd()) {
        const int pos = v->GetCurrentPos();
        const int line = v->LineFromPosition(pos);
        // Lines and columns are shown from 1. A caret at position 25 in the line with index 2 that
        // begins at position 20 reads "Ln 3, Col 6". While text is selected the pane stays empty.
        lc.Printf("Ln %d, Col %d", line + 1, pos - v->PositionFromLine(line) + 1);
    }
    if (statusBar->GetStatusText(kPaneLine) != lc) statusBar->SetStatusText(lc, kPaneLine);
}

bool CMainFrame::CanSolveActiveModel() {
    int other = 0;
    CTextView* v = FindActiveView(other);
    return v != nullptr && IsModelKind(v->document->kind) && v->GetLength() > 0 && theApp->IsEngineIdle() == 1;
}

bool CMainFrame::IsModelCommandEnabled() {
    int other = 0;
    CTextView* v = FindActiveView(other);
    // Unlike CanSolveActiveModel this does not ask for text in the window, but for an engine item
    // 6 or 7 above 0.
    return v != nullptr && IsModelKind(v->document->kind) && theApp->IsEngineIdle() == 1 &&
           (theApp->EngineItem(6) > 0 || theApp->EngineItem(7) > 0);
}

bool CMainFrame::IsToolWindowShown() {
    return (theApp->statusWindow != nullptr && theApp->statusWindow->IsShown()) || FindDialogShown();
}

// The toolkit asks about one id per call. The active window is looked up afresh each time, so the
// answers follow a change of window without any further step.
void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
    int other = 0;
    CTextView* v = FindActiveView(other);
    const int children = CountMDIChildren();
    const bool graph = v != nullptr && v->document->kind == KIND_GRAPH;
    switch (event.GetId()) {
    case ID_TAKE_COMMANDS:
    case ID_IMPORT_CLASSIC:
    case ID_OPTIONS: event.Enable(theApp->IsEngineIdle() == 1); break;
    case ID_GOTO_LINE:
    case ID_MATCH_PAREN: event.Enable(v != nullptr && v->GetLength() > 0); break;
    case ID_SELECT_FONT: event.Enable(v != nullptr && v->GetSelectionStart() < v->GetSelectionEnd()); break;
    case ID_EDIT_UNDO: event.Enable(v != nullptr && v->CanOwnUndo()); break;
    case ID_EDIT_REDO: event.Enable(v != nullptr && v->CanOwnRedo()); break;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: event.Enable(v != nullptr && v->GetSelectionStart() < v->GetSelectionEnd()); break;
    case ID_FILE_SAVE:
    case ID_EDIT_PASTE: event.Enable(children > 0 && !graph); break;
    case ID_FILE_SAVE_AS: event.Enable(v != nullptr && !graph); break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_SETUP: event.Enable(CanPrintActiveWindow(this)); break;
    case ID_FILE_PRINT_PREVIEW: event.Enable(CanPreviewActiveWindow(this)); break;
    case ID_SEND_TO_BACK:
    case ID_WINDOW_TILE: event.Enable(children > 1); break;
    case ID_CLOSE_ALL: event.Enable(children > 0 || IsToolWindowShown()); break;
    case ID_CLOSE_ALL_EXCEPT: event.Enable(children > 1); break;
    case ID_LOG_OUTPUT: event.Check(theApp->output.LogOpen()); break;
    case ID_STATUS_WINDOW: event.Check(theApp->statusWindow != nullptr && theApp->statusWindow->IsShown()); break;
    case ID_AUTO_UPDATE: event.Check(false); break;  // updating is off on this platform
    case ID_SOLVE:
        // Pressed while a solver run is in progress, and then always enabled.
        if (theApp->solverRunning) {
            event.Check(true);
            event.Enable(true);
        } else {
            event.Check(false);
            // The engine's idle state is not part of this condition, in contrast to the other
            // model commands, which go through CanSolveActiveModel.
            event.Enable(v != nullptr && IsModelKind(v->document->kind) && v->GetLength() > 0);
        }
        break;
    case ID_GENERATE_DISPLAY:
    case ID_GENERATE_QUIET:
    case ID_GENERATE_NONLINEAR:
    case ID_GENERATE_DUAL:
    case ID_GENERATE_DETEQ:
    case ID_GENERATE_SCENARIO:
    case ID_EXPORT_MPS:
    case ID_EXPORT_MPI:
    case ID_DEBUG:
    case ID_MODEL_STATISTICS:
    case ID_LOOK:
    case ID_MATRIX_PICTURE:
    case ID_PICTURE_LOWER_TRIANGULAR:
    case ID_PICTURE_GP1:
    case ID_PICTURE_GP2:
    case ID_PICTURE_ROW_NAMES:
    case ID_PICTURE_USER: event.Enable(CanSolveActiveModel()); break;
    case ID_RANGE: event.Enable(IsModelCommandEnabled()); break;
    case ID_EDIT_FIND: event.Enable(v != nullptr && !graph); break;
    case ID_EDIT_REPLACE: event.Enable(v != nullptr && !graph && v->document->kind != KIND_GRAPH); break;
    case ID_SOLUTION: event.Enable(CanSolveActiveModel()); break;
    case ID_BROWSER:
        event.Enable(v != nullptr && IsLanguageModelKind(v->document->kind));
        // The value -1 means that no column is hidden, so the item is ticked while the outline
        // column is visible.
        event.Check(v != nullptr && v->document->frame->splitter->hiddenColumn == -1);
        break;
    default:
        if (event.GetId() >= ID_PASTE_FUNCTION_FIRST && event.GetId() <= pasteFunctionLast_)
            event.Enable(v != nullptr && !graph);
        else
            event.Skip();
    }
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    int other = 0;
    // Looked up once for all cases. Without an active text window both pointers are null, and the
    // commands that need one do nothing.
    CTextView* v = FindActiveView(other);
    CTextDoc* d = v != nullptr ? v->document : nullptr;
    switch (event.GetId()) {
    case ID_FILE_NEW:
        if (theApp->OpenDefaultModelWindow() == nullptr) theApp->ShowError(FE_ERROR_NO_COMMAND_WINDOW);
        break;
    case ID_FILE_NEW_DIALOG: theApp->OnFileNewDialog(); break;
    case ID_IMPORT_MPS: theApp->OnImportMps(); break;
    case ID_IMPORT_CLASSIC: theApp->OnImportClassic(); break;
    case ID_READ_MODEL_FROM_RANGE: theApp->OnReadModelFromRange(); break;
    case ID_WRITE_MODEL_TO_RANGE: theApp->OnWriteModelToRange(); break;
    case ID_OPTIONS:
        if (theApp->IsEngineIdle()) theApp->OpenOptions();
        break;
    case ID_APP_ABOUT: theApp->OnAbout(); break;
    case ID_AUTO_UPDATE:
        // Updating is off here: the check is run and finds no update.
        firstTimerTick_ = 1;
        theApp->CheckForUpdates(1);
        break;
    case ID_HELP_TOPICS: theApp->OpenHelpTopic(0); break;
    case ID_CONTEXT_HELP: theApp->OpenHelpTopic(0); break;
    case ID_DATABASE_USER: theApp->OnDatabaseUser(); break;
    case ID_FILE_PRINT_SETUP: PrintSetup(this); break;
    case ID_FILE_PRINT: PrintActiveWindow(this); break;
    case ID_FILE_PRINT_PREVIEW: PreviewActiveWindow(this); break;
    case ID_SELECT_FONT: if (v) v->SelectFont(); break;
    case ID_CLOSE_ALL_EXCEPT: CloseAllExceptActive(); break;
    case ID_FILE_OPEN: theApp->OnFileOpen(); break;
    case ID_FILE_CLOSE:
        if (GetActiveChild() != nullptr) GetActiveChild()->Close();
        break;
    case ID_FILE_SAVE:
        if (d != nullptr) d->Save();
        break;
    case ID_FILE_SAVE_AS:
        if (d != nullptr && !d->SaveAs()) theApp->ShowError(FE_ERROR_SAVE);
        break;
    case ID_LOG_OUTPUT: theApp->OnLogOutput(); break;
    case ID_TAKE_COMMANDS: theApp->OnTakeCommands(); break;
    case ID_APP_EXIT:
        // With the command loop running the exit is just requested, and StartCommandLoop calls
        // OnExit once COMMND has returned. The idle test stands before the save questions, so a
        // busy engine means that nobody is asked. Without a loop OnExit is called directly.
        if (theApp->flags.loopStarted && theApp->IsEngineIdle() && theApp->SaveAllModified())
            theApp->flags.exiting = 1;
        else if (!theApp->flags.loopStarted)
            theApp->OnExit();
        break;
    case ID_EDIT_UNDO: if (v) v->OwnUndo(); break;
    case ID_EDIT_REDO: if (v) v->OwnRedo(); break;
    case ID_EDIT_CUT: if (v) v->OwnCut(); break;
    case ID_EDIT_COPY: if (v) v->Copy(); break;
    case ID_EDIT_PASTE: if (v) v->OwnPaste(); break;
    case ID_EDIT_SELECT_ALL: if (v) v->SelectAll(); break;
    case ID_EDIT_FIND: if (v) OpenFindDialog(this, false); break;
    case ID_EDIT_REPLACE: if (v) OpenFindDialog(this, true); break;
    case ID_MATCH_PAREN: if (v) v->MatchParenthesisCommand(); break;
    case ID_GOTO_LINE:
        if (v != nullptr) {
            CGoToDlg dlg(this, 1, v->GetLineCount());
            if (dlg.DoModal() == wxID_OK) v->GoToLine(dlg.line);
        }
        break;
    case ID_COMMAND_WINDOW:
        if (!theApp->OpenCommandWindow(1)) theApp->ShowError(FE_ERROR_NO_COMMAND_WINDOW);
        break;
    case ID_BROWSER:
        // Only models in the modeling language have an outline column.
        if (d != nullptr && IsLanguageModelKind(d->kind)) {
            CSplitterWndEx* sp = d->frame->splitter;
            // Column 1 is the outline, the same number that HideColumn gets below.
            if (sp->hiddenColumn == 1) {
                sp->ShowColumn();
                // The tree is rebuilt for the column shown.
                d->GetOutlineView()->treeDirty = 1;
                d->GetOutlineView()->PopulateTree();
            } else {
                sp->HideColumn(1);
            }
        }
        break;
    case ID_STATUS_WINDOW:
        // Shows the status window, or hides it when it is shown.
        if (theApp->statusWindow != nullptr) {
            // Read before the window is switched, because Show changes the state that the next
            // line still needs.
            const bool shown = theApp->statusWindow->IsShown();
            theApp->statusWindow->Show(!shown);
            if (!shown) theApp->statusWindow->Raise();
        }
        break;
    case ID_SOLVE: if (d) d->OnSolve(); break;
    case ID_GENERATE_DISPLAY: if (d) d->RunEngine(RUN_DISPLAY); break;
    case ID_GENERATE_QUIET: if (d) d->RunEngine(RUN_QUIET); break;
    case ID_GENERATE_NONLINEAR: if (d) d->RunEngine(RUN_NONLINEAR_ROWS); break;
    case ID_GENERATE_DUAL: if (d) d->RunEngine(RUN_DUAL); break;
    case ID_GENERATE_DETEQ: if (d) d->RunEngine(RUN_DETEQ); break;
    case ID_GENERATE_SCENARIO: if (d) d->OnGenerateScenario(); break;
    case ID_EXPORT_MPS: if (d) d->RunEngine(RUN_EXPORT_MPS); break;
    case ID_EXPORT_MPI: if (d) d->RunEngine(RUN_EXPORT_MPI); break;
    case ID_DEBUG: if (d) d->RunEngine(RUN_DEBUG); break;
    case ID_MODEL_STATISTICS: if (d) d->OnModelStatistics(); break;
    case ID_RANGE: if (d) d->OnRange(); break;
    case ID_LOOK: if (d) d->OnLook(); break;
    // The numbers 0 to 5 select the picture in the order of the Picture menu.
    case ID_MATRIX_PICTURE: if (d) d->ShowMatrixPicture(0); break;
    case ID_PICTURE_LOWER_TRIANGULAR: if (d) d->ShowMatrixPicture(1); break;
    case ID_PICTURE_GP1: if (d) d->ShowMatrixPicture(2); break;
    case ID_PICTURE_GP2: if (d) d->ShowMatrixPicture(3); break;
    case ID_PICTURE_ROW_NAMES: if (d) d->ShowMatrixPicture(4); break;
    case ID_PICTURE_USER: if (d) d->ShowMatrixPicture(5); break;
    case ID_SOLUTION: if (d) ShowSolutionDialog(*d); break;
    case ID_CLOSE_ALL: CloseAll(); break;
    case ID_SEND_TO_BACK: SendToBack(); break;
    case ID_WINDOW_TILE: Tile(); break;
    default:
        if (event.GetId() >= ID_PASTE_FUNCTION_FIRST && event.GetId() <= pasteFunctionLast_) {
            // The item's caption is the template pasted.
            wxMenuItem* item = GetMenuBar()->FindItem(event.GetId());
            // Taking the label without its menu codes turns the doubled ampersands from the
            // constructor back into single ones, so the template is pasted as written.
            if (v != nullptr && item != nullptr) v->PasteFunction(Narrow(item->GetItemLabelText()));
        } else if (event.GetId() >= ID_RECENT_FILE_FIRST && event.GetId() < ID_RECENT_FILE_FIRST + 16 &&
                   theApp->recentFiles != nullptr) {
            const size_t i = static_cast<size_t>(event.GetId() - ID_RECENT_FILE_FIRST);
            if (i < theApp->recentFiles->GetCount()) {
                // The path is copied before the file is opened, since opening a file can reorder
                // the list.
                const std::string path = Narrow(theApp->recentFiles->GetHistoryFile(i));
                // An entry is dropped when the open failed and the file is gone. A file that
                // exists but could not be opened, for instance during a run, stays in the list.
                if (theApp->OpenDocumentFile(path) == nullptr && !FileExists(path.c_str()))
                    theApp->recentFiles->RemoveFileFromHistory(i);
            }
        } else {
            event.Skip();
        }
    }
}

// ================================================================ exports

extern "C" __attribute__((visibility("default"))) bool praxo_gui_start(const LaunchInfo* info) {
    auto* app = new CPRAXOApp();
    if (!app->InitInstance(*info)) {
        // Start-up can fail before or after the frame is made. The pointer is cleared last,
        // because the destructor's engine calls may still use it through the callbacks.
        if (app->frame != nullptr) app->frame->Destroy();
        delete app;
        theApp = nullptr;
        return false;
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) void praxo_gui_end() {
    delete theApp;
    // Windows that the toolkit tears down after this point find null here; the frame's destructor
    // tests for that.
    theApp = nullptr;
}
