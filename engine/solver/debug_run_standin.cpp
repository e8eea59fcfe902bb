// Weak stand-in (see debug_run_standin.h): the solver driver's DODEBUG replaces it.
#include "engine/solver/debug_run_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) int32_t DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t, int32_t, const int32_t*) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    return LFALSE;
}
