// Long solves that the caller interrupts through the callable library's
// status callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/praxd.h"

namespace {

struct Caller {
    int calls_while_solving = 0;
    std::vector<int> errors;
};

// Asks for the interrupt once the solver reports iterations.
int interrupt_when_solving(pPrxEnv env, int, void* user) {
    auto* caller = static_cast<Caller*>(user);
    int iterations = 0;
    KSgetCallbackInfoPrx(env, 7, &iterations);
    if (iterations > 0) ++caller->calls_while_solving;
    return iterations > 0 ? 1 : 0;
}

void record_error(pPrxEnv, void* user, int code, const char*) {
    static_cast<Caller*>(user)->errors.push_back(code);
}

// A market-share problem: branch and bound needs a very long time for it.
std::string market_share_script() {
    constexpr int kRows = 4, kColumns = 30;
    std::ostringstream s;
    s << "MODEL:\nSETS:\nR /1.." << kRows << "/: B, SP, SM;\nC /1.." << kColumns
      << "/: X;\nRC(R, C): A;\nENDSETS\nDATA:\nA =";
    unsigned seed = 12345;
    int sums[kRows] = {};
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            seed = seed * 1103515245u + 12345u;
            const int a = static_cast<int>((seed >> 16) % 100);
            sums[i] += a;
            s << " " << a;
        }
    }
    s << ";\nB =";
    for (int i = 0; i < kRows; ++i) s << " " << sums[i] / 2;
    s << ";\nENDDATA\nMIN = @SUM(R(I): SP(I) + SM(I));\n"
      << "@FOR(R(I): @SUM(C(J): A(I, J) * X(J)) + SP(I) - SM(I) = B(I));\n"
      << "@FOR(C(J): @BIN(X(J)));\nEND\nGO\nQUIT\n";
    return s.str();
}

TEST(PraxdSolveInterrupt, TheCallersCallbackStopsALongMipWithMessage73) {
    pPrxEnv env = KScreateEnvPrx();
    ASSERT_NE(env, nullptr);
    Caller caller;
    ASSERT_EQ(KSsetCallbackSolverPrx(env, interrupt_when_solving, &caller), 0);
    ASSERT_EQ(KSsetCallbackErrorPrx(env, record_error, &caller), 0);
    testing::internal::CaptureStdout();
    const int rc = KSexecuteScriptPrx(env, market_share_script().c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(caller.calls_while_solving, 1);
    ASSERT_FALSE(caller.errors.empty()) << out;
    EXPECT_EQ(caller.errors.front(), 73) << out;
    // The incumbent found before the stop is reported as a feasible solution.
    EXPECT_NE(out.find("  Feasible solution found."), std::string::npos) << out;
    EXPECT_EQ(out.find("Global optimal solution found."), std::string::npos) << out;
    EXPECT_EQ(KSdeleteEnvPrx(env), 0);
}

}  // namespace

namespace {

// Asks for the interrupt once the model debugger has made `stop_at` sub-solves.
struct DebugCaller {
    int stop_at = 0;
    std::vector<int> errors;
};

int interrupt_debugger(pPrxEnv env, int, void* user) {
    auto* caller = static_cast<DebugCaller*>(user);
    int steps = 0;
    KSgetCallbackInfoPrx(env, 8, &steps);
    return steps >= caller->stop_at ? 1 : 0;
}

void record_debug_error(pPrxEnv, void* user, int code, const char*) {
    static_cast<DebugCaller*>(user)->errors.push_back(code);
}

// Twenty rows X(I) >= 1 and their sum at most 5.
constexpr const char* kInfeasibleScript =
    "MODEL:\nSETS:\nS /1..20/: X;\nENDSETS\n@FOR( S(I): [LOW] X(I) >= 1);\n[TOTAL] @SUM( S(I): X(I)) <= 5;\n"
    "END\nSET TERSEO 1\nDEBUG\nQUIT\n";

TEST(PraxdSolveInterrupt, TheCallersCallbackStopsTheDebuggerWith233AndThePartialSet) {
    // Stopped at the first sub-solve nothing is found yet; later, the set found so far.
    for (int stop_at : {1, 4}) {
        pPrxEnv env = KScreateEnvPrx();
        ASSERT_NE(env, nullptr);
        DebugCaller caller;
        caller.stop_at = stop_at;
        ASSERT_EQ(KSsetCallbackSolverPrx(env, interrupt_debugger, &caller), 0);
        ASSERT_EQ(KSsetCallbackErrorPrx(env, record_debug_error, &caller), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(KSexecuteScriptPrx(env, kInfeasibleScript), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(caller.errors, std::vector<int>{233}) << out;
        EXPECT_EQ(out.find("Model was found to be feasible"), std::string::npos) << out;
        const bool found = out.find(" Constraints and bounds that cause an infeasibility:") != std::string::npos;
        EXPECT_EQ(found, stop_at > 1) << out;
        if (stop_at > 1) {
            EXPECT_NE(out.find("   TOTAL\n"), std::string::npos) << out;
        }
        EXPECT_EQ(KSdeleteEnvPrx(env), 0);
    }
}

}  // namespace

namespace {

// Stops the run at the caller's n-th callback: the solvers call it at each
// of their iterations and steps, so the same n stops at the same place.
struct StopAt {
    int calls = 0, at = 0;
};

int stop_at_call(pPrxEnv, int, void* user) {
    auto* stop = static_cast<StopAt*>(user);
    return ++stop->calls >= stop->at ? 1 : 0;
}

// The objective of the model below at x (X1..X4).
double sine_products(const double* x) {
    return std::sin(x[0]) * x[1] + 0.01 * x[0] * x[0] + std::sin(x[2]) * x[3] + 0.01 * x[2] * x[2];
}

// What the report says, and the point it shows.
struct Stopped {
    std::string verdict;
    bool has_objective = false, has_point = true;
    double objective = 0.0, x[4] = {};
};

Stopped read_report(const std::string& out) {
    Stopped r;
    for (const char* v : {"Global optimal solution found.", "Local optimal solution found.", "Feasible solution found."})
        if (out.find(v) != std::string::npos) r.verdict = v;
    const size_t at = out.find("Objective value:");
    if (at != std::string::npos) r.has_objective = std::sscanf(out.c_str() + at, "Objective value: %lf", &r.objective) == 1;
    for (int j = 0; j < 4; ++j) {
        const std::string name = "X" + std::to_string(j + 1) + " ";
        size_t p = out.find(name, out.find("Variable"));
        r.has_point = r.has_point && p != std::string::npos &&
                      std::sscanf(out.c_str() + p + name.size(), "%lf", &r.x[j]) == 1;
    }
    return r;
}

// A local minimum of this objective over the box has each X2 and X4 at a
// bound (the objective is linear in them: with a slope of 0 the point is a
// saddle) on the side its slope, @SIN of its partner, falls toward, and
// the partner's slope 0.
bool local_minimum(const double* x) {
    for (int k = 0; k < 4; k += 2) {
        const double a = x[k], b = x[k + 1];
        const double slope_b = std::sin(a), slope_a = std::cos(a) * b + 0.02 * a;
        if (std::fabs(std::fabs(b) - 10.0) > 1e-5 || slope_b * b > 0.0) return false;
        if (std::fabs(slope_a) > 1e-3) return false;
    }
    return true;
}

// Stopped at every call in turn, the global search claims a local optimum
// only at a point a local solve ended at (never at its start, a saddle, or
// a box's middle on a slope): elsewhere its best point is "Feasible", with
// the objective the model's at that point.
TEST(PraxdSolveInterrupt, AStoppedGlobalSearchCallsLocalOptimalOnlyALocalOptimum) {
    const char* script =
        "SET TERSEO 1\nSET GLOBAL 1\nMODEL:\n"
        "MIN = @SIN( X1) * X2 + 0.01 * X1 ^ 2 + @SIN( X3) * X4 + 0.01 * X3 ^ 2;\n"
        "@BND( -10, X1, 10); @BND( -10, X2, 10); @BND( -10, X3, 10); @BND( -10, X4, 10);\nEND\nGO\nSOLU\nQUIT\n";
    int feasible = 0;
    for (int n = 1; n <= 100; ++n) {
        pPrxEnv env = KScreateEnvPrx();
        ASSERT_NE(env, nullptr);
        StopAt stop;
        stop.at = n;
        ASSERT_EQ(KSsetCallbackSolverPrx(env, stop_at_call, &stop), 0);
        testing::internal::CaptureStdout();
        KSexecuteScriptPrx(env, script);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(KSdeleteEnvPrx(env), 0);
        const Stopped r = read_report(out);
        if (r.verdict.empty()) continue;  // stopped before any point
        ASSERT_TRUE(r.has_objective && r.has_point) << "stopped at call " << n << "\n" << out;
        EXPECT_NEAR(r.objective, sine_products(r.x), 1e-5) << "stopped at call " << n << "\n" << out;
        if (r.verdict == "Feasible solution found.") ++feasible;
        if (r.verdict == "Local optimal solution found.") {
            EXPECT_TRUE(local_minimum(r.x)) << "stopped at call " << n << "\n" << out;
        }
        // The optimum: -10 * sin( a) + 0.01 * a^2 at its least (a = 1.567661) for each pair.
        if (r.verdict == "Global optimal solution found.") {
            EXPECT_NEAR(r.objective, -19.95075, 1e-4) << out;
        }
    }
    // Some stops fall inside the search, before its local solves end.
    EXPECT_GT(feasible, 0);
}

}  // namespace
