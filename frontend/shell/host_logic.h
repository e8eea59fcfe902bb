// The desktop program's engine host without widgets: the output buffer and
// record buffers, the command-line hand-over, the waiting loop's decisions,
// the busy and Solve-button counters, the progress-bar arithmetic, the clock
// text and the start-up helpers (trace, runtime files, work memory). The
// widget side implements the small interfaces declared here, so every rule
// is checked headless.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Front-end error numbers used here.
constexpr int FE_ERROR_NO_MATCHING_PARENTHESIS = 1001;
constexpr int FE_ERROR_BUSY = 1003;
constexpr int FE_ERROR_LOG_WRITE = 1004;
constexpr int FE_ERROR_LOG_OPEN = 1005;
constexpr int FE_ERROR_OPEN_FILE = 1006;
constexpr int FE_ERROR_NO_MEMORY = 1007;
constexpr int FE_ERROR_NO_COMMAND_WINDOW = 1008;
constexpr int FE_ERROR_REPORT_MEMORY = 1009;
constexpr int FE_ERROR_SAVE = 1016;
constexpr int FE_ERROR_EXPORT_PATH = 1017;
// The text of a front-end error number ("An error has occurred." when unknown).
const char* FrontEndErrorText(int code);

// Engine items read by the host.
constexpr int ITEM_MODLINES = 5;       // lines of the engine's model text
constexpr int ITEM_MODEL_LINE_INDEX = 21;  // start of the model's line index
constexpr int ITEM_MODEL_LENGTH = 30;  // characters of the engine's model text
constexpr int ITEM_OROUTE = 34;  // route output to the Command Window
constexpr int ITEM_STAWIN = 35;
constexpr int ITEM_WNLINE = 36;  // most Command Window lines
constexpr int ITEM_WNTRIM = 37;  // lines kept after trimming
constexpr int ITEM_ERRDLG = 41;  // route errors to a dialog box
constexpr int ITEM_SCLRLM = 60;  // line limit for colouring
constexpr int ITEM_SCLRDL = 62;  // colouring delay, seconds
constexpr int ITEM_PRNCLR = 63;  // parenthesis highlighting
constexpr int ITEM_TXTWIDTH = 76;  // longest command line (800)
constexpr int COMMAND_LINE_WIDTH = 800;

// ---------------------------------------------------------------- output

// What the output host needs of the Command Window and of the dialogs.
class CommandWindowSink {
public:
    virtual ~CommandWindowSink() = default;
    virtual bool CommandWindowExists() = 0;
    // Makes the Command Window current, creating it when needed (fill puts
    // the initial text ": " in a new one); false when it cannot be had.
    virtual bool OpenCommandWindow(int fill) = 0;
    // Appends text at the end of the Command Window and applies its line limit.
    virtual void AppendOutput(const std::string& text) = 0;
    virtual void MarkCommandWindowNotModified() = 0;
    virtual void ShowError(int code) = 0;
};

// One open record buffer: a heap block holding text and a zero byte.
struct RecordBuffer {
    char* text = nullptr;
    int length = 0;
    int capacity = 0;
};

class OutputHost {
public:
    static constexpr int CAPACITY = 1600;
    static constexpr int RECORD_INITIAL = 1024;
    static constexpr int RECORD_GROWTH = 8000;

    OutputHost(CommandWindowSink& sink, std::function<int(int item)> engine_item)
        : sink_(sink), item_(std::move(engine_item)) {}
    ~OutputHost();

    int TEXTOUTF(const char* text, int newline, int immediate);
    void BufferOutput(const char* text, int newline, int immediate);
    void FlushOutput();
    int PushRecordBuffer();
    char* PopRecordBuffer();  // free() the result
    int IsRecordingOutput() const;
    int RECORD(int on);
    // The newest record's text (EBOX shows it); "" when none is open.
    std::string NewestRecordText() const;
    int RecordDepth() const { return static_cast<int>(records_.size()); }

    // Log file: takes over an open stream (the program opens it without
    // waiting on a pipe); false for nullptr, a file that could not be opened.
    bool OpenLog(FILE* stream);
    void CloseLog();
    bool LogOpen() const { return log_ != nullptr; }
    void SetEcho(int echo) { echo_ = echo; }
    // Writes a command line handed to the engine to the log, with CR LF.
    void EchoCommandLine(const char* line, int count);
    // Test seam: the log stream in use (a full disk is simulated with /dev/full).
    void UseLogStream(FILE* f) { CloseLog(); log_ = f; }

    int Length() const { return length_; }
    const char* Buffer() const { return buffer_; }
    // Test seam: makes the next record enlargement fail.
    void FailNextRecordGrowth() { fail_growth_ = true; }

private:
    void AppendToBuffer(const char* text, int newline);

    CommandWindowSink& sink_;
    std::function<int(int)> item_;
    char buffer_[CAPACITY + 1] = {};
    int length_ = 0;
    std::vector<RecordBuffer> records_;
    int record_on_ = 0;
    FILE* log_ = nullptr;
    int echo_ = 0;
    bool fail_growth_ = false;
};

// ------------------------------------------------------------ command line

// A line longer than the engine's width is handed out in pieces: cursor
// where the next piece starts, goes_on while pieces of the line are left,
// line_end the line's end (trailing blanks dropped).
struct LinePieces {
    size_t cursor = 0;
    bool goes_on = false;
    size_t line_end = 0;
};

// The Command Window's pending lines and the automation script held in memory.
// Lines wait in the order they were entered (typed while the engine still
// takes an earlier long line, or several pasted at once): none is dropped.
struct PendingCommand {
    std::deque<std::string> lines;  // whole lines, each ending with CR LF
    int linePending = 0;            // 1 while a line is waiting (until the last piece of the last is out)
    LinePieces pieces;              // of the first line
};
struct ScriptInput {
    bool held = false;
    std::string text;
    LinePieces pieces;
};

// The line that Enter ended (or that a paste completed), as the Command
// Window keeps it: the whole line (of any length), ending with CR LF, queued
// behind the lines still waiting.
void EnterCommandLine(PendingCommand& pending, const std::string& line);
// Copies the next command line into buffer (room: width characters): the
// typed line first, else the next non-empty line of the script. A line
// longer than width comes as several lines, cut before a blank where it has
// one, so that nothing is lost; the result tells the engine which piece of
// its line it is (INPUT_PIECE_* bits, 0 for a whole line), as the command
// files' reader does. undo_take is called when the script is used up.
int GetNextCommandLine(PendingCommand& pending, ScriptInput& script, char* buffer, int width,
                       int& count, const std::function<void()>& undo_take);

// ------------------------------------------------------------ waiting loop

// The message pump as the waiting loop sees it.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual bool MessageWaiting() = 0;
    // One idle step; false when no more idle work is wanted.
    virtual bool OnIdle(int count) = 0;
    // Waits for and dispatches one message; false for the quit message.
    virtual bool PumpMessage(bool& idle_message) = 0;
    virtual void ExitInstance() = 0;
    // Deferred syntax colouring of the views that need it.
    virtual void DeferredColoring() {}
    // A line entered earlier waits to be handed over (lines typed ahead or
    // pasted together): the loop then hands it over without waiting for a
    // message first.
    virtual bool CommandLineWaiting() { return false; }
    // Step 7: hands over a typed or script line when one is there.
    virtual bool TakeCommandLine(char* buffer, int width, int& count) = 0;
    // Step 8: the embedding client let the program go.
    virtual bool ClientReleased() { return false; }
};

struct LoopFlags {
    int takeQueued = 0;
    int exiting = 0;
    int loopStarted = 0;
};

// Waits for the next command line, a queued command file or a quit request
// (count and quit always set; the quit message gives count 0, quit 1).
int EventLoop(MessagePump& pump, LoopFlags& flags, char* buffer, int width, int& count, int& quit);

// ------------------------------------------------------------ counters

// release 0 adds one; otherwise one less, never below 0.
void ChangeBusyCount(int& busy, int release);
// The Solve button's run counter after a delta (clamped to -1..1; 0 resets).
int NextSolveCounter(int counter, int delta);

// ------------------------------------------------------------ progress

struct ProgressState {
    bool exists = false;
    int maximum = 0;
    int divisor = 1;
    int step = 1;
    int next = 0;
    int rangeEnd = 0;   // the control's range is 0..rangeEnd
    int position = 0;   // the control's position
};
// false when a bar already exists.
bool BeginProgress(ProgressState& p, int maximum);
// true when the control moves (its new position in p.position).
bool StepProgress(ProgressState& p, int position);
void EndProgress(ProgressState& p);

// " 1:07 pm", "12:30 pm", " 0:05 am".
std::string ClockText(int hour, int minute);

// ------------------------------------------------------------ start-up

// Checkpoints into praxo.log when praxo.trc lies beside the program.
class StartupTrace {
public:
    void Init(const std::string& module_directory);
    void Checkpoint(int number);
    bool On() const { return on_; }
    const std::string& Path() const { return path_; }

private:
    bool on_ = false;
    std::string path_;
};

// Tests that every library exists in directory, then loads each in order.
// Returns "" on success, else the full path of the first one missing or
// failing to load. handles receives the loaded libraries.
std::string CheckRuntimeFiles(const std::string& directory, const std::vector<std::string>& names,
                              std::vector<void*>& handles);

// The work memory: the whole request when it can be had, else the largest
// block found by bisection less a reserve of 512,000 bytes (a multiple of
// 8). 0 when not even 64,000 bytes can be had. Sizes are 64-bit.
using Allocator = std::function<void*(int64_t bytes)>;
int64_t SizeEngineMemory(int64_t request, void** block, const Allocator& allocate,
                         const std::function<void(void*)>& release);
// Bytes of work memory for a limit in megabytes; 0 or less ("None") means
// the default limit.
int64_t MemoryRequestBytes(int32_t limit_mb, int32_t default_mb);

std::string StartupFailureText(int code);
