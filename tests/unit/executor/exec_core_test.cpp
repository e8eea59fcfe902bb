// The two interpreters on hand-written code: XECUTES_P (numeric and
// symbolic runs) and EVAL_EXPRESSION; pushes, loops, jumps and the interrupt
// poll, operators and deferred errors, rows, CALC assignments, error frames
// and the small stack routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/eval_expression.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/numeric_execute.h"
#include "engine/executor/operand_tags.h"
#include "engine/executor/xecutes.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "tests/unit/case_names.h"
#include "tests/unit/executor/services_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

using Code = std::vector<int32_t>;

// What one executor run returns. Status starts at -1 so that a run that never sets it cannot pass
// for a success, and arrays holds the ten heap arrays in which a run returns its rows.
struct RunResult {
    int32_t status = -1;
    double result = 0.0;
    int32_t notfin = 0, numdef = 0, newobj = 0, warnlate = 0, rownameidx = 0, line = 0;
    intptr_t arrays[10] = {};
    RUN_STATUS_RECORD record{};
};

struct Eval {
    int32_t status = -1;
    double result = 0.0;
    // Goes in as the request to stop at a BEGROW and comes back as the position where the
    // evaluation ended.
    int32_t stop = 0;
    bool uses_variable = false;
};

// Puts hand-written code words through either interpreter. execute() stores them in the model's
// instruction block and runs XECUTES_P; evaluate() hands EVAL_EXPRESSION a plain array. Positions
// count from 1, and a jump's target is the position of its operand word plus the operand.
class ExecCore : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        variables(4);
        x_ = 1;
    }
    // The row arrays stay allocated after execute() so that a test can read them; they are freed
    // here for all runs of the test.
    void TearDown() override {
        for (RunResult& r : runs_)
            for (intptr_t& a : r.arrays) FREE_HEAP_ARRAY(a);
    }

    // ---- code words ----
    Code pushn(double v) {
        // One word for the opcode and NWREAL words for the number. Jump offsets and expected
        // positions in the tests therefore depend on NWREAL.
        Code w(1 + st().NWREAL, 0);
        w[0] = OP_PUSHN;
        PUT_INLINE_REAL(st(), v, w.data() + 1);
        return w;
    }
    // The length is in bytes, and the characters are packed four to a word, rounded up: "abcde"
    // takes the opcode, the length 5 and (5 + 3) / 4 = 2 words.
    static Code text(const std::string& s) {
        Code w = {OP_PUSH_STR, static_cast<int32_t>(s.size())};
        w.resize(2 + (s.size() + 3) / 4, 0);
        std::memcpy(w.data() + 2, s.data(), s.size());
        return w;
    }
    static Code cat(std::initializer_list<Code> parts) {
        Code all;
        for (const Code& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // X = value, as the compiler lays out a CALC assignment.
    Code assign(int32_t v, const Code& value) {
        // The row reads X - value with kind 0. The value's own code starts at word 4, after
        // BEGROW, PUSHV and the variable.
        return cat({{OP_BEGROW, OP_PUSHV, v}, value, {OP_SUB, OP_ENDROW, 0}});
    }

    // ---- runs ----
    void load(const Code& words) {
        // The block is 8 words longer than the code and zeroed first, so nothing of an earlier,
        // longer program is left just behind the new one.
        int32_t n = static_cast<int32_t>(words.size()) + 8, status = 0;
        SETBLK(BLKINT, n, work(), st(), st().ILISTH, status);
        ASSERT_EQ(status, 0);
        std::fill(block_addr(work(), st(), st().ILISTH), block_addr(work(), st(), st().ILISTH) + n, 0);
        std::copy(words.begin(), words.end(), block_addr(work(), st(), st().ILISTH));
    }
    // Loads and runs words first to words.size(). The mark and list arrays belong to the fixture
    // and are cleared here, so after a call they show the latest run only.
    RunResult& execute(const Code& words, bool numeric = true, int32_t ipass = 1, int32_t first = 1) {
        load(words);
        runs_.emplace_back();
        RunResult& r = runs_.back();
        CLEAR_RUN_STATUS(r.record);
        marks_.assign(64, 0);
        list_.assign(64, 0);
        XECUTES_P(work(), st(), work(), first, static_cast<int32_t>(words.size()), numeric ? LTRUE : LFALSE,
                  r.notfin, r.numdef, reinterpret_cast<intptr_t>(marks_.data()),
                  reinterpret_cast<intptr_t>(list_.data()), r.newobj, r.warnlate, ipass, r.result, r.rownameidx,
                  r.arrays[0], r.arrays[1], r.arrays[2], r.arrays[3], r.arrays[4], r.arrays[5], r.arrays[6],
                  r.arrays[7], r.arrays[8], r.arrays[9], r.line, r.record, r.status);
        return r;
    }
    // A negative last means the whole code; INTBIG leaves the end to the code itself, and 0 gives
    // an empty range. slots preloads the loop indices and atx the values that PUSH_ATX reads.
    Eval evaluate(const Code& words, int32_t last = -1, const std::vector<int32_t>& slots = {},
                  const std::vector<int32_t>& atx = {}, int32_t stop = 0) {
        Eval e;
        double aux = 0.0;
        e.stop = stop;
        code_ = words;
        const int32_t end = last < 0 ? static_cast<int32_t>(words.size()) : last;
        e.uses_variable = is_true(EVAL_EXPRESSION(work(), st(), code_.data(), 1, end, slots.data(),
                                                  static_cast<int32_t>(slots.size()), atx.data(), e.stop, LFALSE,
                                                  e.status, aux, e.result));
        return e;
    }
    // Reads element i, counted from 1, of one result array. The tests use 0 for row starts, 1 for
    // names, 2 for kinds, 3 and 4 for loop frames and their ends, 5 for variable ends and 6 for
    // the variables.
    int32_t array(const RunResult& r, int32_t which, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT_PTR(r.arrays[which], i, v);
        return v;
    }

    int32_t x_ = 0;
    // A deque keeps references to its elements valid when one is added at the end. Tests hold the
    // result of one run while starting the next, which a vector could move in memory.
    std::deque<RunResult> runs_;
    std::vector<int32_t> marks_, list_, code_;
};

// ---- values computed by both interpreters ----

struct Computed {
    const char* name;
    int kind;  // index into the code table of the test
    double value;
};

// Without this, gtest would print the bytes of the structure when a case fails.
void PrintTo(const Computed& c, std::ostream* os) { *os << c.name; }

// Runs the same operator code through both interpreters, so a difference between the two shows up
// as a failure of one case.
class BothInterpreters : public ExecCore, public ::testing::WithParamInterface<Computed> {
protected:
    Code expression(int kind) {
        switch (kind) {
            case 0: return cat({pushn(1), pushn(0.5), {OP_DIV}});
            case 1: return cat({pushn(-2), pushn(3), {OP_POW}});
            case 2: return cat({pushn(-2), pushn(2), {OP_POW}});
            case 3: return cat({pushn(4), pushn(0.5), {OP_POW}});
            case 4: return cat({pushn(0), pushn(2), {OP_POW}});
            // Ten to the power of -1e307 is far too small for a double and must come out as a
            // plain 0, without an error.
            case 5: return cat({pushn(10), pushn(-1e307), {OP_POW}});
            case 6: return cat({pushn(5), {OP_NOT}});
            case 7: return cat({pushn(0), {OP_NOT}});
            case 8: return cat({pushn(2), pushn(3), {OP_AND}});
            case 9: return cat({pushn(0), pushn(-1), {OP_OR}});
            case 10: return cat({pushn(3), pushn(5), {OP_MAX}});
            // In binary, 0.1 + 0.2 is slightly more than 0.3, so the result 0 proves that the
            // comparison has no tolerance.
            case 11: return cat({pushn(0.1), pushn(0.2), {OP_ADD}, pushn(0.3), {OP_CMPEQ}});
            case 12: return cat({pushn(7), pushn(2), {OP_SUB}});
            case 13: return cat({pushn(3), {OP_NEGATE}, pushn(3), {OP_MIN}});
            default: return {OP_PUSH_INF};
        }
    }
};

TEST_P(BothInterpreters, ComputeTheSameValue) {
    const Code code = expression(GetParam().kind);
    const Eval e = evaluate(code);
    EXPECT_EQ(e.status, 0);
    EXPECT_DOUBLE_EQ(e.result, GetParam().value);
    const RunResult& r = execute(code);
    EXPECT_EQ(r.status, 0);
    EXPECT_DOUBLE_EQ(r.result, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Operators, BothInterpreters,
    ::testing::Values(Computed{"OneByHalfIsTwo", 0, 2.0}, Computed{"OddPowerOfNegative", 1, -8.0},
                      Computed{"EvenPowerOfNegative", 2, 4.0}, Computed{"SquareRoot", 3, 2.0},
                      Computed{"ZeroToPositive", 4, 0.0}, Computed{"HugeNegativePowerIsZero", 5, 0.0},
                      Computed{"NotFive", 6, 0.0}, Computed{"NotZero", 7, 1.0}, Computed{"And", 8, 1.0},
                      Computed{"Or", 9, 1.0}, Computed{"Max", 10, 5.0},
                      Computed{"ExactComparison", 11, 0.0}, Computed{"Sub", 12, 5.0},
                      Computed{"NegateAndMin", 13, -3.0}, Computed{"PushInf", 99, 1e307}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- undefined arithmetic ----

struct Undefined {
    const char* name;
    double base, exponent;
    bool divide;
    // Value returned in place of the undefined one. For the powers other than the huge one it is
    // minus the distances of |base| and the exponent from 1: (-2)^2.5 gives -(1 + 1.5) = -2.5, and
    // 0^-1 gives -(1 + 2) = -3. The quotients give -(1 - divisor), so 1/0 gives -1.
    double substitute;
};

void PrintTo(const Undefined& c, std::ostream* os) { *os << c.name; }

class UndefinedArithmetic : public ExecCore, public ::testing::WithParamInterface<Undefined> {
protected:
    Code expression() {
        const Undefined& u = GetParam();
        return cat({pushn(u.base), pushn(u.exponent), {u.divide ? OP_DIV : OP_POW}});
    }
};

// The evaluator reports status 5 and still delivers a number, so its caller gets both.
TEST_P(UndefinedArithmetic, EvaluatorDefersItAndReturnsTheSubstitute) {
    const Eval e = evaluate(expression());
    EXPECT_EQ(e.status, 5);
    EXPECT_DOUBLE_EQ(e.result, GetParam().substitute);
}

TEST_P(UndefinedArithmetic, ExecutorEndsAnAssignmentWithStatusFive) {
    const RunResult& r = execute(assign(x_, expression()));
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(is_true(r.notfin));
    // BEGROW, PUSHV and the variable take words 1 to 3, and the two numbers take 1 + NWREAL words
    // each, so the operator is word 3 + 2 * (1 + NWREAL) + 1.
    EXPECT_EQ(r.record.ints[0], 6 + 2 * st().NWREAL) << "position of the operator";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndefinedArithmetic,
    ::testing::Values(Undefined{"NegativeBaseFractionalPower", -2, 2.5, false, -(1.0 + 1.5)},
                      Undefined{"ZeroToZero", 0, 0, false, -2.0}, Undefined{"ZeroToMinusOne", 0, -1, false, -3.0},
                      Undefined{"CubeRootOfMinusEight", -8, 1.0 / 3.0, false, -(7.0 + 2.0 / 3.0)},
                      Undefined{"HugePower", 10, 1e307, false, -2.0 * (1e307 - 1.0)},
                      Undefined{"DivisionByZero", 1, 0, true, -1.0},
                      Undefined{"HugeQuotient", 1e300, 1e-10, true, -(1.0 - 1e-10)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecCore, DivisionByZeroInARowEvaluationReturnsMinusOne) {
    // The row evaluator's call: the row's code from its start, IEND = INTBIG.
    const Code row = cat({{OP_BEGROW}, pushn(1), pushn(0), {OP_DIV, OP_ENDROW, 0, OP_PUSHN}});
    // Only the ENDROW can end this evaluation, since INTBIG sets no limit. The last word is a
    // PUSHN without its number, there to be pointed at and not run.
    const Eval e = evaluate(row, INTBIG);
    EXPECT_EQ(e.status, 5);
    EXPECT_DOUBLE_EQ(e.result, -1.0);
    EXPECT_EQ(e.stop, static_cast<int32_t>(row.size()));  // past ENDROW and its kind word
}

// The failed quotient stays on the stack below the 2 and no later instruction uses it. The error
// travels with the stack entry and ends a run only when that entry is needed.
TEST_F(ExecCore, AnUnusedDeferredErrorDoesNotEndAnExecutorRun) {
    const RunResult& r = execute(cat({pushn(1), pushn(0), {OP_DIV}, pushn(2)}));
    EXPECT_EQ(r.status, 0);
}

// ---- texts ----

TEST_F(ExecCore, TextsJoinAndRepeat) {
    // Through the evaluator: 'ab' + 'cde' = 'abcde' compares equal to the literal.
    EXPECT_DOUBLE_EQ(evaluate(cat({text("ab"), text("cde"), {OP_ADD}, text("abcde"), {OP_CMPEQ}})).result, 1.0);
    // A number on the left repeats the text on the right; the opposite order is an error, as the
    // next test shows.
    EXPECT_DOUBLE_EQ(evaluate(cat({pushn(3), text("ab"), {OP_MUL}, text("ababab"), {OP_CMPEQ}})).result, 1.0);
    // A text that is left as the final result is reported as its length, here 2 + 3 = 5. A repeat
    // count of 0 or below gives the empty text and so 0.
    EXPECT_DOUBLE_EQ(evaluate(cat({text("ab"), text("cde"), {OP_ADD}})).result, 5.0);
    EXPECT_DOUBLE_EQ(evaluate(cat({pushn(-1), text("ab"), {OP_MUL}})).result, 0.0);
    EXPECT_DOUBLE_EQ(evaluate(cat({pushn(3), text("ab"), {OP_MUL}})).result, 6.0);
    // The executor gives the same lengths.
    EXPECT_DOUBLE_EQ(execute(cat({text("ab"), text("cde"), {OP_ADD}})).result, 5.0);
    EXPECT_DOUBLE_EQ(execute(cat({pushn(3), text("ab"), {OP_MUL}})).result, 6.0);
    EXPECT_DOUBLE_EQ(execute(cat({pushn(0), text("ab"), {OP_MUL}})).result, 0.0);
}

// The interpreters do not agree on the status of misused texts: 'ab' * 3 is 4 in the executor and
// 15 in the evaluator. Comparing two texts is an error in the executor only.
TEST_F(ExecCore, TextMisuse) {
    EXPECT_EQ(execute(cat({text("ab"), pushn(3), {OP_MUL}})).status, 4);
    EXPECT_EQ(evaluate(cat({text("ab"), pushn(3), {OP_MUL}})).status, 15);
    EXPECT_EQ(execute(cat({text("ab"), text("cd"), {OP_SUB}})).status, 4);
    EXPECT_EQ(evaluate(cat({text("ab"), text("cd"), {OP_SUB}})).status, 4);
    EXPECT_EQ(evaluate(cat({text("A"), pushn(1), {OP_CMPEQ}})).status, 15);  // a set condition 'A' = 1
    EXPECT_EQ(execute(cat({text("A"), text("A"), {OP_CMPEQ}})).status, 4);
}

struct TextComparison {
    const char* left;
    int32_t op;
    const char* right;
    double value;
};

// The result also serves as the test's name, and gtest accepts only letters, digits and
// underscores there. The texts hold wildcards, so they go through spelled() first.
void PrintTo(const TextComparison& c, std::ostream* os) {
    const char* op = c.op == OP_CMPEQ ? "EQ" : c.op == OP_CMPLT ? "LT" : c.op == OP_CMPGT ? "GT" : "GE";
    *os << case_names::spelled(c.left) << "_" << op << "_" << case_names::spelled(c.right);
}

class EvaluatorTextComparison : public ExecCore, public ::testing::WithParamInterface<TextComparison> {};

// Wildcards count on the left side only: 'ab*' equals 'abxyz', but 'ab' does not equal 'ab*'.
TEST_P(EvaluatorTextComparison, UsesWildcardsAndIgnoresCase) {
    const TextComparison& c = GetParam();
    const Eval e = evaluate(cat({text(c.left), text(c.right), {c.op}}));
    EXPECT_EQ(e.status, 0);
    EXPECT_DOUBLE_EQ(e.result, c.value) << c.left << " " << c.right;
}

INSTANTIATE_TEST_SUITE_P(Cases, EvaluatorTextComparison,
                         ::testing::Values(TextComparison{"abc", OP_CMPEQ, "ABC", 1},
                                           TextComparison{"ab*", OP_CMPEQ, "abxyz", 1},
                                           TextComparison{"a%c", OP_CMPEQ, "abc", 1},
                                           TextComparison{"ab", OP_CMPLT, "abc", 1},
                                           TextComparison{"ab", OP_CMPEQ, "ab*", 0},
                                           TextComparison{"abc", OP_CMPGT, "abd", 0},
                                           TextComparison{"b", OP_CMPGE, "a", 1}),
                         ::testing::PrintToStringParamName());

// ---- the stack limit, loops and jumps ----

TEST_F(ExecCore, The496thStackEntryStopsTheRun) {
    OutputCapture out;
    // 495 zeros and one number make 496 entries, which is still fine because no instruction
    // follows.
    EXPECT_EQ(execute(cat({{OP_PUSHZ, 495}, pushn(1)})).status, 0);
    // 496 entries: the next instruction fails before it runs, even a pop.
    const RunResult& r = execute(cat({{OP_PUSHZ, 496}, {OP_NEGATE}}));
    EXPECT_EQ(r.status, 100);
    EXPECT_NE(out.text().find("Stack overflow. Expression too complex."), std::string::npos) << out.text();
    // Here the single push goes past the limit and fails by itself, with no instruction after it.
    EXPECT_EQ(execute({OP_PUSHZ, 497}).status, 100);
    // The evaluator's limit is 510.
    EXPECT_EQ(evaluate(cat({{OP_PUSHZ, 509}, pushn(1)})).status, 0);
    EXPECT_EQ(evaluate(cat({{OP_PUSHZ, 510}, pushn(1)})).status, 8);
    // The range 1 to 0 holds no instruction, so the status comes from the 61 slot values alone.
    EXPECT_EQ(evaluate({OP_PUSHN}, 0, std::vector<int32_t>(61, 1)).status, 8);
}

int g_polls = 0;
// Counts the polls and leaves the flag at 0, which lets the run go on.
int count_poll(intptr_t, int* flag) {
    ++g_polls;
    *flag = 0;
    return 1;
}

// n jumps: one forward to the end of a chain, n - 2 backward along it, one out.
Code backward_jumps(int32_t n) {
    // For n = 4 the words are GOTO 5, GOTO 5, GOTO -3, GOTO -3. The first jumps from operand word
    // 2 to word 7, the last pair; that goes back to 5, then to 3, and the pair at 3 jumps to 9,
    // just past the end. That makes 4 jumps.
    const int32_t links = n - 1;
    Code c = {OP_GOTO, 2 * links - 1};
    c.insert(c.end(), {OP_GOTO, 2 * links - 1});
    for (int32_t k = 2; k <= links; ++k) c.insert(c.end(), {OP_GOTO, -3});
    return c;
}

// A run of 1000 jumps never asks the host, and one more jump makes it ask once. The same border
// shows in the pending answers: they have no effect on 1000 jumps and stop 1001.
TEST_F(ExecCore, TheInterruptPollComesWithThe1001stJump) {
    FrontEndCallbacks t{};
    t.USERINTERRUPT = count_poll;
    set_frontend_callbacks(t);
    g_polls = 0;
    EXPECT_EQ(execute(backward_jumps(1000)).status, 0);
    EXPECT_EQ(g_polls, 0);
    EXPECT_EQ(execute(backward_jumps(1001)).status, 0);
    EXPECT_EQ(g_polls, 1);
    reset_frontend_callbacks();
    // A pending user interrupt (answers 1 and 4) stops the run at the poll.
    for (int32_t answer : {1, 4}) {
        st().INTERRUPT_STATUS = answer;
        EXPECT_EQ(execute(backward_jumps(1000)).status, 0);
        EXPECT_EQ(execute(backward_jumps(1001)).status, 10);
    }
    // Answers 2 and 3 have statuses of their own, 32 and 33, so the caller can tell them from the
    // plain interrupt 10.
    st().INTERRUPT_STATUS = 2;
    EXPECT_EQ(execute(backward_jumps(1001)).status, 32);
    st().INTERRUPT_STATUS = 3;
    EXPECT_EQ(execute(backward_jumps(1001)).status, 33);
    st().INTERRUPT_STATUS = 0;
}

TEST_F(ExecCore, LoopOverASetVisitsEveryMember) {
    // GETNEXT jumps to POPSET when no member is left (operand word 4 + 6 = 10, counted from
    // SETUP), and GOTO returns to GETNEXT (9 - 6 = 3). PUSHX 1 pushes the index of the current
    // member, so the sum is 1 + 2 + 3.
    const int32_t s = primitive("S", {"S1", "S2", "S3"});
    // sum = 0; @FOR(S(i): sum = sum + i) written with SETUP/GETNEXT and PUSHX.
    const Code loop = cat({pushn(0), {OP_SETUP, s, OP_GETNEXT, 6, OP_PUSHX, 1, OP_ADD, OP_GOTO, -6, OP_POPSET}});
    EXPECT_DOUBLE_EQ(execute(loop).result, 6.0);
    EXPECT_DOUBLE_EQ(evaluate(loop).result, 6.0);
    // An empty set leaves the loop at once.
    const int32_t e = primitive("E", {});
    EXPECT_DOUBLE_EQ(execute(cat({pushn(0), {OP_SETUP, e, OP_GETNEXT, 6, OP_PUSHX, 1, OP_ADD, OP_GOTO, -6,
                                             OP_POPSET}})).result,
                     0.0);
}

TEST_F(ExecCore, LoopOverADerivedSetFillsItsSlots) {
    // A member of a derived set fills one slot per parent set: PUSHX 1 reads the index in A and
    // PUSHX 2 the index in B. The number 10 inside the loop adds NWREAL to both jump distances.
    const int32_t a = primitive("A", {"A1", "A2"});
    const int32_t b = primitive("B", {"B1", "B2", "B3"});
    const int32_t d = derived("D", {a, b});
    // sum of 10 * i + j over D(i, j)
    const int32_t nw = st().NWREAL;
    const Code loop = cat({pushn(0), {OP_SETUP, d, OP_GETNEXT, 11 + nw, OP_PUSHX, 1}, pushn(10),
                           {OP_MUL, OP_PUSHX, 2, OP_ADD, OP_ADD, OP_GOTO, -11 - nw, OP_POPSET}});
    // (10+1)+(10+2)+(10+3)+(20+1)+(20+2)+(20+3)
    EXPECT_DOUBLE_EQ(execute(loop).result, 102.0);
    EXPECT_DOUBLE_EQ(evaluate(loop).result, 102.0);
}

TEST_F(ExecCore, IfGotoJumpsOnFalse) {
    // IF 0 THEN push 7 ELSE nothing: the result is the value below.
    const Code c = cat({pushn(1), pushn(0), {OP_IFGOTO, 2 + st().NWREAL}, pushn(7)});
    EXPECT_DOUBLE_EQ(execute(c).result, 1.0);
    // 5 counts as true, so the jump is not taken and NEGATE turns the 1 below into -1. A text is
    // not accepted as a condition.
    const Code t = cat({pushn(1), pushn(5), {OP_IFGOTO, 2 + 1 + st().NWREAL}, {OP_NEGATE}});
    EXPECT_DOUBLE_EQ(execute(t).result, -1.0);
    EXPECT_EQ(execute(cat({text("a"), {OP_IFGOTO, 2}})).status, 4);
}

// PUSHSETN replaces a member's index by its name, so index 2 becomes 'TWO' with length 3. For the
// missing member 5 the evaluator reports status 10 at the end, while the executor reports 28 only
// when IFGOTO uses the entry.
TEST_F(ExecCore, MemberNamesBecomeTexts) {
    const int32_t s = primitive("S", {"S1", "TWO"});
    ASSERT_EQ(evaluate(cat({pushn(2), {OP_PUSHSETN, s}, text("two"), {OP_CMPEQ}})).result, 1.0);
    EXPECT_DOUBLE_EQ(execute(cat({pushn(2), {OP_PUSHSETN, s}})).result, 3.0);
    // No member 5: deferred, and it surfaces where the entry ends up.
    EXPECT_EQ(evaluate(cat({pushn(5), {OP_PUSHSETN, s}})).status, 10);
    EXPECT_EQ(execute(cat({pushn(5), {OP_PUSHSETN, s}})).status, 0);
    EXPECT_EQ(execute(cat({pushn(5), {OP_PUSHSETN, s, OP_IFGOTO, 2}})).status, 28);
}

// ---- opcodes that are not run ----

TEST_F(ExecCore, UnsupportedOpcodesReturnAnInternalErrorStatus) {
    OutputCapture out;
    EXPECT_EQ(execute({1071}).status, 58);
    EXPECT_NE(out.text().find(" Unsupported function code:"), std::string::npos) << out.text();
    EXPECT_EQ(execute({OP_PUSH_ATX, 1}).status, 58);
    EXPECT_EQ(execute({OP_IMPORT}).status, 58);
    // Code 1070 is passed over together with its operand 99, and the run goes on to push the 4.
    EXPECT_EQ(execute(cat({{1070, 99}, pushn(4)})).result, 4.0);
    // The evaluator returns to its caller too.
    EXPECT_EQ(evaluate({400}).status, EVAL_UNSUPPORTED_OPCODE);
    EXPECT_NE(out.text().find("UNSUPPORTED FUNCTION:"), std::string::npos);
}

TEST_F(ExecCore, InstructionsOfFeaturesNotBuiltAreRefusedQuietly) {
    // Codes the compiler writes for features without a handler yet: the
    // not-built status (message 152), no internal-error report.
    OutputCapture out;
    // @QRAND is built: without its target on the stack it is a usage error.
    EXPECT_EQ(execute({OP_QRAND, 1}).status, 133);
    EXPECT_EQ(evaluate({OP_SOLVE, 0}).status, EVAL_NOT_BUILT);
    // Leaving out the first letter finds the word with a capital or a small u; the line below
    // covers the version in capitals.
    EXPECT_EQ(out.text().find("nsupported"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("UNSUPPORTED"), std::string::npos) << out.text();
    // A code no compiler writes stays an internal fault.
    EXPECT_EQ(execute({243}).status, 58);
}

// Operators check that their operands exist before reading them. In the second code NOT takes one
// entry and leaves one, so MUL finds a single operand.
TEST_F(ExecCore, CodeReadingBelowTheStackIsAnInternalError) {
    EXPECT_EQ(execute({OP_ADD}).status, 58);
    EXPECT_EQ(execute({OP_PUSH_INF, OP_NOT, OP_MUL}).status, 58);
    EXPECT_EQ(evaluate({OP_NEGATE}).status, EVAL_UNSUPPORTED_OPCODE);
    EXPECT_EQ(execute({OP_IFGOTO, 2}).status, 58);
}

TEST_F(ExecCore, EmptyRangeRunsNothing) {
    // The run starts at word 2 of a one-word code. A start after the end is an empty run with
    // status 0, not an error.
    const RunResult& r = execute({OP_PUSH_INF}, true, 1, 2);
    EXPECT_EQ(r.status, 0);
}

// ---- CALC assignments ----

TEST_F(ExecCore, CalcAssignmentStoresTheValue) {
    // The line marks inside the row must not hide the pattern of an assignment. The store sets
    // value, status 6 and pass 0 and raises the counter by one; the last mark passed, 8, is the
    // line reported.
    st().CALCSETCNT = 0;
    const RunResult& r = execute(cat({{OP_BEGROW, OP_LINEMARK, 7, OP_PUSHV, x_}, pushn(3),
                                {OP_SUB, OP_LINEMARK, 8, OP_ENDROW, 0}}));
    EXPECT_EQ(r.status, 0);
    EXPECT_DOUBLE_EQ(getr(st().VARVALH, x_), 3.0);
    EXPECT_EQ(get(st().VARSTATH, x_), 6);
    EXPECT_EQ(get(st().VARSETH, x_), 0);
    EXPECT_EQ(st().CALCSETCNT, 1);
    EXPECT_EQ(r.line, 8);
}

// An assignment needs the variable alone on the left: neither 3 = X nor 2 * X = 5 is solved for X.
// The variable keeps its old value.
TEST_F(ExecCore, CalcRowThatIsNoAssignmentFails) {
    EXPECT_EQ(execute(cat({{OP_BEGROW}, pushn(3), {OP_PUSHV, x_, OP_SUB, OP_ENDROW, 0}})).status, 18);
    EXPECT_EQ(execute(cat({{OP_BEGROW}, pushn(2), {OP_PUSHV, x_, OP_MUL}, pushn(5), {OP_SUB, OP_ENDROW, 0}})).status,
              18);
    EXPECT_DOUBLE_EQ(getr(st().VARVALH, x_), 0.0);
}

TEST_F(ExecCore, NumericExecuteReportsTheLineAndMessageArguments) {
    const Code c = assign(x_, cat({pushn(1), pushn(0), {OP_DIV}}));
    load(c);
    // These two values are markers: a changed one shows that the run's record was merged into the
    // state, an unchanged one that the record had nothing to give.
    st().ERRIA1 = 77;
    st().ERRIA2 = 55;
    int32_t status = 0;
    NUMERIC_EXECUTE(work(), st(), 1, static_cast<int32_t>(c.size()), status);
    EXPECT_EQ(status, 5);
    EXPECT_NE(st().ERRIA1, 77);  // the operator's position
    EXPECT_EQ(st().ERRIA2, 55);  // left as it was: the run gave none
    // The running flag must be down again after a failed run too.
    EXPECT_EQ(st().CALCRUNNING, 0);
}

// ---- symbolic runs ----

TEST_F(ExecCore, SymbolicRunRecordsOneRowPerLoopMember) {
    const int32_t s = primitive("S", {"S1", "S2"});
    // @FOR(S(i): X + Y <= i)
    const Code c = {OP_SETUP, s, OP_GETNEXT, 14, OP_BEGROW, OP_PUSHV, 1, OP_PUSHV, 2, OP_ADD, OP_PUSHX, 1, OP_SUB,
                    OP_ENDROW, 1, OP_GOTO, -14, OP_POPSET};
    const RunResult& r = execute(c, false);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.numdef, 2);
    EXPECT_FALSE(is_true(r.notfin));
    // BEGROW is word 5 because SETUP and GETNEXT take two words each. Both rows come from the same
    // code and differ only in their loop frame.
    EXPECT_EQ(array(r, 0, 1), 5);  // row start: the BEGROW
    EXPECT_EQ(array(r, 2, 2), 1);  // kind LT
    EXPECT_EQ(array(r, 3, 1), 1);  // frames: member 1, member 2
    EXPECT_EQ(array(r, 3, 2), 2);
    EXPECT_EQ(array(r, 4, 2), 2);  // frame ends
    // Row 1 owns entries 1 to 2 of the variable list and row 2 entries 3 to 4. A row's first entry
    // is therefore the end of the row before it plus one.
    EXPECT_EQ(array(r, 5, 1), 2);  // variable ends
    EXPECT_EQ(array(r, 5, 2), 4);
    EXPECT_EQ(array(r, 6, 3), 1);  // the variables of row 2
    EXPECT_EQ(array(r, 6, 4), 2);
    EXPECT_EQ(marks_[0], 0);       // marks cleared
    // In the next pass the rows are not new.
    EXPECT_EQ(execute(c, false, 2).numdef, 0);
}

TEST_F(ExecCore, SymbolicRunWaitsForAnUndecidedCondition) {
    // INTBIG as the pass number marks a variable that has not got its value yet. The condition
    // cannot be decided, so the run skips the row and reports itself unfinished.
    put(st().VARSETH, 3, INTBIG);
    // IF (Z > 0) THEN X >= 1
    const Code c = cat({{OP_BEGCND, OP_PUSHV, 3}, pushn(0),
                        {OP_CMPGT, OP_ENDCND, OP_IFGOTO, 8, OP_BEGROW, OP_PUSHV, 1, OP_PUSH_INF, OP_SUB, OP_ENDROW, -1}});
    const RunResult& r = execute(c, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(is_true(r.notfin));
    EXPECT_EQ(r.numdef, 0);
    // Once Z got its value in pass 1, pass 2 records the row.
    put(st().VARSETH, 3, 1);
    // A value is usable when it was set in an earlier pass: set in pass 1, it decides the
    // condition in pass 2, and 2 > 0 lets the row be recorded.
    put(st().VARSTATH, 3, 4);
    putr(st().VARVALH, 3, 2.0);
    const RunResult& later = execute(c, false, 2);
    EXPECT_FALSE(is_true(later.notfin));
    EXPECT_EQ(later.numdef, 1);
}

TEST_F(ExecCore, NamedRowsRecordTheirPrimitiveSets) {
    const int32_t a = primitive("A", {"A1", "A2"});
    const int32_t b = primitive("B", {"B1", "B2", "B3"});
    const int32_t d = derived("D", {a, b});
    const Code c = {OP_SETUP, d, OP_GETNEXT, 10, OP_BEGROW, OP_ROWNAME, 7, OP_PUSHV, 1, OP_ENDROW, 1, OP_GOTO, -10,
                    OP_POPSET};
    const RunResult& r = execute(c, false);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.numdef, 6);
    // BEGROW is word 5 and the name instruction takes words 6 and 7, so the row proper begins at
    // 8.
    EXPECT_EQ(array(r, 0, 1), 8);  // the row starts after its name
    EXPECT_EQ(array(r, 1, 1), 7);
    EXPECT_EQ(array(r, 4, 1), 4);  // two sets and two members per row
    EXPECT_EQ(array(r, 4, 6), 24);
    // Entries 5 to 8 belong to row 2: the parent sets first, then the indices 1 and 2, for the
    // member (A1, B2). Six rows of four entries end at 24; without names it is six times two.
    const std::vector<int32_t> second = {array(r, 3, 5), array(r, 3, 6), array(r, 3, 7), array(r, 3, 8)};
    EXPECT_EQ(second, (std::vector<int32_t>{a, b, 1, 2}));
    // Unnamed, the same rows keep only the members.
    Code unnamed = {OP_SETUP, d, OP_GETNEXT, 8, OP_BEGROW, OP_PUSHV, 1, OP_ENDROW, 1, OP_GOTO, -8, OP_POPSET};
    EXPECT_EQ(array(execute(unnamed, false), 4, 6), 12);
}

// Kinds 2 and -2 both mark an objective row, and a model may have one. The failure also drops the
// first row from the count, which goes back to 0.
TEST_F(ExecCore, SecondObjectiveAndDeepForNestingFail) {
    const Code two = {OP_BEGROW, OP_PUSHV, 1, OP_ENDROW, 2, OP_BEGROW, OP_PUSHV, 2, OP_ENDROW, -2};
    const RunResult& r = execute(two, false);
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(r.numdef, 0);
    EXPECT_TRUE(is_true(r.notfin));
    EXPECT_EQ(execute({OP_BEGROW, OP_PUSHV, 1, OP_ENDROW, 2}, false).newobj, 1);
    // 31 open BEGFOR levels are accepted and the 32nd is refused with status 13.
    Code deep(31, OP_BEGFOR);
    EXPECT_EQ(execute(deep, false).status, 0);
    deep.push_back(OP_BEGFOR);
    EXPECT_EQ(execute(deep, false).status, 13);
}

TEST_F(ExecCore, ParallelSymbolicRunsGiveTheSameRows) {
    const int32_t s = primitive("S", {"S1", "S2", "S3"});
    const Code c = {OP_SETUP, s, OP_GETNEXT, 14, OP_BEGROW, OP_PUSHV, 1, OP_PUSHV, 2, OP_ADD, OP_PUSHX, 1, OP_SUB,
                    OP_ENDROW, 1, OP_GOTO, -14, OP_POPSET};
    // The code is loaded once, before the threads start, because load() resizes a block that all
    // runs read. Marks, list, record and result arrays are separate for each run.
    load(c);
    constexpr int kRuns = 16;
    std::vector<std::vector<int32_t>> got(kRuns);
#pragma omp parallel for num_threads(4)
    for (int k = 0; k < kRuns; ++k) {
        std::vector<int32_t> marks(8, 0), list(8, 0);
        RUN_STATUS_RECORD rs;
        CLEAR_RUN_STATUS(rs);
        int32_t notfin = 0, numdef = 0, newobj = 0, warnlate = 0, name = 0, line = 0, status = -1;
        double result = 0.0;
        intptr_t a[10] = {};
        XECUTES_P(work(), st(), work(), 1, static_cast<int32_t>(c.size()), LFALSE, notfin, numdef,
                  reinterpret_cast<intptr_t>(marks.data()), reinterpret_cast<intptr_t>(list.data()), newobj,
                  warnlate, 1, result, name, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], line, rs,
                  status);
        got[k] = {status, numdef, notfin};
        // For each row this takes its loop member and its second variable, which is entry 2 * j
        // because a row has two variables. The expected pairs after status, count and flag are (1,
        // 2), (2, 2) and (3, 2).
        for (int32_t j = 1; j <= numdef; ++j) {
            int32_t v = 0;
            GET_INT_ELEMENT_PTR(a[3], j, v);
            got[k].push_back(v);
            GET_INT_ELEMENT_PTR(a[6], 2 * j, v);
            got[k].push_back(v);
        }
        for (intptr_t& p : a) FREE_HEAP_ARRAY(p);
    }
    const std::vector<int32_t> expected = {0, 3, 0, 1, 2, 2, 2, 3, 2};
    for (int k = 0; k < kRuns; ++k) EXPECT_EQ(got[k], expected) << k;
}

TEST_F(ExecCore, ProcedureRunsFromTheProcedureStore) {
    // Procedure 1 assigns X = 9; procedure 2 is a row that is no assignment.
    const Code one = assign(x_, pushn(9));
    const Code two = cat({{OP_BEGROW}, pushn(3), {OP_PUSHV, x_, OP_SUB, OP_ENDROW, 0}});
    const Code store = cat({one, two});
    int32_t n = static_cast<int32_t>(store.size()), status = 0, entries = 3;
    SETBLK(BLKINT, n, work(), st(), st().PROCCODEH, status);
    std::copy(store.begin(), store.end(), block_addr(work(), st(), st().PROCCODEH));
    // The table of starts needs one entry more than there are procedures: a procedure ends just
    // before the next start, and the third entry closes the second procedure.
    SETBLK(BLKINT, entries, work(), st(), st().PROCBEGH, status);
    put(st().PROCBEGH, 1, 1);
    put(st().PROCBEGH, 2, static_cast<int32_t>(one.size()) + 1);
    put(st().PROCBEGH, 3, static_cast<int32_t>(store.size()) + 1);
    st().NPROCS = 2;
    load({OP_PUSH_INF});
    // The model's own code block must be in place again after the call, whether the procedure
    // succeeds or, as the second does, fails with status 18.
    const BLOCK_HANDLE ilist = st().ILISTH;
    EVAL_ROW_NUMERIC(work(), st(), 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(getr(st().VARVALH, x_), 9.0);
    EXPECT_EQ(st().ILISTH, ilist);
    EVAL_ROW_NUMERIC(work(), st(), 2, status);
    EXPECT_EQ(status, 18);
    EXPECT_EQ(st().ILISTH, ilist);
}

// ---- error frames and small routines ----

TEST_F(ExecCore, ErrorFramesGrowByTheCapacityRule) {
    ExecFrame f;
    RUN_STATUS_RECORD rs;
    CLEAR_RUN_STATUS(rs);
    f.runstat = &rs;
    f.top = 1;
    // The storage grows at the first, second and sixth frame; the frames in between fit into what
    // is there.
    const int32_t expected[] = {24, 48, 48, 48, 48, 144};
    for (int32_t k = 1; k <= 6; ++k) {
        rs.ints[0] = 10 * k;
        ASSERT_TRUE(is_true(PUSH_ERROR_FRAME(work(), st(), f, 5, 1, k % 2)));
        EXPECT_EQ(f.flag[1], k);
        EXPECT_EQ(f.frame_capacity, expected[k - 1]) << k;
    }
    // Frame 3 was saved with ints[0] = 10 * 3 and the flag 3 % 2 = 1, so restoring it must bring
    // back 30 and 1, although three newer frames were saved after it.
    f.flag[1] = 3;
    int32_t status = 0, definite = 0;
    RESTORE_ERROR_FRAME(work(), st(), f, 1, status, definite);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(rs.ints[0], 30);
    EXPECT_EQ(definite, 1);
    FREE_HEAP_ARRAY(f.frame_ints);
    FREE_HEAP_ARRAY(f.frame_reals);
}

// An empty field of the record must not erase what the state already holds: only the third number
// was set, so 9 becomes 12 while the 4 and the text stay.
TEST_F(ExecCore, MergeCopiesOnlyWhatTheRecordHolds) {
    RUN_STATUS_RECORD rs;
    CLEAR_RUN_STATUS(rs);
    st().ERRIA1 = 4;
    st().ERRIA3 = 9;
    std::memcpy(st().ERRTXT, "kept", 5);
    rs.ints[2] = 12;
    MERGE_RUN_STATUS(work(), st(), rs);
    EXPECT_EQ(st().ERRIA1, 4);
    EXPECT_EQ(st().ERRIA3, 12);
    EXPECT_STREQ(st().ERRTXT, "kept");
}

// The tags of the operands are folded into the first entry. With status 4 the variable counts as a
// known value; with status 3 it is open and makes the whole result a variable expression. No
// operands at all give a plain value, whatever the tag was.
TEST_F(ExecCore, FoldingMarksOpenVariables) {
    int32_t tags[2] = {TAG_VALUE, TAG_VARIABLE};
    int32_t idx[2] = {-1, 2};
    put(st().VARSTATH, 2, 4);
    FOLD_OPERAND_TAGS(work(), st(), tags, idx, 2);
    EXPECT_EQ(tags[0], TAG_VALUE);
    tags[1] = TAG_VARIABLE;
    put(st().VARSTATH, 2, 3);
    FOLD_OPERAND_TAGS(work(), st(), tags, idx, 2);
    EXPECT_EQ(tags[0], TAG_VAR_EXPR);
    EXPECT_EQ(idx[0], -1);
    tags[0] = TAG_TEXT;
    idx[0] = 5;
    FOLD_OPERAND_TAGS(work(), st(), tags, idx, 0);
    EXPECT_EQ(tags[0], TAG_VALUE);
    EXPECT_EQ(idx[0], -1);
    // In a symbolic run x + 1 with x open is a variable expression.
    const RunResult& r = execute({OP_PUSHV, 2, OP_PUSH_INF, OP_ADD}, false);
    EXPECT_EQ(r.status, 0);
}

TEST_F(ExecCore, FormatSpecifications) {
    struct Spec {
        const char* text;
        int32_t numeric;
        bool ok;
    };
    const Spec specs[] = {{"%10.4f", LTRUE, true},  {"%10.4F", LTRUE, true},  {"%s", LFALSE, true},
                          {"%s", LTRUE, false},     {"%100.2f", LTRUE, false}, {"%5.123e", LTRUE, false},
                          {"%+-5.2f", LTRUE, false}, {"%5.2fx", LTRUE, false}, {"5.2f", LTRUE, false},
                          {"%12", LTRUE, false},    {"%8.2", LTRUE, false},   {"%", LTRUE, false},
                          {"%08.3f", LTRUE, true},  {"%-99.99G", LTRUE, true}};
    for (const Spec& s : specs) {
        // The check may change the text it is given, turning F into f, so each specification is
        // copied into a writable buffer.
        char buf[32];
        std::strcpy(buf, s.text);
        EXPECT_EQ(is_true(CHECK_FORMAT_SPEC(buf, s.numeric)), s.ok) << s.text;
    }
    char lowered[] = "%10.4F";
    CHECK_FORMAT_SPEC(lowered, LTRUE);
    EXPECT_STREQ(lowered, "%10.4f");
    EXPECT_TRUE(is_true(IS_NONE_WORD("NoNe", 4)));
    // The length must be exactly 4. With 5, the word's closing zero byte counts as a character and
    // the match fails.
    EXPECT_FALSE(is_true(IS_NONE_WORD("NONE", 5)));
}

TEST_F(ExecCore, EvaluatorReportsOpenVariablesAndReadsAtxAndSlots) {
    put(st().VARSTATH, 2, 0);
    putr(st().VARVALH, 2, 4.0);
    // Variable 2 gives 4, the second PUSH_ATX value 20 and slot 1 gives 10, together 34. Status 0
    // leaves the variable open, which the return value reports; with status 5 below it no longer
    // does.
    const Eval e = evaluate({OP_PUSHV, 2, OP_PUSH_ATX, 2, OP_ADD, OP_PUSHX, 1, OP_ADD}, -1, {10}, {1, 20});
    EXPECT_EQ(e.status, 0);
    EXPECT_DOUBLE_EQ(e.result, 34.0);
    EXPECT_TRUE(e.uses_variable);
    put(st().VARSTATH, 2, 5);
    EXPECT_FALSE(evaluate({OP_PUSHV, 2}).uses_variable);
    // With stop set, a BEGROW ends the evaluation where it stands.
    const Eval b = evaluate({OP_PUSH_INF, OP_BEGROW, OP_PUSH_INF}, INTBIG, {}, {}, 1);
    EXPECT_EQ(b.stop, 2);
}

}  // namespace
