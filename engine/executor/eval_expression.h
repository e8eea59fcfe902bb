// The expression evaluator: the engine's second interpreter of the I-list,
// which computes the value of one expression at the current data and
// variable values (set conditions, data output, row values, data statements).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Evaluates the compiled expression words code(first .. last) (word k of the
// code is code[k - 1]). slots(1..nslots) pre-fill the loop-index slots; atx
// holds the index values that "PUSH ATX" k pushes (atx[k - 1]); stop: in >= 1
// makes a BEGROW end the evaluation, out the position where it stopped;
// to_file: the output goes to a file. status 0 success, positive a
// failure code (EVAL_* in exec_frame.h; an opcode the evaluator does not run
// gives EVAL_UNSUPPORTED_OPCODE); aux = the auxiliary sum; result = the value
// (after undefined arithmetic: the substitute value). Message arguments are
// left in the state record. Returns true (-1) when the expression used a
// variable whose value is not fixed.
int32_t EVAL_EXPRESSION(WORKWORD* work, PRXTYPE& st, const int32_t* code, int32_t first, int32_t last,
                        const int32_t* slots, int32_t nslots, const int32_t* atx, int32_t& stop, int32_t to_file,
                        int32_t& status, double& aux, double& result);
