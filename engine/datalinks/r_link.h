// The R link of CALC sections: the start of the connection, R output (one
// model object to one named R object), R input (one named R object into a
// variable, an attribute or a set) and the two reorderings between the
// engine's order of multi-dimensional values (last index fastest) and R's
// (first index fastest).
//
// An attribute goes to R as the full array over its index sets: a tuple that
// is no member of a sparse set holds R's NA. Reading back, a sparse set's
// attribute takes its values by tuple. R's NA (or any NaN) is never stored
// in the model: reading one fails.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kernel/prxtype.h"

// Start codes of R_START (the bridge's own codes otherwise).
constexpr int32_t R_START_NO_BRIDGE = 1;

// 0 when a connection exists or was started; else the start code, with both
// R link words cleared.
int32_t R_START(PRXTYPE& st);
// Ends the connection (and R with it); the next R work starts a new one.
void R_STOP(PRXTYPE& st);

// Statuses of R_PUT_DATA and R_GET_DATA.
constexpr int32_t R_DATA_NO_MEMORY = 1;
constexpr int32_t R_DATA_NO_LINK = 2;
constexpr int32_t R_DATA_NO_HOME = 3;
constexpr int32_t R_DATA_NO_R = 4;
constexpr int32_t R_DATA_FAILED = 5;
constexpr int32_t R_DATA_NOT_NUMERIC = 6;
constexpr int32_t R_DATA_SYNTAX = 7;

// texts: nTexts text block handles (the R object name); objects: nObjects
// pairs (object number, output kind: 0 scalar, 4 attribute, 12 set).
// status 0 .. 7.
void R_PUT_DATA(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* objects, int32_t nTexts,
                int32_t nObjects, int32_t& status);

// Reads R object `name` into object (a variable, attribute or set by its
// stack tag). flag goes to the variable stores. status 0 .. 23 (1 memory,
// 2..7 as R_PUT_DATA's, 14, 15, 16, 22, 23 the set stores' refusals).
void R_GET_DATA(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t tag, int32_t flag, const char* name,
                int32_t& status);
// Why R_GET_DATA last refused a value it read (an NA, NaN or infinite value
// for a variable), once: the message routine shows it as R's error text.
std::string R_LINK_REFUSAL();

// Reorders the value block (the product of the d extents of block extents
// long) from engine order to R order (COLMAJORORDER) or back
// (ROWMAJORORDER) into a new block out. 0 done, 1 no memory.
int32_t COLMAJORORDER(WORKWORD* work, PRXTYPE& st, int32_t d, BLOCK_HANDLE extents, BLOCK_HANDLE values,
                      BLOCK_HANDLE& out);
int32_t ROWMAJORORDER(WORKWORD* work, PRXTYPE& st, int32_t d, BLOCK_HANDLE extents, BLOCK_HANDLE values,
                      BLOCK_HANDLE& out);
