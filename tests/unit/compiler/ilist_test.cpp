// The instruction list: opcode table, word layout of the writers, jumps,
// frames, growth of the block and stepping over instructions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/kernel/clock.h"
#include "tests/unit/case_names.h"
#include "tests/unit/compiler/ilist_test_support.h"

namespace {

// ---- the opcode table ----

TEST(IlistOpcodeTable, HoldsFourHundredFourTwelveCharacterNames) {
    // Both ends of the code range are inclusive, so the count is 336 - (-67) + 1 = 404. The names
    // form one string of 404 * 12 = 4848 characters; strlen would come out short if a zero byte
    // separated the fields.
    EXPECT_EQ(ILIST_OPCODE_COUNT, 404);
    EXPECT_EQ(ILIST_FIRST_OPCODE, -67);
    EXPECT_EQ(ILIST_LAST_OPCODE, 336);
    EXPECT_EQ(std::strlen(ILIST_OPCODE_NAMES), 404u * 12u);
    for (int32_t c = -67; c <= 336; ++c) {
        EXPECT_EQ(ILIST_OPCODE_NAME(c).size(), 12u) << c;
        EXPECT_FALSE(ILIST_OPCODE_SHORT_NAME(c).empty()) << c;
    }
    // The codes just outside either end must give an empty name, not a slice of memory next to the
    // table.
    EXPECT_TRUE(ILIST_OPCODE_NAME(-68).empty());
    EXPECT_TRUE(ILIST_OPCODE_NAME(337).empty());
}

struct NameCase {
    int32_t code;
    const char* name;
};

// PrintToStringParamName builds the test's name from this output, and googletest accepts only
// letters, digits and underscores there, each name once per suite. The code is part of the name
// because some opcode names occur twice, such as POW at 35 and 82.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << "code_" << case_names::spelled(std::to_string(c.code)) << "_is_" << case_names::spelled(c.name);
}

class IlistOpcodeNames : public ::testing::TestWithParam<NameCase> {};

// Reads the raw table as well as the lookup function, so an error shared by both cannot hide. Code
// c starts at character (c + 67) * 12: -67 at 0, -16 at 51 * 12 = 612, and 336 at 403 * 12 = 4836.
TEST_P(IlistOpcodeNames, NameOfCodeSitsAtItsTablePosition) {
    const NameCase& k = GetParam();
    std::string field(12, ' ');
    // Overwrites the leading blanks and keeps the rest as padding. A name of more than 12
    // characters would lengthen the field and fail the comparison.
    field.replace(0, std::strlen(k.name), k.name);
    EXPECT_EQ(std::string(ILIST_OPCODE_NAMES + (k.code + 67) * 12, 12), field);
    EXPECT_EQ(ILIST_OPCODE_NAME(k.code), field);
}

// The sample takes both ends of the table, the sign change around 0, a name that fills all 12
// characters (CHARTPCONTOU), names with inner blanks, placeholders, and names that stand at two
// codes.
INSTANTIATE_TEST_SUITE_P(Sample, IlistOpcodeNames,
                         ::testing::Values(NameCase{-67, "ALLDIFF"}, NameCase{-64, "SPDSTBTBN"},
                                           NameCase{-60, "SPDISTTABLE"}, NameCase{-34, "SPCORRLPEAR"},
                                           NameCase{-32, "SPCORRLPEAR"}, NameCase{-16, "LINEMARK"},
                                           NameCase{-15, "NOP )"}, NameCase{-7, "ROWNAME"}, NameCase{-1, "BEGROW"},
                                           NameCase{0, "ENDROW"}, NameCase{1, "PUSHN"}, NameCase{11, "PUSH INF"},
                                           NameCase{13, "PUSH STR"}, NameCase{18, "X"}, NameCase{35, "POW"},
                                           NameCase{82, "POW"}, NameCase{133, "?"}, NameCase{243, "SPDSTBTBN"},
                                           NameCase{269, "CHARTPCONTOU"}, NameCase{300, "?"},
                                           NameCase{321, "PUSHDUMMYVAR"}, NameCase{329, "R"},
                                           NameCase{336, "VERSION"}),
                         ::testing::PrintToStringParamName());

// The generated table agrees with its data file, row by row.
TEST(IlistOpcodeTable, MatchesTheDataFile) {
    // The repository root is found by going four levels up from the test data path, so moving that
    // directory to another depth breaks this test.
    const std::filesystem::path root =
        std::filesystem::path(PRAXO_TEST_DATA).parent_path().parent_path().parent_path().parent_path();
    std::ifstream in(root / "engine/compiler/data/opcodes.tsv");
    ASSERT_TRUE(in) << root;
    std::string line;
    int32_t expected_code = -67;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The first line that is neither blank nor a # comment holds the column titles; it is
        // dropped before any number is parsed.
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream cs(line);
        // getline yields no cell after a trailing tab, so a row whose fifth column is empty counts
        // as four cells and fails the size check below.
        for (std::string cell; std::getline(cs, cell, '\t');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 5u) << line;
        const int32_t c = std::stoi(cells[0]);
        // Rows must be in ascending order without gaps or repeats. The first row out of step ends
        // the test, as all later ones would be off too.
        ASSERT_EQ(c, expected_code++);
        EXPECT_EQ(ILIST_OPCODE_SHORT_NAME(c), cells[1]) << c;
    }
    // One past the last code, 336. This catches a data file that stops early, which the row checks
    // inside the loop cannot notice.
    EXPECT_EQ(expected_code, 337);
}

// The ranges add up as 3 + 8 + 5 = 16 for "X" and 7 + 6 + 2 + 6 + 4 + 5 + 1 + 5 = 36 for "?".
// Naming a placeholder code changes one of these totals, so the count and its range list have to
// be updated together.
TEST(IlistOpcodeTable, PlaceholderCodesAreCountedAsWritten) {
    int x = 0, q = 0;
    for (int32_t c = -67; c <= 336; ++c) {
        x += ILIST_OPCODE_SHORT_NAME(c) == "X";
        q += ILIST_OPCODE_SHORT_NAME(c) == "?";
    }
    EXPECT_EQ(x, 16);  // 18-20, 23-30, 46-50
    EXPECT_EQ(q, 36);  // 133-139, 144-149, 157-158, 244-249, 276-279, 289-293, 300, 306-310
}

// The enum has to tell apart codes whose table text is the same: -34 and -32 both read
// SPCORRLPEAR, and 35 and 82 both read POW. The numbers are pinned here because the name alone
// does not identify the opcode.
TEST(IlistOpcodeTable, EnumNamesTheEmittedCodes) {
    EXPECT_EQ(OP_ALLDIFF, -67);
    EXPECT_EQ(OP_SPCORRLSPEAR, -34);
    EXPECT_EQ(OP_SPCORRLPEAR, -32);
    EXPECT_EQ(OP_LINEMARK, -16);
    EXPECT_EQ(OP_NOP_CLOSE, -15);
    EXPECT_EQ(OP_BEGFOR, -3);
    EXPECT_EQ(OP_ENDROW, 0);
    EXPECT_EQ(OP_PUSH_STR, 13);
    EXPECT_EQ(OP_POW, 35);
    EXPECT_EQ(OP_POW_FUNCTION, 82);
    EXPECT_EQ(OP_ITERATESET, 323);
    EXPECT_EQ(OP_VERSION, 336);
}

// Code 243 has a real name, the same as -64, and is reserved all the same, so a test for
// placeholder names would miss it. Reserved does not imply an invalid layout either: 18 is
// reserved but still steps as one word, whereas 133 and 243 have no length.
TEST(IlistOpcodeTable, ReservedCodesAreTheUnnamedOnesAnd243) {
    EXPECT_TRUE(ILIST_OPCODE_RESERVED(18));
    EXPECT_TRUE(ILIST_OPCODE_RESERVED(50));
    EXPECT_TRUE(ILIST_OPCODE_RESERVED(133));
    EXPECT_TRUE(ILIST_OPCODE_RESERVED(243));
    EXPECT_FALSE(ILIST_OPCODE_RESERVED(-64));
    EXPECT_FALSE(ILIST_OPCODE_RESERVED(OP_ADD));
    EXPECT_EQ(ILIST_OPERAND_LAYOUT_OF(18), OperandLayout::None);  // "X": one word
    EXPECT_EQ(ILIST_OPERAND_LAYOUT_OF(133), OperandLayout::Invalid);
    EXPECT_EQ(ILIST_OPERAND_LAYOUT_OF(243), OperandLayout::Invalid);
    EXPECT_EQ(ILIST_OPERAND_LAYOUT_OF(400), OperandLayout::Invalid);
}

// ---- writers ----

using IlistWriter = IlistEngine;

// Word positions count from 1. PUSHN is word 13 of the 18, so its real begins at word 14. The two
// words of 10.0 are made with PUT_INLINE_REAL instead of being written out, which keeps the
// expectation free of the machine's byte order.
TEST_F(IlistWriter, ExampleRowHasTheCompilersWords) {
    append_example_row();
    int32_t ten[2];
    PUT_INLINE_REAL(st(), 10.0, ten);
    const std::vector<int32_t> expected = {OP_BEGROW, OP_LINEMARK, 1, OP_ROWNAME, 1, OP_LINEMARK, 1, OP_PUSHV, 1,
                                           OP_PUSHV,  2,           OP_ADD, OP_PUSHN, ten[0], ten[1], OP_SUB,
                                           OP_ENDROW, ROW_KIND_LESS};
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(st().NUMINS, 18);
    EXPECT_EQ(CODE_INLINE_REAL(st(), code(), 14), 10.0);
}

// With NWREAL at 2 the opcode is word 1 and the real fills words 2 and 3. The exact comparison is
// intended: the value is stored bit for bit, not rounded.
TEST_F(IlistWriter, PushnOccupiesOnePlusNwrealWords) {
    ASSERT_EQ(st().NWREAL, 2);
    APPEND_PUSHN(work(), st(), -2.5e-7);
    EXPECT_EQ(st().NUMINS, 3);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, st().NUMINS, st().NWREAL), 3);
    EXPECT_EQ(CODE_INLINE_REAL(st(), code(), 2), -2.5e-7);
}

struct TextCase {
    std::string text;
    // One opcode word, one length word, and the text rounded up to whole words: HELLO takes 1 + 1
    // + 2 = 4, and the nine characters of NINE CHAR take 1 + 1 + 3 = 5.
    int32_t words;  // opcode included
};

// Serves as the test name through PrintToStringParamName, so spelled has to turn each text,
// including blanks and dots, into distinct letters, digits and underscores.
void PrintTo(const TextCase& c, std::ostream* os) { *os << case_names::spelled(c.text); }

class IlistText : public IlistEngine, public ::testing::WithParamInterface<TextCase> {};

TEST_P(IlistText, PushStrPacksFourCharactersToAWord) {
    const TextCase& k = GetParam();
    APPEND_PUSH_STR(work(), st(), k.text.data(), static_cast<int32_t>(k.text.size()));
    EXPECT_EQ(st().NUMINS, k.words);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, st().NUMINS, st().NWREAL), k.words);
    EXPECT_EQ(CODE_WORD(code(), 2), static_cast<int32_t>(k.text.size()));
    int32_t words = 0;
    // The position given is that of the length word, and the returned count covers the length word
    // plus the text words. It is therefore one less than the whole instruction, which also has the
    // opcode.
    EXPECT_EQ(CODE_INLINE_TEXT(code(), 2, &words), k.text);
    EXPECT_EQ(words, k.words - 1);
    // Character k is byte (k - 1) mod 4 of text word ceiling(k / 4).
    const char* bytes = reinterpret_cast<const char*>(code() + 2);
    // code() + 2 is a zero-based pointer step and so addresses word 3, the first text word after
    // opcode and length.
    for (size_t i = 0; i < k.text.size(); ++i) EXPECT_EQ(bytes[i], k.text[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Lengths, IlistText,
                         ::testing::Values(TextCase{"", 2}, TextCase{"ABCD", 3}, TextCase{"HELLO", 4},
                                           TextCase{"NINE CHAR", 5}, TextCase{"A.XLSX", 4}),
                         ::testing::PrintToStringParamName());

// JAN takes 1 + 1 words and DECEMBER 1 + 2, so with the opcode and its operand the instruction has
// 7. INSTRUCTION_WORDS must count both texts as part of ITERATESET; stopping after the first would
// leave a reader in the middle of the operands.
TEST_F(IlistWriter, TextOperandCanFollowAnyInstruction) {
    // @TEXT('OUT.TXT') style: a text appended on its own after an opcode.
    APPEND_INSTRUCTION(work(), st(), OP_ITERATESET, 3);
    APPEND_ILIST_TEXT(work(), st(), "JAN", 3);
    APPEND_ILIST_TEXT(work(), st(), "DECEMBER", 8);
    EXPECT_EQ(st().NUMINS, 2 + 2 + 3);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, st().NUMINS, st().NWREAL), 7);
    int32_t w = 0;
    EXPECT_EQ(CODE_INLINE_TEXT(code(), 3, &w), "JAN");
    // The first text starts at word 3 and reports w = 2, so the second length word is at 5. Adding
    // the reported count is how a reader moves from one text to the next.
    EXPECT_EQ(CODE_INLINE_TEXT(code(), 3 + w), "DECEMBER");
}

// The GOTO is word 100 and its offset word 101. The stored value is target minus offset position,
// 91 - 101 = -10, not the distance from the opcode.
TEST_F(IlistWriter, BackwardJumpOffsetIsRelativeToTheOffsetWord) {
    for (int32_t i = 1; i <= 99; ++i) APPEND_INSTRUCTION(work(), st(), OP_NOP);
    APPEND_JUMP(work(), st(), OP_GOTO, 91);  // GOTO at 100
    EXPECT_EQ(GET_ILIST_WORD(work(), st(), 100), OP_GOTO);
    EXPECT_EQ(GET_ILIST_WORD(work(), st(), 101), -10);
    EXPECT_EQ(JUMP_TARGET(code(), 101), 91);
}

TEST_F(IlistWriter, ForwardJumpIsPatchedWhenTheTargetIsKnown) {
    for (int32_t i = 1; i <= 49; ++i) APPEND_INSTRUCTION(work(), st(), OP_NOP);
    // The returned position is that of the offset word, not of the opcode. The caller must keep it
    // until the target is known, since PATCH_JUMP needs it.
    const int32_t q = APPEND_FORWARD_JUMP(work(), st(), OP_GETNEXT, LOOP_EXIT_PLACEHOLDER);  // GETNEXT at 50
    EXPECT_EQ(q, 51);
    EXPECT_EQ(GET_ILIST_WORD(work(), st(), 51), 9999);
    // The target is passed as an absolute position and stored as a distance: 71 - 51 = 20.
    PATCH_JUMP(work(), st(), q, 71);
    EXPECT_EQ(GET_ILIST_WORD(work(), st(), 51), 20);
    EXPECT_EQ(JUMP_TARGET(code(), 51), 71);
}

// The loop head writes SETUP, the set, GETNEXT and a placeholder offset, and returns the position
// of the GETNEXT. The tail needs that position twice: to aim the GOTO back at it, and to find the
// offset word behind it that must lead to the POPSET. The vector w counts from 0, so w[4] is word
// 5.
TEST_F(IlistWriter, ForFrameLoopsBackToGetnextAndExitsToPopset) {
    // @FOR(S(I): X <= 5);  with S set 1 and X scalar 1
    APPEND_INSTRUCTION(work(), st(), OP_BEGFOR);
    const int32_t getnext = APPEND_SET_LOOP_HEAD(work(), st(), 1);
    APPEND_INSTRUCTION(work(), st(), OP_BEGROW);
    APPEND_INSTRUCTION(work(), st(), OP_PUSHV, 1);
    APPEND_PUSHN(work(), st(), 5.0);
    APPEND_INSTRUCTION(work(), st(), OP_SUB);
    APPEND_INSTRUCTION(work(), st(), OP_ENDROW, ROW_KIND_LESS);
    APPEND_SET_LOOP_TAIL(work(), st(), getnext);
    APPEND_INSTRUCTION(work(), st(), OP_ENDFOR);

    const std::vector<int32_t> w = words();
    ASSERT_EQ(w.size(), 18u);
    EXPECT_EQ(getnext, 4);
    EXPECT_EQ(w[0], OP_BEGFOR);
    EXPECT_EQ(w[1], OP_SETUP);
    EXPECT_EQ(w[2], 1);
    EXPECT_EQ(w[3], OP_GETNEXT);
    EXPECT_EQ(w[14], OP_GOTO);
    EXPECT_EQ(w[16], OP_POPSET);
    EXPECT_EQ(w[17], OP_ENDFOR);
    EXPECT_EQ(w[4], 12);                     // 5 + 12 = 17
    EXPECT_EQ(w[15], -12);                   // 16 - 12 = 4
    EXPECT_EQ(JUMP_TARGET(code(), 5), 17);   // GETNEXT exit: the POPSET
    EXPECT_EQ(JUMP_TARGET(code(), 16), 4);   // GOTO: back to the GETNEXT
    // A placeholder left behind would be taken as a real offset, so none may remain once the tail
    // is written.
    for (int32_t v : w) {
        EXPECT_NE(v, LOOP_EXIT_PLACEHOLDER);
        EXPECT_NE(v, CONDITION_JUMP_PLACEHOLDER);
    }
}

// ---- stepping over instructions ----

using IlistReader = IlistEngine;

// Starts at word 1 and adds each instruction's length to reach the next opcode. A wrong length
// anywhere would make an operand appear in the opcode list.
TEST_F(IlistReader, WalkVisitsEveryInstructionOfTheExampleRow) {
    append_example_row();
    std::vector<int32_t> opcodes;
    for (int32_t p = 1; p <= st().NUMINS;) {
        const int32_t n = INSTRUCTION_WORDS(code(), p, st().NUMINS, st().NWREAL);
        // A length of 0 means the code cannot be stepped over; without this stop the loop would
        // stay at the same position for ever.
        ASSERT_GT(n, 0) << p;
        opcodes.push_back(CODE_WORD(code(), p));
        p += n;
    }
    const std::vector<int32_t> expected = {OP_BEGROW, OP_LINEMARK, OP_ROWNAME, OP_LINEMARK, OP_PUSHV,
                                           OP_PUSHV,  OP_ADD,      OP_PUSHN,   OP_SUB,      OP_ENDROW};
    EXPECT_EQ(opcodes, expected);
}

// The output link takes opcode, direction and two counts (4 words), the pair 7 0, a LINEMARK with
// its line number, and the pair 8 0: 4 + 2 + 2 + 2 = 10. The LINEMARK must not be counted as one
// of the two objects. OP_ADD follows to show where the instruction ends.
TEST_F(IlistReader, OutputLinkSkipsLinemarkPairsAmongItsObjects) {
    // @OLE('F.XLSX') = A, B;  with B on the next source line: direction 1,
    // one link argument, two objects.
    raw({OP_TEXT, LINK_DIRECTION_OUTPUT, 1, 2, 7, 0, OP_LINEMARK, 2, 8, 0, OP_ADD});
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, st().NUMINS, st().NWREAL), 10);
    // An input link has no pairs.
    raw({OP_ODBC, LINK_DIRECTION_INPUT, 2, 1});
    // raw appends to the 11 words already there, so the second link starts at word 12.
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 12, st().NUMINS, st().NWREAL), 4);
}

// The words per counted item differ by opcode. SORT with count 2 has two words for each, 2 + 2 * 2
// = 6, while SOLVE with count 3 has one for each, 2 + 3 = 5. A count of 0 leaves opcode and count,
// as with RANK.
TEST_F(IlistReader, CountedListsTakeTheirCountFromTheFirstOperand) {
    raw({OP_RANK, 0, OP_SORT, 2, 5, 4, 1, -1, OP_SOLVE, 3, 1, 2, 3});
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, st().NUMINS, 2), 2);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 3, st().NUMINS, 2), 6);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 9, st().NUMINS, 2), 5);
}

// A length of 0 is the signal to stop. The PUSH STR at word 5 would need 1 + 1 + 3 words and reach
// word 9, beyond the limit of 7, so it is refused rather than read past the end.
TEST_F(IlistReader, NoInstructionLengthForInvalidOrTruncatedCode) {
    raw({133, 243, 400, -68, OP_PUSH_STR, 9, 0});
    const int32_t limit = st().NUMINS;
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 1, limit, 2), 0);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 2, limit, 2), 0);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 3, limit, 2), 0);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 4, limit, 2), 0);
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 5, limit, 2), 0);  // text of 9 characters needs 3 words
    EXPECT_EQ(INSTRUCTION_WORDS(code(), 8, limit, 2), 0);  // past the limit
}

// ---- the tests a set loop's condition starts with ----

// A loop over set 1 (SETUP at word 1, GETNEXT at 3) whose condition is
// `test`, then `rest` (the words up to and including its ENDCND), then the
// IFGOTO back to the GETNEXT. A DUPETOS-IFGOTO pair in `test` whose offset
// is 0 is patched to jump to that ENDCND.
std::vector<int32_t> loop_with_condition(std::vector<int32_t> test, const std::vector<int32_t>& rest) {
    std::vector<int32_t> w = {OP_SETUP, 1, OP_GETNEXT, 99, OP_LINEMARK, 5, OP_BEGCND};
    const size_t start = w.size();
    w.insert(w.end(), test.begin(), test.end());
    w.insert(w.end(), rest.begin(), rest.end());
    const int32_t endcnd = static_cast<int32_t>(w.size());  // position of the last word: the ENDCND
    // Offsets count from their own word, which is position k + 3 for index k. In the case
    // "membership, then a condition" the ENDCND is word 27 and the offset word 20, so 7 is stored.
    for (size_t k = start; k + 2 < w.size(); ++k)
        if (w[k] == OP_DUPETOS && w[k + 1] == OP_IFGOTO && w[k + 2] == 0) w[k + 2] = endcnd - static_cast<int32_t>(k + 3);
    w.push_back(OP_IFGOTO);
    // The offset word is about to become position size + 1, and the GETNEXT is word 3. With 28
    // words so far the value is 3 - 29 = -26.
    w.push_back(3 - static_cast<int32_t>(w.size() + 1));
    return w;
}

struct LoopTestCase {
    const char* what;
    std::vector<int32_t> words;
    bool membership;                // LOOP_MEMBER_TEST finds a test
    std::vector<int32_t> ids;       // and these index variables
    bool binding;                   // LOOP_BINDING_TEST finds tests
    std::vector<int32_t> pairs;     // and these pairs, left and right in turn
};

void PrintTo(const LoopTestCase& c, std::ostream* os) { *os << case_names::phrase(c.what); }

class IlistLoopTests : public ::testing::TestWithParam<LoopTestCase> {};

// Both finders run on the same words, so a case also shows that one kind of test is not taken for
// the other. They start at word 1, the SETUP.
TEST_P(IlistLoopTests, FindTheTestThatSkipsTheMember) {
    const LoopTestCase& k = GetParam();
    const int32_t limit = static_cast<int32_t>(k.words.size());
    LoopMemberTest member;
    ASSERT_EQ(LOOP_MEMBER_TEST(k.words.data(), 1, limit, member), k.membership);
    if (k.membership) {
        // The loop itself runs over set 1, while the IN operand in these cases names set 2; a
        // finder that returned the loop's own set would fail here.
        EXPECT_EQ(member.set, 2);
        EXPECT_EQ(std::vector<int32_t>(member.ids, member.ids + member.count), k.ids);
    }
    LoopBindingTest binding;
    ASSERT_EQ(LOOP_BINDING_TEST(k.words.data(), 1, limit, binding), k.binding);
    if (k.binding) {
        std::vector<int32_t> pairs;
        for (int32_t i = 0; i < binding.count; ++i) {
            pairs.push_back(binding.left[i]);
            pairs.push_back(binding.right[i]);
        }
        EXPECT_EQ(pairs, k.pairs);
    }
    // Cut short, the code holds no whole test.
    EXPECT_FALSE(LOOP_MEMBER_TEST(k.words.data(), 1, limit - 1, member));
    EXPECT_FALSE(LOOP_BINDING_TEST(k.words.data(), 1, limit - 1, binding));
}

const std::vector<int32_t> kIn = {OP_STOPGEN, OP_PUSHX, 1, OP_PUSHX, 2, OP_BEGINGEN, OP_IN, 2};

// A leading test may skip a member only if its failure settles the whole condition. That holds
// when it stands alone or is joined by AND. After NOT or OR the condition can still be true
// although the test fails, so those cases expect nothing to be found.
INSTANTIATE_TEST_SUITE_P(
    Conditions, IlistLoopTests,
    ::testing::Values(
        LoopTestCase{"membership alone", loop_with_condition(kIn, {OP_ENDCND}), true, {1, 2}, false, {}},
        LoopTestCase{"membership, then a condition",
                     loop_with_condition({OP_STOPGEN, OP_PUSHX, 1, OP_PUSHX, 3, OP_PUSHX, 2, OP_BEGINGEN, OP_IN, 2,
                                          OP_DUPETOS, OP_IFGOTO, 0},
                                         {OP_PUSHX, 2, OP_PUSHX, 1, OP_CMPGT, OP_AND, OP_ENDCND}),
                     true, {1, 3, 2}, false, {}},
        LoopTestCase{"negated membership", loop_with_condition(kIn, {OP_NOT, OP_ENDCND}), false, {}, false, {}},
        LoopTestCase{"membership or more", loop_with_condition(kIn, {OP_PUSHX, 1, OP_OR, OP_ENDCND}), false, {},
                     false, {}},
        LoopTestCase{"one binding", loop_with_condition({OP_PUSHX, 1, OP_PUSHX, 2, OP_CMPEQ}, {OP_ENDCND}), false,
                     {}, true, {1, 2}},
        LoopTestCase{"two bindings, then a condition",
                     loop_with_condition({OP_PUSHX, 1, OP_PUSHX, 3, OP_CMPEQ, OP_PUSHX, 2, OP_PUSHX, 4, OP_CMPEQ,
                                          OP_AND, OP_DUPETOS, OP_IFGOTO, 0},
                                         {OP_PUSHX, 4, OP_PUSHN, 0, 0, OP_CMPGT, OP_AND, OP_ENDCND}),
                     false, {}, true, {1, 3, 2, 4}},
        LoopTestCase{"binding or more",
                     loop_with_condition({OP_PUSHX, 1, OP_PUSHX, 2, OP_CMPEQ, OP_PUSHX, 2, OP_PUSHX, 3, OP_CMPEQ,
                                          OP_OR},
                                         {OP_ENDCND}),
                     false, {}, false, {}},
        LoopTestCase{"other comparison", loop_with_condition({OP_PUSHX, 1, OP_PUSHX, 2, OP_CMPNE}, {OP_ENDCND}),
                     false, {}, false, {}}),
    ::testing::PrintToStringParamName());

TEST(IlistLoopTests, JumpElsewhereIsNoSkip) {
    std::vector<int32_t> w = loop_with_condition(kIn, {OP_ENDCND});
    // The offset at word 18 goes from -15 to -16, so the jump leads to word 2, the operand of
    // SETUP. The membership test is unchanged, yet it must be refused because its failure no
    // longer moves on to the next member.
    w.back() -= 1;  // the IFGOTO leads before the GETNEXT
    LoopMemberTest member;
    EXPECT_FALSE(LOOP_MEMBER_TEST(w.data(), 1, static_cast<int32_t>(w.size()), member));
}

// ---- growth ----

using IlistGrowth = IlistEngine;

TEST_F(IlistGrowth, MissingBlockIsCreatedWithAThousandWords) {
    ASSERT_EQ(st().ILISTH, 0);
    // Preset to a value that is not 0, so that the success check proves the call wrote the status.
    int32_t status = -1;
    ILIST_ENSURE_ROOM(work(), st(), ILIST_COMPILER_HEADROOM, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(st().ILISTH, 0);
    EXPECT_EQ(st().MAXINS, 1000);
    EXPECT_GE(st().BLKSIZE[st().ILISTH], 1000);
}

// The block is kept while NUMINS < MAXINS - headroom. With 1000 words and a headroom of 256 the
// boundary is 744: 743 words fit, 744 make it double.
TEST_F(IlistGrowth, DoublesWhenTheHeadroomIsShort) {
    int32_t status = -1;
    ILIST_ENSURE_ROOM(work(), st(), 0, status);
    for (int32_t i = 1; i <= 743; ++i) APPEND_ILIST_WORD(work(), st(), i);
    ILIST_ENSURE_ROOM(work(), st(), ILIST_COMPILER_HEADROOM, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().MAXINS, 1000);  // 743 < 1000 - 256
    APPEND_ILIST_WORD(work(), st(), 744);
    ILIST_ENSURE_ROOM(work(), st(), ILIST_COMPILER_HEADROOM, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().MAXINS, 2000);
    // Doubling repeats until the request fits: 2000 and 4000 are too small for 5000 more words,
    // and 8000 - 5000 = 3000 is above 744.
    ILIST_ENSURE_ROOM(work(), st(), 5000, status);  // a long operand list
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().MAXINS, 8000);
    // Growing must carry over the words already written, at the same positions.
    for (int32_t i = 1; i <= 744; ++i) ASSERT_EQ(GET_ILIST_WORD(work(), st(), i), i);
}

TEST_F(IlistGrowth, AppendGrowsAFullBlockInsteadOfWritingPastIt) {
    int32_t status = -1;
    ILIST_ENSURE_ROOM(work(), st(), 0, status);
    // No room is requested between the appends, so the growth beyond 1000 words has to come from
    // APPEND_ILIST_WORD itself.
    for (int32_t i = 1; i <= 2500; ++i) APPEND_ILIST_WORD(work(), st(), i);
    EXPECT_EQ(st().NUMINS, 2500);
    EXPECT_GE(st().MAXINS, 2500);
    EXPECT_LE(st().MAXINS, st().BLKSIZE[st().ILISTH]);
    for (int32_t i = 1; i <= 2500; ++i) ASSERT_EQ(GET_ILIST_WORD(work(), st(), i), i);
}

TEST_F(IlistGrowth, ExhaustedPoolIsReportedAndNothingIsWrittenPastTheBlock) {
    // A pool this small holds the first block of 1000 words but leaves no room to double it to
    // 2000, which forces the refusal tested below.
    start(1800);
    int32_t status = -1;
    ILIST_ENSURE_ROOM(work(), st(), 0, status);
    ASSERT_EQ(status, 0);
    // A neighbour right after the I-list block, so that a stray write shows.
    BLOCK_HANDLE guard = 0;
    int32_t count = 16;
    SETBLK(BLKINT, count, work(), st(), guard, status);
    ASSERT_EQ(status, 0);
    // The appended values run from 1 to 2500, so a stray write from them cannot happen to equal -7
    // and go unnoticed.
    for (int32_t i = 1; i <= 16; ++i) PUT_INT_ELEMENT(block_addr(work(), st(), guard), i, -7);

    for (int32_t i = 1; i <= 2500; ++i) APPEND_ILIST_WORD(work(), st(), i);
    // The block grew as far as the pool allowed; the rest was refused.
    EXPECT_LT(st().NUMINS, 2000);
    // Appending goes on to the very last word of the block before it is refused, and refused words
    // do not advance NUMINS.
    EXPECT_EQ(st().NUMINS, st().MAXINS);
    EXPECT_LE(st().MAXINS, st().BLKSIZE[st().ILISTH]);
    // The append has no status argument, so it records the refusal in this flag; the next
    // ILIST_ENSURE_ROOM turns it into a status and clears it.
    EXPECT_EQ(st().ILISTFULL, 1);
    for (int32_t i = 1; i <= st().NUMINS; ++i) ASSERT_EQ(GET_ILIST_WORD(work(), st(), i), i);
    for (int32_t i = 1; i <= 16; ++i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), guard), i, v);
        ASSERT_EQ(v, -7);
    }
    ILIST_ENSURE_ROOM(work(), st(), ILIST_COMPILER_HEADROOM, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(st().ILISTFULL, 0);  // reported once
    EXPECT_EQ(ILIST_NO_ROOM_COMPILE_STATUS + 10, 51);
    // Still no room for the headroom: the next check fails as well.
    ILIST_ENSURE_ROOM(work(), st(), ILIST_COMPILER_HEADROOM, status);
    EXPECT_NE(status, 0);
}

}  // namespace
