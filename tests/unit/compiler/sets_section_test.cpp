// The SETS section: declarations, member lists, ranges, tuple lists,
// conditions, attributes and their failures.
#include <string>

#include "engine/compiler/sets_section.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/set_members.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

// Each test compiles a short model text through the compile driver and then reads the set tables,
// looking a set up by name to get the number that indexes them. Tables of begin positions are read
// in pairs, entry c and entry c + 1, so their difference is the number of words that belong to set
// c. Failing texts are checked through the last error code in the captured output. The closing
// tests call the numbered-range functions directly, one on plain text and one on a set that a
// compile has just declared.
class SetsSection : public SectionEngine {};

TEST_F(SetsSection, PrimitiveListWithBlanksAndCommas) {
    ASSERT_TRUE(compile("SETS: S /A B,C/: X, Y; ENDSETS")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(int_entry(st().SETI5H, set_number("S")), 1);  // built at once
    EXPECT_GE(int_entry(st().SETVARH, set_number("S")), 1);
    EXPECT_EQ(lookup("X").first, NAME_ATTRIBUTE);
    EXPECT_EQ(lookup("Y").first, NAME_ATTRIBUTE);
    EXPECT_EQ(st().COMPSECTION, 0);
}

TEST_F(SetsSection, RangeGivesItsMembers) {
    ASSERT_TRUE(compile("SETS: S /M1 .. M4/; ENDSETS")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"M1", "M2", "M3", "M4"}));
}

// An empty list between slashes and no list at all must end alike, with a member count of 0.
TEST_F(SetsSection, EmptyListLeavesTheSetToBeSized) {
    ASSERT_TRUE(compile("SETS: S / /: X; T: Y; ENDSETS")) << output();
    EXPECT_EQ(card("S"), 0);
    EXPECT_EQ(card("T"), 0);
}

// The four names are read two at a time because C has two parents, giving the tuples (1,X) and
// (2,Y), hence a count of 2. SETI4H is 0 for such a listed set, against -1 for the dense set in
// the next test.
TEST_F(SetsSection, DerivedTupleListIsBuilt) {
    ASSERT_TRUE(compile("SETS: A /1 2/; B /X Y/; C(A, B) /1 X 2 Y/: Z; ENDSETS")) << output();
    const int32_t c = set_number("C");
    EXPECT_EQ(int_entry(st().SETCARDH, c), 2);
    EXPECT_EQ(int_entry(st().SETI4H, c), 0);
    EXPECT_EQ(int_entry(st().SETIXBEGH, c + 1) - int_entry(st().SETIXBEGH, c), 2);
}

// Without a list or a condition nothing is built during compilation. SETI4H stays at -1, and the
// dependency table holds one entry for each of the two parents.
TEST_F(SetsSection, DenseDerivedSetWaitsForTheBuilder) {
    ASSERT_TRUE(compile("SETS: A /1 2/; B /X Y Z/; C(A, B): W; ENDSETS")) << output();
    const int32_t c = set_number("C");
    EXPECT_EQ(int_entry(st().SETI4H, c), -1);
    EXPECT_EQ(int_entry(st().SETDEPBEGH, c + 1) - int_entry(st().SETDEPBEGH, c), 2);
}

TEST_F(SetsSection, ConditionMovesToTheSetsConditionTable) {
    ASSERT_TRUE(compile("SETS: A /1 2 3/; C(A, A) | &1 #GT# &2; ENDSETS")) << output();
    const int32_t c = set_number("C");
    // The condition's words run from first up to but not including end, the place where the next
    // set's condition would begin.
    const int32_t first = int_entry(st().SETCONDBEGH, c), end = int_entry(st().SETCONDBEGH, c + 1);
    ASSERT_GT(end, first);
    std::vector<int32_t> words;
    for (int32_t k = first; k < end; ++k) words.push_back(int_entry(st().SETCONDH, k));
    // PUSH ATX 1, PUSH ATX 2 and the comparison; nothing stays in the I-list.
    EXPECT_EQ(words[0], OP_PUSH_ATX);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], OP_PUSH_ATX);
    EXPECT_EQ(words[3], 2);
    EXPECT_EQ(st().NUMEXP, 0);
    // The builder evaluated it per candidate: (2,1), (3,1), (3,2).
    EXPECT_EQ(card("C"), 3);
}

struct SetsFailure {
    const char* name;
    std::string model;
    int32_t code;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const SetsFailure& c, std::ostream* os) { *os << c.name; }

class SetsFailures : public SectionEngine, public ::testing::WithParamInterface<SetsFailure> {};

// Builds a set C with n copies of the one-member set A as parents: parents(2) gives "SETS: A /1/;
// C(A,A); ENDSETS". With one member in A the full product stays at one tuple however large n is.
std::string parents(int n) {
    std::string text = "SETS: A /1/;";
    std::string list;
    for (int k = 1; k <= n; ++k) list += std::string(k > 1 ? "," : "") + "A";
    return text + " C(" + list + "); ENDSETS";
}

TEST_P(SetsFailures, ReportsItsMessage) {
    EXPECT_FALSE(compile(GetParam().model));
    EXPECT_EQ(error_code(), GetParam().code) << output();
}

// Every case must stop the compile and leave its code as the last one reported. In the first, five
// names cannot be split into pairs, so one is left over. The name field becomes part of the test
// name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, SetsFailures,
    ::testing::Values(
        SetsFailure{"FiveNamesForTwoIndices", "SETS: A /1 2/; B /X Y/; C(A,B) /1 X 2 Y 1/; ENDSETS", 40},
        SetsFailure{"FortyNineParents", parents(49), 367},
        SetsFailure{"NameOfAnAttribute", "SETS: S /A/: X; X /B/; ENDSETS", 37},
        SetsFailure{"NameOfAScalar", "Q = 1; SETS: Q /A/; ENDSETS", 37},
        SetsFailure{"AttributeNamedLikeASet", "SETS: S /A/; T /B/: S; ENDSETS", 37},
        SetsFailure{"UnknownParent", "SETS: C(A); ENDSETS", 24},
        SetsFailure{"OwnParent", "SETS: C(C); ENDSETS", 20},
        SetsFailure{"TupleMemberNotInParent", "SETS: A /1 2/; C(A) /3/; ENDSETS", 39},
        SetsFailure{"IndexReferenceBeyondDimension", "SETS: A /1 2/; C(A) | &2 #GT# 1; ENDSETS", 11},
        SetsFailure{"IndexReferenceOutsideACondition", "SETS: A /1 2/: X; ENDSETS P >= &1;", 11},
        SetsFailure{"BlankFormWithoutOutline", "SETS S1: A /1/; ENDSETS", 11},
        SetsFailure{"BadRange", "SETS: S /A .. 7/; ENDSETS", 190},
        SetsFailure{"PointerListInTheDesktopProgram", "SETS: S /@POINTER(1)/; ENDSETS", 284}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetsSection, NameInUseShowsTheName) {
    EXPECT_FALSE(compile("SETS: S /A/: WEIGHT; WEIGHT; ENDSETS"));
    const std::string text = output();
    EXPECT_NE(text.find("Name already in use:"), std::string::npos) << text;
    EXPECT_NE(text.find("WEIGHT"), std::string::npos) << text;
}

TEST_F(SetsSection, ConditionMaySubscriptAnAttribute) {
    // The builder runs the condition after compilation, on the data of X.
    ASSERT_TRUE(compile("SETS: A /1 2/: X; C(A) | X(&1) #GT# 6; ENDSETS DATA: X = 5 7; ENDDATA"))
        << output();
    // X holds 5 and 7 and only 7 exceeds 6, so C gets one member. The data arrive after the SETS
    // section, so an evaluation made while that section was compiled could not give this count.
    const int32_t c = set_number("C");
    EXPECT_GT(int_entry(st().SETCONDBEGH, c + 1), int_entry(st().SETCONDBEGH, c));
    EXPECT_EQ(card("C"), 1);
}

TEST_F(SetsSection, FortyEightParentsCompile) {
    EXPECT_TRUE(compile(parents(48))) << output();
}

// B brings two indices and the 47 copies of A one each, 49 in all. The limit of 48 therefore
// counts indices, not the names in the parent list.
TEST_F(SetsSection, FortyEightParentsOfWhichOneHasTwoIndicesFail) {
    std::string list = "B";
    for (int k = 2; k <= 48; ++k) list += ",A";
    EXPECT_FALSE(compile("SETS: A /1/; B(A,A); C(" + list + "); ENDSETS"));
    EXPECT_EQ(error_code(), 367);
}

TEST_F(SetsSection, LinkListsReportTheLinksOwnFailure) {
    st().IFACECODE = 11;
    EXPECT_FALSE(compile("SETS: S /@OLE('book.xlsx', 'R')/; ENDSETS"));
    EXPECT_EQ(error_code(), 48) << output();
}

// Both texts run in one engine and their output accumulates. error_code() searches from the end,
// so the second check sees 150 and not the earlier 148.
TEST_F(SetsSection, LinkListsNeedTheirEnvironment) {
    st().IFACECODE = 1;
    EXPECT_FALSE(compile("SETS: S /@OLE('x.xlsx')/; ENDSETS"));
    EXPECT_EQ(error_code(), 148);
    EXPECT_FALSE(compile("SETS: S /@ODBC('src')/; ENDSETS"));
    EXPECT_EQ(error_code(), 150);
}

TEST_F(SetsSection, OdbcListReportsTheServersText) {
    st().IFACECODE = 12;
    EXPECT_FALSE(compile("SETS: S /@ODBC('src')/; ENDSETS"));
    EXPECT_EQ(error_code(), 38) << output();
}

// ---- numbered-range cells ----

TEST(NumberedRangeCell, RecognisesOneDotDotN) {
    int64_t n = 0;
    // The blanks on both sides are part of the test: they must be skipped. The cell is passed as
    // pointer and length. For the rejected texts below only the result is checked, not what n
    // holds.
    const std::string cell = "  1..25 ";
    EXPECT_TRUE(NUMBERED_RANGE_CELL(cell.data(), static_cast<int32_t>(cell.size()), n));
    EXPECT_EQ(n, 25);
    for (const std::string bad : {"2..5", "1..", "1..x", "A", "1.5"})
        EXPECT_FALSE(NUMBERED_RANGE_CELL(bad.data(), static_cast<int32_t>(bad.size()), n)) << bad;
}

// The refused counts come first and the good one last, on the same set. The final member list of
// exactly 1, 2, 3 thus also shows that the refusals left nothing behind. The expected results are
// the message constants less 10, and 0 means success.
TEST_F(SetsSection, NumberedCellIsCappedLikeARange) {
    ASSERT_TRUE(compile("SETS: S; ENDSETS")) << output();
    const int32_t s = set_number("S");
    // More members than the member table can ever hold: refused with 386
    // before any is made.
    const int32_t before = st().NELEMS;
    EXPECT_EQ(MAKE_CELL_RANGE_MEMBERS(work(), st(), s, int64_t(MAX_MEMBER_NAMES)), ERR_BLOCK_TOO_LARGE - 10);
    EXPECT_EQ(st().NELEMS, before);
    EXPECT_EQ(MAKE_CELL_RANGE_MEMBERS(work(), st(), s, 0), ERR_SYNTAX_ERROR - 10);
    EXPECT_EQ(MAKE_CELL_RANGE_MEMBERS(work(), st(), s, 3), 0);
    EXPECT_EQ(members("S"), (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
