// Stand-in until the compiler's own member-text routine exists; it writes the
// text the same way, so that the member hash can name a duplicate member.
#include <algorithm>
#include <cstring>

#include "engine/compiler/set_member_text.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_storage.h"

void SET_MEMBER_TEXT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, char* text,
                     int32_t& length, int32_t& extra) {
    const int32_t room = std::max<int32_t>(length, 0);
    extra = 0;
    length = 0;
    int32_t n = 0;
    int32_t tuple[MAX_SET_DIMENSION];
    MEMBER_INDEX_TUPLE(work, st, s, m, n, tuple);
    if (n < 1) return;
    auto put = [&](const char* p, int32_t k) {
        const int32_t take = std::min(k, room - length);
        if (take > 0) std::memcpy(text + length, p, take);
        length += std::max(take, 0);
    };
    int32_t ixbeg = 0, ixend = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.SETIXBEGH), s, ixbeg);
    GET_INT_ELEMENT(block_addr(work, st, st.SETIXBEGH), s + 1, ixend);
    if (n >= 2) put("(", 1);
    for (int32_t i = 1; i <= n; ++i) {
        int32_t p = s;  // the primitive set of position i
        if (ixend > ixbeg) GET_INT_ELEMENT(block_addr(work, st, st.IXSETLSTH), ixbeg + i - 1, p);
        int32_t first = 0;
        GET_INT_ELEMENT(block_addr(work, st, st.SETELEMH), p, first);
        char name[NAMELEN];
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), first + tuple[i - 1] - 1, NAMELEN, name, len);
        if (i > 1) put(",", 1);
        put(name, len);
    }
    if (n >= 2) put(")", 1);
}
