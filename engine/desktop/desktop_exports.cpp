// The desktop program's own exports (see desktop_exports.h).
#include "engine/desktop/desktop_exports.h"

#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_lookup.h"

extern "C" {

// Passes each call on to the engine function of the same name, or looks up a scalar variable's
// status. The inner calls hand over references, which is what selects the engine's overload and
// not the export itself.
void GTLINE(WORKWORD* work, PRXTYPE* st, const int32_t* line, int32_t* position, char* buffer, int32_t) {
    GTLINE(work, *st, *line, *position, buffer);
}

int32_t GETSCALARCLASS(WORKWORD* work, PRXTYPE* st, const char* name, int32_t) {
    std::string key;
    // The name ends at a zero byte, a blank or NAMELEN characters; a null name leaves just the
    // closing blank as key.
    for (int32_t i = 0; name != nullptr && name[i] != '\0' && name[i] != ' ' && i < NAMELEN; ++i) key.push_back(name[i]);
    key.push_back(' ');
    int32_t kind = 0, number = 0;
    FIND_MODEL_NAME(work, *st, key.c_str(), kind, number);
    if (kind != NAME_SCALAR || number < 1) return -1;
    return get_int(work, *st, st->VARSTATH, number);
}

void TAKE(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len) { TAKE(work, *st, name, name_len); }

void DOMEMTAKE(PRXTYPE* st, int32_t* status) { DOMEMTAKE(*st, *status); }

void UNDOMEMTAKE(PRXTYPE* st) { UNDOMEMTAKE(*st); }

}  // extern "C"
