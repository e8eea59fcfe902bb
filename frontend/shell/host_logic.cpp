#include "frontend/shell/host_logic.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/kernel/text_utils.h"
#include "frontend/views/text_logic.h"

const char* FrontEndErrorText(int code) {
    switch (code) {
    case 1001: return "No matching parenthesis was found.";
    case 1002: return "Unable to Solve ... no model currently in memory!";
    case 1003:
        return "Praxo is busy and can't complete your request right now.\n\nTo stop the solver, "
               "click on: Window | Status Window | Interrupt.";
    case 1004: return "Error writing to LOG file.  Perhaps the disk is full?";
    case 1005: return "Unable to open the LOG file.";
    case 1006: return "Could not open file: %s";
    case 1007: return "Not enough dynamic memory to complete command.";
    case 1008: return "Unable to create a new window.";
    case 1009: return "Unable to allocate enough memory for solution report.";
    case 1010: return "Unable to initialize for export to spreadsheet.";
    case 1011: return "Unable to complete graphics request";
    case 1012: return "Error code not currently in use.";
    case 1013: return "Unable to initialize for ODBC data transfer.";
    case 1014: return "Insufficient data to complete a spreadsheet export command.";
    case 1015: return "EDIT command not supported under Windows.  Use the File|Open command instead.";
    case 1016: return "Could not save file.";
    // The engine takes an export path of at most 200 characters.
    case 1017: return "The export file path is longer than 200 characters: %s";
    default: return "An error has occurred.";
    }
}

// ---------------------------------------------------------------- output

OutputHost::~OutputHost() {
    for (RecordBuffer& r : records_) std::free(r.text);
    CloseLog();
}

int OutputHost::TEXTOUTF(const char* text, int newline, int immediate) {
    if (text == nullptr) return 1;
    if (sink_.CommandWindowExists() || newline == 0) {
        BufferOutput(text, newline, immediate);
    } else if (!records_.empty()) {
        BufferOutput(text, newline, immediate);
    } else if (sink_.OpenCommandWindow(0) && sink_.CommandWindowExists()) {
        BufferOutput(text, newline, immediate);
    }
    return 1;
}

void OutputHost::BufferOutput(const char* text, int newline, int immediate) {
    const int n = static_cast<int>(std::strlen(text));
    if (n + length_ + 3 >= CAPACITY || immediate) FlushOutput();
    if (immediate) {
        if (sink_.CommandWindowExists()) {
            std::string s(text, static_cast<size_t>(n));
            if (newline) s += "\r\n";
            sink_.AppendOutput(s);
        }
        return;
    }
    AppendToBuffer(text, newline);
}

void OutputHost::AppendToBuffer(const char* text, int newline) {
    // A flush that failed leaves its text in the buffer; what does not fit
    // behind it is dropped rather than written past the buffer's end.
    const int tail = newline ? 2 : 0;
    const int room = CAPACITY - length_;
    int n = static_cast<int>(std::strlen(text));
    if (n + tail > room) n = std::max(0, room - tail);
    std::memcpy(buffer_ + length_, text, static_cast<size_t>(n));
    length_ += n;
    if (newline && length_ + 2 <= CAPACITY) {
        buffer_[length_++] = '\r';
        buffer_[length_++] = '\n';
    }
    buffer_[length_] = '\0';
}

int OutputHost::IsRecordingOutput() const {
    return (!records_.empty() && (item_(ITEM_OROUTE) == 0 || record_on_ != 0)) ? 1 : 0;
}

void OutputHost::FlushOutput() {
    if (length_ == 0) return;
    if (IsRecordingOutput()) {
        RecordBuffer& r = records_.back();
        if (r.length + length_ >= r.capacity) {
            const int want = r.length + length_ + RECORD_GROWTH;
            char* grown = fail_growth_ ? nullptr : static_cast<char*>(std::realloc(r.text, static_cast<size_t>(want)));
            fail_growth_ = false;
            if (grown == nullptr) {
                sink_.ShowError(FE_ERROR_REPORT_MEMORY);
                return;
            }
            r.text = grown;
            r.capacity = want;
        }
        std::memcpy(r.text + r.length, buffer_, static_cast<size_t>(length_));
        r.length += length_;
        r.text[r.length] = '\0';
    } else {
        if (log_ != nullptr) {
            // The window's lines end with CR LF; the log file's with a line
            // feed alone.
            const std::string lines = ToLineFeeds(std::string(buffer_, static_cast<size_t>(length_)));
            const size_t wrote = std::fwrite(lines.data(), 1, lines.size(), log_);
            if (wrote != lines.size() || std::fflush(log_) != 0) {
                std::clearerr(log_);
                sink_.ShowError(FE_ERROR_LOG_WRITE);
            }
        }
        if (log_ == nullptr || echo_ != 0) {
            if (!sink_.OpenCommandWindow(0)) return;
            sink_.AppendOutput(std::string(buffer_, static_cast<size_t>(length_)));
            sink_.MarkCommandWindowNotModified();
        }
    }
    length_ = 0;
    buffer_[0] = '\0';
}

int OutputHost::PushRecordBuffer() {
    RecordBuffer r;
    r.text = static_cast<char*>(std::malloc(RECORD_INITIAL));
    if (r.text == nullptr) return 0;
    r.text[0] = '\0';
    r.capacity = RECORD_INITIAL;
    records_.push_back(r);
    return 1;
}

char* OutputHost::PopRecordBuffer() {
    if (records_.empty()) return nullptr;
    FlushOutput();
    RecordBuffer r = records_.back();
    records_.pop_back();
    char* shrunk = static_cast<char*>(std::realloc(r.text, static_cast<size_t>(r.length) + 1));
    if (shrunk != nullptr) r.text = shrunk;
    r.text[r.length] = '\0';
    return r.text;
}

int OutputHost::RECORD(int on) {
    if (item_(ITEM_ERRDLG) == 0) return 1;
    if (on == 1) {
        if (PushRecordBuffer()) record_on_ = 1;
    } else {
        std::free(PopRecordBuffer());
        record_on_ = 0;
    }
    return 1;
}

std::string OutputHost::NewestRecordText() const {
    if (records_.empty()) return "";
    return std::string(records_.back().text, static_cast<size_t>(records_.back().length));
}

bool OutputHost::OpenLog(FILE* stream) {
    CloseLog();
    log_ = stream;
    return log_ != nullptr;
}

void OutputHost::CloseLog() {
    if (log_ != nullptr) std::fclose(log_);
    log_ = nullptr;
}

void OutputHost::EchoCommandLine(const char* line, int count) {
    if (log_ == nullptr) return;
    std::fwrite(line, 1, static_cast<size_t>(std::max(count, 0)), log_);
    std::fputs("\n", log_);
    std::fflush(log_);
}

// ------------------------------------------------------------ command line

void EnterCommandLine(PendingCommand& pending, const std::string& line) {
    std::string text = line;
    size_t crlf = text.find("\r\n");
    if (crlf == std::string::npos) {
        // The control's own line end (a lone CR or LF) is not part of the line.
        size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos) text.erase(end);
        text += "\r\n";
    } else {
        text.erase(crlf + 2);
    }
    pending.lines.push_back(std::move(text));
    pending.linePending = 1;
}

namespace {

// Copies the next piece of the line of t at p.cursor into buffer: the line
// whole when it fits in width, else as INPUT_PIECE_LENGTH cuts it. Returns
// the piece's INPUT_PIECE_* bits; p.goes_on tells whether more follow.
int NextLinePiece(const std::string& t, LinePieces& p, char* buffer, int width, int& count) {
    int piece = 0;
    if (p.goes_on) {
        piece = INPUT_PIECE_CONTINUES;
    } else {
        size_t end = t.find_first_of("\r\n", p.cursor);
        if (end == std::string::npos) end = t.size();
        while (end > p.cursor && (t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
        p.line_end = end;
    }
    const size_t n =
        INPUT_PIECE_LENGTH(t.data() + p.cursor, p.line_end - p.cursor, static_cast<size_t>(std::max(width, 1)));
    std::memcpy(buffer, t.data() + p.cursor, n);
    count = static_cast<int>(n);
    p.cursor += n;
    p.goes_on = p.cursor < p.line_end;
    return p.goes_on ? piece | INPUT_PIECE_GOES_ON : piece;
}

}  // namespace

int GetNextCommandLine(PendingCommand& pending, ScriptInput& script, char* buffer, int width,
                       int& count, const std::function<void()>& undo_take) {
    count = 0;
    if (!pending.lines.empty()) {
        // A shorter line is followed by zero bytes.
        std::memset(buffer, 0, static_cast<size_t>(std::max(width, 0)));
        const int piece = NextLinePiece(pending.lines.front(), pending.pieces, buffer, width, count);
        if (!pending.pieces.goes_on) {
            pending.lines.pop_front();
            pending.pieces = LinePieces{};
        }
        pending.linePending = pending.lines.empty() ? 0 : 1;
        return piece;
    }
    pending.linePending = 0;
    if (!script.held) return 0;
    auto release = [&]() {
        script = ScriptInput{};
        if (undo_take) undo_take();
    };
    const std::string& t = script.text;
    size_t& c = script.pieces.cursor;
    if (c >= t.size()) {
        release();
        return 0;
    }
    const int piece = NextLinePiece(t, script.pieces, buffer, width, count);
    if (script.pieces.goes_on) return piece;
    // Past the line's trailing blanks and every following line end.
    while (c < t.size() && (t[c] == ' ' || t[c] == '\t')) ++c;
    while (c < t.size() && (t[c] == '\r' || t[c] == '\n')) ++c;
    if (c >= t.size()) release();
    return piece;
}

// ------------------------------------------------------------ waiting loop

int EventLoop(MessagePump& pump, LoopFlags& flags, char* buffer, int width, int& count, int& quit) {
    quit = 0;
    count = 0;
    flags.loopStarted = 1;
    bool idle = true;
    int idle_count = 0;
    for (;;) {
        while (idle && !pump.MessageWaiting()) {
            if (!pump.OnIdle(idle_count++)) idle = false;
        }
        // Messages already waiting are dispatched first; a line entered
        // earlier goes without waiting for one.
        const bool line_waiting = !pump.MessageWaiting() && pump.CommandLineWaiting();
        while (!line_waiting) {
            bool idle_message = false;
            if (!pump.PumpMessage(idle_message)) {
                // The quit message: end the engine's wait with a quit request.
                pump.ExitInstance();
                count = 0;
                quit = 1;
                return 0;
            }
            if (idle_message) {
                idle = true;
                idle_count = 0;
            }
            if (!pump.MessageWaiting() || flags.takeQueued || flags.exiting) break;
        }
        if (flags.takeQueued || flags.exiting) {
            count = 0;
            quit = flags.exiting;
            flags.takeQueued = 0;
            return 0;
        }
        pump.DeferredColoring();
        if (pump.TakeCommandLine(buffer, width, count)) return 0;
        if (pump.ClientReleased()) flags.exiting = 1;
    }
}

// ------------------------------------------------------------ counters

void ChangeBusyCount(int& busy, int release) {
    if (release == 0)
        ++busy;
    else
        busy = std::max(0, busy - 1);
}

int NextSolveCounter(int counter, int delta) {
    delta = std::clamp(delta, -1, 1);
    if (delta == 0) return 0;
    return std::max(0, counter + delta);
}

// ------------------------------------------------------------ progress

bool BeginProgress(ProgressState& p, int maximum) {
    if (p.exists) return false;
    p.exists = true;
    p.maximum = maximum;
    p.divisor = maximum / 65535 + 1;
    p.rangeEnd = maximum / p.divisor;
    p.step = std::max(1, maximum / 40);
    p.next = p.step;
    p.position = 0;
    return true;
}

bool StepProgress(ProgressState& p, int position) {
    if (!p.exists || position < p.next) return false;
    p.position = position / p.divisor;
    p.next = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(position) + p.step, p.maximum));
    return true;
}

void EndProgress(ProgressState& p) {
    if (!p.exists) return;
    p.position = p.maximum / p.divisor;
    p.exists = false;
}

std::string ClockText(int hour, int minute) {
    const char* suffix = hour < 12 ? "am" : "pm";
    if (hour > 12) hour -= 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, minute, suffix);
    std::string s = text;
    if (s.size() <= 7) s = " " + s;
    return s;
}

// ------------------------------------------------------------ start-up

void StartupTrace::Init(const std::string& module_directory) {
    struct stat sb;
    on_ = stat((module_directory + "praxo.trc").c_str(), &sb) == 0;
    path_ = on_ ? module_directory + "praxo.log" : "";
}

void StartupTrace::Checkpoint(int number) {
    if (!on_) return;
    // The first checkpoint empties the log; later ones append.
    FILE* f = std::fopen(path_.c_str(), number == 100 ? "w" : "a");
    if (f == nullptr) return;
    std::fprintf(f, "%d\n", number);
    std::fclose(f);
}

std::string CheckRuntimeFiles(const std::string& directory, const std::vector<std::string>& names,
                              std::vector<void*>& handles) {
    struct stat sb;
    for (const std::string& n : names) {
        std::string path = directory + n;
        if (stat(path.c_str(), &sb) != 0) return path;
    }
    for (const std::string& n : names) {
        std::string path = directory + n;
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (h == nullptr) return path;
        handles.push_back(h);
    }
    return "";
}

int64_t SizeEngineMemory(int64_t request, void** block, const Allocator& allocate,
                         const std::function<void(void*)>& release) {
    constexpr int64_t kProbe = 64000;
    constexpr int64_t kTolerance = 10000;
    constexpr int64_t kReserve = 512000;
    *block = nullptr;
    void* probe = allocate(kProbe);
    if (probe == nullptr) return 0;
    release(probe);
    if (request > 0) {
        void* whole = allocate(request);
        if (whole != nullptr) {
            *block = whole;
            return request;
        }
    }
    int64_t low = kProbe;
    int64_t high = request;
    int64_t mid = low;
    while (high - low > kTolerance) {
        mid = low / 2 + high / 2;
        void* trial = allocate(mid);
        if (trial != nullptr) {
            release(trial);
            low = mid;
        } else {
            high = mid;
        }
    }
    int64_t size = mid - kReserve;
    if (size < kProbe) return 0;
    size -= size % 8;
    void* kept = allocate(size);
    if (kept == nullptr) return 0;
    *block = kept;
    return size;
}

int64_t MemoryRequestBytes(int32_t limit_mb, int32_t default_mb) {
    int64_t mb = limit_mb > 0 ? limit_mb : default_mb;
    return mb << 20;
}

std::string StartupFailureText(int code) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Unable to initialize the Praxo application (%d). Please contact KORVA Systems "
                  "technical support.",
                  code);
    return text;
}
