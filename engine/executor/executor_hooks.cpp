#include "engine/executor/executor_hooks.h"

#include "engine/executor/numeric_functions.h"
#include "engine/solverlib/solver_callbacks.h"

void register_executor_hooks() { user_function_hook = &USER_FUNCTION; }
