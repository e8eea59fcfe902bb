// The command loop: matching of command words, the consecutive-error rule,
// HELP, COM and CAT, and the commands whose bodies live in the loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/commands/loop_commands.h"
#include "engine/kernel/host.h"
#include "engine/session/command_loop.h"
#include "tests/unit/case_names.h"
#include "tests/unit/session/command_test_support.h"
#include "tests/unit/session/command_test_support.h"

namespace {

// Checks the command matcher on its own and then the whole command loop, by feeding scripted
// terminal lines and inspecting the captured output and the state record. The fixture's run()
// queues the lines and calls COMMND, so a command that asks a question takes its answer from the
// next line in the list. State and captured output both carry over between several runs within one
// test. Command files are written to the scratch directory first and entered through TAKE, which
// is how the tests tell file input from terminal input. A TRACE line at the end of a script often
// serves as a probe: TRACELV shows whether the loop got that far.
const std::string kInvalidHeader = " [Error Code:  117]";
const std::string kAmbiguousHeader = " [Error Code:  118]";
const std::string kDisregarded = "  Command disregarded.";
const std::string kSeeCom = "  Type 'COM' to see valid commands.";

// ---- the command table ----

TEST(CommandTable, HoldsSeventyOneCommandsAndNineCategories) {
    EXPECT_EQ(NUM_COMMANDS, 71);
    EXPECT_STREQ(COMMAND_TABLE[1].word, "MODEL");
    EXPECT_STREQ(COMMAND_TABLE[CMD_TAKE].word, "TAKE");
    EXPECT_STREQ(COMMAND_TABLE[CMD_SET].word, "SET");
    EXPECT_STREQ(COMMAND_TABLE[71].word, "VERSION");
    // These slots hold a lower-case word, which input in upper case cannot equal; typing x
    // therefore reaches XDETEQ without ambiguity, as a match case below checks.
    for (int32_t n : {31, 41, 42, 44}) EXPECT_STREQ(COMMAND_TABLE[n].word, "x") << n;
    int32_t listed = 0;
    // The table is used from index 1, so the last command sits at NUM_COMMANDS itself. Category 0
    // marks an entry outside the nine categories; with 46 of 71 counted, 25 entries carry it.
    for (int32_t i = 1; i <= NUM_COMMANDS; ++i) {
        EXPECT_GE(COMMAND_TABLE[i].category, 0);
        EXPECT_LE(COMMAND_TABLE[i].category, 9);
        if (COMMAND_TABLE[i].category > 0) ++listed;
    }
    EXPECT_EQ(listed, 46);
    EXPECT_STREQ(COMMAND_CATEGORY_NAMES[1], "Information");
    EXPECT_STREQ(COMMAND_CATEGORY_NAMES[9], "Miscellaneous");
    // 0 makes the loop refuse the command while the model is hidden. HIDE needs 1 because the same
    // command is also the way to show the model again.
    EXPECT_EQ(COMMAND_TABLE[CMD_LOOK].when_hidden, 0);
    EXPECT_EQ(COMMAND_TABLE[CMD_HIDE].when_hidden, 1);
}

// One input word with its expected match. PrintTo below turns it into part of the test name, so
// two cases must not print alike.
struct MatchCase {
    const char* input;
    int32_t number;     // expected command, 0 = none
    // 1 when several commands fit and none is preferred; number is then 0, just as it is for an
    // unknown word, and only this field tells the two apart.
    int32_t ambiguous;
};

// The word and what it resolves to.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << case_names::spelled(c.input) << "_is_"
        << (c.ambiguous ? "ambiguous" : c.number == 0 ? "no_command" : COMMAND_TABLE[c.number].word);
}

class CommandMatchTest : public ::testing::TestWithParam<MatchCase> {};

// The state record is not passed through INIT here: the match is expected to work from the command
// line fields and the static table alone.
TEST_P(CommandMatchTest, ResolvesTheWordAtInpos) {
    auto st = std::make_unique<PRXTYPE>();
    const MatchCase& c = GetParam();
    // The added number checks that the word ends at the blank and that what follows plays no part
    // in the match.
    set_command_line(*st, std::string(c.input) + " 12", 1);
    CommandMatch m = MATCH_COMMAND(*st, 1);
    EXPECT_EQ(m.number, c.number) << c.input;
    EXPECT_EQ(m.ambiguous, c.ambiguous) << c.input;
}

// A whole command word at the start of the input beats an abbreviation: FREEZ contains all of FREE
// and so gives FREE, although it also begins FREEZE. Among whole words the longer wins, so FREEZE
// is not taken for FREE. Without a whole word, the input must begin exactly one command: TER gives
// TERS, while SOLVER fits both SOLVERLOG and SOLVERPAR and is ambiguous until one more letter
// decides.
INSTANTIATE_TEST_SUITE_P(
    CommandLoop, CommandMatchTest,
    ::testing::Values(MatchCase{"GO", CMD_GO, 0}, MatchCase{"go", CMD_GO, 0},
                      MatchCase{"GOING", CMD_GO, 0}, MatchCase{"GEN", CMD_GEN, 0},
                      MatchCase{"GE", 0, 1}, MatchCase{"G", 0, 1},
                      MatchCase{"FREE", CMD_FREE, 0}, MatchCase{"FREEZ", CMD_FREE, 0},
                      MatchCase{"FREEZE", CMD_FREEZE, 0}, MatchCase{"FRE", 0, 1},
                      MatchCase{"S", 0, 1}, MatchCase{"SOLVERL", CMD_SOLVERLOG, 0},
                      MatchCase{"SOLVERP", CMD_SOLVERPAR, 0}, MatchCase{"SOLVER", 0, 1},
                      MatchCase{"MODELS", CMD_MODEL, 0}, MatchCase{"EDIT", CMD_EDIT, 0},
                      MatchCase{"x", CMD_XDETEQ, 0}, MatchCase{"FOO", 0, 0},
                      MatchCase{"TER", CMD_TERS, 0}, MatchCase{"HMODEL2:", CMD_HMODEL, 0}),
    ::testing::PrintToStringParamName());

// ---- the loop ----

class CommandLoop : public EngineFixture {};

TEST_F(CommandLoop, AnAmbiguousAbbreviationIsError118WithTheWord) {
    run({"GE"});
    EXPECT_TRUE(has_line(kAmbiguousHeader));
    EXPECT_TRUE(has_line("  Ambiguous command: GE"));
    EXPECT_TRUE(has_line(kSeeCom));
}

// The second word is typed in lower case but reported as S, since the message shows the
// upper-cased form.
TEST_F(CommandLoop, FreAndSAreAmbiguous) {
    run({"FRE", "s"});
    EXPECT_TRUE(has_line("  Ambiguous command: FRE"));
    EXPECT_TRUE(has_line("  Ambiguous command: S"));
    EXPECT_EQ(count_lines(kAmbiguousHeader), 2);
}

TEST_F(CommandLoop, GoingRunsGo) {
    // Without a model GO has nothing to compile.
    run({"GOING", "go"});
    EXPECT_EQ(count_lines("  There is no current model."), 2);
    EXPECT_EQ(count_lines(kInvalidHeader), 0);
}

// EDIT does resolve to a table entry, as the match cases show, yet the loop answers it with the
// same error as an unknown word.
TEST_F(CommandLoop, EditIsReportedAsAnInvalidCommand) {
    run({"EDIT"});
    EXPECT_TRUE(has_line(kInvalidHeader));
    EXPECT_TRUE(has_line("  Invalid command: EDIT"));
    EXPECT_TRUE(has_line(kSeeCom));
}

TEST_F(CommandLoop, QuitEndsTheLoop) {
    run({"QUIT", "TRACE 3"});
    // TRACELV still has its initial 0, so the line after QUIT was not carried out.
    EXPECT_EQ(st().TRACELV, 0);
    EXPECT_EQ(st().STABLEFLAG & 1, 0);
}

// FOO6 is the sixth error in a row; the file is dropped there, so FOO7 is not read and exactly six
// headers appear.
TEST_F(CommandLoop, SixthConsecutiveErrorFromACommandFileReturnsToTheTerminal) {
    write_file("bad.pxs", "FOO1\nFOO2\nFOO3\nFOO4\nFOO5\nFOO6\nFOO7\n");
    run({"TAKE " + path("bad.pxs"), "TRACE 3"});
    EXPECT_EQ(count_lines(kInvalidHeader), 6);
    EXPECT_TRUE(has_line("  Invalid command: FOO6"));
    EXPECT_FALSE(has_line("  Invalid command: FOO7"));
    EXPECT_TRUE(has_line("  Too many consecutive command errors. Revert to terminal input."));
    // Depth 0 together with INSTREAM equal to AUXUNIT is the state of reading from the terminal.
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(st().TRACELV, 3);  // the next line came from the terminal
}

// TER runs, as TERSEO shows, but leaves the count at 3. FOO4, FOO5 and FOO6 then bring it to 6,
// and the file is dropped before FOO7.
TEST_F(CommandLoop, AnAbbreviatedCommandDoesNotRestartTheErrorCount) {
    write_file("bad.pxs", "FOO1\nFOO2\nFOO3\nTER\nFOO4\nFOO5\nFOO6\nFOO7\n");
    run({"TAKE " + path("bad.pxs")});
    EXPECT_EQ(count_lines(kInvalidHeader), 6);
    EXPECT_TRUE(has_line("  Too many consecutive command errors. Revert to terminal input."));
    EXPECT_EQ(st().TERSEO, 1);
}

// The same file with TERS in full: the count goes 1, 2, 3, back to 0, then up to 4 at FOO7. All
// seven errors are reported and the limit is not reached.
TEST_F(CommandLoop, ACommandTypedInFullRestartsTheErrorCount) {
    write_file("bad.pxs", "FOO1\nFOO2\nFOO3\nTERS\nFOO4\nFOO5\nFOO6\nFOO7\n");
    run({"TAKE " + path("bad.pxs")});
    EXPECT_EQ(count_lines(kInvalidHeader), 7);
    EXPECT_FALSE(has_line("  Too many consecutive command errors. Revert to terminal input."));
}

// With no file to leave, the sixth error brings no message about reverting; the seventh is
// reported as usual and TRACE 2 still runs.
TEST_F(CommandLoop, AtTheTerminalTheErrorCountJustRestarts) {
    run({"FOO1", "FOO2", "FOO3", "FOO4", "FOO5", "FOO6", "FOO7", "TRACE 2"});
    EXPECT_EQ(count_lines(kInvalidHeader), 7);
    EXPECT_FALSE(has_line("  Too many consecutive command errors. Revert to terminal input."));
    EXPECT_EQ(st().TRACELV, 2);
}

// In batch mode the sixth error stops the loop even though the lines come from the terminal, so
// TRACE 2 has no effect.
TEST_F(CommandLoop, BatchModeEndsTheLoopAtTheSixthConsecutiveError) {
    run({"BAT", "FOO1", "FOO2", "FOO3", "FOO4", "FOO5", "FOO6", "TRACE 2"});
    EXPECT_EQ(count_lines(kInvalidHeader), 6);
    EXPECT_EQ(st().TRACELV, 0);
}

TEST_F(CommandLoop, EditTypedInFullCountsAsOneError) {
    write_file("bad.pxs", "FOO1\nFOO2\nFOO3\nFOO4\nEDIT\nFOO5\nFOO6\n");
    run({"TAKE " + path("bad.pxs")});
    // FOO1..FOO4 and EDIT make five; the full match of EDIT restarts the
    // count before its own error, so FOO5 and FOO6 bring it to three only.
    EXPECT_EQ(count_lines(kInvalidHeader), 7);
    EXPECT_FALSE(has_line("  Too many consecutive command errors. Revert to terminal input."));
}

// ---- HELP, COM, CAT ----

TEST_F(CommandLoop, HelpGoShowsHelpAndRunsNothing) {
    run({"HELP GO"});
    EXPECT_TRUE(has_line("  GO command:"));
    EXPECT_TRUE(has_line("  Solves the current model."));
    EXPECT_FALSE(has_line(kDisregarded));
}

TEST_F(CommandLoop, HelpAloneShowsTheGeneralHelp) {
    // Trailing blanks do not count as a word, so both lines ask for the general help.
    run({"HELP", "HELP   "});
    EXPECT_EQ(count_lines("  PRAXO solves  mathematical  models entered in  natural form."), 2);
}

TEST_F(CommandLoop, HelpOfAnUnknownOrAmbiguousWordIsACommandError) {
    run({"HELP FOO", "HELP G"});
    EXPECT_TRUE(has_line("  Invalid command: FOO"));
    EXPECT_TRUE(has_line("  Ambiguous command: G"));
    EXPECT_FALSE(has_line("  PRAXO solves  mathematical  models entered in  natural form."));
}

TEST_F(CommandLoop, AHiddenModelRefusesLookButHelpLookWorks) {
    load_model({"MAX = X;", "X < 4;"});
    // Set directly, without the password dialogue. The hidden state blocks running LOOK but not
    // reading its help.
    st().MODHIDDEN = 2;
    run({"LOOK ALL", "HELP LOOK"});
    EXPECT_TRUE(has_line(" [Error Code:  111]"));
    EXPECT_TRUE(has_line("  Command not available when model is hidden."));
    EXPECT_TRUE(has_line("  LOOK command:"));
}

// Each name takes eight positions after an indent of six: nine names need 6 + 72 = 78, and a tenth
// would need 86, one more than the width of 85.
TEST_F(CommandLoop, ComListsTheCommandsByCategory) {
    run({"COM"});
    EXPECT_TRUE(has_line(" PRAXO commands by category.  For information on a specific command, type:"));
    EXPECT_TRUE(has_line(" 'HELP command-name'."));
    EXPECT_TRUE(has_line("   1) Information"));
    EXPECT_TRUE(has_line("   9) Miscellaneous"));
    EXPECT_TRUE(has_line("      COM     CAT     HELP    MEM     VERSION"));
    // Nine commands to a line at the default width of 85.
    EXPECT_TRUE(has_line(
        "      LOOK    GEN     PAUS    HIDE    STATS   PICTURE DUAL    XDETEQ  SCENE"));
    EXPECT_TRUE(has_line("      SHOWNL  LISTFIX"));
    EXPECT_TRUE(has_line("      TIME"));
}

// After listing category 3 the question comes again, and the empty line ends it: two questions,
// one list.
TEST_F(CommandLoop, CatListsTheChosenCategoryAndAsksAgain) {
    run({"CAT", "3", ""});
    EXPECT_EQ(count_lines(" Which category is of interest (1 to  9)?"), 2);
    EXPECT_EQ(count_lines(" The commands in this category are:"), 1);
    EXPECT_TRUE(has_line("      SHOWNL  LISTFIX"));
    EXPECT_FALSE(has_line("      COM     CAT     HELP    MEM     VERSION"));
}

// Zero ends the dialogue at once, so the next line is read as a command and not as another answer.
TEST_F(CommandLoop, CatEndsOnZero) {
    run({"CAT", "0", "TRACE 1"});
    EXPECT_EQ(count_lines(" Which category is of interest (1 to  9)?"), 1);
    EXPECT_EQ(st().TRACELV, 1);
}

TEST_F(CommandLoop, ComWithOutputDivertedListsOnTheScreenAndInTheFile) {
    run({"DIV " + path("com.txt"), "COM", "RVRT"});
    EXPECT_TRUE(has_line("   3) Display"));
    EXPECT_NE(read_file("com.txt").find("   3) Display"), std::string::npos);
}

// ---- commands with bodies in the loop ----

TEST_F(CommandLoop, WidthOutsideItsBoundsIsError106) {
    // Both values lie one step outside the range of 64 to 800, and LINLEN must keep its default.
    run({"WIDTH 63", "WIDTH 801"});
    EXPECT_EQ(count_lines(" [Error Code:  106]"), 2);
    EXPECT_EQ(count_lines("  Minimum and maximum values for width are:   64  800"), 2);
    EXPECT_EQ(st().LINLEN, 85);
}

TEST_F(CommandLoop, WidthTruncatesItsValueAndShowsOldAndNew) {
    // Rounding would give 81, so 80 shows that the fraction is cut off.
    run({"WIDTH 80.9"});
    EXPECT_EQ(st().LINLEN, 80);
    EXPECT_TRUE(has_line(" Old value:      85"));
    EXPECT_TRUE(has_line(" New value:      80"));
}

// The cap turns 7 into 5, and the sign may be separated from its digit by a blank.
TEST_F(CommandLoop, TraceIsCappedAtFiveAndTakesASign) {
    run({"TRACE 7"});
    EXPECT_EQ(st().TRACELV, 5);
    run({"TRACE - 2"});
    EXPECT_EQ(st().TRACELV, -2);
}

// The value is far beyond a 32-bit integer and must be limited before conversion. The cap of 5 has
// no counterpart below zero, so the result is -INTBIG and not -5.
TEST_F(CommandLoop, AHugeNegativeTraceLevelStaysAnInteger) {
    run({"TRACE -1E20"});
    EXPECT_EQ(st().TRACELV, -INTBIG);
}

// The 4 is taken as the answer to the question; read as a command it would be an error.
TEST_F(CommandLoop, TraceAsksWhenNoLevelFollows) {
    run({"TRACE", "4"});
    EXPECT_EQ(st().TRACELV, 4);
}

TEST_F(CommandLoop, PageZeroOrAWordSwitchesPagingOffAndNegativeIsDisregarded) {
    // LENPAG is set back to 20 before each run, so each result comes from that one command and not
    // from the run before.
    st().LENPAG = 20;
    run({"PAGE 0"});
    EXPECT_EQ(st().LENPAG, 0);
    st().LENPAG = 20;
    run({"PAGE LOTS"});
    EXPECT_EQ(st().LENPAG, 0);
    st().LENPAG = 20;
    run({"PAGE -1"});
    EXPECT_EQ(st().LENPAG, 20);
    EXPECT_TRUE(has_line(kDisregarded));
}

TEST_F(CommandLoop, IptolOutsideZeroToOneIsDisregarded) {
    // A refused value must leave the tolerance untouched, hence the exact comparison. The bound 0
    // itself is accepted.
    const double before = st().IPTOLR;
    run({"IPTOL 1.5"});
    EXPECT_EQ(st().IPTOLR, before);
    EXPECT_TRUE(has_line(kDisregarded));
    run({"IPTOL 0"});
    EXPECT_EQ(st().IPTOLR, 0.0);
}

TEST_F(CommandLoop, IptolShowsRealsInTwentyPositions) {
    st().IPTOLR = 0.25;
    run({"IPTOL 0.5"});
    EXPECT_TRUE(has_line(" Old value:      0.25000000"));
    EXPECT_TRUE(has_line(" New value:      0.50000000"));
}

// TERS and VERB set and clear one flag, while BAT flips its own, so the same word is run twice.
TEST_F(CommandLoop, TersVerbAndBatToggle) {
    run({"TERS"});
    EXPECT_EQ(st().TERSEO, 1);
    run({"VERB"});
    EXPECT_EQ(st().TERSEO, 0);
    run({"BAT"});
    EXPECT_EQ(st().BATCH, 1);
    run({"BAT"});
    EXPECT_EQ(st().BATCH, 0);
}

TEST_F(CommandLoop, TimePrintsTheCumulativeTime) {
    run({"TIME"});
    bool found = false;
    for (const auto& l : cap_.lines()) {
        // The seconds depend on the run, so only the text before them is compared. That prefix has
        // 33 characters and the seconds field has 5, which gives 38.
        if (l.rfind("  Cumulative HR:MIN:SEC =   0: 0:", 0) == 0 && l.size() == 38) found = true;
    }
    EXPECT_TRUE(found) << cap_.text();
}

TEST(CommandLoopTime, FormatsHoursMinutesAndSeconds) {
    char line[OUTLINE_LEN];
    // 3723.456 is 1 hour, 2 minutes and 3.456 seconds, rounded to 3.46. The returned length bounds
    // the text, so the test does not rely on a terminating null.
    int32_t n = FORMAT_CUMULATIVE_TIME(3723.456, line);
    EXPECT_EQ(std::string(line, n), "  Cumulative HR:MIN:SEC =   1: 2: 3.46");
    n = FORMAT_CUMULATIVE_TIME(59.5, line);
    EXPECT_EQ(std::string(line, n), "  Cumulative HR:MIN:SEC =   0: 0:59.50");
}

// From 86000 to midnight is 400 seconds, and 400 more follow on the next day: 800. Without the day
// numbers the difference would be -85600.
TEST(CommandLoopTime, AMidnightBetweenAddsADay) {
    PRXTYPE* st = new PRXTYPE();
    st->STARTDAY = 100;
    st->STARTSECS = 86000.0;
    EXPECT_DOUBLE_EQ(ELAPSED_SINCE_START(*st, 400.0, 101), 800.0);
    delete st;
}

TEST_F(CommandLoop, SoluWithoutAModelIsError5) {
    run({"SOLU"});
    EXPECT_TRUE(has_line(" [Error Code:    5]"));
    EXPECT_TRUE(has_line("  There is no current model."));
}

TEST_F(CommandLoop, SoluOfAnUnsolvedModelIsError104) {
    load_model({"MAX = X;", "X < 4;"});
    run({"SOLU"});
    EXPECT_TRUE(has_line(" [Error Code:  104]"));
}

// The model loaded here is not in solver syntax, so INT X adds no line. After MIN, further below,
// the same command is stored as a model line.
TEST_F(CommandLoop, DeclarationsNeedASolverSyntaxModel) {
    load_model({"MAX = X;", "X < 4;"});
    run({"INT X"});
    EXPECT_TRUE(has_line(kDisregarded));
    EXPECT_EQ(st().MODLINES, 2);
}

TEST_F(CommandLoop, ModelEntryAndLook) {
    run({"MODEL", "MAX = 3 * X;", "X < 4;", "END", "LOOK ALL"});
    // END closes the entry and is not stored, so two lines remain.
    EXPECT_EQ(st().MODLINES, 2);
    EXPECT_TRUE(has_line("1]MAX = 3 * X;"));
    EXPECT_TRUE(has_line("2]X < 4;"));
}

TEST_F(CommandLoop, DelRemovesTheChosenLines) {
    load_model({"MAX = X;", "X < 4;", "X > 1;"});
    run({"DEL 2"});
    EXPECT_EQ(st().MODLINES, 2);
}

TEST_F(CommandLoop, SaveWritesTheModelSoThatTakeReadsItBack) {
    load_model({"MAX = 3 * X;", "X < 4;"});
    run({"SAVE " + path("m.prx")});
    std::string saved = read_file("m.prx");
    EXPECT_NE(saved.find("MODEL:"), std::string::npos);
    EXPECT_NE(saved.find("MAX = 3 * X;"), std::string::npos);
    // SAVE redirects output to the file; afterwards it must point to the screen again, or later
    // output would go astray.
    EXPECT_EQ(st().OUTUNIT, st().SCRUNIT);
    // Replaces the model by a single line, so the two lines found after TAKE can only have come
    // from the saved file.
    load_model({"X > 0;"});
    run({"TAKE " + path("m.prx")});
    EXPECT_EQ(st().MODLINES, 2);
}

// Command words are matched in upper case, but the name must keep its mixed case.
TEST_F(CommandLoop, DbuidKeepsTheAnswerAsTyped) {
    run({"DBUID myUser"});
    EXPECT_EQ(st().ODBCUSERLEN, 6);
    EXPECT_STREQ(st().ODBCUSER, "myUser");
}

// Of 200 characters 127 are kept, and index 127 holds the terminating null.
TEST_F(CommandLoop, DbpwdKeepsAtMost127CharactersAndNeverEchoesThem) {
    st().BATCH = 1;  // batch mode echoes input lines
    const std::string pw(200, 'q');
    run({"DBPWD", pw});
    EXPECT_EQ(st().ODBCPWDLEN, 127);
    EXPECT_EQ(std::string(st().ODBCPWD, 127), std::string(127, 'q'));
    EXPECT_EQ(st().ODBCPWD[127], '\0');
    EXPECT_EQ(cap_.text().find("qqqq"), std::string::npos);
}

TEST_F(CommandLoop, PauseCancelledAbandonsEveryTakenFile) {
    // Static, so the lambda can reach it without capturing anything.
    static std::string shown;
    host().PAWS = [](PRXTYPE*, const char* text, int) {
        shown = text;
        return 1;
    };
    write_file("t2.pxs", "PAUSE hello there\nTRACE 4\n");
    write_file("t1.pxs", "TAKE " + path("t2.pxs") + "\nTRACE 3\n");
    // The nesting is terminal, t1, t2. A result of 1 from PAWS cancels the pause, and both files
    // are dropped: neither TRACE 4 in t2 nor TRACE 3 in t1 runs.
    run({"TAKE " + path("t1.pxs")});
    EXPECT_TRUE(has_line(" [Error Code:   73]"));
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(st().TRACELV, 0);
    EXPECT_NE(shown.find("hello there"), std::string::npos);
}

TEST_F(CommandLoop, ModelWithTextAfterTheWordStoresTheWholeLineAndExtIgnoresIt) {
    run({"MODEL MAX = X;", "X < 3;", "END", "EXT ignored text", "X > 1;", "END"});
    ASSERT_EQ(st().MODLINES, 3);
    const char* text = nullptr;
    int32_t n = 0;
    // Lines are numbered from 1 and come back as a pointer and a length.
    MODEL_LINE(work(), st(), 1, text, n);
    EXPECT_EQ(std::string(text, n), "MODEL MAX = X;");
    MODEL_LINE(work(), st(), 3, text, n);
    EXPECT_EQ(std::string(text, n), "X > 1;");
}

TEST_F(CommandLoop, MinStartsASolverSyntaxModelWithItsOwnLine) {
    run({"MIN 2 X", "ST", "X > 1", "END", "INT X"});
    EXPECT_EQ(st().SYNTAXMODE, 1);
    ASSERT_EQ(st().MODLINES, 5);
    const char* text = nullptr;
    int32_t n = 0;
    MODEL_LINE(work(), st(), 1, text, n);
    EXPECT_EQ(std::string(text, n), "MIN 2 X");
    MODEL_LINE(work(), st(), 5, text, n);
    EXPECT_EQ(std::string(text, n), "INT X");
}

TEST_F(CommandLoop, ClrmemForgetsTheModelAndKeepsTheWorkArray) {
    load_model({"MAX = X;"});
    const intptr_t address = st().WORKADDR;
    run({"CLRMEM"});
    EXPECT_EQ(st().MODLINES, 0);
    EXPECT_EQ(st().WORKADDR, address);
}

TEST_F(CommandLoop, FreezeReportsTheFileItWrote) {
    const std::string file = path("praxo.cnf");
    // Directs the file into the scratch directory. The variable belongs to the whole process, so
    // it is removed right after the run.
    setenv("PRAXO_19_CNF_FILE", file.c_str(), 1);
    run({"FREEZE"});
    unsetenv("PRAXO_19_CNF_FILE");
    EXPECT_TRUE(has_line(" Parameters successfully saved to file:"));
    EXPECT_TRUE(has_line("   " + file));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// ---- HIDE ----

class CommandLoopHide : public EngineFixture {
protected:
    // The base set-up comes first, because it creates the state record and work array that loading
    // the model needs.
    void SetUp() override {
        EngineFixture::SetUp();
        load_model({"MAX = 3 * X;", "X < 4;"});
        st().BATCH = 1;  // batch mode echoes input lines: passwords must still not show
    }
};

// 57 is one above the limit. After the error the next line answers the repeated question and the
// last one verifies it. Both spellings are searched for, since the engine also keeps an
// upper-cased copy of the input.
TEST_F(CommandLoopHide, ALongPasswordIsError110AndTheQuestionIsAskedAgain) {
    const std::string too_long(57, 'p');
    run({"HIDE", too_long, "Secret7", "Secret7"});
    EXPECT_TRUE(has_line(" [Error Code:  110]"));
    EXPECT_TRUE(has_line("  Passwords are limited to  56 characters."));
    EXPECT_TRUE(has_line(" Model is now hidden."));
    EXPECT_EQ(st().MODHIDDEN, 2);
    EXPECT_EQ(cap_.text().find("ppppp"), std::string::npos);
    EXPECT_EQ(cap_.text().find("Secret7"), std::string::npos);
    EXPECT_EQ(cap_.text().find("SECRET7"), std::string::npos);
}

TEST_F(CommandLoopHide, TheRightPasswordShowsTheModelAgain) {
    // Hiding takes the password twice; showing takes it once. The wrong answer ends that HIDE, so
    // the command has to be given again.
    run({"HIDE", "Secret7", "Secret7", "LOOK ALL", "HIDE", "wrong", "HIDE", "Secret7"});
    EXPECT_TRUE(has_line("  Command not available when model is hidden."));
    EXPECT_TRUE(has_line("  Incorrect password ... model remains hidden."));
    EXPECT_TRUE(has_line(" Model is no longer hidden."));
    EXPECT_EQ(st().MODHIDDEN, 0);
    EXPECT_EQ(cap_.text().find("Secret7"), std::string::npos);
    EXPECT_EQ(cap_.text().find("wrong"), std::string::npos);
}

// A comparison over the shorter length alone would accept abcd for abc.
TEST_F(CommandLoopHide, AVerificationThatDiffersOnlyInLengthIsError114) {
    run({"HIDE", "abc", "abcd"});
    EXPECT_TRUE(has_line(" [Error Code:  114]"));
    EXPECT_EQ(st().MODHIDDEN, 0);
}

// The failed pair must leave nothing behind that keeps "first" from hiding and showing the model
// afterwards.
TEST_F(CommandLoopHide, HideAndShowAgainAfterAFailedVerification) {
    run({"HIDE", "first", "first", "HIDE", "first", "HIDE", "second", "other", "HIDE", "first",
         "first", "HIDE", "first"});
    // Hidden with "first", shown again, a failed attempt to hide with "second",
    // hidden with "first" once more, and shown with "first".
    EXPECT_EQ(count_lines(" Model is now hidden."), 2);
    EXPECT_EQ(count_lines(" Model is no longer hidden."), 2);
    EXPECT_EQ(st().MODHIDDEN, 0);
}

TEST_F(CommandLoopHide, AnEmptyAnswerIsDisregarded) {
    run({"HIDE", ""});
    EXPECT_TRUE(has_line(kDisregarded));
    EXPECT_EQ(st().MODHIDDEN, 0);
}

TEST_F(CommandLoopHide, SavingAHiddenModelNeverWritesItsText) {
    run({"HIDE", "Secret7", "Secret7", "SAVE " + path("h.prx")});
    EXPECT_EQ(st().MODHIDDEN, 2);
    // MAX begins the model loaded in SetUp, so finding it would mean that model text had reached
    // the file.
    EXPECT_EQ(read_file("h.prx").find("MAX"), std::string::npos);
    EXPECT_EQ(st().OUTUNIT, st().SCRUNIT);
}

}  // namespace
