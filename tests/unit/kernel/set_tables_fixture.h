// Test helper: a work array and state record with the set tables of a small
// compiled model, filled the way the compiler leaves them. Sets are added in
// order; tables of the "n + 1" style (SETIXBEGH, SETDEPBEGH, SETATTRH,
// SETCONDBEGH) get their end entry as each set is added.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/set_storage.h"


// Builds set tables by hand on a real work array, so code that reads them can be tested without
// running the compiler. Sets get numbers 1, 2, 3 and so on in the order they are added.
// primitive() and derived() bracket their own entries between begin_set() and end_set(), and a
// parent must be added before a set that names it.
class SetTablesFixture : public ::testing::Test {
protected:
    static constexpr int32_t kMaxSets = 300;

    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        work_.assign(1 << 22, 0);
        PRAXHEAPSZ(*st_, static_cast<int64_t>(work_.size()) * 4);
        INTMEM(work(), st());
        PRXTYPE& s = st();
        // One entry more than kMaxSets, because set s also writes the end entry at s + 1: with 300
        // sets the last one is entry 301.
        for (BLOCK_HANDLE* h : {&s.SETIXBEGH, &s.SETDEPBEGH, &s.SETELEMH, &s.SETCARDH, &s.SETI4H, &s.SETI5H,
                                &s.SETTUPH, &s.SETCAPH, &s.SETBKTH, &s.SETBKTSZH, &s.SETLATEH, &s.SETLATEVARH,
                                &s.SETLATECAPH, &s.SETATTRH, &s.SETVARH, &s.SETCONDBEGH})
            table(*h, kMaxSets + 1);
        table(s.IXSETLSTH, 4096);
        table(s.SETDEPH, 4096);
        table(s.SETCONDH, 256);
        s.MAXSETS = kMaxSets;
        // The first set's ranges start at position 1. Later starts need no such seed, as the end
        // entry of set s doubles as the start of set s + 1.
        for (BLOCK_HANDLE h : {s.SETIXBEGH, s.SETDEPBEGH, s.SETATTRH, s.SETCONDBEGH}) put(h, 1, 1);
    }

    // A primitive set with the given members; returns its number.
    int32_t primitive(const std::string& name, const std::vector<std::string>& members,
                      const std::vector<std::string>& attributes = {}) {
        const int32_t s = begin_set(name, attributes);
        // Taken before the inserts: members_of() expects the names at consecutive entries from
        // here.
        put(st().SETELEMH, s, st().NELEMS + 1);
        for (const std::string& m : members) insert_member(m);
        put(st().SETCARDH, s, static_cast<int32_t>(members.size()));
        // Sets a primitive set apart from derived(), which stores 0 here.
        put(st().SETI4H, s, -1);
        put(st().SETI5H, s, 0);  // variables not laid out yet
        end_set(s, {}, {});
        return s;
    }

    // A derived set over the given parents, not built yet.
    int32_t derived(const std::string& name, const std::vector<int32_t>& parents,
                    const std::vector<std::string>& attributes = {}) {
        const int32_t s = begin_set(name, attributes);
        std::vector<int32_t> positions;
        // Flattens the parents to primitive sets. A primitive parent has an empty position range
        // and stands for itself; a derived one hands over its own list. With primitive sets 1 and
        // 2 and set 3 over {1, 2}, parents {3, 1} give positions 1, 2, 1.
        for (int32_t p : parents) {
            const int32_t first = get(st().SETIXBEGH, p), end = get(st().SETIXBEGH, p + 1);
            if (end == first) positions.push_back(p);
            for (int32_t k = first; k < end; ++k) positions.push_back(get(st().IXSETLSTH, k));
        }
        put(st().SETI4H, s, 0);
        put(st().SETI5H, s, 0);
        end_set(s, positions, parents);
        return s;
    }

    // Gives set s (the last one added) a condition of the given words.
    void condition(int32_t s, const std::vector<int32_t>& words) {
        // Call at most once per set and before the next set is added, since the end entry is moved
        // here and the next set would already have started at the old one.
        const int32_t first = get(st().SETCONDBEGH, s);
        for (size_t i = 0; i < words.size(); ++i) put(st().SETCONDH, first + static_cast<int32_t>(i), words[i]);
        st().NSETCOND += static_cast<int32_t>(words.size());
        put(st().SETCONDBEGH, s + 1, first + static_cast<int32_t>(words.size()));
    }

    void insert_member(const std::string& m) {
        int32_t status = 0;
        NAME_TABLE_INSERT(work(), st(), st().ELEMNAMEH, st().NELEMS, st().MAXELEMS, m.data(),
                          static_cast<int32_t>(m.size()), st().ELEMHASHH, st().ELEMHASHSZ, status);
        // A failure leaves only this helper; the caller goes on, with the test marked as failed.
        ASSERT_EQ(status, 0);
    }

    std::vector<int32_t> tuple_of(int32_t s, int32_t m) {
        std::vector<int32_t> t(MAX_SET_DIMENSION, 0);
        int32_t n = 0;
        MEMBER_INDEX_TUPLE(work(), st(), s, m, n, t.data());
        // A negative count becomes an empty tuple, so callers cannot tell it from a count of zero.
        t.resize(n < 0 ? 0 : n);
        return t;
    }
    std::string member_name(int32_t entry) {
        char buf[NAMELEN];
        int32_t len = 0;
        GET_PACKED_NAME(block_addr(work(), st(), st().ELEMNAMEH), entry, NAMELEN, buf, len);
        return std::string(buf, len);
    }
    // The names of the members of primitive set s.
    std::vector<std::string> members_of(int32_t s) {
        std::vector<std::string> names;
        // Members count from 1: a start of 5 and a cardinality of 3 read entries 5, 6 and 7.
        for (int32_t j = 1; j <= get(st().SETCARDH, s); ++j) names.push_back(member_name(get(st().SETELEMH, s) + j - 1));
        return names;
    }

    // Takes the handle by reference so that the allocation can set it, then clears entries 1 to n
    // itself.
    void table(BLOCK_HANDLE& h, int32_t n) {
        int32_t count = n, status = 0;
        SETBLK(BLKINT, count, work(), st(), h, status);
        ASSERT_EQ(status, 0);
        for (int32_t i = 1; i <= n; ++i) put(h, i, 0);
    }
    // Looks the block address up at each access, so no pointer is held across a later allocation.
    void put(BLOCK_HANDLE h, int32_t i, int32_t v) { PUT_INT_ELEMENT(block_addr(work(), st(), h), i, v); }
    int32_t get(BLOCK_HANDLE h, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

private:
    int32_t begin_set(const std::string& name, const std::vector<std::string>& attributes) {
        const int32_t s = st().NSETS + 1;
        int32_t status = 0;
        // A copy goes to the insert; NSETS itself is set explicitly below.
        int32_t count = st().NSETS;
        NAME_TABLE_INSERT(work(), st(), st().SETNAMEH, count, set_name_cap_, name.data(),
                          static_cast<int32_t>(name.size()), st().SETHASHH, st().SETHASHSZ, status);
        EXPECT_EQ(status, 0);
        st().NSETS = s;
        for (const std::string& a : attributes) {
            NAME_TABLE_INSERT(work(), st(), st().ATTRNAMEH, st().NATTRS, st().MAXATTRS, a.data(),
                              static_cast<int32_t>(a.size()), st().ATTRHASHH, st().ATTRHASHSZ, status);
            EXPECT_EQ(status, 0);
        }
        put(st().SETATTRH, s + 1, st().NATTRS + 1);
        return s;
    }
    // Appends the set's positions and parents and closes its ranges. For set 3 over {1, 2}
    // starting at 1, positions fill entries 1 and 2, the end entry becomes 3 and NIXSETLST 2. The
    // condition range starts out empty.
    void end_set(int32_t s, const std::vector<int32_t>& positions, const std::vector<int32_t>& parents) {
        int32_t ix = get(st().SETIXBEGH, s);
        for (int32_t p : positions) put(st().IXSETLSTH, ix++, p);
        put(st().SETIXBEGH, s + 1, ix);
        st().NIXSETLST = ix - 1;
        int32_t dep = get(st().SETDEPBEGH, s);
        for (int32_t p : parents) put(st().SETDEPH, dep++, p);
        put(st().SETDEPBEGH, s + 1, dep);
        st().NSETDEP = dep - 1;
        put(st().SETCONDBEGH, s + 1, get(st().SETCONDBEGH, s));
    }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    // Capacity of the set name table, kept apart from MAXSETS, which SetUp() fixes at kMaxSets.
    int32_t set_name_cap_ = 0;
};
