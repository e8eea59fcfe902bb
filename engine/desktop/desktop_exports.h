// Exports that only the desktop program's engine build carries: the model
// text line by line for a model window, the status of a scalar variable for
// its lists of variables, and the command files and memory scripts its window
// program pushes onto the command input (the engine of the callable API reads
// its caller's script and TAKE commands only). Every argument by reference; name_len and
// buffer_len are hidden lengths and not used.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

extern "C" {
// Stores model line `line` (1..MODLINES) at buffer offset *position (from 0)
// followed by a line feed and moves *position past them; any other line stores
// nothing.
void GTLINE(WORKWORD* work, PRXTYPE* st, const int32_t* line, int32_t* position, char* buffer, int32_t buffer_len);
// The status code (0..6; 4 and above: the value is known) of the scalar
// variable named (a text ended by a zero byte); -1 when it names none.
int32_t GETSCALARCLASS(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len);
// The command input stack: a command file named by a text ended by a zero
// byte; a memory script's level (status 0 pushed, 1 the stack is full) and
// its end.
void TAKE(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len);
void DOMEMTAKE(PRXTYPE* st, int32_t* status);
void UNDOMEMTAKE(PRXTYPE* st);
}
