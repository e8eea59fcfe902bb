// Set-member construction: numbered members 1..n, the expansion of a member
// range (day names, month names, letters, month-and-year names, numbered
// names), the removal of blank names from a name block, the printable text of
// a member, and the check for member names that stand twice in one set.
//
// Member names of all primitive sets share one name table (ELEMNAMEH, count
// NELEMS); the members of primitive set s are its consecutive entries
// SETELEMH(s) .. SETELEMH(s) + SETCARDH(s) - 1.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The member-name table is refused growth to this many entries
// (2147483640 / 64 - 1).
constexpr int32_t MAX_MEMBER_NAMES = 33554430;

// Statuses of EXPAND_MEMBER_RANGE.
constexpr int32_t RANGE_OK = 0;
constexpr int32_t RANGE_BAD = 1;
constexpr int32_t RANGE_NO_MEMORY = 2;
constexpr int32_t RANGE_TOO_MANY_NAMES = 3;

// Set s gets the members named 1 .. n and is built; status 0, or 1 on failure.
void MAKE_NUMBERED_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t n, int32_t& status);

// Set s gets the members of the range first(1..first_length) .. last(1..
// last_length). first_length <= 0 takes the set's current first member as the
// first end; with first_entered = 1 that member is in the table already and
// is not added again. A last end naming a scalar of known value stands for
// that value. Status RANGE_*. The callers' texts are not written.
void EXPAND_MEMBER_RANGE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t first_entered,
                         const char* first, int32_t first_length, const char* last,
                         int32_t last_length, int32_t& status);

// Range rules over two texts ended by TXTSENTINEL, which are upper-cased in
// place: the bytes the members' texts need (each with its terminator), or -1
// when the two ends form no range.
int32_t COUNT_RANGE_MEMBERS(char* first, char* last);
// Writes the members of a range that COUNT_RANGE_MEMBERS accepted to out, one
// terminated text after another; returns their number.
int32_t EXPAND_RANGE_MEMBERS(const char* first, const char* last, char* out);
// 0..6 (SUN..SAT) when the terminated text is a day name, else -1.
int32_t DAY_INDEX(const char* text);
// 0..11 (JAN..DEC) when the text begins with a month name, else -1.
int32_t MONTH_INDEX(const char* text);
// The decimal digits of n, padded with '0' to at least four, and the terminator.
void FOUR_DIGIT_TEXT(int32_t n, char* out);

// Drops the blank entries of a packed name block of count entries (width
// NAMELEN), keeping the order; handle and count are replaced. Status 0, or 1
// (block and count unchanged) when no new block can be had.
void DROP_BLANK_NAMES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t& count,
                      int32_t& status);

// Text of member m of set s: a primitive member's name; for a derived set the
// names of its primitive members joined by ',' and enclosed in parentheses
// when there are two or more. length: in the room of text, out the text's
// length; characters beyond the room are dropped. status 0, or 1 (length 0)
// for a set number out of range.
void SET_MEMBER_TEXT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, char* text,
                     int32_t& length, int32_t& status);

// Looks for a member name that stands twice in one primitive set (range-
// filled sets excepted); the first one found is reported (message 315) and
// the result is true (-1). Derived sets hold no duplicates (their member hash
// refuses them) and are not checked.
int32_t CHECK_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t primitive_only);
