// Stand-in until the model debugger exists: @DEBUG says that debugging is
// not available here (message 152). Weak: the debugger's DODEBUG replaces it.
#include "engine/executor/dodebug_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) void DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t, int32_t, const int32_t*) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
}
