// The SETS section (declarations of sets, their parents, members and
// attributes) and small helpers that the DATA and INIT sections share with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/compiler/state_machine.h"

// Actions of the SETS states (35 to 47, 49 to 52, 55 to 57, 62, 73 to 75 in a
// SETS section, 87, 88, 136 to 138).
void SETS_SECTION_ACTION(CompileContext& cx);
// The ';' that ends a membership condition (state 1 inside a SETS section):
// the statement end of the expression, then the declaration end.
void SETS_CONDITION_END(CompileContext& cx);

// A spreadsheet cell that holds a numbered range "1..n" (blanks around it
// allowed): true with n = the number; false when the text is no such range.
bool NUMBERED_RANGE_CELL(const char* text, int32_t length, int64_t& n);
// Gives primitive set s the members "1" .. "n" read from a numbered-range
// cell. A member table that could never hold them is refused before any is
// made, as for member ranges. Returns the compile status (0, or message 11
// for n < 1, 386 for too many, 51 for memory, each less 10).
int32_t MAKE_CELL_RANGE_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, int64_t n);

// ---- shared by the section actions ----
namespace section_support {

// Integer words: int_word and put_int_word (state_machine.h).
inline double real(CompileContext& cx, BLOCK_HANDLE h, int32_t i) {
    double v = 0.0;
    GET_DBL_ELEMENT(block_addr(cx.work, cx.st, h), i, v);
    return v;
}
inline void put_real(CompileContext& cx, BLOCK_HANDLE h, int32_t i, double v) {
    PUT_DBL_ELEMENT(block_addr(cx.work, cx.st, h), i, v);
}
// Fails the call with the message (status = message - 10).
void fail_message(CompileContext& cx, int32_t message);
// A data input read at compile time (a text file, workbook, table or caller
// memory) that failed: true when the call failed while reading it. The
// message is reported now and the call goes on without the input's values,
// so that the compile reaches the output operations and the run's status
// can still be written (INPUTFAILED; the compile driver ends the compile
// as failed). An interrupt or a lack of memory stops the compile as before.
bool hold_failed_input(CompileContext& cx);
// An input failed earlier in this compile: no more is read.
inline bool input_failed(const CompileContext& cx) { return cx.st.INPUTFAILED != 0; }
// The names become the members of set s; a name given twice reports the set
// numbered duplicate_set.
void store_named_members(CompileContext& cx, int32_t s, const std::vector<std::string>& list, int32_t duplicate_set);
// ERRTXT2 := text up to its first blank, at most LINLEN characters.
void set_errtxt2(CompileContext& cx, const char* text, int32_t length);
// The symbol's name as a NAMELEN-character blank-padded field.
std::string padded_name(const SymbolValue& v);
// Reads one symbol from the given token codes; the 1-based position of the
// matching code, 0 when none matched (status set by the caller).
int32_t read_symbol(CompileContext& cx, std::initializer_list<int16_t> tokens, SymbolValue& out);
// Inserts a member name; false (status 41 set) when memory runs out.
bool add_member_name(CompileContext& cx, const char* name, int32_t length);
// Makes sure the integer block h holds at least n entries (doubling, at least
// minimum); false after failing the call with status 41.
bool ensure_int_block(CompileContext& cx, BLOCK_HANDLE& h, int32_t& capacity, int32_t n, int32_t minimum);
// After a section keyword written with a separator: an optional section name
// and ':' (only in outline mode). False when the action must stop: the call
// failed with a syntax error or is done.
bool read_section_label(CompileContext& cx);
// The symbol just read names nothing yet; false after failing the call with
// "name already in use" (the name in ERRTXT2).
bool new_name_is_free(CompileContext& cx);

}  // namespace section_support
