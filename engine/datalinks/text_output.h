// Text output: @TEXT( [file [, 'A']] ) = list in CALC sections and the
// text writers the output operations after a solve share. A list of model
// objects is written as a list report; a list of texts and numbers (the
// items an output expression leaves in the output item list, WRT*) is
// written as free text: texts as they stand, numbers without leading blanks,
// lines ended only by the items' own line feeds.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kernel/prxtype.h"

// Statuses.
constexpr int32_t TEXT_OUT_CANNOT_OPEN = 1;  // ERRTXT = the file name
constexpr int32_t TEXT_OUT_NO_MEMORY = 3;

// The executor's @TEXT output. texts: character-block handles of the ntexts
// text arguments (the file name, then the mode text; a handle below 1 is an
// omitted argument); items: nobjects pairs (object number, output kind code).
// With no objects the output item list is written as free text. Status 0,
// TEXT_OUT_NO_MEMORY, or the list report's or TEXT_OUTPUT's status.
void TEXT_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* items, int32_t ntexts,
                    int32_t nobjects, int32_t further, int32_t& status);

// Writes the output item list as free text to the file (NUL-ended; empty:
// OUTUNIT), appended when mode is 'A' or 'a'. The file is opened and closed
// here.
void TEXT_OUTPUT(WORKWORD* work, PRXTYPE& st, const char* file, char mode, int32_t& status);

// Writes the output item list as free text to an open unit (used by
// TEXT_OUTPUT and by the output operations after a solve). Numbers are
// written by format: numbers_plain true as the engine's number format
// without leading blanks, false as "-" and the magnitude's digits.
// Status 0 or TEXT_OUT_NO_MEMORY.
void WRITE_OUTPUT_ITEMS(WORKWORD* work, PRXTYPE& st, UNIT unit, bool numbers_plain, int32_t& status);

// Position of the first non-blank among text(1..n); n + 1 when all are blank.
int32_t FIRST_NONBLANK_POS(const char* text, int32_t n);
// Position of the first line feed among characters from..to of the block;
// to + 1 when there is none (also when from > to).
int32_t FIND_LINE_BREAK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h, int32_t from, int32_t to);

// The name of an output object for the list-report writers: scalar
// variables (codes 0..3), attributes (4..7), row names (8..11), sets (12),
// text literals (13, the literal's first position), numbers (26). false for
// any other code.
bool OUTPUT_OBJECT_NAME(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t code, std::string& name);
