// The engine's interactive command loop COMMND and its command table.
//
// COMMND reads one command line at a time, matches its first word against
// COMMAND_TABLE (a word may be abbreviated to any prefix that names one
// command), refuses some commands while the model is hidden, runs the
// command and goes back for the next line until QUIT.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// One entry of the command table.
struct CommandEntry {
    const char* word;      // the command word; "x" marks an unused slot
    int32_t category;      // 0 = not listed by COM and CAT, 1..9 below
    int32_t when_hidden;   // 1 = may run while the model is hidden
};

constexpr int32_t NUM_COMMANDS = 71;
constexpr int32_t NUM_COMMAND_CATEGORIES = 9;

// Entries 1..NUM_COMMANDS in command-number order (entry 0 unused).
extern const CommandEntry COMMAND_TABLE[NUM_COMMANDS + 1];
// Category names 1..9 (entry 0 unused).
extern const char* const COMMAND_CATEGORY_NAMES[NUM_COMMAND_CATEGORIES + 1];

// Command numbers, in table order.
enum CommandNumber : int32_t {
    CMD_MODEL = 1, CMD_LOOK = 2, CMD_QUIT = 3, CMD_COM = 4, CMD_CAT = 5, CMD_TAKE = 6,
    CMD_GO = 7, CMD_DEL = 8, CMD_EXT = 9, CMD_ALT = 10, CMD_DIV = 11, CMD_RVRT = 12,
    CMD_REV = 13, CMD_TRACE = 14, CMD_EDIT = 15, CMD_SOLU = 16, CMD_NONZ = 17, CMD_SAVE = 18,
    CMD_GENL = 19, CMD_GEN = 20, CMD_HELP = 21, CMD_PAGE = 22, CMD_IPTOL = 23, CMD_RANGE = 24,
    CMD_TERS = 25, CMD_VERB = 26, CMD_BAT = 27, CMD_MEM = 28, CMD_CLRMEM = 29, CMD_SMPS = 30,
    CMD_UNUSED31 = 31, CMD_PAUS = 32, CMD_TIME = 33, CMD_MIN = 34, CMD_MAX = 35, CMD_BIP = 36,
    CMD_WIDTH = 37, CMD_HMODEL = 38, CMD_HIDE = 39, CMD_SET = 40, CMD_UNUSED41 = 41,
    CMD_UNUSED42 = 42, CMD_FREEZE = 43, CMD_UNUSED44 = 44, CMD_STATS = 45, CMD_PICTURE = 46,
    CMD_RMPS = 47, CMD_FRMPS = 48, CMD_DBUID = 49, CMD_DBPWD = 50, CMD_DEBUG = 51,
    CMD_SMPI = 52, CMD_INT = 53, CMD_GIN = 54, CMD_FREE = 55, CMD_SLB = 56, CMD_SUB = 57,
    CMD_APISET = 58, CMD_DUAL = 59, CMD_VECTOR = 60, CMD_XDETEQ = 61, CMD_SCENE = 62,
    CMD_RMPI = 63, CMD_SHOWNL = 64, CMD_HEXT = 65, CMD_SLPF = 66, CMD_RLPF = 67,
    CMD_SOLVERLOG = 68, CMD_SOLVERPAR = 69, CMD_LISTFIX = 70, CMD_VERSION = 71,
};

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
