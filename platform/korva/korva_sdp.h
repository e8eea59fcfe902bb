// Models with positive semidefinite matrices (EP_POSD rows), solved as
// semidefinite programs.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {

// A continuous model with a linear or convex quadratic objective, linear or
// convex quadratic rows and EP_POSD rows; KSERR_NOT_CONVEX for a quadratic
// part that is not convex, KSERR_NOT_AVAILABLE for integers or general
// nonlinear terms. The status is checked at the answer
// (rows, bounds, eigenvalues of each matrix, and the multipliers' bound).
int solve_posd_model(Model& m, pKSmodel handle, ModelStore& s, int* status);

// A semidefinite program over one matrix: max b'y subject to
// C - sum_k y_k M_k positive semidefinite and y_k >= 0 where nonnegative[k].
// Matrices are their entries (i, j), i <= j, of a symmetric matrix of the
// given order.
struct DualSdp {
    using Entries = std::map<std::pair<int, int>, double>;
    int order = 0;
    Entries c;
    std::vector<Entries> m;
    std::vector<double> b;
    std::vector<bool> nonnegative;
};

// CSDP's y and b'y for p (true), or false when it gave no answer of full or
// reduced accuracy within seconds (none when 0) or stop_asked answered true.
// Nothing in y is trusted here: the caller checks what it relies on.
bool solve_dual_sdp(const DualSdp& p, double seconds, const std::function<bool()>& stop_asked,
                    std::vector<double>& y, double& value);

}  // namespace korva
