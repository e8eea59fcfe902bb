// Readers of the solution arrays that the model executor owns: until it is
// linked in, the reports read the per-variable and per-row arrays here as the
// executor specifies them. Weak: the executor's definitions replace them.
#include <cmath>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/reports/report_lines.h"

__attribute__((weak)) void GET_VAR_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t var, double& value,
                                            double& reduced_cost, int32_t snap) {
    value = 0.0;
    reduced_cost = 0.0;
    if (st.VARVALH > 0) GET_DBL_ELEMENT(block_addr(work, st, st.VARVALH), var, value);
    if (st.VARDJH > 0) GET_DBL_ELEMENT(block_addr(work, st, st.VARDJH), var, reduced_cost);
    if (is_true(snap)) {
        if (std::fabs(value) <= st.CUTOFF) value = 0.0;
        if (std::fabs(reduced_cost) <= st.CUTOFF) reduced_cost = 0.0;
    }
}

__attribute__((weak)) void GET_ROW_SOLUTION(WORKWORD* work, PRXTYPE& st, int32_t row, double& slack,
                                            double& dual, int32_t snap) {
    slack = 0.0;
    dual = 0.0;
    if (st.ROWSLKH > 0) {
        GET_DBL_ELEMENT(block_addr(work, st, st.ROWSLKH), row, slack);
        if (is_true(st.HASPRIMAL) && st.ROWTYPH > 0) {
            int32_t type = 1;
            GET_INT_ELEMENT(block_addr(work, st, st.ROWTYPH), row, type);
            if (type == 0) slack = -std::fabs(slack);
            if (type == -1) slack = -slack;
        }
    }
    if (st.DUALCO > 0 && st.ROWDUALH > 0) GET_DBL_ELEMENT(block_addr(work, st, st.ROWDUALH), row, dual);
    if (is_true(snap)) {
        if (std::fabs(slack) <= st.CUTOFF) slack = 0.0;
        if (std::fabs(dual) <= st.CUTOFF) dual = 0.0;
    }
}

