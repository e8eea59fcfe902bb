// Questions about the compiled model's sets and attributes that other
// subsystems ask without printing anything: the printable members of a set,
// the list of their single index names, and an attribute's current values.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Member m of set s as printed: a primitive member's name; a member of a set
// with index sets as "( A, X)". buffer gets the text and a zero byte; length:
// the capacity (zero byte included) in, the text's length out.
void GETSETMEMBERNAME(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, int32_t& length, char* buffer);

// Every member text of s, each followed by a zero byte, and one more zero
// byte: block h (0 for a new character block) holds it, length counts every
// byte. status 1 (block released, length 0) without room.
void SET_MEMBER_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE& h, int32_t& length, int32_t& status);

// Rewrites a member list of SET_MEMBER_NAMES into the list of single index
// names: commas become zero bytes; blanks and parentheses are dropped. h
// names the new block (0 when it is empty). status 1 without room.
void SPLIT_NAME_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h, int32_t& length, int32_t& status);

// The arc-end labels of a set with two index positions: the first-position
// names of all members, then their second-position names, each followed by a
// zero byte, and one more zero byte. Block h (0 for a new character block)
// holds them, length counts every byte. False (block released, length 0)
// without room.
bool SPLIT_PAIR_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE& h, int32_t& length);

// The current values of attribute a's variables in member order; with the
// lowest bit of nonzero_only set only those of magnitude CUTOFF or more.
// values must hold the attribute's member count. The per-variable arrays
// must be in object order (PACK_VAR_ARRAYS).
void GETATTRVALUES(WORKWORD* work, PRXTYPE& st, int32_t a, int32_t nonzero_only, int32_t& count, double* values,
                   int32_t& status);
