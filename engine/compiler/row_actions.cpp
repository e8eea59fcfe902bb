// Row names: '[' name ']' as the first thing of a model statement. The name
// goes into the row-name table; per row name the compiler keeps how many
// index positions it has (the dimensions of the enclosing set loops) and
// which primitive index sets those are, so that generated rows can be named
// by their members. The objective and the relations, the other row actions,
// live with the operator mechanics; the statement frame and its close with
// the state machine.
#include <algorithm>
#include <cstring>

#include "engine/compiler/actions.h"
#include "engine/compiler/compile_support.h"
#include "engine/compiler/ilist.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"

namespace {

// The per-name blocks start with this many entries and then double.
constexpr int32_t kFirstRowNameCapacity = 64;

// Outline entry kind of a named row (the kind of row names in the model-name
// lookup).
constexpr int32_t kOutlineRowName = NAME_ROW;

// The three states of a row name.
constexpr int32_t kOpenBracketState = 21;
constexpr int32_t kNameState = 22;
constexpr int32_t kCloseBracketState = 23;

// Makes ROWNAMESETBEGH and ROWNAMEDIMH hold entry NROWNAMES. A released
// compiled model leaves the handles 0, so a missing block counts as empty.
bool grow_row_name_blocks(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    if (st.ROWNAMESETBEGH == 0 || st.ROWNAMEDIMH == 0) st.MAXROWNAMES = 0;
    if (st.NROWNAMES <= st.MAXROWNAMES) return true;
    int32_t capacity = std::max(kFirstRowNameCapacity, 2 * st.MAXROWNAMES);
    while (capacity < st.NROWNAMES) capacity *= 2;
    for (BLOCK_HANDLE* h : {&st.ROWNAMESETBEGH, &st.ROWNAMEDIMH}) {
        int32_t count = capacity;
        int32_t status = 0;
        SETBLK(BLKINT, count, cx.work, st, *h, status);
        if (status != 0) return false;
    }
    st.MAXROWNAMES = capacity;
    return true;
}

// '[': only right after the statement's BEGROW (LINEMARK words may stand
// between them).
void open_bracket(CompileContext& cx) {
    if (cx.last_opcode != OP_BEGROW) cx.fail(CSTAT_BAD_ROW_NAME);
}

// The name: a new row name, numbered NROWNAMES, with the index sets of every
// open set loop.
void row_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const char* name = cx.symbol.name;
    const int32_t length = cx.symbol.name_length;

    int32_t kind = NAME_NOT_FOUND, index = 0;
    FIND_MODEL_NAME(cx.work, st, name, kind, index);
    if (kind != NAME_NOT_FOUND) {
        std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
        std::memcpy(st.ERRTXT2, name, static_cast<size_t>(std::clamp<int32_t>(length, 0, NAMELEN)));
        return cx.fail(CSTAT_NAME_IN_USE);
    }

    int32_t status = 0;
    NAME_TABLE_INSERT(cx.work, st, st.RNAMEH, st.NROWNAMES, st.MAXRNAMES, name, length, st.RNAMEHASHH,
                      st.RNAMEHASHSZ, status);
    if (status != 0 || !grow_row_name_blocks(cx)) return cx.fail(CSTAT_OUT_OF_MEMORY);
    const int32_t number = st.NROWNAMES;

    // With the outline view the name takes the place of the unnamed row.
    if (cx.outlinemode >= 2 && !cx.in_calc) {
        DECLARE_OBJECT_HOOK(cx.work, st, kOutlineRowName, cx.outline_counter, name, length, status);
        if (status != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    }

    put_int_word(cx, st.ROWNAMESETBEGH, number, st.NROWNAMESETS + 1);
    int32_t sets[MAX_LOOP_LEVELS];
    const int32_t levels = std::clamp<int32_t>(cx.loop_levels, 0, MAX_LOOP_LEVELS);
    for (int32_t l = 1; l <= levels; ++l) sets[l - 1] = cx.loops[l].set;
    int32_t dimension = 0;
    APPEND_INDEX_SETS(cx.work, st, levels, sets, dimension, status);
    if (status != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    put_int_word(cx, st.ROWNAMEDIMH, number, dimension);

    EMIT(cx, OP_ROWNAME, number);
}

// ']': always records the line, so that the statement's code starts with one.
void close_bracket(CompileContext& cx) {
    APPEND_LINEMARK(cx.work, cx.st, cx.st.CURLINE);
    cx.st.LASTMARK = cx.st.CURLINE;
}

}  // namespace

void ROW_NAME_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case kOpenBracketState: return open_bracket(cx);
        case kNameState: return row_name(cx);
        case kCloseBracketState: return close_bracket(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}
