// The desktop program's application object, main frame and the classes the
// text windows share with them. MFC's place is taken by a thin layer over
// wxWidgets: one MDI main frame, one child frame per document, a document
// object that owns the window's kind, name and path, and views on the
// styled text control.
#pragma once

#include <wx/wx.h>
// After wx.h: the AUI header tests the library's feature switches.
#include <wx/aui/tabmdi.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"
#include "frontend/shell/front_tables.h"
#include "frontend/shell/host_logic.h"
#include "frontend/shell/launch.h"
#include "frontend/shell/script_args.h"
#include "frontend/shell/tolerances.h"
#include "frontend/views/solution_logic.h"
#include "frontend/views/syntax_coloring.h"

class CTextDoc;
class CChartDirDoc;
class CTextView;
class CSplitterFrame;
class CMainFrame;
class CStatDlg;
class CPauseDlg;
class CMoreDlg;
class wxFileHistory;
class wxHtmlHelpController;

// Command identifiers (the program's own numbering).
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_EXIT = 57665,
    ID_GOTO_LINE = 32773,
    ID_COMMAND_WINDOW = 32775,
    ID_TAKE_COMMANDS = 32776,
    ID_LOG_OUTPUT = 32832,
    ID_CLOSE_ALL = 32842,
    ID_SEND_TO_BACK = 32843,
    ID_MATCH_PAREN = 40022,
    ID_BROWSER = 40089,
    ID_WINDOW_TILE = 57651,
    // Engine runs of a model window.
    ID_SOLVE = 32833,
    ID_GENERATE_DISPLAY = 32834,
    ID_GENERATE_QUIET = 40018,
    ID_GENERATE_NONLINEAR = 40262,
    ID_GENERATE_DUAL = 40182,
    ID_GENERATE_DETEQ = 40217,
    ID_GENERATE_SCENARIO = 40218,
    ID_EXPORT_MPS = 40029,
    ID_EXPORT_MPI = 40030,
    ID_DEBUG = 40027,
    ID_MODEL_STATISTICS = 40016,
    ID_RANGE = 32837,
    ID_LOOK = 32845,
    ID_STATUS_WINDOW = 40090,
    // Application commands, help and the smaller window commands.
    ID_FILE_NEW_DIALOG = 32879,
    ID_IMPORT_CLASSIC = 32777,
    ID_IMPORT_MPS = 40011,
    ID_OPTIONS = 32846,
    ID_READ_MODEL_FROM_RANGE = 40614,
    ID_WRITE_MODEL_TO_RANGE = 40609,
    ID_AUTO_UPDATE = 40026,
    ID_APP_ABOUT = 57664,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_EDIT_FIND = 57636,
    ID_EDIT_REPLACE = 57641,
    ID_SOLUTION = 32836,
    ID_MATRIX_PICTURE = 40002,
    ID_PICTURE_LOWER_TRIANGULAR = 40407,
    ID_PICTURE_GP1 = 40444,
    ID_PICTURE_GP2 = 40449,
    ID_PICTURE_ROW_NAMES = 40450,
    ID_PICTURE_USER = 40451,
    ID_HELP_TOPICS = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_DATABASE_USER = 40021,
    ID_SELECT_FONT = 32779,
    ID_CLOSE_ALL_EXCEPT = 40424,
    ID_CONTEXT_CUT = 40070,
    ID_CONTEXT_COPY = 40071,
    ID_CONTEXT_PASTE = 40072,
    ID_CONTEXT_SELECT_ALL = 40073,
    ID_RECENT_FILE_FIRST = 6100,  // 16 entries of the recent-file list
    ID_PASTE_FUNCTION_FIRST = 6200,
};

class CPRAXOApp : public CommandWindowSink {
public:
    CPRAXOApp();
    ~CPRAXOApp() override;

    bool InitInstance(const LaunchInfo& info);
    void OnExit();

    // Engine binding.
    PRXTYPE* state = nullptr;
    WORKWORD* work = nullptr;
    int64_t workBytes = 0;
    int memoryLimitInEffect = 0;
    CPRAXOTolerances savedOptions;
    int EngineItem(int item);

    // Output host, command loop host.
    OutputHost output;
    LoopFlags flags;
    ScriptInput script;
    // Which piece of its script line the line handed to the engine last is
    // (INPUT_PIECE_* bits; 0 for a whole or typed line).
    int linePiece = 0;
    // Automation scripts: the caller's pointers while a script runs, and the
    // nesting of script runs (the end of a script acts as QUIT).
    PointerTable pointers;
    int scriptRuns = 0;
    // Named pairs of values that the engine reported for the report builder.
    CVStream recordedValues;
    int RunScript(const ScriptValue& script, const ScriptValue& log, const ScriptValue& count,
                  const ScriptValue& values, const ScriptValue& indices);
    int busyCount = 0;
    int solveCounter = 0;
    int embedded = 0;
    int quietGeneration = 0;
    int64_t lastKeystrokeTime = -2147483647;
    std::string lastTakenPath;

    // Solver status window, pause and pager dialogs (made at start-up).
    CStatDlg* statusWindow = nullptr;
    std::unique_ptr<CPauseDlg> pauseDialog;
    std::unique_ptr<CMoreDlg> moreDialog;
    int solverRunning = 0;        // between the engine's run start and end
    int solveButtonPressed = 0;   // the Solve command is running
    std::string programTitle = "Praxo 19.0";
    std::string lastSentPath;     // path of the model the engine holds
    CTextDoc* kbestDocument = nullptr;
    CTextDoc* lastReportDocument = nullptr;  // the newest report window

    // Syntax colouring.
    KeywordTable keywords;
    int tooLargeColoringWarning = 1;
    void DeferredColoring();

    // The help book at the page of a help context (dialogs' Help buttons and
    // the help commands), or at a page of the book; a page the book lacks
    // opens the page otherwise.
    void OpenHelpTopic(int context);
    void OpenHelpPage(const std::string& page, const std::string& otherwise = "index.htm");
    void MarkToolbarIndeterminate(int normal);
    // The options sheet; the page shown first is the one last active.
    void OnOptions();
    void OpenOptions() { OnOptions(); }
    int lastOptionsPage = 0;

    // A model in a workbook range; the workbook and the range are offered
    // again by the next command in either direction.
    void OnReadModelFromRange();
    void OnWriteModelToRange();
    std::string rangeWorkbookPath, rangeName;

    int EventLoop(char* buffer, int width, int& count, int& quit);
    void PumpWaiting();
    void RunIdleUntilMessage();
    void QueueTake(const std::string& path);
    int IsEngineIdle() const { return busyCount <= 0 ? 1 : 0; }
    void ChangeBusyCount(int release) { ::ChangeBusyCount(busyCount, release); }
    void UpdateSolveButton(int delta);
    void StartCommandLoop();

    // Windows and documents.
    std::vector<CTextDoc*> documents;  // the text template's documents
    CMainFrame* frame = nullptr;
    CTextDoc* outputDocument = nullptr;
    CTextDoc* FindCommandWindow();
    // A chart window (kind 22) has no text document: it leaves its chart
    // document in lastChartDocument and gives null.
    CTextDoc* OpenNewWindow(DocumentKind kind);
    CChartDirDoc* lastChartDocument = nullptr;
    CTextDoc* OpenDocumentFile(const std::string& path);
    // A folder, pipe (FIFO), socket or device is no file to read (reading it
    // could wait or go on for ever): error 1006 with the path and what it
    // is, and true. False for a regular file or a name that does not exist.
    bool RefuseSpecialFile(const std::string& path);
    // Opens the log (anew or for appending); false when it cannot be opened,
    // which includes a pipe that nobody reads.
    bool OpenLogFile(const std::string& path, bool append);
    // The program's file dialog (open 1, save 0); filterIndex counts from 1.
    // Returns 1 after OK (path set, filter index remembered) or Cancel (path
    // emptied), 0 when the dialog itself fails.
    int DoFileDialog(int open, std::string& path, const std::string& title, int helpContext,
                     const std::string& defaultExtension, int filterIndex, const std::string& filter);
    void OnFileOpen();
    void OnFileNewDialog();
    void OnLogOutput();
    void OnAbout();
    void ShowSplash();
    void OnDatabaseUser();
    int CheckForUpdates(int interactive);
    int logEcho = 0, logAppend = 0;
    std::unique_ptr<wxHtmlHelpController> help;
    std::string lastHelpPage;  // the help page last shown (or asked for, without dialogs)
    CTextDoc* OpenDefaultModelWindow();
    CTextDoc* ImportModelFile(const std::string& path, int format);
    void OnImportMps();
    void OnTakeCommands();
    void OnImportClassic();
    int LoadEngineModelText(int setPath);
    void AddToRecentFiles(const std::string& path);
    wxFileHistory* recentFiles = nullptr;
    int mpsFreeFormat = 0;  // the MPS format choice: 0 fixed, 1 free
    int tileVertical = 0;   // the Tile dialog's last choice
    DocumentKind DefaultModelKind() const;
    int lastFilterIndex = 1;    // the filter last chosen in DoFileDialog
    std::string lastGoodFolder;  // the folder of the last path DoFileDialog gave that is a folder
    int dialogHelpContext = 0;  // help context of the dialog being shown
    bool SaveAllModified();
    void ShowError(int code, const std::string& path);
    void Message(const std::string& text, const std::string& title, long style);
    int AskYesNo(const std::string& text);
    bool noDialogs = false;
    int presetAnswer = -1;  // unattended runs: the answer to the next Yes/No question
    int lastError = 0;  // the last front-end error shown
    int textSaveWarning = 1;

    // CommandWindowSink.
    bool CommandWindowExists() override { return FindCommandWindow() != nullptr; }
    bool OpenCommandWindow(int fill) override;
    void AppendOutput(const std::string& text) override;
    void MarkCommandWindowNotModified() override;
    void ShowError(int code) override { ShowError(code, std::string()); }

    // Paths and names.
    std::string moduleDirectory, programDirectory, startupDirectory, helpFilePath;
    std::string applicationName = "Praxo";
    std::string commandWindowInitialText = ": ";
    std::string openPath, logPath, takePath;  // -O, -L, -T
    bool takeGiven = false;                   // -T given, also without a file

private:
    StartupTrace* trace_ = nullptr;
    void Checkpoint(int n) {
        if (trace_ != nullptr) trace_->Checkpoint(n);
    }
    void InstallCallbacks();
    void ParseCommandLine(const LaunchInfo& info);
};

extern CPRAXOApp* theApp;

// Status bar: pane 0 can be locked so that menu help cannot overwrite an
// engine phase text.
class CPRAXOStatBar : public wxStatusBar {
public:
    explicit CPRAXOStatBar(wxWindow* parent);
    void LockPane0(const wxString& text);
    void UnlockPane0(const wxString& text);
    int locked = 0;
    // Told each text that LockPane0 shows (the window report's record).
    std::function<void(const wxString&)> onLockPane0;
};

// The main frame's keys that no menu item shows.
const std::vector<wxAcceleratorEntry>& FrameOnlyKeys();

// The child windows are tabs that Tile can place side by side.
class CMainFrame : public wxAuiMDIParentFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    int BeginProgress(int maximum, const wxString& text);
    void StepProgress(int position);
    void EndProgress();
    void UpdateClock();
    int CountMDIChildren();
    CTextView* FindActiveView(int& isOther);
    CTextDoc* FindActiveDocument(int& isOther);
    void CloseAll();
    void SendToBack();
    void Tile();
    void CloseEmptyUntitled();
    void HideToolWindows(int closeStatus);
    void CloseAllExceptActive();
    void PlaceSingleWindow();
    void UpdateBrowserButton();
    bool CanSolveActiveModel();
    bool IsModelCommandEnabled();
    bool IsToolWindowShown();
    void DoGiveHelp(const wxString& text, bool show) override;

    CPRAXOStatBar* statusBar = nullptr;
    wxMenu* recentMenu = nullptr;  // the File menu, which lists the recent files
    wxGauge* progressCtrl = nullptr;
    ProgressState progress;

private:
    void OnTimer(wxTimerEvent&);
    void OnClose(wxCloseEvent&);
    void OnIdle(wxIdleEvent&);
    void OnCommand(wxCommandEvent&);
    void OnUpdateUI(wxUpdateUIEvent&);
    int pasteFunctionLast_ = 0;
    wxTimer clockTimer_;
    int clockHour_ = -1, clockMinute_ = -1;
    int firstTimerTick_ = 0;
};
