// One step of the secant solver's safeguarded root search, by reverse
// communication: the caller evaluates the point in slot 0, calls ROOTER, and
// evaluates the new X[0] next, until the phase word is 0 again.
#pragma once

#include <cstdint>

// x, f, g: point, row value and excursion measure of slots 0..2 (a fourth
// entry is scratch). s: sign classes S0, S1, S2 (+1, -1, 0 invalid) and the
// phase word ISFZ in s[3] (0 on the first call; 0 again when finished).
void ROOTER(double* x, double* f, double* g, int32_t* s);
