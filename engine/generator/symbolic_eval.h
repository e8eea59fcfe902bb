// The symbolic row evaluator: runs one generated row's instruction-list code
// on a stack of symbolic entries to tell how the row's value depends on one
// target variable, every other variable being fixed (known value) or open.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Kinds of a symbolic entry, from weakest to strongest dependence.
enum SymbolicKind : int32_t {
    KIND_TEXT = 0,       // a text
    KIND_KNOWN = 1,      // a known number
    KIND_OTHER = 2,      // depends on open variables other than the target only
    KIND_AFFINE = 3,     // constant part + coefficient * target, the rest fixed
    KIND_LINEAR = 4,     // linear in the target together with other open variables
    KIND_NONLINEAR = 5,  // nonlinear in the target
    KIND_INVALID = 6,    // no valid value
};

// Results handed to the transversal.
enum SymbolicResult : int32_t {
    RESULT_AFFINE = 0,
    RESULT_LINEAR = 1,
    RESULT_UNDECIDED = 2,
    RESULT_NONLINEAR = 3,
    RESULT_ABSENT = 4,
    RESULT_INVALID = 5,
};

// Classifies generated row `row` with respect to variable `variable`; code
// is the I-list (word k is code[k - 1]). Sets ERRLINE at every line mark,
// and ERRIA1 = ERRIA3 = the position two words after ENDROW on result 5.
void SYMBOLIC_EVAL(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t variable, const int32_t* code,
                   int32_t& result);

// Over the top n kinds (kinds 1-based, positions depth - n + 1 .. depth):
// largest, smallest, dependent (-1 when largest is 3..5); returns the joined
// kind. A kind outside 0..6 stops the run ("CORRUPT SYMBOLIC STACK").
int32_t FOLD_SYMBOLIC_KINDS(const int32_t& n, const int32_t* kinds, const int32_t& depth,
                            int32_t& largest, int32_t& smallest, int32_t& dependent);
