// @IN and @INDEX: whether a tuple is a member of set s and the member's
// position. Index arguments may be numbers (member positions) or member
// names; a set that is not built yet is built first.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/ilist.h"
#include "engine/executor/function_args.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

using namespace function_args;

namespace {

// The upper-cased member name of the text entry at pos, blank-padded to NAMELEN.
void member_name(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos, char (&name)[NAMELEN]) {
    std::memset(name, ' ', NAMELEN);
    const char* chars = text_chars(work, st, f.index[pos]);
    const int32_t n = std::clamp(static_cast<int32_t>(f.value[pos]), 0, NAMELEN);
    for (int32_t i = 0; i < n && chars[i] != TXTSENTINEL; ++i) UPPER_CHAR(name[i], chars[i]);
}

// The position of the named member in primitive set s (0: absent); s = 0
// searches every primitive set.
int32_t find_member(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos, int32_t s) {
    char name[NAMELEN];
    member_name(work, st, f, pos, name);
    int32_t position = 0;
    FIND_PRIMITIVE_MEMBER(work, st, name, s, position);
    return position;
}

// The primitive set at index position j (1-based) of set s.
int32_t index_set(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t j) {
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) return s;
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + j - 1);
}

void membership(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t s, int32_t& status) {
    if (s <= 0) {
        // A member name looked up among the members of every primitive set;
        // a name the compiler already resolved arrives as its position.
        if (!has_operands(f, 1, status)) return;
        const int32_t pos = f.top;
        if (is_text(f, pos)) f.value[pos] = find_member(work, st, f, pos, 0);
        f.tag[pos] = TAG_VALUE;
        f.index[pos] = -1;
        return;
    }
    status = build_set_on_demand(work, st, f, s);
    if (status != 0) return;
    if (s > st.NSETS) {
        status = f.evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE;
        return;
    }
    const int32_t k = SET_DIMENSION(work, st, s);
    if (!has_operands(f, k, status)) return;
    const int32_t pos = f.top - k + 1;
    for (int32_t j = 1; j <= k; ++j) {
        const int32_t e = pos + j - 1;
        if (!is_text(f, e)) continue;
        f.value[e] = find_member(work, st, f, e, index_set(work, st, s, j));
        f.tag[e] = TAG_VALUE;
        f.index[e] = -1;
    }
    int32_t position = 0;
    if (!f.evaluator) {
        fold_tags(work, st, f, pos, k);
        if (f.tag[pos] != TAG_VALUE) {
            f.value[pos] = 0.0;
            f.top = pos;
            return;
        }
    }
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) {
        const double rounded = std::round(f.value[pos]);   // halves away from zero
        position = (rounded >= 1.0 && rounded <= get_int(work, st, st.SETCARDH, s)) ? static_cast<int32_t>(rounded) : 0;
    } else {
        int32_t q = 0;
        SET_MEMBER_POSITION(work, st, 0, s, 0, &f.value[1], &f.index[1], f.top, q);
        position = q > 0 ? (q + k - 1) / k : q;
    }
    f.value[pos] = opcode == OP_IN ? (position > 0 ? 1.0 : 0.0) : std::max(position, 0);
    f.top = pos;
}

}  // namespace

bool dispatch_set_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    if (opcode != OP_IN && opcode != OP_INDEX) return false;
    const int32_t s = code_word(f, f.IP + 1);
    membership(work, st, f, opcode, s, status);
    f.IP += 1;
    return true;
}
