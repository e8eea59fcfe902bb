// Printable names of set members and attribute elements: the text of a
// member that index values select (PUSHSETN, set references), the number of
// name parts of a set's members, and the "X(3,12)" element names of messages.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of SET_MEMBER_NAME_TEXT.
constexpr int32_t MEMBER_NAME_NO_MEMORY = 1;
constexpr int32_t MEMBER_NAME_OUT_OF_SET = 2;
constexpr int32_t MEMBER_NAME_VARIABLE_INDEX = 3;

// The name of the member of set selected by values(top - d + 1 .. top)
// (1-based; indexes parallel, read only when check = 1, which refuses index
// values that are variable references) in a new character block (handle),
// ended by TXTSENTINEL; length without the terminator. A derived set's member
// reads as its primitive members' names separated by three blanks.
void SET_MEMBER_NAME_TEXT(WORKWORD* work, PRXTYPE& st, int32_t set, const double* values,
                          const int32_t* indexes, int32_t top, int32_t check, BLOCK_HANDLE& handle,
                          int32_t& length, int32_t& status);
// Name parts of a member of set (its dimension, at least 1); 0 for a number
// outside 1..NSETS.
int32_t SET_NAME_PARTS(WORKWORD* work, PRXTYPE& st, int32_t set);

// "NAME(v1,v2)" of attribute k (1-based within set s) at the subscript values
// values[0..d-1]: text receives at most text_length characters, n the length.
// n = 0 (text blank) for a bad set or attribute.
void ELEMENT_NAME_TEXT(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t s, const double* values,
                       char* text, int32_t text_length, int32_t& n);
