// The compiler of the classic solver syntax, driven through the compile
// driver with model text as the user types it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/listings.h"
#include "engine/compiler/solver_syntax.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/syntax_mode.h"
#include "tests/unit/compiler/section_test_support.h"
#include "tests/unit/kernel/capture.h"

namespace {

// Compiles texts in the classic solver syntax and compares the I-list they give, word by word,
// with the expected postfix code. The stub host callbacks here let a compile run without a real
// host, and the fixture installs them before it switches the engine to the classic syntax. Most
// checks go through statement(), which cuts one expression out of the I-list and drops its line
// marks, so the expected words do not depend on how the text is split into lines. Bad texts are
// checked by the error code printed in the captured output.
int ksbpost(PRXTYPE*, const int32_t*, const char*) { return 1; }
int ksbremv() { return 1; }
// Clears the flag on each poll, so a compile never sees a request to stop.
int no_interrupt(intptr_t, int* flag) {
    *flag = 0;
    return 1;
}

class SolverSyntax : public DriverEngine {
protected:
    // The base SetUp has to run first: it starts the engine, and the syntax mode is set on that
    // engine's st().
    void SetUp() override {
        DriverEngine::SetUp();
        host().KSBPOST = ksbpost;
        host().KSBREMV = ksbremv;
        host().USERINTERRUPT = no_interrupt;
        SET_SYNTAX_MODE(st(), 1);
    }

    // The code is padded to five columns as in the printed message, so 22 is searched as " [Error
    // Code:   22]". A match anywhere in the output counts, not only the last error.
    bool reports(int32_t code) {
        char head[32];
        std::snprintf(head, sizeof head, " [Error Code:%5d]", code);
        return out().text().find(head) != std::string::npos;
    }

    int32_t word(int32_t i) { return GET_ILIST_WORD(work(), st(), i); }
    // The words of expression k (1-based) with LINEMARK pairs left out.
    std::vector<int32_t> statement(int32_t k) {
        // STMTH gives the first word of each expression, and entry k + 1 ends expression k. The
        // last expression therefore needs one entry beyond it, which must be NUMINS + 1.
        const int32_t a = int_entry(st().STMTH, k), b = int_entry(st().STMTH, k + 1);
        std::vector<int32_t> w;
        for (int32_t i = a; i < b; ++i) {
            if (word(i) == OP_LINEMARK) {
                // This step passes the line operand and the loop's own step moves to the next
                // instruction, so both words of the pair are left out.
                ++i;
                continue;
            }
            w.push_back(word(i));
        }
        return w;
    }
    // PUSHN and an inline real as the words the I-list holds.
    std::vector<int32_t> pushn(double v) {
        std::vector<int32_t> w{OP_PUSHN};
        // PUT_INLINE_REAL fills NWREAL words, so this buffer of four must be at least that long.
        int32_t words[4] = {};
        PUT_INLINE_REAL(st(), v, words);
        for (int32_t i = 0; i < st().NWREAL; ++i) w.push_back(words[i]);
        return w;
    }
    // Joins literal word lists with the results of pushn(), whose length depends on NWREAL and so
    // cannot be written out in one braced list.
    static std::vector<int32_t> cat(std::initializer_list<std::vector<int32_t>> parts) {
        std::vector<int32_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST(SolverKeywords, TheTwentyThreeTokens) {
    const KeywordTable& t = SOLVER_KEYWORD_TABLE();
    ASSERT_EQ(t.count, 23);
    // The start entries count from 1, hence the - 1, and a token's length is the distance to the
    // next start. The table therefore needs a start entry after the last token too.
    auto text = [&](int32_t i) { return std::string(t.text + t.start[i] - 1, t.start[i + 1] - t.start[i]); };
    EXPECT_EQ(text(STOK_NUMBER), "!1");
    EXPECT_EQ(text(STOK_ST_DOTS), "S.T.");
    EXPECT_EQ(text(STOK_SUBJECTTO), "SUBJECTTO");
    EXPECT_EQ(text(STOK_LT), "<");
    EXPECT_EQ(text(STOK_EQ), "=");
    EXPECT_EQ(text(STOK_GT), ">");
    EXPECT_EQ(text(STOK_TITLE), "TITLE");
    EXPECT_EQ(text(STOK_SLB), "SLB");
    EXPECT_EQ(text(STOK_MINIMIZE), "MINIMIZE");
}

// The objective has no relation and ends right after its terms. In the row the right side is
// pushed and subtracted, so X + Y <= 10 is held as X + Y - 10 with the kind of its relation in
// ENDROW.
TEST_F(SolverSyntax, ObjectiveAndOneRowAreTwoStatements) {
    ASSERT_TRUE(compile("MAX X + Y\nST\nX + Y <= 10\nEND\n")) << out().text();
    ASSERT_EQ(st().NUMEXP, 2);
    const int32_t x = scalar_var("X"), y = scalar_var("Y");
    EXPECT_EQ(statement(1), (std::vector<int32_t>{OP_BEGROW, OP_PUSHV, x, OP_PUSHV, y, OP_ADD, OP_ENDROW, 2}));
    EXPECT_EQ(statement(2), cat({{OP_BEGROW, OP_PUSHV, x, OP_PUSHV, y, OP_ADD}, pushn(10),
                                 {OP_SUB, OP_ENDROW, ROW_KIND_LESS}}));
    // The listing names the kinds.
    OutputCapture cap;
    // The listing goes to the local capture, which keeps it apart from the fixture's own output.
    TRANSLATE_ILIST(work(), st(), st().ILISTH, 1, st().NUMINS);
    const std::string listing = cap.text();
    EXPECT_NE(listing.find("MX"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LT"), std::string::npos) << listing;
    // Each statement starts with the line of its first symbol.
    EXPECT_EQ(word(2), OP_LINEMARK);
    EXPECT_EQ(word(3), 1);
    // Without line marks the statements take 8 and 10 + NWREAL words. The remaining 6 words are
    // three LINEMARK pairs.
    EXPECT_EQ(st().NUMINS, 8 + 2 + 8 + st().NWREAL + 2 + 2 + 2);
}

// A coefficient is pushed before its variable and multiplied at once. Y has none, so it gets
// neither a constant nor a MUL.
TEST_F(SolverSyntax, ScaledObjective) {
    ASSERT_TRUE(compile("MAX 3 X + Y ST\nX <= 1\nEND")) << out().text();
    const int32_t x = scalar_var("X"), y = scalar_var("Y");
    EXPECT_EQ(statement(1),
              cat({{OP_BEGROW}, pushn(3), {OP_PUSHV, x, OP_MUL, OP_PUSHV, y, OP_ADD, OP_ENDROW, 2}}));
}

// The label becomes a ROWNAME right after BEGROW. The minus before 2 Y turns into the SUB that
// joins the terms, while -4 on the right side is pushed as 4 and negated.
TEST_F(SolverSyntax, LabelledRowWithNegativeRightHandSide) {
    ASSERT_TRUE(compile("MIN X\nST\nC1) X - 2 Y >= -4\nEND")) << out().text();
    ASSERT_EQ(st().NUMEXP, 2);
    const int32_t x = scalar_var("X"), y = scalar_var("Y");
    EXPECT_EQ(statement(2), cat({{OP_BEGROW, OP_ROWNAME, 1, OP_PUSHV, x}, pushn(2),
                                 {OP_PUSHV, y, OP_MUL, OP_SUB}, pushn(4),
                                 {OP_NEGATE, OP_SUB, OP_ENDROW, ROW_KIND_GREATER}}));
    EXPECT_EQ(st().NROWNAMES, 1);
    // The LINEMARK follows BEGROW and carries the row's line.
    int32_t a = 0;
    // The start of statement 2 is read directly because statement() would drop the mark under
    // test.
    GET_INT_ELEMENT(block_addr(work(), st(), st().STMTH), 2, a);
    EXPECT_EQ(word(a + 1), OP_LINEMARK);
    EXPECT_EQ(word(a + 2), 3);
}

TEST_F(SolverSyntax, RelationInTheObjectiveGives22) {
    EXPECT_FALSE(compile("MAX X <= 5\nEND"));
    EXPECT_TRUE(reports(22)) << out().text();
    EXPECT_NE(out().text().find("Too many inequality or equality relations."), std::string::npos);
}

struct BadCase {
    const char* name;
    const char* text;
    int32_t code;
};

// Besides printing the case, this supplies the test name, since PrintToStringParamName below uses
// the printed text. Names must therefore be unique and hold only letters, digits or underscores.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class SolverSyntaxErrors : public SolverSyntax, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SolverSyntaxErrors, Reported) {
    EXPECT_FALSE(compile(GetParam().text)) << GetParam().text;
    EXPECT_TRUE(reports(GetParam().code)) << GetParam().text << "\n" << out().text();
}

// Some cases differ only slightly yet give different codes: a label that repeats a label or a
// variable gives 37, while a label used as a term gives 11. The two INT cases lie just outside the
// range 1 to 2 that a model of two variables allows.
INSTANTIATE_TEST_SUITE_P(
    Texts, SolverSyntaxErrors,
    ::testing::Values(BadCase{"ObjectiveNotClosedBySt", "MAX 3 X END", 11},
                      BadCase{"ConstantOnTheLeft", "3 X + 2 <= 5\nEND", 11},
                      BadCase{"SecondRelationWithoutANumber", "X + Y <= 3\nX >= 1 <= 2\nEND", 11},
                      BadCase{"MaxAfterARow", "X + Y <= 3\nMAX X\nEND", 11},
                      BadCase{"LabelNotAnInteger", "5.5) X >= 2\nEND", 11},
                      BadCase{"LabelUsedTwice", "C1) X >= 2\nC1) Y >= 1\nEND", 37},
                      BadCase{"LabelEqualToAVariable", "X >= 2\nX) Y >= 1\nEND", 37},
                      BadCase{"LabelUsedAsAVariable", "C1) X >= 2\nC1 + Y >= 1\nEND", 11},
                      BadCase{"IntCountBelowOne", "X + Y <= 3\nEND\nINT 0", 11},
                      BadCase{"IntCountAboveTheVariables", "X + Y <= 3\nEND\nINT 3", 11},
                      BadCase{"VariableOnTheRightSide", "X <= - Y + 3\nEND", 11},
                      BadCase{"StWithoutAnObjective", "X + Y ST\nX <= 1\nEND", 11},
                      BadCase{"FreeTakesNoCount", "X <= 3\nEND\nFREE 3", 11},
                      BadCase{"BoundMissing", "X + Y <= 3\nEND\nSUB X INT Y", 11},
                      BadCase{"ObjectiveCutOffByTheEnd", "MAX X + Y", 11},
                      BadCase{"RowCutOffByTheEnd", "X + Y <=", 11},
                      BadCase{"BoundCutOffByTheEnd", "X <= 3\nEND\nSUB X", 11}),
    ::testing::PrintToStringParamName());

TEST_F(SolverSyntax, ARowNeedsNoObjectiveAndATitleIsStored) {
    ASSERT_TRUE(compile("TITLE My model\nX + Y >= 1\nEND")) << out().text();
    EXPECT_EQ(st().NUMEXP, 1);
    ASSERT_NE(st().MODTITLEH, 0);
    const char* t = reinterpret_cast<const char*>(block_addr(work(), st(), st().MODTITLEH));
    // The stored title keeps the blank that follows the keyword, and its length comes from
    // MODTITLELEN.
    EXPECT_EQ(std::string(t, st().MODTITLELEN), " My model");
}

TEST_F(SolverSyntax, ARowEndsAtItsRightHandSide) {
    // In X <= 3 Y the row ends after 3 and Y begins the next row.
    ASSERT_TRUE(compile("X <= 3 Y >= 1\nEND")) << out().text();
    EXPECT_EQ(st().NUMEXP, 2);
}

// Two minus signs make a plus, so the first row gets ADD. In the second row 0 Z disappears
// together with its operator, and Y stands alone without an ADD.
TEST_F(SolverSyntax, SignsCancelAndZeroTermsAreDropped) {
    ASSERT_TRUE(compile("X - - Y <= 2\n0 Z + Y >= 1\nEND")) << out().text();
    const int32_t x = scalar_var("X"), y = scalar_var("Y");
    EXPECT_EQ(statement(1),
              cat({{OP_BEGROW, OP_PUSHV, x, OP_PUSHV, y, OP_ADD}, pushn(2), {OP_SUB, OP_ENDROW, 1}}));
    EXPECT_EQ(statement(2), cat({{OP_BEGROW, OP_PUSHV, y}, pushn(1), {OP_SUB, OP_ENDROW, -1}}));
    std::string z = "Z";
    // The lookup takes only a pointer, so the name is padded with blanks to the full NAMELEN.
    // scalar_var() cannot be used here because it expects the name to exist.
    z.resize(NAMELEN, ' ');
    int32_t kind = -1, index = 0;
    FIND_MODEL_NAME(work(), st(), z.data(), kind, index);
    EXPECT_EQ(kind, NAME_NOT_FOUND);  // a dropped term enters no name
}

TEST_F(SolverSyntax, ANameThatBeginsWithEndIsAVariable) {
    ASSERT_TRUE(compile("MAX X ST\nENDING + X <= 5\nEND")) << out().text();
    // Two expressions show that END was not recognised inside ENDING, which would have closed the
    // model before its row.
    EXPECT_EQ(st().NUMEXP, 2);
    EXPECT_GT(scalar_var("ENDING"), 0);
}

// A whole number is accepted as a label but enters no name and emits no ROWNAME, unlike C1 in the
// labelled row above.
TEST_F(SolverSyntax, NumberedRowKeepsNoName) {
    ASSERT_TRUE(compile("5) X >= 2\nEND")) << out().text();
    EXPECT_EQ(statement(1), cat({{OP_BEGROW, OP_PUSHV, scalar_var("X")}, pushn(2), {OP_SUB, OP_ENDROW, -1}}));
    EXPECT_EQ(st().NROWNAMES, 0);
}

// Each declaration after END is a statement of its own, so the objective, the row and five
// declarations make 7. INTEGER gives BIN whereas GIN gives its own opcode. The bound -5 is pushed
// as one negative constant, not as 5 with a NEGATE.
TEST_F(SolverSyntax, Declarations) {
    ASSERT_TRUE(compile("MAX X + Y + Z ST\nX + Y + Z <= 3\nEND\nGIN X\nSUB Y 10\nSLB Z -5\nFREE Z\nINTEGER Y"))
        << out().text();
    const int32_t x = scalar_var("X"), y = scalar_var("Y"), z = scalar_var("Z");
    ASSERT_EQ(st().NUMEXP, 7);
    EXPECT_EQ(statement(3), (std::vector<int32_t>{OP_BEGROW, OP_PUSHV, x, OP_GIN, OP_ENDROW, 3}));
    EXPECT_EQ(statement(4), cat({{OP_BEGROW, OP_PUSHV, y}, pushn(10), {OP_SUBND, OP_ENDROW, 3}}));
    EXPECT_EQ(statement(5), cat({{OP_BEGROW, OP_PUSHV, z}, pushn(-5), {OP_SLBND, OP_ENDROW, 3}}));
    EXPECT_EQ(statement(6), (std::vector<int32_t>{OP_BEGROW, OP_PUSHV, z, OP_FREE, OP_ENDROW, 3}));
    EXPECT_EQ(statement(7), (std::vector<int32_t>{OP_BEGROW, OP_PUSHV, y, OP_BIN, OP_ENDROW, 3}));
}

TEST_F(SolverSyntax, IntCountDeclaresTheFirstVariablesBinary) {
    ASSERT_TRUE(compile("MAX A + B + C + D ST\nA + B + C + D <= 3\nEND\nINT 3")) << out().text();
    ASSERT_EQ(st().NUMEXP, 3);
    // INT 3 stays one statement with a single BEGROW, but each variable gets its own ENDROW.
    // Variables are taken by number from 1, so D, the fourth, is not declared.
    EXPECT_EQ(statement(3), (std::vector<int32_t>{OP_BEGROW, OP_PUSHV, 1, OP_BIN, OP_ENDROW, 3, OP_PUSHV, 2, OP_BIN,
                                                  OP_ENDROW, 3, OP_PUSHV, 3, OP_BIN, OP_ENDROW, 3}));
}

// The three texts run in one engine, and the counts of 3, 2 and 2 show that NUMEXP starts afresh
// with each compile. The later texts also show that line breaks are not needed between the parts.
TEST_F(SolverSyntax, LowerCaseKeywordsAreAccepted) {
    ASSERT_TRUE(compile("max x + y\nsubject to\nx + y <= 10\nend\ngin x")) << out().text();
    EXPECT_EQ(st().NUMEXP, 3);
    ASSERT_TRUE(compile("minimize x s.t. x >= 1 end")) << out().text();
    EXPECT_EQ(st().NUMEXP, 2);
    ASSERT_TRUE(compile("min x st x >= 1 end")) << out().text();
    EXPECT_EQ(st().NUMEXP, 2);
}

TEST_F(SolverSyntax, CommentsRunToTheEndOfTheLine) {
    // The semicolon inside the first comment must not end it, or the words after it would be
    // compiled.
    ASSERT_TRUE(compile("MAX X ! the profit; still a comment\nST\nX <= 4 ! capacity\nEND")) << out().text();
    EXPECT_EQ(st().NUMEXP, 2);
}

TEST_F(SolverSyntax, TheEndOfTheTextLeavesNoStrayWords) {
    ASSERT_TRUE(compile("X >= 1\nEND\n\n")) << out().text();
    EXPECT_EQ(st().NUMEXP, 1);
    int32_t b = 0;
    GET_INT_ELEMENT(block_addr(work(), st(), st().STMTH), 2, b);
    // The entry that closes the only statement must point just past the last word, so the blank
    // lines after END have added nothing.
    EXPECT_EQ(b, st().NUMINS + 1);
}

}  // namespace
