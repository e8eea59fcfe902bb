// Basic types and constants shared by every engine module.
#pragma once

#include <cstdint>

// The work array: one caller-owned array of 32-bit words, addressed from 1.
// Engine routines receive a pointer to word 1; word i is work[i - 1].
using WORKWORD = int32_t;

// A block descriptor number (0 = no block).
using BLOCK_HANDLE = int32_t;

// An output or input unit: 0 is the front end; any other value is an open
// file stream (a FILE* held as an integer of pointer size).
using UNIT = intptr_t;

// Logical values passed between engine routines: bit 0 carries the truth.
constexpr int32_t LTRUE = -1;
constexpr int32_t LFALSE = 0;
inline bool is_true(int32_t v) { return (v & 1) != 0; }

constexpr int32_t NAMELEN = 64;                 // width of a model name
constexpr int32_t INTBIG = 2147483640;          // largest integer the engine uses
constexpr int32_t BLKUNIT = 8;                  // block sizes are whole 8-byte units
constexpr double BIGREAL = 1e30;                // "not available" and beyond
constexpr double ENGINE_INFINITY = 1e307;       // PINF
constexpr double PRAXVERSION = 19.0;

constexpr int32_t MAXBLKS_LIMIT = 100000;       // block descriptors in the record
constexpr int32_t NUM_PARAMETERS = 139;
constexpr int32_t TAKE_STACK_SIZE = 10;
constexpr int32_t DIVERT_STACK_SIZE = 10;
constexpr int32_t INCLUDE_SLOTS = 256;

constexpr int32_t CMDBUF_LEN = 840;
constexpr int32_t SRCBUF_LEN = 3200;
constexpr int32_t OUTLINE_LEN = 802;

// Block kinds and their element sizes in bytes.
enum BLOCK_KIND : int32_t {
    BLKCHAR = 1,
    BLKINT = 2,
    BLKINT2 = 3,
    BLKLOG4 = 4,
    BLKREAL4 = 5,
    BLKREAL8 = 6,
    BLKNAME8 = 7,
    BLKWORD8 = 8,
    BLKPATH = 9,
};
// Element 0 holds the code of the integer kind; elements 1..9 the sizes.
inline constexpr int32_t BLKTYPESIZE[10] = {2, 1, 4, 2, 4, 4, 8, 8, 8, 260};
