/*
 * Connects the solver driver to the layers below it by filling two tables of function pointers,
 * one for the CALC statements and one for the compiler. Registration has to come before those
 * layers start a solve, a log, a report or a renewal of the library model through the tables.
 */
#include "engine/solver/solver_hooks.h"

#include "engine/compiler/compile_driver.h"
#include "engine/executor/solve_statements.h"
#include "engine/generator/model_handoff.h"
#include "engine/reports/solution_report.h"
#include "engine/solver/model_debugger.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/solver_log.h"

// OPEN_SOLVER_LOG is stored in the hook table directly, with no translation of its result, so both
// sets of log codes must have equal values. A difference stops the build.
static_assert(SOLVE_LOG_OPENED == SOLVER_LOG_OPENED && SOLVE_LOG_NOT_OPENED == SOLVER_LOG_NOT_OPENED &&
              SOLVE_LOG_LIBRARY_FAILED == SOLVER_LOG_LIBRARY_FAILED);

namespace {

// The solution report of @SOLU.
void solu_report(WORKWORD* work, PRXTYPE& st, int32_t full, const char* header, int32_t header_length,
                 const char* name, int32_t name_length) {
    if (st.NSTAGES >= 0 && st.SPLOADSCEN > 0) {
        // After @SPLOADSCENE: that scenario's solution, not the whole
        // stochastic report (whose scenario loop would load another).
        LOADED_SCENARIO_REPORT(work, st, full, header, header_length, name, name_length);
    } else {
        RESULTSUMMARY(work, st);
        const int32_t messages = LTRUE, fixed_only = 0;
        OUTSOL(work, st, full, header, header_length, header_length, name, name_length, name_length, messages,
               fixed_only);
    }
}

}  // namespace

void register_solver_hooks() {
    solve_driver_hooks.solve = SOLVER;
    solve_driver_hooks.debug = DODEBUG;
    solve_driver_hooks.open_log = OPEN_SOLVER_LOG;
    solve_driver_hooks.close_log = CLOSE_SOLVER_LOG;
    solve_driver_hooks.solution_report = solu_report;
    compile_hooks.fresh_solver_model = RECREATE_SOLVER_MODEL;
}
