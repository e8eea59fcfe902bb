/*
 * Keeps one file name per state in a process-wide map keyed by the record's address, under one
 * mutex. An entry outlives its record until FORGET_TAKEN_FILE erases it.
 */
#include "engine/kernel/taken_files.h"

#include <map>
#include <mutex>

#include "engine/kernel/prxtype.h"

namespace {

std::mutex taken_mutex;

std::map<const PRXTYPE*, std::string>& taken() {
    static std::map<const PRXTYPE*, std::string> files;
    return files;
}

}  // namespace

void NOTE_TAKEN_FILE(const PRXTYPE& st, const char* name) {
    std::string file;
    // At most 4096 characters are kept, even when no terminator turns up.
    for (size_t n = 0; n < 4096 && name[n] != TXTSENTINEL && name[n] != '\0'; ++n) file += name[n];
    while (!file.empty() && (file.back() == ' ' || file.back() == '\t' || file.back() == '\r' || file.back() == '\n'))
        file.pop_back();
    std::lock_guard<std::mutex> lock(taken_mutex);
    taken()[&st] = file;
}

std::string LAST_TAKEN_FILE(const PRXTYPE& st) {
    std::lock_guard<std::mutex> lock(taken_mutex);
    auto found = taken().find(&st);
    // Returned by value, so the caller's text stays valid after the lock is released.
    return found == taken().end() ? std::string() : found->second;
}

void FORGET_TAKEN_FILE(const PRXTYPE& st) {
    std::lock_guard<std::mutex> lock(taken_mutex);
    taken().erase(&st);
}
