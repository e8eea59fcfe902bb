// Models with positive semidefinite matrices (EP_POSD rows), solved as
// semidefinite programs.
#pragma once

#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {

// A continuous model with a linear or convex quadratic objective, linear or
// convex quadratic rows and EP_POSD rows; KSERR_NOT_CONVEX for a quadratic
// part that is not convex, KSERR_NOT_AVAILABLE for integers or general
// nonlinear terms. The status is checked at the answer
// (rows, bounds, eigenvalues of each matrix, and the multipliers' bound).
int solve_posd_model(Model& m, pKSmodel handle, ModelStore& s, int* status);

}  // namespace korva
