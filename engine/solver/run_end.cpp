#include "engine/solver/run_end.h"

#include "engine/datalinks/run_output_ops.h"
#include "engine/kernel/host.h"
#include "engine/reports/solution_report.h"
#include "engine/solver/result_summary.h"
#include "engine/solverlib/solve_status.h"

void ENDRUN(WORKWORD* work, PRXTYPE& st) {
    const int32_t terse = st.TERSEO;
    st.TERSEO = 0;
    RESULTSUMMARY(work, st);
    const int32_t s = st.SOLUTION_STATUS;
    if (s != STATUS_UNKNOWN && s != STATUS_INFEASIBLE_OR_UNBOUNDED && s != STATUS_NUMERIC_ERROR)
        OUTSOL(work, st, 1, " ", 1, 0, " ", 1, 0, -1, 0);
    int32_t status = 0;
    RUN_OUTPUT_OPS(work, st, status);
    host().PRINTB();
    st.TERSEO = terse;
}
