// DATA and INIT sections: values placed row-wise into the targets' columns,
// broadcasts, sets sized or defined by an item, run-time input, and the
// failures of items.
#include <algorithm>
#include <string>

#include "engine/kernel/error_codes.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

class DataSection : public SectionEngine {};

// Ends with a blank so that a section can be appended directly. X and Y have three places each,
// hence two targets take either six values or two.
const std::string kThreeMembers = "SETS: S /A B,C/: X, Y; ENDSETS ";

// The values form the rows (1, 2), (3, 4) and (5, 6), one row per member, so X receives the first
// of each pair.
TEST_F(DataSection, ValuesGoRowWiseToTheColumns) {
    ASSERT_TRUE(compile(kThreeMembers + "DATA: X, Y = 1 2 3 4 5 6; ENDDATA")) << output();
    EXPECT_EQ(values("X", 3), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(values("Y", 3), (std::vector<double>{2, 4, 6}));
    // Status 6 marks a variable given its value in DATA. A run-time question gives 5 instead, and
    // an INIT value leaves 0.
    for (int32_t m = 1; m <= 3; ++m) EXPECT_EQ(status_of(attr_var("X", m)), 6);
    EXPECT_EQ(st().COMPSECTION, 0);
    EXPECT_EQ(st().NUMEXP, 0);  // nothing of a data item reaches the I-list
}

// Two values for two targets make a single row, which is repeated for all three members. Four
// values would be neither one row nor three, and are refused with message 29.
TEST_F(DataSection, OneValuePerColumnIsBroadcast) {
    ASSERT_TRUE(compile(kThreeMembers + "DATA: X, Y = 1 2; ENDDATA")) << output();
    EXPECT_EQ(values("X", 3), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(values("Y", 3), (std::vector<double>{2, 2, 2}));
}

// Signs belong to the number that follows and never combine it with the value before: the text
// yields -1, then 2 from the two minus signs, then 3.
TEST_F(DataSection, NegativeNumbersAndSigns) {
    ASSERT_TRUE(compile(kThreeMembers + "DATA: X = -1 - -2 +3; ENDDATA")) << output();
    EXPECT_EQ(values("X", 3), (std::vector<double>{-1, 2, 3}));
}

// The set's size comes from the item: 6 values over 2 targets give 3 members, named by their
// positions. Five values do not divide evenly and fail with message 156.
TEST_F(DataSection, SixValuesSizeAMemberlessSet) {
    ASSERT_TRUE(compile("SETS: S: X, Y; ENDSETS DATA: X, Y = 1 2 3 4 5 6; ENDDATA")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(values("X", 3), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(values("Y", 3), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(status_of(attr_var("Y", 3)), 6);
}

// The position in the row decides how a token is read. In the last row, 3 3, the first is a
// member's name and the second is its value for X.
TEST_F(DataSection, ASetTargetGetsItsMembers) {
    ASSERT_TRUE(compile("SETS: S: X; ENDSETS DATA: S, X = A 1 B 2 3 3; ENDDATA")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"A", "B", "3"}));
    EXPECT_EQ(values("X", 3), (std::vector<double>{1, 2, 3}));
}

// The range is expanded by its trailing number, so M2 becomes a member although the text does not
// mention it.
TEST_F(DataSection, ARangeDefinesTheMembers) {
    ASSERT_TRUE(compile("SETS: S: X; ENDSETS DATA: S = M1 .. M3; ENDDATA")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"M1", "M2", "M3"}));
}

// The name 007 keeps its leading zeros, which would be lost if the token passed through a number.
TEST_F(DataSection, DigitMemberNamesAreReadAsNames) {
    ASSERT_TRUE(compile("SETS: S: X; ENDSETS DATA: S = 10 20 007; ENDDATA")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"10", "20", "007"}));
}

// The same question mark in DATA would enter RTASK and set status 5; here the variable goes to
// RTINIT alone.
TEST_F(DataSection, QuestionMarkInInitJoinsTheInitList) {
    ASSERT_TRUE(compile("INIT: P = ?; ENDINIT")) << output();
    const int32_t v = scalar_var("P");
    ASSERT_EQ(st().NRTINIT, 1);
    EXPECT_EQ(int_entry(st().RTINITH, 1), v);
    EXPECT_EQ(st().NRTASK, 0);
    EXPECT_NE(status_of(v), 5);
}

TEST_F(DataSection, BroadcastQuestionMarkAsksForEveryMember) {
    ASSERT_TRUE(compile(kThreeMembers + "DATA: X = ?; ENDDATA")) << output();
    // One question mark gives one entry per member, not one for the attribute.
    EXPECT_EQ(st().NRTASK, 3);
    for (int32_t m = 1; m <= 3; ++m) EXPECT_EQ(status_of(attr_var("X", m)), 5);
}

// A has no members yet, so neither A nor the pairs of C have a size until a DATA item supplies the
// row names. With three members in B, a row for A and Z is one name followed by three values.
const std::string kFrame = "SETS: A; B /U V W/; C(A, B): Z; ENDSETS ";

// The two row names define A, and C then receives all 2 * 3 pairs. Z is filled with B running
// fastest, so R2 with U is the fourth entry.
TEST_F(DataSection, PairListRowsDefineTheFirstSetAndFillTheTable) {
    ASSERT_TRUE(compile(kFrame + "DATA: A, Z = R1 1 2 3 R2 4 5 6; ENDDATA")) << output();
    EXPECT_EQ(members("A"), (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(card("C"), 6);
    EXPECT_EQ(values("Z", 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(status_of(attr_var("Z", 6)), 6);
}

// The name is recognised by its place, the first of each four tokens, so 2020 is not counted among
// the values.
TEST_F(DataSection, PairListRowNamesMayBeDigits) {
    ASSERT_TRUE(compile(kFrame + "DATA: A, Z = 2020 1 2 3 2021 4 5 6; ENDDATA")) << output();
    EXPECT_EQ(members("A"), (std::vector<std::string>{"2020", "2021"}));
}

TEST_F(DataSection, PairListFailures) {
    // R2 stands where the third value of row R1 is due.
    EXPECT_FALSE(compile(kFrame + "DATA: A, Z = R1 1 2 R2 4 5 6; ENDDATA"));
    EXPECT_EQ(error_code(), ERR_SYNTAX_ERROR) << output();  // a name inside a row
    // The input ends with two of the three values that the row needs.
    EXPECT_FALSE(compile(kFrame + "DATA: A, Z = R1 1 2; ENDDATA"));
    EXPECT_EQ(error_code(), ERR_INCORRECT_NUMBER_ARGUMENTS_DATA) << output();
    // Here the set being defined is the second parent of C, so the rows do not fit the pair-list
    // form.
    EXPECT_FALSE(compile("SETS: A; B /U V/; C(B, A): Z; ENDSETS DATA: A, Z = R1 1 2; ENDDATA"));
    EXPECT_EQ(error_code(), ERR_INVALID_DATA_FRAME_INPUT) << output();
}

// Neither name is declared beforehand; the DATA item itself creates the scalars.
TEST_F(DataSection, ScalarsAndANewScalar) {
    ASSERT_TRUE(compile("DATA: P, Q = 4 5; ENDDATA")) << output();
    EXPECT_EQ(real(st().VARVALH, scalar_var("P")), 4);
    EXPECT_EQ(real(st().VARVALH, scalar_var("Q")), 5);
    EXPECT_EQ(status_of(scalar_var("Q")), 6);
}

TEST_F(DataSection, QuestionMarkAsksAtRunTime) {
    ASSERT_TRUE(compile("DATA: P = ?; ENDDATA")) << output();
    const int32_t v = scalar_var("P");
    EXPECT_EQ(status_of(v), 5);
    // Until the question is answered the variable holds PINF, and the question counts as one
    // external reference.
    EXPECT_EQ(real(st().VARVALH, v), st().PINF);
    ASSERT_EQ(st().NRTASK, 1);
    EXPECT_EQ(int_entry(st().RTASKH, 1), v);
    EXPECT_EQ(st().NEXTREFS, 1);
}

// An empty place between commas still uses up a position, so 3 goes to the third member and not to
// the second.
TEST_F(DataSection, ConsecutiveCommasLeaveTheVariableUnchanged) {
    ASSERT_TRUE(compile(kThreeMembers + "DATA: X = 1,,3; ENDDATA")) << output();
    EXPECT_EQ(values("X", 3)[0], 1);
    EXPECT_EQ(values("X", 3)[2], 3);
    EXPECT_NE(status_of(attr_var("X", 2)), 6);
}

// P keeps 1 because its DATA value comes first and INIT may not replace it. Q has no DATA value,
// so it takes 3 without being fixed.
TEST_F(DataSection, InitValuesDoNotOverrideData) {
    ASSERT_TRUE(compile("DATA: P = 1; ENDDATA INIT: P = 2; Q = 3; ENDINIT")) << output();
    EXPECT_EQ(real(st().VARVALH, scalar_var("P")), 1);
    EXPECT_EQ(real(st().VARVALH, scalar_var("Q")), 3);
    EXPECT_EQ(status_of(scalar_var("Q")), 0);  // a starting value only
}

// Each row holds one member name per parent and then the value: 1 U 7 and 2 V 8. The leading 1 and
// 2 are names in A, and only the two listed pairs of the possible four join C.
TEST_F(DataSection, DerivedSetDefinedByTuples) {
    ASSERT_TRUE(compile("SETS: A /1 2/; B /U V/; C(A, B): Z; ENDSETS DATA: C, Z = 1 U 7 2 V 8; ENDDATA"))
        << output();
    EXPECT_EQ(card("C"), 2);
    EXPECT_EQ(values("Z", 2), (std::vector<double>{7, 8}));
}

TEST_F(DataSection, SetsMayFollowADataSection) {
    ASSERT_TRUE(compile("DATA: P = 1; ENDDATA SETS: S /A/: X; ENDSETS INIT: Q = 2; ENDINIT SETS: T; ENDSETS"))
        << output();
    EXPECT_EQ(card("S"), 1);
    // T is counted although it has no members.
    EXPECT_EQ(st().NSETS, 2);
}

TEST_F(DataSection, QrandDrawsAStratifiedSample) {
    ASSERT_TRUE(compile("SETS: S /A B C D/: X; ENDSETS DATA: X = @QRAND(7); ENDDATA")) << output();
    std::vector<double> v = values("X", 4);
    for (int32_t m = 1; m <= 4; ++m) EXPECT_EQ(status_of(attr_var("X", m)), 6);
    // One value in each quarter of (0, 1).
    std::sort(v.begin(), v.end());
    for (size_t k = 0; k < v.size(); ++k) {
        EXPECT_GT(v[k], 0.25 * static_cast<double>(k));
        EXPECT_LT(v[k], 0.25 * static_cast<double>(k + 1));
    }
    EXPECT_EQ(st().NEXTREFS, 1);
    // The same seed, given by a scalar fixed in DATA, draws the same sample.
    const std::vector<double> first = values("X", 4);
    // N is fixed in a section of its own before it is used; a seed without a known value is
    // refused with message 189.
    ASSERT_TRUE(compile("SETS: S /A B C D/: X; ENDSETS DATA: N = 7; ENDDATA DATA: X = @QRAND(N); ENDDATA"))
        << output();
    EXPECT_EQ(values("X", 4), first);
}

// C has no member list, so it holds all six pairs. A derived set with listed pairs is refused with
// message 188.
TEST_F(DataSection, QrandFillsATwoIndexAttribute) {
    ASSERT_TRUE(compile("SETS: A /1 2/; B /U V W/; C(A, B): Z; ENDSETS DATA: Z = @QRAND(); ENDDATA")) << output();
    for (double x : values("Z", 6)) {
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
}

// One refused model and the message it must give. The name becomes part of the test's name, so it
// must be unique and use characters googletest accepts there.
struct DataFailure {
    const char* name;
    std::string model;
    int32_t code;
};

// googletest finds this by argument lookup and prints the short name in failure output instead of
// the object's bytes.
void PrintTo(const DataFailure& c, std::ostream* os) { *os << c.name; }

class DataFailures : public SectionEngine, public ::testing::WithParamInterface<DataFailure> {};

TEST_P(DataFailures, ReportsItsMessage) {
    EXPECT_FALSE(compile(GetParam().model));
    EXPECT_EQ(error_code(), GetParam().code) << output();
}

// The codes separate failures that look alike. QRAND gives 186 when the target is a set, a scalar
// or an attribute of a memberless set, 187 for two targets, 188 for a sparse set and 189 for an
// unknown seed. Value counts give 29 when the set has members and 156 when it has none.
INSTANTIATE_TEST_SUITE_P(
    Messages, DataFailures,
    ::testing::Values(
        DataFailure{"FourValuesForThreeMembersTwoColumns", kThreeMembers + "DATA: X, Y = 1 2 3 4; ENDDATA", 29},
        DataFailure{"TooManyValues", kThreeMembers + "DATA: X = 1 2 3 4; ENDDATA", 29},
        DataFailure{"FiveValuesForAMemberlessSet", "SETS: S: X, Y; ENDSETS DATA: X, Y = 1 2 3 4 5; ENDDATA", 156},
        DataFailure{"SecondDataValue", "DATA: P = 1; P = 2; ENDDATA", 214},
        DataFailure{"QuestionMarkForAMember", "SETS: S: X; ENDSETS DATA: S = ?; ENDDATA", 169},
        DataFailure{"RowNameAsTarget", "[R] P >= 1; DATA: R = 1; ENDDATA", 28},
        DataFailure{"SetInInit", "SETS: S: X; ENDSETS INIT: S = A B; ENDINIT", 153},
        DataFailure{"SetDefinedTwice", "SETS: S /A/: X; ENDSETS DATA: S = B; ENDDATA", 154},
        DataFailure{"MixedTargets", "SETS: S /A/: X; T /B/: Y; ENDSETS DATA: X, Y = 1 2; ENDDATA", 16},
        DataFailure{"NameForAValue", kThreeMembers + "DATA: X = A B C; ENDDATA", 11},
        DataFailure{"MemberNotInParent",
                    "SETS: A /1 2/; C(A): Z; ENDSETS DATA: C = 3; ENDDATA", 39},
        DataFailure{"WkxIsGone", "DATA: P = @WKX('f'); ENDDATA", 192},
        DataFailure{"TextLinkReportsAMissingFile", "DATA: P = @TEXT('values.txt'); ENDDATA", 55},
        DataFailure{"TextLinkNeedsOneFile", "DATA: P = @TEXT('a', 'b'); ENDDATA", 60},
        DataFailure{"DataInsideData", "DATA: DATA: ENDDATA", 11},
        DataFailure{"QrandForASet", "SETS: S: X; ENDSETS DATA: S = @QRAND(); ENDDATA", 186},
        DataFailure{"QrandForAMemberlessSet", "SETS: S: X; ENDSETS DATA: X = @QRAND(); ENDDATA", 186},
        DataFailure{"QrandForAScalar", "DATA: P = @QRAND(); ENDDATA", 186},
        DataFailure{"QrandForTwoTargets", kThreeMembers + "DATA: X, Y = @QRAND(); ENDDATA", 187},
        DataFailure{"QrandForASparseSet",
                    "SETS: A /1 2/; B /U V/; C(A, B) /1 U 2 V/: Z; ENDSETS DATA: Z = @QRAND(); ENDDATA", 188},
        DataFailure{"QrandWithAnUnknownSeed", kThreeMembers + "DATA: X = @QRAND(Q); ENDDATA", 189}),
    [](const auto& info) { return std::string(info.param.name); });

// With IFACECODE 1 each link type is refused with a message of its own. With 12, as in the next
// test, the same kinds of item get past this check.
TEST_F(DataSection, LinksNeedTheirEnvironment) {
    st().IFACECODE = 1;
    EXPECT_FALSE(compile("DATA: P = @OLE('x.xlsx'); ENDDATA"));
    EXPECT_EQ(error_code(), 148);
    EXPECT_FALSE(compile("DATA: P = @ODBC('src'); ENDDATA"));
    EXPECT_EQ(error_code(), 150);
    EXPECT_FALSE(compile("DATA: P = @POINTER(1); ENDDATA"));
    EXPECT_EQ(error_code(), 151);
}

TEST_F(DataSection, LinksReportTheirOwnFailure) {
    st().IFACECODE = 12;
    EXPECT_FALSE(compile("DATA: P = @OLE('x.xlsx', 'R'); ENDDATA"));
    EXPECT_EQ(error_code(), 48) << output();
    EXPECT_FALSE(compile("DATA: P = @ODBC('src'); ENDDATA"));
    EXPECT_EQ(error_code(), 38) << output();
    // The desktop program's caller memory: no array registered, zeros read.
    EXPECT_TRUE(compile("DATA: P = @POINTER(1); ENDDATA")) << output();
    // The argument must be a whole number, so 2.5 is refused where 1 was accepted.
    EXPECT_FALSE(compile("DATA: P = @POINTER(2.5); ENDDATA"));
    EXPECT_EQ(error_code(), 144) << output();
}

// Code 48 is the workbook link's own failure, so it shows that the arguments were accepted first.
// Three ranges for two targets never get that far and give 33.
TEST_F(DataSection, WorkbookInputArgumentsAreCheckedBeforeTheLink) {
    struct Case {
        const char* item;
        int32_t code;
    };
    for (const Case& k : {
             Case{"X, Y = @OLE('b.xlsx', 'RX', 'RY');", 48},  // one range per target: the workbook is opened
             Case{"X, Y = @OLE('b.xlsx');", 48},              // ranges named after the targets
             Case{"X, Y = @OLE('b.xlsx', 'R1', 'R2', 'R3');", 33},
             Case{"X = @OLE(, 'R');", 226},                   // the active workbook: none is open
             Case{"X = @TEXT(, 'f');", 11},
         }) {
        // Set for each case, so that no case depends on what the previous compile left behind.
        st().IFACECODE = 12;
        EXPECT_FALSE(compile(kThreeMembers + "DATA: " + k.item + " ENDDATA")) << k.item;
        EXPECT_EQ(error_code(), k.code) << k.item << output();
    }
}

// Code 38 is the database link's own failure and means that the arguments passed. A table followed
// by one column for two targets gives 45 instead, and a set without members gives 124 before any
// link is tried.
TEST_F(DataSection, DatabaseInputArgumentsAreCheckedBeforeTheLink) {
    struct Case {
        std::string model;
        int32_t code;
    };
    for (const Case& k : {
             Case{kThreeMembers + "DATA: X, Y = @ODBC('src');", 38},  // resolved: the link is needed
             Case{kThreeMembers + "DATA: X, Y = @ODBC('src', 'T', 'CX', 'CY');", 38},
             Case{kThreeMembers + "DATA: X, Y = @ODBC('src', 'T', 'CX');", 45},
             Case{"SETS: S: X; ENDSETS DATA: X = @ODBC('src');", 124},  // the set has no members
         }) {
        st().IFACECODE = 12;
        EXPECT_FALSE(compile(k.model + " ENDDATA")) << k.model;
        EXPECT_EQ(error_code(), k.code) << k.model << output();
    }
}

TEST_F(DataSection, ImportIsAcceptedAndCounted) {
    ASSERT_TRUE(compile("DATA: P = @IMPORT('x'); ENDDATA")) << output();
    // The item counts as one external reference, as a question mark or QRAND does.
    EXPECT_EQ(st().NEXTREFS, 1);
}

}  // namespace
