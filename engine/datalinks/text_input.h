// Text data input: numbers and member names read from text files (and from
// typed replies) by one reader, READ_DATA_VALUES, for DATA statements
// (FILE_DATA_INPUT) and for the input statements of CALC sections
// (@TEXT, @READLN, @READRM, @INPUT through TEXT_INPUT).
//
// A data file is a run of records, one field per column of the caller's
// column table: kind 3 a number, 4 a member name of a primitive set, 5 one
// index position of a derived set's member, 0 a field read and thrown away.
// Field f (from 0) belongs to column (f mod columns) + 1. Files stay open in
// the include-file table between statements, so the next statement on the
// same file goes on where the previous one stopped.
#pragma once

#include <cstdint>

#include "engine/compiler/link_readers.h"
#include "engine/kernel/prxtype.h"

// Reading modes.
constexpr int32_t DATA_READ_VALUES = 0;      // up to the expected count or the file's end
constexpr int32_t DATA_READ_LINES = 1;       // as 0, at most line_limit lines
constexpr int32_t DATA_READ_TERMINATED = 2;  // as 0, up to the terminator text

// Column kinds (DATA_COLUMN_...) and statuses (DATA_CANNOT_OPEN ...): compiler/link_readers.h.

// The prompted form of the reader (the file name is the prompt).
constexpr int32_t DATA_OPCODE_PROMPT = 335;

// Reads values for the columns (kinds and objects: int blocks of columns
// entries) from the file named by file (NUL-ended or blank-padded, at most
// 800 characters; for opcode 335 the prompt). expected is the number of
// values wanted (numbers plus names) or INTBIG for whole records up to the
// end. Returns new blocks (the caller releases them) of the numbers (reals)
// and names (64-character entries) in reading order, their counts and the
// count of thrown-away fields.
void READ_DATA_VALUES(WORKWORD* work, PRXTYPE& st, int32_t opcode, const char* file, int32_t columns,
                      int32_t expected, BLOCK_HANDLE objects, BLOCK_HANDLE kinds, int32_t mode,
                      const char* terminator, int32_t line_limit, BLOCK_HANDLE& numbers, BLOCK_HANDLE& names,
                      int32_t& number_count, int32_t& name_count, int32_t& skip_count, int32_t& status);

// The DATA section's entry: READ_DATA_VALUES of a file in mode 0.
void FILE_DATA_INPUT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t columns, int32_t expected,
                     BLOCK_HANDLE objects, BLOCK_HANDLE kinds, BLOCK_HANDLE& numbers, BLOCK_HANDLE& names,
                     int32_t& number_count, int32_t& name_count, int32_t& skip_count, int32_t& status);

// Results of TEXT_INPUT (the executor maps them to its own statuses).
constexpr int32_t TEXT_IN_NO_MEMORY = 1;
constexpr int32_t TEXT_IN_CANNOT_OPEN = 2;
constexpr int32_t TEXT_IN_READ_ERROR = 3;
constexpr int32_t TEXT_IN_NOT_WHOLE = 4;
constexpr int32_t TEXT_IN_BAD_LIST = 5;
constexpr int32_t TEXT_IN_NOT_IN_PARENT = 6;
constexpr int32_t TEXT_IN_SET_BUILD = 7;
constexpr int32_t TEXT_IN_EMPTY_SET = 8;
constexpr int32_t TEXT_IN_INVALID = 9;
constexpr int32_t TEXT_IN_TOO_FEW = 10;
constexpr int32_t TEXT_IN_OPEN_COUNT = 11;
constexpr int32_t TEXT_IN_TOO_MANY = 12;
constexpr int32_t TEXT_IN_SET_DEFINED = 14;
constexpr int32_t TEXT_IN_MEMBERS_NOT_WHOLE = 15;
constexpr int32_t TEXT_IN_DUPLICATE = 16;

// CALC-section text input. objects/tags: count target entries (sets,
// attributes, scalar variables or omitted positions, tagged as on the
// executor's value stack) followed by one more entry: the file name text
// (index = its character block) or an omitted argument, which reads on in
// the data file read last. opcode 143, 324, 325 or 335 (prompted); mode,
// terminator (NUL-ended) and line_limit as for READ_DATA_VALUES. flag is the
// storing flag handed to the variables. Status 0 or a TEXT_IN_* result.
void TEXT_INPUT(WORKWORD* work, PRXTYPE& st, int32_t opcode, const int32_t* objects, const int32_t* tags,
                int32_t count, int32_t mode, const char* terminator, int32_t line_limit, int32_t flag,
                int32_t& status);

// Stores what TEXT_INPUT read: a set's members (names), then per object its
// numbers (scalars one each, attributes one per member of their set).
// table_form: the records are a member of the listed primitive set followed
// by one value per member of the attribute's second index set.
void STORE_TEXT_VALUES(WORKWORD* work, PRXTYPE& st, int32_t count, int32_t records, const int32_t* objects,
                       const int32_t* tags, int32_t number_count, BLOCK_HANDLE& numbers, int32_t name_count,
                       BLOCK_HANDLE names, int32_t flag, bool table_form, int32_t& status);
