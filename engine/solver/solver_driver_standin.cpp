// Stand-ins until the solver driver exists (see solver_driver_standin.h).
// Weak: the solver driver's definitions replace them.
#include "engine/solver/solver_driver_standin.h"

#include "engine/compiler/generation_trigger.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/reports/fixed_var_report.h"
#include "engine/reports/model_statistics.h"

__attribute__((weak)) int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t, const int32_t*,
                                     int32_t, int32_t, const char*, int32_t, int32_t) {
    constexpr int32_t kStatistics = 4;
    constexpr int32_t kFixedVariables = 26;
    if (mode != 0 && mode != 1 && mode != kStatistics && mode != kFixedVariables) {
        ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
        return LFALSE;
    }
    int32_t skipped = 0;
    const int32_t generated = GENERATE_IF_NEEDED(work, st, 0, 0, 0, skipped, 0);
    if (!is_true(generated)) return generated;
    if (mode == kStatistics) SHOW_MODEL_STATISTICS(work, st);
    if (mode == kFixedVariables) FIXED_VAR_REPORT(work, st);
    return generated;
}

__attribute__((weak)) int32_t RECREATE_SOLVER_MODEL(PRXTYPE&) { return 0; }

__attribute__((weak)) void SP_STAGE_REPORT(WORKWORD*, PRXTYPE&) {}
