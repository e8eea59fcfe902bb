// The instruction list (I-list): the compiled form of a model, a flat
// sequence of 32-bit words in the integer block ILISTH. Words 1..NUMINS are
// valid, MAXINS is the block's capacity in words. Each instruction is one
// opcode word (-67..336) followed by its operand words; the code is postfix.
//
// Writers append through the routines below (they keep NUMINS, grow the block
// and never write past its end). Readers walk any block of the same word
// format (the I-list, set conditions, write programs, procedure code) through
// a pointer to its word 1, so they can run on several threads.
//
// Operand encodings:
//   inline real   NWREAL words holding the 8 bytes of a double in memory order;
//   inline text   a length word L, then ceiling(L / 4) words of four
//                 characters each (character k is byte (k - 1) mod 4 of word
//                 ceiling(k / 4)); bytes beyond L are zero and not significant;
//   jump offset   relative to the offset word: an offset d at position q
//                 continues at q + d.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/set_storage.h"

// Operand words that follow an opcode.
enum class OperandLayout : uint8_t {
    None,          // no operands
    Word,          // one operand word
    TwoWords,      // two operand words (PUSHS: attribute position, set)
    InlineReal,    // NWREAL words (PUSHN)
    InlineText,    // length word + packed characters (PUSH STR)
    CountedList,   // count n, then n words (submodel lists)
    CountedPairs,  // count n, then n pairs (RANK, SORT)
    DataLink,      // direction, left count, right count; output: object pairs
    SetRange,      // set number, then two inline texts (ITERATESET)
    Invalid,       // not an instruction (codes named "?" and code 243)
};

// How the listing shows an opcode's operands.
enum class ListingForm : uint8_t {
    None,           // one-word instruction
    IntegerI8,      // the operand word as I8
    IntegerI6,      // the operand word as I6 (NOP ))
    IntegerI10,     // the operand word as I10 (GENSCEN)
    RowName,        // 3X and the row name
    RowKind,        // the ENDROW kind as two letters
    Real,           // the inline real as E20.8
    Variable,       // 3X and the scalar variable's name
    Attribute,      // 3X and the attribute name of PUSHS a s
    Set,            // 3X and the set name
    Set32,          // 3X and at most 32 characters of the set name
    TextLength,     // 3X and the text length as I10
    Submodels,      // one line per listed submodel
    DataLink,       // direction and counts, then the output objects
    RankList,       // one line per ranked object
    AttributeLine,  // the attribute name on a line of its own
    SetLine,        // the set name on a line of its own
    Submodel,       // 3X and the submodel name
    SetRange,       // 3X and the set name, then the two member texts
    Reject,         // not an instruction: the listing stops
};

#include "engine/compiler/opcodes.inc"

// Row kinds, the operand of ENDROW.
constexpr int32_t ROW_KIND_MINIMIZE = -2;
constexpr int32_t ROW_KIND_GREATER = -1;   // >= or >
constexpr int32_t ROW_KIND_EQUAL = 0;
constexpr int32_t ROW_KIND_LESS = 1;       // <= or <
constexpr int32_t ROW_KIND_MAXIMIZE = 2;
constexpr int32_t ROW_KIND_DECLARATION = 3;
constexpr int32_t ROW_KIND_OUTPUT = 4;

// Data-link instructions (OLE, ODBC, TEXT, POINTER, READLN, READRM, R, GET).
constexpr int32_t LINK_DIRECTION_INPUT = 0;
constexpr int32_t LINK_DIRECTION_OUTPUT = 1;
// Object numbers of the output pairs (c, c) that stand for solution queries.
constexpr int32_t LINK_OBJECT_STATUS = -1;   // @STATUS()
constexpr int32_t LINK_OBJECT_ITERS = -2;    // @ITERS()
constexpr int32_t LINK_OBJECT_TIME = -3;     // @TIME()
constexpr int32_t LINK_OBJECT_OBJBND = -4;   // @OBJBND()
constexpr int32_t LINK_OBJECT_VERSION = -5;  // @VERSION()

// Kinds of the RANK and SORT pairs (negated for descending order).
constexpr int32_t RANK_KIND_SET = 1;
constexpr int32_t RANK_KIND_ATTRIBUTE = 4;

// Placeholders held in jump words while a construct is open.
constexpr int32_t LOOP_EXIT_PLACEHOLDER = 9999;         // GETNEXT of an open set loop
constexpr int32_t CONDITION_JUMP_PLACEHOLDER = -99999;  // IFGOTO of an open loop condition

// Capacity of the block.
constexpr int32_t ILIST_INITIAL_WORDS = 1000;
constexpr int32_t ILIST_COMPILER_HEADROOM = 256;       // free words per step of the language compiler
constexpr int32_t ILIST_SOLVER_SYNTAX_HEADROOM = 64;   // free words per step of the solver-syntax compiler
// Compile status of a block that cannot grow (message 51 after the driver adds 10).
constexpr int32_t ILIST_NO_ROOM_COMPILE_STATUS = 41;

// ---- the opcode table ----

inline bool ILIST_OPCODE_VALID(int32_t c) { return c >= ILIST_FIRST_OPCODE && c <= ILIST_LAST_OPCODE; }
// The 12-character mnemonic (blank-padded); an invalid code gives "".
std::string_view ILIST_OPCODE_NAME(int32_t c);
// The mnemonic without its trailing blanks.
std::string_view ILIST_OPCODE_SHORT_NAME(int32_t c);
// Operand layout; an invalid code gives Invalid.
OperandLayout ILIST_OPERAND_LAYOUT_OF(int32_t c);
// True for the codes that no compiler emits and no executor runs: those
// named "X" or "?" and code 243.
bool ILIST_OPCODE_RESERVED(int32_t c);

// ---- writing the I-list (block ILISTH, counters NUMINS and MAXINS) ----

// Makes sure that more than `room` words are free: when NUMINS >= MAXINS -
// room, MAXINS becomes 2 x MAXINS or 1000, whichever is larger (repeated until
// the room is there) and the block is resized; a missing block is created.
// status 0, or the memory manager's nonzero status when the block cannot grow
// (MAXINS then stays the block's true size). It also fails, once, when an
// append lost a word for want of room since the last call (ILISTFULL, which
// it clears); appends drop every word until then.
void ILIST_ENSURE_ROOM(WORKWORD* work, PRXTYPE& st, int32_t room, int32_t& status);

// Appends one word: NUMINS + 1, then the word is stored there. A full block
// is grown first; when it cannot grow the word is dropped and ILISTFULL is
// set, which the next ILIST_ENSURE_ROOM reports.
void APPEND_ILIST_WORD(WORKWORD* work, PRXTYPE& st, int32_t word);
// An instruction with no, one or two operand words.
void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode);
void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t operand);
void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t operand1, int32_t operand2);
// An inline real: NWREAL words written by PUT_INLINE_REAL.
void APPEND_INLINE_REAL(WORKWORD* work, PRXTYPE& st, double value);
// PUSHN and its inline real.
void APPEND_PUSHN(WORKWORD* work, PRXTYPE& st, double value);
// An inline text: the length word, then the characters four to a word.
void APPEND_ILIST_TEXT(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length);
// PUSH STR and its inline text.
void APPEND_PUSH_STR(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length);
// LINEMARK and the source line number.
void APPEND_LINEMARK(WORKWORD* work, PRXTYPE& st, int32_t line);
// A jump instruction (GOTO, IFGOTO, GETNEXT) to a known target T: the offset
// word at position q holds T - q.
void APPEND_JUMP(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t target);
// A jump whose target is not known yet: writes the opcode and the
// placeholder and returns the position of the offset word, for PATCH_JUMP.
int32_t APPEND_FORWARD_JUMP(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t placeholder);
// Stores target - q in the offset word at position q of the I-list.
void PATCH_JUMP(WORKWORD* work, PRXTYPE& st, int32_t offset_position, int32_t target);
// Overwrites word `position` (1..NUMINS) of the I-list (placeholders, counts).
void PUT_ILIST_WORD(WORKWORD* work, PRXTYPE& st, int32_t position, int32_t word);
// Word `position` of the I-list.
int32_t GET_ILIST_WORD(WORKWORD* work, const PRXTYPE& st, int32_t position);

// A set loop over set s: SETUP s; GETNEXT (exit open). Returns the position
// of the GETNEXT, which APPEND_SET_LOOP_TAIL needs.
int32_t APPEND_SET_LOOP_HEAD(WORKWORD* work, PRXTYPE& st, int32_t set);
// Closes the loop opened at `getnext_position`: GOTO back to the GETNEXT,
// then POPSET, and the GETNEXT's exit patched to lead to the POPSET.
// Returns the position of that POPSET, the loop's exit.
int32_t APPEND_SET_LOOP_TAIL(WORKWORD* work, PRXTYPE& st, int32_t getnext_position);

// ---- reading code blocks ----
// `code` points to word 1 of a block in the I-list word format; positions are
// 1-based. Nothing here changes a word or the state record.

inline int32_t CODE_WORD(const int32_t* code, int32_t position) { return code[position - 1]; }
// The word-1 address of the block whose handle is h (nullptr for no block).
const int32_t* CODE_BLOCK(const WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h);
// Words in the block whose handle is h (0 for no block).
int32_t CODE_BLOCK_WORDS(const PRXTYPE& st, BLOCK_HANDLE h);
// Where a jump whose offset word sits at offset_position leads.
inline int32_t JUMP_TARGET(const int32_t* code, int32_t offset_position) {
    return offset_position + CODE_WORD(code, offset_position);
}
// The inline real whose first word is at `position`.
double CODE_INLINE_REAL(const PRXTYPE& st, const int32_t* code, int32_t position);
// The inline text whose length word is at `position`: its characters (exactly
// its length) and the number of words it occupies (1 + ceiling(L / 4)).
// A negative length reads as 0.
std::string CODE_INLINE_TEXT(const int32_t* code, int32_t position, int32_t* words = nullptr);
// Words occupied by the inline text whose length word holds `length`.
inline int32_t INLINE_TEXT_WORDS(int32_t length) { return 1 + (length > 0 ? (length + 3) / 4 : 0); }

// The number of words of the instruction at `position` (opcode and operands),
// reading count and length words as needed; `limit` is the last word that may
// be read (the block's size). 0 when the word is not a valid opcode, is a
// reserved code that has no layout ("?" and 243), or the instruction would run
// past `limit`. A data-link output list skips LINEMARK pairs (-16, line) among
// its object pairs without counting them.
int32_t INSTRUCTION_WORDS(const int32_t* code, int32_t position, int32_t limit, int32_t nwreal);

// The membership test a set loop's condition may start with (the test of a
// split loop's tuple, or an @IN( condition): the set and the index variables
// of the tuple, one per position.
struct LoopMemberTest {
    int32_t set = 0;
    int32_t count = 0;
    int32_t ids[MAX_SET_DIMENSION] = {};
};
// True when the loop whose SETUP is at `position` first tests its members
// by membership of a tuple of index variables in a set and skips those that
// fail (BEGCND, STOPGEN, PUSHX id ..., BEGINGEN, IN s, then ENDCND and an
// IFGOTO back to the loop's GETNEXT, or DUPETOS and an IFGOTO to that ENDCND).
// `limit` is the last word that may be read.
bool LOOP_MEMBER_TEST(const int32_t* code, int32_t position, int32_t limit, LoopMemberTest& test);
// The equality tests of index variables a loop's condition may start with
// (the tests of a loop's positions bound to enclosing loops, or a condition
// such as I #EQ# K): pairs of index variables, left and right.
struct LoopBindingTest {
    int32_t count = 0;
    int32_t left[MAX_SET_DIMENSION] = {};
    int32_t right[MAX_SET_DIMENSION] = {};
};
// True when the loop whose SETUP is at `position` skips the members that fail
// a conjunction of equality tests of index variables at the start of its
// condition (BEGCND, PUSHX a, PUSHX b, CMPEQ, then PUSHX, PUSHX, CMPEQ, AND
// for each further pair, then the skip as for LOOP_MEMBER_TEST).
bool LOOP_BINDING_TEST(const int32_t* code, int32_t position, int32_t limit, LoopBindingTest& test);
// A subscript of loop indexes alone, the usual reference in a row (X( I, J)
// in a sum): after BEGSUBSCR, PUSHX id ... ENDSUBSCR PUSHS attribute set.
// Read once per term of a row, so inline, and ids(count ..) are left
// uncleared.
struct LoopSubscript {
    int32_t count = 0;
    int32_t ids[MAX_SET_DIMENSION];
    int32_t attribute = 0;
    int32_t set = 0;
    int32_t last = 0;  // the position of the PUSHS's last operand
};
// True when the words from `position` (the first after BEGSUBSCR) have that
// form. `limit` is the last word that may be read.
inline bool LOOP_SUBSCRIPT(const int32_t* code, int32_t position, int32_t limit, LoopSubscript& form) {
    auto at = [&](int32_t k) { return k >= 1 && k <= limit ? CODE_WORD(code, k) : OP_NOP; };
    int32_t k = position;
    form.count = 0;
    for (; at(k) == OP_PUSHX; k += 2) {
        if (form.count >= MAX_SET_DIMENSION) return false;
        form.ids[form.count++] = at(k + 1);
    }
    if (form.count == 0 || at(k) != OP_ENDSUBSCR || at(k + 1) != OP_PUSHS || k + 3 > limit) return false;
    form.attribute = at(k + 2);
    form.set = at(k + 3);
    form.last = k + 3;
    return true;
}
