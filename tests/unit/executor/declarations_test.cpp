/*
 * Runs single declaration instructions (bounds, integer types, special ordered sets, all-different
 * sets, priorities) and checks what they leave in the model. A test pushes the arguments,
 * dispatches a three-word code made of the opcode, ENDROW and a kind word, then reads the variable
 * and set tables, the instruction pointer and the run's status record. The fixture gives three
 * variables and a symbolic run, because declarations are refused in numeric ones.
 */
#include <gtest/gtest.h>

#include "engine/executor/declaration_lists.h"
#include "engine/kernel/name_lookup.h"
#include "tests/unit/executor/frame_fixture.h"

namespace {

constexpr int32_t kKindVT = 3;

class DeclarationsTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        variables(3);
        f().numeric = false;  // the structural analyzer's symbolic runs
    }
    // The ENDROW after the opcode shows who consumes it: the pointer ends at 3 when the
    // declaration skips the row end, and stays at 1 when it leaves it to run.
    int32_t declare(int32_t opcode) { return run(dispatch_declarations, {opcode, OP_ENDROW, kKindVT}); }
    // The push order is fixed: lower bound, variable, upper bound.
    int32_t bnd(double lo, int32_t v, double up) {
        push(lo);
        push_variable(v);
        push(up);
        return declare(OP_BND);
    }
    // Counts the members of one set in the member table that all sets share; its entries run from
    // 1 to NSOSMEMB.
    int32_t sos_members(int32_t set) {
        int32_t n = 0;
        for (int32_t k = 1; k <= st().NSOSMEMB; ++k) n += get(st().SOSMSETH, k) == set;
        return n;
    }
};

// A second declaration can only narrow the range: [-5, 5] with [-2, 10] leaves [-2, 5].
TEST_F(DeclarationsTest, BoundsIntersectAndSkipTheEndrow) {
    ASSERT_EQ(bnd(-5, 1, 5), 0);
    EXPECT_EQ(f().IP, 3);  // continues after ENDROW and its kind
    EXPECT_EQ(f().top, 0);
    ASSERT_EQ(bnd(-2, 1, 10), 0);
    EXPECT_EQ(lower(1), -2);
    EXPECT_EQ(upper(1), 5);
}

// [2, 3] and the binary range [0, 1] have no common value. The failure names variable 2 in the
// record and leaves its old bounds in place.
TEST_F(DeclarationsTest, BinaryOnConflictingBoundsFails) {
    ASSERT_EQ(bnd(2, 2, 3), 0);
    push_variable(2);
    EXPECT_EQ(declare(OP_BIN), DECL_CONFLICTING_BOUNDS);  // message 75
    EXPECT_EQ(runstat().ints[0], 2);
    EXPECT_EQ(lower(2), 2);
    EXPECT_EQ(upper(2), 3);
    f().top = 0;  // a failed run leaves its stack
    EXPECT_EQ(bnd(4, 2, 3), DECL_CONFLICTING_BOUNDS);
}

TEST_F(DeclarationsTest, BinaryMakesIntegerAndLetsEndrowRun) {
    push_variable(3);
    ASSERT_EQ(declare(OP_BIN), 0);
    EXPECT_EQ(f().IP, 1);
    EXPECT_EQ(get(st().VARTYPH, 3), 1);
    EXPECT_EQ(upper(3), 1);
}

// The lower bound depends on a variable not yet known, so nothing is applied, not even the known
// upper bound 5. NOTDFL asks for another pass.
TEST_F(DeclarationsTest, UnknownBoundWaitsForALaterPass) {
    push(0, TAG_VAR_EXPR, -1);
    push_variable(1);
    push(5);
    ASSERT_EQ(declare(OP_BND), 0);
    EXPECT_TRUE(f().NOTDFL);
    EXPECT_EQ(runstat().ints[1], -1);
    EXPECT_EQ(upper(1), st().PINF);
}

TEST_F(DeclarationsTest, SosLabelAndMembers) {
    push_text("my set");
    push_variable(1);
    ASSERT_EQ(declare(OP_SOS1), 0);
    EXPECT_EQ(f().IP, 3);
    // Labels are stored in capitals, with the blank turned into a comma and padded to NAMELEN. "MY
    // SET" below therefore finds the same set, which is already of type 1.
    std::string label = "MY,SET";
    label.resize(NAMELEN, ' ');
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(work(), st(), label.data(), kind, index);
    EXPECT_EQ(kind, NAME_SOS_SET);
    EXPECT_EQ(get(st().SOSTYPEH, index), 1);
    EXPECT_EQ(sos_members(index), 1);
    EXPECT_EQ(get(st().SOSMVARH, 1), 1);

    push_text("MY SET");
    push_variable(2);
    EXPECT_EQ(declare(OP_SOS2), DECL_LABEL_OTHER_TYPE);
}

// The count must be whole and can be given once per set: a second count for S is refused, and so
// is 2.5 for a new set.
TEST_F(DeclarationsTest, CardinalityOnlyOnce) {
    push_text("S");
    push(3);
    ASSERT_EQ(declare(OP_CARD), 0);
    EXPECT_EQ(get(st().SOSCARDH, 1), 3);
    f().top = 0;
    push_text("S");
    push(4);
    EXPECT_EQ(declare(OP_CARD), DECL_IMPROPER_USE);  // message 71
    f().top = 0;
    push_text("T");
    push(2.5);
    EXPECT_EQ(declare(OP_CARD), DECL_IMPROPER_USE);
}

TEST_F(DeclarationsTest, LabelOfAnotherObjectIsInUse) {
    primitive("CITY", {"A"});
    push_text("city");
    push_variable(1);
    EXPECT_EQ(declare(OP_SOS1), DECL_LABEL_IN_USE);
    EXPECT_EQ(std::string(runstat().text2, 4), "CITY");
    f().top = 0;
    push_text("city");
    push(1);
    push(9);
    EXPECT_EQ(declare(OP_ALLDIFF), DECL_LABEL_IN_USE);
}

TEST_F(DeclarationsTest, AlldiffRangeAndMembers) {
    push_text("a");
    push(1);
    push(9);
    ASSERT_EQ(declare(OP_ALLDIFF), 0);
    EXPECT_EQ(get(st().ADLOH, 1), 1);
    EXPECT_EQ(get(st().ADHIH, 1), 9);
    // Status 6 with value 4 makes variable 2 a fixed one. Joining the set marks the member as
    // fixed, makes the variable integer and closes its bounds to [4, 4].
    put(st().VARSTATH, 2, 6);
    putr(st().VARVALH, 2, 4.0);
    push_text("A");
    push_variable(2);
    ASSERT_EQ(declare(OP_ALLDIFF), 0);
    EXPECT_EQ(st().NALLDIFF, 1);
    EXPECT_EQ(get(st().ADMFIXH, 1), 1);
    EXPECT_EQ(get(st().VARTYPH, 2), 1);
    EXPECT_EQ(lower(2), 4);
    EXPECT_EQ(upper(2), 4);
}

// Values outside the range are limited, not refused: -3 becomes 0 and sets the NEGPRIOR flag, and
// 1e12 becomes INTBIG.
TEST_F(DeclarationsTest, NegativePriorityBecomesZero) {
    push_variable(1);
    push(-3);
    ASSERT_EQ(declare(OP_PRIORITY), 0);
    EXPECT_EQ(get(st().PRIORVALH, 1), 0);
    EXPECT_EQ(st().NEGPRIOR, -1);
    push_variable(2);
    push(1e12);
    ASSERT_EQ(declare(OP_PRIORITY), 0);
    EXPECT_EQ(get(st().PRIORVALH, 2), INTBIG);
    EXPECT_EQ(st().NPRIOR, 2);
}

// The upper limit 10 goes to a table of its own, SEMICUBH; the variable's ordinary upper bound
// stays infinite.
TEST_F(DeclarationsTest, SemicontinuousKeepsTheBounds) {
    push(1);
    push_variable(1);
    push(10);
    ASSERT_EQ(declare(OP_SEMIC), 0);
    EXPECT_EQ(st().NSEMIC, 1);
    EXPECT_EQ(getr(st().SEMICUBH, 1), 10);
    EXPECT_EQ(upper(1), st().PINF);
}

// In a later pass the arguments are still popped, but the variable's type is not changed again.
// The evaluator flag wins over the numeric one, giving -1.
TEST_F(DeclarationsTest, EarlierPassAndNumericRuns) {
    f().NAILRW = 3;  // the declaration was made in an earlier pass
    push_variable(1);
    ASSERT_EQ(declare(OP_GIN), 0);
    EXPECT_EQ(get(st().VARTYPH, 1), 0);
    EXPECT_EQ(f().top, 0);
    f().numeric = true;
    push_variable(1);
    EXPECT_EQ(declare(OP_GIN), DECL_NUMERIC_RUN);
    f().evaluator = true;
    EXPECT_EQ(declare(OP_GIN), -1);
}

// Each run has its own frame and status record; only the model is shared. Variable v gets 16 of
// the 64 declarations, among them lower bounds 0 to -6 and upper bounds 10 to 14, so the
// intersection is [0, 10] in whatever order the threads finish.
TEST_F(DeclarationsTest, ParallelRunsDeclareTheSameBounds) {
    variables(64);
    std::vector<std::unique_ptr<ExecFrame>> frames(64);
    std::vector<RUN_STATUS_RECORD> records(64);
    const std::vector<int32_t> code = {OP_BND, OP_ENDROW, kKindVT};
    std::vector<int32_t> statuses(64, -1);
#pragma omp parallel for num_threads(8)
    for (int32_t i = 0; i < 64; ++i) {
        frames[i] = std::make_unique<ExecFrame>();
        ExecFrame& g = *frames[i];
        CLEAR_RUN_STATUS(records[i]);
        g.runstat = &records[i];
        g.numeric = false;
        g.IPASS = 1;
        g.code = code.data();
        g.IP = 1;
        g.IEND = 3;
        const int32_t v = i % 4 + 1;
        push_entry(g, -(i % 7), TAG_VALUE, -1);
        push_entry(g, 0.0, TAG_VARIABLE, v);
        push_entry(g, 10 + i % 5, TAG_VALUE, -1);
        dispatch_declarations(work(), st(), g, OP_BND, statuses[i]);
    }
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(statuses[i], 0);
    for (int32_t v = 1; v <= 4; ++v) {
        EXPECT_EQ(upper(v), 10);
        EXPECT_EQ(lower(v), 0);  // the largest lower bound of each variable
    }
}

}  // namespace
