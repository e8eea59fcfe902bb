/*
 * Looks up each set member name among the model's names, collecting clashing member indices in the
 * error arguments until three are found, then issues one message for them all.
 */
#include "engine/generator/duplicate_names.h"

#include <cstring>

#include "engine/generator/generator_support.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"

void DUPLICATE_NAME_CHECK(WORKWORD* work, PRXTYPE& st) {
    if (st.NELEMS < 1 || st.ELEMNAMEH <= 0) return;
    int32_t* slots[3] = {&st.ERRIA1, &st.ERRIA2, &st.ERRIA3};
    int32_t k = 0;
    for (int32_t i = 1; i <= st.NELEMS && k < 3; ++i) {
        char name[NAMELEN + 1];
        std::memset(name, ' ', sizeof name);
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), i, NAMELEN, name, len);
        // Members without a name cannot clash.
        if (len < 1) continue;
        int32_t kind = 0, index = 0;
        FIND_MODEL_NAME(work, st, name, kind, index);
        if (kind != 0) *slots[k++] = i;
    }
    if (k == 0) return;
    // Clears the slots left over, which may still hold arguments of an earlier message.
    for (int32_t j = k; j < 3; ++j) *slots[j] = 0;
    ERRMSH(work, st, ERR_NAMES_APPEARED_MODEL_DATA);
}
