// Set member names and attribute element names.
#include "engine/executor/member_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {


// The string is built from the returned length, so the packed name needs no terminator.
std::string member_name(WORKWORD* work, const PRXTYPE& st, int32_t entry) {
    char buf[NAMELEN];
    int32_t len = 0;
    GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), entry, NAMELEN, buf, len);
    return std::string(buf, static_cast<size_t>(len));
}

// Width of the widest printable text of element names.
constexpr int32_t kElementTextWidth = 800;

}  // namespace

void SET_MEMBER_NAME_TEXT(WORKWORD* work, PRXTYPE& st, int32_t set, const double* values,
                          const int32_t* indexes, int32_t top, int32_t check, BLOCK_HANDLE& handle,
                          int32_t& length, int32_t& status) {
    // The length is cleared before anything can fail. handle is not touched until the text is
    // complete, so the earlier error returns leave it as the caller had it.
    length = 0;
    int32_t position = 0;
    SET_MEMBER_POSITION(work, st, 0, set, check, values, indexes, top, position);
    // This is tested before the range check so that a variable used as an index gets its own
    // status.
    if (position == MEMBER_INDEX_VARIABLE) {
        status = MEMBER_NAME_VARIABLE_INDEX;
        return;
    }
    if (position < 1) {
        status = MEMBER_NAME_OUT_OF_SET;
        return;
    }
    // The difference of two neighbouring start positions is the number of primitive sets behind
    // this one; 0 marks a primitive set, whose position is directly an entry of the name table.
    const int32_t d = get_int(work, st, st.SETIXBEGH, set + 1) - get_int(work, st, st.SETIXBEGH, set);
    std::string text;
    if (d == 0) {
        text = member_name(work, st, position);
    } else {
        // For a derived set the position counts tuple entries, d to a member, so it is rounded up
        // to a member number. With d = 3, positions 7 to 9 all give member 3.
        const int32_t member = (position + d - 1) / d;
        int32_t tuple[MAX_SET_DIMENSION];
        int32_t n = 0;
        MEMBER_INDEX_TUPLE(work, st, set, member, n, tuple);
        if (n != d) {
            status = MEMBER_NAME_OUT_OF_SET;
            return;
        }
        const int32_t first = get_int(work, st, st.SETIXBEGH, set);
        for (int32_t i = 1; i <= d; ++i) {
            // Component i comes from the i-th primitive set. Its names are consecutive and tuple
            // values are 1-based: a first entry of 20 and a tuple value of 3 select entry 22.
            const int32_t p = get_int(work, st, st.IXSETLSTH, first + i - 1);
            text += member_name(work, st, get_int(work, st, st.SETELEMH, p) + tuple[i - 1] - 1);
            if (i < d) text += "   ";
        }
    }
    // One more character than the text, for the sentinel.
    int32_t count = static_cast<int32_t>(text.size()) + 1, s = 0;
    // Starting from 0 gets a new block; the caller's former handle value is overwritten, not
    // released.
    handle = 0;
    SETBLK(BLKCHAR, count, work, st, handle, s);
    if (s != 0) {
        RLSBLK(st, handle);
        status = MEMBER_NAME_NO_MEMORY;
        return;
    }
    // The address is taken only after SETBLK has succeeded.
    char* block = reinterpret_cast<char*>(block_addr(work, st, handle));
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = TXTSENTINEL;
    length = static_cast<int32_t>(text.size());
    status = 0;
}

int32_t SET_NAME_PARTS(WORKWORD* work, PRXTYPE& st, int32_t set) {
    if (set < 1 || set > st.NSETS) return 0;
    return SET_DIMENSION(work, st, set);
}

void ELEMENT_NAME_TEXT(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t s, const double* values,
                       char* text, int32_t text_length, int32_t& n) {
    n = 0;
    if (text_length > 0) std::memset(text, ' ', static_cast<size_t>(text_length));
    if (s < 1 || s > st.NSETS || k < 1 || k > st.NATTRS) return;
    const int32_t d = SET_DIMENSION(work, st, s);
    // Attributes of a set are numbered consecutively: if the first is 7, k = 2 is attribute 8.
    const int32_t attribute = get_int(work, st, st.SETATTRH, s) + k - 1;
    char name[NAMELEN];
    int32_t len = 0;
    GET_PACKED_NAME(block_addr(work, st, st.ATTRNAMEH), attribute, NAMELEN, name, len);
    std::string out(name, static_cast<size_t>(len));
    out += '(';
    bool complete = true;
    for (int32_t j = 1; j <= d; ++j) {
        char number[40];
        FORMAT_REAL_16G(values[j - 1], number);
        const int32_t digits = TEXT_LENGTH(number);
        // The 2 keeps room for the comma or parenthesis after the number. When the width would be
        // reached, the text stops without its closing parenthesis, which shows that it was cut.
        if (static_cast<int32_t>(out.size()) + digits + 2 >= kElementTextWidth) {
            complete = false;
            break;
        }
        out.append(number, static_cast<size_t>(digits));
        if (j < d) out += ',';
    }
    if (complete) out += ')';
    // The text is cut to the caller's field without a terminator; what lies beyond it stays blank.
    const int32_t kept = std::min<int32_t>(static_cast<int32_t>(out.size()), text_length);
    std::memcpy(text, out.data(), static_cast<size_t>(std::max(kept, 0)));
    n = kept;
}
