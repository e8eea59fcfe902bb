// The command-input stack: pushing command files (TAKE) and memory scripts,
// dropping all levels, and the shared file-name prompt.
#include "engine/kernel/command_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/taken_files.h"
#include "engine/kernel/text_utils.h"

namespace {

// ERRTXT = the first n characters of text, blank padded to the field.
void set_error_text(PRXTYPE& st, const char* text, int32_t n) {
    SET_ERRTXT(st, std::string_view(text, static_cast<size_t>(std::max<int32_t>(n, 0))));
}

// The name each command file on a stack was opened by, for the messages
// about it.
std::mutex names_mutex;
std::map<UNIT, std::string>& stream_names() {
    static auto* names = new std::map<UNIT, std::string>();
    return *names;
}

void note_stream_name(UNIT stream, const std::string& name) {
    std::lock_guard<std::mutex> lock(names_mutex);
    stream_names()[stream] = name;
}

// The name stream was opened by, and forgets it.
std::string take_stream_name(UNIT stream) {
    std::lock_guard<std::mutex> lock(names_mutex);
    auto it = stream_names().find(stream);
    if (it == stream_names().end()) return std::string();
    std::string name = std::move(it->second);
    stream_names().erase(it);
    return name;
}

// A name up to its terminator (at most n characters).
std::string name_text(const char* name, size_t n) {
    size_t len = 0;
    while (len < n && name[len] != TXTSENTINEL && name[len] != '\0') ++len;
    return std::string(name, len);
}

// Makes stream, opened by name, the new top level of the stack.
void push_stream(PRXTYPE& st, UNIT stream, const std::string& name) {
    st.INSTREAM = stream;
    st.TAKEDEPTH += 1;
    st.TAKESTACK[st.TAKEDEPTH] = stream;
    note_stream_name(stream, name);
}

// Drops what is left of the current line.
void drop_line(PRXTYPE& st) {
    st.INLEN = 0;
    st.INPOS = 1;
}

// A folder opens for reading but gives no lines: TAKE refuses it as a file
// that cannot be opened (closing the stream) rather than failing at its
// first read.
bool refused_folder(UNIT& stream) {
    struct stat info {};
    FILE* f = reinterpret_cast<FILE*>(stream);
    if (f == nullptr || ::fstat(::fileno(f), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    FILE_CLOSE(stream);
    return true;
}

}  // namespace

void TAKE(WORKWORD* work, PRXTYPE& st, const char* name, int32_t /*name_length*/) {
    if (st.TAKEDEPTH >= st.TAKEMAX) {
        ERRMSH(work, st, ERR_TOO_MANY_NESTED_TAKES);
        return;
    }
    UNIT stream = FILE_OPEN(name, "rt");
    if (refused_folder(stream)) stream = 0;
    if (stream != 0) {
        push_stream(st, stream, name_text(name, 4096));
        NOTE_TAKEN_FILE(st, name);
    } else {
        int32_t n = 0;
        while (n < 256 && name[n] != TXTSENTINEL) ++n;
        set_error_text(st, name, n);
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
    }
    drop_line(st);
}

void TAKE_COMMANDS(PRXTYPE& st) {
    if (st.TAKEDEPTH >= st.TAKEMAX) {
        ERRMSH(nullptr, st, ERR_TOO_MANY_NESTED_TAKES);
        return;
    }
    UNIT stream = 0;
    ASK_FILE_NAME(st, stream, 1);
    if (stream == 0) return;
    // The name as typed, ended by the terminator (ASK_FILE_NAME).
    const int32_t first = std::max(st.INPOS, 1);
    const std::string typed =
        first <= CMDBUF_LEN ? std::string(st.CMDLINE + first - 1, static_cast<size_t>(CMDBUF_LEN - first + 1))
                            : std::string();
    if (refused_folder(stream)) {
        set_error_text(st, typed.data(), static_cast<int32_t>(std::min(typed.find(TXTSENTINEL), typed.size())));
        ERRMSH(nullptr, st, ERR_UNABLE_TO_OPEN_FILE);
        drop_line(st);
        return;
    }
    push_stream(st, stream, name_text(typed.data(), typed.size()));
    if (!typed.empty()) NOTE_TAKEN_FILE(st, typed.c_str());
    drop_line(st);
}

void TAKE_STARTUP_FILE(PRXTYPE& st, const char* name) {
    UNIT stream = FILE_OPEN(name, "rt");
    if (stream == 0) return;
    if (refused_folder(stream)) {
        SET_ERRTXT(st, name);
        ERRMSH(nullptr, st, ERR_UNABLE_TO_OPEN_FILE);
        return;
    }
    st.TAKEDEPTH = 0;
    push_stream(st, stream, name);
    st.INLEN = 0;
}

bool END_COMMAND_FILE_READ(WORKWORD* work, PRXTYPE& st) {
    const std::string name = take_stream_name(st.INSTREAM);
    if (FILE_LINE_TOO_LONG(st.INSTREAM)) {
        // An endless line (TAKE /dev/zero).
        REPORT_ENDLESS_LINE(work, st);
    } else if (const int64_t line = FILE_NUL_LINE(st.INSTREAM); line > 0) {
        REPORT_NUL_LINE(work, st, name, line);
    } else if (!FILE_AT_END(st.INSTREAM)) {
        // The file opened but cannot be read (a device or a /proc file
        // that refuses reads): an ordinary file error, not a fault.
        st.INPUTCUTS += 1;
        SET_ERRTXT(st, name);
        st.ERRIA2 = 0;
        st.ERRIA4 = 0;
        ERRMSH(work, st, ERR_ERROR_READING_FILE);
    } else {
        return false;
    }
    return true;
}

void DOMEMTAKE(PRXTYPE& st, int32_t& status) {
    if (st.TAKEDEPTH < st.TAKEMAX) {
        // The slot keeps the stream to return to when the script ends.
        st.TAKEDEPTH += 1;
        st.TAKESTACK[st.TAKEDEPTH] = st.INSTREAM;
        st.INSTREAM = MEMORY_INPUT;
        drop_line(st);
        status = 0;
    } else {
        ERRMSH(nullptr, st, ERR_TOO_MANY_NESTED_TAKES);
        status = 1;
    }
}

void UNDOMEMTAKE(PRXTYPE& st) {
    if (st.TAKEDEPTH <= 0) return;
    st.INSTREAM = st.TAKESTACK[st.TAKEDEPTH];
    st.TAKEDEPTH -= 1;
    drop_line(st);
}

void DROP_COMMAND_FILES(PRXTYPE& st) {
    // A memory level's slot repeats the stream of the level below it, so a
    // stream may appear twice: close each one once.
    std::vector<UNIT> closed;
    for (int32_t d = std::min(st.TAKEDEPTH, TAKE_STACK_SIZE); d >= 1; --d) {
        UNIT stream = st.TAKESTACK[d];
        if (stream == st.AUXUNIT || stream == MEMORY_INPUT) continue;
        if (std::find(closed.begin(), closed.end(), stream) != closed.end()) continue;
        closed.push_back(stream);
        take_stream_name(stream);
        FILE_CLOSE(stream);
    }
    st.TAKEDEPTH = 0;
    st.INSTREAM = st.AUXUNIT;
}

void RESET_COMMAND_INPUT(PRXTYPE& st) { DROP_COMMAND_FILES(st); }

void ASK_FILE_NAME(PRXTYPE& st, UNIT& unit, int32_t mode) {
    unit = 0;
    SKIP_WORD(st, LTRUE);
    PROMPT_LINE(st, "File name?", 5);
    if (st.INLEN <= 0) return;

    // The name is the rest of the line, inner blanks kept: as typed from
    // CMDLINE, and in upper case from CMDBUF as the second try.
    int32_t first = std::max(st.INPOS, 1);
    int32_t last = std::min(st.INLEN, CMDBUF_LEN);
    int32_t n = std::max(last - first + 1, 0);
    std::string typed(st.CMDLINE + first - 1, static_cast<size_t>(n));
    std::string upper(st.CMDBUF + first - 1, static_cast<size_t>(n));
    // Callers take the typed name from CMDLINE at INPOS, ended by the terminator.
    if (last < CMDBUF_LEN) st.CMDLINE[last] = TXTSENTINEL;
    st.INLEN = 0;

    const char* how = (mode == 1) ? "rt" : "wt";
    unit = FILE_OPEN(typed.c_str(), how);
    if (unit == 0) unit = FILE_OPEN(upper.c_str(), how);
    if (unit == 0) {
        set_error_text(st, typed.data(), n);
        ERRMSH(nullptr, st, ERR_UNABLE_TO_OPEN_FILE);
    }
}
