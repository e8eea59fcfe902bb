#include "platform/files/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/files/replacing_files.h"

namespace {

// Longest wait the setting may ask for (a day): no deadline overflows.
constexpr double kLongestWait = 86400;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

double file_lock_seconds() {
    const char* text = std::getenv("PRAXO_LOCK_WAIT");
    if (text == nullptr || *text == '\0') return kFileLockSeconds;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds < 0) return kFileLockSeconds;
    return std::min(seconds, kLongestWait);
}

std::string file_lock_note() {
    const double seconds = file_lock_seconds();
    char text[96];
    std::snprintf(text, sizeof text, "locked by another process: waited %g second%s", seconds, seconds == 1 ? "" : "s");
    return text;
}

bool lock_descriptor(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
    // A waiter looks again soon at first (a holder that is only saving a
    // file is done in moments), then every 20 ms.
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        // A file system without locks (ENOLCK, EOPNOTSUPP): written unlocked.
        if (errno != EWOULDBLOCK) return true;
        const auto now = Clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

void unlock_descriptor(int fd) { ::flock(fd, LOCK_UN); }

bool FileUpdateLock::take(const char* name, double seconds) {
    release();
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
    const std::string target = linked_file(name);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string lock_path = folder + "." + base + ".lock";
    // Past the deadline a lock file found removed is tried again a few
    // times (each try without waiting).
    for (int late = 0; late < 3; late += Clock::now() >= deadline ? 1 : 0) {
        // Never through a symbolic link planted under the lock file's name.
        int fd = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        const bool own_file = fd >= 0;
        if (fd < 0) fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (!lock_descriptor(fd, left)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        // While this one waited, the holder may have removed the lock file
        // (or renamed a new file over the one locked): the lock of a file
        // no longer under that name keeps nobody out. Then again.
        struct stat held {}, named {};
        const std::string& locked = own_file ? lock_path : target;
        if (::fstat(fd, &held) == 0 && ::lstat(locked.c_str(), &named) == 0 && same_file(held, named)) {
            fd_ = fd;
            lock_path_ = own_file ? lock_path : std::string();
            return true;
        }
        ::close(fd);
    }
    errno = EWOULDBLOCK;
    return false;
}

void FileUpdateLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, so that nobody locks it in between; a
    // waiter that holds the removed file then finds it gone and makes it anew.
    struct stat held {}, named {};
    if (!lock_path_.empty() && ::fstat(fd_, &held) == 0 && ::lstat(lock_path_.c_str(), &named) == 0 &&
        same_file(held, named))
        ::unlink(lock_path_.c_str());
    ::close(fd_);
    fd_ = -1;
    lock_path_.clear();
}
