// The grid of the desktop program's "Grid" commands on the outline: a table
// of text and number cells with a caption per column, for a set, an
// attribute, a row name, a scalar variable, all rows or all scalar variables.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Kinds of grid (what the outline command passes).
enum ListTableKind : int32_t {
    LIST_SET = 1,                   // the members ("Grid")
    LIST_SET_ATTRIBUTES = 2,        // the members and the attribute values ("Grid with Attributes")
    LIST_ATTRIBUTE_PRIMAL = 3,      // VARIABLE, PRIMAL
    LIST_ATTRIBUTE_ALL = 4,         // VARIABLE, PRIMAL, DUAL, LOWER, UPPER, TYPE, CLASS
    LIST_ROW_SLACK = 5,             // ROW, SLACK
    LIST_ROW_ALL = 6,               // ROW, SLACK, DUAL, TYPE, CLASS
    LIST_SCALAR_PRIMAL = 7,
    LIST_SCALAR_ALL = 8,
    LIST_ALL_ROWS_SLACK = 14,
    LIST_ALL_ROWS_ALL = 15,
    LIST_ALL_VARIABLES_PRIMAL = 16,
    LIST_ALL_VARIABLES_ALL = 17,
};

// Cell kinds of the grid.
constexpr int32_t LIST_CELL_TEXT = 0;
constexpr int32_t LIST_CELL_NUMBER = 1;

// Builds the grid of `kind` for the object named (text ended by a zero
// byte) into six new blocks: cell kinds and cell indices (nrows x ncols, row
// by row; a text cell's index is the position of its text, a number cell's
// that of its value), cell texts (each text followed by a zero byte), cell
// values, captions (each followed by a zero byte) and caption positions.
// True when a grid was built or the kind has none; false after an error
// (24 no set, 102 not an object of the kind, 142, 0), with no blocks left.
extern "C" int32_t BUILDLISTTABLE(WORKWORD* work, PRXTYPE* state, const int32_t* kind, const char* name,
                                  int32_t name_len, BLOCK_HANDLE* cell_kind, BLOCK_HANDLE* cell_index,
                                  BLOCK_HANDLE* cell_text, BLOCK_HANDLE* cell_value, BLOCK_HANDLE* caption,
                                  BLOCK_HANDLE* caption_position, int32_t* nrows, int32_t* ncols, int32_t* nchars,
                                  int32_t* nvalues);
