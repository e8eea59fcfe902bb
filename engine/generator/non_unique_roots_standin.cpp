// Stand-in until the row generator exists: nothing is generated, so there are
// no rows with non-unique roots. Weak: the generator's definition replaces it.
#include "engine/generator/non_unique_roots_standin.h"

__attribute__((weak)) void NON_UNIQUE_ROOTS(WORKWORD*, PRXTYPE&, int32_t& count,
                                            const int32_t*& pairs) {
    count = 0;
    pairs = nullptr;
}
