// Member positions, generated rows and object names.
#include "engine/kernel/object_names.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// Number of index positions of s (0 for a primitive set).
int32_t positions(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
}

// Primitive set of index position i (1-based) of derived set s.
int32_t position_set(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i) {
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + i - 1);
}

int32_t attribute_count(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    if (st.SETATTRH <= 0) return 0;
    return get_int(work, st, st.SETATTRH, s + 1) - get_int(work, st, st.SETATTRH, s);
}

// Index values beyond this magnitude address no member of any set.
constexpr double kIndexLimit = 2147483640.0;

// Nearest integer, halves up; false when the value is far out of range.
bool round_half_up(double v, int32_t& u) {
    const double r = std::floor(v + 0.5);
    if (!(std::fabs(r) <= kIndexLimit)) return false;
    u = static_cast<int32_t>(r);
    return true;
}

// Member number 1..card of an index value (nearest integer, halves up); 0
// when it is out of range. Whole values, the usual case, skip the rounding.
[[gnu::always_inline]] inline int32_t member_number(double v, int32_t card) {
    if (v >= 1.0 && v <= static_cast<double>(card)) {
        const auto u = static_cast<int32_t>(v);
        if (static_cast<double>(u) == v) return u;
    }
    int32_t u = 0;
    return round_half_up(v, u) && u >= 1 && u <= card ? u : 0;
}

// Nearest integer, halves away from zero.
bool round_half_away(double v, int32_t& u) {
    const double r = std::round(v);
    if (!(std::fabs(r) <= kIndexLimit)) return false;
    u = static_cast<int32_t>(r);
    return true;
}

// Member number 1..card of a primitive set's index value (nearest integer,
// halves away from zero); 0 when it is out of range.
int32_t primitive_member(double v, int32_t card) {
    if (v >= 1.0 && v <= static_cast<double>(card) && static_cast<double>(static_cast<int32_t>(v)) == v)
        return static_cast<int32_t>(v);  // a whole member number: nothing to round
    int32_t j = 0;
    return round_half_away(v, j) && j >= 1 && j <= card ? j : 0;
}

// Member of a dense set by mixed radix over its positions' sets (card(0 ..
// n - 1)), last position fastest, from the index values v(0 .. n - 1). The
// positions are checked in order: MEMBER_NOT_FOUND at one out of range, and
// with marks given MEMBER_INDEX_VARIABLE at one whose mark is >= 0.
[[gnu::always_inline]] inline int32_t dense_member(const double* v, const int32_t* card, int32_t n,
                                                const int32_t* marks = nullptr) {
    int64_t member = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (marks != nullptr && marks[i] >= 0) return MEMBER_INDEX_VARIABLE;
        const int32_t u = member_number(v[i], card[i]);
        if (u < 1) return MEMBER_NOT_FOUND;
        member = member * card[i] + (u - 1);
    }
    return static_cast<int32_t>(member + 1);
}

// Appends characters to a name buffer while the length stays within the room.
struct NameWriter {
    char* buf;
    int32_t room;
    int32_t length = 0;
    void put(const char* p, int32_t n) {
        for (int32_t i = 0; i < n && length < room; ++i) buf[length++] = p[i];
    }
    void put(const char* p) { put(p, static_cast<int32_t>(std::strlen(p))); }
};

// Entry k of a packed name block without trailing blanks.
void put_entry(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names, int32_t k, NameWriter& w) {
    if (names <= 0 || k < 1) return;  // no name table (yet): no name
    char name[NAMELEN];
    int32_t len = 0;
    GET_PACKED_NAME(block_addr(work, st, names), k, NAMELEN, name, len);
    w.put(name, len);
}

// Name of primitive member j of set p.
void put_member(WORKWORD* work, const PRXTYPE& st, int32_t p, int32_t j, NameWriter& w) {
    put_entry(work, st, st.ELEMNAMEH, get_int(work, st, st.SETELEMH, p) + j - 1, w);
}

// "ATTR( M1, M2)" of attribute a at member j of set s.
void put_attribute_at(WORKWORD* work, PRXTYPE& st, int32_t a, int32_t s, int32_t j, NameWriter& w) {
    put_entry(work, st, st.ATTRNAMEH, a, w);
    w.put("( ");
    const int32_t n = positions(work, st, s);
    if (n < 1) {
        put_member(work, st, s, j, w);
    } else {
        int32_t tuple[MAX_SET_DIMENSION];
        int32_t d = 0;
        MEMBER_INDEX_TUPLE(work, st, s, j, d, tuple);
        for (int32_t i = 1; i <= d; ++i) {
            if (i > 1) w.put(", ");
            put_member(work, st, position_set(work, st, s, i), tuple[i - 1], w);
        }
    }
    w.put(")");
}

// prefix + number zero-padded to width characters in all (wider numbers are
// written in full), cut to the room.
void put_numbered(PRXTYPE& st, const char* prefix, int32_t width, int32_t number, NameWriter& w) {
    char text[NAMELEN + 32];
    NUMBERED_NAME(st, prefix, std::clamp<int32_t>(width, 0, NAMELEN), number, text);
    w.put(text);
}

}  // namespace

void SET_MEMBER_POSITION(WORKWORD* work, PRXTYPE& st, int32_t att, int32_t s, int32_t check,
                         const double* values, const int32_t* objidx, int32_t top, int32_t& out) {
    if (s > st.NSETS) {
        out = 0;
        return;
    }
    if (s < 1) {  // no such set: nothing to address
        out = MEMBER_NOT_FOUND;
        return;
    }
    const int32_t n = positions(work, st, s);
    const bool derived = n >= 1;
    int32_t j = 0;
    if (derived && get_int(work, st, st.SETI4H, s) < 0) {
        // Dense: mixed radix over the index sets, last position fastest,
        // summed in Horner's form in the order the positions are checked.
        if (n > MAX_SET_DIMENSION) {
            out = MEMBER_NOT_FOUND;
            return;
        }
        const int32_t* index_sets = block_addr(work, st, st.IXSETLSTH) + get_int(work, st, st.SETIXBEGH, s) - 1;
        const int32_t* cards = block_addr(work, st, st.SETCARDH);
        int32_t card[MAX_SET_DIMENSION];
        for (int32_t i = 0; i < n; ++i) card[i] = cards[index_sets[i] - 1];
        j = dense_member(values + top - n, card, n, check == 1 ? objidx + top - n : nullptr);
        if (j < 1) {
            out = j;
            return;
        }
    } else if (derived) {
        // Sparse: one lookup in the member hash.
        if (n > MAX_SET_DIMENSION) {
            out = MEMBER_NOT_FOUND;
            return;
        }
        int32_t tuple[MAX_SET_DIMENSION];
        for (int32_t i = 1; i <= n; ++i) {
            if (check == 1 && objidx[top - n + i - 1] >= 0) {
                out = MEMBER_INDEX_VARIABLE;
                return;
            }
        }
        for (int32_t i = 1; i <= n; ++i) {
            if (!round_half_up(values[top - n + i - 1], tuple[i - 1])) {
                out = MEMBER_NOT_FOUND;
                return;
            }
        }
        int32_t found = 0;
        if (!is_true(FIND_SET_MEMBER(work, st, s, tuple, found))) {
            out = MEMBER_NOT_FOUND;
            return;
        }
        j = found;
    } else {
        if (check == 1 && objidx[top - 1] >= 0) {
            out = MEMBER_INDEX_VARIABLE;
            return;
        }
        j = primitive_member(values[top - 1], get_int(work, st, st.SETCARDH, s));
        if (j < 1) {
            out = MEMBER_NOT_FOUND;
            return;
        }
    }

    if (att <= 0) {
        out = derived ? n * (j - 1) + 1 : get_int(work, st, st.SETELEMH, s) + j - 1;
        return;
    }
    if (st.NLATEMEMB >= 1) {  // members added late have their variables elsewhere
        const int32_t card = get_int(work, st, st.SETCARDH, s);
        const int32_t late = st.SETLATEH > 0 ? get_int(work, st, st.SETLATEH, s) : 0;
        const BLOCK_HANDLE late_block = st.SETLATEVARH > 0 ? get_int(work, st, st.SETLATEVARH, s) : 0;
        if (late_block > 0 && j > card - late) {
            out = get_int(work, st, late_block, j - (card - late)) + att - 1;
            return;
        }
    }
    out = get_int(work, st, st.SETVARH, s) + (att - 1) + attribute_count(work, st, s) * (j - 1);
}

bool ATTRIBUTE_LAYOUT(WORKWORD* work, PRXTYPE& st, int32_t att, int32_t s, AttributeLayout& layout) {
    if (att < 1 || s < 1 || s > st.NSETS || st.NLATEMEMB >= 1) return false;
    const int32_t n = positions(work, st, s);
    if (n > MAX_SET_DIMENSION) return false;
    if (n == 0) {
        layout.n = 1;
        layout.primitive = true;
        layout.card[0] = get_int(work, st, st.SETCARDH, s);
    } else {
        if (get_int(work, st, st.SETI4H, s) >= 0) return false;  // sparse
        layout.n = n;
        layout.primitive = false;
        for (int32_t i = 1; i <= n; ++i) layout.card[i - 1] = get_int(work, st, st.SETCARDH, position_set(work, st, s, i));
    }
    layout.first = get_int(work, st, st.SETVARH, s) + (att - 1);
    layout.stride = attribute_count(work, st, s);
    return true;
}

int32_t LAYOUT_VARIABLE_ANY(const AttributeLayout& layout, const double* values) {
    const int32_t j = layout.primitive ? primitive_member(values[0], layout.card[0])
                                       : dense_member(values, layout.card, layout.n);
    return j < 1 ? MEMBER_NOT_FOUND : layout.first + layout.stride * (j - 1);
}

void FIND_GENERATED_ROW(WORKWORD* work, PRXTYPE& st, int32_t q, const int32_t* sets,
                        const double* values, int32_t top, int32_t& row) {
    row = 0;
    if (st.NUMCON < 1 || st.ROWNAMEH <= 0) return;
    const int32_t n = st.ROWNAMEDIMH > 0 ? get_int(work, st, st.ROWNAMEDIMH, q) : 0;
    if (n >= 1 && st.SAROWH <= 0) return;
    for (int32_t pass = 0; pass < st.NUMCON; ++pass) {
        st.ROWCURSOR = (st.ROWCURSOR >= st.NUMCON || st.ROWCURSOR < 0) ? 1 : st.ROWCURSOR + 1;
        const int32_t r = st.ROWCURSOR;
        if (get_int(work, st, st.ROWNAMEH, r) != q) continue;
        if (n >= 1) {
            const int32_t first = get_int(work, st, st.ROWBEGH, r);
            const int32_t end = get_int(work, st, st.ROWBEGH, r + 1);
            if (end - first != 2 * n) continue;
            bool same = true;
            for (int32_t k = 1; k <= n && same; ++k) {
                const double v = values[top - n + k - 1];
                same = get_int(work, st, st.SAROWH, first + k - 1) == sets[k - 1] &&
                       std::fabs(v) <= kIndexLimit &&
                       get_int(work, st, st.SAROWH, first + n + k - 1) == static_cast<int32_t>(std::trunc(v));
            }
            if (!same) continue;
        }
        row = r;
        return;
    }
}

void VARIABLE_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len) {
    const int32_t room = std::max<int32_t>(len, 0);
    if (room > 0) std::memset(buf, ' ', static_cast<size_t>(room));
    NameWriter w{buf, room};
    if (k < 1) {
        len = 0;
        return;
    }
    if (k <= st.NSCLVARS && st.SCLNAMEH > 0) {
        put_entry(work, st, st.SCLNAMEH, k, w);
        len = w.length;
        return;
    }
    // The set whose variable area holds k.
    for (int32_t s = 1; s <= st.NSETS && st.SETVARH > 0; ++s) {
        const int32_t na = attribute_count(work, st, s);
        const int32_t first = get_int(work, st, st.SETVARH, s);
        const int32_t card = get_int(work, st, st.SETCARDH, s);
        if (na < 1 || first < 1 || card < 1) continue;
        const int32_t late = st.NLATEMEMB >= 1 && st.SETLATEH > 0 ? get_int(work, st, st.SETLATEH, s) : 0;
        const int64_t last = first + static_cast<int64_t>(card - late) * na - 1;
        if (k < first || k > last) continue;
        const int32_t d = k - first;
        put_attribute_at(work, st, get_int(work, st, st.SETATTRH, s) + d % na, s, d / na + 1, w);
        len = w.length;
        return;
    }
    // The variables of late members lie outside every set's area: look them
    // up through the late-member blocks.
    if (st.NLATEMEMB >= 1 && st.SETLATEH > 0 && st.SETLATEVARH > 0) {
        for (int32_t s = 1; s <= st.NSETS; ++s) {
            const int32_t na = attribute_count(work, st, s);
            const int32_t late = get_int(work, st, st.SETLATEH, s);
            const BLOCK_HANDLE block = get_int(work, st, st.SETLATEVARH, s);
            if (na < 1 || late < 1 || block <= 0) continue;
            const int32_t card = get_int(work, st, st.SETCARDH, s);
            for (int32_t m = 1; m <= late; ++m) {
                const int32_t v = get_int(work, st, block, m);
                if (k >= v && k < v + na) {
                    put_attribute_at(work, st, get_int(work, st, st.SETATTRH, s) + (k - v), s,
                                     card - late + m, w);
                    len = w.length;
                    return;
                }
            }
        }
    }
    if (k > st.NVARS) {
        // A column the solver side added beyond the model's own. (While a
        // model compiles, before its variables are packed, the attribute
        // variables lie above NVARS: the sets' areas are looked at first.)
        put_numbered(st, "_C", st.COLNAMEWIDTH, k - st.NVARS, w);
        len = w.length;
        return;
    }
    len = 0;  // no owner: no name
}

void ROW_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len) {
    if (k < 1) {
        len = 0;
        return;
    }
    const int32_t room = std::max<int32_t>(len, 0);
    NameWriter w{buf, room};
    const int32_t q = (k <= st.NUMCON && st.ROWNAMEH > 0) ? get_int(work, st, st.ROWNAMEH, k) : 0;
    if (k > st.NUMCON) {
        put_numbered(st, "_R", st.ROWNAMEWIDTH, k - st.NUMCON, w);
    } else if (q == 0) {
        char digits[32];
        FORMAT_REAL_16G(static_cast<double>(k), digits);
        w.put(digits);
    } else {
        put_entry(work, st, st.RNAMEH, q, w);
        if (st.SAROWH > 0 && st.ROWBEGH > 0) {
            const int32_t first = get_int(work, st, st.ROWBEGH, k);
            const int32_t m = (get_int(work, st, st.ROWBEGH, k + 1) - first) / 2;
            if (m >= 1) {
                w.put("( ");
                for (int32_t i = 1; i <= m; ++i) {
                    if (i > 1) w.put(", ");
                    put_member(work, st, get_int(work, st, st.SAROWH, first + i - 1),
                               get_int(work, st, st.SAROWH, first + m + i - 1), w);
                }
                w.put(")");
            }
        }
    }
    len = w.length;
    if (room > len) std::memset(buf + len, ' ', static_cast<size_t>(room - len));
}

const void* OBJECT_NAME_BLOCK(WORKWORD* work, PRXTYPE& st, NameBlock which, int32_t& count) {
    BLOCK_HANDLE h = 0;
    count = 0;
    switch (which) {
        case NameBlock::Sets: h = st.SETNAMEH, count = st.NSETS; break;
        case NameBlock::Attributes: h = st.ATTRNAMEH, count = st.NATTRS; break;
        case NameBlock::RowNames: h = st.RNAMEH, count = st.NROWNAMES; break;
        case NameBlock::Members: h = st.ELEMNAMEH, count = st.NELEMS; break;
        case NameBlock::SosLabels: h = st.SOSNAMEH, count = st.NSOSSETS; break;
        case NameBlock::ChanceSets: h = st.CCPNAMEH, count = st.NCCPSETS; break;
    }
    if (h <= 0 || work == nullptr) {
        count = 0;
        return nullptr;
    }
    return block_addr(work, st, h);
}

void SET_FIRST_ATTRIBUTE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& first) {
    first = 0;
    if (work == nullptr || st.SETATTRH <= 0 || s < 1 || s > st.NSETS) return;
    first = get_int(work, st, st.SETATTRH, s);
}
