// The search for convex integer quadratic models (korva_integer_qp.cpp).
#pragma once

#include <optional>

#include "korva_nlp_support.h"

namespace korva {

// A convex quadratic objective over linear rows, with integer columns and
// no discrete conditions besides them, searched to a proven optimum. Empty
// when the model is not of that kind or its relaxation at the root does not
// settle (infeasible, unbounded, unsolved), or when the search proved
// nothing: the caller's general search takes it then, nothing having been
// reported. Otherwise the search's answer is in s.solution as the integer
// solution and the result is the code to return.
std::optional<int> solve_convex_integer_qp(Model& m, pKSmodel handle, ModelStore& s, int* status);

}  // namespace korva
