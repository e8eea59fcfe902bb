// Set and attribute questions (see model_queries.h).
#include "engine/executor/model_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_storage.h"

namespace {

// Room for the text of one member, and also the smallest block that SET_MEMBER_NAMES allocates.
constexpr int32_t kMemberTextRoom = 512;

// The name of member t of primitive set p without trailing blanks.
void primitive_name(WORKWORD* work, PRXTYPE& st, int32_t p, int32_t t, char* name, int32_t& length) {
    GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), get_int(work, st, st.SETELEMH, p) + t - 1, NAMELEN, name,
                    length);
    while (length > 0 && name[length - 1] == ' ') --length;
}

}  // namespace

// length works both ways: the size of buffer on entry, the characters written without the
// terminating zero on return. A primitive member gives its plain name; a derived one gives its
// components in parentheses, so A and B read "( A, B)" with length 7.
void GETSETMEMBERNAME(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, int32_t& length, char* buffer) {
    const int32_t room = length;
    length = 0;
    if (room < 1) return;
    buffer[0] = '\0';
    char name[NAMELEN + 1];
    int32_t n = 0;
    const int32_t first = get_int(work, st, st.SETIXBEGH, s);
    const int32_t d = get_int(work, st, st.SETIXBEGH, s + 1) - first;
    if (d == 0) {
        primitive_name(work, st, s, m, name, n);
        n = std::min(n, room - 1);
        std::memcpy(buffer, name, static_cast<size_t>(n));
        buffer[n] = '\0';
        length = n;
        return;
    }
    // A derived name needs more than its opening "( " to say anything, so a tiny buffer gets the
    // empty string.
    if (room <= 3) return;
    int32_t tuple[MAX_SET_DIMENSION];
    int32_t arity = 0;
    MEMBER_INDEX_TUPLE(work, st, s, m, arity, tuple);
    int32_t i = 0;
    // Writing stops one short of the room, which keeps the last byte for the terminating zero.
    auto put = [&](char c) {
        if (i >= room - 1) return false;
        buffer[i++] = c;
        return true;
    };
    put('(');
    put(' ');
    bool full = false;
    for (int32_t j = 1; j <= d && j <= arity && !full; ++j) {
        primitive_name(work, st, get_int(work, st, st.IXSETLSTH, first + j - 1), tuple[j - 1], name, n);
        for (int32_t k = 0; k < n && !full; ++k) full = !put(name[k]);
        if (full || j == d) break;
        // The separator takes two characters and is written whole or not at all. With room 10 and
        // i = 8 only one place is left before the terminator, so the text ends here.
        if (i >= room - 2) {
            full = true;
            break;
        }
        put(',');
        put(' ');
    }
    // A text that was cut gets no closing parenthesis.
    if (!full) put(')');
    buffer[i] = '\0';
    length = i;
}

// Joins all member names into one block, each ended by a zero, with one more zero after the last.
// Members A and B give A, 0, B, 0, 0 and length 5. The block is enlarged as it fills, so the text
// already written must survive each SETBLK call on h.
void SET_MEMBER_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE& h, int32_t& length, int32_t& status) {
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    int32_t capacity = 0, p = 0;
    status = 0;
    auto fail = [&] {
        RLSBLK(st, h);
        length = 0;
        status = 1;
    };
    // Asking for twice the need keeps reallocations few: a need of 3 allocates 512, a later need
    // of 600 allocates 1200.
    auto grow = [&](int32_t need) {
        if (need <= capacity) return true;
        capacity = std::max(2 * need, kMemberTextRoom);
        int32_t count = capacity, rc = 0;
        SETBLK(BLKCHAR, count, work, st, h, rc);
        return rc == 0;
    };
    char text[kMemberTextRoom];
    for (int32_t m = 1; m <= n; ++m) {
        // Reset for each member, because the call replaces the room with the length of the name.
        int32_t l = kMemberTextRoom;
        GETSETMEMBERNAME(work, st, s, m, l, text);
        if (!grow(p + l + 2)) return fail();
        // Fetched again for each member, since growing the block may have moved it.
        char* out = reinterpret_cast<char*>(block_addr(work, st, h));
        std::memcpy(out + p, text, static_cast<size_t>(l));
        out[p + l] = '\0';
        p += l + 1;
    }
    if (!grow(p + 1)) return fail();
    reinterpret_cast<char*>(block_addr(work, st, h))[p++] = '\0';
    length = p;
    // Trims the spare capacity down to the length used.
    int32_t count = p, rc = 0;
    SETBLK(BLKCHAR, count, work, st, h, rc);
}

// Turns a list such as "( A, B)" into A, 0, B: commas become zeros, blanks and parentheses vanish,
// and zeros already present are copied. Blanks inside a name are lost too.
void SPLIT_NAME_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& h, int32_t& length, int32_t& status) {
    status = 0;
    BLOCK_HANDLE split = 0;
    // Each input character yields at most one output character, so the input length is enough
    // room; the minimum of 1 avoids asking for an empty block.
    int32_t count = std::max(length, 1), rc = 0;
    SETBLK(BLKCHAR, count, work, st, split, rc);
    if (rc != 0) {
        RLSBLK(st, split);
        status = 1;
        return;
    }
    const char* in = reinterpret_cast<const char*>(block_addr(work, st, h));
    char* out = reinterpret_cast<char*>(block_addr(work, st, split));
    int32_t n = 0;
    for (int32_t k = 0; k < length; ++k) {
        const char c = in[k];
        if (c == ',') out[n++] = '\0';
        else if (c != ' ' && c != '(' && c != ')') out[n++] = c;
    }
    // The input block may go only now that its last character has been copied.
    RLSBLK(st, h);
    length = n;
    // With nothing left the call succeeds with length 0 and keeps no block.
    if (n == 0) {
        RLSBLK(st, split);
        return;
    }
    count = n;
    SETBLK(BLKCHAR, count, work, st, split, rc);
    if (rc != 0) {
        RLSBLK(st, split);
        length = 0;
        status = 1;
        return;
    }
    h = split;
}

// Writes all first components, then all second components, each ended by a zero, plus a final
// zero. The pairs (A, X) and (B, Y) give A, 0, B, 0, X, 0, Y, 0, 0 and length 9.
bool SPLIT_PAIR_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE& h, int32_t& length) {
    std::string first, second;
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    char text[kMemberTextRoom];
    for (int32_t m = 1; m <= n; ++m) {
        int32_t l = kMemberTextRoom;
        GETSETMEMBERNAME(work, st, s, m, l, text);
        bool in_first = true;
        for (int32_t k = 0; k < l; ++k) {
            const char c = text[k];
            if (c == ' ' || c == '(' || c == ')') continue;
            // Only the first comma of a member switches to the second list; a later one just
            // separates names within it.
            if (c == ',' && in_first) {
                first.push_back('\0');
                in_first = false;
            } else {
                (in_first ? first : second).push_back(c == ',' ? '\0' : c);
            }
        }
        second.push_back('\0');
    }
    first += second;
    first.push_back('\0');
    int32_t count = static_cast<int32_t>(first.size()), rc = 0;
    SETBLK(BLKCHAR, count, work, st, h, rc);
    if (rc != 0) {
        RLSBLK(st, h);
        length = 0;
        return false;
    }
    std::memcpy(block_addr(work, st, h), first.data(), first.size());
    length = static_cast<int32_t>(first.size());
    return true;
}

void GETATTRVALUES(WORKWORD* work, PRXTYPE& st, int32_t a, int32_t nonzero_only, int32_t& count, double* values,
                   int32_t& status) {
    status = 0;
    count = 0;
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    const int32_t first_attr = get_int(work, st, st.SETATTRH, s);
    // The values of a set's attributes are interleaved member by member, so w is the step from one
    // member to the next. If the set's attributes are 5 to 7, attribute 6 starts one place after
    // the set's first value and advances by 3.
    const int32_t w = get_int(work, st, st.SETATTRH, s + 1) - first_attr;
    int32_t v = get_int(work, st, st.SETVARH, s) + a - first_attr;
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    for (int32_t k = 1; k <= n; ++k, v += w) {
        const double x = get_real(work, st, st.VARVALH, v);
        // Filtered values are closed up, so positions in the result no longer match member
        // numbers. A NaN fails the comparison and is kept.
        if ((nonzero_only & 1) != 0 && std::fabs(x) < st.CUTOFF) continue;
        // No capacity is checked; the caller must provide room for one value per member.
        values[count++] = x;
    }
}
