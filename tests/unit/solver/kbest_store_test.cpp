// The K-best store, the saved parameter table, the optimality test and the
// check of the variables generation fixed.
#include <gtest/gtest.h>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/parameters.h"
#include "engine/solver/kbest_store.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Fills a current solution with values computed from its number s, copies it into the K-best
// store, and checks that a later restore brings back exactly those numbers. The store is filled by
// raising NKBEST and then calling KBEST_STORE_SOLUTION, so NKBEST names the entry being written.
// Blocks hold the entries one after another, each as wide as the model's variable or row count,
// and this is why a change of counts matters. A derived fixture at the end reuses the same model
// to check variables that generation fixed.
class KbestStore : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        int32_t status = 0;
        SET_ROW_ARRAYS(work(), st(), st().NUMCON + 1, status);  // room for the NUMCON + 1 row entries
        ASSERT_EQ(status, 0);
    }
    // Fills the current solution with values that tell solution s apart.
    void solution(int s) {
        PRXTYPE& x = st();
        // Variable i gets 10s + i as its value and -s - 0.5i as its reduced cost; for s = 2 and i
        // = 3 that is 23 and -3.5. A mix-up of entries or elements therefore shows in the number
        // itself.
        for (int32_t i = 1; i <= x.NVARS; ++i) var(i, 10.0 * s + i, -s - 0.5 * i);
        for (int32_t r = 1; r <= x.NUMCON + 1; ++r) {
            put_real(work(), x, x.ROWSLKH, r, 100.0 * s + r);
            put_real(work(), x, x.ROWDUALH, r, -100.0 * s - r);
        }
        x.SOLUTION_STATUS = s == 1 ? 1 : 5;
        x.DUALCO = 0;
        x.KSOBJ = 1000.0 + s;
        x.KSBOUND = 2000.0 + s;
        x.KSINF = 1e-9 * s;
        x.SOLSTATE = 7 * s;
        // Solution 2 carries -1 here so that a negative count has to survive the round trip too.
        x.SOLSTATE2 = s == 2 ? -1 : s;
    }
    void store(int s) {
        solution(s);
        // NKBEST must go up before the call, since the store writes to the entry it names: from 0,
        // the call fills entry 1.
        ++st().NKBEST;
        int32_t status = -1;
        KBEST_STORE_SOLUTION(work(), st(), status);
        ASSERT_EQ(status, 0);
    }
    int32_t restore(int32_t k) {
        // Status starts at -1, so a call that never sets it cannot pass for a success.
        int32_t status = -1;
        RESTOREMULTISOL(work(), st(), k, status);
        return status;
    }
};

TEST_F(KbestStore, ThreeSolutionsStoreAndRestoreElementForElement) {
    store(1);
    store(2);
    store(3);
    const int32_t nv = st().NVARS, nr = st().NUMCON + 1;
    // entry 3 starts at element 2 * width + 1
    EXPECT_DOUBLE_EQ(get_real(work(), st(), st().KBVARVALH, 2 * nv + 1), 31.0);
    // Row entries are NUMCON + 1 wide, so this is row 1 of entry 3: 100 * 3 + 1 = 301.
    EXPECT_DOUBLE_EQ(get_real(work(), st(), st().KBROWSLKH, 2 * nr + 1), 301.0);
    EXPECT_DOUBLE_EQ(get_real(work(), st(), st().KBOBJH, 3), 1003.0);

    solution(9);  // the current solution moves on
    ASSERT_EQ(restore(2), 0);
    EXPECT_EQ(st().SOLUTION_STATUS, 5);
    EXPECT_DOUBLE_EQ(st().KSOBJ, 1002.0);
    EXPECT_DOUBLE_EQ(st().KSBOUND, 2002.0);
    EXPECT_DOUBLE_EQ(st().KSINF, 2e-9);
    EXPECT_EQ(st().SOLSTATE, 14);
    EXPECT_EQ(st().SOLSTATE2, -1);
    // The restored objective has to reach this status array as well as KSOBJ.
    EXPECT_DOUBLE_EQ(st().SOLVER_STATUS_REALS[1], 1002.0);
    for (int32_t i = 1; i <= nv; ++i) {
        EXPECT_DOUBLE_EQ(get_real(work(), st(), st().VARVALH, i), 20.0 + i);
        EXPECT_DOUBLE_EQ(get_real(work(), st(), st().VARDJH, i), -2.0 - 0.5 * i);
    }
    for (int32_t r = 1; r <= nr; ++r) {
        EXPECT_DOUBLE_EQ(get_real(work(), st(), st().ROWSLKH, r), 200.0 + r);
        EXPECT_DOUBLE_EQ(get_real(work(), st(), st().ROWDUALH, r), -200.0 - r);
    }
}

TEST_F(KbestStore, OutOfRangeGivesStatusTwoAndChangesNothing) {
    store(1);
    store(2);
    solution(5);
    // With two entries stored only 1 and 2 are valid, so 0, 3 and -1 cover both sides of the
    // range. KSOBJ must keep the 1005 that solution(5) set.
    for (int32_t k : {0, 3, -1}) {
        EXPECT_EQ(restore(k), 2) << k;
        EXPECT_DOUBLE_EQ(st().KSOBJ, 1005.0);
    }
    st().NKBEST = 0;  // a new solve command
    EXPECT_EQ(restore(1), 2);
}

TEST_F(KbestStore, WidthsOfAnotherModelAreRefused) {
    store(1);
    store(2);
    // the model's rows were released and it has other counts now
    st().NUMCON = 1;
    // The entries were stored with a row width of 3 + 1 = 4, while the model now asks for 1 + 1 =
    // 2. Copying with the wrong width would read across entries, so the restore refuses with 2.
    EXPECT_EQ(restore(1), 2);
    solution(3);
    // This would be entry 3 of a store that already has a width, so the new counts are refused and
    // not adopted.
    ++st().NKBEST;
    int32_t status = -1;
    KBEST_STORE_SOLUTION(work(), st(), status);
    EXPECT_EQ(status, 2);
    st().NUMCON = 3;
    // With the old row count back, entry 2 can be read again: the refused store left the earlier
    // entries usable.
    EXPECT_EQ(restore(2), 0);
    // a new store (entry 1) takes the widths of the model it is filled from
    st().NKBEST = 0;
    st().NVARS = 2;
    store(4);
    EXPECT_EQ(st().KBVARWIDTH, 2);
    EXPECT_EQ(restore(1), 0);
}

TEST_F(KbestStore, MultiSolutionQueriesReadTheStore) {
    double out[3] = {};
    // An empty store gives 1, where a filled one gives 0.
    EXPECT_EQ(GETMULTIMIPOBJVALS(work(), st(), out), 1);
    store(1);
    store(2);
    EXPECT_EQ(GETMULTIMIPOBJVALS(work(), st(), out), 0);
    EXPECT_DOUBLE_EQ(out[1], 1002.0);
    EXPECT_EQ(GETMULTIMIPTRADEOFFS(work(), st(), "F", 1, out), -1);
    // F is the model's second variable, so the results are 10 * 1 + 2 = 12 from solution 1 and 10
    // * 2 + 2 = 22 from solution 2.
    EXPECT_DOUBLE_EQ(out[0], 12.0);
    EXPECT_DOUBLE_EQ(out[1], 22.0);
    EXPECT_EQ(GETMULTIMIPTRADEOFFS(work(), st(), "NOPE", 4, out), 0);
}

TEST_F(KbestStore, OptimalStatuses) {
    struct Case {
        int32_t status, objrow;
        bool optimal;
    };
    // Status 5 is the one that depends on OBJROW: a feasible point counts as optimal only when
    // there is no objective row. Status 12 stays non-optimal even then.
    for (const Case& c : {Case{1, 1, true}, Case{2, 1, true}, Case{8, 1, true}, Case{5, 0, true},
                          Case{5, 1, false}, Case{3, 1, false}, Case{4, 1, false}, Case{6, 1, false},
                          Case{9, 1, false}, Case{10, 1, false}, Case{11, 1, false}, Case{12, 0, false}}) {
        st().SOLUTION_STATUS = c.status;
        st().OBJROW = c.objrow;
        EXPECT_EQ(IS_OPTIMAL_STATUS(st()), c.optimal ? LTRUE : LFALSE) << c.status << " " << c.objrow;
    }
}

TEST_F(KbestStore, ParameterValuesAreSavedAndPutBack) {
    st().LCORES = 1;
    st().IPTOLR = 0.25;
    int32_t ih = 0, rh = 0;
    SAVE_PARAMETER_VALUES(work(), st(), ih, rh);
    ASSERT_GT(ih, 0);
    ASSERT_GT(rh, 0);
    st().LCORES = 4;
    st().IPTOLR = 0.5;
    RESTORE_PARAMETER_VALUES(work(), st(), ih, rh);
    EXPECT_EQ(st().LCORES, 1);
    EXPECT_DOUBLE_EQ(st().IPTOLR, 0.25);
    // The restore takes the handles by reference and zeroes them, so the same pair can serve the
    // next save.
    EXPECT_EQ(ih, 0);
    EXPECT_EQ(rh, 0);

    // in the classic syntax the changes stay, the blocks go
    SAVE_PARAMETER_VALUES(work(), st(), ih, rh);
    st().LCORES = 3;
    st().SYNTAXMODE = 1;
    // Counted after the save, so the growth of two is exactly the integer block and the real block
    // being released.
    const int32_t free_before = st().NFREEBLKS;
    RESTORE_PARAMETER_VALUES(work(), st(), ih, rh);
    EXPECT_EQ(st().LCORES, 3);
    EXPECT_EQ(st().NFREEBLKS, free_before + 2);
}

// Sets up four columns in identity order, of which the first two are explicit. CHECK_INTEGRALITY
// then has only variables 3 and 4 to look at, with both tolerances at 1e-6.
class FixedVariables : public KbestStore {
protected:
    void SetUp() override {
        KbestStore::SetUp();
        PRXTYPE& x = st();
        ints(x.COLMAPH, {1, 2, 3, 4});
        x.COLMAPOFF = 0;
        x.NEXPVARS = 2;  // variables 3 and 4 were fixed by generation
        x.ABSINT = 1e-6;
        x.FLFTOL = 1e-6;
        for (int32_t v = 1; v <= 4; ++v) bounds(v, 0, 0.0, 10.0);
    }
    void bounds(int32_t v, int32_t type, double lb, double ub) {
        put_int(work(), st(), st().VARTYPH, v, type);
        put_real(work(), st(), st().VARLBH, v, lb);
        put_real(work(), st(), st().VARUBH, v, ub);
    }
};

TEST_F(FixedVariables, IntegralityAndBoundsOfFixedVariables) {
    var(1, 0.5, 0);  // explicit columns are not checked
    // Variable 1 is made integer with bounds 1 to 2 while its value is 0.5, so it breaks both
    // rules and must still be ignored.
    bounds(1, 1, 1.0, 2.0);
    var(3, 2.0, 0);
    var(4, 3.0, 0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LTRUE);

    bounds(3, 1, 0.0, 10.0);
    var(3, 2.0000001, 0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LTRUE);  // within ABSINT
    // This is 1e-5 away from 2, more than ABSINT; the value before it was only 1e-7 away.
    var(3, 2.00001, 0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LFALSE);
    EXPECT_TRUE(has_error(350));
    EXPECT_EQ(st().ERRIA1, 3);

    bounds(3, 0, 1.0, 10.0);
    var(3, 0.5, 0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LFALSE);
    EXPECT_TRUE(has_error(349));
    // The message data hold the offending value first and the bound it broke second.
    EXPECT_DOUBLE_EQ(st().ERRRA1, 0.5);
    EXPECT_DOUBLE_EQ(st().ERRRA2, 1.0);

    bounds(3, 0, 0.0, -1e307);  // no bounds to test
    var(3, -50.0, 0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LTRUE);

    // Variable 3 now breaks both its type and its upper bound, but with NEXPVARS at 4 no column is
    // left to check.
    st().NEXPVARS = 4;  // nothing after the explicit columns
    var(3, 2.5, 0);
    bounds(3, 1, 0.0, 1.0);
    EXPECT_EQ(CHECK_INTEGRALITY(work(), st()), LTRUE);
}

}  // namespace
