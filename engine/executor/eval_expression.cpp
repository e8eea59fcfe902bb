// The expression evaluator EVAL_EXPRESSION: one expression, no rows, no
// procedures, no interrupt poll; every error that can be deferred is.
#include "engine/executor/eval_expression.h"

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/interpreter.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/error_codes.h"

namespace {

constexpr int32_t EVAL_LAST_OPCODE = 340;

// Opcodes the evaluator runs (1..340 less statements, declarations, charts,
// procedures and data links).
bool evaluator_runs(int32_t op) {
    if (op < 1 || op > EVAL_LAST_OPCODE) return false;
    if (op == 17 || (op >= 18 && op <= 20) || (op >= 23 && op <= 30) || (op >= 46 && op <= 50)) return false;
    if ((op >= 96 && op <= 106) || op == 129 || op == 130 || (op >= 133 && op <= 160)) return false;
    if ((op >= 163 && op <= 170) || (op >= 243 && op <= 249) || (op >= 253 && op <= 279)) return false;
    if ((op >= 289 && op <= 295) || (op >= 300 && op <= 329) || (op >= 333 && op <= 340)) return false;
    return true;
}

// When the code lies in one of the blocks that hold compiled code, note it,
// so that the code can be found again after blocks moved.
void locate_code_block(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const BLOCK_HANDLE candidates[] = {st.ILISTH, st.SETCONDH, st.PROCCODEH, st.OUTPROGH};
    for (BLOCK_HANDLE h : candidates) {
        if (h <= 0 || h > MAXBLKS_LIMIT || st.BLKSTART[h] <= 0) continue;
        const int32_t* start = work + (st.BLKSTART[h] - 1);
        if (f.code >= start && f.code < start + st.BLKSIZE[h]) {
            f.code_block = h;
            f.code_offset = f.code - start;
            return;
        }
    }
}

// Markers (opcodes 0 and below). Returns true when the evaluation ends here.
bool run_marker(PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    switch (opcode) {
        case OP_LINEMARK: st.ERRLINE = code_word(f, f.IP + 1); ++f.IP; return false;
        case OP_NOP_CLOSE: ++f.IP; return false;
        case OP_ENDROW: f.IP += 2; return true;
        case OP_BEGROW: return f.stop_at_begrow >= 1;
        default: return false;
    }
}

int32_t run_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    int32_t status = 0;
    if (run_stack_instruction(work, st, f, opcode, status)) return status;
    if (run_operator(work, st, f, opcode, status)) return status;
    if (opcode == OP_CONVEXROW || opcode == OP_QCONVEXROW || opcode == OP_CONCAVEROW) return 0;
    if (run_opcode_family(work, st, f, opcode, status)) return status;
    return not_built(st, f, opcode);
}

// Runs the loop; true for a normal end, false for an immediate failure.
bool run_loop(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t& status) {
    for (;;) {
        ++f.IP;
        if (f.IP > f.IEND) return true;
        if (f.top >= EVAL_STACK_LIMIT) {
            status = stack_overflow(work, st, f);
            return false;
        }
        const int32_t opcode = code_word(f, f.IP);
        if (opcode <= 0) {
            if (run_marker(st, f, opcode)) return true;
            continue;
        }
        if (!evaluator_runs(opcode)) {
            // A statement or function that output expressions cannot hold yet.
            status = not_built(st, f, opcode);
            return false;
        }
        status = run_instruction(work, st, f, opcode);
        if (status > 0) return false;
        if (f.finish) return true;
    }
}

}  // namespace

int32_t EVAL_EXPRESSION(WORKWORD* work, PRXTYPE& st, const int32_t* code, int32_t first, int32_t last,
                        const int32_t* slots, int32_t nslots, const int32_t* atx, int32_t& stop, int32_t to_file,
                        int32_t& status, double& aux, double& result) {
    aux = 0.0;
    if (nslots > MAX_LOOP_SLOTS) {
        ERRMSH(work, st, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
        status = EVAL_STACK_OVERFLOW;
        result = 0.0;
        return LFALSE;
    }
    ExecFrame f;
    reset_frame(f);
    f.evaluator = true;
    f.numeric = true;
    f.code = code;
    locate_code_block(work, st, f);
    f.IEND = last;
    f.atx = atx;
    f.stop_at_begrow = stop;
    f.to_file = to_file;
    f.nslots = std::max(nslots, 0);
    for (int32_t i = 1; i <= f.nslots; ++i) f.slot[i] = slots[i - 1];
    st.ERRRA1 = 0.0;
    st.WRTITEMCNT = 0;
    st.WRTNUMCNT = 0;
    st.WRTCHARLEN = 0;
    status = 0;
    f.IP = first - 1;

    if (run_loop(work, st, f, status)) {
        // Normal end: an error deferred on the top entry surfaces now.
        status = 0;
        if (f.top >= 1 && has_frame(f, f.top)) {
            int32_t definite = 0;
            RESTORE_ERROR_FRAME(work, st, f, f.top, status, definite);
            if (status == EVAL_UNDEFINED_ARITHMETIC) f.value[1] = st.ERRRA1;
            if (status == EVAL_SET_BUILD) f.value[1] = st.ERRIA1;
        }
    }
    release_frame(st, f);
    aux = f.aux;
    result = f.value[1];
    stop = f.IP;
    return f.uses_variable ? LTRUE : LFALSE;
}
