// Edge cases of the executor services: long element names, set ranges,
// emptying too many sets, @BLOCKROW records and deferred errors in @WRITE.
#include <gtest/gtest.h>

#include <string>

#include "engine/executor/declaration_lists.h"
#include "engine/executor/member_names.h"
#include "engine/executor/procedures.h"
#include "tests/unit/executor/frame_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

class ServicesEdgeTest : public FrameFixture {};

TEST_F(ServicesEdgeTest, ElementNameStopsBefore800Characters) {
    const int32_t a = primitive("A", {"P"}, {std::string(60, 'X')});
    std::vector<int32_t> sets(40, a);
    const int32_t wide = derived("W", sets, {std::string(60, 'Y')});
    // The whole name would take 821 characters: 60 and a bracket, 40 values of 18, 39 commas and
    // the closing bracket.
    std::vector<double> values(40, 1.0 / 3.0);  // 18 characters each
    char text[800];
    int32_t n = 0;
    ELEMENT_NAME_TEXT(work(), st(), 1, wide, values.data(), text, 800, n);
    const std::string name(text, n);
    EXPECT_LT(n, 800);
    EXPECT_EQ(name.substr(0, 61), std::string(60, 'Y') + "(");
    EXPECT_NE(name.back(), ')');
    // The cut falls between two values, so the name ends in a comma and never in part of a number.
    EXPECT_EQ(name.back(), ',');
}

TEST_F(ServicesEdgeTest, IterateSetGivesARangeOnce) {
    const int32_t p = primitive("P", {});
    table(st().ILISTH, 4);
    refresh_code(work(), st(), f());
    // "A1" and "A3" packed four characters to a word, first in the lowest byte.
    const int32_t a1 = 'A' | ('1' << 8), a3 = 'A' | ('3' << 8);
    push(0);
    // Each name is its length followed by its packed characters. The range from A1 to A3 also
    // creates A2.
    ASSERT_EQ(run(dispatch_procedures, {OP_ITERATESET, p, 2, a1, 2, a3}), 0);
    EXPECT_EQ(f().IP, 6);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(members_of(p), (std::vector<std::string>{"A1", "A2", "A3"}));
    push(0);
    // The set now has members, so a second range is refused.
    EXPECT_EQ(run(dispatch_procedures, {OP_ITERATESET, p, 2, a1, 2, a3}), 137);
}

TEST_F(ServicesEdgeTest, EmptyingMoreThan256SetsOverflows) {
    const int32_t a = primitive("A", {"P"});
    const int32_t d = derived("D", {a});
    // D and the 256 sets built on it make 257 sets to empty, one more than the limit.
    for (int32_t k = 0; k < 256; ++k) derived("E" + std::to_string(k), {d});
    OutputCapture cap;
    EXPECT_EQ(run(dispatch_procedures, {OP_NULLSET, d}), RUN_STACK_OVERFLOW);
    EXPECT_NE(cap.text().find("Stack overflow"), std::string::npos);
}

TEST_F(ServicesEdgeTest, BlockRowRecords) {
    table(st().ROWNAMEDIMH, 2);
    // Row 2 is given one dimension, which the record made below depends on.
    put(st().ROWNAMEDIMH, 2, 1);
    f().numeric = false;
    push(2);
    push(3);
    push(0, TAG_ROW, 2);
    f().line = 17;
    ASSERT_EQ(run(dispatch_declarations, {OP_BLOCKROW, OP_ENDROW, 3}), 0);
    EXPECT_EQ(f().IP, 3);
    const HeapIntList& list = f().BLOCK_ROW_LIST;
    ASSERT_EQ(list.used, 4);
    std::vector<int32_t> words;
    for (int32_t i = 1; i <= 5; ++i) {
        int32_t v = 0;
        GET_INT_ELEMENT_PTR(list.ptr, i, v);
        words.push_back(v);
    }
    EXPECT_EQ(words, (std::vector<int32_t>{2, 2, 3, 17, 0}));
    // The same statement with -1 in place of the first number is a misuse.
    push(-1);
    push(3);
    push(0, TAG_ROW, 2);
    EXPECT_EQ(run(dispatch_declarations, {OP_BLOCKROW, OP_ENDROW, 3}), DECL_BLOCKROW_MISUSE);
    f().top = 0;
    // With that number left out altogether the status is a different one.
    push(3);
    push(0, TAG_ROW, 2);
    EXPECT_EQ(run(dispatch_declarations, {OP_BLOCKROW, OP_ENDROW, 3}), RUN_UNSUPPORTED_OPCODE);
}

TEST_F(ServicesEdgeTest, WriteStopsAtADeferredError) {
    OutputCapture cap;
    push_text("A");
    push(1);
    // The last argument allows deferral, so the call returns 0 and the error stays with operand 2.
    ASSERT_EQ(raise_error(work(), st(), f(), 2, RUN_UNDEFINED_ARITHMETIC, true), 0);
    push_text("B");
    EXPECT_EQ(run(dispatch_output, {OP_WRITE, 3}), RUN_UNDEFINED_ARITHMETIC);
    // Items before the faulty one are already written when the error appears; "B" after it is not.
    EXPECT_EQ(cap.text(), "A");
    EXPECT_EQ(f().top, 2);
}

}  // namespace
