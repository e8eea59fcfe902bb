// Member index of sparse derived sets, by the value at one index position.
#include "engine/kernel/member_index.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

namespace {

// The members of one set by their value at one position: the members with
// value v are members[start[v - 1] .. start[v] - 1], ascending. It stands for
// the set while its member count and tuple block are the ones it was made from.
struct PositionIndex {
    int32_t count = 0;
    BLOCK_HANDLE tuples = 0;
    std::vector<int32_t> start;
    std::vector<int32_t> members;
};

struct MemberIndex {
    std::mutex lock;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<const PositionIndex>> positions;
};

// The index of set s (d positions) by position p; null when a member's value
// there lies outside its parent set.
std::shared_ptr<const PositionIndex> make_index(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t d,
                                                int32_t p) {
    auto index = std::make_shared<PositionIndex>();
    index->count = get_int(work, st, st.SETCARDH, s);
    index->tuples = get_int(work, st, st.SETTUPH, s);
    const int32_t values = get_int(work, st, st.SETCARDH, SET_POSITION_PARENT(work, st, s, p));
    const int32_t* tuples = block_addr(work, st, index->tuples);
    index->start.assign(static_cast<size_t>(std::max(values, 0)) + 1, 0);
    for (int32_t m = 1; m <= index->count; ++m) {
        const int32_t v = tuples[static_cast<int64_t>(m - 1) * d + p - 1];
        if (v < 1 || v > values) return nullptr;
        ++index->start[static_cast<size_t>(v)];
    }
    for (size_t v = 1; v < index->start.size(); ++v) index->start[v] += index->start[v - 1];
    index->members.resize(static_cast<size_t>(index->count));
    std::vector<int32_t> next(index->start.begin(), index->start.end() - 1);
    for (int32_t m = 1; m <= index->count; ++m) {
        const int32_t v = tuples[static_cast<int64_t>(m - 1) * d + p - 1];
        index->members[static_cast<size_t>(next[static_cast<size_t>(v - 1)]++)] = m;
    }
    return index;
}

// Members of s whose fixed positions match, each passed to take(member, tuple).
template <typename Take>
bool each_match(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, Take take) {
    if (st.MEMBINDEX == 0 || s < 1 || s > st.NSETS) return false;
    // Built (the mark is published after the members), sparse, derived.
    if (LOAD_INT_ELEMENT_ACQUIRE(block_addr(work, st, st.SETI5H), s) < 1) return false;
    if (get_int(work, st, st.SETI4H, s) != 0 || is_true(IS_PRIMITIVE_SET(work, st, s))) return false;
    const int32_t d = SET_DIMENSION(work, st, s);
    int32_t p = 0;
    for (int32_t i = 1; i <= d && p == 0; ++i)
        if (fixed[i - 1] >= 1) p = i;
    if (p == 0) return false;
    const int32_t count = get_int(work, st, st.SETCARDH, s);
    const BLOCK_HANDLE tuples = get_int(work, st, st.SETTUPH, s);
    if (count > 0 && tuples <= 0) return false;

    auto& all = *reinterpret_cast<MemberIndex*>(st.MEMBINDEX);
    std::shared_ptr<const PositionIndex> index;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        auto& slot = all.positions[{s, p}];
        if (!slot || slot->count != count || slot->tuples != tuples) slot = make_index(work, st, s, d, p);
        index = slot;
    }
    if (!index) return false;
    const int32_t v = fixed[p - 1];
    if (static_cast<size_t>(v) >= index->start.size()) return true;  // no member has it
    const int32_t* data = block_addr(work, st, tuples);
    for (int32_t k = index->start[static_cast<size_t>(v - 1)]; k < index->start[static_cast<size_t>(v)]; ++k) {
        const int32_t m = index->members[static_cast<size_t>(k)];
        const int32_t* tuple = data + static_cast<int64_t>(m - 1) * d;
        bool match = true;
        for (int32_t i = p + 1; i <= d && match; ++i) match = fixed[i - 1] < 1 || tuple[i - 1] == fixed[i - 1];
        if (match) take(m, tuple);
    }
    return true;
}

}  // namespace

MemberIndexScope::MemberIndexScope(PRXTYPE& st) : st_(st), saved_(st.MEMBINDEX) {
    st_.MEMBINDEX = reinterpret_cast<intptr_t>(new MemberIndex);
}

MemberIndexScope::~MemberIndexScope() {
    delete reinterpret_cast<MemberIndex*>(st_.MEMBINDEX);
    st_.MEMBINDEX = saved_;
}

bool MATCHING_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, std::vector<int32_t>& members) {
    members.clear();
    return MEMBER_PICKS_OF(work, st, s, fixed, members);
}

bool MEMBER_PICKS_OF(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, std::vector<int32_t>& picks) {
    const size_t first = picks.size();
    if (each_match(work, st, s, fixed, [&](int32_t m, const int32_t*) { picks.push_back(m); })) return true;
    picks.resize(first);
    return false;
}

bool MEMBER_PICKS_AT(WORKWORD* work, PRXTYPE& st, int32_t s, const int32_t* fixed, int32_t free, int32_t n,
                     std::vector<int32_t>& picks) {
    const size_t first = picks.size();
    const bool served = each_match(work, st, s, fixed, [&](int32_t, const int32_t* tuple) {
        if (tuple[free - 1] >= 1 && tuple[free - 1] <= n) picks.push_back(tuple[free - 1]);
    });
    if (!served) {
        picks.resize(first);
        return false;
    }
    std::sort(picks.begin() + static_cast<std::ptrdiff_t>(first), picks.end());
    return true;
}
