// The compiled-code listings: TRANSLATE_ILIST line layouts and its stops, and
// the statement, procedure and set-table dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/listings.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "tests/unit/case_names.h"
#include "tests/unit/compiler/ilist_test_support.h"
#include "tests/unit/kernel/capture.h"

namespace {

using Lines = std::vector<std::string>;

// Adds an output capture to the instruction-list engine. Tests write words to the I-list or fill
// the name tables directly, run one listing routine, and compare the captured lines and the number
// of PRINTB calls.
class Listing : public IlistEngine {
protected:
    // Lists I-list words first..last and returns the lines written.
    Lines translate(int32_t first, int32_t last) {
        // Clears first, so that the lines returned belong to this call alone and not to an earlier
        // listing or error message in the same test.
        cap_.clear();
        TRANSLATE_ILIST(work(), st(), st().ILISTH, first, last);
        return cap_.lines();
    }
    // NUMINS is the number of words written so far, so it is also the number of the last word and
    // the range covers the whole list.
    Lines translate_all() { return translate(1, st().NUMINS); }

    OutputCapture cap_;
};

TEST_F(Listing, ExampleRowInTheListingLayout) {
    append_example_row();
    // The number before each bracket is a word position, not a line count. It steps by the
    // instruction's size: BEGROW takes one word, LINEMARK two, and PUSHN three, its opcode and two
    // words for the double, so 13 is followed by 16.
    const Lines expected = {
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
    EXPECT_EQ(translate_all(), expected);
    EXPECT_EQ(cap_.printb_calls, 1);
}

// The range is 12 to 14 and PUSHN fills words 13 to 15. LAST is compared with the opcode's
// position, so PUSHN is listed whole, and SUB at 16 is left out.
TEST_F(Listing, RangeEndsWithTheLastOpcodeAtOrBeforeLast) {
    append_example_row();
    // LAST inside the PUSHN's operand words: the PUSHN is still listed whole.
    const Lines lines = translate(12, 14);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "        13)   PUSHN             0.10000000E+02");
}

// FIRST after LAST is a valid empty range: no line is written, but the closing flush still happens
// once.
TEST_F(Listing, EmptyRangePrintsNothingButFlushes) {
    append_example_row();
    EXPECT_TRUE(translate(5, 4).empty());
    EXPECT_EQ(cap_.printb_calls, 1);
}

TEST_F(Listing, ForFrameShowsSetNamesAndJumpOffsets) {
    const int32_t x = add_scalar("X");
    const int32_t s = add_set_name("PLANTS");
    APPEND_INSTRUCTION(work(), st(), OP_BEGFOR);
    // Returns where GETNEXT stands. The loop tail needs this position to tie the two jumps
    // together, so it must be kept until the body has been written.
    const int32_t getnext = APPEND_SET_LOOP_HEAD(work(), st(), s);
    APPEND_INSTRUCTION(work(), st(), OP_BEGROW);
    APPEND_INSTRUCTION(work(), st(), OP_PUSHV, x);
    APPEND_PUSHN(work(), st(), 5.0);
    APPEND_INSTRUCTION(work(), st(), OP_SUB);
    APPEND_INSTRUCTION(work(), st(), OP_ENDROW, ROW_KIND_LESS);
    APPEND_SET_LOOP_TAIL(work(), st(), getnext);
    APPEND_INSTRUCTION(work(), st(), OP_ENDFOR);
    // Jump offsets count from the operand word. GETNEXT's operand is word 5, and 5 + 12 = 17 is
    // POPSET, the way out of the loop. GOTO's operand is word 16, and 16 - 12 = 4 is GETNEXT
    // again. Adding words to the body changes both.
    const Lines expected = {
        "         1)   BEGFOR",
        "         2)   SETUP          PLANTS",
        "         4)   GETNEXT           12",
        "         6)   BEGROW",
        "         7)   PUSHV          X",
        "         9)   PUSHN             0.50000000E+01",
        "        12)   SUB",
        "        13)   ENDROW               LT",
        "        15)   GOTO             -12",
        "        17)   POPSET",
        "        18)   ENDFOR",
    };
    EXPECT_EQ(translate_all(), expected);
}

// The text is packed four characters to a word. Nine characters take three words, and with the
// opcode and the length word that makes five, so WRITE is at word 6. The listing shows the length,
// not the text.
TEST_F(Listing, TextOperandShowsItsLengthAndIsSteppedOver) {
    APPEND_PUSH_STR(work(), st(), "NINE CHAR", 9);
    APPEND_INSTRUCTION(work(), st(), OP_WRITE, 1);
    const Lines expected = {
        "         1)   PUSH STR                9",
        "         6)   WRITE              1",
    };
    EXPECT_EQ(translate_all(), expected);
}

TEST_F(Listing, RowKindsAsLettersAndAnUnknownKindFlagged) {
    // Runs through the seven known kinds from -2 to 4 in the order of the letters array below.
    for (int32_t k = -2; k <= 4; ++k) APPEND_INSTRUCTION(work(), st(), OP_ENDROW, k);
    APPEND_INSTRUCTION(work(), st(), OP_ENDROW, 7);
    const Lines lines = translate_all();
    ASSERT_EQ(lines.size(), 8u);
    const char* letters[] = {"MN", "GT", "EQ", "LT", "MX", "VT", "ST"};
    for (int k = 0; k < 7; ++k) {
        // Each ENDROW takes two words, so entry k stands at word 2k + 1. The number is padded on
        // the left to ten characters, which keeps the column straight from 1 to 13.
        EXPECT_EQ(lines[k], std::string(10 - std::to_string(2 * k + 1).size(), ' ') + std::to_string(2 * k + 1) +
                                ")   ENDROW               " + letters[k]);
    }
    // An unknown kind is flagged with its number but does not stop the listing, unlike an unknown
    // opcode.
    EXPECT_EQ(lines[7], "        15)   ENDROW         *****>      7");
}

TEST_F(Listing, OutputLinkListsOneObjectLinePerObjectAndNoneForALinemark) {
    // @OLE('F.XLSX') = A, @STATUS(),  B;  B on line 2.
    APPEND_PUSH_STR(work(), st(), "F.XLSX", 6);
    // The link head fills words 5 to 8 and is followed by pairs. RHS is 3 and counts objects 7,
    // @STATUS() and 8; the LINEMARK pair in between is not counted and prints nothing, but its two
    // words must be stepped over. ADD is therefore at 17.
    raw({OP_OLE, LINK_DIRECTION_OUTPUT, 1, 3, 7, 2, -1, -1, OP_LINEMARK, 2, 8, 0, OP_ADD});
    const Lines expected = {
        "         1)   PUSH STR                6",
        "         5)   OLE         OUTPUT     LHS=       1   RHS=       3",
        "                 OBJ=           7 MOD=           2",
        "                 @STATUS()",
        "                 OBJ=           8 MOD=           0",
        "        17)   ADD",
    };
    EXPECT_EQ(translate_all(), expected);
}

// An input link has no object pairs behind its head, so the next opcode follows after four words.
// Reading RHS pairs here, as for output, would swallow the ADD.
TEST_F(Listing, InputLinkHasNoObjectLines) {
    raw({OP_ODBC, LINK_DIRECTION_INPUT, 2, 1, OP_ADD});
    const Lines expected = {
        "         1)   ODBC        INPUT      LHS=       2   RHS=       1",
        "         5)   ADD",
    };
    EXPECT_EQ(translate_all(), expected);
}

TEST_F(Listing, OperandFormsOfTheOtherInstructions) {
    const int32_t s = add_set_name("CITIES");
    add_set_name("LINKS");
    const int32_t a1 = add_attribute("DEMAND");
    const int32_t a2 = add_attribute("CAPACITY");
    const int32_t m = add_submodel("SUBA");
    add_submodel("SUBB");
    // Entry k is where set k's attributes start, and the next entry closes the range. CITIES has 1
    // to 2, while LINKS has 3 to 2, which is empty.
    int_table(st().SETATTRH, {1, 3, 3});  // CITIES owns attributes 1 and 2
    // The first operand is the attribute's place within the set, not its table number: the second
    // attribute of CITIES is CAPACITY.
    raw({OP_PUSHS, 2, s});                       // 1
    raw({OP_NOP_CLOSE, 44});                     // 4
    raw({OP_GENSCEN, 3});                        // 6
    // A set number of 0 is printed as unknown here and the listing goes on, whereas an attribute
    // or submodel number below 1 ends it in the tests further down.
    raw({OP_PUSHSETN, 0});                       // 8
    raw({OP_INDEX, 2});                          // 10
    // The word after the opcode is a count, and that many submodel numbers follow, each listed on
    // its own line.
    raw({OP_SOLVE, 2, 1, 2});                    // 12
    // The count of 2 covers two pairs of name number and kind. The pair with -4 is listed as an
    // attribute with the decreasing mark, the pair with 1 as a set.
    raw({OP_RANK, 2, a1, -4, s, 1});             // 16
    raw({OP_PSHATREF, a2});                      // 22
    raw({OP_PSHSTREF, s});                       // 24
    raw({OP_PUSHSUBM, m});                       // 26
    raw({OP_PUSH_ATX, 1});                       // 28
    raw({18});                                   // 30: a code named "X" is one word
    APPEND_INSTRUCTION(work(), st(), OP_ITERATESET, s);  // 31
    // Each text is a length word and its packed characters: "MON" takes words 33 and 34, "FRIDAY"
    // words 35 to 37. That puts ADD at 38.
    APPEND_ILIST_TEXT(work(), st(), "MON", 3);
    APPEND_ILIST_TEXT(work(), st(), "FRIDAY", 6);
    raw({OP_ADD});                               // 38
    // NOP ) and ITERATESET are listed with the number of their operand word, 5 and 32, although
    // their opcodes stand at 4 and 31. The other lines show the opcode's own position.
    const Lines expected = {
        "         1)   PUSHS          CAPACITY",
        "         5)   NOP )           44",
        "         6)   GENSCEN              3",
        "         8)   PUSHSETN       <UNKNOWN=0>",
        "        10)   INDEX          LINKS",
        "        12)   SOLVE",
        "                    SUBA",
        "                    SUBB",
        "        16)   RANK",
        "                     DEMAND",
        "                       (DECREASING)",
        "                     CITIES",
        "        22)   PSHATREF",
        "                    CAPACITY",
        "        24)   PSHSTREF",
        "                    CITIES",
        "        26)   PUSHSUBM       SUBA",
        "        28)   PUSH ATX           1",
        "        30)   X",
        "        32)   ITERATESET     CITIES",
        "                 STRING 1: MON",
        "                 STRING 2: FRIDAY",
        "        38)   ADD",
    };
    EXPECT_EQ(translate_all(), expected);
}

// The name has 39 characters. PUSHSETN shows the first 32, while SETUP shows the same name in
// full, so the two must not share one width.
TEST_F(Listing, LongSetNameIsCutToThirtyTwoCharactersInPushsetn) {
    const std::string longname = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ";
    const int32_t s = add_set_name(longname);
    raw({OP_PUSHSETN, s, OP_SETUP, s});
    const Lines lines = translate_all();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "         1)   PUSHSETN       " + longname.substr(0, 32));
    EXPECT_EQ(lines[1], "         3)   SETUP          " + longname);
}

// One I-list fragment that the translator must refuse, with a short reason that serves both as the
// failure message and as the name of the test case.
struct StopCase {
    std::vector<int32_t> words;
    const char* why;
};

// GoogleTest builds the case name from this output through PrintToStringParamName, so the text
// must come out as a valid test name, without blanks or signs.
void PrintTo(const StopCase& c, std::ostream* os) { *os << case_names::phrase(c.why); }

class ListingRejects : public Listing, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ListingRejects, StopsWithError9999AndNoFlushOfItsOwn) {
    st().ERRDLG = 0;  // the error header on the terminal
    // What error 9999 alone writes and flushes.
    cap_.clear();
    // Raising the error alone first records its lines and its flushes. The test can then compare
    // against them without writing out the error text, which belongs to another module.
    ERRMSH(work(), st(), ERR_OPTIMIZER_FAILURE);
    const Lines error_lines = cap_.lines();
    const int error_flushes = cap_.printb_calls;

    // ADD before the bad code shows that lines already listed stay; SUB after it shows that
    // nothing is listed once the translator has stopped.
    raw({OP_ADD});
    raw(GetParam().words);
    raw({OP_SUB});
    Lines expected = {"         1)   ADD"};
    expected.insert(expected.end(), error_lines.begin(), error_lines.end());
    EXPECT_EQ(translate_all(), expected) << GetParam().why;
    // Checks the captured text for the code itself, since the comparison above would also pass if
    // the error routine wrote nothing in both runs.
    EXPECT_NE(cap_.text().find("[Error Code: 9999]"), std::string::npos) << cap_.text();
    // The count equals that of the error message alone, so the translator must return at once and
    // skip the flush that ends a normal listing.
    EXPECT_EQ(cap_.printb_calls, error_flushes);
}

// Two codes lie outside the opcode table and two lie inside it but have no usable name, so a check
// of the range alone is not enough.
INSTANTIATE_TEST_SUITE_P(Codes, ListingRejects,
                         ::testing::Values(StopCase{{-68}, "below the table"}, StopCase{{337}, "above the table"},
                                           StopCase{{133}, "named ?"}, StopCase{{243}, "repeated name"}),
                         ::testing::PrintToStringParamName());

// The variable number is checked before it is used to look up a name. The PUSHV line is not
// written even in part, SUB is not reached, and the flush still happens.
TEST_F(Listing, VariableNumberBelowOneHaltsTheTranslation) {
    raw({OP_ADD, OP_PUSHV, 0, OP_SUB});
    const Lines expected = {
        "         1)   ADD",
        " *** HALTING TRANSLATION DUE TO ERROR ***",
    };
    EXPECT_EQ(translate_all(), expected);
    EXPECT_EQ(cap_.printb_calls, 1);
}

TEST_F(Listing, SubmodelNumberBelowOneHaltsTheTranslation) {
    raw({OP_PUSHSUBM, -1, OP_SUB});
    const Lines expected = {" *** HALTING TRANSLATION DUE TO ERROR ***"};
    EXPECT_EQ(translate_all(), expected);
    EXPECT_EQ(cap_.printb_calls, 1);
}

// The set number 0 cannot be used to find the attribute's range, so the listing ends with the
// bad-list line. This way out makes no flush, unlike the halt in the two tests above.
TEST_F(Listing, AttributeOfSetBelowOneEndsTheListingAsBad) {
    raw({OP_PUSHS, 1, 0, OP_SUB});
    const Lines expected = {"  ********* I LIST BAD **********"};
    EXPECT_EQ(translate_all(), expected);
    EXPECT_EQ(cap_.printb_calls, 0);
}

TEST_F(Listing, OperandsRunningPastTheBlockEndTheListingAsBad) {
    int32_t status = 0;
    // Asks for room for no words, just so that the block exists before its size is read on the
    // next line.
    ILIST_ENSURE_ROOM(work(), st(), 0, status);
    const int32_t size = st().BLKSIZE[st().ILISTH];
    // A PUSH STR whose length word claims more words than the block holds.
    for (int32_t i = 1; i < size - 1; ++i) APPEND_INSTRUCTION(work(), st(), OP_NOP);
    raw({OP_PUSH_STR, 4000});
    // The range starts at the PUSH STR itself, so that the one line expected is not buried under
    // the NOP lines.
    const Lines lines = translate(size - 1, size - 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  ********* I LIST BAD **********");
}

// ---- DUMP_SUBMODEL ----

TEST_F(Listing, SubmodelDumpListsEveryCodeBlock) {
    append_example_row();  // statement 1: words 1..18
    APPEND_INSTRUCTION(work(), st(), OP_BEGROW);  // statement 2: words 19..23
    APPEND_INSTRUCTION(work(), st(), OP_PUSHV, 1);
    APPEND_INSTRUCTION(work(), st(), OP_ENDROW, ROW_KIND_MAXIMIZE);
    st().NUMEXP = 2;
    // The last entry closes statement 2: its words run from 19 to 24 - 1 = 23. Without taking the
    // magnitude, statement 1 would end at -20 and be listed as empty.
    int_table(st().STMTH, {1, -19, 24});  // a negated entry is a flag: its magnitude counts
    add_set_name("S1");
    add_set_name("S2");
    // Set 1 starts and ends at 1, so it has no condition and gets no heading. Set 2 has words 1 to
    // 3, and they are numbered from 1 because the conditions have a block of their own.
    int_table(st().SETCONDBEGH, {1, 1, 4});
    int_table(st().SETCONDH, {OP_PUSH_ATX, 1, OP_ADD});
    add_submodel("SUB1");
    int_table(st().SUBMRANGEH, {1, 2});
    st().NOUTPROG = 2;
    // The first output program is empty and is passed over; the second holds words 1 and 2. The
    // heading shows the program's own number, 2, not a count of those printed.
    int_table(st().OUTPROGBEGH, {1, 1, 3});
    int_table(st().OUTPROGH, {OP_PUSHV, 1});
    add_attribute("COV");
    st().NPOSD = 1;
    int_table(st().POSDH, {1});

    cap_.clear();
    DUMP_SUBMODEL(work(), st());
    const Lines expected = {
        "",
        "    EXPRESSION:      1",
        "    ------------------",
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
        "",
        "    EXPRESSION:      2",
        "    ------------------",
        "        19)   BEGROW",
        "        20)   PUSHV          X",
        "        22)   ENDROW               MX",
        "",
        "",
        "    SET CONDITION ON SET:      2",
        "    ------------------",
        "         1)   PUSH ATX           1",
        "         3)   ADD",
        "",
        " SUBMODEL:                               EXPRESSION POINTERS:",
        "    SUB1                                       1           2",
        "",
        "    @WRITE() INS LIST:      2",
        "    ------------------",
        "         1)   PUSHV          X",
        "",
        "    POSD MATRICES:      1",
        "    ---------------------",
        "         COV",
    };
    EXPECT_EQ(cap_.lines(), expected);
    // One flush comes from each code block translated: two statements, one set condition and one
    // output program. The headings and the name tables add none.
    EXPECT_EQ(cap_.printb_calls, 4);
}

TEST_F(Listing, SubmodelDumpOfAnEmptyModelPrintsNothing) {
    cap_.clear();
    DUMP_SUBMODEL(work(), st());
    EXPECT_TRUE(cap_.lines().empty());
}

// ---- DUMP_PROCEDURES ----

TEST_F(Listing, ProcedureDumpWithoutProceduresPrintsNothing) {
    cap_.clear();
    DUMP_PROCEDURES(work(), st());
    EXPECT_TRUE(cap_.lines().empty());
    // Looks at the pending output as well, because text without a finished line would not show up
    // in lines().
    EXPECT_TRUE(cap_.pending().empty());
}

TEST_F(Listing, ProcedureDumpShowsCountsNamesParametersAndStarts) {
    add_procedure("MYPROC");
    add_procedure("OTHERPROCEDURENAMELONG");
    int_table(st().PROCNPARH, {2, 0});
    // The entries are the first words of the two procedures, and 20 closes the last one. The
    // listing shows only the starts 1 and 13.
    int_table(st().PROCBEGH, {1, 13, 20});
    cap_.clear();
    DUMP_PROCEDURES(work(), st());
    // Names are cut to 16 characters to keep the columns, so the second one ends in "NA". The 64
    // is MAXPROCS, the size of the engine's name table, and changes if that table is set up or
    // grown differently.
    const Lines expected = {
        "",
        "",
        "    PROC COUNT=     2 MAX PROCS =      64",
        "",
        "    PROC ID   NAME/ARGS         ARGS   INS PTR",
        "          1   MYPROC               2         1",
        "          2   OTHERPROCEDURENA     0        13",
        "",
        "",
    };
    EXPECT_EQ(cap_.lines(), expected);
}

// ---- DUMP_DERIVED_SETS ----

TEST_F(Listing, SetDumpWithoutSetsPrintsNothing) {
    cap_.clear();
    DUMP_DERIVED_SETS(work(), st());
    EXPECT_TRUE(cap_.lines().empty());
}

TEST_F(Listing, SetDumpShowsTablesMembersAndTuples) {
    // CITY: primitive, members A B C; LINKS(CITY, CITY): sparse, 3 members.
    add_set_name("CITY");
    add_set_name("LINKS");
    add_member("A");
    add_member("B");
    add_member("C");
    add_attribute("DEMAND");
    add_attribute("FLOW");
    // CITY's range in the index list is empty, which makes it primitive. LINKS has entries 1 and
    // 2, and both name set 1, CITY.
    int_table(st().SETIXBEGH, {1, 1, 3});
    int_table(st().IXSETLSTH, {1, 1});
    int_table(st().SETATTRH, {1, 2, 3});
    int_table(st().SETCARDH, {3, 3});
    int_table(st().SETELEMH, {1, 0});
    int_table(st().SETVARH, {98, 95});
    int_table(st().SETI4H, {-1, 0});
    BLOCK_HANDLE tuples = 0;
    // Three members with two indexes each, stored one after the other: (A,B), (A,C) and (B,C). The
    // dump lists the six numbers singly. The block must be made before the next table, which
    // stores its handle.
    int_table(tuples, {1, 2, 1, 3, 2, 3});
    int_table(st().SETTUPH, {0, tuples});
    int_table(st().ATTRSETH, {1, 2});
    st().NVARS = 6;
    st().SETHCOLL = 5;
    st().SETHLOOK = 123;
    st().SETHGROW = 1;

    cap_.clear();
    DUMP_DERIVED_SETS(work(), st());
    // The "---" line after the last set shows the closing entries of the two pointer tables, 3 and
    // 3, from which the ranges of set 2 can be read.
    const Lines expected = {
        "",
        "",
        "    SETS=     2 ATTRIBUTES=     2 VARS =       6",
        "",
        "    SET COLLISIONS=         5 LOOKUPS=         123 SET REHASHES=     1",
        "",
        "                     PTR TO      PTR TO      NO. OF   START OF  START OF",
        "    INDEX  SET NAME  INDEX STUB  ATTR STUB   ENTRIES  INDX ENT  ATTR ENT",
        "           (KSNAME)  (LXSTUB)    (LASTUB)    (IHSMNMEMS) (INXNTR)  (INANTR)  (ITSDNS)",
        "    ------------------------------------------------------------------------------",
        "       1)   CITY           1           1         3         1        98        -1",
        "       2)   LINKS          1           2         3         0        95         0",
        "       3)   ---            3           3",
        "",
        "    SET        PRIM SET ELEMENTS",
        "    (KSNAME)   (KPNAME)",
        "    ----------------------------",
        "    CITY",
        "               A",
        "               B",
        "               C",
        "",
        "     DERIVED SET ELEMENTS (IHSMLIST)",
        "     -------------------------------",
        "     LINKS",
        "       1)       1",
        "       2)       2",
        "       3)       1",
        "       4)       3",
        "       5)       2",
        "       6)       3",
        "",
        "    INDEX STUB LIST:",
        "    INDEX     ID OF SET",
        "              (NDXSTB)",
        "    -------------------",
        "       1)             1",
        "       2)             1",
        "",
        "    ATTRIBUTE STUB LIST:",
        "    INDEX   NAME     ID OF OWNER",
        "            (KANAME)    (IDOWNR)",
        "    ----------------------------",
        "       1)   DEMAND             1",
        "       2)   FLOW               2",
        "",
    };
    EXPECT_EQ(cap_.lines(), expected);
}

// PAIRS has no tuple block, its handle being 0, and its SETI4H entry is -1 where the sparse LINKS
// has 0. The dump must print its name with no rows and must not try to read a tuple list.
TEST_F(Listing, DenseDerivedSetListsNoTuples) {
    add_set_name("I");
    add_set_name("PAIRS");
    add_member("1");
    int_table(st().SETIXBEGH, {1, 1, 3});
    int_table(st().IXSETLSTH, {1, 1});
    int_table(st().SETATTRH, {1, 1, 1});
    int_table(st().SETCARDH, {1, 1});
    int_table(st().SETELEMH, {1, 0});
    int_table(st().SETVARH, {0, 0});
    int_table(st().SETI4H, {-1, -1});
    int_table(st().SETTUPH, {0, 0});
    cap_.clear();
    DUMP_DERIVED_SETS(work(), st());
    const Lines& lines = cap_.lines();
    size_t at = 0;
    while (at < lines.size() && lines[at] != "     PAIRS") ++at;
    // Fails if the heading was not found, and also makes sure that the two lines read below exist.
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at + 1], "");
    EXPECT_EQ(lines[at + 2], "    INDEX STUB LIST:");
}

TEST_F(Listing, CalcSectionTraceFramesTheListing) {
    APPEND_INSTRUCTION(work(), st(), OP_ADD);
    APPEND_INSTRUCTION(work(), st(), OP_SUB);
    cap_.clear();
    // Listing starts at word 2, so the ADD in word 1 is left out and SUB keeps its position in the
    // whole list.
    LIST_CALC_SECTION(work(), st(), 2, false);
    const Lines expected = {"", "  CALC/PROC SECTION I-LIST:", "         2)   SUB", ""};
    EXPECT_EQ(cap_.lines(), expected);
}

}  // namespace
