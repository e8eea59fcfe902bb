// The statement compiler's machine: the walk through the state table, the
// statement frame, the operator stack, the statement end and the statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/kernel/error_codes.h"
#include "tests/unit/compiler/grammar_test_support.h"

using StateMachine = GrammarEngine;

// Runs the statement compiler on source lines from a chosen state and compares the I-list with the
// expected postfix words. A call returns its status, the state to continue from and the error
// position; feeding that state back in compiles the next unit of the same text. Tests that compare
// a second statement's words clear NUMINS first, so that the list starts again. Later tests check
// the operator stack's limit, the statuses for broken texts and what a call leaves behind. The
// last ones run state actions without the walk and check how run statuses map to messages.
TEST_F(StateMachine, CompleteConstraintCompiles) {
    source({"1 <= 2;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.istate, STATEMENT_START_STATE);
    EXPECT_EQ(c.threadsafe, 1);
    EXPECT_EQ(c.section, 0);
    const std::vector<int32_t> expected =
        Words().op(OP_BEGROW).op(OP_LINEMARK, 1).pushn(1).pushn(2).op(OP_SUB).op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

// A complete expression that is neither an objective nor holds a relation is refused at its end.
// The literal 15 pins the number behind the constant.
TEST_F(StateMachine, StatementWithoutRelationGivesMessage15) {
    source({"1 + 2;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, CSTAT_NO_RELATION);
    EXPECT_EQ(message(c), ERR_NO_RELATIONAL_OPERATOR_FOUND);
    EXPECT_EQ(message(c), 15);
}

TEST_F(StateMachine, SecondRelationGivesMessage22) {
    source({"1 = 2 = 3;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, CSTAT_TOO_MANY_RELATIONS);
    EXPECT_EQ(message(c), 22);
}

// The + waits on the operator stack while 2 * 3 is completed, so MUL comes out before ADD. MAX =
// opens an objective and is not counted as a relation, so there is no SUB at the end.
TEST_F(StateMachine, ObjectiveAndPrecedence) {
    source({"MAX = 1 + 2 * 3;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(1)
                                              .pushn(2)
                                              .pushn(3)
                                              .op(OP_MUL)
                                              .op(OP_ADD)
                                              .op(OP_ENDROW, ROW_KIND_MAXIMIZE);
    EXPECT_EQ(words(), expected);
}

// Equal operators are reduced from the left, powers too: 3 ^ 4 ^ 5 compiles as (3 ^ 4) ^ 5, and 1
// - 2 is finished before the power is subtracted.
TEST_F(StateMachine, MinimizeAndLeftAssociativeOperators) {
    source({"MIN = 1 - 2 - 3 ^ 4 ^ 5;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_SUB)
                                              .pushn(3)
                                              .pushn(4)
                                              .op(OP_POW)
                                              .pushn(5)
                                              .op(OP_POW)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_MINIMIZE);
    EXPECT_EQ(words(), expected);
}

// The operators inside the parentheses are written out before the closing marker, which carries
// the token of the opening one. A right side of 0 is still pushed and subtracted.
TEST_F(StateMachine, ParenthesesEndWithTheirMarker) {
    source({"(1 + 2) * 3 >= 0;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_ADD)
                                              .op(OP_NOP_CLOSE, TOK_LPAREN)
                                              .pushn(3)
                                              .op(OP_MUL)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
}

// With UNARYM 0 the power is taken first, -(2 ^ 3); with 1 the sign is, (-2) ^ 3. Both have the
// value -8, so only the order of the words tells the two apart.
TEST_F(StateMachine, UnaryMinusPrecedenceFollowsUnarym) {
    source({"-2 ^ 3 = 0;"});
    st().UNARYM = 0;
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> low = Words()
                                         .op(OP_BEGROW)
                                         .op(OP_LINEMARK, 1)
                                         .pushn(2)
                                         .pushn(3)
                                         .op(OP_POW)
                                         .op(OP_NEGATE)
                                         .pushn(0)
                                         .op(OP_SUB)
                                         .op(OP_ENDROW, ROW_KIND_EQUAL);
    EXPECT_EQ(words(), low);

    // Starts the list again, so that words() returns the second statement alone.
    st().NUMINS = 0;
    source({"-2 ^ 3 = 0;"});
    st().UNARYM = 1;
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> high = Words()
                                          .op(OP_BEGROW)
                                          .op(OP_LINEMARK, 1)
                                          .pushn(2)
                                          .op(OP_NEGATE)
                                          .pushn(3)
                                          .op(OP_POW)
                                          .pushn(0)
                                          .op(OP_SUB)
                                          .op(OP_ENDROW, ROW_KIND_EQUAL);
    EXPECT_EQ(words(), high);
}

// The unary plus leaves no word. NOT follows its operand 2 and comes before SUB, so it acts on the
// right side alone and not on the difference.
TEST_F(StateMachine, UnaryPlusIsDroppedAndNotIsPushed) {
    source({"+1 = #NOT# 2;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_NOT)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_EQUAL);
    EXPECT_EQ(words(), expected);
}

// The mark is written as soon as the relation is read, while the + of the left side still waits on
// the stack. It therefore lands between the operands and their ADD.
TEST_F(StateMachine, ConvexityMarkStandsBeforeTheLeftSidesOperators) {
    source({"1 + 2 <C= 3;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_CONVEXROW)
                                              .op(OP_ADD)
                                              .pushn(3)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

TEST_F(StateMachine, StrictAndNonStrictRelationsCompileAlike) {
    source({"1 < 3;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    // The first result has to be kept before NUMINS is cleared and the second statement is
    // compiled over it.
    const auto strict = words();
    st().NUMINS = 0;
    source({"1 <= 3;"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    EXPECT_EQ(words(), strict);
}

// Each '(' takes two operator-stack slots: 192 of them fill the 384 slots.
TEST_F(StateMachine, OperatorStackHolds384Slots) {
    source({std::string(192, '(') + "1" + std::string(192, ')') + " = 0;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
}

TEST_F(StateMachine, OperatorStackOverflowGivesMessage14) {
    // 193 parentheses would need 386 slots, two more than there are.
    source({std::string(193, '(') + "1" + std::string(193, ')') + " = 0;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, CSTAT_OPSTACK_FULL);
    EXPECT_EQ(message(c), 14);
    // The 385th slot, taken by a unary minus.
    st().NUMINS = 0;
    source({std::string(192, '(') + "-1" + std::string(192, ')') + " = 0;"});
    EXPECT_EQ(compile(MODEL_START_STATE).status, CSTAT_OPSTACK_FULL);
}

// Three ways for the text to stop without a semicolon: an open parenthesis, a relation that is
// complete but not closed off, and a closing parenthesis that was never opened. Each has its own
// status. The final line fixes the sum of status and offset at 207, the number the user is shown
// as a message.
TEST_F(StateMachine, TextEndingInsideParenthesesGivesStatus2) {
    source({"(1 + 2"});
    EXPECT_EQ(compile(MODEL_START_STATE).status, CSTAT_MISSING_RIGHT_PAREN);
    source({"1 = 3"});
    EXPECT_EQ(compile(MODEL_START_STATE).status, CSTAT_SYNTAX);
    source({"1 = 3 )"});
    EXPECT_EQ(compile(MODEL_START_STATE).status, CSTAT_MISSING_LEFT_PAREN);
    EXPECT_EQ(CSTAT_MISSING_LEFT_PAREN + COMPILE_STATUS_OFFSET, 207);
}

// The closing parenthesis is present here, but the relation comes while the opening one is still
// pending, so the status is the same as for a text that ends inside parentheses.
TEST_F(StateMachine, RelationInsideParenthesesGivesStatus2) {
    source({"(1 = 2);"});
    EXPECT_EQ(compile(MODEL_START_STATE).status, CSTAT_MISSING_RIGHT_PAREN);
}

// After the operand 2 another number cannot follow, and the error position must point at that
// number and not at the end of the statement.
TEST_F(StateMachine, UnmatchedSymbolIsASyntaxError) {
    source({"1 = 2 3;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, CSTAT_SYNTAX);
    EXPECT_EQ(message(c), ERR_SYNTAX_ERROR);
    EXPECT_EQ(c.errpos, 14);  // the '3': marker (6), blank, "1 = 2 " at 8..13
}

TEST_F(StateMachine, EmptyStatementLeavesOnlyItsFrame) {
    source({"; 1 = 2;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_BEGROW)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_EQUAL);
    EXPECT_EQ(words(), expected);
}

TEST_F(StateMachine, CallWithOnlyFrameWordsLeavesNoTrace) {
    source({"1 = 2;", ";", ";"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const int32_t after_first = st().NUMINS;
    // Reads the two empty statements left in the same text and then meets its end. The frame words
    // written on the way are taken back, so NUMINS returns to its earlier value even though the
    // call fails.
    const Call c = compile(STATEMENT_START_STATE);
    EXPECT_EQ(c.status, CSTAT_SYNTAX);  // the text ends without END
    EXPECT_EQ(st().NUMINS, after_first);
}

TEST_F(StateMachine, LineMarksRecordEveryContributingLine) {
    source({"", "", "1 <=", "2", ";"});
    ASSERT_EQ(compile(MODEL_START_STATE).status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 3)
                                              .pushn(1)
                                              .op(OP_LINEMARK, 4)
                                              .pushn(2)
                                              .op(OP_LINEMARK, 5)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

// Each call stops after one statement and hands back the state for the next one. The third call
// reads END, moves to END_STATE and adds no words, so its success shows only in the state.
TEST_F(StateMachine, OneUnitPerCallAtTheOuterLevel) {
    source({"1 = 2; 3 >= 4;", "END"});
    Call c = compile(MODEL_START_STATE);
    ASSERT_EQ(c.status, 0);
    const int32_t first = st().NUMINS;
    c = compile(c.istate);
    ASSERT_EQ(c.status, 0);
    EXPECT_GT(st().NUMINS, first);
    EXPECT_EQ(c.istate, STATEMENT_START_STATE);
    const int32_t second = st().NUMINS;
    c = compile(c.istate);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.istate, END_STATE);
    EXPECT_EQ(st().NUMINS, second);
}

TEST_F(StateMachine, FunctionNotValidInTheModelSectionGivesMessage83) {
    source({"1 = @DUAL(1);"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, CSTAT_NOT_IN_MODEL_SECTION);
    EXPECT_EQ(message(c), 83);
}

// The operand 2 is the length of the text, and the two characters share one word with the first in
// the lowest byte: 97 + 98 * 256 = 25185. The flag drops to 0 here, where a purely numeric
// statement leaves it at 1.
TEST_F(StateMachine, QuotedTextMakesTheUnitThreadUnsafe) {
    source({"'ab' = 1;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.threadsafe, 0);
    EXPECT_EQ(words(),
              std::vector<int32_t>(Words().op(OP_BEGROW).op(OP_LINEMARK, 1).op(OP_PUSH_STR, 2).op('a' | ('b' << 8))
                                       .pushn(1).op(OP_SUB).op(OP_ENDROW, ROW_KIND_EQUAL)));
}

// NAMESTART is set to 1 before each call and must be back at 11 after both, so the reset has to
// happen on the failing path as well as on success.
TEST_F(StateMachine, NamestartIsResetAfterEveryCall) {
    source({"1 = 2;"});
    st().NAMESTART = 1;
    compile(MODEL_START_STATE);
    EXPECT_EQ(st().NAMESTART, 11);
    source({"1 ="});
    st().NAMESTART = 1;
    EXPECT_NE(compile(MODEL_START_STATE).status, 0);
    EXPECT_EQ(st().NAMESTART, 11);
}

// The header is no unit of its own: the same call goes on to compile the first statement, as its
// last word shows. The title is stored without the colon, and its length is asserted before five
// characters are read.
TEST_F(StateMachine, ModelHeaderStoresTheTitle) {
    source({"MODEL PLANT:", "1 = 2;"});
    const Call c = compile(MODEL_START_STATE);
    EXPECT_EQ(c.status, 0);
    ASSERT_EQ(st().MODTITLELEN, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block_addr(work(), st(), st().MODTITLEH)), 5), "PLANT");
    EXPECT_EQ(words().back(), ROW_KIND_EQUAL);
}

// A state without an action is a fault of the compiler: the call must fail
// with a status the driver can report, never succeed.
TEST_F(StateMachine, StateWithoutActionFailsWithAnInternalError) {
    // The action is run directly on a hand-made context, without the walk through the table. It
    // must both set done, which ends the walk, and leave the internal status in the local variable
    // the context was built on.
    for (int32_t s : {48, 53, 77, 93, 107, 114, 115, 119, 120, 121}) {
        int32_t istate = s, errpos = 0, section = 0, procno = 0, insub = 0, ts = 1, status = 0;
        CompileContext cx(work(), st(), istate, errpos, section, procno, insub, 0, ts, status);
        RUN_STATE_ACTION(cx);
        EXPECT_TRUE(cx.done) << s;
        EXPECT_EQ(status, CSTAT_INTERNAL) << s;
    }
    EXPECT_NE(CSTAT_INTERNAL, 0);
    // The sum of status and offset is the message number. It must stay below ERR_OPTIMIZER_FAILURE
    // and match ERR_UNEXPECTED, so a change to either constant shows up here.
    EXPECT_LT(CSTAT_INTERNAL + COMPILE_STATUS_OFFSET, ERR_OPTIMIZER_FAILURE);
    EXPECT_EQ(CSTAT_INTERNAL + COMPILE_STATUS_OFFSET, ERR_UNEXPECTED);
    source({"1 = 2;"});
    // These start states are given to compile() itself. The source is a valid statement, so the
    // failure can come only from the state.
    for (int32_t s : {0, -3, 167}) EXPECT_EQ(compile(s).status, CSTAT_INTERNAL) << s;
}

// Codes without a message of their own, such as 0, 150 and -1, fall back to 172. Of the codes
// listed only 22 maps to 0.
TEST(CalcRunStatusMessages, MapRunStatusesToMessages) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 65}, {2, 70}, {5, 69}, {6, 172}, {7, 353}, {14, 172}, {18, 225}, {22, 0},
        {41, 30}, {75, 7}, {100, 85}, {137, 154}, {147, 386}, {148, 190}, {149, 152}, {0, 172}, {150, 172}, {-1, 172},
    };
    for (const auto& [code, msg] : cases) EXPECT_EQ(CALC_RUN_STATUS_MESSAGE(code), msg) << code;
}
