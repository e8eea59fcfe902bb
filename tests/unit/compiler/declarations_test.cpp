// Declarations of variable domains and structure: the opcode each call's ')'
// emits, the declaration row they make (ENDROW 3, no SUB, no argument count,
// no end-of-call marker), the argument counts, @WARN('s message read as a
// text, and a declaration that is not the whole statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/keywords.h"
#include "engine/kernel/error_codes.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

using Declarations = RowsEngine;

// ---- the declaration table ----

struct DeclarationCase {
    const char* call;     // a whole statement
    // The code given to DECLARATION_OPCODE; kDeclarations lists 217 to 227 and 339.
    int32_t token;
    int32_t opcode;
    int32_t arguments;    // constants 1, 2, ... are pushed
    // The flag expected after the statement compiles; several declarations clear it to 0.
    int32_t threadsafe;
};

// The function the statement calls.
void PrintTo(const DeclarationCase& c, std::ostream* os) {
    // Takes the text between the @ and the parenthesis: in @GIN(1); the parenthesis is at index 4,
    // so three characters from index 1 give GIN. The result also names the test, so it must not
    // contain punctuation.
    const std::string_view call = c.call;
    *os << call.substr(1, call.find('(') - 1);
}

const DeclarationCase kDeclarations[] = {
    {"@GIN(1);", 217, OP_GIN, 1, 1},
    {"@BND(1, 2, 3);", 218, OP_BND, 3, 1},
    {"@BIN(1);", 219, OP_BIN, 1, 1},
    {"@FREE(1);", 221, OP_FREE, 1, 1},
    {"@SEMIC(1, 2, 3);", 222, OP_SEMIC, 3, 0},
    {"@SOS1(1, 2);", 223, OP_SOS1, 2, 0},
    {"@SOS2(1, 2);", 224, OP_SOS2, 2, 0},
    {"@SOS3(1, 2);", 225, OP_SOS3, 2, 0},
    {"@CARD(1, 2);", 226, OP_CARD, 2, 0},
    {"@PRIORITY(1, 2);", 220, OP_PRIORITY, 2, 0},
    {"@ALLDIFF(1, 2, 3, 4);", 227, OP_ALLDIFF, 4, 0},
    {"@BLOCKROW(1, 2);", 339, OP_BLOCKROW, 2, 1},
};

// Opcode 0 means that the token is not a declaration of this table. The codes 216, 228 and 340 lie
// just outside the listed ranges and catch a bound that is off by one.
TEST(DeclarationTable, OpcodeOfEveryDeclaration) {
    for (const DeclarationCase& d : kDeclarations) EXPECT_EQ(DECLARATION_OPCODE(d.token), d.opcode) << d.call;
    EXPECT_EQ(DECLARATION_OPCODE(TOK_WARN), OP_WARN);
    EXPECT_EQ(OP_FREE, -10);
    // Functions, set loops and the stochastic declarations are not in it.
    for (int32_t t : std::vector<int32_t>{0, TOK_SUM, TOK_FOR, TOK_LPAREN, 216, 228, 236, 265, 266, 340})
        EXPECT_EQ(DECLARATION_OPCODE(t), 0) << t;
}

class DeclarationStatements : public RowsEngine, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(DeclarationStatements, ArgumentsThenTheOpcodeThenTheDeclarationRow) {
    const DeclarationCase& d = GetParam();
    const Call c = statement({d.call});
    ASSERT_EQ(c.status, 0) << d.call;
    // The arguments are pushed in order, followed by the bare opcode and the row end. No argument
    // count is stored, even for @ALLDIFF with its 4 arguments.
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(declaration_words(d.arguments, d.opcode))) << d.call;
    EXPECT_EQ(c.threadsafe, d.threadsafe) << d.call;
}

INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationStatements, ::testing::ValuesIn(kDeclarations),
                         ::testing::PrintToStringParamName());

// ---- the close, by itself ----

TEST_F(Declarations, CloseMakesTheStatementADeclaration) {
    // Calls the closing action on a prepared context, so the result does not depend on the
    // parser's states.
    ActionCall a(work(), st());
    DECLARATION_CLOSE_ACTION(a.cx, 218, 3);
    EXPECT_EQ(a.status, 0);
    EXPECT_FALSE(a.cx.done);
    EXPECT_EQ(a.cx.row_kind, ROW_KIND_DECLARATION);
    EXPECT_EQ(a.cx.last_opcode, OP_BND);
    // The opcode alone: no argument count, also for @ALLDIFF(.
    EXPECT_EQ(words(), std::vector<int32_t>{OP_BND});
    // The second call has its own context but shares the instruction list, so its opcode follows
    // the OP_BND already there.
    ActionCall b(work(), st());
    DECLARATION_CLOSE_ACTION(b.cx, 227, 5);
    EXPECT_EQ(words(), (std::vector<int32_t>{OP_BND, OP_ALLDIFF}));
}

TEST_F(Declarations, CloseAfterARelationOrObjectiveGivesMessage22) {
    // A row kind that is already set, even the declaration kind, blocks another declaration. The
    // action stores the message number less COMPILE_STATUS_OFFSET, so the offset is added back
    // before comparing.
    for (int32_t kind : {ROW_KIND_LESS, ROW_KIND_EQUAL, ROW_KIND_MAXIMIZE, ROW_KIND_DECLARATION}) {
        ActionCall a(work(), st());
        a.cx.row_kind = kind;
        DECLARATION_CLOSE_ACTION(a.cx, 217, 1);
        EXPECT_TRUE(a.cx.done);
        EXPECT_EQ(a.status + COMPILE_STATUS_OFFSET, ERR_TOO_MANY_INEQUALITY_EQUALITY) << kind;
    }
    // The refusals happen before anything is written, so no stray opcode remains in the list.
    EXPECT_EQ(st().NUMINS, 0);
}

// The lookup gives 0 for 228, yet the close still accepts the token, emits its own opcode and
// makes the row a declaration. A lookup of 0 must therefore not be taken to mean that the close
// fails.
TEST_F(Declarations, StochasticDeclarationsAreNotTakenForDomainDeclarations) {
    EXPECT_EQ(DECLARATION_OPCODE(228), 0);  // @SPSTGVAR( closes with the stochastic declarations
    ActionCall a(work(), st());
    DECLARATION_CLOSE_ACTION(a.cx, 228, 2);
    EXPECT_FALSE(a.cx.done);
    EXPECT_EQ(a.cx.row_kind, ROW_KIND_DECLARATION);
    EXPECT_EQ(a.cx.last_opcode, OP_SPSTGVAR);
}

TEST_F(Declarations, WarnReadsItsMessageAsText) {
    // The source starts just after the opening parenthesis, where the parser would stand when it
    // calls this action.
    source({"'bad data', X #LT# 0);"});
    ActionCall a(work(), st());
    a.cx.istate = 61;
    a.cx.token = TOK_WARN;
    WARN_OPEN_ACTION(a.cx);
    EXPECT_FALSE(a.cx.done);
    Words w;
    push_str(w, "bad data");
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
    EXPECT_EQ(a.threadsafe, 0);
    EXPECT_EQ(a.cx.paren_count, 1);
    ASSERT_EQ(a.cx.opstack.size(), 2u);
    // The argument count lies below the operator on the stack. It already allows for the
    // condition, which has not been read yet.
    EXPECT_EQ(a.cx.opstack[0].value, 2);  // two arguments: the message and the condition
    EXPECT_EQ(a.cx.opstack[1].value, TOK_WARN);
    EXPECT_EQ(a.cx.opstack[1].tag, SLOT_OPERATOR);
    // The comma stays unread, so the parser meets it as the next token.
    EXPECT_EQ(PEEK_SIGNIFICANT(a.cx), ',');
}

// Without quotes the message ends at the comma, which is again left in the source.
TEST_F(Declarations, WarnTakesABareMessageToo) {
    source({"NEGATIVE, X #LT# 0);"});
    ActionCall a(work(), st());
    WARN_OPEN_ACTION(a.cx);
    Words w;
    push_str(w, "NEGATIVE");
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
    EXPECT_EQ(PEEK_SIGNIFICANT(a.cx), ',');
}

// ---- whole statements ----

TEST_F(Declarations, BoundsInsideForLoop) {
    // CAP comes first so that X is attribute 2; the operand of PUSHS below then differs from the
    // loop index number 1.
    const int32_t s = add_set("S", {}, {"CAP", "X"});
    tables();
    const Call c = statement({"@FOR(S(I): @BND(0, X(I), 10));"});
    ASSERT_EQ(c.status, 0);
    // 1 BEGFOR; 2 LINEMARK (the set name is the first token after the
    // construct's start); 4 SETUP, 6 GETNEXT and 8 LINEMARK of the loop head;
    // 10 BEGROW of the body statement, 11 PUSHN, 14 BEGSUBSCR, 15 PUSHX,
    // 17 ENDSUBSCR, 18 PUSHS, 21 PUSHN, 24 BND, 25 ENDROW, 27 GOTO, 29 POPSET,
    // 30 ENDFOR.
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGFOR)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_SETUP, s)
                                              .op(OP_GETNEXT, 29 - 7)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_BEGROW)
                                              .pushn(0)
                                              .op(OP_BEGSUBSCR)
                                              .op(OP_PUSHX, 1)
                                              .op(OP_ENDSUBSCR)
                                              .op(OP_PUSHS, 2)
                                              .op(s)
                                              .pushn(10)
                                              .op(OP_BND)
                                              .op(OP_ENDROW, ROW_KIND_DECLARATION)
                                              .op(OP_GOTO, 6 - 28)
                                              .op(OP_POPSET)
                                              .op(OP_ENDFOR);
    // Jump operands are relative to the word that holds them. GETNEXT has its operand at word 7
    // and leaves the loop for POPSET at 29, hence 22; GOTO has its operand at 28 and returns to
    // GETNEXT at 6, hence -22. Adding a word inside the loop changes both.
    EXPECT_EQ(words(), expected);
    const std::vector<std::string> lines = listing();
    ASSERT_GE(lines.size(), 5u);
    // Checks the last five lines, where the listing shows the declaration row as VT and the jump
    // as a signed number.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    const std::vector<std::string> expected_tail = {
        "        24)   BND",
        "        25)   ENDROW               VT",
        "        27)   GOTO             -22",
        "        29)   POPSET",
        "        30)   ENDFOR",
    };
    EXPECT_EQ(tail, expected_tail);
    EXPECT_EQ(lines.front(), "         1)   BEGFOR");
}

// The call has already made the row a declaration, so a relation that follows is refused, whether
// arithmetic stands between them or the row has a name.
TEST_F(Declarations, RelationAfterADeclarationGivesMessage22) {
    EXPECT_EQ(message(statement({"@BIN(Y) <= X;"})), ERR_TOO_MANY_INEQUALITY_EQUALITY);
    EXPECT_EQ(message(statement({"@GIN(1) + 1 >= 0;"})), 22);
    EXPECT_EQ(message(statement({"[D1] @FREE(1) = 0;"})), 22);
}

TEST_F(Declarations, DeclarationCannotFollowARelationOrObjective) {
    // The states after a relation (6) and after MAX= or MIN= (5) do not list
    // the declaration tokens, so the table refuses the call as a syntax
    // error before its close could see the row kind.
    EXPECT_EQ(message(statement({"X <= @BIN(Y);"})), ERR_SYNTAX_ERROR);
    EXPECT_EQ(message(statement({"MAX = @GIN(1);"})), ERR_SYNTAX_ERROR);
}

// Covers both directions: @BND gets two of its three arguments and @SOS1 one of its two, while
// @GIN gets one too many.
TEST_F(Declarations, WrongArgumentCountGivesMessage23) {
    EXPECT_EQ(message(statement({"@BND(0, X);"})), ERR_IMPROPER_NUMBER_ARGUMENTS);
    EXPECT_EQ(message(statement({"@GIN(X, Y);"})), 23);
    EXPECT_EQ(message(statement({"@SOS1(X);"})), 23);
}

TEST_F(Declarations, IntegerVariableOutsideALoop) {
    const Call c = statement({"@GIN(Y);"});
    ASSERT_EQ(c.status, 0);
    // Y was not declared; compiling the statement creates it as a scalar. Its index is looked up
    // afterwards and not assumed.
    const auto [kind, y] = lookup("Y");
    ASSERT_EQ(kind, NAME_SCALAR);
    // The statement head takes three words, BEGROW and LINEMARK with its operand, so PUSHV starts
    // at word 4, as the listing below shows.
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(
                           statement_head(1).op(OP_PUSHV, y).op(OP_GIN).op(OP_ENDROW, ROW_KIND_DECLARATION)));
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "         1)   BEGROW",
                             "         2)   LINEMARK           1",
                             "         4)   PUSHV          Y",
                             "         6)   GIN",
                             "         7)   ENDROW               VT",
                         }));
}

TEST_F(Declarations, AllDifferentListsItsArgumentsAndNothingAfterTheOpcode) {
    ASSERT_EQ(statement({"@ALLDIFF(A, B, C);"}).status, 0);
    // The arguments are new scalars, looked up after compiling so that the test does not rely on
    // the order in which they were numbered.
    const int32_t a = lookup("A").second, b = lookup("B").second, c = lookup("C").second;
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(statement_head(1)
                                                             .op(OP_PUSHV, a)
                                                             .op(OP_PUSHV, b)
                                                             .op(OP_PUSHV, c)
                                                             .op(OP_ALLDIFF)
                                                             .op(OP_ENDROW, ROW_KIND_DECLARATION)));
}

TEST_F(Declarations, BlockRowTakesARowName) {
    // The row must be compiled first, so that LINK is known as a row name and is pushed by its row
    // number 1 with PUSHSR, not created as a variable.
    ASSERT_EQ(statement({"[LINK] 1 <= 2;"}).status, 0);
    // Remembers where the first statement ends, so that the comparison starts with the first word
    // of the second.
    const int32_t before = st().NUMINS;
    ASSERT_EQ(statement({"@BLOCKROW(LINK, 2);"}, 2).status, 0);
    EXPECT_EQ(words(before + 1), static_cast<std::vector<int32_t>>(statement_head(2)
                                                                       .op(OP_PUSHSR, 1)
                                                                       .pushn(2)
                                                                       .op(OP_BLOCKROW)
                                                                       .op(OP_ENDROW, ROW_KIND_DECLARATION)));
}

TEST_F(Declarations, WarningWithItsCondition) {
    const Call c = statement({"@WARN('bad data', X #LT# 0);"});
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.threadsafe, 0);
    const int32_t x = lookup("X").second;
    Words w = statement_head(1);
    // The message comes first, then the condition in postfix order: X, 0, the comparison. OP_WARN
    // follows both, as the closing parenthesis emits it.
    push_str(w, "bad data").op(OP_PUSHV, x).pushn(0).op(OP_CMPLT).op(OP_WARN).op(OP_ENDROW, ROW_KIND_DECLARATION);
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
}

TEST_F(Declarations, WarningNeedsItsCondition) {
    // After the message the call's state (61) accepts only ','.
    EXPECT_EQ(message(statement({"@WARN('bad data');"})), ERR_SYNTAX_ERROR);
    // With a comma after the message the call gets past state 61, so the extra argument is found
    // by the count check at the close.
    EXPECT_EQ(message(statement({"@WARN('bad data', 1, 2);"})), ERR_IMPROPER_NUMBER_ARGUMENTS);
}

TEST_F(Declarations, EveryBodyStatementOfAForGetsItsOwnFrame) {
    const int32_t s = add_set("S", {}, {"X"});
    tables();
    ASSERT_EQ(statement({"@FOR(S(I): X(I) <= 1; @GIN(X(I)));"}).status, 0);
    // A row of kind 1, then a declaration row, each framed, inside the loop.
    const std::vector<int32_t> ops = opcodes();
    const std::vector<int32_t> frame = {OP_BEGFOR, OP_SETUP, OP_GETNEXT, OP_BEGROW, OP_ENDROW,
                                        OP_BEGROW, OP_GIN,   OP_ENDROW,  OP_GOTO,   OP_POPSET, OP_ENDFOR};
    std::vector<int32_t> seen;
    for (int32_t op : ops)
        if (std::find(frame.begin(), frame.end(), op) != frame.end()) seen.push_back(op);
    EXPECT_EQ(seen, frame);
    EXPECT_EQ(operands_of(OP_SETUP), std::vector<int32_t>{s});
    // The operands keep the order of the statements: the inequality closes its row first and the
    // declaration closes a second one, so neither takes over the other's row kind.
    EXPECT_EQ(operands_of(OP_ENDROW), (std::vector<int32_t>{ROW_KIND_LESS, ROW_KIND_DECLARATION}));
}

}  // namespace
