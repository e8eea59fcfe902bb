// The caller's status callback during a real run: the engine's model sizes
// reach it, and one interrupt answer stays raised until the next solve.
#include <gtest/gtest.h>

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
