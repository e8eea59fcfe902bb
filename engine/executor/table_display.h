// @TABLE displays: a set, or one attribute of a set, laid out as a table
// over the set's index positions: row dimensions down the left with their
// member names, column dimensions across with their member names as
// headings; an attribute's cells show its values, a set's cells "X" for a
// member. Columns that do not fit the page continue in further blocks.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

constexpr int32_t TABLE_MAX_DIMENSIONS = 48;
// Statuses.
constexpr int32_t TABLE_TOO_MANY_DIMENSIONS = 1;  // ERRIA1 = 48 (message 238)
constexpr int32_t TABLE_TOO_WIDE = 2;             // message 239

// Writes the table of set s (attribute = its position among the set's
// attributes, 0 for the set itself) to unit. order(1..d) names the set's
// index position shown at each display position (a permutation of 1..d);
// the last `across` display positions go across the page. lines counts the
// lines written (the blank lines between blocks not counted).
void TABLE_DISPLAY(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t attribute, const int32_t* order, int32_t across,
                   UNIT unit, int32_t& lines, int32_t& status);
