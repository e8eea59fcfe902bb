// The @function family on the value stack, in both interpreters: results and
// tags, domain errors with the evaluator's violation measures, the executor's
// distribution parameter rules, deferred errors, texts, operand words and the
// multi-result date statement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/executor/numeric_functions.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/executor/frame_fixture.h"

namespace {

using Args = std::vector<double>;

// Puts a handler call between a known stack and a check of slot 1. The call helper resets what one
// call could leave behind for the next, but it does not touch deferral_allowed or numeric. Tests
// that depend on those set them before calling, and a value set once stays in force for later
// calls in the same test.
class Functions : public FrameFixture {
protected:
    // Runs one function on plain arguments; the words are the opcode and its
    // operand word, if any.
    int32_t call(const std::vector<int32_t>& words, const Args& args, bool evaluator = false) {
        // Dropping top to 0 discards whatever the previous call left, so the first argument lands
        // in slot 1 and the last on top. Slots above top keep their old contents.
        f().top = 0;
        f().nframes = 0;
        f().evaluator = evaluator;
        // aux and ERRRA1 are outputs of the handler. Zeroing them here lets a test tell a value
        // written by this call from one left by an earlier call.
        f().aux = 0.0;
        st().ERRRA1 = 0.0;
        CLEAR_RUN_STATUS(runstat());
        for (double a : args) push(a);
        return run(dispatch_functions, words);
    }
    // Slot 1 holds the result when the function consumed all its arguments from an otherwise empty
    // stack. It is not the top of the stack: after a push onto remaining entries, tests must read
    // the higher slot themselves.
    double result() { return f().value[1]; }
};

// Rows here must hold for the executor and the evaluator alike, since the loops below run the
// whole table once for each. A function whose two implementations differ belongs in a separate
// test.
TEST_F(Functions, ResultsInBothInterpreters) {
    // Second words are operands, here argument counts: @MULTINV with 3 weights and 3 values has 1
    // + 3 + 3 = 7. For p = 0.5 the weights 0.2 and 0.3 add up to 0.5, so the second value, 20, is
    // chosen. @WRAP with 5 maps into 1 to 5, so 0 gives 5 and 6 gives 1. @MOD takes the sign of
    // the divisor: -7 by 3 gives 2. @FLOOR goes toward zero, and @EXPOINV at p = 1 gives a finite
    // value where the exact inverse is infinite.
    const struct {
        std::vector<int32_t> words;
        Args args;
        double want;
    } cases[] = {
        {{OP_PBN}, {0.3, 10, 3}, 0.6496107184},
        {{OP_PHG}, {50, 20, 10, 3}, 0.3649682868},
        {{OP_PEL}, {5, 3}, 0.52966101695},
        {{OP_PEB}, {9, 10}, 0.66873152411},
        {{OP_PPS}, {3, 2}, 0.42319008116},
        {{OP_PPL}, {3, 2}, 1.24893534186},
        {{OP_PFS}, {5, 3, 20}, 8.2194587905},
        {{OP_PSL}, {0}, 0.3989422803},
        {{OP_NORMSINV}, {0.975}, STD_NORMAL_INVERSE(0.975)},
        {{OP_ROUND}, {2.5, 0}, 3},
        {{OP_ROUND}, {1234, -2}, 1200},
        {{OP_ROUND}, {2.675, 2}, 2.68},
        {{OP_ROUNDUP}, {1.21, 1}, 1.3},
        {{OP_ROUNDDOWN}, {-1.29, 1}, -1.2},
        {{OP_WRAP}, {0, 5}, 5},
        {{OP_WRAP}, {6, 5}, 1},
        {{OP_WRAP}, {-1, 5}, 4},
        {{OP_MOD}, {-6, 3}, 0},
        {{OP_MOD}, {-4, 2}, 0},
        {{OP_MOD}, {-7, 3}, 2},
        {{OP_LOGB}, {8, 2}, 3},
        {{OP_SIGNPOWER}, {-8, 1.0 / 3.0}, -2},
        {{OP_SIGNPOWER}, {-2, 2}, -4},
        {{OP_SIGNPOWER}, {2, 0.5}, std::sqrt(2.0)},
        {{OP_POW_FUNCTION}, {2, 10}, 1024},
        {{OP_SQR}, {-3}, 9},
        {{OP_TRIAINV}, {0.5, 0, 0, 2}, 2 - std::sqrt(2.0)},
        {{OP_MULTINV, 7}, {0.5, 0.2, 0.3, 0.5, 10, 20, 30}, 20},
        {{OP_MULTINV, 7}, {0, 0.2, 0.3, 0.5, 10, 20, 30}, 10},
        {{OP_MULTINV, 5}, {0.9, 0.2, 0.3, 10, 20}, 20},
        {{OP_RAND}, {0.5}, 0.6729787988588214},
        {{OP_RAND}, {0}, 0.34595759818330407},
        {{OP_RAND}, {1}, 0.34595759818330407},
        {{OP_FLOOR}, {-2.5}, -2},
        {{OP_FLOOR}, {2.9999999999999996}, 3},
        {{OP_INT}, {-2}, -3},
        {{OP_INT}, {2.7}, 2},
        {{OP_SIGN}, {-0.0}, 0},
        {{OP_SMAX, 3}, {3, 9, -1}, 9},
        {{OP_SMIN, 3}, {3, 9, -1}, -1},
        {{OP_SMAX, 1}, {4}, 4},
        {{OP_IF}, {1, 2, 3}, 2},
        {{OP_IF}, {0, 2, 3}, 3},
        {{OP_FPA}, {0, 10}, 10},
        {{OP_FPL}, {0.1, 2}, std::pow(1.1, -2)},
        {{OP_ATAN2}, {0, 1}, M_PI / 2},
        {{OP_ATAN2}, {-1, 0}, M_PI},
        {{OP_EXPOINV}, {1, 2}, 2 * 25.328436022934504},
        {{OP_NORMINV}, {0.3, 5, 0}, 5},
        {{OP_UNIFINV}, {0.25, 2, 6}, 3},
        {{OP_LMTD}, {20, 10}, 10 / std::log(2.0)},
        {{OP_RLMTD}, {20, 10}, std::log(2.0) / 10},
        {{OP_YMD2STM}, {1900, 1, 2, 0, 0, 0}, 86400},
        {{OP_PNORMCDF}, {0, 1, 0}, 0.5},
        {{OP_PUNIFINV}, {0, 1, 0.3}, 0.3},
    };
    for (bool evaluator : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = "opcode " + std::to_string(c.words[0]) + (evaluator ? " (evaluator)" : "");
            EXPECT_EQ(call(c.words, c.args, evaluator), 0) << name;
            // The tolerance is absolute for expected values up to 1 and relative above: 1024 may
            // be off by about 5e-8, and 86400 by about 4e-6.
            EXPECT_NEAR(result(), c.want, 5e-11 * std::max(1.0, std::fabs(c.want))) << name;
            EXPECT_EQ(f().top, 1) << name;
            EXPECT_EQ(f().tag[1], TAG_VALUE) << name;
            // run starts with IP at 1, just past the opcode. A function with an operand word must
            // step over it and end at 2, or the interpreter loop would take the operand for the
            // next opcode.
            EXPECT_EQ(f().IP, static_cast<int32_t>(c.words.size())) << name;
        }
    }
}

TEST_F(Functions, ClassicDistributionsDifferBetweenTheInterpreters) {
    // The executor's own F series shows the single-precision 2/pi; the
    // evaluator runs @PFD as the sampler's F distribution.
    EXPECT_EQ(call({OP_PFD}, {1, 1, 1}), 0);
    EXPECT_NEAR(result(), 0.49999997983, 5e-12);
    EXPECT_EQ(call({OP_PFD}, {1, 1, 1}, true), 0);
    EXPECT_NEAR(result(), 0.5, 1e-12);
    EXPECT_EQ(call({OP_PTD}, {1, 1}), 0);
    // With one degree of freedom the t distribution has a closed form, 1/2 + atan(1)/pi = 0.75,
    // which is compared exactly.
    EXPECT_EQ(result(), 0.75);
    EXPECT_EQ(call({OP_PCX}, {2, 3}), 0);
    // For 2 degrees of freedom the chi-square probability is 1 - exp(-x/2), so x = 3 gives 1 -
    // exp(-1.5).
    EXPECT_NEAR(result(), 1 - std::exp(-1.5), 1e-15);
    // Degrees of freedom below 1 are a domain error.
    f().deferral_allowed = false;
    // With deferral off the error comes back as the status instead of being recorded on the stack
    // entry.
    EXPECT_EQ(call({OP_PTD}, {0.9, 1}), RUN_UNDEFINED_ARITHMETIC);
}

// The evaluator does not stop on a domain error. It returns status 0, marks the result undefined
// with an error number, and leaves in ERRRA1 a negative or zero measure of the violation.
TEST_F(Functions, EvaluatorMeasuresOfDomainErrors) {
    // Two rows show how the measure works: @NORMSINV gives -0.6 for both -0.1 and 1.1, as both lie
    // 0.6 from the middle of the range 0 to 1, and @SQRT(-4) gives -5, one beyond the distance to
    // 0. The @EXPOINV row expects 0, the value call stores beforehand.
    const struct {
        std::vector<int32_t> words;
        Args args;
        double measure;
    } cases[] = {
        {{OP_NORMSINV}, {-0.1}, -0.6},
        {{OP_NORMSINV}, {1.1}, -0.6},
        {{OP_NORMINV}, {0.3, 5, -1}, -2},
        {{OP_LOG}, {0}, -1},
        {{OP_LOG10}, {0}, -1},
        {{OP_SQRT}, {-4}, -5},
        {{OP_ATAN2}, {0, 0}, -2},
        {{OP_ACOSH}, {1}, -0.1},
        {{OP_ATANH}, {-1}, -1},
        {{OP_LOGB}, {8, 1}, -1},
        {{OP_LOGB}, {-1, 1}, -2},
        {{OP_EXPOINV}, {1.5, 2}, 0},
        {{OP_TRIAINV}, {0.5, 2, 1, 3}, -1},
        {{OP_UNIFINV}, {-0.5, 2, 6}, -1},
        {{OP_FPA}, {-0.01, 5}, -(4.9 + 0.11)},
        {{OP_LGM}, {0}, -2.00000008},
        {{OP_LGM}, {-3}, -5.00000008},
        {{OP_WRAP}, {3, 0}, -1},
        {{OP_MOD}, {5, 0}, -1},
        {{OP_PBN}, {1.5, 10, 3}, -151.5},
        {{OP_PEL}, {-1, 2}, -11},
        {{OP_PHG}, {50, 60, 10, 3}, -1011},
        {{OP_MULTINV, 5}, {0.9, 0.2, 1.2, 10, 20}, -0.7},
        {{OP_PNORMCDF}, {0, -1, 1}, -(0.5 + 1.5 + 0.0)},
    };
    for (const auto& c : cases) {
        const std::string name = "opcode " + std::to_string(c.words[0]);
        EXPECT_EQ(call(c.words, c.args, true), 0) << name;
        EXPECT_EQ(f().tag[1], TAG_UNDEFINED) << name;
        // call sets nframes to 0, so a positive flag can only come from an error deferred during
        // this call.
        EXPECT_GT(f().flag[1], 0) << name;
        EXPECT_NEAR(st().ERRRA1, c.measure, 1e-12) << name;
    }
}

// The same bad arguments are run twice, because deferral_allowed alone decides the outcome: off,
// the error ends the run with a status; on, the status is 0 and the entry carries the error in its
// flag.
TEST_F(Functions, ExecutorDomainErrorsEndOrDefer) {
    // The date rows cover a month of 13, a fractional month and an hour of 24, all refused and not
    // carried over into the next unit.
    const struct {
        std::vector<int32_t> words;
        Args args;
    } cases[] = {
        {{OP_LOG}, {0}},          {{OP_SQRT}, {-4}},          {{OP_NORMSINV}, {-0.1}},
        {{OP_ATANH}, {1}},        {{OP_LOGB}, {8, 1}},        {{OP_MOD}, {5, 0}},
        {{OP_WRAP}, {3, 0}},      {{OP_LGM}, {0}},            {{OP_PBN}, {1.5, 10, 3}},
        {{OP_PFS}, {2, 0.5, 10}}, {{OP_TRIAINV}, {0.5, 2, 1, 3}}, {{OP_EXPOINV}, {1.5, 2}},
        {{OP_EXP}, {1e300}},      {{OP_YMD2STM}, {2020, 13, 1, 0, 0, 0}},
        {{OP_YMD2STM}, {2020, 1.5, 1, 0, 0, 0}}, {{OP_YMD2STM}, {2020, 1, 1, 24, 0, 0}},
        {{OP_PUNIFCDF}, {0, 1, -1}},
    };
    for (const auto& c : cases) {
        const std::string name = "opcode " + std::to_string(c.words[0]);
        f().deferral_allowed = false;
        EXPECT_EQ(call(c.words, c.args), RUN_UNDEFINED_ARITHMETIC) << name;
        f().deferral_allowed = true;
        EXPECT_EQ(call(c.words, c.args), 0) << name;
        EXPECT_GT(f().flag[1], 0) << name;
    }
    // @ACOSH(1) is computed by the executor.
    EXPECT_EQ(call({OP_ACOSH}, {1}), 0);
    EXPECT_EQ(result(), 0.0);
}

// Status 86 is the executor's own refusal of a parameter, with the offending value stored in
// reals[0] of the run status. A status of -1 in the table is a marker for parameters left to the
// library.
TEST_F(Functions, ExecutorDistributionParameterRules) {
    // Bounds are asymmetric for @PUNIFCDF on 0 to 1: a point of 2 is refused with 86, while -1
    // passes the parameter test and fails as undefined arithmetic, status 5. With bounds 2 and 1
    // in @PUNIFPDF the second one, 1, is reported.
    const struct {
        int32_t opcode;
        Args args;
        int32_t status;
        double reported;
    } cases[] = {
        {OP_PNORMINV, {0, 1, 1.5}, 86, 1.5},   {OP_PNORMCDF, {0, 0, 1}, 86, 0},
        {OP_PNORMCDF, {0, -1, 1}, 86, -1},     {OP_PEXPOCDF, {0, 1}, 86, 0},
        {OP_PBINOPDF, {0, 0, 0}, 0, 0},        {OP_PBINOPDF, {-1, 0.5, 0}, 86, -1},
        {OP_PBINOPDF, {5, 1.5, 2}, 86, 1.5},   {OP_PGEOMPDF, {1, 3}, 0, 0},
        {OP_PLOGRPDF, {1, 3}, 86, 1},          {OP_PNEGBPDF, {2, 1, 3}, 86, 1},
        {OP_PHYPGPDF, {0, 0, 1, 0}, 86, 0},    {OP_PHYPGPDF, {10, 0, 1, 0}, 0, 0},
        {OP_PUNIFCDF, {0, 1, 2}, 86, 2},       {OP_PUNIFINV, {0, 1, 0.3}, 0, 0},
        {OP_PUNIFPDF, {2, 1, 1.5}, 86, 1},     {OP_PTRIAPDF, {0, 2, 3, 1}, 86, 2},
        {OP_PTRIAPDF, {0, 2, 1, 3}, 86, 3},    {OP_PTRIAINV, {0, 2, 1, 1.2}, 86, 1.2},
        {OP_PBTBNINV, {3, 1, 1, 0.5}, 0, 0},   {OP_PBTBNPDF, {3, 0, 0, 4}, 86, 4},
        {OP_PSMSTINV, {1.5, 2}, -1, 0},        {OP_PUNIFCDF, {0, 1, -1}, 5, 0},
    };
    for (const auto& c : cases) {
        const std::string name = "opcode " + std::to_string(c.opcode);
        // Deferral must be off, otherwise the row with status 5 would return 0.
        f().deferral_allowed = false;
        const int32_t status = call({c.opcode}, c.args);
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status) << name;
        } else {
            // Not tested by the executor: the library decides.
            EXPECT_NE(status, 86) << name;
        }
        // The reported column has meaning for status 86 alone; the other rows hold a filler 0.
        if (c.status == 86) {
            EXPECT_EQ(runstat().reals[0], c.reported) << name;
        }
    }
    f().deferral_allowed = true;
}

TEST_F(Functions, DistributionsOverExpressionsOfVariables) {
    // A sigma that depends on an unfixed variable is not tested: the library
    // refuses it. A numeric run raises the domain error, a symbolic run keeps
    // the first argument's value.
    for (bool numeric : {true, false}) {
        // The stack is built by hand because call pushes plain values only, and this case needs
        // another tag on sigma.
        f().top = 0;
        f().nframes = 0;
        f().numeric = numeric;
        f().deferral_allowed = false;
        push(7);
        // As a plain value, a sigma of -1 would be refused with status 86, as in the parameter
        // table. The tag is what skips that test.
        push(-1, TAG_VAR_EXPR);
        push(1);
        const int32_t status = run(dispatch_functions, {OP_PNORMCDF});
        EXPECT_EQ(status, numeric ? RUN_UNDEFINED_ARITHMETIC : 0);
        if (!numeric) {
            EXPECT_EQ(result(), 7);
            EXPECT_EQ(f().tag[1], TAG_VAR_EXPR);
        }
    }
    f().numeric = true;
    f().deferral_allowed = true;
}

TEST_F(Functions, TextsAndDeferredErrors) {
    // A text where a number is required.
    f().evaluator = false;
    push(1);
    // push_text puts the length of the text in the value and its block handle in the index, so a
    // handler that ignored the tag would compute with the length.
    push_text("A");
    EXPECT_EQ(run(dispatch_functions, {OP_LOGB}), RUN_TEXT_IN_ARITHMETIC);
    // The evaluator defers a text in @MOD as a misuse (status 15).
    f().top = 0;
    f().evaluator = true;
    push(1);
    push_text("A");
    EXPECT_EQ(run(dispatch_functions, {OP_MOD}), 0);
    EXPECT_EQ(f().tag[1], TAG_UNDEFINED);
    EXPECT_GT(f().flag[1], 0);
    // An argument that carries a deferred error is not computed on: the
    // result carries the larger frame number.
    for (bool evaluator : {false, true}) {
        f().top = 0;
        f().evaluator = evaluator;
        // Error number 3 on the second argument must lie within the count of recorded errors,
        // hence nframes is set to 3 first.
        f().nframes = 3;
        push(4);
        // The push helper fixes the error number at 0, so push_entry is called directly.
        push_entry(f(), 5, TAG_VALUE, -1, 3);
        EXPECT_EQ(run(dispatch_functions, {OP_ROUND}), 0);
        EXPECT_EQ(f().value[1], 4);
        EXPECT_EQ(f().flag[1], 3);
        // Both interpreters pass the number on, but only the evaluator also marks the result
        // undefined.
        EXPECT_EQ(f().tag[1], evaluator ? TAG_UNDEFINED : TAG_VALUE);
    }
    f().nframes = 0;
    f().evaluator = false;
    // @IF never looks at the branch it does not take.
    f().top = 0;
    push(1);
    push(2);
    // The condition is 1, so the text sits in the branch not taken and must not raise an error.
    // Below, the text is the condition itself, which has to be a number.
    push_text("B");
    EXPECT_EQ(run(dispatch_functions, {OP_IF}), 0);
    EXPECT_EQ(result(), 2);
    f().top = 0;
    push_text("C");
    push(1);
    push(2);
    EXPECT_EQ(run(dispatch_functions, {OP_IF}), RUN_TEXT_IN_ARITHMETIC);
}

TEST_F(Functions, TagsAndSlopeHints) {
    variables(2);
    // An unfixed variable makes the result an expression of variables.
    f().top = 0;
    push_variable(1);
    push(2);
    EXPECT_EQ(run(dispatch_functions, {OP_ROUND}), 0);
    EXPECT_EQ(f().tag[1], TAG_VAR_EXPR);
    // push_variable stores the variable's number in index. The result is no longer that variable,
    // so the number must be cleared to -1.
    EXPECT_EQ(f().index[1], -1);
    // The evaluator adds slope hints: @PSN and @SIGN their argument, the
    // probability routines their hint; @PSL nothing.
    EXPECT_EQ(call({OP_PSN}, {-3.5}, true), 0);
    EXPECT_EQ(f().aux, -3.5);
    EXPECT_EQ(call({OP_SIGN}, {2.5}, true), 0);
    EXPECT_EQ(f().aux, 2.5);
    EXPECT_EQ(call({OP_PBN}, {0.3, 10, 10}, true), 0);
    EXPECT_EQ(f().aux, 7);
    EXPECT_EQ(call({OP_PSL}, {1}, true), 0);
    EXPECT_EQ(f().aux, 0);
    EXPECT_EQ(call({OP_PSN}, {1}, false), 0);
    // The executor must not write a hint: call zeroed aux, and it is still 0.
    EXPECT_EQ(f().aux, 0);
}

#ifdef PRAXO_TEST_USERLIB_DIR
TEST_F(Functions, UserCallsTheUserLibraryWithTheArgumentsInPlace) {
    // The macro is joined to the next text by the preprocessor, so it must be a string literal
    // ending in a path separator.
    LOAD_USER_DLL_FROM(PRAXO_TEST_USERLIB_DIR "with_export/", st().USERLIB, st().USERFUNC);
    ASSERT_NE(st().USERFUNC, 0);
    for (bool evaluator : {false, true}) {
        EXPECT_EQ(call({OP_USER, 3}, {1.5, 2.0, -0.25}, evaluator), 0);
        EXPECT_EQ(f().top, 1);
        // The three arguments add up: 1.5 + 2.0 - 0.25 = 3.25.
        EXPECT_EQ(result(), 3.25);
        EXPECT_EQ(f().IP, 2);
    }
    // Without arguments the result is pushed.
    EXPECT_EQ(call({OP_USER, 0}, {7.0}), 0);
    // With a count of 0 the 7.0 is not an argument. It stays in slot 1 and the result goes above
    // it, so slot 2 is read instead of result().
    EXPECT_EQ(f().top, 2);
    EXPECT_EQ(f().value[2], 0.0);
    FREE_USER_DLL(st().USERLIB);
    // The address points into the library just released, so it is cleared to keep later code from
    // calling it.
    st().USERFUNC = 0;
}
#endif

// Opcodes are run on an empty stack, or with a count that cannot be right such as -1 or 0. The
// handler has to check the depth before it reads, and answer with the interpreter's internal error
// status.
TEST_F(Functions, CodeReadingBelowTheStackIsAnInternalError) {
    const std::vector<std::vector<int32_t>> codes = {
        {OP_ABS},       {OP_ROUND},     {OP_PHG},        {OP_IF},           {OP_LMTD},
        {OP_SQR},       {OP_SIGNPOWER}, {OP_SMAX, 3},    {OP_USER, -1},     {OP_MULTINV, 0},
        {OP_PNORMCDF},  {OP_YMD2STM},   {OP_STM2YR},     {OP_STM2YMDHMS, 2}, {OP_INDEX, 0},
        {OP_PFD},
    };
    for (bool evaluator : {false, true}) {
        for (const auto& words : codes) {
            // The evaluator does not claim this opcode, so run would return -1 instead of the
            // error status.
            if (evaluator && words[0] == OP_STM2YMDHMS) continue;
            f().top = 0;
            f().evaluator = evaluator;
            EXPECT_EQ(run(dispatch_functions, words), evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE)
                << "opcode " << words[0];
        }
    }
    f().evaluator = false;
}

TEST_F(Functions, PushingFunctions) {
    f().top = 0;
    EXPECT_EQ(run(dispatch_functions, {OP_PI}), 0);
    EXPECT_EQ(f().top, 1);
    EXPECT_EQ(result(), M_PI);
    // The stack is not emptied in between, so this value must land in slot 2 above pi.
    EXPECT_EQ(run(dispatch_functions, {OP_STMNOW}), 0);
    EXPECT_EQ(f().top, 2);
    EXPECT_GT(f().value[2], 3.7e9);   // after 2017 with BASEYR 1900
}

TEST_F(Functions, DateFields) {
    double t = 0;
    // The quarter second is exact in binary, which allows the seconds field to be compared with
    // 12.25 exactly further down.
    ASSERT_TRUE(is_true(DATE_TO_STM(st(), 2020, 5, 17, 10, 30, 12.25, t)));
    const struct {
        int32_t opcode;
        double want;
    } cases[] = {{OP_STM2YR, 2020}, {OP_STM2MON, 5}, {OP_STM2DAY, 17}, {OP_STM2HR, 10},
                 {OP_STM2MIN, 30},  {OP_STM2SEC, 12.25}};
    for (const auto& c : cases) {
        EXPECT_EQ(call({c.opcode}, {t}), 0);
        EXPECT_EQ(result(), c.want) << c.opcode;
    }
    EXPECT_EQ(call({OP_STM2DWK}, {t}), 0);
    const double weekday = result();
    // Seven days later must give the same weekday. This checks the cycle without fixing which
    // number stands for which day.
    EXPECT_EQ(call({OP_STM2DWK}, {t + 7 * 86400}), 0);
    EXPECT_EQ(result(), weekday);
    // The statement yr, mo, da, dwk, hr, mn, sc = @STM2YMD( t); with the
    // third target left out.
    variables(7);
    f().top = 0;
    for (int32_t v : {1, 2}) push_variable(v);
    // The placeholder keeps its position among the seven targets, so the fields after it still go
    // to variables 4 to 7.
    push(0, TAG_DEFAULT_ARG);
    for (int32_t v : {4, 5, 6, 7}) push_variable(v);
    push(t);
    // The operand word counts the targets, not the time value, which lies on top of them.
    EXPECT_EQ(run(dispatch_functions, {OP_STM2YMDHMS, 7}), 0);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(f().IP, 2);
    // The third entry is 0, not the day 17: variable 3 was left out and must keep its value.
    const double want[] = {2020, 5, 0, weekday, 10, 30, 12.25};
    for (int32_t v = 1; v <= 7; ++v) EXPECT_EQ(getr(st().VARVALH, v), want[v - 1]) << v;
    int32_t status = 0;
    GET_INT_ELEMENT(block_addr(work(), st(), st().VARSTATH), 1, status);
    EXPECT_EQ(status, 6);
    // A target that is neither a variable nor left out.
    f().top = 0;
    push(3);
    push(t);
    EXPECT_EQ(run(dispatch_functions, {OP_STM2YMDHMS, 1}), RUN_CALC_NOT_ASSIGNMENT);
    // The evaluator does not run the statement.
    f().top = 0;
    f().evaluator = true;
    push_variable(1);
    push(t);
    // Here -1 is the helper's answer for an opcode the family did not claim, not a status of the
    // handler.
    EXPECT_EQ(run(dispatch_functions, {OP_STM2YMDHMS, 1}), -1);
    f().evaluator = false;
}

}  // namespace
