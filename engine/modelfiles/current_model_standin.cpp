// Stand-in until the model-file subsystem exists. The test is complete as it
// stands, so that subsystem may simply take it over. Weak: its definition
// replaces this one.
#include "engine/modelfiles/current_model_standin.h"

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"

__attribute__((weak)) int32_t NO_CURRENT_MODEL(WORKWORD* work, PRXTYPE& st, bool report) {
    if (st.MODLINES >= 1 && st.MODLINEH != 0) return LFALSE;
    if (report) ERRMSH(work, st, ERR_NO_CURRENT_MODEL);
    return LTRUE;
}
