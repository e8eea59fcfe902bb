// The engine's interactive command loop COMMND and its command table.
//
// COMMND reads one command line at a time, matches its first word against
// COMMAND_TABLE (a word may be abbreviated to any prefix that names one
// command), refuses some commands while the model is hidden, runs the
// command and goes back for the next line until QUIT.
#pragma once

#include <cstdint>

#include "engine/commands/command_numbers.h"
#include "engine/kernel/prxtype.h"

// One entry of the command table.
struct CommandEntry {
    const char* word;      // the command word; "x" marks an unused slot
    int32_t category;      // 0 = not listed by COM and CAT, 1..9 below
    int32_t when_hidden;   // 1 = may run while the model is hidden
};

constexpr int32_t NUM_COMMAND_CATEGORIES = 9;

// Entries 1..NUM_COMMANDS in command-number order (entry 0 unused).
extern const CommandEntry COMMAND_TABLE[NUM_COMMANDS + 1];
// Category names 1..9 (entry 0 unused).
extern const char* const COMMAND_CATEGORY_NAMES[NUM_COMMAND_CATEGORIES + 1];

// Result of matching one word against the table.
struct CommandMatch {
    int32_t number;     // the command found, 0 when none
    int32_t ambiguous;  // 1 when the word abbreviates two commands
    int32_t exact;      // 1 when a whole command word was matched
};

// Matches the word of CMDBUF that starts at position (1-based) and ends at
// the first blank or at INLEN. INPOS is not changed.
CommandMatch MATCH_COMMAND(const PRXTYPE& st, int32_t position);

// The command loop (exported). link is the callable API's environment handle
// (0 for the desktop program); it is kept in APILINK. Returns after QUIT.
void COMMND(WORKWORD* work, PRXTYPE& st, intptr_t link);

// STABLEFLAG = flag; the front end is told the complement (false: the engine
// waits for a command and menu commands are welcome).
void SET_STABILITY(PRXTYPE& st, int32_t flag);

// The COM (mode 0) and CAT (mode 1) listing of the command table on unit.
void HELP_LISTING(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t mode);
// The commands of one category, nine to a line at the default width.
void LIST_CATEGORY_COMMANDS(PRXTYPE& st, UNIT unit, int32_t category);
