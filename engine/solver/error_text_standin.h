// Stand-in until the solver driver exists: the map from solver constraint
// indices to generated rows.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Generated-row number of a solver constraint index; -1 when no map exists.
int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD* work, PRXTYPE& st, int32_t solver_row);
