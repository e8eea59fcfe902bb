// Engine runs of a model window without widgets: sending the window's text,
// the run shared by the Solver and Generate commands, the quiet generation,
// and the report window that follows a run. The window side implements
// RunHost; the order of engine calls and every refusal is decided here.
#pragma once

#include <string>

#include "engine/kernel/solve_codes.h"
#include "frontend/shell/front_tables.h"

// Engine items read or written by the runs.
constexpr int ITEM_MODEL_LINES = 5;
constexpr int ITEM_TRACE = 29;
constexpr int ITEM_OUTPUT_UNIT = 42;
constexpr int ITEM_TERMINAL_UNIT = 43;
constexpr int ITEM_SYNTAX_MODE = 72;
constexpr int ITEM_LNRISE = 73;

// Front-end errors of the runs.
constexpr int FE_ERROR_NO_MODEL = 1002;

// Run modes of the model window's commands: the solver mode each asks for,
// but for debug, which runs the debugger instead.
constexpr int RUN_SOLVE = SOLVER_MODE_SOLVE;
constexpr int RUN_DISPLAY = SOLVER_MODE_GEN;
constexpr int RUN_EXPORT_MPS = SOLVER_MODE_SMPS;
constexpr int RUN_STATISTICS = SOLVER_MODE_STATS;
constexpr int RUN_QUIET = SOLVER_MODE_GENERATE_ONLY;
constexpr int RUN_DEBUG = 6;
constexpr int RUN_EXPORT_MPI = SOLVER_MODE_SMPI;
constexpr int RUN_DUAL = SOLVER_MODE_DUAL;
constexpr int RUN_DETEQ = SOLVER_MODE_DETEQ;
constexpr int RUN_SCENARIO = SOLVER_MODE_SCENARIO;
constexpr int RUN_NONLINEAR_ROWS = SOLVER_MODE_SHOWNL;

// The export path is handed to the engine as a text of this length.
constexpr int EXPORT_PATH_LENGTH = 200;

// The report window kind that follows a run of the mode (0: a window
// without a kind name).
DocumentKind ReportKindForMode(int mode);
// Status-bar text while the run starts.
const char* InitiatingText(int mode);
// The export path as the engine takes it: padded with NUL bytes to 200
// characters. False (nothing set) for a path that does not fit.
bool ExportPathArgument(const std::string& path, std::string& argument);
// Engine output goes to a file (output unit differs from the terminal unit).
inline bool IsOutputDiverted(int outputUnit, int terminalUnit) { return outputUnit != terminalUnit; }

// The model window as the runs see it.
struct RunDocument {
    DocumentKind kind = KIND_MODEL;
    int needsSend = 1;
    int scenarioIndex = 1;
    std::string windowName;
    std::string pathName;
    bool outlineShown = false;
    bool empty = false;
    bool embedded = false;  // an embedded object with MDI windows open
};

// What a run needs of the program and the engine.
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual bool EngineIdle() = 0;
    virtual void ChangeBusyCount(int release) = 0;  // 0 adds one, else one less
    virtual int GetItem(int item) = 0;
    virtual void SetItem(int item, int value) = 0;
    // Front-end error; `detail` fills the "%s" of its text.
    virtual void ShowError(int code, const std::string& detail = std::string()) = 0;
    virtual void Message(const std::string& text) = 0;
    // The window's plain text; false when it cannot be had (out of memory).
    virtual bool FetchText(std::string& text) = 0;
    // LOADMODEL with the text, its buffer length and the character count.
    virtual void LoadModel(const char* buffer, int bufferLength, int count) = 0;
    virtual void MarkAllModelsUnsent() = 0;
    virtual void SetLastSentPath(const std::string& path) = 0;
    virtual void LockPane0(const std::string& text) = 0;
    virtual void UnlockPane0() = 0;
    // The export file dialog of mode 3 or 7; false when cancelled.
    virtual bool AskExportPath(int mode, std::string& path) = 0;
    // The run's document becomes the status window's, K-best and output one.
    virtual void TakeOutputDocument(const std::string& windowName) = 0;
    // The status window before a run: reset (CLRSTS with 0, counters kept)
    // when `reset`, refreshed, and shown when STAWIN is above 0.
    virtual void PrepareStatusWindow(bool reset) = 0;
    virtual void PushRecordBuffer() = 0;
    virtual bool IsRecordingOutput() = 0;
    // Ends the innermost recording; false when there is none (out of memory).
    virtual bool PopRecordBuffer(std::string& text) = 0;
    virtual int Solver(int mode, int outline, int scenario, const std::string& path) = 0;
    virtual int DoDebug() = 0;
    virtual void OpenTextWindow(DocumentKind kind, const std::string& windowName, const std::string& text) = 0;
    virtual void DeleteStatusFile() = 0;
    virtual void ResetSolveButton() = 0;
    virtual bool QuietGeneration() = 0;
    virtual void SetQuietGeneration(bool on) = 0;
    virtual void InterruptSolver() = 0;
};

// Makes the engine hold the window's text; false when it could not be sent
// (the run must not go on with another text).
bool SendModelToEngine(RunHost& host, RunDocument& doc);
// One run of the model window in the mode.
void RunEngine(RunHost& host, RunDocument& doc, int mode);
// Generates without a report; nonzero when SOLVER reported success.
int GenerateQuietly(RunHost& host, RunDocument& doc);
// Shows the text recorded during the run in a new window of the kind.
void OpenReportWindow(RunHost& host, const RunDocument& doc, DocumentKind kind, int show);
