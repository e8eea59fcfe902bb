// Start points, block structure and priorities handed to the solver model.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/generator/start_points.h"
#include "engine/kernel/block_elements.h"
#include "tests/unit/korva/korva_recording_double.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

using korva_test::RecordingKorva;

// What the last load call received.
struct Loaded {
    // Remains empty until a load function is called, so an empty name is how tests see that
    // nothing was passed to the library.
    std::string function;
    std::vector<int> columns;
    std::vector<double> values;
    std::vector<int> int_values;
    int blocks = 0;
} g_loaded;

// The arrays are copied into vectors, so the record stays valid after the caller has released its
// buffers. The zero-based column indices are kept exactly as the library would receive them.
int partial_doubles(pKSmodel, int count, int* columns, double* values, const char* name) {
    g_loaded =
        Loaded{name, std::vector<int>(columns, columns + count), std::vector<double>(values, values + count), {}};
    return 0;
}
// Two library functions share one signature, and these thin wrappers add the name that tells them
// apart.
int primal(pKSmodel m, int n, int* c, double* v) { return partial_doubles(m, n, c, v, "KSloadPrimalStartPoint"); }
int partial(pKSmodel m, int n, int* c, double* v) { return partial_doubles(m, n, c, v, "KSloadVarStartPointPartial"); }
int mip_partial(pKSmodel, int count, int* columns, int* values) {
    g_loaded = Loaded{"KSloadMIPVarStartPointPartial", std::vector<int>(columns, columns + count), {},
                      std::vector<int>(values, values + count)};
    return 0;
}
int dense(pKSmodel, double* values) {
    // This call carries no count, so four values are read, matching the four columns that the
    // dimensions double reports.
    g_loaded = Loaded{"KSloadVarStartPoint", {}, std::vector<double>(values, values + 4), {}};
    return 0;
}
int dimensions(pKSmodel, int* columns, int* rows, int*, int*, int*, int*, int*, int*, int*, int*, int*) {
    *columns = 4;
    *rows = 2;
    return 0;
}
int block_structure(pKSmodel, int blocks, int* rows, int* columns, int) {
    g_loaded = Loaded{"KSloadBlockStructure", std::vector<int>(columns, columns + 4), {}, std::vector<int>(rows, rows + 3), blocks};
    return 0;
}
int priorities(pKSmodel, int* values) {
    g_loaded = Loaded{"KSloadVarPriorities", {}, {}, std::vector<int>(values, values + 4)};
    return 0;
}

// Columns 1..4 of the solver model; columns 1..3 carry variables 1..3 (variable
// 2 is an integer), column 4 has no variable.
class StartPoints : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        korva_.table.KSloadPrimalStartPoint = &primal;
        korva_.table.KSloadVarStartPointPartial = &partial;
        korva_.table.KSloadMIPVarStartPointPartial = &mip_partial;
        korva_.table.KSloadVarStartPoint = &dense;
        korva_.table.KSgetDimensions = &dimensions;
        korva_.table.KSloadBlockStructure = &block_structure;
        korva_.table.KSloadVarPriorities = &priorities;
        g_loaded = Loaded{};
        PRXTYPE& s = st();
        // The doubles ignore the model argument, so a made-up handle is enough here.
        s.KSMODEL = 22;
        ints(s.COLMAPH, {1, 2, 3, 4});
        ints(s.ROWMAPH, {1, 2, 3, 4});
        s.COLMAPOFF = 0;
        // With 3 variables and 4 columns, the last column has no variable and must be left out of
        // the partial forms.
        s.NEXPVARS = 3;
        s.SMCOLS = 4;
        s.SMINTVARS = 1;
        put_int(work(), s, s.VARTYPH, 2, 1);
        // The three start values cover a fraction, a negative fraction and a number too large for
        // an int.
        var(1, 2.9, 0);
        var(2, -2.9, 0);
        var(3, 3e10, 0);
    }
    int32_t pass(int32_t form) {
        st().IPSTRT = form;
        g_loaded = Loaded{};
        // The status starts at -1, so a result of 0 was really set by the routine.
        int32_t status = -1;
        PASS_START_POINT(work(), st(), status);
        return status;
    }
    RecordingKorva korva_;
};

TEST_F(StartPoints, FormsChooseColumnsCallsAndValues) {
    // Form 4 passes integer values for the columns that carry a variable: 2.9 becomes 2, -2.9
    // becomes -2, and 3e10 is limited to 2147483640.
    ASSERT_EQ(pass(4), 0);
    EXPECT_EQ(g_loaded.function, "KSloadMIPVarStartPointPartial");
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{0, 1, 2}));  // column 4 has no variable
    EXPECT_EQ(g_loaded.int_values, (std::vector<int>{2, -2, 2147483640}));  // truncated and clamped

    // Form 6 keeps only the integer variable, number 2, whose zero-based column is 1.
    pass(6);
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{1}));
    EXPECT_EQ(g_loaded.int_values, (std::vector<int>{-2}));

    // Form 1 passes a value for every column, unrounded, and the column without a variable gets 0.
    pass(1);
    EXPECT_EQ(g_loaded.function, "KSloadVarStartPoint");
    EXPECT_EQ(g_loaded.values, (std::vector<double>{2.9, -2.9, 3e10, 0.0}));

    // The -2.9 is passed as it is, because this function takes real values; only the MIP start
    // call truncates.
    pass(9);  // integer model: form 8
    EXPECT_EQ(g_loaded.function, "KSloadPrimalStartPoint");
    EXPECT_EQ(g_loaded.values, (std::vector<double>{-2.9}));

    st().SMINTVARS = 0;
    st().SMNLROWS = 1;
    pass(9);  // continuous nonlinear model: form 7, every column with a variable
    EXPECT_EQ(g_loaded.function, "KSloadPrimalStartPoint");
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{0, 1, 2}));
}

TEST_F(StartPoints, NothingPassedWithoutAFormOrForALinearContinuousModel) {
    for (int form : {0, -1}) {
        EXPECT_EQ(pass(form), 0);
        EXPECT_EQ(g_loaded.function, "");
    }
    st().SMINTVARS = 0;
    st().SMNLROWS = 0;
    // The count of free blocks is compared before and after, to show that the early way out keeps
    // no work block.
    const int32_t free_blocks = st().NFREEBLKS;
    EXPECT_EQ(pass(7), 0);
    EXPECT_EQ(g_loaded.function, "");
    EXPECT_EQ(st().NFREEBLKS, free_blocks);
}

TEST_F(StartPoints, DummyColumnInTheFirstFormsOnly) {
    // Column 5 becomes the dummy column. Form 3 adds it as index 4 with value 0 and still leaves
    // out index 3, which has no variable; form 5 passes just the integer column.
    st().SMCOLS = 5;
    st().DUMMYROW = 1;
    pass(3);
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_DOUBLE_EQ(g_loaded.values.back(), 0.0);
    pass(5);
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{1}));
}

TEST_F(StartPoints, RefusedStartPointIsReportedAndTheSolveGoesOn) {
    // Stands for a library that refuses the start point. The code 2004 is reported with message
    // 191, but the status stays 0, so a bad start point does not end the solve.
    korva_.table.KSloadPrimalStartPoint = [](pKSmodel, int, int*, double*) { return 2004; };
    const int32_t free_blocks = st().NFREEBLKS;
    EXPECT_EQ(pass(7), 0);
    EXPECT_TRUE(has_error(191));
    EXPECT_EQ(st().ERRIA1, 2004);
    EXPECT_EQ(st().NFREEBLKS, free_blocks);
}

// Converting a double outside the int range is undefined in C++, so the value has to be limited
// before the cast, here to 2147483640 on either side. NaN fails every comparison with a limit and
// needs its own result, 0.
TEST(StartValueAsInt, ClampsAndTruncates) {
    EXPECT_EQ(START_VALUE_AS_INT(2.9), 2);
    EXPECT_EQ(START_VALUE_AS_INT(-2.9), -2);
    EXPECT_EQ(START_VALUE_AS_INT(1e300), 2147483640);
    EXPECT_EQ(START_VALUE_AS_INT(-1e300), -2147483640);
    EXPECT_EQ(START_VALUE_AS_INT(std::nan("")), 0);
}

TEST_F(StartPoints, BlocksOfTheAssignedRows) {
    PRXTYPE& s = st();
    ints(s.ROWI2H, {1, 2, 3});
    ints(s.ROWBLOCKH, {0, 1, 3});
    s.ROWBLOCKFLAG = 2;
    s.OBJROW = 1;
    int32_t status = -1;
    PASS_BLOCK_STRUCTURE(work(), s, status);
    EXPECT_EQ(status, 0);
    // The highest block assigned is 3, and together with block 0 that makes 4.
    EXPECT_EQ(s.NBLOCKS, 4);
    EXPECT_EQ(g_loaded.blocks, 4);
    // Row 1 is the objective and is skipped, so rows 2 and 3 move up to indices 0 and 1 with their
    // blocks 1 and 3. The third element stays 0.
    EXPECT_EQ(g_loaded.int_values, (std::vector<int>{1, 3, 0}));  // the objective takes no row index
    EXPECT_EQ(g_loaded.columns, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(StartPoints, LaterPriorityWinsAndOtherColumnsAreDropped) {
    PRXTYPE& s = st();
    // Variable 2 is listed twice, with 5 and then 7, and 7 is kept. Variable 4 lies beyond the 3
    // variables of the model, so its 9 is dropped.
    ints(s.PRIORVARH, {2, 4, 2});
    ints(s.PRIORVALH, {5, 9, 7});
    s.NPRIOR = 3;
    int32_t status = -1;
    PASS_PRIORITIES(work(), s, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_loaded.int_values, (std::vector<int>{0, 7, 0, 0}));

    // Unlike a refused start point, a refused priority list gives a nonzero status, with the
    // library's code in ERRIA1 and the function's name at the start of ERRTXT.
    korva_.table.KSloadVarPriorities = [](pKSmodel, int*) { return 2005; };
    PASS_PRIORITIES(work(), s, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(st().ERRIA1, 2005);
    EXPECT_EQ(std::string(s.ERRTXT, 19), "KSloadVarPriorities");
}

}  // namespace
