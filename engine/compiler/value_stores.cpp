// The value stores (see value_stores.h).
#include "engine/compiler/value_stores.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_storage.h"

namespace {

// Blank-fills all of ERRTXT2 first, so nothing of an earlier, longer name remains. The clamp cuts
// a name longer than the field and turns a negative length into zero characters.
void text_to_errtxt2(PRXTYPE& st, const char* name, int32_t n) {
    std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
    std::memcpy(st.ERRTXT2, name, static_cast<size_t>(std::clamp<int32_t>(n, 0, sizeof st.ERRTXT2)));
}

// The variable gets a value fixed by data.
void fix(WORKWORD* work, PRXTYPE& st, int32_t v, double value) {
    // Value, status and VARSETH change together. Once the status is VAR_SET, a later DATA store to
    // this variable is refused and an INIT store is skipped.
    put_real(work, st, st.VARVALH, v, value);
    put_int(work, st, st.VARSTATH, v, VAR_SET);
    put_int(work, st, st.VARSETH, v, 0);
}

// The stores of one variable under a mode; false when mode 1 meets a fixed
// variable (ERRIA2 = it).
bool store_one(WORKWORD* work, PRXTYPE& st, int32_t v, double value, int32_t mode, bool reset_stage) {
    const int32_t status = get_int(work, st, st.VARSTATH, v);
    switch (mode) {
        case STORE_MODE_DATA:
            // Only these two states refuse DATA. The variable number goes to ERRIA2 for the
            // message, and the stored value stays as it was.
            if (status == VAR_ASKED || status == VAR_SET) {
                st.ERRIA2 = v;
                return false;
            }
            fix(work, st, v, value);
            return true;
        case STORE_MODE_INIT:
            // An INIT value for a variable at VAR_FIXED or above is dropped, yet the store still
            // reports success, so callers cannot tell a skipped value from a stored one. The
            // status is not changed, which lets a later DATA value replace the initial one.
            if (status < VAR_FIXED) put_real(work, st, st.VARVALH, v, value);
            return true;
        case STORE_MODE_CALC:
            fix(work, st, v, value);
            // The stage arrays are touched only in a model with stages (NSTAGES not negative)
            // whose stage block exists. VARRVH has its own test because it can be absent while
            // VARSTAGEH is present.
            if (reset_stage && st.NSTAGES >= 0 && st.VARSTAGEH > 0) {
                put_int(work, st, st.VARSTAGEH, v, INTBIG);
                if (st.VARRVH > 0) put_int(work, st, st.VARRVH, v, 0);
            }
            return true;
        // An unknown mode stores nothing and counts as success.
        default: return true;
    }
}

// SETATTRH holds the first attribute number of each set, so the difference to the next entry is
// the count: entries 5 and 8 mean that set s has attributes 5, 6 and 7. Entry s + 1 must therefore
// exist even for the last set.
int32_t attributes_of(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETATTRH, s + 1) - get_int(work, st, st.SETATTRH, s);
}

// First variable of attribute a and the distance between its members.
void attribute_variables(WORKWORD* work, const PRXTYPE& st, int32_t a, int32_t& set, int32_t& first,
                         int32_t& stride) {
    // The variables of a set lie member by member, with all attributes of one member side by side.
    // With SETVARH 101, first attribute 5 and three attributes, attribute 6 starts at 102 and
    // steps by 3: 102, 105, 108.
    set = get_int(work, st, st.ATTRSETH, a);
    first = get_int(work, st, st.SETVARH, set) + a - get_int(work, st, st.SETATTRH, set);
    stride = attributes_of(work, st, set);
}

// Name entry k of a 64-wide name block, up to its last non-blank.
int32_t name_entry(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names, int32_t k, char* name) {
    // The callers pass a buffer of NAMELEN + 1 characters. The returned length counts only the
    // characters after the leading blanks, and is 0 for a blank entry.
    int32_t n = 0;
    GET_PACKED_NAME(block_addr(work, st, names), k, NAMELEN, name, n);
    // Leading blanks are no part of a member name.
    int32_t lead = 0;
    while (lead < n && name[lead] == ' ') ++lead;
    if (lead > 0) {
        // The source and target ranges can overlap, which rules out memcpy.
        std::memmove(name, name + lead, static_cast<size_t>(n - lead));
        n -= lead;
    }
    return n;
}

// Adds a member name to primitive set s, refusing a name the set has
// already: 0, MEMBERS_NO_MEMORY or MEMBERS_DUPLICATE.
int32_t add_primitive_member(WORKWORD* work, PRXTYPE& st, int32_t s, const char* name, int32_t n) {
    // The first member's element number is 0 while the set is empty. The search runs from there to
    // NELEMS, so it relies on the set's members being the last entries of the element table: no
    // other set may gain elements while this one is being filled. The same name in an earlier set
    // is no duplicate.
    const int32_t first = get_int(work, st, st.SETELEMH, s);
    if (first >= 1 && first <= st.NELEMS) {
        int32_t found = 0;
        NAME_TABLE_FIND_IN_RANGE(work, st, st.ELEMNAMEH, name, n, st.ELEMHASHH, st.ELEMHASHSZ, first, st.NELEMS,
                                 found);
        if (found >= 1) {
            // Message 315 shows ERRIA3 characters of the name.
            text_to_errtxt2(st, name, n);
            st.ERRIA1 = st.ERRIA3 = n;
            st.ERRIA2 = s;
            return MEMBERS_DUPLICATE;
        }
    }
    int32_t status = 0;
    NAME_TABLE_INSERT(work, st, st.ELEMNAMEH, st.NELEMS, st.MAXELEMS, name, n, st.ELEMHASHH, st.ELEMHASHSZ,
                      status);
    if (status != 0) return MEMBERS_NO_MEMORY;
    // Relies on the insert having moved NELEMS on to the new entry, which becomes the start of the
    // set's range. Later members follow it without a gap.
    if (first == 0) put_int(work, st, st.SETELEMH, s, st.NELEMS);
    return 0;
}

// Member number of name among the members of primitive set p; 0 when none.
int32_t member_of(WORKWORD* work, const PRXTYPE& st, int32_t p, const char* name, int32_t n) {
    // Turns an element number into a position within the set. With the first element 11 and 4
    // members the range is 11 to 14, and a name found at 13 is member 3. A set without members
    // gives hi below lo and thus 0.
    const int32_t lo = get_int(work, st, st.SETELEMH, p);
    const int32_t hi = lo + get_int(work, st, st.SETCARDH, p) - 1;
    if (lo < 1 || hi < lo) return 0;
    int32_t found = 0;
    NAME_TABLE_FIND_IN_RANGE(work, st, st.ELEMNAMEH, name, n, st.ELEMHASHH, st.ELEMHASHSZ, lo, hi, found);
    return found >= 1 ? found - lo + 1 : 0;
}

template <typename T>
void transpose(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m, int32_t kind,
               int32_t& status) {
    // A single row or column has the same element order either way, so the old block can serve as
    // the result.
    if (n <= 1 || m <= 1) return;
    const int64_t total = int64_t(n) * m;
    BLOCK_HANDLE fresh = 0;
    // The product is formed in 64 bits and capped for the 32-bit count. The test below then
    // catches both a capped request and a block smaller than asked for, before anything is copied.
    int32_t count = static_cast<int32_t>(std::min<int64_t>(total, INTBIG)), s = 0;
    SETBLK(kind, count, work, st, fresh, s);
    if (s != 0 || count < total) {
        RLSBLK(st, fresh);
        status = 1;
        return;
    }
    // Both addresses are taken after the allocation, so no pointer is held across SETBLK. With n =
    // 2 and m = 3, row 1 column 0 moves from index 3 to index 1.
    const T* from = reinterpret_cast<const T*>(block_addr(work, st, handle));
    T* to = reinterpret_cast<T*>(block_addr(work, st, fresh));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < m; ++j) to[int64_t(j) * n + i] = from[int64_t(i) * m + j];
    // The old block must go before the handle is overwritten, since the handle is the only
    // reference to it here.
    RLSBLK(st, handle);
    handle = fresh;
    status = 0;
}

}  // namespace

// Checks the set and the name count, builds the parents of a derived set, then adds the members
// one at a time and finishes with BUILD_SET. A primitive set takes each name as a new element; a
// derived set turns each group of d names into a tuple of member numbers of its parents.
void STORE_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE names, int32_t first, int32_t count,
                       int32_t& status) {
    status = 0;
    if (get_int(work, st, st.SETCARDH, s) >= 1) {
        status = MEMBERS_ALREADY_DEFINED;
        return;
    }
    const bool primitive = (IS_PRIMITIVE_SET(work, st, s) & 1) != 0;
    const int32_t d = primitive ? 1 : SET_DIMENSION(work, st, s);
    // Seven names for a set of dimension 3 leave one over and are refused before anything is
    // stored. A primitive set has d = 1, so only a negative count fails there.
    if (count < 0 || count % d != 0) {
        status = MEMBERS_NOT_WHOLE;
        return;
    }
    if (!primitive) {
        // The parents need their members first, because the names below are looked up in them.
        BUILD_PARENT_SETS(work, st, s, status);
        if (status != 0) {
            // The failure is left in ERRIA2, but the message for MEMBERS_BUILD_FAILED takes the
            // set from ERRIA1. The same move follows the other build failures below.
            st.ERRIA1 = st.ERRIA2;
            status = MEMBERS_BUILD_FAILED;
            return;
        }
    }
    const int32_t members = count / d;
    char name[NAMELEN + 1];
    int32_t tuple[MAX_SET_DIMENSION] = {};
    for (int32_t t = 1; t <= members; ++t) {
        for (int32_t i = 1; i <= d; ++i) {
            // Names are stored member after member: with first = 1 and d = 2, position 2 of member
            // 3 is entry 1 + 4 + 2 - 1 = 6.
            const int32_t n = name_entry(work, st, names, first + (t - 1) * d + i - 1, name);
            if (primitive) {
                status = add_primitive_member(work, st, s, name, n);
                if (status != 0) return;
                continue;
            }
            // The parent of position i comes from the set's own stretch of the index list, which
            // starts at SETIXBEGH.
            const int32_t parent = get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + i - 1);
            tuple[i - 1] = member_of(work, st, parent, name, n);
            if (tuple[i - 1] == 0) {
                text_to_errtxt2(st, name, n);
                status = MEMBERS_NOT_IN_PARENT;
                return;
            }
        }
        if (primitive) continue;
        put_int(work, st, st.SETI4H, s, 0);
        int32_t added = 0;
        // Duplicates of a derived set are found here on the whole tuple, so one name may recur in
        // different members as long as the combination differs.
        SET_HASH_ADD_MEMBER(work, st, s, tuple, added);
        switch (added) {
            case SET_ADD_OK: break;
            case SET_ADD_NO_MEMORY: status = MEMBERS_NO_MEMORY; return;
            case SET_ADD_DUPLICATE:
                st.ERRIA2 = s;
                status = MEMBERS_DUPLICATE;
                return;
            case SET_ADD_PARENT_FAILED:
                st.ERRIA1 = st.ERRIA2;
                status = MEMBERS_BUILD_FAILED;
                return;
            default: status = MEMBERS_NOT_IN_PARENT; return;
        }
    }
    // A derived set counts its members in its hash as they are added.
    if (primitive) put_int(work, st, st.SETCARDH, s, members);
    // An empty set owns no variables but still gets a start position: the current low end of the
    // vector variables, which fill the arrays downward from MAXVARS.
    if (members == 0) {
        put_int(work, st, st.SETVARH, s, st.MAXVARS - st.NVECVARS + 1);
        put_int(work, st, st.SETI4H, s, 0);
        put_int(work, st, st.SETI5H, s, 1);
    }
    BUILD_SET(work, st, s, status);
    if (status != 0) {
        st.ERRIA1 = st.ERRIA2;
        status = MEMBERS_BUILD_FAILED;
    }
}

void SET_VAR_VALUE(WORKWORD* work, PRXTYPE& st, int32_t v, double value, int32_t mode, int32_t& status) {
    // This path also resets the stage of the variable under mode 2; the list and table stores pass
    // false and leave the stage alone.
    status = store_one(work, st, v, value, mode, true) ? 0 : 1;
}

void SET_VAR_VALUES(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t flags, const double* values, int32_t mode,
                    int32_t& status) {
    status = 0;
    if (flags & 1) return SET_VAR_VALUE(work, st, object, values[0], mode, status);
    int32_t s = 0, v = 0, stride = 0;
    attribute_variables(work, st, object, s, v, stride);
    const int32_t card = get_int(work, st, st.SETCARDH, s);
    // Value j belongs to member j + 1. The step skips the variables of the set's other attributes.
    for (int32_t j = 0; j < card; ++j, v += stride) {
        SET_VAR_VALUE(work, st, v, values[j], mode, status);
        if (status != 0) return;
    }
}

void SET_VALUES_FROM_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE values, BLOCK_HANDLE objects,
                          BLOCK_HANDLE kinds, int32_t count, int32_t mode, int32_t& status) {
    status = 0;
    int32_t k = 0;
    // The position in the value block moves on even when mode 0 skips the store, which keeps later
    // values matched to their variables. A scalar, an attribute over three members and another
    // scalar take values 1, 2 to 4, and 5.
    auto store = [&](int32_t v) {
        const double value = get_real(work, st, values, ++k);
        return store_one(work, st, v, value, mode, false);
    };
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t object = get_int(work, st, objects, i);
        if (get_int(work, st, kinds, i) <= 3) {
            if (!store(object)) {
                status = 1;
                return;
            }
            continue;
        }
        int32_t s = 0, v = 0, stride = 0;
        attribute_variables(work, st, object, s, v, stride);
        const int32_t card = get_int(work, st, st.SETCARDH, s);
        for (int32_t j = 0; j < card; ++j, v += stride) {
            if (!store(v)) {
                status = 1;
                return;
            }
        }
    }
}

// With a member item present, the set gets fresh variables for all records before any record is
// read, and the value items are pointed at them. Without one, the targets and strides passed in
// are used as they are. In both cases the target block is changed as the records are read.
void STORE_INPUT_ITEMS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE target, BLOCK_HANDLE stride, BLOCK_HANDLE kind,
                       BLOCK_HANDLE object, BLOCK_HANDLE names, BLOCK_HANDLE values, int32_t records, int32_t items,
                       int32_t mode, int32_t& status) {
    status = 0;
    // The set being read: the target of the first member item.
    int32_t set = 0;
    for (int32_t i = 1; i <= items && set == 0; ++i) {
        const int32_t k = get_int(work, st, kind, i);
        if (k == 4 || k == 5) set = get_int(work, st, target, i);
    }
    if (set > 0) {
        // A set with members keeps them: a table may not redefine it.
        if (get_int(work, st, st.SETCARDH, set) >= 1) {
            status = ITEMS_SET_DEFINED;
            return;
        }
        // One record brings one member, so the count is known in advance. A derived set is left
        // out because its hash counts the members as they are added.
        if (IS_PRIMITIVE_SET(work, st, set) & 1) put_int(work, st, st.SETCARDH, set, records);
        const int32_t na = attributes_of(work, st, set);
        const int64_t fresh = int64_t(na) * records;
        // Scalar variables sit at the low end of the arrays and vector variables at the high end,
        // so their sum must fit. The 64-bit sum, checked against INTBIG, keeps the later 32-bit
        // casts exact.
        const int64_t need = int64_t(st.NSCLVARS) + st.NVECVARS + fresh;
        if (need > INTBIG) {
            status = 1;
            return;
        }
        // Equality also triggers growth, so at least one entry stays free between the two ends.
        // The size is tested again afterwards because growth may yield less than needed.
        if (need >= st.MAXVARS) {
            GROW_VAR_ARRAYS(work, st, VAR_ARRAY_GROWTH(st, need), status);
            if (status != 0 || need >= st.MAXVARS) {
                status = 1;
                return;
            }
        }
        st.NVECVARS += static_cast<int32_t>(fresh);
        st.NVARS = st.NSCLVARS + st.NVECVARS;
        // Must follow the growth, which can change MAXVARS. With MAXVARS 1000, 20 old vector
        // variables and 12 new ones, the base is 969 and the new block is 969 to 980, just below
        // the old ones.
        const int32_t base = st.MAXVARS - st.NVECVARS + 1;
        put_int(work, st, st.SETVARH, set, base);
        const int32_t n = static_cast<int32_t>(fresh);
        // Without this, a leftover status in the arrays could make store_one refuse a DATA value
        // or skip an INIT value.
        fill_ints(work, st, st.VARSTATH, base, n, VAR_OPEN);
        INIT_VAR_BOUNDS(work, st, base, n);
        if (st.NSTAGES >= 0 && st.VARSTAGEH > 0) {
            fill_ints(work, st, st.VARSTAGEH, base, n, INTBIG);
            if (st.VARRVH > 0) fill_ints(work, st, st.VARRVH, base, n, 0);
        }
        for (int32_t i = 1; i <= items; ++i) {
            const int32_t k = get_int(work, st, kind, i);
            if (k == 4 || k == 5) continue;
            const int32_t a = get_int(work, st, object, i);
            // Gives each value item the variable of its attribute for the first member. With base
            // 969, first attribute 5 and three attributes, attribute 6 starts at 970 and goes on
            // to 973 and 976.
            put_int(work, st, target, i, base + a - get_int(work, st, st.SETATTRH, set));
            put_int(work, st, stride, i, na);
        }
    }
    // Names and values have separate running positions, since an item takes from one block or the
    // other. The tuple position is kept across items, because one derived member is spread over
    // several of them.
    int32_t next_name = 0, next_value = 0, positions = 0;
    int32_t tuple[MAX_SET_DIMENSION] = {};
    char name[NAMELEN + 1];
    for (int32_t r = 1; r <= records; ++r) {
        for (int32_t i = 1; i <= items; ++i) {
            const int32_t k = get_int(work, st, kind, i);
            const int32_t t = get_int(work, st, target, i);
            if (k == 4) {
                const int32_t n = name_entry(work, st, names, ++next_name, name);
                const int32_t s = add_primitive_member(work, st, get_int(work, st, object, i), name, n);
                if (s != 0) {
                    status = s == MEMBERS_DUPLICATE ? 4 : 1;
                    return;
                }
            } else if (k == 5) {
                // Builds the parents ahead of the first lookup. Later positions of the same tuple
                // and later records find them ready.
                if (r == 1 && positions == 0) {
                    BUILD_PARENT_SETS(work, st, t, status);
                    if (status != 0) {
                        status = 1;
                        return;
                    }
                }
                const int32_t n = name_entry(work, st, names, ++next_name, name);
                const int32_t m = member_of(work, st, get_int(work, st, object, i), name, n);
                if (m == 0) {
                    text_to_errtxt2(st, name, n);
                    status = 2;
                    return;
                }
                tuple[positions++] = m;
                // The tuple is complete only at the item of the last index position; until then
                // nothing is added to the set.
                if (positions == SET_DIMENSION(work, st, t)) {
                    positions = 0;
                    int32_t added = 0;
                    SET_HASH_ADD_MEMBER(work, st, t, tuple, added);
                    // Translates the result of the hash add into this function's own statuses: a
                    // result of 2, for example, becomes status 4, a member given twice.
                    static constexpr int32_t kMap[] = {0, 1, 4, 3, 2, 0};
                    if (added >= 1 && added <= 4) {
                        status = kMap[added];
                        st.ERRIA2 = t;
                        return;
                    }
                }
                if (get_int(work, st, st.SETELEMH, t) == 0) put_int(work, st, st.SETI4H, t, 0);
            } else {
                // Moves the item on to the next record's variable; t still holds the one for this
                // record.
                put_int(work, st, target, i, t + get_int(work, st, stride, i));
                const double value = get_real(work, st, values, ++next_value);
                // A negative mode reads past the value without storing it, so the value position
                // stays in step.
                if (mode >= 0 && !store_one(work, st, t, value, mode, false)) {
                    status = ITEMS_ALREADY_FIXED;
                    return;
                }
            }
        }
    }
}

void TRANSPOSE_VALUES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m, int32_t& status) {
    transpose<double>(work, st, handle, n, m, BLKREAL8, status);
}

void TRANSPOSE_INTEGERS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m,
                        int32_t& status) {
    transpose<int32_t>(work, st, handle, n, m, BLKINT, status);
}

void TRANSPOSE_INTEGERS_WIDE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t n, int32_t m,
                             int32_t& status) {
    // The elements are still copied as 4-byte integers; only the allocation counts 8-byte ones.
    // For 2 x 3 the block has 48 bytes, of which the first 24 hold the data.
    transpose<int32_t>(work, st, handle, n, m, BLKWORD8, status);
}

int32_t STORE_LINKED_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, BLOCK_HANDLE names, int32_t count) {
    int32_t empty = LFALSE, changed = 0;
    // Runs before the store, so a block without a valid name is refused while the set is still
    // untouched.
    VALIDATE_NAME_BLOCK(work, st, names, count, LFALSE, empty, changed);
    if (is_true(empty)) return ERR_ATTEMPT_IMPORT_INVALID_PRIMITIVE;
    int32_t status = 0;
    STORE_SET_MEMBERS(work, st, s, names, 1, count, status);
    switch (status) {
        case 0: return 0;
        case MEMBERS_NO_MEMORY: return ERR_GENERATOR_OUT_OF_MEMORY;
        case MEMBERS_ALREADY_DEFINED: return ERR_ATTEMPT_REDEFINE_PREVIOUSLY_DEFINED;
        case MEMBERS_NOT_WHOLE: return ERR_INVALID_NUMBER_DERIVED_SET;
        case MEMBERS_NOT_IN_PARENT: return ERR_DERIVED_SET_MEMBER_NOT;
        // ERRIA2 is set to the set being filled, while ERRIA1 keeps what the failed build
        // reported.
        case MEMBERS_BUILD_FAILED: st.ERRIA2 = s; return ERR_OUT_MEMORY_ALLOCATING_SET;
        // Only MEMBERS_DUPLICATE is left to arrive here, so a new status of STORE_SET_MEMBERS
        // needs its own case above.
        default: return ERR_SET_MEMBER_APPEARS_MORE;
    }
}
