/*
 * Hands out the stored list of row and variable pairs straight from its block, without copying.
 */
#include "engine/generator/non_unique_roots.h"

#include "engine/kernel/memory.h"

void NON_UNIQUE_ROOTS(WORKWORD* work, PRXTYPE& st, int32_t& count, const int32_t*& pairs) {
    count = st.NNONUNIQUE;
    pairs = nullptr;
    if (count > 0 && st.ROOTPAIRH > 0) pairs = reinterpret_cast<const int32_t*>(block_addr(work, st, st.ROOTPAIRH));
}
