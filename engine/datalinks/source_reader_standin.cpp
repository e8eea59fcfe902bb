// Stand-in until the data-link subsystem's source reader (with its FILE()
// include-file handling) exists: compiling model text needs it, so reaching
// this stops the run with a plain statement of what is missing.
#include <cstdio>
#include <cstdlib>

#include "engine/datalinks/source_reader.h"

void READ_FILE_TOKENS(WORKWORD*, PRXTYPE&, char, const char*, int32_t&, int32_t, int32_t&, char&,
                      int32_t&, int32_t&) {
    std::fputs("READ_FILE_TOKENS: the source reader of the data links is not built yet\n", stderr);
    std::abort();
}
