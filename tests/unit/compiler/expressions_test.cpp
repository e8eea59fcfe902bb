// Expressions, function calls and set loops: names as operands, operator
// order, call frames and their argument checks, subscripts, and the
// SETUP/GETNEXT frames of @SUM( and @FOR( with conditions and index lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/expression_actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/listings.h"
#include "engine/compiler/state_machine.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"
#include "tests/unit/case_names.h"
#include "tests/unit/compiler/grammar_test_support.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

// A compiled-model state with sets S (members S1..S3, attributes CAP and
// VOL), T (T1, T2, attribute DEM) and the two-dimensional L over S and T (attribute
// FLOW); the compile source buffer is filled as the source reader lays it
// out.
class Expressions : public SetTablesFixture {
protected:
    // The base set-up runs first because the sets are built in the engine state it prepares. S and
    // T come before L because the derived set takes their numbers as its parents. Attribute order
    // matters too: CAP is attribute 1 of S and VOL is attribute 2, which kCap and kVol repeat.
    void SetUp() override {
        SetTablesFixture::SetUp();
        s_ = primitive("S", {"S1", "S2", "S3"}, {"CAP", "VOL"});
        t_ = primitive("T", {"T1", "T2"}, {"DEM"});
        l_ = derived("L", {s_, t_}, {"FLOW"});
        // Loop optimisation is off by default, so a loop over a bound position compiles to a plain
        // scan with an equality test. The tests of the split form set this to 1 themselves.
        st().LOOPOP = 0;
        // With 1 the unary minus binds tighter than ^. UnaryMinusPrecedenceFollowsUnarym covers
        // both values.
        st().UNARYM = 1;
    }

    // Replaces the compile source but leaves the I-list, the name tables and the index stack
    // alone. A test that compiles a second source and compares words from 1 has to set NUMINS back
    // to 0 itself.
    void source(const std::vector<std::string>& lines) { load_source_lines(st(), lines); }

    // What one compile hands back. The istate field goes in as the starting state and comes out as
    // the state to pass to the next call when the source holds more statements. The status is the
    // raw one; message() turns it into a message number.
    struct Call {
        int32_t istate;
        int32_t errpos;
        int32_t threadsafe;
        int32_t status;
    };
    // Compiles one unit from the current source: a single statement, or an @FOR( with its whole
    // body. Words are appended after NUMINS, so several calls build one list.
    Call compile(int32_t istate = MODEL_START_STATE) {
        Call c{istate, 0, 0, 0};
        // Fresh zeros for each call, so no section, procedure or submodel carries over from one
        // compile to the next; only the state record does.
        int32_t section = 0, procno = 0, insubmodel = 0;
        COMPILE_STATEMENTS(work(), st(), c.istate, c.errpos, section, procno, insubmodel, 0, c.threadsafe,
                           c.status);
        return c;
    }
    // The message the compile driver prints for a call's status.
    static int32_t message(const Call& c) { return c.status + COMPILE_STATUS_OFFSET; }
    // For sources that are expected to fail. The result is the message number and not the raw
    // status, so it compares directly with the ERR_ constants. A compile that succeeds gives
    // COMPILE_STATUS_OFFSET itself. NUMINS and NINDEX are not reset here.
    int32_t compile_message(const std::string& text) {
        source({text});
        return message(compile());
    }

    // I-list positions count from 1 but the vector counts from 0, so word n of the list is
    // words()[n - 1] when from is 1. The position notes in the expected lists below use the
    // 1-based numbers.
    std::vector<int32_t> words(int32_t from = 1) { return ilist_words(work(), st(), from); }
    std::vector<std::string> listing() { return ilist_listing(work(), st()); }

    // The number of scalar variable name, 0 when it is not one.
    int32_t scalar(const std::string& name) {
        // The lookup gives a kind along with the number, and each kind has its own numbering. The
        // kind must be tested, or a set or row with the same number would pass for a scalar.
        auto [kind, index] = find_model_name(work(), st(), name);
        return kind == NAME_SCALAR ? index : 0;
    }

    // Set numbers as the name tables assign them. They also appear as operand words in the I-list,
    // for example after OP_SETUP, OP_SIZE and OP_IN, and as the last word of an attribute
    // reference.
    int32_t s_ = 0, t_ = 0, l_ = 0;
    // Attribute positions within their sets.
    static constexpr int32_t kCap = 1, kVol = 2, kFlow = 1;
};

// ---- operands and operators ----

TEST_F(Expressions, UnknownNamesBecomeScalarVariables) {
    // Neither name is known, so each is entered as a scalar in the order it is met: X1 gets 1 and
    // Y1 gets 2. The relation compiles to left side minus right side, here X1 + Y1 - 10, and the
    // kind of relation is kept only in the operand of ENDROW.
    source({"X1 + Y1 <= 10;"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(scalar("X1"), 1);
    EXPECT_EQ(scalar("Y1"), 2);
    EXPECT_EQ(st().NSCLVARS, 2);
    EXPECT_GE(st().MAXVARS, 256);
    // Opcodes differ in length: BEGROW and ADD take one word, LINEMARK, PUSHV and ENDROW two, and
    // PUSHN three, since its number fills two words after the opcode. This row therefore takes 1 +
    // 2 + 2 + 2 + 1 + 3 + 1 + 2 = 14 words.
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_PUSHV, 2)
                                              .op(OP_ADD)
                                              .pushn(10)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);

    // The second mention of a name refers to the same variable.
    st().NUMINS = 0;
    // Only the I-list was emptied; the scalar table still holds X1 and Y1. The names now come in
    // the opposite order, so a table that added them again would raise NSCLVARS above 2.
    source({"Y1 >= X1;"});
    ASSERT_EQ(compile().status, 0);
    EXPECT_EQ(st().NSCLVARS, 2);
    EXPECT_EQ(words()[3], 2);
}

// X and Y are acceptable as new scalars, so the missing relation is the only thing left to report.
// The second check pins the number itself, because users see it in the printed message.
TEST_F(Expressions, StatementWithoutRelationGivesMessage15) {
    EXPECT_EQ(compile_message("X + Y;"), ERR_NO_RELATIONAL_OPERATOR_FOUND);
    EXPECT_EQ(ERR_NO_RELATIONAL_OPERATOR_FOUND, 15);
}

TEST_F(Expressions, UnaryMinusPrecedenceFollowsUnarym) {
    // With 0 the minus waits until the power is done. For Z = 3 the left side is -(3^2) = -9,
    // which shows as POW before NEGATE.
    st().UNARYM = 0;
    source({"-Z^2 >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> low = Words()
                                         .op(OP_BEGROW)
                                         .op(OP_LINEMARK, 1)
                                         .op(OP_PUSHV, 1)
                                         .pushn(2)
                                         .op(OP_POW)
                                         .op(OP_NEGATE)
                                         .pushn(0)
                                         .op(OP_SUB)
                                         .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), low);

    st().NUMINS = 0;
    // With 1 the minus is applied to Z first. For Z = 3 the left side is (-3)^2 = 9, which shows
    // as NEGATE before the exponent is even pushed. Z keeps number 1 from the first compile.
    st().UNARYM = 1;
    source({"-Z^2 >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> high = Words()
                                          .op(OP_BEGROW)
                                          .op(OP_LINEMARK, 1)
                                          .op(OP_PUSHV, 1)
                                          .op(OP_NEGATE)
                                          .pushn(2)
                                          .op(OP_POW)
                                          .pushn(0)
                                          .op(OP_SUB)
                                          .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), high);
}

TEST_F(Expressions, ParenthesisEndsWithItsMarker) {
    // The closing parenthesis leaves a NOP whose operand is the token number of what was opened,
    // 44 for a plain "(". It comes after the ADD, so the operators inside are all written out
    // before the marker, and the MUL follows once C is pushed.
    source({"(A + B) * C <= 1;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_PUSHV, 2)
                                              .op(OP_ADD)
                                              .op(OP_NOP_CLOSE, 44)
                                              .op(OP_PUSHV, 3)
                                              .op(OP_MUL)
                                              .pushn(1)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

TEST_F(Expressions, OperatorsAreLeftAssociativeAndRespectPrecedence) {
    // With A = 10, B = 3 and C = 2 the expected order gives (10 - 3) - 2 = 5, then 10 * 3^2 = 90,
    // and 95 in all. Grouping the minuses from the right would give 10 - (3 - 2) = 9 for the first
    // part, so the first SUB must come before C is pushed.
    source({"A - B - C + A * B ^ C = 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_PUSHV, 2)
                                              .op(OP_SUB)
                                              .op(OP_PUSHV, 3)
                                              .op(OP_SUB)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_PUSHV, 2)
                                              .op(OP_PUSHV, 3)
                                              .op(OP_POW)
                                              .op(OP_MUL)
                                              .op(OP_ADD)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_EQUAL);
    EXPECT_EQ(words(), expected);
}

TEST_F(Expressions, ScalarFollowedByAParenthesisIsASyntaxError) {
    // Z has to be compiled once so that it is already a known scalar when the call-like form is
    // met in the second source.
    source({"Z <= 1;"});
    ASSERT_EQ(compile().status, 0);
    st().NUMINS = 0;
    EXPECT_EQ(compile_message("Z(1) <= 1;"), ERR_SYNTAX_ERROR);
}

TEST_F(Expressions, ListingShowsTheCompiledNames) {
    source({"(A + B) * C <= 1;"});
    ASSERT_EQ(compile().status, 0);
    // The number in front is the position of the opcode word, so gaps show operand length: PUSHN
    // at 14 is followed by SUB at 17. The NOP line is the exception, showing 10 although its
    // opcode is at 9.
    const std::vector<std::string> expected = {
        "         1)   BEGROW",
        "         2)   LINEMARK           1",
        "         4)   PUSHV          A",
        "         6)   PUSHV          B",
        "         8)   ADD",
        "        10)   NOP )           44",  // NOP ) shows its operand's position
        "        11)   PUSHV          C",
        "        13)   MUL",
        "        14)   PUSHN             0.10000000E+01",
        "        17)   SUB",
        "        18)   ENDROW               LT",
    };
    EXPECT_EQ(listing(), expected);
}

// ---- function calls ----

TEST_F(Expressions, FunctionCallEndsWithItsTokenInTheModelSection) {
    // A function with a fixed number of arguments writes its opcode without a count, then the
    // closing NOP with its own token number, 45 for @ABS( and 76 for @POW(. @POW( has an opcode of
    // its own, OP_POW_FUNCTION, distinct from the OP_POW of the ^ operator.
    source({"@ABS(Z) + @POW(Z, 2) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_ABS)
                                              .op(OP_NOP_CLOSE, 45)
                                              .op(OP_PUSHV, 1)
                                              .pushn(2)
                                              .op(OP_POW_FUNCTION)
                                              .op(OP_NOP_CLOSE, 76)
                                              .op(OP_ADD)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
}

TEST_F(Expressions, CallsWithAnyNumberOfArgumentsCarryTheirCount) {
    // The arguments are simply left on the stack, so the opcode has to say how many belong to the
    // call: three pushes, then SMAX with operand 3. The closing NOP carries the token number 69
    // and not the count.
    source({"@SMAX(A, B, C) <= 1;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_PUSHV, 1)
                                              .op(OP_PUSHV, 2)
                                              .op(OP_PUSHV, 3)
                                              .op(OP_SMAX, 3)
                                              .op(OP_NOP_CLOSE, 69)
                                              .pushn(1)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_LESS);
    EXPECT_EQ(words(), expected);
}

// One source that must be refused and the message number it must give. The number is the printed
// one, with COMPILE_STATUS_OFFSET already added.
struct BadCall {
    const char* text;
    int32_t message;
};

// The call, without the " >= 0;" every case puts after it.
void PrintTo(const BadCall& c, std::ostream* os) {
    // Cuts the common ending so that the test name shows only the call, for example "@ABS(X, Y)".
    // If the ending is not found, find returns npos and the whole text is used. Test names within
    // a suite must be unique, so two cases may not differ only after this ending.
    const std::string_view text = c.text;
    *os << case_names::spelled(text.substr(0, text.find(" >= 0;")));
}

// Expressions already derives from the gtest base class, so only WithParamInterface is added here;
// TestWithParam would bring in a second copy of that base.
class ArgumentCounts : public Expressions, public ::testing::WithParamInterface<BadCall> {};

// Each parameter runs as a test of its own with a new fixture, so names entered by one case, such
// as X or X1, are not known to the next.
TEST_P(ArgumentCounts, AreChecked) {
    EXPECT_EQ(compile_message(GetParam().text), GetParam().message) << GetParam().text;
}

// The same slip can give different messages. Empty parentheses are a wrong count for @ABS(, which
// needs one argument, but a syntax error for @SMAX(, which has no fixed count. CAP with two
// subscripts and FLOW with one are count errors, while CAP with none and no loop around it is an
// improper attribute name.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCounts,
    ::testing::Values(BadCall{"@ABS(X, Y) >= 0;", ERR_IMPROPER_NUMBER_ARGUMENTS},  // 23
                      BadCall{"@POW(X1) >= 0;", ERR_IMPROPER_NUMBER_ARGUMENTS},
                      BadCall{"@ABS() >= 0;", ERR_IMPROPER_NUMBER_ARGUMENTS},
                      BadCall{"@SMAX() >= 0;", ERR_SYNTAX_ERROR},
                      
                      BadCall{"CAP(1, 2) >= 0;", ERR_IMPROPER_NUMBER_ARGUMENTS},
                      BadCall{"FLOW(1) >= 0;", ERR_IMPROPER_NUMBER_ARGUMENTS},
                      BadCall{"CAP >= 0;", ERR_IMPROPER_ATTRIBUTE_NAME},
                      BadCall{"@SIZE(Q) >= 0;", ERR_INVALID_SET_NAME},
                      BadCall{"@IN(Q, 1) >= 0;", ERR_IMPROPER_IN_FUNCTION},
                      BadCall{"X1 , Y1 >= 0;", ERR_SYNTAX_ERROR}),
    ::testing::PrintToStringParamName());

// Follows the message number through to the printed text: the compile gives 23, and ERRMSH writes
// the wording to the captured output.
TEST_F(Expressions, ImproperArgumentCountPrintsMessage23) {
    source({"@ABS(X, Y) >= 0;"});
    const Call c = compile();
    ASSERT_EQ(message(c), 23);
    OutputCapture cap;
    ERRMSH(work(), st(), message(c));
    EXPECT_NE(cap.text().find("Improper number of arguments."), std::string::npos) << cap.text();
}

// The same call is refused with interface code 11 and accepted with 14 in the next test, so the
// code must be set before compiling.
TEST_F(Expressions, UserFunctionNeedsTheCallableInterface) {
    st().IFACECODE = 11;
    EXPECT_EQ(compile_message("@USER(X1) >= 0;"), ERR_USER_FUNCTION_NOT_CURRENTLY);
}

TEST_F(Expressions, UserFunctionCountsAnOutsideReference) {
    st().IFACECODE = 14;
    // The counter is compared with its earlier value, so the test does not depend on where the
    // fixture leaves it.
    const int32_t before = st().NEXTREFS;
    source({"@USER(A, B) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    EXPECT_EQ(st().NEXTREFS, before + 1);
    const std::vector<int32_t> w = words();
    // Seven words come before the call: BEGROW, LINEMARK 1, PUSHV 1 and PUSHV 2, which take 1 + 2
    // + 2 + 2. USER then carries its argument count 2, and the closing NOP carries token number
    // 72.
    EXPECT_EQ(std::vector<int32_t>(w.begin() + 7, w.begin() + 11),
              (std::vector<int32_t>{OP_USER, 2, OP_NOP_CLOSE, 72}));
}

TEST_F(Expressions, SizeReadsItsSetAndNeedsNoFrame) {
    // The set number is the operand of SIZE, so nothing is pushed for the argument, no SETUP or
    // GETNEXT is written, and there is no closing NOP either.
    source({"@SIZE(S) >= 1;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_SIZE, s_)
                                              .pushn(1)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
}

TEST_F(Expressions, MembershipTestIsEvaluatedWhole) {
    // The index is pushed between STOPGEN and BEGINGEN, and IN then takes the set number as its
    // operand. The set named first in the call is not pushed, so only the 2 appears as a number.
    source({"@IN(S, 2) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_STOPGEN)
                                              .pushn(2)
                                              .op(OP_BEGINGEN)
                                              .op(OP_IN, s_)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
    // One index per position of the set: @IN(S, 1, 2) has one too many.
    st().NUMINS = 0;
    // S has a single position, so it takes one index after the set name. The list was emptied
    // first, but the message would not depend on that.
    EXPECT_EQ(compile_message("@IN(S, 1, 2) >= 0;"), ERR_IMPROPER_NUMBER_ARGUMENTS);
}

// @SYSTEM(, @RIM( and @BREAK( map to opcodes that need an operand word
// (INSERT's set, INDEX's set, EXECPROC's procedure) which their close would
// never write: @SYSTEM( and @RIM(, functions this system does not run, are
// refused as not supported; @BREAK( as a syntax error.
TEST_F(Expressions, CallsWhoseOpcodesNeedAnOperandAreRefused) {
    for (auto [token, message] : {std::pair{89, ERR_COMMAND_NOT_SUPPORTED}, std::pair{93, ERR_COMMAND_NOT_SUPPORTED},
                                  std::pair{334, ERR_SYNTAX_ERROR}}) {
        int32_t istate = 7, errpos = 0, section = 0, procno = 0, insubmodel = 0, threadsafe = 1, status = 0;
        // The action is driven directly, without the state machine, so that checks made earlier in
        // a full compile cannot answer first. The context reports through the variables given to
        // it, which is why status is read after the call.
        CompileContext cx(work(), st(), istate, errpos, section, procno, insubmodel, 0, threadsafe, status);
        cx.token = token;
        cx.istate = 7;
        const int32_t numins = st().NUMINS;
        OPEN_PARENTHESIS_ACTION(cx);
        EXPECT_EQ(status + COMPILE_STATUS_OFFSET, message) << token;
        // A refusal must leave nothing behind: no open call on the operator stack and no word in
        // the I-list. Otherwise a later close would act on a call that was never accepted.
        EXPECT_TRUE(cx.opstack.empty()) << token;
        EXPECT_EQ(st().NUMINS, numins) << token;
    }
    // In the model section the model-section check refuses @SYSTEM( first.
    EXPECT_EQ(compile_message("X1 <= @SYSTEM(1);"), ERR_ATTEMPT_FUNCTION_NOT_VALID);
}

TEST_F(Expressions, FunctionNotAllowedInTheModelSectionGivesMessage83) {
    // X1 is valid on both sides, so the refusal comes from the function itself being used in a
    // model constraint.
    EXPECT_EQ(compile_message("X1 <= @DUAL(X1);"), 83);
}

// ---- subscripts ----

TEST_F(Expressions, ExplicitAndImplicitSubscriptsCompileAlike) {
    // The words of the explicit form are kept, then the list is emptied and the implicit form
    // compiled. Equal lists mean that the loop without an index name still gets index number 1 and
    // that the bare VOL picks it up as its subscript.
    source({"@SUM(S(I): VOL(I)) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> explicit_words = words();
    st().NUMINS = 0;
    source({"@SUM(S: VOL) >= 0;"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(words(), explicit_words);
    // The attribute reference inside the loop.
    const std::vector<int32_t> reference =
        Words().op(OP_BEGSUBSCR).op(OP_PUSHX, 1).op(OP_ENDSUBSCR).op(OP_PUSHS, kVol);
    const std::vector<int32_t> w = words();
    // The search covers the reference as far as the attribute position; the set number is the word
    // right after it and is checked on its own. The ASSERT on at must come first, since the
    // following line reads beyond the match.
    auto at = std::search(w.begin(), w.end(), reference.begin(), reference.end());
    ASSERT_NE(at, w.end());
    EXPECT_EQ(*(at + static_cast<long>(reference.size())), s_);
}

TEST_F(Expressions, TwoDimensionalAttributeTakesTwoSubscripts) {
    source({"@SUM(S(I): @SUM(T(J): FLOW(I, J))) <= 5;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> reference = Words()
                                               .op(OP_BEGSUBSCR)
                                               .op(OP_PUSHX, 1)
                                               .op(OP_PUSHX, 2)
                                               .op(OP_ENDSUBSCR)
                                               .op(OP_PUSHS, kFlow);
    const std::vector<int32_t> w = words();
    auto at = std::search(w.begin(), w.end(), reference.begin(), reference.end());
    ASSERT_NE(at, w.end());
    EXPECT_EQ(*(at + static_cast<long>(reference.size())), l_);
}

TEST_F(Expressions, ImplicitSetReferenceIsThreadUnsafe) {
    // S in the body is neither an attribute nor a subscripted name. It compiles like an implicit
    // attribute reference, but ends in PUSHSETN with the set number.
    source({"@SUM(S: S) >= 0;"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.threadsafe, 0);
    const std::vector<int32_t> reference =
        Words().op(OP_BEGSUBSCR).op(OP_PUSHX, 1).op(OP_ENDSUBSCR).op(OP_PUSHSETN, s_);
    const std::vector<int32_t> w = words();
    EXPECT_NE(std::search(w.begin(), w.end(), reference.begin(), reference.end()), w.end());
}

// ---- set loops ----

TEST_F(Expressions, SumWithConditionFrame) {
    source({"MAX = @SUM(S(I) | CAP(I) #GT# 0: VOL(I));"});
    ASSERT_EQ(compile().status, 0);
    // Jump operands count from the operand word itself. The exit of GETNEXT is at word 9, so 9 +
    // 28 = 37, the POPSET. The IFGOTO operand at 26 holds -18 and the GOTO operand at 36 holds
    // -28, and both lead back to 8. PUSHZ stands before SETUP because ADD in the body needs a
    // running total under each term.
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)          // 1
                                              .op(OP_LINEMARK, 1)     // 2
                                              .op(OP_PUSHZ, 1)        // 4
                                              .op(OP_SETUP, s_)       // 6
                                              .op(OP_GETNEXT, 28)     // 8: exits to the POPSET at 37
                                              .op(OP_LINEMARK, 1)     // 10
                                              .op(OP_BEGCND)          // 12
                                              .op(OP_BEGSUBSCR)       // 13
                                              .op(OP_PUSHX, 1)        // 14
                                              .op(OP_ENDSUBSCR)       // 16
                                              .op(OP_PUSHS, kCap)     // 17
                                              .op(s_)                 // 19
                                              .pushn(0)               // 20
                                              .op(OP_CMPGT)           // 23
                                              .op(OP_ENDCND)          // 24
                                              .op(OP_IFGOTO, 8 - 26)  // 25: back to the GETNEXT
                                              .op(OP_BEGSUBSCR)       // 27
                                              .op(OP_PUSHX, 1)        // 28
                                              .op(OP_ENDSUBSCR)       // 30
                                              .op(OP_PUSHS, kVol)       // 31
                                              .op(s_)                 // 33
                                              .op(OP_ADD)             // 34
                                              .op(OP_GOTO, 8 - 36)    // 35
                                              .op(OP_POPSET)          // 37
                                              .op(OP_NOP_CLOSE, 44)   // 38
                                              .op(OP_ENDROW, ROW_KIND_MAXIMIZE);
    EXPECT_EQ(words(), expected);
    // The index variable is given back when the loop closes. One left over would shift the numbers
    // of the next loop and use up index stack.
    EXPECT_EQ(st().NINDEX, 0);
}

TEST_F(Expressions, LoopInsideAConditionKeepsTheOuterHeaderOpen) {
    // The inner sum has a colon of its own inside the outer condition. It must end only the inner
    // header; the outer header stays open until the colon after CAP.
    source({"@SUM(S | @SUM(T: DEM) #GT# CAP: VOL) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    // The exit of GETNEXT is unknown until its loop ends, so a placeholder is written and replaced
    // at the close. With two loops open at once both must be replaced, and none may remain in the
    // list.
    EXPECT_EQ(std::count(w.begin(), w.end(), LOOP_EXIT_PLACEHOLDER), 0);
    EXPECT_EQ(st().NINDEX, 0);
}

TEST_F(Expressions, ForFrame) {
    source({"@FOR(S(I): VOL(I) <= 10);"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    // After a complete @FOR( the compile is ready for another statement, so this state can be
    // passed straight to the next call.
    EXPECT_EQ(c.istate, STATEMENT_START_STATE);
    // The frame of a sum without the accumulator: no PUSHZ and no ADD, because the body writes
    // whole rows. The exit at word 7 gives 7 + 19 = 26, the POPSET, and the GOTO operand at 25
    // gives 25 - 19 = 6. BEGROW stands inside the loop, so there is one row for each member.
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGFOR)           // 1
                                              .op(OP_LINEMARK, 1)      // 2
                                              .op(OP_SETUP, s_)        // 4
                                              .op(OP_GETNEXT, 19)      // 6: exits to the POPSET at 26
                                              .op(OP_LINEMARK, 1)      // 8
                                              .op(OP_BEGROW)           // 10
                                              .op(OP_BEGSUBSCR)        // 11
                                              .op(OP_PUSHX, 1)         // 12
                                              .op(OP_ENDSUBSCR)        // 14
                                              .op(OP_PUSHS, kVol)        // 15
                                              .op(s_)                  // 17
                                              .pushn(10)               // 18
                                              .op(OP_SUB)              // 21
                                              .op(OP_ENDROW, ROW_KIND_LESS)  // 22
                                              .op(OP_GOTO, 6 - 25)     // 24
                                              .op(OP_POPSET)           // 26
                                              .op(OP_ENDFOR);          // 27
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(st().NINDEX, 0);
}

TEST_F(Expressions, ForFrameListing) {
    source({"@FOR(S(I): VOL(I) <= 10);"});
    ASSERT_EQ(compile().status, 0);
    // The operands of SETUP and PUSHS are shown as names, while jumps stay as relative numbers.
    // PUSHS at 15 is followed by 18 because it has two operands, the attribute position and the
    // set, of which only the attribute is printed.
    const std::vector<std::string> expected = {
        "         1)   BEGFOR",
        "         2)   LINEMARK           1",
        "         4)   SETUP          S",
        "         6)   GETNEXT           19",
        "         8)   LINEMARK           1",
        "        10)   BEGROW",
        "        11)   BEGSUBSCR",
        "        12)   PUSHX              1",
        "        14)   ENDSUBSCR",
        "        15)   PUSHS          VOL",
        "        18)   PUSHN             0.10000000E+02",
        "        21)   SUB",
        "        22)   ENDROW               LT",
        "        24)   GOTO             -19",
        "        26)   POPSET",
        "        27)   ENDFOR",
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(Expressions, ForBodyHoldsSeveralStatementsInOneCall) {
    // The body statements end with their own semicolons, and these must not end the unit; the
    // first call runs on to the semicolon after the closing parenthesis.
    source({"@FOR(S(I): VOL(I) <= 10; CAP(I) >= 1;); Z >= 0;"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    const std::vector<int32_t> w = words();
    // Counting in the listing looks at decoded instructions, so an operand word that happens to
    // equal OP_BEGROW is not taken for a row.
    const std::vector<std::string> lines = listing();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("BEGROW") != std::string::npos; }),
              2);
    EXPECT_EQ(w.back(), OP_ENDFOR);
    // The next statement is the next unit.
    const int32_t first = st().NUMINS;
    // The second call takes over the state of the first and carries on in the same source. Its
    // words follow directly, so word first + 1 must open the row for Z.
    ASSERT_EQ(compile(c.istate).status, 0);
    EXPECT_EQ(GET_ILIST_WORD(work(), st(), first + 1), OP_BEGROW);
}

TEST_F(Expressions, NestedForLoops) {
    source({"@FOR(S(I): @FOR(T(J): FLOW(I, J) <= VOL(I)));"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    const std::vector<std::string> lines = listing();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("BEGFOR") != std::string::npos; }),
              2);
    // Read from the end, the outer loop closes with GOTO and its offset, POPSET and ENDFOR, four
    // words in all. The fifth word from the end is therefore the ENDFOR of the inner loop, showing
    // that it was closed first.
    EXPECT_EQ(w[w.size() - 1], OP_ENDFOR);
    EXPECT_EQ(w[w.size() - 2], OP_POPSET);
    EXPECT_EQ(w[w.size() - 5], OP_ENDFOR);
}

TEST_F(Expressions, DeclarationInsideFor) {
    // A declaration in the body gets a row like a constraint does, but there is no relation and so
    // no SUB. The three arguments are pushed in source order, BND follows, and the ENDROW operand
    // marks the row as a declaration.
    source({"@FOR(S(I): @BND(0, VOL(I), 10));"});
    ASSERT_EQ(compile().status, 0);
    // The exit operand at word 7 gives 7 + 22 = 29, the POPSET, and the GOTO operand at 28 gives
    // 28 - 22 = 6, the GETNEXT.
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGFOR)           // 1
                                              .op(OP_LINEMARK, 1)      // 2
                                              .op(OP_SETUP, s_)        // 4
                                              .op(OP_GETNEXT, 22)      // 6: exits to the POPSET at 29
                                              .op(OP_LINEMARK, 1)      // 8
                                              .op(OP_BEGROW)           // 10
                                              .pushn(0)                // 11
                                              .op(OP_BEGSUBSCR)        // 14
                                              .op(OP_PUSHX, 1)         // 15
                                              .op(OP_ENDSUBSCR)        // 17
                                              .op(OP_PUSHS, kVol)      // 18
                                              .op(s_)                  // 20
                                              .pushn(10)               // 21
                                              .op(OP_BND)              // 24
                                              .op(OP_ENDROW, ROW_KIND_DECLARATION)  // 25
                                              .op(OP_GOTO, 6 - 28)     // 27
                                              .op(OP_POPSET)           // 29
                                              .op(OP_ENDFOR);          // 30
    EXPECT_EQ(words(), expected);
}

TEST_F(Expressions, ForInsideSumGivesMessage50) {
    // An @FOR( yields rows and no value, so it cannot be the term of a sum. The number is pinned
    // as well as the constant.
    EXPECT_EQ(compile_message("@SUM(S: @FOR(T: Z <= 1)) <= 1;"), ERR_IMPROPER_FOR_FUNCTION);
    EXPECT_EQ(ERR_IMPROPER_FOR_FUNCTION, 50);
}

TEST_F(Expressions, ForMustEndTheConstruct) {
    // The @FOR( itself is valid here; what is refused is using it as an operand with more text
    // after its closing parenthesis.
    EXPECT_EQ(compile_message("@FOR(S(I): VOL(I) <= 1) + 1;"), ERR_SYNTAX_ERROR);
}

TEST_F(Expressions, OtherLoopsAccumulateTheirOwnWay) {
    // What differs from the @SUM( frame: the words that set the starting value, the opcode that
    // joins each term to it, and the operand of the closing NOP. The rest of the frame is the
    // same.
    struct Case {
        const char* text;
        std::vector<int32_t> start;
        int32_t accumulate;
        int32_t mark;
    };
    // The starting value must leave the first term unchanged: minus infinity for a maximum,
    // infinity for a minimum, 1 for a product. Minus infinity has no push of its own and is made
    // with NEGATE.
    const std::vector<Case> cases = {
        {"@MAX(S: VOL) >= 0;", {OP_PUSH_INF, OP_NEGATE}, OP_MAX, 69},
        {"@MIN(S: VOL) >= 0;", {OP_PUSH_INF}, OP_MIN, 69},
        {"@PROD(S: VOL) >= 0;", Words().pushn(1.0), OP_MUL, 44},
    };
    for (const Case& k : cases) {
        st().NUMINS = 0;
        source({k.text});
        ASSERT_EQ(compile().status, 0) << k.text;
        const std::vector<int32_t> w = words();
        // The start words come right after BEGROW and LINEMARK 1, which fill the first three. The
        // length is taken from the case because it varies: two words for @MAX(, one for @MIN( and
        // three for @PROD(.
        EXPECT_EQ(std::vector<int32_t>(w.begin() + 3, w.begin() + 3 + static_cast<long>(k.start.size())),
                  k.start)
            << k.text;
        // The joining opcode must be the last thing in the body, directly before the jump back to
        // GETNEXT.
        const std::vector<int32_t> tail = {k.accumulate, OP_GOTO};
        EXPECT_NE(std::search(w.begin(), w.end(), tail.begin(), tail.end()), w.end()) << k.text;
        const std::vector<int32_t> end = {OP_POPSET, OP_NOP_CLOSE, k.mark};
        EXPECT_NE(std::search(w.begin(), w.end(), end.begin(), end.end()), w.end()) << k.text;
    }
}

TEST_F(Expressions, WriteforIsRefusedInTheModelSection) {
    source({"@WRITEFOR(S: VOL) >= 0;"});
    // The refusal is also tried from the statement start state, unlike most tests here, which
    // begin in the model start state.
    EXPECT_EQ(message(compile(STATEMENT_START_STATE)), ERR_WRITEFOR_APPEAR_DATA_CALC);
}

TEST_F(Expressions, IndexPositionBoundToAnOuterLoopIsTestedForEquality) {
    // Both loops use the name I. The inner one still gets an index entry of its own, number 2, so
    // that it can step through S while entry 1 stays put.
    source({"@SUM(S(I): @SUM(S(I): VOL(I))) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    // The inner loop's only position is bound to the outer I: entry 2 must
    // equal entry 1, else the member is skipped.
    const std::vector<int32_t> test =
        Words().op(OP_LINEMARK, 1).op(OP_BEGCND).op(OP_PUSHX, 1).op(OP_PUSHX, 2).op(OP_CMPEQ).op(OP_ENDCND);
    const std::vector<int32_t> w = words();
    auto at = std::search(w.begin(), w.end(), test.begin(), test.end());
    ASSERT_NE(at, w.end());
    // Converts the match to a 1-based word position. The test is 9 words long, so a match at
    // vector index 17 covers words 18 to 26 and the IFGOTO is word 27.
    const int32_t ifgoto = static_cast<int32_t>(at - w.begin()) + static_cast<int32_t>(test.size()) + 1;
    EXPECT_EQ(w[static_cast<size_t>(ifgoto - 1)], OP_IFGOTO);
    // It jumps back to the inner GETNEXT.
    const int32_t target = ifgoto + 1 + w[static_cast<size_t>(ifgoto)];
    EXPECT_EQ(w[static_cast<size_t>(target - 1)], OP_GETNEXT);
    // The outer GETNEXT is at word 8, after BEGROW, LINEMARK, PUSHZ and SETUP. A jump to it would
    // move the outer loop on instead of trying the next inner member, so the target must lie
    // beyond it.
    EXPECT_GT(target, 10);
}

TEST_F(Expressions, BoundPositionWithAConditionJoinsBothTests) {
    source({"@SUM(S(I): @SUM(S(I) | CAP(I) #GT# 1: VOL(I))) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    // The equality result is duplicated before the jump. If it is false the jump uses up one copy
    // and the other stays as the value of the whole condition, so the CAP test is skipped. If it
    // is true the CAP test runs and AND joins the two.
    const std::vector<int32_t> head =
        Words().op(OP_BEGCND).op(OP_PUSHX, 1).op(OP_PUSHX, 2).op(OP_CMPEQ).op(OP_DUPETOS).op(OP_IFGOTO);
    auto at = std::search(w.begin(), w.end(), head.begin(), head.end());
    ASSERT_NE(at, w.end());
    // The head ends with the IFGOTO opcode, so this is the 1-based position of its offset word.
    // The offset counts from that word, as in the loop jumps.
    const int32_t offset_word = static_cast<int32_t>(at - w.begin()) + static_cast<int32_t>(head.size()) + 1;
    // The placeholder now leads to the ENDCND, right after the joining AND.
    const int32_t target = offset_word + w[static_cast<size_t>(offset_word - 1)];
    EXPECT_EQ(w[static_cast<size_t>(target - 1)], OP_ENDCND);
    EXPECT_EQ(w[static_cast<size_t>(target - 2)], OP_AND);
    // The length of the second test is unknown when the jump is written, so a placeholder holds
    // its place until the condition ends.
    EXPECT_EQ(std::count(w.begin(), w.end(), CONDITION_JUMP_PLACEHOLDER), 0);
}

TEST_F(Expressions, FreshIndexNumbersWithLoopOptimisation) {
    st().LOOPOP = 1;
    source({"@SUM(S(I): @SUM(T(J): FLOW(I, J))) <= 5;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    const std::vector<int32_t> reference = Words().op(OP_BEGSUBSCR).op(OP_PUSHX, 1).op(OP_PUSHX, 2);
    EXPECT_NE(std::search(w.begin(), w.end(), reference.begin(), reference.end()), w.end());
}

// With loop optimisation a sum over L that binds its S position to the
// enclosing loop runs over T, L's parent of the free position, and tests the
// membership of each tuple instead of scanning L.
TEST_F(Expressions, BoundLoopIsSplitOverTheParentSetWithLoopOptimisation) {
    st().LOOPOP = 1;
    source({"@FOR(S(K): @SUM(L(K, J): FLOW(K, J)) <= 1);"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    // The inner loop now sets up T, the parent of the free position J. The accumulator start
    // before it is the same as in a plain sum.
    const std::vector<int32_t> head = Words().op(OP_PUSHZ, 1).op(OP_SETUP, t_).op(OP_GETNEXT);
    auto at = std::search(w.begin(), w.end(), head.begin(), head.end());
    ASSERT_NE(at, w.end());
    // Each pair (K, J) is tested with IN before the body is used, since T offers members that may
    // not be paired with K in L. K is index 1 and J is index 2, in the order of the positions of
    // L.
    const std::vector<int32_t> member = Words().op(OP_BEGCND).op(OP_STOPGEN).op(OP_PUSHX, 1).op(OP_PUSHX, 2)
                                            .op(OP_BEGINGEN).op(OP_IN, l_).op(OP_ENDCND).op(OP_IFGOTO);
    EXPECT_NE(std::search(w.begin(), w.end(), member.begin(), member.end()), w.end());
    // The subscript takes the enclosing loop's index for K.
    const std::vector<int32_t> subscript = Words().op(OP_BEGSUBSCR).op(OP_PUSHX, 1).op(OP_PUSHX, 2).op(OP_ENDSUBSCR);
    EXPECT_NE(std::search(w.begin(), w.end(), subscript.begin(), subscript.end()), w.end());
    // K is taken directly from the outer loop, so there is no second copy of it to compare and no
    // SETUP over L.
    EXPECT_EQ(std::count(w.begin(), w.end(), OP_CMPEQ), 0);
    const std::vector<int32_t> over_l = Words().op(OP_SETUP, l_);
    EXPECT_EQ(std::search(w.begin(), w.end(), over_l.begin(), over_l.end()), w.end());

    // Without it the whole of L is scanned with an equality test.
    st().LOOPOP = 0;
    st().NUMINS = 0;
    st().NINDEX = 0;
    source({"@FOR(S(K): @SUM(L(K, J): FLOW(K, J)) <= 1);"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> plain = words();
    EXPECT_NE(std::search(plain.begin(), plain.end(), over_l.begin(), over_l.end()), plain.end());
    EXPECT_EQ(std::count(plain.begin(), plain.end(), OP_IN), 0);
}

// An @FOR( over a set with a bound position keeps its single loop (its rows
// are named and ordered by the set's members), and a loop that binds every
// position is not split either.
TEST_F(Expressions, ForLoopsAndFullyBoundLoopsAreNotSplit) {
    st().LOOPOP = 1;
    source({"@FOR(S(K): @FOR(L(K, J): FLOW(K, J) <= 1)); @SUM(L(I, J): @SUM(L(I, J): FLOW(I, J))) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> w = words();
    // Bound to K, the same header under a sum would be split over T with a membership test.
    // Neither the test nor a SETUP over T may appear.
    EXPECT_EQ(std::count(w.begin(), w.end(), OP_IN), 0);
    const std::vector<int32_t> over_t = Words().op(OP_SETUP, t_);
    EXPECT_EQ(std::search(w.begin(), w.end(), over_t.begin(), over_t.end()), w.end());
}

TEST_F(Expressions, IndexListErrors) {
    // L has two positions and gets one index name. The next case is the reverse, two names for the
    // single position of S.
    EXPECT_EQ(compile_message("@SUM(L(I): 1) >= 0;"), ERR_IMPROPER_NUMBER_INDEX_VARIABLES);
    // After a refused source the list and the index count are cleared by hand, so that the next
    // case starts with no words and no open index.
    st().NUMINS = 0;
    st().NINDEX = 0;
    EXPECT_EQ(compile_message("@SUM(S(I, J): 1) >= 0;"), ERR_IMPROPER_NUMBER_INDEX_VARIABLES);
    st().NUMINS = 0;
    st().NINDEX = 0;
    // CAP is already an attribute, so it cannot serve as an index name.
    EXPECT_EQ(compile_message("@SUM(S(CAP): 1) >= 0;"), ERR_INDEX_VARIABLES_NOT_SHARE);
    st().NUMINS = 0;
    st().NINDEX = 0;
    EXPECT_EQ(compile_message("@SUM(Q(I): 1) >= 0;"), ERR_INVALID_SET_NAME);
    st().NUMINS = 0;
    st().NINDEX = 0;
    // The closing parenthesis comes where the colon after the condition is due, so the loop has a
    // condition but no body.
    EXPECT_EQ(compile_message("@SUM(S | CAP #GT# 0) >= 0;"), ERR_UNTERMINATED_CONDITION);
}

TEST_F(Expressions, ThirtySecondNestedLoopGivesMessage18) {
    std::string text;
    // Each loop over S takes one index, 32 in all. That is fewer than the number needed to run out
    // of index variables, so the loop stack is the limit that is met.
    for (int i = 0; i < 32; ++i) text += "@SUM(S: ";
    text += "1";
    for (int i = 0; i < 32; ++i) text += ")";
    text += " >= 0;";
    EXPECT_EQ(compile_message(text), ERR_OUT_SET_STACK_SPACE);
}

TEST_F(Expressions, FortyNinthIndexVariableGivesMessage17) {
    std::string text;
    // 24 loops use 48 index variables, and the 25th asks for the 49th. With only 25 loops open,
    // the limit on nested loops from the previous test is not reached.
    for (int i = 0; i < 25; ++i) text += "@SUM(L: ";  // two index positions each
    text += "1";
    for (int i = 0; i < 25; ++i) text += ")";
    text += " >= 0;";
    EXPECT_EQ(compile_message(text), ERR_NOT_ENOUGH_INDEX_STACK);
}

TEST_F(Expressions, OutsideLoopsASetNeedsItsIndexes) {
    // Inside a loop over S the bare name would take the loop's index. Here there is none to take.
    EXPECT_EQ(compile_message("S >= 0;"), ERR_IMPROPER_NUMBER_INDEX_VARIABLES);
}

TEST_F(Expressions, ModelSectionMarksTheSetsItUses) {
    source({"@SUM(T: DEM) >= 0;"});
    ASSERT_EQ(compile().status, 0);
    ASSERT_GT(st().SETUSEH, 0);
    int32_t flags = 0;
    // Two steps are needed: entry 1 of the SETUSEH block is itself a block handle, and that block
    // has one flag per set, found by set number.
    GET_INT_ELEMENT(block_addr(work(), st(), st().SETUSEH), 1, flags);
    ASSERT_GT(flags, 0);
    int32_t used_t = 0, used_s = 0;
    GET_INT_ELEMENT(block_addr(work(), st(), flags), t_, used_t);
    GET_INT_ELEMENT(block_addr(work(), st(), flags), s_, used_s);
    EXPECT_EQ(used_t, 1);
    // S exists but is not mentioned, so its flag stays 0. This shows that flags are set by use and
    // not for all sets.
    EXPECT_EQ(used_s, 0);
}

TEST_F(Expressions, MemberNamesStandForTheirPositionWhenAllowed) {
    st().USEPNM = 1;
    // S2 is the second member of S and T1 the first of T, so they compile to the constants 2 and
    // 1. No scalar is entered for them, which the check of NSCLVARS confirms.
    source({"S2 + T1 >= 0;"});
    ASSERT_EQ(compile().status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .pushn(2)
                                              .pushn(1)
                                              .op(OP_ADD)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(st().NSCLVARS, 0);

    // Without USEPNM a member name is a new scalar.
    st().USEPNM = 0;
    st().NUMINS = 0;
    // The option is read at compile time, so the same name now goes into the scalar table. It gets
    // number 1 because the first compile added none.
    source({"S2 >= 0;"});
    ASSERT_EQ(compile().status, 0);
    EXPECT_EQ(scalar("S2"), 1);
}

TEST_F(Expressions, IndexCallTakesAnOptionalSetAndAMember) {
    // The member is turned into its position: S3 gives 3 and T2 gives 2. INDEX carries the set
    // number if a set was named and 0 if not.
    source({"@INDEX(S, S3) + @INDEX(T2) >= 0;"});
    const Call c = compile();
    ASSERT_EQ(c.status, 0);
    const std::vector<int32_t> expected = Words()
                                              .op(OP_BEGROW)
                                              .op(OP_LINEMARK, 1)
                                              .op(OP_STOPGEN)
                                              .pushn(3)
                                              .op(OP_BEGINGEN)
                                              .op(OP_INDEX, s_)
                                              .op(OP_STOPGEN)
                                              .pushn(2)
                                              .op(OP_BEGINGEN)
                                              .op(OP_INDEX, 0)
                                              .op(OP_ADD)
                                              .pushn(0)
                                              .op(OP_SUB)
                                              .op(OP_ENDROW, ROW_KIND_GREATER);
    EXPECT_EQ(words(), expected);
    st().NUMINS = 0;
    // A set alone leaves no member to look up. In the case after it two members are given, and the
    // first stands where only a set may.
    EXPECT_EQ(compile_message("@INDEX(S) >= 0;"), ERR_INVALID_INDEX_FUNCTION);
    st().NUMINS = 0;
    EXPECT_EQ(compile_message("@INDEX(S1, S2) >= 0;"), ERR_INVALID_INDEX_FUNCTION);
}

TEST_F(Expressions, RowNameIsNoOperandOfAModelConstraint) {
    int32_t status = 0;
    // Enters R1 straight into the row name table, with its count, capacity and hash fields, so
    // that the compile finds a known row name and does not create a scalar.
    NAME_TABLE_INSERT(work(), st(), st().RNAMEH, st().NROWNAMES, st().MAXRNAMES, "R1", 2, st().RNAMEHASHH,
                      st().RNAMEHASHSZ, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(compile_message("R1 >= 0;"), ERR_INVALID_ROW_NAME);
    EXPECT_EQ(ERR_INVALID_ROW_NAME, 28);
}

TEST_F(Expressions, ImplicitSubscriptsNeedEnoughIndexes) {
    // FLOW has two positions, but the loop over S offers only one index, so the missing subscripts
    // cannot be filled in.
    EXPECT_EQ(compile_message("@SUM(S: FLOW) >= 0;"), ERR_IMPROPER_NUMBER_INDEX_VARIABLES);
}

// ---- the token tables ----

TEST(ExpressionTokenTables, ArgumentCounts) {
    // The table is indexed by token number, the same number that the closing NOP carries. The
    // samples cover every fixed count from 0 to 6 and the marker for calls with any number of
    // arguments.
    EXPECT_EQ(TOKEN_ARGS(45), 1);              // @ABS(
    EXPECT_EQ(TOKEN_ARGS(76), 2);              // @POW(
    EXPECT_EQ(TOKEN_ARGS(74), 3);              // @IF(
    EXPECT_EQ(TOKEN_ARGS(67), 4);              // @PHG(
    EXPECT_EQ(TOKEN_ARGS(360), 5);             // @INTEGRAL(
    EXPECT_EQ(TOKEN_ARGS(125), 6);             // @YMD2STM(
    EXPECT_EQ(TOKEN_ARGS(107), 0);             // @PI(
    EXPECT_EQ(TOKEN_ARGS(69), ANY_ARGUMENTS);  // @SMAX(
    EXPECT_EQ(TOKEN_ARGS(136), 2);             // @PCHISPDF(
    EXPECT_EQ(TOKEN_ARGS(171), 4);             // @PTRIAINV(
    EXPECT_EQ(TOKEN_ARGS(182), 3);             // @PBETACDF(
    EXPECT_EQ(TOKEN_ARGS(241), 4);             // @SPDISTTRIA(
    EXPECT_EQ(TOKEN_ARGS(44), 1);              // (
    int32_t any = 0;
    // Token numbers run from 1 to TOKEN_COUNT inclusive. The total catches an entry changed by
    // mistake among tokens that are not sampled above; adding a function with a free argument
    // count means raising it.
    for (int32_t c = 1; c <= TOKEN_COUNT; ++c) any += TOKEN_ARGS(c) == ANY_ARGUMENTS;
    EXPECT_EQ(any, 67);
}

TEST(ExpressionTokenTables, CloseOpcodes) {
    // The opcode written when the call closes, again by token number. The samples are spread over
    // the range so that a table shifted by one entry would be noticed.
    EXPECT_EQ(TOKEN_OPCODE(45), OP_ABS);
    EXPECT_EQ(TOKEN_OPCODE(78), OP_MOD);
    EXPECT_EQ(TOKEN_OPCODE(76), OP_POW_FUNCTION);
    EXPECT_EQ(TOKEN_OPCODE(82), OP_DUAL);
    EXPECT_EQ(TOKEN_OPCODE(94), OP_NONZ);
    EXPECT_EQ(TOKEN_OPCODE(104), OP_APISET);
    EXPECT_EQ(TOKEN_OPCODE(105), OP_NORMSINV);
    EXPECT_EQ(TOKEN_OPCODE(124), OP_LOGB);
    EXPECT_EQ(TOKEN_OPCODE(133), OP_STMNOW);
    EXPECT_EQ(TOKEN_OPCODE(134), OP_PBETAPDF);
    EXPECT_EQ(TOKEN_OPCODE(155), OP_PPOISPDF);
    EXPECT_EQ(TOKEN_OPCODE(157), OP_PSMSTPDF);
    EXPECT_EQ(TOKEN_OPCODE(179), OP_PPOISINV);
    EXPECT_EQ(TOKEN_OPCODE(205), OP_PSMSTCDF);
    EXPECT_EQ(TOKEN_OPCODE(209), OP_ROUNDDOWN);
    EXPECT_EQ(TOKEN_OPCODE(211), OP_VERSION);
    EXPECT_EQ(TOKEN_OPCODE(216), OP_SPPRSCEN);
    EXPECT_EQ(TOKEN_OPCODE(237), OP_SPCORRLPEAR);
    EXPECT_EQ(TOKEN_OPCODE(239), OP_SPCORRLSPEAR);
    EXPECT_EQ(TOKEN_OPCODE(240), OP_SPDSTUNIF);
    EXPECT_EQ(TOKEN_OPCODE(262), OP_SPDSTWILCOX);
    EXPECT_EQ(TOKEN_OPCODE(270), OP_WARN);
    EXPECT_EQ(TOKEN_OPCODE(359), OP_CHARTGANTT);
    EXPECT_EQ(TOKEN_OPCODE(363), OP_SOLVERLOG);
    // A plain parenthesis computes nothing, so its close writes only the NOP marker, as
    // ParenthesisEndsWithItsMarker shows. The table must return the no-opcode value for it.
    EXPECT_EQ(TOKEN_OPCODE(44), NO_TOKEN_OPCODE);
    EXPECT_EQ(TOKEN_OPCODE(39), NO_TOKEN_OPCODE);
}

}  // namespace
