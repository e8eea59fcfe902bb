// Row and loop markers of the executor: BEGROW, ROWNAME, ENDROW, BEGFOR,
// ENDFOR, conditions, subscripts, LINEMARK, the no-operation codes and WARN.
// Symbolic runs turn rows into new-row records for the structural analyzer;
// numeric runs store CALC assignments.
#include <algorithm>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/numeric_functions.h"
#include "engine/executor/operand_tags.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"

namespace {

constexpr int32_t KIND_DECLARATION = 3;  // VT
constexpr int32_t KIND_STATEMENT = 4;    // ST

void trace(PRXTYPE& st, const FmtLine& line) {
    line.copy_to(st.OUTLINE, OUTLINE_LEN);
    WRITE_LINE(st, st.OUTUNIT, st.OUTLINE, static_cast<int32_t>(line.str().size()));
    host().PRINTB();
}

// Clears only the marks listed in varlist entries 1 to nmarked, not the whole varmark array. This
// matters after a row that endrow dropped as not new: record_row clears its own marks, but a
// dropped row leaves them set until here.
void clear_marks(ExecFrame& f) {
    for (int32_t i = 1; i <= f.nmarked; ++i) {
        int32_t v = 0;
        GET_INT_ELEMENT_PTR(f.varlist, i, v);
        if (v >= 1 && f.varmark != 0) PUT_INT_ELEMENT_PTR(f.varmark, v, 0);
    }
    f.nmarked = 0;
}

void begrow(ExecFrame& f) {
    clear_marks(f);
    f.row_start = f.IP;
    f.ROWNAMEIDX = 0;
    // endrow compares NAILRW with IPASS - 1, so a row inside loops starts from the value of its
    // innermost open loop and a row outside them starts from 0.
    f.NAILRW = f.for_level >= 1 ? f.for_nailrw[f.for_level] : 0;
    f.INROW = true;
    f.NOTDFL = false;
    f.pending_var = 0;
    f.row_unknown_reported = false;
}

int32_t begfor(PRXTYPE& st, ExecFrame& f) {
    if (f.for_level + 1 > MAX_FOR_LEVEL) {
        set_message_int(st, f, 3, f.IP);
        return 13;
    }
    ++f.for_level;
    // The new level starts with both values of the level around it; the outermost loop reads slot
    // 0.
    f.for_nailrw[f.for_level] = f.for_nailrw[f.for_level - 1];
    f.for_decided[f.for_level] = f.for_decided[f.for_level - 1];
    f.INROW = false;
    return 0;
}

void end_condition(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    --f.cond_depth;
    if (f.top < 1) return;
    FOLD_OPERAND_TAGS(work, st, &f.tag[f.top], &f.index[f.top], 1);
    if (f.tag[f.top] == TAG_VALUE || f.numeric) return;
    f.NOTFIN = LTRUE;
    // An undecided condition is stored as 0, and NOTFIN records that something was left open.
    // Inside a row, NOTDFL then keeps endrow from recording it; outside a row, the current loop
    // level loses its decided mark.
    f.value[f.top] = 0.0;
    if (f.INROW) {
        set_message_int(st, f, 2, f.ROWNAMEIDX);
        set_message_int(st, f, 3, f.IP);
        f.NOTDFL = true;
    } else {
        f.for_decided[f.for_level] = false;
    }
    // Looks ahead for IFGOTO with its operand, BEGROW, ROWNAME and the name, words IP + 1 to IP +
    // 5, and notes the name before the row begins. The bound keeps the last read within IEND: with
    // IEND 20, IP may be at most 15.
    if (f.IP <= f.IEND - 5 && code_word(f, f.IP + 1) == OP_IFGOTO && code_word(f, f.IP + 3) == OP_BEGROW &&
        code_word(f, f.IP + 4) == OP_ROWNAME)
        f.ROWNAMEIDX = code_word(f, f.IP + 5);
}

// Skips the LINEMARK words after the current instruction, noting their lines.
void consume_linemarks(ExecFrame& f) {
    while (f.IP + 2 <= f.IEND + 2 && code_word(f, f.IP + 1) == OP_LINEMARK) {
        f.line = code_word(f, f.IP + 2);
        f.IP += 2;
    }
}

int32_t warn(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.numeric) return RUN_CALC_NOT_ASSIGNMENT;
    const int32_t at = f.IP;
    consume_linemarks(f);
    // Exactly two stack entries are required, the text and then the condition, with ENDROW next.
    // The message uses the position saved before the line marks moved IP.
    if (f.top != 2 || code_word(f, f.IP + 1) != OP_ENDROW) {
        set_message_int(st, f, 3, at);
        return RUN_WARN_MISUSE;
    }
    // The condition counts if it is a plain value or a variable whose VARSETH entry is at most
    // IPASS - 1: with IPASS 3, an entry of 2 qualifies and 3 does not. Otherwise c stays 0, so no
    // box appears, and WARNLATE is set.
    double c = 0.0;
    if (f.tag[2] == TAG_VALUE) {
        c = f.value[2];
    } else if (f.tag[2] == TAG_VARIABLE && st.VARSETH > 0 &&
               get_int(work, st, st.VARSETH, f.index[2]) <= f.IPASS - 1) {
        c = f.value[2];
    } else {
        f.WARNLATE = LTRUE;
    }
    if (c != 0.0) {
        int32_t answer = 0;
        const int32_t length = f.tag[1] == TAG_TEXT ? static_cast<int32_t>(f.value[1]) : 0;
        const char* text = length > 0 ? text_chars(work, st, f.index[1]) : "";
        WARN_BOX(st, text, 1, length, answer);
    }
    // ENDROW is stepped over, not run, so endrow neither unwinds the stack nor records a row; the
    // stack is emptied here instead.
    f.top = 0;
    f.IP += 2;  // past ENDROW and its kind word
    return 0;
}

// Appends the frame of a new row: the loop-index slots, after the primitive
// sets of every open loop when the row is named.
bool append_frame(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.nslots <= 0) return true;
    if (f.ROWNAMEIDX > 0) {
        for (int32_t k = 1; k <= f.nloops; ++k) {
            const int32_t s = f.loop_set[k];
            const int32_t first = get_int(work, st, st.SETIXBEGH, s);
            const int32_t end = get_int(work, st, st.SETIXBEGH, s + 1);
            // With an empty range the set's own number is appended. Otherwise its listed sets are:
            // bounds 4 and 6 append list entries 4 and 5.
            if (end <= first) {
                if (!append_heap_int(f.FRAMEVALS, s)) return false;
            }
            for (int32_t i = first; i < end; ++i)
                if (!append_heap_int(f.FRAMEVALS, get_int(work, st, st.IXSETLSTH, i))) return false;
        }
    }
    for (int32_t i = 1; i <= f.nslots; ++i)
        if (!append_heap_int(f.FRAMEVALS, f.slot[i])) return false;
    return true;
}

int32_t record_row(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t kind) {
    const int32_t j = ++f.NUMDEF;
    if (st.TRACELV >= 3) trace(st, FmtLine().text("      HAVE A NEW ROW, NUMDEF FOR THIS EXPRESSION=").I(j, 12));
    if (!append_frame(work, st, f)) return RUN_ROW_MEMORY;
    // These arrays gain one entry per recorded row. FRAMEENDS holds running totals, so a row's
    // frame lies between the previous row's end and its own.
    if (!append_heap_int(f.FRAMEENDS, f.FRAMEVALS.used) || !append_heap_int(f.ROWSTARTS, f.row_start) ||
        !append_heap_int(f.ROWNAMES, f.ROWNAMEIDX) || !append_heap_int(f.ROWKINDS, kind))
        return RUN_ROW_MEMORY;
    if (kind == 2 || kind == -2) {
        if (f.NEWOBJ > 0) {
            set_message_int(st, f, 3, f.row_start);
            return RUN_MULTIPLE_OBJECTIVES;
        }
        f.NEWOBJ = j;
    }
    // The end is stored before the variables are copied and so counts them ahead: 10 used and 3
    // marked give 13.
    if (!append_heap_int(f.VARENDS, f.ROWVARS.used + f.nmarked)) return RUN_ROW_MEMORY;
    // The row's variables in one piece (an objective may hold most of the model's).
    if (!reserve_heap_ints(f.ROWVARS, f.nmarked)) return RUN_ROW_MEMORY;
    const int32_t* marked = reinterpret_cast<const int32_t*>(f.varlist);
    int32_t* marks = reinterpret_cast<int32_t*>(f.varmark);
    // This address must be taken after reserve_heap_ints, since growing the block may move it.
    int32_t* out = reinterpret_cast<int32_t*>(f.ROWVARS.ptr) + f.ROWVARS.used;
    for (int32_t i = 0; i < f.nmarked; ++i) {
        out[i] = marked[i];
        marks[marked[i] - 1] = 0;
    }
    f.ROWVARS.used += f.nmarked;
    f.nmarked = 0;
    f.INROW = false;
    f.NOTDFL = false;
    return 0;
}

// A CALC assignment: the value noted by SUB goes into the variable.
int32_t store_assignment(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.pending_var <= 0) return RUN_CALC_NOT_ASSIGNMENT;
    const int32_t v = f.pending_var;
    PUT_DBL_ELEMENT(block_addr(work, st, st.VARVALH), v, f.pending_value);
    PUT_INT_ELEMENT(block_addr(work, st, st.VARSTATH), v, VAR_SET);
    // Stamped with the previous pass number, so the value already meets the test in warn during
    // this same pass.
    PUT_INT_ELEMENT(block_addr(work, st, st.VARSETH), v, f.IPASS - 1);
    ++st.CALCSETCNT;
    f.pending_var = 0;
    f.INROW = false;
    f.NOTDFL = false;
    return 0;
}

int32_t endrow(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.NOTDFL) f.NOTFIN = LTRUE;
    // A row is new only when NAILRW equals the previous pass: with IPASS 3, 2 qualifies and 1 does
    // not, while 3 qualifies only in numeric runs. An undecided condition rules the row out in
    // either case.
    f.NUROW = (f.NAILRW == f.IPASS - 1 || (f.numeric && f.NAILRW == f.IPASS)) && !f.NOTDFL;
    ++f.IP;
    const int32_t kind = code_word(f, f.IP);
    if (f.top >= 1 && has_frame(f, f.top)) {
        int32_t status = 0, definite = 0;
        RESTORE_ERROR_FRAME(work, st, f, f.top, status, definite);
        if (definite == 1 && status > 0) return status;
    }
    f.top -= PROC_STATEMENT_DEPTH(work, st, f);
    if (kind == KIND_DECLARATION || kind == KIND_STATEMENT) {
        f.INROW = false;
        f.row_unknown_reported = false;
        return 0;
    }
    if (st.TRACELV >= 3) {
        trace(st, FmtLine().text("      END OF CON IN XECUTES, NUROW=").I(f.NUROW ? -1 : 0, 12));
        trace(st, FmtLine().text("      NAILRW, IPASS, NOTDFL=").I(f.NAILRW, 12).I(f.IPASS, 12).I(f.NOTDFL ? -1 : 0, 12));
    }
    if (!f.NUROW) {
        f.INROW = false;
        f.NOTDFL = false;
        return 0;
    }
    if (f.numeric) return store_assignment(work, st, f);
    return record_row(work, st, f, kind);
}

}  // namespace

// IP is on the opcode at entry and, after a normal return, on the last word consumed, so operands
// are stepped over here. False means the opcode is not a row instruction; true means it was
// handled, even if status reports an error.
bool run_row_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_BEGROW: begrow(f); return true;
        case OP_ROWNAME:
            f.ROWNAMEIDX = code_word(f, f.IP + 1);
            f.row_start = f.IP + 2;
            ++f.IP;
            return true;
        case OP_ENDROW: status = endrow(work, st, f); return true;
        case OP_BEGFOR: status = begfor(st, f); return true;
        case OP_ENDFOR:
            f.for_level = std::max(1, f.for_level - 1);
            f.NOTDFL = false;
            return true;
        case OP_BEGSUBSCR:
            // A subscript that loop_subscript does not take is run as a condition, whose depth
            // ENDSUBSCR lowers again through end_condition.
            if (loop_subscript(work, st, f)) return true;
            ++f.cond_depth;
            return true;
        case OP_BEGCND: ++f.cond_depth; return true;
        case OP_ENDCND:
        case OP_ENDSUBSCR: end_condition(work, st, f); return true;
        case OP_LINEMARK:
            f.line = code_word(f, f.IP + 1);
            ++f.IP;
            return true;
        case OP_NOP_CLOSE: ++f.IP; return true;
        case OP_NOP:
        case OP_BEGINGEN:
        case OP_STOPGEN:
        case OP_CONVEXROW:
        case OP_QCONVEXROW:
        case OP_CONCAVEROW: return true;
        case OP_WARN: status = warn(work, st, f); return true;
        default: return false;
    }
}
