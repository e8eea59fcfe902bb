// Variable and set declarations of symbolic runs: @GIN, @BIN, @FREE, @BND,
// @SEMIC, the single-bound declarations, @SOS1..3, @CARD, @ALLDIFF,
// @PRIORITY and @BLOCKROW. They write the variable arrays and the
// declaration lists (declaration_lists.h); all state of one run stays in
// its frame, so runs on several threads declare the same.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/ilist.h"
#include "engine/compiler/var_bounds.h"
#include "engine/executor/declaration_lists.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"

namespace {

// Position of the first instruction after the LINEMARK pairs from pos; the
// marks set the run's line.
int32_t after_linemarks(ExecFrame& f, int32_t pos) {
    // The bound is strict because a mark takes two words, so a pair is read only when its line
    // number lies at or before IEND. With LINEMARK 12 LINEMARK 13 ENDROW from pos, line ends as 13
    // and the result is pos + 4.
    while (pos < f.IEND && code_word(f, pos) == OP_LINEMARK) {
        f.line = code_word(f, pos + 1);
        pos += 2;
    }
    return pos;
}

// Ends the instruction after the ENDROW that follows it (ENDROW does not run).
void skip_endrow(ExecFrame& f) { f.IP = after_linemarks(f, f.IP + 1) + 1; }

// True when the ENDROW follows the instruction (after its LINEMARK words).
bool endrow_follows(ExecFrame& f) {
    // IP stays where it is, but f.line moves on to the last mark passed, even when the answer is
    // false.
    const int32_t pos = after_linemarks(f, f.IP + 1);
    return pos <= f.IEND && code_word(f, pos) == OP_ENDROW;
}

// With IPASS 3 this holds when NAILRW is 2. Callers that fail the test return 0 without touching
// the lists, so a model that is run over several passes declares its sets and priorities in one of
// them.
bool made_this_pass(const ExecFrame& f) { return f.NAILRW == f.IPASS - 1; }

// Both ends are included and stack positions count from 1; a range with from above to gives false.
bool any_frame(const ExecFrame& f, int32_t from, int32_t to) {
    for (int32_t k = from; k <= to; ++k)
        if (has_frame(f, k)) return true;
    return false;
}

// Statuses 11 and 12 name the variable and the instruction.
int32_t bounds_failed(PRXTYPE& st, ExecFrame& f, int32_t status, int32_t v) {
    // Other statuses pass through with no message arguments set, so callers can hand over whatever
    // failure they got. IP must still stand on the declaration here, which is why callers skip the
    // ENDROW only after success.
    if (status == DECL_BOUND_TOO_LARGE || status == DECL_CONFLICTING_BOUNDS) {
        set_message_int(st, f, 1, v);
        if (status == DECL_CONFLICTING_BOUNDS) set_message_int(st, f, 3, f.IP);
    }
    return status;
}

// The characters of the text entry at pos; releases the run's newest
// temporary text when it is this one.
std::string take_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos) {
    // The characters are copied out before the release, since the entry's temporary text may be
    // gone afterwards.
    std::string text = ENTRY_TEXT(work, st, f, pos);
    RELEASE_NEWEST_TEXT(st, f, f.index[pos]);
    return text;
}

int32_t var_status(WORKWORD* work, PRXTYPE& st, int32_t v) {
    int32_t s = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.VARSTATH), v, s);
    return s;
}

// @GIN, @FREE, @BIN.
int32_t run_type(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    // In another pass the ENDROW is not skipped, unlike in most routines below: it runs as the
    // next instruction.
    if (!made_this_pass(f)) return 0;
    if (f.top != 1) return DECL_IMPROPER_USE;
    const int32_t v = f.index[1];
    // An index of 0 or below declares nothing and still counts as success.
    if (v > 0) {
        if (f.tag[1] != TAG_VARIABLE || !endrow_follows(f)) return DECL_IMPROPER_USE;
        // @BIN takes both steps, integer here and the range 0 to 1 below; @GIN stops after this
        // one.
        if (opcode != OP_FREE) DECLARE_INTEGER(work, st, v);
        int32_t status = 0;
        if (opcode == OP_FREE) status = DECLARE_BOUNDS(work, st, v, 0.0, -st.PINF);
        if (opcode == OP_BIN) status = DECLARE_BOUNDS(work, st, v, 0.0, 1.0);
        if (status != 0) return bounds_failed(st, f, status, v);
    }
    return 0;
}

// SLBND, SUBND: a single bound.
int32_t run_single_bound(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (!made_this_pass(f)) {
        skip_endrow(f);
        return 0;
    }
    if (f.top != 2) return DECL_IMPROPER_USE;
    fold_tags(work, st, f, 2, 1);
    if (f.tag[2] != TAG_VALUE || f.tag[1] != TAG_VARIABLE) return DECL_IMPROPER_USE;
    const int32_t v = f.index[1];
    double lower = 0.0, upper = 0.0;
    // The current bounds are read first so that the side not named keeps its value. With bounds 0
    // and 10, SUBND 7 declares 0 and 7, while SLBND 3 declares 3 and 10.
    READ_VAR_BOUNDS(work, st, v, lower, upper);
    if (opcode == OP_SUBND) upper = f.value[2];
    else lower = f.value[2];
    const int32_t status = DECLARE_BOUNDS(work, st, v, lower, upper);
    if (status != 0) return bounds_failed(st, f, status, v);
    skip_endrow(f);
    return 0;
}

// @BND, @SEMIC (lower, variable, upper); no pass test.
int32_t run_range(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (f.top != 3) return DECL_IMPROPER_USE;
    // Texts are looked for before the tags are folded and checked, so that they get their own
    // status instead of the general DECL_IMPROPER_USE.
    for (int32_t k = 1; k <= 3; ++k)
        if (f.tag[k] == TAG_TEXT) return DECL_TEXT_OPERAND;
    fold_tags(work, st, f, 3, 1);
    fold_tags(work, st, f, 1, 1);
    // A variable or an expression in variables is accepted here although it cannot be declared
    // yet; the test for TAG_VALUE further down postpones it.
    auto bound_ok = [&](int32_t k) {
        return f.tag[k] == TAG_VALUE || f.tag[k] == TAG_VAR_EXPR || f.tag[k] == TAG_VARIABLE;
    };
    if (!bound_ok(1) || !bound_ok(3) || f.tag[2] != TAG_VARIABLE) return DECL_IMPROPER_USE;
    // This must precede the test for unknown bounds, or an operand that carries an error could be
    // put off to a later pass instead of being reported.
    if (any_frame(f, 1, 3)) {
        set_message_int(st, f, 1, f.IP);
        set_message_int(st, f, 3, f.IP);
        return DECL_DEFERRED_ERROR;
    }
    if (f.tag[1] != TAG_VALUE || f.tag[3] != TAG_VALUE) {
        // A bound not known yet: declared in a later pass.
        set_message_int(st, f, 2, -1);
        // IP is left on the declaration, so the ENDROW runs next; nothing has been written for the
        // variable.
        f.NOTDFL = true;
        f.top = 0;
        return 0;
    }
    const int32_t v = f.index[2];
    const double lower = f.value[1], upper = f.value[3];
    // Checked here for both opcodes, so the semicontinuous list gets no reversed range from this
    // routine. Bounds 5 and 3 end the run with status 12; equal bounds pass.
    if (lower > upper) {
        set_message_int(st, f, 1, v);
        set_message_int(st, f, 3, f.IP);
        return DECL_CONFLICTING_BOUNDS;
    }
    const int32_t status = opcode == OP_SEMIC ? ADD_SEMICONTINUOUS(work, st, v, lower, upper)
                                              : DECLARE_BOUNDS(work, st, v, lower, upper);
    if (status != 0) return bounds_failed(st, f, status, v);
    skip_endrow(f);
    return 0;
}

// Message 292 names the label: it goes into the run's record, never into
// the state record that runs on other threads share.
void label_in_use(ExecFrame& f, const char* label, int32_t n) {
    // Without a run record the label is dropped and only the status reaches the caller.
    if (f.runstat == nullptr) return;
    // The clamp keeps the copy within NAMELEN characters. Both texts are blanked first, so a short
    // label leaves no remains of a longer one; text1's size is used for both, so the two must stay
    // equally long.
    const size_t length = static_cast<size_t>(std::clamp(n, 0, NAMELEN));
    for (char* text : {f.runstat->text1, f.runstat->text2}) {
        std::memset(text, ' ', sizeof f.runstat->text1);
        std::memcpy(text, label, length);
    }
}

// @SOS1..3 and @CARD (label, member or cardinality).
int32_t run_sos(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (!made_this_pass(f)) {
        skip_endrow(f);
        return 0;
    }
    if (f.top != 2) return DECL_IMPROPER_USE;
    if (f.tag[1] != TAG_TEXT) {
        set_message_int(st, f, 3, f.IP);
        return DECL_LABEL_NOT_TEXT;
    }
    // OP_SOS1 gives 1. The formula gives 2 and 3 only while the codes of @SOS2 and @SOS3 lie one
    // and two below OP_SOS1, so renumbering the opcodes affects the set types.
    const int32_t type = opcode == OP_CARD ? SOS_TYPE_CARD : OP_SOS1 - opcode + 1;
    const int32_t v = f.index[2];
    bool cardinality = false;
    if (v == 0) return DECL_IMPROPER_USE;
    // The sign of the index tells the operands apart: negative is a plain number, which only @CARD
    // takes, as the cardinality; positive is a variable.
    if (v < 0) {
        if (opcode != OP_CARD || f.tag[2] != TAG_VALUE) return DECL_IMPROPER_USE;
        cardinality = true;
    } else {
        if (f.tag[2] != TAG_VARIABLE) return DECL_IMPROPER_USE;
        // A variable with status 4 or more is used for its value, not as a member: @CARD takes
        // f.value[2] as the cardinality and the SOS forms refuse it.
        if (var_status(work, st, v) >= 4) {
            if (opcode != OP_CARD) return DECL_IMPROPER_USE;
            cardinality = true;
        }
    }
    if (any_frame(f, 1, 2)) return 0;  // no declaration; ENDROW runs next
    const std::string text = take_text(work, st, f, 1);
    char label[NAMELEN];
    int32_t n = 0;
    int32_t status = SOS_LABEL(text.data(), static_cast<int32_t>(text.size()), label, n);
    if (status != 0) return status;
    int32_t set = 0;
    status = FIND_OR_ADD_SOS_SET(work, st, label, n, type, set);
    // Adding a set can move the blocks, so the code is located again before skip_endrow reads
    // further words. This is done before the status is looked at.
    refresh_code(work, st, f);
    if (status == DECL_LABEL_IN_USE) label_in_use(f, label, n);
    if (status != 0) return status;
    status = cardinality ? SET_SOS_CARDINALITY(work, st, set, f.value[2]) : ADD_SOS_MEMBER(work, st, v, set);
    refresh_code(work, st, f);
    if (status != 0) return status;
    f.top = 0;
    skip_endrow(f);
    return 0;
}

// @ALLDIFF (label, member; or label, lowest, highest).
int32_t run_alldiff(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (!made_this_pass(f)) {
        skip_endrow(f);
        return 0;
    }
    if (f.top != 2 && f.top != 3) return DECL_IMPROPER_USE;
    if (f.tag[1] != TAG_TEXT) {
        set_message_int(st, f, 3, f.IP);
        return DECL_LABEL_NOT_TEXT;
    }
    const bool member = f.top == 2;
    // Two entries mean label and member, three mean label and range, so the count alone selects
    // which tags are required.
    if (member ? f.tag[2] != TAG_VARIABLE : (f.tag[2] != TAG_VALUE || f.tag[3] != TAG_VALUE))
        return DECL_IMPROPER_USE;
    if (any_frame(f, 1, f.top)) return 0;  // no declaration; ENDROW runs next
    std::string label = take_text(work, st, f, 1);
    for (char& c : label) UPPER_CHAR(c, c);
    int32_t set = 0;
    int32_t status = FIND_OR_ADD_ALLDIFF_SET(work, st, label.data(), static_cast<int32_t>(label.size()), set);
    refresh_code(work, st, f);
    if (status == DECL_LABEL_IN_USE) {
        // Only the part up to the first blank was looked up, so only that part is named: "AB C"
        // gives used = 2.
        int32_t used = 0;
        while (used < static_cast<int32_t>(label.size()) && label[used] != ' ') ++used;
        label_in_use(f, label.data(), used);
    }
    if (status != 0) return status;
    if (member) {
        status = ADD_ALLDIFF_MEMBER(work, st, f.index[2], set);
        refresh_code(work, st, f);
        // Fixing the member at its value can fail on its bounds, hence the detour that names the
        // variable.
        if (status != 0) return bounds_failed(st, f, status, f.index[2]);
    } else {
        SET_ALLDIFF_RANGE(work, st, set, f.value[2], f.value[3]);
    }
    f.top = 0;
    skip_endrow(f);
    return 0;
}

// @PRIORITY (variable, priority).
int32_t run_priority(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (!made_this_pass(f)) return 0;
    if (f.top != 2 || f.tag[1] != TAG_VARIABLE || f.tag[2] != TAG_VALUE || !endrow_follows(f))
        return DECL_IMPROPER_USE;
    // Unlike in the set declarations, an operand carrying an error ends the run here instead of
    // dropping the declaration.
    if (any_frame(f, 1, 2)) {
        set_message_int(st, f, 1, f.IP);
        set_message_int(st, f, 3, f.IP);
        return DECL_DEFERRED_ERROR;
    }
    const int32_t status = ADD_PRIORITY(work, st, f.index[1], f.value[2]);
    refresh_code(work, st, f);
    return status;
}

bool whole_number(double x) {
    return std::fabs(x - std::trunc(x)) <= 1e-6 && std::fabs(x) <= INTBIG;
}

// @BLOCKROW (block, the row's subscripts, row reference).
int32_t run_blockrow(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (!made_this_pass(f)) {
        skip_endrow(f);
        return 0;
    }
    if (f.top < 1 || f.tag[f.top] != TAG_ROW) return DECL_BLOCKROW_MISUSE;
    const int32_t r = f.index[f.top];
    int32_t d = 0;
    if (st.ROWNAMEDIMH > 0 && r >= 1) GET_INT_ELEMENT(block_addr(work, st, st.ROWNAMEDIMH), r, d);
    // The stack must hold the block, d subscripts and the row reference: a row with two subscripts
    // needs exactly 4 entries. The loops below rely on this count.
    if (f.top != d + 2) return RUN_UNSUPPORTED_OPCODE;
    for (int32_t k = 1; k <= f.top; ++k) {
        // The lowest entry with an error decides the status.
        if (has_frame(f, k)) {
            int32_t status = 0, definite = 0;
            RESTORE_ERROR_FRAME(work, st, f, k, status, definite);
            return status;
        }
    }
    if (!endrow_follows(f) || f.tag[1] != TAG_VALUE) return DECL_BLOCKROW_MISUSE;
    for (int32_t k = 1; k <= d + 1; ++k)
        if (!whole_number(f.value[k])) return DECL_BLOCKROW_MISUSE;
    if (f.value[1] < 0) return DECL_BLOCKROW_MISUSE;
    HeapIntList& list = f.BLOCK_ROW_LIST;
    // A record takes d + 3 words (row, block, d subscripts, line) plus the end word. With d = 2,
    // an empty list gets 64 words; at used 60 and cap 64, 66 >= 64 doubles the request to 128.
    if (list.used + d + 4 >= list.cap) {
        int32_t wanted = std::max(2 * list.used + 8, 64);
        wanted = std::max(wanted, list.used + d + 5);
        int32_t failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, wanted, list.ptr, failed);
        if (failed != 0) return DECL_BLOCKROW_MEMORY;
        // Raised only after the allocation succeeded, so a failure leaves the recorded capacity as
        // it was.
        list.cap = wanted;
    }
    auto put = [&list](int32_t v) { PUT_INT_ELEMENT_PTR(list.ptr, ++list.used, v); };
    put(r);
    put(static_cast<int32_t>(std::trunc(f.value[1])));
    for (int32_t k = 2; k <= d + 1; ++k) put(static_cast<int32_t>(std::trunc(f.value[k])));
    // endrow_follows has already passed the marks before the ENDROW, so this is the line of the
    // last of them.
    put(f.line);
    PUT_INT_ELEMENT_PTR(list.ptr, list.used + 1, 0);  // the end word, overwritten by the next record
    f.top = 0;
    skip_endrow(f);
    return 0;
}

}  // namespace

bool dispatch_declarations(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    // Opcodes of other families leave here with status untouched, so the caller can offer them
    // elsewhere. A new declaration needs a case in both switches; with one only in this list it
    // would run as @BLOCKROW.
    switch (opcode) {
        case OP_GIN: case OP_FREE: case OP_BIN: case OP_BND: case OP_SEMIC: case OP_SLBND:
        case OP_SUBND: case OP_SOS1: case OP_SOS2: case OP_SOS3: case OP_CARD: case OP_ALLDIFF:
        case OP_PRIORITY: case OP_BLOCKROW:
            break;
        default:
            return false;
    }
    // Must come before the numeric test: EVAL_EXPRESSION sets both flags, and its declarations
    // would otherwise end with DECL_NUMERIC_RUN.
    if (f.evaluator) return false;  // the evaluator runs no declaration
    if (f.numeric) {
        status = DECL_NUMERIC_RUN;
        return true;
    }
    switch (opcode) {
        case OP_GIN: case OP_FREE: case OP_BIN: status = run_type(work, st, f, opcode); break;
        case OP_SLBND: case OP_SUBND: status = run_single_bound(work, st, f, opcode); break;
        case OP_BND: case OP_SEMIC: status = run_range(work, st, f, opcode); break;
        case OP_SOS1: case OP_SOS2: case OP_SOS3: case OP_CARD: status = run_sos(work, st, f, opcode); break;
        case OP_ALLDIFF: status = run_alldiff(work, st, f); break;
        case OP_PRIORITY: status = run_priority(work, st, f); break;
        default: status = run_blockrow(work, st, f); break;
    }
    // After a failure the stack entries stay as they are.
    if (status == 0) f.top = 0;
    return true;
}
