// Members of sparse derived sets found by the values at some of their index
// positions. A loop that fixes positions of a set to enclosing loops' indexes
// walks the few members that match instead of testing every candidate.
// An index is built for a set and position at its first use and lives while
// one generation runs (its sets do not change then); outside a generation
// there is none and the loops walk their sets as they stand.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/set_storage.h"

// Publishes an empty member index in the state record for the scope of one
// generation; the one before it (normally none) comes back at the end.
class MemberIndexScope {
public:
    explicit MemberIndexScope(PRXTYPE& st);
    ~MemberIndexScope();
    MemberIndexScope(const MemberIndexScope&) = delete;
    MemberIndexScope& operator=(const MemberIndexScope&) = delete;

private:
    PRXTYPE& st_;
    intptr_t saved_;
};

// The member numbers, ascending, of set s whose positions i with
// fixed[i - 1] >= 1 hold those values (fixed has one entry per position of
// s; 0 leaves a position free). False when no index serves: no generation
// is running, s is not a built sparse derived set, or no position is fixed.
// Safe on several threads.
bool MATCHING_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, std::vector<int32_t>& members);

// The values a loop over a primitive set of n members gives its index when
// its condition starts with the membership test of a tuple in set s, each
// position holding an index variable (ids), and this loop's own index is id
// `own`: the values v in 1..n, ascending, for which the tuple is a member,
// the other positions holding value_of(id). False when no index serves or
// the tuple does not name the loop's index exactly once, beside indexes of
// enclosing loops (ids below own). The values are appended to picks.
template <typename ValueOf>
bool MEMBER_TEST_PICKS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t count, const int32_t* ids, int32_t own,
                       int32_t n, ValueOf value_of, std::vector<int32_t>& picks);

// The members, ascending, a loop over derived set s visits when its
// condition starts with equality tests of pairs of index variables
// (left[i], right[i]), each pair naming one of the loop's own indexes (ids
// own .. own + d - 1 for its d positions) and an enclosing loop's index (id
// below own), whose value is value_of(id). False when no index serves or a
// pair is of another kind. The members are appended to picks.
template <typename ValueOf>
bool BINDING_TEST_PICKS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t count, const int32_t* left,
                        const int32_t* right, int32_t own, ValueOf value_of, std::vector<int32_t>& picks);

// ---- implementation of the templates ----
bool MEMBER_PICKS_AT(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, int32_t free, int32_t n,
                     std::vector<int32_t>& picks);
bool MEMBER_PICKS_OF(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, std::vector<int32_t>& picks);

template <typename ValueOf>
bool MEMBER_TEST_PICKS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t count, const int32_t* ids, int32_t own,
                       int32_t n, ValueOf value_of, std::vector<int32_t>& picks) {
    if (st.MEMBINDEX == 0 || count < 2 || count > MAX_SET_DIMENSION) return false;
    int32_t fixed[MAX_SET_DIMENSION];
    int32_t free = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] == own) {
            if (free != 0) return false;
            free = i + 1;
            fixed[i] = 0;
            continue;
        }
        if (ids[i] < 1 || ids[i] > own) return false;  // not an enclosing loop's
        fixed[i] = value_of(ids[i]);
        if (fixed[i] < 1) return false;
    }
    return free != 0 && MEMBER_PICKS_AT(work, st, s, fixed, free, n, picks);
}

template <typename ValueOf>
bool BINDING_TEST_PICKS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t count, const int32_t* left,
                        const int32_t* right, int32_t own, ValueOf value_of, std::vector<int32_t>& picks) {
    if (st.MEMBINDEX == 0 || count < 1 || s < 1 || s > st.NSETS) return false;
    const int32_t d = SET_DIMENSION(work, st, s);
    if (d > MAX_SET_DIMENSION) return false;
    int32_t fixed[MAX_SET_DIMENSION] = {};
    for (int32_t i = 0; i < count; ++i) {
        const bool left_own = left[i] >= own && left[i] < own + d;
        const bool right_own = right[i] >= own && right[i] < own + d;
        if (left_own == right_own) return false;
        const int32_t mine = left_own ? left[i] : right[i];
        const int32_t outer = left_own ? right[i] : left[i];
        if (outer < 1 || outer >= own) return false;
        const int32_t v = value_of(outer);
        int32_t& f = fixed[mine - own];
        if (v < 1 || (f != 0 && f != v)) return false;
        f = v;
    }
    return MEMBER_PICKS_OF(work, st, s, fixed, picks);
}
