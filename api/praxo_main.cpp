// praxo: the terminal program of the PRAXO modeling engine, a thin user of
// the callable library. On a terminal it reads commands interactively with
// line editing; given a file, or with standard input redirected, it runs the
// commands as a script. The end of the input ends the run as QUIT does.
#include <dlfcn.h>
#include <editline/readline.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "api/praxd.h"
#include "api/png_chart_module.h"
#include "module_loader.h"
#include "platform/hugepages/huge_pages.h"

namespace {

// ---- Charts: the chart module, opened at the first chart call ----

PngChartOptions g_chart_options;

// The module's chart host; null (reported once) when it cannot be opened.
const PrxChartHost* chart_module() {
    static const PrxChartHost* const host = []() -> const PrxChartHost* {
        static PrxChartHost table{};
        auto entry = reinterpret_cast<PraxoChartModuleEntry>(praxo_modules::module_symbol(
            PRAXO_CHART_MODULE_FILE, PRAXO_CHART_MODULE_ENTRY, praxo_modules::Beside::program));
        if (entry == nullptr) {
            g_chart_options.report("praxo: charts cannot be drawn: " + praxo_modules::last_failure());
            return nullptr;
        }
        entry(&g_chart_options, &table);
        return &table;
    }();
    return host;
}

// A chart callback that calls the module's; 0 (the call failed, which the
// engine reports with its numbered message) without the module.
template <auto Member, class Callback>
struct ChartForwarder;
template <auto Member, class... Args>
struct ChartForwarder<Member, int (*)(Args...)> {
    static int call(Args... args) {
        const PrxChartHost* host = chart_module();
        return host != nullptr && host->*Member != nullptr ? (host->*Member)(args...) : 0;
    }
};
#define PRAXO_CHART_FORWARD(name) \
    host.name = ChartForwarder<&PrxChartHost::name, decltype(PrxChartHost::name)>::call;

PrxChartHost chart_forwarders() {
    PrxChartHost host{};
    PRAXO_CHART_FORWARD(CHART2CREATE) PRAXO_CHART_FORWARD(CHART2TYPE) PRAXO_CHART_FORWARD(CHART2TITLE)
    PRAXO_CHART_FORWARD(CHART2XAXISTITLE) PRAXO_CHART_FORWARD(CHART2YAXISTITLE)
    PRAXO_CHART_FORWARD(CHART2ZAXISTITLE) PRAXO_CHART_FORWARD(CHART2LEGENDS) PRAXO_CHART_FORWARD(CHART2LABELS)
    PRAXO_CHART_FORWARD(CHART2YAXISLABELS) PRAXO_CHART_FORWARD(CHART2LOADDATA)
    PRAXO_CHART_FORWARD(CHART2LOADGROUPDATA) PRAXO_CHART_FORWARD(CHART2LOADOBJECTDATA)
    PRAXO_CHART_FORWARD(CHART2HISTOBINS) PRAXO_CHART_FORWARD(CHART2GANTTTASKS)
    PRAXO_CHART_FORWARD(CHART2STACKEDBARDIR) PRAXO_CHART_FORWARD(CHART2TORNADOBASE)
    PRAXO_CHART_FORWARD(CHART2SHOW) PRAXO_CHART_FORWARD(CHART2DELETE)
    return host;
}
#undef PRAXO_CHART_FORWARD

// ---- Line editing: libedit, opened only when the input is a terminal ----

struct LineEditor {
    decltype(&readline) read_line;
    decltype(&add_history) remember;
};

// libedit's functions; null (reported once) when it cannot be opened, and
// then the terminal's lines are read without editing.
const LineEditor* line_editor() {
    static const LineEditor* const editor = []() -> const LineEditor* {
        static LineEditor functions{};
        if (void* library = dlopen(PRAXO_LINE_EDITOR, RTLD_NOW | RTLD_LOCAL)) {
            functions.read_line = reinterpret_cast<decltype(&readline)>(dlsym(library, "readline"));
            functions.remember = reinterpret_cast<decltype(&add_history)>(dlsym(library, "add_history"));
        }
        if (functions.read_line == nullptr || functions.remember == nullptr) {
            const char* reason = dlerror();
            std::fprintf(stderr, "praxo: line editing is not available: %s\n",
                         reason != nullptr ? reason : PRAXO_LINE_EDITOR);
            return nullptr;
        }
        return &functions;
    }();
    return editor;
}

constexpr int kExitOk = 0;
constexpr int kExitEngine = 1;  // the engine could not start
constexpr int kExitInput = 2;   // bad usage, or the script could not be read
constexpr int kExitOutput = 3;  // the report could not be written to standard output
constexpr int kExitStopped = 4; // the engine stopped reading commands after command errors
constexpr int kExitInterrupted = 130;  // Ctrl-C ended the run (128 + SIGINT, as shells report it)

// Where the command lines come from.
struct LineSource {
    FILE* file = nullptr;      // script input (file or redirected standard input), read through its descriptor
    bool interactive = false;  // a terminal: read with line editing
    bool prompted = false;     // a terminal without line editing: the prompt is shown
    const char* name = "";     // for messages
    char* line = nullptr;      // the last line read
    size_t capacity = 0;
    int read_error = 0;        // errno of a failed read
    bool interrupted = false;  // Ctrl-C ended the input
    bool started = false;      // a script line was read
    char input[65536];         // read ahead from the descriptor: input[next, filled)
    size_t next = 0;
    size_t filled = 0;
};

// Set by Ctrl-C (SIGINT). During a solve the engine's status callback passes
// it on as an interrupt (the solve stops, the session goes on); between
// commands it ends the run as the end of the input does.
volatile std::sig_atomic_t interrupted = 0;

// A Ctrl-C given again while the work stops, or just after it stopped (a
// user pressing twice), belongs to that stop: it neither ends the session
// nor stops the next command. A stop is under way from the engine taking a
// Ctrl-C until praxo asks for the next line, and its echo is heard for a
// second after that.
constexpr std::int64_t kStopEchoMs = 1000;
std::atomic<std::int64_t> last_ctrl_c_ms{0};
std::atomic<bool> stop_under_way{false};  // the engine's status callback may run on a solver's thread
std::atomic<std::int64_t> stop_ended_ms{std::numeric_limits<std::int64_t>::min() / 2};

std::int64_t monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ctrl-C wakes a wait for input through this pipe: a read of the input would
// not always end by itself, since a library may have put the handler back
// with restarting reads, and the signal may reach another thread.
int wake_pipe[2] = {-1, -1};

extern "C" void on_interrupt(int) {
    last_ctrl_c_ms.store(monotonic_ms());  // clock_gettime is signal-safe, the atomic lock-free
    interrupted = 1;
    if (wake_pipe[1] >= 0) {
        const int saved_errno = errno;
        const ssize_t written = ::write(wake_pipe[1], "!", 1);  // a full pipe already wakes the wait
        (void)written;
        errno = saved_errno;
    }
}

void make_wake_pipe() {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
}

void drain_wake_pipe() {
    char bytes[64];
    while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Whether a Ctrl-C is pending that is not the echo of a stop (one that is
// gets dropped).
bool ctrl_c_pending() {
    if (interrupted == 0) return false;
    if (stop_under_way.load() || last_ctrl_c_ms.load() <= stop_ended_ms.load() + kStopEchoMs) {
        interrupted = 0;
        return false;
    }
    return true;
}

// The run is back at the prompt: a stop under way has ended.
void stop_ended() {
    if (!stop_under_way.load()) return;
    stop_ended_ms.store(monotonic_ms());
    stop_under_way.store(false);
}

int interrupt_requested(pPrxEnv, int, void*) {
    if (!ctrl_c_pending()) return 0;
    interrupted = 0;
    stop_under_way = true;
    return 1;
}

// The longest command line read from a script or standard input (as the
// engine's own input files): an endless input such as /dev/zero ends the
// run with an error instead of filling the memory.
constexpr size_t kMaxLine = 4u * 1024 * 1024;
constexpr ssize_t kLineTooLong = -2;

// The next byte of the input: EOF at its end, on a read error (read_error
// set) and when Ctrl-C came, at once even while the input waits (a pipe
// that is kept open, a terminal).
int next_byte(LineSource& source) {
    if (source.next < source.filled) return static_cast<unsigned char>(source.input[source.next++]);
    const int fd = ::fileno(source.file);
    for (;;) {
        if (ctrl_c_pending()) return EOF;
        pollfd waits[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        if (::poll(waits, wake_pipe[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            source.read_error = errno;
            return EOF;
        }
        if (waits[1].revents != 0) drain_wake_pipe();
        if (ctrl_c_pending()) return EOF;
        if (waits[0].revents == 0) continue;
        const ssize_t got = ::read(fd, source.input, sizeof source.input);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) source.read_error = errno;
        if (got <= 0) return EOF;
        source.next = 1;
        source.filled = static_cast<size_t>(got);
        return static_cast<unsigned char>(source.input[0]);
    }
}

// Reads the next line (its line end kept) into source.line; -1 at the end of
// the input, on a read error or Ctrl-C, kLineTooLong past kMaxLine characters.
ssize_t read_bounded_line(LineSource& source) {
    size_t n = 0;
    for (;;) {
        if (source.next >= source.filled) {
            if (next_byte(source) == EOF) {
                // One zero byte that ends the input ends its text (a file
                // saved by the desktop program holds its text followed by one).
                if (n > 0 && source.line[n - 1] == '\0' && source.read_error == 0 && !source.interrupted &&
                    interrupted == 0)
                    --n;
                if (n == 0) return -1;
                break;
            }
            --source.next;  // the byte that refilled the input is read below
        }
        if (n + 2 > source.capacity) {
            // Room for kMaxLine characters and the line feed, no more.
            if (n > kMaxLine) return kLineTooLong;
            const size_t grown = std::min(std::max<size_t>(256, source.capacity * 2), kMaxLine + 2);
            char* bigger = static_cast<char*>(std::realloc(source.line, grown));
            if (bigger == nullptr) return kLineTooLong;
            source.line = bigger;
            source.capacity = grown;
        }
        // The read-ahead up to the line feed, as much as the line has room for.
        const char* from = source.input + source.next;
        const size_t room = std::min(source.filled - source.next, source.capacity - 1 - n);
        const char* feed = static_cast<const char*>(std::memchr(from, '\n', room));
        const size_t taken = feed != nullptr ? static_cast<size_t>(feed - from) + 1 : room;
        std::memcpy(source.line + n, from, taken);
        n += taken;
        source.next += taken;
        if (feed != nullptr) break;
    }
    if (n - (source.line[n - 1] == '\n' ? 1 : 0) > kMaxLine) return kLineTooLong;
    source.line[n] = '\0';
    return static_cast<ssize_t>(n);
}

// Reads a secret from the terminal with its echo off (line editing would show
// it as it is typed, and keep it in the history); the typed line end is echoed
// as a plain line feed. -1 when the input ended or Ctrl-C was pressed.
ssize_t read_secret_line(LineSource& source, const char* prompt) {
    std::fputs(prompt != nullptr ? prompt : "", stdout);
    std::fflush(stdout);
    termios saved{};
    const bool have_terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (have_terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const ssize_t n = read_bounded_line(source);
    if (have_terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (n < 0 || source.line[n - 1] != '\n') std::fputc('\n', stdout);
    return n;
}

int next_line(pPrxEnv env, void* user_data, const char* prompt, const char** line, long* length) {
    LineSource& source = *static_cast<LineSource*>(user_data);
    stop_ended();
    if (source.interactive && KSinputIsSecretPrx(env) != 0) {
        const ssize_t n = read_secret_line(source, prompt);
        if (n < 0 || ctrl_c_pending()) {
            source.interrupted = interrupted != 0;
            if (n == kLineTooLong) source.read_error = EFBIG;
            return 1;
        }
        *line = source.line;
        *length = static_cast<long>(source.line[n - 1] == '\n' ? n - 1 : n);
        return 0;
    }
    if (source.interactive) {
        for (;;) {
            std::free(source.line);
            source.line = line_editor()->read_line(prompt != nullptr ? prompt : "");
            // The echo of a stop that ended the read: the line is asked for again.
            if (source.line != nullptr || interrupted == 0 || ctrl_c_pending()) break;
            std::fputc('\n', stdout);
        }
        if (source.line == nullptr || ctrl_c_pending()) {
            std::fputc('\n', stdout);  // Ctrl-D leaves the cursor after the prompt
            source.interrupted = interrupted != 0;
            return 1;
        }
        if (source.line[0] != '\0') line_editor()->remember(source.line);
        *line = source.line;
        *length = static_cast<long>(std::strlen(source.line));
        return 0;
    }
    if (ctrl_c_pending()) {  // Ctrl-C between commands ends the run
        source.interrupted = true;
        return 1;
    }
    if (source.prompted && prompt != nullptr) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
    }
    const ssize_t n = read_bounded_line(source);
    if (ctrl_c_pending()) {  // Ctrl-C while waiting for the input
        source.interrupted = true;
        return 1;
    }
    if (n < 0) {
        if (n == kLineTooLong) source.read_error = EFBIG;
        return 1;
    }
    // The engine gets the line without its line feed (an empty line stays an
    // empty answer).
    *line = source.line;
    *length = static_cast<long>(n > 0 && source.line[n - 1] == '\n' ? n - 1 : n);
    // The UTF-8 byte-order mark some editors put before a script's first line.
    if (!source.started && *length >= 3 && std::memcmp(*line, "\xEF\xBB\xBF", 3) == 0) {
        *line += 3;
        *length -= 3;
    }
    source.started = true;
    return 0;
}

void print_help() {
    std::printf(
        "Usage: praxo [OPTION] [FILE]\n"
        "Run commands of the PRAXO modeling engine.\n"
        "\n"
        "With FILE, run the commands in FILE, then end. Without FILE (or with -),\n"
        "read commands from standard input: interactively with line editing on a\n"
        "terminal, otherwise as a script (praxo < FILE). The end of the input ends\n"
        "the run as the QUIT command does. A reply that a command's question\n"
        "refuses (SET's \"New value?\", ALTER's \"Row?\") is asked for again on a\n"
        "terminal; in a script, and in a file it takes, the command ends there with\n"
        "its message and the next line runs as a command. Ctrl-C stops the running\n"
        "work (a solve, a CALC section, an R command, a database read; the session\n"
        "goes on); while praxo waits for a command it ends the run. A Ctrl-C that\n"
        "comes while the work is stopping, or within a second after it stopped,\n"
        "belongs to that stop: it neither ends the run nor stops the next command.\n"
        "\n"
        "A line of input (a command, or a line of a file the engine reads) may hold\n"
        "at most 4 MiB (4194304 characters); a longer one ends that input with an\n"
        "error.\n"
        "\n"
        "Charts that a model draws are written as PNG files (800 x 600) named\n"
        "BASE-chart-N.png, where BASE is the name of the file taken last without its\n"
        "extension (praxo when none) and N counts the charts of the run from 1; an\n"
        "existing file of that name is replaced. Each file's path goes to standard\n"
        "error.\n"
        "\n"
        "      --chart-dir DIR  write the chart files into DIR instead of the\n"
        "                     current directory\n"
        "  -h, --help     display this help and exit\n"
        "  -V, --version  output version information and exit\n"
        "\n"
        "Exit status: 0 after a normal end, 1 when the engine could not start,\n"
        "2 when the script could not be read or the command line is wrong; also\n"
        "when a line of the script, or of a command file it takes, was refused (a\n"
        "zero byte, or a line longer than 4 MiB: message 49 or 3) and that input\n"
        "was read no further, 3 when the report could not be written to standard\n"
        "output (a full disk, say), 4 when the engine stopped reading commands\n"
        "after too many consecutive command errors (message 8, or a batch run\n"
        "ended), 130 when Ctrl-C ended the run.\n");
}

void print_version() {
    char version[64];
    KSgetVersionPrx(version, sizeof version);
    std::printf("praxo (PRAXO) %s\n", version);
}

int usage_error(const char* message, const char* argument) {
    std::fprintf(stderr, "praxo: %s '%s'\n", message, argument);
    std::fprintf(stderr, "Try 'praxo --help' for more information.\n");
    return kExitInput;
}

// Generation allocates and frees many buffers of megabytes. The C library
// maps each of them afresh and unmaps it when freed, so every page is faulted
// in again on the next model: a third of the generation time on a large model.
// This program asks for buffers up to 64 MB on the heap, and keeps up to
// 256 MB of freed memory for reuse. The C library refuses a mapping
// threshold above 32 MB and keeps its own, which rises to the size of each
// mapped block freed (up to 32 MB). Larger blocks stay fresh mappings: the integer
// solver's cut generators ask for zeroed blocks of 80 MB at every node and
// touch little of them, which a fresh mapping gives for free, while a
// reused heap block is cleared in full each time (it was half the time of a
// branch-and-bound search). The heap is marked for huge pages (see
// hugepages::mark_heap). Settings given in GLIBC_TUNABLES are kept. The
// callable library leaves its host's allocator alone.
void keep_large_buffers_on_heap() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) return;
    constexpr int kLargestHeapBlock = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(hugepages::kKeptFreeHeapBytes));
    hugepages::mark_heap();
}

}  // namespace

int main(int argc, char** argv) {
    keep_large_buffers_on_heap();
    const char* file_name = nullptr;
    const char* chart_dir = "";
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_done && std::strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (!options_done && std::strcmp(arg, "--chart-dir") == 0) {
            if (i + 1 >= argc) return usage_error("option requires an argument", arg);
            chart_dir = argv[++i];
        } else if (!options_done && std::strncmp(arg, "--chart-dir=", 12) == 0) {
            chart_dir = arg + 12;
        } else if (!options_done && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            print_help();
            return kExitOk;
        } else if (!options_done &&
                   (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0)) {
            print_version();
            return kExitOk;
        } else if (!options_done && arg[0] == '-' && arg[1] != '\0') {
            return usage_error("unknown option", arg);
        } else if (file_name != nullptr) {
            return usage_error("extra operand", arg);
        } else {
            file_name = arg;
        }
    }

    LineSource source;
    if (file_name != nullptr && std::strcmp(file_name, "-") != 0) {
        source.file = std::fopen(file_name, "r");
        if (source.file == nullptr) {
            std::fprintf(stderr, "praxo: cannot open '%s': %s\n", file_name, std::strerror(errno));
            return kExitInput;
        }
        struct stat info {};
        if (fstat(fileno(source.file), &info) == 0 && S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "praxo: cannot read '%s': %s\n", file_name, std::strerror(EISDIR));
            std::fclose(source.file);
            return kExitInput;
        }
        source.name = file_name;
    } else {
        source.file = stdin;
        source.name = "standard input";
        const bool terminal = isatty(STDIN_FILENO) != 0;
        source.interactive = terminal && line_editor() != nullptr;
        source.prompted = terminal && !source.interactive;
    }

    pPrxEnv env = KScreateEnvPrx();
    int status = kExitOk;
    int input_end = 0;  // KSgetInputEndPrx: 1 a line refused, 2 reading stopped after errors
    if (env == nullptr) {
        std::fprintf(stderr, "praxo: not enough memory to start the engine\n");
        status = kExitEngine;
    } else {
        make_wake_pipe();
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        KSsetCallbackSolverPrx(env, interrupt_requested, nullptr);
        // Charts: named after the command file taken last (the script given
        // on the command line until a TAKE opens another).
        const std::string script = file_name != nullptr && std::strcmp(file_name, "-") != 0 ? file_name : "";
        PngChartOptions& charts = g_chart_options;
        charts.directory = chart_dir;
        charts.takenFile = [env, script] {
            char taken[4096];
            if (KSgetTakenFilePrx(env, taken, sizeof taken) == 0 && taken[0] != '\0') return std::string(taken);
            return script;
        };
        charts.baseYear = [env] {
            int year = 1900;
            KSgetChartBaseYearPrx(env, &year);
            return year;
        };
        charts.report = [](const std::string& line) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", line.c_str());
        };
        const PrxChartHost chart_host = chart_forwarders();
        KSsetChartHostPrx(env, &chart_host);
        KSsetInputNamePrx(env, source.name);  // named in the messages about its lines
        KSsetInputTypedPrx(env, source.interactive || source.prompted ? 1 : 0);
        if (KSexecuteInputPrx(env, next_line, &source) != 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "praxo: the engine could not start (not enough memory)\n");
            status = kExitEngine;
        }
        KSgetInputEndPrx(env, &input_end);
        KSdeleteEnvPrx(env);
    }
    // The report is what the run is for: a write of it that failed (a full
    // disk, a closed descriptor) is the run's failure, said on standard error.
    const int flush_error = std::fflush(stdout) != 0 ? errno : 0;
    const bool report_lost = std::ferror(stdout) != 0;
    if (report_lost) {
        std::fprintf(stderr, "praxo: error writing the report to standard output: %s\n",
                     flush_error != 0 ? std::strerror(flush_error) : "a write failed");
    }
    if (status == kExitOk && source.read_error == EFBIG) {
        std::fprintf(stderr, "praxo: error reading %s: a line is longer than %zu characters\n", source.name,
                     kMaxLine);
        status = kExitInput;
    } else if (status == kExitOk && source.read_error != 0) {
        std::fprintf(stderr, "praxo: error reading %s: %s\n", source.name,
                     std::strerror(source.read_error));
        status = kExitInput;
    }
    // The engine said why in its message; the status tells a batch job.
    if (status == kExitOk && (input_end & 1) != 0) status = kExitInput;
    if (status == kExitOk && (input_end & 2) != 0) status = kExitStopped;
    if (status == kExitOk && source.interrupted) status = kExitInterrupted;
    if (status == kExitOk && report_lost) status = kExitOutput;
    std::free(source.line);
    if (source.file != stdin) std::fclose(source.file);
    return status;
}
