/*
 * Manages the solver library's model object around a solve: creates it afresh, names its parts,
 * fetches its sensitivity ranges and reports failed calls. LOADNAMES works on a model that is
 * already loaded, since it asks the library for the dimensions and builds exactly that many names.
 * The name lists are held in local strings while the library reads them. Failures travel through
 * ERRTXT, which names the routine, and ERRIA1, which holds the code; REPORT_SOLVER_ERROR relies on
 * ERRTXT being set before it is called.
 */
#include "engine/generator/model_handoff.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int32_t kNameRoom = 799;

// One kind of names, each kept with its terminator, and the addresses the
// library receives. The names are built apart from the work array, so no
// block can move under the addresses.
struct NameList {
    std::string chars;
    // Offsets, not pointers, because chars may reallocate as names are appended.
    std::vector<size_t> starts;
    void add(const char* text, int32_t length, bool drop_blanks) {
        starts.push_back(chars.size());
        for (int32_t i = 0; i < length; ++i)
            if (!(drop_blanks && text[i] == ' ')) chars.push_back(text[i]);
        chars.push_back('\0');
    }
    void add(const std::string& text) { add(text.data(), static_cast<int32_t>(text.size()), true); }
    // Call this only after the last add: a later add may reallocate chars and leave the pointers
    // dangling. Eight null pointers follow the last name.
    std::vector<char*> addresses() {
        std::vector<char*> a;
        for (size_t s : starts) a.push_back(chars.data() + s);
        a.resize(a.size() + 8, nullptr);
        return a;
    }
};

std::string numbered(PRXTYPE& st, const char* prefix, int32_t width, int32_t number) {
    char text[64];
    NUMBERED_NAME(st, prefix, width, number, text);
    return text;
}

// Stores only the code; the caller must have put the routine's name in ERRTXT beforehand.
int32_t failed(PRXTYPE& st, int32_t code, int32_t& status) {
    st.ERRIA1 = code;
    status = 2;
    return status;
}

void pass_title(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    if (st.MODTITLELEN <= 0) return;
    std::vector<char> title(static_cast<size_t>(st.MODTITLELEN) + 2, '\0');
    GETTITLE(work, st, title.data(), st.MODTITLELEN + 1);
    // Titles are cut to 799 characters and their blanks become underscores; the terminator is
    // written after the replacement, at the cut.
    const int32_t n = std::min(st.MODTITLELEN, kNameRoom);
    std::replace(title.begin(), title.begin() + n, ' ', '_');
    title[static_cast<size_t>(n)] = '\0';
    const int32_t code = W_KSloadNameData_TITLE(&st.KSMODEL, title.data());
    if (code != 0) failed(st, code, status);
}

// Builds nv names in the library's column order. The dummy variable, when there is one, comes
// last, whereas constraint_names puts the dummy constraint first.
void variable_names(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t nv, NameList& names) {
    const int32_t d = st.DUMMYROW;
    char buf[kNameRoom + 1];
    for (int32_t i = 1; i <= nv - d; ++i) {
        if (mode == 1) {
            names.add(numbered(st, "C", st.COLNAMEWIDTH, i));
            continue;
        }
        const int32_t position = i + st.COLMAPOFF;
        int32_t v = position;
        // Positions up to NVARS are translated to a variable number through COLMAPH; a position
        // beyond that is used as the number itself.
        if (position <= st.NVARS) v = get_int(work, st, st.COLMAPH, position);
        int32_t len = kNameRoom;
        VARIABLE_NAME(work, st, v, buf, len);
        names.add(buf, len, true);
    }
    if (d == 1) names.add(mode == 1 ? numbered(st, "C", st.COLNAMEWIDTH, nv) : std::string("<Dummy_Variable>"));
}

void constraint_names(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t nc, NameList& names) {
    const int32_t d = st.DUMMYROW;
    if (d == 1) names.add(mode == 1 ? numbered(st, "R", st.ROWNAMEWIDTH, 1) : std::string("<Dummy_Constraint>"));
    if (mode == 1) {
        // Numbering continues after the dummy row: with d = 1 the dummy is number 1 and the first
        // real constraint is number 2.
        for (int32_t k = d + 1; k <= nc; ++k) names.add(numbered(st, "R", st.ROWNAMEWIDTH, k));
        return;
    }
    const int32_t h = st.OBJROW != 0 ? 1 : 0;
    char buf[kNameRoom + 1];
    // The objective occupies one position but is no constraint, so the scan runs one further when
    // it exists. With nc = 3 and no dummy, four positions are visited, one is skipped and three
    // names result. The size test keeps the list from exceeding nc.
    for (int32_t k = 1; k <= nc - d + h && static_cast<int32_t>(names.starts.size()) < nc; ++k) {
        const int32_t p = st.COLMAPOFF + k;
        int32_t row = p;
        if (p <= st.NUMCON) row = get_int(work, st, st.ROWI2H, p);
        if (row == st.OBJROW && st.OBJROW != 0) continue;
        int32_t len = kNameRoom;
        ROW_NAME(work, st, row, buf, len);
        names.add(buf, len, true);
    }
}

}  // namespace

int32_t RECREATE_SOLVER_MODEL(PRXTYPE& st) {
    constexpr int32_t kCreateFailed = 1, kLogFailed = 2, kDeleteFailed = 3;
    // praxo and the callable library start without an environment.
    if (st.KSENV == 0 && CREATEKORVA(st) != 1) return kCreateFailed;
    if (st.KSMODEL != 0) {
        const int32_t code = W_KSdeleteModel(&st.KSMODEL);
        if (code != 0) {
            st.ERRIA1 = code;
            return kDeleteFailed;
        }
        // Cleared at once, so a failed creation below cannot leave the handle of the deleted model
        // behind.
        st.KSMODEL = 0;
    }
    int error = 0;
    const intptr_t model = W_KScreateModel(&st.KSENV, &error);
    if (error != 0 || model == 0) {
        st.KSMODEL = 0;  // never keep what a failed creation returned
        return kCreateFailed;
    }
    st.KSMODEL = model;
    return REGISTER_LOG_FUNCTION(st) == 1 ? kLogFailed : 0;
}

void LOADNAMES(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status) {
    status = 0;
    int nv = 0, nc = 0, u[8] = {};
    int32_t code = W_KSgetDimensions(&st.KSMODEL, &nv, &nc, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]);
    if (code != 0) {
        SET_ERRTXT(st, "KSgetDimensions");
        failed(st, code, status);
        return;
    }
    // Set once for all the name calls below, since failed() records only the code.
    SET_ERRTXT(st, "KSloadNameData");
    pass_title(work, st, status);
    if (status != 0) return;
    NameList variables;
    variable_names(work, st, mode, nv, variables);
    std::vector<char*> addresses = variables.addresses();
    if ((code = W_KSloadNameData_VARNAMES(&st.KSMODEL, addresses.data())) != 0) {
        failed(st, code, status);
        return;
    }
    std::string objective = "ROBJ";
    if (mode != 1 && st.OBJROW != 0) {
        char buf[kNameRoom + 1];
        int32_t len = kNameRoom;
        ROW_NAME(work, st, st.OBJROW, buf, len);
        objective.assign(buf, static_cast<size_t>(len));
    } else if (mode != 1) {
        objective = "<Dummy_Objective>";
    }
    // The objective is passed apart from the constraints, and unlike their names it keeps its
    // blanks.
    if ((code = W_KSloadNameData_OBJNAME(&st.KSMODEL, objective.data())) != 0) {
        failed(st, code, status);
        return;
    }
    NameList constraints;
    constraint_names(work, st, mode, nc, constraints);
    addresses = constraints.addresses();
    if ((code = W_KSloadNameData_CONNAMES(&st.KSMODEL, addresses.data())) != 0) failed(st, code, status);
}

void GET_RANGING_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    // Lets the user interrupt the range computation. Every path below runs on to the end of the
    // function, where the callback is removed again.
    W_KSsetCallback(&st.KSMODEL, INTERRUPT_CALLBACK, &st);
    BLOCK_HANDLE* blocks[4] = {&st.OBJRNGINCH, &st.OBJRNGDECH, &st.RHSRNGINCH, &st.RHSRNGDECH};
    auto release = [&] {
        for (BLOCK_HANDLE* h : blocks) RLSBLK(st, *h);
    };
    // The right-hand-side blocks have one element more because constraint i is stored at element i
    // + 1.
    const int32_t sizes[4] = {st.SMCOLS, st.SMCOLS, st.SMROWS + 1, st.SMROWS + 1};
    for (int32_t k = 0; k < 4 && status == 0; ++k) {
        int32_t count = std::max(sizes[k], 1), s = 0;
        SETBLK(BLKREAL8, count, work, st, *blocks[k], s);
        if (s != 0) status = 1;
    }
    // Gives the address of a 1-based element, so first = 2 leaves element 1 unused by the library.
    // It is called only after all blocks are sized, as sizing can move them.
    auto array = [&](BLOCK_HANDLE h, int32_t first) { return reinterpret_cast<double*>(block_addr(work, st, h)) + (first - 1); };
    int32_t code = 0;
    const char* routine = "";
    if (status == 1) {
        release();
    } else if (st.SMNLVARS != 0 && st.SMQCNONZ > 0) {
        release();  // the library has no ranges for a quadratic model
    } else if (st.SMNLVARS != 0) {
        int cell = 0;
        routine = "KSgetNLPRanges";
        code = W_KSgetNLPRanges(&st.KSMODEL, &cell, 1, array(st.RHSRNGDECH, 2), array(st.RHSRNGINCH, 2), 1,
                                array(st.OBJRNGDECH, 1), array(st.OBJRNGINCH, 1), 0, nullptr, nullptr);
    } else {
        routine = "KSgetObjectiveRanges";
        code = W_KSgetObjectiveRanges(&st.KSMODEL, array(st.OBJRNGDECH, 1), array(st.OBJRNGINCH, 1));
        // Constraint ranges are fetched only if the objective ranges succeeded; routine then still
        // names the call that failed.
        if (code == 0) {
            routine = "KSgetConstraintRanges";
            code = W_KSgetConstraintRanges(&st.KSMODEL, array(st.RHSRNGDECH, 2), array(st.RHSRNGINCH, 2));
        }
    }
    // A positive code drops all four blocks, so no half-filled ranges remain. A negative code
    // becomes the status and the blocks are kept.
    if (code > 0) {
        SET_ERRTXT(st, routine);
        st.ERRIA1 = code;
        status = 3;
        release();
    } else if (code < 0) {
        status = code;
    }
    W_KSsetCallback(&st.KSMODEL, nullptr, nullptr);
}

void REPORT_SOLVER_ERROR(PRXTYPE& st, int32_t code, int32_t& reported) {
    // Zero and negative codes are not reported and leave the flag as it is, so a later failure in
    // the same run can still be reported.
    if (code <= 0 || is_true(reported)) return;
    st.ERRIA1 = code;
    ERRMSH(nullptr, st, ERR_KORVA_API_ERROR);  // message 191 reads no work-array data
    reported = LTRUE;
}
