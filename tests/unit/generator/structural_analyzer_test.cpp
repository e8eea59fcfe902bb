// The structural analyzer and the generation phases, with a scripted symbolic
// executor in place of the model executor: each expression k reports the
// rows the test gives it, from a chosen pass on.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/generator/generation_driver.h"
#include "engine/generator/non_unique_roots.h"
#include "engine/generator/structural_analyzer.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "tests/unit/generator/generator_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

struct FakeRow {
    std::vector<int32_t> frame;
    std::vector<int32_t> vars;
    int32_t kind = 1;
};
struct FakeExpr {
    std::vector<FakeRow> rows;
    int32_t ready_pass = 1;  // reports its rows from this pass on
    bool never = false;      // never finished
    int32_t objective = 0;   // local row of an objective
    bool unsafe = false;
    bool stop = false;       // an internal stop inside the run
};

std::vector<FakeExpr> g_exprs;
std::atomic<int32_t> g_team[64];
std::atomic<int32_t> g_runs[64];

intptr_t heap_list(const std::vector<int32_t>& values) {
    if (values.empty()) return 0;
    intptr_t p = 0;
    int32_t n = static_cast<int32_t>(values.size()), failed = 0;
    ALLOC_HEAP_ARRAY(BLKINT, n, p, failed);
    for (size_t i = 0; i < values.size(); ++i) PUT_INT_ELEMENT_PTR(p, static_cast<int32_t>(i) + 1, values[i]);
    return p;
}

void fake_execute(WORKWORD* work, PRXTYPE& st, WORKWORD*, int32_t ipstart, int32_t, int32_t,
                  int32_t& notfin, int32_t& numdef, intptr_t, intptr_t, int32_t& newobj,
                  int32_t& warnlate, int32_t ipass, double&, int32_t&, intptr_t& rowstarts,
                  intptr_t& rownames, intptr_t& rowkinds, intptr_t& framevals, intptr_t& frameends,
                  intptr_t& varends, intptr_t& rowvars, intptr_t& blockrows, intptr_t& stagerows,
                  intptr_t& ccprows, int32_t& line, RUN_STATUS_RECORD& record, int32_t& status) {
    const int32_t k = ipstart;
    const FakeExpr& e = g_exprs[k - 1];
    g_team[k] = omp_get_num_threads();
    g_runs[k].fetch_add(1);
    notfin = numdef = newobj = warnlate = status = 0;
    rowstarts = rownames = rowkinds = framevals = frameends = varends = rowvars = 0;
    blockrows = stagerows = ccprows = 0;
    line = 10 * k;
    if (e.stop) STOP_RUN("TABLE FULL");
    if (e.never || ipass < e.ready_pass) {
        notfin = -1;
        record.ints[1] = 7;
        record.ints[2] = 9;
        return;
    }
    std::vector<int32_t> starts, names, kinds, frames, fends, vars, vends;
    for (size_t i = 0; i < e.rows.size(); ++i) {
        const FakeRow& r = e.rows[i];
        starts.push_back(100 * k + static_cast<int32_t>(i) + 1);
        names.push_back(0);
        kinds.push_back(r.kind);
        frames.insert(frames.end(), r.frame.begin(), r.frame.end());
        fends.push_back(static_cast<int32_t>(frames.size()));
        for (int32_t v : r.vars) {
            int32_t stat;
            GET_INT_ELEMENT(block_addr(work, st, st.VARSTATH), v, stat);
            if (stat < 4) vars.push_back(v);
        }
        vends.push_back(static_cast<int32_t>(vars.size()));
    }
    numdef = static_cast<int32_t>(e.rows.size());
    newobj = e.objective;
    rowstarts = heap_list(starts);
    rownames = heap_list(names);
    rowkinds = heap_list(kinds);
    framevals = heap_list(frames);
    frameends = heap_list(fends);
    varends = heap_list(vends);
    rowvars = heap_list(vars);
}

struct AnalyzerTest : ::testing::Test {
    GenModel m;
    std::vector<std::function<double()>> residual_by_start;  // keyed by 100k + i in rows()

    void SetUp() override {
        for (auto& t : g_team) t = 0;
        for (auto& r : g_runs) r = 0;
        g_exprs.clear();
        m.variables(6);
        m.st.SUBOUT = 0;
        m.st.NTHRDS = 1;
    }
    void TearDown() override { SET_ANALYZER_SERVICES(nullptr, RowEvaluation()); }

    void model(const std::vector<FakeExpr>& exprs) {
        g_exprs = exprs;
        const int32_t n = static_cast<int32_t>(exprs.size());
        std::vector<int32_t> starts, safe;
        for (int32_t k = 1; k <= n + 1; ++k) starts.push_back(k);
        for (const FakeExpr& e : exprs) safe.push_back(e.unsafe ? 0 : 1);
        m.st.STMTH = m.int_block(starts);
        m.st.THREADSAFEH = m.int_block(safe);
        m.st.NUMEXP = n;
        m.st.NUMCON = 0;
        m.st.MAXROWS = 0;
    }
    int32_t analyze(const RowEvaluation& evaluate = RowEvaluation()) {
        SET_ANALYZER_SERVICES(fake_execute, evaluate);
        int32_t scratch = 0, status = -1;
        STRUCK_P(m.work(), m.st, 0, nullptr, scratch, status);
        return status;
    }
    std::vector<int32_t> block(BLOCK_HANDLE h, int32_t n) {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= n; ++i) out.push_back(m.geti(h, i));
        return out;
    }
};

// Twelve expressions with frames and variables, one of them thread-unsafe.
std::vector<FakeExpr> mixed_model() {
    std::vector<FakeExpr> exprs;
    for (int32_t k = 1; k <= 12; ++k) {
        FakeExpr e;
        for (int32_t i = 0; i < k % 3 + 1; ++i)
            e.rows.push_back({{k, i + 1}, {(k + i) % 6 + 1, (k * 2 + i) % 6 + 1}, (k + i) % 2 == 0 ? 1 : -1});
        e.unsafe = k == 5;
        e.ready_pass = k % 4 == 0 ? 2 : 1;
        exprs.push_back(e);
    }
    exprs[0].objective = 1;
    exprs[0].rows[0].kind = -2;
    return exprs;
}

TEST_F(AnalyzerTest, SameRowsWithAnyThreadCount) {
    std::vector<std::vector<int32_t>> first;
    for (int32_t threads : {1, 2, 8}) {
        m.reset();
        m.variables(6);
        m.st.SUBOUT = 0;
        m.st.NTHRDS = threads;
        model(mixed_model());
        for (auto& r : g_runs) r = 0;
        ASSERT_EQ(analyze(), 0) << threads;
        const int32_t n = m.st.NUMCON;
        std::vector<std::vector<int32_t>> got = {
            block(m.st.ROWBEGH, n + 1), block(m.st.SAROWH, m.st.NFRAMEVALS),
            block(m.st.ROWVARH, m.st.NROWVARS), block(m.st.ROWTYPH, n), block(m.st.ROWI1H, n),
            {m.st.OBJROW}};
        if (first.empty())
            first = got;
        else
            EXPECT_EQ(got, first) << threads;
        // The thread-unsafe expression runs alone, and once.
        EXPECT_EQ(g_team[5].load(), 1) << threads;
        EXPECT_EQ(g_runs[5].load(), 1) << threads;
    }
    EXPECT_EQ(first[5][0], 1);  // the objective is the first row
}

TEST_F(AnalyzerTest, SecondObjectiveFails) {
    FakeExpr a, b;
    a.rows = {{{}, {1}, -2}};
    a.objective = 1;
    b.rows = {{{}, {2}, 2}};
    b.objective = 1;
    model({a, b});
    EXPECT_EQ(analyze(), 17);
    EXPECT_EQ(ANALYZER_STATUS_MESSAGE(17), ERR_MULTIPLE_OBJECTIVE_FUNCTIONS_MODEL);
}

TEST_F(AnalyzerTest, NoProgressNamesTheExpression) {
    FakeExpr a, b;
    a.rows = {{{}, {1}, 1}};
    b.never = true;
    model({a, b});
    EXPECT_EQ(analyze(), 2);
    EXPECT_EQ(m.st.ERRIA1, 2);
    EXPECT_EQ(m.st.ERRIA2, 7);
    EXPECT_EQ(m.st.ERRIA3, 9);
    EXPECT_EQ(ANALYZER_STATUS_MESSAGE(2), ERR_MODEL_ILL_DEFINED_CHECK);
}

TEST_F(AnalyzerTest, ChainIsSolvedOutAcrossExpressions) {
    // z = x*y, y = x + 1, x = 2 in three expressions; x, y, z are 1, 2, 3.
    FakeExpr e1, e2, e3;
    e1.rows = {{{}, {3, 1, 2}, 0}};
    e2.rows = {{{}, {2, 1}, 0}};
    e3.rows = {{{}, {1}, 0}};
    model({e1, e2, e3});
    m.st.SUBOUT = 1;
    auto value = [&](int32_t v) { return m.getd(m.st.VARVALH, v); };
    const int32_t status = analyze([&](WORKWORD*, PRXTYPE& st, int32_t row, double& f, int32_t& s, double& hint) {
        hint = 0.0;
        s = 0;
        int32_t start;
        GET_INT_ELEMENT(block_addr(m.work(), st, st.ROWI1H), row, start);
        if (start == 101) f = value(3) - value(1) * value(2);
        if (start == 201) f = value(2) - value(1) - 1.0;
        if (start == 301) f = value(1) - 2.0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m.st.COLMAPOFF, 3);
    EXPECT_EQ(block(m.st.COLMAPH, 3), std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(block(m.st.ROWI2H, 3), std::vector<int32_t>({3, 2, 1}));
    EXPECT_NEAR(value(3), 6.0, 1e-12);
    // The permutations are inverse to each other.
    for (int32_t p = 1; p <= m.st.NVARS; ++p) EXPECT_EQ(m.geti(m.st.ROWMAPH, m.geti(m.st.COLMAPH, p)), p);
    for (int32_t p = 1; p <= m.st.NUMCON; ++p) EXPECT_EQ(m.geti(m.st.ROWI3H, m.geti(m.st.ROWI2H, p)), p);
}

TEST_F(AnalyzerTest, NoEqualitiesGiveIdentityOrder) {
    FakeExpr a;
    a.rows = {{{}, {1, 2}, 1}, {{}, {3}, -1}};
    model({a});
    ASSERT_EQ(analyze(), 0);
    EXPECT_EQ(m.st.COLMAPOFF, 0);
    EXPECT_EQ(block(m.st.ROWI2H, 2), std::vector<int32_t>({1, 2}));
    EXPECT_EQ(block(m.st.COLMAPH, 6), std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
}

TEST_F(AnalyzerTest, InterruptEndsTheAnalysis) {
    FakeExpr a;
    a.rows = {{{}, {1}, 1}};
    model({a});
    m.st.INTERRUPT_STATUS = 1;
    EXPECT_EQ(analyze(), 12);
}

TEST_F(AnalyzerTest, InternalStopEndsTheRunNotTheProcess) {
    FakeExpr a;
    a.stop = true;
    model({a});
    SET_ANALYZER_SERVICES(fake_execute, RowEvaluation());
    OutputCapture out;
    EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LFALSE);
    EXPECT_NE(out.text().find("TABLE FULL"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("unexpected error"), std::string::npos) << out.text();
}

TEST_F(AnalyzerTest, GenerationPhasesCompactTheModel) {
    // x = 2 fixes x; a row over x, y and a parameter p (status 5) stays.
    FakeExpr e1, e2;
    e1.rows = {{{}, {1}, 0}};
    e2.rows = {{{}, {1, 2, 4}, 1}};
    model({e1, e2});
    m.st.SUBOUT = 1;
    m.puti(m.st.VARSTATH, 4, 5);
    m.puti(m.st.VARSTATH, 6, 6);
    SET_ANALYZER_SERVICES(fake_execute, [&](WORKWORD*, PRXTYPE& st, int32_t, double& f, int32_t& s, double& h) {
        double x;
        GET_DBL_ELEMENT(block_addr(m.work(), st, st.VARVALH), 1, x);
        f = x - 2.0;
        s = 0;
        h = 0.0;
    });
    ASSERT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LTRUE);
    EXPECT_EQ(m.st.COLMAPOFF, 1);
    EXPECT_EQ(m.st.NEXPVARS, 3);
    EXPECT_EQ(m.st.NPARAMVARS, 2);
    // Explicit 2, 3, 5 keep their order; parameters 4 and 6 follow reversed.
    EXPECT_EQ(block(m.st.COLMAPH, 6), std::vector<int32_t>({1, 2, 3, 5, 6, 4}));
    // Row variable lists keep only the fixed variable x.
    EXPECT_EQ(block(m.st.ROWVARBEGH, 3), std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(block(m.st.ROWVARH, 2), std::vector<int32_t>({1, 1}));
    EXPECT_EQ(m.st.MAXROWS, 3);
}

}  // namespace

namespace {

// The generation phases report the analyzer's failures by message number.
TEST_F(AnalyzerTest, PhasesReportAnalyzerMessages) {
    struct Case {
        std::vector<FakeExpr> exprs;
        const char* header;
    };
    FakeExpr obj1, obj2, plain, never;
    obj1.rows = {{{}, {1}, -2}};
    obj1.objective = 1;
    obj2 = obj1;
    plain.rows = {{{}, {1}, 1}};
    never.never = true;
    const Case cases[] = {
        {{obj1, obj2}, "[Error Code:   68]"},
        {{plain, never}, "[Error Code:   63]"},
    };
    for (const Case& c : cases) {
        m.reset();
        m.variables(3);
        model(c.exprs);
        SET_ANALYZER_SERVICES(fake_execute, RowEvaluation());
        OutputCapture out;
        EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LFALSE);
        EXPECT_NE(out.text().find(c.header), std::string::npos) << "[" << out.text() << "]";
        EXPECT_EQ(m.st.ERRLINE, 0);
    }
}

// The run-time dialog answers from a script; 0 cancels.
std::vector<double> g_answers;
int32_t g_asked = 0;
int scripted_getrtic(const char*, const int32_t*, double* value, int32_t* cancel) {
    const double a = g_asked < static_cast<int32_t>(g_answers.size()) ? g_answers[g_asked] : 0.0;
    ++g_asked;
    *value = a;
    *cancel = a == 0.0 ? 1 : 0;
    return 1;
}

TEST_F(AnalyzerTest, RuntimeValuesAreAskedBeforeGeneration) {
    FakeExpr a;
    a.rows = {{{}, {1, 3}, 1}};
    model({a});
    m.putd(m.st.VARVALH, 2, m.st.PINF);
    m.putd(m.st.VARVALH, 3, m.st.PINF);
    m.puti(m.st.VARSTATH, 2, 5);
    m.puti(m.st.VARSTATH, 3, 5);
    m.st.RTASKH = m.int_block({2, 3});
    m.st.NRTASK = m.st.MAXRTASK = 2;
    SET_ANALYZER_SERVICES(fake_execute, RowEvaluation());

    // A cancel at the second value: message 73, nothing stored, list kept.
    g_answers = {4.0, 0.0};
    g_asked = 0;
    {
        OutputCapture out;
        FrontEndCallbacks cb = host();
        cb.GETRTIC = scripted_getrtic;
        set_frontend_callbacks(cb);
        EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LFALSE);
        EXPECT_NE(out.text().find("[Error Code:   73]"), std::string::npos) << out.text();
    }
    EXPECT_EQ(g_runs[1].load(), 0);  // nothing generated
    EXPECT_EQ(m.getd(m.st.VARVALH, 2), m.st.PINF);
    EXPECT_EQ(m.getd(m.st.VARVALH, 3), m.st.PINF);
    EXPECT_EQ(m.st.NRTASK, 2);

    // Answered: stored, the list released, then generated; not asked again.
    g_answers = {4.0, 5.0};
    g_asked = 0;
    FrontEndCallbacks cb{};
    cb.GETRTIC = scripted_getrtic;
    set_frontend_callbacks(cb);
    EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LTRUE);
    EXPECT_EQ(m.getd(m.st.VARVALH, 2), 4.0);
    EXPECT_EQ(m.getd(m.st.VARVALH, 3), 5.0);
    EXPECT_EQ(m.st.NRTASK, 0);
    EXPECT_EQ(g_runs[1].load(), 1);
    EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LTRUE);
    EXPECT_EQ(g_asked, 2);
}

TEST_F(AnalyzerTest, NonUniqueRootRestartsWithTheVariableKept) {
    // A flat row around x = 5 fixes x with a non-unique root; the restart
    // keeps x a variable.
    FakeExpr a;
    a.rows = {{{}, {1}, 0}};
    model({a});
    m.st.SUBOUT = 1;
    m.putd(m.st.VARVALH, 1, 5.0);
    SET_ANALYZER_SERVICES(fake_execute, [&](WORKWORD*, PRXTYPE& st, int32_t, double& f, int32_t& s, double& h) {
        double x;
        GET_DBL_ELEMENT(block_addr(m.work(), st, st.VARVALH), 1, x);
        f = std::fabs(x - 5.0) <= 2.0 ? 0.0 : 1.0;
        s = 0;
        h = 0.0;
    });
    OutputCapture out;
    EXPECT_EQ(GENERATE_MODEL(m.work(), m.st, 0, nullptr), LTRUE);
    EXPECT_EQ(g_runs[1].load(), 2);  // analysed twice
    EXPECT_EQ(m.st.COLMAPOFF, 0);
    EXPECT_EQ(m.st.NNOSUBVARS, 0);  // released on exit
    EXPECT_EQ(m.st.NOSUBINDH, 0);
}

TEST_F(AnalyzerTest, NonUniqueRootPairsReachTheWarning) {
    // Message 66 lists the analyzer's (row, variable) pairs.
    FakeExpr a;
    a.rows = {{{}, {1}, 0}};
    model({a});
    m.st.NNONUNIQUE = 1;
    m.st.ROOTPAIRH = m.int_block({1, 1});
    int32_t count = 0;
    const int32_t* pairs = nullptr;
    NON_UNIQUE_ROOTS(m.work(), m.st, count, pairs);
    ASSERT_EQ(count, 1);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[1], 1);
    OutputCapture out;
    ERRMSH(m.work(), m.st, ERR_NON_UNIQUE_ROOTS);
    EXPECT_NE(out.text().find("Warning: Total fixed rows with non-unique roots:            1"), std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("The non-unique root row and variable pair is:"), std::string::npos);
}

}  // namespace

namespace {

TEST(AnalyzerMessages, StatusTable) {
    const std::pair<int32_t, int32_t> cases[] = {
        {1, 62},  {2, 63},   {12, 73},  {15, 64},  {16, 142}, {17, 68},  {24, 0},
        {34, 90}, {39, 72},  {41, 66},  {60, 102}, {85, 287}, {100, 302}, {101, 312},
        {127, 94}, {152, 386}, {153, 190}, {154, 152}, {155, 142}, {8, 142},
    };
    for (auto [status, message] : cases) EXPECT_EQ(ANALYZER_STATUS_MESSAGE(status), message) << status;
    EXPECT_EQ(INTERRUPT_MESSAGE(1), 73);
    EXPECT_EQ(INTERRUPT_MESSAGE(2), 90);
    EXPECT_EQ(INTERRUPT_MESSAGE(3), 109);
    EXPECT_EQ(INTERRUPT_MESSAGE(4), 73);
    EXPECT_EQ(INTERRUPT_MESSAGE(0), 0);
}

}  // namespace
