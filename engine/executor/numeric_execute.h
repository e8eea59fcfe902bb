// Numeric runs of compiled code: CALC sections and procedures.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Runs I-list words first..last numerically through XECUTES_P; status 0, or
// the run's failure status, whose message arguments are then in the state
// record (the caller reports it, e.g. REPORT_COMPILE_ERROR). ERRLINE = the
// last source line the run passed.
void NUMERIC_EXECUTE(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t& status);
// Runs compiled PROCEDURE number procedure numerically (its code is read
// from PROCEDURE_CODE during the run; ILISTH is restored afterwards).
void EVAL_ROW_NUMERIC(WORKWORD* work, PRXTYPE& st, int32_t procedure, int32_t& status);
