/*
 * Wraps realloc and free for addresses held in integer variables.
 */
#include "engine/solver/cmem.h"

#include <cstdlib>

int32_t CMEM_REALLOC(intptr_t& pointer, int64_t bytes) {
    // A zero size could make realloc free the array and return null.
    if (bytes < 1) bytes = 1;
    void* p = std::realloc(reinterpret_cast<void*>(pointer), static_cast<size_t>(bytes));
    if (p == nullptr) return 1;
    pointer = reinterpret_cast<intptr_t>(p);
    return 0;
}

void CMEM_FREE(intptr_t& pointer) { std::free(reinterpret_cast<void*>(pointer)); }
