// The argument resolvers of workbook and database links, called directly:
// default names, the pass rules of database inputs, the extra terminator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/link_arguments.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

// Holds one link statement as the resolver takes it: a text block with the end positions of its
// literals, and two parallel lists for the objects. A test calls texts() and objects(), then
// odbcargs(), which changes these same fields, and then literals() to read the outcome.
class LinkArguments : public RowsEngine {
protected:
    void SetUp() override {
        RowsEngine::SetUp();
        a_ = add_set("A");
        b_ = add_set("B");
        // T is derived from A and B and has the attribute V, so the default names T, V, A and B
        // can each be told apart in the results.
        t_ = add_set("T", {a_, b_}, {"V"});
        tables();
    }
    // The derived destructor runs before the base class members are destroyed, so st() can still
    // be used to give the four blocks back.
    ~LinkArguments() override { release(); }

    // The statement's texts as literal blocks.
    void texts(const std::vector<std::string>& lits) {
        for (const std::string& l : lits) {
            int32_t s = 0;
            APPEND_TEXT_LITERAL(work(), st(), littext_, used_, textcap_, l.data(), static_cast<int32_t>(l.size()),
                                s);
            ASSERT_EQ(s, 0);
            ++ntxtlit_;
        }
        // The block gets at least one word even when the statement has no texts, so that a size of
        // 0 is never requested.
        int32_t n = std::max(ntxtlit_, 1), s = 0;
        SETBLK(BLKINT, n, work(), st(), litend_, s);
        endcap_ = n;
        int32_t at = 0;
        for (int32_t k = 1; k <= ntxtlit_; ++k) {
            // Each end counts the literal's terminator. For "src" and "TAB" the ends are 4 and 8.
            at += static_cast<int32_t>(lits[static_cast<size_t>(k - 1)].size()) + 1;
            PUT_INT_ELEMENT(block_addr(work(), st(), litend_), k, at);
        }
    }
    // The first number of each pair goes to obj_ and the second to kind_ at the same index,
    // counted from 1. The resolver gets both lists and may shorten them through n_.
    void objects(const std::vector<std::pair<int32_t, int32_t>>& list) {
        n_ = static_cast<int32_t>(list.size());
        for (BLOCK_HANDLE* h : {&obj_, &kind_}) {
            int32_t size = std::max(n_, 1), s = 0;
            SETBLK(BLKINT, size, work(), st(), *h, s);
        }
        for (int32_t i = 1; i <= n_; ++i) {
            PUT_INT_ELEMENT(block_addr(work(), st(), obj_), i, list[static_cast<size_t>(i - 1)].first);
            PUT_INT_ELEMENT(block_addr(work(), st(), kind_), i, list[static_cast<size_t>(i - 1)].second);
        }
    }
    // The literals after a resolver, and the extra terminator after them.
    std::vector<std::string> literals() {
        std::vector<std::string> r;
        const char* c = reinterpret_cast<const char*>(block_addr(work(), st(), littext_));
        int32_t previous = 0, end = 0;
        for (int32_t k = 1; k <= ntxtlit_; ++k) {
            GET_INT_ELEMENT(block_addr(work(), st(), litend_), k, end);
            // The end includes the terminator, hence the - 1. With ends 4 and 8 the second text
            // starts at offset 4 and has 8 - 4 - 1 = 3 characters.
            r.emplace_back(c + previous, static_cast<size_t>(end - previous - 1));
            previous = end;
        }
        EXPECT_EQ(c[end], 0);  // the extra terminator
        return r;
    }
    // Passes the fixture's own counts and handles, so new literals and a smaller n_ are visible to
    // the test afterwards. The positions found for source, table and columns are dropped; only the
    // status is returned.
    int32_t odbcargs(int32_t pass) {
        int32_t capacity = n_, dsn = 0, table = 0, columns = 0, s = 0;
        ODBCARGS(work(), st(), t_, pass, n_, capacity, litend_, littext_, ntxtlit_, endcap_, textcap_, obj_, kind_,
                 dsn, table, columns, s);
        return s;
    }
    void release() {
        for (BLOCK_HANDLE* h : {&litend_, &littext_, &obj_, &kind_}) RLSBLK(st(), *h);
    }

    int32_t a_ = 0, b_ = 0, t_ = 0;
    BLOCK_HANDLE litend_ = 0, littext_ = 0, obj_ = 0, kind_ = 0;
    int32_t ntxtlit_ = 0, used_ = 0, textcap_ = 0, endcap_ = 0, n_ = 0;
};

// Only the source is given, so the table takes the set's name T. Pass 2 drops the value object V,
// and the columns left are named after the index sets A and B.
TEST_F(LinkArguments, DatabaseInputPassTwoNamesDefaultedSetColumnsAfterTheIndexSets) {
    const int32_t v = lookup("V").second;
    texts({"src"});
    objects({{v, 4}, {a_, 12}, {b_, 12}});
    ASSERT_EQ(odbcargs(2), 0);
    EXPECT_EQ(literals(), (std::vector<std::string>{"src", "T", "A", "B"}));
    EXPECT_EQ(n_, 2);  // the set objects are kept
}

// The texts after the table belong to objects by position: "CV" to V, "" to A and "CB" to B. Pass
// 2 drops V and its "CV", the empty text becomes A, and "CB" stays.
TEST_F(LinkArguments, DatabaseInputPassTwoTakesGivenColumnsByObjectPosition) {
    const int32_t v = lookup("V").second;
    texts({"src", "", "CV", "", "CB"});
    objects({{v, 4}, {a_, 12}, {b_, 12}});
    ASSERT_EQ(odbcargs(2), 0);
    // The first defaulted column is named after index set 1.
    EXPECT_EQ(literals(), (std::vector<std::string>{"src", "T", "A", "CB"}));
}

// Pass 0 is the reverse of pass 2: V stays and the index set A goes, so n_ falls from 2 to 1 and
// the one column is named V.
TEST_F(LinkArguments, DatabaseInputPassZeroKeepsTheValues) {
    const int32_t v = lookup("V").second;
    texts({"src", "TAB"});
    objects({{v, 4}, {a_, 12}});
    ASSERT_EQ(odbcargs(0), 0);
    EXPECT_EQ(literals(), (std::vector<std::string>{"src", "TAB", "V"}));
    EXPECT_EQ(n_, 1);
}

// One column text for two objects is refused with status 1, although pass 0 would keep just one
// object. The count is checked against the full list, not the part kept for the pass.
TEST_F(LinkArguments, DatabaseInputCountsTheLiteralsOfAllObjects) {
    const int32_t v = lookup("V").second;
    texts({"src", "T", "c1"});
    objects({{v, 4}, {a_, 12}});
    EXPECT_EQ(odbcargs(0), 1);
}

}  // namespace
