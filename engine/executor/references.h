// Reference operands of the executor: the plain value an attribute, set or
// row-family reference stands for at the current loop indexes.
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// Statuses of RESOLVE_REFERENCE_ARG.
constexpr int32_t REFERENCE_TOO_FEW_INDEXES = 2;   // ERRIA1 = the set, ERRIA2 = the attribute's position
constexpr int32_t REFERENCE_TEXT_LIMIT = 21;
constexpr int32_t REFERENCE_UNRESOLVED = 58;

// When the entry at pos is an attribute, set or row-family reference,
// replaces it by the value it addresses with the innermost loop-index values
// (the element's value, the length of the member's name text, the row's
// slack): tag TAG_VALUE, index -1, flag 0. Other entries stay. Returns 0 or
// a status above (the entry unchanged).
int32_t RESOLVE_REFERENCE_ARG(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos);
