// The echo of a command line that carries a secret after its command word
// (DBPWD or HIDE followed by the password): both consoles (the desktop
// engine's and the callable API's) echo the command word and the mask of
// console.h in place of the rest, as they echo a secret read at its own prompt.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// For a line read at the command prompt: the number of characters of
// line(1..length) that the echo may show (the command word, also
// abbreviated), the rest being a secret; -1 when the whole line may be shown.
int32_t SECRET_ECHO_KEPT(const PRXTYPE& st, const char* prompt, int32_t prompt_length, const char* line,
                         int32_t length);
// The echo text of such a line into out (room for the kept part, a blank and
// the mask); returns its length.
int32_t MASKED_ECHO(const char* line, int32_t kept, char* out);
