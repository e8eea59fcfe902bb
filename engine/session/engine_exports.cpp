// The engine's plain-name exports (see engine_exports.h).
#include "engine/session/engine_exports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/commands/bip_range.h"
#include "engine/compiler/compile_driver.h"
#include "engine/compiler/generation_trigger.h"
#include "engine/compiler/model_text_handover.h"
#include "engine/compiler/model_title.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/sheet_link.h"
#include "engine/executor/dates.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/config.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/parameters.h"
#include "engine/modelfiles/model_import.h"
#include "engine/reports/range_report.h"
#include "engine/reports/solution_report.h"
#include "engine/session/command_loop.h"
#include "engine/session/hook_registration.h"
#include "engine/session/main_routine.h"
#include "engine/solver/model_debugger.h"
#include "engine/solverlib/solve_status.h"

namespace {
// Name i (from 1) of a packed name list whose name ends are ends[0..].
std::string packed_name(const char* text, const int32_t* ends, int32_t i) {
    // The ends are cumulative, so a name starts where the one before it stopped, and name 1 starts
    // at offset 0. With ends {3, 7}, name 2 is the four characters at offsets 3 to 6.
    const int32_t first = i == 1 ? 0 : ends[i - 2];
    const int32_t last = ends[i - 1];
    // An end equal to or below the previous one gives an empty name, which keeps the size below
    // from going negative before the cast to size_t.
    return last > first ? std::string(text + first, static_cast<size_t>(last - first)) : std::string();
}

// The name read as an unsigned decimal number; 0 when it is none.
int32_t name_number(const std::string& name) {
    // Sixty-four bits leave room for the one step that can pass INT32_MAX: the loop lets n reach
    // 214748364 and still takes another digit, giving at most 2147483649.
    int64_t n = 0;
    for (char c : name) {
        // The size test comes before the multiplication, so n never grows beyond one digit past
        // the limit. A sign, a blank or a decimal point makes the whole name no number.
        if (c < '0' || c > '9' || n > INT32_MAX / 10) return 0;
        n = n * 10 + (c - '0');
    }
    // Catches the two values the loop lets through above the limit, 2147483648 and 2147483649. An
    // empty name arrives here with n still 0, so 0 covers "none", "too large" and a literal zero
    // alike.
    return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}
}  // namespace

extern "C" {

// A caller that loads the library starts the engine here: the layers' hooks
// are in force before the engine's first run.
void INIT(PRXTYPE* st) {
    REGISTER_ENGINE_HOOKS();
    // The reference argument selects the engine's C++ overload; passing st itself would call this
    // wrapper again without end. The other wrappers rely on the same difference between pointer
    // and reference.
    INIT(*st);
}

void WNDPARAM(PRXTYPE* st) { WNDPARAM(*st); }

void INTMEM(WORKWORD* work, PRXTYPE* st) { INTMEM(work, *st); }

void SETBLK(const int32_t* kind, int32_t* count, WORKWORD* work, PRXTYPE* st, BLOCK_HANDLE* handle, int32_t* status) {
    // The caller's count, handle and status are handed on as the objects themselves, not as
    // temporaries, so what the engine routine stores through a reference lands in the caller's
    // memory. Each pointer dereferenced here must be non-null.
    SETBLK(*kind, *count, work, *st, *handle, *status);
}

void RLSBLK(PRXTYPE* st, BLOCK_HANDLE* handle) { RLSBLK(*st, *handle); }

void GETBLKADDR(WORKWORD* work, PRXTYPE* st, const BLOCK_HANDLE* handle, intptr_t* address) {
    GETBLKADDR(work, *st, *handle, *address);
}

void PRAXHEAPSZ(PRXTYPE* st, const int64_t* bytes) { PRAXHEAPSZ(*st, *bytes); }

void RLSGENERATED(WORKWORD* work, PRXTYPE* st) { RLSGENERATED(work, *st); }

void RLSCOMPANDGEN(WORKWORD* work, PRXTYPE* st) { RLSCOMPANDGEN(work, *st); }

void ERRMSH(WORKWORD* work, PRXTYPE* st, const int32_t* code) { ERRMSH(work, *st, *code); }

void FREELIBRARY(PRXTYPE* st) { FREELIBRARY(*st); }

double CLOCKGETRUNTIME(PRXTYPE* st) { return CLOCKGETRUNTIME(*st); }

int32_t PRAXO(PRXTYPE* st, intptr_t* link) { return PRAXO(*st, *link); }

void COMMND(WORKWORD* work, PRXTYPE* st, const intptr_t* link) { COMMND(work, *st, *link); }

// The unnamed length keeps its place in the argument list because callers pass it by value after
// the text. The character count used is *n.
void LOADMODEL(WORKWORD* work, PRXTYPE* st, const char* text, int32_t, const int32_t* n) {
    LOADMODEL(work, *st, text, *n);
}

void LOOK2(WORKWORD* work, PRXTYPE* st, const int32_t* first, const int32_t* last, const int32_t* hidden_format,
           const char* password, int32_t password_len, const int32_t* frame, const int32_t* truncate,
           const int32_t* number, const int32_t* indent) {
    // The listing reads the password blank-padded to its full room.
    char padded[MODEL_PASSWORD_CAPACITY];
    // Filling first means a null, empty or short password leaves blanks, not leftover stack bytes,
    // in the rest of the room.
    std::memset(padded, ' ', sizeof padded);
    if (password != nullptr) {
        // A negative length is raised to 0 before the cast, since as a size_t it would become huge
        // and the capacity would win the min. For a length of 10, at most 10 bytes of the password
        // are looked at.
        const size_t room = std::min<size_t>(sizeof padded, static_cast<size_t>(std::max(password_len, 0)));
        // strnlen stops at the zero byte or at room, whichever comes first, and the zero byte is
        // not copied. "ABC" thus becomes ABC followed by blanks, with no terminator in the array.
        std::memcpy(padded, password, strnlen(password, room));
    }
    LOOK2(work, *st, *first, *last, *hidden_format, padded, *frame, *truncate, *number, *indent);
}

int32_t COMPILE(WORKWORD* work, PRXTYPE* st, const int32_t* option) { return COMPILE(work, *st, *option); }

int32_t NEEDTOGENERATE(WORKWORD* work, PRXTYPE* st) { return NEEDTOGENERATE(work, *st); }

int32_t GETTITLE(WORKWORD* work, PRXTYPE* st, char* buffer, int32_t buffer_len) {
    return GETTITLE(work, *st, buffer, buffer_len);
}

void GETMODELSIZE(WORKWORD* work, PRXTYPE* st, int32_t* size) { GETMODELSIZE(work, *st, *size); }

void GETMODEL(WORKWORD* work, PRXTYPE* st, char* buffer, int32_t buffer_len) {
    GETMODEL(work, *st, buffer, buffer_len);
}

void LOADMPFILE(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, const int32_t* kind,
                const int32_t* mps_format, int32_t* status) {
    LOADMPFILE(work, *st, name, name_len, *kind, *mps_format, *status);
}

void GETCONFIG(PRXTYPE* st, const char* dir1, int32_t dir1_len, const char* dir2, int32_t dir2_len,
               const int32_t* dir_length, int32_t* found, int32_t* status) {
    GETCONFIG(*st, dir1, dir1_len, dir2, dir2_len, *dir_length, *found, *status);
}

void PUTCONFIG(PRXTYPE* st, const char* dir1, int32_t dir1_len, const char* dir2, int32_t dir2_len,
               const int32_t* dir_length, int32_t* status) {
    PUTCONFIG(*st, dir1, dir1_len, dir2, dir2_len, *dir_length, *status);
}

void GETCFGLOC(PRXTYPE* st, char* text, int32_t length) { GETCFGLOC(*st, text, length); }

void RETTOLS(PRXTYPE* st, int32_t* count, int32_t* kinds, double* current_reals, double* default_reals,
             double* minimum_reals, double* maximum_reals, int32_t* current_ints, int32_t* default_ints,
             int32_t* minimum_ints, int32_t* maximum_ints) {
    RETTOLS(*st, *count, kinds, current_reals, default_reals, minimum_reals, maximum_reals, current_ints,
            default_ints, minimum_ints, maximum_ints);
}

void RECTOLS(PRXTYPE* st, const int32_t* count, const double* reals, const int32_t* ints) {
    RECTOLS(*st, *count, reals, ints);
}

void DEFPARAM(PRXTYPE* st) { DEFPARAM(*st); }

void LINKTOPRAX(WORKWORD* work, PRXTYPE* st, const int32_t* direction, const int32_t* item, double* real_value,
                int32_t* int_value) {
    LINKTOPRAX(work, *st, *direction, *item, *real_value, *int_value);
}

void LINKTOPRAXTEXT(WORKWORD* work, PRXTYPE* st, const int32_t* direction, const int32_t* item, char* text,
                    int32_t length) {
    LINKTOPRAXTEXT(work, *st, *direction, *item, text, length);
}

void GTSCLR(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t length, int32_t* name_length) {
    GTSCLR(work, *st, *i, buffer, length, *name_length);
}

void GTROWN(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t length, int32_t* name_length) {
    GTROWN(work, *st, *i, buffer, length, *name_length);
}

void DODIVE(PRXTYPE* st, const int32_t* name_length, const char* name, int32_t, const char* mode, int32_t,
            int32_t* status) {
    // Both by-value text lengths are dropped: the name is measured by *name_length, while the mode
    // goes on without a length.
    DODIVE(*st, *name_length, name, mode, *status);
}

void DORVRT(PRXTYPE* st) { DORVRT(*st); }

void DVRTOUT(PRXTYPE* st, const char* name, int32_t, int32_t* status) { DVRTOUT(*st, name, *status); }

void RVRTOUT(PRXTYPE* st) { RVRTOUT(*st); }

int32_t CREATEKORVA(PRXTYPE* st) { return CREATEKORVA(*st); }

void DODEBUG(WORKWORD* work, PRXTYPE* st, const int32_t* flags, const int32_t* count, const int32_t* list) {
    // The list is passed on as a pointer and not read here, but flags and count are dereferenced,
    // so they must be valid even when there is no list.
    DODEBUG(work, *st, *flags, *count, list);
}

void OUTSOL(WORKWORD* work, PRXTYPE* st, const int32_t* all, const char* text, int32_t text_char_len,
            const int32_t* text_len, const char* pattern, int32_t pattern_char_len, const int32_t* pattern_len,
            const int32_t* messages, const int32_t* fixed_only) {
    // Each text carries two lengths: the one by value that follows it and the one by reference.
    // They need not agree; the command loop passes 1 for the former and the real length for the
    // latter.
    OUTSOL(work, *st, *all, text, text_char_len, *text_len, pattern, pattern_char_len, *pattern_len, *messages,
           *fixed_only);
}

void TSTOPT(WORKWORD* work, PRXTYPE* st, int32_t* result) { TSTOPT(work, *st, *result); }

void DORANGE(WORKWORD* work, PRXTYPE* st) { DORANGE(work, *st); }

int32_t STM2DMY(PRXTYPE* st, const double* time, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                int32_t* minute, double* second, int32_t* weekday) {
    return STM2DMY(*st, *time, *year, *month, *day, *hour, *minute, *second, *weekday);
}

void DBUSER(PRXTYPE* st, const int32_t* mode, char* user, int32_t, char* password, int32_t) {
    DBUSER(*st, *mode, user, password);
}

void EXPORTX(WORKWORD* work, PRXTYPE* st, const char* workbook, int32_t workbook_len, const int32_t* numran,
             const char* names, int32_t, const int32_t* nranges, const char* ranges, int32_t,
             const int32_t* name_ends, const int32_t* range_ends, const int32_t* kinds, const int32_t* print,
             const int32_t* values, int32_t* status) {
    // The name ends at its zero byte or at workbook_len, so a text without a terminator also
    // works. A negative length counts as 0.
    const std::string book(workbook, strnlen(workbook, static_cast<size_t>(std::max(workbook_len, 0))));
    std::vector<std::string> objects, range_names;
    std::vector<int32_t> object_kinds;
    // With *numran at 0 or below the loop does not run, so names, name_ends and kinds are not read
    // and both object vectors stay empty.
    for (int32_t i = 1; i <= *numran; ++i) {
        std::string name = packed_name(names, name_ends, i);
        // A number object carries the caller's value n in place of its name n.
        if (kinds[i - 1] == 26) {
            // For kind 26 the name is a 1-based index in digits. Anything that name_number turns
            // into 0 is refused here, before it could index values[-1].
            const int32_t n = name_number(name);
            if (n < 1) {
                // The name is stored for the message before ERRMSH runs, and also when no message
                // is printed.
                SET_ERRTXT2(*st, name);
                SET_CMDBUF_NAME(*st, name);
                *status = EXPORTX_UNKNOWN_NAME;
                // Only the lowest bit of *print decides on the message; the status is set either
                // way. The return leaves before EXPORTX, so one bad name stops the whole export,
                // including objects already collected.
                if ((*print & 1) != 0) ERRMSH(work, *st, EXPORTX_MESSAGE(*status));
                return;
            }
            // Name "3" takes values[2]; if that is 40, the object goes on as the text "40", still
            // with kind 26. There is no upper check on n, so the caller's array must reach the
            // largest number named.
            name = std::to_string(values[n - 1]);
        }
        objects.push_back(std::move(name));
        object_kinds.push_back(kinds[i - 1]);
    }
    for (int32_t k = 1; k <= *nranges; ++k) range_names.push_back(packed_name(ranges, range_ends, k));
    // *numran is passed as received, not as objects.size(), because a negative value is itself the
    // request for a status export and would be lost as 0.
    EXPORTX(work, *st, book, *numran, objects, object_kinds, range_names, *print, *status);
}

}  // extern "C"
