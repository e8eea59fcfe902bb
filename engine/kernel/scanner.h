// The text scanners and the three lexical readers (name, real, integer).
//
// Texts are 1-based: character p of a text is text[p - 1]. A position holds
// the last character consumed (0 = none yet). The scanners cannot fail: the
// end of a text is signalled by the character returned (a blank, or
// TXTSENTINEL for NEXT_RAW_CHAR) or by a flag.
//
// A line marker is six bytes inside a scanned text: TXTSENTINEL, the 1-based
// source line as a 32-bit integer (least significant byte first), TXTSENTINEL.
// Scanners that meet one step over it and record the line in CURLINE.
//
// A comment runs from the comment character through the next ';' and is
// removed without leaving a blank; a blank comment character turns comments off.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Next significant character of text(1..length): blanks, comments and line
// markers are skipped. A blank result means the text is exhausted (position
// then length + 1). flag is not read.
void GETKX2(PRXTYPE& st, char comment, const char* text, int32_t& position, int32_t length,
            int32_t flag, char& khr);

// As GETKX2 for texts that may end inside a comment: in_comment carries an
// open comment from one call to the next. A CR or LF is returned as a blank.
// CURLINE is set only when line_flag >= 0.
void NEXT_TEXT_CHAR(PRXTYPE& st, char comment, const char* text, int32_t& position, int32_t length,
                    int32_t line_flag, int32_t& in_comment, char& khr);

// Advances to the next blank (position = that blank, at_end = 0), skipping
// comments and line markers; at the end at_end = 1 and position = length + 1.
void SKIP_TO_BLANK(WORKWORD* work, PRXTYPE& st, char comment, const char* text, int32_t& position,
                   int32_t length, int32_t line_flag, int32_t& at_end);

// Next character of a character block's text, quote-aware: quote holds the
// open quote character (NUL = none). Comments are removed only outside quotes
// and not in solver syntax; blanks are returned when keep_blanks is nonzero.
void GETKX3(PRXTYPE& st, char comment, char& quote, const char* text_addr, int32_t& position,
            int32_t length, int32_t keep_blanks, char& khr);

// Next character as stored; a line marker is returned as one TXTSENTINEL
// (position on its sixth byte). At the end: TXTSENTINEL, position length + 1.
void NEXT_RAW_CHAR(PRXTYPE& st, const char* text, int32_t& position, int32_t length,
                   int32_t line_flag, char& character);

// The compilers' source reader: delivers the next source character, with the
// number of characters still owed for an unfinished line marker, an end flag
// and a status (positive on a file error). Arguments as READ_FILE_TOKENS.
using SOURCE_READER = void (*)(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                               int32_t& text_pos, int32_t text_end, int32_t& pending,
                               char& character, int32_t& at_end, int32_t& status);

// A source reader's optional companion for its common case: copies into out
// (at most room characters) the run of characters at text_pos that the reader
// would deliver one call each with nothing owed and no other change of state,
// advances text_pos past them and returns their number (0 when the next
// character needs the reader itself).
using SOURCE_RUN_READER = int32_t (*)(WORKWORD* work, PRXTYPE& st, char comment,
                                      const char* text_addr, int32_t& text_pos, int32_t text_end,
                                      char* out, int32_t room);

// Refills SRCBUF from the model text being compiled: a line marker carrying
// CURLINE, the unread tail of the buffer, then source characters until the
// buffer is nearly full, the source ends or the reader fails.
void FILBUF(WORKWORD* work, PRXTYPE& st, const char* text_addr, int32_t& text_pos, int32_t text_end,
            int32_t& status);
// FILBUF with the source reader given (FILBUF passes the model source reader
// of engine_hooks(), the data links' READ_FILE_TOKENS, and its run reader).
void FILL_SOURCE_BUFFER(WORKWORD* work, PRXTYPE& st, const char* text_addr, int32_t& text_pos,
                        int32_t text_end, int32_t& status, SOURCE_READER reader,
                        SOURCE_RUN_READER run = nullptr);

// Reads a name (letter or '_' first; a digit too when NAMESTART = 1; then
// letters, digits, '_'), upper-cased into name[0..63], blank-padded, at most
// NAMELEN characters. No name: length 0, position and name unchanged.
void ENKODE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t& position, int32_t length,
            int32_t flag, char* name /*NAMELEN*/, int32_t& name_length);

// Reads an unsigned real number. status: 0 read, 1 no number (position
// unchanged), 2 above PINF (value PINF). The position ends on the number's
// last character.
void TXT2NM(PRXTYPE& st, const char* text, int32_t& position, int32_t length, int32_t& status,
            double& value);

// Reads text(0 .. length - 1) whole as one signed real: blanks, an optional
// sign, a number as TXT2NM reads it, then blanks only. false for anything
// else (0x10, INF, NAN, 1.2.3, 1.D5, a number above PINF, no number): the
// data readers refuse such a field as they refuse any other non-number.
bool READ_NUMBER_FIELD(PRXTYPE& st, const char* text, int32_t length, double& value);

// Reads an unsigned decimal integer of at most INTBIG; status 1 when no digit.
void TXT2INT(PRXTYPE& st, const char* text, int32_t& position, int32_t length, int32_t& status,
             int32_t& value);

// Highest k in 1..n whose entry of list (n names of width w one after another)
// equals name (a blank in both at the same place ends the comparison as a
// match); n + 1 when none matches.
void FIND_NAME_IN_LIST(const char* name, const char* list, int32_t n, int32_t w, int32_t& index);

// Copies the integer's four bytes, least significant first.
void WRITE_INT_BYTES(int32_t value, char* bytes /*4*/);
// Reads four bytes, least significant first.
int32_t READ_INT_BYTES(const char* bytes);
