// The symbol reader: first-match trial of a token list against SRCBUF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/compiler/grammar_test_support.h"
#include "tests/unit/kernel/capture.h"

using SymbolReader = GrammarEngine;

TEST_F(SymbolReader, FirstMatchFollowsTheListOrder) {
    // The result ndxkod is the 1-based place of the matching entry in this list. For "<C= x" the
    // first entry fails at the 'C' and the second matches, so the shorter '<' in third place is
    // not reached.
    const std::vector<int16_t> rel = {TOK_LE, TOK_LE_CONVEX, TOK_LT};
    source({"<C= x"});
    EXPECT_EQ(read(rel).ndxkod, 2);
    source({"< x"});
    EXPECT_EQ(read(rel).ndxkod, 3);
    source({"<= x"});
    EXPECT_EQ(read(rel).ndxkod, 1);
    // In the other order the shorter token wins: the reader is not longest-match.
    source({"<= x"});
    EXPECT_EQ(read({TOK_LT, TOK_LE}).ndxkod, 1);
    EXPECT_EQ(st().BUFFPTR, 8);  // only '<' consumed (marker, blank, then '<' at 8)
}

TEST_F(SymbolReader, KeywordWithTrailingBlankNeedsASeparator) {
    const std::vector<int16_t> data = {TOK_DATA_COLON, TOK_DATA_BLANK};
    // With a colon straight after the word only the first entry can match; the second wants a
    // separator there.
    source({"DATA:"});
    EXPECT_EQ(read(data).ndxkod, 1);
    source({"DATA X = 1;"});
    EXPECT_EQ(read(data).ndxkod, 2);
    EXPECT_EQ(read({TOK_NAME}).ndxkod, 1);  // the separator is not swallowed
    EXPECT_EQ(name(), "X");
    // The end of a line is a separator too, so the keyword matches with nothing after it on its
    // own line.
    source({"DATA", "X = 1;"});
    EXPECT_EQ(read(data).ndxkod, 2);
    source({"DATAX = 1;"});
    EXPECT_EQ(read(data).ndxkod, 0);
    // BUFFPTR is the position of the last consumed character. The marker takes 1 to 6 and the
    // blank 7, so 7 means that the failed trial gave back all of DATAX.
    EXPECT_EQ(st().BUFFPTR, 7);  // back before the symbol
}

TEST_F(SymbolReader, EndMatchesOnlyBeforeASeparator) {
    const std::vector<int16_t> list = {TOK_END, TOK_NAME};
    for (const std::vector<std::string>& text : std::vector<std::vector<std::string>>{
             {"END"}, {"END "}, {"END", "X"}, {"END ;"}}) {
        source(text);
        // The end of the text, a blank and a line end each let the keyword match, even with a ';'
        // after the blank.
        EXPECT_EQ(read(list).ndxkod, 1) << text[0];
    }
    source({"END", "X"});
    read(list);
    // The letters of END stand at 8, 9 and 10 behind the marker and its blank, so the separator
    // has not been consumed.
    EXPECT_EQ(st().BUFFPTR, 10);  // just after the keyword
    source({"ENDX"});
    EXPECT_EQ(read(list).ndxkod, 2);
    EXPECT_EQ(name(), "ENDX");
    // A ';' directly after the word is no separator for this keyword. The trial goes on to
    // TOK_NAME and reads END as a name; with TOK_END alone in the list nothing matches.
    source({"END;"});
    EXPECT_EQ(read(list).ndxkod, 2);
    EXPECT_EQ(name(), "END");
    source({"END;"});
    EXPECT_EQ(read({TOK_END}).ndxkod, 0);
}

TEST_F(SymbolReader, KeywordsIgnoreCaseAndInnerBlanks) {
    for (const std::string text : {"M A X =", "max=", "Max =", "MAX="}) {
        source({text + " 3"});
        EXPECT_EQ(read({TOK_NAME, TOK_MAX_EQ}).ndxkod, 1) << text;  // the name MAX comes first
        // The text is loaded again because the read before it has consumed the name.
        source({text + " 3"});
        EXPECT_EQ(read({TOK_MAX_EQ, TOK_NAME}).ndxkod, 1) << text;
        // The 3 can be read next only if the keyword took the '=' with it.
        EXPECT_EQ(read({TOK_NUMBER}).ndxkod, 1) << text;
    }
    source({"@ sum ( X"});
    EXPECT_EQ(read({TOK_FOR, TOK_SUM}).ndxkod, 2);
}

TEST_F(SymbolReader, QuotedTexts) {
    // The quotes are consumed but do not belong to the text, and blanks inside them are kept.
    source({"'a b' X"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 1);
    EXPECT_EQ(text(), "a b");
    EXPECT_EQ(read({TOK_NAME}).ndxkod, 1);
    source({"\"it's\""});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 1);
    EXPECT_EQ(text(), "it's");
    // An empty quoted text is a match with no characters, which differs from a result of 0 for no
    // match.
    source({"''"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 1);
    EXPECT_EQ(text(), "");
    // A text never spans lines.
    source({"'a b", "c'"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 0);
    // The failed trial must leave the reader on the first line, not on the line where the second
    // quote stands.
    EXPECT_EQ(st().CURLINE, 1);
    source({"'abc"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 0);
    // Only quoted texts for !4.
    source({"abc)"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 0);
}

TEST_F(SymbolReader, TextsLongerThanTheLineWidthFail) {
    // The limit counts the characters between the quotes: abcde has five and passes, abcdef has
    // six and fails.
    st().TXTWIDTH = 5;
    source({"'abcde' 'abcdef'"});
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 1);
    EXPECT_EQ(read({TOK_QUOTED}).ndxkod, 0);
}

TEST_F(SymbolReader, BareTextsEndBeforeACloseOrSeparator) {
    // An unquoted text runs up to the ',' or ')' and keeps its inner blanks. In quotes the ','
    // belongs to the text, and without a closing character, as in "no end", there is no match.
    source({"bad data, X)"});
    EXPECT_EQ(read({TOK_TEXT}).ndxkod, 1);
    EXPECT_EQ(text(), "bad data");
    EXPECT_EQ(read({TOK_COMMA}).ndxkod, 1);  // the ',' is not consumed by the text
    source({"'quoted, too' )"});
    EXPECT_EQ(read({TOK_TEXT}).ndxkod, 1);
    EXPECT_EQ(text(), "quoted, too");
    source({"no end"});
    EXPECT_EQ(read({TOK_TEXT}).ndxkod, 0);
}

TEST_F(SymbolReader, ReadTextSymbolCopiesTheText) {
    source({"'Negative demand', D #LT# 0)"});
    char buf[SYMBOL_TEXT_LEN];
    // The length starts at -1 so that a call that leaves it unset cannot pass for one that found
    // an empty text.
    int32_t length = -1, modptr = 1;
    READ_TEXT_SYMBOL(work(), st(), nullptr, modptr, 0, buf, length);
    // The string is built from the returned length, so the test does not depend on a terminator in
    // the buffer.
    EXPECT_EQ(std::string(buf, length), "Negative demand");
    source({")"});
    READ_TEXT_SYMBOL(work(), st(), nullptr, modptr, 0, buf, length);
    EXPECT_EQ(length, 0);
}

TEST_F(SymbolReader, NumbersNamesAndUnsignedIntegers) {
    source({"12.5E2 x_1 007 3..5"});
    // The name entry is tried first but does not match at a digit, so the number in second place
    // is taken.
    EXPECT_EQ(read({TOK_NAME, TOK_NUMBER}).ndxkod, 2);
    EXPECT_DOUBLE_EQ(value().real_value, 1250.0);
    EXPECT_EQ(read({TOK_NUMBER, TOK_NAME}).ndxkod, 2);
    // Names come back in upper case.
    EXPECT_EQ(name(), "X_1");
    EXPECT_EQ(value().name[3], ' ');  // blank padded
    EXPECT_EQ(read({TOK_UNSIGNED}).ndxkod, 1);
    EXPECT_EQ(value().unsigned_value, 7);
    // 3..5 is no number: the range marker follows.
    EXPECT_EQ(read({TOK_NUMBER, TOK_UNSIGNED}).ndxkod, 2);
    // The number entry gives up on "3..5", and the unsigned entry takes just the 3 and leaves the
    // two dots for the next read.
    EXPECT_EQ(value().unsigned_value, 3);
    EXPECT_EQ(read({TOK_DOTDOT}).ndxkod, 1);
}

TEST_F(SymbolReader, NumbersCarryNoSign) {
    source({"-4"});
    EXPECT_EQ(read({TOK_NUMBER}).ndxkod, 0);
    // The failed read before this one consumed nothing, so the '-' is still there to be matched as
    // a token of its own; the 4 follows unsigned.
    EXPECT_EQ(read({TOK_NUMBER, TOK_MINUS}).ndxkod, 2);
    EXPECT_EQ(read({TOK_NUMBER}).ndxkod, 1);
    EXPECT_DOUBLE_EQ(value().real_value, 4.0);
}

TEST_F(SymbolReader, OverflowingNumbersBecomeInfinity) {
    source({"1E400 2"});
    EXPECT_EQ(st().NBIGNUMS, 0);
    EXPECT_EQ(read({TOK_NUMBER}).ndxkod, 1);
    // A value beyond the range of a double is still a match. It is replaced by PINF and counted in
    // NBIGNUMS, while the ordinary 2 after it leaves the count at 1.
    EXPECT_EQ(value().real_value, st().PINF);
    EXPECT_EQ(st().NBIGNUMS, 1);
    EXPECT_EQ(read({TOK_NUMBER}).ndxkod, 1);
    EXPECT_EQ(st().NBIGNUMS, 1);
}

TEST_F(SymbolReader, DataContextSkipsNumberEntries) {
    source({"12 X"});
    // With 1 as the second argument the number entry is passed over, and 12 is no name while
    // NAMESTART is 0, so nothing matches. The position stays put, which lets the next read try the
    // same 12 again.
    EXPECT_EQ(read({TOK_NUMBER, TOK_NAME}, 1).ndxkod, 0);
    st().NAMESTART = 1;  // a digit may begin a member name
    EXPECT_EQ(read({TOK_NUMBER, TOK_NAME}, 1).ndxkod, 2);
    EXPECT_EQ(name(), "12");
    source({"12 X"});
    // Outside the data context the number entry is tried again and, being first, wins even though
    // NAMESTART is still 1.
    EXPECT_EQ(read({TOK_NUMBER, TOK_NAME}, 0).ndxkod, 1);
}

TEST_F(SymbolReader, SymbolsOfASampleTextWithTheirLines) {
    source({"MAX = 2 * x;", "", "  @SUM( 'total' + Y1)", "<= 10;"}, 7);
    // TOK_NAME has to stand behind TOK_MAX_EQ, since the first match wins and MAX alone would be
    // read as a name.
    const std::vector<int16_t> list = {TOK_MAX_EQ, TOK_SUM, TOK_LPAREN, TOK_RPAREN, TOK_SEMICOLON, TOK_TIMES,
                                       TOK_PLUS, TOK_LE, TOK_EQ, TOK_NUMBER, TOK_NAME, TOK_QUOTED};
    struct Expect {
        int32_t token;
        std::string value;
        int32_t line;
    };
    // TOK_SUM takes its '(' along, so no TOK_LPAREN is expected although the list has it.
    const std::vector<Expect> expected = {
        {TOK_MAX_EQ, "", 7},  {TOK_NUMBER, "2", 7},     {TOK_TIMES, "", 7}, {TOK_NAME, "X", 7},
        {TOK_SEMICOLON, "", 7}, {TOK_SUM, "", 9},       {TOK_QUOTED, "total", 9}, {TOK_PLUS, "", 9},
        {TOK_NAME, "Y1", 9},  {TOK_RPAREN, "", 9},      {TOK_LE, "", 10},   {TOK_NUMBER, "10", 10},
        {TOK_SEMICOLON, "", 10},
    };
    for (const auto& e : expected) {
        const Read r = read(list);
        // Stops the test before a result of 0 or -1 is used as an index into the list.
        ASSERT_GE(r.ndxkod, 1) << "expected " << TOKEN_TEXT(e.token);
        EXPECT_EQ(list[r.ndxkod - 1], e.token);
        if (e.token == TOK_NAME) {
            EXPECT_EQ(name(), e.value);
        } else if (e.token == TOK_QUOTED) {
            EXPECT_EQ(text(), e.value);
        } else if (e.token == TOK_NUMBER) {
            EXPECT_EQ(value().real_value, std::stod(e.value));
        }
        EXPECT_EQ(st().CURLINE, e.line) << TOKEN_TEXT(e.token);
        // The token start is 1-based, hence the -1. It must point at the symbol itself, not at a
        // blank in front of it.
        EXPECT_EQ(st().SRCBUF[r.token_start - 1] == ' ', false);
    }
    const Read end = read(list);
    EXPECT_EQ(end.ndxkod, -1);
    // Reaching the end of the text is an ordinary result, not an error.
    EXPECT_EQ(end.status, 0);
}

TEST_F(SymbolReader, TokenStartIsTheFirstSignificantCharacter) {
    source({"   X"});
    const Read r = read({TOK_NAME});
    EXPECT_EQ(r.ndxkod, 1);
    EXPECT_EQ(r.token_start, 11);  // marker (6), blank, three blanks, then X
    source({"   ?"});
    const Read miss = read({TOK_NAME});
    EXPECT_EQ(miss.ndxkod, 0);
    // The start is reported for a miss as well and points at the '?', while BUFFPTR stays one
    // before it.
    EXPECT_EQ(miss.token_start, 11);
    EXPECT_EQ(st().BUFFPTR, 10);
}

TEST_F(SymbolReader, EndOfTextGivesMinusOne) {
    source({"  "});
    const Read r = read({TOK_NAME});
    EXPECT_EQ(r.ndxkod, -1);
    EXPECT_EQ(st().BUFFPTR, st().SRCBUFLEN);
}

TEST_F(SymbolReader, SkipSymbolSkipsTheRestOfAWord) {
    source({"GINXYZ Y"});
    st().BUFFPTR = 10;  // after GIN
    int32_t status = -1, modptr = 1;
    SKIP_SYMBOL(work(), st(), nullptr, modptr, 0, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().BUFFPTR, 14);  // on the blank after the word
    EXPECT_EQ(read({TOK_NAME}).ndxkod, 1);
    EXPECT_EQ(name(), "Y");
    SKIP_SYMBOL(work(), st(), nullptr, modptr, 0, 0, status);
    EXPECT_EQ(status, 1);
    // The Y stands at 15 with nothing after it, so the skip reports 1 and does not move.
    EXPECT_EQ(st().BUFFPTR, 15);  // unchanged: no blank followed
}

TEST_F(SymbolReader, TraceLinesAtLevelFour) {
    OutputCapture cap;
    st().TRACELV = 4;
    source({"X ?"});
    // The first read matches X and gives the lines for a success; the second meets the '?' and
    // gives the line for no valid symbol.
    read({TOK_NAME});
    read({TOK_NAME});
    st().TRACELV = 0;
    const std::string out = cap.text();
    EXPECT_NE(out.find(" ENTER GETSYM, MODPTR ="), std::string::npos) << out;
    EXPECT_NE(out.find(" BACK FROM ENKODE - NBYTES, KNAME:"), std::string::npos) << out;
    EXPECT_NE(out.find(" EXIT GETSYM, SUCCESS: NDXKOD, MODPTR ="), std::string::npos) << out;
    EXPECT_NE(out.find(" EXIT GETSYM, NO VALID SYM"), std::string::npos) << out;
}

// With the model text moved in up to its last position exactly and no
// include file open, nothing can refill the buffer: the read ends.
TEST_F(SymbolReader, UsedUpBufferEndsWhenNothingCanRefillIt) {
    source({"X"});
    // The start values differ from the expected ones, except for modptr, which must come back as
    // it was. It equals the last position passed to the call, so no model text is left to move in.
    int32_t modptr = 5, ndxkod = 9, start = 0, status = -1;
    const int16_t list[1] = {TOK_NAME};
    SymbolValue v;
    st().BUFFPTR = st().SRCBUFLEN;
    GETSYM(work(), st(), nullptr, modptr, 5, KEYWORD_TABLE(), list, 1, ndxkod, v, 0, start, 0, status);
    EXPECT_EQ(ndxkod, -1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modptr, 5);
}
