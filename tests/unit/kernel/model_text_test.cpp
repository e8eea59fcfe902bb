// Model text store: loading from the front end, reading lines back, deleting,
// entering lines from the command input, listing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/kernel/capture.h"

namespace {

// The work array has 1,048,576 four-byte words. PRAXHEAPSZ takes its size in bytes, so the same
// constant appears there multiplied by 4, giving 4,194,304.
constexpr int32_t kWorkWords = 1 << 20;

// GoogleTest builds a new fixture object for each test, so no model text, block or password
// carries over from one test to the next. The front-end callbacks are set outside this object and
// have to be put back by the test that changes them.
class ModelTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        // Clearing comes before INIT, so a field that INIT does not set starts at zero rather than
        // holding whatever the allocation contained.
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        work_.assign(kWorkWords, 0);
        // The order matters: the work array must exist and the heap size must be set before INTMEM
        // prepares the block storage from them. Repeating this pair later starts over with another
        // size, as the out-of-memory test does.
        PRAXHEAPSZ(*st_, static_cast<int64_t>(kWorkWords) * 4);
        INTMEM(work(), *st_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    // Hands a text to LOADMODEL the way the front end does: n characters
    // followed by the terminator.
    void load(const std::string& text) {
        // The copy gives LOADMODEL a writable buffer. The terminator is not part of the count: for
        // "a\nb" the buffer holds 4 characters and the length passed is 3.
        std::string buf = text;
        buf.push_back('\0');
        LOADMODEL(work(), st(), buf.data(), static_cast<int32_t>(text.size()));
    }

    // Reads the model back through MODEL_LINE, whose line numbers start at 1, so line i ends up at
    // index i - 1. Each string is built from the pointer and the length, which keeps blank lines
    // as empty strings and needs no terminator in the stored text.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= st().MODLINES; ++i) {
            const char* t;
            int32_t n;
            MODEL_LINE(work(), st(), i, t, n);
            out.emplace_back(t, static_cast<size_t>(n));
        }
        return out;
    }

    // Reads entry i of the line table, where the text of line i starts. The block address is
    // looked up on every call instead of being kept, because a model change between two calls may
    // replace the block.
    int32_t line_entry(int32_t i) {
        int32_t v;
        GET_INT_ELEMENT(block_addr(work(), st(), st().MODLINEH), i, v);
        return v;
    }

    // The sizes every completed change leaves behind.
    void expect_trimmed() {
        // The handle is asserted first because line_entry would otherwise look up block 0.
        // Positions start at 1, and the entry after the last line gives the position just past the
        // text. With no lines that is entry 1 itself, so an emptied model must have MODTEXTSIZE 1
        // and MODLINECAP 2.
        ASSERT_NE(st().MODLINEH, 0);
        EXPECT_EQ(line_entry(1), 1);
        EXPECT_EQ(st().MODTEXTSIZE, line_entry(st().MODLINES + 1));
        EXPECT_EQ(st().MODLINECAP, st().MODLINES + 2);
    }

    // Puts a command line into the command buffers as the command loop
    // leaves it for a command: INPOS after the command word.
    void command_line(const std::string& line, int32_t inpos) {
        // Both buffers are filled with blanks first, so nothing of an earlier command remains
        // behind the new one. CMDBUF receives the upper-case form and CMDLINE the line as typed.
        // The line must fit in both buffers, as no length is checked here.
        std::memset(st().CMDBUF, ' ', sizeof st().CMDBUF);
        std::memset(st().CMDLINE, ' ', sizeof st().CMDLINE);
        std::memcpy(st().CMDLINE, line.data(), line.size());
        for (size_t i = 0; i < line.size(); ++i)
            st().CMDBUF[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        // The last non-blank index plus 1 is the used length, so trailing blanks do not count. For
        // a line of blanks only, npos + 1 wraps to 0. INPOS counts from 1: after "MODEL:" it is 7,
        // one past the six characters.
        st().INLEN = static_cast<int32_t>(line.find_last_not_of(' ') + 1);
        st().INPOS = inpos;
    }

    // Runs the entry with the given lines queued as typed input.
    void enter(OutputCapture& cap, const std::vector<std::string>& typed, int32_t append = 0,
               int32_t hidden = 0, int32_t syntax = 0, int32_t single = 0) {
        // All input is queued before the call, since ENTER_MODEL_TEXT reads until it is finished
        // and does not return between lines. A test therefore has to queue an end line itself
        // unless the entry takes only the command line.
        for (const auto& l : typed) cap.feed(l);
        ENTER_MODEL_TEXT(append, work(), st(), hidden, MODEL_PASSWORD_CAPACITY, syntax, single,
                         password_, password_length_);
    }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    // Handed to every entry together with its length. It has no initial value, so a test that
    // depends on earlier contents fills it before calling enter.
    char password_[MODEL_PASSWORD_CAPACITY];
    int32_t password_length_ = 0;
};

std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i) + " text;");
    return v;
}

// ---- LOADMODEL ----

struct LoadCase {
    // The name becomes part of the GoogleTest test name, so it must be unique within its suite and
    // use only letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a byte
// dump of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadModelLineEnds : public ModelTextTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadModelLineEnds, SplitsIntoLines) {
    load(GetParam().text);
    EXPECT_EQ(lines(), GetParam().lines);
    expect_trimmed();
}

// CR LF, a lone LF and a lone CR each count as one break, and CR CR LF is one break too. A break
// separates lines rather than ending them: "a\r\nb\r\n" has three lines, the last one empty, and
// "\r\n" alone has two empty ones. A tab becomes exactly one blank, with no expansion to tab
// stops.
INSTANTIATE_TEST_SUITE_P(
    ModelText, LoadModelLineEnds,
    ::testing::Values(
        LoadCase{"crlf", "MAX = X;\r\nX < 4;", {"MAX = X;", "X < 4;"}},
        LoadCase{"lf", "MAX = X;\nX < 4;", {"MAX = X;", "X < 4;"}},
        LoadCase{"cr", "MAX = X;\rX < 4;", {"MAX = X;", "X < 4;"}},
        LoadCase{"blank_lines_lf", "a\n\nb", {"a", "", "b"}},
        LoadCase{"blank_lines_crlf", "a\r\n\r\nb", {"a", "", "b"}},
        LoadCase{"blank_lines_cr", "a\r\rb", {"a", "", "b"}},
        LoadCase{"cr_cr_lf_is_one_break", "a\r\r\nb", {"a", "b"}},
        LoadCase{"trailing_break", "a\r\nb\r\n", {"a", "b", ""}},
        LoadCase{"trailing_lf", "a\nb\n", {"a", "b", ""}},
        LoadCase{"tabs_become_blanks", "\tX\t= 1;", {" X = 1;"}},
        LoadCase{"single_empty_line", "\r\n", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTextTest, LoadEmptyTextLeavesNoModel) {
    // A model is loaded first so that the zero line count must come from the empty load and not
    // from the fresh state.
    load("a\r\nb");
    load("");
    EXPECT_EQ(st().MODLINES, 0);
}

TEST_F(ModelTextTest, LoadStopsAtTheDeclaredLengthWithoutTerminator) {
    // Twelve characters declared, no terminator after them: the rest of the
    // caller's memory is not read.
    std::string buf = "ABC\r\nDEF\r\nGHXXXXXXXXXXXXXXXXXXXXXXXX";
    LOADMODEL(work(), st(), buf.data(), 12);
    EXPECT_EQ(lines(), (std::vector<std::string>{"ABC", "DEF", "GH"}));
    expect_trimmed();
}

TEST_F(ModelTextTest, LoadStopsAtAnEarlyTerminator) {
    // The explicit length 11 is needed because a constructor taking only the literal would stop at
    // the embedded zero. The characters EFGH then really lie within the declared length, and only
    // the terminator keeps them out of the model.
    std::string buf("AB\r\nCD\0EFGH", 11);
    LOADMODEL(work(), st(), buf.data(), 11);
    EXPECT_EQ(lines(), (std::vector<std::string>{"AB", "CD"}));
}

TEST_F(ModelTextTest, LoadManyLinesGrowsTheLineTable) {
    std::string text;
    for (int i = 1; i <= 1000; ++i) text += "X" + std::to_string(i) + "\n";
    load(text);
    ASSERT_EQ(st().MODLINES, 1001);
    EXPECT_EQ(lines()[999], "X1000");
    expect_trimmed();
}

// The same text loaded again changes nothing (no block is touched).
int g_stsmem_calls = 0;
// Stands in for the front end's STSMEM callback and counts the calls as a sign that blocks are
// being worked on. The counter is global because a plain function pointer cannot carry state of
// its own.
int count_stsmem(int32_t, int32_t) {
    ++g_stsmem_calls;
    return 1;
}

TEST_F(ModelTextTest, LoadingTheSameTextAgainChangesNothing) {
    load("MAX = X;\r\nX < 4;\r\n");
    FrontEndCallbacks t{};
    t.STSMEM = &count_stsmem;
    set_frontend_callbacks(t);
    // The counter is reset after the first load and once the callback is in place, so it covers
    // only the repeated loads.
    g_stsmem_calls = 0;
    load("MAX = X;\r\nX < 4;\r\n");
    EXPECT_EQ(g_stsmem_calls, 0);
    load("MAX = X;\rX < 4;\r");  // line feeds removed: still the same text
    EXPECT_EQ(g_stsmem_calls, 0);
    load("MAX = X;\r\nX < 5;\r\n");
    // This text differs in one character and must raise the count. Without this check the two
    // zeros above would also pass if the callback were never called.
    EXPECT_GT(g_stsmem_calls, 0);
    // The callbacks are not part of the fixture's state, so they must be restored here or later
    // tests would keep calling the counter.
    reset_frontend_callbacks();
    EXPECT_EQ(lines(), (std::vector<std::string>{"MAX = X;", "X < 5;", ""}));
}

struct SameCase {
    const char* name;
    std::string stored;
    std::string offered;
    bool same;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class ModelTextUnchanged : public ModelTextTest, public ::testing::WithParamInterface<SameCase> {};

// Checks the comparison on its own, without a second load. The direction matters: stored has been
// through LOADMODEL, while offered is compared as the front end sends it.
TEST_P(ModelTextUnchanged, ComparesWithTheStoredText) {
    load(GetParam().stored);
    std::string buf = GetParam().offered;
    buf.push_back('\0');
    // Starts as neither LTRUE nor LFALSE, so a path that leaves the result unset fails the last
    // check.
    int32_t result = 12345;
    MODEL_TEXT_UNCHANGED(work(), st(), buf.data(), static_cast<int32_t>(GetParam().offered.size()), result);
    EXPECT_EQ(is_true(result), GetParam().same);
    EXPECT_TRUE(result == LTRUE || result == LFALSE);
}

// The comparison is not symmetric. The offered text may have one or two line breaks more at its
// end than the stored text, but three are a change, and so is one break fewer. Tabs are compared
// as they come: "a\tb" is stored as "a b", so it counts as changed against its own stored form.
INSTANTIATE_TEST_SUITE_P(
    ModelText, ModelTextUnchanged,
    ::testing::Values(SameCase{"identical", "a\r\nb", "a\r\nb", true},
                      SameCase{"cr_only_against_crlf", "a\r\nb", "a\rb", true},
                      SameCase{"lf_only_against_crlf", "a\r\nb", "a\nb", true},
                      SameCase{"one_trailing_break_more", "a\r\nb", "a\r\nb\r\n", true},
                      SameCase{"one_trailing_break_less", "a\r\nb\r\n", "a\r\nb", false},
                      SameCase{"stored_trailing_break", "a\r\nb\r\n", "a\r\nb\r\n", true},
                      SameCase{"one_break_more_after_stored_break", "a\r\nb", "a\r\nb\r\n\r\n", true},
                      SameCase{"two_breaks_more", "a\r\nb", "a\r\nb\r\n\r\n\r\n", false},
                      SameCase{"different_character", "a\r\nb", "a\r\nc", false},
                      SameCase{"tab_against_stored_blank", "a b", "a\tb", false},
                      SameCase{"longer", "a\r\nb", "a\r\nbc", false},
                      SameCase{"shorter", "a\r\nbc", "a\r\nb", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTextTest, LoadReportsOutOfMemory) {
    OutputCapture cap;
    st().ERRDLG = 0;
    // Sets the heap to 4096 bytes and prepares it again, so the 20,000 characters loaded next
    // cannot fit.
    PRAXHEAPSZ(st(), 4096);
    INTMEM(work(), st());
    load(std::string(20000, 'x'));
    EXPECT_NE(cap.text().find("[Error Code:    0]"), std::string::npos);
    EXPECT_NE(cap.text().find("The model generator ran out of memory."), std::string::npos);
}

// ---- GTLINE ----

TEST_F(ModelTextTest, GtlineAppendsLineAndLineFeed) {
    load("first\r\n\r\nthird");
    char buf[64];
    // The filler shows where writing stopped. The next free position p moves along with every
    // call.
    std::memset(buf, '#', sizeof buf);
    int32_t p = 0;
    for (int32_t i = 0; i <= 4; ++i) GTLINE(work(), st(), i, p, buf);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(p)), "first\n\nthird\n");
    EXPECT_EQ(buf[p], '#');
}

// ---- DELETE_MODEL_LINES ----

TEST_F(ModelTextTest, DeleteMiddleLinesKeepsTheOthersInOrder) {
    load("L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
    ASSERT_EQ(st().MODLINES, 10);
    DELETE_MODEL_LINES(work(), st(), 3, 5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"L1", "L2", "L6", "L7", "L8", "L9", "L10"}));
    expect_trimmed();
}

// A first line of 0 is raised to 1, so only L1 goes. A last line of 99 is lowered to the model's
// end, so L3 goes. The range 5 to 3 starts beyond the single remaining line and removes nothing.
TEST_F(ModelTextTest, DeleteClampsToTheModel) {
    load("L1\nL2\nL3");
    DELETE_MODEL_LINES(work(), st(), 0, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"L2", "L3"}));
    DELETE_MODEL_LINES(work(), st(), 2, 99);
    EXPECT_EQ(lines(), (std::vector<std::string>{"L2"}));
    DELETE_MODEL_LINES(work(), st(), 5, 3);  // nothing
    EXPECT_EQ(lines(), (std::vector<std::string>{"L2"}));
    expect_trimmed();
}

TEST_F(ModelTextTest, DeletingAllLinesLeavesAShownEmptyModel) {
    load("L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
    // Set to a non-zero value so that the return to 0 is visible. Deleting every line also ends
    // the hidden state, while the line table itself stays allocated, as expect_trimmed requires.
    st().MODHIDDEN = 2;
    DELETE_MODEL_LINES(work(), st(), 1, 10);
    EXPECT_EQ(st().MODLINES, 0);
    EXPECT_EQ(st().MODHIDDEN, 0);
    expect_trimmed();
}

TEST_F(ModelTextTest, DeleteWithoutAModelDoesNothing) {
    DELETE_MODEL_LINES(work(), st(), 1, 3);
    EXPECT_EQ(st().MODLINES, 0);
}

// ---- LOOK2 ----

TEST_F(ModelTextTest, LookListsNumberedLines) {
    OutputCapture cap;
    std::string text;
    for (const auto& l : numbered(12)) text += l + "\r\n";
    text.pop_back();
    text.pop_back();
    load(text);
    // After the line range and the hidden-form arguments come three switches: the MODEL/END frame,
    // cutting long lines and showing line numbers. The last argument is the number of blanks in
    // front of a numbered line. With 12 as the last number, labels are two digits wide and single
    // digits get a leading blank.
    LOOK2(work(), st(), 1, 12, 0, " ", LFALSE, LFALSE, LTRUE, 0);
    std::vector<std::string> expect;
    for (int i = 1; i <= 12; ++i)
        expect.push_back((i < 10 ? " " : "") + std::to_string(i) + "]line " + std::to_string(i) + " text;");
    EXPECT_EQ(cap.lines(), expect);
}

TEST_F(ModelTextTest, LookLabelsAreAsWideAsTheLastNumber) {
    OutputCapture cap;
    load("a\nb\nc");
    LOOK2(work(), st(), 2, 3, 0, " ", LFALSE, LFALSE, LTRUE, 0);
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"2]b", "3]c"}));
    cap.clear();
    LOOK2(work(), st(), 0, 99, 0, " ", LFALSE, LFALSE, LFALSE, 4);  // clamped, no numbers, no indent
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"a", "b", "c"}));
    cap.clear();
    LOOK2(work(), st(), 2, 2, 0, " ", LFALSE, LTRUE, LTRUE, 5);
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"     2]b"}));
}

TEST_F(ModelTextTest, LookWithFrameWritesModelAndEnd) {
    OutputCapture cap;
    load("MAX = X;\nX < 4;");
    // Leaves INLEN at 13, so the zero checked at the end must come from the framed listing.
    command_line("SAVE FILE.LG4", 5);
    LOOK2(work(), st(), 1, 2, 0, " ", LTRUE, LFALSE, LTRUE, 0);
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{" MODEL:", "1]MAX = X;", "2]X < 4;", " END"}));
    EXPECT_EQ(st().INLEN, 0);  // the listing used up the command line
}

TEST_F(ModelTextTest, SolverSyntaxListsWithoutFrameOrNumbers) {
    OutputCapture cap;
    load("MAX 2X + 3Y\nST\nX < 4\nEND");
    // Set after loading. In this mode the model's own END closes the listing, so the frame and
    // number switches passed as LTRUE have no effect.
    st().SYNTAXMODE = 1;
    LOOK2(work(), st(), 1, 4, 0, " ", LTRUE, LFALSE, LTRUE, 0);
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{"MAX 2X + 3Y", "ST", "X < 4", "END"}));
}

TEST_F(ModelTextTest, LookStopsAtALineTooLongForTheWidth) {
    OutputCapture cap;
    st().ERRDLG = 0;  // error codes on the screen too
    st().LINLEN = 85;
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        if (i == 5) text += std::string(82, 'x');  // label of 3 positions + 82 = 85
        else if (i == 4) text += std::string(81, 'y');
        else text += "ok";
        text += "\n";
    }
    text.pop_back();
    load(text);
    LOOK2(work(), st(), 1, 12, 0, " ", LTRUE, LFALSE, LTRUE, 0);
    std::string out = cap.text();
    EXPECT_NE(out.find(" 4]" + std::string(81, 'y')), std::string::npos);
    EXPECT_EQ(out.find(" 5]"), std::string::npos);
    EXPECT_EQ(out.find(" END"), std::string::npos);
    EXPECT_NE(out.find("[Error Code:  113]"), std::string::npos);
    EXPECT_NE(out.find("LOOK/SAVE failed ... the following line is too long:       5"), std::string::npos);
    EXPECT_NE(out.find("Increase the terminal width."), std::string::npos);
}

TEST_F(ModelTextTest, LookTruncatesWhenAsked) {
    OutputCapture cap;
    st().LINLEN = 64;
    load(std::string(100, 'z'));
    // With cutting switched on, the long line is shortened instead of being refused. Label and
    // text together fill the width completely: 2 + 62 = 64, unlike the uncut case, where a line
    // must stay below the width.
    LOOK2(work(), st(), 1, 1, 0, " ", LFALSE, LTRUE, LTRUE, 0);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0], "1]" + std::string(62, 'z'));
}

// ---- ENTER_MODEL_TEXT ----

TEST_F(ModelTextTest, ModelEntryStoresTwelveLinesAndLookListsThem) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    auto typed = numbered(12);
    typed.push_back("END");
    enter(cap, typed);
    EXPECT_EQ(lines(), numbered(12));
    EXPECT_EQ(st().MODHIDDEN, 0);
    expect_trimmed();
    cap.clear();
    LOOK2(work(), st(), 1, st().MODLINES, 0, " ", LFALSE, LFALSE, LTRUE, 0);
    ASSERT_EQ(cap.lines().size(), 12u);
    EXPECT_EQ(cap.lines()[0], " 1]line 1 text;");
    EXPECT_EQ(cap.lines()[11], "12]line 12 text;");
}

TEST_F(ModelTextTest, EntryRemovesLineLabelsAndKeepsTextAsTyped) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    // A label is optional blanks and digits up to a bracket. Only that part is removed, so the two
    // blanks after "3]" stay, "12]" leaves an empty line, and a bracket without digits is dropped
    // as well. The letter in "x]not a label" makes it ordinary text.
    enter(cap, {"  3]  Max = x;", "12]", "]bare", "x]not a label", "", "   ! a comment;", "end"});
    EXPECT_EQ(lines(), (std::vector<std::string>{"  Max = x;", "", "bare", "x]not a label", "",
                                                  "   ! a comment;"}));
}

struct EndCase {
    const char* name;
    std::string line;
    bool ends;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EntryEndLine : public ModelTextTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EntryEndLine, EndsTheEntryOrIsAModelLine) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    // The final END closes the entry in the cases where the tested line is stored as text. Where
    // the tested line ends the entry itself, the END after it must not add anything to the model.
    enter(cap, {"first;", GetParam().line, "END"});
    if (GetParam().ends) EXPECT_EQ(lines(), (std::vector<std::string>{"first;"}));
    else EXPECT_EQ(lines(), (std::vector<std::string>{"first;", GetParam().line}));
}

// Blanks and letter case are ignored when looking for the end line, but any further character,
// even a comment, turns it into a model line.
INSTANTIATE_TEST_SUITE_P(ModelText, EntryEndLine,
                         ::testing::Values(EndCase{"upper", "END", true}, EndCase{"lower", "end", true},
                                           EndCase{"spaced", " E N D ", true},
                                           EndCase{"mixed", "eNd", true},
                                           EndCase{"followed_by_text", "END x", false},
                                           EndCase{"with_comment", "END !done;", false},
                                           EndCase{"ends", "ENDS", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTextTest, LongEntryGrowsTheBlocks) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    std::vector<std::string> typed;
    // Gives 300 lines of 701 to 703 characters, about 210,000 in all, so the blocks must grow
    // repeatedly. The number and the changing letter make each line different, so text lost or
    // moved during growth shows in the comparison.
    for (int i = 0; i < 300; ++i) typed.push_back(std::to_string(i) + std::string(700, 'a' + i % 26));
    typed.push_back("END");
    enter(cap, typed);
    ASSERT_EQ(st().MODLINES, 300);
    EXPECT_EQ(lines()[299], typed[299]);
    EXPECT_EQ(lines()[0], typed[0]);
    expect_trimmed();
}

// A model line longer than the input width comes in pieces (the splitter,
// INPUT_PIECE_LENGTH, cuts before its last blank, else at the width); model
// entry joins them into the line as written wherever the cut falls. Width 12.
struct CutCase {
    const char* name;
    std::string line;
    std::string stored = {};  // the line as stored (tabs as blanks) when it differs
    // An empty stored field means the line is kept unchanged, so a case cannot express that a
    // non-empty line should become empty.
    const std::string& expected() const { return stored.empty() ? line : stored; }
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// n characters, blanks with every third a tab.
std::string tab_run(size_t n) {
    std::string run(n, ' ');
    for (size_t i = 0; i < n; i += 3) run[i] = '\t';
    return run;
}

class EntryJoinsPieces : public ModelTextTest, public ::testing::WithParamInterface<CutCase> {
protected:
    static constexpr int32_t kWidth = 12;
    // The pieces the front end hands over for the line.
    static void feed_pieces(OutputCapture& cap, const std::string& line) {
        size_t at = 0;
        int continues = 0;
        while (at < line.size()) {
            const size_t n = INPUT_PIECE_LENGTH(line.data() + at, line.size() - at, kWidth);
            // A piece is marked as going on while text remains after it, and as continuing when it
            // is not the first. A line that fits has neither mark and a middle piece has both. Cut
            // at width 12, "X=1234567+1234567+1234567;" becomes "X=1234567+12", "34567+123456" and
            // "7;". An empty line would feed nothing at all.
            const int goes_on = at + n < line.size() ? INPUT_PIECE_GOES_ON : 0;
            cap.feed(line.substr(at, n), continues | goes_on);
            continues = INPUT_PIECE_CONTINUES;
            at += n;
        }
    }
};

TEST_P(EntryJoinsPieces, FromTheFrontEnd) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    // The entry must work with the same width the pieces were cut to.
    st().TXTWIDTH = kWidth;
    // The short lines before and after the case show whether a piece was joined to the wrong line.
    feed_pieces(cap, "first;");
    feed_pieces(cap, GetParam().line);
    feed_pieces(cap, "last;");
    enter(cap, {"END"});
    EXPECT_EQ(lines(), (std::vector<std::string>{"first;", GetParam().expected(), "last;"}));
    EXPECT_EQ(cap.text().find("[Error Code:"), std::string::npos);
}

TEST_P(EntryJoinsPieces, FromACommandFile) {
    OutputCapture cap;
    const std::string path = std::string(::testing::TempDir()) + "model_text_pieces.pxs";
    // Binary mode writes the line feeds exactly as they are in the text, and each case overwrites
    // the file of the one before.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = "first;\n" + GetParam().line + "\nlast;\nEND\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const UNIT stream = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(stream, 0);
    // Makes the state look as if one command file were being read: the depth is 1, and both the
    // stack entry and the current input refer to the opened unit. The entry then splits the long
    // lines itself, with no marked pieces queued.
    st().TAKEDEPTH = 1;
    st().TAKESTACK[1] = stream;
    st().INSTREAM = stream;
    command_line("MODEL:", 7);
    st().TXTWIDTH = kWidth;
    enter(cap, {});
    EXPECT_EQ(lines(), (std::vector<std::string>{"first;", GetParam().expected(), "last;"}));
    EXPECT_EQ(cap.text().find("[Error Code:"), std::string::npos);
    UNIT open = st().INSTREAM;
    FILE_CLOSE(open);
}

// The cuts fall inside names, numbers, quoted texts and comments, where an added or lost blank
// would change the model. The long runs of blanks and tabs exceed the width of 12, so a whole
// piece can consist of blanks that must still be kept.
INSTANTIATE_TEST_SUITE_P(
    ModelText, EntryJoinsPieces,
    ::testing::Values(CutCase{"in_a_name", "SETS: S /ALPHABETICALLY,B/;"},
                      CutCase{"in_a_number", "X=1234567+1234567+1234567;"},
                      CutCase{"in_a_quoted_text_with_blanks", "@WRITE('a b c d e f g h i');"},
                      CutCase{"in_a_quoted_text_without_blanks", "@WRITE('abcdefghijklmnopq');"},
                      CutCase{"in_a_run_of_blanks_in_a_quoted_text", "@WRITE('a" + std::string(30, ' ') + "b');"},
                      CutCase{"in_a_comment", "! a comment that runs over the cut; X=1;"},
                      CutCase{"between_tokens", "X = 1 + 2 + 3 + 4 + 5 + 6 + 7;"},
                      CutCase{"at_a_blank_after_the_width", "ABCDEFGHIJKL MNO;"},
                      CutCase{"leading_blanks", std::string(20, ' ') + "X=1;"},
                      // Runs of blanks and tabs longer than the width before an item.
                      CutCase{"blanks_before_a_name", "SETS: S /A" + std::string(35, ' ') + "ALPHABETICALLY B/;"},
                      CutCase{"tabs_before_a_number", "X=" + std::string(33, '\t') + "1234567+1;",
                              "X=" + std::string(33, ' ') + "1234567+1;"},
                      CutCase{"blanks_and_tabs_before_a_quoted_text", "@WRITE(" + tab_run(37) + "'abcdefghijklmnopq');",
                              "@WRITE(" + std::string(37, ' ') + "'abcdefghijklmnopq');"}),
    [](const auto& info) { return std::string(info.param.name); });

// When text follows MODEL, the stored line begins at column 1 and not at INPOS, so the word MODEL
// is stored too. The lower-case "max" shows that the text comes from the line as typed and not
// from the upper-case buffer.
TEST_F(ModelTextTest, TextAfterModelStoresTheWholeCommandLineFirst) {
    OutputCapture cap;
    command_line("MODEL max = 3*x;", 6);
    enter(cap, {"x < 4;", "END"});
    EXPECT_EQ(lines(), (std::vector<std::string>{"MODEL max = 3*x;", "x < 4;"}));
}

TEST_F(ModelTextTest, TabsInEnteredLinesAreBlanks) {
    OutputCapture cap;
    command_line("MODEL:", 7);
    enter(cap, {"\tx\t< 4;", "END"});
    EXPECT_EQ(lines(), (std::vector<std::string>{" x < 4;"}));
}

TEST_F(ModelTextTest, ExtendAppendsAfterTheLastLine) {
    OutputCapture cap;
    load("a;\nb;");
    // Unlike the text after MODEL, the words behind this command are not stored; the appended text
    // starts with the first typed line.
    command_line("EXT whatever", 4);
    enter(cap, {"c;", "END"}, LTRUE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a;", "b;", "c;"}));
    expect_trimmed();
}

TEST_F(ModelTextTest, SolverSyntaxDeclarationAppendsTheCommandLine) {
    OutputCapture cap;
    st().SYNTAXMODE = 1;
    load("MAX X\nST\nX < 4");
    command_line("INT X", 4);
    // Nothing is queued because with single set the command line is the whole entry and no end
    // line is awaited.
    enter(cap, {}, LTRUE, 0, 1, LTRUE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"MAX X", "ST", "X < 4", "INT X"}));
    expect_trimmed();
}

TEST_F(ModelTextTest, NewSolverSyntaxModelKeepsItsEndLine) {
    OutputCapture cap;
    command_line("MAX 2X + 3Y", 1);
    // The end line closes the entry and also becomes the last model line, stored in upper case
    // although it was typed as "end". INPOS is 1 here because the command word MAX belongs to the
    // model.
    enter(cap, {"ST", "X < 4", "end"}, LFALSE, 0, 1);
    EXPECT_EQ(st().SYNTAXMODE, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"MAX 2X + 3Y", "ST", "X < 4", "END"}));
}

// Shown and hidden text must not be mixed. The entry passes hidden as 0 while the model has
// MODHIDDEN 2, so the new text is dropped and both the lines and the hidden state stay as they
// were.
TEST_F(ModelTextTest, PlainTextIsNotAppendedToAHiddenModel) {
    OutputCapture cap;
    load("a;\nb;");
    st().MODHIDDEN = 2;
    command_line("EXT", 4);
    enter(cap, {"c;", "END"}, LTRUE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a;", "b;"}));
    EXPECT_NE(cap.text().find("Command disregarded."), std::string::npos);
    EXPECT_EQ(st().MODHIDDEN, 2);
}

TEST_F(ModelTextTest, HiddenTextIsNotAppendedToAShownModel) {
    OutputCapture cap;
    load("a;\nb;");
    command_line("HEXT", 5);
    enter(cap, {"c;", "END"}, LTRUE, 2);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a;", "b;"}));
    EXPECT_NE(cap.text().find("Command disregarded."), std::string::npos);
}

TEST_F(ModelTextTest, EncipheredModelIsNeverTakenAsPlainText) {
    OutputCapture cap;
    st().ERRDLG = 0;
    command_line("HMODEL2:", 9);
    // The typed lines are not a valid hidden text. The entry must end with no model and no hidden
    // state instead of storing the lines as they are.
    enter(cap, {"QWERTYUIOPASDFGHJKL", "ZXCVBNMQWERTYUIOP", "END"}, LFALSE, 2);
    EXPECT_EQ(st().MODLINES, 0);
    EXPECT_EQ(st().MODHIDDEN, 0);
    EXPECT_NE(cap.text().find("[Error Code:  137]"), std::string::npos);
    EXPECT_NE(cap.text().find("Encrypted model is not in the proper format."), std::string::npos);
}

TEST_F(ModelTextTest, HiddenTextThatCannotBeReadDoesNotExtendAHiddenModel) {
    OutputCapture cap;
    load("a;\nb;");
    st().MODHIDDEN = 2;
    // The password is held in a blank-padded buffer with a separate length. A failed extension
    // must leave that length at 3, because the existing hidden model still depends on it.
    std::memset(password_, ' ', sizeof password_);
    std::memcpy(password_, "pwd", 3);
    password_length_ = 3;
    command_line("HEXT", 5);
    enter(cap, {"QWERTYUIOPASDFGHJKL", "END"}, LTRUE, 2);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a;", "b;"}));
    EXPECT_EQ(st().MODHIDDEN, 2);
    EXPECT_EQ(password_length_, 3);
    expect_trimmed();
}

TEST_F(ModelTextTest, NewEntryReleasesTheHeldPassword) {
    OutputCapture cap;
    // The whole buffer is filled, beyond the 5 characters in use, so the check proves that all of
    // it is blanked and not just the used part.
    std::memset(password_, 'p', sizeof password_);
    password_length_ = 5;
    command_line("MODEL:", 7);
    enter(cap, {"a;", "END"});
    EXPECT_EQ(password_length_, 0);
    EXPECT_EQ(std::string(password_, sizeof password_), std::string(sizeof password_, ' '));
}

// ---- replacing a line in place ----

TEST_F(ModelTextTest, ALineIsReplacedInPlaceLongerOrShorter) {
    load("a = 1;\nbb = 2;\nc = 3;");
    st().MODHIDDEN = 2;
    int32_t code = -1;
    REPLACE_MODEL_LINE(work(), st(), 2, "a much longer line;", 19, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a = 1;", "a much longer line;", "c = 3;"}));
    REPLACE_MODEL_LINE(work(), st(), 3, "c;", 2, code);
    EXPECT_EQ(code, 0);
    REPLACE_MODEL_LINE(work(), st(), 1, "x", 1, code);
    EXPECT_EQ(lines(), (std::vector<std::string>{"x", "a much longer line;", "c;"}));
    // Trimming is a separate step after a series of replacements. The size checks are made only
    // after this call, not after each replacement.
    FIT_MODEL_TEXT(work(), st());
    expect_trimmed();
    EXPECT_EQ(st().MODHIDDEN, 2);  // the hidden state is the caller's
}

TEST_F(ModelTextTest, ReplacingWithNothingOrOutsideTheModelChangesNothing) {
    load("a = 1;\nb = 2;");
    int32_t code = -1;
    // These are the line numbers just outside the valid range of 1 to 2. Such a call, like one
    // with an empty text, returns code 1 and leaves the model alone.
    for (int32_t line : {0, 3}) {
        REPLACE_MODEL_LINE(work(), st(), line, "x;", 2, code);
        EXPECT_EQ(code, 1);
    }
    REPLACE_MODEL_LINE(work(), st(), 1, "", 0, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a = 1;", "b = 2;"}));
}

// ---- saving and reading back ----

TEST_F(ModelTextTest, SavedTextReadsBackUnchanged) {
    OutputCapture cap;
    const std::vector<std::string> model = {"SETS:", "  S /1..3/: X;", "ENDSETS", "",
                                            "MAX = @SUM(S: X);", "  3] looks like a label?",
                                            "@FOR(S: X < 4);", "END x", "a", "b", "c"};
    std::string text;
    for (const auto& l : model) text += l + "\n";
    text.pop_back();
    load(text);
    ASSERT_EQ(lines(), model);
    LOOK2(work(), st(), 1, st().MODLINES, 0, " ", LTRUE, LFALSE, LTRUE, 0);
    std::vector<std::string> saved = cap.lines();
    // The two extra lines are the frame, MODEL: in front and END behind.
    ASSERT_EQ(saved.size(), model.size() + 2);
    EXPECT_EQ(saved.front(), " MODEL:");
    EXPECT_EQ(saved[1], " 1]SETS:");
    EXPECT_EQ(saved[4], " 4]");
    EXPECT_EQ(saved.back(), " END");

    // TAKE of the saved file: its first line is the command, the rest input.
    DELETE_MODEL_LINES(work(), st(), 1, st().MODLINES);
    cap.clear();
    // The saved header has a leading blank, so the position after " MODEL:" is 8 and not 7.
    command_line(saved.front(), 8);
    enter(cap, std::vector<std::string>(saved.begin() + 1, saved.end()));
    EXPECT_EQ(lines(), model);
}

TEST_F(ModelTextTest, OlderHiddenFormatReadsBackWithItsPassword) {
    OutputCapture cap;
    // Nine lines or more carry the whole eight-character password.
    const std::vector<std::string> model = {"MAX = 20*A + 30*C;", "A < 60;", "C < 50;",
                                            "A + 2*C < 120;", "", "! note ~ { } | D;", "END x",
                                            "  @GIN(A);", "\x7f\xc3\xa9 bytes;", "last;"};
    std::string text;
    for (const auto& l : model) text += l + "\r\n";
    text.resize(text.size() - 2);
    load(text);
    char pw[MODEL_PASSWORD_CAPACITY];
    std::memset(pw, ' ', sizeof pw);
    std::memcpy(pw, "SeCrEt42", 8);
    // The 1 after the line range selects the hidden form, whose header is HMODEL:, written with
    // the given blank-padded password.
    LOOK2(work(), st(), 1, st().MODLINES, 1, pw, LTRUE, LFALSE, LTRUE, 0);
    std::vector<std::string> saved = cap.lines();
    ASSERT_EQ(saved.size(), model.size() + 2);
    EXPECT_EQ(saved.front(), " HMODEL:");
    for (size_t i = 1; i + 1 < saved.size(); ++i) {
        // Lines of one or two characters could turn up in the changed text by chance, and an empty
        // string is found in every text, so only longer ones are checked. The index is i - 1
        // because saved[0] is the header.
        if (model[i - 1].size() > 2) {
            EXPECT_EQ(saved[i].find(model[i - 1]), std::string::npos);
        }
    }

    DELETE_MODEL_LINES(work(), st(), 1, st().MODLINES);
    cap.clear();
    command_line(saved.front(), 9);
    // The format is passed as 1, yet the model read back is marked with MODHIDDEN 2. The test does
    // not supply the password to this call: the entry recovers it from the text and returns it
    // padded with blanks.
    enter(cap, std::vector<std::string>(saved.begin() + 1, saved.end()), LFALSE, 1);
    EXPECT_EQ(lines(), model);
    EXPECT_EQ(st().MODHIDDEN, 2);
    EXPECT_EQ(std::string(password_, 8), "SeCrEt42");
    EXPECT_EQ(std::string(password_ + 8, sizeof password_ - 8), std::string(sizeof password_ - 8, ' '));
}

// ---- RELEASE_SET_BLOCKS and RESET_MODEL_TABLES ----

TEST_F(ModelTextTest, ReleaseSetBlocksFreesOnlyPositiveEntries) {
    int32_t status = 0;
    int32_t n = 3;
    SETBLK(BLKINT, n, work(), st(), st().SETI4H, status);
    ASSERT_EQ(status, 0);
    BLOCK_HANDLE member_block = 0;
    n = 10;
    SETBLK(BLKINT, n, work(), st(), member_block, status);
    ASSERT_EQ(status, 0);
    WORKWORD* e = block_addr(work(), st(), st().SETI4H);
    // The three entries cover a negative value, a real block handle and zero. Only the second may
    // be released and set to 0; the -1 must stay as it is.
    PUT_INT_ELEMENT(e, 1, -1);
    PUT_INT_ELEMENT(e, 2, member_block);
    PUT_INT_ELEMENT(e, 3, 0);
    st().NSETS = 3;
    int32_t free_before = st().NFREEBLKS;
    RELEASE_SET_BLOCKS(work(), st());
    // The address is looked up again because releasing blocks may change where they lie.
    e = block_addr(work(), st(), st().SETI4H);
    int32_t v1, v2, v3;
    GET_INT_ELEMENT(e, 1, v1);
    GET_INT_ELEMENT(e, 2, v2);
    GET_INT_ELEMENT(e, 3, v3);
    EXPECT_EQ(v1, -1);
    EXPECT_EQ(v2, 0);
    EXPECT_EQ(v3, 0);
    // One more free block shows that exactly one was released, and its cleared start position
    // shows that it was the right one.
    EXPECT_EQ(st().NFREEBLKS, free_before + 1);
    EXPECT_EQ(st().BLKSTART[member_block], 0);
}

TEST_F(ModelTextTest, ResetModelTablesLeavesAnEmptyUnsolvedModel) {
    load("MAX = X;");
    // No sets exist, so there are no set blocks to release. The fields below get values different
    // from those expected after the reset, so each check proves that the field was really written.
    st().NSETS = 0;
    st().NUMINS = 77;
    st().NVARS = 5;
    st().NUMCON = 4;
    st().SMROWS = 9;
    st().SOLUTION_STATUS = 0;
    st().NSTAGES = 2;
    st().BUFFPTR = 40;
    int32_t status = -1;
    RESET_MODEL_TABLES(work(), st(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().NUMINS, 0);
    EXPECT_EQ(st().NVARS, 0);
    EXPECT_EQ(st().NUMCON, 0);
    EXPECT_EQ(st().SMROWS, 0);
    EXPECT_EQ(st().SOLUTION_STATUS, 12);
    EXPECT_EQ(st().NSTAGES, -1);
    EXPECT_EQ(st().KSOBJ, -st().PINF);
    EXPECT_EQ(st().BUFFPTR, 1);
    // The reset must leave an allocated table behind this handle with its first entry at 0. The
    // assertion comes first because the lookup below needs a valid block.
    ASSERT_NE(st().OPENDH, 0);
    int32_t v;
    GET_INT_ELEMENT(block_addr(work(), st(), st().OPENDH), 1, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(st().NOUTOPS, 0);
    // The model text itself stays.
    EXPECT_EQ(lines(), (std::vector<std::string>{"MAX = X;"}));
}

}  // namespace
