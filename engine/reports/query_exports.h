// The query exports the desktop program and programs that load the engine
// library call: sets, attributes, scalar variables and rows by name, with
// their values and printable names. Every argument by reference; names are
// texts ended by a zero byte (name_len, their hidden length, is not used).
// Buffers take their capacity in and give the length needed back.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

extern "C" {
// The attribute's number; below 1 when the name is no attribute.
int32_t GETATTRINDEX(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len);
// The set over which the attribute is defined; 0 when the name is no attribute.
int32_t GETATTRSET(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len);
// The number the model-name lookup gives the name; 0 when nothing has it.
int32_t GETSETINDEX(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len);
// The set's member count; 0 for a number outside 1..NSETS.
int32_t GETSETLENGTH(WORKWORD* work, PRXTYPE* st, const int32_t* set);
// Member text of member m of set s ("( A, X)" for a derived set) into
// buffer, cut to the capacity len (zero byte included); len: the length out.
void GETSETMEMBERNAME(WORKWORD* work, PRXTYPE* st, const int32_t* set, const int32_t* member, int32_t* len,
                      char* buffer, int32_t buffer_len);
// The attribute's value count; number gets its number (0 when no attribute).
int32_t GETATTRLENGTH(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, int32_t* number);
// The attribute's values in member order, with bit 0 of nonzero_only only
// those of magnitude CUTOFF or more.
void GETATTRVALUES(WORKWORD* work, PRXTYPE* st, const int32_t* attribute, const int32_t* nonzero_only,
                   int32_t* count, double* values, int32_t* status);
// The printable variable names of the attribute (each followed by a zero
// byte) into the buffer whose address buffer_address holds; capacity in,
// bytes needed out; status 1 when they did not fit.
void GETATTRNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* attribute, const intptr_t* buffer_address,
                  int32_t* capacity, const int32_t* nonzero_only, int32_t* count, int32_t* status);
// The labels of a chart over attribute numbers attributes[0..3]: for chart
// type 6 (network arcs, a set of two index positions) the first-position
// names of all members, then the second-position names; for any other type
// the member texts. Each label is followed by a zero byte, the list by one
// more. Returns the bytes needed; copies them and sets count (the labels)
// only when they fit the capacity.
int32_t GETNODELABELS(WORKWORD* work, PRXTYPE* st, const int32_t* chart_type, const int32_t* attributes,
                      const int32_t* capacity, char* buffer, int32_t buffer_len, int32_t* count);
// The member names of the second index set of a two-dimensional attribute,
// each followed by a zero byte; stores what fits the capacity and returns the
// bytes needed. dimension: the attribute set's index positions; 0 and no
// names when the name is no attribute, 0 names unless it is 2.
int32_t GETINDEXSET(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, const int32_t* capacity,
                    char* buffer, int32_t buffer_len, int32_t* dimension, int32_t* count);
// The 64-character stored name of set i and of attribute i (blank-padded, no
// zero byte; buffer holds 64) and the length up to its last non-blank; 0 and
// the buffer untouched for i out of range.
void GETSETNAME(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t buffer_len, int32_t* len);
void GTATTR(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t buffer_len, int32_t* len);
// The number of rows of the row name; number gets its number (0 on failure).
int32_t GETROWLENGTH(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, int32_t* number);
// Printable names of the rows of row name `number`; status 1 no rows, 2 too small.
void GETROWNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* number, const intptr_t* buffer_address,
                 int32_t* capacity, const int32_t* nonzero_only, int32_t* count, int32_t* status);
// Slacks of the rows of row name `number`; status: the collection's failure.
void GETROWVALUES(WORKWORD* work, PRXTYPE* st, const int32_t* number, const int32_t* nonzero_only, int32_t* count,
                  double* values, int32_t* status);
}
