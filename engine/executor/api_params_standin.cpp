// Stand-ins until the solver driver keeps the custom solver-library
// parameter list: @APISET cannot record anything, so it says so (message
// 152) and fails. Weak: the solver driver's definitions replace them.
#include "engine/executor/api_params.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) void CLEAR_API_PARAMS(PRXTYPE&) {}

__attribute__((weak)) void SET_API_PARAM_ENTRY(WORKWORD* work, PRXTYPE& st, int32_t, int32_t, double,
                                               int32_t& status) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    status = 1;
}
