/*
 * Tests the solution report as text: values are put on the small solved model, OUTSOL runs through
 * report(), and the captured lines are searched for columns, order, selected names and error
 * codes. Where a test searches the output of more than one report, it clears the capture in
 * between, because lines pile up. Progress texts, interrupt polls and recorded values are caught
 * by plain functions hooked into host(); these write to shared storage that the tests reset before
 * use. The last three tests need no engine and call the pattern matcher and the text helpers
 * directly.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/host.h"
#include "engine/compiler/model_title.h"
#include "engine/reports/report_lines.h"
#include "engine/reports/solution_report.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

class SolutionReport : public SolvedModelFixture {
protected:
    // OUTSOL with the given choices; the heading text and pattern as strings.
    void report(int32_t all, const std::string& pattern, int32_t messages = LFALSE, const std::string& text = "") {
        const int32_t text_len = static_cast<int32_t>(text.size());
        const int32_t pattern_len = static_cast<int32_t>(pattern.size());
        const int32_t fixed_only = 0;
        OUTSOL(work(), st(), all, text.data(), 1, text_len, pattern.data(), 1, pattern_len, messages, fixed_only);
    }
    // 1-based column of the last character of text in line (0: absent).
    static int end_column(const std::string& line, const std::string& text) {
        const size_t p = line.find(text);
        // p counts from 0, so p plus the size is the 1-based last column: Value found at 46 ends
        // in column 51.
        return p == std::string::npos ? 0 : static_cast<int>(p + text.size());
    }
    // The value lines of the variables (those that name a variable).
    std::vector<std::string> lines_naming(const std::string& name) const {
        std::vector<std::string> found;
        // The name field is the first 35 columns, right-justified: leading blanks are cut and the
        // rest must equal name exactly, so F does not find FLOW( A). The check for a non-blank
        // character comes first because a blank field would make find_first_not_of give npos, and
        // substr would then throw.
        for (const std::string& l : out())
            if (l.size() > 35 && l.substr(0, 35).find_last_not_of(' ') != std::string::npos &&
                l.substr(0, 35).substr(l.substr(0, 35).find_first_not_of(' ')) == name)
                found.push_back(l);
        return found;
    }
};

TEST_F(SolutionReport, ColumnsEndWhereTheHeadersEnd) {
    var(1, 5.0, 0.25);
    report(LTRUE, "X");
    const int header = find("Variable");
    ASSERT_GE(header, 0);
    const std::string& h = out()[header];
    EXPECT_EQ(end_column(h, "Variable"), 35);
    EXPECT_EQ(end_column(h, "Value"), 51);
    EXPECT_EQ(end_column(h, "Reduced Cost"), 71);
    const std::string& x = out()[header + 1];
    EXPECT_EQ(x.find('X') + 1, 35u);
    EXPECT_EQ(end_column(x, "5.000000"), 51);
    EXPECT_EQ(end_column(x, "0.2500000"), 71);
}

TEST_F(SolutionReport, ExactZeroShowsPrecisZerosWithoutExponentButARowKeepsIt) {
    var(1, 0.0, 0.0);
    report(LTRUE, "X OBJ");
    const int header = find("Variable");
    ASSERT_GE(header, 0);
    const std::string& x = out()[header + 1];
    EXPECT_EQ(end_column(x, "0.0000000"), 51) << x;
    EXPECT_EQ(x.find("E+00"), std::string::npos) << x;
    const int row_header = find("Slack or Surplus");
    ASSERT_GE(row_header, 0);
    EXPECT_NE(out()[row_header + 1].find("0.0000000E+00"), std::string::npos) << out()[row_header + 1];
}

TEST_F(SolutionReport, FullReportListsScalarsThenAttributeMembersThenRows) {
    var(1, 5.0, 0.0);
    var(3, 7.0, 0.0);
    row(2, 1.5, -2.0);
    report(LTRUE, "");
    const int header = find("Variable");
    ASSERT_GE(header, 0);
    EXPECT_EQ(lines_naming("X").size(), 1u);
    // The blanks around F keep the search from stopping at FLOW.
    EXPECT_LT(find(" F "), find("FLOW( A)"));
    EXPECT_LT(find("FLOW( A)"), find("FLOW( B)"));
    const int rows = find("Slack or Surplus");
    ASSERT_GT(rows, find("FLOW( B)"));
    EXPECT_EQ(out()[rows - 1], "");
    EXPECT_EQ(end_column(out()[rows], "Row"), 35);
    EXPECT_EQ(end_column(out()[rows], "Dual Price"), 71);
    EXPECT_NE(find("CAP"), -1);
    EXPECT_EQ(out().back(), "");
}

TEST_F(SolutionReport, NonzSkipsZeroVariablesAndRowsWithSlack) {
    var(1, 5.0, 0.0);
    // NONZ leaves out rows that have slack; with slacks 1, 2 and 3 no row is left, and the row
    // header is then missing too.
    for (int32_t r = 1; r <= 3; ++r) row(r, r * 1.0, 0.0);
    report(LFALSE, "");
    EXPECT_NE(find("5.000000"), -1);
    EXPECT_TRUE(lines_naming("F").empty());
    EXPECT_EQ(find("FLOW"), -1);
    EXPECT_EQ(find("Row"), -1);
    EXPECT_EQ(find("Slack or Surplus"), -1);
}

TEST_F(SolutionReport, StarNeedsAtLeastOneCharacter) {
    report(LTRUE, "F*");
    EXPECT_TRUE(lines_naming("F").empty());
    EXPECT_EQ(lines_naming("FLOW( A)").size(), 1u);
    EXPECT_EQ(lines_naming("FLOW( B)").size(), 1u);
    EXPECT_TRUE(lines_naming("X").empty());
}

TEST_F(SolutionReport, LowerCaseNameSelectsTheAttributeMembers) {
    report(LTRUE, "flow");
    EXPECT_EQ(lines_naming("FLOW( A)").size(), 1u);
    EXPECT_EQ(lines_naming("FLOW( B)").size(), 1u);
    EXPECT_TRUE(lines_naming("F").empty());
}

std::vector<std::string> g_progress_texts;
// The host takes a plain function pointer, so the texts go to a global that the test empties
// first.
int record_progress(PRXTYPE*, const int32_t*, const char* text) {
    g_progress_texts.emplace_back(text);
    return 1;
}

TEST_F(SolutionReport, AttributeNameListsItsMembersOnly) {
    g_progress_texts.clear();
    host().KSBPOST = &record_progress;
    report(LTRUE, "FLOW");
    // The attribute was found by name: the progress display is posted again.
    EXPECT_EQ(g_progress_texts,
              (std::vector<std::string>{" Building solution report ...", "      Building solution report ..."}));
    EXPECT_EQ(lines_naming("FLOW( A)").size(), 1u);
    EXPECT_TRUE(lines_naming("X").empty());
    EXPECT_EQ(find("Slack or Surplus"), -1);
}

TEST_F(SolutionReport, TwoStarsInOneWordAreRefusedBeforeAnyOutput) {
    // The second pattern starts with a good word, which shows that the whole pattern is checked
    // before X could be listed.
    for (const char* pattern : {"F**", "X A*B*"}) {
        cap_.clear();
        report(LTRUE, pattern, LTRUE);
        EXPECT_TRUE(has_error(328)) << pattern;
        EXPECT_EQ(find("Variable"), -1);
        EXPECT_EQ(find("Model Title"), -1);
    }
    cap_.clear();
    report(LTRUE, "F* X*");  // one star per word is fine
    EXPECT_FALSE(has_error(328));
}

int g_polls = 0;
int interrupt_now(intptr_t, int* flag) {
    ++g_polls;
    *flag = 1;
    return 1;
}

TEST_F(SolutionReport, InterruptEndsWithTheTruncationMark) {
    PRXTYPE& s = st();
    s.NSETS = 0;
    // X and F are scalars 1 and 2, so the loop makes S3 to S150 and each name ends in its variable
    // number. variables() has to follow, since it derives NVECVARS from NSCLVARS: 150 - 150 = 0.
    for (int i = 3; i <= 150; ++i) add_scalar("S" + std::to_string(i));
    variables(150);
    s.INTERRUPT_STATUS = 2;
    host().USERINTERRUPT = &interrupt_now;
    g_polls = 0;
    report(LTRUE, "");
    // One poll is enough: the flag is set on the first, and the report asks no more before it
    // writes the mark and then error 73.
    EXPECT_EQ(g_polls, 1);
    const int mark = find("<...truncated...>");
    ASSERT_GT(mark, 0);
    EXPECT_EQ(out()[mark], "<...truncated...>");
    EXPECT_EQ(out()[mark - 1], "");
    EXPECT_EQ(out()[mark + 1], "");
    EXPECT_TRUE(has_error(73));
    EXPECT_GT(find("[Error Code:   73]"), mark);
    EXPECT_EQ(find("S101"), -1);  // nothing after the hundredth variable
    EXPECT_EQ(find("Slack or Surplus"), -1);
    EXPECT_EQ(s.INTERRUPT_STATUS, 2);
}

TEST_F(SolutionReport, TitleHeadsTheReport) {
    int32_t status = 0;
    STORE_TITLE(work(), st(), "PLAN", 4, status);
    ASSERT_EQ(status, 0);
    report(LTRUE, "X");
    const int title = find("Model Title");
    ASSERT_GT(title, 0);
    EXPECT_EQ(out()[title], "  Model Title: PLAN");
    EXPECT_EQ(out()[title - 1], "");
}

TEST_F(SolutionReport, HeadingTextGivesNumbersOnly) {
    // The reduced cost is 1, yet the line must end after the value field; a second number would
    // make it longer than 17 characters.
    var(1, 5.0, 1.0);
    report(LTRUE, "X", LFALSE, "My heading");
    EXPECT_NE(find(" My heading"), -1);
    EXPECT_EQ(find("Variable"), -1);
    EXPECT_EQ(find("X"), -1);
    const int value = find("5.000000");
    ASSERT_GE(value, 0);
    EXPECT_EQ(static_cast<int>(out()[value].size()), 1 + 16);  // blank + field, trailing blanks dropped
}

TEST_F(SolutionReport, DualColumnsNeedADualSolutionAndNoKBest) {
    st().NKBEST = 2;
    report(LTRUE, "", LFALSE);
    EXPECT_EQ(find("Reduced Cost"), -1);
    EXPECT_EQ(find("Dual Price"), -1);
    // Without the dual column the name field grows: 80 - 7 - 19 + 1 puts the end of the header at
    // 55 instead of 35.
    EXPECT_EQ(end_column(out()[find("Variable")], "Variable"), 80 - 7 - 19 + 1);

    cap_.clear();
    st().NKBEST = 0;
    st().HASDUAL = LFALSE;
    solved_text("MODEL: MAX = X;");
    report(LTRUE, "", LTRUE);
    EXPECT_TRUE(has_error(196));
    EXPECT_EQ(find("Reduced Cost"), -1);
    EXPECT_NE(find("Variable"), -1);
}

TEST_F(SolutionReport, NoPrimalSolutionGives193WhenMessagesAreOn) {
    st().HASPRIMAL = LFALSE;
    report(LTRUE, "", LTRUE);
    EXPECT_TRUE(has_error(193));
    EXPECT_EQ(find("Variable"), -1);
    cap_.clear();
    // With messages off the same refusal is silent and nothing at all is written.
    report(LTRUE, "", LFALSE);
    EXPECT_TRUE(out().empty());
}

TEST_F(SolutionReport, ChangedModelTextGivesWarning92AndTheReport) {
    solved_text("MODEL: MAX = X;");
    report(LTRUE, "X", LTRUE);
    EXPECT_FALSE(has_error(92));
    cap_.clear();
    // The report above is the control: the text and its kept copy agree. Changing one character
    // makes them differ, and the warning must then come before the report.
    edit_text();
    report(LTRUE, "X", LTRUE);
    EXPECT_TRUE(has_error(92));
    EXPECT_GT(find("Variable"), find("[Error Code:   92]"));
}

TEST_F(SolutionReport, NarrowLineGives239) {
    st().LINLEN = 40;  // 40 - 14 - 32 < 1 with the dual column
    report(LTRUE, "X", LTRUE);
    EXPECT_TRUE(has_error(239));
    EXPECT_EQ(find("Variable"), -1);
}

// The values a report lists reach the host's RECVAR, named as listed.
std::vector<std::string>& recorded() {
    static std::vector<std::string> r;
    return r;
}
int record_value(const char* name, const double* v1, const double* v2) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %g %g", *v1, *v2);
    recorded().push_back(name + std::string(numbers));
    return 1;
}

TEST_F(SolutionReport, EveryListedValueIsRecordedForTheHost) {
    var(1, 5.0, 0.25);
    var(3, 7.0, 0.0);
    row(2, 1.5, -2.0);
    recorded().clear();
    host().RECVAR = record_value;
    report(LTRUE, "X CAP");
    // For a variable the two numbers are value and reduced cost, for a row slack and dual price.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"X 5 0.25", "CAP 1.5 -2"}));
    recorded().clear();
    report(LTRUE, "FLOW");
    EXPECT_EQ(recorded(), (std::vector<std::string>{"FLOW( A) 7 0", "FLOW( B) 0 0"}));
    recorded().clear();
    report(LFALSE, "FLOW");  // nonzero only
    EXPECT_EQ(recorded(), (std::vector<std::string>{"FLOW( A) 7 0"}));
    // A scenario's value carries the scenario number, when that fits.
    recorded().clear();
    int32_t header_done = LTRUE;
    // Three calls leave two records: X[12] has five characters, so it is not recorded at a
    // TXTWIDTH of 4 and just fits at 5. The first call uses the width the engine already had.
    VARIABLE_SECTION(work(), st(), 1, 0, "", 0, header_done, LTRUE, "", 0, 12, LTRUE, LFALSE);
    st().TXTWIDTH = 4;
    VARIABLE_SECTION(work(), st(), 1, 0, "", 0, header_done, LTRUE, "", 0, 12, LTRUE, LFALSE);
    st().TXTWIDTH = 5;
    VARIABLE_SECTION(work(), st(), 1, 0, "", 0, header_done, LTRUE, "", 0, 12, LTRUE, LFALSE);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"X[12] 5 0.25", "X[12] 5 0.25"}));
}

TEST(NamePatterns, WordsAndStars) {
    // A name matches when one word of the pattern fits it. A word without an index part also fits
    // the members, as FLOW does FLOW( A) but not FLOWS, and CAP(A) fits CAP( A) despite the blank.
    // A star stands for at least one character. Two blanks in a row, as in the pattern tried on
    // ANYTHING, hold an empty word, which fits.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"F*", "FLOW", true},       {"F*", "F", false},          {"FLOW", "FLOW", true},
        {"flow", "FLOW( A)", true}, {"FLOW", "FLOWS", false},    {"*OW", "FLOW( A, B)", true},
        {"*OW", "FLOW", true},      {"X", "XY", false},          {"X", "X( 1)", true},
        {"F* X", "X", true},        {"A  B", "ANYTHING", true},  {"*", "Z", true},
        {"CAP(A)", "CAP( A)", true}, {"CAP(B)", "CAP( A)", false}, {"*)", "CAP( A)", true},
    };
    for (const auto& c : cases) {
        int32_t result = 0;
        const std::string p = c.pattern, n = c.name;
        MATCH_NAME_PATTERN(p.data(), n.data(), static_cast<int32_t>(p.size()), static_cast<int32_t>(n.size()),
                           result);
        EXPECT_EQ(is_true(result), c.match) << c.pattern << " / " << c.name;
    }
    int32_t result = 0;
    // The length decides, not the text: 0 is the empty pattern and matches, -1 does not.
    MATCH_NAME_PATTERN("X", "X", 0, 1, result);
    EXPECT_TRUE(is_true(result));
    MATCH_NAME_PATTERN("X", "X", -1, 1, result);
    EXPECT_FALSE(is_true(result));
    // A* would fit this name by its letters; at 513 characters it is refused for its length.
    const std::string long_name(513, 'A');
    MATCH_NAME_WORD("A*", long_name.data(), 2, 513, result);
    EXPECT_FALSE(is_true(result));
}

TEST(ReportText, JustifyAndZeroExponents) {
    char right[] = "AB   ";
    RIGHT_JUSTIFY(right, 5);
    EXPECT_EQ(std::string(right), "   AB");
    char left[] = "   AB ";
    // len goes in as the field width and comes back as the length of the text; the freed columns
    // are filled with blanks.
    int32_t len = 6;
    LEFT_JUSTIFY(left, len);
    EXPECT_EQ(std::string(left), "AB    ");
    EXPECT_EQ(len, 2);
    char line[] = " 0.0E+00 1.0E+00 2.E+00";
    // The E+00 behind 0.0 turns into four blanks, so the later numbers keep their columns; 1.0 and
    // 2. keep their exponents.
    BLANK_ZERO_EXPONENTS(line, 23, 12);
    EXPECT_EQ(std::string(line), " 0.0     1.0E+00 2.E+00");
}

TEST(ReportText, NumberFieldsEndFourColumnsBeforeTheEndUnlessInExponentForm) {
    auto st = std::make_unique<PRXTYPE>();
    st->PRECIS = 7;
    st->CUTOFF = 1e-9;
    // Plain numbers leave the last four columns free, where an exponent such as E+11 would stand:
    // 5 in width 20 ends at 20 - 4 = 16, -12 in width 15 at 11. Exponent forms end at the last
    // column, even with three digits as in E+308. 5e-10 is under the cutoff of 1e-9 and prints as
    // zero.
    const struct {
        int32_t precis;
        double value;
        int32_t width;
        const char* text;
        int end;  // 1-based column of the text's last character
    } cases[] = {
        {7, 5.0, 20, "5.000000", 16},           {7, -0.25, 20, "-0.2500000", 16},
        {7, 1e10, 20, "0.1000000E+11", 20},     {7, 1e307, 20, "0.1000000E+308", 20},
        {7, 0.0, 20, "0.0000000E+00", 20},      {7, 5e-10, 20, "0.0000000E+00", 20},
        {2, -12.0, 15, "-12.", 11},             {2, -1e-5, 15, "-0.10E-04", 15},
        {7, 1234567.0, 17, "1234567.", 13},
    };
    for (const auto& c : cases) {
        st->PRECIS = c.precis;
        // The field is filled with # so that a column left unwritten before the number fails the
        // last check.
        std::string field(static_cast<size_t>(c.width), '#');
        REPORT_NUMBER_FIELD(*st, c.value, field.data(), c.width);
        const size_t at = field.find(c.text);
        ASSERT_NE(at, std::string::npos) << c.value << " [" << field << "]";
        EXPECT_EQ(static_cast<int>(at + std::strlen(c.text)), c.end) << c.value << " [" << field << "]";
        EXPECT_EQ(field.find_first_not_of(' '), at) << c.value;
    }
}

}  // namespace
