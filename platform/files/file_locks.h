// Locks that keep runs updating the same file from losing each other's work:
// two runs that each read a workbook, change it and rename the new file over
// it would otherwise drop the cells of the one that renamed first. The locks
// are flock(2) locks, so that other processes (and other threads with locks
// of their own) respect them, and they end with the process that holds them:
// a run that dies leaves nothing locked.
//
// A lock is waited for up to file_lock_seconds(): PRAXO_LOCK_WAIT (seconds,
// a number of 0 or more) when set, else kFileLockSeconds. A file system
// without locks is written unlocked, as before.
#pragma once

#include <string>

constexpr double kFileLockSeconds = 30;
double file_lock_seconds();
// What a message adds to a file's name when its lock was not to be had:
// "locked by another process: waited 30 seconds".
std::string file_lock_note();

// Takes the exclusive lock of the open file fd, waiting up to seconds: true
// when it is held (or the file system has no locks); false with errno
// EWOULDBLOCK when another holder kept it all that time.
bool lock_descriptor(int fd, double seconds);
void unlock_descriptor(int fd);

// The lock of a file that is read, changed and written back whole (a file
// renamed over, whose own lock would go with the old file): a lock file
// ".NAME.lock" beside it (beside the file a symbolic link leads to), removed
// when the lock is given back. Where no lock file can be made (a folder that
// may not be written), the file itself is locked.
class FileUpdateLock {
public:
    FileUpdateLock() = default;
    ~FileUpdateLock() { release(); }
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

    // Takes the lock of the file name, waiting up to seconds: true when held;
    // false with errno EWOULDBLOCK when another holder kept it all that time,
    // else as the lock file's open failed.
    bool take(const char* name, double seconds);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string lock_path_;  // the lock file; empty when the file itself is locked
};
