// Stand-in until the data link exists (see link_calls_standin.h): weak, so
// the real link replaces it.
#include "engine/datalinks/link_calls_standin.h"

__attribute__((weak)) void POINTER_INPUT_DATA(WORKWORD*, PRXTYPE&, int32_t, int32_t& status) { status = 1; }
