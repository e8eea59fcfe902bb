// The forwarders to the module libkorvasolvers (korva_solver_module.h): each
// opens the module at its first call, through the program's module loader,
// and calls the solver there; KSERR_MODULE_MISSING when the module cannot be
// opened, so that the caller reports it where the solver was needed.
#include "korva_solver_module.h"

#include <utility>

#include "module_loader.h"

namespace korva {

namespace {

// Hands calls to solvers that sit in a separately loaded module, so a program that never solves
// such a model never opens it. A call passes from the public or internal function through
// call_module or call_module_or to this function, which yields the module's table of function
// pointers, or null. The chosen slot is then called with the caller's own arguments. The table
// pointer is the one piece of state kept here; the first call sets it.
const SolverModuleTable* module_table() {
    using Entry = const SolverModuleTable* (*)();
    // A function-local static is initialised once, and threads that arrive meanwhile wait for it.
    // A null result is kept as well: after a failed first attempt, later calls get the fallback
    // without trying to open the module again. The entry point runs during this initialisation, so
    // it must not call back into these forwarders.
    static const SolverModuleTable* const table = [] {
        // The cast is unchecked: the exported symbol must really be a function without parameters
        // that returns a SolverModuleTable pointer.
        auto entry = reinterpret_cast<Entry>(
            praxo_modules::module_symbol(KORVA_SOLVER_MODULE_FILE, KORVA_SOLVER_MODULE_ENTRY));
        // A null from the entry point itself counts the same as a symbol that was not found.
        return entry != nullptr ? entry() : nullptr;
    }();
    return table;
}

// Calls the module's function, or gives `missing` without it.
template <auto Function, class Result, class... Args>
Result call_module_or(Result missing, Args&&... args) {
    // Function is a pointer to a data member of the table, so table->*Function reads a function
    // pointer, which is then called. Only the table is tested for null, so the module has to fill
    // every slot. Forwarding keeps references as references: a Model& or double& reaches the
    // solver as the caller's object.
    const SolverModuleTable* table = module_table();
    return table != nullptr ? (table->*Function)(std::forward<Args>(args)...) : missing;
}

template <auto Function, class... Args>
int call_module(Args&&... args) {
    // The type of the fallback fixes the type of the result, here int, so a solver's code and 2060
    // come back the same way.
    return call_module_or<Function>(static_cast<int>(KSERR_MODULE_MISSING), std::forward<Args>(args)...);
}

}  // namespace

// The reason is read from the loader at the time of this call, not stored with the table. With no
// reason on record, the text is just the module's file name.
std::string solver_module_failure() {
    const std::string why = praxo_modules::last_failure();
    return why.empty() ? KORVA_SOLVER_MODULE_FILE : why;
}

// No bound without the module: the solve that needs it reports the module.
bool column_generation_bound(const ModelStore& s, double& bound) {
    // On the fallback path bound is not written, so it may be read only after a true result.
    return call_module_or<&SolverModuleTable::column_generation_bound>(false, s, bound);
}

int solve_continuous_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    return call_module<&SolverModuleTable::solve_continuous_once>(m, handle, s, status);
}

// No duals without the module.
bool duals_at_point(pKSmodel model, ModelStore& fixed, const std::vector<double>& x) {
    return call_module_or<&SolverModuleTable::duals_at_point>(false, model, fixed, x);
}

int solve_mixed_integer_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    return call_module<&SolverModuleTable::solve_mixed_integer_once>(m, handle, s, status);
}

// Without the module no search takes the model: the caller's own does.
std::optional<int> solve_convex_integer_qp(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    // The optional's type is spelled out because the result type is deduced from it; std::nullopt
    // would give the wrong one. An empty result differs from a contained 0, which is a code the
    // solver returned.
    return call_module_or<&SolverModuleTable::solve_convex_integer_qp>(std::optional<int>{}, m, handle, s, status);
}
// Without the module nothing is proven.
bool linear_rows_admit_no_point(Model& m, pKSmodel handle, const ModelStore& s) {
    return call_module_or<&SolverModuleTable::linear_rows_admit_no_point>(false, m, handle, s);
}
// A false may also mean that the module is absent, so it does not prove that the model has no
// cones.
bool is_cone_model(const ModelStore& s) { return call_module_or<&SolverModuleTable::is_cone_model>(false, s); }

// When 2060 comes back, a still holds the matrix that was passed in, not a factor.
int correlation_factor(std::vector<double>& a, int n) {
    return call_module<&SolverModuleTable::correlation_factor>(a, n);
}

}  // namespace korva

using korva::SolverModuleTable;
using korva::call_module;

// In this and the following C functions, the model and pointers are passed on unexamined, and no
// output is written when the module is missing. A new function also needs an entry in
// KORVA_SOLVER_MODULE_FUNCTIONS, which creates its slot. Slots are found by position, so library
// and module must be built with the same list in the same order.
extern "C" int KSsolveMIP(pKSmodel model, int* status) {
    return call_module<&SolverModuleTable::KSsolveMIP>(model, status);
}

extern "C" int KSgetMIPSolutionStatus(pKSmodel model, int* status) {
    return call_module<&SolverModuleTable::KSgetMIPSolutionStatus>(model, status);
}

extern "C" int KSgetMIPSolution(pKSmodel model, double* objective, double* primal) {
    return call_module<&SolverModuleTable::KSgetMIPSolution>(model, objective, primal);
}

extern "C" int KSgetMIPSlacks(pKSmodel model, double* slacks) {
    return call_module<&SolverModuleTable::KSgetMIPSlacks>(model, slacks);
}

extern "C" int KSgetDualMIPsolution(pKSmodel model, double* primal, double* duals, double* reduced_costs, int* constraint_status, int* variable_status) {
    return call_module<&SolverModuleTable::KSgetDualMIPsolution>(model, primal, duals, reduced_costs, constraint_status, variable_status);
}

extern "C" int KSgetNextBestMIPSol(pKSmodel model, int* status) {
    return call_module<&SolverModuleTable::KSgetNextBestMIPSol>(model, status);
}

// The arguments match by position alone, and long runs share one type, so the compiler would not
// notice two swapped neighbours.
extern "C" int KSgetCurrentMIPSolutionInfo(pKSmodel model, double* best_bound, double* objective, double* infeasibility, double* gap, double* cutoff, double* elapsed, double* reserved1, double* reserved2, double* reserved3, double* reserved4, int* status, int* branches, int* simplex_iterations, int* barrier_iterations, int* nlp_iterations, int* active_nodes, int* new_integer_solutions, int* lp_count, int* cuts, int* reserved5, int* reserved6, int* reserved7, int* reserved8, int* reserved9, int* reserved10) {
    return call_module<&SolverModuleTable::KSgetCurrentMIPSolutionInfo>(model, best_bound, objective, infeasibility, gap, cutoff, elapsed, reserved1, reserved2, reserved3, reserved4, status, branches, simplex_iterations, barrier_iterations, nlp_iterations, active_nodes, new_integer_solutions, lp_count, cuts, reserved5, reserved6, reserved7, reserved8, reserved9, reserved10);
}

extern "C" int KSgetMIPCallbackInfo(pKSmodel model, int item, void* result) {
    return call_module<&SolverModuleTable::KSgetMIPCallbackInfo>(model, item, result);
}

extern "C" int KSfindIIS(pKSmodel model, int level) {
    return call_module<&SolverModuleTable::KSfindIIS>(model, level);
}

extern "C" int KSgetIIS(pKSmodel model, int* sufficient_rows, int* necessary_rows, int* rows, int* sufficient_columns, int* necessary_columns, int* columns, int* bound_types) {
    return call_module<&SolverModuleTable::KSgetIIS>(model, sufficient_rows, necessary_rows, rows, sufficient_columns, necessary_columns, columns, bound_types);
}

extern "C" int KSfindIUS(pKSmodel model, int level) {
    return call_module<&SolverModuleTable::KSfindIUS>(model, level);
}

extern "C" int KSgetIUS(pKSmodel model, int* sufficient_columns, int* necessary_columns, int* columns) {
    return call_module<&SolverModuleTable::KSgetIUS>(model, sufficient_columns, necessary_columns, columns);
}

// A result of 2060 says that convexity was not examined, not that the model failed the test.
extern "C" int KScheckConvexity(pKSmodel model) {
    return call_module<&SolverModuleTable::KScheckConvexity>(model);
}

// Here and in the matrix functions below, look at the return code before info: without the module,
// info keeps whatever the caller had in it.
extern "C" int KSgetEigg(int n, char job, double* a, double* wr, double* wi, double* vr, double* vi, double* vl_real, double* vl_imag, int* info) {
    return call_module<&SolverModuleTable::KSgetEigg>(n, job, a, wr, wi, vr, vi, vl_real, vl_imag, info);
}

extern "C" int KSgetEigs(int n, char job, double* a, double* eigenvalues, double* eigenvectors, int* info) {
    return call_module<&SolverModuleTable::KSgetEigs>(n, job, a, eigenvalues, eigenvectors, info);
}

extern "C" int KSgetMatrixCholFactor(int n, char uplo, double* a, double* factor, int* info) {
    return call_module<&SolverModuleTable::KSgetMatrixCholFactor>(n, uplo, a, factor, info);
}

extern "C" int KSgetMatrixDeterminant(int n, double* a, double* determinant, int* info) {
    return call_module<&SolverModuleTable::KSgetMatrixDeterminant>(n, a, determinant, info);
}

extern "C" int KSgetMatrixInverse(int n, double* a, double* inverse, int* info) {
    return call_module<&SolverModuleTable::KSgetMatrixInverse>(n, a, inverse, info);
}

extern "C" int KSgetMatrixQRFactor(int m, int n, double* a, double* q, double* r, int* info) {
    return call_module<&SolverModuleTable::KSgetMatrixQRFactor>(m, n, a, q, r, info);
}

extern "C" int KSregress(int n, int p, double* y, double* x, double* b, double* b0, double* residuals, double* stats) {
    return call_module<&SolverModuleTable::KSregress>(n, p, y, x, b, b0, residuals, stats);
}
