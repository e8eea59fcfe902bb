/*
 * Writes the closing output of a run with TERSEO held at 0, so that the summary is not shortened,
 * and puts the caller's value back after the last output step.
 */
#include "engine/solver/run_end.h"

#include "engine/kernel/host.h"
#include "engine/reports/solution_report.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/solve_status.h"

void ENDRUN(WORKWORD* work, PRXTYPE& st) {
    const int32_t terse = st.TERSEO;
    st.TERSEO = 0;
    RESULTSUMMARY(work, st);
    const int32_t s = st.SOLUTION_STATUS;
    if (s != STATUS_UNKNOWN && s != STATUS_INFEASIBLE_OR_UNBOUNDED && s != STATUS_NUMERIC_ERROR)
        OUTSOL(work, st, 1, " ", 1, 0, " ", 1, 0, -1, 0);
    RUN_SOLUTION_OUTPUT_OPS(work, st);
    host().PRINTB();
    st.TERSEO = terse;
}
