// Solving one generated row for one variable: the row's numeric value at the
// current variable values, and the secant solver built on it.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/kernel/prxtype.h"

// The row's residual at the current values (VARVALH): status 0 and value;
// 5 a domain error with the evaluator's violation measure as value; 8 a
// frame of more than 60 values (value unchanged); other positive codes are
// the evaluator's. hint = the slope-hint total of the probability functions.
void EVALUATE_ROW(WORKWORD* work, PRXTYPE& st, int32_t row, double& value, int32_t& status,
                  double& hint);

// Solves row for variable var. nosoln: 0 a unique root, -1 a root with
// another root close by, 1 no acceptable root. ndom counts the evaluations
// that ended with a domain error. VARVALH(var) receives the final point and
// ROWSLKH(row) the row's value there (both untouched when the bounds cross).
void SECSLV(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, int32_t& ndom,
            int32_t& nosoln);

// SECSLV with the row evaluation given by the caller (same outputs as
// EVALUATE_ROW); SECSLV passes EVALUATE_ROW.
using RowEvaluation =
    std::function<void(WORKWORD* work, PRXTYPE& st, int32_t row, double& value, int32_t& status,
                       double& hint)>;
void SECSLV_WITH(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, int32_t& ndom,
                 int32_t& nosoln, const RowEvaluation& evaluate);
