// The solve driver's part of the engine's start-up: it registers the hooks
// through which lower layers start its work.
#pragma once

// Registers the solve driver's services of the CALC statements and the
// compiler's renewal of the solver library's model object.
void register_solver_hooks();
