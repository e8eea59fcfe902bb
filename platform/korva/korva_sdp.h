// Models with positive semidefinite matrices (EP_POSD rows), solved as
// semidefinite programs.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {

// A continuous model with a linear or convex quadratic objective, linear or
// convex quadratic rows and EP_POSD rows; KSERR_NOT_CONVEX for a quadratic
// part that is not convex, KSERR_NOT_AVAILABLE for integers or general
// nonlinear terms. The status is checked at the answer
// (rows, bounds, eigenvalues of each matrix, and the multipliers' bound).
int solve_posd_model(Model& m, pKSmodel handle, ModelStore& s, int* status);

// Writes all of data to fd (a pipe from a solver run in a child process),
// retrying after signals; false when the write fails.
bool write_all(int fd, const void* data, size_t size);

// Reads what a child process writes to fd until it closes it, then closes fd
// and waits for the child. KSERR_NONE when the child ended well;
// KSERR_TIME_LIMIT past seconds (none when 0) or KSERR_INTERRUPTED when
// stop_asked (may be empty) answers true, the child then killed;
// KSERR_NUMERIC_ERROR when it failed.
int collect_from_child(pid_t child, int fd, double seconds, const std::function<bool()>& stop_asked,
                       std::string& bytes);

}  // namespace korva
