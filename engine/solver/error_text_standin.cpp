// Stand-ins until the solver driver exists: no solver library is loaded, so
// there is no error text and no row map. Weak: the solver driver's own
// definitions replace them.
#include "engine/solver/error_text_standin.h"

__attribute__((weak)) int32_t W_KSgetErrorMessage(intptr_t, int32_t, char* text) {
    text[0] = '\0';
    return 1;
}

__attribute__((weak)) int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD*, PRXTYPE&, int32_t) { return -1; }
