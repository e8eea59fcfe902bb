// Stand-in until the solver driver exists: no model is loaded into the solver
// library yet, so there is no row map. Weak: the solver driver's own
// definition replaces it.
#include "engine/solver/error_text_standin.h"

__attribute__((weak)) int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD*, PRXTYPE&, int32_t) { return -1; }
