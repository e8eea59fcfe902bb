// The column order of an imported model file (see import_order.h).
#include "engine/kernel/import_order.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"

bool KEEP_IMPORTED_COLUMN_ORDER(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& names) {
    // Dropping the old list first means that empty names or a failed allocation leaves none
    // behind.
    FORGET_IMPORTED_COLUMN_ORDER(st);
    if (names.empty()) return true;
    int32_t count = static_cast<int32_t>(names.size()) * NAMELEN, status = 0;
    SETBLK(BLKCHAR, count, work, st, st.IMPCOLH, status);
    if (status != 0) {
        st.IMPCOLH = 0;
        return false;
    }
    char* text = reinterpret_cast<char*>(block_addr(work, st, st.IMPCOLH));
    // Each name gets a blank-padded slot of NAMELEN characters; the blanks matter because
    // IMPORTED_COLUMN_VARIABLES takes a name to end at its first blank.
    std::memset(text, ' ', static_cast<size_t>(count));
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(text + i * NAMELEN, names[i].data(), std::min(names[i].size(), static_cast<size_t>(NAMELEN)));
    // Taken from names, not from count, which SETBLK may have rounded up to whole 8-byte units.
    st.NIMPCOLS = static_cast<int32_t>(names.size());
    return true;
}

void FORGET_IMPORTED_COLUMN_ORDER(PRXTYPE& st) {
    RLSBLK(st, st.IMPCOLH);
    st.NIMPCOLS = 0;
}

std::vector<int32_t> IMPORTED_COLUMN_VARIABLES(WORKWORD* work, PRXTYPE& st) {
    std::vector<int32_t> variables;
    if (st.NIMPCOLS <= 0 || st.IMPCOLH == 0 || st.NSCLVARS <= 0) return variables;
    // Variable numbers start at 1, so the extra slot 0 stays unused.
    std::vector<bool> taken(static_cast<size_t>(st.NSCLVARS) + 1, false);
    variables.reserve(static_cast<size_t>(st.NIMPCOLS));
    for (int32_t i = 0; i < st.NIMPCOLS; ++i) {
        // Model names are kept in capitals.
        char name[NAMELEN];
        // Works on a copy, so that capitalizing leaves the stored list as it was imported.
        std::memcpy(name, reinterpret_cast<const char*>(block_addr(work, st, st.IMPCOLH)) + i * NAMELEN, NAMELEN);
        int32_t n = 0;
        while (n < NAMELEN && name[n] != ' ') {
            name[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
            ++n;
        }
        int32_t v = 0;
        NAME_TABLE_FIND(work, st, st.SCLNAMEH, name, n, st.SCLHASHH, st.SCLHASHSZ, v);
        // A number outside 1..NSCLVARS adds nothing, nor does a repeat: lookups giving 3, 1, 3
        // return 3, 1.
        if (v >= 1 && v <= st.NSCLVARS && !taken[static_cast<size_t>(v)]) {
            taken[static_cast<size_t>(v)] = true;
            variables.push_back(v);
        }
    }
    return variables;
}
