// The row unparser: turns the postfix instruction code of one scalar row
// back into modeling-language text, and the small stack of heap texts it
// (and the formulation report) builds text with.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The relation a row is written with: 1 <=, 2 =, 3 >=, 4 MIN, 5 MAX; 6..8
// the marked forms <C=, =C=, >C= that a constraint property selects.
enum RowRelation : int32_t {
    REL_LE = 1, REL_EQ = 2, REL_GE = 3, REL_MIN = 4, REL_MAX = 5, REL_LE_MARKED = 6, REL_EQ_MARKED = 7,
    REL_GE_MARKED = 8
};

// Statuses of UNPARSE_ROW.
constexpr int32_t UNPARSE_DONE = 0;
constexpr int32_t UNPARSE_NO_HEAP = 2;
constexpr int32_t UNPARSE_UNWRITABLE = 3;   // the word is in ERRIA1
constexpr int32_t UNPARSE_PROPERTY = 4;     // the library's code is in ERRIA1
constexpr int32_t UNPARSE_STACK_FULL = 5;

// Most text objects a stack holds.
constexpr int32_t TEXT_STACK_LIMIT = 2048;

// The stack primitives. pointers/lengths are the caller's arrays (object k at
// index k - 1), count the objects in use. Status 0 done, 1 no heap, 2 full.
void PUSHSTRING(PRXTYPE& st, const char* text, int32_t length, intptr_t* pointers, int32_t* lengths,
                int32_t& count, int32_t& status);
void APPENDSTRINGTOOBJ(PRXTYPE& st, int32_t object, const char* text, int32_t length, intptr_t* pointers,
                       int32_t* lengths, int32_t& count, int32_t& status);
void PREPENDSTRINGTOOBJ(PRXTYPE& st, int32_t object, const char* text, int32_t length, intptr_t* pointers,
                        int32_t* lengths, int32_t& count, int32_t& status);
void APPENDTOPTWOOBJS(PRXTYPE& st, intptr_t* pointers, int32_t* lengths, int32_t& count, int32_t& status);
void WRAPTOPWITHPARENS(PRXTYPE& st, intptr_t* pointers, int32_t* lengths, int32_t object, int32_t& status);
void SHOW_STACK(PRXTYPE& st, const intptr_t* pointers, const int32_t* lengths, int32_t count);

// Unparses words start .. start + length - 1 (1-based) of the scalar code
// whose instruction words and constants are the heap arrays (heap memory
// mode) or blocks (otherwise) instructions / constants. On success text and
// text_length give a heap text the caller frees with FREE_HEAP_ARRAY; both
// are 0 on failure. relation 1..5. name_flag bit 0: variable names come from
// the packed list names / name_ends (ends[j + 1] = last character of the
// name of column j, 1-based), else from the model.
void UNPARSE_ROW(WORKWORD* work, PRXTYPE& st, int32_t row, intptr_t instructions, intptr_t constants,
                 int32_t start, int32_t length, intptr_t& text, int32_t& text_length, int32_t relation,
                 int32_t name_flag, int32_t reserved1, int32_t reserved2, const char* names,
                 const int32_t* name_ends, int32_t& status);

// The text that ends a constraint of the relation (" <=", " =C=", ...); empty for 4 and 5.
const char* RELATION_TEXT(int32_t relation);
// The relation after the library's constraint property: 3 or 5 turn <= into
// <C= and = into =C=; 4 or 6 turn >= into >C= and = into =C=.
int32_t MARKED_RELATION(int32_t relation, int32_t property);
