// Output diversion: the DIV/RVRT stack and the log file.
#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/diversion.h"
#include "tests/unit/session/command_test_support.h"

namespace {

// Checks where output goes as diversions are opened and reverted, partly through commands and
// partly by calling the routines behind them. A successful DIV keeps the current output unit in
// DIVSTACK and makes its file OUTUNIT; a revert puts the kept unit back. A log file takes the
// place of SCRUNIT as well, so reverting leads back to the log, and RVRTOUT is what returns both
// units to the terminal.
class Diversion : public EngineFixture {};

TEST_F(Diversion, TwoDiversionsRevertedTwiceReturnOutputToTheTerminal) {
    run({"DIV " + path("a.txt"), "TIME", "DIV " + path("b.txt"), "TIME", "RVRT", "RVRT", "TIME"});
    EXPECT_EQ(st().DIVDEPTH, 0);
    EXPECT_EQ(st().OUTUNIT, 0);
    EXPECT_EQ(st().OUTUNIT, st().SCRUNIT);
    const std::string stamp = "  Cumulative HR:MIN:SEC =";
    std::string a = read_file("a.txt"), b = read_file("b.txt");
    EXPECT_NE(a.find(stamp), std::string::npos);
    EXPECT_EQ(a.find(stamp), a.rfind(stamp));  // once in each file
    EXPECT_NE(b.find(stamp), std::string::npos);
    EXPECT_EQ(b.find(stamp), b.rfind(stamp));
    int on_screen = 0;
    // rfind with position 0 tests whether the line starts with the stamp; the comparison adds 0 or
    // 1.
    for (const auto& l : cap_.lines()) on_screen += l.rfind(stamp, 0) == 0;
    EXPECT_EQ(on_screen, 1);
}

TEST_F(Diversion, TheEleventhDivIsMessage138AndOutputStaysInTheTenth) {
    std::vector<std::string> lines;
    // Ten levels fit. The eleventh DIV is refused without creating d11, so TIME lands in d10 and
    // ten REV bring the depth back to 0.
    for (int i = 1; i <= 11; ++i) lines.push_back("DIV " + path("d" + std::to_string(i)));
    lines.push_back("TIME");
    for (int i = 1; i <= 10; ++i) lines.push_back("REV");
    run(lines);
    EXPECT_TRUE(has_line(" [Error Code:  138]"));
    EXPECT_TRUE(has_line("  Too many nested divert files."));
    EXPECT_FALSE(std::filesystem::exists(path("d11")));
    EXPECT_NE(read_file("d10").find("Cumulative"), std::string::npos);
    EXPECT_EQ(st().DIVDEPTH, 0);
    EXPECT_EQ(st().OUTUNIT, 0);
}

TEST_F(Diversion, RevertWithNothingDivertedChangesNothing) {
    run({"RVRT", "REV"});
    EXPECT_EQ(st().DIVDEPTH, 0);
    EXPECT_EQ(st().OUTUNIT, 0);
}

TEST_F(Diversion, ADivertFileThatCannotBeOpenedIsMessage139) {
    run({"DIV " + path("no/such/dir/x.txt")});
    EXPECT_TRUE(has_line(" [Error Code:  139]"));
    EXPECT_TRUE(has_line("  Divert command failed. Unable to open file:"));
    EXPECT_EQ(st().DIVDEPTH, 0);
}

TEST_F(Diversion, DodiveWithAGivenNameAndMode) {
    std::string name = path("log.txt") + "XYZ";  // only the first n characters are the name
    int32_t status = -1;
    DODIVE(st(), static_cast<int32_t>(path("log.txt").size()), name.c_str(), "wt", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().DIVDEPTH, 1);
    // Slot 1 holds the unit that was current before, here 0 for the terminal, which DORVRT
    // restores.
    EXPECT_EQ(st().DIVSTACK[1], 0);
    DORVRT(st());
    EXPECT_EQ(st().OUTUNIT, 0);
    EXPECT_TRUE(std::filesystem::exists(path("log.txt")));  // written in full when closed
    std::string bad = path("no/such/x.txt");
    DODIVE(st(), static_cast<int32_t>(bad.size()), bad.c_str(), "wt", status);
    EXPECT_EQ(status, 2);
    // The failed open leaves the name in ERRTXT, compared over its own length only.
    EXPECT_EQ(std::string(st().ERRTXT, bad.size()), bad);
}

TEST_F(Diversion, ALogFileIsNeverClosedByRvrt) {
    std::string log = path("run.log");
    int32_t status = -1;
    DVRTOUT(st(), log.c_str(), status);
    ASSERT_EQ(status, 0);
    // Saved to show that neither the refused second log nor the reverts below replace the unit.
    const UNIT log_unit = st().SCRUNIT;
    EXPECT_EQ(st().OUTUNIT, log_unit);
    DVRTOUT(st(), log.c_str(), status);  // a second log fails and keeps the first
    EXPECT_EQ(status, 1);
    EXPECT_EQ(st().SCRUNIT, log_unit);

    DORVRT(st());  // nothing diverted: nothing changes
    EXPECT_EQ(st().OUTUNIT, log_unit);
    DODIVE(st(), static_cast<int32_t>(path("d.txt").size()), path("d.txt").c_str(), "wt", status);
    ASSERT_EQ(status, 0);
    DORVRT(st());
    EXPECT_EQ(st().OUTUNIT, log_unit);  // back to the log, still open

    RVRTOUT(st());
    EXPECT_EQ(st().OUTUNIT, 0);
    EXPECT_EQ(st().SCRUNIT, 0);
}

}  // namespace
