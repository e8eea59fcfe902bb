// Model export (see model_export.h).
#include "engine/modelfiles/model_export.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_text_handover.h"
#include "engine/generator/model_handoff.h"
#include "engine/generator/scalar_model.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/solverlib/wrappers.h"

bool FILE_CAN_BE_OPENED(const char* name, int32_t mode) {
    if (mode != 1) {
        // The read answer rests wholly on FILE_CLOSE: it must return something other than 0 for a
        // unit that failed to open.
        UNIT f = FILE_OPEN(name, "rt");
        return FILE_CLOSE(f) == 0;
    }
    // Opened as for writing it anew (a temporary file beside it, or a device
    // or pipe without waiting), then dropped: nothing is written or left.
    UNIT f = FILE_OPEN(name, "wt");
    if (f == 0) return false;
    FILE_DISCARD(f);
    return true;
}

// Works in place, with name_length as the size of the whole buffer. The terminator must lie inside
// it, because room is unsigned and would wrap below zero otherwise. A suffix that doesn't fit is
// cut without notice: 798 characters in an 801-byte buffer leave room for 2, so ".CORE" becomes
// ".C".
void APPEND_NAME_SUFFIX(char* name, int32_t name_length, const char* suffix) {
    const size_t n = ::strnlen(name, static_cast<size_t>(name_length));
    const size_t room = static_cast<size_t>(name_length) - n - 1;
    const size_t k = std::min(std::strlen(suffix), room);
    std::memcpy(name + n, suffix, k);
    name[n + k] = 0;
}

// Scans backwards, so only the last extension goes: "a.b/m.x.lng" becomes "a.b/m.x", while "a.b/m"
// stays as it is.
void CUT_EXTENSION(char* name, int32_t name_length) {
    const size_t n = ::strnlen(name, static_cast<size_t>(name_length));
    for (size_t i = n; i > 0; --i) {
        const char c = name[i - 1];
        if (c == '/' || c == '\\') return;  // a "." in a directory name is no extension
        if (c == '.') {
            name[i - 1] = 0;
            return;
        }
    }
}

namespace {

void write_to(PRXTYPE& st, UNIT unit, const std::string& text) {
    WRITE_LINE(st, unit, text.c_str(), static_cast<int32_t>(text.size()));
}

// The export proper; false after a reported failure.
void export_model(WORKWORD* work, PRXTYPE& st, const char* given, int32_t, int32_t kind) {
    if (is_true(NO_CURRENT_MODEL(work, st, true))) return;
    // COLMAPOFF is taken off both counts. With COLMAPOFF 5, NVARS 5 and NUMCON 5 give 0 and are
    // refused; one more variable gives 1 and passes.
    if (st.NVARS + st.NUMCON - 2 * st.COLMAPOFF < 1) {
        ERRMSH(work, st, ERR_MODEL_ENTIRELY_FIXED_NEED);
        return;
    }
    // The name ends at its terminator (callers pass the buffer's length, or 1).
    char name[801] = {0};
    // At most 799 characters are copied into a zeroed array, so name is always terminated and the
    // strcpy into base below fits.
    const size_t n = ::strnlen(given, 799);
    std::memcpy(name, given, n);
    int32_t status = 0;
    LOADNAMES(work, st, st.RCMPSN, status);
    if (status != 0) {
        ERRMSH(work, st, status == 1 ? ERR_GENERATOR_OUT_OF_MEMORY : ERR_KORVA_API_ERROR);
        return;
    }
    // At least one element each, so data() is a usable address even when SMCOLS is 0.
    std::vector<double> lower(std::max(st.SMCOLS, 1)), upper(std::max(st.SMCOLS, 1));
    if (const int rc = W_KSgetLPData_BOUNDS(&st.KSMODEL, lower.data(), upper.data()); rc > 0) {
        SET_ERROR_TEXT(st, rc, "KSgetLPData");
        ERRMSH(work, st, ERR_KORVA_API_ERROR);
        return;
    }
    const bool stochastic = st.NSTAGES >= 0;
    char base[801], index[801], core[801], time[801], stoc[801];
    if (!stochastic) {
        if (!FILE_CAN_BE_OPENED(name, 1)) {
            SET_ERRTXT(st, name);
            ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
            return;
        }
    } else {
        // For kind 1, "plan.lng" yields plan.SMPS, plan.CORE, plan.TIME and plan.STOC; any other
        // kind changes only the first, to plan.SMPI.
        std::strcpy(base, name);
        CUT_EXTENSION(base, sizeof base);
        const char* suffixes[] = {kind == 1 ? ".SMPS" : ".SMPI", ".CORE", ".TIME", ".STOC"};
        char* targets[] = {index, core, time, stoc};
        for (int i = 0; i < 4; ++i) {
            std::strcpy(targets[i], base);
            APPEND_NAME_SUFFIX(targets[i], 801, suffixes[i]);
        }
        // All four are tested before the library writes anything, so one blocked target stops the
        // export before part of the set is replaced. The message carries the common base, not the
        // file that failed.
        for (char* t : targets)
            if (!FILE_CAN_BE_OPENED(t, 1)) {
                SET_ERRTXT(st, base);
                ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
                return;
            }
    }
    const int zero = 0;
    int rc = 0;
    if (kind == 1) rc = stochastic ? W_KSwriteSMPSFile(&st.KSMODEL, core, time, stoc, zero)
                                   : W_KSwriteMPSFile(&st.KSMODEL, name, zero);
    else rc = stochastic ? W_KSwriteSMPIFile(&st.KSMODEL, core, time, stoc) : W_KSwriteMPIFile(&st.KSMODEL, name);
    // Every file passed the open test: a file the library cannot write now
    // is a failed write (a full disk); the library left the earlier file.
    if (rc == KSERR_CANNOT_OPEN_FILE) {
        ERRMSH(work, st, ERR_FILE_WRITE_FAILED);
        return;
    }
    if (rc != 0) {
        SET_ERROR_TEXT(st, rc, kind == 1 ? "KSwriteMPSFile" : "KSwriteMPIFile");
        ERRMSH(work, st, ERR_KORVA_API_ERROR);
        return;
    }
    // The library calls above take only the core, time and stoc names; the index file is written
    // below, after they succeeded, so a failed write never reaches it.
    if (!stochastic) return;
    int32_t s = 0;
    // From here until DORVRT, OUTUNIT leads to the index file; DORVRT must follow the last line so
    // that later output doesn't land there.
    DODIVE(st, static_cast<int32_t>(std::strlen(index)), index, "wt", s);
    if (s != 0) {
        SET_ERRTXT(st, index);
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
        return;
    }
    for (const char* f : {core, time, stoc}) write_to(st, st.OUTUNIT, std::string("    ") + f);
    DORVRT(st);
    if (st.TERSEO != 0) return;
    write_to(st, st.SCRUNIT, "SP model written to the following files:");
    for (const char* f : {index, core, time, stoc}) write_to(st, st.SCRUNIT, std::string("    ") + f);
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    host().PRINTB();
}

}  // namespace

void WRITE_SMPS(WORKWORD* work, PRXTYPE& st, const char* name, int32_t name_length, int32_t kind) {
    export_model(work, st, name, name_length, kind);
    // Done here and not in export_model, so that its early returns release the scalar model too.
    if (st.LOWMEM > 0) RELEASE_SCALAR_MODEL(work, st);
}
