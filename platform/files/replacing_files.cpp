#include "platform/files/replacing_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/file_locks.h"

namespace {

// A stream still writing its new contents. temporary is the named file
// beside the target, empty for an unnamed file (O_TMPFILE), which gets a name
// only when it is complete.
struct Pending {
    std::string target;
    std::string temporary;
};

std::mutex registry_mutex;

// Streams still writing their temporary file, by stream.
std::unordered_map<FILE*, Pending>& registry() {
    static auto* pending = new std::unordered_map<FILE*, Pending>();
    return *pending;
}

bool take_pending(FILE* stream, Pending& out) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto it = registry().find(stream);
    if (it == registry().end()) return false;
    out = std::move(it->second);
    registry().erase(it);
    return true;
}

// ---- Named temporaries that a termination signal must not leave behind ----
//
// A termination signal ends the program without its exit handlers, so the
// names of the temporary files that exist are kept where a signal handler
// can read them: fixed slots, no allocation, no lock.

constexpr int kTemporarySlots = 32;
constexpr size_t kTemporaryPathRoom = 4096;

struct TemporarySlot {
    // 0 free, 1 being filled, 2 holds a file to remove, 3 a folder to remove
    std::atomic<int> state{0};
    char path[kTemporaryPathRoom]{};
};

// Zeros from the start (constinit): no constructor at load writes the 128 KB,
// so its pages are taken only when a temporary is named.
constinit TemporarySlot temporary_slots[kTemporarySlots];

// Remembers a temporary file's name until forget_temporary; nullptr when every
// slot is taken (the name is then not removed on a signal).
TemporarySlot* remember_temporary(const std::string& path, int kind = 2) {
    if (path.size() >= kTemporaryPathRoom) return nullptr;
    for (TemporarySlot& slot : temporary_slots) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kind);
        return &slot;
    }
    return nullptr;
}

void forget_temporary(TemporarySlot* slot) {
    if (slot != nullptr) slot->state.store(0);
}

// On a termination signal: removes the temporaries (unlink and rmdir only,
// which are async-signal-safe), then ends the program by the signal as it
// would have.
extern "C" void remove_temporaries_and_end(int signal_number) {
    const int saved_errno = errno;
    for (TemporarySlot& slot : temporary_slots) {
        const int state = slot.state.load();
        if (state == 2) ::unlink(slot.path);
        if (state == 3) ::rmdir(slot.path);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // delivered once this handler returns
    errno = saved_errno;
}

// The termination signals whose default action would end the program with a
// temporary file left behind.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

std::mutex signals_mutex;
bool ignoring_file_size_signal = false;  // SIGXFSZ was set to ignore here

bool at_default(int signal_number) {
    struct sigaction current {};
    return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
           (current.sa_flags & SA_SIGINFO) == 0;
}

// Before every replacing open: the termination signals that would end the
// program as it stands (their default action) remove the temporaries first;
// a program that handles a signal itself keeps its handler. A file-size limit
// (SIGXFSZ) is made a failed write (EFBIG), as a full disk is, instead of the
// end of the program. Looked at each time, not once, so that a disposition
// set back to the default (a forked child, restore_file_signals) is covered
// again.
void prepare_signals() {
    std::lock_guard<std::mutex> lock(signals_mutex);
    for (int signal_number : kTerminationSignals) {
        if (!at_default(signal_number)) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
    }
    if (at_default(SIGXFSZ)) {
        ::signal(SIGXFSZ, SIG_IGN);
        ignoring_file_size_signal = true;
    }
}

// A name for a temporary file beside target: ".NAME.XXXXXX", the X random.
std::string temporary_name(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return directory + "." + base + ".XXXXXX";
}

void randomize_suffix(std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + counter.fetch_add(1) * 40503u;
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (4 * i));
    }
    for (size_t i = 0; i < sizeof bytes; ++i) name[name.size() - 6 + i] = kLetters[bytes[i] % 62];
}

// The file that name leads to: symbolic links are followed, each relative
// link from its own folder, so that the new contents go where the old ones
// are and the links stay as they are. A name that is no link is itself;
// a chain too long (a loop) is left for the open to refuse.
std::string link_target(const char* name) {
    std::string path(name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> text(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<size_t>(n) >= text.size()) return path;
        const std::string link(text.data(), static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

// Gives a complete temporary the target's name. An unnamed file is linked
// in: straight to the target's name when there is no target yet, else to a
// name beside it that then replaces the target (rename is the only way to
// replace a file whole). The stream's descriptor is still open.
bool put_in_place(int fd, const Pending& pending) {
    if (!pending.temporary.empty()) return std::rename(pending.temporary.c_str(), pending.target.c_str()) == 0;
    const std::string open_file = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, pending.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    std::string name = temporary_name(pending.target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        randomize_suffix(name);
        TemporarySlot* slot = remember_temporary(name);
        if (::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            forget_temporary(slot);
            if (errno == EEXIST) continue;
            return false;
        }
        const bool renamed = std::rename(name.c_str(), pending.target.c_str()) == 0;
        if (!renamed) ::unlink(name.c_str());
        forget_temporary(slot);
        return renamed;
    }
    return false;
}

// Drops a temporary that will not become the target.
void drop_temporary(const Pending& pending) {
    if (pending.temporary.empty()) return;  // an unnamed file goes with its descriptor
    std::remove(pending.temporary.c_str());
}

// The named temporaries' slots, by name, while their streams are open.
std::unordered_map<std::string, TemporarySlot*>& named_slots() {
    static auto* slots = new std::unordered_map<std::string, TemporarySlot*>();
    return *slots;
}

void forget_named(const Pending& pending) {
    if (pending.temporary.empty()) return;
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto it = named_slots().find(pending.temporary);
    if (it == named_slots().end()) return;
    forget_temporary(it->second);
    named_slots().erase(it);
}

// Ends a stream of open_replacing: with keep, its contents take the target's
// place when every byte reached the disk; otherwise, or when that fails, the
// temporary goes and the target stays as it was.
bool finish(FILE* stream, const Pending& pending, bool keep) {
    bool ok = keep && std::fflush(stream) == 0 && std::ferror(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    ok = ok && put_in_place(::fileno(stream), pending);
    ok = std::fclose(stream) == 0 && ok;
    if (!ok) drop_temporary(pending);
    forget_named(pending);
    return ok;
}

// A run that ends without closing a file (a log still open at QUIT) keeps
// what was written to it.
void commit_all_at_exit() {
    std::unordered_map<FILE*, Pending> left;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        left.swap(registry());
    }
    for (auto& [stream, pending] : left) finish(stream, pending, true);
}

mode_t new_file_mode(const struct stat* existing) {
    if (existing != nullptr) return existing->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The open flags of an fopen mode ("r", "w", "a", each with "+"; "b", "t"
// and the rest are ignored); -1 for a mode fopen would refuse.
int open_flags(const char* mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': return update ? O_RDWR : O_RDONLY;
        case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default: return -1;
    }
}

std::atomic<bool> named_only{false};

// An unnamed file in directory (O_TMPFILE), which no end of the program can
// leave behind; -1 where the file system has none, or where an open file
// cannot be linked by its /proc name.
int open_unnamed(const std::string& directory, const char* mode, mode_t permissions) {
    static const bool proc_mounted = ::access("/proc/self/fd", X_OK) == 0;
    if (!proc_mounted || named_only.load()) return -1;
    const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    return ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | access | O_CLOEXEC, permissions);
}

// ---- Streams appending to a regular file ----

// What such a stream wrote since its last piece went out; stream is the
// FILE the cookie belongs to.
struct Appending {
    int fd = -1;
    FILE* stream = nullptr;
    std::string held;
    bool failed = false;
};

// A piece goes out once this much is held (at its last line end).
constexpr size_t kAppendPiece = size_t{1} << 20;

std::mutex appending_mutex;
std::unordered_map<FILE*, Appending*>& appending_streams() {
    static auto* streams = new std::unordered_map<FILE*, Appending*>();
    return *streams;
}

Appending* find_appending(FILE* stream) {
    std::lock_guard<std::mutex> lock(appending_mutex);
    auto it = appending_streams().find(stream);
    return it == appending_streams().end() ? nullptr : it->second;
}

// Writes the first size bytes held with the file's lock held, so that
// another run's piece goes before or after them, never among them.
bool write_piece(Appending& a, size_t size) {
    if (size == 0) return true;
    if (!lock_descriptor(a.fd, file_lock_seconds())) return false;
    const char* data = a.held.data();
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(a.fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    const int error = errno;
    unlock_descriptor(a.fd);
    errno = error;
    a.held.erase(0, size);
    return ok;
}

ssize_t appending_write(void* cookie, const char* buffer, size_t size) {
    Appending& a = *static_cast<Appending*>(cookie);
    if (a.failed) {
        errno = EIO;
        return -1;
    }
    a.held.append(buffer, size);
    if (a.held.size() >= kAppendPiece) {
        const size_t end = a.held.rfind('\n');
        if (end != std::string::npos && !write_piece(a, end + 1)) {
            a.failed = true;
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

int appending_close(void* cookie) {
    Appending* a = static_cast<Appending*>(cookie);
    bool ok = !a->failed && write_piece(*a, a->held.size());
    ok = ::close(a->fd) == 0 && ok;
    {
        std::lock_guard<std::mutex> lock(appending_mutex);
        appending_streams().erase(a->stream);
    }
    delete a;
    return ok ? 0 : -1;
}

// A run that ends without closing an appending stream (a diversion still
// open at QUIT) keeps what was written to it.
void append_all_at_exit() {
    std::vector<FILE*> open;
    {
        std::lock_guard<std::mutex> lock(appending_mutex);
        for (const auto& [stream, a] : appending_streams()) open.push_back(stream);
    }
    for (FILE* stream : open) {
        std::fflush(stream);
        if (Appending* a = find_appending(stream); a != nullptr && !a->failed) write_piece(*a, a->held.size());
    }
}

}  // namespace

FILE* open_without_waiting(const char* name, const char* mode) {
    const int flags = open_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK an open of a pipe waits for the other end; with it a
    // pipe to be written fails at once (ENXIO) when nobody reads it.
    const int fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 ||
        ((S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) && (flags & O_ACCMODE) != O_WRONLY)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // Once open, reads and writes wait as they do on any stream.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) ::close(fd);
    return stream;
}

FILE* open_replacing(const char* name, const char* mode) {
    if (name[0] == '\0') return open_without_waiting(name, mode);
    // Through a symbolic link the file it leads to is replaced.
    const std::string target = link_target(name);
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return open_without_waiting(name, mode);
    // Only a file that may be written is replaced (as fopen would refuse it).
    if (exists && ::access(target.c_str(), W_OK) != 0) return nullptr;
    prepare_signals();
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const mode_t permissions = new_file_mode(exists ? &info : nullptr);
    std::string temporary;
    TemporarySlot* slot = nullptr;
    int fd = open_unnamed(directory, mode, permissions);
    if (fd < 0) {
        temporary = temporary_name(target);
        fd = ::mkstemp(temporary.data());
        if (fd < 0) return open_without_waiting(name, mode);  // a directory we may not create in: write in place
        slot = remember_temporary(temporary);
    }
    ::fchmod(fd, permissions);
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ::close(fd);
        if (!temporary.empty()) std::remove(temporary.c_str());
        forget_temporary(slot);
        return nullptr;
    }
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(commit_all_at_exit); });
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry()[stream] = Pending{target, temporary};
    if (slot != nullptr) named_slots()[temporary] = slot;
    return stream;
}

FILE* open_appending(const char* name, const char* mode) {
    if (name[0] == '\0' || open_flags(mode) < 0 || mode[0] != 'a') return open_without_waiting(name, mode);
    // The file's own mode, as fopen makes it; O_NONBLOCK so that a pipe's
    // open does not wait (then opened as any other name that is no file).
    const int fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return open_without_waiting(name, mode);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return open_without_waiting(name, mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A holder that keeps the file locked the whole wait fails the open, so
    // that the run says so before it writes anything.
    if (!lock_descriptor(fd, file_lock_seconds())) {
        ::close(fd);
        errno = EWOULDBLOCK;
        return nullptr;
    }
    unlock_descriptor(fd);
    auto* a = new Appending;
    a->fd = fd;
    const cookie_io_functions_t io{nullptr, appending_write, nullptr, appending_close};
    FILE* stream = ::fopencookie(a, mode, io);
    if (stream == nullptr) {
        ::close(fd);
        delete a;
        return nullptr;
    }
    a->stream = stream;
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(append_all_at_exit); });
    std::lock_guard<std::mutex> lock(appending_mutex);
    appending_streams()[stream] = a;
    return stream;
}

int close_replacing(FILE* stream) {
    // An appending stream puts out what it holds at its close.
    if (find_appending(stream) != nullptr) return std::fclose(stream) == 0 ? 0 : EOF;
    Pending pending;
    if (!take_pending(stream, pending)) {
        // A stream only read from loses nothing: a failed read (of a
        // directory, say) is no failed write.
        const int access = ::fcntl(::fileno(stream), F_GETFL) & O_ACCMODE;
        if (access == O_RDONLY) {
            std::fclose(stream);
            return 0;
        }
        const bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
        return std::fclose(stream) == 0 && ok ? 0 : EOF;
    }
    return finish(stream, pending, true) ? 0 : EOF;
}

bool replacing_target_stat(FILE* stream, struct stat& info) {
    std::string target;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(stream);
        if (it != registry().end()) target = it->second.target;
    }
    if (!target.empty()) return ::stat(target.c_str(), &info) == 0;
    if (const Appending* a = find_appending(stream); a != nullptr) return ::fstat(a->fd, &info) == 0;
    return ::fstat(::fileno(stream), &info) == 0;
}

void discard_replacing(FILE* stream) {
    Pending pending;
    if (take_pending(stream, pending)) finish(stream, pending, false);
    else std::fclose(stream);
}

void use_named_temporaries() { named_only.store(true); }

std::string linked_file(const char* name) { return link_target(name); }

bool write_whole_file(const char* name, const char* data, size_t size) {
    FILE* stream = open_replacing(name, "wb");
    if (stream == nullptr) return false;
    if (std::fwrite(data, 1, size, stream) != size) {
        discard_replacing(stream);
        return false;
    }
    return close_replacing(stream) == 0;
}

bool make_temporary_folder(char* pattern) {
    prepare_signals();
    if (::mkdtemp(pattern) == nullptr) return false;
    if (remember_temporary(pattern, 3) == nullptr) {
        // No slot left to remember it in: a folder a signal would leave is
        // not made.
        ::rmdir(pattern);
        return false;
    }
    return true;
}

void remove_temporary_folder(const char* path) {
    ::rmdir(path);
    for (TemporarySlot& slot : temporary_slots)
        if (slot.state.load() == 3 && std::strcmp(slot.path, path) == 0) {
            forget_temporary(&slot);
            return;
        }
}

void restore_file_signals() {
    std::lock_guard<std::mutex> lock(signals_mutex);
    for (int signal_number : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == remove_temporaries_and_end)
            ::signal(signal_number, SIG_DFL);
    }
    struct sigaction current {};
    if (ignoring_file_size_signal && ::sigaction(SIGXFSZ, nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)
        ::signal(SIGXFSZ, SIG_DFL);
    ignoring_file_size_signal = false;
}
