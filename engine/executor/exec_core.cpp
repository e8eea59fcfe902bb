// The executor's main loop XECUTES_P and the steps both interpreters share
// around their loops: frame set-up and release, family dispatch and the
// unsupported-opcode report.
#include <omp.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/xecutes.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"

namespace {

// Routes opcodes only: a true answer sends the opcode to run_row_instruction and bypasses
// run_stack_instruction and run_operator. An opcode handled by either of those two must therefore
// stay out of this list.
bool is_core_row_opcode(int32_t opcode) {
    switch (opcode) {
        case OP_ENDROW: case OP_BEGROW: case OP_ENDFOR: case OP_BEGFOR: case OP_ENDCND: case OP_BEGCND:
        case OP_ROWNAME: case OP_WARN: case OP_NOP_CLOSE: case OP_LINEMARK: case OP_NOP:
        case OP_ENDSUBSCR: case OP_BEGSUBSCR: case OP_BEGINGEN: case OP_STOPGEN:
        case OP_CONVEXROW: case OP_QCONVEXROW: case OP_CONCAVEROW:
            return true;
        default:
            return false;
    }
}

// Trims a heap list to its used length (an empty one is freed).
void trim(HeapIntList& list) {
    if (list.ptr == 0) return;
    if (list.used <= 0) {
        FREE_HEAP_ARRAY(list.ptr);
        list.cap = 0;
        return;
    }
    // The address and capacity are replaced only when the reallocation succeeds. A failed shrink
    // keeps the longer array with its entries and is not reported as an error.
    int32_t count = list.used, failed = 0;
    intptr_t p = list.ptr;
    ALLOC_HEAP_ARRAY(BLKINT, count, p, failed);
    if (failed == 0) {
        list.ptr = p;
        list.cap = count;
    }
}

void discard(HeapIntList& list) {
    FREE_HEAP_ARRAY(list.ptr);
    list.used = 0;
    list.cap = 0;
}

// Index order is a contract: XECUTES_P pairs entry i with lists[i] of a RowLoopPart, so reordering
// the table would put a buffer into the wrong list. The index is not checked and must be 0 to 9.
HeapIntList* row_lists(ExecFrame& f, int32_t i) {
    HeapIntList* all[10] = {&f.ROWSTARTS, &f.ROWNAMES,     &f.ROWKINDS,       &f.FRAMEVALS,      &f.FRAMEENDS,
                            &f.VARENDS,   &f.ROWVARS,      &f.BLOCK_ROW_LIST, &f.ROW_STAGE_LIST, &f.CCP_ROW_LIST};
    return all[i];
}

// One instruction of the executor: the core's groups, then the families.
int32_t execute_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    int32_t status = 0;
    // The groups' opcodes do not overlap: a row marker (a few per term in a
    // loop) goes straight to its group.
    if (is_core_row_opcode(opcode)) {
        if (run_row_instruction(work, st, f, opcode, status)) return status;
    } else {
        if (run_stack_instruction(work, st, f, opcode, status)) return status;
        if (run_operator(work, st, f, opcode, status)) return status;
    }
    // PUSH ATX and IMPORT belong to the evaluator's code only.
    if (opcode == OP_PUSH_ATX || opcode == OP_IMPORT) {
        report_unsupported(st, f, opcode);
        return RUN_UNSUPPORTED_OPCODE;
    }
    // Reached by core row opcodes too when run_row_instruction declines them. Whatever no family
    // claims ends in not_built.
    if (run_opcode_family(work, st, f, opcode, status)) return status;
    return not_built(st, f, opcode);
}

void run_loop(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t& status) {
    for (;;) {
        // The pointer advances before the fetch, which is why the start and jump targets are
        // stored one word early. For ipstart 5 the caller sets IP to 4 and the first word read is
        // word 5.
        ++f.IP;
        if (f.IP > f.IEND || f.finish) {
            status = 0;
            return;
        }
        // Checked before each instruction and not on each push. An instruction that starts with
        // 495 entries may still go past 496, because the arrays have room for 600.
        if (f.top >= EXEC_STACK_LIMIT) {
            status = stack_overflow(work, st, f);
            return;
        }
        const int32_t opcode = code_word(f, f.IP);
        if (opcode < ILIST_FIRST_OPCODE || opcode > ILIST_LAST_OPCODE) {
            // Together with the increment at the loop head this steps over two words: with the
            // marker at word 8, IP becomes 9 here and 10 on the next turn.
            if (opcode == SKIPPED_WORD_PAIR) {
                ++f.IP;
                continue;
            }
            report_unsupported(st, f, opcode);
            status = RUN_UNSUPPORTED_OPCODE;
            return;
        }
        status = execute_instruction(work, st, f, opcode);
        // Only a positive status stops the loop; with zero the run goes on to the next word.
        if (status > 0) return;
    }
}

// Hands a loop part to the next symbolic run on the same thread without passing it through the
// arguments of XECUTES_P.
thread_local RowLoopPart* t_row_loop_part = nullptr;

}  // namespace

// Keeps the address of the part, not a copy, so the part must outlive the run that takes it.
// Scopes do not nest: the destructor sets null and does not bring back an earlier part.
RowLoopPartScope::RowLoopPartScope(RowLoopPart& part) { t_row_loop_part = &part; }
// Clears a part that no run took, so that a later symbolic run on this thread does not walk only a
// portion of its loop.
RowLoopPartScope::~RowLoopPartScope() { t_row_loop_part = nullptr; }

// Sets the error-frame addresses to 0 without freeing them, so a frame that already owns these
// arrays must go through release_frame first. Most stack arrays stay uninitialised, as entries are
// written when pushed.
void reset_frame(ExecFrame& f) {
    f.top = 0;
    f.nloops = 0;
    f.nslots = 0;
    f.picks.clear();
    f.layouts.clear();
    f.ntexts = 0;
    f.nframes = 0;
    f.frame_capacity = 0;
    f.frame_ints = 0;
    f.frame_reals = 0;
    f.deferral_allowed = true;
    f.proc_depth = 0;
    f.cond_depth = 0;
    f.nmarked = 0;
    f.jumps = 0;
    f.for_level = 1;
    f.for_nailrw[0] = f.for_nailrw[1] = 0;
    f.for_decided[0] = f.for_decided[1] = true;
    f.NOTDFL = false;
    f.INROW = false;
    f.NAILRW = 0;
    f.pending_var = 0;
    f.finish = false;
    // XECUTES_P returns the first stack entry as its result even when the code pushed nothing, so
    // that entry needs a defined value.
    f.value[1] = 0.0;
}

// Must run on every way out, after errors too, since the frame has no destructor that releases its
// text blocks or error arrays.
void release_frame(PRXTYPE& st, ExecFrame& f) {
    for (int32_t i = 1; i <= f.ntexts; ++i) RLSBLK(st, f.text[i]);
    f.ntexts = 0;
    FREE_HEAP_ARRAY(f.frame_ints);
    FREE_HEAP_ARRAY(f.frame_reals);
    f.frame_capacity = 0;
}

// A valid, unreserved opcode gets the quiet "not built" status, 19 in the evaluator and 149 in the
// executor. Anything else is also reported on the output.
int32_t not_built(PRXTYPE& st, const ExecFrame& f, int32_t opcode) {
    if (ILIST_OPCODE_VALID(opcode) && !ILIST_OPCODE_RESERVED(opcode)) return f.evaluator ? EVAL_NOT_BUILT : RUN_NOT_BUILT;
    report_unsupported(st, f, opcode);
    return stack_underflow(f);
}

void report_unsupported(PRXTYPE& st, const ExecFrame& f, int32_t opcode) {
    const std::string text =
        f.evaluator ? "UNSUPPORTED FUNCTION: " + fmt_I(opcode, 10) : " Unsupported function code: " + fmt_I(opcode, 6);
    fmt_copy_to(text, st.OUTLINE, OUTLINE_LEN);
    WRITE_LINE(st, st.SCRUNIT, st.OUTLINE, static_cast<int32_t>(text.size()));
}

bool run_opcode_family(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    using Dispatch = bool (*)(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&);
    static constexpr Dispatch kFamilies[] = {dispatch_declarations, dispatch_stochastic, dispatch_procedures, dispatch_output,
                                             dispatch_calc_statements, dispatch_references, dispatch_functions,
                                             dispatch_data_statements, dispatch_solution_queries, dispatch_scenario_queries,
                                             dispatch_solve_statements, dispatch_matrix_functions, dispatch_charts};
    for (Dispatch family : kFamilies) {
        // Reset before each family so that a status left by one that declined the opcode cannot
        // reach the next.
        status = 0;
        if (family(work, st, f, opcode, status)) return true;
    }
    status = 0;
    return false;
}

// Prepares a fresh frame, runs the loop, then cleans up and copies the outputs in one common exit
// that failed runs also pass through.
void XECUTES_P(WORKWORD* work, PRXTYPE& st, WORKWORD* code, int32_t ipstart, int32_t iend, int32_t numeric,
               int32_t& notfin, int32_t& numdef, intptr_t varmark, intptr_t varlist, int32_t& newobj,
               int32_t& warnlate, int32_t ipass, double& result, int32_t& rownameidx, intptr_t& rowstarts,
               intptr_t& rownames, intptr_t& rowkinds, intptr_t& framevals, intptr_t& frameends,
               intptr_t& varends, intptr_t& rowvars, intptr_t& block_row_list, intptr_t& row_stage_list,
               intptr_t& ccp_row_list, int32_t& line, RUN_STATUS_RECORD& runstat, int32_t& status) {
    (void)code;  // the I-list is read through ILISTH, which procedure calls may switch
    ExecFrame f;
    reset_frame(f);
    f.evaluator = false;
    f.numeric = is_true(numeric);
    f.thread = omp_get_thread_num();
    // Taking the part also clears the thread's pointer, so a run nested inside this one walks its
    // whole loop. A numeric run leaves the pointer in place.
    f.loop_part = f.numeric ? nullptr : std::exchange(t_row_loop_part, nullptr);
    if (f.loop_part != nullptr)
        for (int32_t i = 0; i < RowLoopPart::kRowLists; ++i) {
            // Moves the part's buffers into the frame. The part is left with 0, so each buffer has
            // one owner, and used stays 0 because the old contents do not count.
            HeapIntList& list = *row_lists(f, i);
            list.ptr = std::exchange(f.loop_part->lists[i], 0);
            list.cap = list.ptr != 0 ? f.loop_part->list_capacity : 0;
        }
    f.IEND = iend;
    f.IPASS = ipass;
    f.varmark = varmark;
    f.varlist = varlist;
    f.runstat = &runstat;
    // Needs f.evaluator to be set already, as that selects ILISTH as the source of the code
    // address.
    refresh_code(work, st, f);
    f.IP = ipstart - 1;
    status = 0;

    if (st.TRACELV > 2) {
        const std::string text = "      XECUTES: IP, IEND=" + list_int(f.IP) + list_int(f.IEND);
        fmt_copy_to(text, st.OUTLINE, OUTLINE_LEN);
        WRITE_LINE(st, st.OUTUNIT, st.OUTLINE, static_cast<int32_t>(text.size()));
        host().PRINTB();
    }

    run_loop(work, st, f, status);

    // Common exit.
    release_frame(st, f);
    // Clears only the marks that the last row set, not the caller's whole array. With 7 and 3
    // listed, just varmark elements 7 and 3 return to 0. This matters after an error in the middle
    // of a row.
    for (int32_t i = 1; i <= f.nmarked && f.varlist != 0 && f.varmark != 0; ++i) {
        int32_t v = 0;
        GET_INT_ELEMENT_PTR(f.varlist, i, v);
        if (v >= 1) PUT_INT_ELEMENT_PTR(f.varmark, v, 0);
    }
    f.nmarked = 0;
    result = f.value[1];
    // Symbolic runs hand their row arrays over trimmed, or none after a
    // failure; a numeric run's caller frees whatever it got.
    for (int32_t i = 0; i < RowLoopPart::kRowLists && !f.numeric; ++i) {
        if (status == 0)
            trim(*row_lists(f, i));
        else
            discard(*row_lists(f, i));
    }
    if (status > 0) {
        f.NUMDEF = 0;
        // A run that failed inside a procedure leaves ILISTH on the procedure's code. The value
        // saved at the outermost call is put back for the caller.
        if (f.proc_depth > 0 && f.saved_ilist > 0) st.ILISTH = f.saved_ilist;
        f.NOTFIN = LTRUE;
    }
    notfin = f.NOTFIN;
    numdef = f.NUMDEF;
    newobj = f.NEWOBJ;
    warnlate = f.WARNLATE;
    rownameidx = f.ROWNAMEIDX;
    line = f.line;
    // From here the caller owns the arrays; the lists have no destructor, so the end of the frame
    // does not free them.
    rowstarts = f.ROWSTARTS.ptr;
    rownames = f.ROWNAMES.ptr;
    rowkinds = f.ROWKINDS.ptr;
    framevals = f.FRAMEVALS.ptr;
    frameends = f.FRAMEENDS.ptr;
    varends = f.VARENDS.ptr;
    rowvars = f.ROWVARS.ptr;
    block_row_list = f.BLOCK_ROW_LIST.ptr;
    row_stage_list = f.ROW_STAGE_LIST.ptr;
    ccp_row_list = f.CCP_ROW_LIST.ptr;
}
