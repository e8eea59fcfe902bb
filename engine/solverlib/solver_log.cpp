/*
 * Routes the solver library's log lines to the console or a file and handles the commands that
 * name the log and parameter files. The LOG fields of the state record say what is open, and
 * REGISTER_LOG_FUNCTION makes the library's callback follow LOGOPEN. Lines arrive in
 * MODEL_LOG_CALLBACK; on a marked race thread they are queued under a mutex until
 * RACE_FLUSH_LOG_LINES replays them on the caller's thread.
 */
#include "engine/solverlib/solver_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/types.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Room for a file name with its end mark, so names are cut at 799 characters; also the longest
// console log line.
constexpr int32_t kNameRoom = 800;

void clear_log_name(PRXTYPE& st) {
    std::memset(st.LOGFILE, ' ', sizeof st.LOGFILE);
    st.LOGFILE[0] = TXTSENTINEL;
}

// One flag per thread, so marking a slot thread does not change how the caller's thread logs.
thread_local bool t_slot_thread = false;

// Log lines of slot threads, waiting for the caller's thread.
struct LogQueue {
    // Guards `lines`, which all state records share; the pointer in each pair tells whose line it
    // is.
    std::mutex mutex;
    std::vector<std::pair<PRXTYPE*, std::string>> lines;
};

LogQueue& log_queue() {
    static LogQueue queue;
    return queue;
}

void queue_log_line(PRXTYPE* st, const char* text) {
    if (text == nullptr) return;
    LogQueue& queue = log_queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Copies the text, so the library may reuse its buffer once the callback returns.
    queue.lines.emplace_back(st, text);
}

void solver_log_trampoline(pKSmodel model, char* text, void* user_data) {
    MODEL_LOG_CALLBACK(reinterpret_cast<intptr_t>(model), text, user_data);
}

// Closes whatever log is open, kept or not, so that its stream is never
// forgotten with lines still buffered.
void close_any_log(PRXTYPE& st) {
    // Has to come first, because CLOSE_SOLVER_LOG returns at once for a log marked as kept.
    st.LOGKEEP = 0;
    CLOSE_SOLVER_LOG(st);
}

}  // namespace

void ASK_FILE_NAME(PRXTYPE& st, char* name, int32_t& length) {
    SKIP_WORD(st, LTRUE);
    PROMPT_LINE(st, "File name?", 5);
    length = 0;
    // INPOS counts from 1, hence the p - 1 below. Blanks and tabs are trimmed at both ends but
    // kept inside, so a name may contain spaces; a blank rest of the line gives length 0.
    int32_t p = std::max(st.INPOS, 1);
    while (p <= st.INLEN && (st.CMDLINE[p - 1] == ' ' || st.CMDLINE[p - 1] == '\t')) ++p;
    int32_t end = st.INLEN;
    while (end >= p && (st.CMDLINE[end - 1] == ' ' || st.CMDLINE[end - 1] == '\t')) --end;
    for (int32_t i = p; i <= end && length < kNameRoom - 1; ++i) name[length++] = st.CMDLINE[i - 1];
    name[length] = TXTSENTINEL;
    // Marks the whole line as used, so no part of the name is read as a further command.
    st.INPOS = st.INLEN + 1;
}

int32_t OPEN_SOLVER_LOG(PRXTYPE& st, const char* name, int32_t append, int32_t keep_open, int32_t level) {
    if (is_true(st.LOGOPEN)) close_any_log(st);
    char upper[kNameRoom] = {};
    int32_t n = 0;
    // The name may end in either the sentinel or a zero byte. The upper-case copy serves only the
    // CON test; the file is opened with the case as given.
    while (n < kNameRoom - 1 && name[n] != TXTSENTINEL && name[n] != '\0') {
        upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
        ++n;
    }
    if (n == 0) {
        SET_ERRTXT(st, "");
        return SOLVER_LOG_NOT_OPENED;
    }
    char given[kNameRoom] = {};
    std::memcpy(given, name, static_cast<size_t>(n));
    if (std::strcmp(upper, "CON") == 0) {
        clear_log_name(st);
        st.LOGSTREAM = 0;
        st.LOGOPEN = -1;
        st.LOGCON = -1;
        // The console ignores keep_open, so the next CLOSE_SOLVER_LOG ends it.
        st.LOGKEEP = 0;
        st.LOGLEVEL = level;
    } else {
        // Opened before the log fields are set, so a failure leaves them in the closed state.
        const UNIT stream = FILE_OPEN_IN_PLACE(given, is_true(append) ? "a" : "w");
        if (stream == 0) {
            SET_ERRTXT(st, given);
            return SOLVER_LOG_NOT_OPENED;
        }
        clear_log_name(st);
        // The extra byte is the terminating zero; `given` starts zero-filled and n is at most 799.
        std::memcpy(st.LOGFILE, given, static_cast<size_t>(n) + 1);
        st.LOGSTREAM = stream;
        st.LOGOPEN = -1;
        st.LOGCON = 0;
        st.LOGKEEP = keep_open;
        st.LOGLEVEL = level;
    }
    return REGISTER_LOG_FUNCTION(st) == 0 ? SOLVER_LOG_OPENED : SOLVER_LOG_LIBRARY_FAILED;
}

void CLOSE_SOLVER_LOG(PRXTYPE& st) {
    if (!is_true(st.LOGOPEN) || is_true(st.LOGKEEP)) return;
    // A failed close can mean that buffered lines were lost, so it is reported, but the fields are
    // still reset below.
    if (!is_true(st.LOGCON) && st.LOGSTREAM != 0 && FILE_CLOSE(st.LOGSTREAM) != 0)
        ERRMSH(nullptr, st, ERR_FILE_WRITE_FAILED);
    st.LOGSTREAM = 0;
    clear_log_name(st);
    st.LOGOPEN = st.LOGKEEP = st.LOGLEVEL = st.LOGCON = 0;
    KS_LOGFUNC none = nullptr;
    void* no_data = nullptr;
    // The function is taken off both the model and the environment, so neither calls back with
    // this record after the close.
    if (st.KSMODEL != 0) W_KSsetModelLogfunc(&st.KSMODEL, none, no_data);
    if (st.KSENV != 0) W_KSsetEnvLogfunc(&st.KSENV, none, no_data);
}

int32_t REGISTER_LOG_FUNCTION(PRXTYPE& st) {
    // Serves both ways: with no log open it registers null and so removes the callback. A handle
    // of 0 is skipped, which allows a call before a model or environment exists.
    const bool open = is_true(st.LOGOPEN);
    KS_LOGFUNC function = open ? &solver_log_trampoline : nullptr;
    void* data = open ? static_cast<void*>(&st) : nullptr;
    int32_t rc = 0;
    if (st.KSMODEL != 0) rc = W_KSsetModelLogfunc(&st.KSMODEL, function, data);
    if (rc == 0 && st.KSENV != 0) rc = W_KSsetEnvLogfunc(&st.KSENV, function, data);
    if (rc == 0) return 0;
    st.ERRIA1 = rc;
    SET_ERRTXT(st, "KSsetModelLogfunc");
    return 1;
}

void MODEL_LOG_CALLBACK(intptr_t, char* text, void* user_data) {
    auto* st = static_cast<PRXTYPE*>(user_data);
    // A race's solver thread must not reach the front end: its lines wait
    // for the caller's thread.
    if (RACE_SLOT_THREAD()) {
        if (st != nullptr) queue_log_line(st, text);
        return;
    }
    host().WINDOZ();
    if (st == nullptr || !is_true(st->LOGOPEN) || text == nullptr) return;
    if (is_true(st->LOGCON)) {
        // One byte longer than the longest line and zero-filled, so the copy is terminated even at
        // 800 characters.
        char line[kNameRoom + 1] = {};
        int32_t n = 0;
        while (n < kNameRoom && text[n] != '\0') {
            line[n] = text[n];
            ++n;
        }
        // A library line may end in its own line break; the console adds one.
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        // Route and width also govern other output, so they are changed for this one line and put
        // back afterwards.
        const int32_t saved_route = st->OROUTE;
        const int32_t saved_width = st->LINLEN;
        st->OROUTE = 1;
        st->LINLEN = kNameRoom;
        WRITE_LINE(*st, st->SCRUNIT, line, n);
        host().PRINTB();
        st->LINLEN = saved_width;
        st->OROUTE = saved_route;
        return;
    }
    // Each line goes out at once (the log may be read while it grows); a
    // line that cannot be written (a full disk) is said once, and the log
    // ends there.
    if (st->LOGSTREAM != 0 && (FILE_WRITE_TEXT(text, st->LOGSTREAM) != 0 || FILE_FLUSH(st->LOGSTREAM) != 0)) {
        FILE_DISCARD(st->LOGSTREAM);
        ERRMSH(nullptr, *st, ERR_FILE_WRITE_FAILED);
    }
}

void SOLVERLOG_COMMAND(WORKWORD* work, PRXTYPE& st, int32_t append) {
    char name[kNameRoom];
    int32_t length = 0;
    ASK_FILE_NAME(st, name, length);
    if (length == 0) {
        CLOSE_SOLVER_LOG(st);
        return;
    }
    const int32_t result = OPEN_SOLVER_LOG(st, name, append, LTRUE, 1);
    if (result == SOLVER_LOG_NOT_OPENED) {
        CLOSE_SOLVER_LOG(st);
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
    } else if (result == SOLVER_LOG_LIBRARY_FAILED) {
        CLOSE_SOLVER_LOG(st);
        ERRMSH(work, st, ERR_KORVA_API_ERROR);
    }
}

void SOLVERPAR_COMMAND(WORKWORD* work, PRXTYPE& st) {
    char name[kNameRoom];
    int32_t length = 0;
    ASK_FILE_NAME(st, name, length);
    if (length > 0) {
        // A trial open shows that the file can be written before the name is stored; if it fails,
        // the earlier setting stays. Mode "w" also empties an existing file.
        UNIT stream = FILE_OPEN(name, "w");
        if (stream == 0) {
            SET_ERRTXT(st, name);
            ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
            return;
        }
        FILE_CLOSE(stream);
    }
    SET_SOLVER_PARAM_FILE(st, name, length);
}

// The mark lasts as long as the object, so create and destroy it on the slot thread itself. The
// destructor always clears the flag, so marks must not be nested.
RaceSlotThreadMark::RaceSlotThreadMark() { t_slot_thread = true; }
RaceSlotThreadMark::~RaceSlotThreadMark() { t_slot_thread = false; }

bool RACE_SLOT_THREAD() { return t_slot_thread; }

void RACE_FLUSH_LOG_LINES(PRXTYPE* st) {
    std::vector<std::string> mine;
    {
        LogQueue& queue = log_queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        auto keep = queue.lines.begin();
        for (auto& entry : queue.lines) {
            if (entry.first == st)
                mine.push_back(std::move(entry.second));
            else
                *keep++ = std::move(entry);
        }
        queue.lines.erase(keep, queue.lines.end());
    }
    // Replayed in queued order after the lock is released, since writing may take long. Call this
    // from an unmarked thread: on a slot thread MODEL_LOG_CALLBACK would only queue the lines
    // again.
    for (std::string& line : mine) MODEL_LOG_CALLBACK(0, line.data(), st);
}
