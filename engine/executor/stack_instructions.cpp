// Pushes, set loops and jumps of both interpreters (opcodes 1-13, 15, 16).
#include <algorithm>
#include <cmath>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/member_names.h"
#include "engine/executor/operand_tags.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/executor/xecutes.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/member_index.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"

namespace {

// Slot value of a loop that has not taken its first member yet.
constexpr int32_t UNSET_SLOT = -INTBIG;

// The pass stamp of a variable (INTBIG while it has no known value).
int32_t pass_stamp(WORKWORD* work, const PRXTYPE& st, int32_t v) {
    // Without a stamp array a variable has stamp 0, so it never looks like one without a known
    // value.
    return st.VARSETH > 0 ? get_int(work, st, st.VARSETH, v) : 0;
}

int32_t var_status(WORKWORD* work, const PRXTYPE& st, int32_t v) {
    return st.VARSTATH > 0 ? get_int(work, st, st.VARSTATH, v) : 0;
}

// Reads as 0.0 until the value array exists, so symbolic runs can push variables before there is
// any solution.
double var_value(WORKWORD* work, const PRXTYPE& st, int32_t v) {
    double x = 0.0;
    if (st.VARVALH > 0) GET_DBL_ELEMENT(block_addr(work, st, st.VARVALH), v, x);
    return x;
}

// What a symbolic run notes for the rows when it pushes variable v.
void record_for_row(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t v) {
    // A term of a row outside conditions only marks the variable: its pass
    // stamp matters inside conditions and outside rows.
    if (f.cond_depth > 0 || !f.INROW) {
        const int32_t stamp = pass_stamp(work, st, v);
        // A condition that depends on a variable without a known value cannot be decided now.
        // NOTDFL records this, and ifgoto then skips the guarded part of a row even if the test
        // came out nonzero. Message arguments 2 and 3 keep the row name and the code position.
        if (f.cond_depth > 0 && stamp == INTBIG) {
            set_message_int(st, f, 2, f.ROWNAMEIDX);
            set_message_int(st, f, 3, f.IP);
            f.NOTDFL = true;
        } else if (!f.INROW) {
            // Outside rows the latest stamp is kept per nesting level, within a row in NAILRW.
            // Either way the maximum tells which pass the result depends on.
            f.for_nailrw[f.for_level] = std::max(f.for_nailrw[f.for_level], stamp);
            if (f.loop_part != nullptr) f.loop_part->carried = true;
        } else {
            f.NAILRW = std::max(f.NAILRW, stamp);
        }
        return;
    }
    if (f.varmark == 0) return;
    const int32_t status = var_status(work, st, v);
    // Variables of these statuses are data: never marked for a row.
    if (status == VAR_ASKED || status == VAR_SET) return;
    // varmark holds the address of an int32_t array as an integer; v counts from 1, hence the -1.
    int32_t* mark = reinterpret_cast<int32_t*>(f.varmark) + (v - 1);
    // A variable used twice in a row is marked and listed once, so nmarked counts distinct
    // variables.
    if (*mark != 0) return;
    *mark = 1;
    // Raised before the store, so the list fills from position 1.
    ++f.nmarked;
    if (f.varlist != 0) PUT_INT_ELEMENT_PTR(f.varlist, f.nmarked, v);
}

// The largest error-frame flag among entries pos..pos+n-1 (0: none).
int32_t carried_frame(const ExecFrame& f, int32_t pos, int32_t n) {
    int32_t k = 0;
    // With no open error frames the flags are not scanned at all.
    if (f.nframes > 0)
        for (int32_t i = pos; i < pos + n; ++i) k = std::max(k, f.flag[i]);
    return k;
}

// Ends the instruction with the entries pos.. replaced by one result entry.
void collapse_to(ExecFrame& f, int32_t pos, double v, int32_t tag, int32_t idx, int32_t flg) {
    // With f.top = 7 and pos = 5, entries 6 and 7 disappear and entry 5 becomes the result. When
    // an instruction had no operands, pos is f.top + 1 and this adds an entry.
    f.top = pos;
    f.value[pos] = v;
    f.tag[pos] = tag;
    f.index[pos] = idx;
    f.flag[pos] = flg;
}

// Turns the index entries on top of the stack into one variable of attribute a over set s. The set
// is built first if needed; errors carried by an index and indexes that are not plain values then
// short-circuit the lookup. Otherwise the position found replaces the indexes through
// push_variable.
int32_t pushs(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t at = f.IP;
    const int32_t a = code_word(f, at + 1);
    const int32_t s = code_word(f, at + 2);
    f.IP = at + 2;
    const int32_t built = build_set_on_demand(work, st, f, s);
    const int32_t d = SET_DIMENSION(work, st, s);
    // With f.top = 5 and d = 2 the indexes are entries 4 and 5, so the result goes to entry 4.
    const int32_t pos = f.top - d + 1;
    if (pos < 1 || d > MAX_SET_DIMENSION) return stack_underflow(f);
    // A failed build is handled only after the stack check, because the evaluator's error entry is
    // written at pos.
    if (built != 0) {
        if (!f.evaluator) return built;
        collapse_to(f, pos, 0.0, TAG_UNDEFINED, 0, 0);
        return raise_error(work, st, f, pos, built, true);
    }
    // An index that already carries an error passes its frame on to the result instead of causing
    // a second error.
    if (const int32_t k = carried_frame(f, pos, d); k > 0) {
        collapse_to(f, pos, f.value[pos], TAG_UNDEFINED, -1, k);
        return 0;
    }
    if (!f.evaluator) {
        if (const int32_t tag = FOLDED_TAG(work, st, f.tag + pos, f.index + pos, d); tag != TAG_VALUE) {
            collapse_to(f, pos, f.value[pos], tag, -1, 0);
            return 0;
        }
    }
    int32_t v = 0;
    // The stack is passed from element 1, so f.top is both the last position and the number of
    // entries visible to the lookup.
    SET_MEMBER_POSITION(work, st, a, s, f.evaluator ? 0 : 1, f.value + 1, f.index + 1, f.top, v);
    // In a symbolic run an index that depends on a variable is not an error: the result is an
    // undefined entry with flag 1.
    if (v == MEMBER_INDEX_VARIABLE && !f.evaluator && !f.numeric) {
        collapse_to(f, pos, 0.0, TAG_UNDEFINED, -1, 1);
        return 0;
    }
    if (v <= 0) {
        set_message_int(st, f, 1, s);
        set_message_int(st, f, 2, a);
        set_message_int(st, f, 3, at);
        const int32_t dim = SET_DIMENSION(work, st, s);
        // The index values go into the message only for up to five dimensions. They are read here,
        // before collapse_to overwrites the first of them.
        const bool listed = dim <= 5 && dim <= f.top;
        set_message_int(st, f, 4, listed ? 1 : 0);
        if (listed)
            for (int32_t i = 0; i < dim; ++i) set_message_real(st, f, i + 1, f.value[f.top - dim + 1 + i]);
        if (!f.evaluator) return RUN_SUBSCRIPT_RANGE;
        collapse_to(f, pos, 0.0, TAG_UNDEFINED, 0, 0);
        return raise_error(work, st, f, pos, EVAL_SUBSCRIPT_RANGE, true);
    }
    // Drops the indexes first, so that the variable is pushed at pos.
    f.top = pos - 1;
    push_variable(work, st, f, v);
    return 0;
}

// The members a symbolic run's loop over set s (d positions, n members, its
// first slot own) visits when its condition starts with a test that only a
// few members pass: for a primitive set the membership of a tuple in a
// sparse set, for a derived one equality with enclosing loops' indexes. False
// when it walks every member.
bool pick_members(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t setup_at, int32_t s, int32_t d, int32_t n,
                  int32_t own) {
    if (f.evaluator || f.numeric || st.MEMBINDEX == 0 || n < 1) return false;
    const int32_t base = slot_base(f);
    // Code words name loop slots relative to the current base; adding it gives the position in
    // f.slot. For the same reason the loop's own first slot is passed as own - base.
    auto value_of = [&](int32_t id) { return f.slot[id + base]; };
    if (d >= 1) {
        LoopBindingTest test;
        return LOOP_BINDING_TEST(f.code, setup_at, f.IEND, test) &&
               BINDING_TEST_PICKS(work, st, s, test.count, test.left, test.right, own - base, value_of, f.picks);
    }
    LoopMemberTest test;
    if (!LOOP_MEMBER_TEST(f.code, setup_at, f.IEND, test)) return false;
    // A test on a tuple of another length than the set's arity cannot be answered from the member
    // index, so the loop walks every member.
    if (test.count != SET_ARITY(work, st, test.set)) return false;
    return MEMBER_TEST_PICKS(work, st, test.set, test.count, test.ids, own - base, n, value_of, f.picks);
}

// Cuts loop k (the run's first top-level loop, just set up over a set of d
// positions) to the member range of the run's part (see RowLoopPart).
void walk_part(ExecFrame& f, int32_t k, int32_t d) {
    RowLoopPart& part = *f.loop_part;
    const bool picked = f.loop_pick[k] >= 0;
    // For a derived set loop_last counts index positions, d per member, so dividing by d gives the
    // member count back.
    const int32_t count = picked ? f.loop_pick_end[k] - f.loop_pick_first[k]
                                 : (d <= 0 ? f.loop_last[k] : f.loop_last[k] / d);
    // Setting this to zero or more also marks the part as applied: setup calls walk_part only
    // while members is negative.
    part.members = std::max(count, 0);
    if (count <= 0) return;
    int32_t from = 0, to = count;
    if (part.parts > 1 && count >= part.min_members) {
        // Neighbouring parts share their bounds, so each member belongs to one part: 10 members in
        // 3 parts give 0-3, 3-6 and 6-10, upper bounds excluded. The product is taken in 64 bits
        // to avoid overflow.
        from = static_cast<int32_t>(int64_t{count} * part.part / part.parts);
        to = static_cast<int32_t>(int64_t{count} * (part.part + 1) / part.parts);
    } else if (part.part > 0) {
        // A loop too small to split is walked whole by part 0, and the other parts get an empty
        // range.
        from = count;
    }
    if (picked) {
        f.loop_pick[k] = f.loop_pick_first[k] + from;
        f.loop_pick_end[k] = f.loop_pick_first[k] + to;
        return;
    }
    const int32_t stride = std::max(d, 1);
    // For pairs, part 1 of 3 over 10 members moves the position from -1 to 5 and the end to 12.
    // getnext then visits 7, 9 and 11, which are members 4, 5 and 6.
    f.loop_position[k] += stride * from;
    f.loop_last[k] = stride * to;
}

int32_t setup(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t setup_at = f.IP;
    const int32_t s = code_word(f, f.IP + 1);
    ++f.IP;
    // The set has to be built before its cardinality and index width are read below.
    if (const int32_t built = build_set_on_demand(work, st, f, s); built != 0) return built;
    if (f.nloops >= MAX_LOOP_FRAMES) return stack_overflow(work, st, f);
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    const int32_t d = get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
    const int32_t k = ++f.nloops;
    f.loop_set[k] = s;
    // A set without index positions of its own is primitive: stride -1 marks it, and its loop
    // position is the member number itself.
    if (d <= 0) {
        f.loop_position[k] = 0;
        f.loop_stride[k] = -1;
        f.loop_last[k] = n;
    } else {
        // Starts one stride before the first member, because getnext advances before it reads.
        // With d = 3 the position goes from -2 to 1.
        f.loop_position[k] = 1 - d;
        f.loop_stride[k] = d;
        f.loop_last[k] = d * n;
    }
    const int32_t slots = std::max(d, 1);
    if (f.nslots + slots > MAX_LOOP_SLOTS) return stack_overflow(work, st, f);
    f.loop_pick[k] = -1;
    // All open loops share f.picks as a stack: this loop's members start at the current end, and
    // popset cuts them off again.
    const int32_t first = static_cast<int32_t>(f.picks.size());
    // The slots are pushed only below, so the first one this loop will own is f.nslots + 1.
    if (pick_members(work, st, f, setup_at, s, d, n, f.nslots + 1)) {
        f.loop_pick[k] = f.loop_pick_first[k] = first;
        f.loop_pick_end[k] = static_cast<int32_t>(f.picks.size());
    }
    for (int32_t i = 0; i < slots; ++i) f.slot[++f.nslots] = UNSET_SLOT;
    if (n <= 0) f.loop_last[k] -= 1;
    // Only the first top-level loop of a partial run is divided; loops nested in it run in full.
    if (f.loop_part != nullptr && k == 1 && f.loop_part->members < 0) walk_part(f, k, d);
    return 0;
}

// Advances the innermost loop and writes the member's indexes to its slots. When the members run
// out it jumps by the offset word instead, leaving the slots and the loop frame for popset to
// remove.
int32_t getnext(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t offset_at = f.IP + 1;
    const int32_t k = f.nloops;
    f.IP = offset_at;
    if (k < 1) return 0;
    const int32_t stride = std::abs(f.loop_stride[k]);
    if (f.loop_pick[k] >= 0) {
        if (f.loop_pick[k] >= f.loop_pick_end[k]) {
            // f.IP stops one word before the target because the interpreter steps on after each
            // instruction. With offset_at = 20 and an offset of 15 it becomes 34, and word 35 runs
            // next.
            f.IP = offset_at + code_word(f, offset_at) - 1;
            return 0;
        }
        const int32_t m = f.picks[static_cast<size_t>(f.loop_pick[k]++)];
        // Converts a picked member number to the same position a full walk would reach: member 4
        // of a set of triples is at 10, which the division below turns back into 4.
        f.loop_position[k] = f.loop_stride[k] < 0 ? m : (m - 1) * stride + 1;
    } else {
        f.loop_position[k] += stride;
        if (f.loop_position[k] > f.loop_last[k]) {
            f.IP = offset_at + code_word(f, offset_at) - 1;
            return 0;
        }
    }
    if (f.loop_stride[k] < 0) {
        f.slot[f.nslots] = f.loop_position[k];
        return 0;
    }
    int32_t tuple[MAX_SET_DIMENSION];
    int32_t n = 0;
    const int32_t member = (f.loop_position[k] - 1) / stride + 1;
    MEMBER_INDEX_TUPLE(work, st, f.loop_set[k], member, n, tuple);
    // The loop owns the last stride slots: with f.nslots = 5 and stride 2 they are slots 4 and 5.
    for (int32_t i = 0; i < stride && i < n; ++i) f.slot[f.nslots - stride + 1 + i] = tuple[i];
    return 0;
}

int32_t popset(ExecFrame& f) {
    const int32_t k = f.nloops;
    if (k < 1) return 0;
    if (f.loop_pick[k] >= 0) f.picks.resize(static_cast<size_t>(f.loop_pick_first[k]));
    // The absolute stride equals the number of slots setup pushed, which is 1 for a primitive set.
    f.nslots = std::max(0, f.nslots - std::abs(f.loop_stride[k]));
    --f.nloops;
    return 0;
}

int32_t ifgoto(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t offset_at = f.IP + 1;
    if (!f.evaluator && f.numeric) host().STATUPD(st.APILINK, 1024, 0.0);
    if (f.top < 1) return stack_underflow(f);
    // A condition that carries an error cannot be tested: the evaluator finishes the whole
    // expression, while the executor hands the entry to consume_error.
    if (has_frame(f, f.top)) {
        if (f.evaluator) {
            f.finish = true;
            return 0;
        }
        return consume_error(work, st, f, f.top);
    }
    if (is_text(f, f.top)) return f.evaluator ? EVAL_TEXT_IN_ARITHMETIC : RUN_TEXT_IN_ARITHMETIC;
    const double x = f.value[f.top];
    pop_entries(f);
    bool jump = x == 0.0;
    // A symbolic run also jumps on a nonzero condition that is not yet decided: in a row when
    // NOTDFL is set, outside rows when this level's for_decided is not.
    if (!jump && !f.evaluator && !f.numeric)
        jump = f.INROW ? f.NOTDFL : !f.for_decided[f.for_level];
    // Rests on the offset word, so that falling through continues with the instruction after it.
    f.IP = offset_at;
    if (!jump) return 0;
    return take_jump(st, f, offset_at + code_word(f, offset_at));
}

int32_t push_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t at = f.IP;
    const int32_t n = std::max(code_word(f, at + 1), 0);
    BLOCK_HANDLE h = 0;
    int32_t status = 0;
    if (!new_temp_text(work, st, f, n, h, status)) return status;
    char* c = text_chars(work, st, h);
    const char* packed = reinterpret_cast<const char*>(f.code + at + 1);  // word at + 2
    std::copy(packed, packed + n, c);
    // The sentinel follows the n characters, so the block must have room for n + 1.
    c[n] = TXTSENTINEL;
    push_entry(f, n, TAG_TEXT, h, 0);
    // Characters are packed four to a word and the count is rounded up: 5 characters take 2 words,
    // and f.IP ends on the second.
    f.IP = at + 1 + (n + 3) / 4;
    return 0;
}

// Replaces the index entries on top of the stack by the name of the member they select, held in a
// new temporary text block. The entry's value is the name's length and its index the block handle.
int32_t pushsetn(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = code_word(f, f.IP + 1);
    ++f.IP;
    const int32_t built = build_set_on_demand(work, st, f, s);
    const int32_t d = SET_DIMENSION(work, st, s);
    const int32_t pos = f.top - d + 1;
    if (pos < 1) return stack_underflow(f);
    if (built != 0) {
        if (!f.evaluator) return built;
        collapse_to(f, pos, 0.0, TAG_UNDEFINED, 0, 0);
        return raise_error(work, st, f, pos, built, true);
    }
    const int32_t limit = f.evaluator ? EVAL_TEMP_TEXT_LIMIT : EXEC_TEMP_TEXT_LIMIT;
    // Checked before the name is made, so a full table of temporary texts never has to take
    // another handle.
    if (f.ntexts >= limit) {
        if (!f.evaluator) set_message_int(st, f, 1, f.IP - 1);
        return f.evaluator ? EVAL_TEXT_LIMIT : RUN_TEXT_LIMIT;
    }
    BLOCK_HANDLE h = 0;
    int32_t length = 0, status = 0;
    SET_MEMBER_NAME_TEXT(work, st, s, f.value + 1, f.index + 1, f.top, 0, h, length, status);
    refresh_code(work, st, f);
    // Registered before the returns below, so the block stays known to the frame even when the
    // result becomes an error entry.
    if (h > 0) f.text[++f.ntexts] = h;
    if (const int32_t k = carried_frame(f, pos, d); k > 0) {
        collapse_to(f, pos, f.value[pos], TAG_UNDEFINED, -1, k);
        return 0;
    }
    switch (status) {
        case 0: collapse_to(f, pos, length, TAG_TEXT, h, 0); return 0;
        case MEMBER_NAME_NO_MEMORY: return f.evaluator ? EVAL_OUT_OF_MEMORY : RUN_OUT_OF_MEMORY;
        case MEMBER_NAME_OUT_OF_SET:
        case MEMBER_NAME_VARIABLE_INDEX:
            collapse_to(f, pos, 0.0, TAG_UNDEFINED, 0, 0);
            if (f.evaluator) {
                st.ERRIA1 = s;
                return raise_error(work, st, f, pos, EVAL_MEMBER_NAME, true);
            }
            set_message_int(st, f, 1, s);
            return raise_error(work, st, f, pos, RUN_MEMBER_NAME, true);
        // Other statuses give an undefined entry without raising an error.
        default: collapse_to(f, pos, 0.0, TAG_UNDEFINED, -1, 0); return 0;
    }
}

int32_t pushsr(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t at = f.IP;
    const int32_t c = code_word(f, at + 1);
    f.IP = at + 1;
    int32_t n = 0;
    // A row name without dimension data keeps n = 0 and so uses no index entries; its result goes
    // to f.top + 1.
    if (st.ROWNAMEDIMH > 0 && c >= 1) n = get_int(work, st, st.ROWNAMEDIMH, c);
    const int32_t pos = f.top - n + 1;
    if (pos < 1 || n > MAX_SET_DIMENSION) return stack_underflow(f);
    if (n > 0) {
        if (const int32_t k = carried_frame(f, pos, n); k > 0) {
            collapse_to(f, pos, f.value[pos], TAG_UNDEFINED, -1, k);
            return 0;
        }
        for (int32_t i = pos; i <= f.top; ++i)
            if (is_text(f, i)) return f.evaluator ? EVAL_TEXT_IN_ARITHMETIC : RUN_TEXT_IN_ARITHMETIC;
    }
    if (!f.evaluator && !f.numeric) {
        if (n > 0) {
            if (const int32_t tag = FOLDED_TAG(work, st, f.tag + pos, f.index + pos, std::min(n, MAX_SET_DIMENSION));
                tag != TAG_VALUE) {
                collapse_to(f, pos, f.value[pos], tag, -1, 0);
                return 0;
            }
        }
        // A symbolic run looks up no generated row, so index holds the row name c here, whereas
        // the numeric path stores the row number.
        push_entry(f, 0.0, TAG_ROW, c, 0);
        return 0;
    }
    const int32_t* sets = nullptr;
    if (n > 0 && st.ROWNAMESETH > 0 && st.ROWNAMESETBEGH > 0)
        sets = block_addr(work, st, st.ROWNAMESETH) + get_int(work, st, st.ROWNAMESETBEGH, c) - 1;
    int32_t row = 0;
    // When indexes are present but their sets are not recorded, the search is skipped; row stays 0
    // and ends in the not-found error.
    if (n == 0 || sets != nullptr) FIND_GENERATED_ROW(work, st, c, sets, f.value + 1, f.top, row);
    if (row > 0) {
        double v = 0.0, dual = 0.0;
        GET_ROW_SOLUTION(work, st, row, v, dual, 0);
        // The entry has the row's value but keeps its number in index, which is what run_dual and
        // run_range read from a TAG_ROW entry.
        collapse_to(f, pos, v, TAG_ROW, row, 0);
        return 0;
    }
    const double kept = n > 0 ? f.value[pos] : 0.0;
    collapse_to(f, pos, kept, TAG_UNDEFINED, 0, 0);
    if (f.evaluator) {
        st.ERRIA1 = c;
        return raise_error(work, st, f, pos, EVAL_ROW_NOT_FOUND, true);
    }
    set_message_int(st, f, 1, 0);
    return raise_error(work, st, f, pos, RUN_ROW_NOT_FOUND, true);
}

}  // namespace

// Pushes the variable's current value together with its number, so that arithmetic uses the value
// and the dual and range queries can still find the variable. The evaluator only notes that an
// undetermined variable was used; a symbolic run records it for the row.
void push_variable(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t v) {
    push_entry(f, var_value(work, st, v), TAG_VARIABLE, v, 0);
    if (f.evaluator) {
        if (var_status(work, st, v) < VAR_FIXED) f.uses_variable = true;
        return;
    }
    if (!f.numeric) record_for_row(work, st, f, v);
}

// Carries out a subscript made only of loop indexes in one step instead of pushing each index. On
// false neither f.IP nor the stack has changed, so the caller can run the same instructions one by
// one.
bool loop_subscript(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.evaluator) return false;
    LoopSubscript form;
    // The stack must have room for the indexes although they are not pushed, so the limit is met
    // at the same depth as on the slow path.
    if (!LOOP_SUBSCRIPT(f.code, f.IP + 1, f.IEND, form) || f.top + form.count >= EXEC_STACK_LIMIT) return false;
    const int32_t base = slot_base(f), n = form.count, a = form.attribute, s = form.set;
    double index[MAX_SET_DIMENSION];
    for (int32_t q = 0; q < n; ++q) {
        const int32_t k = form.ids[q] + base;
        // A slot number out of range reads as 0.0, just as in OP_PUSHX.
        index[q] = (k >= 1 && k <= MAX_LOOP_SLOTS) ? static_cast<double>(f.slot[k]) : 0.0;
    }
    // A set still to be built, or an index out of range, takes the
    // instructions one by one, which build it or report the subscript.
    // A layout known from an earlier term was worked out after these checks;
    // members added late (which rows cannot add) would move the variables.
    const bool layouts_hold = !f.numeric && st.NLATEMEMB < 1;
    const AttributeLayout* layout = layouts_hold ? f.layouts.known(a, s) : nullptr;
    if (layout == nullptr || layout->n != n) {
        // The range test on s comes first because s then indexes SETI5H.
        if (s < 1 || s > st.NSETS || LOAD_INT_ELEMENT_ACQUIRE(block_addr(work, st, st.SETI5H), s) <= 0) return false;
        if (SET_DIMENSION(work, st, s) != n) return false;
        layout = layouts_hold ? f.layouts.find(work, st, a, s) : nullptr;
    }
    int32_t v = 0;
    if (layout != nullptr) {
        v = LAYOUT_VARIABLE(*layout, index);
    } else {
        int32_t unmarked[MAX_SET_DIMENSION];
        // Index -1 marks every entry as a plain number, as make_plain does, so the lookup sees no
        // variable references.
        std::fill(unmarked, unmarked + n, -1);
        SET_MEMBER_POSITION(work, st, a, s, 1, index, unmarked, n, v);
    }
    if (v <= 0) return false;
    // Skips to the last word of the whole subscript; it is set only once a variable has been
    // found.
    f.IP = form.last;
    push_variable(work, st, f, v);
    return true;
}

int32_t stack_overflow(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    ERRMSH(work, st, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
    return f.evaluator ? EVAL_STACK_OVERFLOW : RUN_STACK_OVERFLOW;
}

// Sets f.IP one word before the target, since the interpreter steps on after each instruction. In
// the evaluator a target below 1 ends the expression.
int32_t take_jump(PRXTYPE& st, ExecFrame& f, int32_t target) {
    if (f.evaluator) {
        if (target < 1) {
            f.finish = true;
            return 0;
        }
        f.IP = target - 1;
        return 0;
    }
    // A loop in the code has to jump back, so counting jumps is enough to notice an interrupt in a
    // long run without asking at every instruction.
    if (++f.jumps > JUMPS_BETWEEN_POLLS) {
        if (const int32_t stop = interrupt_run_status(CHECK_INTERRUPT(st))) return stop;
        f.jumps = 0;
    }
    f.IP = target - 1;
    return 0;
}

int32_t interrupt_run_status(int32_t interrupt) {
    switch (interrupt) {
        case INTERRUPT_BY_USER:
        case INTERRUPT_SOLVER_ONLY: return RUN_USER_INTERRUPT;
        case INTERRUPT_TIME_LIMIT: return RUN_TIME_LIMIT;
        case INTERRUPT_LIBRARY_LIMIT: return RUN_ITERATION_LIMIT;
        default: return 0;
    }
}

// Returns false for opcodes that belong elsewhere. Simple pushes leave status as the caller set
// it.
bool run_stack_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_PUSHN: {
            double v = 0.0;
            GET_INLINE_REAL(st, f.code + f.IP, v);  // the words after the opcode
            push_value(f, v);
            // The number lies in the code itself and takes NWREAL words, which are skipped here.
            f.IP += st.NWREAL;
            return true;
        }
        case OP_PUSHV:
            ++f.IP;
            push_variable(work, st, f, code_word(f, f.IP));
            return true;
        case OP_PUSHS: status = pushs(work, st, f); return true;
        case OP_PUSHX: {
            ++f.IP;
            // The executor's slots are relative to the current base, the evaluator's are absolute.
            const int32_t k = code_word(f, f.IP) + (f.evaluator ? 0 : slot_base(f));
            push_value(f, (k >= 1 && k <= MAX_LOOP_SLOTS) ? static_cast<double>(f.slot[k]) : 0.0);
            return true;
        }
        case OP_PUSHZ: {
            ++f.IP;
            const int32_t n = code_word(f, f.IP);
            // Room for all n zeros is checked at once, so an overflow leaves nothing half pushed.
            if (f.top + n > stack_limit(f)) {
                status = stack_overflow(work, st, f);
                return true;
            }
            for (int32_t i = 0; i < n; ++i) push_value(f, 0.0);
            return true;
        }
        case OP_SETUP: status = setup(work, st, f); return true;
        case OP_GETNEXT: status = getnext(work, st, f); return true;
        case OP_GOTO: {
            const int32_t offset_at = f.IP + 1;
            f.IP = offset_at;
            status = take_jump(st, f, offset_at + code_word(f, offset_at));
            return true;
        }
        case OP_IFGOTO: status = ifgoto(work, st, f); return true;
        case OP_POPSET: status = popset(f); return true;
        case OP_PUSH_INF: push_value(f, st.PINF); return true;
        case OP_PUSH_ATX: {
            if (!f.evaluator) return false;  // the executor does not run it
            ++f.IP;
            const int32_t k = code_word(f, f.IP);
            // Positions count from 1; without an atx array the value is 0.0.
            push_value(f, (f.atx != nullptr && k >= 1) ? static_cast<double>(f.atx[k - 1]) : 0.0);
            return true;
        }
        case OP_PUSH_STR: status = push_text(work, st, f); return true;
        case OP_PUSHSETN: status = pushsetn(work, st, f); return true;
        case OP_PUSHSR: status = pushsr(work, st, f); return true;
        default: return false;
    }
}
