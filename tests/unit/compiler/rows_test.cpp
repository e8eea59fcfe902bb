// Rows, the objective and row names: the frame of a model statement, the
// relations and their row kinds, the convexity marks, and the row-name table
// with the index sets that a row name inside set loops carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kernel/error_codes.h"
#include "engine/kernel/model_arrays.h"
#include "tests/unit/case_names.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

using Rows = RowsEngine;

// ---- the acceptance row ----

TEST_F(Rows, NamedConstraintFrameAndListing) {
    // The row is compiled as left side minus right side, X + Y - 10, and the relation survives
    // only as the row kind in ENDROW. The listing numbers each instruction by its first word:
    // PUSHN at 13 is followed by SUB at 16, because the constant fills two words after the
    // operation code.
    const Call c = statement({"[R1] X + Y <= 10;"});
    ASSERT_EQ(c.status, 0);
    const auto [xk, x] = lookup("X");
    const auto [yk, y] = lookup("Y");
    ASSERT_EQ(xk, NAME_SCALAR);
    ASSERT_EQ(yk, NAME_SCALAR);
    const std::vector<int32_t> expected = statement_head(1)
                                              .op(OP_ROWNAME, 1)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, x)
                                              .op(OP_PUSHV, y)
                                              .op(OP_ADD)
                                              .pushn(10)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
    const std::vector<std::string> lines = {
        "         1)   BEGROW",
        "         2)   LINEMARK           1",
        "         4)   ROWNAME        R1",
        "         6)   LINEMARK           1",
        "         8)   PUSHV          X",
        "        10)   PUSHV          Y",
        "        12)   ADD",
        "        13)   PUSHN             0.10000000E+02",
        "        16)   SUB",
        "        17)   ENDROW               LT",
    };
    EXPECT_EQ(listing(), lines);
}

// ---- row names ----

TEST_F(Rows, RowNameEntersTheTableWithoutIndexSets) {
    // The line number 3 passed here comes back in both line marks, the one in the statement head
    // and the one written by the closing bracket.
    const Call c = statement({"[CAPACITY] 1 + 2 <= 10;"}, 3);
    ASSERT_EQ(c.status, 0);
    const std::vector<int32_t> expected = statement_head(3)
                                              .op(OP_ROWNAME, 1)
                                              .op(OP_LINEMARK, 3)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_ADD)
                                              .pushn(10)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(st().NROWNAMES, 1);
    EXPECT_EQ(lookup("CAPACITY"), (std::pair<int32_t, int32_t>{NAME_ROW, 1}));
    // A row outside all loops still gets a start entry. It points at the next free place of the
    // index-set list, and the dimension 0 says that nothing is stored there.
    EXPECT_EQ(int_entry(st().ROWNAMESETBEGH, 1), 1);
    EXPECT_EQ(int_entry(st().ROWNAMEDIMH, 1), 0);
    EXPECT_EQ(st().NROWNAMESETS, 0);
}

TEST_F(Rows, ClosingBracketAlwaysRecordsItsLine) {
    // The ']' on the next line: the machine records line 2 for the token, and
    // the ']' writes its own marker all the same.
    ASSERT_EQ(statement({"[R1", "] 1 <= 2;"}).status, 0);
    const std::vector<int32_t> expected = statement_head(1)
                                              .op(OP_ROWNAME, 1)
                                              .op(OP_LINEMARK, 2)
                                              .op(OP_LINEMARK, 2)
                                              .pushn(1)
                                              .pushn(2)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

TEST_F(Rows, RowNamesAreNumberedAndTheirTablesGrow) {
    // 70 named rows: the per-name tables start at 64 entries and double.
    for (int32_t k = 1; k <= 70; ++k) {
        // Earlier rows stay in the I-list, so offsets count from the length before this statement.
        // The head takes three words (BEGROW, LINEMARK and its line), which puts ROWNAME at before
        // + 4 and its number at before + 5.
        const int32_t before = st().NUMINS;
        const Call c = statement({"[ROW" + std::to_string(k) + "] 1 >= 0;"}, k);
        ASSERT_EQ(c.status, 0) << k;
        EXPECT_EQ(GET_ILIST_WORD(work(), st(), before + 4), OP_ROWNAME);
        EXPECT_EQ(GET_ILIST_WORD(work(), st(), before + 5), k);
    }
    EXPECT_EQ(st().NROWNAMES, 70);
    EXPECT_EQ(st().MAXROWNAMES, 128);
    // Entries 64 and 65 lie on either side of the first growth. Checking 1 and 64 as well shows
    // that the old entries were carried over into the larger tables.
    for (int32_t k : {1, 64, 65, 70}) {
        EXPECT_EQ(int_entry(st().ROWNAMESETBEGH, k), 1) << k;
        EXPECT_EQ(int_entry(st().ROWNAMEDIMH, k), 0) << k;
        EXPECT_EQ(lookup("ROW" + std::to_string(k)), (std::pair<int32_t, int32_t>{NAME_ROW, k}));
    }
}

TEST_F(Rows, RowNameTablesComeBackAfterTheModelIsReleased) {
    ASSERT_EQ(statement({"[A] 1 >= 0;"}).status, 0);
    // The release sets the table size back to 0, so the next row name has to allocate the tables
    // again. B then becomes name 1, not 2, because the count starts over too.
    RLSCOMPANDGEN(work(), st());
    EXPECT_EQ(st().MAXROWNAMES, 0);
    st().LASTMARK = 0;
    ASSERT_EQ(statement({"[B] 1 >= 0;"}).status, 0);
    EXPECT_EQ(st().NROWNAMES, 1);
    EXPECT_EQ(int_entry(st().ROWNAMEDIMH, 1), 0);
    EXPECT_EQ(int_entry(st().ROWNAMESETBEGH, 1), 1);
}

TEST_F(Rows, NameAlreadyInUseGivesMessage37WithTheName) {
    ASSERT_EQ(statement({"[R1] 1 <= 2;"}).status, 0);
    const Call c = statement({"[R1] 1 <= 3;"});
    // The status is the message number less COMPILE_STATUS_OFFSET, so status 27 is message 37; in
    // the same way status 18 further down is message 28.
    EXPECT_EQ(c.status, 27);
    EXPECT_EQ(message(c), ERR_NAME_ALREADY_IN_USE);
    // The error text is padded with blanks, so it is compared by length and not as a terminated
    // string.
    EXPECT_EQ(std::string(st().ERRTXT2, 4), "R1  ");
    // The refused row must not enter the table; the count still covers the first R1 alone.
    EXPECT_EQ(st().NROWNAMES, 1);
}

TEST_F(Rows, RowNameMayNotBeAnyOtherModelName) {
    add_scalar("PROFIT");
    add_set("PLANTS", {}, {"CAP"});
    tables();
    // Scalars, sets, attributes and rows share one space of names, so a row name is checked
    // against every one of these kinds and not just against other rows.
    for (const char* n : {"PROFIT", "PLANTS", "CAP"}) {
        const Call c = statement({std::string("[") + n + "] 1 <= 3;"});
        EXPECT_EQ(message(c), ERR_NAME_ALREADY_IN_USE) << n;
        EXPECT_EQ(std::string(st().ERRTXT2, std::string(n).size()), n);
    }
    EXPECT_EQ(st().NROWNAMES, 0);
}

TEST_F(Rows, RowNameAfterAnOperatorIsNotInTheGrammar) {
    // The states after an operator do not list '[': a syntax error.
    const Call c = statement({"1 + [R] 2 <= 1;"});
    EXPECT_EQ(message(c), ERR_SYNTAX_ERROR);
    EXPECT_EQ(st().NROWNAMES, 0);
}

TEST_F(Rows, RowNameInsideAnAggregateBodyGivesMessage28) {
    add_set("S", {}, {"X"});
    tables();
    // Unlike the body of @FOR, which makes one row per member, the body of @SUM is part of a
    // single row, so a name has nothing to stand for there.
    const Call c = statement({"@SUM(S(I): [R] X(I)) <= 1;"});
    EXPECT_EQ(c.status, 18);
    EXPECT_EQ(message(c), ERR_INVALID_ROW_NAME);
    EXPECT_EQ(st().NROWNAMES, 0);
}

TEST_F(Rows, RowNameInsideForCarriesTheLoopIndexSets) {
    const int32_t s = add_set("S", {}, {"X"});
    tables();
    ASSERT_EQ(statement({"@FOR(S(I): [CAP] X(I) <= 5);"}).status, 0);
    ASSERT_EQ(st().NROWNAMES, 1);
    // The name is entered once for the whole loop, with dimension 1 and the set S, and not once
    // for each member.
    EXPECT_EQ(int_entry(st().ROWNAMEDIMH, 1), 1);
    EXPECT_EQ(int_entry(st().ROWNAMESETBEGH, 1), 1);
    ASSERT_EQ(st().NROWNAMESETS, 1);
    EXPECT_EQ(int_entry(st().ROWNAMESETH, 1), s);
    // A second row of the same name.
    const Call c = statement({"@FOR(S(J): [CAP] X(J) <= 6);"});
    EXPECT_EQ(message(c), ERR_NAME_ALREADY_IN_USE);
}

TEST_F(Rows, RowNameInsideNestedLoopsOverDerivedSets) {
    const int32_t a = add_set("A");
    const int32_t b = add_set("B");
    const int32_t link = add_set("LINKS", {a, b}, {"FLOW"});
    const int32_t t = add_set("T", {}, {"Z"});
    tables();
    ASSERT_EQ(statement({"@FOR(T(K): @FOR(LINKS(I, J): [ARC] FLOW(I, J) <= Z(K)));"}).status, 0);
    (void)link;
    ASSERT_EQ(st().NROWNAMES, 1);
    // The outer loop over T gives one index set. The loop over LINKS gives two, since a derived
    // set is replaced by the sets it is built on, so the dimension is 3.
    EXPECT_EQ(int_entry(st().ROWNAMEDIMH, 1), 3);
    ASSERT_EQ(st().NROWNAMESETS, 3);
    // The sets are stored from the outermost loop inwards, T, A, B, and the number of LINKS itself
    // does not appear.
    EXPECT_EQ(int_entry(st().ROWNAMESETH, 1), t);
    EXPECT_EQ(int_entry(st().ROWNAMESETH, 2), a);
    EXPECT_EQ(int_entry(st().ROWNAMESETH, 3), b);
}

// ---- relations and the objective ----

struct RelationCase {
    const char* relation;
    int32_t row_kind;
    int32_t mark;  // convexity mark, 0 for none
};

// GoogleTest finds this overload through the type of its argument and uses it for the parameter
// part of the test name. Such names may hold only letters, digits and underscores and must differ,
// so the relation cannot be printed as it stands.
void PrintTo(const RelationCase& c, std::ostream* os) { *os << case_names::spelled(c.relation); }

class RelationKinds : public RowsEngine, public ::testing::WithParamInterface<RelationCase> {};

TEST_P(RelationKinds, RowKindAndMark) {
    const RelationCase& r = GetParam();
    ASSERT_EQ(statement({std::string("2 ") + r.relation + " 1;"}).status, 0);
    Words w = statement_head(1);
    w.pushn(2);
    // The mark comes after the left side and before the right side is pushed. For <C= the words
    // after the head are PUSHN 2, CONVEXROW, PUSHN 1, SUB and ENDROW with the less kind.
    if (r.mark != 0) w.op(r.mark);
    w.pushn(1).op(OP_SUB).op(OP_ENDROW, r.row_kind);
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
}

// The marked relations keep the row kind of their plain forms. The mark alone tells them apart,
// and each of the three has its own: convex for <C=, concave for >C= and a third one for =C=.
INSTANTIATE_TEST_SUITE_P(Rows, RelationKinds,
                         ::testing::Values(RelationCase{"<=", ROW_KIND_LESS, 0}, RelationCase{"<", ROW_KIND_LESS, 0},
                                           RelationCase{"<C=", ROW_KIND_LESS, OP_CONVEXROW},
                                           RelationCase{">=", ROW_KIND_GREATER, 0},
                                           RelationCase{">", ROW_KIND_GREATER, 0},
                                           RelationCase{">C=", ROW_KIND_GREATER, OP_CONCAVEROW},
                                           RelationCase{"=", ROW_KIND_EQUAL, 0},
                                           RelationCase{"=C=", ROW_KIND_EQUAL, OP_QCONVEXROW}),
                         ::testing::PrintToStringParamName());

TEST_F(Rows, ConvexMarkStandsBeforeTheLeftSidesPendingOperators) {
    // When the relation is read, the '+' has already forced out the first POW, but the second POW
    // and the ADD are still waiting. The mark is written at once, ahead of these two, so it does
    // not stand at the exact end of the left side's words.
    ASSERT_EQ(statement({"2^2 + 3^2 <C= 1;"}).status, 0);
    const std::vector<int32_t> expected = statement_head(1)
                                              .pushn(2)
                                              .pushn(2)
                                              .op(OP_POW)
                                              .pushn(3)
                                              .pushn(2)
                                              .op(OP_CONVEXROW)
                                              .op(OP_POW)
                                              .op(OP_ADD)
                                              .pushn(1)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

TEST_F(Rows, StrictAndNonStrictRelationsCompileAlike) {
    ASSERT_EQ(statement({"X < 3;"}).status, 0);
    const std::vector<int32_t> strict = words();
    // With the I-list emptied and the last line mark cleared, the second statement begins with the
    // same head as the first, so the two word lists can be compared whole.
    st().NUMINS = 0;
    st().LASTMARK = 0;
    ASSERT_EQ(statement({"X <= 3;"}).status, 0);
    EXPECT_EQ(words(), strict);
}

TEST_F(Rows, ObjectivesGiveTheirRowKinds) {
    ASSERT_EQ(statement({"MAX = 3 * 2;"}).status, 0);
    // An objective has no right side to subtract, so no SUB is written and ENDROW follows the
    // expression directly.
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(
                           statement_head(1).pushn(3).pushn(2).op(OP_MUL).op(OP_ENDROW, ROW_KIND_MAXIMIZE)));
    st().NUMINS = 0;
    st().LASTMARK = 0;
    ASSERT_EQ(statement({"[COST] MIN = 4;"}).status, 0);
    // An objective may carry a row name like any constraint. COST is name 1 because the unnamed
    // objective before it entered nothing in the table.
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(statement_head(1)
                                                             .op(OP_ROWNAME, 1)
                                                             .op(OP_LINEMARK, 1)
                                                             .pushn(4)
                                                             .op(OP_ENDROW, ROW_KIND_MINIMIZE)));
}

TEST_F(Rows, CalcSectionsAllowOnlyAssignments) {
    // No objective and no relation but '=' in a CALC section (message 225).
    {
        // The action is called directly with a context filled in by hand, so the CALC check is
        // tested without compiling a whole section around it.
        ActionCall a(work(), st());
        a.cx.in_calc = true;
        a.cx.token = TOK_MAX_EQ;
        OBJECTIVE_ACTION(a.cx);
        EXPECT_EQ(a.status + COMPILE_STATUS_OFFSET, ERR_INVALID_FORMAT_CALC_EXPRESSION);
    }
    for (int32_t relation : {TOK_LE, TOK_LE_CONVEX, TOK_LT, TOK_EQ_CONVEX, TOK_GE, TOK_GE_CONCAVE, TOK_GT}) {
        // A new call object for every relation keeps the status of one case from showing up in the
        // next.
        ActionCall a(work(), st());
        a.cx.in_calc = true;
        a.cx.token = relation;
        RELATION_ACTION(a.cx);
        EXPECT_EQ(a.status + COMPILE_STATUS_OFFSET, ERR_INVALID_FORMAT_CALC_EXPRESSION) << relation;
    }
    EXPECT_EQ(st().NUMINS, 0);  // not even a convexity mark
    ActionCall a(work(), st());
    // A plain '=' is the one relation that passes, since it is how an assignment is written; it
    // still sets the row kind to equal.
    a.cx.in_calc = true;
    a.cx.token = TOK_EQ;
    RELATION_ACTION(a.cx);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.cx.row_kind, ROW_KIND_EQUAL);
}

TEST_F(Rows, RelationInsideAWriteItemGivesMessage209) {
    // A nonzero count here puts the engine inside a write item without compiling one. The relation
    // >= is then refused although the context is not in a CALC section.
    st().OUTWRITES = 1;
    ActionCall a(work(), st());
    a.cx.token = TOK_GE;
    RELATION_ACTION(a.cx);
    EXPECT_EQ(a.status + COMPILE_STATUS_OFFSET, ERR_RELATIONAL_OPERATORS_NOT_ALLOWED);
}

TEST_F(Rows, SecondRelationGivesMessage22) {
    // The second relation is refused whether or not it matches the first, as both an '=' after '='
    // and a '>=' after '<=' show.
    EXPECT_EQ(message(statement({"X = Y = Z;"})), ERR_TOO_MANY_INEQUALITY_EQUALITY);
    EXPECT_EQ(message(statement({"1 <= 2 >= 0;"})), 22);
}

TEST_F(Rows, StatementWithoutRelationGivesMessage15) {
    EXPECT_EQ(message(statement({"X + Y;"})), ERR_NO_RELATIONAL_OPERATOR_FOUND);
    // A row name in front does not make up for the missing relation; the message is the same as
    // for the unnamed row.
    EXPECT_EQ(message(statement({"[R9] 1 + 2;"})), 15);
}

TEST_F(Rows, SolutionQueryInAModelConstraintGivesMessage83) {
    // At the right of a relation the token is read and refused.
    EXPECT_EQ(message(statement({"1 <= @DUAL(1);"})), ERR_ATTEMPT_FUNCTION_NOT_VALID);
    EXPECT_EQ(message(statement({"X + @DUAL(X) <= 1;"})), 83);
}

TEST_F(Rows, SolutionQueryCannotBeginAStatement) {
    // A statement may begin with any function that returns a number, so the
    // statement-start states read @DUAL( too, and the model-section check
    // refuses it with its own message, as it does inside the row.
    EXPECT_EQ(message(statement({"@DUAL(X) <= 1;"})), ERR_ATTEMPT_FUNCTION_NOT_VALID);
    // The second call starts from the model-section state instead of the default one, to show that
    // both entry states read the function and end in the same message.
    EXPECT_EQ(message(statement({"@DUAL(X) <= 1;"}, 1, MODEL_START_STATE)), ERR_ATTEMPT_FUNCTION_NOT_VALID);
}

}  // namespace
