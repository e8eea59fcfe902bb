// The evaluator keeps everything in its own frame: a stack of 512 entries
// (kind, value, coefficient of the target, text handle), an index frame of
// 60 values, 20 open set loops and 64 temporary texts. Known sub-expressions
// are folded numerically on the way (symbolic_functions.cpp).
#include "engine/generator/symbolic_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/ilist.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/symbolic_machine.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "platform/korva/constant_fold.h"

namespace symbolic {

// Picks the kind of a two-operand result: the stronger kind wins, so an invalid operand (6)
// outranks the rest. The exception is an affine operand joined with an open one, which becomes
// linear, because the target's coefficient may then contain an open variable and can no longer be
// kept as a number. join(3, 2) is 4, while join(3, 1) stays 3. Callers test for the nonlinear
// cases themselves before they fall back on this rule.
int32_t join(int32_t a, int32_t b) {
    int32_t k = std::max(a, b);
    if (k == KIND_AFFINE && std::min(a, b) == KIND_OTHER) k = KIND_LINEAR;
    return k;
}

// SYMBOLIC_EVAL calls this once the run has ended. It frees the text blocks that in_index has not
// already dropped, including those left behind when the evaluation stops in mid expression.
void Machine::release_texts() {
    for (int32_t i = 0; i < ntexts; ++i) RLSBLK(st, texts[i]);
    ntexts = 0;
}

// depth is the 1-based position of the top entry, so it is raised before the slot is written. The
// callers here ignore the result: step turns a full stack away before it runs an instruction, and
// PUSHZ checks its larger need itself.
bool Machine::push(int32_t kind, double value, double coefficient) {
    if (depth >= kStack) return false;
    ++depth;
    e(depth) = Entry{kind, value, coefficient, 0};
    return true;
}

void Machine::push_variable(int32_t v) {
    // The target is tested first, so it stays symbolic as 0 + 1 * target even if its state marks
    // it as fixed.
    if (v == target) {
        push(KIND_AFFINE, 0.0, 1.0);
    } else if (gen::geti(work, st, st.VARSTATH, v) >= VAR_FIXED) {
        push(KIND_KNOWN, gen::getd(work, st, st.VARVALH, v), 0.0);
    } else {
        push(KIND_OTHER, 0.0, 0.0);
    }
}

// Replaces the top n entries by one entry of the given kind, keeping the
// first argument's value and coefficient.
void Machine::collapse(int32_t n, int32_t kind) {
    depth -= n - 1;
    e(depth).kind = kind;
}

// The numeric power of two known numbers; false for an invalid result.
bool numeric_power(double a, double b, double bigm, double& out) {
    // Zero to a positive power is 0; zero to the power 0 or to a negative power counts as invalid.
    if (a == 0.0) {
        if (b > 0.0) {
            out = 0.0;
            return true;
        }
        return false;
    }
    double sign = 1.0;
    if (a < 0.0) {
        // The remainder modulo 2 is 0 for an even whole exponent and 1 or -1 for an odd one. Any
        // other value means a fractional power of a negative base, which has no real result. b =
        // -3 gives -3 - 2 * (-1) = -1, so the sign turns negative; b = 2.5 gives 0.5 and is
        // rejected.
        const double odd = b - 2.0 * std::trunc(b / 2.0);
        if (odd != 0.0 && odd != 1.0 && odd != -1.0) return false;
        if (odd != 0.0) sign = -1.0;
    }
    const double m = std::fabs(a);
    if (std::fabs(b) > 1.0) {
        const double q = std::max(m, 1.0 / m);
        // The logarithm of the result has the size |b| * ln(q), with q the base or its reciprocal,
        // whichever is at least 1. Since q / 4 + 1 exceeds ln(q), the first test is a cheap bound
        // that spares the logarithm for ordinary operands.
        if ((q / 4.0 + 1.0) * std::fabs(b) > bigm && std::fabs(b) * std::log(q) > bigm) {
            // Beyond the limit the result is either huge or tiny. A base above 1 with a positive
            // exponent, or below 1 with a negative one, grows and is invalid; the other
            // combinations shrink and fold to 0.
            const bool overflow = (m > 1.0 && b > 0.0) || (m < 1.0 && b < 0.0);
            if (overflow) return false;
            out = 0.0;
            return true;
        }
    }
    out = sign * korva::power_value(m, b);
    return true;
}

// Combines the base below the top with the exponent on top and leaves the result in the base's
// slot. An exponent that depends on the target makes the result nonlinear for every kind of base.
// POW, POW_FUNCTION and SIGNPOWER share this rule.
void Machine::power() {
    Entry& A = e(depth - 1);
    const Entry B = e(depth);
    --depth;
    const bool b_dep = B.kind >= KIND_AFFINE && B.kind <= KIND_NONLINEAR;
    switch (A.kind) {
    case KIND_KNOWN:
        if (B.kind == KIND_KNOWN) {
            double r = 0.0;
            if (numeric_power(A.value, B.value, st.BIGM, r))
                A.value = r;
            else
                A.kind = KIND_INVALID;
        } else {
            A.kind = b_dep ? KIND_NONLINEAR : join(A.kind, B.kind);
        }
        break;
    case KIND_AFFINE:
    case KIND_LINEAR:
        // The known exponent 1 leaves the entry as it is, with its constant part and coefficient.
        // Any other exponent, 0 included, is treated as nonlinear.
        if (!(B.kind == KIND_KNOWN && B.value == 1.0)) A.kind = KIND_NONLINEAR;
        break;
    case KIND_NONLINEAR:
        A.kind = KIND_NONLINEAR;
        break;
    case KIND_INVALID:
        A.kind = b_dep ? KIND_NONLINEAR : join(A.kind, B.kind);
        break;
    default:
        A.kind = b_dep ? KIND_NONLINEAR : join(A.kind, B.kind);
        break;
    }
}

// Serves both addition and subtraction: sign is applied to the second operand, and the result
// replaces the first.
void Machine::add(double sign) {
    Entry& A = e(depth - 1);
    Entry B = e(depth);
    --depth;
    if (A.kind == KIND_KNOWN && B.kind == KIND_KNOWN) {
        A.value += sign * B.value;
        return;
    }
    const bool affine_pair = (A.kind == KIND_AFFINE && (B.kind == KIND_KNOWN || B.kind == KIND_AFFINE)) ||
                             (A.kind == KIND_KNOWN && B.kind == KIND_AFFINE);
    // Outside the known and affine kinds just the kind is tracked; the value and coefficient left
    // in the slot mean nothing there. The target plus an open variable ends here as linear.
    if (!affine_pair) {
        A.kind = join(A.kind, B.kind);
        return;
    }
    const double b_coef = B.kind == KIND_AFFINE ? B.coef : 0.0;
    const double a_coef = A.kind == KIND_AFFINE ? A.coef : 0.0;
    A.value += sign * B.value;
    A.coef = a_coef + sign * b_coef;
    // When the target cancels out, the entry falls back to a known number and can be folded
    // further: (3 + 2x) - (1 + 2x) leaves 2 with coefficient 0.
    A.kind = A.coef == 0.0 ? KIND_KNOWN : join(A.kind, B.kind);
}

void Machine::multiply() {
    Entry& A = e(depth - 1);
    const Entry B = e(depth);
    --depth;
    auto dep = [](int32_t k) { return k >= KIND_AFFINE && k <= KIND_NONLINEAR; };
    if (A.kind == KIND_KNOWN && B.kind == KIND_KNOWN) {
        A.value *= B.value;
    } else if (dep(A.kind) && dep(B.kind)) {
        // Two factors that both depend on the target are nonlinear, even if each is affine.
        A.kind = KIND_NONLINEAR;
    } else if (A.kind == KIND_AFFINE && B.kind == KIND_KNOWN) {
        A.value *= B.value;
        A.coef *= B.value;
        A.kind = A.coef == 0.0 ? KIND_KNOWN : KIND_AFFINE;
    } else if (A.kind == KIND_KNOWN && B.kind == KIND_AFFINE) {
        // The factor is saved because A.value is overwritten before the coefficient is computed: 3
        // * (2 + 5x) becomes 6 + 15x. A factor of 0 removes the target and leaves a known 0.
        const double c = A.value;
        A.value = B.value * c;
        A.coef = B.coef * c;
        A.kind = A.coef == 0.0 ? KIND_KNOWN : KIND_AFFINE;
    } else {
        // An affine entry times an open variable arrives here and becomes linear.
        A.kind = join(A.kind, B.kind);
    }
}

void Machine::divide() {
    Entry& A = e(depth - 1);
    const Entry B = e(depth);
    --depth;
    // A nonlinear divisor needs no test of its own, since join already ranks it above the weaker
    // kinds.
    const bool b_target = B.kind == KIND_AFFINE || B.kind == KIND_LINEAR;
    if (A.kind == KIND_KNOWN) {
        if (B.kind == KIND_KNOWN) {
            // A divisor smaller than 1e-30 in size is treated as zero.
            if (std::fabs(B.value) >= 1e-30)
                A.value /= B.value;
            else
                A.kind = KIND_INVALID;
        } else {
            A.kind = b_target ? KIND_NONLINEAR : join(A.kind, B.kind);
        }
        return;
    }
    if (b_target) {
        A.kind = KIND_NONLINEAR;
    } else if (B.kind == KIND_KNOWN && A.kind == KIND_AFFINE) {
        // A zero divisor is invalid whatever the constant part (X/0 has none).
        if (B.value == 0.0 || (std::fabs(B.value) < 1.0 && std::fabs(A.value) > std::fabs(B.value) * st.PINF)) {
            A.kind = KIND_INVALID;
        } else {
            // Both parts are scaled: (4 + 6x) / 2 becomes 2 + 3x.
            A.value /= B.value;
            A.coef /= B.value;
        }
    } else {
        A.kind = join(A.kind, B.kind);
    }
}

// Comparisons, AND, OR, MAX and MIN share one rule. Two known numbers fold, truth values being 1
// and 0; otherwise dependence on the target in either operand makes a valid or open partner's
// result nonlinear, since such functions step or bend.
void Machine::compare(int32_t op) {
    Entry& A = e(depth - 1);
    const Entry B = e(depth);
    --depth;
    auto dep = [](int32_t k) { return k >= KIND_AFFINE && k <= KIND_NONLINEAR; };
    if (A.kind == KIND_KNOWN && B.kind == KIND_KNOWN) {
        const double a = A.value, b = B.value;
        double r = 0.0;
        switch (op) {
        case OP_CMPEQ: r = a == b; break;
        case OP_CMPNE: r = a != b; break;
        case OP_CMPLE: r = a <= b; break;
        case OP_CMPGE: r = a >= b; break;
        case OP_CMPLT: r = a < b; break;
        case OP_CMPGT: r = a > b; break;
        case OP_AND: r = (a != 0.0 && b != 0.0); break;
        case OP_OR: r = (a != 0.0 || b != 0.0); break;
        case OP_MAX: r = std::max(a, b); break;
        default: r = std::min(a, b); break;
        }
        A.value = r;
    } else if (A.kind == KIND_KNOWN) {
        A.kind = dep(B.kind) ? KIND_NONLINEAR : join(A.kind, B.kind);
    } else if (dep(B.kind)) {
        // The maximum keeps an invalid first operand invalid instead of lowering it to nonlinear.
        A.kind = std::max(A.kind, static_cast<int32_t>(KIND_NONLINEAR));
    } else if (dep(A.kind)) {
        A.kind = KIND_NONLINEAR;
    } else {
        A.kind = join(A.kind, B.kind);
    }
}

// PUSHS: the element of attribute a of set s at the index values on top.
void Machine::push_element(int32_t a, int32_t s) {
    const int32_t n = std::max(1, SET_DIMENSION(work, st, s));
    if (n > depth) {
        finish(RESULT_UNDECIDED);
        return;
    }
    // The index entries are popped whether or not they are known, so the stack stays balanced: n
    // entries go and one comes back. An index without a known value gives an invalid element, as
    // does a tuple that has no position.
    bool known = true;
    double values[kStack];
    int32_t objidx[kStack];
    for (int32_t i = 1; i <= n; ++i) {
        const Entry& x = e(depth - n + i);
        if (x.kind != KIND_KNOWN) known = false;
        values[i - 1] = x.value;
        objidx[i - 1] = -1;
    }
    depth -= n;
    if (!known) {
        push(KIND_INVALID, 0.0, 0.0);
        return;
    }
    int32_t p = 0;
    SET_MEMBER_POSITION(work, st, a, s, 0, values, objidx, n, p);
    if (p <= 0)
        push(KIND_INVALID, 0.0, 0.0);
    else
        push_variable(p);
}

// SETUP: opens a loop over the members of set s.
void Machine::open_loop(int32_t s) {
    if (nloops >= kLoops) {
        finish(RESULT_UNDECIDED);
        return;
    }
    const int32_t n = gen::geti(work, st, st.SETIXBEGH, s + 1) - gen::geti(work, st, st.SETIXBEGH, s);
    const int32_t c = gen::geti(work, st, st.SETCARDH, s);
    Loop L;
    L.set = s;
    // A set without an index list is walked member by member, and the negative step marks this
    // case for next_member. Otherwise positions advance by the tuple length: with n = 2 and c = 3
    // the loop starts at -1, visits 1, 3 and 5, and stops at 7 because the limit is 6.
    if (n <= 0) {
        L.limit = c;
        L.step = -1;
        L.position = 0;
    } else {
        L.limit = n * c;
        L.step = n;
        L.position = 1 - n;
    }
    const int32_t grow = std::max(n, 1);
    if (nframe + grow > kFrame) {
        finish(RESULT_UNDECIDED);
        return;
    }
    // The loop's index slots go on top of the frame, where PUSHX can address them. They hold a
    // filler until the first GETNEXT.
    for (int32_t i = 0; i < grow; ++i) frame[nframe++] = -INTBIG;
    loops[nloops++] = L;
}

// GETNEXT: the next member of the innermost loop, or false past its end.
bool Machine::next_member() {
    Loop& L = loops[nloops - 1];
    const int32_t step = std::abs(L.step);
    // The start position lies one step before the first member, so advancing first is right for
    // the first call too.
    L.position += step;
    if (L.position > L.limit) return false;
    if (L.step < 0) {
        frame[nframe - 1] = L.position;
        return true;
    }
    int32_t tuple[MAX_SET_DIMENSION] = {};
    int32_t n = 0;
    MEMBER_INDEX_TUPLE(work, st, L.set, (L.position - 1) / step + 1, n, tuple);
    // The tuple goes into the slots open_loop reserved; for a step of 2, position 3 is member (3 -
    // 1) / 2 + 1 = 2. Components the tuple lacks are set to -1.
    for (int32_t i = 0; i < step; ++i) frame[nframe - step + i] = (i < n) ? tuple[i] : -1;
    return true;
}

void Machine::close_loop() {
    if (nloops < 1) return;
    // Frees as many slots as open_loop added, one for a plain set or the tuple length. This relies
    // on loops being closed in reverse order of opening.
    nframe -= std::abs(loops[nloops - 1].step);
    nframe = std::max(nframe, 0);
    --nloops;
}

void Machine::finish(int32_t r) {
    // The first outcome stands; later calls change nothing. Setting done is what ends the loop in
    // run.
    if (!done) {
        result = r;
        done = true;
    }
}

// ENDROW: maps the single remaining entry to the result.
void Machine::end_row(int32_t at) {
    if (depth != 1) {
        finish(RESULT_UNDECIDED);
        return;
    }
    const Entry& x = e(1);
    switch (x.kind) {
    case KIND_AFFINE:
        // A coefficient that is practically zero means that the target has dropped out of the row.
        finish(std::fabs(x.coef) >= 1e-30 ? RESULT_AFFINE : RESULT_ABSENT);
        break;
    case KIND_LINEAR:
        finish(RESULT_LINEAR);
        break;
    case KIND_NONLINEAR:
        finish(RESULT_NONLINEAR);
        break;
    case KIND_INVALID:
        st.ERRIA1 = st.ERRIA3 = at + 2;
        finish(RESULT_INVALID);
        break;
    default:
        finish(RESULT_ABSENT);
        break;
    }
}

// Runs one instruction at ip; false when the evaluation has ended.
void Machine::step() {
    const int32_t op = word(ip);
    if (op == OP_ENDROW) {
        end_row(ip);
        return;
    }
    // Negative words are markers without effect on the stack. Two of them carry an operand word,
    // which has to be skipped as well.
    if (op < 0) {
        if (op == OP_NOP_CLOSE) {
            ip += 2;
        } else if (op == OP_LINEMARK) {
            st.ERRLINE = word(ip + 1);
            ip += 2;
        } else {
            ip += 1;
        }
        return;
    }
    // Guarantees one free entry to the instructions below, which therefore push without a check.
    if (depth >= kStack) {
        finish(RESULT_UNDECIDED);
        return;
    }
    switch (op) {
    case OP_PUSHN: {
        double v = 0.0;
        GET_INLINE_REAL(st, code + ip, v);
        push(KIND_KNOWN, v, 0.0);
        ip += 1 + st.NWREAL;
        return;
    }
    case OP_PUSHV:
        push_variable(word(ip + 1));
        ip += 2;
        return;
    case OP_PUSHS:
        push_element(word(ip + 1), word(ip + 2));
        ip += 3;
        return;
    case OP_PUSHX: {
        const int32_t k = word(ip + 1);
        push(KIND_KNOWN, (k >= 1 && k <= nframe) ? frame[k - 1] : 0.0, 0.0);
        ip += 2;
        return;
    }
    case OP_PUSHZ: {
        const int32_t n = word(ip + 1);
        // The check above covers a single entry, so room for n of them is tested here.
        if (depth + std::max(n, 0) > kStack) {
            finish(RESULT_UNDECIDED);
            return;
        }
        for (int32_t i = 0; i < n; ++i) push(KIND_KNOWN, 0.0, 0.0);
        ip += 2;
        return;
    }
    case OP_PUSH_INF:
        push(KIND_KNOWN, st.PINF, 0.0);
        ip += 1;
        return;
    case OP_PUSH_STR:
        push_text();
        return;
    case OP_DUPETOS:
        if (depth < 1) {
            finish(RESULT_UNDECIDED);
            return;
        }
        ++depth;
        e(depth) = e(depth - 1);
        e(depth).text = 0;
        ip += 1;
        return;
    case OP_SETUP:
        open_loop(word(ip + 1));
        ip += 2;
        return;
    case OP_GETNEXT:
        if (nloops < 1) {
            finish(RESULT_UNDECIDED);
            return;
        }
        if (next_member())
            ip += 2;
        else
            ip = ip + 1 + word(ip + 1);
        return;
    case OP_POPSET:
        close_loop();
        ip += 1;
        return;
    case OP_GOTO:
        // Jumps count from the operand word: at ip = 100 an offset of 7 leads to 108.
        ip = ip + 1 + word(ip + 1);
        return;
    case OP_IFGOTO: {
        if (depth < 1) {
            finish(RESULT_UNDECIDED);
            return;
        }
        const Entry c = e(depth);
        // A known condition is popped, and zero takes the jump. If the condition depends on the
        // target, the choice of branch does too, so the row is nonlinear; with any other condition
        // the path cannot be followed.
        if (c.kind == KIND_KNOWN) {
            --depth;
            ip = (c.value == 0.0) ? ip + 1 + word(ip + 1) : ip + 2;
        } else if (c.kind >= KIND_AFFINE && c.kind <= KIND_NONLINEAR) {
            finish(RESULT_NONLINEAR);
        } else {
            finish(RESULT_UNDECIDED);
        }
        return;
    }
    case OP_CONVEXROW:
    case OP_QCONVEXROW:
    case OP_CONCAVEROW:
        ip += 1;
        return;
    default:
        break;
    }
    if (op >= OP_ADD && op <= OP_MIN && depth < 2) {
        finish(RESULT_UNDECIDED);
        return;
    }
    switch (op) {
    case OP_NEGATE:
    case OP_NOT: {
        if (depth < 1) {
            finish(RESULT_UNDECIDED);
            return;
        }
        Entry& A = e(depth);
        if (A.kind == KIND_KNOWN)
            A.value = (op == OP_NEGATE) ? -A.value : (A.value == 0.0 ? 1.0 : 0.0);
        else if (A.kind == KIND_AFFINE) {
            A.value = -A.value;
            A.coef = -A.coef;
        }
        ip += 1;
        return;
    }
    case OP_ADD: add(1.0); ip += 1; return;
    case OP_SUB: add(-1.0); ip += 1; return;
    case OP_MUL: multiply(); ip += 1; return;
    case OP_DIV: divide(); ip += 1; return;
    case OP_POW: power(); ip += 1; return;
    default: break;
    }
    if (op >= OP_CMPEQ && op <= OP_MIN) {
        compare(op);
        ip += 1;
        return;
    }
    // function moves ip itself and returns false just for a code it does not know.
    if (!function(op)) {
        gen::trace(st, "INVALID INSTRUCTION CODE");
        finish(RESULT_UNDECIDED);
    }
}

void Machine::push_text() {
    const int32_t len = std::max(word(ip + 1), 0);
    // Four characters are packed into a word, so a length of 5 takes 2 words and the whole
    // instruction 4.
    const int32_t words = (len + 3) / 4;
    if (ntexts >= kTexts || len > kTextBuffer) {
        finish(RESULT_UNDECIDED);
        return;
    }
    BLOCK_HANDLE h = 0;
    int32_t count = len + 1, status = 0;
    SETBLK(BLKCHAR, count, work, st, h, status);
    if (status != 0) {
        if (h > 0) RLSBLK(st, h);
        finish(RESULT_UNDECIDED);
        return;
    }
    // The handle is recorded at once so that release_texts frees the block however the evaluation
    // ends.
    texts[ntexts++] = h;
    char* dst = reinterpret_cast<char*>(block_addr(work, st, h));
    std::memcpy(dst, code + ip + 1, static_cast<size_t>(len));
    dst[len] = TXTSENTINEL;
    // The entry's value carries the text length, which text_of reads back.
    push(KIND_TEXT, len, 0.0);
    e(depth).text = h;
    ip += 2 + words;
}

void Machine::run(int32_t row) {
    ip = gen::geti(work, st, st.ROWI1H, row);
    int32_t a = gen::geti(work, st, st.ROWBEGH, row);
    int32_t n = gen::geti(work, st, st.ROWBEGH, row + 1) - a;
    // For such a row the first half of the index list is skipped: with 4 indices starting at 10,
    // those at 12 and 13 are used.
    if (gen::geti(work, st, st.ROWNAMEH, row) >= 1) {
        const int32_t skip = n / 2;
        a += skip;
        n -= skip;
    }
    if (n > kFrame) {
        finish(RESULT_UNDECIDED);
        return;
    }
    // The row's own indices fill the bottom of the frame, so slot k for PUSHX is the k-th of them,
    // and loop indices follow above.
    for (int32_t i = 0; i < n; ++i) frame[nframe++] = gen::geti(work, st, st.SAROWH, a + i);
    while (!done) step();
}

}  // namespace symbolic

int32_t FOLD_SYMBOLIC_KINDS(const int32_t& n, const int32_t* kinds, const int32_t& depth,
                            int32_t& largest, int32_t& smallest, int32_t& dependent) {
    largest = 0;
    smallest = 100;
    dependent = LFALSE;
    if (n <= 0) return 0;
    bool other = false;
    for (int32_t i = depth - n + 1; i <= depth; ++i) {
        const int32_t k = kinds[i - 1];
        largest = std::max(largest, k);
        smallest = std::min(smallest, k);
        if (k == KIND_OTHER) other = true;
    }
    // The range test guards the kinds before they select a rule; for n <= 0 the function has
    // already returned with the starting values.
    if (largest > KIND_INVALID || smallest < 0) STOP_RUN("CORRUPT SYMBOLIC STACK");
    if (largest >= KIND_AFFINE && largest <= KIND_NONLINEAR) dependent = LTRUE;
    // The same exception as in join, applied to n entries at once: kinds 1, 3 and 2 give 4,
    // although the smallest is 1.
    return (largest == KIND_AFFINE && other) ? KIND_LINEAR : largest;
}

void SYMBOLIC_EVAL(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t variable, const int32_t* code,
                   int32_t& result) {
    symbolic::Machine m(work, st, variable, code);
    m.run(row);
    m.release_texts();
    result = m.result;
}
