// Readers of command arguments over the current command line.
#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/command_args.h"
#include "tests/unit/case_names.h"
#include "tests/unit/session/command_test_support.h"
#include "tests/unit/session/command_test_support.h"

namespace {

// Exercises the readers that pull words, quoted texts, numbers, signs and row ranges out of the
// current command line. A typical case loads a line and a start column with set_command_line,
// calls a reader, then checks both the result and the cursor INPOS, which counts columns from 1.
// The readers share that cursor in the session state, so where one stops is where the next one
// starts. The row readers also need MODLINES, the upper limit for a row, set beforehand.
class CommandArgs : public EngineFixture {};

TEST_F(CommandArgs, SkipWordStopsOnTheBlankAfterTheWord) {
    set_command_line(st(), "GO NOW", 1);
    EXPECT_EQ(SKIP_WORD(st(), LTRUE), 3);
    EXPECT_EQ(st().INPOS, 3);
    set_command_line(st(), "X Y", 1);
    SKIP_WORD(st(), LTRUE);
    EXPECT_EQ(st().INPOS, 2);
    set_command_line(st(), "GO NOW", 4);
    SKIP_WORD(st(), LTRUE);
    EXPECT_EQ(st().INPOS, 7);  // on the last word: one past the end
    // LFALSE asks for the position only: the result is still 3, but INPOS keeps its 1.
    set_command_line(st(), "GO NOW", 1);
    EXPECT_EQ(SKIP_WORD(st(), LFALSE), 3);
    EXPECT_EQ(st().INPOS, 1);
}

TEST_F(CommandArgs, RestOfLineNormalisesBlanksAndDropsTheComment) {
    char buffer[CMDBUF_LEN];
    int32_t n = 0;
    set_command_line(st(), "SOLU A  B  C", 1);
    REST_OF_LINE(st(), buffer, n);
    EXPECT_EQ(std::string(buffer, n), "A B C");
    // Blanks next to a parenthesis or comma vanish, while the one between ")" and "Y" separates
    // two words and stays.
    set_command_line(st(), "SOLU X( I , J ) Y", 1);
    REST_OF_LINE(st(), buffer, n);
    EXPECT_EQ(std::string(buffer, n), "X(I,J) Y");
    // The blank before the "!" survives, so callers can get a trailing blank; the B behind the
    // semicolon is dropped with the comment.
    set_command_line(st(), "SOLU A ! a note; B", 1);
    REST_OF_LINE(st(), buffer, n);
    EXPECT_EQ(std::string(buffer, n), "A ");
}

TEST_F(CommandArgs, QuotedArgumentComesFromTheUpperCasedLine) {
    char buffer[CMDBUF_LEN];
    int32_t n = 0;
    set_command_line(st(), "solu 'abc' rest", 1);
    QUOTED_ARGUMENT(st(), buffer, n);
    EXPECT_EQ(std::string(buffer, n), "ABC");
    EXPECT_EQ(st().INPOS, 10);  // the closing quote
}

TEST_F(CommandArgs, AnUnclosedQuoteGivesNothingAndLeavesTheLineForRestOfLine) {
    char buffer[CMDBUF_LEN];
    // Starts nonzero, so the 0 checked below must come from the call.
    int32_t n = 7;
    set_command_line(st(), "SOLU 'ABC REST", 1);
    QUOTED_ARGUMENT(st(), buffer, n);
    EXPECT_EQ(n, 0);
    // The cursor is still before SOLU, which lets REST_OF_LINE skip the command word itself and
    // hand over the text with its opening quote.
    EXPECT_EQ(st().INPOS, 1);
    REST_OF_LINE(st(), buffer, n);
    EXPECT_EQ(std::string(buffer, n), "'ABC REST");
}

TEST_F(CommandArgs, ReadRealArgumentReadsAfterBlanksAndStopsOnTheLastDigit) {
    set_command_line(st(), "X    12.5 Y", 2);
    int32_t status = -1;
    double value = 0.0;
    READ_REAL_ARGUMENT(st(), status, value);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(value, 12.5);
    EXPECT_EQ(st().INPOS, 9);
    // A word that is no number gives status 1 and value 0, and the cursor stays put so that
    // another reader can try the same text.
    set_command_line(st(), "X WORD", 2);
    READ_REAL_ARGUMENT(st(), status, value);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(st().INPOS, 2);
}

TEST_F(CommandArgs, ASignThenANumberReadsANegativeNumber) {
    // The "-" is in column 8, so the sign reader stops at 9; the number reader then crosses the
    // blanks to the 2 in column 11.
    set_command_line(st(), "TRACE  -  2", 6);
    double sign = 0.0;
    READ_SIGN_ARGUMENT(st(), sign);
    EXPECT_EQ(sign, -1.0);
    EXPECT_EQ(st().INPOS, 9);
    int32_t status = -1;
    double value = 0.0;
    READ_REAL_ARGUMENT(st(), status, value);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sign * value, -2.0);
    set_command_line(st(), "TRACE 3", 6);
    READ_SIGN_ARGUMENT(st(), sign);
    // Zero means that no sign was found, so a caller has to test for it before multiplying.
    EXPECT_EQ(sign, 0.0);
    EXPECT_EQ(st().INPOS, 6);
}

TEST_F(CommandArgs, NextNonblankCharMovesAtLeastOne) {
    set_command_line(st(), "A   B", 1);
    char c = '?';
    NEXT_NONBLANK_CHAR(st(), c);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(st().INPOS, 5);
    // Starting on the B in column 5, the reader still steps on, to column 6 past the end, and
    // delivers a blank there.
    NEXT_NONBLANK_CHAR(st(), c);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(st().INPOS, 6);
}

TEST_F(CommandArgs, ReadRowNumberRefusesFractionsZeroAndLinesBeyondTheModel) {
    st().MODLINES = 10;
    int32_t row = -1;
    // With 10 model lines these are a fraction, a row below the first and a row above the last;
    // row 0 is the refusal.
    for (const char* text : {"L 2.5", "L 0", "L 11"}) {
        set_command_line(st(), text, 2);
        READ_ROW_NUMBER(st(), row);
        EXPECT_EQ(row, 0) << text;
        EXPECT_EQ(st().INPOS, 2) << text;
    }
    set_command_line(st(), "L 7,9", 2);
    READ_ROW_NUMBER(st(), row);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(st().INPOS, 4);  // one past the number
}

struct RowCase {
    const char* line;
    int32_t first, last;
};

// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName builds the test
// names from it, so the text must differ for each case and hold only characters allowed in a test
// name.
void PrintTo(const RowCase& c, std::ostream* os) { *os << case_names::spelled(c.line); }

class AskRowTest : public EngineFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(AskRowTest, ReadsARangeOfModelLines) {
    st().MODLINES = 10;
    const RowCase& c = GetParam();
    set_command_line(st(), c.line, 5);  // after SKIP_WORD of the command word
    int32_t first = -1, last = -1;
    ASK_ROW(work(), st(), first, last);
    EXPECT_EQ(first, c.first) << c.line;
    EXPECT_EQ(last, c.last) << c.line;
}

// ALL stands for 1 to MODLINES, a single number for a range of one row, and an unreadable second
// number, as in "3 X", falls back to the first.
INSTANTIATE_TEST_SUITE_P(CommandArgs, AskRowTest,
                         ::testing::Values(RowCase{"LOOK ALL", 1, 10}, RowCase{"LOOK 4", 4, 4},
                                           RowCase{"LOOK 3 6", 3, 6}, RowCase{"LOOK 3,6", 3, 6},
                                           RowCase{"LOOK 3 X", 3, 3}, RowCase{"LOOK 10", 10, 10}),
                         ::testing::PrintToStringParamName());

TEST_F(CommandArgs, AskRowReportsABadRangeAndAsksAgain) {
    st().MODLINES = 10;
    cap_.feed("11");
    cap_.feed("2 4");
    // The reversed range 6 3 is reported first, then the answer 11 for exceeding 10 lines; "2 4"
    // is accepted, which leaves two reports.
    set_command_line(st(), "LOOK 6 3", 5);
    int32_t first = -1, last = -1;
    ASK_ROW(work(), st(), first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(count_lines(" [Error Code:    4]"), 2);
    EXPECT_TRUE(has_line("  Valid lines are 1 to    10. Type 'ALL' to reference all lines."));
}

TEST_F(CommandArgs, AskRowWithAnEmptyAnswerGivesNoLines) {
    st().MODLINES = 10;
    cap_.feed("");
    set_command_line(st(), "LOOK", 5);
    int32_t first = -1, last = -1;
    ASK_ROW(work(), st(), first, last);
    EXPECT_EQ(first, 0);
}

TEST(CommandArgsVariant, DesktopAnswersForCallerMemory) {
    int32_t returned = 5, available = 5;
    EXPECT_EQ(GETPTRNAMES_ABSENT(nullptr, nullptr, nullptr, nullptr, nullptr, returned, available), 1);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(PUTPTRSET_ABSENT(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NULL_SOLVER_CALLBACK(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
