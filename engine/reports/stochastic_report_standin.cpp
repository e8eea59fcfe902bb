// Weak: the stochastic reports' definition replaces it.
#include "engine/reports/stochastic_report_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

// Answers the report request with an error message through ERRMSH and ignores the report
// arguments; no report line is written here.
__attribute__((weak)) void SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t, const char*, int32_t,
                                           const char*, int32_t, int32_t, int32_t) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
}
