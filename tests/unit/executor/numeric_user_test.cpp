// @USER (user library, or the value asked once) and @WARN.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/executor/numeric_functions.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/kernel/capture.h"

namespace {

using Lines = std::vector<std::string>;

// Gives each test a freshly initialised engine state with no user library, so that @USER has to
// ask. STABLEFLAG set to LTRUE routes the question to the text output; the desktop test clears it
// to get the dialog.
class UserFunction : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        st().ERRDLG = 0;
        st().STABLEFLAG = LTRUE;
        // No user library in these tests unless one is loaded explicitly.
        FREE_USER_DLL(st().USERLIB);
        // FREE_USER_DLL receives only the library handle, so the function handle is cleared
        // separately; USER_FUNCTION must not find a leftover one.
        st().USERFUNC = 0;
    }
    // gtest runs this even after a failed ASSERT, so a library loaded by a test is still released.
    void TearDown() override { FREE_USER_DLL(st().USERLIB); }
    PRXTYPE& st() { return *st_; }
    std::unique_ptr<PRXTYPE> st_;
};

// The reply is fed before the call because USER_FUNCTION asks and reads within it. The first call
// prints the notice, the argument count and each argument with three decimals.
TEST_F(UserFunction, AsksOnceShowsTheCallAndRemembersTheAnswer) {
    OutputCapture cap;
    cap.feed("-2.5");
    const double args[2] = {1.0, 2.0};
    EXPECT_EQ(USER_FUNCTION(st(), 2, args), -2.5);
    EXPECT_EQ(cap.lines(), (Lines{"",
                                  "  Call To @USER Function",
                                  "  ----------------------",
                                  "  The  @USER function may be replaced by a function of your",
                                  "  own design.  This  provides  you  with the ability to add",
                                  "  your own custom functions to the PRAXO language. For more",
                                  "  information, please see the PRAXO documentation.",
                                  "",
                                  "   Number of arguments:   2",
                                  "",
                                  "  Argument Values:",
                                  "      1.000",
                                  "      2.000",
                                  "",
                                  "Please input a value for @USER to return for this run:"}));
    EXPECT_EQ(st().PROMPTDIALOG, LFALSE);
    // Later calls return the answer without asking, whatever their arguments.
    cap.clear();
    // The event loop count is compared with this snapshot: no change means the second call did not
    // wait for input.
    const int calls = cap.eventloop_calls;
    const double other[1] = {7.0};
    EXPECT_EQ(USER_FUNCTION(st(), 1, other), -2.5);
    EXPECT_EQ(cap.eventloop_calls, calls);
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(UserFunction, Replies) {
    const struct {
        const char* reply;
        double answer;
    } cases[] = {{"5", 5.0}, {"-2.5", -2.5}, {"+4", 4.0}, {"", 0.0}, {"x", 0.0}, {"  - 3", -3.0}};
    for (const auto& c : cases) {
        // Forgets the previous row's answer; otherwise every later row would get the 5 from the
        // first.
        st().USERANSWERSET = 0;
        OutputCapture cap;
        cap.feed(c.reply);
        // No arguments are passed, so a null array is acceptable. Empty or non-numeric replies
        // become 0 and still count as the answer, and blanks around a sign are skipped.
        EXPECT_EQ(USER_FUNCTION(st(), 0, nullptr), c.answer) << "reply '" << c.reply << "'";
        EXPECT_EQ(st().USERANSWERSET, LTRUE);
    }
}

// Terse mode drops the notice and the argument listing but keeps the question, since the run needs
// a value.
TEST_F(UserFunction, TerseOutputStillAsks) {
    st().TERSEO = 1;
    OutputCapture cap;
    cap.feed("5");
    const double args[1] = {1.0};
    EXPECT_EQ(USER_FUNCTION(st(), 1, args), 5.0);
    EXPECT_EQ(cap.lines(), (Lines{"Please input a value for @USER to return for this run:"}));
}

// TERSEO is set as well, and the dialog must still open. PROMPTDIALOG has to be back at LFALSE
// afterwards.
TEST_F(UserFunction, DesktopAsksThroughTheDialog) {
    st().STABLEFLAG = LFALSE;
    st().TERSEO = 1;
    OutputCapture cap;
    cap.feed_dialog("6.5");
    EXPECT_EQ(USER_FUNCTION(st(), 0, nullptr), 6.5);
    EXPECT_EQ(st().PROMPTDIALOG, LFALSE);
}

#ifdef PRAXO_TEST_USERLIB_DIR
TEST_F(UserFunction, CallsTheUserLibrary) {
    // The path is built by joining string literals, so the macro must expand to a quoted literal.
    LOAD_USER_DLL_FROM(PRAXO_TEST_USERLIB_DIR "with_export/", st().USERLIB, st().USERFUNC);
    // Stops here on a failed load, because USER_FUNCTION would otherwise fall back to asking and
    // no reply has been fed.
    ASSERT_NE(st().USERFUNC, 0);
    OutputCapture cap;
    const double args[3] = {1.5, 2.0, -0.25};
    EXPECT_EQ(USER_FUNCTION(st(), 3, args), 3.25);   // the test library sums its arguments
    // A library result is not remembered as an answer, so the library stays in charge of later
    // calls.
    EXPECT_EQ(st().USERANSWERSET, 0);
    EXPECT_EQ(cap.eventloop_calls, 0);
    EXPECT_TRUE(cap.lines().empty());
}
#endif

TEST_F(UserFunction, WarnShowsTheMessageAndContinues) {
    OutputCapture cap;
    int32_t cancel = -1;
    const std::string text = "xxCAPACITY EXCEEDED";
    // The text is given by a start counted from 1 and a length: 3 and 17 skip the two x's. cancel
    // began at -1, so the 0 was written by the call.
    WARN_BOX(st(), text.c_str(), 3, 17, cancel);
    EXPECT_EQ(cancel, 0);
    // Length 0 selects the default text, which is broken at a blank into two output lines.
    WARN_BOX(st(), text.c_str(), 1, 0, cancel);
    st().LINLEN = 64;
    const std::string long_text(100, 'W');
    // With no blank to break at, the line is cut at LINLEN - 1 = 63 characters.
    WARN_BOX(st(), long_text.c_str(), 1, 100, cancel);
    // Lines longer than the page width are broken at blanks.
    EXPECT_EQ(cap.lines(), (Lines{"CAPACITY EXCEEDED",
                                  "PRAXO has encountered an @WARN function in the model. Please press the OK button to",
                                  "continue, or press Cancel to halt the solver.", std::string(63, 'W')}));
    EXPECT_EQ(std::string(WARN_DEFAULT_TEXT).size(), 129u);
}

TEST_F(UserFunction, WarnAsksTheHostsDialogWhenThereIsOne) {
    OutputCapture cap;
    // Static, so the lambda can write to it without a capture and remain convertible to a plain
    // function pointer.
    static std::string shown;
    host().WARN = [](const char* text, int32_t* cancel) {
        shown = text;
        *cancel = 1;
        return 1;
    };
    int32_t cancel = 0;
    WARN_BOX(st(), "xxSTOP HERE", 3, 4, cancel);
    EXPECT_EQ(cancel, 1);  // Cancel in the dialog stops the run
    // The dialog receives just the four selected characters, already terminated, and nothing goes
    // to the text output.
    EXPECT_EQ(shown, "STOP");
    EXPECT_TRUE(cap.lines().empty());
}

}  // namespace
