// Small jobs of the compiler: counted texts in the instruction list, keyword
// look-ahead, the primitive index sets of row names, the list of data-output
// operations, the whole-number test, the sets used by the main model and
// each submodel, and the declaration hook.
//
// Tables written here:
//   row-name index sets: ROWNAMESETH (set numbers, NROWNAMESETS used,
//     capacity MAXROWNAMESETS); per row name ROWNAMESETBEGH (its first entry)
//     and ROWNAMEDIMH (its number of index positions), which the compiler fills.
//   data-output operations: OPWORDH (the words of all operations, NOPWORDS
//     used, capacity MAXOPWORDS) and OPENDH (entry k = the last word of
//     operation k, NOUTOPS operations, capacity MAXOUTOPS). A text inside an
//     operation is one character code per word, ended by a word holding the
//     terminator byte.
//   set usage: SETUSEH, per slot (1 = main model, k + 1 = submodel k) the
//     handle of a flag block with one entry per set (1 = used), and SETUSEN,
//     per slot the entries of that block.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Appends text(1..n) to the instruction list: the count n, then the text four
// characters to a word (the first in the lowest byte). The caller has made
// room (the compiler keeps at least 64 words free; texts have at most 64
// characters).
void APPEND_TEXT_WORDS(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n);

// True (-1) when keyword token of the keyword table comes next in the
// compiler input (SRCBUF after position), read significant character by
// significant character and compared upper-cased; position is not moved.
int32_t KEYWORD_AHEAD(PRXTYPE& st, int32_t token, int32_t position);

// Appends the primitive index sets of sets(1..n) (numbers <= 0 skipped) to the
// row-name index sets; dimension = their number. status 1 when the list
// cannot grow.
void APPEND_INDEX_SETS(WORKWORD* work, PRXTYPE& st, int32_t n, const int32_t* sets,
                       int32_t& dimension, int32_t& status);

// Appends one data-output operation made of words 1..n of integer block
// handle. status: 0, or the allocator's status (nothing appended).
void APPEND_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t n, int32_t& status);

// Appends one operation of 0, 1 or 2 texts of the character block source (a
// destination with an optional one-character mode; without a mode the
// character W is added). status 2 for more than 2 items or a mode that is not
// one character; 1 when a block cannot grow (nothing appended).
void APPEND_TEXT_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE source, int32_t items,
                           int32_t& status);

// True (-1) when x is a whole number (within 1e-8 of its truncation), n = x
// truncated toward zero; false with n unchanged when |x| > 2147483640.
int32_t IS_INTEGRAL(double x, int32_t& n);

// Marks set s as used by the main model (in_submodel <= 0) or by the submodel
// being compiled (slot NSUBMODELS + 1). status is set to 1 on failure only.
void MARK_SET_USED(WORKWORD* work, PRXTYPE& st, int32_t in_submodel, int32_t s, int32_t& status);

// Makes SETUSEH and SETUSEN hold at least slots entries, new ones 0 (the
// compiler calls it when a SUBMODEL begins). status 1 when they cannot grow.
void GROW_SET_USAGE(WORKWORD* work, PRXTYPE& st, int32_t slots, int32_t& status);

// Releases the set-usage flag blocks and both slot blocks.
void RELEASE_SET_USAGE(WORKWORD* work, PRXTYPE& st);

// Called as the compiler meets declarations; it has no effect (status 0).
void DECLARE_OBJECT_HOOK(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t number, const char* name,
                         int32_t length, int32_t& status);
