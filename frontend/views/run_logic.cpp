/*
 * Carries a model window's text to the engine and runs it there, reaching the engine, the status
 * window and the dialogs through RunHost. Both kinds of run check that the engine is idle, send
 * the text if it has changed, raise the busy count, run, and then undo the count and the
 * status-bar lock. A full run can also record the engine's output and hand it to OpenReportWindow;
 * a quiet one returns the solver's result instead. The quiet flag links the two: a full run
 * requested while it is set interrupts the solver.
 */
#include "frontend/views/run_logic.h"

#include <cstring>

#include "frontend/shell/host_logic.h"

DocumentKind ReportKindForMode(int mode) {
    switch (mode) {
    case RUN_SOLVE: return KIND_SOLUTION_REPORT;
    case RUN_DISPLAY:
    case SOLVER_MODE_GENERATE:
    case RUN_EXPORT_MPS: return KIND_GENERATED_MODEL_REPORT;
    case RUN_STATISTICS: return KIND_MODEL_STATS;
    case RUN_DEBUG: return KIND_DEBUG_REPORT;
    case RUN_DUAL: return KIND_DUAL_MODEL_REPORT;
    case RUN_DETEQ: return KIND_DETEQ_MODEL_REPORT;
    case RUN_SCENARIO: return KIND_SCENARIO_MODEL_REPORT;
    case RUN_NONLINEAR_ROWS: return KIND_NONLINEAR_ROW_REPORT;
    default: return KIND_UNKNOWN;
    }
}

const char* InitiatingText(int mode) {
    return mode == RUN_SOLVE ? "Initiating solver..." : "Initiating model generator...";
}

bool ExportPathArgument(const std::string& path, std::string& argument) {
    // A path of exactly 200 characters passes and then has no NUL after it. An embedded NUL is
    // refused because it could not be told from the padding.
    if (path.size() > static_cast<size_t>(EXPORT_PATH_LENGTH) || path.find('\0') != std::string::npos) return false;
    argument = path;
    argument.resize(EXPORT_PATH_LENGTH, '\0');
    return true;
}

bool SendModelToEngine(RunHost& host, RunDocument& doc) {
    if (!host.EngineIdle()) return false;
    // Set even when the text need not be sent again.
    host.SetItem(ITEM_SYNTAX_MODE, doc.kind == KIND_CLASSIC_MODEL ? 1 : 0);
    if (doc.needsSend == 0) return true;
    std::string text;
    if (!host.FetchText(text)) {
        host.ShowError(FE_ERROR_NO_MEMORY);
        return false;
    }
    // The buffer holds the whole text and its terminator, however long.
    const int count = static_cast<int>(text.size());
    // A text of 10 characters is passed as buffer length 11 and count 10.
    host.LoadModel(text.c_str(), count + 1, count);
    // Marking comes before clearing this document's own flag; in the other order this window would
    // be marked unsent again.
    host.MarkAllModelsUnsent();
    doc.needsSend = 0;
    host.SetLastSentPath(doc.pathName);
    return true;
}

namespace {
bool RunsModels(DocumentKind kind) { return IsModelKind(kind); }
int OutlineFlag(const RunDocument& doc) { return IsLanguageModelKind(doc.kind) && doc.outlineShown ? 1 : 0; }
bool Diverted(RunHost& host) {
    return IsOutputDiverted(host.GetItem(ITEM_OUTPUT_UNIT), host.GetItem(ITEM_TERMINAL_UNIT));
}
}  // namespace

void RunEngine(RunHost& host, RunDocument& doc, int mode) {
    bool raised = false;
    // Every exit goes through here; raised keeps an early refusal from lowering a busy count it
    // never raised.
    auto finish = [&] {
        if (raised) host.ChangeBusyCount(1);
        host.UnlockPane0();
        host.ResetSolveButton();
    };
    if (!RunsModels(doc.kind)) return finish();
    if (host.QuietGeneration()) {
        host.InterruptSolver();
        return finish();
    }
    if (!host.EngineIdle() || doc.empty) {
        host.ShowError(FE_ERROR_BUSY);
        return finish();
    }
    std::string path, argument;
    if (mode == RUN_EXPORT_MPS || mode == RUN_EXPORT_MPI) {
        if (!host.AskExportPath(mode, path) || path.empty()) return finish();
        if (!ExportPathArgument(path, argument)) {
            // A cut path would write some other file.
            host.ShowError(FE_ERROR_EXPORT_PATH, path);
            return finish();
        }
    }
    host.LockPane0(InitiatingText(mode));
    // Checked again because the engine may have become busy while the export dialog was open.
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return finish();
    }
    if (!SendModelToEngine(host, doc)) return finish();
    host.ChangeBusyCount(0);
    raised = true;
    host.TakeOutputDocument(doc.windowName);
    // Decided once before the run, so that the report step below matches the push.
    const bool record = !Diverted(host);
    if (record) host.PushRecordBuffer();
    host.PrepareStatusWindow(true);
    host.UnlockPane0();
    if (mode == RUN_DEBUG)
        host.DoDebug();
    else
        host.Solver(mode, OutlineFlag(doc), doc.scenarioIndex, argument);
    if (record) OpenReportWindow(host, doc, ReportKindForMode(mode), 1);
    host.DeleteStatusFile();
    finish();
}

int GenerateQuietly(RunHost& host, RunDocument& doc) {
    if (doc.empty) {
        host.ShowError(FE_ERROR_NO_MODEL);
        return 0;
    }
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return 0;
    }
    host.LockPane0(InitiatingText(RUN_QUIET));
    if (!SendModelToEngine(host, doc)) {
        host.UnlockPane0();
        return 0;
    }
    host.ChangeBusyCount(0);
    host.TakeOutputDocument(doc.windowName);
    host.PrepareStatusWindow(false);
    // Set only around the solver call, so that RunEngine can tell a quiet generation is under way.
    host.SetQuietGeneration(true);
    const int result = host.Solver(RUN_QUIET, OutlineFlag(doc), 0, std::string());
    host.ChangeBusyCount(1);
    host.UnlockPane0();
    host.SetQuietGeneration(false);
    return result;
}

void OpenReportWindow(RunHost& host, const RunDocument& doc, DocumentKind kind, int show) {
    if (!host.IsRecordingOutput() || kind == KIND_GRAPH || kind == KIND_MATRIX_PICTURE) return;
    std::string text;
    if (!host.PopRecordBuffer(text)) {
        host.ShowError(FE_ERROR_REPORT_MEMORY);
        return;
    }
    // Tested after the pop, so the recording ends even when no window is opened.
    if (doc.embedded) return;
    if (IsNonBlank(text) && show) host.OpenTextWindow(kind, doc.windowName, text);
}
