// Stand-in until the R link exists: there is no R bridge, so no text. Weak:
// the data links' own definition replaces it.
#include "engine/datalinks/r_link_standin.h"

__attribute__((weak)) int32_t R_LINK_LAST_ERROR(intptr_t, intptr_t, int32_t& length, char*) {
    length = 0;
    return 1;
}
