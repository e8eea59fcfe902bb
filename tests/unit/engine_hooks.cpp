// Every unit-test program starts the engine as the programs do: the higher
// layers' hooks into the lower ones are registered before any test runs.
#include "engine/datalinks/datalink_hooks.h"
#include "engine/executor/executor_hooks.h"
#include "engine/reports/report_hooks.h"
#include "engine/solver/solver_hooks.h"

namespace {

const bool registered = [] {
    register_executor_hooks();
    register_report_hooks();
    register_datalink_hooks();
    register_solver_hooks();
    return true;
}();

}  // namespace
