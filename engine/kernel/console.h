// Console line input and output: every engine output line goes through
// WRITE_LINE; command lines come in through READ_COMMAND_LINE.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Writes one output line to unit (SCRUNIT: the front end with paging;
// AUXUNIT: the front end without a line end; else a file stream).
void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline);
// The entry without a newline flag: always ends the line.
void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length);
// Writes count blank lines.
void WRITE_BLANK_LINES(PRXTYPE& st, UNIT unit, int32_t count);
// " [Error Code:" + code in 5 positions + "]", between blank lines.
void WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code);
// Makes the next word of the line available at position, reading a new line
// when the current one has none. prompt_length counts pairs of characters.
void READ_COMMAND_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode);
// READ_COMMAND_LINE on CMDBUF/INPOS/INLEN in command mode.
void PROMPT_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length);
// Advances INPOS past the current character and blanks; reads a new line when used up.
void NEXT_ARGUMENT(PRXTYPE& st);
// Copies text to copy and upper-cases text (a-z only).
void UPPER_CASE_TEXT(char* text, int32_t length, char* copy);
// First non-blank character, stopping at TXTSENTINEL, CR or LF; blank when none.
void FIRST_NONBLANK_CHAR(const char* text, char& result);
