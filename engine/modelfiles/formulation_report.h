// The formulation report: the generated model, as the solver library holds
// it, written back as model text (GEN), or only its nonlinear rows (SHOWNL).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// nonlinear_only true (nonzero): only the title and the nonlinear rows.
void FORMULATION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t nonlinear_only);
