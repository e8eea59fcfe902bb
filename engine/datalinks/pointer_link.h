// Caller memory (@POINTER): models move set members and values between their
// objects and memory that the engine's host registered under pointer numbers
// 1, 2, 3 ... The engine never addresses that memory: it asks the host
// through the GETPTRVALS, PUTPTRVALS, PUTPTRSET and GETPTRNAMES callbacks,
// handing it the APILINK word.
//
// Layout in caller memory: one pointer for a list of objects over one set
// holds member after member, and for each member the values of the objects
// in list order; one pointer per object holds that object's values in member
// order. Set members travel as text, one name per line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"

// ---- output after a solve ----

// Statuses of POINTER_OUTPUT_SOLVED and COLLECT_OBJECT_VALUES (each failure
// has printed its message).
constexpr int32_t POINTER_OUT_NOT_FOUND = 2;      // unknown name (102), refused pointer (107)
constexpr int32_t POINTER_OUT_NO_MEMORY = 3;      // message 0
constexpr int32_t POINTER_OUT_NO_DUALS = 4;       // message 140
constexpr int32_t POINTER_OUT_SUBSTITUTED = 5;    // message 141
constexpr int32_t POINTER_OUT_COLLECT = 6;        // message 142
constexpr int32_t POINTER_OUT_NO_RANGES = 7;      // message 184
constexpr int32_t POINTER_OUT_UNEQUAL = 8;        // message 143: objects of unequal length

// Writes one solution figure (code -1 status number, -2 solution state, -3
// run time in seconds, -4 objective bound, -5 version) or the values of one object (name,
// NAMELEN characters blank-padded; code an output object kind 0..11) to the
// pointer.
void POINTER_OUTPUT_SOLVED(WORKWORD* work, PRXTYPE& st, int32_t pointer, const char* name, int32_t code,
                           int32_t& status);
// Appends object j of an n-object list to the shared real block (grown as
// needed, capacity in reals): member k lands at (k - 1) * n + j. last = the
// highest position written. members is the first object's member count
// (set by object 1); a later object of another length fails with 143.
void COLLECT_OBJECT_VALUES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& values, int32_t& capacity, const char* name,
                           int32_t code, int32_t j, int32_t n, int32_t& members, int32_t& last, int32_t& status);
// The member names of set number `set`, each followed by the separator, and
// a terminator byte, into a character block; length counts every byte.
// Status 0, 1 no memory, 2 set number outside 1..NSETS.
void STREAMSET_OUTPUT(WORKWORD* work, PRXTYPE& st, int32_t set, int32_t separator, BLOCK_HANDLE& chars,
                      int32_t& length, int32_t& status);

// A pointer text of a compiled statement as a pointer number: it must read
// whole as a number (READ_NUMBER_FIELD) of magnitude at most 2147483640
// within 1e-8 of a whole number.
bool POINTER_NUMBER_OF_TEXT(PRXTYPE& st, const std::string& text, int32_t& pointer);

// The names of the caller's text at the pointer (blank names dropped), read
// with room for 100 and again with room for all when there were more. false
// when the host refused the pointer.
bool READ_POINTER_NAMES(PRXTYPE& st, int32_t pointer, std::vector<std::string>& names);

// ---- input while a model compiles ----

// Statuses of POINTER_INPUT_SET: 1 invalid (284), 2 memory (51), 3 set
// defined already (154), 4 count not a multiple of the dimension (40).
// Statuses of POINTER_INPUT_DATA: 1 invalid (144), 2 memory (51), 3 objects
// over different sets (16).
//
// The members of set objects[0] (objects: the set's index columns, one per
// dimension) from the one pointer text: 64-character names, count of them.
void POINTER_INPUT_SET(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                       const std::vector<int32_t>& objects, int32_t set, std::vector<std::string>& names,
                       int32_t& status);
// The values of the objects (kinds: up to 3 a scalar variable, 4 an
// attribute), object after object.
void POINTER_INPUT_DATA(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                        const std::vector<int32_t>& objects, const std::vector<int32_t>& kinds,
                        std::vector<double>& values, int32_t& status);

// ---- CALC statements ----

// Input: the objects (variables with object kind 0, attributes 4: their
// numbers and value tags) followed by the pointer operands' values. Status 0,
// 1 invalid or refused, 2 memory, 3 objects over different sets, 4 pointer
// not a whole number (ERRIA1), or the store's status.
void POINTER_INPUT(WORKWORD* work, PRXTYPE& st, const double* operand_values, const int32_t* objects,
                   const int32_t* tags, int32_t nobjects, int32_t npointers, int32_t& status);
// Output: the pointer operands' values and (object, output kind) pairs.
// Status 0, 1 and 2 invalid arguments, 3 memory, 4 bad or refused pointer
// (ERRIA1), 5 to 9 value failures (6 duals off, 7 row substituted, 9 ranges
// off).
void POINTER_OUTPUT(WORKWORD* work, PRXTYPE& st, const double* pointers, const int32_t* pairs, int32_t npointers,
                    int32_t nobjects, int32_t& status);
