// Model-name lookup and name validation.
#include "engine/kernel/name_lookup.h"

#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/text_utils.h"

namespace {

// One hashed table of the search order.
struct Table {
    // Value handed back in kind when this table holds the name; the other fields are what
    // NAME_TABLE_FIND needs to search it.
    int32_t kind;
    BLOCK_HANDLE names;
    int32_t count;
    BLOCK_HANDLE hash;
    int32_t hsize;
};

// Lower-case letters fail this test, so MAKE_VALID_NAME upper-cases a character before asking.
bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Sets are tried first, then the index stack, then the tables in rest, and the first hit wins: a
// set name hides an index variable of the same name. The order of the searches decides, not the
// numeric value of the kinds.
void FIND_MODEL_NAME(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& kind, int32_t& index) {
    kind = NAME_NOT_FOUND;
    index = 0;
    int32_t length = 0;
    while (length < NAMELEN && name[length] != ' ' && name[length] != TXTSENTINEL) ++length;

    auto find = [&](const Table& t) {
        // A table with no entries, or without a names or hash block, is passed over.
        // NAME_TABLE_FIND answers a miss with 0 or a negative slot number, so just a positive
        // result counts as found.
        if (t.count <= 0 || t.names <= 0 || t.hash <= 0) return false;
        int32_t result = 0;
        NAME_TABLE_FIND(work, st, t.names, name, length, t.hash, t.hsize, result);
        if (result <= 0) return false;
        kind = t.kind;
        index = result;
        return true;
    };
    if (find({NAME_SET, st.SETNAMEH, st.NSETS, st.SETHASHH, st.SETHASHSZ})) return;
    if (st.NINDEX > 0) {
        // The index variables in scope, innermost first; the stack compares
        // blank-padded names of the full width.
        char padded[NAMELEN];
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, name, static_cast<size_t>(length));
        const int32_t n = st.NINDEX < 48 ? st.NINDEX : 48;
        int32_t k = 0;
        FIND_NAME_IN_LIST(padded, &st.INDEXNAME[0][0], n, NAMELEN, k);
        // A position beyond n means the name is not on the stack. The length test keeps an empty
        // name, which pads to all blanks, from matching a blank entry.
        if (k <= n && length > 0) {
            kind = NAME_INDEX;
            index = k;
            return;
        }
    }
    const Table rest[] = {
        {NAME_ATTRIBUTE, st.ATTRNAMEH, st.NATTRS, st.ATTRHASHH, st.ATTRHASHSZ},
        {NAME_SCALAR, st.SCLNAMEH, st.NSCLVARS, st.SCLHASHH, st.SCLHASHSZ},
        {NAME_ROW, st.RNAMEH, st.NROWNAMES, st.RNAMEHASHH, st.RNAMEHASHSZ},
        {NAME_SUBMODEL, st.SUBMNAMEH, st.NSUBMODELS, st.SUBMHASHH, st.SUBMHASHSZ},
        {NAME_SOS_SET, st.SOSNAMEH, st.NSOSSETS, st.SOSHASHH, st.SOSHASHSZ},
        {NAME_DISTRIBUTION, st.DISTNAMEH, st.NDISTS, st.DISTHASHH, st.DISTHASHSZ},
        {NAME_LIVE_DISTRIBUTION, st.LDNAMEH, st.NLIVEDIST, st.LDHASHH, st.LDHASHSZ},
        {NAME_CHANCE_SET, st.CCPNAMEH, st.NCCPSETS, st.CCPHASHH, st.CCPHASHSZ},
        {NAME_PROCEDURE, st.PROCNAMEH, st.NPROCS, st.PROCHASHH, st.PROCHASHSZ},
        {NAME_PROC_PARAMETER, st.PARNAMEH, st.NPARAMS, st.PARHASHH, st.PARHASHSZ},
        {NAME_ALLDIFF_SET, st.ADNAMEH, st.NALLDIFF, st.ADHASHH, st.ADHASHSZ},
    };
    for (const Table& t : rest)
        if (find(t)) return;
}

// With s = 0 the sets are scanned in ascending order, so a member name used in several sets is
// reported for the lowest-numbered one. On a miss s keeps the caller's value.
void FIND_PRIMITIVE_MEMBER(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& s, int32_t& pos) {
    pos = 0;
    if (st.NSETS <= 0 || st.NELEMS <= 0 || s > st.NSETS) return;
    const int32_t from = s >= 1 ? s : 1;
    const int32_t to = s >= 1 ? s : st.NSETS;
    const char* names = reinterpret_cast<const char*>(block_addr(work, st, st.ELEMNAMEH));
    for (int32_t k = from; k <= to; ++k) {
        // Equal starts for k and k + 1 mean an empty index range, which is what marks a set as
        // primitive here; SETIXBEGH must therefore hold NSETS + 1 entries.
        if (get_int(work, st, st.SETIXBEGH, k + 1) != get_int(work, st, st.SETIXBEGH, k)) continue;
        const int32_t first = get_int(work, st, st.SETELEMH, k);
        const int32_t card = get_int(work, st, st.SETCARDH, k);
        for (int32_t j = 1; j <= card; ++j) {
            // Both first and j count from 1, hence the - 2: with first = 11 and j = 3 the member
            // is element 13, which starts 12 * NAMELEN characters into the block.
            const char* entry = names + static_cast<int64_t>(first + j - 2) * NAMELEN;
            bool match = true;
            for (int32_t i = 0; i < NAMELEN; ++i) {
                if (entry[i] != name[i]) {
                    match = false;
                    break;
                }
                if (entry[i] == ' ') break;  // both end here
            }
            if (match) {
                pos = j;
                if (s < 1) s = k;
                return;
            }
        }
    }
}

void MAKE_VALID_NAME(char* text, int32_t& n, int32_t prefix, int32_t& unchanged) {
    unchanged = LTRUE;
    if (n < 1) return;
    int32_t lead = 0;
    while (lead < n && text[lead] == ' ') ++lead;
    // The text and n stay as they are and unchanged stays true, so a caller has to detect a blank
    // name itself, as VALIDATE_NAME_BLOCK does by length.
    if (lead == n) return;  // all blank
    if (lead > 0) {
        // The ranges overlap, so memmove is needed. "  AB" with n = 4 becomes "AB" followed by two
        // blanks, with n = 2.
        std::memmove(text, text + lead, static_cast<size_t>(n - lead));
        std::memset(text + n - lead, ' ', static_cast<size_t>(lead));
        n -= lead;
    }
    if (n > NAMELEN) {
        n = NAMELEN;
        unchanged = LFALSE;
    }
    if (is_true(prefix) && text[0] >= '0' && text[0] <= '9') {
        // A full-width name gives up its last character to make room for the '_'; a shorter one
        // grows by one, "2X" becoming "_2X" with n = 3.
        if (n == NAMELEN) n = NAMELEN - 1;
        std::memmove(text + 1, text, static_cast<size_t>(n));
        text[0] = '_';
        ++n;
        unchanged = LFALSE;
    }
    // A blank inside the n characters is replaced like other illegal characters: "ab c" becomes
    // "AB_C".
    for (int32_t i = 0; i < n; ++i) {
        char up = 0;
        UPPER_CHAR(up, text[i]);
        if (up != text[i]) unchanged = LFALSE;
        if (!is_name_char(up)) {
            up = '_';
            unchanged = LFALSE;
        }
        text[i] = up;
    }
}

// Rewriting entries changes their hash values, so a hash over this block has to be rebuilt
// afterwards. Different texts can end up as the same name, "A-B" and "A_B" for instance, and that
// is not reported.
void VALIDATE_NAME_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t n, int32_t prefix,
                         int32_t& empty, int32_t& changed) {
    changed = 0;
    empty = LFALSE;
    for (int32_t f = 1; f <= n; ++f) {
        // One spare place for a '_' in front of a leading digit.
        char entry[NAMELEN + 1];
        int32_t length = 0;
        GET_PACKED_NAME(block_addr(work, st, handle), f, NAMELEN, entry, length);
        entry[NAMELEN] = ' ';
        if (length <= 0) {
            empty = LTRUE;
            length = 0;
        }
        int32_t unchanged = LTRUE;
        int32_t l = length;
        MAKE_VALID_NAME(entry, l, prefix, unchanged);
        if (is_true(unchanged)) continue;
        ++changed;
        // The new name, blank-padded over the old length.
        PUT_PACKED_NAME(nullptr, block_addr(work, st, handle), f, entry, l);
    }
}
