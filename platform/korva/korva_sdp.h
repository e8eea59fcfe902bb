// Models with positive semidefinite matrices (EP_POSD rows), solved as
// semidefinite programs.
#pragma once

#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {

// A continuous model with a linear objective, linear rows and EP_POSD rows;
// KSERR_NOT_AVAILABLE for any other. The status is checked at the answer
// (rows, bounds, eigenvalues of each matrix, and the multipliers' bound).
int solve_posd_model(Model& m, pKSmodel handle, ModelStore& s, int* status);

}  // namespace korva
