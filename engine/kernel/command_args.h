// Readers of command arguments. Each reader starts at INPOS on the current
// command line (CMDBUF upper-cased, CMDLINE as typed, INLEN its length) and
// leaves INPOS where the next reader must start. Only ASK_ROW reads a new line.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// With update true, moves INPOS from the first character of a word to the
// first blank after it (at most INLEN + 1). Returns that position.
int32_t SKIP_WORD(PRXTYPE& st, int32_t update);
// The rest of the line after the next word: single blanks between words,
// no blanks inside parentheses, the comment dropped. buffer holds CMDBUF_LEN.
void REST_OF_LINE(PRXTYPE& st, char* buffer, int32_t& count);
// The text between quotes after the next word (from CMDBUF); count 0 and
// INPOS unchanged when there is none or the quote is not closed.
void QUOTED_ARGUMENT(PRXTYPE& st, char* buffer, int32_t& count);
// A real number at INPOS (after blanks). status 0 read (INPOS on its last
// character), 1 none, 2 overflow (value PINF); INPOS unchanged unless 0.
void READ_REAL_ARGUMENT(PRXTYPE& st, int32_t& status, double& value);
// After READ_REAL_ARGUMENT read a number: true when it is the whole word,
// a blank or the end of the line after it ("4a", "1O0" and "0x10" are none).
bool NUMBER_ENDS_WORD(const PRXTYPE& st);
// +1.0 / -1.0 for a sign after blanks (INPOS just after it), else 0.0.
void READ_SIGN_ARGUMENT(PRXTYPE& st, double& sign);
// A number with an optional sign before it, blanks allowed between ("- 5");
// status as READ_REAL_ARGUMENT's, the value carrying the sign.
void READ_SIGNED_REAL_ARGUMENT(PRXTYPE& st, int32_t& status, double& value);
// The next non-blank character after INPOS (a blank when the line is used up).
void NEXT_NONBLANK_CHAR(PRXTYPE& st, char& c);
// The next significant character of the command line, comments dropped.
void NEXT_COMMAND_CHAR(PRXTYPE& st, char comment, char& c);
// One model line number (whole, 1..MODLINES); row 0 and INPOS unchanged when none.
void READ_ROW_NUMBER(PRXTYPE& st, int32_t& row);
// A range of model lines, asked for with "Row?"; first 0 on an empty answer,
// -1 on a refused one in a script (message 4 given, see ASK_AGAIN).
void ASK_ROW(WORKWORD* work, PRXTYPE& st, int32_t& first, int32_t& last);
// True when the reply being read is typed by a person at the terminal level
// of the command input; false for a script (a command file, the front end's
// script, the callable library's script or a line source that is not a
// terminal).
bool REPLY_IS_TYPED(const PRXTYPE& st);
// After a refused reply, its message given: the rest of the line is dropped;
// true when the question is to be asked again (a person typed the reply),
// false when the command ends there with the old value kept (a script: its
// next line is a command, never a second reply).
bool ASK_AGAIN(PRXTYPE& st);
// True when nothing but blanks and comments is left on the line after INPOS.
bool LINE_USED_UP(PRXTYPE& st);

// Build-variant answers of the desktop program, where no caller memory is
// registered (IS_API_BUILD itself is in console.h).
int32_t PUTPTRSET_ABSENT(void* a, void* b, void* c, void* d);
int32_t GETPTRNAMES_ABSENT(void* a, void* b, void* c, void* d, void* e, int32_t& names_returned,
                           int32_t& names_available);
// The MIP and global-solver callback of a concurrent solve: does nothing.
int32_t NULL_SOLVER_CALLBACK(void* a, void* b, void* c, void* d, void* e);
