// The console layer of the API build: line writer, line reader, error
// recording, and the console forms of the front end's questions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/apivariant/api_console.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"

namespace {

// Script lines and recorded error messages of the test's "caller".
struct FakeCaller {
    // fake_input takes lines from the front, so what is left after a read shows how much the
    // console layer has consumed.
    std::deque<std::string> lines;
    // Code and text of the reported errors, in the order of the calls.
    std::vector<std::pair<int32_t, std::string>> errors;
    bool continues = false;  // the front line is being handed out in pieces
};
// The callbacks below are free functions and reach the running test's caller through this pointer.
// They use it unchecked, so it must be set while the console layer can call them; SetUp sets it
// and TearDown clears it.
FakeCaller* g_caller = nullptr;

// Hands out the script in place of a real caller. The length is the room in the buffer on entry
// and the characters delivered on return, so the room is saved before it is overwritten. An empty
// script gives length 0 and result 1; otherwise the result is made of the piece flags. With room
// for 800, a line of 850 comes as 800 characters with INPUT_PIECE_GOES_ON, then as 50 with
// INPUT_PIECE_CONTINUES.
int fake_input(intptr_t*, char* buffer, int32_t, int32_t* length) {
    const int32_t capacity = *length;
    *length = 0;
    if (g_caller->lines.empty()) return 1;
    // A line longer than the room comes in pieces, as the library hands it out.
    std::string& line = g_caller->lines.front();
    // Taken from the previous call's state, before the code below changes that flag for the next
    // call.
    const int piece = g_caller->continues ? INPUT_PIECE_CONTINUES : 0;
    *length = std::min<int32_t>(capacity, static_cast<int32_t>(line.size()));
    std::memcpy(buffer, line.data(), static_cast<size_t>(*length));
    // A line that exactly fills the room is complete and goes to the normal end below. Only a
    // longer one loses its delivered front part and stays in the queue.
    if (static_cast<int32_t>(line.size()) > capacity) {
        line.erase(0, static_cast<size_t>(capacity));
        g_caller->continues = true;
        // A middle piece carries both flags, as it continues one piece and is followed by another.
        return piece | INPUT_PIECE_GOES_ON;
    }
    g_caller->lines.pop_front();
    g_caller->continues = false;
    return piece;
}

// Copies the text into a string, so the tests can compare it after the engine has emptied or
// reused its recording buffer.
void fake_sigerror(intptr_t*, int32_t* code, const char* text) {
    g_caller->errors.emplace_back(*code, text);
}

// A fresh API-build engine state with the console layer installed.
class ApiConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_caller = &caller;
        // Value-initialised, so the callbacks that are not set here stay null.
        ApiHostCallbacks cb{};
        cb.GETCALLINPUT = fake_input;
        cb.SIGERROR = fake_sigerror;
        INSTALL_API_VARIANT(cb);
        // st() dereferences this pointer, so nothing may use it before this line.
        state = std::make_unique<PRXTYPE>();
        INIT(*state);
        st().RECFLAG = 0;
        st().RECPOS = 0;
        st().APIINPUTEND = 0;
    }
    // Some tests remove the variant themselves, so this removal can be the second in a row.
    void TearDown() override {
        REMOVE_API_VARIANT();
        g_caller = nullptr;
    }
    PRXTYPE& st() { return *state; }

    // Writes through the console writer to a memory stream and returns it.
    std::string write_to_stream(const std::string& text, int32_t newline = 1) {
        char* data = nullptr;
        size_t size = 0;
        // The stream sets data and size, which are reliable only after a flush or close. Hence the
        // close before the copy; the buffer itself then belongs to this function and is freed.
        FILE* f = open_memstream(&data, &size);
        CONSOLE_WRITE_LINE(st(), reinterpret_cast<UNIT>(f), text.c_str(),
                           static_cast<int32_t>(text.size()), newline);
        std::fclose(f);
        std::string out(data, size);
        std::free(data);
        return out;
    }

    // Reads one command line as the command loop does.
    void read_command() {
        // A length of 0 drops what is left of the previous line. Otherwise the reader would stay
        // on that line and move to its next word instead of asking for a new one.
        st().INLEN = 0;
        CONSOLE_READ_LINE(st(), st().CMDPROMPT, 1, st().CMDBUF, st().TXTWIDTH, st().INPOS,
                          st().INLEN, 1);
    }
    // Built from INLEN, so characters beyond the current line's length do not show up in
    // comparisons.
    std::string command_line() const { return std::string(state->CMDBUF, state->INLEN); }

    FakeCaller caller;
    std::unique_ptr<PRXTYPE> state;
};

TEST_F(ApiConsoleTest, IsApiBuildWhileInstalled) {
    EXPECT_EQ(IS_API_BUILD(), LTRUE);
    REMOVE_API_VARIANT();
    EXPECT_EQ(IS_API_BUILD(), LFALSE);
}

// The text is a std::string because one case has a null character inside, which a plain C string
// would cut off.
struct WriteCase {
    const char* name;
    std::string text;
    std::string expected;
};

// GoogleTest finds this by its name and argument type, and then shows the case name in its
// messages instead of the raw contents.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ApiWriteLineTest : public ApiConsoleTest,
                         public ::testing::WithParamInterface<WriteCase> {};

// With LINLEN at 85 a line holds at most 84 characters.
TEST_P(ApiWriteLineTest, CutsAtLinlenAndDropsTrailingBlanks) {
    st().LINLEN = 85;
    EXPECT_EQ(write_to_stream(GetParam().text), GetParam().expected);
}

// The cut and the dropping of blanks both show here: 85 characters become 84, and 84 followed by
// 20 blanks stay 84. A blank line keeps one blank rather than becoming empty. The terminator case
// passes its length of 9 explicitly; the writer stops at the null after "abc  " and then drops the
// two blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, ApiWriteLineTest,
    ::testing::Values(
        WriteCase{"full_width_loses_last_column", std::string(85, 'x'), std::string(84, 'x') + "\n"},
        WriteCase{"width_minus_one_with_blanks", std::string(84, 'y') + std::string(20, ' '),
                  std::string(84, 'y') + "\n"},
        WriteCase{"longer_than_width", std::string(200, 'z'), std::string(84, 'z') + "\n"},
        WriteCase{"all_blank_is_one_blank", std::string(40, ' '), " \n"},
        WriteCase{"terminator_ends_text", std::string("abc  \0def", 9), "abc\n"},
        WriteCase{"short_text", "  hello", "  hello\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiConsoleTest, WriteWithoutNewlineHasNoLineEnd) {
    EXPECT_EQ(write_to_stream("abc", 0), "abc");
}

TEST_F(ApiConsoleTest, UnitZeroIsStandardOutput) {
    testing::internal::CaptureStdout();
    CONSOLE_WRITE_LINE(st(), 0, "to stdout   ", 12, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
}

// SIGNAL_ERROR with 1 starts the recording. From then on written lines are also collected in
// IOBUF, with RECPOS as their total length; trailing blanks are already gone, and the line feed is
// there only for writes that ask for one.
TEST_F(ApiConsoleTest, RecordingAppendsLinesWithLineFeeds) {
    SIGNAL_ERROR(st(), 1);
    write_to_stream("first line   ");
    write_to_stream("second", 0);
    write_to_stream("third");
    EXPECT_EQ(std::string(st().IOBUF, st().RECPOS), "first line\nsecondthird\n");
}

TEST_F(ApiConsoleTest, RecordingKeepsAtMost4095Characters) {
    // Lets the lines of 700 characters through uncut, so that it is the recording limit that is
    // tested.
    st().LINLEN = 800;
    SIGNAL_ERROR(st(), 1);
    for (int i = 0; i < 10; ++i) write_to_stream(std::string(700, 'a' + i));
    EXPECT_LE(st().RECPOS, 4095);
    SIGNAL_ERROR(st(), 0);
    ASSERT_EQ(caller.errors.size(), 1u);
    // Five lines with their line feeds take 5 * 701 = 3505 characters. The sixth would reach 4206,
    // so the recording ends inside it, at 4093.
    EXPECT_EQ(caller.errors[0].second.size(), static_cast<size_t>(4095 - 2));
    // No line end follows a line that did not fit.
    EXPECT_NE(caller.errors[0].second.back(), '\n');
}

// The code comes from ERRCODE, which must be set before the closing SIGNAL_ERROR with 0. That call
// also resets the recording, so the next error starts with an empty text.
TEST_F(ApiConsoleTest, SignalErrorHandsRecordedTextAndCode) {
    st().ERRCODE = 117;
    SIGNAL_ERROR(st(), 1);
    write_to_stream("  Invalid command: XYZ");
    SIGNAL_ERROR(st(), 0);
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].first, 117);
    EXPECT_EQ(caller.errors[0].second, "  Invalid command: XYZ\n");
    EXPECT_EQ(st().RECFLAG, 0);
    EXPECT_EQ(st().RECPOS, 0);
}

TEST_F(ApiConsoleTest, ErrmshRecordsTheMessageWithoutTheCodeLine) {
    // ERRTXT supplies the word that the message shows after its colon.
    std::snprintf(st().ERRTXT, sizeof st().ERRTXT, "GE");
    testing::internal::CaptureStdout();
    ERRMSH(nullptr, st(), 118);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              " \n [Error Code:  118]\n \n  Ambiguous command: GE\n"
              "  Type 'COM' to see valid commands.\n \n");
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].first, 118);
    EXPECT_EQ(caller.errors[0].second,
              "  Ambiguous command: GE\n  Type 'COM' to see valid commands.\n \n");
}

// The variant is installed again with all callbacks null, so there is nobody to hand the error to
// and the screen output must still appear.
TEST_F(ApiConsoleTest, ErrorWithoutCallbackIsStillPrinted) {
    REMOVE_API_VARIANT();
    INSTALL_API_VARIANT(ApiHostCallbacks{});
    testing::internal::CaptureStdout();
    ERRMSH(nullptr, st(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " \n [Error Code:    5]\n \n  There is no current model.\n \n");
}

TEST_F(ApiConsoleTest, ErrorCodeLineIgnoresErrdlg) {
    st().ERRDLG = 1;
    testing::internal::CaptureStdout();
    WRITE_ERROR_CODE(st(), st().SCRUNIT, 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " \n [Error Code:    7]\n \n");
}

// The tab becomes a blank. CMDBUF gets the upper-case form and CMDLINE the same line in its own
// case; both have the same length, so INLEN serves for both. INPOS counts from 1.
TEST_F(ApiConsoleTest, ReadsUpperCasesAndKeepsTheTwin) {
    caller.lines = {"look\tall ! a comment"};
    read_command();
    EXPECT_EQ(command_line(), "LOOK ALL ! A COMMENT");
    EXPECT_EQ(std::string(st().CMDLINE, st().INLEN), "look all ! a comment");
    EXPECT_EQ(st().INPOS, 1);
}

TEST_F(ApiConsoleTest, NextWordOfTheLineIsTakenWithoutReading) {
    caller.lines = {"  PAGE 24", "never read"};
    read_command();
    // Positions count from 1: two blanks put PAGE at 3, and its four letters and a blank put 24 at
    // 8.
    EXPECT_EQ(st().INPOS, 3);
    CONSOLE_READ_LINE(st(), "Page length?", 6, st().CMDBUF, st().TXTWIDTH, st().INPOS,
                      st().INLEN, 1);
    EXPECT_EQ(st().INPOS, 8);
    // The second read was answered from the current line, so the other script line is still
    // waiting.
    EXPECT_EQ(caller.lines.size(), 1u);
}

TEST_F(ApiConsoleTest, CommentLinesAreSkippedInCommandModeOnly) {
    caller.lines = {"! just a comment", "   ", "quit"};
    // This one read uses up two script lines, the skipped comment and the blank line.
    read_command();  // the blank line comes back empty
    EXPECT_EQ(st().INLEN, 0);
    read_command();
    EXPECT_EQ(command_line(), "QUIT");

    caller.lines = {"! kept in a model"};
    int32_t pos = 0;
    int32_t len = 0;
    // The last argument is 0 here, and 1 in read_command. With 0 the comment line is delivered, in
    // its own case.
    CONSOLE_READ_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, pos, len, 0);
    EXPECT_EQ(std::string(st().CMDBUF, len), "! kept in a model");
}

TEST_F(ApiConsoleTest, LongPromptsAreShownShortOnesNot) {
    caller.lines = {"10", "GO"};
    testing::internal::CaptureStdout();
    st().INLEN = 0;
    CONSOLE_READ_LINE(st(), "Page length?", 6, st().CMDBUF, st().TXTWIDTH, st().INPOS,
                      st().INLEN, 1);
    read_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Page length?\n");
}

// A command line longer than the width is read as two lines; message 3
// comes with the second, showing its start.
TEST_F(ApiConsoleTest, OverlongLineIsReportedAndUsed) {
    caller.lines = {std::string(800, 'a') + std::string(50, 'b')};
    testing::internal::CaptureStdout();
    read_command();
    EXPECT_EQ(st().INLEN, 800);
    EXPECT_TRUE(caller.errors.empty());
    read_command();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st().INLEN, 50);
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].first, 3);
    // The excerpt shows 40 of the 50 characters; the line end in the search text proves that it
    // stops there.
    EXPECT_NE(caller.errors[0].second.find(" " + std::string(40, 'b') + "\n"), std::string::npos);
    EXPECT_NE(out.find("so that line length does not exceed: 800"), std::string::npos);
    EXPECT_NE(out.find("Overlength line, read as several lines of at most 800 characters."), std::string::npos);
}

// In model entry the pieces of a long line are joined again; nothing is
// reported, as nothing is lost.
TEST_F(ApiConsoleTest, ModelEntryReadsALongLineWhole) {
    std::string line;
    // The line has 1391 characters: 792 digits, 300 letters and 299 commas. That is well over the
    // 800 at which a command line is split.
    for (int i = 1; i <= 300; ++i) line += (i == 1 ? "C" : ",C") + std::to_string(i);
    caller.lines = {line, "END"};
    testing::internal::CaptureStdout();
    std::string read;
    READ_WHOLE_LINE(st(), read);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read, line);
    EXPECT_TRUE(caller.errors.empty());
    // Shows that the joining stopped at the end of the long line and did not swallow the next one.
    READ_WHOLE_LINE(st(), read);
    EXPECT_EQ(read, "END");
}

TEST_F(ApiConsoleTest, EchoPutsThePromptBeforeCommands) {
    st().ECHOIN = 1;
    caller.lines = {"go"};
    testing::internal::CaptureStdout();
    read_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ": go\n");
}

// The mask has eight stars for an answer of eleven characters, so it does not give away the
// length. ECHOSECRET holds for one line only: the read resets it, and the next command is echoed
// in clear.
TEST_F(ApiConsoleTest, SecretsAreEchoedAsAMask) {
    st().ECHOIN = 1;
    st().ECHOSECRET = 1;
    caller.lines = {"my password", "next"};
    testing::internal::CaptureStdout();
    st().INLEN = 0;
    CONSOLE_READ_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, st().INPOS,
                      st().INLEN, 1);
    read_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "? ********\n: next\n");
    EXPECT_EQ(st().ECHOSECRET, 0);
}

// The script is empty, so fake_input returns 1 at once. The substitute answer depends on the
// question: the command prompt gets QUIT, a read with last argument 0 gets END, and another prompt
// with last argument 1 gets an empty line.
TEST_F(ApiConsoleTest, EndOfInputEndsTheRun) {
    // The command loop's own read gets QUIT ...
    read_command();
    EXPECT_EQ(command_line(), "QUIT");
    // ... model entry gets END, other questions an empty answer.
    int32_t pos = 0;
    int32_t len = 0;
    CONSOLE_READ_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, pos, len, 0);
    EXPECT_EQ(std::string(st().CMDBUF, len), "END");
    st().INLEN = 0;
    CONSOLE_READ_LINE(st(), st().ARGPROMPT, 1, st().CMDBUF, st().TXTWIDTH, st().INPOS,
                      st().INLEN, 1);
    EXPECT_EQ(st().INLEN, 0);
}

TEST_F(ApiConsoleTest, TakeFileLinesThenBackToTheScript) {
    char path[] = "/tmp/praxo_take_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Holds the three line ends that the reader must accept: carriage return with line feed,
    // carriage return alone, and line feed alone.
    const char text[] = "first\r\nsecond\rthird\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    FILE* f = std::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    // The stack is used from index 1, so the depth is also the index of the current file.
    st().TAKEDEPTH = 1;
    st().TAKESTACK[1] = reinterpret_cast<UNIT>(f);
    st().INSTREAM = st().TAKESTACK[1];
    caller.lines = {"from script"};
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) {
        read_command();
        got.push_back(command_line());
    }
    // The fourth read meets the end of the file and returns an empty line while going back to the
    // script's input; only the fifth takes a script line.
    EXPECT_EQ(got, (std::vector<std::string>{"FIRST", "SECOND", "THIRD", "", "FROM SCRIPT"}));
    EXPECT_EQ(st().TAKEDEPTH, 0);
    EXPECT_EQ(st().INSTREAM, st().AUXUNIT);
    std::remove(path);
}

// The pause uses up one script line whatever it says, so the following command read gets LOOK. Six
// of the eight characters are printed, the blank included, and count ends at 6.
TEST_F(ApiConsoleTest, PauseConsumesTheNextLine) {
    caller.lines = {"any answer", "LOOK"};
    testing::internal::CaptureStdout();
    int32_t count = 5;
    EXPECT_EQ(PAWS_API(st(), "Press on", 8, count), 0);
    EXPECT_EQ(count, 6);
    read_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Press \n");
    EXPECT_EQ(command_line(), "LOOK");
}

TEST_F(ApiConsoleTest, SolverSyntaxQuestionReadsTheAnswer) {
    // GO fills its line, so the question has to read the next one; the answer may be in lower
    // case.
    caller.lines = {"GO", "yes"};
    read_command();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ASK_SOLVER_SYNTAX(st()), LTRUE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " \n The model appears to be using KORVA syntax.\n"
              " Do you wish to process it using the KORVA compiler?\n \n");
    // Here the answer follows on the command's own line and is taken from there without another
    // read.
    caller.lines = {"GO NO"};
    read_command();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ASK_SOLVER_SYNTAX(st()), LFALSE);
    testing::internal::GetCapturedStdout();
}

TEST_F(ApiConsoleTest, WarningBetweenBlankLines) {
    const char block[] = "xxWarning text here";
    int32_t cancel = -1;
    testing::internal::CaptureStdout();
    // The start counts from 1, so 3 skips the two x characters, and 17 is the length of the
    // warning. As cancel begins at -1, the 0 below proves that the call sets it.
    WARN_LINE(st(), block, 3, 17, cancel);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " \nWarning text here\n \n");
    EXPECT_EQ(cancel, 0);
}

TEST_F(ApiConsoleTest, PhaseTextsAreOutputLines) {
    testing::internal::CaptureStdout();
    KSBPOST_API(st(), 10, "Generating", 10);
    SETPANE0LOCK2_API(st(), "Solving", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Generating\n Solving\n");
}

TEST_F(ApiConsoleTest, ChartsAreRefused) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(CHARTCREATE_API(st(), 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" @CHART functions not supported in PRAXO API."), std::string::npos);
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].first, 332);
}

TEST_F(ApiConsoleTest, FrontEndCallbacksAreAnsweredWithoutWindows) {
    caller.lines = {"answer"};
    int32_t flag = 7;
    int f = flag;
    // The hook returns 1 and clears the flag that it is given.
    EXPECT_EQ(host().USERINTERRUPT(0, &f), 1);
    EXPECT_EQ(f, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(host().PAWS(&st(), "Wait", 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wait\n");
    // A pause through the host table also uses up a script line.
    EXPECT_TRUE(caller.lines.empty());
}

TEST_F(ApiConsoleTest, RuntimeInputStoresSignedNumbersAndAsksAgain) {
    std::vector<WORKWORD> work(100000);
    // INTMEM is given no size, so the pool size must be in the state before the call.
    st().POOLSIZE = static_cast<int32_t>(work.size());
    INTMEM(work.data(), st());
    int32_t count = 3;
    int32_t status = 0;
    SETBLK(BLKREAL8, count, work.data(), st(), st().VARVALH, status);
    ASSERT_EQ(status, 0);
    st().NVARS = count;  // three model variables (without names: they belong to no set)
    // Looks the block's address up from its handle at each call instead of keeping a pointer.
    // Elements count from 1.
    auto value = [&](int32_t i) {
        double v = 0.0;
        GET_DBL_ELEMENT(block_addr(work.data(), st(), st().VARVALH), i, v);
        return v;
    };
    PUT_DBL_ELEMENT(block_addr(work.data(), st(), st().VARVALH), 1, 2.5);
    // Elements 2 and 3, at 1e307 and -1e307, count as not yet given and are asked for below,
    // unlike 2.5.
    PUT_DBL_ELEMENT(block_addr(work.data(), st(), st().VARVALH), 2, 1e307);
    PUT_DBL_ELEMENT(block_addr(work.data(), st(), st().VARVALH), 3, -1e307);

    // A variable that has its value is not asked for.
    PROMPT_RUNTIME_INPUT(work.data(), st(), 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value(1), 2.5);

    // The first answer is refused with a message and the question is put again. The second is
    // accepted despite the blank between sign and digit, and gives -3.
    caller.lines = {"letters", "- 3"};
    st().INLEN = 0;
    testing::internal::CaptureStdout();
    PROMPT_RUNTIME_INPUT(work.data(), st(), 2, status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " \nInvalid number, please retry!\n \n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value(2), -3.0);

    // An empty answer ends the question with status 1 and leaves the stored value as it was.
    caller.lines = {""};
    st().INLEN = 0;
    PROMPT_RUNTIME_INPUT(work.data(), st(), 3, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(value(3), -1e307);
}

}  // namespace
