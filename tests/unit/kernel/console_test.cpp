// Console line output (cutting, paging, routing) and command line input
// (front end, command files, echo, prompts).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

namespace {

using Lines = std::vector<std::string>;

using test_files::read_file;

// Runs the console's line writer and command reader on a fresh PRXTYPE state per test, with an
// OutputCapture that records the screen and plays the front end. Input arrives in two ways:
// cap.feed queues front-end lines, while write_file and then take make a file the current
// INSTREAM. read_command leaves the line in CMDBUF and CMDLINE, its length in INLEN and the scan
// position, counted from 1, in INPOS. Successive reads in a test build on each other through
// TAKEDEPTH, INSTREAM and INLEN, so their order is part of what is checked.
size_t times_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        // With ERRDLG at 1 the error header does not reach the screen (see ErrorCodeLine), and the
        // tests that search the capture for "[Error Code" would find nothing.
        st().ERRDLG = 0;
        st().STABLEFLAG = LTRUE;
    }
    PRXTYPE& st() { return *st_; }
    std::string temp_path(const std::string& name) {
        return std::string(::testing::TempDir()) + "console_" + name;
    }
    void write_file(const std::string& path, const std::string& text) {
        // Binary mode keeps the \r, \r\n and \n line ends of the test texts byte for byte; text
        // mode may translate them on Windows.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Makes the file the command file at the next take depth.
    UNIT take(const std::string& path) {
        UNIT f = FILE_OPEN(path.c_str(), "rt");
        EXPECT_NE(f, 0);
        // The depth is raised before the store, so the first file goes to TAKESTACK[1] and slot 0
        // is not written here. INSTREAM has to name the same unit as the top of the stack.
        st().TAKEDEPTH += 1;
        st().TAKESTACK[st().TAKEDEPTH] = f;
        st().INSTREAM = f;
        return f;
    }
    void read_command() {
        // A zero length marks the current line as used up, which makes PROMPT_LINE read a new one.
        // Without this it would hand out what is left of the old line, as
        // PromptLineTakesTheRestOfTheLine shows.
        st().INLEN = 0;
        PROMPT_LINE(st(), st().CMDPROMPT, 1);
    }
    // INLEN sets the end, so characters left over from a longer earlier line stay out of the
    // comparison. CMDLINE has the same length but keeps the case as typed.
    std::string cmdbuf() { return std::string(st().CMDBUF, static_cast<size_t>(st().INLEN)); }
    std::string cmdline() { return std::string(st().CMDLINE, static_cast<size_t>(st().INLEN)); }
    std::unique_ptr<PRXTYPE> st_;
};

TEST_F(Console, WriteLineCutsAndTrims) {
    OutputCapture cap;
    WRITE_BLANK_LINES(st(), st().SCRUNIT, 1);
    std::string longline(120, 'x');
    // Index 84 is the 85th character, so the y marks the last column that is kept: 84 x and the y
    // remain of 123 characters.
    longline[84] = 'y';
    longline += "   ";
    WRITE_LINE(st(), st().SCRUNIT, longline.c_str(), static_cast<int32_t>(longline.size()));
    std::string padded = "ABC      ";
    WRITE_LINE(st(), st().SCRUNIT, padded.c_str(), static_cast<int32_t>(padded.size()));
    // 80 z and five blanks fill the 85 columns exactly. The cut removes "tail", the blanks are
    // then trailing ones and are trimmed too, which leaves 80 z.
    std::string cut_on_blank = std::string(80, 'z') + "     tail";
    WRITE_LINE(st(), st().SCRUNIT, cut_on_blank.c_str(), static_cast<int32_t>(cut_on_blank.size()));
    EXPECT_EQ(cap.lines(), (Lines{"", std::string(84, 'x') + "y", "ABC", std::string(80, 'z')}));
    EXPECT_EQ(padded, "ABC      ");  // the caller's text is not touched
    WRITE_BLANK_LINES(st(), st().SCRUNIT, 0);
    EXPECT_EQ(cap.lines().size(), 4u);
}

TEST_F(Console, LineWithoutNewlineAndAuxUnit) {
    OutputCapture cap;
    // The length 5 leaves out the terminator, so the blank after PART counts as padding and is
    // dropped even though the line goes on. A piece whose length takes in a \0 keeps its blanks.
    WRITE_LINE(st(), st().SCRUNIT, "PART ", 5, 0);
    WRITE_LINE(st(), st().SCRUNIT, "ONE", 3, 1);
    EXPECT_EQ(cap.lines(), (Lines{"PARTONE"}));
    EXPECT_EQ(st().LINECOUNT, 2);
}

TEST_F(Console, PagingEveryPage) {
    OutputCapture cap;
    st().LENPAG = 24;
    st().LINECOUNT = 0;
    for (int i = 0; i < 24; ++i) WRITE_LINE(st(), st().SCRUNIT, "L", 1);
    EXPECT_EQ(cap.more_calls, 0);
    WRITE_LINE(st(), st().SCRUNIT, "L", 1);
    EXPECT_EQ(cap.more_calls, 1);
    EXPECT_EQ(st().LINECOUNT, 1);
    EXPECT_EQ(cap.lines().size(), 25u);
}

TEST_F(Console, NoPagingInBatchModeOrWhileDiverted) {
    OutputCapture cap;
    st().LENPAG = 24;
    st().BATCH = 1;
    for (int i = 0; i < 60; ++i) WRITE_LINE(st(), st().SCRUNIT, "L", 1);
    EXPECT_EQ(cap.more_calls, 0);
    // Paging is allowed again and the count starts afresh, so in the second run only the diversion
    // can hold back the pause.
    st().BATCH = 0;
    st().LINECOUNT = 0;
    std::string path = temp_path("divert_paging.txt");
    UNIT f = FILE_OPEN(path.c_str(), "wt");
    // Only OUTUNIT names the file; the 60 lines below are still written to SCRUNIT.
    st().OUTUNIT = f;
    for (int i = 0; i < 60; ++i) WRITE_LINE(st(), st().SCRUNIT, "L", 1);
    FILE_CLOSE(f);
    EXPECT_EQ(cap.more_calls, 0);
}

TEST_F(Console, NoOutputSuppressesEverything) {
    OutputCapture cap;
    std::string path = temp_path("nooutput.txt");
    UNIT f = FILE_OPEN(path.c_str(), "wt");
    // Set after the file is opened, so the file exists but stays empty: the flag holds for file
    // units as well as for the screen. ERRMSH is the exception and writes in spite of it.
    st().NOOUTPUT = 1;
    WRITE_LINE(st(), st().SCRUNIT, "SCREEN", 6);
    WRITE_LINE(st(), f, "FILE", 4);
    FILE_CLOSE(f);
    EXPECT_EQ(cap.textoutf_calls, 0);
    EXPECT_EQ(read_file(path), "");
}

TEST_F(Console, FileUnitsGetLinesAndText) {
    std::string path = temp_path("file_unit.txt");
    UNIT f = FILE_OPEN(path.c_str(), "wt");
    WRITE_LINE(st(), f, "FIRST   ", 8);
    // A last argument of 0 leaves out the line end, so SECOND continues this line. Without that
    // argument, as for FIRST, the line is ended.
    WRITE_LINE(st(), f, "PART", 4, 0);
    WRITE_LINE(st(), f, "SECOND", 6, 1);
    FILE_CLOSE(f);
    EXPECT_EQ(read_file(path), "FIRST\nPARTSECOND\n");
}

TEST_F(Console, ErrorCodeLine) {
    OutputCapture cap;
    WRITE_ERROR_CODE(st(), st().SCRUNIT, 11);
    // The code is right-aligned in five columns, so 11 has three blanks before it.
    EXPECT_EQ(cap.lines(), (Lines{"", " [Error Code:   11]", ""}));
    cap.clear();
    // The dialog setting removes the header from the screen only; the same call on a file unit
    // still writes it.
    st().ERRDLG = 1;
    WRITE_ERROR_CODE(st(), st().SCRUNIT, 11);
    EXPECT_TRUE(cap.lines().empty());
    std::string path = temp_path("code.txt");
    UNIT f = FILE_OPEN(path.c_str(), "wt");
    WRITE_ERROR_CODE(st(), f, 11);
    FILE_CLOSE(f);
    EXPECT_EQ(read_file(path), "\n [Error Code:   11]\n\n");
}

TEST_F(Console, PromptLineTakesTheRestOfTheLine) {
    OutputCapture cap;
    cap.feed("PAGE 24");
    read_command();
    EXPECT_EQ(cmdbuf(), "PAGE 24");
    EXPECT_EQ(st().INPOS, 1);
    PROMPT_LINE(st(), "Page length?", 6);
    // In "PAGE 24" the 2 is the sixth character. The rest of the line answers the question, so no
    // prompt is shown and the event loop is not entered a second time.
    EXPECT_EQ(st().INPOS, 6);
    EXPECT_EQ(cap.eventloop_calls, 1);
    EXPECT_EQ(cap.text().find("Page length?"), std::string::npos);

    // PAGE alone leaves nothing to answer with, so the question is shown and a further line is
    // read: two more event loop calls make three.
    cap.feed("PAGE");
    cap.feed("30");
    read_command();
    PROMPT_LINE(st(), "Page length?", 6);
    EXPECT_EQ(cap.eventloop_calls, 3);
    EXPECT_EQ(cmdbuf(), "30");
    EXPECT_EQ(st().INPOS, 1);
    EXPECT_NE(cap.text().find("Page length?"), std::string::npos);
}

TEST_F(Console, CommandPromptShownUnlessAlreadyOnScreen) {
    OutputCapture cap;
    cap.feed("GO");
    read_command();
    // The prompt stays pending because no line end follows it; the answer is typed behind it.
    EXPECT_EQ(cap.pending(), ": ");
    cap.clear();
    cap.last_window_line = ": ";
    cap.feed("GO");
    read_command();
    EXPECT_EQ(cap.text(), "");
}

TEST_F(Console, WindowPromptIsRemovedFromTheLine) {
    OutputCapture cap;
    cap.feed(": GO");
    read_command();
    EXPECT_EQ(cmdbuf(), "GO");
    EXPECT_EQ(st().INPOS, 1);
    // Leading blanks, the colon and one blank after it are removed. Of the two blanks here one
    // remains, so the first word starts at position 2 and not at 1 as for ": GO".
    cap.feed("  :  LOOK ALL");
    read_command();
    EXPECT_EQ(cmdbuf(), " LOOK ALL");
    EXPECT_EQ(st().INPOS, 2);
}

TEST_F(Console, QuitRequestReadsAsQuit) {
    OutputCapture cap;  // nothing fed: the front end asks to quit
    read_command();
    EXPECT_EQ(cmdbuf(), "QUIT");
    EXPECT_EQ(st().INPOS, 1);
}

TEST_F(Console, AnswerDialogWhileAskingForData) {
    OutputCapture cap;
    // Together with STABLEFLAG at LFALSE this sends the question to the answer dialog;
    // eventloop_calls stays 0 to the end of the test.
    st().PROMPTDIALOG = LTRUE;
    st().STABLEFLAG = LFALSE;
    cap.feed_dialog("42");
    READ_COMMAND_LINE(st(), "Value?", 3, st().CMDBUF, st().TXTWIDTH, st().INPOS, st().INLEN, 1);
    EXPECT_EQ(cmdbuf(), "42");
    ASSERT_EQ(cap.dialog_prompts.size(), 1u);
    EXPECT_EQ(cap.dialog_prompts[0], "Value?");
    st().INLEN = 0;
    READ_COMMAND_LINE(st(), "Value?", 3, st().CMDBUF, st().TXTWIDTH, st().INPOS, st().INLEN, 1);
    EXPECT_EQ(st().INLEN, 0);  // cancelled: an empty answer
    EXPECT_EQ(cap.eventloop_calls, 0);
}

TEST_F(Console, CommandFileLinesAndComments) {
    OutputCapture cap;
    std::string path = temp_path("case.pxs");
    // The lines end in \r\n, in \n and, for the last, in a single \r; none of these may show up in
    // the buffers. Command mode skips the first line, as its first nonblank character is "!", so
    // the first read returns the second line.
    write_file(path, "  ! a comment line\r\nlook all ! show it\r\nmodel:\nx\tY\r");
    take(path);
    read_command();
    // A comment behind a command stays on the line and is upper-cased with it; the reader drops
    // only whole comment lines.
    EXPECT_EQ(cmdbuf(), "LOOK ALL ! SHOW IT");
    EXPECT_EQ(cmdline(), "look all ! show it");
    EXPECT_EQ(st().INPOS, 1);
    read_command();
    EXPECT_EQ(cmdbuf(), "MODEL:");
    // Model entry reads in command mode 0: no upper-casing, tabs as blanks.
    st().INLEN = 0;
    READ_COMMAND_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, st().INPOS, st().INLEN,
                      0);
    EXPECT_EQ(cmdbuf(), "x Y");
    EXPECT_EQ(cap.eventloop_calls, 0);
}

TEST_F(Console, CommentLineIsALineInModelEntry) {
    OutputCapture cap;
    std::string path = temp_path("model.pxs");
    write_file(path, "! note;\n");
    take(path);
    // The final 0 turns command mode off, so the "!" line is model text and is handed over
    // unchanged instead of being skipped.
    READ_COMMAND_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, st().INPOS, st().INLEN, 0);
    EXPECT_EQ(cmdbuf(), "! note;");
}

TEST_F(Console, CommandFileEndAtDepthOneReturnsToTheFrontEnd) {
    OutputCapture cap;
    std::string path = temp_path("one.pxs");
    write_file(path, "GO\n");
    take(path);
    read_command();
    EXPECT_EQ(cmdbuf(), "GO");
    // The read that meets the end of the last command file returns an empty line and does not go
    // on to the front end by itself. The caller has to cope with INLEN and INPOS both 0.
    read_command();
    EXPECT_EQ(st().INLEN, 0);
    EXPECT_EQ(st().INPOS, 0);
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(cap.eventloop_calls, 0);
    EXPECT_EQ(cap.text().find("[Error Code"), std::string::npos);
}

TEST_F(Console, CommandFileEndAtDepthTwoContinuesBelow) {
    OutputCapture cap;
    std::string outer = temp_path("outer.pxs");
    std::string inner = temp_path("inner.pxs");
    write_file(outer, "TAKE INNER\nSECOND\n");
    write_file(inner, "FIRST\n");
    take(outer);
    read_command();
    EXPECT_EQ(cmdbuf(), "TAKE INNER");
    // Nothing executes the TAKE line that was read; this call does the nesting in its place and
    // raises the depth to 2.
    take(inner);
    read_command();
    EXPECT_EQ(cmdbuf(), "FIRST");
    // Unlike at depth one, the end of the inner file gives no empty line: the same read drops to
    // depth 1 and returns the next line of the outer file.
    read_command();
    EXPECT_EQ(cmdbuf(), "SECOND");
    EXPECT_EQ(st().TAKEDEPTH, 1);
}

TEST_F(Console, OverlongLineIsReported) {
    OutputCapture cap;
    // One character short of the 800 is already reported for a front-end line, though all 799 are
    // kept. The message quotes just 40 of them.
    std::string line(799, 'A');
    cap.feed(line);
    read_command();
    EXPECT_EQ(st().INLEN, 799);
    EXPECT_NE(cap.text().find("[Error Code:    3]"), std::string::npos);
    EXPECT_NE(cap.text().find("\n " + std::string(40, 'A') + "\n"), std::string::npos);
}

TEST_F(Console, CommandFileLineLongerThanTheWidthLosesNothing) {
    OutputCapture cap;
    std::string path = temp_path("long.pxs");
    std::string letters(1000, ' ');
    // The alphabet repeats, so a piece cut at the wrong place would differ: the second must start
    // with U, since 800 % 26 is 20. There is no blank in the text, hence a cut at exactly 800.
    for (size_t i = 0; i < letters.size(); ++i) letters[i] = static_cast<char>('A' + i % 26);
    write_file(path, letters + "\nGO ! " + std::string(900, 'x') + " QUIT\nLAST\n");
    take(path);
    // Two lines of 800 and 200 characters, reported once, when the second
    // is read.
    read_command();
    EXPECT_EQ(cmdbuf(), letters.substr(0, 800));
    EXPECT_EQ(times_in(cap.text(), "[Error Code:    3]"), 0u);
    read_command();
    EXPECT_EQ(cmdbuf(), letters.substr(800));
    EXPECT_EQ(times_in(cap.text(), "Overlength line, read as several lines of at most 800 characters."), 1u);
    // A line is cut before a blank where it has one; the rest of a comment
    // stays a comment, so nothing of that line is read as a line of its own.
    read_command();
    EXPECT_EQ(cmdbuf(), "GO !");
    read_command();
    EXPECT_EQ(cmdbuf(), "LAST");
    EXPECT_EQ(times_in(cap.text(), "[Error Code:    3]"), 1u);
}

// Message 3 says what happened: a command file's line of the full width is
// read whole (no message); a front-end line of that length may have been cut
// to the front end's room.
TEST_F(Console, ALineOfTheFullWidthIsReportedOnlyWhereItMayHaveBeenCut) {
    OutputCapture cap;
    const std::string path = temp_path("full_width.pxs");
    write_file(path, std::string(800, 'A') + "\nLAST\n");
    take(path);
    read_command();
    EXPECT_EQ(st().INLEN, 800);
    EXPECT_EQ(st().INPIECE, 0);
    read_command();
    EXPECT_EQ(cmdbuf(), "LAST");
    read_command();  // the file's end: back to the front end
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    EXPECT_EQ(cap.text().find("[Error Code:"), std::string::npos);
    // The same length from the front end is reported, and with a different text for message 3 than
    // a command file line that was split.
    cap.feed(std::string(800, 'B'));
    read_command();
    EXPECT_EQ(st().INLEN, 800);
    EXPECT_EQ(times_in(cap.text(), "Overlength line, characters may have been lost off end."), 1u);
}

TEST_F(Console, PiecesOfALongScriptLineFromTheFrontEnd) {
    OutputCapture cap;
    cap.feed(std::string(800, 'A'), INPUT_PIECE_GOES_ON);
    cap.feed("BCD", INPUT_PIECE_CONTINUES);
    // One comment line in three pieces; the middle one carries both flags. Neither " QUIT" may be
    // taken for a command, because the "!" of the first piece still governs them.
    cap.feed("GO ! note", INPUT_PIECE_GOES_ON);
    cap.feed(" QUIT", INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON);
    cap.feed(" QUIT", INPUT_PIECE_CONTINUES);
    cap.feed("LAST");
    read_command();
    EXPECT_EQ(cmdbuf(), std::string(800, 'A'));
    read_command();
    EXPECT_EQ(cmdbuf(), "BCD");
    read_command();
    EXPECT_EQ(cmdbuf(), "GO ! NOTE");
    read_command();  // the rest of the comment is skipped
    EXPECT_EQ(cmdbuf(), "LAST");
    EXPECT_EQ(times_in(cap.text(), "[Error Code:    3]"), 1u);
}

TEST_F(Console, BatchModeEchoesInput) {
    OutputCapture cap;
    st().BATCH = 1;
    cap.last_window_line = ": ";  // the prompt is already on the screen
    cap.feed("look all");
    read_command();
    cap.feed(": go");
    read_command();
    // Each echoed line has exactly one prompt, whether or not the input brought its own, and shows
    // the text in the case it was typed.
    EXPECT_EQ(cap.lines(), (Lines{": look all", ": go"}));
    cap.clear();
    std::string path = temp_path("echo.pxs");
    write_file(path, ": solve\nx\n");
    take(path);
    read_command();
    read_command();
    EXPECT_EQ(cap.lines(), (Lines{": solve", ": x"}));
}

TEST_F(Console, SecretLinesAreNeverEchoed) {
    OutputCapture cap;
    // Turns echoing on outside batch mode, so the lines around the password do appear.
    st().ECHOIN = 1;
    std::string path = temp_path("secret.pxs");
    write_file(path, "DBPWD\nS3cr3t!pw\nLOOK ALL\n");
    take(path);
    read_command();
    // Has to be set before the read it protects. It covers one line and is cleared by that read,
    // so LOOK ALL is echoed again.
    st().ECHOSECRET = 1;
    PROMPT_LINE(st(), "Password?", 5);
    // CMDLINE is used because CMDBUF holds the upper-cased form; the search for S3CR3T below
    // covers that second copy.
    EXPECT_EQ(std::string(st().CMDLINE + st().INPOS - 1, 9), "S3cr3t!pw");
    EXPECT_EQ(st().ECHOSECRET, 0);
    read_command();
    EXPECT_EQ(cap.text().find("S3cr3t"), std::string::npos);
    EXPECT_EQ(cap.text().find("S3CR3T"), std::string::npos);
    // Eight asterisks stand for nine characters, so the echo does not give away the length.
    EXPECT_EQ(cap.lines(), (Lines{": DBPWD", "********", ": LOOK ALL"}));
}

TEST_F(Console, NextArgumentReadsANewLineWhenUsedUp) {
    OutputCapture cap;
    cap.feed("ALTER 3");
    cap.feed("  OLD ! comment");
    read_command();
    st().INPOS = 5;  // a reader stopped on the command word's last character
    NEXT_ARGUMENT(st());
    EXPECT_EQ(st().INPOS, 7);
    // NEXT_ARGUMENT is not passed a prompt, so CURPROMPT is filled before the call that runs out
    // of line. That call steps past the 3, finds nothing more and reads the second line, whose
    // first word starts at position 3.
    std::memcpy(st().CURPROMPT, st().ARGPROMPT, 2);
    NEXT_ARGUMENT(st());
    EXPECT_EQ(cmdbuf(), "  OLD ! COMMENT");
    EXPECT_EQ(st().INPOS, 3);
    EXPECT_EQ(cap.eventloop_calls, 2);
}

TEST(ConsoleHelpers, UpperCaseAndFirstNonBlank) {
    char text[] = "abc Xyz!";
    char copy[16] = {};
    // The text is changed in place and the original goes to copy. The length 8 leaves out the
    // terminator; the zero-filled array supplies it for the comparison.
    UPPER_CASE_TEXT(text, 8, copy);
    EXPECT_STREQ(text, "ABC XYZ!");
    EXPECT_STREQ(copy, "abc Xyz!");
    char c = 'q';
    FIRST_NONBLANK_CHAR("   : x", c);
    EXPECT_EQ(c, ':');
    // The scan ends at the line end, so the x behind it is not found and the result is a blank,
    // the same as for an empty text.
    FIRST_NONBLANK_CHAR("   \r\n x", c);
    EXPECT_EQ(c, ' ');
    FIRST_NONBLANK_CHAR("", c);
    EXPECT_EQ(c, ' ');
}

}  // namespace
