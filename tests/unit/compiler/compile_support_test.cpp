/*
 * Exercises the compiler's support routines directly, without compiling a model. The fixture tests
 * call a routine on the shared work area and state, then read back the tables it filled through
 * their block handles. Table positions count from 1, and an end table, not a stored length, marks
 * where one output operation stops and the next begins. Statuses and output variables are often
 * preset to values the routine must overwrite or leave alone, so that either outcome shows.
 */
#include "engine/compiler/compile_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/keywords.h"
#include "engine/kernel/model_arrays.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

class CompileSupport : public SetTablesFixture {
protected:
    // Both ends are included, and a range whose end lies before its start gives an empty vector.
    std::vector<int32_t> words(BLOCK_HANDLE h, int32_t from, int32_t to) {
        std::vector<int32_t> w;
        for (int32_t i = from; i <= to; ++i) w.push_back(get(h, i));
        return w;
    }
    // A character block holding the given bytes.
    BLOCK_HANDLE char_block(const std::string& bytes) {
        BLOCK_HANDLE h = 0;
        int32_t n = static_cast<int32_t>(bytes.size()), status = 0;
        SETBLK(BLKCHAR, n, work(), st(), h, status);
        EXPECT_EQ(status, 0);
        // Copies exactly the given bytes and adds no terminator, so callers write the '\0' after
        // each text themselves.
        std::memcpy(block_addr(work(), st(), h), bytes.data(), bytes.size());
        return h;
    }
    // The words of data-output operation k.
    std::vector<int32_t> operation(int32_t k) {
        // OPENDH holds the last word of each operation, so operation k starts one word after the
        // end of k - 1. With lengths 3 and 2 the ends are 3 and 5, and operation 2 covers words 4
        // to 5.
        const int32_t from = k > 1 ? get(st().OPENDH, k - 1) + 1 : 1;
        return words(st().OPWORDH, from, get(st().OPENDH, k));
    }
};

TEST_F(CompileSupport, CountedTextTakesTheCountAndFourCharactersAWord) {
    table(st().ILISTH, 16);
    st().MAXINS = 16;
    st().NUMINS = 2;
    APPEND_TEXT_WORDS(work(), st(), "ABCDE", 5);
    EXPECT_EQ(st().NUMINS, 5);
    EXPECT_EQ(get(st().ILISTH, 3), 5);
    // Characters are packed low byte first. ABCDE needs one count word and two text words, which
    // moves NUMINS from 2 to 5.
    EXPECT_EQ(get(st().ILISTH, 4), 'A' | 'B' << 8 | 'C' << 16 | 'D' << 24);
    // The last word carries one character; its upper three bytes are masked off because the test
    // makes no demand on them.
    EXPECT_EQ(get(st().ILISTH, 5) & 0xFF, 'E');
}

// Returns 0 when no token has this text, so a caller must check the result before relying on it.
int32_t token_of(const std::string& text) {
    for (int32_t code = 1; code <= TOKEN_COUNT; ++code)
        if (TOKEN_TEXT(code) == text) return code;
    return 0;
}

TEST_F(CompileSupport, KeywordAheadReadsSignificantCharactersOnly) {
    const int32_t ole = token_of("@OLE(");
    ASSERT_GT(ole, 0);
    const std::string input = "X= @ o l e ( 'A.XLS')";
    std::memcpy(st().SRCBUF, input.data(), input.size());
    st().SRCBUFLEN = static_cast<int32_t>(input.size());
    st().CMTCHAR = '!';
    const int32_t position = 2;  // after "X="
    EXPECT_TRUE(is_true(KEYWORD_AHEAD(st(), ole, position)));
    // From position 0 the next significant character is X, so the keyword further on must not
    // match.
    EXPECT_FALSE(is_true(KEYWORD_AHEAD(st(), ole, 0)));
    EXPECT_FALSE(is_true(KEYWORD_AHEAD(st(), token_of("@TEXT("), position)));
}

TEST_F(CompileSupport, IndexSetsOfARowName) {
    const int32_t s = primitive("S", {"S1"});
    const int32_t i = primitive("I", {"I1"});
    const int32_t j = primitive("J", {"J1"});
    const int32_t ij = derived("IJ", {i, j});
    // The 0 entry adds nothing and IJ is replaced by its parents: 1 + 0 + 2 gives dimension 3.
    std::vector<int32_t> sets = {s, 0, ij};
    int32_t dimension = 0, status = -1;
    APPEND_INDEX_SETS(work(), st(), 3, sets.data(), dimension, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(st().NROWNAMESETS, 3);
    EXPECT_EQ(st().MAXROWNAMESETS, 128);  // the first growth
    EXPECT_EQ(words(st().ROWNAMESETH, 1, 3), (std::vector<int32_t>{s, i, j}));
    // The dimension is set afresh to 1 on this call, while NROWNAMESETS runs on from 3 to 4.
    APPEND_INDEX_SETS(work(), st(), 1, sets.data(), dimension, status);
    EXPECT_EQ(dimension, 1);
    EXPECT_EQ(st().NROWNAMESETS, 4);
}

TEST_F(CompileSupport, OutputOperations) {
    BLOCK_HANDLE op = 0;
    table(op, 3);
    put(op, 1, 11), put(op, 2, 12), put(op, 3, 13);
    int32_t status = -1;
    APPEND_OUTPUT_OP(work(), st(), op, 3, status);
    EXPECT_EQ(status, 0);
    APPEND_OUTPUT_OP(work(), st(), op, 2, status);
    EXPECT_EQ(st().NOUTOPS, 2);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(operation(2), (std::vector<int32_t>{11, 12}));
    // Growth happened once: the first operation's 3 words plus 64 leave room for the 2 words of
    // the second.
    EXPECT_EQ(st().MAXOPWORDS, 3 + 64);
}

TEST_F(CompileSupport, TextOutputOperations) {
    const BLOCK_HANDLE texts = char_block(std::string("OUT") + '\0' + "A" + '\0' + "XY" + '\0');
    int32_t status = -1;
    APPEND_TEXT_OUTPUT_OP(work(), st(), texts, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{'O', 'U', 'T', 0, 87}));
    APPEND_TEXT_OUTPUT_OP(work(), st(), texts, 0, status);
    EXPECT_EQ(operation(2), (std::vector<int32_t>{0, 87}));
    // The second text is the mode. When given, it is stored with its own closing zero in place of
    // the default word 87.
    APPEND_TEXT_OUTPUT_OP(work(), st(), texts, 2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(operation(3), (std::vector<int32_t>{'O', 'U', 'T', 0, 'A', 0}));
    EXPECT_EQ(st().NOUTOPS, 3);
}

TEST_F(CompileSupport, TextOutputOperationRefusals) {
    const BLOCK_HANDLE texts = char_block(std::string("OUT") + '\0' + "XY" + '\0');
    int32_t status = -1;
    // Asks for three texts from a block that holds two.
    APPEND_TEXT_OUTPUT_OP(work(), st(), texts, 3, status);
    EXPECT_EQ(status, 2);
    APPEND_TEXT_OUTPUT_OP(work(), st(), texts, 2, status);
    EXPECT_EQ(status, 2);  // a mode of two characters
    EXPECT_EQ(st().NOUTOPS, 0);
    EXPECT_EQ(st().NOPWORDS, 0);  // nothing left behind
}

TEST(CompileSupportIntegral, WholeNumbers) {
    int32_t n = -7;
    EXPECT_TRUE(is_true(IS_INTEGRAL(3.000000001, n)));
    EXPECT_EQ(n, 3);
    // The value is cut towards zero before comparing, so the tolerance works only just above a
    // whole number: 2.9999999999 is cut to 2 and refused, yet n is still written.
    EXPECT_FALSE(is_true(IS_INTEGRAL(2.9999999999, n)));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(is_true(IS_INTEGRAL(-4.0, n)));
    EXPECT_EQ(n, -4);
    EXPECT_TRUE(is_true(IS_INTEGRAL(2147483640.0, n)));
    // Past the upper limit n must keep its old value, unlike the refusal above.
    n = 5;
    EXPECT_FALSE(is_true(IS_INTEGRAL(2147483641.0, n)));
    EXPECT_EQ(n, 5);
}

TEST_F(CompileSupport, SetUsageGrowsWithNewSets) {
    const int32_t a = primitive("A", {"A1"});
    int32_t status = 0;
    MARK_SET_USED(work(), st(), 0, a, status);
    EXPECT_EQ(status, 0);
    // B and C are created after the flags were first made for one set, so marking C must lengthen
    // them to 3 and leave B at 0.
    const int32_t b = primitive("B", {"B1"});
    const int32_t c = primitive("C", {"C1"});
    MARK_SET_USED(work(), st(), 0, c, status);
    EXPECT_EQ(status, 0);
    const BLOCK_HANDLE flags = get(st().SETUSEH, 1);
    EXPECT_EQ(get(st().SETUSEN, 1), 3);
    EXPECT_EQ(words(flags, 1, 3), (std::vector<int32_t>{1, 0, 1}));
    (void)b;

    // A submodel's slot.
    st().NSUBMODELS = 1;
    // Model 1 uses slot 2, since slot 1 belongs to model 0; the main model's flags must stay as
    // they were.
    MARK_SET_USED(work(), st(), 1, b, status);
    EXPECT_EQ(words(get(st().SETUSEH, 2), 1, 3), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(words(flags, 1, 3), (std::vector<int32_t>{1, 0, 1}));

    RLSCOMPANDGEN(work(), st());
    EXPECT_EQ(st().SETUSEH, 0);
    EXPECT_EQ(st().SETUSEN, 0);
}

TEST_F(CompileSupport, DeclarationHookOnlyClearsTheStatus) {
    int32_t status = 5;
    DECLARE_OBJECT_HOOK(work(), st(), 0, 0, "MODEL:", 6, status);
    EXPECT_EQ(status, 0);
}

}  // namespace
