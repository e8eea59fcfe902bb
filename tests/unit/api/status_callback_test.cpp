// The caller's status callback during a real run: the engine's model sizes
// reach it, and one interrupt answer stays raised until the next solve.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/praxd.h"
#include "api/praxd_internal.h"

namespace {

struct Seen {
    int calls = 0;
    std::vector<int> flags;  // USERINTERRUPT at each call, before answering
};

int answer_once(pPrxEnv env, int, void* user) {
    auto* seen = static_cast<Seen*>(user);
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    int32_t flag = -1;
    USERINTERRUPT(&handle, &flag);
    seen->flags.push_back(flag);
    return seen->calls++ == 0 ? 1 : 0;
}

TEST(PraxdStatusCallback, OneInterruptAnswerLastsUntilTheNextSolve) {
    pPrxEnv env = KScreateEnvPrx();
    ASSERT_NE(env, nullptr);
    Seen seen;
    KSsetCallbackSolverPrx(env, answer_once, &seen);
    KSopenLogFilePrx(env, "/dev/null");
    EXPECT_EQ(KSexecuteScriptPrx(env, "MODEL:\nMAX = X + Y;\nX <= 3;\nY <= 4;\nEND\nGO\nGO\nQUIT\n"), 0);
    ASSERT_GE(seen.flags.size(), 3u);
    EXPECT_EQ(seen.flags[0], 0);
    EXPECT_EQ(seen.flags[1], 1);  // raised by the first answer, though later answers are 0
    EXPECT_EQ(seen.flags.back(), 0);  // lowered when the second solve started
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    int32_t flag = -1;
    USERINTERRUPT(&handle, &flag);
    EXPECT_EQ(flag, 0);
    KSdeleteEnvPrx(env);
}

}  // namespace

namespace {

struct CalcRun {
    int asked = 0;               // solver callback calls
    std::vector<int> codes;      // error messages, in order
};

int stop_at_once(pPrxEnv, int, void* user) {
    ++static_cast<CalcRun*>(user)->asked;
    return 1;
}

void record_error(pPrxEnv, void* user, int code, const char*) { static_cast<CalcRun*>(user)->codes.push_back(code); }

TEST(PraxdStatusCallback, ACalcLoopStopsWith73WhenTheCallbackAnswers) {
    pPrxEnv env = KScreateEnvPrx();
    ASSERT_NE(env, nullptr);
    CalcRun run;
    KSsetCallbackSolverPrx(env, stop_at_once, &run);
    KSsetCallbackErrorPrx(env, record_error, &run);
    KSopenLogFilePrx(env, "/dev/null");
    // A loop of 5000 jumps: the executor polls on the 1001st, no solve has
    // begun, and the caller's answer still stops it: the line after the
    // loop never writes its file.
    const std::string marker = testing::TempDir() + "praxd_calc_loop_marker.txt";
    std::remove(marker.c_str());
    const std::string script = "MODEL:\nSETS:\nS /1..5000/;\nENDSETS\nCALC:\nT = 0;\n"
                               "@FOR( S( I): T = T + 1);\n@DIVERT( '" + marker + "');\n@WRITE( T);\n"
                               "@DIVERT();\nENDCALC\nEND\nGO\nQUIT\n";
    EXPECT_EQ(KSexecuteScriptPrx(env, script.c_str()), 0);
    EXPECT_GE(run.asked, 1);
    EXPECT_EQ(run.codes, std::vector<int>{73});
    std::FILE* written = std::fopen(marker.c_str(), "r");
    EXPECT_EQ(written, nullptr);
    if (written != nullptr) std::fclose(written);
    std::remove(marker.c_str());
    KSdeleteEnvPrx(env);
}

}  // namespace
