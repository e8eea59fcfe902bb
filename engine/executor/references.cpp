// Reference pushes (procedures, attributes, sets, row families, submodels,
// omitted arguments), SIZE, DUPETOS, and RANK and SORT, which order a set's
// members by keys into an attribute.
#include "engine/executor/references.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/member_names.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/executor/sort_format.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"

namespace {

// A reference with more dimensions than this makes last_index_values fail, which
// RESOLVE_REFERENCE_ARG reports as REFERENCE_UNRESOLVED.
constexpr int32_t kMaxIndexValues = 512;
// Key kind of RANK and SORT that orders by member names.
constexpr int32_t KEY_MEMBER_NAMES = 1;


// The last d loop-index values as reals; false when there are more than 512.
bool last_index_values(const ExecFrame& f, int32_t d, std::vector<double>& values) {
    if (d > kMaxIndexValues) return false;
    // Holds at least one element, so that data() is a usable pointer for a reference without
    // indexes (d 0).
    values.assign(static_cast<size_t>(std::max(d, 1)), 0.0);
    // Slots count from 1 and the innermost loops come last: with nslots 5 and d 2 this reads slots
    // 4 and 5. The caller must have checked nslots >= d.
    for (int32_t i = 0; i < d; ++i) values[i] = f.slot[f.nslots - d + 1 + i];
    return true;
}

void push_reference(ExecFrame& f, int32_t tag, int32_t index) { push_entry(f, 0.0, tag, index, 0); }

// ---- RANK and SORT ----

struct SortKey {
    int32_t attribute;  // the key's attribute (or set, for member names)
    int32_t kind;       // magnitude of the key word
    bool descending;
};

// The member names of set s (its parts each ended by a NUL), member by member.
std::string member_name_stream(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t n) {
    std::string stream;
    const int32_t ix = get_int(work, st, st.SETIXBEGH, s);
    const int32_t d = get_int(work, st, st.SETIXBEGH, s + 1) - ix;
    auto name_of = [&](int32_t entry) {
        char buf[NAMELEN];
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), entry, NAMELEN, buf, len);
        stream.append(buf, static_cast<size_t>(len));
        stream += '\0';
    };
    for (int32_t i = 1; i <= n; ++i) {
        // Without index sets the members' names are consecutive entries starting at the set's
        // SETELEMH entry.
        if (d == 0) {
            name_of(get_int(work, st, st.SETELEMH, s) + i - 1);
            continue;
        }
        int32_t tuple[MAX_SET_DIMENSION];
        int32_t parts = 0;
        MEMBER_INDEX_TUPLE(work, st, s, i, parts, tuple);
        for (int32_t j = 1; j <= d; ++j) {
            const int32_t p = get_int(work, st, st.IXSETLSTH, ix + j - 1);
            // The tuple holds positions within the index sets, so position 3 in a set whose names
            // start at entry 40 is entry 42. A dimension beyond the returned parts takes position
            // 1, which keeps the number of names per member at d.
            name_of(get_int(work, st, st.SETELEMH, p) + (j <= parts ? tuple[j - 1] : 1) - 1);
        }
    }
    return stream;
}

// Runs RANK or SORT: collects the keys into a table with one line per member, sorts it into an
// order of member ordinals and stores that order, or its inverse, in the attribute referenced on
// top of the stack.
int32_t run_rank_sort(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    const int32_t k = code_word(f, f.IP + 1);
    std::vector<SortKey> keys;
    for (int32_t j = 0; j < k; ++j) {
        // The sign of the key word gives the direction and its magnitude the kind: -1 means member
        // names, descending.
        const int32_t o = code_word(f, f.IP + 3 + 2 * j);
        keys.push_back({code_word(f, f.IP + 2 + 2 * j), std::abs(o), o < 0});
    }
    // Leaves IP on the last operand word: with k 2 the count and two pairs take five words. The
    // key words must be read before this step.
    f.IP += 1 + 2 * k;
    if (f.top < 1 || f.tag[f.top] != TAG_ATTRIBUTE) return RUN_UNSUPPORTED_OPCODE;
    const int32_t result = f.index[f.top];
    pop_entries(f);
    const int32_t s = get_int(work, st, st.ATTRSETH, result);
    // The set may not exist yet, so its cardinality and variable range are read further down,
    // after the build and after any packing of the variables.
    int32_t status = build_set_on_demand(work, st, f, s);
    if (status != 0) return status;
    if (st.NLATEMEMB >= 1) {
        // Inserted members' variables stand apart: put them in set order first.
        const int32_t before = st.MAXVARS;
        PACK_VAR_ARRAYS(work, st, 0, status);
        // Comes before the status test so that it also happens when the packing failed.
        refresh_code(work, st, f);
        if (status != 0) return RUN_OUT_OF_MEMORY;
        SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    }
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    // An empty set succeeds without writing anything; the attribute reference is already popped.
    if (n <= 0) return 0;
    const int32_t first_attr = get_int(work, st, st.SETATTRH, s);
    const int32_t m = get_int(work, st, st.SETATTRH, s + 1) - first_attr;
    const int32_t first_var = get_int(work, st, st.SETVARH, s);
    // Variables are stored member by member, m attributes each: with first_var 100 and m 3, the
    // second attribute of member 4 is 100 + 1 + 9 = 110.
    auto variable = [&](int32_t attribute, int32_t i) {
        return first_var + (attribute - first_attr) + (i - 1) * m;
    };
    // One column per key and the members' ordinals last, so that equal keys
    // keep the set's order. A member-name key becomes the members' rank by
    // name, which orders any mix of name and value keys the same way.
    const int32_t columns = k + 1;
    std::vector<double> table, order;
    try {
        table.assign(static_cast<size_t>(n) * columns, 0.0);
        order.assign(static_cast<size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
        return RUN_OUT_OF_MEMORY;
    }
    for (int32_t j = 0; j < k; ++j) {
        // Negation turns the one sort direction into descending order: 20 and 5 become -20 and -5,
        // so 20 comes first.
        const double sign = keys[j].descending ? -1.0 : 1.0;
        if (keys[j].kind == KEY_MEMBER_NAMES) {
            const std::string names = member_name_stream(work, st, s, n);
            if (SORT_INDEX_TEXT(n, SET_NAME_PARTS(work, st, s), names.data(), order.data()) == 0)
                return RUN_ROW_MEMORY;
            // Inverts the sorted order into ranks: names C, A, B give order 2, 3, 1, so members 1,
            // 2, 3 get ranks 3, 1, 2. The order array is then free for the final sort.
            for (int32_t r = 1; r <= n; ++r)
                table[static_cast<size_t>(order[r - 1] - 1) * columns + j] = sign * r;
        } else {
            // A key attribute of another set has no value per member here.
            if (keys[j].attribute < 1 || keys[j].attribute > st.NATTRS ||
                get_int(work, st, st.ATTRSETH, keys[j].attribute) != s)
                return RUN_UNSUPPORTED_OPCODE;
            for (int32_t i = 1; i <= n; ++i)
                table[static_cast<size_t>(i - 1) * columns + j] =
                    sign * get_real(work, st, st.VARVALH, variable(keys[j].attribute, i));
        }
    }
    for (int32_t i = 1; i <= n; ++i) table[static_cast<size_t>(i - 1) * columns + k] = i;
    if (SORT_INDEX_REAL(n, columns, table.data(), order.data()) == 0) return RUN_ROW_MEMORY;
    // One less than IPASS, but not below 0: IPASS 3 gives 2, while 1 and 0 both give 0.
    const int32_t stamp = f.IPASS - 1 > 0 ? f.IPASS - 1 : 0;
    // Member p stands at place i. SORT stores p at member i, RANK stores i at member p: ascending
    // keys 30, 10, 20 give 2, 3, 1 for SORT and 3, 1, 2 for RANK. All keys were copied to the
    // table before this loop, so the result attribute may also be a key.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t p = static_cast<int32_t>(order[i - 1]);
        const int32_t member = opcode == OP_SORT ? i : p;
        const double value = opcode == OP_SORT ? p : i;
        const int32_t v = variable(result, member);
        PUT_DBL_ELEMENT(block_addr(work, st, st.VARVALH), v, value);
        put_int(work, st, st.VARSTATH, v, VAR_SET);
        put_int(work, st, st.VARSETH, v, f.numeric ? 0 : stamp);
    }
    refresh_code(work, st, f);
    return 0;
}

int32_t run_size(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = code_word(f, f.IP + 1);
    f.IP += 1;
    // Must precede the push, since the cardinality is read from the built set.
    const int32_t status = build_set_on_demand(work, st, f, s);
    if (status != 0) return status;
    push_value(f, get_int(work, st, st.SETCARDH, s));
    return 0;
}

}  // namespace

// The branches only compute the value; the stack entry is rewritten after them, so a failing
// return leaves it as it was.
int32_t RESOLVE_REFERENCE_ARG(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos) {
    const int32_t tag = f.tag[pos];
    const int32_t object = f.index[pos];
    std::vector<double> values;
    double value = 0.0;
    if (tag == TAG_ATTRIBUTE) {
        const int32_t s = get_int(work, st, st.ATTRSETH, object);
        const int32_t d = SET_DIMENSION(work, st, s);
        // Position within the set, from 1: attribute 9 of a set whose first attribute is 7 has
        // position 3.
        const int32_t position = object - get_int(work, st, st.SETATTRH, s) + 1;
        if (f.nslots < d) {
            set_message_int(st, f, 1, s);
            set_message_int(st, f, 2, position);
            return REFERENCE_TOO_FEW_INDEXES;
        }
        if (!last_index_values(f, d, values)) return REFERENCE_UNRESOLVED;
        std::vector<int32_t> unread(values.size(), -1);
        int32_t v = 0;
        SET_MEMBER_POSITION(work, st, position, s, 0, values.data(), unread.data(), d, v);
        if (v <= 0) return REFERENCE_UNRESOLVED;
        value = get_real(work, st, st.VARVALH, v);
    } else if (tag == TAG_SET) {
        const int32_t limit = f.evaluator ? EVAL_TEMP_TEXT_LIMIT : EXEC_TEMP_TEXT_LIMIT;
        // Tested before a slot is taken, so the text count cannot pass the limit of the
        // interpreter that is running.
        if (f.ntexts >= limit) return REFERENCE_TEXT_LIMIT;
        // The slot is counted before the steps that can fail, so RELEASE_ALL_TEXTS reaches it
        // whatever the outcome.
        f.text[++f.ntexts] = 0;  // released with the run's other texts
        const int32_t d = SET_DIMENSION(work, st, object);
        if (f.nslots < d || !last_index_values(f, d, values)) return REFERENCE_UNRESOLVED;
        std::vector<int32_t> unread(values.size(), -1);
        int32_t length = 0, status = 0;
        SET_MEMBER_NAME_TEXT(work, st, object, values.data(), unread.data(), d, 0, f.text[f.ntexts], length,
                             status);
        refresh_code(work, st, f);
        if (status != 0) return REFERENCE_UNRESOLVED;
        value = length;
    } else if (tag == TAG_ROWVEC) {
        // Without a ROWNAMEDIMH block the family counts as having no indexes, and the lookup runs
        // with c 0.
        const int32_t c = st.ROWNAMEDIMH > 0 ? get_int(work, st, st.ROWNAMEDIMH, object) : 0;
        if (f.nslots < c || !last_index_values(f, c, values)) return REFERENCE_UNRESOLVED;
        std::vector<int32_t> sets(static_cast<size_t>(std::max(c, 1)), -1);
        if (c > 0) {
            const int32_t first = get_int(work, st, st.ROWNAMESETBEGH, object);
            for (int32_t i = 0; i < c; ++i) sets[i] = get_int(work, st, st.ROWNAMESETH, first + i);
        }
        int32_t row = 0;
        FIND_GENERATED_ROW(work, st, object, sets.data(), values.data(), c, row);
        if (row <= 0) return REFERENCE_UNRESOLVED;
        double dual = 0.0;
        // Snap 0 keeps tiny slacks as stored; the dual price is not used.
        GET_ROW_SOLUTION(work, st, row, value, dual, 0);
    } else {
        return 0;
    }
    f.value[pos] = value;
    f.tag[pos] = TAG_VALUE;
    f.index[pos] = -1;
    f.flag[pos] = 0;
    return 0;
}

// Returns false for opcodes it does not run. A successful push leaves status untouched, so the
// caller must set it to 0 beforehand.
bool dispatch_references(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_SIZE: status = run_size(work, st, f); return true;
        case OP_DUPETOS:
            if (f.top < 1) {
                status = f.evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE;
                return true;
            }
            // Tag, index and flag are copied too, so duplicating a text entry gives two entries
            // naming the same block.
            push_entry(f, f.value[f.top], f.tag[f.top], f.index[f.top], f.flag[f.top]);
            return true;
        case OP_PROCPTR: case OP_PSHATREF: case OP_PSHSTREF: case OP_ROWVEC: case OP_PUSHSUBM:
        case OP_PUSHDEFARG: case OP_RANK: case OP_SORT:
            break;
        default:
            return false;
    }
    if (f.evaluator) return false;  // the evaluator runs none of the others
    switch (opcode) {
        // This instruction has no operand word, so IP stays.
        case OP_PUSHDEFARG: push_reference(f, TAG_DEFAULT_ARG, -1); break;
        case OP_RANK: case OP_SORT: status = run_rank_sort(work, st, f, opcode); break;
        default: {
            const int32_t object = code_word(f, f.IP + 1);
            f.IP += 1;
            // The first switch let through no other opcode, so what remains at the end is
            // OP_PUSHSUBM.
            const int32_t tag = opcode == OP_PROCPTR   ? TAG_PROCEDURE
                                : opcode == OP_PSHATREF ? TAG_ATTRIBUTE
                                : opcode == OP_PSHSTREF ? TAG_SET
                                : opcode == OP_ROWVEC   ? TAG_ROWVEC
                                                        : TAG_SUBMODEL;
            push_reference(f, tag, object);
            break;
        }
    }
    return true;
}
