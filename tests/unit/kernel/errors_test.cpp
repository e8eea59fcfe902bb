// ERRMSH: the frame of a message block, the once-only messages, the
// position pictures, diversion copies and the guard against a failing
// diversion file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

namespace {

using Lines = std::vector<std::string>;

// Sets the state fields a message draws on, such as ERRIA1 or ERRTXT, calls ERRMSH with a code and
// checks what reached the terminal capture or a diversion file. The fields serve as arguments and
// keep their values after the call, so each case sets the ones it depends on beforehand. The
// function block builds the expected frame around a body. ErrmshWithModel adds a workspace with a
// loaded model for the message that quotes a model line; the other ERRMSH calls pass a null
// workspace.
const Lines kUnexpected = {"  An unexpected error occurred.  Please contact KORVA.",
                           "  Systems Technical Support."};
// Expected for the codes 9999, 20000 and 123456 below, while 9998 still gets the text above.
const Lines kOptimizer = {"  The optimizer failed due to a serious error.  Please refer",
                          "  to your documentation under Appendix B, \"Error Messages\"."};

// The frame is a blank line, the header, a blank line, the body, the tail and a last blank line. A
// tail of {""} thus makes the block end in two blank lines, which is how a closing with nothing to
// show appears; without a tail there is one.
Lines block(const std::string& header, const Lines& body, const Lines& tail = {}) {
    Lines out = {"", header, ""};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), tail.begin(), tail.end());
    out.push_back("");
    return out;
}

using test_files::read_file;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping hits would count as well.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class Errmsh : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
        // Keeps the header on the terminal; the tests of the error dialog set it to 1 themselves.
        st().ERRDLG = 0;
    }
    PRXTYPE& st() { return *st_; }
    std::string temp_path(const char* name) {
        return std::string(::testing::TempDir()) + "errmsh_" + name;
    }
    std::unique_ptr<PRXTYPE> st_;
};

TEST_F(Errmsh, ValidLinesMessage) {
    OutputCapture cap;
    st().MODLINES = 12;
    ERRMSH(nullptr, st(), ERR_VALID_LINES);
    // MODLINES supplies the upper bound of the range, so 12 has to be set before the call.
    EXPECT_EQ(cap.lines(),
              block(" [Error Code:    4]",
                    {"  Valid lines are 1 to    12. Type 'ALL' to reference all lines."}));
    EXPECT_EQ(st().LASTERR, 4);
    EXPECT_EQ(st().ERRCODE, 4);
}

TEST_F(Errmsh, CodesWithoutTextOfTheirOwn) {
    struct Case {
        int code;
        const char* header;
        const Lines* body;
    };
    // The header has five columns for the code: 9998 gets one blank before it, 20000 fills the
    // field, and 123456 does not fit and shows as five asterisks.
    const Case cases[] = {
        {387, " [Error Code:  387]", &kUnexpected}, {9998, " [Error Code: 9998]", &kUnexpected},
        {-1, " [Error Code:   -1]", &kUnexpected},  {25, " [Error Code:   25]", &kUnexpected},
        {142, " [Error Code:  142]", &kUnexpected}, {9999, " [Error Code: 9999]", &kOptimizer},
        {20000, " [Error Code:20000]", &kOptimizer}, {123456, " [Error Code:*****]", &kOptimizer},
    };
    for (const Case& c : cases) {
        OutputCapture cap;
        ERRMSH(nullptr, st(), c.code);
        EXPECT_EQ(cap.lines(), block(c.header, *c.body)) << c.code;
    }
}

TEST_F(Errmsh, TerseLevelThreeWritesNothing) {
    OutputCapture cap;
    st().TERSEO = 3;
    ERRMSH(nullptr, st(), ERR_USER_INTERRUPT);
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(st().LASTERR, ERR_USER_INTERRUPT);
    // A message that was held back does not use up the once-only allowance, yet its code is still
    // recorded in LASTERR.
    EXPECT_EQ(st().ONCECOUNT, 0);
    EXPECT_TRUE(cap.ebox_codes.empty());
}

TEST_F(Errmsh, OnceOnlyMessagesShareOneCounter) {
    OutputCapture cap;
    // Three different codes, but only the first is written, since they share ONCECOUNT. LASTERR
    // follows each call all the same and ends at the third code.
    ERRMSH(nullptr, st(), ERR_USER_INTERRUPT);
    ERRMSH(nullptr, st(), ERR_TIME_LIMIT_EXCEEDED);
    ERRMSH(nullptr, st(), ERR_INTERNAL_SOLVER_ERROR);
    EXPECT_EQ(count_of(cap.text(), "[Error Code:"), 1);
    EXPECT_NE(cap.text().find("A user interrupt occurred."), std::string::npos);
    EXPECT_EQ(st().LASTERR, ERR_INTERNAL_SOLVER_ERROR);
    st().ONCECOUNT = 0;  // the start of the next solve run
    cap.clear();
    ERRMSH(nullptr, st(), ERR_TIME_LIMIT_EXCEEDED);
    EXPECT_EQ(cap.lines(), block(" [Error Code:   90]", {"  The solver time limit was exceeded."}));
}

TEST_F(Errmsh, ErrorDialogDropsTheTerminalHeader) {
    OutputCapture cap;
    st().ERRDLG = 1;
    ERRMSH(nullptr, st(), ERR_COMMAND_DISREGARDED);
    // The blank line, header and blank line in front are gone; the body and the closing blank line
    // stay. The code goes to the dialog instead, and recording is switched on and off once.
    EXPECT_EQ(cap.lines(), (Lines{"  Command disregarded.", ""}));
    EXPECT_EQ(cap.ebox_codes, std::vector<int>{61});
    EXPECT_EQ(cap.record_ons, (std::vector<int>{1, 0}));
}

TEST_F(Errmsh, DivertedOutputGetsASecondCopy) {
    std::string path = temp_path("divert.txt");
    UNIT f = FILE_OPEN(path.c_str(), "wt");
    ASSERT_NE(f, 0);
    st().OUTUNIT = f;
    // The dialog setting applies to the terminal copy alone: the file still gets the full block
    // with its header. Two copies are written but the dialog is raised only once.
    st().ERRDLG = 1;
    OutputCapture cap;
    ERRMSH(nullptr, st(), ERR_COMMAND_DISREGARDED);
    // Closed before it is read back, so that buffered text has reached the disk.
    FILE_CLOSE(f);
    EXPECT_EQ(cap.lines(), (Lines{"  Command disregarded.", ""}));
    EXPECT_EQ(read_file(path), "\n [Error Code:   61]\n\n  Command disregarded.\n\n");
    EXPECT_EQ(cap.ebox_codes.size(), 1u);
    EXPECT_EQ(cap.record_ons, (std::vector<int>{1, 0}));
}

TEST_F(Errmsh, WritesEvenWhenOutputIsSuppressed) {
    OutputCapture cap;
    // Holds back ordinary WRITE_LINE output, but a message has to come through. Both flags must
    // have their old values afterwards, or output that should stay suppressed would appear after
    // the first message.
    st().NOOUTPUT = 1;
    st().STABLEFLAG = LTRUE;
    ERRMSH(nullptr, st(), ERR_COMMAND_DISREGARDED);
    EXPECT_NE(cap.text().find("Command disregarded."), std::string::npos);
    EXPECT_EQ(st().NOOUTPUT, 1);
    EXPECT_EQ(st().STABLEFLAG, LTRUE);
}

TEST_F(Errmsh, ArgumentsAreLeftAsTheyWere) {
    OutputCapture cap;
    // These fields get known values so that any change ERRMSH makes for its own use and does not
    // undo would show up below.
    st().LINLEN = 85;
    std::strcpy(st().ERRTXT, "SOME/FILE.TXT");
    st().ERRIA1 = 5;
    ERRMSH(nullptr, st(), ERR_UNABLE_TO_OPEN_FILE);
    EXPECT_EQ(cap.lines(), block(" [Error Code:    7]", {" Unable to open file:", "    SOME/FILE.TXT"}));
    EXPECT_STREQ(st().ERRTXT, "SOME/FILE.TXT");
    EXPECT_EQ(st().ERRIA1, 5);
    EXPECT_EQ(st().LINLEN, 85);
}

TEST_F(Errmsh, FieldTooNarrowShowsAsterisks) {
    OutputCapture cap;
    // The brackets leave one column for the number, so 12 turns into a single asterisk, by the
    // same rule as in the header. Index 3 is the first body line, after blank, header and blank.
    st().ERRIA1 = 12;
    ERRMSH(nullptr, st(), ERR_OUT_OF_WORKSPACE);
    EXPECT_EQ(cap.lines()[3], "  Ran out of workspace in model generation. (*)");
}

TEST_F(Errmsh, ConditionalLines) {
    {
        OutputCapture cap;
        // Zero means there is no function to name, so the two lines about it are left out while
        // the empty closing remains. The value 3 in the next case brings them back with @RANGED.
        st().ERRIA1 = 0;
        ERRMSH(nullptr, st(), ERR_VARIABLE_ROW_REFERENCE_ARGUMENT);
        EXPECT_EQ(cap.lines(),
                  block(" [Error Code:  222]", {"  A variable or row reference argument was expected"}, {""}));
    }
    {
        OutputCapture cap;
        st().ERRIA1 = 3;
        ERRMSH(nullptr, st(), ERR_VARIABLE_ROW_REFERENCE_ARGUMENT);
        EXPECT_EQ(cap.lines(), block(" [Error Code:  222]",
                                     {"  A variable or row reference argument was expected",
                                      "  for the following function:", "     @RANGED()"},
                                     {""}));
    }
    {
        OutputCapture cap;
        // With ERRIA2 at zero nothing is listed after the colon.
        st().ERRIA2 = 0;
        ERRMSH(nullptr, st(), ERR_INVALID_SET_MEMBER_INSERTION);
        EXPECT_EQ(cap.lines(),
                  block(" [Error Code:  355]", {"  Invalid set member for insertion in to set:"}, {""}));
    }
    {
        OutputCapture cap;
        st().ERRIA1 = 0;
        // Although ERRIA2 is set, ERRIA1 at 0 keeps the message to its first line. This message
        // has no closing either, so no tail is expected.
        st().ERRIA2 = 4;
        ERRMSH(nullptr, st(), ERR_INCORRECT_NUMBER_RANGES_SPECIFIED);
        EXPECT_EQ(cap.lines(), block(" [Error Code:  167]", {"  Incorrect number of ranges specified."}));
    }
    {
        OutputCapture cap;
        st().ERRIA1 = 17;
        // The two blanks inside the text must survive; the message only puts one blank in front.
        std::strcpy(st().ERRTXT2, "RHS  BAD");
        ERRMSH(nullptr, st(), ERR_ERROR_MPS_MPI_LP);
        EXPECT_EQ(cap.lines(),
                  block(" [Error Code:  182]",
                        {"  Error in MPS, MPI or LP file on line number:           17", "",
                         "  Text of invalid line:", " RHS  BAD"}));
    }
}

TEST_F(Errmsh, UndefinedOperationInExpressionOrRow) {
    {
        OutputCapture cap;
        st().ERRIA1 = 40;
        ERRMSH(nullptr, st(), ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR);
        // Code in no expression of the model (a CALC section): no expression
        // number, the line closing says where.
        EXPECT_EQ(cap.lines(), block(" [Error Code:   69]",
                                     {"  Undefined arithmetic operation."},
                                     {""}));
    }
    {
        OutputCapture cap;
        // A value this far below zero selects the row form of the message, whereas 40 in the case
        // above is taken as a place in the code.
        st().ERRIA1 = -2147483640;
        st().ERRIA3 = 9;
        ERRMSH(nullptr, st(), ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR);
        // No row map exists yet: the row index is -1 and no name follows;
        // this form has no closing of its own.
        EXPECT_EQ(cap.lines(), block(" [Error Code:   69]",
                                     {"  Undefined arithmetic operation.", "",
                                      "  The error occurred in row index:          -1"}));
    }
}

TEST_F(Errmsh, ParameterRanges) {
    // Zero means no such parameter was found, which works because the table is searched from 1.
    // Each variable keeps the first match, and a case below runs only if its kind exists. A
    // maximum of -1 marks a range without an upper bound.
    int real_open = 0;
    int int_open = 0;
    int int_closed = 0;
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        if (p.kind == PARAM_REAL && p.real_max == -1.0 && !real_open) real_open = k;
        if (p.kind == PARAM_INTEGER && p.int_max == -1 && !int_open) int_open = k;
        if (p.kind == PARAM_INTEGER && p.int_max > 0 && !int_closed) int_closed = k;
    }
    if (int_closed) {
        OutputCapture cap;
        st().ERRIA1 = int_closed;
        ERRMSH(nullptr, st(), ERR_INVALID_PARAMETER_VALUE);
        const ParameterDef& p = PARAMETER_TABLE[int_closed];
        char want[64];
        std::snprintf(want, sizeof want, " %12d to %12d", p.int_min, p.int_max);
        EXPECT_EQ(cap.lines()[4], "  An integer value was expected in the range of:");
        EXPECT_EQ(cap.lines()[5], want);
    }
    if (int_open) {
        OutputCapture cap;
        st().ERRIA1 = int_open;
        ERRMSH(nullptr, st(), ERR_INVALID_PARAMETER_VALUE);
        ASSERT_GE(cap.lines().size(), 6u);
        // One blank and the lower bound in 12 columns make 13 characters, so the rest starts at
        // index 13.
        EXPECT_EQ(cap.lines()[5].substr(13), " to +inf.");
    }
    if (real_open) {
        OutputCapture cap;
        st().ERRIA1 = real_open;
        ERRMSH(nullptr, st(), ERR_INVALID_PARAMETER_VALUE);
        ASSERT_GE(cap.lines().size(), 6u);
        EXPECT_EQ(cap.lines()[4], "  A decimal value was expected in the range of:");
        const std::string& l = cap.lines()[5];
        EXPECT_EQ(l.substr(l.size() - 9), " to +inf.");
        // The ending " to +inf." takes 9 characters, leaving 28 for the indent and the lower
        // bound: 37 in all.
        EXPECT_EQ(l.size(), 4u + 24u + 9u);
    }
}

// A scanner buffer of one 200-character line without a marker before it.
TEST_F(Errmsh, PositionPictureWindowsLongLines) {
    OutputCapture cap;
    std::memset(st().SRCBUF, ' ', sizeof st().SRCBUF);
    for (int i = 0; i < 200; ++i) st().SRCBUF[i] = static_cast<char>('A' + i % 26);
    st().SRCBUFLEN = 200;
    // There is no marker in the buffer to give a line number, so the 3 in the picture comes from
    // here.
    st().CURLINE = 3;
    st().SHOWERRPOS = 1;
    // Position 30 counts from 1 and is SRCBUF[29]. The window reaches 25 characters to each side,
    // 5 to 55, which makes 51. The prefix "      3] " is 9 wide, so the caret follows 9 + 25 = 34
    // blanks.
    st().ERRIA1 = 30;
    ERRMSH(nullptr, st(), ERR_MISSING_RIGHT_PARENTHESIS);
    std::string shown(st().SRCBUF + 4, 51);  // positions 5..55
    EXPECT_EQ(cap.lines(), block(" [Error Code:   12]", {"  Missing right parenthesis."},
                                 {"", "      3] " + shown, std::string(34, ' ') + "^"}));
    EXPECT_EQ(cap.lines()[5][9 + 25], st().SRCBUF[29]);  // the caret's column holds position 30
    EXPECT_EQ(cap.gotolf_lines, std::vector<int>{3});
}

TEST_F(Errmsh, PositionPictureReadsTheLineMarker) {
    OutputCapture cap;
    const char first[] = "X = 1;";
    const char second[] = "Y = (2;";
    int32_t line = 7;
    char* b = st().SRCBUF;
    int n = 0;
    // A marker takes six bytes: a zero byte, the line number as four raw bytes and another zero
    // byte. memcpy is used because the number may start at an unaligned address.
    auto marker = [&](int32_t l) {
        b[n++] = '\0';
        std::memcpy(b + n, &l, 4);
        n += 4;
        b[n++] = '\0';
    };
    marker(6);
    std::memcpy(b + n, first, 6);
    n += 6;
    marker(line);
    // Positions count from 1. The first marker, six characters and the second marker fill 18
    // bytes, so the second line starts at 19 and its ";" is at 25. In the picture the caret stands
    // after 9 + 6 = 15 blanks.
    int start = n + 1;
    std::memcpy(b + n, second, 7);
    n += 7;
    st().SRCBUFLEN = n;
    st().SHOWERRPOS = 1;
    st().ERRIA1 = start + 6;  // the ';'
    ERRMSH(nullptr, st(), ERR_MISSING_RIGHT_PARENTHESIS);
    ASSERT_EQ(cap.lines().size(), 8u);
    EXPECT_EQ(cap.lines()[5], "      7] Y = (2;");
    EXPECT_EQ(cap.lines()[6], std::string(15, ' ') + "^");
    // The number was read from the marker before the line and stored, as the test never sets
    // CURLINE.
    EXPECT_EQ(st().CURLINE, 7);
}

TEST_F(Errmsh, PicturesHiddenForHiddenModels) {
    OutputCapture cap;
    std::memset(st().SRCBUF, 'A', 100);
    st().SRCBUFLEN = 100;
    st().SHOWERRPOS = 1;
    st().ERRIA1 = 10;
    // The position is valid and the picture is asked for, but a hidden model's text must not be
    // shown; only the empty closing is left.
    st().MODHIDDEN = 1;
    ERRMSH(nullptr, st(), ERR_MISSING_RIGHT_PARENTHESIS);
    EXPECT_EQ(cap.lines(), block(" [Error Code:   12]", {"  Missing right parenthesis."}, {""}));
}

TEST_F(Errmsh, ModelLineClosingWithoutAValidLine) {
    OutputCapture cap;
    st().SHOWERRLIN = 1;
    // Lines count from 1, so 0 names no line of the five. The closing then shrinks to a blank line
    // and the null workspace is not a problem.
    st().ERRLINE = 0;
    st().MODLINES = 5;
    ERRMSH(nullptr, st(), ERR_MULTIPLE_OBJECTIVE_FUNCTIONS_MODEL);
    EXPECT_EQ(cap.lines(), block(" [Error Code:   68]", {"  Multiple objective functions in model."}, {""}));
}

class ErrmshWithModel : public Errmsh {
protected:
    static constexpr int32_t kWords = 1 << 18;
    void SetUp() override {
        // Has to come first, since it creates the state that the calls below work on.
        Errmsh::SetUp();
        work_.assign(kWords, 0);
        // The size is given in bytes, four for each word: 262144 words are 1048576 bytes. It is
        // set before INTMEM lays out the workspace, and the model is loaded only after that.
        PRAXHEAPSZ(st(), static_cast<int64_t>(kWords) * 4);
        INTMEM(work_.data(), st());
        const char text[] = "MAX = X;\r\nX < 4;\r\nY = @LOG( -1);\r\n";
        // The length leaves out the terminator of the literal. The text has three lines; the
        // third, with @LOG, is the one quoted below.
        LOADMODEL(work_.data(), st(), text, static_cast<int32_t>(sizeof text - 1));
    }
    std::vector<WORKWORD> work_;
};

TEST_F(ErrmshWithModel, LineOrPositionClosing) {
    // Set once for both cases, which works because ERRMSH leaves its arguments as they were; the
    // second case only turns the closings off.
    st().ERRLINE = 3;
    st().SHOWERRLIN = 1;
    st().ERRIA2 = 4;
    {
        OutputCapture cap;
        ERRMSH(work_.data(), st(), ERR_INVALID_NUMBER_INITIALIZATION_VALUES);
        ASSERT_GE(cap.lines().size(), 9u);
        EXPECT_EQ(cap.lines()[3], "  Invalid number of initialization values in a DATA/INIT/CALC");
        EXPECT_EQ(cap.lines()[4], "  statement.  The required number of values is:           4.");
        EXPECT_EQ(cap.lines()[5], "");
        EXPECT_EQ(cap.lines()[6], "  The error occurred on or near the following line:");
        EXPECT_NE(cap.lines()[7].find("Y = @LOG( -1);"), std::string::npos) << cap.lines()[7];
        EXPECT_EQ(cap.lines().back(), "");
        EXPECT_EQ(cap.lines()[cap.lines().size() - 2], "");
        EXPECT_EQ(cap.gotolf_lines, std::vector<int>{3});
        EXPECT_EQ(st().LINLEN, 85);
    }
    {
        OutputCapture cap;
        st().SHOWERRLIN = 0;
        st().SHOWERRPOS = 0;
        ERRMSH(work_.data(), st(), ERR_INVALID_NUMBER_INITIALIZATION_VALUES);
        // Without a closing there remain a blank line, the header, a blank line, two body lines
        // and a blank line.
        EXPECT_EQ(cap.lines().size(), 6u);
    }
}

TEST_F(Errmsh, LocateExpression) {
    // A statement index block laid out by hand: entries 1, 10, -20, 35.
    std::vector<WORKWORD> work(64, 0);
    // Block 1 starts at word 9 counted from 1, which is why the entries go to work.data() + 8.
    // STMTH picks this block as the statement index.
    st().BLKSTART[1] = 9;
    st().STMTH = 1;
    st().NUMEXP = 3;
    // Three start positions and then the end. The sign is not part of the position: -20 starts
    // expression 3 at 20. The ranges are 1 to 9, 10 to 19 and 20 to 34; 35 already lies behind the
    // last one and gives 0.
    const int32_t entries[] = {1, 10, -20, 35};
    for (int i = 0; i < 4; ++i) PUT_INT_ELEMENT(work.data() + 8, i + 1, entries[i]);
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 1), 1);
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 19), 2);
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 20), 3);
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 34), 3);
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 35), 0);
    // Without expressions the entries are not consulted, and position 5, found in expression 1
    // before, gives 0.
    st().NUMEXP = 0;
    EXPECT_EQ(LOCATE_EXPRESSION(work.data(), st(), 5), 0);
}

// A diversion file that refuses every write: the message and one report of
// the failed write reach the terminal; nothing repeats.
TEST_F(Errmsh, FailingDiversionFileDoesNotRepeatWithoutEnd) {
    std::string path = temp_path("readonly.txt");
    {
        UNIT w = FILE_OPEN(path.c_str(), "wt");
        ASSERT_NE(w, 0);
        FILE_CLOSE(w);
    }
    // Opening for reading needs an existing file, so it was created above.
    UNIT f = FILE_OPEN(path.c_str(), "rt");  // writes to it fail
    ASSERT_NE(f, 0);
    st().OUTUNIT = f;
    OutputCapture cap;
    ERRMSH(nullptr, st(), ERR_COMMAND_DISREGARDED);
    FILE_CLOSE(f);
    EXPECT_EQ(count_of(cap.text(), "[Error Code:   61]"), 1);
    EXPECT_EQ(count_of(cap.text(), "[Error Code:  195]"), 1);
    EXPECT_EQ(count_of(cap.text(), "An error occurred while attempting to write to a file."), 1);
    // The guard against reporting a failure while reporting one must be released again, or later
    // write failures would go unnoticed.
    EXPECT_EQ(st().WRITEFAILING, 0);
    EXPECT_EQ(st().LASTERR, ERR_FILE_WRITE_FAILED);
}

TEST_F(Errmsh, FailingWriteIsReportedOnTheTerminalOnly) {
    std::string path = temp_path("readonly2.txt");
    {
        UNIT w = FILE_OPEN(path.c_str(), "wt");
        FILE_CLOSE(w);
    }
    UNIT f = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(f, 0);
    st().OUTUNIT = f;
    OutputCapture cap;
    // The first report must not silence the second: message 195 is not one of the once-only
    // messages, so two lost lines give two full blocks.
    WRITE_LINE(st(), f, "REPORT LINE", 11);
    WRITE_LINE(st(), f, "NEXT LINE", 9);
    FILE_CLOSE(f);
    // One block per lost line, each written once, to the terminal.
    EXPECT_EQ(cap.lines(),
              [] {
                  Lines one = block(" [Error Code:  195]",
                                    {"  An error occurred while attempting to write to a file."});
                  Lines two = one;
                  two.insert(two.end(), one.begin(), one.end());
                  return two;
              }());
}

}  // namespace
