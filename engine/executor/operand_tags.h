// Operand tags and small value-stack utilities of the two interpreters.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Folds the tags of n operands (tags[0..n-1], indexes[0..n-1], the first
// operand first) into the first: TAG_VAR_EXPR when an operand is TAG_VAR_EXPR
// or a TAG_VARIABLE whose variable has a status (VARSTATH) below 4, else
// TAG_VALUE; the first index becomes -1.
void FOLD_OPERAND_TAGS(WORKWORD* work, PRXTYPE& st, int32_t* tags, int32_t* indexes, int32_t n);
// The tag FOLD_OPERAND_TAGS would give, the operands left as they are.
int32_t FOLDED_TAG(WORKWORD* work, const PRXTYPE& st, const int32_t* tags, const int32_t* indexes, int32_t n);
// True (-1) when text (beginning with '%', ended by TXTSENTINEL) is an
// accepted @FORMAT template: one flag of blank - + #, at most two width
// digits, an optional point with at most two precision digits and one
// conversion letter (f e E g G for a number, s for a text) ending the text.
// An upper-case F or S is lowered in place.
int32_t CHECK_FORMAT_SPEC(char* text, int32_t numeric);
// position = the work-array element of I-list word 1.
void ILIST_BASE(PRXTYPE& st, int32_t& position);
// True (-1) when length is 4 and the text reads NONE in any case.
int32_t IS_NONE_WORD(const char* text, int32_t length);
