// Trace listings of the compiled model, written line by line to OUTUNIT:
// the instructions of a code range, the compiled statements and the other
// code blocks, the procedure table and the set tables. The compile driver and
// the generator call them when the trace level TRACELV is 1 or more.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Lists the instructions that begin at first, first + ..., while their opcode
// position is at most last, one instruction per line with its position, its
// mnemonic and its decoded operands; then calls the front end's PRINTB.
// h is the state-record field that holds the handle of the code block.
// An invalid opcode stops the listing with error 9999 (no PRINTB).
void TRANSLATE_ILIST(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE& h, int32_t first, int32_t last);

// Every compiled statement, every set condition, the submodel table, every
// DATA write program and the positive-definite matrix declarations.
void DUMP_SUBMODEL(WORKWORD* work, PRXTYPE& st);

// The procedure table: count, names, parameter counts and start positions in
// the procedure code. Nothing when there are no procedures.
void DUMP_PROCEDURES(WORKWORD* work, PRXTYPE& st);

// The set tables: counts, member-hash statistics, the per-set table, the
// members of primitive sets, the member tuples of derived sets, the index-set
// list and the attribute table. Nothing when there are no sets.
void DUMP_DERIVED_SETS(WORKWORD* work, PRXTYPE& st);

// The compile driver's trace of a CALC section (with_sets: the set tables
// first) or a procedure: a blank line, " CALC/PROC SECTION I-LIST:", the
// listing of I-list words first..NUMINS and a blank line.
void LIST_CALC_SECTION(WORKWORD* work, PRXTYPE& st, int32_t first, bool with_sets);
