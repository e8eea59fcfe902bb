/*
 * Runs hand-written opcode words through the output, calculation and reference dispatchers and
 * checks what they leave in the frame, the state and the captured output. A test pushes operands
 * on the frame stack, hands run() a word list that starts with the opcode, then reads the returned
 * status, top, tags and values. Stack positions count from 1, and a result usually takes the place
 * of its operands. Frame and state carry over from one run() to the next within a test, so cases
 * that leave operands behind set f().top to 0 first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/executor/references.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/parameters.h"
#include "tests/unit/executor/frame_fixture.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

namespace {

class OutputTest : public FrameFixture {
protected:
    int32_t out(const std::vector<int32_t>& words) { return run(dispatch_output, words); }
};

TEST_F(OutputTest, WriteJoinsItemsWithoutLineEnd) {
    OutputCapture cap;
    push_text("A");
    push(1.0 / 3.0);
    push_text("B");
    // A default argument counts as one of the four items but prints nothing.
    push(0, TAG_DEFAULT_ARG, -1);
    ASSERT_EQ(out({OP_WRITE, 4}), 0);
    // The handler leaves IP on the last word it used, here the item count in word 2.
    EXPECT_EQ(f().IP, 2);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(f().ntexts, 0);
    EXPECT_EQ(cap.text(), "A0.3333333333333333B");
    EXPECT_EQ(st().LINLEN, PARAMETER_TABLE[PARAM_LINLEN].int_default);
}

TEST_F(OutputTest, TrailingBlanksOfATextAreWritten) {
    OutputCapture cap;
    push_text("A  ");
    push_text("B");
    push_text("C ");
    ASSERT_EQ(out({OP_WRITE, 3}), 0);
    EXPECT_EQ(cap.text(), "A  BC ");
}

TEST_F(OutputTest, LongTextArrivesInPieces) {
    OutputCapture cap;
    // The captured pieces must join to exactly 2000 characters, so one lost or repeated at a
    // boundary shows up.
    push_text(std::string(2000, 'x'));
    ASSERT_EQ(out({OP_WRITEFOR, 1}), 0);
    EXPECT_EQ(cap.text(), std::string(2000, 'x'));
}

TEST_F(OutputTest, NewlineStoresItsRealLength) {
    push(3);
    ASSERT_EQ(out({OP_NEWLINE}), 0);
    // The count on the stack is replaced by the text itself, and value holds that text's length.
    EXPECT_EQ(f().tag[1], TAG_TEXT);
    EXPECT_EQ(f().value[1], 3);  // line feeds alone, also on the screen
    EXPECT_EQ(top_text(), "\n\n\n");
    ASSERT_EQ(out({OP_STRLEN}), 0);
    EXPECT_EQ(f().value[1], 3);
    f().top = 0;
    st().OUTUNIT = 77;  // a diversion file
    push(2);
    ASSERT_EQ(out({OP_NEWLINE}), 0);
    EXPECT_EQ(top_text(), "\n\n");
    EXPECT_EQ(f().value[1], 2);
    // 0.5 and -3 give an empty text with status 0; 1000 is cut to 256.
    for (double n : {0.5, -3.0, 1000.0}) {
        f().top = 0;
        push(n);
        ASSERT_EQ(out({OP_NEWLINE}), 0);
        EXPECT_EQ(f().value[1], n > 256 ? 256 : 0);  // at most 256 line ends
    }
    f().top = 0;
    push_text("x");
    EXPECT_EQ(out({OP_NEWLINE}), 23);
}

TEST_F(OutputTest, FormatChoosesTemplateAndValue) {
    // The template may be either operand: "ABC" with "5s" and "5s" with "ABC" both give the three
    // letters padded to width 5.
    push_text("ABC");
    push_text("5s");
    ASSERT_EQ(out({OP_FORMAT}), 0);
    EXPECT_EQ(f().top, 1);
    EXPECT_EQ(top_text(), "  ABC");
    EXPECT_EQ(f().value[1], 5);
    f().top = 0;
    push_text("5s");
    push_text("ABC");
    ASSERT_EQ(out({OP_FORMAT}), 0);
    EXPECT_EQ(top_text(), "  ABC");
    f().top = 0;
    // 3.14159 rounds to 3.142, five characters, so width 8 puts three blanks in front.
    push(3.14159);
    push_text("8.3f");
    ASSERT_EQ(out({OP_FORMAT}), 0);
    EXPECT_EQ(top_text(), "   3.142");
}

TEST_F(OutputTest, FormatRefusesUncheckedTemplates) {
    // With deferral off the error comes back as the status instead of being stored in the result.
    f().deferral_allowed = false;
    // 8.2f is a numeric form for a text value, 8.2 has no conversion letter, and the last template
    // is empty.
    for (const char* t : {"8.2f", "8.2", ""}) {
        f().top = 0;
        push_text("ABC");
        push_text(t);
        EXPECT_EQ(out({OP_FORMAT}), 26) << t;  // message 236
    }
    f().top = 0;
    // Two numbers leave no text that could be the template.
    push(1);
    push(2);
    EXPECT_EQ(out({OP_FORMAT}), 26);
    // Deferred where the run allows it: the result carries the error.
    f().deferral_allowed = true;
    f().top = 0;
    push_text("ABC");
    push_text("8.2f");
    ASSERT_EQ(out({OP_FORMAT}), 0);
    EXPECT_EQ(f().top, 1);
    EXPECT_EQ(f().tag[1], TAG_UNDEFINED);
    EXPECT_GT(f().flag[1], 0);
}

TEST_F(OutputTest, StrlenAndName) {
    // A number is measured by its printed form: 0.5 takes three characters.
    push(0.5);
    ASSERT_EQ(out({OP_STRLEN}), 0);
    EXPECT_EQ(f().value[1], 3);
    f().top = 0;
    f().deferral_allowed = false;
    push(2);
    EXPECT_EQ(out({OP_NAME}), 25);
    EXPECT_EQ(runstat().ints[0], 4);  // message 222 names @NAME()
}

TEST_F(OutputTest, EvaluatorCollectsWriteItems) {
    // In evaluator mode the items of a write are collected in the WRT tables.
    f().evaluator = true;
    push_text("Cost ");
    push(12.5);
    ASSERT_EQ(out({OP_WRITE, 2}), 0);
    EXPECT_EQ(st().WRTPERREC, 2);
    EXPECT_EQ(st().WRTITEMCNT, 2);
    // Kind 1 marks a text and kind 0 a number; the kind tells which table the item's WRTREFH entry
    // points into.
    EXPECT_EQ(get(st().WRTKINDH, 1), 1);
    EXPECT_EQ(get(st().WRTKINDH, 2), 0);
    EXPECT_EQ(getr(st().WRTNUMH, get(st().WRTREFH, 2)), 12.5);
    // The reference is a character position counted from 1, hence the - 1. Building the string
    // this way also needs a terminator after the stored text.
    EXPECT_EQ(std::string(text_chars(work(), st(), st().WRTCHARH) + get(st().WRTREFH, 1) - 1), "Cost ");
    // The length stays a multiple of 4, so the five characters and their terminator cannot be
    // counted as 6.
    EXPECT_EQ(st().WRTCHARLEN % 4, 0);
    // The same opcode that measured 0.5 above refuses a number in evaluator mode.
    push(1);
    EXPECT_EQ(out({OP_STRLEN}), EVAL_TEXT_EXPECTED);
}

class CalcStatementsTest : public FrameFixture {
protected:
    int32_t calc(const std::vector<int32_t>& words) { return run(dispatch_calc_statements, words); }
};

TEST_F(CalcStatementsTest, SetParameters) {
    // Parameter names are matched without regard to case.
    push_text("timlim");
    push(60);
    ASSERT_EQ(calc({OP_SET, 2}), 0);
    EXPECT_EQ(st().TIMLIM, 60);
    EXPECT_EQ(f().top, 0);
    // The inner blank and the seventh letter do not matter: this still sets TIMLIM.
    push_text("TIM LIMX");
    push(70);
    ASSERT_EQ(calc({OP_SET, 2}), 0);
    EXPECT_EQ(st().TIMLIM, 70);
    push_text("TIMLIM");
    // A name without a value puts the parameter back to its table default; FIND_PARAMETER then
    // supplies the table index to compare with.
    ASSERT_EQ(calc({OP_SET, 1}), 0);
    int32_t k = 0;
    FIND_PARAMETER(st(), "TIMLIM", 6, k);
    EXPECT_EQ(st().TIMLIM, PARAMETER_TABLE[k].int_default);
    // A shortened name is not accepted, nor is DEFAULT together with a value.
    for (const char* name : {"TIML", "DEFAULT"}) {
        f().top = 0;
        push_text(name);
        push(1);
        EXPECT_EQ(calc({OP_SET, 2}), 29) << name;
    }
    f().top = 0;
    push_text("TIMLIM");
    push(1e10);
    EXPECT_EQ(calc({OP_SET, 2}), 29);  // message 257
    f().top = 0;
    push_text("XSOLVR");
    push(3);
    EXPECT_EQ(calc({OP_SET, 2}), 29);
}

TEST_F(CalcStatementsTest, StopCarriesItsMessage) {
    push_text("Bad data in row ");
    push(7);
    EXPECT_EQ(calc({OP_STOP, 2}), 30);  // message 258
    // The message joins 16 characters of text and the digit 7, so exactly 17 characters are
    // compared.
    EXPECT_EQ(std::string(runstat().text2, 17), "Bad data in row 7");
}

TEST_F(CalcStatementsTest, DivertWriteAndEnd) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("praxo_divert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "out.txt").string();
    push_text(file);
    ASSERT_EQ(calc({OP_DIVERT, 1}), 0);
    EXPECT_NE(st().OUTUNIT, 0);
    push_text("x");
    ASSERT_EQ(run(dispatch_output, {OP_WRITE, 1}), 0);
    // DIVERT without operands ends the diversion; the file is read only after that, once OUTUNIT
    // is back to 0.
    ASSERT_EQ(calc({OP_DIVERT, 0}), 0);
    EXPECT_EQ(st().OUTUNIT, 0);
    EXPECT_EQ(test_files::read_file(file), "x");
    push_text(file);
    // With "A" as second operand the file is extended, so "y" follows the "x" of the first
    // diversion.
    push_text("A");
    ASSERT_EQ(calc({OP_DIVERT, 2}), 0);
    push_text("y");
    ASSERT_EQ(run(dispatch_output, {OP_WRITE, 1}), 0);
    ASSERT_EQ(calc({OP_DIVERT, 0}), 0);
    EXPECT_EQ(test_files::read_file(file), "xy");
    push(3);
    EXPECT_EQ(calc({OP_DIVERT, 1}), 27);
    std::filesystem::remove_all(dir);
}

TEST_F(CalcStatementsTest, ReleaseAndApiset) {
    variables(2);
    // 6 is also the status that a sort gives the variables it fills; RELEASE turns it into 2.
    put(st().VARSTATH, 1, 6);
    push(0, TAG_VARIABLE, 1);
    ASSERT_EQ(calc({OP_RELEASE}), 0);
    EXPECT_EQ(get(st().VARSTATH, 1), 2);
    push(3);
    EXPECT_EQ(calc({OP_RELEASE}), 31);
    // The id must be a whole number and not negative; each value here breaks one of these rules.
    for (double id : {5.5, -1.0}) {
        f().top = 0;
        push(id);
        push_text("INT");
        push(1);
        EXPECT_EQ(calc({OP_APISET, 3}), 34);
    }
    f().top = 0;
    push(5);
    push_text("REAL");
    push(1);
    EXPECT_EQ(calc({OP_APISET, 3}), 34);
    f().top = 0;
    push_text("default");
    EXPECT_EQ(calc({OP_APISET, 1}), 0);
}

// Set S has five members and two attributes, V (1) and R (2), with variables interleaved by
// member: member m has V at 2m - 1 and R at 2m. V holds the sort keys, and the tests read what the
// handlers store in R.
class ReferencesTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_ = primitive("S", {"E", "B", "D", "A", "C"}, {"V", "R"});
        table(st().ATTRSETH, 2);
        put(st().ATTRSETH, 1, s_);
        put(st().ATTRSETH, 2, s_);
        variables(10);
        put(st().SETVARH, s_, 1);
        // Marks the set as built, so its variables can be used as they are set up here.
        put(st().SETI5H, s_, 1);
        const double v[] = {3, 1, 2, 1, 5};
        for (int32_t i = 0; i < 5; ++i) putr(st().VARVALH, 1 + 2 * i, v[i]);
    }
    std::vector<double> result() {
        std::vector<double> r;
        for (int32_t i = 0; i < 5; ++i) r.push_back(getr(st().VARVALH, 2 + 2 * i));
        return r;
    }
    // Pushes R as the target and passes one key. Kind 2 sorts by an attribute's values and kind 1
    // by the member names of a set; a negative kind reverses the order.
    int32_t order(int32_t opcode, int32_t key_kind, int32_t key = 1) {
        push(0, TAG_ATTRIBUTE, 2);
        return run(dispatch_references, {opcode, 1, key, key_kind});
    }
    int32_t s_ = 0;
};

TEST_F(ReferencesTest, SortAndRank) {
    ASSERT_EQ(order(OP_SORT, 2), 0);
    // SORT stores member numbers in sorted order. V is 3 1 2 1 5, so members 2 and 4 tie on 1 and
    // stay in set order.
    EXPECT_EQ(result(), (std::vector<double>{2, 4, 3, 1, 5}));
    EXPECT_EQ(get(st().VARSTATH, 2), 6);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(f().IP, 4);
    ASSERT_EQ(order(OP_RANK, 2), 0);
    // RANK stores each member's position instead: member 1, with value 3, comes fourth.
    EXPECT_EQ(result(), (std::vector<double>{4, 1, 3, 2, 5}));
    ASSERT_EQ(order(OP_SORT, -2), 0);
    // Descending order does not reverse ties: member 2 still comes before member 4.
    EXPECT_EQ(result(), (std::vector<double>{5, 1, 3, 2, 4}));
    // By member names E B D A C.
    ASSERT_EQ(order(OP_SORT, 1, s_), 0);
    EXPECT_EQ(result(), (std::vector<double>{4, 2, 5, 3, 1}));
    ASSERT_EQ(order(OP_SORT, -1, s_), 0);
    EXPECT_EQ(result(), (std::vector<double>{1, 3, 5, 2, 4}));
}

TEST_F(ReferencesTest, PushesSizeAndDuplicate) {
    ASSERT_EQ(run(dispatch_references, {OP_SIZE, s_}), 0);
    EXPECT_EQ(f().value[1], 5);
    EXPECT_EQ(f().tag[1], TAG_VALUE);
    ASSERT_EQ(run(dispatch_references, {OP_PSHATREF, 2}), 0);
    EXPECT_EQ(f().tag[2], TAG_ATTRIBUTE);
    EXPECT_EQ(f().index[2], 2);
    push(0, TAG_VARIABLE, 3);
    ASSERT_EQ(run(dispatch_references, {OP_DUPETOS}), 0);
    EXPECT_EQ(f().tag[4], TAG_VARIABLE);
    EXPECT_EQ(f().index[4], 3);
    ASSERT_EQ(run(dispatch_references, {OP_PUSHDEFARG}), 0);
    EXPECT_EQ(f().tag[5], TAG_DEFAULT_ARG);
    f().evaluator = true;
    // -1 means that the dispatcher does not take this opcode, here because the frame is in
    // evaluator mode.
    EXPECT_EQ(run(dispatch_references, {OP_PSHSTREF, 1}), -1);
}

TEST_F(ReferencesTest, ResolveReferenceOperands) {
    f().nslots = 1;
    // The single index slot selects member 3, whose V is variable 5 and holds 2.
    f().slot[1] = 3;
    push(0, TAG_ATTRIBUTE, 1);
    ASSERT_EQ(RESOLVE_REFERENCE_ARG(work(), st(), f(), 1), 0);
    EXPECT_EQ(f().value[1], 2);  // V of member 3
    EXPECT_EQ(f().tag[1], TAG_VALUE);
    EXPECT_EQ(f().index[1], -1);
    push(0, TAG_SET, s_);
    ASSERT_EQ(RESOLVE_REFERENCE_ARG(work(), st(), f(), 2), 0);
    // For a set reference the operand becomes the member's name as text, with its length 1 as
    // value.
    EXPECT_EQ(f().value[2], 1);  // the name D
    EXPECT_EQ(std::string(text_chars(work(), st(), f().text[f().ntexts])), "D");
    push(7);
    EXPECT_EQ(RESOLVE_REFERENCE_ARG(work(), st(), f(), 3), 0);
    EXPECT_EQ(f().value[3], 7);
    f().nslots = 0;
    push(0, TAG_ATTRIBUTE, 2);
    EXPECT_EQ(RESOLVE_REFERENCE_ARG(work(), st(), f(), 4), REFERENCE_TOO_FEW_INDEXES);
    EXPECT_EQ(runstat().ints[0], s_);
    EXPECT_EQ(runstat().ints[1], 2);
    // A failed resolution leaves the operand as it was, so the next case can use it again.
    EXPECT_EQ(f().tag[4], TAG_ATTRIBUTE);
    f().nslots = 1;
    // The set has five members, so index 6 finds none.
    f().slot[1] = 6;
    EXPECT_EQ(RESOLVE_REFERENCE_ARG(work(), st(), f(), 4), REFERENCE_UNRESOLVED);
}

}  // namespace
