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
