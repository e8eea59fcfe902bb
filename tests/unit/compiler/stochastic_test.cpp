// Stochastic programming declarations: the opcode each declaration's ')'
// writes, @SPDISTTABLE( with whole attributes and its argument count, and
// @SPCHANCE( as a statement of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/keywords.h"
#include "engine/kernel/error_codes.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

using Stochastic = RowsEngine;

// Holds one declaration as a statement, the opcode its ')' should write and the number of
// arguments in the call. The count has to agree with the text, because the expected words are
// built from it.
struct StochasticCase {
    const char* call;
    int32_t opcode;
    int32_t arguments;
};

// The function the statement calls.
void PrintTo(const StochasticCase& c, std::ostream* os) {
    // Takes the characters between the '@' and the '(' so that the result can serve as a test
    // name. In "@SPSTGVAR(1, 2);" the '(' is at index 9, so eight characters from index 1 give
    // SPSTGVAR.
    const std::string_view call = c.call;
    *os << call.substr(1, call.find('(') - 1);
}

// The names before the '(' must differ from row to row, since they become the names of the test
// instances.
const StochasticCase kDeclarations[] = {
    {"@SPSTGVAR(1, 2);", -23, 2},        {"@SPSTGRNDV(1, 2);", -24, 2},
    {"@SPTABLESHAPE(1, 2, 3);", -25, 3}, {"@SPTABLERNDV(1, 2, 3, 4);", -26, 4},
    {"@SPTABLEOUTC(1);", -27, 1},        {"@SPTABLEINST(1, 2);", -28, 2},
    {"@SPDISTNORM(1, 2, 3);", -29, 3},   {"@SPSAMPSIZE(1, 2);", -30, 2},
    {"@SPSTGROW(1, 2);", -31, 2},        {"@SPCORRPEARSON(1, 2, 3);", -32, 3},
    {"@SPCORRKENDALL(1, 2, 3);", -33, 3}, {"@SPCORRSPEARMAN(1, 2, 3);", -34, 3},
    {"@SPDISTUNIF(1, 2, 3);", -35, 3},   {"@SPDISTTRIA(1, 2, 3, 4);", -36, 4},
    {"@SPDISTPOIS(1, 2);", -38, 2},      {"@SPDISTWLCX(1, 2);", -57, 2},
    {"@SPDISTBTBN(1, 2, 3, 4);", -64, 4}, {"@SPDISTSMST(1, 2);", -66, 2},
};

class StochasticDeclarations : public RowsEngine, public ::testing::WithParamInterface<StochasticCase> {};

TEST_P(StochasticDeclarations, ArgumentsThenTheOpcodeThenTheDeclarationRow) {
    const StochasticCase& d = GetParam();
    const Call c = statement({d.call});
    ASSERT_EQ(c.status, 0) << d.call;
    // Compares the whole word list, so a surplus, missing or reordered word fails as well as a
    // wrong opcode.
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(declaration_words(d.arguments, d.opcode))) << d.call;
}

INSTANTIATE_TEST_SUITE_P(Stochastic, StochasticDeclarations, ::testing::ValuesIn(kDeclarations),
                         ::testing::PrintToStringParamName());

TEST_F(Stochastic, InsideAForLoopTheDeclarationStaysInTheLoop) {
    add_set("S", {}, {"X"});
    tables();
    const Call c = statement({"@FOR(S(I): @SPSTGVAR(1, X(I)));"});
    ASSERT_EQ(c.status, 0);
    const std::vector<int32_t> ops = opcodes();
    const auto stage = std::find(ops.begin(), ops.end(), OP_SPSTGVAR);
    ASSERT_NE(stage, ops.end());
    // The next element is read below, so it has to exist before the iterator is dereferenced.
    ASSERT_LT(stage + 1, ops.end());
    EXPECT_EQ(*(stage + 1), OP_ENDROW);
    EXPECT_EQ(ops.back(), OP_ENDFOR);  // the ENDROW lies inside the loop frame
}

TEST_F(Stochastic, WrongArgumentCountGives13) {
    // Two arguments, where the table above gives this declaration three.
    const Call c = statement({"@SPDISTNORM(0, 1);"});
    EXPECT_EQ(message(c), ERR_IMPROPER_NUMBER_ARGUMENTS);
}

TEST_F(Stochastic, ACloseAfterARelationGives22) {
    ActionCall a(work(), st());
    // Sets the state of a row whose relation has been read already, then runs the close action
    // directly, without a statement text.
    a.cx.row_kind = ROW_KIND_LESS;
    DECLARATION_CLOSE_ACTION(a.cx, 229, 2);  // @SPSTGRNDV(
    EXPECT_EQ(a.status + COMPILE_STATUS_OFFSET, ERR_TOO_MANY_INEQUALITY_EQUALITY);
}

TEST_F(Stochastic, DistributionTablePassesWholeAttributes) {
    add_set("S", {}, {"T", "R"});
    tables();
    const Call c = statement({"@SPDISTTABLE(T, R);"});
    ASSERT_EQ(c.status, 0);
    // T and R are the first and second attributes added, hence operands 1 and 2. The operand of
    // the declaration's opcode is its argument count, here 2.
    Words w = statement_head(1);
    w.op(OP_PSHATREF, 1).op(OP_PSHATREF, 2).op(OP_SPDISTTABLE, 2).op(OP_ENDROW, ROW_KIND_DECLARATION);
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
}

TEST_F(Stochastic, DistributionTableTakesTwoOrThreeArguments) {
    add_set("S", {}, {"T", "R", "Q"});
    tables();
    EXPECT_EQ(statement({"@SPDISTTABLE(T, R, Q);"}).status, 0);
    // One or four arguments count as a syntax error here, unlike the wrong count of @SPDISTNORM
    // above, which has a message of its own.
    EXPECT_EQ(message(statement({"@SPDISTTABLE(T);"})), ERR_SYNTAX_ERROR);
    EXPECT_EQ(message(statement({"@SPDISTTABLE(T, R, Q, T);"})), ERR_SYNTAX_ERROR);
}

TEST_F(Stochastic, DistributionTableIsAStatementOfItsOwn) {
    add_set("S", {}, {"T", "R"});
    tables();
    EXPECT_EQ(message(statement({"1 <= @SPDISTTABLE(T, R);"})), ERR_SYNTAX_ERROR);
    // Not a statement of a CALC section.
    EXPECT_EQ(message(statement({"CALC:", "@SPDISTTABLE(T, R);", "ENDCALC"})), ERR_SYNTAX_ERROR);
}

TEST_F(Stochastic, ChanceConstraintSetIsAStatementWithoutEndrow) {
    add_row_name("CC");
    const Call c = statement({"@SPCHANCE(CC, '>=', 0.95);"});
    ASSERT_EQ(c.status, 0);
    // CC is the first row name, so it is pushed as row 1. The quoted relation goes in as a string,
    // 0.95 as a number, and OP_SPCHANCE carries the count 3. The last word is OP_NOP_CLOSE where
    // the declarations have OP_ENDROW.
    Words w = statement_head(1);
    w.op(OP_PUSHSR, 1);
    push_str(w, ">=");
    w.pushn(0.95).op(OP_SPCHANCE, 3).op(OP_NOP_CLOSE, 333);
    EXPECT_EQ(words(), static_cast<std::vector<int32_t>>(w));
}

TEST_F(Stochastic, ChanceNeedsTwoToFourArguments) {
    EXPECT_EQ(message(statement({"@SPCHANCE(1);"})), ERR_INVALID_SPCHANCE_USAGE_SPCHANCE);
    EXPECT_EQ(message(statement({"@SPCHANCE(1, 2, 3, 4, 5);"})), ERR_INVALID_SPCHANCE_USAGE_SPCHANCE);
}

}  // namespace
