// The solvers that live in the module libkorvasolvers (CBC, Ipopt, Bonmin,
// CSDP, LAPACK): the functions the rest of the library and its callers reach
// in it. libkorva defines each of them as a forwarder that opens the module
// at the first call (korva_solver_module.cpp); inside the module they are
// the solvers themselves. When the module cannot be opened the forwarders
// return KSERR_MODULE_MISSING, whose text names the file and the reason.
#pragma once

#include <string>
#include <vector>

#include "korva.h"
#include "korva_bnp.h"
#include "korva_instruction.h"
#include "korva_integer_qp.h"
#include "korva_nlp_support.h"

// The code of a call into the module when the module cannot be opened: not
// one of korva.h's codes, since only this build of the library has modules;
// KSgetErrorMessage gives its text with the module's path and the reason.
#define KSERR_MODULE_MISSING 2060

namespace korva {

// Lower Cholesky factor of a correlation matrix (n x n, row by row), in
// place; KSERR_NOT_CONVEX when the matrix is not positive semidefinite.
int correlation_factor(std::vector<double>& a, int n);

// Why the module could not be opened (its path and the system's reason).
std::string solver_module_failure();

}  // namespace korva

// The module's functions, for the table its entry point returns.
#define KORVA_SOLVER_MODULE_FUNCTIONS(KS, INTERNAL)                                           \
    KS(KSsolveMIP) KS(KSgetMIPSolutionStatus) KS(KSgetMIPSolution) KS(KSgetMIPSlacks)         \
    KS(KSgetDualMIPsolution) KS(KSgetNextBestMIPSol) KS(KSgetCurrentMIPSolutionInfo)          \
    KS(KSgetMIPCallbackInfo) KS(KSfindIIS) KS(KSgetIIS) KS(KSfindIUS) KS(KSgetIUS)            \
    KS(KScheckConvexity) KS(KSgetEigg) KS(KSgetEigs) KS(KSgetMatrixCholFactor)               \
    KS(KSgetMatrixDeterminant) KS(KSgetMatrixInverse) KS(KSgetMatrixQRFactor) KS(KSregress) \
    INTERNAL(column_generation_bound) INTERNAL(solve_continuous_once)                         \
    INTERNAL(solve_mixed_integer_once) INTERNAL(is_cone_model) INTERNAL(correlation_factor)   \
    INTERNAL(solve_convex_integer_qp) INTERNAL(duals_at_point) INTERNAL(linear_rows_admit_no_point)

// The entry point's name, and the module's file beside libkorva.
#define KORVA_SOLVER_MODULE_ENTRY "korva_solver_module"
#define KORVA_SOLVER_MODULE_FILE "libkorvasolvers.so"

namespace korva {

// The table of the module's functions that its entry point returns.
struct SolverModuleTable {
#define KORVA_TABLE_KS(name) decltype(&::name) name;
#define KORVA_TABLE_INTERNAL(name) decltype(&korva::name) name;
    KORVA_SOLVER_MODULE_FUNCTIONS(KORVA_TABLE_KS, KORVA_TABLE_INTERNAL)
#undef KORVA_TABLE_KS
#undef KORVA_TABLE_INTERNAL
};

}  // namespace korva
