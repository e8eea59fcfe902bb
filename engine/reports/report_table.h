// The table behind list reports and caller-memory output: a list of output
// items (sets, attributes, scalar variables, row names, rows given by
// number, quoted texts, caller values, or one special value) laid out as a
// grid of text and number cells, one line per member of the items' common
// set.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Cell kinds of the table.
constexpr int32_t TABLE_NUMBER_CELL = 1;
constexpr int32_t TABLE_TEXT_CELL = 2;

// What an item contributes (its output item code).
enum OutputItemCode : int32_t {
    ITEM_VALUE = 0,             // 0 and 4: the variable's value
    ITEM_REDUCED_COST = 1,      // 1 and 5
    ITEM_OBJ_INCREASE = 2,      // 2 and 6: allowable increase of the objective coefficient
    ITEM_OBJ_DECREASE = 3,      // 3 and 7
    ITEM_SLACK = 8,
    ITEM_DUAL = 9,
    ITEM_RHS_INCREASE = 10,
    ITEM_RHS_DECREASE = 11,
    ITEM_SET_MEMBERS = 12,
    ITEM_QUOTED_TEXT = 13,
    ITEM_ROW_MEMBERS = 14,      // the row's index member names
    ITEM_LOWER = 15,            // 15 and 19
    ITEM_UPPER = 16,            // 16 and 20
    ITEM_TYPE = 17,             // 17 and 21
    ITEM_CLASS = 18,            // 18 and 22
    ITEM_ROW_TYPE = 23,
    ITEM_ROW_CLASS = 24,
    ITEM_PRINTABLE_NAME = 25,
    ITEM_CALLER_VALUE = 26,     // element k of the caller's values
};

// Statuses of BUILD_REPORT_TABLE (0 success).
constexpr int32_t TABLE_BAD_ITEM = 2;            // an item names nothing usable (its text in CMDBUF)
constexpr int32_t TABLE_NO_MEMORY = 3;
constexpr int32_t TABLE_DUALS_OFF = 4;           // a reduced cost or dual while DUALCO <= 0
constexpr int32_t TABLE_ROW_SUBSTITUTED = 5;     // a right-hand-side range on a substituted row
constexpr int32_t TABLE_ROWS_NOT_COLLECTED = 6;
constexpr int32_t TABLE_LENGTHS_DIFFER = 7;      // the two items' texts in ERRTXT2
constexpr int32_t TABLE_RANGES_OFF = 8;

// Special values (n < 0): one row, one number column.
constexpr int32_t SPECIAL_STATUS = -1, SPECIAL_ITERATIONS = -2, SPECIAL_RUN_TIME = -3, SPECIAL_BOUND = -4,
                  SPECIAL_VERSION = -5;

// Builds the table of n items: item i is the text end(i - 1) + 1 .. end(i)
// of item_text (end in item_end, 1-based, end(0) = 0), its code in item_code.
// The output handles come in as 0; cell kinds and cell indices hold nrows x
// ncols entries row by row (a number cell's index into the cell values, a
// text cell's position of its first character in the cell texts, each text
// followed by TXTSENTINEL); item_cols the columns of each item; col_width
// the text width of each column (0 for number columns). caller_values
// (caller_count entries) feeds code 26. When progress is true the front
// end's progress bar is removed at the end. The blocks stay with the caller
// on every path, also after a failure.
void BUILD_REPORT_TABLE(WORKWORD* work, PRXTYPE& st, int32_t n, BLOCK_HANDLE item_text, BLOCK_HANDLE item_end,
                        BLOCK_HANDLE item_code, int32_t progress, BLOCK_HANDLE& cell_kind, BLOCK_HANDLE& cell_index,
                        BLOCK_HANDLE& item_cols, BLOCK_HANDLE& cell_text, BLOCK_HANDLE& cell_value,
                        BLOCK_HANDLE& col_width, int32_t& nrows, int32_t& ncols, const int32_t* caller_values,
                        int32_t caller_count, int32_t& status);

// The TYPE and CLASS texts of the tables: a variable's class "F" (fixed, or
// no column in the read-back model), "N" (nonlinear column) or "L"; a row's
// type "<", "=", ">", "MAX", "MIN" ("?" for any other code) and class "F"
// (not in the generated model), "N" or "L".
const char* VARIABLE_CLASS_TEXT(WORKWORD* work, PRXTYPE& st, int32_t v);
const char* ROW_TYPE_TEXT(WORKWORD* work, PRXTYPE& st, int32_t r);
const char* ROW_CLASS_TEXT(WORKWORD* work, PRXTYPE& st, int32_t r);
