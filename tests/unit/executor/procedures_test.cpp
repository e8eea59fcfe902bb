/*
 * Tests procedure calls and the statements that change derived sets while a model runs. The
 * procedure tests place real code in the state's tables and advance it one opcode at a time,
 * following how a call switches ILISTH, IP and the stack and how ENDPROC switches them back. The
 * set tests build a chain of sets in which E depends on D and D on A, then empty or extend D and
 * look at the effects on E, the late members and a running loop.
 */
#include <gtest/gtest.h>

#include "engine/executor/procedures.h"
#include "engine/kernel/set_builder.h"
#include "tests/unit/executor/frame_fixture.h"

namespace {

class ProceduresTest : public FrameFixture {
protected:
    // Procedure 1 (two parameters) is EXECPROC 1, ENDPROC: it calls itself.
    void SetUp() override {
        FrameFixture::SetUp();
        table(st().ILISTH, 16);
        table(st().PROCCODEH, 8);
        table(st().PROCBEGH, 2);
        table(st().PROCNPARH, 1);
        const int32_t words[] = {OP_EXECPROC, 1, OP_ENDPROC};
        for (int32_t i = 0; i < 3; ++i) put(st().PROCCODEH, i + 1, words[i]);
        put(st().PROCBEGH, 1, 1);
        // One past the last word: procedure 1 occupies words 1 to 3.
        put(st().PROCBEGH, 2, 4);
        st().NPROCS = 1;
        put(st().PROCNPARH, 1, 2);
        model_ilist_ = st().ILISTH;
    }
    // One step of the interpreter loop over the current code.
    int32_t step() {
        int32_t status = 0;
        const int32_t opcode = code_word(f(), f().IP);
        EXPECT_TRUE(dispatch_procedures(work(), st(), f(), opcode, status));
        // Handlers leave IP on the last word they used and the loop moves on by one, so a handler
        // that jumps must aim one word before its target.
        f().IP += 1;
        return status;
    }
    void call_from_model() {
        put(st().ILISTH, 1, OP_EXECPROC);
        put(st().ILISTH, 2, 1);
        // The frame must take up the current list before step() reads code words from it.
        refresh_code(work(), st(), f());
        f().IP = 1;
        f().IEND = 2;
    }
    BLOCK_HANDLE model_ilist_ = 0;
};

TEST_F(ProceduresTest, RecursionLimitIs32Calls) {
    call_from_model();
    // After the first step IP is 1 in the procedure's own code, which is again EXECPROC, so each
    // further step nests one call deeper.
    for (int32_t depth = 1; depth <= MAX_PROC_DEPTH; ++depth) {
        push(depth);
        push(0.5);
        ASSERT_EQ(step(), 0) << depth;
        EXPECT_EQ(f().proc_depth, depth);
        EXPECT_EQ(st().ILISTH, st().PROCCODEH);
        EXPECT_EQ(f().IP, 1);
    }
    push(33);
    push(0.5);
    EXPECT_EQ(step(), 7);  // message 353
    EXPECT_EQ(runstat().ints[0], 32);
    // The nested calls did not overwrite the list saved by the outermost one.
    EXPECT_EQ(f().saved_ilist, model_ilist_);
}

TEST_F(ProceduresTest, ArgumentsAndReturn) {
    call_from_model();
    push(99);  // below the call
    push(4);
    push(0.0, TAG_VARIABLE, 7);
    ASSERT_EQ(step(), 0);
    // A parameter is pushed with its tag and index, so a variable passed as an argument remains a
    // reference to variable 7.
    ASSERT_EQ(run(dispatch_procedures, {OP_PUSHDUMMYVAR, 2}), 0);
    EXPECT_EQ(f().tag[f().top], TAG_VARIABLE);
    EXPECT_EQ(f().index[f().top], 7);
    ASSERT_EQ(run(dispatch_procedures, {OP_PUSHDUMMYVAR, 1}), 0);
    EXPECT_EQ(f().value[f().top], 4);
    // ENDPROC drops the arguments and what the procedure left.
    refresh_code(work(), st(), f());
    // Word 3 of the procedure is its ENDPROC.
    f().IP = 3;
    f().IEND = 3;
    ASSERT_EQ(step(), 0);
    EXPECT_EQ(f().proc_depth, 0);
    // The two arguments and the two pushed copies are gone; only the 99 from before the call
    // remains.
    EXPECT_EQ(f().top, 1);
    EXPECT_EQ(f().value[1], 99);
    EXPECT_EQ(st().ILISTH, model_ilist_);
    EXPECT_EQ(f().IP, 3);  // after the EXECPROC's operand
    // The caller's end is back as well. IP 3 is beyond it, so the model code has finished.
    EXPECT_EQ(f().IEND, 2);
    // Outside any procedure ENDPROC does nothing.
    EXPECT_EQ(run(dispatch_procedures, {OP_ENDPROC}), 0);
    EXPECT_EQ(f().top, 1);
}

TEST_F(ProceduresTest, SetReferenceIsNoArgument) {
    call_from_model();
    push(1, TAG_SET, 1);
    push(2);
    EXPECT_EQ(step(), 136);
}

class SetChangesTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        table(st().ILISTH, 16);
        refresh_code(work(), st(), f());
        a_ = primitive("A", {"P", "Q", "R"});
        d_ = derived("D", {a_}, {"X"});
        condition(d_, {});
        e_ = derived("E", {d_}, {"Y"});
        condition(e_, {});
        variables(16);
        // The counts start at zero with room for 16 variables, so the variables that the sets need
        // are numbered from the start.
        st().NVARS = st().NSCLVARS = 0;
        st().NVECVARS = 0;
        st().MAXVARS = 16;
        int32_t status = 0;
        BUILD_SET(work(), st(), e_, status);
        ASSERT_EQ(status, 0);
    }
    int32_t a_ = 0, d_ = 0, e_ = 0;
};

TEST_F(SetChangesTest, EmptySetKeepsOtherConditionRanges) {
    // Distinct range starts would show if emptying D moved or cleared the ranges of its
    // neighbours.
    put(st().SETCONDBEGH, d_, 1);
    put(st().SETCONDBEGH, d_ + 1, 4);
    put(st().SETCONDBEGH, e_ + 1, 9);
    ASSERT_EQ(get(st().SETCARDH, e_), 3);
    ASSERT_EQ(run(dispatch_procedures, {OP_NULLSET, d_}), 0);
    EXPECT_EQ(get(st().SETCARDH, d_), 0);
    EXPECT_EQ(get(st().SETI5H, d_), 1);  // built and empty
    EXPECT_EQ(get(st().SETI5H, e_), 0);  // rebuilt on its next use
    EXPECT_EQ(st().MODSTATW, 12);
    EXPECT_EQ(get(st().SETCONDBEGH, d_), 1);
    EXPECT_EQ(get(st().SETCONDBEGH, d_ + 1), 4);
    EXPECT_EQ(get(st().SETCONDBEGH, e_ + 1), 9);
    // A primitive set or a bad number changes nothing.
    EXPECT_EQ(run(dispatch_procedures, {OP_NULLSET, a_}), 0);
    EXPECT_EQ(get(st().SETCARDH, a_), 3);
    int32_t status = 0;
    // Called directly, EMPTY_SET reports a number that is no derived set through status.
    EMPTY_SET(work(), st(), 99, status);
    EXPECT_EQ(status, EMPTY_SET_NOT_DERIVED);
}

TEST_F(SetChangesTest, InsertNewAndExistingMembers) {
    ASSERT_EQ(run(dispatch_procedures, {OP_NULLSET, d_}), 0);
    // Lower case q finds member Q of A, the parent set.
    push_text("q");
    ASSERT_EQ(run(dispatch_procedures, {OP_INSERT, d_}), 0);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(get(st().SETCARDH, d_), 1);
    EXPECT_EQ(st().NLATEMEMB, 1);
    // SETLATEVARH holds a block handle for each set, and that block lists the first variables of
    // its late members.
    const int32_t first = get(get(st().SETLATEVARH, d_), 1);
    EXPECT_EQ(get(st().VARSETH, first), INTBIG);
    // Member 2 of A is Q, which is already in D.
    push(2);
    EXPECT_EQ(run(dispatch_procedures, {OP_INSERT, d_}), 116);  // message 315
    f().top = 0;
    // Z is no member of A, so it cannot enter D.
    push_text("Z");
    EXPECT_EQ(run(dispatch_procedures, {OP_INSERT, d_}), 117);
    f().top = 0;
    // A is primitive, and INSERT works on derived sets only.
    push(1);
    EXPECT_EQ(run(dispatch_procedures, {OP_INSERT, a_}), 118);
}

TEST_F(SetChangesTest, InsertIntoARunningLoopExtendsIt) {
    ASSERT_EQ(run(dispatch_procedures, {OP_NULLSET, d_}), 0);
    f().nloops = 1;
    f().loop_set[1] = d_;
    // The loop over D starts with no members left to visit; the insertion moves its end to 1, so
    // the new member is still visited.
    f().loop_last[1] = 0;
    f().loop_stride[1] = 1;
    push(3);
    ASSERT_EQ(run(dispatch_procedures, {OP_INSERT, d_}), 0);
    EXPECT_EQ(f().loop_last[1], 1);
}

}  // namespace
