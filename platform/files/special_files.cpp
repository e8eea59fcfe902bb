#include "platform/files/special_files.h"

#include <sys/stat.h>

const char* special_file_kind(const char* name) {
    struct stat info {};
    // stat itself never waits, not even on a pipe.
    if (name == nullptr || ::stat(name, &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a pipe (FIFO)";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "a device";
}
