// Solving variables out of the model through the equalities that fix them:
// one run over all rows collected so far, in every pass of the structural
// analyzer that has equalities (and SUBOUT not 0).
#pragma once

#include <cstdint>

#include "engine/generator/secant_solver.h"
#include "engine/kernel/prxtype.h"

// Pairs equalities with variables (TRNREC), orders the pairs block-
// triangularly, keeps the pairs that can be solved one after another and
// solves each with SECSLV. Afterwards positions 1..COLMAPOFF of COLMAPH and
// ROWI2H hold the fixed variables and their rows in solving order, the
// variables have status 4 and their values, and NNONUNIQUE / ROOTPAIRH the
// pairs with a non-unique root. undecided: -1 when the linear-only test could
// not decide a pair. status 0, or: 1 no memory (ERRIA1 3, 4 or 5), 14 an
// indicator failed, 39 a row could not be solved (ERRIA1 row, ERRIA2
// variable, ERRIA3 domain errors), 12 / 34 / 35 an interrupt.
void REDUCE_FIXED_VARIABLES(WORKWORD* work, PRXTYPE& st, int32_t pass, int32_t& undecided,
                            int32_t& status);
// The same with the row evaluation given (SECSLV_WITH).
void REDUCE_FIXED_VARIABLES_WITH(WORKWORD* work, PRXTYPE& st, int32_t pass, int32_t& undecided,
                                 int32_t& status, const RowEvaluation& evaluate);

// The analyzer's status for an interrupt code: 1 and 4 give 12, 2 gives 34,
// 3 gives 35, 0 gives 0.
int32_t INTERRUPT_TO_ANALYZER_STATUS(int32_t code);
