// MPI files: every part of a model survives a write and a read; a malformed
// file is refused with its line and leaves the model as it was.
#include <fstream>

#include "instruction_code_support.h"

namespace {

using korva_test::Code;

// Tests fill the inherited model_ and, after round_trip(), query that same handle, so their checks
// see only what the file carried.
class MpiFile : public korva_test::InstructionModelTest {
protected:
    // Writes the model and reads it into a fresh model, which replaces it.
    void round_trip() {
        const std::string file = dir_.file("model.mpi");
        ASSERT_EQ(KSwriteMPIFile(model_, file.c_str()), KSERR_NONE);
        int error = 0;
        pKSmodel fresh = KScreateModel(env_, &error);
        ASSERT_EQ(KSreadMPIFile(fresh, file.c_str()), KSERR_NONE);
        // The old model is deleted only once the read has succeeded, and before model_ is
        // overwritten, which would lose its handle.
        KSdeleteModel(&model_);
        model_ = fresh;
    }
    // Returns a value, so it checks with EXPECT_EQ: gtest's ASSERT macros return without a value
    // and compile only in void functions.
    double solve(bool integer = false) {
        int status = 0;
        double objective = 0;
        if (integer) {
            EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
            EXPECT_EQ(KSgetInfo(model_, 11301, &objective), KSERR_NONE);
        } else {
            EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
            EXPECT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
        }
        return objective;
    }
    // gtest builds a new fixture for each test, so a model.mpi left by one test is not read by
    // another.
    lp_test::TempDir dir_;
};

TEST_F(MpiFile, ALinearModelWithNamesAndDeclarationsRoundTrips) {
    const std::string mps = lp_test::decompress(dir_, "miplib3", "p0033");
    if (mps.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, mps.c_str(), 0), KSERR_NONE);
    // starts has one entry more than there are sets: set 0 takes set_columns[0..1] (columns 3 and
    // 4), set 1 takes set_columns[2] (column 5).
    int columns[] = {0, 1, 2}, starts[] = {0, 2, 3}, set_columns[] = {3, 4, 5};
    double lower[] = {0, 1, 2}, upper[] = {1, 1, 3};
    char types[] = {'2', '4'};
    int cards[] = {0, 1};
    ASSERT_EQ(KSloadSemiContData(model_, 3, columns, lower, upper), KSERR_NONE);
    ASSERT_EQ(KSloadSETSData(model_, 2, types, cards, starts, set_columns), KSERR_NONE);
    // One group of two columns, 6 and 7, with the range -3 to 5. The three kinds of declaration
    // use separate columns, so none overlaps another.
    int sizes[] = {2}, lo[] = {-3}, hi[] = {5}, ad_starts[] = {0}, ad_columns[] = {6, 7};
    ASSERT_EQ(KSloadALLDIFFData(model_, 1, sizes, lo, hi, ad_starts, ad_columns), KSERR_NONE);
    // A row without a property answers KSERR_NO_PROPERTY, so a file that dropped this one would
    // fail the query below.
    ASSERT_EQ(KSsetConstraintProperty(model_, 2, 3), KSERR_NONE);
    round_trip();
    char name[256];
    ASSERT_EQ(KSgetVariableNamej(model_, 0, name), KSERR_NONE);
    EXPECT_STREQ(name, "C157");
    int n = 0, nz = 0, got_columns[3];
    double got_lower[3], got_upper[3];
    ASSERT_EQ(KSgetSemiContData(model_, &n, got_columns, got_lower, got_upper), KSERR_NONE);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(got_upper[2], 3.0);
    char got_types[3];
    int got_cards[3], got_starts[3], got_set_columns[3];
    ASSERT_EQ(KSgetSETSData(model_, &n, &nz, got_types, got_cards, got_starts, got_set_columns, nullptr), KSERR_NONE);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(got_types[1], '4');  // a cardinality set is kept as loaded
    EXPECT_EQ(got_cards[1], 1);
    int ad_n = 0, ad_sizes[1], ad_lo[1], ad_hi[1], ad_st[1], ad_cols[2];
    ASSERT_EQ(KSgetALLDIFFData(model_, &ad_n, ad_sizes, ad_lo, ad_hi, ad_st, ad_cols), KSERR_NONE);
    EXPECT_EQ(ad_lo[0], -3);
    EXPECT_EQ(ad_cols[1], 7);
    int property = 0;
    ASSERT_EQ(KSgetConstraintProperty(model_, 2, &property), KSERR_NONE);
    EXPECT_EQ(property, 3);
    int status = 0;
    // Only the return code is checked: the added declarations change the model, so the optimum of
    // plain p0033 need not hold.
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);  // the read-back sets are solved with the model
}

TEST_F(MpiFile, AnIntegerModelSolvesToTheSameObjectiveAfterTheTrip) {
    const std::string mps = lp_test::decompress(dir_, "miplib3", "p0033");
    if (mps.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, mps.c_str(), 0), KSERR_NONE);
    round_trip();
    // The known optimum of p0033; a coefficient, bound or integer mark lost on the trip shows here
    // if it moves the optimum.
    EXPECT_NEAR(solve(true), 3089.0, 1e-6);
}

TEST_F(MpiFile, AnInstructionCodeModelKeepsItsCode) {
    Code c;
    // The first row is the objective, in postfix order: (x0 - 1)^2 + (x1 - 2)^2 + x0*x1.
    c.row().var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).num(2).op(KSOP_POWER);
    c.op(KSOP_PLUS).var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    // The right-hand side is part of the code: x0 + x1 - 4, compared with 0 by the type "G".
    c.row().var(0).var(1).op(KSOP_PLUS).num(4).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 2, "G"), KSERR_NONE);
    round_trip();
    int words = 0;
    ASSERT_EQ(KSgetInfo(model_, 11057, &words), KSERR_NONE);
    EXPECT_EQ(words, static_cast<int>(c.words_.size()));
    // The optimum is at (1, 3), on the edge of the constraint: 0 + 1 + 3 = 4.
    EXPECT_NEAR(solve(), 4.0, 1e-7);
}

TEST_F(MpiFile, AMalformedFileNamesItsLineAndLeavesTheModel) {
    Code c;
    c.row().var(0);
    c.row().var(0).num(4).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 1, "L"), KSERR_NONE);
    const std::string file = dir_.file("bad.mpi");
    ASSERT_EQ(KSwriteMPIFile(model_, file.c_str()), KSERR_NONE);
    std::ifstream in(file);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If the writer stops producing "SENSE 1", find() gives npos and replace() throws, so the test
    // cannot go on with an undamaged file.
    text.replace(text.find("SENSE 1"), 7, "SENSE x");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(file) << text;
    EXPECT_EQ(KSreadMPIFile(model_, file.c_str()), KSERR_FILE_FORMAT);
    int line = 0;
    char line_text[KS_MAX_ERROR_MESSAGE_LENGTH];
    ASSERT_EQ(KSgetFileError(model_, &line, line_text), KSERR_NONE);
    // Tied to the writer's layout: a line added above SENSE changes this number.
    EXPECT_EQ(line, 5);
    EXPECT_STREQ(line_text, "SENSE x");
    int words = 0;
    ASSERT_EQ(KSgetInfo(model_, 11057, &words), KSERR_NONE);
    EXPECT_EQ(words, static_cast<int>(c.words_.size()));  // still the model loaded before
    EXPECT_EQ(KSreadMPIFile(model_, dir_.file("missing.mpi").c_str()), KSERR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

// A start point that breaks the rows is left out of the integer search (CBC's
// preprocessing crashed on one).
TEST_F(MpiFile, AnInfeasibleStartPointIsLeftOut) {
    const std::string mps = lp_test::decompress(dir_, "miplib3", "bell3a");
    if (mps.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, mps.c_str(), 0), KSERR_NONE);
    int n = 0;
    ASSERT_EQ(KSgetInfo(model_, 11011, &n), KSERR_NONE);
    std::vector<double> zeros(n, 0.0);
    // Loading accepts the point; it is the solve that has to leave it out.
    ASSERT_EQ(KSloadVarStartPoint(model_, zeros.data()), KSERR_NONE);
    // The known optimum of bell3a, so the bad start point must not change the answer.
    EXPECT_NEAR(solve(true), 878430.316, 1e-3);
}

}  // namespace
