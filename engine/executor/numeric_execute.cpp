// Numeric runs of compiled code through the executor.
#include "engine/executor/numeric_execute.h"

#include "engine/executor/exec_frame.h"
#include "engine/executor/run_status.h"
#include "engine/executor/xecutes.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

// The status record is local: it is cleared before the run and merged into the state record only
// on failure. CALCRUNNING is 1 just for the duration of the XECUTES_P call.
void NUMERIC_EXECUTE(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t& status) {
    RUN_STATUS_RECORD record;
    CLEAR_RUN_STATUS(record);
    int32_t notfin = 0, numdef = 0, newobj = 0, warnlate = 0, rownameidx = 0, line = 0;
    double result = 0.0;
    intptr_t arrays[10] = {};
    st.CALCRUNNING = 1;
    XECUTES_P(work, st, work, first, last, LTRUE, notfin, numdef, 0, 0, newobj, warnlate, 1, result, rownameidx,
              arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5], arrays[6], arrays[7], arrays[8],
              arrays[9], line, record, status);
    st.CALCRUNNING = 0;
    if (status != 0) MERGE_RUN_STATUS(work, st, record);
    st.ERRLINE = line;
    // The array slots start at zero and are released whatever the status was.
    for (intptr_t& a : arrays) FREE_HEAP_ARRAY(a);
}

void EVAL_ROW_NUMERIC(WORKWORD* work, PRXTYPE& st, int32_t procedure, int32_t& status) {
    if (procedure < 1 || procedure > st.NPROCS || st.PROCBEGH <= 0 || st.PROCCODEH <= 0) {
        status = RUN_UNSUPPORTED_OPCODE;
        return;
    }
    int32_t first = 0, next = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.PROCBEGH), procedure, first);
    // The entry after the procedure's own marks where the next one starts, so starts 1 and 15 run
    // words 1..14. The last procedure needs that extra entry too.
    GET_INT_ELEMENT(block_addr(work, st, st.PROCBEGH), procedure + 1, next);
    const BLOCK_HANDLE saved = st.ILISTH;
    st.ILISTH = st.PROCCODEH;
    NUMERIC_EXECUTE(work, st, first, next - 1, status);
    // Runs after a failed execution as well, because failures come back through status.
    st.ILISTH = saved;
}
