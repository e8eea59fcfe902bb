// The executor's part of the engine's start-up: it registers the hooks
// through which lower layers start its work.
#pragma once

// Registers the compiler's CALC-section runner and the solver library's
// @USER callback; called once when the engine starts.
void register_executor_hooks();
