// The compilers' source reader: the model text with the text of files named in
// FILE(...) inserted, one character per call, with a line marker at every new
// model text line and one blank in place of each comment.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Delivers the next source character from text_addr(text_pos + 1 ..
// text_end) or from an open include file. At a new model text line it
// delivers TXTSENTINEL and sets pending to 7 (the line number's four bytes,
// TXTSENTINEL, a blank and the line's first character follow one per call).
// at_end is true (-1) when nothing remains; status is positive on a file error.
void READ_FILE_TOKENS(WORKWORD* work, PRXTYPE& st, char comment, const char* text_addr,
                      int32_t& text_pos, int32_t text_end, int32_t& pending, char& character,
                      int32_t& at_end, int32_t& status);
