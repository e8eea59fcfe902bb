// The list and table commands of the desktop program's model browser: one
// selected object, or a family of them, printed as text. ATTRTABLEREPORT lays
// an attribute out as a table over its set, SETTABLEREPORT prints the
// membership table of one set or of every set, SETLISTREPORT prints list
// reports of sets, attributes, rows and scalar variables. Each records, in
// the caller's integer array lines(1..size), the line numbers (counted from 1
// at the first line the call writes) of its header lines; size is the room
// in and the count written out. Every argument by reference; a text argument
// is followed by its hidden length (not used: texts end with a zero byte).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The set that name (upper-cased, up to its first character that is not a
// letter, digit or "_", at most 64 characters) names, or 0. buffer receives
// the cleaned name (64 characters), n its length.
int32_t FIND_SET_BY_NAME(WORKWORD* work, PRXTYPE& st, const char* name, char* buffer, int32_t& n);

// text(1..16): the value under G16.8 with every blank removed, blank-filled;
// n: the count of non-blank characters.
void FORMAT_G16_COMPACT(char* text, double value, int32_t& n);

extern "C" {
void ATTRTABLEREPORT(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, int32_t* size,
                     int32_t* lines);
// name: a set name, or a text starting with "SETS:" for every set.
void SETTABLEREPORT(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, int32_t* size, int32_t* lines);
// kind: the list kind of the browser (see ListTableKind; 10, 11 every set,
// 14, 15 every row name). mark_first >= 0: the scalar-variable lists record
// their header line. True (-1) when the last allocation or list writing
// succeeded.
int32_t SETLISTREPORT(WORKWORD* work, PRXTYPE* st, const int32_t* kind, const int32_t* mark_first, int32_t* lines,
                      int32_t* size, const char* name, int32_t name_len);
}
