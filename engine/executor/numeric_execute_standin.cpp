// Stand-in until the model executor exists. Weak: the executor's definition
// replaces it.
#include "engine/executor/numeric_execute_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) void NUMERIC_EXECUTE(WORKWORD* work, PRXTYPE& st, int32_t, int32_t,
                                           int32_t& status) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    status = NUMERIC_EXECUTE_NOT_BUILT;
}
