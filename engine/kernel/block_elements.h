// Elements of work-array blocks named by their handle (1-based): the one set
// of readers and writers that model-table code uses.
#pragma once

#include <cstdint>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

inline int32_t get_int(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}
inline void put_int(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, int32_t v) {
    PUT_INT_ELEMENT(block_addr(work, st, h), i, v);
}
inline double get_real(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    double v = 0.0;
    GET_DBL_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}
inline void put_real(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, double v) {
    PUT_DBL_ELEMENT(block_addr(work, st, h), i, v);
}
