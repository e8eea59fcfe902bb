// Histograms (the count alone, the rules, edges that meet, counts that sum to
// the values in range), multistart over a non-convex one-variable model, and
// the global search: its answer checked by evaluating the model here, its
// bound against the incumbent, a user function refused with 2038, a
// constrained model and an integer one; a convex model solved once, columns
// that matter nowhere held, and the time limit kept.
#include <chrono>
#include <cfenv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#include "instruction_code_support.h"

namespace {

using korva_test::Code;
using korva_test::InstructionModelTest;

class KorvaHistogram : public lp_test::KorvaModel {};

TEST_F(KorvaHistogram, CountFirstThenBinsWhoseEdgesMeet) {
    std::vector<double> values;
    for (int i = 0; i < 100; ++i) values.push_back(std::sin(i * 0.37) * 10.0 + i * 0.05);
    struct Case {
        int wanted, expected;
    };
    for (const Case& c : {Case{0, 8}, Case{-1, 10}, Case{7, 7}}) {
        int bins = c.wanted;
        ASSERT_EQ(KSgetHistogram(model_, 100, values.data(), nullptr, 0.0, 0.0, &bins, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
                  KSERR_NONE);
        EXPECT_EQ(bins, c.expected);
        std::vector<int> counts(bins);
        std::vector<double> mean(bins), share(bins), cumulative(bins), left(bins), right(bins);
        ASSERT_EQ(KSgetHistogram(model_, 100, values.data(), nullptr, 0.0, 0.0, &bins, counts.data(), mean.data(),
                                 share.data(), cumulative.data(), left.data(), right.data()),
                  KSERR_NONE);
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 100);
        EXPECT_NEAR(cumulative.back(), 1.0, 1e-12);
        for (int b = 0; b + 1 < bins; ++b) EXPECT_EQ(right[b], left[b + 1]);
        for (int b = 0; b < bins; ++b) {
            EXPECT_LT(left[b], right[b]);
            if (counts[b] > 0) {
                EXPECT_TRUE(mean[b] >= left[b] && mean[b] <= right[b]);
            }
            EXPECT_NEAR(share[b], counts[b] / 100.0, 1e-12);
        }
    }
    // Freedman-Diaconis gives some count in range; a given range leaves values out.
    int bins = -2;
    ASSERT_EQ(KSgetHistogram(model_, 100, values.data(), nullptr, 0.0, 0.0, &bins, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
              KSERR_NONE);
    EXPECT_GE(bins, 1);
    double data[] = {1, 2, 3, 4, 10};
    bins = 3;
    int counts[3];
    double left[3], right[3];
    ASSERT_EQ(KSgetHistogram(model_, 5, data, nullptr, 0.0, 6.0, &bins, counts, nullptr, nullptr, nullptr, left, right),
              KSERR_NONE);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 4);
    EXPECT_EQ(left[0], 0.0);
    EXPECT_EQ(right[2], 6.0);
    // An automatic count is reported without touching the arrays.
    bins = 0;
    counts[0] = -7;
    ASSERT_EQ(KSgetHistogram(model_, 5, data, nullptr, 0.0, 0.0, &bins, counts, nullptr, nullptr, nullptr, left, right),
              KSERR_NONE);
    EXPECT_GE(bins, 1);
    EXPECT_EQ(counts[0], -7);
    bins = -3;
    EXPECT_EQ(KSgetHistogram(model_, 5, data, nullptr, 0.0, 0.0, &bins, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              KSERR_INVALID_ARGUMENT);
}

// MIN = X^4 - 4 X^2 + X over -3 <= X <= 3: a local minimum at 1.347 and the
// global one at -1.473.
class KorvaGlobal : public InstructionModelTest {
protected:
    void load_quartic(int user = 0) {
        Code c;
        c.row().var(0).num(4).op(KSOP_POWER).num(4).var(0).num(2).op(KSOP_POWER).op(KSOP_MULTIPLY).op(KSOP_MINUS);
        c.var(0).op(KSOP_PLUS);
        if (user) c.var(0).op(KSOP_USER, 1).op(KSOP_PLUS);
        ASSERT_EQ(load(c, 1, "", 1, {}, {-3.0}, {3.0}), KSERR_NONE);
    }
    static double quartic(double x) { return std::pow(x, 4) - 4 * x * x + x; }
};

TEST_F(KorvaGlobal, MultistartFindsTheBetterMinimum) {
    load_quartic();
    int status = 0, best = -1;
    double x = 1.0;
    ASSERT_EQ(KSloadVarStartPoint(model_, &x), KSERR_NONE);
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    ASSERT_EQ(KSgetPrimalSolution(model_, &x), KSERR_NONE);
    EXPECT_NEAR(x, 1.346997, 1e-5);  // one run from 1
    ASSERT_EQ(KSsetModelIntParameter(model_, 2521, 5), KSERR_NONE);
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
    ASSERT_EQ(KSgetPrimalSolution(model_, &x), KSERR_NONE);
    EXPECT_NEAR(x, -1.472998, 1e-5);
    double objective = 0.0;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, quartic(x), 1e-9);
    ASSERT_EQ(KSgetInfo(model_, 11238, &best), KSERR_NONE);
    EXPECT_GE(best, 1);
    EXPECT_LE(best, 4);
}

// The time limit holds for the whole multistart search, not for each run:
// with every run slowed by its callback (25 ms an iteration, some 10
// iterations a run), a limit of 1 s ends the search after a few of its 40
// runs, with the best answer so far. A busy machine only makes the runs
// slower, so fewer of them start.
TEST_F(KorvaGlobal, MultistartStopsAtTheTimeLimitOfTheWholeSearch) {
    load_quartic();
    ASSERT_EQ(KSsetModelIntParameter(model_, 2521, 40), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 1252, 1), KSERR_NONE);
    int runs_started = 0;
    KS_CALLBACK slow = [](pKSmodel model, int location, void* data) {
        int iteration = -1;
        if (KSgetCallbackInfo(model, location, 11703, &iteration) == KSERR_NONE && iteration == 0)
            ++*static_cast<int*>(data);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return 0;
    };
    ASSERT_EQ(KSsetCallback(model_, slow, &runs_started), KSERR_NONE);
    int status = 0;
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_TIME_LIMIT);
    EXPECT_GE(runs_started, 1);
    EXPECT_LT(runs_started, 40);
    // The best run's answer: a local minimum of the quartic, its objective its own.
    EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
    double x = 0.0, objective = 0.0;
    ASSERT_EQ(KSgetPrimalSolution(model_, &x), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, quartic(x), 1e-9);
    EXPECT_TRUE(std::fabs(x - 1.346997) < 1e-5 || std::fabs(x + 1.472998) < 1e-5) << x;
}

TEST_F(KorvaGlobal, GlobalSearchProvesTheMinimum) {
    load_quartic();
    int status = 0, item_status = 0;
    ASSERT_EQ(KSsolveGOP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    ASSERT_EQ(KSgetInfo(model_, 11605, &item_status), KSERR_NONE);
    EXPECT_EQ(item_status, KS_STATUS_OPTIMAL);
    double x = 0.0, objective = 0.0, bound = 0.0;
    ASSERT_EQ(KSgetPrimalSolution(model_, &x), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11600, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11604, &bound), KSERR_NONE);
    EXPECT_NEAR(x, -1.472998, 1e-5);
    EXPECT_NEAR(objective, quartic(x), 1e-12);
    EXPECT_NEAR(objective, -5.444192, 1e-6);
    // The bound lies below the incumbent and within the tolerance of it; a
    // dense sample of the range finds nothing below the bound.
    EXPECT_LE(bound, objective + 1e-12);
    EXPECT_LE(objective - bound, 1e-6 * 5.45);
    for (double t = -3.0; t <= 3.0; t += 1e-4) EXPECT_GE(quartic(t), bound - 1e-9) << t;
}

TEST_F(KorvaGlobal, UserFunctionHasNoIntervalForm) {
    load_quartic(1);
    int status = 0;
    EXPECT_EQ(KSsolveGOP(model_, &status), KSERR_GLOBAL_UNSUPPORTED);
}

TEST_F(KorvaGlobal, ConstrainedAndIntegerModels) {
    // MIN = -X*Y subject to X^2 + Y^2 <= 2, X, Y in [-2, 2]: -1 at |X| = |Y| = 1.
    {
        Code c;
        c.row().var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_NEGATE);
        c.row().var(0).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_POWER).op(KSOP_PLUS).num(2).op(KSOP_MINUS);
        ASSERT_EQ(load(c, 2, "L", 1, {}, {-2, -2}, {2, 2}), KSERR_NONE);
        int status = 0;
        ASSERT_EQ(KSsolveGOP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        double x[2];
        ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
        EXPECT_NEAR(-x[0] * x[1], -1.0, 1e-5);
        EXPECT_LE(x[0] * x[0] + x[1] * x[1], 2.0 + 1e-6);
    }
    // MAX = (X - 2.4)^2 with X integer in [0, 5]: 6.76 at X = 5 (a maximised
    // convex function: local solvers stop at the nearer end).
    {
        Code c;
        c.row().var(0).num(2.4).op(KSOP_MINUS).num(2).op(KSOP_POWER);
        ASSERT_EQ(load(c, 1, "", -1, {'I'}, {0}, {5}), KSERR_NONE);
        int status = 0;
        ASSERT_EQ(KSsolveGOP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        double objective = 0.0, x = 0.0;
        ASSERT_EQ(KSgetMIPSolution(model_, &objective, &x), KSERR_NONE);
        EXPECT_EQ(x, 5.0);
        EXPECT_NEAR(objective, 6.76, 1e-9);
    }
}

// MIN = (X - 1)^2 + (Y - 2)^2 - X Y / 2 over X, Y >= 0 with X + Y <= 2: a
// positive definite quadratic, so one local solve answers it and the search
// never branches. The optimum 0.1 at (0.6, 1.4): the row binds, and its
// multiplier 1.5 >= 0 solves 2(X - 1) - Y/2 = 2(Y - 2) - X/2 = -1.5.
TEST_F(KorvaGlobal, ConvexModelIsSolvedOnceLocally) {
    Code c;
    c.row().var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER);
    c.var(1).num(2).op(KSOP_MINUS).num(2).op(KSOP_POWER).op(KSOP_PLUS);
    c.num(0.5).var(0).op(KSOP_MULTIPLY).var(1).op(KSOP_MULTIPLY).op(KSOP_MINUS);
    c.linear_row({{1, 0}, {1, 1}}, 2.0);
    ASSERT_EQ(load(c, 2, "L", 1, {}, {0, 0}, {}), KSERR_NONE);
    int status = 0, nodes = -1;
    ASSERT_EQ(KSsolveGOP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double x[2], objective = 0.0, bound = 0.0;
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11600, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11604, &bound), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11303, &nodes), KSERR_NONE);
    EXPECT_EQ(nodes, 0);
    EXPECT_NEAR(objective, 0.1, 1e-7);
    EXPECT_EQ(bound, objective);
    EXPECT_NEAR(x[0], 0.6, 1e-6);
    EXPECT_NEAR(x[1], 1.4, 1e-6);
    EXPECT_LE(x[0] + x[1], 2.0 + 1e-7);
}

// MIN = 7 |X3 - 1.5| - 4 X3^3 over 0.5 <= X3 <= 2.5, beside two columns in
// no row and not in the objective: -55.5 at X3 = 2.5. The idle columns keep
// their start values and are never split: the search takes as many boxes
// as it takes without them.
TEST_F(KorvaGlobal, IdleColumnsAreHeldAndNeverSplit) {
    auto solve = [this](int idle, std::vector<double>& x, double& objective, int& nodes) {
        Code c;
        c.row().num(7).var(idle).num(1.5).op(KSOP_MINUS).op(KSOP_ABS).op(KSOP_MULTIPLY);
        c.num(4).var(idle).num(3).op(KSOP_POWER).op(KSOP_MULTIPLY).op(KSOP_MINUS);
        std::vector<double> lower = {0.5, 0.0, 0.5}, upper = {3.5, 3.0, 2.5};
        lower.resize(idle + 1), upper.resize(idle + 1);
        lower[idle] = 0.5, upper[idle] = 2.5;
        ASSERT_EQ(load(c, idle + 1, "", 1, {}, lower, upper), KSERR_NONE);
        x.assign(idle + 1, 0.0);
        if (idle == 2) x = {1.0, 2.0, 1.0};
        ASSERT_EQ(KSloadVarStartPoint(model_, x.data()), KSERR_NONE);
        int status = 0;
        ASSERT_EQ(KSsolveGOP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        ASSERT_EQ(KSgetPrimalSolution(model_, x.data()), KSERR_NONE);
        ASSERT_EQ(KSgetInfo(model_, 11600, &objective), KSERR_NONE);
        ASSERT_EQ(KSgetInfo(model_, 11303, &nodes), KSERR_NONE);
    };
    std::vector<double> alone, with_idle;
    double objective_alone = 0.0, objective = 0.0;
    int nodes_alone = 0, nodes = 0;
    solve(0, alone, objective_alone, nodes_alone);
    ASSERT_EQ(KSdeleteModel(&model_), KSERR_NONE);
    int error = 0;
    model_ = KScreateModel(env_, &error);
    ASSERT_EQ(error, KSERR_NONE);
    solve(2, with_idle, objective, nodes);
    EXPECT_NEAR(objective_alone, -55.5, 1e-9);
    EXPECT_NEAR(objective, -55.5, 1e-9);
    EXPECT_EQ(with_idle[0], 1.0);
    EXPECT_EQ(with_idle[1], 2.0);
    EXPECT_EQ(with_idle[2], 2.5);
    EXPECT_EQ(nodes, nodes_alone);
    // The interval bounds leave the processor's rounding as they found it.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

// A search that cannot end in time (twelve columns of sin(x_a x_b) x_c)
// stops at the time limit with the best point found and a bound below it.
TEST_F(KorvaGlobal, TimeLimitEndsWithTheBestPointAndBound) {
    constexpr int n = 12;
    Code c;
    c.row();
    for (int i = 0; i < n; ++i) {
        c.var(i).var((i + 1) % n).op(KSOP_MULTIPLY).op(KSOP_SIN).var((i + 2) % n).op(KSOP_MULTIPLY);
        if (i > 0) c.op(KSOP_PLUS);
    }
    c.linear_row({{1, 0}, {1, 1}, {1, 2}}, 4.5);
    ASSERT_EQ(load(c, n, "L", 1, {}, std::vector<double>(n, -5.0), std::vector<double>(n, 5.0)), KSERR_NONE);
    std::vector<double> x(n, 1.0);
    ASSERT_EQ(KSloadVarStartPoint(model_, x.data()), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 6406, 1), KSERR_NONE);
    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(KSsolveGOP(model_, &status), KSERR_TIME_LIMIT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Generous: a busy machine may delay the last box or local solve.
    EXPECT_LT(seconds, 30.0);
    // Local optimal where a local solve ended at the best point before the
    // limit, else feasible: which of the two depends on the machine's speed.
    EXPECT_TRUE(status == KS_STATUS_LOCAL_OPTIMAL || status == KS_STATUS_FEASIBLE) << status;
    double objective = 0.0, bound = 0.0;
    ASSERT_EQ(KSgetPrimalSolution(model_, x.data()), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11600, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11604, &bound), KSERR_NONE);
    double value = 0.0;
    for (int i = 0; i < n; ++i) value += std::sin(x[i] * x[(i + 1) % n]) * x[(i + 2) % n];
    EXPECT_NEAR(objective, value, 1e-9 * (1 + std::fabs(value)));
    EXPECT_LE(x[0] + x[1] + x[2], 4.5 + 1e-6);
    EXPECT_LE(bound, objective);
    EXPECT_GE(bound, -5.0 * n - 1e-9);  // the objective's own floor
}

}  // namespace

namespace {

// The debug copy holds the columns, rows, code and the parameters set.
TEST_F(KorvaGlobal, DebugCopyWritesTheModelAsText) {
    load_quartic();
    ASSERT_EQ(KSsetModelIntParameter(model_, 2521, 3), KSERR_NONE);
    lp_test::TempDir dir;
    const std::string file = dir.file("model.ktx");
    ASSERT_EQ(KSwriteKORVAFile(model_, file.c_str()), KSERR_NONE);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("KORVA-KTX 1\n", 0), 0u);
    EXPECT_NE(text.find("\nCOLUMN 0 C -3 3 1 C1\n"), std::string::npos);
    EXPECT_NE(text.find("\nOBJECTIVECODE 1 0 "), std::string::npos);
    EXPECT_NE(text.find("\nPARAMETER 2521 3\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(KSwriteKORVAFile(model_, "/nonexistent/dir/model.ktx"), KSERR_CANNOT_OPEN_FILE);
}

}  // namespace
