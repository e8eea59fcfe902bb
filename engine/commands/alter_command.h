// ALT: replaces an old string by a new one in a range of model lines and
// lists the changed lines.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The body of ALT (the command loop has checked that there is a model):
// "ALT linerange 'old'new'" (or with double quotes as delimiters). Messages
// 61 (no range, no or unclosed strings, an empty old string) and 348 (a line
// would pass 800 characters or become empty, or the text cannot grow); lines
// before the one that failed keep their changes, the failing line is left as
// it was. On a hidden model nothing is listed.
void ALTER_COMMAND(WORKWORD* work, PRXTYPE& st);

// Builds in out the line with every occurrence of old replaced by new_text,
// searching left to right without overlaps and ignoring the case of letters.
// status 0 done, 1 the result would pass capacity.
void SUBSTITUTE_IN_LINE(const char* old, int32_t old_length, const char* new_text, int32_t new_length,
                        const char* line, int32_t line_length, char* out, int32_t capacity,
                        int32_t& out_length, int32_t& count, int32_t& status);
