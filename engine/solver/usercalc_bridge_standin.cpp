// Stand-in until the solver callbacks exist: no @USER evaluation is wired to
// the solver library yet, so the bridge reports that it could not evaluate
// (the library's "not available" code) instead of inventing a value. Weak:
// the solver callbacks' own definition replaces it.
#include "engine/solver/usercalc_bridge_standin.h"

__attribute__((weak)) int USERCALC_BRIDGE(pKSmodel, int, double*, void*, double* result) {
    if (result != nullptr) *result = 0.0;
    return KSERR_NOT_AVAILABLE;
}
