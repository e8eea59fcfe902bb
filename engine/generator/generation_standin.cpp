// Stand-ins until the row generator exists (see generation_standin.h). Weak:
// the generator's definitions replace them.
#include "engine/generator/generation_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t, int32_t) {
    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
    return LFALSE;
}
