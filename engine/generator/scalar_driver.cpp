// The scalarization drivers: every explicit row of the generated model becomes
// scalar instruction code in the scalar model, the objective first, the
// constraint rows in slot order and the dummy row (when the model needs one)
// last, on every path. The parallel driver scalarizes rows into private
// buffers on an OpenMP team and merges them; the serial driver appends rows
// straight to the scalar model.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/generator/scalar_model_release.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/thread_count.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"
#include "platform/hugepages/huge_pages.h"
#include "platform/korva/scalar_opcodes.h"
#include "platform/stagetimes/stage_times.h"

namespace {

int32_t geti(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}
double getd(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    double v;
    GET_DBL_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}

void trace(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

// Codes other than -1 and 1 all become 'E'.
char row_type_char(int32_t code) { return code == -1 ? 'G' : code == 1 ? 'L' : 'E'; }

// Translates the code of CHECK_INTERRUPT into a scalarization status; 0 means carry on, and
// unlisted codes also give 0.
int32_t interrupt_status(int32_t code) {
    if (code == 1 || code == 4) return SCAL_USER_STOP;
    if (code == 2) return SCAL_TIME_LIMIT;
    if (code == 3) return SCAL_ITER_LIMIT;
    return 0;
}

// Puts the objective row first among the explicit rows (both permutations).
void objective_first(WORKWORD* work, PRXTYPE& st) {
    if (st.OBJROW == 0) return;
    // ROWI2H maps position to row and ROWI3H row to position, so a swap must change both to keep
    // them inverse. With COLMAPOFF 2, row 9 as the objective at position 5 and row 4 at position
    // 3, row 9 moves to position 3 and row 4 to position 5.
    const int32_t p = geti(work, st, st.ROWI3H, st.OBJROW), q = st.COLMAPOFF + 1;
    if (p <= q) return;
    const int32_t other = geti(work, st, st.ROWI2H, q);
    put_int(work, st, st.ROWI2H, q, st.OBJROW);
    put_int(work, st, st.ROWI2H, p, other);
    put_int(work, st, st.ROWI3H, st.OBJROW, q);
    put_int(work, st, st.ROWI3H, other, p);
}

// The column loop shared by both type builders.
void type_column(WORKWORD* work, PRXTYPE& st, int32_t k, char* types, double* lower, double* upper,
                 std::atomic<int32_t>& nint, std::atomic<int32_t>& nbin) {
    const int32_t v = geti(work, st, st.COLMAPH, k + st.COLMAPOFF);
    const int32_t t = geti(work, st, st.VARTYPH, v);
    double lb = getd(work, st, st.VARLBH, v), ub = getd(work, st, st.VARUBH, v);
    // A lower bound of 0 with an upper bound of -PINF stands for a free variable and is widened to
    // both infinities.
    if (lb == 0.0 && ub == -st.PINF) {
        lb = -st.PINF;
        ub = st.PINF;
    }
    char type = 'C';
    if (t != 0) {
        nint.fetch_add(1);
        // Only bounds of exactly 0 and 1 make an integer column binary. It then raises both
        // counters, so NINTTYPED includes the binaries counted in NVTYPED.
        if (lb == 0.0 && ub == 1.0) {
            type = 'B';
            nbin.fetch_add(1);
        } else {
            type = 'I';
        }
    }
    PUT_CHAR_ELEMENT(types, k, type);
    PUT_DBL_ELEMENT(lower, k, lb);
    PUT_DBL_ELEMENT(upper, k, ub);
}

// Makes the three column arrays; status 0, 1 (work array) or 2 (heap).
int32_t make_type_arrays(WORKWORD* work, PRXTYPE& st) {
    // One entry more than there are columns, for the dummy column. The count goes by reference
    // into each resize, so c is set again before every call.
    int32_t n = st.NEXPVARS + 1, s = 0;
    int32_t c = n;
    resize_scalar_array(work, st, BLKCHAR, c, st.VTYPEH, s);
    if (s == 0) {
        c = n;
        resize_scalar_array(work, st, BLKREAL8, c, st.SCVLBH, s);
    }
    if (s == 0) {
        c = n;
        resize_scalar_array(work, st, BLKREAL8, c, st.SCVUBH, s);
    }
    return s;
}

void build_types(WORKWORD* work, PRXTYPE& st, bool parallel) {
    std::atomic<int32_t> nint{0}, nbin{0};
    char* types = static_cast<char*>(scalar_array(work, st, st.VTYPEH));
    double* lower = static_cast<double*>(scalar_array(work, st, st.SCVLBH));
    double* upper = static_cast<double*>(scalar_array(work, st, st.SCVUBH));
    const int32_t n = st.NEXPVARS;
    // Small models stay on one thread. In the parallel loop each k writes only its own entries,
    // and the two counters are atomic.
    if (parallel && n >= 101) {
#pragma omp parallel for schedule(static) num_threads(GET_THREAD_COUNT(st))
        for (int32_t k = 1; k <= n; ++k) type_column(work, st, k, types, lower, upper, nint, nbin);
    } else {
        for (int32_t k = 1; k <= n; ++k) type_column(work, st, k, types, lower, upper, nint, nbin);
    }
    // Entry n + 1 is the column the dummy row refers to: continuous, from 0 to PINF. It is filled
    // in whether or not a dummy row follows.
    PUT_CHAR_ELEMENT(types, n + 1, 'C');
    PUT_DBL_ELEMENT(lower, n + 1, 0.0);
    PUT_DBL_ELEMENT(upper, n + 1, st.PINF);
    st.NINTTYPED = nint.load();
    st.NVTYPED = nbin.load();
}

// Posts the progress bar for the lifetime of the object, so every early return of a driver also
// removes it.
struct Progress {
    PRXTYPE& st;
    Progress(PRXTYPE& s, int32_t steps, const char* text) : st(s) { host().KSBPOST(&st, &steps, text); }
    ~Progress() { host().KSBREMV(); }
    void update(int32_t pos) { host().KSBUPDT(&pos); }
};

// Places the objective placeholder (no objective row): PUSHNUM 0 with the
// constant 0.0.
int32_t objective_placeholder(WORKWORD* work, PRXTYPE& st) {
    st.OBJSENSE = 1;
    st.SCOBJBEG = 0;
    // Two words: the opcode and its operand.
    st.SCOBJLEN = 2;
    int32_t s = 0;
    if (st.MAXSCINS < 2) {
        int32_t c = 256;
        resize_scalar_array(work, st, BLKINT, c, st.SCINSH, s);
        if (s != 0) return s == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
        st.MAXSCINS = c;
    }
    // The words restart at 0 here; the constant count was already cleared by RELEASE_SCALAR_MODEL
    // at the start of either driver.
    st.NSCINS = 0;
    PUSH_SCALAR_WORD(work, st, KSOP_PUSHNUM);
    PUSH_SCALAR_CONSTANT(work, st, 0.0, s);
    return s == 1 ? SCAL_NO_MEMORY : s == 2 ? SCAL_HEAP : 0;
}

bool needs_dummy_row(const PRXTYPE& st) {
    // Counts the constraint rows without the objective. With NUMCON 1, COLMAPOFF 0 and that single
    // row as the objective, n is 0 and a dummy row is needed.
    const int32_t n = st.NUMCON - st.COLMAPOFF - (st.OBJROW != 0 ? 1 : 0);
    return st.NEXPVARS < 1 || n < 1;
}

// Appends the dummy row (the dummy variable equals 0) as constraint row r.
int32_t dummy_row(WORKWORD* work, PRXTYPE& st, int32_t r) {
    int32_t s = 0;
    // The parallel driver has already reserved these two words, so only the serial driver can grow
    // the array here.
    if (st.MAXSCINS < st.NSCINS + 2) {
        int32_t c = st.MAXSCINS + 2;
        resize_scalar_array(work, st, BLKINT, c, st.SCINSH, s);
        if (s != 0) return s == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
        st.MAXSCINS = c;
    }
    // The start must be recorded before the two pushes below move NSCINS on.
    PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), r, st.NSCINS);
    PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), r, 2);
    PUT_CHAR_ELEMENT(scalar_array(work, st, st.SCROWTYPH), r, 'E');
    PUSH_SCALAR_WORD(work, st, KSOP_PUSHVAR);
    // As a 0-based column number NEXPVARS names the extra column: with 4 columns the operand is 4,
    // which is entry 5 of the type and bound arrays.
    PUSH_SCALAR_WORD(work, st, st.NEXPVARS);
    return 0;
}

int32_t size_exactly(WORKWORD* work, PRXTYPE& st) {
    // At least one element is requested even for an empty model, while the recorded capacities
    // keep the true counts, which may be 0.
    int32_t s = 0, c = std::max(st.NSCINS, 1);
    resize_scalar_array(work, st, BLKINT, c, st.SCINSH, s);
    if (s != 0) return s == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
    st.MAXSCINS = st.NSCINS;
    c = std::max(st.NSCCON, 1);
    resize_scalar_array(work, st, BLKREAL8, c, st.SCCONH, s);
    if (s != 0) return s == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
    st.MAXSCCON = st.NSCCON;
    return 0;
}

int32_t make_row_arrays(WORKWORD* work, PRXTYPE& st, int32_t n) {
    int32_t s = 0, c = n;
    resize_scalar_array(work, st, BLKINT, c, st.SCROWBEGH, s);
    if (s == 0) {
        c = n;
        resize_scalar_array(work, st, BLKINT, c, st.SCROWLENH, s);
    }
    if (s == 0) {
        c = n;
        resize_scalar_array(work, st, BLKCHAR, c, st.SCROWTYPH, s);
    }
    return s == 0 ? 0 : s == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
}

// A stochastic model notes, per row, whether its code refers to a random
// variable; the marks start at 0 before the rows are scalarized.
int32_t make_random_marks(WORKWORD* work, PRXTYPE& st) {
    // A negative NSTAGES marks a model that is not stochastic; no marks are made for it, and the
    // drivers then skip writing them.
    if (st.NSTAGES < 0) return 0;
    int32_t c = std::max(st.NUMCON, 1), s = 0;
    SETBLK(BLKINT, c, work, st, st.ROWRANDH, s);
    if (s != 0) return SCAL_NO_MEMORY;
    for (int32_t r = 1; r <= st.NUMCON; ++r) put_int(work, st, st.ROWRANDH, r, 0);
    return 0;
}

// Per-slot results of the parallel row loop: where the row's code lies in
// its thread's arena, and where it goes in the scalar model. Every slot is
// written by its row before it is read, so the slots start uncleared.
struct Slot {
    ArenaRow code;
    // Index into the per-thread rows, or -1 for an objective written in parts, whose pieces lie in
    // several arenas.
    int32_t arena;
    // First word and first constant of the row in the scalar model, both counted from 1.
    int32_t wstart, cstart;
};

struct SlotsDeleter {
    size_t count;
    void operator()(Slot* p) const { hugepages::Allocator<Slot>().deallocate(p, count); }
};

// A worker thread's rows: their code, and the error arguments and trace
// lines of the rows that left any (few), by slot. Threads write their own
// arena's counters at every word: each sits on cache lines of its own.
struct alignas(64) ThreadRows {
    ScalarArena arena;
    std::vector<std::pair<int32_t, RowErrorArgs>> notes;
    int32_t done = 0;  // rows
};

// Copies a row's words, moving its constant operands (the word after
// PUSHNUM) by shift; after PUSHVAR and PUSHRNDV the operand is copied as it
// is. operand carries the state from one piece of a row to the next: 1 when
// the next word is a constant operand, 2 a column operand.
void copy_row_words(const int32_t* from, int32_t n, int32_t* to, int32_t shift, int32_t& operand) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t word = from[i];
        // The operand is handled before the opcode tests because its value may equal an opcode.
        // With shift 5, the words PUSHNUM 0 PUSHVAR 3 become PUSHNUM 5 PUSHVAR 3.
        if (operand != 0) {
            to[i] = operand == 1 ? word + shift : word;
            operand = 0;
            continue;
        }
        to[i] = word;
        if (word == KSOP_PUSHNUM) operand = 1;
        else if (word == KSOP_PUSHVAR || word == KSOP_PUSHRNDV) operand = 2;
    }
}

// Places a row's code at its first word and constant (1-based) in the scalar model.
void place_code(const ArenaRow& code, const ScalarArena& arena, int32_t wstart, int32_t cstart, int32_t* words,
                double* consts) {
    int32_t* to = words + (wstart - 1);
    double* cto = consts + (cstart - 1);
    // A row's constant operands count from 0 within the row, so they move up by the number of
    // constants placed before it: a row whose first constant is number 6 gets shift 5.
    const int32_t shift = cstart - 1;
    int32_t operand = 0, wleft = code.nwords, cleft = code.nconsts;
    // Word and constant pieces may alternate. Each kind advances its own target, and operand
    // survives a constant piece in between, so an opcode at the end of one word piece still
    // governs the first word of the next.
    for (int32_t p = 0; p < code.npieces; ++p) {
        const ScalarArena::Piece& piece = arena.pieces[static_cast<size_t>(code.first_piece + p)];
        if (piece.words) {
            copy_row_words(static_cast<const int32_t*>(piece.at), piece.count, to, shift, operand);
            to += piece.count;
            wleft -= piece.count;
        } else {
            std::memcpy(cto, piece.at, static_cast<size_t>(piece.count) * sizeof(double));
            cto += piece.count;
            cleft -= piece.count;
        }
    }
    // What the pieces did not cover is the tail of the row, which code.words and code.consts point
    // to.
    copy_row_words(code.words, wleft, to, shift, operand);
    if (cleft > 0) std::memcpy(cto, code.consts, static_cast<size_t>(cleft) * sizeof(double));
}

// A row written in parts (LOAD_ROW_PARTS): one part after the other.
void place_parts(const std::vector<ArenaRowPart>& parts, const std::vector<ThreadRows>& per_thread, int32_t wstart,
                 int32_t cstart, int32_t* words, double* consts) {
    for (const ArenaRowPart& part : parts) {
        place_code(part.code, per_thread[static_cast<size_t>(part.arena)].arena, wstart, cstart, words, consts);
        // Each part numbers its constants from 0 again, so both starting points advance by the
        // part just placed: after a part of 10 words and 3 constants placed at 1 and 1, the next
        // goes to 11 and 4.
        wstart += part.code.nwords;
        cstart += part.code.nconsts;
    }
}

}  // namespace

// ---- scalar model arrays -----------------------------------------------------------

void* scalar_array(WORKWORD* work, const PRXTYPE& st, intptr_t slot) {
    // The same slot field holds a plain address in heap mode and a block handle otherwise, so the
    // scalar arrays must be reached through this function.
    if (heap_mode(st)) return reinterpret_cast<void*>(slot);
    return block_addr(work, st, static_cast<BLOCK_HANDLE>(slot));
}

// Makes or resizes the array in slot for count elements. Both count and slot go by reference to
// the allocator and can change; callers that keep a capacity take it from count afterwards. Status
// tells the two kinds of storage apart: 1 for the work array, 2 for the heap.
void resize_scalar_array(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t& count, intptr_t& slot,
                         int32_t& status) {
    status = 0;
    if (heap_mode(st)) {
        int32_t failed = 0;
        ALLOC_HEAP_ARRAY(kind, count, slot, failed);
        if (failed) status = 2;
        return;
    }
    BLOCK_HANDLE h = static_cast<BLOCK_HANDLE>(slot);
    int32_t s = 0;
    SETBLK(kind, count, work, st, h, s);
    slot = h;
    if (s != 0) status = 1;
}

namespace {

void release_scalar_slot(PRXTYPE& st, intptr_t& slot) {
    if (heap_mode(st)) {
        FREE_HEAP_ARRAY(slot);
    } else {
        BLOCK_HANDLE h = static_cast<BLOCK_HANDLE>(slot);
        RLSBLK(st, h);
        // RLSBLK works on the local handle, so the slot itself has to be cleared here.
        slot = 0;
    }
}

}  // namespace

void RELEASE_SCALAR_MODEL(WORKWORD*, PRXTYPE& st) {
    st.MAXSCINS = st.NSCINS = st.MAXSCCON = st.NSCCON = st.SCCONBASE = 0;
    intptr_t* slots[] = {&st.SCCONH, &st.SCROWTYPH, &st.VTYPEH, &st.SCVLBH, &st.SCVUBH,
                         &st.SCINSH, &st.SCROWBEGH, &st.SCROWLENH, &st.SCROWMAPH};
    for (intptr_t* slot : slots) release_scalar_slot(st, *slot);
}

void RELEASE_SCALAR_CODE(WORKWORD*, PRXTYPE& st) {
    // Drops only the instruction words and constants; the row, type and bound arrays stay.
    st.MAXSCINS = st.NSCINS = st.MAXSCCON = st.NSCCON = st.SCCONBASE = 0;
    release_scalar_slot(st, st.SCINSH);
    release_scalar_slot(st, st.SCCONH);
}

int32_t SCALAR_STATUS_MESSAGE(int32_t status, bool row_wise) {
    switch (status) {
    case 1: return ERR_GENERATOR_OUT_OF_MEMORY;
    case 2: case 3: case 4: return ERR_STACK_OVERFLOW_EXPRESSION_TOO;
    case 5: return ERR_ARITHMETIC_ERROR_GENERATING_MODEL;
    case 6: return ERR_NOT_ENOUGH_VIRTUAL_SYSTEM;
    case 7: return ERR_KORVA_API_ERROR;
    case 8: return ERR_MODEL_NONLINEAR_NOT_GENERATED;
    case 9: return ERR_USER_INTERRUPT;
    case 10: return ERR_TIME_LIMIT_EXCEEDED;
    case 11: return ERR_ITERATION_LIMIT_EXCEEDED;
    case 12: return ERR_MODEL_CONTAINS_MORE_VACUOUS;
    case 13: return ERR_INVALID_SET_REFERENCE_FOUND;
    case 14: return ERR_INVALID_UNSUPPORTED_FUNCTION_CODE;
    case 15: return ERR_UNSUPPORTED_STRING_ARITHMETIC_OPERATION;
    // One status has two messages, depending on whether the model was generated row by row.
    case 16: return row_wise ? ERR_ARITHMETIC_ERROR_CONSTRAINT : ERR_PREFIX_FUNCTION_EXPECTED_NUMERIC;
    case SCAL_NOT_BUILT: return ERR_COMMAND_NOT_SUPPORTED;
    // Status 0 and unknown codes have no message.
    default: return -1;
    }
}

// ---- variable types ----------------------------------------------------------------

void BUILDVTYPEARRAY_P(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    st.NINTTYPED = st.NVTYPED = 0;
    // Either kind of failure is reported as 2 here, while the serial builder passes 1 or 2
    // through.
    if (make_type_arrays(work, st) != 0) {
        status = 2;
        return;
    }
    int32_t t0 = 0, t1 = 0;
    CLOCK_HUNDREDTHS(t0);
    build_types(work, st, true);
    if (st.TRACELV >= 1) {
        CLOCK_HUNDREDTHS(t1);
        trace(st, ListLine().text(" Buildvtypearray loop time: ").real((t1 - t0) / 100.0).str());
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        host().PRINTB();
    }
    status = 0;
}

void BUILDVTYPEARRAY(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    st.NINTTYPED = st.NVTYPED = 0;
    status = make_type_arrays(work, st);
    if (status != 0) return;
    build_types(work, st, false);
}

// ---- convex row list -----------------------------------------------------------------

void APPEND_CONVEX_ROW(WORKWORD*, PRXTYPE& st, int32_t row, int32_t kind, int32_t& status) {
    // Adds one entry to two arrays that grow together. The count is raised first and taken back
    // when growing fails, so the list keeps its earlier entries. The function has no lock of its
    // own: the parallel driver calls it inside a critical section.
    ++st.NCVXROWS;
    if (st.NCVXROWS > st.MAXCVXROWS) {
        // Doubles the capacity with a floor of 256: 0 becomes 256, and 256 becomes 512.
        int32_t want = 2 * st.MAXCVXROWS;
        if (want <= 256) want = 256;
        int32_t failed = 0, c = want;
        ALLOC_HEAP_ARRAY(BLKINT, c, st.CVXROWS, failed);
        int32_t failed2 = 1;
        if (!failed) {
            c = want;
            ALLOC_HEAP_ARRAY(BLKINT, c, st.CVXKINDS, failed2);
        }
        if (failed || failed2) {
            --st.NCVXROWS;
            status = 1;
            return;
        }
        st.MAXCVXROWS = c;
    }
    PUT_INT_ELEMENT_PTR(st.CVXROWS, st.NCVXROWS, row);
    PUT_INT_ELEMENT_PTR(st.CVXKINDS, st.NCVXROWS, kind);
    status = 0;
}

void FREE_CONVEX_ROW_LIST(PRXTYPE& st) {
    FREE_HEAP_ARRAY(st.CVXROWS);
    FREE_HEAP_ARRAY(st.CVXKINDS);
    st.NCVXROWS = st.MAXCVXROWS = 0;
}

void TRIM_CONVEX_ROW_LIST(PRXTYPE& st) {
    if (st.MAXCVXROWS <= 0 || st.NCVXROWS <= 0) {
        FREE_CONVEX_ROW_LIST(st);
        return;
    }
    // A failed shrink keeps the larger arrays, which still hold every entry.
    int32_t c1 = st.NCVXROWS, c2 = st.NCVXROWS, f1 = 0, f2 = 0;
    // The resize works on copies of the addresses, and st takes over a new one only after success.
    intptr_t rows = st.CVXROWS, kinds = st.CVXKINDS;
    ALLOC_HEAP_ARRAY(BLKINT, c1, rows, f1);
    if (!f1) st.CVXROWS = rows;
    ALLOC_HEAP_ARRAY(BLKINT, c2, kinds, f2);
    if (!f2) st.CVXKINDS = kinds;
    if (!f1 && !f2) st.MAXCVXROWS = c1;
}

void SET_CONSTRAINT_PROPERTIES(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    const int32_t f = st.OBJROW != 0 ? 1 : 0;
    status = 0;
    for (int32_t i = 1; i <= st.NCVXROWS; ++i) {
        int32_t row, kind;
        GET_INT_ELEMENT_PTR(st.CVXROWS, i, row);
        GET_INT_ELEMENT_PTR(st.CVXKINDS, i, kind);
        // The 0-based number among the constraints, which relies on objective_first() having put
        // the objective in front. With COLMAPOFF 2 and an objective, the row at position 6 gets 6
        // - 2 - 1 - 1 = 2.
        const int32_t index = geti(work, st, st.ROWI3H, row) - st.COLMAPOFF - f - 1;
        const int32_t property = kind == 1 ? 3 : kind == 2 ? 4 : -100;
        status = W_KSsetConstraintProperty(&st.KSMODEL, index, property);
        // The first positive code ends the walk and goes to the caller; a negative one does not
        // stop it and is turned into 0 at the end.
        if (status > 0) return;
    }
    if (status < 0) status = 0;
}

// ---- the parallel driver -----------------------------------------------------------------

void SCALARIZEMODEL_P(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    if (!heap_mode(st)) {
        trace(st, " MUST USE C MEMORY ALLOCATIONS");
        host().PRINTB();
        status = SCAL_HEAP;
        return;
    }
    FREE_CONVEX_ROW_LIST(st);
    RELEASE_SCALAR_MODEL(work, st);
    // Must come before any slot is used: slot k stands for position COLMAPOFF + k in both loops
    // below, and the parts path needs the objective in slot 1.
    objective_first(work, st);
    const int32_t n = st.NUMCON - st.COLMAPOFF;
    st.OBJSENSE = st.SCOBJBEG = st.SCOBJLEN = 0;
    Progress bar(st, n, " Scalarizing model ...");
    // Written by the rows' own threads, from fresh pages.
    const size_t nslots = static_cast<size_t>(std::max(n, 0)) + 1;
    // Slots are numbered from 1 like the rows, hence the one extra element; slot 0 stays unused.
    std::unique_ptr<Slot[], SlotsDeleter> slots(hugepages::Allocator<Slot>().allocate(nslots), SlotsDeleter{nslots});
    const int32_t threads = GET_THREAD_COUNT(st);
    std::vector<ThreadRows> per_thread(static_cast<size_t>(std::max(threads, 1)));

    std::atomic<int32_t> shared_status{0}, interrupt{0}, failed_slot{0};
    // Rows done, added up 16 at a time: a counter every thread wrote at every
    // row would keep moving its cache line between them.
    alignas(64) std::atomic<int32_t> progress{0};
    int32_t t0 = 0, t1 = 0;
    CLOCK_HUNDREDTHS(t0);
    const bool stochastic = st.NSTAGES >= 0;
    if (int32_t s = make_random_marks(work, st)) {
        status = s;
        return;
    }
    // The objective (slot 1), often much the longest row, is written in
    // parts on every thread first when it is long enough.
    std::vector<ArenaRowPart> objective_parts;
    // With a single thread, or when the objective is not in slot 1, the ordinary row loop handles
    // the objective.
    if (st.OBJROW != 0 && n >= 1 && threads > 1 && geti(work, st, st.ROWI2H, st.COLMAPOFF + 1) == st.OBJROW) {
        std::optional<stagetimes::Stage> objective_time;
        if (stagetimes::enabled()) objective_time.emplace("  objective row");
        std::vector<ScalarArena*> arenas;
        for (ThreadRows& t : per_thread) arenas.push_back(&t.arena);
        if (LOAD_ROW_PARTS(work, st, st.OBJROW, threads, arenas.data(), objective_parts)) {
            // The slot gets only the summed sizes, which the placement needs; arena -1 later sends
            // it to place_parts().
            Slot& slot = slots[1];
            slot.code = ArenaRow{};
            slot.arena = -1;
            for (const ArenaRowPart& part : objective_parts) {
                slot.code.nwords += part.code.nwords;
                slot.code.nconsts += part.code.nconsts;
            }
            ++per_thread[0].done;
        }
    }
    // With parts present slot 1 is finished, and loading it again would overwrite its sizes.
    const int32_t first_row = objective_parts.empty() ? 1 : 2;
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (n > 1)
    for (int32_t k = first_row; k <= n; ++k) {
        Slot& slot = slots[k];
        // An OpenMP loop cannot be left early, so after a failure or interrupt the remaining rows
        // pass through here and get an empty slot.
        if (shared_status.load() != 0 || interrupt.load() != 0) {
            slot.code = ArenaRow{};
            slot.arena = 0;
            continue;
        }
        const int32_t p = st.COLMAPOFF + k;
        const int32_t thread = omp_get_thread_num();
        ThreadRows& mine = per_thread[static_cast<size_t>(thread)];
        RowErrorArgs errs;
        if (st.TRACELV >= 4)
            errs.traces.push_back(ListLine().text("(row,thread): ").integer(p).text(" ").integer(thread).str());
        if (++mine.done % 16 == 0) progress.fetch_add(16);
        // Only the thread that entered the parallel region talks to the host and polls for
        // interrupts; the others see the result through the shared flag.
        if (thread == 0) {
            // The full sixteens of this thread are already in progress, so only its remainder is
            // added: with 64 in progress and 37 rows of its own, 64 + 5 is shown.
            bar.update(progress.load(std::memory_order_relaxed) + mine.done % 16);
            REFRESH_STATUS_WINDOW(st, 0);
            if (interrupt.load() == 0) {
                const int32_t v = CHECK_INTERRUPT(st);
                if (v != 0) interrupt.store(v);
            }
        }
        const int32_t row = geti(work, st, st.ROWI2H, p);
        int32_t stage = -1, convex = 0, random = 0, rs = 0;
        slot.arena = thread;
        // The objective is one row, often the longest: its time shows
        // what one thread adds to the stage.
        std::optional<stagetimes::Stage> objective_time;
        if (row == st.OBJROW && stagetimes::enabled()) objective_time.emplace("  objective row");
        LOAD_ROW_FRAME_ARENA(work, st, row, stage, convex, random, mine.arena, slot.code, errs, rs);
        objective_time.reset();
        if (rs != 0 || !errs.traces.empty()) mine.notes.emplace_back(k, std::move(errs));
        if (rs != 0) {
            int32_t expected = 0;
            // Only the first failure gets its status in, and only that thread writes failed_slot.
            // The slot is stored after the status, so it must not be read before the loop has
            // ended.
            if (shared_status.compare_exchange_strong(expected, rs)) failed_slot.store(k);
        }
        // Each row has its own mark, so no two threads write the same entry.
        if (stochastic && st.ROWRANDH > 0) put_int(work, st, st.ROWRANDH, row, random);
        // The list is shared and may be reallocated while it grows, hence the critical section.
        // Its order follows the threads and can differ between runs; each entry carries its row
        // number, so SET_CONSTRAINT_PROPERTIES does not depend on it.
        if (convex > 0) {
            int32_t cs = 0;
#pragma omp critical(scalar_convex)
            APPEND_CONVEX_ROW(work, st, row, convex, cs);
            if (cs != 0) {
                int32_t expected = 0;
                shared_status.compare_exchange_strong(expected, SCAL_HEAP);
            }
        }
    }
    int32_t done = 0;
    for (const ThreadRows& t : per_thread) done += t.done;
    bar.update(done);
    // The rows' trace lines, written by this thread in row order.
    std::vector<std::pair<int32_t, RowErrorArgs>*> notes;
    for (ThreadRows& t : per_thread)
        for (auto& note : t.notes) notes.push_back(&note);
    // A slot leaves at most one note, so the order is unique.
    std::sort(notes.begin(), notes.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (auto* note : notes) note->second.write_traces(st);

    // The common exit from here on. A failure drops the scalar model and the convex row list, and
    // the arenas are released in either case. On success they were already released after
    // placement, so release() has to tolerate a second call.
    auto finish = [&](int32_t s) {
        status = s;
        if (status != 0) RELEASE_SCALAR_MODEL(work, st);
        if (status <= 0) TRIM_CONVEX_ROW_LIST(st);
        else FREE_CONVEX_ROW_LIST(st);
        for (ThreadRows& t : per_thread) t.arena.release();
    };
    if (shared_status.load() != 0) {
        // The reported row's error arguments, copied after the join.
        for (auto* note : notes)
            if (note->first == failed_slot.load()) note->second.apply(st);
        return finish(shared_status.load());
    }
    // A row error takes precedence over an interrupt, as it was tested first.
    if (int32_t s = interrupt_status(interrupt.load())) return finish(s);
    if (st.TRACELV >= 1) {
        CLOCK_HUNDREDTHS(t1);
        trace(st, ListLine().text(" SCALARIZATION LOOP 1 TIME: ").real((t1 - t0) / 100.0).str());
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        host().PRINTB();
    }
    int32_t vs = 0;
    BUILDVTYPEARRAY_P(work, st, vs);
    if (vs != 0) return finish(vs == 1 ? SCAL_NO_MEMORY : SCAL_HEAP);
    // One entry more than there are slots leaves room for the dummy row.
    if (make_row_arrays(work, st, n + 1) != 0) return finish(SCAL_HEAP);

    st.NSCINS = 0;
    if (st.OBJROW == 0) {
        if (int32_t s = objective_placeholder(work, st)) return finish(s);
    }
    // Placement: objective placeholder, the rows in slot order, the dummy row.
    int32_t w = st.NSCINS, c = st.NSCCON, obj_slot = n + 1;
    // Running totals give every row its place before anything is copied, which is what lets the
    // copy loop run in parallel. From w = 0, rows of 4, 6 and 3 words start at 1, 5 and 11.
    // Without an objective row obj_slot stays n + 1, beyond every slot.
    for (int32_t k = 1; k <= n; ++k) {
        if (geti(work, st, st.ROWI2H, st.COLMAPOFF + k) == st.OBJROW) obj_slot = k;
        slots[k].wstart = w + 1;
        slots[k].cstart = c + 1;
        w += slots[k].code.nwords;
        c += slots[k].code.nconsts;
    }
    const int32_t constraints = n - (obj_slot <= n ? 1 : 0);
    st.DUMMYROW = needs_dummy_row(st) ? 1 : 0;
    // The two words of the dummy row are reserved now, so dummy_row() does not resize the array
    // after the rows are in place.
    const int32_t total_words = w + 2 * st.DUMMYROW;
    {
        int32_t s = 0, cap = std::max(total_words, 1);
        // An objective placeholder is already stored in these arrays, so this step depends on the
        // resize keeping their contents.
        resize_scalar_array(work, st, BLKINT, cap, st.SCINSH, s);
        if (s != 0) return finish(SCAL_HEAP);
        cap = std::max(c, 1);
        resize_scalar_array(work, st, BLKREAL8, cap, st.SCCONH, s);
        if (s != 0) return finish(SCAL_HEAP);
    }
    st.NSCINS = w;
    st.NSCCON = c;
    st.MAXSCCON = c;
    CLOCK_HUNDREDTHS(t0);
    int32_t* words = static_cast<int32_t*>(scalar_array(work, st, st.SCINSH));
    double* consts = static_cast<double*>(scalar_array(work, st, st.SCCONH));
    // Both are filled once, front to back, by the loop below.
    hugepages::advise(words, static_cast<size_t>(total_words) * sizeof(int32_t));
    hugepages::advise(consts, static_cast<size_t>(c) * sizeof(double));
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (n > 1)
    for (int32_t k = 1; k <= n; ++k) {
        Slot& slot = slots[k];
        const int32_t row = geti(work, st, st.ROWI2H, st.COLMAPOFF + k);
        const int32_t code = geti(work, st, st.ROWTYPH, row);
        // Starts are stored from 0 while wstart counts from 1: a row placed at word 5 gets start
        // 4.
        const int32_t s = slot.wstart;
        if (slot.arena < 0)
            place_parts(objective_parts, per_thread, slot.wstart, slot.cstart, words, consts);
        else
            place_code(slot.code, per_thread[static_cast<size_t>(slot.arena)].arena, slot.wstart, slot.cstart, words,
                       consts);
        // Only one slot holds the objective, so a single thread writes these shared fields.
        if (row == st.OBJROW) {
            st.SCOBJBEG = s - 1;
            st.SCOBJLEN = slot.code.nwords;
            st.OBJSENSE = code == -2 ? 1 : -1;
        } else {
            // Closes the gap left by the objective: with it in slot 1, slot 2 becomes constraint
            // 1.
            const int32_t r = k < obj_slot ? k : k - 1;
            PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), r, s - 1);
            PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), r, slot.code.nwords);
            PUT_CHAR_ELEMENT(scalar_array(work, st, st.SCROWTYPH), r, row_type_char(code));
        }
    }
    // The code now lives in the scalar arrays, so the arenas can go; before the loop above ended
    // they were still its source.
    for (ThreadRows& t : per_thread) t.arena.release();
    // Has to be set before dummy_row(), which compares it with NSCINS + 2; the two are equal here,
    // so nothing grows.
    st.MAXSCINS = total_words;
    if (st.DUMMYROW == 1) {
        if (int32_t s = dummy_row(work, st, constraints + 1)) return finish(s);
    }
    st.MAXSCINS = st.NSCINS;
    if (st.TRACELV >= 1) {
        CLOCK_HUNDREDTHS(t1);
        trace(st, ListLine().text(" SCALARIZATION LOOP 2 TIME: ").real((t1 - t0) / 100.0).str());
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        host().PRINTB();
    }
    finish(0);
}

// ---- the serial driver ---------------------------------------------------------------------

void SCALARIZEMODEL(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    FREE_CONVEX_ROW_LIST(st);
    RELEASE_SCALAR_MODEL(work, st);
    objective_first(work, st);
    const int32_t n = st.NUMCON - st.COLMAPOFF;
    // Every failure below leaves neither a partial scalar model nor a convex row list behind.
    auto fail = [&](int32_t s) {
        status = s;
        RELEASE_SCALAR_MODEL(work, st);
        FREE_CONVEX_ROW_LIST(st);
    };
    int32_t vs = 0;
    // Types and row arrays come first because the loop below writes each row's start, length and
    // type as soon as the row is loaded.
    BUILDVTYPEARRAY(work, st, vs);
    if (vs != 0) return fail(vs == 1 ? SCAL_NO_MEMORY : SCAL_HEAP);
    if (int32_t s = make_row_arrays(work, st, n + 1)) return fail(s);
    if (int32_t s = make_random_marks(work, st)) return fail(s);
    if (st.OBJROW == 0) {
        // The placeholder's words come first in the array, so the rows are appended behind them.
        if (int32_t s = objective_placeholder(work, st)) return fail(s);
    } else {
        st.OBJSENSE = st.SCOBJBEG = st.SCOBJLEN = 0;
    }
    Progress bar(st, n, " Scalarizing model ...");
    int32_t r = 0;
    for (int32_t p = st.COLMAPOFF + 1; p <= st.NUMCON; ++p) {
        bar.update(p - st.COLMAPOFF);
        REFRESH_STATUS_WINDOW(st, 0);
        // The interrupt is polled before every row, and a stop discards what was built so far.
        if (int32_t s = interrupt_status(CHECK_INTERRUPT(st))) return fail(s);
        const int32_t row = geti(work, st, st.ROWI2H, p);
        const int32_t code = geti(work, st, st.ROWTYPH, row);
        // Taken before the row is loaded: the length is the growth of NSCINS, so a start of 2 and
        // a count of 9 afterwards give 7 words.
        const int32_t begin = st.NSCINS;
        int32_t stage = -1, convex = 0, random = 0, rs = 0;
        LOAD_ROW_FRAME_SERIAL(work, st, row, stage, convex, random, rs, true);
        if (rs != 0) return fail(rs);
        if (st.NSTAGES >= 0 && st.ROWRANDH > 0) put_int(work, st, st.ROWRANDH, row, random);
        if (row == st.OBJROW) {
            st.SCOBJBEG = begin;
            st.SCOBJLEN = st.NSCINS - begin;
            st.OBJSENSE = code == -2 ? 1 : -1;
        } else {
            // Counts constraints only, so the objective leaves no gap in the row arrays.
            ++r;
            PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), r, begin);
            PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), r, st.NSCINS - begin);
            PUT_CHAR_ELEMENT(scalar_array(work, st, st.SCROWTYPH), r, row_type_char(code));
        }
    }
    TRIM_CONVEX_ROW_LIST(st);
    st.DUMMYROW = needs_dummy_row(st) ? 1 : 0;
    if (st.DUMMYROW == 1) {
        // Uses the spare entry of the row arrays, directly after the last constraint.
        if (int32_t s = dummy_row(work, st, r + 1)) return fail(s);
    }
    // Runs last because the dummy row may still add words. Unlike the trimming of the convex row
    // list, a failed resize here fails the whole scalarization.
    if (int32_t s = size_exactly(work, st)) return fail(s);
    status = 0;
}
