/*
 * Keeps numbered copies of a solution in parallel blocks and puts any one of them back as the
 * current solution. The arrays of all entries lie end to end, so entry k is found from the widths
 * recorded with entry 1, and storing and restoring both refuse a model of other widths. Storing
 * sizes every block before it writes a value, and restoring refills the status block as well as
 * the state fields. The same block helpers serve the save and restore of the parameter table,
 * which must be used as a pair.
 */
#include "engine/solver/kbest_store.h"

#include <cmath>
#include <initializer_list>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/types.h"

namespace {

// A fixed variable with lower bound 0 and this upper bound has no bounds to test.
constexpr double kNoBoundsMark = -1e307;

// Sizes block h to count elements of the kind, keeping its contents; false
// when the memory manager cannot give the whole block.
bool size_block(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t count, BLOCK_HANDLE& h) {
    // A count of 0, as for a model without variables, still asks for one element.
    int32_t n = count < 1 ? 1 : count, status = 0;
    SETBLK(kind, n, work, st, h, status);
    return status == 0;
}

int32_t var_width(const PRXTYPE& st) { return st.NVARS; }
// One more than NUMCON: with NUMCON 4 each entry takes 5 reals and the row data of entry 3 start
// at element 11.
int32_t row_width(const PRXTYPE& st) { return st.NUMCON + 1; }

// Reals a block holds (its size in words, two words a real).
int32_t real_capacity(const PRXTYPE& st, BLOCK_HANDLE h) { return h > 0 ? st.BLKSIZE[h] / 2 : 0; }

// Copies count reals; source elements beyond the source block read as 0.0
// (a solution array may hold fewer entries than the store's width).
void copy_reals(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE from, int32_t from_first, BLOCK_HANDLE to,
                int32_t to_first, int32_t count) {
    // A source handle of 0 has capacity 0, so the whole target range is then filled with 0.0.
    // Without the limit a short source block would be read past its end.
    const int32_t available = real_capacity(st, from);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t e = from_first + i;
        put_real(work, st, to, to_first + i, e <= available ? get_real(work, st, from, e) : 0.0);
    }
}

}  // namespace

// Every block is grown to n entries before the first value is written, so a return with status 1
// leaves the earlier entries as they were. NKBEST is not taken back here when storing fails; that
// is left to the caller.
void KBEST_STORE_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    const int32_t n = st.NKBEST;
    if (n == 1) {
        st.KBVARWIDTH = var_width(st);
        st.KBROWWIDTH = row_width(st);
    } else if (st.KBVARWIDTH != var_width(st) || st.KBROWWIDTH != row_width(st)) {
        status = 2;  // the store belongs to a model of another shape
        return;
    }
    // Set ahead of the sizing so that each early return below already reports the lack of memory.
    status = 1;
    for (BLOCK_HANDLE* h : {&st.KBSTATUSH, &st.KBDUALCOH, &st.KBSTEPSH, &st.KBITERSH})
        if (!size_block(work, st, BLKINT, n, *h)) return;
    for (BLOCK_HANDLE* h : {&st.KBOBJH, &st.KBBOUNDH, &st.KBINFH})
        if (!size_block(work, st, BLKREAL8, n, *h)) return;
    // With vw 4 and n 3 a variable block holds 12 reals, and the new entry takes elements 9 to 12.
    const int32_t vw = st.KBVARWIDTH, rw = st.KBROWWIDTH;
    for (BLOCK_HANDLE* h : {&st.KBVARVALH, &st.KBVARDJH})
        if (!size_block(work, st, BLKREAL8, n * vw, *h)) return;
    for (BLOCK_HANDLE* h : {&st.KBROWSLKH, &st.KBROWDUALH})
        if (!size_block(work, st, BLKREAL8, n * rw, *h)) return;

    put_int(work, st, st.KBSTATUSH, n, st.SOLUTION_STATUS);
    put_int(work, st, st.KBDUALCOH, n, st.DUALCO);
    // SOLSTATE2 goes to the steps block and SOLSTATE to the iterations block; RESTOREMULTISOL
    // reads them back by the same pairing, so change both together.
    put_int(work, st, st.KBSTEPSH, n, st.SOLSTATE2);
    put_int(work, st, st.KBITERSH, n, st.SOLSTATE);
    put_real(work, st, st.KBOBJH, n, st.KSOBJ);
    put_real(work, st, st.KBBOUNDH, n, st.KSBOUND);
    put_real(work, st, st.KBINFH, n, st.KSINF);
    copy_reals(work, st, st.VARVALH, 1, st.KBVARVALH, (n - 1) * vw + 1, vw);
    copy_reals(work, st, st.VARDJH, 1, st.KBVARDJH, (n - 1) * vw + 1, vw);
    copy_reals(work, st, st.ROWSLKH, 1, st.KBROWSLKH, (n - 1) * rw + 1, rw);
    copy_reals(work, st, st.ROWDUALH, 1, st.KBROWDUALH, (n - 1) * rw + 1, rw);
    status = 0;
}

// The shape test comes first because the offsets below are computed from the stored widths, and
// the arrays put back must fit the model that is current now.
void RESTOREMULTISOL(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t& status) {
    // The arrays are read with the widths they were stored with; a model of
    // another shape (or one already released) cannot take them back.
    if (k < 1 || k > st.NKBEST || st.KBVARWIDTH != var_width(st) || st.KBROWWIDTH != row_width(st)) {
        status = 2;
        return;
    }
    st.SOLUTION_STATUS = get_int(work, st, st.KBSTATUSH, k);
    st.DUALCO = get_int(work, st, st.KBDUALCOH, k);
    st.KSOBJ = get_real(work, st, st.KBOBJH, k);
    st.KSINF = get_real(work, st, st.KBINFH, k);
    st.KSBOUND = get_real(work, st, st.KBBOUNDH, k);
    st.SOLSTATE = get_int(work, st, st.KBITERSH, k);
    st.SOLSTATE2 = get_int(work, st, st.KBSTEPSH, k);
    // the status block: its first integer is the status, its fourth the
    // iteration count; its reals infeasibility, objective and bound
    st.SOLVER_STATUS_INTS[0] = st.SOLUTION_STATUS;
    st.SOLVER_STATUS_INTS[3] = st.SOLSTATE;
    st.SOLVER_STATUS_REALS[0] = st.KSINF;
    st.SOLVER_STATUS_REALS[1] = st.KSOBJ;
    st.SOLVER_STATUS_REALS[2] = st.KSBOUND;

    const int32_t vw = st.KBVARWIDTH, rw = st.KBROWWIDTH;
    status = 1;
    // The current arrays are sized to the store's widths first, since copy_reals checks only the
    // source block's capacity and not the target's.
    for (BLOCK_HANDLE* h : {&st.VARVALH, &st.VARDJH})
        if (!size_block(work, st, BLKREAL8, vw, *h)) return;
    for (BLOCK_HANDLE* h : {&st.ROWSLKH, &st.ROWDUALH})
        if (!size_block(work, st, BLKREAL8, rw, *h)) return;
    copy_reals(work, st, st.KBVARVALH, (k - 1) * vw + 1, st.VARVALH, 1, vw);
    copy_reals(work, st, st.KBVARDJH, (k - 1) * vw + 1, st.VARDJH, 1, vw);
    copy_reals(work, st, st.KBROWSLKH, (k - 1) * rw + 1, st.ROWSLKH, 1, rw);
    copy_reals(work, st, st.KBROWDUALH, (k - 1) * rw + 1, st.ROWDUALH, 1, rw);
    status = 0;
}

// A merely feasible status counts as optimal only with OBJROW 0, because without an objective no
// feasible point is better than another.
int32_t IS_OPTIMAL_STATUS(PRXTYPE& st) {
    const int32_t s = st.SOLUTION_STATUS;
    const bool optimal = s == STATUS_OPTIMAL || s == STATUS_BASIC_OPTIMAL || s == STATUS_LOCAL_OPTIMAL ||
                         (s == STATUS_FEASIBLE && st.OBJROW == 0);
    return optimal ? LTRUE : LFALSE;
}

void SAVE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle) {
    // Starting from 0 makes both handles mean "nothing saved" until their blocks exist; the
    // caller's old handle values are dropped, not released.
    int_handle = real_handle = 0;
    if (!size_block(work, st, BLKINT, NUM_PARAMETERS, int_handle) ||
        !size_block(work, st, BLKREAL8, NUM_PARAMETERS, real_handle)) {
        // When only the second block fails, the first is given back too, so the caller gets both
        // copies or neither.
        RLSBLK(st, int_handle);
        RLSBLK(st, real_handle);
        return;
    }
    GET_PARAMETERS(st);
    for (int32_t i = 1; i <= NUM_PARAMETERS; ++i) {
        put_int(work, st, int_handle, i, st.PARIVAL[i]);
        put_real(work, st, real_handle, i, st.PARRVAL[i]);
    }
}

// The blocks are released even when the values are not put back, so one save serves one restore.
void RESTORE_PARAMETER_VALUES(WORKWORD* work, PRXTYPE& st, int32_t& int_handle, int32_t& real_handle) {
    if (int_handle > 0 && real_handle > 0 && st.SYNTAXMODE == 0) {
        for (int32_t i = 1; i <= NUM_PARAMETERS; ++i) {
            st.PARIVAL[i] = get_int(work, st, int_handle, i);
            st.PARRVAL[i] = get_real(work, st, real_handle, i);
        }
        PUT_PARAMETERS(st);
    }
    RLSBLK(st, int_handle);
    RLSBLK(st, real_handle);
}

int32_t CHECK_INTEGRALITY(WORKWORD* work, PRXTYPE& st) {
    // With COLMAPOFF 0, NEXPVARS 5 and NVARS 8 the positions 6, 7 and 8 are checked. Each holds a
    // variable number, and an entry outside 1..NVARS is passed over.
    for (int32_t j = st.COLMAPOFF + st.NEXPVARS + 1; j <= st.NVARS; ++j) {
        const int32_t k = get_int(work, st, st.COLMAPH, j);
        if (k < 1 || k > st.NVARS) continue;
        const double x = get_real(work, st, st.VARVALH, k);
        const double lb = get_real(work, st, st.VARLBH, k);
        const double ub = get_real(work, st, st.VARUBH, k);
        // An integer variable with a value of INTBIG or more in size fails before its fraction is
        // looked at.
        if (get_int(work, st, st.VARTYPH, k) > 0 &&
            (std::fabs(x) >= INTBIG || std::fabs(x - std::trunc(x)) > st.ABSINT)) {
            st.ERRIA1 = k;
            ERRMSH(work, st, ERR_VARIABLE_VIOLATES_ITS_INTEGRALITY);
            return LFALSE;
        }
        // Without this skip any ordinary value would lie above the mark -1e307 and be reported as
        // a bound violation.
        if (lb == 0.0 && ub == kNoBoundsMark) continue;
        if (x < lb - st.FLFTOL || x > ub + st.FLFTOL) {
            // ERRMSH is handed only the message number, so the value, bounds and variable number
            // must be in the state before the call.
            st.ERRRA1 = x;
            st.ERRRA2 = lb;
            st.ERRRA3 = ub;
            st.ERRIA1 = k;
            ERRMSH(work, st, ERR_VARIABLE_VIOLATES_ITS_BOUNDS);
            return LFALSE;
        }
    }
    return LTRUE;
}

// out must have room for NKBEST values; on an empty store it is left untouched.
int32_t GETMULTIMIPOBJVALS(WORKWORD* work, PRXTYPE& st, double* out) {
    if (st.NKBEST == 0) return 1;
    for (int32_t i = 1; i <= st.NKBEST; ++i) out[i - 1] = get_real(work, st, st.KBOBJH, i);
    return 0;
}

int32_t GETMULTIMIPTRADEOFFS(WORKWORD* work, PRXTYPE& st, const char* name, int32_t length, double* out) {
    int32_t v = 0;
    NAME_TABLE_FIND(work, st, st.SCLNAMEH, name, length, st.SCLHASHH, st.SCLHASHSZ, v);
    // Rejects both a name that was not found (v stays 0) and a variable beyond the stored width.
    // With width 4 and v 2 the values come from elements 2, 6 and 10.
    if (v < 1 || v > st.KBVARWIDTH) return 0;
    for (int32_t i = 1; i <= st.NKBEST; ++i) out[i - 1] = get_real(work, st, st.KBVARVALH, (i - 1) * st.KBVARWIDTH + v);
    return -1;
}
