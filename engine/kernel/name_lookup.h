// Model-name lookup and name validation: what a name in a model, command or
// query refers to, member names of primitive sets, and the rewriting of
// outside texts (spreadsheet cells, database values, caller strings) into
// legal model names.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Kinds of model names, in the order the tables are searched.
enum ModelNameKind : int32_t {
    NAME_NOT_FOUND = 0,
    NAME_SET = 1,
    NAME_ROW = 2,
    NAME_INDEX = 3,
    NAME_ATTRIBUTE = 4,
    NAME_SCALAR = 5,
    NAME_SUBMODEL = 6,
    NAME_SOS_SET = 7,
    NAME_DISTRIBUTION = 8,
    NAME_LIVE_DISTRIBUTION = 9,
    NAME_CHANCE_SET = 10,
    NAME_PROCEDURE = 11,
    NAME_PROC_PARAMETER = 12,
    NAME_ALLDIFF_SET = 13,
};

// kind and index (the entry in that kind's table; for kind 3 the index-stack
// entry) of the name; name ends at its first blank or TXTSENTINEL, at most
// NAMELEN characters. 0 and 0 when no table holds it. Reads only.
void FIND_MODEL_NAME(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& kind, int32_t& index);

// pos = member number of name (NAMELEN characters, blank-padded) in primitive
// set s, 0 when absent; s = 0 searches every primitive set and returns the
// set where the name was found. A linear search. Reads only.
void FIND_PRIMITIVE_MEMBER(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& s, int32_t& pos);

// Rewrites text(1..n) in place as a model name: leading blanks removed, at
// most NAMELEN characters, a leading digit prefixed by '_' when prefix is
// true, letters upper-cased, other characters outside A-Z, 0-9 and '_'
// replaced by '_'. unchanged: true (-1) when nothing but leading blanks
// had to change. The text must have room for n + 1 characters when a prefix
// may be added below NAMELEN.
void MAKE_VALID_NAME(char* text, int32_t& n, int32_t prefix, int32_t& unchanged);

// MAKE_VALID_NAME over the n entries (width NAMELEN) of a packed name block;
// empty: true when an entry is all blank; changed: entries rewritten.
void VALIDATE_NAME_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t n, int32_t prefix,
                         int32_t& empty, int32_t& changed);
