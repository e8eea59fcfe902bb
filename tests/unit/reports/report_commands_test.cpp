// The report commands run through the command loop.
#include <string>
#include <vector>

#include "engine/reports/version_banner.h"
#include "engine/session/command_loop.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

class ReportCommands : public SolvedModelFixture {
protected:
    // Runs the command loop over the lines; returns the captured lines.
    const std::vector<std::string>& run(const std::vector<std::string>& lines) {
        // The lines are queued before COMMND starts reading. Captured output piles up across
        // calls, so a test that runs more than once clears cap_ in between.
        for (const std::string& l : lines) cap_.feed(l);
        COMMND(work(), st(), 0);
        return out();
    }
};

TEST_F(ReportCommands, BipSetsAndClearsTheBound) {
    // The order of the cases matters, as the engine keeps its state between them: NONE sets
    // HURDLEON to 0 but leaves HURDLE alone, so the fourth case still expects 1e8 from the third
    // and the last expects 7 from the one before.
    const struct {
        const char* line;
        const char* shown;
        double hurdle;
        int32_t on;
    } cases[] = {
        {"BIP 25", " Bound on integer solution:       25.000000", 25.0, 1},
        {"BIP -25", " Bound on integer solution:      -25.000000", -25.0, 1},
        {"BIP 1e8", " Bound on integer solution:      0.10000000E+09", 1e8, 1},
        {"BIP none", " Bound on integer solution: NONE", 1e8, 0},
        {"BIP 7", " Bound on integer solution:       7.0000000", 7.0, 1},
        {"BIP None", " Bound on integer solution: NONE", 7.0, 0},
    };
    for (const auto& c : cases) {
        cap_.clear();
        run({c.line});
        // The command prompt shown before the line was read runs into the
        // first output line; the line must end with the text.
        const int at = find(c.shown);
        ASSERT_NE(at, -1) << c.line;
        const std::string& line = out()[at];
        EXPECT_EQ(line.substr(line.size() - std::string(c.shown).size()), c.shown) << c.line;
        EXPECT_EQ(line.substr(line.find(" Bound")), c.shown) << c.line;
        EXPECT_EQ(out()[at + 1], "") << c.line;
        EXPECT_EQ(st().HURDLE, c.hurdle) << c.line;
        EXPECT_EQ(st().HURDLEON, c.on) << c.line;
    }
}

TEST_F(ReportCommands, BipRefusesOtherReplies) {
    st().HURDLE = 3.0;
    st().HURDLEON = 1;
    // One reply has a word too many after NONE, the other is no number. Bound and switch are
    // preset to 3 and 1 so that a refused line that touched them would show.
    for (const char* line : {"BIP NONE X", "BIP ABC"}) {
        cap_.clear();
        run({line});
        EXPECT_TRUE(has_error(61)) << line;
        EXPECT_EQ(find("Bound on integer solution"), -1) << line;
        EXPECT_EQ(st().HURDLE, 3.0);
        EXPECT_EQ(st().HURDLEON, 1);
    }
}

TEST_F(ReportCommands, VersionPrintsTheBannerWithTheLibraryVersion) {
    char version[KORVA_VERSION_TEXT_LEN] = "";
    char build[KORVA_VERSION_TEXT_LEN] = "";
    W_KSgetVersionInfo(version, build);
    std::string library(version);
    // The banner takes the first line of the library's text; without a line break find_first_of
    // gives npos and substr keeps the whole text.
    library = library.substr(0, library.find_first_of("\r\n"));
    run({"VERSION"});
    ASSERT_GE(out().size(), 4u);
    EXPECT_EQ(out()[0], ": ");  // the blank line, behind the command prompt
    std::string expected = "  PRAXO/WIN32 19.0.55 (5 May 2022 ), KORVA API " + library;
    // The printed line has no trailing blanks, so the expected text must lose them too, which
    // matters if the version is empty.
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(out()[1], expected);
    EXPECT_EQ(out()[2], "");
    EXPECT_EQ(out()[3], "");
}

TEST(VersionBanner, FirstLineOfTheLibraryTextOnly) {
    char line[800];
    VERSION_BANNER_TEXT("13.0.1\r\nbuilt somewhere", line, 800);
    EXPECT_STREQ(line, "  PRAXO/WIN32 19.0.55 (5 May 2022 ), KORVA API 13.0.1");
    // With no version text the banner keeps its trailing blank, since the buffer itself is
    // compared here and nothing is printed.
    VERSION_BANNER_TEXT("", line, 800);
    EXPECT_STREQ(line, "  PRAXO/WIN32 19.0.55 (5 May 2022 ), KORVA API ");
    VERSION_BANNER_TEXT("\rrest", line, 800);
    EXPECT_STREQ(line, "  PRAXO/WIN32 19.0.55 (5 May 2022 ), KORVA API ");
}

TEST_F(ReportCommands, SoluWithAPattern) {
    solved_text("MODEL: MAX = X;");
    var(3, 4.0, 0.0);
    run({"SOLU F*"});
    EXPECT_NE(find("FLOW( A)"), -1);
    EXPECT_NE(find("FLOW( B)"), -1);
    // Names are right-justified, so a long run of blanks before a lone F would be the line of the
    // variable F; the star needs at least one character and must not select it.
    EXPECT_EQ(find("                                  F "), -1);
    EXPECT_NE(find("Variable"), -1);
}

TEST_F(ReportCommands, NonzWithAHeading) {
    solved_text("MODEL: MAX = X;");
    var(1, 5.0, 0.0);
    run({"NONZ 'RESULTS' X"});
    EXPECT_NE(find(" RESULTS"), -1);
    EXPECT_EQ(find("Variable"), -1);
    EXPECT_NE(find("5.000000"), -1);
    EXPECT_FALSE(has_error(92));  // a heading turns the warnings off
}

TEST_F(ReportCommands, SoluRefusesWithoutModelOrSolution) {
    run({"SOLU"});
    EXPECT_TRUE(has_error(5));
    cap_.clear();
    solved_text("MODEL: MAX = X;");
    st().SOLUTION_STATUS = 12;  // no solve result: no report
    run({"SOLU"});
    EXPECT_EQ(find("Variable"), -1);
    cap_.clear();
    // With no rows and no variables the refusal is 104, even though the model text is still there.
    st().NUMCON = st().NVARS = 0;
    run({"NONZ"});
    EXPECT_TRUE(has_error(104));
}

TEST_F(ReportCommands, RangeRunsTheReport) {
    solved_text("MODEL: MAX = X;");
    ranged();
    run({"RANGE"});
    EXPECT_NE(find("Objective Coefficient Ranges:"), -1);
    EXPECT_NE(find("Righthand Side Ranges:"), -1);
    // The 1e30 entries that ranged() puts in the range blocks come out as INFINITY.
    EXPECT_NE(find("INFINITY"), -1);
    cap_.clear();
    st().SMINTVARS = 1;
    run({"RANGE"});
    EXPECT_TRUE(has_error(121));
}

}  // namespace
