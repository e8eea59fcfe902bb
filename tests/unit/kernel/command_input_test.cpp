// The command-input stack: TAKE, memory scripts, dropping every level, and
// the file-name prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/kernel/command_input.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/session/command_test_support.h"

namespace {

// Drives the stack that lets command files and memory scripts interrupt the base input stream
// AUXUNIT. Each level raises TAKEDEPTH and fills a TAKESTACK slot, while INSTREAM names the source
// being read; a file level stores its own stream, a memory level the stream it interrupted. Some
// cases play whole sessions through run and look at settings such as TRACELV to see which lines
// were executed. Others call the exports directly and drop what is left with RESET_COMMAND_INPUT.
class CommandInput : public EngineFixture {};

TEST_F(CommandInput, TheEleventhNestedTakeIsMessage6AndTheCurrentFileGoesOn) {
    // File i takes file i+1. Ten levels fit, so t10 is the last file opened: its TAKE of t11 is
    // refused, its TERS still runs, and the TRACE 5 in t11 never does.
    for (int i = 1; i <= 11; ++i) {
        std::string next = "TAKE " + path("t" + std::to_string(i + 1) + ".pxs") + "\n";
        if (i == 10) next += "TERS\n";
        if (i == 11) next = "TRACE 5\n";
        write_file("t" + std::to_string(i) + ".pxs", next);
    }
    run({"TAKE " + path("t1.pxs")});
    EXPECT_EQ(count_lines(" [Error Code:    6]"), 1);
    EXPECT_TRUE(has_line("  Too many nested TAKE commands."));
    EXPECT_EQ(st().TERSEO, 1);   // the tenth file went on after the refusal
    EXPECT_EQ(st().TRACELV, 0);  // the eleventh file was never read
    EXPECT_EQ(st().TAKEDEPTH, 0);
}

TEST_F(CommandInput, ANestedFileReturnsToTheFileThatTookIt) {
    write_file("inner.pxs", "TRACE 2\n");
    // TERS stands after the nested TAKE, so it takes effect only if reading resumes in the outer
    // file.
    write_file("outer.pxs", "TAKE " + path("inner.pxs") + "\nTERS\n");
    run({"TAKE " + path("outer.pxs")});
    EXPECT_EQ(st().TRACELV, 2);
    EXPECT_EQ(st().TERSEO, 1);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
}

TEST_F(CommandInput, TakeAloneAsksForTheFileName) {
    write_file("a.pxs", "TRACE 3\n");
    // The second entry is the answer to the file-name prompt.
    run({"TAKE", path("a.pxs")});
    EXPECT_EQ(st().TRACELV, 3);
}

TEST_F(CommandInput, TakeAloneInACommandFileTakesTheNextLineAsTheName) {
    write_file("b.pxs", "TRACE 2\n");
    // The second line is used up as the name, so reading goes on with TERS and no prompt appears.
    write_file("a.pxs", "TAKE\n" + path("b.pxs") + "\nTERS\n");
    run({"TAKE " + path("a.pxs")});
    EXPECT_EQ(st().TRACELV, 2);
    EXPECT_EQ(st().TERSEO, 1);
    EXPECT_FALSE(has_line("File name?"));
}

TEST_F(CommandInput, TakeWithACommentAsksForTheFileName) {
    write_file("a.pxs", "TRACE 3\n");
    run({"TAKE ! the file follows;", path("a.pxs")});
    EXPECT_EQ(st().TRACELV, 3);
}

TEST_F(CommandInput, ALowerCaseNameIsTriedInUpperCaseWhenItFails) {
    write_file("UPPER.PXS", "TRACE 4\n");
    // A bare name is needed here: upper-casing a full path would change its directories too. The
    // current directory belongs to the whole process, so it is put back afterwards.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    run({"take upper.pxs"});
    std::filesystem::current_path(saved);
    EXPECT_EQ(st().TRACELV, 4);
}

TEST_F(CommandInput, AFileThatCannotBeOpenedIsMessage7WithItsName) {
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    run({"TAKE missing.pxs"});
    std::filesystem::current_path(saved);
    EXPECT_TRUE(has_line(" [Error Code:    7]"));
    EXPECT_TRUE(has_line(" Unable to open file:"));
    EXPECT_TRUE(has_line("    missing.pxs"));
    EXPECT_EQ(st().TAKEDEPTH, 0);
}

TEST_F(CommandInput, TheTakeExportPushesAFileOrReportsIt) {
    write_file("a.pxs", "TRACE 3\n");
    std::string name = path("a.pxs");
    TAKE(work(), st(), name.c_str(), static_cast<int32_t>(name.size()));
    EXPECT_EQ(st().TAKEDEPTH, 1);
    EXPECT_NE(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(st().TAKESTACK[1], st().INSTREAM);
    EXPECT_EQ(st().INLEN, 0);
    // The failed open leaves the level of a.pxs in place and only reports the name.
    TAKE(work(), st(), "no/such/none.pxs", 16);
    EXPECT_EQ(st().TAKEDEPTH, 1);
    EXPECT_TRUE(has_line("    no/such/none.pxs"));
    RESET_COMMAND_INPUT(st());
}

TEST_F(CommandInput, MemoryLevelsPushAndPop) {
    int32_t status = -1;
    DOMEMTAKE(st(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().INSTREAM, MEMORY_INPUT);
    EXPECT_EQ(st().TAKEDEPTH, 1);
    // A memory level has no stream of its own; its slot keeps the interrupted one, which
    // UNDOMEMTAKE puts back into INSTREAM.
    EXPECT_EQ(st().TAKESTACK[1], st().AUXUNIT);
    UNDOMEMTAKE(st());
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(st().TAKEDEPTH, 0);
    UNDOMEMTAKE(st());  // nothing stacked: nothing changes
    EXPECT_EQ(st().TAKEDEPTH, 0);
}

TEST_F(CommandInput, AFullStackRefusesAMemoryLevel) {
    for (int i = 0; i < 10; ++i) {
        int32_t status = -1;
        DOMEMTAKE(st(), status);
        ASSERT_EQ(status, 0);
    }
    int32_t status = -1;
    // The eleventh level gets status 1 and the same message as a file nested too deep, with the
    // depth still 10.
    DOMEMTAKE(st(), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(st().TAKEDEPTH, 10);
    EXPECT_TRUE(has_line("  Too many nested TAKE commands."));
    RESET_COMMAND_INPUT(st());
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
}

TEST_F(CommandInput, ResetClosesEveryFileOnceEvenUnderAMemoryLevel) {
    for (const char* n : {"a", "b", "c"}) {
        write_file(n, "TRACE 1\n");
        std::string name = path(n);
        // The length 0 goes with a zero-terminated name; the depth of 4 below counts on all three
        // files being opened.
        TAKE(work(), st(), name.c_str(), 0);
    }
    int32_t status = -1;
    DOMEMTAKE(st(), status);  // its slot repeats the stream of file c
    ASSERT_EQ(st().TAKEDEPTH, 4);
    EXPECT_EQ(st().TAKESTACK[4], st().TAKESTACK[3]);
    RESET_COMMAND_INPUT(st());  // a double close would abort under glibc checks
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
}

TEST_F(CommandInput, AskFileNameTakesTheRestOfTheLineAsTyped) {
    write_file("My File.txt", "x\n");
    // The name holds a blank and mixed case, so it must be neither cut at the blank nor
    // upper-cased.
    set_command_line(st(), "TAKE " + path("My File.txt"), 1);
    UNIT unit = 0;
    ASK_FILE_NAME(st(), unit, 1);
    EXPECT_NE(unit, 0);
    EXPECT_EQ(st().INLEN, 0);
    // The name stays in the command line behind the five characters of "TAKE ", ended by a zero
    // byte.
    EXPECT_STREQ(st().CMDLINE + 5, path("My File.txt").c_str());
    // The stream was not put on the TAKE stack, so the caller closes it.
    FILE_CLOSE(unit);
}

TEST_F(CommandInput, AskFileNameWithAnEmptyAnswerGivesNoStream) {
    cap_.feed("");
    set_command_line(st(), "SAVE", 1);
    // Starts nonzero, so the 0 for "no stream" must come from the call.
    UNIT unit = 7;
    ASK_FILE_NAME(st(), unit, 0);
    EXPECT_EQ(unit, 0);
    EXPECT_FALSE(has_line(" Unable to open file:"));
}

}  // namespace
