// Stand-in until the solver model hand-off provides the one reporter of
// solver-library failures. Weak: the real definition replaces it.
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/solver/option_transfer.h"

__attribute__((weak)) void REPORT_SOLVER_ERROR(PRXTYPE& st, int32_t code, int32_t& reported) {
    if (code <= 0 || reported != 0) return;
    st.ERRIA1 = code;
    ERRMSH(nullptr, st, ERR_KORVA_API_ERROR);
    reported = 1;
}
