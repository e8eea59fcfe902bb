// Set storage: member numbering and the member hash of sparse sets.
#include "engine/kernel/set_storage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/thread_count.h"

namespace {

constexpr int32_t kFirstCapacity = 100;  // NEXT_PRIME gives 101 tuples
// With 101 tuples and 409 slots, SET_HASH_ADD_MEMBER lets the count reach 50 before it grows the
// hash, so at least 359 slots are empty then and a probe soon meets one.
constexpr int32_t kBucketsPerTuple = 4;  // load below one eighth after a growth

// Statistics counters may be bumped by several lookup threads at once.
void count_up(int32_t& counter) {
    // Relaxed order is enough because the counter guards no other data; the atomic add just keeps
    // simultaneous bumps from being lost.
    std::atomic_ref<int32_t>(counter).fetch_add(1, std::memory_order_relaxed);
}

// Sizes the block whose handle is entry s of the per-set table to count
// integers (0 releases it); true on success. The handle entry is updated
// whatever happens, since a failed allocation may still have given a block.
bool size_set_block(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE table, int32_t s, int32_t count) {
    BLOCK_HANDLE h = get_int(work, st, table, s);
    int32_t c = count, rc = 0;
    SETBLK(BLKINT, c, work, st, h, rc);
    put_int(work, st, table, s, h);
    return rc == 0;
}

// Writes 0 back into the table entry, so that it does not go on naming a block that has been given
// up.
void release_set_block(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE table, int32_t s) {
    BLOCK_HANDLE h = get_int(work, st, table, s);
    RLSBLK(st, h);
    put_int(work, st, table, s, 0);
}

// Clears n slots of a bucket block on the engine's threads.
void clear_slots(const PRXTYPE& st, int32_t* slots, int32_t n) {
    // OpenMP needs a positive thread number, hence the lower bound of 1.
    const int threads = static_cast<int>(std::max<int32_t>(1, GET_THREAD_COUNT(st)));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t i = 0; i < n; ++i) slots[i] = 0;
}

// Primitive set of index position i of derived set s.
int32_t position_set(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i) {
    // The positions of s are consecutive entries of the list and i counts from 1, so position 1 is
    // the entry SETIXBEGH(s) itself.
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + i - 1);
}

// The entries of s end where those of s + 1 begin, so the begin table must also have an entry
// after the last set.
int32_t index_positions(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
}

// Grows the member hash of s: tuple capacity to the next prime at or above
// twice the old one (at least 101), buckets to the prime at or above four
// times that, then every member is hashed again.
bool grow_member_hash(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t n) {
    // The member numbers and the order of the tuples stay as they are; what changes is the slot in
    // which a member number is found, as the hash depends on the bucket count.
    count_up(st.SETHGROW);
    const int32_t cap = get_int(work, st, st.SETCAPH, s);
    int32_t new_cap = 0, new_size = 0;
    // For example, capacity 101 asks for 202 and gets 211; four times that is 844, which gives 853
    // buckets. A capacity of 0 starts at 101 and 409.
    NEXT_PRIME(2 * cap <= kFirstCapacity ? kFirstCapacity : 2 * cap, new_cap);
    NEXT_PRIME(kBucketsPerTuple * new_cap, new_size);
    // The tuples must survive this resize, since the hashing loop below reads them from the
    // resized block. The new capacity is recorded after the block is had, so a failure here leaves
    // the old one standing.
    if (!size_set_block(work, st, st.SETTUPH, s, new_cap * n)) return false;
    put_int(work, st, st.SETCAPH, s, new_cap);
    if (!size_set_block(work, st, st.SETBKTH, s, new_size)) return false;
    put_int(work, st, st.SETBKTSZH, s, new_size);

    // The addresses are fetched after both resizes, because size_set_block may have replaced the
    // handles.
    int32_t* slots = block_addr(work, st, get_int(work, st, st.SETBKTH, s));
    // The old slot contents were placed for another bucket count, so they must be gone before the
    // first member is entered.
    clear_slots(st, slots, new_size);
    const int32_t* tuples = block_addr(work, st, get_int(work, st, st.SETTUPH, s));
    const int32_t count = get_int(work, st, st.SETCARDH, s);
    // The stored tuples are distinct already, so the loop looks for an empty slot without
    // comparing tuples. Slots are numbered from 1, and 0 in a slot means empty.
    for (int32_t m = 1; m <= count; ++m) {
        int32_t h = 0;
        HASH_TUPLE(tuples + static_cast<int64_t>(m - 1) * n, n, new_size, h);
        while (slots[h - 1] != 0) h = h == new_size ? 1 : h + 1;
        slots[h - 1] = m;
    }
    return true;
}

}  // namespace

// A primitive set has no index positions but still counts as one-dimensional: its tuple is the
// member number alone.
int32_t SET_DIMENSION(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return std::max<int32_t>(1, index_positions(work, st, s));
}

int32_t SET_ARITY(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    if (s < 1 || s > st.NSETS) return -1;
    return SET_DIMENSION(work, st, s);
}

int32_t SET_POSITION_PARENT(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i) {
    return position_set(work, st, s, i);
}

int32_t IS_PRIMITIVE_SET(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return index_positions(work, st, s) == 0 ? LTRUE : LFALSE;
}

// Members count from 1, so in an empty set no number is in range.
int32_t IN_SET_RANGE(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t i) {
    return (i >= 1 && i <= get_int(work, st, st.SETCARDH, s)) ? LTRUE : LFALSE;
}

// The tuple comes from one of three places: the stored list when SETI4H(s) is 0, the member number
// itself for a primitive set, and otherwise a mixed-radix split of m. The caller's array must have
// room for the arity of s.
void MEMBER_INDEX_TUPLE(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t m, int32_t& n,
                        int32_t* tuple) {
    const int32_t arity = SET_ARITY(work, st, s);
    // The weight array below has MAX_SET_DIMENSION entries, so a set with more positions is turned
    // away here.
    if (arity < 1 || (s >= 1 && index_positions(work, st, s) > MAX_SET_DIMENSION)) {
        n = -1;
        return;
    }
    n = arity;
    if (get_int(work, st, st.SETI4H, s) == 0) {
        const int32_t* tuples = block_addr(work, st, get_int(work, st, st.SETTUPH, s));
        std::memcpy(tuple, tuples + static_cast<int64_t>(m - 1) * n, sizeof(int32_t) * n);
        return;
    }
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) {
        tuple[0] = m;
        return;
    }
    // Mixed radix, last position fastest.
    int64_t weight[MAX_SET_DIMENSION];
    // A position's weight is the number of members that pass before its value changes, the product
    // of the cardinalities after it. Cardinalities 2, 3, 4 give weights 12, 4, 1. The index i
    // counts from 0 and position_set from 1, hence i + 2 for the following position.
    weight[n - 1] = 1;
    for (int32_t i = n - 2; i >= 0; --i)
        weight[i] = weight[i + 1] * get_int(work, st, st.SETCARDH, position_set(work, st, s, i + 2));
    // With weights 12, 4, 1, member 18 gives 17 / 12 + 1 = 2 and leaves 6, then 5 / 4 + 1 = 2 and
    // leaves 2, then 2: the tuple (2, 2, 2). The - 1 and + 1 change between numbers from 1 and
    // remainders from 0.
    int64_t h = m;
    for (int32_t i = 0; i < n; ++i) {
        tuple[i] = static_cast<int32_t>((h - 1) / weight[i] + 1);
        h = (h - 1) % weight[i] + 1;
    }
}

// The start positions let a caller compare with a tuple inside a packed list without computing an
// address. With n = 0 the result is equality.
void COMPARE_TUPLES(const int32_t* a, int32_t ia, const int32_t* b, int32_t ib, int32_t n,
                    int32_t& result) {
    result = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t x = a[ia - 1 + k], y = b[ib - 1 + k];
        if (x != y) {
            result = x > y ? 1 : -1;
            return;
        }
    }
}

// Linear probing from the tuple's hash slot. A slot holds a member number, and the tuple behind
// that number decides whether it is a match. The meaning of out depends on the result, so the
// result must be tested first.
int32_t FIND_SET_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple, int32_t& out) {
    out = -1;
    const int32_t size = get_int(work, st, st.SETBKTSZH, s);
    // A set without a hash (none yet, or a dense set after building) is read
    // by mixed radix, never through here.
    if (size < 1) return LFALSE;
    count_up(st.SETHLOOK);
    const int32_t n = SET_DIMENSION(work, st, s);
    const int32_t* slots = block_addr(work, st, get_int(work, st, st.SETBKTH, s));
    const int32_t* tuples = block_addr(work, st, get_int(work, st, st.SETTUPH, s));
    int32_t h = 0;
    HASH_TUPLE(tuple, n, size, h);
    // At most one pass over the slots, so that the search ends even when none is empty.
    for (int32_t k = 0; k < size; ++k) {
        const int32_t v = slots[h - 1];
        // Insertion takes the first empty slot on the same path, so a tuple not met before this
        // slot is not in the hash.
        if (v == 0) {
            out = h;
            return LFALSE;
        }
        int32_t cmp = 0;
        // Tuples are packed n integers apiece: with n = 2, member 3 starts at element 5.
        COMPARE_TUPLES(tuple, 1, tuples, (v - 1) * n + 1, n, cmp);
        if (cmp == 0) {
            out = v;
            return LTRUE;
        }
        count_up(st.SETHCOLL);
        h = h == size ? 1 : h + 1;
    }
    out = -1;
    return LFALSE;
}

// The parents take the tuple's values from left to right, as many as their dimension. With a
// primitive parent and then a two-dimensional one, (4, 2, 7) is tested as 4 and then (2, 7).
int32_t TUPLE_IN_PARENTS(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple) {
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) return IN_SET_RANGE(work, st, s, tuple[0]);
    const int32_t n = SET_DIMENSION(work, st, s);
    const int32_t first = get_int(work, st, st.SETDEPBEGH, s);
    const int32_t end = get_int(work, st, st.SETDEPBEGH, s + 1);
    int32_t used = 0;  // tuple values consumed so far
    for (int32_t k = first; k < end; ++k) {
        const int32_t y = get_int(work, st, st.SETDEPH, k);
        if (is_true(IS_PRIMITIVE_SET(work, st, y))) {
            // The length is tested first, so that no value beyond the tuple is read.
            if (used + 1 > n || !is_true(IN_SET_RANGE(work, st, y, tuple[used]))) return LFALSE;
            used += 1;
        } else if (get_int(work, st, st.SETI4H, y) == 0) {
            // In a sparse parent a combination of valid single members need not exist, so the
            // whole partial tuple is looked up in its hash.
            const int32_t dy = SET_DIMENSION(work, st, y);
            int32_t slot = 0;
            if (used + dy > n || !is_true(FIND_SET_MEMBER(work, st, y, tuple + used, slot))) return LFALSE;
            used += dy;
        } else {
            // A dense parent is numbered over the full product of its positions, so it is enough
            // that the values are in range one by one.
            const int32_t dy = SET_DIMENSION(work, st, y);
            if (used + dy > n) return LFALSE;
            for (int32_t i = 1; i <= dy; ++i)
                if (!is_true(IN_SET_RANGE(work, st, position_set(work, st, y, i), tuple[used + i - 1])))
                    return LFALSE;
            used += dy;
        }
    }
    return LTRUE;
}

// Any members the set had are dropped. The sizes are zeroed first and recorded again one at a
// time, after the block they describe is had; after a failure, SETBKTSZH is therefore 0 and
// FIND_SET_MEMBER finds nothing.
void SET_HASH_INIT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    status = 0;
    release_set_block(work, st, st.SETTUPH, s);
    release_set_block(work, st, st.SETLATEVARH, s);
    release_set_block(work, st, st.SETBKTH, s);
    put_int(work, st, st.SETLATECAPH, s, 0);
    put_int(work, st, st.SETBKTSZH, s, 0);
    put_int(work, st, st.SETCAPH, s, 0);
    put_int(work, st, st.SETCARDH, s, 0);

    const int32_t n = SET_DIMENSION(work, st, s);
    int32_t cap = 0, size = 0;
    NEXT_PRIME(kFirstCapacity, cap);
    NEXT_PRIME(kBucketsPerTuple * cap, size);
    if (!size_set_block(work, st, st.SETTUPH, s, n * cap)) {
        status = 1;
        return;
    }
    put_int(work, st, st.SETCAPH, s, cap);
    if (!size_set_block(work, st, st.SETLATEVARH, s, cap)) {
        status = 1;
        return;
    }
    put_int(work, st, st.SETLATECAPH, s, cap);
    if (!size_set_block(work, st, st.SETBKTH, s, size)) {
        status = 1;
        return;
    }
    put_int(work, st, st.SETBKTSZH, s, size);
    // FIND_SET_MEMBER takes 0 as an empty slot, so the new block must be cleared before its first
    // use.
    clear_slots(st, block_addr(work, st, get_int(work, st, st.SETBKTH, s)), size);
}

void SET_HASH_ADD_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple,
                         int32_t& status) {
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) {
        status = SET_ADD_PRIMITIVE;
        return;
    }
    int32_t rc = 0;
    // The parents must be built before the membership test, which reads their cardinalities and
    // hashes.
    BUILD_PARENT_SETS(work, st, s, rc);
    if (rc != 0) {
        status = SET_ADD_PARENT_FAILED;
        return;
    }
    if (!is_true(TUPLE_IN_PARENTS(work, st, s, tuple))) {
        status = SET_ADD_NOT_IN_PARENTS;
        return;
    }
    const int32_t n = SET_DIMENSION(work, st, s);
    // Growth comes before the lookup because the free slot found is good for the present bucket
    // count alone. With capacity 101 the limit is 50, so adding the 51st member grows the hash.
    if (get_int(work, st, st.SETCARDH, s) >= get_int(work, st, st.SETCAPH, s) / 2 &&
        !grow_member_hash(work, st, s, n)) {
        status = SET_ADD_NO_MEMORY;
        return;
    }
    int32_t slot = 0;
    if (is_true(FIND_SET_MEMBER(work, st, s, tuple, slot))) {
        std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
        // On entry length is the room in ERRTXT2; on return it is the length of the duplicate's
        // text, which is passed on in the error fields.
        int32_t length = static_cast<int32_t>(sizeof st.ERRTXT2), extra = 0;
        SET_MEMBER_TEXT(work, st, s, slot, st.ERRTXT2, length, extra);
        st.ERRIA1 = length;
        st.ERRIA3 = length;
        st.ERRIA2 = s;
        status = SET_ADD_DUPLICATE;
        return;
    }
    if (slot < 1) {  // no empty slot: cannot happen below the load limit
        status = SET_ADD_NO_MEMORY;
        return;
    }
    // The new member's number is the raised count. That number goes into the free slot, and the
    // tuple goes to the matching place in the list, where later probes compare it.
    const int32_t count = get_int(work, st, st.SETCARDH, s) + 1;
    put_int(work, st, st.SETCARDH, s, count);
    put_int(work, st, get_int(work, st, st.SETBKTH, s), slot, count);
    int32_t* tuples = block_addr(work, st, get_int(work, st, st.SETTUPH, s));
    std::memcpy(tuples + static_cast<int64_t>(count - 1) * n, tuple, sizeof(int32_t) * n);
    status = SET_ADD_OK;
}

// Neither the parents nor duplicates are tested and no bucket is written, so the caller answers
// for the tuple and FIND_SET_MEMBER does not learn of it.
void SET_APPEND_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* tuple,
                       int32_t& status) {
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) {
        status = SET_ADD_PRIMITIVE;
        return;
    }
    const int32_t n = SET_DIMENSION(work, st, s);
    const int32_t cap = get_int(work, st, st.SETCAPH, s);
    int32_t count = get_int(work, st, st.SETCARDH, s);
    if (count >= cap) {
        // Doubling keeps resizes rare: the capacity goes from 0 to 100, then 200, then 400. No
        // prime is needed, as nothing is hashed.
        const int32_t new_cap = std::max<int32_t>(kFirstCapacity, 2 * cap);
        if (!size_set_block(work, st, st.SETTUPH, s, new_cap * n)) {
            status = SET_ADD_NO_MEMORY;
            return;
        }
        put_int(work, st, st.SETCAPH, s, new_cap);
    }
    ++count;
    put_int(work, st, st.SETCARDH, s, count);
    int32_t* tuples = block_addr(work, st, get_int(work, st, st.SETTUPH, s));
    std::memcpy(tuples + static_cast<int64_t>(count - 1) * n, tuple, sizeof(int32_t) * n);
    status = SET_ADD_OK;
}

void SET_APPEND_PRODUCT(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* card, int32_t n,
                        int32_t& status) {
    if (is_true(IS_PRIMITIVE_SET(work, st, s))) {
        status = SET_ADD_PRIMITIVE;
        return;
    }
    int64_t product = 1;
    // A negative cardinality counts as 0, so the product is not negative.
    for (int32_t i = 0; i < n; ++i) product *= std::max(card[i], 0);
    const int32_t count = get_int(work, st, st.SETCARDH, s);
    const int64_t total = count + product;
    // The block size, total * n integers, is passed on as a 32-bit count, so it is tested in 64
    // bits first.
    if (n < 1 || n > MAX_SET_DIMENSION || n != SET_DIMENSION(work, st, s) || total * n > INTBIG) {
        status = SET_ADD_NO_MEMORY;
        return;
    }
    // This must come before the division by the last cardinality, which may be 0 here. The set
    // stays as it was.
    if (product == 0) {
        status = SET_ADD_OK;
        return;
    }
    // The final size is known, so the block is sized to it exactly, without doubling.
    if (total > get_int(work, st, st.SETCAPH, s)) {
        if (!size_set_block(work, st, st.SETTUPH, s, static_cast<int32_t>(total * n))) {
            status = SET_ADD_NO_MEMORY;
            return;
        }
        put_int(work, st, st.SETCAPH, s, static_cast<int32_t>(total));
    }
    put_int(work, st, st.SETCARDH, s, static_cast<int32_t>(total));
    // Writing starts after the members already there, at the count read before SETCARDH was
    // raised.
    int32_t* out = block_addr(work, st, get_int(work, st, st.SETTUPH, s)) + static_cast<int64_t>(count) * n;
    // The leading positions' counters, then a run over the last position.
    int32_t lead[MAX_SET_DIMENSION];
    std::fill(lead, lead + n, 1);
    const int32_t last = card[n - 1];
    // Cardinalities 2 and 3 give two runs of three: (1,1), (1,2), (1,3), then (2,1), (2,2), (2,3).
    for (int64_t runs = product / last; runs > 0; --runs) {
        for (int32_t j = 1; j <= last; ++j) {
            for (int32_t i = 0; i < n - 1; ++i) out[i] = lead[i];
            out[n - 1] = j;
            out += n;
        }
        // Moves the leading counters on like an odometer, with the carry running to the left. The
        // first counter is not reset, so it passes its limit after the last run, when it is no
        // longer read. With n = 1 there is nothing to move.
        int32_t i = n - 2;
        while (i > 0 && lead[i] >= card[i]) lead[i--] = 1;
        if (i >= 0) ++lead[i];
    }
    status = SET_ADD_OK;
}

// The blocks of the single sets go first, since their handles stand in the tables released
// afterwards. A table that does not exist yet has no entries to read, hence the tests.
void RELEASE_SET_HASHES(WORKWORD* work, PRXTYPE& st) {
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        if (st.SETTUPH > 0) release_set_block(work, st, st.SETTUPH, s);
        if (st.SETBKTH > 0) release_set_block(work, st, st.SETBKTH, s);
        if (st.SETLATEVARH > 0) release_set_block(work, st, st.SETLATEVARH, s);
    }
    // The loop takes addresses, so that RLSBLK works on the state record's own handle fields and
    // not on copies.
    for (BLOCK_HANDLE* h : {&st.SETTUPH, &st.SETBKTH, &st.SETBKTSZH, &st.SETCAPH, &st.SETCARDH,
                            &st.SETLATEH, &st.SETLATEVARH, &st.SETLATECAPH})
        RLSBLK(st, *h);
}
