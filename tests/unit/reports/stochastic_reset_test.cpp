// Releasing the generated model empties the stochastic tables: the model is
// no longer stochastic, its blocks are gone, the counts of the deterministic
// equivalent are 0, and a second reset changes nothing more.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/kernel/memory.h"
#include "engine/reports/stochastic_reset.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

class StochasticReset : public SetTablesFixture {};

TEST_F(StochasticReset, EmptiesTheTablesAndTwoResetsEqualOne) {
    PRXTYPE& s = st();
    // The fields get values unlike those of a reset model, so that the checks below can tell a
    // real reset from no change.
    s.NSTAGES = 1;
    s.NSCEN = 2;
    s.SPCOUNT1 = 1;
    s.NCORREL = 3;
    s.CORRTYPE = 2;
    s.DECONS = 5;
    s.DEVARS = 3;
    s.DENONZ = 6;
    s.SPEV = 3.0;
    s.SCENPROB = 0.5;
    // Real blocks are needed here, because handles that were 0 from the start would prove nothing
    // about their release.
    for (BLOCK_HANDLE* h : {&s.VARSTAGEH, &s.ROWSTAGEH, &s.SPSCENFLAGH}) {
        int32_t n = 4, status = 0;
        SETBLK(BLKINT, n, work(), s, *h, status);
        ASSERT_EQ(status, 0);
    }
    for (BLOCK_HANDLE* h : {&s.SPRVMEANH, &s.SPRVSDH, &s.DISTDATAH}) {
        int32_t n = 4, status = 0;
        SETBLK(BLKREAL8, n, work(), s, *h, status);
        ASSERT_EQ(status, 0);
    }
    RESET_SOLUTION_BLOCKS(s);
    // The empty state is not 0 everywhere: NSTAGES goes to -1, NSCEN to -INTBIG, and SPEV and
    // SCENPROB to minus infinity.
    EXPECT_EQ(s.NSTAGES, -1);
    EXPECT_EQ(s.NSCEN, -INTBIG);
    EXPECT_EQ(s.SPCOUNT1, 0);
    EXPECT_EQ(s.NCORREL, 0);
    EXPECT_EQ(s.CORRTYPE, 0);
    for (int32_t count : {s.DECONS, s.DEVARS, s.DEINTVARS, s.DENLVARS, s.DENLCONS, s.DENONZ, s.DENLNONZ})
        EXPECT_EQ(count, 0);
    for (BLOCK_HANDLE h : {s.VARSTAGEH, s.ROWSTAGEH, s.SPSCENFLAGH, s.SPRVMEANH, s.SPRVSDH, s.DISTDATAH})
        EXPECT_EQ(h, 0);
    EXPECT_EQ(s.SPEV, -s.PINF);
    EXPECT_EQ(s.SCENPROB, -s.PINF);
    // The whole structure is compared byte by byte, so a change in a field not named above also
    // fails. This works only while PRXTYPE can be copied as plain bytes.
    auto once = std::make_unique<unsigned char[]>(sizeof(PRXTYPE));
    std::memcpy(once.get(), &s, sizeof(PRXTYPE));
    RESET_SOLUTION_BLOCKS(s);
    EXPECT_EQ(std::memcmp(once.get(), &s, sizeof(PRXTYPE)), 0);
}

}  // namespace
