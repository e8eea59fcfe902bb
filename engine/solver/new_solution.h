// The new-solution callback that the solver library calls from a MIP or
// global solve with every better solution it finds.
#pragma once

#include "platform/korva/korva.h"

// The callable API's form: the objective becomes the best objective of the
// solver status block and the primal values become the model variables'
// values, so that a caller's solver callback reads the latest solution.
// Returns -1 when the engine is to stop, else minus the host's last
// interrupt answer (nonzero asks the library to stop).
int NEW_SOLUTION_CALLBACK_API(pKSmodel model, void* user_data, double objective, double* primal, int location);
// The MIP and global-solver callback that does nothing: 0.
int ZERO_CALLBACK(pKSmodel model, void* user_data, double objective, double* primal, int location);
// The callback for this engine build: the one above in the callable API's
// build, the one that does nothing in the desktop program's.
KS_MIP_CALLBACK NEW_SOLUTION_CALLBACK();
