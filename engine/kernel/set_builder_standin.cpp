// Stand-in until the derived-set builder exists. A set that is already final
// (declared members, or built) needs no work, which is all that the member
// hash asks of its parents while only explicit member lists are stored;
// building a set from its parents and condition stops the run instead.
#include <cstdio>
#include <cstdlib>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/set_builder.h"

void BUILD_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    int32_t final_flag = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.SETI5H), s, final_flag);
    if (final_flag >= 1) {
        status = 0;
        return;
    }
    std::fputs("BUILD_SET: the derived-set builder is not built yet\n", stderr);
    std::abort();
}

void BUILD_PARENT_SETS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    status = 0;
    int32_t first = 0, end = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.SETDEPBEGH), s, first);
    GET_INT_ELEMENT(block_addr(work, st, st.SETDEPBEGH), s + 1, end);
    for (int32_t k = first; k < end; ++k) {
        int32_t parent = 0;
        GET_INT_ELEMENT(block_addr(work, st, st.SETDEPH), k, parent);
        int32_t rc = 0;
        BUILD_SET(work, st, parent, rc);
        if (rc > 0) {
            st.ERRIA2 = parent;
            status = 1;
            return;
        }
    }
}
