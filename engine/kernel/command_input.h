// The command-input stack: the terminal at the bottom, command files taken
// with TAKE above it, and a script the front end holds in memory. The line
// reader READ_COMMAND_LINE reads from the top level and pops a command file
// when it ends; the routines here push and drop levels.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// INSTREAM value of a script the front end hands over from memory.
constexpr UNIT MEMORY_INPUT = -32000;

// Export: pushes the named command file (name ends with NUL). Messages 6, 7.
void TAKE(WORKWORD* work, PRXTYPE& st, const char* name, int32_t name_length);
// The TAKE command: asks for a file name and pushes the file. Messages 6, 7.
void TAKE_COMMANDS(PRXTYPE& st);
// Pushes the start-up command file name as take level 1 when it exists; a
// folder of that name is refused (message 7).
void TAKE_STARTUP_FILE(PRXTYPE& st, const char* name);
// Says why the command file being read gives no more lines: an endless line
// (message 3), a line with a zero byte or a read error (message 49 with its
// name); nothing at its end. True when it was refused so (INPUTCUTS counts
// it): the reader then answers the line asked for with an empty line, so
// that model entry ends and no line of the file below is taken in its place.
// The caller then closes it and pops its level.
bool END_COMMAND_FILE_READ(WORKWORD* work, PRXTYPE& st);
// Export: pushes a memory-script level; status 0 pushed, 1 stack full (message 6).
void DOMEMTAKE(PRXTYPE& st, int32_t& status);
// Export: pops the memory-script level; nothing at depth 0.
void UNDOMEMTAKE(PRXTYPE& st);
// Closes every command file and makes the terminal the current input.
void RESET_COMMAND_INPUT(PRXTYPE& st);
// Closes every taken command file (levels 1..TAKEDEPTH) and returns input to
// the terminal (after too many command errors, or an interrupted pause).
void DROP_COMMAND_FILES(PRXTYPE& st);
// Steps over the current word and takes the rest of the line (or asks
// "File name?") as a file name; mode 1 opens for reading, else for writing.
// unit 0 when no name was given or neither the name as typed nor its
// upper-case form opens (message 7). The line is used up.
void ASK_FILE_NAME(PRXTYPE& st, UNIT& unit, int32_t mode);
