// Weak stand-ins for the routines listed in solve_services_standin.h.
#include "engine/solver/solve_services_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/solver/solve_status.h"

namespace {
// The generators below both end here: a call raises one message, generates nothing and still
// returns normally to its caller.
void not_available(WORKWORD* work, PRXTYPE& st) { ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED); }
}  // namespace

__attribute__((weak)) int ZERO_CALLBACK(pKSmodel, void*, double, double*, int) { return 0; }

// The model, status and return code pass straight through, so after a failure status holds
// whatever READ_LIBRARY_STATUS left there.
__attribute__((weak)) int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status) {
    return READ_LIBRARY_STATUS(st, model, status);
}

__attribute__((weak)) void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st) { not_available(work, st); }
__attribute__((weak)) void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t) { not_available(work, st); }
