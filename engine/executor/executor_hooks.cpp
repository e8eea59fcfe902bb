/*
 * Sets two hook variables, one to NUMERIC_EXECUTE and one to the address of USER_FUNCTION, when
 * register_executor_hooks is called.
 */
#include "engine/executor/executor_hooks.h"

#include "engine/compiler/compile_driver.h"
#include "engine/executor/numeric_execute.h"
#include "engine/executor/numeric_functions.h"
#include "engine/solverlib/solver_callbacks.h"

void register_executor_hooks() {
    compile_hooks.run_calc = NUMERIC_EXECUTE;
    user_function_hook = &USER_FUNCTION;
}
