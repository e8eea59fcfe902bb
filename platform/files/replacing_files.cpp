#include "platform/files/replacing_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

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

// A run that ends without closing a file (a log still open at QUIT) keeps
// what was written to it.
void commit_all_at_exit() {
    std::unordered_map<FILE*, Pending> left;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        left.swap(registry());
    }
    for (auto& [stream, pending] : left) {
        const bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
        if (std::fclose(stream) == 0 && ok) std::rename(pending.temporary.c_str(), pending.target.c_str());
        else std::remove(pending.temporary.c_str());
    }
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
    struct stat info {};
    const bool exists = ::stat(name, &info) == 0;
    if ((exists && !S_ISREG(info.st_mode)) || name[0] == '\0') return open_without_waiting(name, mode);
    // Only a file that may be written is replaced (as fopen would refuse it).
    if (exists && ::access(name, W_OK) != 0) return nullptr;
    const std::string target(name);
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory + "." + base + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return open_without_waiting(name, mode);  // a directory we may not create in: write in place
    ::fchmod(fd, new_file_mode(exists ? &info : nullptr));
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ::close(fd);
        std::remove(temporary.c_str());
        return nullptr;
    }
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(commit_all_at_exit); });
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry()[stream] = Pending{target, temporary};
    return stream;
}

int close_replacing(FILE* stream) {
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
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    ok = std::fclose(stream) == 0 && ok;
    if (ok && std::rename(pending.temporary.c_str(), pending.target.c_str()) == 0) return 0;
    std::remove(pending.temporary.c_str());
    return EOF;
}

bool replacing_target_stat(FILE* stream, struct stat& info) {
    std::string target;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(stream);
        if (it != registry().end()) target = it->second.target;
    }
    if (!target.empty()) return ::stat(target.c_str(), &info) == 0;
    return ::fstat(::fileno(stream), &info) == 0;
}

void discard_replacing(FILE* stream) {
    Pending pending;
    const bool replacing = take_pending(stream, pending);
    std::fclose(stream);
    if (replacing) std::remove(pending.temporary.c_str());
}

bool write_whole_file(const char* name, const char* data, size_t size) {
    FILE* stream = open_replacing(name, "wb");
    if (stream == nullptr) return false;
    if (std::fwrite(data, 1, size, stream) != size) {
        discard_replacing(stream);
        return false;
    }
    return close_replacing(stream) == 0;
}
