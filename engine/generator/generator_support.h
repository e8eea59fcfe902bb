// Small helpers shared by the row generator's modules: 1-based reads and
// writes of work-array blocks by handle, and the trace lines the generator
// writes to OUTUNIT.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/prxtype.h"

namespace gen {

// The kernel's block element readers and writers under the generator's short names.
inline int32_t geti(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) { return get_int(work, st, h, i); }
inline void puti(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, int32_t v) { put_int(work, st, h, i, v); }
inline double getd(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) { return get_real(work, st, h, i); }
inline void putd(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, double v) { put_real(work, st, h, i, v); }
inline char getc(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    char c;
    GET_CHAR_ELEMENT(block_addr(work, st, h), i, c);
    return c;
}
inline void putc(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, char c) {
    PUT_CHAR_ELEMENT(block_addr(work, st, h), i, c);
}

// Sizes block h to count elements of the kind (allocating it when h is 0);
// true when it got the full size.
bool size_block(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t count, BLOCK_HANDLE& h);

// One trace line to OUTUNIT.
void trace(PRXTYPE& st, std::string_view line);
inline void trace(PRXTYPE& st, const ListLine& line) { trace(st, std::string_view(line.str())); }
inline void trace(PRXTYPE& st, const FmtLine& line) { trace(st, std::string_view(line.str())); }
void trace_blank(PRXTYPE& st, int32_t n = 1);

// Printable names, cut to the room given.
std::string variable_name(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t room);
std::string row_name(WORKWORD* work, PRXTYPE& st, int32_t r, int32_t room);

}  // namespace gen
