// Stand-ins for the routines the solve command and the solver run call that
// are not built yet. Each is weak: the real routine replaces it when linked.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

// The MIP and global-solver callback that does nothing: 0.
int ZERO_CALLBACK(pKSmodel model, void* user_data, double objective, double* primal, int location);

// The status item of the class of `model`; 12 on failure; returns the code.
// Stand-in: the library's status of the model as the solve status reads it.
int32_t GET_STATUS_BY_CLASS(PRXTYPE& st, intptr_t& model, int32_t& status);

// ---- Model texts and pictures not built yet: each gives message 152 ----------------
void GENERATE_DETEQ(WORKWORD* work, PRXTYPE& st);
void GENERATE_SCENARIO_MODEL(WORKWORD* work, PRXTYPE& st, int32_t scenario);
