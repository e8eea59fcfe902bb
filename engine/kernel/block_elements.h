// Elements of work-array blocks named by their handle (1-based): the one set
// of readers and writers that model-table code uses.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Fills n elements of e bytes from the first one, which is in place: the
// filled run doubles up to 4 KB, then that run is copied along.
inline void repeat_first_element(char* a, int64_t e, int64_t n) {
    constexpr int64_t kRun = 4096;
    const int64_t total = n * e;
    int64_t done = e;
    while (done < total && done < kRun) {
        const int64_t k = std::min(done, total - done);
        std::memcpy(a + done, a, static_cast<size_t>(k));
        done += k;
    }
    const int64_t run = done;
    while (done < total) {
        const int64_t k = std::min(run, total - done);
        std::memcpy(a + done, a, static_cast<size_t>(k));
        done += k;
    }
}
// Elements first..first+count-1 of a block all set to v, in bulk (real
// blocks may start on any word: the copies are bytewise).
inline void fill_ints(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t first, int32_t count, int32_t v) {
    if (count <= 0) return;
    char* a = reinterpret_cast<char*>(block_addr(work, st, h)) + int64_t(first - 1) * 4;
    if (v == 0) {
        std::memset(a, 0, static_cast<size_t>(count) * 4);
        return;
    }
    std::memcpy(a, &v, 4);
    repeat_first_element(a, 4, count);
}
inline void fill_reals(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t first, int32_t count, double v) {
    if (count <= 0) return;
    char* a = reinterpret_cast<char*>(block_addr(work, st, h)) + int64_t(first - 1) * 8;
    if (std::bit_cast<uint64_t>(v) == 0) {
        std::memset(a, 0, static_cast<size_t>(count) * 8);
        return;
    }
    std::memcpy(a, &v, 8);
    repeat_first_element(a, 8, count);
}
// Copies n elements of e bytes from element from of block source to element
// to of block target (the same block allowed: the runs may overlap).
inline void copy_elements(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE source, int32_t from,
                          BLOCK_HANDLE target, int32_t to, int32_t n, int32_t e) {
    if (n <= 0) return;
    const char* s = reinterpret_cast<const char*>(block_addr(work, st, source)) + int64_t(from - 1) * e;
    char* t = reinterpret_cast<char*>(block_addr(work, st, target)) + int64_t(to - 1) * e;
    std::memmove(t, s, static_cast<size_t>(n) * e);
}
