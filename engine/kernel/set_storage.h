// Set storage: the per-set tables of a compiled model as their readers see
// them, member numbering (mixed radix for dense sets, an explicit tuple list
// for sparse ones) and the member hash that stores and finds the members of
// sparse derived sets.
//
// Per-set tables are integer blocks indexed by set number (handles SETIXBEGH,
// SETDEPBEGH, SETELEMH, SETCARDH, SETI4H, SETI5H, SETTUPH, SETCAPH, SETBKTH,
// SETBKTSZH, SETLATEH, SETLATEVARH, SETLATECAPH, ... in the state record).
// SETTUPH, SETBKTH and SETLATEVARH hold, per set, the handle of that set's
// tuple, bucket and late-member block. Logical results: -1 true, 0 false.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Largest number of index positions of a derived set.
constexpr int32_t MAX_SET_DIMENSION = 48;

// Statuses of SET_HASH_ADD_MEMBER and SET_APPEND_MEMBER.
constexpr int32_t SET_ADD_OK = 0;
constexpr int32_t SET_ADD_NO_MEMORY = 1;
constexpr int32_t SET_ADD_DUPLICATE = 2;
constexpr int32_t SET_ADD_PARENT_FAILED = 3;
constexpr int32_t SET_ADD_NOT_IN_PARENTS = 4;
constexpr int32_t SET_ADD_PRIMITIVE = 5;

// max(1, number of index positions); no range check.
int32_t SET_DIMENSION(WORKWORD* work, const PRXTYPE& st, int32_t s);
// -1 when s is not in 1..NSETS, else max(1, n).
int32_t SET_ARITY(WORKWORD* work, const PRXTYPE& st, int32_t s);
int32_t IS_PRIMITIVE_SET(WORKWORD* work, const PRXTYPE& st, int32_t s);
// The primitive set of index position i (1-based) of derived set s.
int32_t SET_POSITION_PARENT(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i);
// True when 1 <= i <= SETCARDH(s).
int32_t IN_SET_RANGE(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i);
// The tuple of member m of s; n = its length, -1 when s is bad or has more
// than MAX_SET_DIMENSION positions. m is not range-checked.
void MEMBER_INDEX_TUPLE(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t m, int32_t& n,
                        int32_t* tuple);
// 0 when a(ia..ia+n-1) = b(ib..ib+n-1), 1 when a is greater at the first
// difference, -1 when smaller (arrays 1-based: a(i) is a[i - 1]).
void COMPARE_TUPLES(const int32_t* a, int32_t ia, const int32_t* b, int32_t ib, int32_t n,
                    int32_t& result);
// True when the tuple is made of members of the parents of s.
int32_t TUPLE_IN_PARENTS(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple);
// True with out = the member number, or false with out = the free slot where
// the tuple would go (-1 when there is none, or when s has no member hash).
// Reads only (its statistics counters aside): safe on several threads.
int32_t FIND_SET_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple, int32_t& out);
// An empty member hash for s: capacity 101, 409 slots. status 1: no memory.
void SET_HASH_INIT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status);
// Adds a member to a derived set through the member hash (statuses above).
void SET_HASH_ADD_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple,
                         int32_t& status);
// Appends a member of a dense set without hashing (statuses 0, 1, 5).
void SET_APPEND_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple,
                       int32_t& status);
// Appends every combination of members 1..card[i] of n primitive positions
// to a dense set, last position fastest: the members SET_APPEND_MEMBER would
// append one by one, written in one pass (statuses as there).
void SET_APPEND_PRODUCT(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* card, int32_t n,
                        int32_t& status);
// Releases every set's member hash and the per-set arrays that hold them.
void RELEASE_SET_HASHES(WORKWORD* work, PRXTYPE& st);
