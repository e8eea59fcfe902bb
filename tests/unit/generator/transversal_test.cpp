// The transversal: matching equality rows to variables.
#include <gtest/gtest.h>

#include <vector>

#include "engine/generator/transversal.h"
#include "tests/unit/generator/generator_fixture.h"

namespace {

using Vec = std::vector<int32_t>;

// Element v - 1 of assigned is the row position matched to variable v, or 0 for none. The odd
// start values of nassigned and undecided cannot be mistaken for results that TRNREC wrote.
struct Match {
    Vec assigned;
    int32_t nassigned = -1;
    int32_t undecided = 7;
    int32_t interrupted = 0;
};

// rows: the variable lists of row positions 1..m.
Match run(GenModel& m, int32_t ncols, const std::vector<Vec>& rows) {
    // The lists are packed end to end, with start positions counting from 1. For {{1, 2}, {1}, {1,
    // 3}} list is 1 2 1 1 3, start is 1 3 4 and len is 2 1 2.
    Vec list, start, len;
    for (const Vec& r : rows) {
        start.push_back(static_cast<int32_t>(list.size()) + 1);
        len.push_back(static_cast<int32_t>(r.size()));
        list.insert(list.end(), r.begin(), r.end());
    }
    const int32_t nrows = static_cast<int32_t>(rows.size());
    Match out;
    // Filling with -5 shows that TRNREC also writes the 0 of an unassigned variable.
    out.assigned.assign(static_cast<size_t>(ncols), -5);
    Vec parent(nrows + 1), cheap(nrows + 1), rest(nrows + 1), visited(ncols + 1);
    TRNREC(m.work(), m.st, ncols, nrows, list.data(), static_cast<int32_t>(list.size()), start.data(),
           len.data(), out.assigned.data(), out.nassigned, parent.data(), cheap.data(),
           visited.data(), rest.data(), out.undecided, out.interrupted);
    return out;
}

struct TransversalTest : ::testing::Test {
    GenModel m;
    void SetUp() override {
        m.variables(5);
        m.st.SUBOUT = 1;
    }
};

TEST_F(TransversalTest, ThreeRowsAugmentingPath) {
    // Row 1 first takes variable 1. Row 2 has no other choice, so row 1 must move to variable 2,
    // and row 3 then takes variable 3.
    Match r = run(m, 3, {{1, 2}, {1}, {1, 3}});
    EXPECT_EQ(r.assigned, Vec({2, 1, 3}));
    EXPECT_EQ(r.nassigned, 3);
    EXPECT_EQ(r.undecided, 0);
}

TEST_F(TransversalTest, NoRowsAssignsNothing) {
    Match r = run(m, 3, {});
    EXPECT_EQ(r.assigned, Vec({0, 0, 0}));
    EXPECT_EQ(r.nassigned, 0);
}

TEST_F(TransversalTest, StopsOnceEveryVariableIsAssigned) {
    int polls = 0;
    // The callback is a plain function pointer, so its lambda cannot capture polls and reaches it
    // through this static.
    static int* counter = nullptr;
    counter = &polls;
    FrontEndCallbacks cb{};
    cb.USERINTERRUPT = [](intptr_t, int* flag) {
        ++*counter;
        *flag = 0;
        return 1;
    };
    set_frontend_callbacks(cb);
    Match r = run(m, 2, {{1}, {2}, {1, 2}, {2}, {1}});
    EXPECT_EQ(r.nassigned, 2);
    EXPECT_EQ(polls, 2);  // positions 3 to 5 are never examined
}

TEST_F(TransversalTest, KeptVariablesAreNeverAssigned) {
    struct Case {
        int32_t* count;
        int32_t* handle;
        char mark;
        int32_t expected;
    };
    // Mark 1 keeps the variable out in each of the three tables, but mark 2 in the first table
    // still lets it be assigned. The count is nonzero only during its own case, so the cases don't
    // influence each other.
    for (Case c : {Case{&m.st.NNOSUBVARS, &m.st.NOSUBINDH, 1, 0},
                   Case{&m.st.NPOSD, &m.st.POSDINDH, 1, 0},
                   Case{&m.st.NALLDIFF, &m.st.ALLDIFFINDH, 1, 0},
                   Case{&m.st.NNOSUBVARS, &m.st.NOSUBINDH, 2, 1}}) {
        int32_t bytes = 5, status = 0;
        SETBLK(BLKCHAR, bytes, m.work(), m.st, *c.handle, status);
        for (int32_t v = 1; v <= 5; ++v) PUT_CHAR_ELEMENT(block_addr(m.work(), m.st, *c.handle), v, 0);
        PUT_CHAR_ELEMENT(block_addr(m.work(), m.st, *c.handle), 1, c.mark);
        *c.count = 1;
        Match r = run(m, 1, {{1}});
        EXPECT_EQ(r.nassigned, c.expected);
        *c.count = 0;
    }
}

TEST_F(TransversalTest, RandomVariablesOfStochasticModelsAreNeverAssigned) {
    m.st.NSTAGES = 1;
    int32_t status = 0;
    SET_VAR_ARRAYS(m.work(), m.st, 5, status);
    for (int32_t v = 1; v <= 5; ++v) m.puti(m.st.VARSTAGEH, v, 0);
    // Only variable 1 gets the stage -2 of a random variable, so row 1 finds no partner while row
    // 2 still gets variable 2.
    m.puti(m.st.VARSTAGEH, 1, -2);
    Match r = run(m, 2, {{1}, {2}});
    EXPECT_EQ(r.assigned, Vec({0, 2}));
    EXPECT_EQ(r.nassigned, 1);
}

TEST_F(TransversalTest, OddInterruptCodeStops) {
    for (int32_t code : {1, 2, 3, 4}) {
        m.st.INTERRUPT_STATUS = code;
        Match r = run(m, 2, {{1}, {2}});
        // Codes 1 and 3 stop before the first match is made; 2 and 4 are pending too, yet the
        // matching runs to its end.
        const bool stops = code % 2 == 1;
        EXPECT_EQ(r.interrupted, stops ? -1 : 0) << code;
        EXPECT_EQ(r.nassigned, stops ? 0 : 2) << code;
    }
}

}  // namespace
