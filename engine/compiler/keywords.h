// The token table of the modeling language: 363 tokens, each a keyword or
// operator written out, or a pseudo-token ("!" and a digit) that stands for a
// class of symbol. Token i has code i. The texts live in one string with the
// 1-based start of every token (one start more than there are tokens), which
// is the form the symbol reader takes, so that the solver-syntax compiler can
// hand it a table of its own.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int32_t TOKEN_COUNT = 363;

// A keyword table as the symbol reader reads it: token i (1..count) is
// text[start[i] - 1 .. start[i + 1] - 2].
struct KeywordTable {
    const char* text;
    const int16_t* start;  // entries 1..count+1 are used
    int32_t count;
};

// The modeling language's table.
const KeywordTable& KEYWORD_TABLE();

// Text of token code (1..TOKEN_COUNT) of the modeling language; a keyword
// written with a trailing blank keeps it. Empty for other codes.
std::string_view TOKEN_TEXT(int32_t code);

// 1 when the token may appear in the model section (meaningful from code 44 up).
int32_t TOKEN_MODELOK(int32_t code);
// 1 when code that uses the token may be evaluated by several threads at once.
int32_t TOKEN_THREADSAFE(int32_t code);

// Token codes the compiler refers to by name.
enum TokenCode : int32_t {
    TOK_NUMBER = 1,         // !1 a number
    TOK_NAME = 2,           // !2 a name
    TOK_TEXT = 3,           // !3 a quoted or bare text
    TOK_UNARY_MINUS = 3,    // internal code of unary minus (never read from text)
    TOK_NOT = 4,
    TOK_PLUS = 5,
    TOK_MINUS = 6,
    TOK_TIMES = 7,
    TOK_DIVIDE = 8,
    TOK_POWER = 9,
    TOK_MAX_EQ = 18,        // MAX=
    TOK_MIN_EQ = 19,        // MIN=
    TOK_END = 20,
    TOK_SEMICOLON = 21,
    TOK_LE = 22,            // <=
    TOK_LE_CONVEX = 23,     // <C=
    TOK_LT = 24,
    TOK_EQ = 25,            // =
    TOK_EQ_CONVEX = 26,     // =C=
    TOK_GE = 27,
    TOK_GE_CONCAVE = 28,    // >C=
    TOK_GT = 29,
    TOK_RPAREN = 30,
    TOK_COMMA = 31,
    TOK_COLON = 32,
    TOK_BAR = 33,
    TOK_AMPERSAND = 34,
    TOK_LBRACKET = 35,
    TOK_RBRACKET = 36,
    TOK_FOR = 38,           // @FOR(
    TOK_SUM = 39,
    TOK_MAX_LOOP = 40,      // @MAX(
    TOK_MIN_LOOP = 41,      // @MIN(
    TOK_PROD = 42,
    TOK_WRITEFOR = 43,
    TOK_LPAREN = 44,
    TOK_SMAX = 69,
    TOK_SMIN = 70,
    TOK_USER = 72,
    TOK_IN = 73,
    TOK_DUAL = 82,
    TOK_STATUS = 83,
    TOK_RANGEU = 84,
    TOK_RANGED = 85,
    TOK_SYSTEM = 89,
    TOK_ITERS = 90,
    TOK_WRITE = 92,
    TOK_RIM = 93,
    TOK_IFC = 97,           // @IFC(
    TOK_SET = 98,
    TOK_STOP = 99,
    TOK_OKBOX = 100,
    TOK_PAUSE = 101,
    TOK_DIVERT = 102,
    TOK_APISET = 104,
    TOK_MULTINV = 117,
    TOK_YMD2STM = 125,
    TOK_STM2DWK = 132,
    TOK_TIME = 210,
    TOK_VERSION = 211,
    TOK_OBJBND = 212,
    TOK_SOLU = 213,
    TOK_GIN = 217,
    TOK_ALLDIFF = 227,
    TOK_SPSTGVAR = 228,
    TOK_SPSTGROW = 236,
    TOK_SPDISTTABLE = 263,
    TOK_SPDISTSMST = 265,
    TOK_WARN = 270,
    TOK_WKX = 272,
    TOK_OLE = 273,
    TOK_ODBC = 274,
    TOK_TEXT_LINK = 275,    // @TEXT(
    TOK_READLN = 276,
    TOK_READRM = 277,
    TOK_INPUT = 278,
    TOK_R = 279,            // @R(
    TOK_TABLE = 280,
    TOK_INDEX = 281,
    TOK_QRAND = 282,
    TOK_STM2YMDHMS = 283,
    TOK_STM2YMD = 284,
    TOK_EIGEN = 285,
    TOK_CHOLESKY = 286,
    TOK_INVERSE = 287,
    TOK_TRANSPOSE = 288,
    TOK_REGRESS = 289,
    TOK_DETERMINANT = 290,
    TOK_MTXMUL = 291,
    TOK_QRFACTOR = 292,
    TOK_DATA_COLON = 293,   // DATA:
    TOK_DATA_BLANK = 294,   // DATA followed by a separator
    TOK_ONE_DOTDOT = 300,   // 1..
    TOK_TITLE = 304,
    TOK_POINTER = 305,
    TOK_QUOTED = 306,       // !4 a quoted text
    TOK_DOTDOT = 307,
    TOK_UNSIGNED = 308,     // !5 an unsigned integer
    TOK_CALC_COLON = 309,   // CALC:
    TOK_CALC_BLANK = 310,   // CALC followed by a separator
    TOK_ENDCALC = 311,
    TOK_SOLVE = 313,
    TOK_DEBUG = 314,
    TOK_GEN = 315,
    TOK_PIC = 316,
    TOK_SMPI = 317,
    TOK_ELSE = 319,         // @ELSE
    TOK_SUBMODEL = 320,
    TOK_ENDSUBMODEL = 321,
    TOK_WHILE = 322,        // @WHILE(
    TOK_MODEL = 324,
    TOK_RANK = 325,
    TOK_SORT = 326,
    TOK_GENDUAL = 327,
    TOK_GENXDET = 328,
    TOK_SMPS = 329,
    TOK_GENSCENE = 330,
    TOK_STATS = 331,
    TOK_CHART = 332,
    TOK_SPCHANCE = 333,
    TOK_BREAK_CALL = 334,   // @BREAK(
    TOK_INSERT = 337,
    TOK_BLOCKROW = 339,
    TOK_CHARTBAR = 340,
    TOK_CHARTPCURVE = 352,  // @CHARTPCURVE( to @CHARTPSURFACE( plot a procedure
    TOK_CHARTPSURFACE = 354,
    TOK_CHARTSPACETIME = 356,
    TOK_CHARTGANTT = 359,
    TOK_INTEGRAL = 360,     // @INTEGRAL(
    TOK_RCMD = 362,         // @RCMD(
    TOK_SOLVERLOG = 363,
};

// First token code of the functions, set loops and parentheses: operator
// stack slots with a smaller value are pending operators.
constexpr int32_t FIRST_FRAME_TOKEN = 38;
// First token code that the model-section check looks at.
constexpr int32_t FIRST_CHECKED_TOKEN = 44;
// The declaration functions (@GIN( .. @SPDISTSMST() form one run of codes.
constexpr int32_t FIRST_DECLARATION_TOKEN = TOK_GIN;
constexpr int32_t LAST_DECLARATION_TOKEN = TOK_SPDISTSMST;
