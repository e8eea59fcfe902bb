// Callbacks of the runs and of caller memory, and the functions that outside
// callers reach by name.
#include "frontend/shell/outside_callbacks.h"

#include <cstring>

#include "engine/kernel/host.h"
#include "frontend/shell/app_logic.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/status_window.h"
#include "frontend/views/outline_view.h"
#include "frontend/views/classic_charts.h"
#include "frontend/views/kbest_dialog.h"
#include "frontend/views/solution_dialog.h"

// Connects the windows to two kinds of caller. InstallRunCallbacks puts the cb_ functions into the
// engine's callback table, while the exported functions are found by name by a user's own library.
// Both reach the windows through theApp, and arguments mostly travel by address, with results
// written back through the same pointers. Several functions can be called when no application
// object or status window exists, so they test for one and still return a result.
#define PRAXO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Null both before the application object exists and between its creation and the making of the
// status window late in InitInstance, so the callers test the result.
CStatDlg* status_window() { return theApp != nullptr ? theApp->statusWindow : nullptr; }

int cb_updatesolvebuttons(int delta) {
    if (theApp != nullptr) theApp->UpdateSolveButton(delta);
    return 0;
}
int cb_getgeneratestatus(int32_t* counters) {
    // The caller's array must have room for seven counters. They are cleared first, so that
    // without a status window the engine reads zeros and not leftovers.
    for (int i = 0; i < 7; ++i) counters[i] = 0;
    if (CStatDlg* s = status_window()) {
        const StatusModel& m = s->model;
        // The order here is the layout the engine reads: slot 0 holds the variables, slot 3 the
        // integers, slot 6 the nonlinear variables.
        const int32_t values[7] = {m.variables,         m.constraints,          m.nonzeros,          m.integers,
                                   m.nonlinearNonzeros, m.nonlinearConstraints, m.nonlinearVariables};
        std::memcpy(counters, values, sizeof values);
    }
    return 1;
}
// Fresh outlines of the engine go to the browser of the active model window.
int cb_newoutlinesready() {
    OutlinesReady();
    return 1;
}
// The K-best selection dialog shows the stored solutions.
int cb_selectmultimipsolution(PRXTYPE*) {
    ShowKBestDialog();
    return 1;
}
int cb_recvar(const char* name, const double* value1, const double* value2) {
    RecordReportedValue(name, *value1, *value2);
    return 1;
}
// Caller memory of an automation script; without one, reads give zeros and
// writes go nowhere.
int cb_getptrvals(intptr_t, int32_t pointer, int32_t count, double* values) {
    return theApp->pointers.Get(pointer, count, values);
}
int cb_putptrvals(intptr_t, int32_t pointer, int32_t count, const double* values) {
    return theApp->pointers.Put(pointer, count, values);
}
int cb_setpane0lock2(PRXTYPE*, const char* text) {
    // The text stays until the pane is unlocked or locked again; meanwhile CMainFrame::DoGiveHelp
    // drops the menu help texts that would overwrite it.
    if (theApp != nullptr && theApp->frame != nullptr && theApp->frame->statusBar != nullptr)
        theApp->frame->statusBar->LockPane0(wxString::FromUTF8(text != nullptr ? text : ""));
    return 1;
}
}  // namespace

// Fills just its own entries, so it must run on the table before CPRAXOApp::InstallCallbacks hands
// that table to the engine.
void InstallRunCallbacks(FrontEndCallbacks& t) {
    t.UPDATESOLVEBUTTONS = cb_updatesolvebuttons;
    t.GETGENERATESTATUS = cb_getgeneratestatus;
    t.NEWOUTLINESREADY = cb_newoutlinesready;
    t.SELECTMULTIMIPSOLUTION = cb_selectmultimipsolution;
    t.RECVAR = cb_recvar;
    t.GETPTRVALS = cb_getptrvals;
    t.PUTPTRVALS = cb_putptrvals;
    t.SETPANE0LOCK2 = cb_setpane0lock2;
    InstallClassicCharts();
}

// ================================================================ outside callers

PRAXO_EXPORT int CLRSOLVETIME() {
    if (CStatDlg* s = status_window()) s->UpdateElapsed();
    return 1;
}

PRAXO_EXPORT int FGETFILENAME2(int32_t* mode, int32_t* length, char* buffer, int32_t) {
    // The length is the buffer's size on entry and the path's length on return. It is read before
    // it is zeroed, and the 0 stays when there is no path or it does not fit.
    const int incoming = *length;
    *length = 0;
    if (theApp == nullptr) return 1;
    std::string path;
    const bool open = *mode == 1;
    theApp->DoFileDialog(open ? 1 : 0, path, open ? "File Open ..." : "File Save As ...",
                         open ? FILE_OPEN_HELP_CONTEXT : SAVE_AS_HELP_CONTEXT,
                         "*.pxs", 4,
                         "Praxo Models (*.px4)|*.px4|Praxo Text Models (*.prx)|*.prx|Praxo Data (*.pxd)|*.pxd|"
                         "Praxo Script (*.pxs)|*.pxs|Praxo Report (*.pxr)|*.pxr|All Files (*.*)|*.*||");
    // Only a path that fits with its terminating zero is handed back.
    if (!path.empty() && static_cast<int>(path.size()) < incoming) {
        // A path of 10 characters needs an incoming length of at least 11; 11 bytes are copied and
        // 10 is reported.
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        *length = static_cast<int32_t>(path.size());
    }
    return 1;
}

PRAXO_EXPORT int GETSTARTUPDIR(char* buffer, int32_t, int32_t* size) {
    if (theApp == nullptr) return 0;
    const std::string& dir = theApp->moduleDirectory;
    // A folder name of 20 characters needs a size of 21 or more because of the terminating zero.
    // On refusal both buffer and size are left as they were.
    if (*size <= static_cast<int32_t>(dir.size())) return 0;
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    *size = static_cast<int32_t>(dir.size());
    return 1;
}

PRAXO_EXPORT int GETYESORNO(const char* text, int32_t) {
    // No application, a No and an unanswered question all come back as 0.
    return theApp != nullptr && theApp->AskYesNo(text != nullptr ? text : "") == 1 ? 1 : 0;
}

PRAXO_EXPORT int IN2WND(PRXTYPE*) {
    if (theApp != nullptr) theApp->ShowError(1015);
    return 1;
}

PRAXO_EXPORT int LOADW() {
    if (theApp != nullptr) theApp->LoadEngineModelText(1);
    return 1;
}

PRAXO_EXPORT int QV() { return 0; }

PRAXO_EXPORT int RLSVAR() {
    ReleaseReportedValues();
    return 1;
}

PRAXO_EXPORT int SETPANE0LOCK(const char* text, int32_t) { return cb_setpane0lock2(nullptr, text); }

PRAXO_EXPORT int SETPANE0UNLOCK(const char* text, int32_t) {
    if (theApp != nullptr && theApp->frame != nullptr && theApp->frame->statusBar != nullptr)
        theApp->frame->statusBar->UnlockPane0(wxString::FromUTF8(text != nullptr ? text : ""));
    return 1;
}

PRAXO_EXPORT int TIMETOUPDATE(int32_t* flag) {
    *flag = 1;
    return 0;
}

PRAXO_EXPORT int UPDTST(int32_t* state) {
    // The state name changes only when the state does.
    if (CStatDlg* s = status_window())
        if (s->model.state != *state) s->SetState(*state);
    return 1;
}

PRAXO_EXPORT int WATSUPC(int32_t*, int32_t*) { return 1; }
