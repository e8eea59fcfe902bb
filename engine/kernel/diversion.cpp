// Output diversion: the stack of diversion files and the log file.
#include "engine/kernel/diversion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/kernel/command_input.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/text_utils.h"

void DODIVE(PRXTYPE& st, int32_t name_length, const char* name, const char* mode,
            int32_t& status) {
    if (st.DIVDEPTH >= std::min(st.DIVMAX, DIVERT_STACK_SIZE)) {
        status = 1;
        return;
    }
    UNIT stream = 0;
    if (name_length > 0) {
        // The caller's name is not NUL-terminated: open a terminated copy.
        int32_t n = std::min<int32_t>(name_length, sizeof st.ERRTXT - 1);
        char path[sizeof st.ERRTXT];
        std::memcpy(path, name, static_cast<size_t>(n));
        path[n] = TXTSENTINEL;
        stream = FILE_OPEN(path, mode);
        if (stream == 0) {
            const std::string text = FILE_OPEN_FAILED_NAME(path);
            const size_t k = std::min(text.size(), sizeof st.ERRTXT - 1);
            std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
            std::memcpy(st.ERRTXT, text.data(), k);
            st.ERRTXT[k] = TXTSENTINEL;
            status = 2;
            return;
        }
    } else {
        ASK_FILE_NAME(st, stream, 0);
        if (stream == 0) {
            status = 2;
            return;
        }
    }
    // Output diverted onto a command file being taken would come back as
    // commands: refused, the file left as it is.
    bool onto_input = false;
    for (int32_t d = 1; d <= std::min(st.TAKEDEPTH, TAKE_STACK_SIZE) && !onto_input; ++d)
        onto_input = st.TAKESTACK[d] > 0 && FILE_WRITES_ONTO(stream, st.TAKESTACK[d]) != 0;
    if (onto_input) {
        FILE_DISCARD(stream);
        if (name_length <= 0) {
            // The name as typed, left by ASK_FILE_NAME in CMDLINE at INPOS.
            const int32_t first = std::max(st.INPOS, 1);
            int32_t n = 0;
            while (first - 1 + n < CMDBUF_LEN && st.CMDLINE[first - 1 + n] != TXTSENTINEL) ++n;
            SET_ERRTXT(st, std::string_view(st.CMDLINE + first - 1, static_cast<size_t>(n)));
        }
        status = 2;
        return;
    }
    st.DIVDEPTH += 1;
    st.DIVSTACK[st.DIVDEPTH] = st.OUTUNIT;
    st.OUTUNIT = stream;
    status = 0;
}

void DORVRT(PRXTYPE& st) {
    if (st.DIVDEPTH <= 0) return;
    // The terminal unit, and with it an open log file, is never closed here.
    bool failed = false;
    if (st.OUTUNIT != st.SCRUNIT) {
        UNIT stream = st.OUTUNIT;
        failed = FILE_CLOSE(stream) != 0;
    }
    st.OUTUNIT = st.DIVSTACK[st.DIVDEPTH];
    st.DIVDEPTH -= 1;
    // A diversion whose file could not be written in full (a full disk)
    // leaves the earlier file, and says so where output goes now.
    if (failed) ERRMSH(nullptr, st, ERR_FILE_WRITE_FAILED);
}

void DVRTOUT(PRXTYPE& st, const char* name, int32_t& status) {
    if (st.SCRUNIT == st.OUTUNIT && st.SCRUNIT != 0) {
        status = 1;
        return;
    }
    // A name of 512 characters or more is cut to its first 512.
    char path[513];
    int32_t n = 0;
    while (n < 512 && name[n] != TXTSENTINEL) {
        path[n] = name[n];
        ++n;
    }
    path[n] = TXTSENTINEL;
    UNIT stream = FILE_OPEN(path, "wt");
    if (stream == 0) {
        status = 1;
        return;
    }
    st.OUTUNIT = st.SCRUNIT = stream;
    status = 0;
}

void RVRTOUT(PRXTYPE& st) {
    if (st.OUTUNIT == 0) return;
    UNIT stream = st.OUTUNIT;
    FILE_CLOSE(stream);
    st.SCRUNIT = 0;
    st.OUTUNIT = 0;
}
