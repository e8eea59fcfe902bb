// A long integer solve that the caller interrupts through the callable
// library's status callback.
#include <gtest/gtest.h>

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
