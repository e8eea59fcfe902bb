// The entry point of the module libkorvasolvers: the table of its solvers
// (korva_solver_module.h), which libkorva's forwarders call.
#include "korva_sdp.h"
#include "korva_solver_module.h"

extern "C" const korva::SolverModuleTable* korva_solver_module() {
#define KORVA_ENTRY_KS(name) &::name,
#define KORVA_ENTRY_INTERNAL(name) &korva::name,
    static const korva::SolverModuleTable table = {
        KORVA_SOLVER_MODULE_FUNCTIONS(KORVA_ENTRY_KS, KORVA_ENTRY_INTERNAL)};
#undef KORVA_ENTRY_KS
#undef KORVA_ENTRY_INTERNAL
    return &table;
}
