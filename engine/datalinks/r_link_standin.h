// Stand-in until the R link exists: R's last error text.
#pragma once

#include <cstdint>

// length: room in text on entry, the text's length on return; result 0 on
// success, 1 when the bridge is missing or the call fails.
int32_t R_LINK_LAST_ERROR(intptr_t module, intptr_t session, int32_t& length, char* text);
