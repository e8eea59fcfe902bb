// The value stores: the one set of rules for putting input into a compiled
// model. Member names become the members of a set without members; reals go
// into the variables of scalars and attributes under a storing mode; table
// records fill a set and its attributes together. The compiler calls them for
// DATA and INIT statements, the executor and the input links for CALC input.
//
// Storing modes: 0 initial value (stored only while the variable has no
// known value), 1 DATA (fixed; a second DATA value for one variable is
// refused), 2 CALC (fixed; replaces any earlier value).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

constexpr int32_t STORE_MODE_INIT = 0;
constexpr int32_t STORE_MODE_DATA = 1;
constexpr int32_t STORE_MODE_CALC = 2;

// Object kinds of input object lists: up to 3 a scalar variable (the number
// is the variable), 4 an attribute, 12 a set.
constexpr int32_t INPUT_KIND_ATTRIBUTE = 4;
constexpr int32_t INPUT_KIND_SET = 12;

// Statuses of STORE_SET_MEMBERS.
constexpr int32_t MEMBERS_NO_MEMORY = 1;
constexpr int32_t MEMBERS_ALREADY_DEFINED = 2;   // message 154
constexpr int32_t MEMBERS_NOT_WHOLE = 3;         // message 40
constexpr int32_t MEMBERS_NOT_IN_PARENT = 4;     // message 159, the name in ERRTXT2
constexpr int32_t MEMBERS_BUILD_FAILED = 5;      // message 177, the set in ERRIA1
constexpr int32_t MEMBERS_DUPLICATE = 6;         // message 315, the name in ERRTXT2, the set in ERRIA2

// Makes count names of the 64-wide name block names (from entry first) the
// members of set s: one name per member of a primitive set, one per index
// position of a derived set. The set must have no members yet. A name given
// twice is refused.
void STORE_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE names, int32_t first,
                       int32_t count, int32_t& status);
// The same for names read by a data link at run time (a CALC input
// statement): a block without a valid name is refused too. Returns 0 or the
// message number of the failure.
int32_t STORE_LINKED_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE names, int32_t count);

// One value into variable v. Mode 1 refuses a variable fixed already
// (status 1, ERRIA2 = v; message 214).
void SET_VAR_VALUE(WORKWORD* work, PRXTYPE& st, int32_t v, double value, int32_t mode, int32_t& status);

// flags bit 0 set: object is a variable and values[0] its value; clear:
// object is an attribute and values holds one real per member of its set.
// Stops at the first refused store (earlier stores stay).
void SET_VAR_VALUES(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t flags, const double* values,
                    int32_t mode, int32_t& status);

// The reals of block values go, one after another, into the variables of
// the objects (kinds of block kinds: up to 3 a variable, 4 every member of
// an attribute). Mode 1 refuses a fixed variable: status 1, ERRIA2 = it.
void SET_VALUES_FROM_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE values, BLOCK_HANDLE objects,
                          BLOCK_HANDLE kinds, int32_t count, int32_t mode, int32_t& status);

// Stores table records: per item (field) of a record its kind (4 member of a
// primitive set, 5 index position of a derived set's member, else a value),
// target (the set, or the variable of the record's value), stride and object
// (the set, the parent set of the position, or the attribute). Names and
// values are read in order from the name block and the value block.
// Status 1 memory, 2 name not in its parent set (ERRTXT2), 3 building the
// set's parents failed, 4 a member given twice (message 315), 5 a DATA value
// for a variable fixed already (ERRIA2 = it; message 214), 6 the set has
// members already (message 154).
constexpr int32_t ITEMS_ALREADY_FIXED = 5;
constexpr int32_t ITEMS_SET_DEFINED = 6;
void STORE_INPUT_ITEMS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE target, BLOCK_HANDLE stride,
                       BLOCK_HANDLE kind, BLOCK_HANDLE object, BLOCK_HANDLE names, BLOCK_HANDLE values,
                       int32_t records, int32_t items, int32_t mode, int32_t& status);

// A block holding n rows of m elements row by row becomes one holding them
// column by column (the handle names the new block). Nothing happens when n
// or m is 1 or less. Status 1 (old block kept) when no new block can be had.
void TRANSPOSE_VALUES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m, int32_t& status);
void TRANSPOSE_INTEGERS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m,
                        int32_t& status);
// As TRANSPOSE_INTEGERS, the new block of 8-byte elements holding the 4-byte
// integers in its first n x m four-byte words.
void TRANSPOSE_INTEGERS_WIDE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m,
                             int32_t& status);
