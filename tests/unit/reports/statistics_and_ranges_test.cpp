/*
 * Runs the statistics, range and fixed-variable reports, the optimum test and the model title code
 * on small hand-filled models, and compares the text and numbers that come back. The fixtures
 * write matrix or solution blocks into the state from st(), the engine call prints, and out(),
 * find() and has_error() look at the captured lines. Matrix blocks count from 1: RBBEGH gives the
 * first entry of a column, with one closing entry more, and RBROWH and RBVALH give the row and
 * value of an entry. Several tests clear cap_ between calls so that old text cannot satisfy a
 * later check.
 */
#include <string>
#include <vector>

#include "engine/commands/bip_range.h"
#include "engine/compiler/model_title.h"
#include "engine/generator/coefficient_extremes.h"
#include "engine/kernel/console.h"
#include "engine/reports/fixed_var_report.h"
#include "engine/reports/model_statistics.h"
#include "engine/reports/range_report.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// 1-based column of the last character of text in line (0: absent).
int end_column(const std::string& line, const std::string& text) {
    // The 0-based start plus the length is the 1-based column of the last character: "CAP" found
    // at 22 ends in column 25. Only the first match counts, so a text that occurs twice in a line
    // gives the column of the left one.
    const size_t p = line.find(text);
    return p == std::string::npos ? 0 : static_cast<int>(p + text.size());
}

class Statistics : public SolvedModelFixture {
protected:
    // One constraint row with one coefficient of 3.5 in one column.
    void single_nonzero() {
        PRXTYPE& s = st();
        ints(s.GENTEXTH, {1});
        // SMROWS and NUMCON count the objective as row 1. The one constraint is therefore row 2,
        // and the right-hand side, type and nonlinear lists need two entries each.
        s.SMROWS = 2;
        s.SMCOLS = 1;
        s.NEXPVARS = 1;
        s.NUMCON = 2;
        // Column 1 owns the entries from 1 up to, but not including, 2. A test that adds a column
        // or a nonzero must move the closing entry too.
        ints(s.RBBEGH, {1, 2});
        ints(s.RBROWH, {2});
        reals(s.RBVALH, {3.5});
        reals(s.RBRHSH, {0.0, 0.0});
        ints(s.RBTYPH, {1, 1});
        ints(s.RBNLROWH, {0, 0});
        ints(s.ROWI2H, {1, 2, 3});
    }
};

TEST_F(Statistics, LinearBlockOfASingleNonzero) {
    single_nonzero();
    SHOW_MODEL_STATISTICS(work(), st());
    const std::vector<std::string> expected = {
        "",
        "  Rows=       2 Vars=       1  ( all are linear)",
        "  Integer vars=       0 Binary vars=       0",
        "  Nonzeros=        1 Const nonz=        1(        0 are +- 1) Density= 0.250",
        "  Smallest and largest elements in abs value=    3.50000        3.50000",
        "  No. < :       1 No. =:       0 No. > :       0 Obj= MIN, GUBs <=       1",
        "  Single cols=       1",
        "",
    };
    EXPECT_EQ(out(), expected);
}

// Of the 5 nonzeros, 4 lie in constraint rows, which is the constant count; the objective's 2 is
// left out there but still sets the largest element. The density is 5 / (4 x 3) = 0.417.
TEST_F(Statistics, UnitCoefficientsDensityAndGubEstimate) {
    single_nonzero();
    PRXTYPE& s = st();
    // Column 1 in rows 2, 3 and 4 (all 1); column 2 in the objective (2) and row 2 (1).
    s.SMROWS = 4;
    s.SMCOLS = s.NEXPVARS = 2;
    s.NUMCON = 4;
    // Column 1 owns entries 1 to 3 and column 2 entries 4 and 5.
    ints(s.RBBEGH, {1, 4, 6});
    ints(s.RBROWH, {2, 3, 4, 1, 2});
    reals(s.RBVALH, {1.0, 1.0, 1.0, 2.0, 1.0});
    reals(s.RBRHSH, {0.0, 0.0, 0.0, 0.0});
    // After the objective's entry, types 1, 0 and -1 give one row each to the <, = and > counts.
    ints(s.RBTYPH, {1, 1, 0, -1});
    ints(s.RBNLROWH, {0, 0, 0, 0});
    ints(s.ROWI2H, {1, 2, 3, 4});
    SHOW_MODEL_STATISTICS(work(), s);
    EXPECT_NE(find("  Nonzeros=        5 Const nonz=        4(        4 are +- 1) Density= 0.417"), -1);
    EXPECT_NE(find("  Smallest and largest elements in abs value=    1.00000        2.00000"), -1);
    // Column 1 adds (3 - 1) x 2 = 4 to the fill and 2 to each of its rows:
    // two rows are removed, one of the three constraint rows is left.
    EXPECT_NE(find("  No. < :       1 No. =:       1 No. > :       1 Obj= MIN, GUBs <=       1"), -1);
    // Column 2 has a single constraint entry, yet it is not a single column because its objective
    // entry counts as well.
    EXPECT_NE(find("  Single cols=       0"), -1);
}

TEST_F(Statistics, NoObjectiveShowsNotAvailableAndOneRowFewer) {
    single_nonzero();
    // With no objective row the row count drops from 2 to 1 although SMROWS is still 2.
    st().OBJROW = 0;
    SHOW_MODEL_STATISTICS(work(), st());
    EXPECT_NE(find("  Rows=       1 Vars=       1"), -1);
    EXPECT_NE(find(" Obj= N/A, GUBs <="), -1);
}

TEST_F(Statistics, NonlinearBlock) {
    single_nonzero();
    // A negative row number marks the coefficient as nonlinear in that row, here row 2. RBNLROWH
    // below flags the same row, so the two lists agree.
    ints(st().RBROWH, {-2});
    ints(st().RBNLROWH, {0, 1});
    SHOW_MODEL_STATISTICS(work(), st());
    // The nonlinear form starts directly with the counts: no blank line comes before it and the
    // "all are linear" remark is missing.
    EXPECT_EQ(out().front(), "  Rows=       2 Vars=       1");
    EXPECT_NE(find("  Nonl rows=       1 Nonl vars=       1 Nonl constraints=       1"), -1);
    EXPECT_NE(find(", Obj= MIN Single cols=       1"), -1);
}

TEST_F(Statistics, NothingGeneratedGives104AndNoGenerationTextNothing) {
    SHOW_MODEL_STATISTICS(work(), st());
    EXPECT_TRUE(has_error(104));
    // The text of error 104 must go first, or the check for empty output at the end would fail on
    // it.
    cap_.clear();
    single_nonzero();
    st().GENTEXTH = 0;
    // The start value -1 shows that the call really sets the status. MODEL_STATISTICS reports the
    // missing model through this status and prints nothing, whereas SHOW_MODEL_STATISTICS above
    // raised error 104.
    int32_t status = -1;
    MODEL_STATISTICS(work(), st(), 1, status);
    EXPECT_EQ(status, STATS_NO_GENERATED_MODEL);
    EXPECT_TRUE(out().empty());
}

TEST_F(Statistics, CoefficientExtremesAndTheScalingWarning) {
    single_nonzero();
    PRXTYPE& s = st();
    s.SMCOLS = s.NEXPVARS = 2;
    // One entry for each column, both in row 2, so that the extremes differ in their column but
    // share the row.
    ints(s.RBBEGH, {1, 2, 3});
    ints(s.RBROWH, {2, 2});
    reals(s.RBVALH, {1e-3, 1e6});
    // The ratio of the extremes is 1e6 / 1e-3 = 1e9, above the limit of 1e8, and that brings
    // warning 205. The right-hand sides are all 0 and do not become the smallest element.
    s.SCALEW = 1e8;
    double largest = 0, smallest = 0;
    int32_t lr = 0, lc = 0, sr = 0, sc = 0;
    // These turn a block handle into a typed address. The blocks must be filled before the
    // addresses are taken, since the handles are read at the moment of the call.
    auto a = [&](BLOCK_HANDLE h) { return reinterpret_cast<double*>(block_addr(work(), s, h)); };
    auto i = [&](BLOCK_HANDLE h) { return reinterpret_cast<int32_t*>(block_addr(work(), s, h)); };
    FIND_COEF_EXTREMES(work(), s, a(s.RBVALH), i(s.RBBEGH), i(s.RBROWH), a(s.RBRHSH), LTRUE, largest, lr, lc,
                       smallest, sr, sc);
    EXPECT_EQ(largest, 1e6);
    EXPECT_EQ(smallest, 1e-3);
    EXPECT_EQ(lc, 2);
    EXPECT_EQ(sc, 1);
    EXPECT_EQ(lr, 2);
    EXPECT_TRUE(has_error(205));
}

// The words are padded on the left to 8 characters, so they line up when printed. A new word has
// to keep that width.
TEST_F(Statistics, ClassWords) {
    EXPECT_STREQ(MODEL_CLASS_WORDS[0], "   . . .");
    EXPECT_STREQ(MODEL_CLASS_WORDS[1], "      LP");
    EXPECT_STREQ(MODEL_CLASS_WORDS[12], "  MICONE");
}

class Ranges : public SolvedModelFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, then the ranging data, then a model text. The test of
        // edited text departs from this text through edit_text().
        SolvedModelFixture::SetUp();
        ranged();
        solved_text("MODEL: MAX = X;");
    }
};

// Names end in column 25 and the three number columns follow in steps of 17, at 42, 59 and 76. The
// headings are built to end in the same columns: 1 + 16 + 8 = 25 for "Variable", then 6 + 11 more
// for "Coefficient" gives 42.
TEST_F(Ranges, ReportLayout) {
    DORANGE(work(), st());
    const std::string num2 = blanks(9) + "2.000000" + blanks(4);  // a 17-character field
    const std::string inf = blanks(5) + "INFINITY" + blanks(4);
    std::vector<std::string> expected = {
        "",
        " Ranges in which the basis is unchanged:",
        "",
        " " + blanks(33) + "Objective Coefficient Ranges:",
        "",
        " " + blanks(34) + "Current" + blanks(8) + "Allowable" + blanks(8) + "Allowable",
        " " + blanks(16) + "Variable" + blanks(6) + "Coefficient" + blanks(9) + "Increase" + blanks(9) + "Decrease",
    };
    // at() and the assertion stop the test at the first wrong or missing heading line, before the
    // value lines are indexed.
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out().at(i), expected[i]) << i;
    const std::string& x = out().at(7);
    EXPECT_EQ(x.substr(0, 29), "  " + blanks(22) + "X" + "    ");
    EXPECT_EQ(end_column(x, "2.000000"), 42);
    EXPECT_EQ(end_column(x, "1.500000"), 59);
    const std::string& flow_b = out().at(10);
    EXPECT_NE(flow_b.find("FLOW( B)"), std::string::npos);
    EXPECT_EQ(end_column(flow_b, "INFINITY"), 59);
    EXPECT_EQ(end_column(flow_b, "0.5000000"), 76);
    const int rhs = find("Righthand Side Ranges:");
    // find() gives -1 for a missing line, which must not be used as an index below.
    ASSERT_GT(rhs, 0);
    EXPECT_EQ(out()[rhs], " " + blanks(37) + "Righthand Side Ranges:");
    EXPECT_EQ(out()[rhs + 3],
              " " + blanks(21) + "Row" + blanks(14) + "RHS" + blanks(9) + "Increase" + blanks(9) + "Decrease");
    const std::string& cap = out()[rhs + 4];
    EXPECT_EQ(cap.substr(0, 25), "  " + blanks(20) + "CAP");
    EXPECT_EQ(end_column(cap, "10.00000"), 42);
    const std::string& dem = out()[rhs + 5];
    EXPECT_EQ(end_column(dem, "INFINITY"), 59);
    EXPECT_EQ(end_column(dem, "4.000000"), 76);
    EXPECT_EQ(out().back(), "");
    // Heading at rhs, column captions at rhs + 3, CAP and DEM at rhs + 4 and rhs + 5, and a
    // closing blank line at rhs + 6. The objective row gets no line.
    EXPECT_EQ(static_cast<int>(out().size()), rhs + 7);
}

TEST_F(Ranges, CommandRefusals) {
    const struct {
        void (*arrange)(PRXTYPE&);
        int32_t code;
    } cases[] = {
        {[](PRXTYPE& s) { s.MODLINES = 0; }, 5},
        {[](PRXTYPE& s) { s.NUMCON = s.NVARS = 0; }, 88},
        {[](PRXTYPE& s) {
             // Both conditions are set on purpose: DUALCO = 1 alone gives 122, so the expected 121
             // shows that the integer check wins.
             s.SMINTVARS = 3;
             s.DUALCO = 1;
         },
         121},
        {[](PRXTYPE& s) { s.NQUADTERMS = 2; }, 232},
        {[](PRXTYPE& s) { s.DUALCO = 1; }, 122},
    };
    for (const auto& c : cases) {
        PRXTYPE& s = st();
        // Each round first restores values that no case refuses. Otherwise the change made by one
        // case would stay and hide the code expected from the next.
        s.MODLINES = 1;
        s.NUMCON = 3;
        s.NVARS = 4;
        s.SMINTVARS = s.NQUADTERMS = 0;
        s.DUALCO = 2;
        c.arrange(s);
        cap_.clear();
        DORANGE(work(), st());
        EXPECT_TRUE(has_error(c.code)) << c.code;
        EXPECT_EQ(find("Ranges in which"), -1) << c.code;
    }
}

TEST_F(Ranges, EditedModelTextWarnsAndStillReports) {
    edit_text();
    DORANGE(work(), st());
    EXPECT_TRUE(has_error(92));
    // The warning has to stand above the report. The check for 92 comes first because find() would
    // give -1 for a missing warning and this comparison would still hold.
    EXPECT_GT(find("Ranges in which"), find("[Error Code:   92]"));
}

TEST_F(Ranges, MissingRangingDataIsNotAvailable) {
    // Releasing this single block is enough to make the report and both queries unavailable, the
    // one for variables included.
    RLSBLK(st(), st().RHSRNGINCH);
    DORANGE(work(), st());
    EXPECT_TRUE(has_error(237));
    EXPECT_EQ(find("Ranges in which"), -1);
    // The value -7 is no result of these calls, so finding it again proves that the outputs were
    // left alone.
    double current = -7, increase = -7, decrease = -7;
    EXPECT_EQ(GET_VAR_RANGE(work(), st(), 1, LTRUE, current, increase, decrease), RANGE_NOT_AVAILABLE);
    EXPECT_EQ(GET_ROW_RANGE(work(), st(), 2, LTRUE, current, increase, decrease), RANGE_NOT_AVAILABLE);
    EXPECT_EQ(current, -7);
    EXPECT_EQ(increase, -7);
    EXPECT_EQ(decrease, -7);
}

TEST_F(Ranges, NarrowLineGives239) {
    st().LINLEN = 57;
    DORANGE(work(), st());
    EXPECT_TRUE(has_error(239));
    EXPECT_EQ(find("Ranges in which"), -1);
}

TEST_F(Ranges, RangeValues) {
    double current = 0, increase = 0, decrease = 0;
    EXPECT_EQ(GET_VAR_RANGE(work(), st(), 2, LTRUE, current, increase, decrease), RANGE_LINEAR);
    EXPECT_EQ(current, 1.0);
    // An unlimited range comes back as 1e30; the printed report shows the word INFINITY instead.
    EXPECT_EQ(increase, 1e30);
    EXPECT_EQ(decrease, 1.0);
    // The zero in the fourth place makes variable 4 count as not generated. Both its limits then
    // come back as 1e30.
    ints(st().ROWMAPH, {1, 2, 3, 0});
    EXPECT_EQ(GET_VAR_RANGE(work(), st(), 4, LTRUE, current, increase, decrease), RANGE_NOT_GENERATED);
    EXPECT_EQ(increase, 1e30);
    EXPECT_EQ(decrease, 1e30);
    EXPECT_EQ(GET_ROW_RANGE(work(), st(), 2, LTRUE, current, increase, decrease), RANGE_LINEAR);
    EXPECT_EQ(current, 10.0);
    EXPECT_EQ(increase, 5.0);
    // Flagging row 2 as nonlinear turns its answer from linear to nonlinear. The current value was
    // 10.0 from the call before, so the 0.0 shows that it is overwritten.
    ints(st().RBNLROWH, {0, 1, 0});
    EXPECT_EQ(GET_ROW_RANGE(work(), st(), 2, LTRUE, current, increase, decrease), RANGE_NONLINEAR);
    EXPECT_EQ(current, 0.0);
}

// Status 1, 8 or 10 passes with an objective row present. Status 5 passes only without one, and 2
// fails.
TEST_F(Ranges, OptimumTest) {
    int32_t result = 0;
    TSTOPT(work(), st(), result);
    EXPECT_EQ(result, LTRUE);
    const struct {
        int32_t status;
        int32_t objrow;
        bool optimal;
    } cases[] = {{1, 1, true}, {8, 1, true}, {10, 1, true}, {5, 0, true}, {5, 1, false}, {2, 1, false}};
    for (const auto& c : cases) {
        st().SOLUTION_STATUS = c.status;
        st().OBJROW = c.objrow;
        TSTOPT(work(), st(), result);
        EXPECT_EQ(is_true(result), c.optimal) << c.status;
    }
    // The loop leaves status 2 behind. Status 1 would pass again, so the false result below comes
    // from HASPRIMAL alone.
    st().SOLUTION_STATUS = 1;
    st().OBJROW = 1;
    st().HASPRIMAL = LFALSE;
    TSTOPT(work(), st(), result);
    EXPECT_EQ(result, LFALSE);
}

class FixedVariables : public SolvedModelFixture {
protected:
    // Two fixed variables: X (5) with key row CAP and FLOW( A) (0) with DEM.
    void two_fixed() {
        // Two entries are in use: COLMAPH names variables 1 (X) and 3 (FLOW( A)), and ROWI2H gives
        // their key rows in the same order, 2 (CAP) and 3 (DEM).
        st().COLMAPOFF = 2;
        ints(st().COLMAPH, {1, 3});
        ints(st().ROWI2H, {2, 3, 3});
        var(1, 5.0, 0.0);
    }
};

TEST_F(FixedVariables, NothingFixedWritesNothing) {
    FIXED_VAR_REPORT(work(), st());
    EXPECT_TRUE(out().empty());
}

TEST_F(FixedVariables, Layout) {
    PRXTYPE& s = st();
    two_fixed();
    FIXED_VAR_REPORT(work(), s);
    ASSERT_EQ(out().size(), 8u);
    EXPECT_EQ(out()[0], "");
    EXPECT_EQ(out()[1], " " + blanks(29) + "Fixed Variable Report");
    EXPECT_EQ(out()[2], " " + blanks(29) + std::string(21, '-'));
    EXPECT_EQ(out()[3], "");
    // Name columns of 29 with LINLEN 80 and PRECIS 7, so that a value in
    // exponent form still fits the line.
    EXPECT_EQ(end_column(out()[4], "Variable"), 30);
    EXPECT_EQ(end_column(out()[4], "Key Row"), 59);
    // The value column keeps four places free for an exponent. 5.000000 therefore ends in 75,
    // while 0.0000000E+00 has its digits up to 75 and its exponent up to 79.
    EXPECT_EQ(end_column(out()[4], "Value"), 75);
    EXPECT_EQ(end_column(out()[5], "X"), 30);
    EXPECT_EQ(end_column(out()[5], "CAP"), 59);
    EXPECT_EQ(end_column(out()[5], "5.000000"), 75);
    EXPECT_EQ(end_column(out()[6], "FLOW( A)"), 30);
    EXPECT_EQ(end_column(out()[6], "DEM"), 59);
    EXPECT_EQ(end_column(out()[6], "0.0000000E+00"), 79);  // zero keeps its exponent here
    EXPECT_EQ(out()[7], "");
    for (const std::string& line : out()) EXPECT_LE(line.size(), 80u);
}

// The console of the callable API never writes column LINLEN: at a width
// whose name columns would fill the whole page, the report stays one column
// narrower there, so a value in exponent form keeps its last digit.
TEST_F(FixedVariables, LaidOutWithinTheApiConsolesPage) {
    PRXTYPE& s = st();
    two_fixed();
    s.LINLEN = 85;
    console_hooks.api_build = true;
    FIXED_VAR_REPORT(work(), s);
    // The hook is global, so it is switched back before the first assertion; a failing one would
    // otherwise leave it set for later tests.
    console_hooks.api_build = false;
    ASSERT_EQ(out().size(), 8u);
    // The value ends exactly where the line ends, which shows that no digit was cut off.
    EXPECT_EQ(end_column(out()[6], "0.0000000E+00"), static_cast<int>(out()[6].size()));
    for (const std::string& line : out()) EXPECT_LE(line.size(), 84u) << line;
}

class Title : public ReportFixture {};

TEST_F(Title, FormsAndCopy) {
    int32_t status = 0;
    STORE_TITLE(work(), st(), "PLAN", 4, status);
    PRINT_TITLE(work(), st(), st().OUTUNIT, TITLE_FORM_REPORT);
    PRINT_TITLE(work(), st(), st().OUTUNIT, TITLE_FORM_STATEMENT);
    EXPECT_EQ(out(), (std::vector<std::string>{"  Model Title: PLAN", " TITLE PLAN;"}));
    char buffer[8] = {};
    // The returned length counts the closing zero byte: 4 letters + 1 = 5. An empty title further
    // down gives 1 for the same reason.
    EXPECT_EQ(GETTITLE(work(), st(), buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 4), "PLAN");

    cap_.clear();
    // The prefix with its blanks takes 15 columns, so only the P of PLAN fits into 16.
    st().LINLEN = 16;  // the line is cut at the line length; the stored title stays whole
    PRINT_TITLE(work(), st(), st().OUTUNIT, TITLE_FORM_REPORT);
    EXPECT_EQ(out(), (std::vector<std::string>{"  Model Title: P"}));
    EXPECT_EQ(GETTITLE(work(), st(), buffer, 8), 5);

    cap_.clear();
    STORE_TITLE(work(), st(), "", 0, status);
    PRINT_TITLE(work(), st(), st().OUTUNIT, TITLE_FORM_REPORT);
    EXPECT_TRUE(out().empty());
    EXPECT_EQ(GETTITLE(work(), st(), buffer, 8), 1);
}

TEST_F(Title, AppendUntilEndCopiesTheTerminatorAndGrowsEarly) {
    BLOCK_HANDLE source = 0;
    // The position counts from 0 and starts behind the x. It ends at 5, just past the zero byte at
    // 4, so the z is never copied.
    int32_t count = 6, status = 0;
    SETBLK(BLKCHAR, count, work(), st(), source, status);
    ASSERT_EQ(status, 0);
    std::memcpy(block_addr(work(), st(), source), "xABC\0z", 6);
    BLOCK_HANDLE target = 0;
    ints(target, {7, 0});
    // The target holds one used value, the 7, in a block of two. Appending A, B, C and the zero
    // gives length 5; the capacity grows once, by 256, when A makes the length 2.
    int32_t pos = 1, len = 1, cap = 2;
    APPEND_UNTIL_END(work(), st(), source, pos, target, len, cap, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(cap, 258);  // grown as soon as the length reached the capacity
    const std::vector<int32_t> expected = {7, 'A', 'B', 'C', 0};
    for (int32_t i = 1; i <= len; ++i) EXPECT_EQ(get(target, i), expected[i - 1]) << i;
}

}  // namespace
