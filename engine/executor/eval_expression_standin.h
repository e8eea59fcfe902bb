// Stand-in until the model executor exists: the expression evaluator that
// the set builder, the data-output code and the row evaluator call.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Evaluates the compiled expression words code(first .. last) (word k of the
// code is code[k - 1]). slots(1..nslots) pre-fill the loop-index slots; atx
// holds the index values that the "&n" references of a set condition read;
// stop: in >= 1 makes a row start end the evaluation, out the position where
// it stopped; to_file: line ends without carriage returns. status 0 success,
// positive a failure code; aux = the auxiliary sum; result = the value.
// Returns true (-1) when the expression depends on a variable whose value is
// not fixed.
int32_t EVAL_EXPRESSION(WORKWORD* work, PRXTYPE& st, const int32_t* code, int32_t first,
                        int32_t last, const int32_t* slots, int32_t nslots, const int32_t* atx,
                        int32_t& stop, int32_t to_file, int32_t& status, double& aux,
                        double& result);

// Status the stand-in returns: no evaluator is linked into the engine yet.
constexpr int32_t EVAL_NOT_AVAILABLE = 99;

// Until the evaluator exists, tests that need evaluated expressions install
// a function of EVAL_EXPRESSION's shape here (nullptr removes it).
using EvalExpressionFn = int32_t (*)(WORKWORD* work, PRXTYPE& st, const int32_t* code,
                                     int32_t first, int32_t last, const int32_t* slots,
                                     int32_t nslots, const int32_t* atx, int32_t& stop,
                                     int32_t to_file, int32_t& status, double& aux,
                                     double& result);
void set_eval_expression_standin(EvalExpressionFn fn);
