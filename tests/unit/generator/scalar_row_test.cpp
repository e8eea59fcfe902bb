// The row scalarizers: code written for rows, loops and aggregates, failures,
// and the parallel and serial paths giving the same code.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/thread_count.h"
#include "platform/korva/constant_fold.h"
#include "platform/korva/scalar_opcodes.h"
#include "tests/unit/generator/scalar_fixture.h"

namespace {

// Writes short pieces of row code into a ScalModel and checks the words, constants and status that
// the parallel and the serial row scalarizer make of them. A test notes the start with here(),
// appends code, closes it with end_row and calls load_code before it runs anything. parallel_row
// and serial_row then bring both results into a RowCode, so one set of expectations serves both
// paths. unfolded_row gives the code without constant folding, as the reference for what folding
// may change. The last groups check the thread count and the distribution codes.
struct RowCode {
    int32_t status = -1;
    std::vector<int32_t> words;
    std::vector<double> consts;
};

// Runs the parallel scalarizer on the code starting at start.
RowCode parallel_row(ScalModel& m, int32_t start) {
    RowCode out;
    intptr_t w = 0, c = 0;
    int32_t nw = 0, nc = 0, stage = 0, convex = 0, random = 0;
    // The parallel scalarizer writes into heap arrays of its own and hands them back through w and
    // c. They are copied out with one-based indexes and then freed here, also when the status
    // reports a failure.
    SCALARIZE_ROW_P(m.work(), m.st, start, nullptr, 0, stage, convex, random, w, nw, c, nc, out.status);
    for (int32_t i = 1; i <= nw; ++i) {
        int32_t v;
        GET_INT_ELEMENT_PTR(w, i, v);
        out.words.push_back(v);
    }
    for (int32_t i = 1; i <= nc; ++i) {
        double v;
        GET_DBL_ELEMENT_PTR(c, i, v);
        out.consts.push_back(v);
    }
    FREE_HEAP_ARRAY(w);
    FREE_HEAP_ARRAY(c);
    return out;
}

// Runs the serial scalarizer into an empty scalar model; fold as SCALARIZE_ROW's.
RowCode serial_row(ScalModel& m, int32_t start, bool fold = true) {
    RowCode out;
    // The serial scalarizer appends to the scalar model in m.st. Emptying it first makes words and
    // constant numbers start from zero, and the release after copying lets the next call on the
    // same model start clean.
    RELEASE_SCALAR_MODEL(m.work(), m.st);
    int32_t stage = 0, convex = 0, random = 0;
    SCALARIZE_ROW(m.work(), m.st, start, nullptr, 0, stage, convex, random, out.status, fold);
    out.words = m.all_words();
    out.consts = m.constants();
    RELEASE_SCALAR_MODEL(m.work(), m.st);
    return out;
}

// A loop over set s whose body is body(); returns nothing, appends code.
template <typename Body>
void loop(ScalModel& m, int32_t s, Body body) {
    // The code laid out is SETUP s, GETNEXT exit, the body, GOTO back, POPSET. The exit offset is
    // unknown until the body has been written, so a 0 holds its place and is patched afterwards,
    // which has to happen before load_code.
    m.op(OP_SETUP).op(s);
    const int32_t getnext = m.here();
    m.op(OP_GETNEXT);
    const int32_t exit_word = m.here();
    m.op(0);
    body();
    m.op(OP_GOTO);
    const int32_t back_word = m.here();
    // Offsets count from the word that holds them. With SETUP at 1 and a three-word body, GETNEXT
    // is at 3 and this word at 9, so it holds 3 - 9 = -6; the exit word at 4 gets 10 - 4 = 6 and
    // leads to POPSET at 10.
    m.op(getnext - back_word);
    m.code[exit_word - 1] = m.here() - exit_word;
    m.op(OP_POPSET);
}

// Runs the serial scalarizer with every row written as it stands.
RowCode unfolded_row(ScalModel& m, int32_t start) { return serial_row(m, start, false); }

// The solver library's fold of one opcode.
double fold(int32_t opcode, std::vector<double> args) {
    // Expected values come from the library's own fold rather than from C++ arithmetic, so they
    // carry the same rounding.
    double v = 0.0;
    EXPECT_EQ(korva::fold_constants(opcode, static_cast<int>(args.size()), args.data(), v), 0);
    return v;
}

TEST(ScalarRow, FixedVariableTimesConstantGivesTwoConstants) {
    ScalModel m;
    m.columns(2);
    // A fixed variable is written as a constant: 3.0 becomes constant 1 after the 2.0, and no
    // PUSHVAR appears.
    m.fix(1, 3.0);
    const int32_t start = m.here();
    m.num(2.0).var(1).op(OP_MUL).end_row();
    m.load_code();
    // Row 2 * x with x fixed at 3: a product of data is left to the library.
    const std::vector<int32_t> fixed = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHNUM, 0, KSOP_PUSHNUM, 1, KSOP_MULTIPLY};
    for (const RowCode& r : {parallel_row(m, start), serial_row(m, start), unfolded_row(m, start)}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.words, fixed);
        EXPECT_EQ(r.consts, (std::vector<double>{2.0, 3.0}));
    }
}

TEST(ScalarRow, FixedVariableOverConstantIsWrittenAsItsValue) {
    ScalModel m;
    m.columns(2);
    m.fix(1, 4.0);
    const int32_t start = m.here();
    m.num(2.0).var(1).op(OP_DIV).var(2).op(OP_ADD).end_row();
    m.load_code();
    // Row 2 / x + y with x fixed at 4: the quotient is data alone.
    for (const RowCode& r : {parallel_row(m, start), serial_row(m, start)}) {
        EXPECT_EQ(r.status, 0);
        // Only 2 / 4 = 0.5 reaches the constants, so its operand is 0; y is column 2 and thus
        // operand 1.
        EXPECT_EQ(r.words, (std::vector<int32_t>{KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHNUM, 0, KSOP_PUSHVAR, 1,
                                                 KSOP_PLUS}));
        EXPECT_EQ(r.consts, (std::vector<double>{0.5}));
    }
    // Written as it stands: both constants and the quotient.
    const RowCode r = unfolded_row(m, start);
    EXPECT_EQ(r.words, (std::vector<int32_t>{KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHNUM, 0, KSOP_PUSHNUM, 1,
                                             KSOP_DIVIDE, KSOP_PUSHVAR, 1, KSOP_PLUS}));
    EXPECT_EQ(r.consts, (std::vector<double>{2.0, 4.0}));
}

TEST(ScalarRow, DataOnlySubexpressionsOfALinearRowAreWrittenAsTheirValues) {
    // @SQRT((a - b)^2 + (c - d)^2) * x2 + e / 7 * x1 - @LOG(a): the data
    // parts become one constant each, the double the library folds from
    // the code as it stands.
    ScalModel m;
    m.columns(2);
    m.fix(2, 0.3);  // a fixed variable counts as data
    const double a = 510, b = 337.25, c = 16, d = 841;
    const int32_t start = m.here();
    m.num(a).num(b).op(OP_SUB).num(2.0).op(OP_POW).num(c).num(d).op(OP_SUB).num(2.0).op(OP_POW).op(OP_ADD);
    m.op(OP_SQRT).var(1).op(OP_MUL);
    m.var(2).num(7.0).op(OP_DIV).var(1).op(OP_MUL).op(OP_ADD);
    m.num(a).op(OP_LOG).op(OP_SUB).end_row();
    m.load_code();
    // The calls nest in the order of the row's code, (172.75^2 + (-825)^2) under the root, about
    // 842.89, because another order could round differently.
    const double distance =
        fold(KSOP_SQRT, {fold(KSOP_PLUS, {fold(KSOP_POWER, {fold(KSOP_MINUS, {a, b}), 2.0}),
                                          fold(KSOP_POWER, {fold(KSOP_MINUS, {c, d}), 2.0})})});
    const double share = fold(KSOP_DIVIDE, {0.3, 7.0}), log_a = fold(KSOP_LN, {a});
    const std::vector<int32_t> expected = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHNUM, 0, KSOP_PUSHVAR, 0,
                                           KSOP_MULTIPLY, KSOP_PUSHNUM, 1, KSOP_PUSHVAR, 0, KSOP_MULTIPLY,
                                           KSOP_PLUS, KSOP_PUSHNUM, 2, KSOP_MINUS};
    for (const RowCode& r : {parallel_row(m, start), serial_row(m, start)}) {
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.words, expected);
        ASSERT_EQ(r.consts.size(), 3u);
        // The bytes are compared, so a difference in the last bit fails where a tolerance would
        // hide it.
        EXPECT_EQ(std::memcmp(&r.consts[0], &distance, sizeof distance), 0);
        EXPECT_EQ(std::memcmp(&r.consts[1], &share, sizeof share), 0);
        EXPECT_EQ(std::memcmp(&r.consts[2], &log_a, sizeof log_a), 0);
    }
    // Unfolded, the row keeps a, b, 2, c, d, 2, 0.3, 7 and a again: nine constants against three.
    EXPECT_EQ(unfolded_row(m, start).consts.size(), 9u);
}

TEST(ScalarRow, RowsTheLibraryDoesNotReadAsLinearKeepTheirExpressions) {
    struct Case {
        const char* what;
        std::function<void(ScalModel&)> row;
    };
    // Each row holds something that looks foldable, such as @SQRT(4) in the first, yet must come
    // out unchanged: one nonlinear part keeps the whole row as it stands, and so do a constant
    // without a value and @PI.
    const std::vector<Case> cases = {
        {"a square of a variable", [](ScalModel& m) { m.num(4.0).op(OP_SQRT).var(1).num(2.0).op(OP_POW).op(OP_MUL); }},
        {"a product of variables", [](ScalModel& m) { m.num(2.0).num(3.0).op(OP_ADD).var(1).op(OP_MUL).var(2).op(OP_MUL); }},
        {"a function of a variable after data",
         [](ScalModel& m) { m.num(9.0).op(OP_SQRT).var(1).op(OP_ADD).op(OP_EXP); }},
        {"a division by a variable", [](ScalModel& m) { m.num(1.0).num(2.0).op(OP_ADD).var(2).op(OP_DIV); }},
        {"a constant whose value is undefined", [](ScalModel& m) { m.num(-1.0).op(OP_SQRT).var(1).op(OP_MUL); }},
        {"@PI (no arguments)", [](ScalModel& m) { m.num(2.0).num(3.0).op(OP_MUL).op(OP_PI).op(OP_MUL).var(1).op(OP_ADD); }},
    };
    for (const Case& c : cases) {
        ScalModel m;
        m.columns(2);
        const int32_t start = m.here();
        c.row(m);
        m.end_row();
        m.load_code();
        // The unfolded code is the expectation, status included, so no word list has to be kept by
        // hand for these rows.
        const RowCode u = unfolded_row(m, start);
        for (const RowCode& r : {parallel_row(m, start), serial_row(m, start)}) {
            EXPECT_EQ(r.status, u.status) << c.what;
            EXPECT_EQ(r.words, u.words) << c.what;
            EXPECT_EQ(r.consts, u.consts) << c.what;
        }
    }
}

TEST(ScalarRow, SumOfFreeVariablesPushesTheirColumns) {
    ScalModel m;
    m.columns(3);
    const int32_t start = m.here();
    m.var(2).var(3).op(OP_ADD).end_row();
    m.load_code();
    const std::vector<int32_t> expected = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHVAR, 1, KSOP_PUSHVAR, 2, KSOP_PLUS};
    EXPECT_EQ(parallel_row(m, start).words, expected);
    EXPECT_EQ(serial_row(m, start).words, expected);
}

TEST(ScalarRow, MaxOverThreeHundredMembersCombinesBy128) {
    ScalModel m;
    m.columns(1);
    // Set 1 has 300 members, set 2 has one and set 3 is empty, covering a split aggregate, a lone
    // term and no term.
    m.primitive_sets({300, 1, 0});
    const int32_t start = m.here();
    m.op(OP_PUSH_INF);
    loop(m, 1, [&] { m.op(OP_PUSHX).op(1).op(OP_MAX); });
    m.end_row();
    m.load_code();
    for (const RowCode& r : {parallel_row(m, start), serial_row(m, start)}) {
        ASSERT_EQ(r.status, 0);
        std::vector<std::pair<int32_t, int32_t>> maxes;
        for (size_t i = 0; i + 1 < r.words.size(); ++i) {
            // The operand of PUSHNUM is skipped because a constant's number could equal the code
            // of KSOP_MAX and be counted as one. KSOP_MAX is followed by its argument count, which
            // is skipped as well.
            if (r.words[i] == KSOP_PUSHNUM) ++i;
            else if (r.words[i] == KSOP_MAX) maxes.emplace_back(r.words[i], r.words[i + 1]), ++i;
        }
        // The first MAX takes 128 terms and leaves one result. The second takes that result and
        // 127 new terms, which makes 255 members, and the last takes the result and the remaining
        // 45, hence 46.
        EXPECT_EQ(maxes, (std::vector<std::pair<int32_t, int32_t>>{{KSOP_MAX, 128}, {KSOP_MAX, 128}, {KSOP_MAX, 46}}));
        EXPECT_EQ(r.consts.size(), 300u);
        // PUSHX gives the index of the current member, so the constants run from 1 to 300 in loop
        // order.
        EXPECT_EQ(r.consts.back(), 300.0);
    }
    // One member: the term alone; no members: an aggregate without terms.
    for (int32_t set : {2, 3}) {
        ScalModel k;
        k.columns(1);
        k.primitive_sets({300, 1, 0});
        const int32_t s2 = k.here();
        k.op(OP_PUSH_INF);
        loop(k, set, [&] { k.op(OP_PUSHX).op(1).op(OP_MAX); });
        k.end_row();
        k.load_code();
        const RowCode p = parallel_row(k, s2), q = serial_row(k, s2);
        EXPECT_EQ(p.status, set == 2 ? 0 : SCAL_EMPTY_AGGREGATE);
        EXPECT_EQ(q.status, p.status);
        if (set == 2) {
            // The starting value from PUSH_INF is not written, and a single term needs no MAX.
            EXPECT_EQ(p.words, (std::vector<int32_t>{KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHNUM, 0}));
        }
    }
    EXPECT_EQ(SCALAR_STATUS_MESSAGE(SCAL_EMPTY_AGGREGATE, false), ERR_MODEL_CONTAINS_MORE_VACUOUS);
}

TEST(ScalarRow, TwentyOneNestedLoopsAreTooDeep) {
    ScalModel m;
    m.columns(1);
    m.primitive_sets({1});
    const int32_t start = m.here();
    // The loops are never closed, and the exit offset 100 leads nowhere. Neither matters: the set
    // has one member, so each GETNEXT enters its body until the depth is refused.
    for (int32_t k = 0; k < 21; ++k) m.op(OP_SETUP).op(1).op(OP_GETNEXT).op(100);
    m.end_row();
    m.load_code();
    EXPECT_EQ(parallel_row(m, start).status, SCAL_LOOPS_TOO_DEEP);
    EXPECT_EQ(serial_row(m, start).status, SCAL_LOOPS_TOO_DEEP);
    EXPECT_EQ(SCALAR_STATUS_MESSAGE(SCAL_LOOPS_TOO_DEEP, false), ERR_STACK_OVERFLOW_EXPRESSION_TOO);
}

// Text in a constant region: code PUSH STR "AB" (2 characters, one word).
void text_value(ScalModel& m) {
    int32_t w = 0;
    // The bytes are copied as they lie in memory and padded with blanks to fill the word; the
    // length 2 written before it keeps the blanks out of the text.
    std::memcpy(&w, "AB  ", 4);
    m.op(OP_PUSH_STR).op(2).op(w);
}

TEST(ScalarRow, BothScalarizersShareEveryOperation) {
    struct Case {
        const char* what;
        int32_t status;
        std::function<void(ScalModel&)> region;  // code inside STOPGEN .. BEGINGEN
    };
    // The two text cases put the text first and last among the arguments, so the check must cover
    // each position. 3e9 lies beyond the 32-bit limit of 2147483647: FLOOR accepts it, while INT
    // fails.
    const std::vector<Case> cases = {
        {"distribution with a text argument", SCAL_TEXT_ARGUMENT,
         [](ScalModel& m) { text_value(m); m.num(1.0).op(OP_PEXPOCDF); }},
        {"text point of a three-argument distribution", SCAL_TEXT_ARGUMENT,
         [](ScalModel& m) { m.num(1.0).num(2.0); text_value(m); m.op(OP_PNORMCDF); }},
        {"floor beyond the integer range", 0, [](ScalModel& m) { m.num(3e9).op(OP_FLOOR); }},
        {"int at the integer limit", SCAL_NUMERIC, [](ScalModel& m) { m.num(3e9).op(OP_INT); }},
        {"date functions", 0, [](ScalModel& m) { m.op(OP_STMNOW); }},
        {"logarithm of zero", SCAL_NUMERIC, [](ScalModel& m) { m.num(0.0).op(OP_LOG); }},
        {"set name in a row", SCAL_SET_IN_ROW, [](ScalModel& m) { m.op(OP_PUSHSETN).op(1); }},
        {"instruction without a row form (not built)", SCAL_NOT_BUILT, [](ScalModel& m) { m.op(OP_SOLVE); }},
        {"code no compiler writes", SCAL_BAD_OPCODE, [](ScalModel& m) { m.op(243); }},
    };
    for (const Case& c : cases) {
        ScalModel m;
        m.columns(1);
        m.primitive_sets({2});
        const int32_t start = m.here();
        m.op(OP_STOPGEN);
        c.region(m);
        m.op(OP_BEGINGEN).var(1).end_row();
        m.load_code();
        const RowCode p = parallel_row(m, start), s = serial_row(m, start);
        EXPECT_EQ(p.status, c.status) << c.what;
        EXPECT_EQ(s.status, c.status) << c.what;
        // The words have to agree for failing rows too, so both paths must have written the same
        // code by the time they stop.
        EXPECT_EQ(p.words, s.words) << c.what;
    }
    EXPECT_EQ(SCALAR_STATUS_MESSAGE(SCAL_TEXT_ARGUMENT, true), ERR_UNSUPPORTED_STRING_ARITHMETIC_OPERATION);
}

TEST(ScalarRow, FloorAndIntInAConditionGiveTheSameBranch) {
    // IFGOTO on FLOOR(-2.5) + 2 = 0 (integer part toward zero) jumps over x.
    for (int32_t op : {OP_FLOOR, OP_INT}) {
        ScalModel m;
        m.columns(2);
        const int32_t start = m.here();
        // The added number differs because the two operations round -2.5 differently: FLOOR gives
        // -2 and INT gives -3, so adding 2 and 3 makes both conditions 0 and takes the jump.
        m.op(OP_STOPGEN).num(-2.5).op(op).num(op == OP_FLOOR ? 2.0 : 3.0).op(OP_ADD).op(OP_BEGINGEN);
        m.op(OP_IFGOTO);
        const int32_t off = m.here();
        // GOTO 3 counts from its own operand and passes the two words of var(2) to reach the end
        // of the row. A condition that did not jump would therefore write column 0 instead of 1.
        m.op(0).var(1).op(OP_GOTO).op(3);
        m.code[off - 1] = m.here() - off;
        m.var(2).end_row();
        m.load_code();
        const std::vector<int32_t> expected = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHVAR, 1};
        EXPECT_EQ(parallel_row(m, start).words, expected) << op;
        EXPECT_EQ(serial_row(m, start).words, expected) << op;
    }
}

TEST(ThreadCount, FollowsTheSettingAndTheEnvironment) {
    PRXTYPE st{};
    // A setting of -1 hands the choice to the environment, where 64 is cut to 32, leading blanks
    // and trailing text are tolerated, and zero, unreadable or overlong values give 1. An explicit
    // 40 is not cut to 32, and -5 gives 1.
    struct Case {
        int32_t setting;
        const char* env;  // nullptr: unset
        int32_t threads;
    } cases[] = {{-1, nullptr, 1}, {-1, "64", 32}, {-1, "0", 1}, {-1, " 3x", 3}, {-1, "abc", 1},
                 {-1, "12345678901234567", 1}, {40, nullptr, 40}, {1, nullptr, 1}, {-5, nullptr, 1},
                 {2147483640, nullptr, 2147483640}};
    // No more threads than the processors the engine may run on.
    const int32_t processors = std::max(omp_get_num_procs(), 1);
    for (const Case& c : cases) {
        if (c.env) setenv("OMP_NUM_THREADS", c.env, 1);
        else unsetenv("OMP_NUM_THREADS");
        st.NTHRDS = c.setting;
        // The expectation is lowered to the machine's processors as well: with two of them, the
        // text 64 gives 2 rather than 32.
        EXPECT_EQ(GET_THREAD_COUNT(st), std::min(c.threads, processors))
            << c.setting << " " << (c.env ? c.env : "unset");
    }
    unsetenv("OMP_NUM_THREADS");
}

}  // namespace

namespace {

TEST(ScalarRow, DistributionFunctionsWriteTheirLibraryCodes) {
    struct Case {
        // PCHISCDF and PCX are two row operations that share one library code.
        int32_t op, code;
    } cases[] = {{OP_PLOGNPDF, KSOP_EP_LGNMDENS}, {OP_PLOGNCDF, KSOP_EP_LGNM}, {OP_PCHISCDF, KSOP_PCX},
                 {OP_PCX, KSOP_PCX}, {OP_PSMSTCDF, KSOP_EP_PSS}, {OP_PPOISCDF, KSOP_PPS}};
    for (const Case& c : cases) {
        ScalModel m;
        m.columns(2);
        const int32_t start = m.here();
        // Both arguments are free variables, so nothing can be folded and the distribution code
        // has to appear, with no argument count after it.
        m.var(1).var(2).op(c.op).end_row();
        m.load_code();
        const std::vector<int32_t> expected = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHVAR, 0, KSOP_PUSHVAR, 1, c.code};
        EXPECT_EQ(parallel_row(m, start).words, expected) << c.op;
        EXPECT_EQ(serial_row(m, start).words, expected) << c.op;
    }
    // The chi-square cumulative takes one parameter and the point, as PCX does.
    EXPECT_EQ(SCALAR_OPCODE_INFO[KSOP_PCX - KSOP_FIRST].arguments, 2);
}

}  // namespace
