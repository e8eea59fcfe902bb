/*
 * Builds small sets with BUILD_SET and checks what it leaves in the set tables: member count,
 * dense or sparse mark, member hash and attribute variables. A test makes its sets with
 * primitive() and derived(), may attach a condition put together from opcode words by pushn() and
 * cat(), and then runs the builder. In these tests SETI4H is -1 for a dense set and 0 for a sparse
 * one, and SETI5H is 1 once a set is built. The failure tests capture the printed messages too and
 * expect status 1.
 */
#include "engine/kernel/set_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

// Set conditions as the compiler writes them, run by the real evaluator.
class SetBuilder : public SetTablesFixture {
protected:
    void SetUp() override {
        SetTablesFixture::SetUp();
        a_ = primitive("A", {"A1", "A2"});
        b_ = primitive("B", {"B1", "B2", "B3"});
    }

    // Status starts at -1, which no test expects, so a call that never writes it cannot pass for a
    // success (0) or a failure (1).
    int32_t build(int32_t s) {
        int32_t status = -1;
        BUILD_SET(work(), st(), s, status);
        return status;
    }
    std::vector<std::vector<int32_t>> tuples(int32_t s) {
        std::vector<std::vector<int32_t>> all;
        for (int32_t m = 1; m <= get(st().SETCARDH, s); ++m) all.push_back(tuple_of(s, m));
        return all;
    }

    using Code = std::vector<int32_t>;
    // The number travels inside the code: one opcode word, then NWREAL words holding the double.
    // With NWREAL at 2 that makes three words.
    Code pushn(double v) {
        Code w(1 + st().NWREAL, 0);
        w[0] = OP_PUSHN;
        PUT_INLINE_REAL(st(), v, w.data() + 1);
        return w;
    }
    static Code cat(std::initializer_list<Code> parts) {
        Code all;
        for (const Code& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // False for the candidate (i, j): #NOT#(&1 #EQ# i #AND# &2 #EQ# j).
    Code reject_tuple(int32_t i, int32_t j) {
        // Postfix order. For reject_tuple(1, 2), candidate (1,2) makes both comparisons true, so
        // the final #NOT# gives false and drops it. Candidate (1,3) fails the second comparison,
        // so #NOT# gives true and it stays.
        return cat({{OP_PUSH_ATX, 1}, pushn(i), {OP_CMPEQ, OP_PUSH_ATX, 2}, pushn(j), {OP_CMPEQ, OP_AND, OP_NOT}});
    }
    // A constant is still a condition to evaluate, so the set is built by way of the evaluator
    // although no candidate is dropped.
    Code accept_all() { return pushn(1); }

    int32_t a_ = 0, b_ = 0;
};

using Tuples = std::vector<std::vector<int32_t>>;

// The last position runs fastest: members 1 to 3 are (1,1), (1,2), (1,3) and member 4 is (2,1).
TEST_F(SetBuilder, DerivedSetOverTwoDenseSetsIsDense) {
    const int32_t d = derived("D", {a_, b_});
    EXPECT_EQ(build(d), 0);
    EXPECT_EQ(get(st().SETCARDH, d), 6);
    EXPECT_EQ(get(st().SETI4H, d), -1);
    EXPECT_EQ(get(st().SETI5H, d), 1);
    EXPECT_EQ(get(st().SETBKTH, d), 0);
    EXPECT_EQ(get(st().SETBKTSZH, d), 0);
    EXPECT_EQ(tuples(d), (Tuples{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(SetBuilder, ConditionRejectingOneCandidateLeavesASparseSet) {
    const int32_t d = derived("D", {a_, b_});
    condition(d, reject_tuple(1, 2));
    EXPECT_EQ(build(d), 0);
    EXPECT_EQ(get(st().SETCARDH, d), 5);
    EXPECT_EQ(get(st().SETI4H, d), 0);
    EXPECT_GT(get(st().SETBKTSZH, d), 0);  // found through its member hash
    EXPECT_EQ(tuples(d), (Tuples{{1, 1}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
    std::vector<int32_t> probe = {2, 2};
    int32_t member = 0;
    EXPECT_TRUE(is_true(FIND_SET_MEMBER(work(), st(), d, probe.data(), member)));
    // Members are numbered without gaps. With (1,2) left out, (2,2) follows (1,1), (1,3) and (2,1)
    // and is number 4; in the full product it would be 5.
    EXPECT_EQ(member, 4);
}

// A condition alone does not make a set sparse. When all 2 * 3 = 6 candidates pass, the set ends
// with the same dense mark as one without a condition.
TEST_F(SetBuilder, ConditionAcceptingEverythingKeepsTheSetDense) {
    const int32_t d = derived("D", {a_, b_});
    condition(d, accept_all());
    EXPECT_EQ(build(d), 0);
    EXPECT_EQ(get(st().SETCARDH, d), 6);
    EXPECT_EQ(get(st().SETI4H, d), -1);
    EXPECT_EQ(get(st().SETBKTH, d), 0);  // the hash filled during the run is gone
    EXPECT_EQ(get(st().SETLATEVARH, d), 0);
    EXPECT_EQ(get(st().SETCAPH, d), 6);
    EXPECT_EQ(st().BLKSIZE[get(st().SETTUPH, d)], 12);  // trimmed to 6 pairs
}

// No members is a valid result, not an error: 2 * 0 candidates give status 0, both sets count as
// built, and COST gets no variables.
TEST_F(SetBuilder, EmptyParentGivesAnEmptyBuiltSet) {
    const int32_t e = primitive("E", {});
    const int32_t d = derived("D", {a_, e}, {"COST"});
    EXPECT_EQ(build(d), 0);
    EXPECT_EQ(get(st().SETCARDH, d), 0);
    EXPECT_EQ(get(st().SETI5H, d), 1);
    EXPECT_EQ(get(st().SETI5H, e), 1);
    EXPECT_EQ(st().NVECVARS, 0);  // an empty variable area
}

// T has no condition of its own, yet it is sparse: its candidates are the 5 pairs S kept, not the
// 6 of the product of A and B.
TEST_F(SetBuilder, SparseParentGivesItsMembersAsCandidates) {
    const int32_t s = derived("S", {a_, b_});
    condition(s, reject_tuple(1, 2));
    const int32_t t = derived("T", {s});
    EXPECT_EQ(build(t), 0);  // builds S first
    EXPECT_EQ(get(st().SETI5H, s), 1);
    EXPECT_EQ(get(st().SETCARDH, t), 5);
    EXPECT_EQ(get(st().SETI4H, t), 0);
    EXPECT_EQ(tuples(t), (Tuples{{1, 1}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(SetBuilder, BuiltSetIsLeftAlone) {
    const int32_t d = derived("D", {a_, b_});
    ASSERT_EQ(build(d), 0);
    // Noted after the first build, so that the second call can be seen to change neither them nor
    // the member count.
    const int32_t vars = st().NVECVARS, first = get(st().SETVARH, d);
    EXPECT_EQ(build(d), 0);
    EXPECT_EQ(get(st().SETCARDH, d), 6);
    EXPECT_EQ(st().NVECVARS, vars);
    EXPECT_EQ(get(st().SETVARH, d), first);
}

// D needs 6 members * 2 attributes = 12 variables and S needs 3 * 1 = 3. Areas are handed out from
// the top: with MAXVARS at 256, D starts at 245 and S, built later, at 242.
TEST_F(SetBuilder, AttributeVariablesTakeTheNextAreaDownward) {
    const int32_t d = derived("D", {a_, b_}, {"COST", "FLOW"});
    const int32_t s = derived("S", {b_}, {"CAP"});
    ASSERT_EQ(build(d), 0);
    ASSERT_EQ(build(s), 0);
    EXPECT_EQ(st().NVECVARS, 12 + 3);
    EXPECT_EQ(st().NVARS, st().NSCLVARS + 15);
    EXPECT_GE(st().MAXVARS, 256);
    EXPECT_EQ(get(st().SETVARH, d), st().MAXVARS - 12 + 1);
    EXPECT_EQ(get(st().SETVARH, s), st().MAXVARS - 15 + 1);
}

// Only T is asked for; S gets built on the way. T has 6 * 2 = 12 members, and its tuples have
// three positions because S brings two.
TEST_F(SetBuilder, ParentsAreBuiltBeforeTheirChildren) {
    const int32_t s = derived("S", {a_, b_});
    const int32_t t = derived("T", {s, a_});
    EXPECT_EQ(build(t), 0);
    EXPECT_EQ(get(st().SETCARDH, s), 6);
    EXPECT_EQ(get(st().SETCARDH, t), 12);
    EXPECT_EQ(get(st().SETI4H, t), -1);
    EXPECT_EQ(tuple_of(t, 12), (std::vector<int32_t>{2, 3, 2}));
}

TEST_F(SetBuilder, ChainOf257UnbuiltSetsOverflowsTheSetStack) {
    int32_t previous = primitive("P0", {});  // unbuilt: no members yet
    // P0 and C1 to C256 make 257 sets. Each waits for its parent, so building the last one has all
    // of them pending at once.
    for (int32_t k = 1; k < 257; ++k) previous = derived("C" + std::to_string(k), {previous});
    OutputCapture out;
    EXPECT_EQ(build(previous), 1);
    EXPECT_NE(out.text().find("Stack overflow. Expression too complex."), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("Executor error in set condition for set:"), std::string::npos);
    // The cause is printed before the line that says where it happened.
    EXPECT_LT(out.text().find("Stack overflow"), out.text().find("Executor error"));
    EXPECT_EQ(get(st().SETI5H, previous), 0);
}

// One set fewer, P0 and C1 to C255, is the deepest chain that builds; together with the test above
// this fixes the limit at 256.
TEST_F(SetBuilder, ChainOf256SetsStillBuilds) {
    int32_t previous = primitive("P0", {});
    for (int32_t k = 1; k < 256; ++k) previous = derived("C" + std::to_string(k), {previous});
    EXPECT_EQ(build(previous), 0);
    EXPECT_EQ(get(st().SETI5H, previous), 1);
}

TEST_F(SetBuilder, UserInterruptDuringTheConditionStopsTheBuild) {
    const int32_t d = derived("D", {a_, b_});
    condition(d, accept_all());
    // Set before the build starts. The condition accepts every candidate, so the pending interrupt
    // is the only reason left to fail.
    st().INTERRUPT_STATUS = 1;
    OutputCapture out;
    EXPECT_EQ(build(d), 1);
    EXPECT_NE(out.text().find("A user interrupt occurred."), std::string::npos) << out.text();
    EXPECT_EQ(get(st().SETI5H, d), 0);
    // ERRIA2 carries the number of the set whose build failed.
    EXPECT_EQ(st().ERRIA2, d);
}

TEST_F(SetBuilder, TimeLimitDuringTheConditionStopsTheBuild) {
    const int32_t d = derived("D", {a_, b_});
    condition(d, accept_all());
    // Status 2 leads to the time limit message, where 1 led to the user interrupt message.
    st().INTERRUPT_STATUS = 2;
    OutputCapture out;
    EXPECT_EQ(build(d), 1);
    EXPECT_NE(out.text().find("The solver time limit was exceeded."), std::string::npos) << out.text();
}

TEST_F(SetBuilder, ConditionOnAnUnfixedVariableIsRefused) {
    const int32_t v = primitive("V", {"V1"}, {"X"});
    const int32_t d = derived("D", {v, b_});
    condition(d, cat({pushn(1), {OP_PUSHS, 1, v}}));  // X(1): a variable without a value
    OutputCapture out;
    EXPECT_EQ(build(d), 1);
    EXPECT_NE(out.text().find("Explicit variable in set condition for set:"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("D"), std::string::npos);
    EXPECT_EQ(get(st().SETI5H, d), 0);
}

enum class Failing { DivisionByZero, TextComparedWithNumber, SubscriptOutOfRange, StackOverflow, NotBuilt, Unsupported };

struct EvalFailure {
    const char* name;
    Failing kind;
    std::vector<std::string> texts;  // in order
};

// GoogleTest finds this overload by argument type and prints the case by its name instead of its
// raw bytes.
void PrintTo(const EvalFailure& c, std::ostream* os) { *os << c.name; }

class SetBuilderEvalFailure : public SetBuilder, public ::testing::WithParamInterface<EvalFailure> {
protected:
    // Gives a condition that makes the evaluator stop in the wanted way. Only the subscript case
    // uses v: that set has one member, so subscript 5 lies outside it.
    Code failing(Failing kind, int32_t v) {
        switch (kind) {
            case Failing::DivisionByZero: return cat({pushn(1), pushn(0), {OP_DIV}});
            case Failing::TextComparedWithNumber: return cat({{OP_PUSH_STR, 1, 'A'}, pushn(1), {OP_CMPEQ}});
            case Failing::SubscriptOutOfRange: return cat({pushn(5), {OP_PUSHS, 1, v}});
            case Failing::StackOverflow: return {OP_PUSHZ, 600};
            case Failing::NotBuilt: return {OP_SOLVE, 0};
            case Failing::Unsupported: return {400};
        }
        // Reached only by a value outside the enumerators; each listed case returns above.
        return {};
    }
};

TEST_P(SetBuilderEvalFailure, PrintsTheMessagesOfTheStatus) {
    const int32_t v = primitive("V", {"V1"}, {"X"});
    const int32_t d = derived("D", {v, b_});
    condition(d, failing(GetParam().kind, v));
    OutputCapture out;
    EXPECT_EQ(build(d), 1);
    size_t at = 0;
    for (const std::string& text : GetParam().texts) {
        // Searching from the last match makes the order of the texts count. A text that is not
        // found leaves the position alone, so the following ones are still looked for.
        const size_t found = out.text().find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << out.text();
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(get(st().SETI5H, d), 0);
}

// The first text differs with the cause; the second is the same context line each time. The lambda
// at the end puts the case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    EvalStatuses, SetBuilderEvalFailure,
    ::testing::Values(
        EvalFailure{"DivisionByZero", Failing::DivisionByZero,
                    {"Undefined arithmetic operation.", "Executor error in set condition for set:"}},
        EvalFailure{"TextComparedWithNumber", Failing::TextComparedWithNumber,
                    {"Unsupported string arithmetic operation.", "Executor error in set condition for set:"}},
        EvalFailure{"SubscriptOutOfRange", Failing::SubscriptOutOfRange,
                    {"Subscript out of range on attribute:", "Executor error in set condition for set:"}},
        EvalFailure{"StackOverflow", Failing::StackOverflow,
                    {"Stack overflow. Expression too complex.", "Executor error in set condition for set:"}},
        EvalFailure{"NotBuilt", Failing::NotBuilt,
                    {"Command not supported on this platform.", "Executor error in set condition for set:"}},
        EvalFailure{"Unsupported", Failing::Unsupported,
                    {"UNSUPPORTED FUNCTION:", "Executor error in set condition for set:"}}),
    [](const auto& info) { return std::string(info.param.name); });

// D's condition sets up a loop over P, which forces P to be built while D is being built. P
// reports its own failure, and D then fails with status 1 without a second message.
TEST_F(SetBuilder, ConditionLoopingOverASetThatCannotBeBuiltFailsQuietly) {
    const int32_t v = primitive("V", {"V1"}, {"X"});
    const int32_t p = derived("P", {v, b_});
    condition(p, cat({pushn(1), {OP_PUSHS, 1, v}}));  // P cannot be built
    const int32_t d = derived("D", {a_, b_});
    condition(d, {OP_SETUP, p});
    OutputCapture out;
    EXPECT_EQ(build(d), 1);
    // Only P's own failure is reported.
    EXPECT_NE(out.text().find("Explicit variable in set condition for set:"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("Executor error in set condition"), std::string::npos) << out.text();
    EXPECT_EQ(get(st().SETI5H, d), 0);
}

// Calls the parent step directly on C. The error number must be that of P, the parent that failed,
// and not that of C.
TEST_F(SetBuilder, BuildParentSetsNamesTheFailingParent) {
    const int32_t v = primitive("V", {"V1"}, {"X"});
    const int32_t p = derived("P", {v, b_});
    condition(p, cat({pushn(1), {OP_PUSHS, 1, v}}));
    const int32_t c = derived("C", {p, a_});
    OutputCapture out;
    int32_t status = 0;
    BUILD_PARENT_SETS(work(), st(), c, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(st().ERRIA2, p);
}

}  // namespace

// A set over primitive parents alone is written in one pass: its tuple block
// holds every combination in the order the one-by-one append gives.
TEST_F(SetBuilder, ProductOfPrimitiveParentsFillsTheTupleBlockInOrder) {
    // This test stands outside the unnamed namespace but can still use its names, since they are
    // visible in the whole translation unit. The set has 2 * 3 * 2 = 12 members.
    const int32_t c = primitive("C", {"C1", "C2"});
    const int32_t e = derived("E", {a_, b_, c});
    ASSERT_EQ(build(e), 0);
    ASSERT_EQ(get(st().SETCARDH, e), 12);
    EXPECT_EQ(get(st().SETCAPH, e), 12);
    EXPECT_EQ(get(st().SETI4H, e), -1);
    Tuples stored;
    const int32_t* block = block_addr(work(), st(), get(st().SETTUPH, e));
    // Member m + 1 takes three words starting at 3 * m, so the last one, (2,3,2), sits in words 33
    // to 35.
    for (int32_t m = 0; m < 12; ++m) stored.push_back({block[3 * m], block[3 * m + 1], block[3 * m + 2]});
    Tuples expected;
    for (int32_t i = 1; i <= 2; ++i)
        for (int32_t j = 1; j <= 3; ++j)
            for (int32_t k = 1; k <= 2; ++k) expected.push_back({i, j, k});
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(tuples(e), expected);

    // With a single parent a tuple is one word, so the block is simply 1, 2, 3.
    const int32_t one = derived("F", {b_});
    ASSERT_EQ(build(one), 0);
    EXPECT_EQ(tuples(one), (Tuples{{1}, {2}, {3}}));
    const int32_t* single = block_addr(work(), st(), get(st().SETTUPH, one));
    EXPECT_EQ((Tuples{{single[0]}, {single[1]}, {single[2]}}), (Tuples{{1}, {2}, {3}}));
}
