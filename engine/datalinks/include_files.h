// FILE() include files: the character source of the compilers' input buffer
// (the model text with the text of files named in @FILE(...) inserted) and
// the routines on the table of open files that it shares with the text data
// reader.
//
// A reference @FILE(name) anywhere in the model text is replaced by the
// file's text up to its next section separator '~' (or its end); the next
// reference to the same file, while it is still open, continues after that
// separator. Include files produce no line markers: the markers that reach the
// scanner carry model-text line numbers only.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Status of READ_FILE_TOKENS.
constexpr int32_t INCLUDE_BAD_REFERENCE = 1;  // no closing quote or ')' or a name too long
constexpr int32_t INCLUDE_NO_ROOM = 2;        // 256 files open, or no block for a held line
constexpr int32_t INCLUDE_CANNOT_OPEN = 3;    // the file cannot be opened for reading
constexpr int32_t INCLUDE_READ_FAILED = 4;    // reading failed other than at the end
constexpr int32_t INCLUDE_INTERRUPTED = 5;    // a user interrupt ended the wait for a pipe's writer
constexpr int32_t INCLUDE_TIME_LIMIT = 6;     // the time limit ended the wait for a pipe's writer

// Delivers the next source character of model text characters
// text_addr(text_pos + 1 .. text_end), with included text inserted. At a new
// model text line it delivers TXTSENTINEL and queues the rest of the line
// marker (the line number's four bytes, TXTSENTINEL, a blank, the line's
// first character); pending is the number of queued characters, which the
// caller takes at once. Each comment and each run of blanks of an included
// file is delivered as one blank. at_end is true (-1) when the model text is
// used up; status is one of the codes above on failure (the file name, as
// far as it was read, is then in ERRTXT).
void READ_FILE_TOKENS(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                      int32_t& text_pos, int32_t text_end, int32_t& pending, char& character,
                      int32_t& at_end, int32_t& status);

// READ_FILE_TOKENS's run reader (a SOURCE_RUN_READER): the stretch of model
// text up to the next comment character, quote, '@' or line start, while
// nothing is queued and no include file is open.
int32_t READ_MODEL_TEXT_RUN(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                            int32_t& text_pos, int32_t text_end, char* out, int32_t room);

// The slot of the open file whose stored path equals name (NUL-ended),
// searched from the most recently opened; 0 when none.
int32_t FIND_OPEN_INCLUDE_FILE(const PRXTYPE& st, const char* name);

// Records an open stream under name as the most recently opened file and the
// one the character source reads (INCLAST). Returns 0; or 1 when all slots
// are in use, in which case the stream is closed and the word set to 0.
int32_t PUSH_INCLUDE_FILE(PRXTYPE& st, const char* name, UNIT& stream);

// Closes the slot's file and frees the slot; a slot without a stream is left
// alone.
void CLOSE_INCLUDE_FILE(PRXTYPE& st, int32_t slot);
