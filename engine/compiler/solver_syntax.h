// The compiler of the classic solver syntax: an objective (MAX/MIN and linear
// terms) closed by ST, SUBJECT TO or S.T., linear rows with one relation and a
// numeric right-hand side, END, then INT, GIN, FREE, SUB and SLB declarations,
// with an optional TITLE line first. It writes the same I-list words as the
// modeling-language compiler, so generation and reports work unchanged.
#pragma once

#include <cstdint>

#include "engine/compiler/keywords.h"
#include "engine/kernel/prxtype.h"

// The token codes of the solver syntax (positions in SOLVER_KEYWORD_TABLE).
enum SolverToken : int32_t {
    STOK_NUMBER = 1,
    STOK_NAME = 2,
    STOK_PLUS = 3,
    STOK_MINUS = 4,
    STOK_MAX = 5,
    STOK_MIN = 6,
    STOK_ST_DOTS = 7,    // S.T.
    STOK_ST = 8,
    STOK_SUBJECTTO = 9,  // SUBJECT TO (blanks between characters are skipped)
    STOK_END = 10,
    STOK_LE = 11,
    STOK_LT = 12,
    STOK_EQ = 13,
    STOK_GE = 14,
    STOK_GT = 15,
    STOK_TITLE = 16,
    STOK_INT = 17,
    STOK_GIN = 18,
    STOK_FREE = 19,
    STOK_SUB = 20,
    STOK_SLB = 21,
    STOK_MAXIMIZE = 22,
    STOK_MINIMIZE = 23,
};
constexpr int32_t SOLVER_TOKEN_COUNT = 23;
constexpr int32_t SOLVER_STATE_COUNT = 15;

// The 23 tokens in the form the symbol reader takes.
const KeywordTable& SOLVER_KEYWORD_TABLE();

// Compiles one statement (the objective, one row or one declaration) of a
// solver-syntax model from SRCBUF / the model text at MODPTR.
//   istate (in/out): the parse state, 1 before the first call.
//   detail (out):    the position of the last symbol read, for the message.
//   status (out):    0 one statement compiled; -1 the text is used up (the
//                    words of the unfinished call are taken back); a positive
//                    value is a compile status (message number - 10).
void SOLVER_SYNTAX_COMPILE(WORKWORD* work, PRXTYPE& st, int32_t& istate, int32_t& detail,
                           int32_t& status);
