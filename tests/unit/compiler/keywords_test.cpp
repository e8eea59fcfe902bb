// The token table and the parse-state table: counts, texts, flags and the
// table's irregular entries, which are kept exactly as the language has them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/compiler/keywords.h"
#include "engine/compiler/state_machine.h"

namespace {

// The table call returns a pointer to the first token and sets n to the length; the copy keeps the
// table's order, so tests can compare whole lists as well as their first and last tokens.
std::vector<int32_t> state_tokens(int32_t s) {
    int32_t n = 0;
    const int16_t* list = PARSE_STATE_TOKENS(s, n);
    return std::vector<int32_t>(list, list + n);
}

// Position counts from 1 within the state: position 1 is the entry at PARSE_STATE_START(s) itself,
// hence the - 1. The result is an entry number of the whole table, which PARSE_ENTRY_NEXT expects.
int32_t next_of(int32_t s, int32_t position) { return PARSE_ENTRY_NEXT(PARSE_STATE_START(s) + position - 1); }

}  // namespace

TEST(KeywordTable, HoldsThe363Tokens) {
    const KeywordTable& t = KEYWORD_TABLE();
    EXPECT_EQ(t.count, 363);
    EXPECT_EQ(TOKEN_COUNT, 363);
    EXPECT_EQ(t.start[1], 1);
    // At the last token this reads start[364], so the table must carry one closing entry after its
    // 363 starts. The strict comparison also demands that no token has an empty range.
    for (int32_t i = 1; i <= t.count; ++i) EXPECT_LT(t.start[i], t.start[i + 1]) << "token " << i;
    EXPECT_EQ(TOKEN_TEXT(1), "!1");
    EXPECT_EQ(TOKEN_TEXT(363), "@SOLVERLOG(");
    // Codes just outside 1..363 must give an empty text, so a caller may ask for code 0 or 364
    // without checking the range first.
    EXPECT_EQ(TOKEN_TEXT(0), "");
    EXPECT_EQ(TOKEN_TEXT(364), "");
}

TEST(KeywordTable, TextsOfSampleTokens) {
    // The blanks and colons are part of the texts: "DATA:" is code 293 and "DATA " is code 294,
    // two different tokens. Trimming the table's texts would merge such pairs.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {4, "#NOT#"},      {18, "MAX="},   {20, "END"},        {22, "<="},       {23, "<C="},
        {26, "=C="},       {37, "@SIZE("}, {44, "("},          {183, "@PCACYCDF("}, {293, "DATA:"},
        {294, "DATA "},    {298, "SETS "}, {300, "1.."},       {302, "INIT "},   {306, "!4"},
        {308, "!5"},       {310, "CALC "}, {312, ");"},        {319, "@ELSE"},   {323, "@BREAK"},
        {334, "@BREAK("},  {340, "@CHARTBAR("}, {359, "@CHARTGANTT("}, {360, "@INTEGRAL("},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(TOKEN_TEXT(code), text) << "code " << code;
}

// Ties the TOK_ constants to the table by text, not by number. If an entry is inserted or removed,
// the constants behind it name the wrong text and fail here with the code in the message.
TEST(KeywordTable, NamedCodesMatchTheirTexts) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {TOK_NUMBER, "!1"}, {TOK_NAME, "!2"}, {TOK_TEXT, "!3"}, {TOK_NOT, "#NOT#"}, {TOK_PLUS, "+"},
        {TOK_MINUS, "-"}, {TOK_TIMES, "*"}, {TOK_DIVIDE, "/"}, {TOK_POWER, "^"}, {TOK_MAX_EQ, "MAX="},
        {TOK_MIN_EQ, "MIN="}, {TOK_END, "END"}, {TOK_SEMICOLON, ";"}, {TOK_LE, "<="}, {TOK_LE_CONVEX, "<C="},
        {TOK_LT, "<"}, {TOK_EQ, "="}, {TOK_EQ_CONVEX, "=C="}, {TOK_GE, ">="}, {TOK_GE_CONCAVE, ">C="},
        {TOK_GT, ">"}, {TOK_RPAREN, ")"}, {TOK_COMMA, ","}, {TOK_COLON, ":"}, {TOK_BAR, "|"},
        {TOK_AMPERSAND, "&"}, {TOK_LBRACKET, "["}, {TOK_RBRACKET, "]"}, {TOK_FOR, "@FOR("},
        {TOK_SUM, "@SUM("}, {TOK_WRITEFOR, "@WRITEFOR("}, {TOK_LPAREN, "("}, {TOK_IFC, "@IFC("},
        {TOK_WARN, "@WARN("}, {TOK_R, "@R("}, {TOK_DATA_COLON, "DATA:"}, {TOK_DATA_BLANK, "DATA "},
        {TOK_TITLE, "TITLE"}, {TOK_QUOTED, "!4"}, {TOK_DOTDOT, ".."}, {TOK_UNSIGNED, "!5"},
        {TOK_CALC_COLON, "CALC:"}, {TOK_CALC_BLANK, "CALC "}, {TOK_ELSE, "@ELSE"},
        {TOK_SUBMODEL, "SUBMODEL"}, {TOK_ENDSUBMODEL, "ENDSUBMODEL"}, {TOK_WHILE, "@WHILE("},
        {TOK_MODEL, "MODEL"}, {TOK_RCMD, "@RCMD("},
        {TOK_MAX_LOOP, "@MAX("}, {TOK_MIN_LOOP, "@MIN("}, {TOK_PROD, "@PROD("}, {TOK_SMAX, "@SMAX("},
        {TOK_SMIN, "@SMIN("}, {TOK_USER, "@USER("}, {TOK_IN, "@IN("}, {TOK_DUAL, "@DUAL("},
        {TOK_STATUS, "@STATUS("}, {TOK_RANGEU, "@RANGEU("}, {TOK_RANGED, "@RANGED("}, {TOK_SYSTEM, "@SYSTEM("},
        {TOK_ITERS, "@ITERS("}, {TOK_WRITE, "@WRITE("}, {TOK_RIM, "@RIM("}, {TOK_SET, "@SET("},
        {TOK_STOP, "@STOP("}, {TOK_OKBOX, "@OKBOX("}, {TOK_PAUSE, "@PAUSE("}, {TOK_DIVERT, "@DIVERT("},
        {TOK_APISET, "@APISET("}, {TOK_MULTINV, "@MULTINV("}, {TOK_YMD2STM, "@YMD2STM("},
        {TOK_STM2DWK, "@STM2DWK("}, {TOK_TIME, "@TIME("}, {TOK_VERSION, "@VERSION("}, {TOK_OBJBND, "@OBJBND("},
        {TOK_SOLU, "@SOLU("}, {TOK_GIN, "@GIN("}, {TOK_ALLDIFF, "@ALLDIFF("}, {TOK_SPSTGVAR, "@SPSTGVAR("},
        {TOK_SPSTGROW, "@SPSTGROW("}, {TOK_SPDISTTABLE, "@SPDISTTABLE("}, {TOK_SPDISTSMST, "@SPDISTSMST("},
        {TOK_WKX, "@WKX("}, {TOK_OLE, "@OLE("}, {TOK_ODBC, "@ODBC("}, {TOK_TEXT_LINK, "@TEXT("},
        {TOK_TABLE, "@TABLE("}, {TOK_INDEX, "@INDEX("}, {TOK_QRAND, "@QRAND("}, {TOK_EIGEN, "@EIGEN("},
        {TOK_DETERMINANT, "@DETERMINANT("}, {TOK_QRFACTOR, "@QRFACTOR("}, {TOK_POINTER, "@POINTER("},
        {TOK_ENDCALC, "ENDCALC"}, {TOK_SOLVE, "@SOLVE("}, {TOK_DEBUG, "@DEBUG("}, {TOK_GEN, "@GEN("},
        {TOK_PIC, "@PIC("}, {TOK_SMPI, "@SMPI("}, {TOK_GENDUAL, "@GENDUAL("}, {TOK_GENXDET, "@GENXDET("},
        {TOK_SMPS, "@SMPS("}, {TOK_GENSCENE, "@GENSCENE("}, {TOK_STATS, "@STATS("}, {TOK_CHART, "@CHART("},
        {TOK_SPCHANCE, "@SPCHANCE("}, {TOK_BREAK_CALL, "@BREAK("}, {TOK_INSERT, "@INSERT("},
        {TOK_BLOCKROW, "@BLOCKROW("}, {TOK_CHARTBAR, "@CHARTBAR("}, {TOK_CHARTSPACETIME, "@CHARTSPACETIME("},
        {TOK_CHARTGANTT, "@CHARTGANTT("}, {TOK_SOLVERLOG, "@SOLVERLOG("},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(TOKEN_TEXT(code), text) << "code " << code;
    // The declaration tokens are given as a range by its two end codes, so both ends are pinned;
    // moving a token across either end would change which codes the range takes in.
    EXPECT_EQ(TOKEN_TEXT(FIRST_DECLARATION_TOKEN), "@GIN(");
    EXPECT_EQ(TOKEN_TEXT(LAST_DECLARATION_TOKEN), "@SPDISTSMST(");
}

TEST(KeywordTable, ModelSectionFlags) {
    int32_t refused = 0;
    // The comparison adds 1 for each flag that is 0. Counting starts at 44, so the flags of codes
    // 1 to 43 are not looked at in this test.
    for (int32_t c = 44; c <= TOKEN_COUNT; ++c) refused += TOKEN_MODELOK(c) == 0;
    // The total notices a flag changed on a token that the two lists below leave out; the lists
    // then show which side a given token belongs to. Changing a flag on purpose means updating
    // both.
    EXPECT_EQ(refused, 105);
    for (int32_t c : {82, 83, 92, 97, 216, 271, 279, 292, 295, 296, 299, 303, 305, 307, 311, 313, 319,
                      322, 323, 334, 337, 338, 340, 359, 360, 362, 363})
        EXPECT_EQ(TOKEN_MODELOK(c), 0) << TOKEN_TEXT(c);
    for (int32_t c : {44, 45, 81, 217, 227, 270, 281, 293, 297, 300, 304, 306, 309, 320, 324, 333, 339, 361})
        EXPECT_EQ(TOKEN_MODELOK(c), 1) << TOKEN_TEXT(c);
}

TEST(KeywordTable, ThreadSafetyFlags) {
    int32_t unsafe = 0;
    // Unlike the model section count, this one runs over the whole table from code 1, and the
    // samples below include low codes such as 3 and 43.
    for (int32_t c = 1; c <= TOKEN_COUNT; ++c) unsafe += TOKEN_THREADSAFE(c) == 0;
    EXPECT_EQ(unsafe, 146);
    for (int32_t c : {3, 43, 82, 216, 220, 222, 227, 228, 235, 237, 265, 266, 270, 271, 292, 293, 307,
                      318, 333, 337, 338, 340, 359, 360, 361, 362, 363})
        EXPECT_EQ(TOKEN_THREADSAFE(c), 0) << c;
    for (int32_t c : {1, 2, 5, 21, 44, 81, 105, 217, 218, 219, 221, 236, 308, 309, 319, 334, 339})
        EXPECT_EQ(TOKEN_THREADSAFE(c), 1) << c;
}

TEST(ParseStateTable, Holds166StatesAnd5013Entries) {
    EXPECT_EQ(PARSE_STATE_COUNT, 166);
    EXPECT_EQ(PARSE_STATE_START(1), 1);
    // State 167 does not exist; its start is the closing entry, one past the last entry of state
    // 166. With 5013 entries it must therefore be 5014.
    EXPECT_EQ(PARSE_STATE_START(167) - 1, 5013);
    int32_t total = 0;
    for (int32_t s = 1; s <= 166; ++s) {
        int32_t n = 0;
        PARSE_STATE_TOKENS(s, n);
        EXPECT_GE(n, 1) << "state " << s;
        total += n;
    }
    // Adding up the lengths of the states must give the entry count again, which ties the
    // per-state lengths to the size of the entry table used by the loop below.
    EXPECT_EQ(total, PARSE_ENTRY_COUNT);
    for (int32_t e = 1; e <= PARSE_ENTRY_COUNT; ++e) {
        // Token 0 is allowed, because the action-only states hold it as their one entry. Next
        // state 0 is allowed too, as in the single entry of state 29.
        EXPECT_GE(PARSE_ENTRY_TOKEN(e), 0);
        EXPECT_LE(PARSE_ENTRY_TOKEN(e), TOKEN_COUNT);
        EXPECT_GE(PARSE_ENTRY_NEXT(e), 0);
        EXPECT_LE(PARSE_ENTRY_NEXT(e), 166);
    }
}

// Compares the order and not just the content: 26 ("=C=") stands before 25, and 44 stands before
// 22. Sorting a state's entries by code would fail here.
TEST(ParseStateTable, OrderPutsLongerTokensFirst) {
    // State 3: "5-7 > 4; 21 > 1; 30 > 18; 44 > 16; 22-24 26 25 27-29 > 6; ..."
    const std::vector<int32_t> head = {5, 6, 7, 21, 30, 44, 22, 23, 24, 26, 25, 27, 28, 29};
    const auto s3 = state_tokens(3);
    // Stops the test if the state is shorter than the expected head; otherwise begin() +
    // head.size() on the next line would run past the end of s3.
    ASSERT_GE(s3.size(), head.size());
    EXPECT_EQ(std::vector<int32_t>(s3.begin(), s3.begin() + head.size()), head);
    // The seventh token of the head is 22 ("<="), after 5, 6, 7, 21, 30 and 44, and its group
    // leads to state 6.
    EXPECT_EQ(next_of(3, 7), 6);
    EXPECT_EQ(state_tokens(126).front(), TOK_MODEL);
    EXPECT_EQ(next_of(126, 1), 127);
}

// Such a state is not an empty list: it holds one entry with token 0 and next state 0. This keeps
// the rule that each state has at least one entry, which the count test checks.
TEST(ParseStateTable, ActionOnlyStatesHoldOneEmptyEntry) {
    for (int32_t s : {15, 93, 107, 114, 115, 117, 119, 120, 121, 124, 125, 134, 135, 139, 140, 141, 142, 144,
                      151, 152, 155, 160, 163}) {
        EXPECT_EQ(state_tokens(s), std::vector<int32_t>{0}) << "state " << s;
        EXPECT_EQ(next_of(s, 1), 0) << "state " << s;
    }
}

TEST(ParseStateTable, NoEntryLeadsToTheStatesWithoutAction) {
    // Seven of these ten are also in the action-only list above; 48, 53 and 77 are not. An entry
    // added later that leads to one of the ten fails with its entry number.
    const std::set<int32_t> silent = {48, 53, 77, 93, 107, 114, 115, 119, 120, 121};
    for (int32_t e = 1; e <= PARSE_ENTRY_COUNT; ++e)
        EXPECT_EQ(silent.count(PARSE_ENTRY_NEXT(e)), 0u) << "entry " << e;
}

// Irregular entries of the table, kept as the language has them.
TEST(ParseStateTable, IrregularEntriesAreKept) {
    // Counts how often a token occurs in a state, since the cases below turn on repeats. A search
    // for the token alone would not notice that a second copy had been dropped.
    auto count_of = [](int32_t s, int32_t token) {
        int32_t k = 0;
        for (int32_t t : state_tokens(s)) k += t == token;
        return k;
    };
    // Code 183 ends one range and starts the next, so it occurs twice. Removing duplicates from
    // the table would break this and the next four checks.
    EXPECT_EQ(count_of(5, 183), 2);    // "134-183 183-204"
    EXPECT_EQ(count_of(17, 89), 2);    // "82-86 89 87 89 90"
    EXPECT_EQ(count_of(14, 325), 2);   // "325 326 > 130" twice
    EXPECT_EQ(count_of(106, 313), 2);  // state 106 repeats a run of entries
    EXPECT_EQ(count_of(1, 21), 2);     // "21 > 1" twice
    // "134-156 158-180 182-204", and the rest of the operand functions after
    // the state's own entries (every operand state takes them all).
    EXPECT_EQ(count_of(100, 157), 1);
    // The added operand functions go at the end of the list, so 205 must come last even though 157
    // is also among the added ones.
    EXPECT_EQ(state_tokens(100).back(), 205);
    EXPECT_EQ(count_of(129, 351), 1);  // "340-351", not up to 359 as in state 126
    EXPECT_EQ(count_of(129, 352), 0);
    EXPECT_EQ(count_of(126, 359), 1);
    EXPECT_EQ(count_of(116, 133), 1);  // "124-132 82-85", @STMNOW( added after the state's own entries
    EXPECT_EQ(count_of(33, TOK_TEXT), 1);  // TITLE's text is read as !3
    EXPECT_EQ(state_tokens(29), std::vector<int32_t>{21});
    // A next state of 0 names no state of the table, whose states run from 1 to 166. Code that
    // follows an entry must test for 0 before using it as a state number.
    EXPECT_EQ(next_of(29, 1), 0);      // "21 > 0"
    EXPECT_EQ(next_of(109, 1), 0);     // "1 > 0"
    EXPECT_EQ(state_tokens(166), std::vector<int32_t>{30});
    EXPECT_EQ(next_of(166, 1), 1);
}
