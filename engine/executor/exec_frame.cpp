// Routines around the run frame of the two interpreters: texts, message
// arguments, error frames, set building on demand and heap lists.
#include "engine/executor/exec_frame.h"

#include <algorithm>
#include <mutex>

#include "engine/executor/operand_tags.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/set_builder.h"

namespace {

// Set building on demand is serialised: symbolic runs on several threads may
// ask for the same set, and the set builder's evaluator writes the message
// fields of the state record. Recursive: a set condition may itself need a
// set built.
std::recursive_mutex& set_building_lock() {
    // A function-local static is constructed once, on first use, even when several threads arrive
    // together.
    static std::recursive_mutex lock;
    return lock;
}

// Changes ASCII letters only and does not depend on the locale; other bytes pass unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Message arguments of the interpreter: the executor's record or the state.
int32_t message_int(const PRXTYPE& st, const ExecFrame& f, int32_t i) {
    // Argument numbers start at 1. Without a status record the executor reads zeros, so an error
    // frame can still be stored.
    if (!f.evaluator) return f.runstat ? f.runstat->ints[i - 1] : 0;
    const int32_t fields[4] = {st.ERRIA1, st.ERRIA2, st.ERRIA3, st.ERRIA4};
    return fields[i - 1];
}
double message_real(const PRXTYPE& st, const ExecFrame& f, int32_t i) {
    if (!f.evaluator) return f.runstat ? f.runstat->reals[i - 1] : 0.0;
    const double fields[3] = {st.ERRRA1, st.ERRRA2, st.ERRRA3};
    // The state record has three real fields, so arguments 4 and 5 read as 0 in the evaluator.
    return i <= 3 ? fields[i - 1] : 0.0;
}

}  // namespace

void refresh_code(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (!f.evaluator) {
        f.code = block_addr(work, st, st.ILISTH);
    } else if (f.code_block > 0) {
        // The offset is added again because the block may have moved. Evaluator code without a
        // known block keeps its present address.
        f.code = block_addr(work, st, f.code_block) + f.code_offset;
    }
}

char* text_chars(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE handle) {
    return reinterpret_cast<char*>(block_addr(work, st, handle));
}

bool new_temp_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n, BLOCK_HANDLE& handle,
                   int32_t& status) {
    const int32_t limit = f.evaluator ? EVAL_TEMP_TEXT_LIMIT : EXEC_TEMP_TEXT_LIMIT;
    if (f.ntexts >= limit) {
        if (!f.evaluator) set_message_int(st, f, 1, f.IP);
        status = f.evaluator ? EVAL_TEXT_LIMIT : RUN_TEXT_LIMIT;
        return false;
    }
    handle = 0;
    // One more character for the terminator; a negative n counts as 0 and still gives a valid
    // empty text.
    int32_t count = std::max(n, 0) + 1;
    int32_t rc = 0;
    SETBLK(BLKCHAR, count, work, st, handle, rc);
    // The allocation may have moved the code block, so the address is fetched again before the
    // result is tested, on failure as well.
    refresh_code(work, st, f);
    if (rc != 0 || handle <= 0) {
        if (handle > 0) RLSBLK(st, handle);
        status = f.evaluator ? EVAL_OUT_OF_MEMORY : RUN_OUT_OF_MEMORY;
        return false;
    }
    // Recording the handle is what lets release_frame free the block at the end of the run.
    f.text[++f.ntexts] = handle;
    char* c = text_chars(work, st, handle);
    // With every byte a terminator, a text shorter than n ends correctly by itself: 3 characters
    // written into a block for 5 give length 3.
    std::fill(c, c + count, TXTSENTINEL);
    return true;
}

// The scan has no upper bound, so the block must contain a terminator.
int32_t BLOCK_TEXT_LENGTH(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle) {
    const char* c = text_chars(work, st, handle);
    int32_t n = 0;
    while (c[n] != TXTSENTINEL) ++n;
    return n;
}

// The end of the right text is tested before the wildcards, so '*' needs a character opposite it:
// "abc" against "AB*" gives 0, but "ab" against "AB*" gives -1.
int32_t TEXT_COMPARE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE left, BLOCK_HANDLE right) {
    const char* l = text_chars(work, st, left);
    const char* r = text_chars(work, st, right);
    const char T = TXTSENTINEL;
    int32_t i = 0;
    for (; l[i] != T; ++i) {
        const char a = l[i], b = r[i];
        if (b == T) return 1;
        if (a == '*' || b == '*') return 0;
        if (a == '%' || b == '%') continue;
        const char ua = upper(a), ub = upper(b);
        // Compared as unsigned bytes, so that characters above 127 sort after ASCII whether or not
        // char is signed.
        if (ua != ub)
            return static_cast<unsigned char>(ua) > static_cast<unsigned char>(ub) ? 1 : -1;
    }
    return r[i] == T ? 0 : -1;
}

void set_message_int(PRXTYPE& st, ExecFrame& f, int32_t i, int32_t v) {
    if (i < 1 || i > 4) return;
    if (!f.evaluator) {
        if (f.runstat) f.runstat->ints[i - 1] = v;
        return;
    }
    int32_t* fields[4] = {&st.ERRIA1, &st.ERRIA2, &st.ERRIA3, &st.ERRIA4};
    *fields[i - 1] = v;
}

void set_message_real(PRXTYPE& st, ExecFrame& f, int32_t i, double v) {
    if (i < 1 || i > 5) return;
    if (!f.evaluator) {
        if (f.runstat) f.runstat->reals[i - 1] = v;
        return;
    }
    double* fields[3] = {&st.ERRRA1, &st.ERRRA2, &st.ERRRA3};
    // Arguments 4 and 5 are dropped in the evaluator, matching the zeros that message_real returns
    // for them.
    if (i <= 3) *fields[i - 1] = v;
}

int32_t PUSH_ERROR_FRAME(WORKWORD*, PRXTYPE& st, ExecFrame& f, int32_t status, int32_t pos,
                         int32_t definite) {
    const int32_t n = f.nframes;
    // Grows well before the arrays are full. Frame 1 (n = 0) asks for 24 elements, n = 1 for 48,
    // which lasts until n = 5 asks for 144.
    if (6 * n + 22 >= f.frame_capacity) {
        int32_t want = 24 * n + 24;
        int32_t ints = want, reals = want, failed_i = 0, failed_r = 0;
        intptr_t pi = f.frame_ints, pr = f.frame_reals;
        ALLOC_HEAP_ARRAY(BLKINT, ints, pi, failed_i);
        // Stored at once, because the old address may be gone even if the second allocation then
        // fails. The capacity changes only when both succeed, so it holds for both arrays.
        if (failed_i == 0) f.frame_ints = pi;
        if (failed_i == 0) ALLOC_HEAP_ARRAY(BLKREAL8, reals, pr, failed_r);
        if (failed_r == 0 && failed_i == 0) f.frame_reals = pr;
        if (failed_i != 0 || failed_r != 0) return LFALSE;
        f.frame_capacity = want;
    }
    // Six ints per frame: status, four message ints, line. Six reals: five message reals, then the
    // definite flag.
    const int32_t base = 6 * n;
    PUT_INT_ELEMENT_PTR(f.frame_ints, base + 1, status);
    for (int32_t i = 1; i <= 4; ++i) PUT_INT_ELEMENT_PTR(f.frame_ints, base + 1 + i, message_int(st, f, i));
    PUT_INT_ELEMENT_PTR(f.frame_ints, base + 6, f.evaluator ? st.ERRLINE : f.line);
    for (int32_t i = 1; i <= 5; ++i) PUT_DBL_ELEMENT_PTR(f.frame_reals, base + i, message_real(st, f, i));
    PUT_DBL_ELEMENT_PTR(f.frame_reals, base + 6, is_true(definite) || definite == 1 ? 1.0 : 0.0);
    f.nframes = n + 1;
    f.flag[pos] = f.nframes;
    return LTRUE;
}

void RESTORE_ERROR_FRAME(WORKWORD*, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t& status,
                         int32_t& definite) {
    // Without a valid frame, status keeps the caller's value, so callers must initialise it. Frame
    // 2 has base 6 and uses elements 7 to 12.
    const int32_t k = f.flag[pos];
    if (k < 1 || k > f.nframes) {
        definite = 0;
        return;
    }
    const int32_t base = 6 * (k - 1);
    GET_INT_ELEMENT_PTR(f.frame_ints, base + 1, status);
    for (int32_t i = 1; i <= 4; ++i) {
        int32_t v = 0;
        GET_INT_ELEMENT_PTR(f.frame_ints, base + 1 + i, v);
        set_message_int(st, f, i, v);
    }
    int32_t line = 0;
    GET_INT_ELEMENT_PTR(f.frame_ints, base + 6, line);
    if (f.evaluator)
        st.ERRLINE = line;
    else
        f.line = line;
    for (int32_t i = 1; i <= 5; ++i) {
        double v = 0.0;
        GET_DBL_ELEMENT_PTR(f.frame_reals, base + i, v);
        set_message_real(st, f, i, v);
    }
    double d = 0.0;
    GET_DBL_ELEMENT_PTR(f.frame_reals, base + 6, d);
    definite = d != 0.0 ? 1 : 0;
}

int32_t raise_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t code, bool definite) {
    if (f.evaluator) {
        f.tag[pos] = TAG_UNDEFINED;
        f.index[pos] = 0;
        // The evaluator stores its errors as definite whatever the argument says, and does not
        // consult deferral_allowed.
        if (!is_true(PUSH_ERROR_FRAME(work, st, f, code, pos, 1))) return EVAL_OUT_OF_MEMORY;
        return 0;
    }
    if (!f.deferral_allowed) return code;
    int32_t stored = LFALSE;
#pragma omp critical(xecutes_error_frame)
    {
        // The entry keeps its tag and index in the executor; only its flag shows the error.
        stored = PUSH_ERROR_FRAME(work, st, f, code, pos, definite ? 1 : 0);
        refresh_code(work, st, f);
    }
    return is_true(stored) ? 0 : RUN_OUT_OF_MEMORY;
}

int32_t consume_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos) {
    if (!has_frame(f, pos)) return 0;
    int32_t status = 0, definite = 0;
    RESTORE_ERROR_FRAME(work, st, f, pos, status, definite);
    return status;
}

// Takes the running procedure's base and its arguments off the top: with top 9, base 4 and 2
// arguments, 3 entries belong to the statement.
int32_t PROC_STATEMENT_DEPTH(WORKWORD* work, PRXTYPE& st, const ExecFrame& f) {
    const int32_t r = f.proc_depth;
    if (r <= 0) return f.top;
    int32_t nargs = 0;
    if (st.PROCNPARH > 0) GET_INT_ELEMENT(block_addr(work, st, st.PROCNPARH), f.proc_number[r], nargs);
    return f.top - (f.proc_stack_base[r] + nargs);
}

// If a build raises MAXVARS from 40 to 46 and NSCLVARS is 10, a reference to variable 12 becomes
// 18, while one to variable 8 stays.
void SHIFT_STACK_VAR_REFS(WORKWORD*, PRXTYPE& st, ExecFrame& f, int32_t delta) {
    if (delta == 0) return;
    for (int32_t k = 1; k <= f.top; ++k)
        if (f.tag[k] == TAG_VARIABLE && f.index[k] > st.NSCLVARS) f.index[k] += delta;
}

int32_t build_unbuilt_set(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t s) {
    std::lock_guard<std::recursive_mutex> guard(set_building_lock());
    // Tested again under the lock, since another thread may have built the set after the caller's
    // unlocked test.
    if (LOAD_INT_ELEMENT_ACQUIRE(block_addr(work, st, st.SETI5H), s) > 0) return 0;
    const int32_t before = st.MAXVARS;
    int32_t status = 0;
    BUILD_SET(work, st, s, status);
    refresh_code(work, st, f);
    if (status != 0) {
        if (f.evaluator) {
            st.ERRIA1 = s;
            return EVAL_SET_BUILD;
        }
        // The executor puts the set number in argument 2, the evaluator in argument 1.
        set_message_int(st, f, 2, s);
        return RUN_SET_BUILD;
    }
    SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    return 0;
}

void fold_tags(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t n) {
    if (f.evaluator) {
        f.tag[pos] = TAG_VALUE;
        f.index[pos] = -1;
        return;
    }
    FOLD_OPERAND_TAGS(work, st, &f.tag[pos], &f.index[pos], n);
}

bool reserve_heap_ints(HeapIntList& list, int32_t n) {
    if (list.used + n <= list.cap) return true;
    // An empty list asking for 1 gets 16; 16 used asking for 1 gets 34; 16 used asking for 50 gets
    // 66. On failure the list keeps its old array and entries.
    int32_t want = std::max({2 * (list.used + 1), list.used + n, 16});
    int32_t failed = 0;
    intptr_t p = list.ptr;
    ALLOC_HEAP_ARRAY(BLKINT, want, p, failed);
    if (failed != 0) return false;
    list.ptr = p;
    list.cap = want;
    return true;
}
