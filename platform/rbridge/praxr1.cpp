// PRAXR1: the R bridge over a separate Rscript process (see praxr1.h).
//
// The process is started with an argument vector (no shell) as
//   Rscript --vanilla -e <server script>
// so that no profile or saved workspace of the working directory runs. Its
// standard input, output and error are /dev/null: whatever R prints stays off
// the channel. Requests arrive on its descriptor 3, replies leave on its
// descriptor 4. Every request is an operation number (4-byte integer)
// followed by its arguments; every reply starts with a result code, followed
// by R's error text (NUL-ended) when the code is 1, else by the results.
// Numbers are 4-byte integers and 8-byte reals in little-endian order, texts
// are NUL-ended. R object names cross as data: the server uses assign() and
// get(), never pastes a name into code.
#include "platform/rbridge/praxr1.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum Op : int32_t { OP_QUIT = 0, OP_QUERY = 1, OP_DIMS = 2, OP_NUMERIC = 3, OP_TEXT = 4, OP_PUT_NUMERIC = 5,
                    OP_PUT_STRINGS = 6 };

constexpr int kFailed = 1;
constexpr int kNoR = 3;
constexpr int kNotNumeric = 5;
constexpr int kInterrupted = 6;

// How long a wait for R's reply lasts between two interrupt checks.
constexpr int kPollMillis = 100;

// The server: reads requests until its channel ends or asks it to stop.
const char* const kServer = R"R(local({
inp <- file("/dev/fd/3", "rb", raw = TRUE)
out <- file("/dev/fd/4", "wb", raw = TRUE)
ri <- function(n = 1L) readBin(inp, "integer", n, size = 4L, endian = "little")
rs <- function(n = 1L) readBin(inp, "character", n)
rd <- function(n) readBin(inp, "double", n, size = 8L, endian = "little")
wi <- function(x) writeBin(as.integer(x), out, size = 4L, endian = "little")
ws <- function(x) writeBin(as.character(x), out)
wd <- function(x) writeBin(as.double(x), out, size = 8L, endian = "little")
msg <- function(e) paste(gsub("[\r\n\t]+", " ", conditionMessage(e)), collapse = " ")
fetch <- function(name) tryCatch(list(ok = TRUE, v = get(name, envir = globalenv())),
                                 error = function(e) list(ok = FALSE, m = msg(e)))
failed <- function(m) { wi(1L); ws(m) }
wi(0L); flush(out)
repeat {
  op <- ri()
  if (length(op) == 0L || op == 0L) break
  if (op == 1L) {
    code <- rs()
    r <- tryCatch({ eval(parse(text = code), envir = globalenv()); NULL }, error = msg)
    if (is.null(r)) wi(0L) else failed(r)
  } else if (op == 2L) {
    f <- fetch(rs())
    if (!f$ok) failed(f$m) else {
      d <- dim(f$v)
      if (is.null(d)) d <- length(f$v)
      wi(0L); wi(length(d)); wi(d); wi(length(f$v))
    }
  } else if (op == 3L) {
    f <- fetch(rs())
    if (!f$ok) failed(f$m)
    else if (!(is.numeric(f$v) || is.logical(f$v)) || is.factor(f$v)) {
      wi(5L); ws(paste0("the R object is of class ", paste(class(f$v), collapse = "/"), ", not numeric"))
    }
    else { v <- as.double(unclass(f$v)); wi(0L); wi(length(v)); wd(v) }
  } else if (op == 4L) {
    f <- fetch(rs())
    v <- if (f$ok) f$v else NULL
    if (is.factor(v)) v <- as.character(v)
    if (!f$ok) failed(f$m)
    else if (!(is.character(v) || is.numeric(v) || is.logical(v))) failed("the R object is not a vector of texts")
    else {
      if (is.matrix(v)) v <- t(v)
      t <- as.character(unclass(v)); t[is.na(t)] <- "NA"; wi(0L); wi(length(t)); ws(t)
    }
  } else if (op == 5L) {
    name <- rs(); nd <- ri(); d <- ri(nd); n <- ri(); v <- rd(n)
    r <- tryCatch({
      if (nd >= 2L) dim(v) <- d
      assign(name, v, envir = globalenv()); NULL }, error = msg)
    if (is.null(r)) wi(0L) else failed(r)
  } else if (op == 6L) {
    name <- rs(); np <- ri(); n <- ri(); t <- rs(np * n)
    r <- tryCatch({
      v <- if (np <= 1L) t else matrix(t, nrow = n, ncol = np, byrow = TRUE)
      assign(name, v, envir = globalenv()); NULL }, error = msg)
    if (is.null(r)) wi(0L) else failed(r)
  } else break
  flush(out)
}
}))R";

struct Connection {
    pid_t pid = -1;    // R's process, the leader of its own process group
    int request = -1;  // our write end
    int reply = -1;    // our read end
    bool broken = false;
    bool interrupted = false;  // the interrupt check ended R during a call
    int (*interrupt_check)(void*) = nullptr;
    void* interrupt_data = nullptr;
    std::string last_error;
    std::string scratch;    // R's temporary folder, removed with the connection
    std::vector<char> out;  // the request being built
    char in[65536];
    size_t in_pos = 0, in_len = 0;
};

Connection* conn_of(intptr_t handle) { return reinterpret_cast<Connection*>(handle); }

// Writes all bytes; a closed pipe is a failure, never a signal.
bool write_all(int fd, const char* p, size_t n) {
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    bool ok = true;
    bool epipe = false;
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            epipe = errno == EPIPE;
            ok = false;
            break;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    if (epipe) {
        // Takes the pending SIGPIPE of this thread before it is unblocked.
        timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// Ends R's whole process group at once and collects R.
void kill_r(Connection& c) {
    if (c.pid <= 0) return;
    ::kill(-c.pid, SIGKILL);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    c.pid = -1;
}

// Waits until R's reply can be read. With an interrupt check set, the check
// is asked between short waits; when it answers, R's process group is ended
// (R may be deep in a computation that never returns) and false returned.
bool await_reply(Connection& c) {
    if (c.interrupt_check == nullptr) return true;
    for (;;) {
        pollfd p{c.reply, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMillis);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read reports it
        if (c.interrupt_check(c.interrupt_data) != 0) {
            c.interrupted = true;
            kill_r(c);
            return false;
        }
    }
}

bool fill(Connection& c) {
    for (;;) {
        if (!await_reply(c)) return false;
        ssize_t r = ::read(c.reply, c.in, sizeof c.in);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        c.in_pos = 0;
        c.in_len = static_cast<size_t>(r);
        return true;
    }
}

bool read_bytes(Connection& c, void* dst, size_t n) {
    char* p = static_cast<char*>(dst);
    while (n > 0) {
        if (c.in_pos == c.in_len && !fill(c)) return false;
        size_t take = std::min(n, c.in_len - c.in_pos);
        std::memcpy(p, c.in + c.in_pos, take);
        c.in_pos += take;
        p += take;
        n -= take;
    }
    return true;
}

bool read_int(Connection& c, int32_t& v) { return read_bytes(c, &v, 4); }
bool read_real(Connection& c, double& v) { return read_bytes(c, &v, 8); }

bool read_text(Connection& c, std::string& s) {
    s.clear();
    for (;;) {
        if (c.in_pos == c.in_len && !fill(c)) return false;
        const char* start = c.in + c.in_pos;
        const void* nul = std::memchr(start, '\0', c.in_len - c.in_pos);
        if (nul != nullptr) {
            size_t k = static_cast<size_t>(static_cast<const char*>(nul) - start);
            s.append(start, k);
            c.in_pos += k + 1;
            return true;
        }
        s.append(start, c.in_len - c.in_pos);
        c.in_pos = c.in_len;
    }
}

void put_int(Connection& c, int32_t v) {
    const char* p = reinterpret_cast<const char*>(&v);
    c.out.insert(c.out.end(), p, p + 4);
}
void put_text(Connection& c, const char* s) { c.out.insert(c.out.end(), s, s + std::strlen(s) + 1); }
void put_reals(Connection& c, const double* v, int n) {
    const char* p = reinterpret_cast<const char*>(v);
    c.out.insert(c.out.end(), p, p + 8 * static_cast<size_t>(n));
}

// Marks the channel broken: R has gone away, the stream lost its step, or an
// interrupt ended R.
int broken(Connection& c) {
    c.broken = true;
    if (c.interrupted) {
        c.last_error = "the R command was interrupted";
        return kInterrupted;
    }
    c.last_error = "the R process has ended";
    return kFailed;
}

// Sends the request built in c.out and reads the reply's code (and R's
// error text on a failure). -1 when the channel is broken.
int exchange(Connection& c) {
    if (c.broken) {
        c.out.clear();
        c.last_error = c.interrupted ? "the R command was interrupted" : "the R process has ended";
        return kFailed;
    }
    c.last_error.clear();
    const bool sent = write_all(c.request, c.out.data(), c.out.size());
    c.out.clear();
    if (!sent) return broken(c);
    int32_t code = 0;
    if (!read_int(c, code)) return broken(c);
    // A failure and an object that is not numeric come with R's account of them.
    if ((code == kFailed || code == kNotNumeric) && !read_text(c, c.last_error)) return broken(c);
    return code;
}

void start_request(Connection& c, Op op, const char* name) {
    c.out.clear();
    put_int(c, op);
    if (name != nullptr) put_text(c, name);
}

// Waits up to about two seconds for the child to end, then kills its
// process group.
void reap(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void close_connection(Connection* c) {
    if (c->request >= 0) ::close(c->request);
    if (c->reply >= 0) ::close(c->reply);
    if (c->pid > 0) reap(c->pid);
    // R removes its own temporary files when it quits, but not when it is
    // killed (an interrupt, or a child that would not end).
    if (!c->scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(c->scratch, ignored);
    }
    delete c;
}

// A pipe whose both ends lie at 10 or above, close-on-exec.
bool high_pipe(int fds[2]) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    for (int k = 0; k < 2; ++k) {
        fds[k] = ::fcntl(p[k], F_DUPFD_CLOEXEC, 10);
        ::close(p[k]);
    }
    if (fds[0] < 0 || fds[1] < 0) {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        return false;
    }
    return true;
}

// The full path of program in the folders of PATH; empty when none holds it.
// Looked up before the fork, so that the child only makes system calls.
std::string find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// Starts R with the request channel on its descriptor 3, the reply channel on
// 4 and /dev/null on 0 to 2. R leads a process group of its own: an interrupt
// typed at the terminal is the program's, not R's, and ending the group ends
// whatever R started. The system kills R when the thread that started it
// ends, so R never outlives the program. The process id, or -1.
pid_t start_r(const std::string& program, char* const argv[], char* const envp[], int request, int reply) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: system calls only, up to the exec.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the program ended meanwhile
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int null_out = ::open("/dev/null", O_WRONLY);
    if (null_in < 0 || null_out < 0) ::_exit(127);
    if (::dup2(null_in, 0) < 0 || ::dup2(null_out, 1) < 0 || ::dup2(null_out, 2) < 0 || ::dup2(request, 3) < 0 ||
        ::dup2(reply, 4) < 0)
        ::_exit(127);
    ::close_range(5, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::execve(program.c_str(), argv, envp);
    ::_exit(127);
}

}  // namespace

extern "C" {

int RPraxoInit(intptr_t* handle) {
    if (handle == nullptr) return kFailed;
    *handle = 0;
    int req[2], rep[2];
    if (!high_pipe(req)) return kFailed;
    if (!high_pipe(rep)) {
        ::close(req[0]);
        ::close(req[1]);
        return kFailed;
    }
    char arg0[] = "Rscript", arg1[] = "--vanilla", arg2[] = "-e";
    std::string script(kServer);
    char* argv[] = {arg0, arg1, arg2, script.data(), nullptr};
    const std::string program = find_on_path("Rscript");
    // R gets a temporary folder of its own, so that what it leaves there
    // when it is killed goes with the connection (removed whole: R's files
    // are in it, so the engine's empty-folder cleanup on a signal would not
    // take it). In TMPDIR only when that is an absolute path.
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/praxo-r-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr) scratch.clear();
    std::vector<std::string> env_texts;
    for (char** e = environ; *e != nullptr; ++e)
        if (scratch.empty() || std::strncmp(*e, "TMPDIR=", 7) != 0) env_texts.emplace_back(*e);
    if (!scratch.empty()) env_texts.push_back("TMPDIR=" + scratch);
    std::vector<char*> envp;
    for (std::string& t : env_texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    const pid_t pid = program.empty() ? -1 : start_r(program, argv, envp.data(), req[0], rep[1]);
    const int spawned = pid > 0 ? 0 : 1;
    ::close(req[0]);
    ::close(rep[1]);
    auto* c = new Connection;
    c->request = req[1];
    c->reply = rep[0];
    c->pid = spawned == 0 ? pid : -1;
    c->scratch = scratch;
    int32_t hello = -1;
    if (spawned != 0 || !read_int(*c, hello) || hello != 0) {
        // R is not there or could not run the server: nothing stays behind.
        close_connection(c);
        return kNoR;
    }
    *handle = reinterpret_cast<intptr_t>(c);
    return 0;
}

void RPraxoDelete(intptr_t handle) {
    Connection* c = conn_of(handle);
    if (c == nullptr) return;
    if (!c->broken) {
        start_request(*c, OP_QUIT, nullptr);
        write_all(c->request, c->out.data(), c->out.size());
    }
    close_connection(c);
}

int RPraxoQuery(intptr_t handle, const char* text) {
    Connection* c = conn_of(handle);
    if (c == nullptr || text == nullptr) return kFailed;
    start_request(*c, OP_QUERY, text);
    return exchange(*c);
}

int RPraxoGetObjectDimensions(intptr_t handle, const char* name, int* ndims, int* dims, int* length) {
    Connection* c = conn_of(handle);
    if (c == nullptr || name == nullptr || ndims == nullptr || length == nullptr) return kFailed;
    const int room = dims == nullptr ? 0 : *ndims;
    start_request(*c, OP_DIMS, name);
    const int code = exchange(*c);
    if (code != 0) return code;
    int32_t d = 0, n = 0;
    if (!read_int(*c, d) || d < 0) return broken(*c);
    for (int32_t k = 0; k < d; ++k) {
        int32_t e = 0;
        if (!read_int(*c, e)) return broken(*c);
        if (k < room) dims[k] = e;
    }
    if (!read_int(*c, n)) return broken(*c);
    *ndims = d;
    *length = n;
    return 0;
}

int RPraxoGetNumericObject(intptr_t handle, const char* name, int* count, double* values) {
    Connection* c = conn_of(handle);
    if (c == nullptr || name == nullptr || count == nullptr) return kFailed;
    const int room = values == nullptr ? 0 : *count;
    start_request(*c, OP_NUMERIC, name);
    const int code = exchange(*c);
    if (code != 0) return code;
    int32_t n = 0;
    if (!read_int(*c, n) || n < 0) return broken(*c);
    for (int32_t k = 0; k < n; ++k) {
        double v = 0.0;
        if (!read_real(*c, v)) return broken(*c);
        if (k < room) values[k] = v;
    }
    *count = n;
    return 0;
}

int RPraxoGetTextObject(intptr_t handle, const char* name, int* count, int* offsets, int* nchars, char* text) {
    Connection* c = conn_of(handle);
    if (c == nullptr || name == nullptr || count == nullptr || nchars == nullptr) return kFailed;
    const int room = text == nullptr ? 0 : *nchars;
    const int offset_room = offsets == nullptr ? 0 : 2 * std::max(*count, 0);
    start_request(*c, OP_TEXT, name);
    const int code = exchange(*c);
    if (code != 0) return code;
    int32_t n = 0;
    if (!read_int(*c, n) || n < 0) return broken(*c);
    int total = 0;
    std::string s;
    for (int32_t k = 0; k < n; ++k) {
        if (!read_text(*c, s)) return broken(*c);
        const int len = static_cast<int>(s.size());
        if (2 * k + 1 < offset_room) {
            offsets[2 * k] = total;
            offsets[2 * k + 1] = len;
        }
        for (int i = 0; i <= len; ++i) {
            if (total + i < room) text[total + i] = i < len ? s[static_cast<size_t>(i)] : '\0';
        }
        total += len + 1;
    }
    *count = n;
    *nchars = total;
    return 0;
}

int RPraxoPutNumericObject(intptr_t handle, const char* name, int ndims, const int* dims, int count,
                           const double* values) {
    Connection* c = conn_of(handle);
    if (c == nullptr || name == nullptr || ndims < 0 || count < 0 || (ndims > 0 && dims == nullptr) ||
        (count > 0 && values == nullptr))
        return kFailed;
    start_request(*c, OP_PUT_NUMERIC, name);
    put_int(*c, ndims);
    for (int k = 0; k < ndims; ++k) put_int(*c, dims[k]);
    put_int(*c, count);
    put_reals(*c, values, count);
    return exchange(*c);
}

int RPraxoPutStrings(intptr_t handle, const char* name, int npos, int count, const char* texts) {
    Connection* c = conn_of(handle);
    if (c == nullptr || name == nullptr || npos < 1 || count < 0 || (count > 0 && texts == nullptr)) return kFailed;
    start_request(*c, OP_PUT_STRINGS, name);
    put_int(*c, npos);
    put_int(*c, count);
    const char* p = texts;
    for (long k = 0; k < static_cast<long>(npos) * count; ++k) {
        put_text(*c, p);
        p += std::strlen(p) + 1;
    }
    return exchange(*c);
}

int RPraxoSetInterruptCheck(intptr_t handle, int (*check)(void*), void* data) {
    Connection* c = conn_of(handle);
    if (c == nullptr) return kFailed;
    c->interrupt_check = check;
    c->interrupt_data = data;
    return 0;
}

int RPraxoGetLastErrorMessage(intptr_t handle, int* length, char* buffer) {
    Connection* c = conn_of(handle);
    if (c == nullptr || length == nullptr || buffer == nullptr) return kFailed;
    const int room = std::max(*length, 0);
    const int n = std::min(room, static_cast<int>(c->last_error.size()));
    std::memcpy(buffer, c->last_error.data(), static_cast<size_t>(n));
    *length = n;
    return 0;
}

int RPraxoGetNAReal(intptr_t, double* value) {
    if (value == nullptr) return kFailed;
    // R's NA: a NaN whose low word is 1954.
    const uint64_t bits = 0x7FF00000000007A2ULL;
    std::memcpy(value, &bits, sizeof bits);
    return 0;
}
}
