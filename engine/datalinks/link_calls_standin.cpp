// Stand-ins until the data links exist (see link_calls_standin.h): weak, so
// the real links replace them.
#include "engine/datalinks/link_calls_standin.h"

__attribute__((weak)) int32_t XLXINIT() { return 0; }

__attribute__((weak)) int32_t XLXGETNAMEOFACTIVEWORKBOOK(int32_t&, char* name) {
    name[0] = TXTSENTINEL;
    return 0;
}

__attribute__((weak)) int32_t XLXOPENFILE(int32_t&, const char*, int32_t) { return 0; }

__attribute__((weak)) int32_t XLXGETRANGEINFO(int32_t&, const char*, int32_t, const char*, int32_t, int32_t&,
                                              int32_t&, int32_t&, int32_t&) {
    return 1;
}

__attribute__((weak)) int32_t XLXBUILDRANGE(int32_t&, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                            char* name) {
    name[0] = TXTSENTINEL;
    return 0;
}
