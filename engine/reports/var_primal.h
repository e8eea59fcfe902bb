// The primal values behind a model name for the callable API's callback:
// a scalar variable's value or every member value of an attribute.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Results of GETVARPRIMAL.
constexpr int32_t VARPRIMAL_DONE = 0;
constexpr int32_t VARPRIMAL_NOT_A_VARIABLE = 1;  // empty, not in stored form, or not a variable or attribute
constexpr int32_t VARPRIMAL_NO_SOLUTION = 2;     // no script running, or no solution held

// scalar or attribute (the other 0) of name as stored in the model (upper
// case, letters, digits and underscores, at most NAMELEN); 1 when the name
// is no scalar variable or attribute, else 0.
int32_t FIND_VARIABLE_OBJECT(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& scalar, int32_t& attribute);

// values receives the scalar variable's value, or one value per member of
// the attribute's set in member order. The work array is the one of the
// running script (WORKADDR). Answers while a solution is held: after a
// solve that left one (any status with a solution), or during a run of an
// extended solver once it has found one.
extern "C" int32_t GETVARPRIMAL(PRXTYPE* st, const char* name, int32_t name_len, double* values);
