// The operators of both interpreters (opcodes 21, 22, 31-45): arithmetic,
// comparisons, logic, MAX/MIN, text joining and repetition, and the CALC
// assignment test of SUB.
#include <algorithm>
#include <cmath>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/operators.h"
#include "engine/kernel/memory.h"
#include "platform/korva/constant_fold.h"

namespace {

enum class PowerOutcome { Value, ZeroKept, Undefined };

// The guarded power x ^ y. Undefined gives the substitute value that the
// evaluator returns; ZeroKept means the result is 0 with L's tag unchanged.
PowerOutcome guarded_power(double x, double y, double bigm, bool sign_power, double& out, double& substitute) {
    double a = x;
    double sign = 1.0;
    // A zero base is settled before the 1/a below would divide by it. 0^0 gives the substitute -(1
    // + 1) = -2, and 0^-2 gives -(1 + 3) = -4.
    if (x == 0.0) {
        if (y > 0.0) {
            out = 0.0;
            return PowerOutcome::ZeroKept;
        }
        substitute = -(std::fabs(x - 1.0) + std::fabs(y - 1.0));
        return PowerOutcome::Undefined;
    }
    if (x < 0.0) {
        // The remainder of y by 2, with the sign of y: 3 gives 1, -3 gives -1, 4 gives 0. An odd y
        // makes the result negative, an even one leaves it positive, and a fraction is undefined:
        // (-8)^0.5 gives the substitute -(7 + 0.5) = -7.5.
        const double r = y - 2.0 * std::trunc(y / 2.0);
        if (std::fabs(r) == 1.0) {
            sign = -1.0;
        } else if (r != 0.0) {
            substitute = -(std::fabs(1.0 - std::fabs(x)) + std::fabs(1.0 - y));
            return PowerOutcome::Undefined;
        }
        a = std::fabs(x);
    }
    // With |y| at most 1 the result lies between a and 1/a, so the range test is skipped.
    if (std::fabs(y) > 1.0) {
        const double m = std::max(a, 1.0 / a);
        const double t = std::fabs(y) / bigm;
        // The test is |y| * |ln a| <= bigm, m being whichever of a and 1/a is at least 1. As 0.25
        // * m + 1 is above ln m for every such m, passing the first half implies the second and
        // saves the logarithm.
        const bool in_range = (0.25 * m + 1.0) * t <= 1.0 || std::log(m) * t <= 1.0;
        if (!in_range) {
            // Out of range, a result growing without bound is undefined, while one shrinking
            // toward nothing is taken as 0.
            if ((a > 1.0 && y > 0.0) || (a < 1.0 && y < 0.0)) {
                substitute = -2.0 * std::fabs(y - 1.0);
                return PowerOutcome::Undefined;
            }
            out = 0.0;
            return PowerOutcome::ZeroKept;
        }
    }
    // The power is taken of the magnitude, and the sign found above is put back afterwards. With
    // sign_power the result is the negated magnitude, so 3^2 gives -9.
    out = korva::power_value(a, y);
    if (sign < 0.0) out = -out;
    if (sign_power) out = -std::fabs(out);
    return PowerOutcome::Value;
}

bool is_plain(const ExecFrame& f, int32_t pos) { return f.tag[pos] == TAG_VALUE; }

// Undefined arithmetic on L's entry (status 5): deferred when allowed.
int32_t undefined_arithmetic(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t at, bool definite,
                             double substitute) {
    // Both integer slots of the message get the operator's position. The substitute is passed on
    // in the evaluator only, so the executor's callers may give 0.
    set_message_int(st, f, 1, at);
    set_message_int(st, f, 3, at);
    if (f.evaluator) set_message_real(st, f, 1, substitute);
    return raise_error(work, st, f, l, f.evaluator ? EVAL_UNDEFINED_ARITHMETIC : RUN_UNDEFINED_ARITHMETIC,
                       definite);
}

// The evaluator's deferred misuse of a text (status 15) on L's entry.
int32_t text_misuse(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t at) {
    set_message_int(st, f, 1, at);
    set_message_int(st, f, 3, at);
    return raise_error(work, st, f, l, EVAL_TEXT_MISUSE, true);
}

// Merges the flags of L and R into L; true when L then carries a frame.
bool merge_frames(ExecFrame& f, int32_t l, int32_t r) {
    // With no frame open the flags are not even read. Otherwise the larger flag wins, and R's flag
    // must be merged before its entry is forgotten.
    if (f.nframes <= 0) return false;
    f.flag[l] = std::max(f.flag[l], f.flag[r]);
    return f.flag[l] > 0;
}

void mark_undefined(ExecFrame& f, int32_t l) {
    f.tag[l] = TAG_UNDEFINED;
    f.index[l] = -1;
}

// 'ab' + 'cde': R's characters appended to L's block.
int32_t join_texts(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t r) {
    // The value of a text entry is its length. For 'ab' + 'cde' the block is sized to 6, R is
    // copied to offset 2, the sentinel goes to offset 5 and the new length is 5.
    const int32_t m = static_cast<int32_t>(f.value[l]);
    const int32_t n = static_cast<int32_t>(f.value[r]);
    BLOCK_HANDLE left = f.index[l];
    BLOCK_HANDLE right = f.index[r];
    int32_t count = m + n + 1, rc = 0;
    SETBLK(BLKCHAR, count, work, st, left, rc);
    refresh_code(work, st, f);
    if (rc != 0) return f.evaluator ? EVAL_OUT_OF_MEMORY : RUN_OUT_OF_MEMORY;
    // Both character pointers are taken after SETBLK, so that a block moved by the resizing leaves
    // no stale pointer.
    char* target = text_chars(work, st, left);
    const char* source = text_chars(work, st, right);
    std::copy(source, source + n, target + m);
    target[m + n] = TXTSENTINEL;
    f.value[l] = m + n;
    if (!f.evaluator) {
        // The right text is used up: give its block back at once.
        int32_t one = 1;
        SETBLK(BLKCHAR, one, work, st, right, rc);
        // Only the newest entry of the text list can be popped. A right text that is not the last
        // one listed stays there, shrunk to one character.
        if (f.ntexts > 0 && f.text[f.ntexts] == f.index[r]) {
            RLSBLK(st, f.text[f.ntexts]);
            --f.ntexts;
        }
        refresh_code(work, st, f);
    }
    return 0;
}

// 3 * 'ab': R's text repeated, the result in L's entry.
int32_t repeat_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t r) {
    BLOCK_HANDLE h = f.index[r];
    const int32_t len = BLOCK_TEXT_LENGTH(work, st, h);
    // The count is capped before the cast, which would be undefined for a value beyond int32_t. It
    // is cut toward zero, so 2.9 repeats twice, and a negative count gives the empty text.
    const int32_t k = std::max(0, static_cast<int32_t>(std::trunc(std::min(f.value[l], 1e9))));
    int32_t count = k * len + 1, rc = 0;
    SETBLK(BLKCHAR, count, work, st, h, rc);
    refresh_code(work, st, f);
    if (rc != 0) return f.evaluator ? EVAL_OUT_OF_MEMORY : RUN_OUT_OF_MEMORY;
    char* c = text_chars(work, st, h);
    // The result is built in R's own block, where the first copy already stands, so copying starts
    // at 1. For 3 * 'ab' the copies go to offsets 2 and 4, and the sentinel to 6.
    for (int32_t copy = 1; copy < k; ++copy) std::copy(c, c + len, c + copy * len);
    c[k * len] = TXTSENTINEL;
    f.value[l] = k * len;
    f.tag[l] = TAG_TEXT;
    // L held a number until now, so it must take over R's block handle as well as the text tag.
    f.index[l] = h;
    return 0;
}

// The CALC assignment test of SUB in numeric runs: X = expression, compiled
// as X - (expression) and ENDROW EQ, notes the pending assignment.
int32_t note_assignment(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t r, double right) {
    // Line marks between the subtraction and the row's end are consumed here. IP stays moved even
    // when the tests below fail, and f.line already holds the line they gave.
    while (f.IP + 2 <= f.IEND && code_word(f, f.IP + 1) == OP_LINEMARK) {
        f.line = code_word(f, f.IP + 2);
        f.IP += 2;
    }
    // A return of 0 means no error, whether or not an assignment was noted, and the caller then
    // carries out the subtraction as usual.
    if (f.IP + 2 > f.IEND || code_word(f, f.IP + 1) != OP_ENDROW || code_word(f, f.IP + 2) != 0) return 0;
    if (PROC_STATEMENT_DEPTH(work, st, f) != 2) return 0;
    if (f.tag[l] == TAG_SUBMODEL || f.tag[r] == TAG_SUBMODEL) return RUN_SUBMODEL_MISUSE;
    if (is_text(f, r) || f.tag[l] != TAG_VARIABLE) return 0;
    if (has_frame(f, r)) return consume_error(work, st, f, r);
    f.pending_var = f.index[l];
    // The caller has already negated R's value on the stack, so the value to assign comes in
    // separately through right.
    f.pending_value = right;
    return 0;
}

// Numbers are compared exactly, without a tolerance. For AND and OR anything but 0 is true.
bool compare(int32_t opcode, double a, double b) {
    switch (opcode) {
        case OP_CMPEQ: return a == b;
        case OP_CMPNE: return a != b;
        case OP_CMPLE: return a <= b;
        case OP_CMPGE: return a >= b;
        case OP_CMPLT: return a < b;
        case OP_CMPGT: return a > b;
        case OP_AND: return a != 0.0 && b != 0.0;
        default: return a != 0.0 || b != 0.0;  // OR
    }
}

// c must be exactly -1, 0 or 1, since <= is tested as "not 1" and >= as "not -1". AND and OR must
// not come here, as they would be taken for >.
bool compare_texts(int32_t opcode, int32_t c) {
    switch (opcode) {
        case OP_CMPEQ: return c == 0;
        case OP_CMPNE: return c != 0;
        case OP_CMPLE: return c != 1;
        case OP_CMPGE: return c != -1;
        case OP_CMPLT: return c == -1;
        default: return c == 1;  // CMPGT
    }
}

// Relies on the opcodes from CMPEQ to OR being consecutive, with AND and OR after CMPGT.
bool is_comparison(int32_t opcode) { return opcode >= OP_CMPEQ && opcode <= OP_OR; }

int32_t power(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t l, int32_t r, int32_t at, bool sign_power) {
    double out = 0.0, substitute = 0.0;
    // Only a power of two plain values is reported as definite; a variable in either operand makes
    // it indefinite.
    const bool definite = is_plain(f, l) && is_plain(f, r);
    switch (guarded_power(f.value[l], f.value[r], st.BIGM, sign_power, out, substitute)) {
        case PowerOutcome::Undefined: return undefined_arithmetic(work, st, f, l, at, definite, substitute);
        // Returns before the tags are folded, so L keeps its own tag and index.
        case PowerOutcome::ZeroKept: f.value[l] = 0.0; return 0;
        case PowerOutcome::Value: break;
    }
    fold_tags(work, st, f, l, 2);
    f.value[l] = out;
    return 0;
}

// A binary operator of the executor.
int32_t executor_binary(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t at) {
    const int32_t r = f.top;
    const int32_t l = r - 1;
    double right = f.value[r];
    // SUB is carried out as the addition of the negated right operand, which is why it shares the
    // ADD case below. The original value is kept for the assignment test.
    if (opcode == OP_SUB) {
        f.value[r] = -right;
        if (f.numeric) {
            if (const int32_t s = note_assignment(work, st, f, l, r, right); s != 0) return s;
        }
    }
    f.top = l;
    // Frames are looked at before texts, so an entry carrying a frame raises no text error here.
    // Operators other than +, - and * leave L's tag and value as they were.
    if (merge_frames(f, l, r)) {
        if (opcode == OP_ADD || opcode == OP_SUB || opcode == OP_MUL) mark_undefined(f, l);
        return 0;
    }
    const bool lt = is_text(f, l), rt = is_text(f, r);
    if (opcode == OP_ADD && lt && rt) return join_texts(work, st, f, l, r);
    if (opcode == OP_MUL && !lt && rt) return repeat_text(work, st, f, l, r);
    if (lt || rt) return RUN_TEXT_IN_ARITHMETIC;
    const double a = f.value[l];
    const double b = f.value[r];
    switch (opcode) {
        case OP_ADD:
        case OP_SUB: fold_tags(work, st, f, l, 2); f.value[l] = a + b; return 0;
        case OP_MUL: fold_tags(work, st, f, l, 2); f.value[l] = a * b; return 0;
        case OP_DIV:
            // 0/0 is as undefined as 5/0 (the product test below passes it).
            if (b == 0.0 || (std::fabs(b) < 1.0 && std::fabs(a) > std::fabs(b) * st.PINF))
                return undefined_arithmetic(work, st, f, l, at, is_plain(f, r), 0.0);
            fold_tags(work, st, f, l, 2);
            f.value[l] = a / b;
            return 0;
        case OP_POW: return power(work, st, f, l, r, at, false);
        case OP_MAX: fold_tags(work, st, f, l, 2); f.value[l] = std::max(a, b); return 0;
        case OP_MIN: fold_tags(work, st, f, l, 2); f.value[l] = std::min(a, b); return 0;
        default: fold_tags(work, st, f, l, 2); f.value[l] = compare(opcode, a, b) ? 1.0 : 0.0; return 0;
    }
}

// A binary operator of the evaluator.
int32_t evaluator_binary(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t at) {
    const int32_t r = f.top;
    const int32_t l = r - 1;
    f.top = l;
    const bool lt = is_text(f, l), rt = is_text(f, r);
    // Only + and * let a frame go ahead of the text and comparison rules. The other operators
    // check for texts first, and a comparison still gives 0 or 1 from framed operands, carrying
    // the flag along.
    const bool frames_first = opcode == OP_ADD || opcode == OP_MUL;
    if (frames_first && merge_frames(f, l, r)) {
        mark_undefined(f, l);
        return 0;
    }
    if (lt || rt) {
        // SUB, MAX and MIN fail at once on a text. What is left after the cases below, such as
        // 'ab' * 3, 'ab' + 1 or a text compared with a number, goes to the deferred text misuse,
        // with the flags merged first.
        if (opcode == OP_SUB || opcode == OP_MAX || opcode == OP_MIN) return EVAL_TEXT_IN_ARITHMETIC;
        if (opcode == OP_ADD && lt && rt) return join_texts(work, st, f, l, r);
        if (opcode == OP_MUL && !lt && rt) return repeat_text(work, st, f, l, r);
        if (is_comparison(opcode) && opcode <= OP_CMPGT && lt && rt) {
            const int32_t c = TEXT_COMPARE(work, st, f.index[l], f.index[r]);
            f.flag[l] = std::max(f.flag[l], f.flag[r]);
            f.value[l] = compare_texts(opcode, c) ? 1.0 : 0.0;
            f.tag[l] = TAG_VALUE;
            f.index[l] = -1;
            return 0;
        }
        f.flag[l] = std::max(f.flag[l], f.flag[r]);
        return text_misuse(work, st, f, l, at);
    }
    if (is_comparison(opcode)) {
        f.flag[l] = std::max(f.flag[l], f.flag[r]);
        f.value[l] = compare(opcode, f.value[l], f.value[r]) ? 1.0 : 0.0;
        f.tag[l] = TAG_VALUE;
        f.index[l] = -1;
        return 0;
    }
    if (!frames_first && merge_frames(f, l, r)) {
        mark_undefined(f, l);
        return 0;
    }
    const double a = f.value[l];
    const double b = f.value[r];
    if (opcode == OP_POW) return power(work, st, f, l, r, at, false);
    // The same overflow test as in the executor, but always definite and with a substitute: a zero
    // divisor gives -|1 - 0| = -1.
    if (opcode == OP_DIV && (b == 0.0 || (std::fabs(b) < 1.0 && std::fabs(a) > std::fabs(b) * st.PINF)))
        return undefined_arithmetic(work, st, f, l, at, true, -std::fabs(1.0 - b));
    double v = 0.0;
    switch (opcode) {
        case OP_ADD: v = a + b; break;
        case OP_SUB: v = a - b; break;
        case OP_MUL: v = a * b; break;
        case OP_DIV: v = a / b; break;
        case OP_MAX: v = std::max(a, b); break;
        default: v = std::min(a, b); break;  // MIN
    }
    f.value[l] = v;
    // The result is a plain value whatever the operands were; tags are not folded here as they are
    // in the executor.
    f.tag[l] = TAG_VALUE;
    f.index[l] = -1;
    return 0;
}

int32_t unary(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t at) {
    const int32_t x = f.top;
    if (is_text(f, x)) return f.evaluator ? text_misuse(work, st, f, x, at) : RUN_TEXT_IN_ARITHMETIC;
    // The executor leaves a framed operand untouched, while the evaluator still computes on its
    // value.
    if (!f.evaluator && has_frame(f, x)) return 0;
    const double v = f.value[x];
    fold_tags(work, st, f, x, 1);
    f.value[x] = opcode == OP_NOT ? (v == 0.0 ? 1.0 : 0.0) : -v;
    return 0;
}

}  // namespace

// Follows the same order of checks as OP_POW in each interpreter: the evaluator looks for texts
// before frames, the executor for frames before texts.
int32_t power_of_top_two(WORKWORD* work, PRXTYPE& st, ExecFrame& f, bool sign_power) {
    const int32_t at = f.IP;
    if (f.top < 2) return stack_underflow(f);
    const int32_t r = f.top;
    const int32_t l = r - 1;
    f.top = l;
    if (f.evaluator) {
        if (is_text(f, l) || is_text(f, r)) {
            f.flag[l] = std::max(f.flag[l], f.flag[r]);
            return text_misuse(work, st, f, l, at);
        }
        if (merge_frames(f, l, r)) {
            mark_undefined(f, l);
            return 0;
        }
    } else {
        if (merge_frames(f, l, r)) return 0;
        if (is_text(f, l) || is_text(f, r)) return RUN_TEXT_IN_ARITHMETIC;
    }
    return power(work, st, f, l, r, at, sign_power);
}

// Returns false, with status untouched, when the opcode is not an operator. NEGATE and NOT are
// handled first because they need one stack entry, and the others need two.
bool run_operator(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    const int32_t at = f.IP;
    if (opcode == OP_NEGATE || opcode == OP_NOT) {
        status = f.top < 1 ? stack_underflow(f) : unary(work, st, f, opcode, at);
        return true;
    }
    if (opcode < OP_ADD || opcode > OP_MIN) return false;
    if (f.top < 2) {
        status = stack_underflow(f);
        return true;
    }
    status = f.evaluator ? evaluator_binary(work, st, f, opcode, at) : executor_binary(work, st, f, opcode, at);
    return true;
}
