// Stand-ins until the set tables and generated-row names are built: there are
// no name blocks and no variable or row names yet, so every lookup reports
// "no name". Weak definitions, replaced by the real routines when linked.
#include "engine/kernel/object_names_standin.h"

#include "engine/kernel/name_tables.h"

__attribute__((weak)) const void* OBJECT_NAME_BLOCK(WORKWORD*, PRXTYPE&, NameBlock,
                                                    int32_t& count) {
    count = 0;
    return nullptr;
}

__attribute__((weak)) void VARIABLE_NAME(WORKWORD*, PRXTYPE&, int32_t, char*, int32_t& len) {
    len = 0;
}

__attribute__((weak)) void ROW_NAME(WORKWORD*, PRXTYPE&, int32_t, char*, int32_t& len) { len = 0; }

__attribute__((weak)) void SET_FIRST_ATTRIBUTE(WORKWORD*, PRXTYPE&, int32_t, int32_t& first) {
    first = 0;
}
