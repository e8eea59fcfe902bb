// The engine's main routine for callers without a window program.
#include "engine/session/main_routine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/datalinks/database_link.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/config.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/version.h"
#include "engine/session/command_loop.h"
#include "engine/solverlib/wrappers.h"
#include "platform/hugepages/huge_pages.h"

namespace {

// The work array is a mapping of its own: its pages are cleared by the
// system as they are first used (a calloc from the heap would clear all of it
// up front, most of a short run) and a generation fills it front to back, so
// it is marked for huge pages past its start (hugepages::kSmallStartBytes).
size_t work_array_bytes(int64_t words) { return static_cast<size_t>(words) * sizeof(WORKWORD); }

bool trial_allocation(int64_t words) {
    void* p = hugepages::map(work_array_bytes(words));
    hugepages::unmap(p, work_array_bytes(words));
    return p != nullptr;
}

void write_line(PRXTYPE& st, UNIT unit, const char* text) {
    WRITE_LINE(st, unit, text, static_cast<int32_t>(std::strlen(text)), 1);
}

}  // namespace

void BANNER_LINES(char* first, char* second, int32_t room) {
    char line[OUTLINE_LEN + 64] = "  PRAXO/WIN32";
    APPEND_VERSION_4(line, PRAXO_VERSION[0], PRAXO_VERSION[1], PRAXO_VERSION[2], PRAXO_VERSION[3],
                     PRAXO_BUILD_DATE);
    std::strncpy(first, line, static_cast<size_t>(room) - 1);
    first[room - 1] = '\0';

    char version[KORVA_VERSION_TEXT_LEN] = "";
    char build[KORVA_VERSION_TEXT_LEN] = "";
    W_KSgetVersionInfo(version, build);
    version[KORVA_VERSION_TEXT_LEN - 1] = '\0';
    build[KORVA_VERSION_TEXT_LEN - 1] = '\0';
    build[std::strcspn(build, "\r\n")] = '\0';  // the first line of the build text
    std::snprintf(second, static_cast<size_t>(room), "  KORVA API %s (%s)", version, build);
}

int64_t WORK_ARRAY_WORDS(int64_t megabytes, const std::function<bool(int64_t)>& trial) {
    if (!trial(WORK_ARRAY_MIN_WORDS)) return 0;
    int64_t target = WORDS_PER_MEGABYTE * std::max<int64_t>(megabytes, 0);
    target = std::min(target, WORK_ARRAY_MAX_WORDS);
    if (target < WORK_ARRAY_MIN_WORDS) target = WORK_ARRAY_MIN_WORDS;
    if (!trial(target)) {
        int64_t low = WORK_ARRAY_MIN_WORDS;
        int64_t high = target;
        while (high - low > WORK_ARRAY_BISECTION_TOLERANCE) {
            const int64_t mid = (low + high) / 2;
            if (trial(mid)) {
                low = mid;
            } else {
                high = mid;
            }
        }
        target = static_cast<int64_t>(WORK_ARRAY_SAFETY_FACTOR * static_cast<float>(low));
    }
    return (target / 8) * 8;
}

void OPEN_STARTUP_FILE(PRXTYPE& st) { TAKE_STARTUP_FILE(st, STARTUP_COMMAND_FILE); }

int32_t PRAXO(PRXTYPE& st, intptr_t& link) {
    st.WORKADDR = 0;
    st.KSMODEL = 0;

    // Banner.
    char first[OUTLINE_LEN];
    char second[OUTLINE_LEN];
    BANNER_LINES(first, second, OUTLINE_LEN);
    write_line(st, st.OUTUNIT, first);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write_line(st, st.OUTUNIT, second);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);

    // Configuration file: a damaged one is reported and the run goes on.
    {
        char dir1[800];
        char dir2[800];
        std::memset(dir1, ' ', sizeof dir1);
        std::memset(dir2, ' ', sizeof dir2);
        dir1[0] = TXTSENTINEL;
        dir2[0] = TXTSENTINEL;
        int32_t found = 0;
        int32_t error = 0;
        GETCONFIG(st, dir1, 800, dir2, 800, 260, found, error);
        if (error >= 1) ERRMSH(nullptr, st, ERR_CONFIG_FILE_ERRORS);
    }

    st.INSTREAM = st.AUXUNIT;

    int32_t result = 0;
    WORKWORD* work = nullptr;
    const int64_t words = WORK_ARRAY_WORDS(st.MXMEMB, trial_allocation);
    if (words > 0) {
        work = static_cast<WORKWORD*>(hugepages::map(work_array_bytes(words), hugepages::kSmallStartBytes));
    }
    if (work != nullptr) {
        st.POOLSIZE = static_cast<int32_t>(words);
        INTMEM(work, st);
        st.WORKADDR = reinterpret_cast<intptr_t>(work);

        OPEN_STARTUP_FILE(st);
        COMMND(work, st, link);

        // Every diversion still open is closed, every command file too.
        for (int32_t level = st.DIVDEPTH; level >= 1; --level) DORVRT(st);
        RESET_COMMAND_INPUT(st);

        RLSCOMPANDGEN(work, st);
        FREELIBRARY(st);
        // The database link ends; its user id and password are wiped.
        ODBC_ENGINE_END(st);
        result = 1;
    }

    if (st.KSMODEL != 0) {
        W_KSdeleteModel(&st.KSMODEL);
        st.KSMODEL = 0;
    }
    st.WORKADDR = 0;
    if (work != nullptr) hugepages::unmap(work, work_array_bytes(words));
    return result;
}
