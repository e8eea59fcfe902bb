// The current model as text: lines of characters in one character block
// (MODTEXTH) with a table of line starts in an integer block (MODLINEH).
// Entry i of the line-start table is the position of line i's first character
// in the text block, entry MODLINES + 1 is one past the last character; no
// line ends and no line markers are stored, and tabs are stored as blanks.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Largest password the command loop keeps for a hidden model.
constexpr int32_t MODEL_PASSWORD_CAPACITY = 56;

// Replaces the model by the caller's text of n characters (followed by
// TXTSENTINEL). Lines end at CR, CRLF or a lone LF. Unchanged text keeps the
// stored model (and with it any compiled model).
void LOADMODEL(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n);

// result = LTRUE when text (n characters, or up to TXTSENTINEL) equals the
// stored model, line feeds and one trailing line break aside; else LFALSE.
void MODEL_TEXT_UNCHANGED(WORKWORD* work, PRXTYPE& st, const char* text, int32_t n,
                          int32_t& result);

// Appends line i followed by a line feed to buffer at position (counted from 0);
// position ends after them. Lines outside 1..MODLINES append nothing.
void GTLINE(WORKWORD* work, PRXTYPE& st, int32_t line, int32_t& position, char* buffer);

// Deletes lines first..last (clamped to the model).
void DELETE_MODEL_LINES(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last);

// Replaces line i by text (n >= 1 characters) in place. code 0 replaced,
// 1 bad arguments, 3 the text block cannot grow; on 1 and 3 nothing changed.
// The text block may be left larger than the text (FIT_MODEL_TEXT trims it).
void REPLACE_MODEL_LINE(WORKWORD* work, PRXTYPE& st, int32_t i, const char* text, int32_t n,
                        int32_t& code);

// Resizes the text block to the text (MODTEXTSIZE = the end entry).
void FIT_MODEL_TEXT(WORKWORD* work, PRXTYPE& st);

// Reads model lines from the command input until END and stores them: the
// body of MODEL, EXT, HMODEL, HEXT, MAX, MIN and the solver-syntax
// declarations. password (capacity characters, blank padded) and its length
// are the command loop's hidden-model password.
void ENTER_MODEL_TEXT(int32_t append, WORKWORD* work, PRXTYPE& st, int32_t hidden_mode,
                      int32_t password_capacity, int32_t syntax_mode, int32_t single_line,
                      char* password, int32_t& password_length);

// Writes lines first..last to OUTUNIT: with frame, between " MODEL:" and
// " END"; with number, each after its "n]" label; indent blanks before the
// label. hidden_format 1 writes the older scrambled hidden format with
// password (blank padded to MODEL_PASSWORD_CAPACITY); 0 writes plain text.
// Lines are built in the command-line buffer: the listing uses up the command
// line being read (INLEN = 0 afterwards).
// A line that does not fit in LINLEN (unless truncate cuts it) stops the
// listing there with message 113 when the largest LINLEN would fit it; a
// longer one is written whole (plain text only).
void LOOK2(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last, int32_t hidden_format,
           const char* password, int32_t frame, int32_t truncate, int32_t number,
           int32_t indent);
// LOOK2 without the message: returns the number of the line that stopped the
// listing, 0 when every line was written. A listing into a file reports the
// message itself once the file is dropped, so that no copy lands in the file.
int32_t LIST_MODEL_LINES(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last,
                         int32_t hidden_format, const char* password, int32_t frame,
                         int32_t truncate, int32_t number, int32_t indent);

// Empties the tables derived from the model text before a compilation.
void RESET_MODEL_TABLES(WORKWORD* work, PRXTYPE& st, int32_t& status);

// Releases the block named by each set's positive SETI4H entry.
void RELEASE_SET_BLOCKS(WORKWORD* work, PRXTYPE& st);

// Read access for scanners and error listings: the address of line i's first
// character and its length (nullptr and 0 outside 1..MODLINES). The address is
// valid until the next call that may allocate.
void MODEL_LINE(WORKWORD* work, const PRXTYPE& st, int32_t line, const char*& text,
                int32_t& length);
