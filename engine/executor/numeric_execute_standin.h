// Stand-in until the model executor exists: the numeric run of a compiled
// CALC section.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Run status of the stand-in: the run did not happen (message 152 given).
constexpr int32_t NUMERIC_EXECUTE_NOT_BUILT = 58;

// Runs I-list words first..last numerically; status 0, or a run status that
// the caller reports through REPORT_COMPILE_ERROR. The stand-in says that
// CALC sections cannot run yet (message 152) and fails.
void NUMERIC_EXECUTE(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t& status);
