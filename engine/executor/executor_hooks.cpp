#include "engine/executor/executor_hooks.h"

#include "engine/compiler/compile_driver.h"
#include "engine/executor/numeric_execute.h"

void register_executor_hooks() { compile_hooks.run_calc = NUMERIC_EXECUTE; }
