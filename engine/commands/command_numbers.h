// The numbers of the commands of the command loop (the command table's
// order, engine/session/command_table.inc); the help paragraphs are numbered
// by them too.
#pragma once

#include <cstdint>

constexpr int32_t NUM_COMMANDS = 71;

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
