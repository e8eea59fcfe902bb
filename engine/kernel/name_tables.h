// Hashed name tables: names of fixed width NAMELEN in a packed name block
// (kind BLKNAME8, entry I at characters (I-1)*W+1 .. I*W, blank-padded),
// numbered 1..COUNT in insertion order, with an open-addressing hash block
// (kind BLKINT) of HSIZE slots: 0 = empty, else an entry number. HSIZE is a
// prime; the hash is rebuilt before it gets half full. There is no deletion.
//
// A table is five fields of the state record (names handle, COUNT, CAP, hash
// handle, HSIZE), passed here by reference. Names are compared exactly over
// their length N (0..NAMELEN, no trailing blanks of their own).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Hash of a text ended by TXTSENTINEL: h in 1..hsize.
void HASH_NAME(const char* text, int32_t hsize, int32_t& h);
// Hash of the first n characters of name (stopping early at a TXTSENTINEL).
int32_t HASH_NAME_N(const char* name, int32_t n, int32_t hsize);
// Hash of n 32-bit integers: h in 1..hsize; n <= 0 gives 1.
void HASH_TUPLE(const int32_t* values, int32_t n, int32_t hsize, int32_t& h);

// buf(1..w) = entry i of the packed block at addr; len = its last non-blank (0 when blank).
void GET_PACKED_NAME(const void* addr, int32_t i, int32_t w, char* buf, int32_t& len);
// Entry i (width NAMELEN) of the packed block at addr = name(1..n), blank-padded.
void PUT_PACKED_NAME(const void* unused, void* addr, int32_t i, const char* name, int32_t n);
// Entry i of width w of a character array = name(1..n), blank-padded.
void PUT_PACKED_ENTRY(char* block, int32_t i, const char* name, int32_t n, int32_t w);

// Appends name(1..n) as entry COUNT + 1 (never looks for an equal name).
// status 1 when the work array is exhausted; the table is then unchanged
// apart from a names block that may have grown with CAP.
void NAME_TABLE_INSERT(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& names, int32_t& count,
                       int32_t& cap, const char* name, int32_t n, BLOCK_HANDLE& hash,
                       int32_t& hsize, int32_t& status);
// Rebuilds the hash at NEXT_PRIME(minsize) when minsize > hsize, else at
// NEXT_PRIME(max(64, 2 * hsize)). status 1 (table unchanged) when no memory.
void NAME_TABLE_REHASH(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& hash, int32_t& hsize,
                       int32_t minsize, BLOCK_HANDLE names, int32_t count, int32_t& status);
// result: the entry number of name(1..n); minus the empty slot where it would
// go when absent; 0 when the table has no hash (or is full without a match).
// Reads only: safe on several threads while nothing inserts.
void NAME_TABLE_FIND(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names, const char* name,
                     int32_t n, BLOCK_HANDLE hash, int32_t hsize, int32_t& result);
// As NAME_TABLE_FIND, considering only entries lo..hi (others are probed past).
void NAME_TABLE_FIND_IN_RANGE(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names,
                              const char* name, int32_t n, BLOCK_HANDLE hash, int32_t hsize,
                              int32_t lo, int32_t hi, int32_t& result);
