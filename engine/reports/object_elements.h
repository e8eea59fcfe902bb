// The rows of one row name with their values, duals and ranges
// (ATTR_ELEMENTS), as the data links and the reports output them.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of COLLECT_ATTR_ELEMENTS.
constexpr int32_t ELEMENTS_BAD_NAME = 1;
constexpr int32_t ELEMENTS_NO_MEMORY = 2;
constexpr int32_t ELEMENTS_TOO_MANY_DIMENSIONS = 3;
constexpr int32_t ELEMENTS_SUBSTITUTED = 4;   // done; a row was substituted out of the model

// The generated rows of row name `name` (1..NROWNAMES), in row order: their
// row numbers (int block), values, duals and range values (real blocks).
// The caller's handles and capacity are updated; every block holds exactly
// count entries on return (released when count is 0).
void COLLECT_ATTR_ELEMENTS(WORKWORD* work, PRXTYPE& st, int32_t name, BLOCK_HANDLE& rows, BLOCK_HANDLE& values,
                           BLOCK_HANDLE& duals, BLOCK_HANDLE& range_down, BLOCK_HANDLE& range_up, int32_t& count,
                           int32_t& capacity, int32_t& status);
