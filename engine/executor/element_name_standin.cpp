// Stand-in until the model executor exists: no element text can be built, so
// message 70 falls back to the attribute's name. Weak: the executor's own
// definition replaces it.
#include "engine/executor/element_name_standin.h"

__attribute__((weak)) void ELEMENT_NAME_TEXT(WORKWORD*, PRXTYPE&, int32_t, int32_t, double, char*,
                                             int32_t& length) {
    length = 0;
}
