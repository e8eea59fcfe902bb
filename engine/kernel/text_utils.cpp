// Text utilities on the engine's own text conventions, and the support layer
// (formats, files, environment, the user function library, sorting).
#include "engine/kernel/text_utils.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "platform/files/file_locks.h"
#include "platform/files/replacing_files.h"

namespace {

constexpr int32_t kMaxTextCopy = 799;  // TXTWIDTH - 1

FILE* stream_of(UNIT unit) { return reinterpret_cast<FILE*>(unit); }

int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// ---- text utilities ----

void UPPER_CHAR(char& out, char in) { out = (in >= 'a' && in <= 'z') ? static_cast<char>(in - 'a' + 'A') : in; }

void NEXT_PRIME(int32_t n, int32_t& p) {
    if (n <= 3) {
        p = n;
        return;
    }
    int64_t candidate = (n % 2 == 0) ? int64_t(n) + 1 : n;
    for (;; candidate += 2) {
        bool prime = true;
        for (int64_t d = 3; d <= candidate / d; d += 2) {
            if (candidate % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) break;
    }
    p = static_cast<int32_t>(candidate);
}

int32_t TEXT_LENGTH(const char* text) {
    int32_t n = 0;
    while (text[n] != TXTSENTINEL) ++n;
    return n;
}

void UPPER_TEXT_COPY(const char* source, char* target, int32_t upper_flag) {
    // Source and target may be the same buffer: work on a copy.
    char scratch[kMaxTextCopy + 1];
    int32_t n = 0;
    while (n < kMaxTextCopy && source[n] != TXTSENTINEL) {
        scratch[n] = source[n];
        ++n;
    }
    int32_t first = 0;
    while (first < n && scratch[first] == ' ') ++first;
    int32_t last = n;
    while (last > first && scratch[last - 1] == ' ') --last;
    int32_t out = 0;
    for (int32_t i = first; i < last; ++i) {
        char c = scratch[i];
        if (is_true(upper_flag)) UPPER_CHAR(c, c);
        target[out++] = c;
    }
    target[out] = TXTSENTINEL;
}

void COPY_CHARS(int32_t n, const char* source, char* target) {
    if (n <= 0) return;
    std::memmove(target, source, static_cast<std::size_t>(n));
}

void GET_NAME_ENTRY(const void* name_block, int32_t k, char* name, int32_t& length) {
    length = 0;
    int32_t base = (k - 1) * NAMELEN;
    for (int32_t i = 1; i <= NAMELEN; ++i) {
        GET_CHAR_ELEMENT(name_block, base + i, name[i - 1]);
        if (name[i - 1] != ' ') length = i;
    }
}

void BLANK_FILL(char* buffer, int32_t& length, int32_t n) {
    if (n > 0) std::memset(buffer, ' ', static_cast<std::size_t>(n));
    length = 0;
}

void COPY_BLOCK_TEXT(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t start, char* buffer,
                     int32_t& length) {
    const void* chars = block_addr(work, st, handle);
    for (int32_t i = 0; i < kMaxTextCopy; ++i) {
        char c;
        GET_CHAR_ELEMENT(chars, start + i, c);
        buffer[i] = c;
        if (c == TXTSENTINEL) {
            length = i;
            return;
        }
    }
    buffer[kMaxTextCopy] = TXTSENTINEL;
    length = kMaxTextCopy;
}

// ---- support layer: formats ----

void GET_ADDRESS(const void* item, intptr_t& address) { address = reinterpret_cast<intptr_t>(item); }

void FORMAT_TRUNCATION_NOTE(int32_t count, double value, char* buffer) {
    std::sprintf(buffer, "%d large number(s) were truncated to a value of: %.3g", count, value);
}

void APPEND_INT_TEXT(char* buffer, int32_t value) {
    std::size_t n = std::strlen(buffer);
    std::sprintf(buffer + n, " %d", value);
}

void APPEND_VERSION_4(char* buffer, int32_t a, int32_t b, int32_t c, int32_t d, const char* date) {
    std::size_t n = std::strlen(buffer);
    std::sprintf(buffer + n, " %d.%d.%d.%d (%s)", a, b, c, d, date);
}

void APPEND_VERSION_3(char* buffer, int32_t a, int32_t b, int32_t c, const char* date) {
    std::size_t n = std::strlen(buffer);
    std::sprintf(buffer + n, " %d.%d.%d (%s)", a, b, c, date);
}

void FORMAT_REAL_16G(double value, char* buffer) {
    if (value == 0.0) {
        std::strcpy(buffer, "0");
        return;
    }
    std::sprintf(buffer, "%.16g", value);
}

void FORMAT_INT_LEFT(int32_t value, char* buffer, int32_t& length) {
    std::sprintf(buffer, "%-10d", value);
    length = 10;
    for (int32_t i = 0; i < 10; ++i) {
        if (buffer[i] == ' ') {
            length = i;
            break;
        }
    }
}

// ---- support layer: environment and files ----

int32_t GET_ENV_VALUE(const char* name, char* buffer, int32_t n) {
    const char* value = std::getenv(name);
    if (value == nullptr) return 1;
    std::size_t len = std::strlen(value);
    if (n <= 0 || len >= static_cast<std::size_t>(n)) return 1;
    std::memcpy(buffer, value, len + 1);
    return 0;
}

int32_t FILE_EXISTS(const char* name) {
    struct stat info;
    return ::stat(name, &info) == 0 ? 1 : 0;
}

char* FULL_PATH(char* target, const char* name, int32_t length) {
    if (name == nullptr || length <= 0) return nullptr;
    std::string raw;
    if (name[0] == '/') {
        raw = name;
    } else {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
        raw = std::string(cwd) + "/" + name;
    }
    // Resolve "." and ".." by the text alone: the file need not exist.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= raw.size()) {
        std::size_t next = raw.find('/', pos);
        if (next == std::string::npos) next = raw.size();
        std::string part = raw.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string path;
    for (const auto& part : parts) path += "/" + part;
    if (path.empty()) path = "/";
    if (path.size() + 1 > static_cast<std::size_t>(length)) return nullptr;
    std::memcpy(target, path.c_str(), path.size() + 1);
    return target;
}

namespace {

// Per stream read by lines: characters read since the last line end, and
// the lines read. A stream that passed MAX_INPUT_LINE, or whose line held a
// zero byte, stays refused until it is closed.
struct LineProgress {
    int64_t length = 0;
    int64_t lines = 0;
    int64_t nul_line = 0;  // the line that held a zero byte; 0 none
    bool too_long = false;
    // FILE_READ_PIECE: the line whose pieces are being handed out, and where
    // the next piece starts.
    std::string pieces;
    size_t at = 0;
};
std::mutex line_progress_mutex;
std::unordered_map<FILE*, LineProgress>& line_progress() {
    static auto* progress = new std::unordered_map<FILE*, LineProgress>();
    return *progress;
}

void forget_line_progress(FILE* f) {
    std::lock_guard<std::mutex> lock(line_progress_mutex);
    line_progress().erase(f);
}

// A file read as text may start with the UTF-8 byte-order mark that some
// editors write: it is no part of the first line. Other first bytes are put
// back (a pipe cannot seek, so through the stream's own push-back).
void skip_byte_order_mark(FILE* f) {
    static constexpr int kMark[3] = {0xEF, 0xBB, 0xBF};
    int got[3];
    int n = 0;
    while (n < 3 && (got[n] = std::getc(f)) == kMark[n]) ++n;
    if (n == 3) return;
    if (got[n] == EOF) std::clearerr(f);
    else std::ungetc(got[n], f);
    if (n > 0 && std::fseek(f, 0, SEEK_SET) != 0)
        for (int k = n - 1; k >= 0; --k) std::ungetc(kMark[k], f);
}

// A zero byte just read ends the text when it is the file's last byte (a
// file saved by the desktop program holds its text followed by one): the
// stream is then at its end. Any other zero byte stands inside a line.
bool ends_text(FILE* f) {
    const int next = std::getc(f);
    if (next == EOF) return !std::ferror(f);
    std::ungetc(next, f);
    return false;
}

}  // namespace

UNIT FILE_OPEN(const char* name, const char* mode) {
    // The text-mode letter means nothing here: lines are read with any line end.
    std::string m;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p != 't') m += *p;
    }
    // A file written from its start is written beside the target and takes
    // its place when closed; one appended to gets whole lines, under its
    // lock; no open waits on a pipe (replacing_files.h).
    FILE* f = m.empty()      ? open_without_waiting(name, m.c_str())
              : m[0] == 'w' ? open_replacing(name, m.c_str())
              : m[0] == 'a' ? open_appending(name, m.c_str())
                            : open_without_waiting(name, m.c_str());
    // A stream closed without FILE_CLOSE may have left its counts to a new
    // one at the same address.
    if (f != nullptr) forget_line_progress(f);
    if (f != nullptr && m == "r") skip_byte_order_mark(f);
    return reinterpret_cast<UNIT>(f);
}

std::string FILE_OPEN_FAILED_NAME(const std::string& name) {
    return errno == EWOULDBLOCK ? name + " (" + file_lock_note() + ")" : name;
}

UNIT FILE_OPEN_READ_WAITING(const char* name, const std::function<bool()>& stop, bool& stopped) {
    stopped = false;
    // Opened without waiting for a writer; a writer that has not come yet
    // neither makes it readable nor hangs it up. (The type is that of what
    // was opened, not of the name a moment before.)
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        return FILE_OPEN(name, "rt");
    }
    // (Before a writer comes, a read finds the end at once: it waits here.)
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 100);
        if (ready > 0) break;
        if ((ready < 0 && errno != EINTR) || (stopped = stop())) {
            ::close(fd);
            return 0;
        }
    }
    // The whole text is read here, every wait polled so that Ctrl-C ends it
    // (a writer that sends half a line and keeps the pipe open would hold a
    // blocking read for ever), into an unnamed file the reader then takes.
    FILE* text = std::tmpfile();
    bool whole = text != nullptr;
    char buffer[65536];
    while (whole) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            whole = std::fwrite(buffer, 1, static_cast<size_t>(n), text) == static_cast<size_t>(n);
            continue;
        }
        if (n == 0) break;  // every writer has closed it
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            whole = false;
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) < 0 && errno != EINTR) whole = false;
        else if ((stopped = stop())) whole = false;
    }
    ::close(fd);
    if (!whole || std::fflush(text) != 0 || std::fseek(text, 0, SEEK_SET) != 0) {
        if (text != nullptr) std::fclose(text);
        return 0;
    }
    forget_line_progress(text);
    skip_byte_order_mark(text);
    return reinterpret_cast<UNIT>(text);
}

UNIT FILE_OPEN_IN_PLACE(const char* name, const char* mode) {
    std::string m;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p != 't') m += *p;
    }
    FILE* f = open_without_waiting(name, m.c_str());
    if (f != nullptr) forget_line_progress(f);
    return reinterpret_cast<UNIT>(f);
}

int32_t FILE_CLOSE(UNIT& unit) {
    if (unit == 0) return -1;
    // The stream is gone whatever the result: the unit never dangles.
    forget_line_progress(stream_of(unit));
    const int result = close_replacing(stream_of(unit));
    unit = 0;
    return result;
}

int32_t FILE_WRITES_ONTO(UNIT written, UNIT read) {
    if (written == 0 || read == 0) return 0;
    struct stat target {}, source {};
    if (!replacing_target_stat(stream_of(written), target)) return 0;
    if (::fstat(::fileno(stream_of(read)), &source) != 0) return 0;
    return target.st_dev == source.st_dev && target.st_ino == source.st_ino ? 1 : 0;
}

void FILE_DISCARD(UNIT& unit) {
    if (unit == 0) return;
    forget_line_progress(stream_of(unit));
    discard_replacing(stream_of(unit));
    unit = 0;
}

int32_t FILE_LINE_TOO_LONG(UNIT unit) {
    if (unit == 0) return 0;
    std::lock_guard<std::mutex> lock(line_progress_mutex);
    auto it = line_progress().find(stream_of(unit));
    return it != line_progress().end() && it->second.too_long ? 1 : 0;
}

int64_t FILE_NUL_LINE(UNIT unit) {
    if (unit == 0) return 0;
    std::lock_guard<std::mutex> lock(line_progress_mutex);
    auto it = line_progress().find(stream_of(unit));
    return it != line_progress().end() ? it->second.nul_line : 0;
}

int64_t FILE_LINES_READ(UNIT unit) {
    if (unit == 0) return 0;
    std::lock_guard<std::mutex> lock(line_progress_mutex);
    auto it = line_progress().find(stream_of(unit));
    return it != line_progress().end() ? it->second.lines : 0;
}

char* FILE_READ_LINE(char* buffer, int32_t length, UNIT unit) {
    if (unit == 0 || length < 2) return nullptr;
    FILE* f = stream_of(unit);
    {
        std::lock_guard<std::mutex> lock(line_progress_mutex);
        LineProgress& line = line_progress()[f];
        if (line.nul_line > 0) return nullptr;
        if (line.too_long || line.length + length - 1 > MAX_INPUT_LINE) {
            line.too_long = true;
            return nullptr;
        }
    }
    int32_t n = 0;
    bool ended = false;
    while (n < length - 1) {
        int c = std::getc(f);
        if (c == EOF) break;
        if (c == '\0' && ends_text(f)) break;
        if (c == '\0') {
            std::lock_guard<std::mutex> lock(line_progress_mutex);
            LineProgress& line = line_progress()[f];
            line.nul_line = line.lines + 1;
            return nullptr;
        }
        if (c == '\n' || c == '\r') {
            // LF, CRLF and CR all end a line; the line keeps one '\n'.
            if (c == '\r') {
                int next = std::getc(f);
                if (next == EOF) {
                    // Only looked ahead: the stream reaches its end with the
                    // next read, as after a line ended by LF.
                    std::clearerr(f);
                } else if (next != '\n') {
                    std::ungetc(next, f);
                }
            }
            buffer[n++] = '\n';
            ended = true;
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    {
        std::lock_guard<std::mutex> lock(line_progress_mutex);
        LineProgress& line = line_progress()[f];
        if (!ended && n == length - 1) {
            line.length += n;  // the line goes on in the next call
        } else {
            if (ended || n > 0 || line.length > 0) line.lines += 1;
            line.length = 0;
        }
    }
    if (n == 0 && !ended) return nullptr;
    buffer[n] = '\0';
    return buffer;
}

int32_t FILE_READ_PIECE(char* buffer, int32_t width, UNIT unit, int32_t& piece) {
    piece = 0;
    if (unit == 0 || width < 1) return -1;
    FILE* f = stream_of(unit);
    {
        std::lock_guard<std::mutex> lock(line_progress_mutex);
        auto it = line_progress().find(f);
        if (it != line_progress().end()) {
            LineProgress& line = it->second;
            if (line.too_long || line.nul_line > 0) return -1;
            if (line.at < line.pieces.size()) {
                const size_t n = INPUT_PIECE_LENGTH(line.pieces.data() + line.at, line.pieces.size() - line.at,
                                                    static_cast<size_t>(width));
                std::memcpy(buffer, line.pieces.data() + line.at, n);
                line.at += n;
                piece = INPUT_PIECE_CONTINUES;
                if (line.at < line.pieces.size()) {
                    piece |= INPUT_PIECE_GOES_ON;
                } else {
                    std::string().swap(line.pieces);
                    line.at = 0;
                }
                return static_cast<int32_t>(n);
            }
        }
    }
    // A new line: straight into the buffer while it fits (most lines do).
    int32_t n = 0;
    bool read_any = false;
    std::string longer;  // the whole line once it passes width
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
        if (c == '\0' && ends_text(f)) break;
        read_any = true;
        if (c == '\n' || c == '\r') {
            // LF, CRLF and CR all end a line.
            if (c == '\r') {
                const int next = std::getc(f);
                if (next == EOF) {
                    std::clearerr(f);  // only looked ahead: the end comes with the next read
                } else if (next != '\n') {
                    std::ungetc(next, f);
                }
            }
            break;
        }
        if (c == '\0') {
            // None of the line is handed out (see LINE_HOLDS_NUL).
            std::lock_guard<std::mutex> lock(line_progress_mutex);
            LineProgress& line = line_progress()[f];
            line.nul_line = line.lines + 1;
            return -1;
        }
        if (n < width && longer.empty()) {
            buffer[n++] = static_cast<char>(c);
            continue;
        }
        if (longer.empty()) longer.assign(buffer, static_cast<size_t>(n));
        longer.push_back(static_cast<char>(c));
        if (static_cast<int64_t>(longer.size()) > MAX_INPUT_LINE) {
            // An endless line (a command file of /dev/zero): none of it is used.
            std::lock_guard<std::mutex> lock(line_progress_mutex);
            line_progress()[f].too_long = true;
            return -1;
        }
    }
    if (!read_any) return -1;
    {
        std::lock_guard<std::mutex> lock(line_progress_mutex);
        line_progress()[f].lines += 1;
    }
    if (longer.empty()) return n;
    // Trailing blanks make no piece of their own.
    size_t kept = longer.size();
    while (kept > 0 && (longer[kept - 1] == ' ' || longer[kept - 1] == '\t')) --kept;
    longer.resize(kept);
    n = static_cast<int32_t>(INPUT_PIECE_LENGTH(longer.data(), kept, static_cast<size_t>(width)));
    std::memcpy(buffer, longer.data(), static_cast<size_t>(n));
    if (kept > static_cast<size_t>(n)) {
        std::lock_guard<std::mutex> lock(line_progress_mutex);
        LineProgress& line = line_progress()[f];
        line.pieces = std::move(longer);
        line.at = static_cast<size_t>(n);
        piece = INPUT_PIECE_GOES_ON;
    }
    return n;
}

bool FILE_READ_WHOLE_LINE(UNIT unit, std::string& line, bool& failed) {
    line.clear();
    failed = false;
    char piece[1024];
    bool any = false;
    for (;;) {
        if (FILE_READ_LINE(piece, sizeof piece, unit) == nullptr) {
            if (FILE_LINE_TOO_LONG(unit) || FILE_NUL_LINE(unit) > 0) {
                failed = true;  // an endless line, or one with a zero byte, is no line
                return false;
            }
            if (!any && FILE_AT_END(unit) == 0) failed = true;
            return any;
        }
        any = true;
        line += piece;
        if (!line.empty() && line.back() == '\n') break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

int32_t FILE_AT_END(UNIT unit) {
    if (unit == 0) return 1;
    if (FILE_LINE_TOO_LONG(unit) || FILE_NUL_LINE(unit) > 0) return 0;
    return std::feof(stream_of(unit)) ? 1 : 0;
}

int32_t FILE_NOTHING_LEFT(UNIT unit) {
    if (unit == 0) return 1;
    FILE* f = stream_of(unit);
    const int c = std::getc(f);
    if (c == EOF) return 1;
    std::ungetc(c, f);
    return 0;
}

int32_t FILE_WRITE_LINE(const char* text, UNIT unit) {
    if (unit == 0) return -1;
    FILE* f = stream_of(unit);
    int r = std::fputs(text, f);
    if (r < 0) return r;
    r = std::fputc('\n', f);
    if (r < 0) return r;
    return 0;
}

int32_t FILE_WRITE_TEXT(const char* text, UNIT unit) {
    if (unit == 0) return -1;
    int r = std::fputs(text, stream_of(unit));
    return r < 0 ? r : 0;
}

int32_t FILE_FLUSH(UNIT unit) {
    if (unit == 0) return -1;
    return std::fflush(stream_of(unit)) == 0 ? 0 : -1;
}

// ---- support layer: comparisons and console ----

int32_t COMPARE_TEXT(const char* a, const char* b) { return sign_of(std::strcmp(a, b)); }

int32_t COMPARE_TEXT_NOCASE(const char* a, const char* b) { return ::strcasecmp(a, b); }

void CONSOLE_PUT_PAIR(char a, char b) {
    std::putchar(static_cast<unsigned char>(a));
    std::putchar(static_cast<unsigned char>(b));
}

void CONSOLE_PUT_STRING(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) std::putchar(static_cast<unsigned char>(*p));
}

// ---- support layer: program directory and the user function library ----

int32_t PROGRAM_DIRECTORY(char* buffer, int32_t& length) {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        length = 0;
        return 0;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        length = 0;
        return 0;
    }
    slash[1] = '\0';
    length = static_cast<int32_t>(slash + 1 - path);
    std::memcpy(buffer, path, static_cast<std::size_t>(length) + 1);
    return 1;
}

void LOAD_USER_DLL_FROM(const char* directory, intptr_t& module, intptr_t& function) {
    module = 0;
    function = 0;
    std::string path = std::string(directory) + USER_LIBRARY_FILE;
    if (FILE_EXISTS(path.c_str()) == 0) return;  // @USER then asks for its values
    // An absolute path: the library is never searched for elsewhere.
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    void* fn = ::dlsym(lib, USER_FUNCTION_EXPORT);
    if (fn == nullptr) {
        host().SIGBOXF("PRAXO was unable to locate exported function MYUSER in MYUSER.DLL.");
        ::dlclose(lib);
        return;
    }
    module = reinterpret_cast<intptr_t>(lib);
    function = reinterpret_cast<intptr_t>(fn);
}

void LOAD_USER_DLL(intptr_t& module, intptr_t& function) {
    module = 0;
    function = 0;
    char dir[PATH_MAX];
    int32_t length = 0;
    if (PROGRAM_DIRECTORY(dir, length) == 0) return;
    LOAD_USER_DLL_FROM(dir, module, function);
}

int32_t CALL_USER_FUNCTION(intptr_t function, void* a, void* b, void* c) {
    using UserFunction = int (*)(void*, void*, void*);
    auto fn = reinterpret_cast<UserFunction>(function);
    return fn(a, b, c);
}

int32_t FREE_USER_DLL(intptr_t& module) {
    if (module == 0) return 0;
    int result = ::dlclose(reinterpret_cast<void*>(module));
    module = 0;
    return result == 0 ? 1 : 0;
}

// ---- support layer: sorting ----

int32_t COMPARE_INDEXED_TEXT(int32_t i, int32_t j, const char* const* table) {
    return sign_of(std::strcmp(table[i - 1], table[j - 1]));
}

void QSORT_TEXT_INDEX(int32_t n, const char* const* table, int32_t* index) {
    if (n <= 1) return;
    // A stable sort: equal texts keep their order, and already sorted input
    // costs n log n rather than the n^2 of a first-entry pivot.
    std::stable_sort(index, index + n,
                     [table](int32_t a, int32_t b) { return COMPARE_INDEXED_TEXT(a, b, table) < 0; });
}

void SCRUB_MEMORY(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = 0;
}

ScrubbedBuffer::ScrubbedBuffer(int64_t size) : size_(static_cast<size_t>(size < 1 ? 1 : size)) {
    data_ = new (std::nothrow) unsigned char[size_];
    if (data_) std::memset(data_, 0, size_);
}

ScrubbedBuffer::~ScrubbedBuffer() {
    if (!data_) return;
    SCRUB_MEMORY(data_, size_);
    delete[] data_;
}
