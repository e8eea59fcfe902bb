// The R link of CALC sections (see r_link.h).
#include "engine/datalinks/r_link.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/value_stores.h"
#include "engine/compiler/var_bounds.h"
#include "engine/datalinks/r_bridge.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/model_queries.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// Why the last R input refused a value, until the message that reports it
// takes it (R_LINK_REFUSAL).
thread_local std::string t_refusal;

// Whether a value read from R can be stored into variable v; if not, the
// refusal names the value, the R object and the variable.
bool usable(WORKWORD* work, PRXTYPE& st, double value, const char* object, int32_t v) {
    // Finite values pass at once and leave t_refusal alone; the rest of the function builds the
    // refusal text for Inf, -Inf, NA or NaN.
    if (std::isfinite(value)) return true;
    // The bits are copied because NA and NaN both count as NaN in floating-point tests; their
    // payload is what tells them apart.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // R's NA is the NaN whose low word is 1954.
    const char* what = std::isinf(value) ? (value > 0 ? "Inf" : "-Inf") : (bits & 0xFFFFFFFFu) == 1954 ? "NA" : "NaN";
    char name[NAMELEN * 4];
    // length goes in as the room in name and comes back as the length used; a negative result is
    // taken as an empty name below.
    int32_t length = static_cast<int32_t>(sizeof name);
    VARIABLE_NAME(work, st, v, name, length);
    t_refusal = std::string("R object ") + object + " holds " + what + " for " +
                std::string(name, static_cast<size_t>(std::max(length, 0))) + ", which is no finite number.";
    return false;
}

// Variable of member m (from 1) of attribute a.
int32_t attribute_variable(WORKWORD* work, PRXTYPE& st, int32_t a, int32_t m) {
    // The variables of a set lie member after member, with one variable per attribute inside each
    // member, so the step between members is the number of attributes. With attributes 5 to 7 and
    // a first variable of 10, attribute 6 of member 2 is 10 + 1 + 1 * 3 = 14.
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    const int32_t first = get_int(work, st, st.SETATTRH, s);
    const int32_t attrs = get_int(work, st, st.SETATTRH, s + 1) - first;
    return get_int(work, st, st.SETVARH, s) + (a - first) + (m - 1) * attrs;
}

// Output kinds as they arrive in the second word of an object pair; R_PUT_DATA refuses any other
// value with R_DATA_SYNTAX.
constexpr int32_t kKindScalar = 0;
constexpr int32_t kKindAttribute = 4;
constexpr int32_t kKindSet = 12;
constexpr int32_t kNameRoom = 800;

// A bridge code (start or call) as a status of the data routines.
int32_t bridge_status(int32_t code) {
    // The two numberings are shifted against each other, since status 1 means no memory here:
    // bridge code 1 becomes 2, 2 becomes 3, 3 becomes 4 and 5 becomes 6. Code 4 and unlisted codes
    // become R_DATA_FAILED, so a bridge code must not be passed on as a status unmapped.
    switch (code) {
        case 0: return 0;
        case 1: return R_DATA_NO_LINK;
        case 2: return R_DATA_NO_HOME;
        case 3: return R_DATA_NO_R;
        case 5: return R_DATA_NOT_NUMERIC;
        default: return R_DATA_FAILED;
    }
}

// Local work-array blocks, released on every path.
struct LocalBlocks {
    // The blocks are released through this reference, so st must outlive the object. Pass
    // LocalBlocks by reference: a copy would release the same handles a second time.
    PRXTYPE& st;
    std::vector<BLOCK_HANDLE> handles;
    explicit LocalBlocks(PRXTYPE& s) : st(s) {}
    ~LocalBlocks() {
        for (BLOCK_HANDLE& h : handles) RLSBLK(st, h);
    }
    // A new block of count elements (at least 1); 0 when there is no room.
    BLOCK_HANDLE get(WORKWORD* work, int32_t kind, int64_t count) {
        // SETBLK takes a 32-bit count, so a larger request is answered as no room instead of being
        // cut.
        if (count > INT_MAX) return 0;
        BLOCK_HANDLE h = 0;
        // A count of 0 still gets one element, so an empty set yields a real handle and 0 keeps
        // its one meaning of failure.
        int32_t n = static_cast<int32_t>(std::max<int64_t>(count, 1)), rc = 0;
        SETBLK(kind, n, work, st, h, rc);
        if (rc != 0) {
            RLSBLK(st, h);
            return 0;
        }
        handles.push_back(h);
        return h;
    }
    // Takes over a block made elsewhere, such as the result of a reordering. A block that came
    // from get is already on the list and must not be added again.
    void keep(BLOCK_HANDLE h) {
        if (h != 0) handles.push_back(h);
    }
};

// The address is looked up from the handle at the point of use; the callers here carry no address
// across a SETBLK.
double* reals(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h) {
    return reinterpret_cast<double*>(block_addr(work, st, h));
}
int32_t* ints(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h) { return block_addr(work, st, h); }

// Row-order strides of the extents; the product in total (-1 beyond INT_MAX).
std::vector<int64_t> row_strides(const int32_t* e, int32_t d, int64_t& total) {
    total = 1;
    for (int32_t k = 0; k < d; ++k) {
        // Both factors are at most INT_MAX, so the 64-bit product cannot overflow before the test
        // below. A negative extent counts as 0.
        total *= std::max(e[k], 0);
        if (total > INT_MAX) {
            total = -1;
            return {};
        }
    }
    std::vector<int64_t> s(static_cast<size_t>(d), 0);
    // An extent of 0 must stop here, or the divisions below would divide by zero; the strides then
    // stay 0.
    if (d == 0 || total == 0) return s;
    // Each stride is the product of the extents after it: extents 2, 3, 4 give a total of 24 and
    // strides 12, 4, 1.
    s[0] = total / e[0];
    for (int32_t k = 1; k < d; ++k) s[static_cast<size_t>(k)] = s[static_cast<size_t>(k - 1)] / e[k];
    return s;
}

// Walks the T positions in R's order (first index fastest) and calls
// visit(t, o) with the matching row-order position o (both 0-based).
template <typename Visit>
void walk_orders(const int32_t* e, int32_t d, Visit visit) {
    int64_t total = 0;
    const std::vector<int64_t> s = row_strides(e, d, total);
    // Nothing is visited for an empty array (0) or one that is too large (-1).
    if (total <= 0) return;
    std::vector<int32_t> idx(static_cast<size_t>(d), 0);
    int64_t o = 0;
    for (int64_t t = 0; t < total; ++t) {
        visit(t, o);
        // Works like an odometer: the first index that can advance moves o by its stride, and an
        // index at its end is wound back to 0 before the next one is tried. For extents 2, 3
        // (strides 3, 1), t = 0 .. 5 gives o = 0, 3, 1, 4, 2, 5.
        for (int32_t k = 0; k < d; ++k) {
            if (++idx[static_cast<size_t>(k)] < e[k]) {
                o += s[static_cast<size_t>(k)];
                break;
            }
            o -= s[static_cast<size_t>(k)] * (e[k] - 1);
            idx[static_cast<size_t>(k)] = 0;
        }
    }
}

// Shared body of COLMAJORORDER and ROWMAJORORDER. The values go into a new block, which the caller
// must release; the value block itself is only read and must hold at least the product of the
// extents.
int32_t reorder(WORKWORD* work, PRXTYPE& st, int32_t d, BLOCK_HANDLE extents, BLOCK_HANDLE values,
                BLOCK_HANDLE& out, bool to_r) {
    out = 0;
    // The extents are copied out of the work array first, so the walk does not depend on where
    // their block lies after SETBLK.
    std::vector<int32_t> e(ints(work, st, extents), ints(work, st, extents) + d);
    int64_t total = 0;
    row_strides(e.data(), d, total);
    if (total < 0) return 1;
    int32_t n = static_cast<int32_t>(std::max<int64_t>(total, 1)), rc = 0;
    SETBLK(BLKREAL8, n, work, st, out, rc);
    if (rc != 0) {
        RLSBLK(st, out);
        return 1;
    }
    const double* from = reals(work, st, values);
    double* to = reals(work, st, out);
    // Both directions use the same walk with source and target positions exchanged, so one undoes
    // the other.
    if (to_r) walk_orders(e.data(), d, [&](int64_t t, int64_t o) { to[t] = from[o]; });
    else walk_orders(e.data(), d, [&](int64_t t, int64_t o) { to[o] = from[t]; });
    return 0;
}

// The extents of set s (d positions) and its number of full tuples; the
// row-order position of member m's tuple.
struct SetShape {
    int32_t d = 0;
    std::vector<int32_t> extents;
    std::vector<int64_t> strides;
    int64_t total = 0;
    int32_t members = 0;
};

// Reads the set's tables, so the set must be built first: put_attribute calls BUILD_SET itself,
// and store_attribute relies on the call in get_numbers. When the tuple count exceeds INT_MAX,
// total is -1 and strides is empty.
SetShape set_shape(WORKWORD* work, PRXTYPE& st, int32_t s) {
    SetShape shape;
    shape.d = SET_ARITY(work, st, s);
    for (int32_t k = 1; k <= shape.d; ++k) shape.extents.push_back(INDEX_SET_SIZE(work, st, s, k));
    shape.strides = row_strides(shape.extents.data(), shape.d, shape.total);
    shape.members = get_int(work, st, st.SETCARDH, s);
    return shape;
}

// Needs a shape whose total is not -1, since it indexes the strides; callers test that beforehand.
// Tuple indices count from 1: with extents 2, 3 the tuple (2, 3) lies at 1 * 3 + 2 * 1 = 5, the
// last position.
int64_t member_position(WORKWORD* work, PRXTYPE& st, int32_t s, const SetShape& shape, int32_t m) {
    int32_t tuple[MAX_SET_DIMENSION];
    int32_t n = 0;
    MEMBER_INDEX_TUPLE(work, st, s, m, n, tuple);
    int64_t o = 0;
    for (int32_t k = 0; k < n && k < shape.d; ++k) o += (tuple[k] - 1) * shape.strides[static_cast<size_t>(k)];
    return o;
}

// The R object name: the text of block h, at most kNameRoom characters.
std::string block_name(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h) {
    // No block gives an empty name, which R_PUT_DATA turns into R_DATA_SYNTAX. A longer text is
    // cut to kNameRoom, not refused.
    if (h <= 0) return std::string();
    char buffer[CMDBUF_LEN + 1];
    int32_t length = 0;
    COPY_BLOCK_TEXT(work, st, h, 1, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, kNameRoom)));
}

// Collects the attribute's values in member order, spreads them over the full array in engine
// order, reorders that for R and sends it. The LocalBlocks of R_PUT_DATA releases the work blocks
// whichever return is taken.
void put_attribute(WORKWORD* work, PRXTYPE& st, LocalBlocks& blocks, int32_t a, const std::string& name,
                   int32_t& status) {
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    int32_t built = 0;
    BUILD_SET(work, st, s, built);
    if (built != 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    const SetShape shape = set_shape(work, st, s);
    // Past this test the strides exist and the total fits the 32-bit count that the bridge call
    // takes.
    if (shape.total < 0 || shape.d < 1) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    const BLOCK_HANDLE ext = blocks.get(work, BLKINT, shape.d);
    const BLOCK_HANDLE member_values = blocks.get(work, BLKREAL8, shape.members);
    const BLOCK_HANDLE full = blocks.get(work, BLKREAL8, shape.total);
    if (ext == 0 || member_values == 0 || full == 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    std::copy(shape.extents.begin(), shape.extents.end(), ints(work, st, ext));
    int32_t count = 0;
    // A set without members skips the read and leaves count at 0, so no position is filled from a
    // member.
    if (shape.members >= 1) {
        GETATTRVALUES(work, st, a, 0, count, reals(work, st, member_values), status);
        if (status != 0) {
            status = R_DATA_NO_MEMORY;
            return;
        }
    }
    // The full array over the index sets, member by member at its tuple;
    // a tuple that is no member holds R's NA.
    double na = 0.0;
    // NA is fetched only when some tuple is no member. In a 2 by 3 set with the members (1,1) and
    // (2,3), positions 0 and 5 get values and 1 to 4 hold NA.
    if (shape.members < shape.total && st.RLINK != 0) R_LINK_GET_NA(st.RLINKLIB, st.RLINK, na);
    double* to = reals(work, st, full);
    std::fill(to, to + shape.total, na);
    const double* from = reals(work, st, member_values);
    for (int32_t m = 1; m <= count; ++m) to[member_position(work, st, s, shape, m)] = from[m - 1];
    BLOCK_HANDLE sent = full;
    // With one dimension the two orders are the same, so the full block is sent as it is.
    if (shape.d >= 2) {
        BLOCK_HANDLE ordered = 0;
        if (COLMAJORORDER(work, st, shape.d, ext, full, ordered) != 0) {
            status = R_DATA_NO_MEMORY;
            return;
        }
        blocks.keep(ordered);
        sent = ordered;
    }
    // The extents go to R unchanged and in the same sequence; only the order of the values differs
    // between the two sides.
    status = bridge_status(R_LINK_PUT_NUMERIC(st.RLINKLIB, st.RLINK, name.c_str(), shape.d, ints(work, st, ext),
                                              static_cast<int32_t>(shape.total), reals(work, st, sent)));
}

// Sends the member names as texts, together with the set's dimension and member count. The names
// block is not held by a LocalBlocks, so every return after SET_MEMBER_NAMES has to release it.
void put_set(WORKWORD* work, PRXTYPE& st, int32_t s, const std::string& name, int32_t& status) {
    int32_t built = 0;
    BUILD_SET(work, st, s, built);
    if (built != 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    const int32_t d = SET_ARITY(work, st, s);
    BLOCK_HANDLE names = 0;
    int32_t length = 0, rc = 0;
    SET_MEMBER_NAMES(work, st, s, names, length, rc);
    // The split works on the list just made, so it is skipped when that step failed, and one test
    // of rc covers both.
    if (rc == 0) SPLIT_NAME_LIST(work, st, names, length, rc);
    if (rc != 0) {
        RLSBLK(st, names);
        status = R_DATA_NO_MEMORY;
        return;
    }
    const int32_t count = get_int(work, st, st.SETCARDH, s);
    static const char kNone[] = "";
    const char* texts = names != 0 ? reinterpret_cast<const char*>(block_addr(work, st, names)) : kNone;
    status = bridge_status(R_LINK_PUT_STRINGS(st.RLINKLIB, st.RLINK, name.c_str(), d, count, texts));
    RLSBLK(st, names);
}

// Values read from R for attribute a: in engine order over R's extents.
void store_attribute(WORKWORD* work, PRXTYPE& st, int32_t a, const double* values, int32_t n, int32_t d,
                     const int32_t* r_extents, int32_t flag, const char* name, int32_t& status) {
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    const SetShape shape = set_shape(work, st, s);
    // A total of -1 does not count as sparse, so such a set takes its values in member order and
    // its missing strides are never indexed.
    const bool sparse = shape.total >= 0 && shape.members < shape.total;
    // Equal totals are not enough: a 3 by 2 array has as many values as a 2 by 3 set, but its
    // positions belong to other tuples, so the extents are compared one by one.
    bool same_shape = d == shape.d && shape.total == n;
    for (int32_t k = 0; same_shape && k < d; ++k) same_shape = r_extents[k] == shape.extents[static_cast<size_t>(k)];
    // For a one-dimensional set with 3 members out of 5 possible, 5 values read with d = 1 are
    // picked by position here, while 3 values fall through to the store in member order below.
    if (sparse && same_shape) {
        // Each member takes the value at its own tuple.
        std::vector<double> picked(static_cast<size_t>(shape.members));
        for (int32_t m = 1; m <= shape.members; ++m) {
            const double v = values[member_position(work, st, s, shape, m)];
            // All picked values are tested before the store, so a refused one leaves the attribute
            // as it was.
            if (!usable(work, st, v, name, attribute_variable(work, st, a, m))) {
                status = R_DATA_FAILED;
                return;
            }
            picked[static_cast<size_t>(m - 1)] = v;
        }
        STORE_VAR_VALUES(work, st, a, picked.data(), shape.members, flag);
        return;
    }
    if (sparse && d >= 2) {
        // An array of another shape has no member order to follow.
        status = R_DATA_FAILED;
        return;
    }
    // Only values that have a member are tested, because the refusal names that member's variable.
    // The store still receives n, not c, and so sees the count that R delivered.
    const int32_t c = std::min(n, shape.members);
    for (int32_t k = 0; k < c; ++k) {
        if (!usable(work, st, values[k], name, attribute_variable(work, st, a, k + 1))) {
            status = R_DATA_FAILED;
            return;
        }
    }
    STORE_VAR_VALUES(work, st, a, values, n, flag);
}

// Reads the values, brings them into engine order and stores them in one variable or across an
// attribute. n is at least 1 here, which R_GET_DATA has checked.
void get_numbers(WORKWORD* work, PRXTYPE& st, LocalBlocks& blocks, int32_t object, int32_t tag, int32_t flag,
                 const char* name, int32_t d, BLOCK_HANDLE ext, int32_t n, int32_t& status) {
    // The member count, the tuples and the variable numbers used later come from the built set, so
    // this must precede store_attribute.
    if (tag == TAG_ATTRIBUTE) {
        int32_t built = 0;
        BUILD_SET(work, st, get_int(work, st, st.ATTRSETH, object), built);
        if (built != 0) {
            status = R_DATA_FAILED;
            return;
        }
    }
    const BLOCK_HANDLE values = blocks.get(work, BLKREAL8, n);
    if (values == 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    // count enters as the room in the block and returns as the number read; a number other than n
    // contradicts the dimensions already obtained and ends the read.
    int32_t count = n;
    status = bridge_status(R_LINK_GET_NUMERIC(st.RLINKLIB, st.RLINK, name, count, reals(work, st, values)));
    if (status != 0) return;
    if (count != n) {
        status = R_DATA_FAILED;
        return;
    }
    BLOCK_HANDLE ordered = values;
    if (d >= 2) {
        int64_t total = 0;
        row_strides(ints(work, st, ext), d, total);
        // The reordering reads as many values as the product of the extents, so a product other
        // than n would take it past the block or leave values out.
        if (total != n) {
            status = R_DATA_FAILED;
            return;
        }
        if (ROWMAJORORDER(work, st, d, ext, values, ordered) != 0) {
            status = R_DATA_NO_MEMORY;
            return;
        }
        // Kept only inside this branch: without a reordering, ordered is the values block, which
        // blocks already holds.
        blocks.keep(ordered);
    }
    const double* v = reals(work, st, ordered);
    // A single variable takes the first value, in whatever shape the object came.
    if (tag == TAG_VARIABLE) {
        if (!usable(work, st, v[0], name, object)) {
            status = R_DATA_FAILED;
            return;
        }
        FIX_VAR_VALUE(work, st, object, v[0], flag);
        return;
    }
    // d may be 0 or negative when R reports no dimensions; the range is then empty.
    std::vector<int32_t> r_extents(ints(work, st, ext), ints(work, st, ext) + std::max(d, 0));
    // Both copies lie outside the work array, so nothing that the store does to the blocks can
    // move them.
    std::vector<double> copy(v, v + n);
    store_attribute(work, st, object, copy.data(), n, d, r_extents.data(), flag, name, status);
}

// Asks for the sizes, fetches all texts into one character block, turns each into a fixed-width
// model name and hands the names to the set store.
void get_texts(WORKWORD* work, PRXTYPE& st, LocalBlocks& blocks, int32_t s, const char* name, int32_t& status) {
    int32_t count = 0, nchars = 0;
    status = bridge_status(R_LINK_GET_TEXT_SIZES(st.RLINKLIB, st.RLINK, name, count, nchars));
    if (status != 0) return;
    // The product is formed in 64 bits, so a very large count reaches the limit test in get
    // without overflowing.
    const BLOCK_HANDLE offsets = blocks.get(work, BLKINT, std::max<int64_t>(8, 2 * static_cast<int64_t>(count)));
    const BLOCK_HANDLE text = blocks.get(work, BLKCHAR, std::max(8, nchars));
    if (offsets == 0 || text == 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    status = bridge_status(R_LINK_GET_TEXT(st.RLINKLIB, st.RLINK, name, count, ints(work, st, offsets), nchars,
                                           reinterpret_cast<char*>(block_addr(work, st, text))));
    if (status != 0) return;
    const BLOCK_HANDLE member_names = blocks.get(work, BLKCHAR, static_cast<int64_t>(NAMELEN) * count);
    if (member_names == 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    // Each text as a model name: a leading digit gets "_", letters go to upper
    // case, any other character becomes "_"; at most NAMELEN characters.
    const char* p = reinterpret_cast<const char*>(block_addr(work, st, text));
    const char* end = p + nchars;
    for (int32_t k = 1; k <= count; ++k) {
        // The search stops at the end of the text block, so a last text without a zero byte is
        // still read and runs to that end.
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
        const size_t len = nul != nullptr ? static_cast<size_t>(nul - p) : static_cast<size_t>(end - p);
        char member[NAMELEN + 1];
        // The text is cut before it is made a name, which keeps the copy within member.
        int32_t n = static_cast<int32_t>(std::min<size_t>(len, NAMELEN));
        std::memcpy(member, p, static_cast<size_t>(n));
        int32_t unchanged = 0;
        // Different texts can end as the same name: "a-b" and "A_b" both become A_B. The set store
        // may then answer MEMBERS_DUPLICATE, which is status 16 below.
        MAKE_VALID_NAME(member, n, LTRUE, unchanged);
        PUT_PACKED_NAME(nullptr, block_addr(work, st, member_names), k, member, n);
        // Steps over the zero byte as well. If there was none, p is now at the end and any further
        // text counts as empty.
        p += len + (nul != nullptr ? 1 : 0);
    }
    int32_t stored = 0;
    STORE_SET_MEMBERS(work, st, s, member_names, 1, count, stored);
    // The store's codes become the statuses R_GET_DATA documents; 14 to 16, 22 and 23 lie outside
    // the R_DATA_ constants.
    switch (stored) {
        case 0: status = 0; break;
        case MEMBERS_NO_MEMORY: status = R_DATA_NO_MEMORY; break;
        case MEMBERS_ALREADY_DEFINED: status = 14; break;
        case MEMBERS_NOT_WHOLE: status = 15; break;
        case MEMBERS_NOT_IN_PARENT: status = 23; break;
        case MEMBERS_BUILD_FAILED: status = 22; break;
        case MEMBERS_DUPLICATE: status = 16; break;
        default: status = R_DATA_FAILED; break;
    }
    // These two statuses also leave the set's number in ERRIA2.
    if (status == 22 || status == 23) st.ERRIA2 = s;
}

}  // namespace

// Returns the bridge's own code, not an R_DATA_ status; a data routine must pass it through
// bridge_status, as R_PUT_DATA does.
int32_t R_START(PRXTYPE& st) {
    if (st.RLINK != 0) return 0;
    const int32_t code = R_LINK_INIT(st.RLINKLIB, st.RLINK);
    if (code != 0) {
        st.RLINK = 0;
        st.RLINKLIB = 0;
        return code;
    }
    // A wait for R ends on the engine's interrupt poll (Ctrl-C, the run-time
    // limit): R may run a command that never ends.
    R_LINK_SET_INTERRUPT_CHECK(st.RLINKLIB, st.RLINK, [](void* state) {
        // The bridge hands back the address of st registered here, so st must stay in place for as
        // long as the connection lasts.
        return CHECK_INTERRUPT(*static_cast<PRXTYPE*>(state)) > 0 ? 1 : 0;
    }, &st);
    return 0;
}

void R_STOP(PRXTYPE& st) {
    // Can be called without a connection. RLINKLIB keeps its value, and a later R_START passes it
    // to R_LINK_INIT again.
    if (st.RLINK != 0) R_LINK_DELETE(st.RLINKLIB, st.RLINK);
    st.RLINK = 0;
}

int32_t COLMAJORORDER(WORKWORD* work, PRXTYPE& st, int32_t d, BLOCK_HANDLE extents, BLOCK_HANDLE values,
                      BLOCK_HANDLE& out) {
    return reorder(work, st, d, extents, values, out, true);
}

int32_t ROWMAJORORDER(WORKWORD* work, PRXTYPE& st, int32_t d, BLOCK_HANDLE extents, BLOCK_HANDLE values,
                      BLOCK_HANDLE& out) {
    return reorder(work, st, d, extents, values, out, false);
}

void R_PUT_DATA(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* objects, int32_t nTexts,
                int32_t nObjects, int32_t& status) {
    status = 0;
    // One operation carries one name and one object; the pair is read from objects[0] and
    // objects[1] only after this test.
    if (nTexts != 1 || nObjects != 1) {
        status = R_DATA_SYNTAX;
        return;
    }
    const int32_t object = objects[0], kind = objects[1];
    if (kind != kKindScalar && kind != kKindAttribute && kind != kKindSet) {
        status = R_DATA_SYNTAX;
        return;
    }
    const std::string name = block_name(work, st, texts[0]);
    if (name.empty()) {
        status = R_DATA_SYNTAX;
        return;
    }
    // The connection is started on first use, after the request has been checked, so a malformed
    // operation does not start R.
    if (st.RLINK == 0) {
        const int32_t code = R_START(st);
        if (code != 0) {
            status = bridge_status(code);
            return;
        }
    }
    LocalBlocks blocks(st);
    if (kind == kKindAttribute) return put_attribute(work, st, blocks, object, name, status);
    if (kind == kKindSet) return put_set(work, st, object, name, status);
    // A scalar goes out as an array of one dimension with extent 1.
    const int32_t one = 1;
    const double value = get_real(work, st, st.VARVALH, object);
    status = bridge_status(R_LINK_PUT_NUMERIC(st.RLINKLIB, st.RLINK, name.c_str(), 1, &one, 1, &value));
}

void R_GET_DATA(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t tag, int32_t flag, const char* name,
                int32_t& status) {
    status = 0;
    // Cleared on entry, so that a refusal left by an earlier read cannot be reported for this one.
    t_refusal.clear();
    if (tag != TAG_VARIABLE && tag != TAG_ATTRIBUTE && tag != TAG_SET) {
        status = R_DATA_SYNTAX;
        return;
    }
    // Dimensions are asked for twice: first without a place for the extents, to learn d and n,
    // then with a block of d elements to receive them.
    int32_t d = -1, n = 0;
    status = bridge_status(R_LINK_GET_DIMENSIONS(st.RLINKLIB, st.RLINK, name, d, nullptr, n));
    if (status != 0) return;
    // An object without values is refused, and get_numbers counts on this when it reads the first
    // value.
    if (n < 1) {
        status = R_DATA_SYNTAX;
        return;
    }
    LocalBlocks blocks(st);
    // At least one element is requested, so ext is a valid handle even when there are no extents
    // to fetch.
    BLOCK_HANDLE ext = blocks.get(work, BLKINT, std::max(d, 1));
    if (ext == 0) {
        status = R_DATA_NO_MEMORY;
        return;
    }
    if (d >= 1) {
        status = bridge_status(R_LINK_GET_DIMENSIONS(st.RLINKLIB, st.RLINK, name, d, ints(work, st, ext), n));
        if (status != 0) return;
    }
    // A set reads its members as texts and needs neither the extents nor flag.
    if (tag == TAG_SET) return get_texts(work, st, blocks, object, name, status);
    get_numbers(work, st, blocks, object, tag, flag, name, d, ext, n, status);
}

std::string R_LINK_REFUSAL() {
    std::string refusal;
    // Swapping with an empty string both returns and clears the text, so a second call gives an
    // empty one. The text is kept per thread: call this on the thread that ran R_GET_DATA.
    refusal.swap(t_refusal);
    return refusal;
}
