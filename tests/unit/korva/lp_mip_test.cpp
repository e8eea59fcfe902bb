// Small MIPLIB 3 models solved with KSsolveMIP reach their published optima;
// a callback that answers nonzero stops a run with 2023, a time limit with
// 2017, the incumbent callback sees the improving solutions, and the search
// is the same whatever OpenBLAS's thread count.
#include <dlfcn.h>

#include <chrono>
#include <vector>

#include "lp_test_support.h"

namespace {

using lp_test::KorvaModel;

class LpMiplib : public KorvaModel, public ::testing::WithParamInterface<const char*> {};

TEST_P(LpMiplib, ReachesThePublishedObjective) {
    const std::string name = GetParam();
    const auto objectives = lp_test::optimal_objectives("miplib3");
    if (objectives.count(name) == 0) GTEST_SKIP() << "test set not present";
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "miplib3", name);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0;
    int variables = 0;
    ASSERT_EQ(KSgetInfo(model_, 11011, &variables), KSERR_NONE);
    std::vector<double> primal(variables);
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, primal.data()), KSERR_NONE);
    EXPECT_TRUE(lp_test::close_relative(objective, objectives.at(name), 1e-6))
        << name << ": " << objective << " expected " << objectives.at(name);
    double item = 0.0, bound = 0.0;
    ASSERT_EQ(KSgetInfo(model_, 11301, &item), KSERR_NONE);
    EXPECT_EQ(item, objective);
    ASSERT_EQ(KSgetInfo(model_, 11302, &bound), KSERR_NONE);
    EXPECT_TRUE(lp_test::close_relative(bound, objectives.at(name), 1e-6)) << bound;
    // The incumbent satisfies its rows and integrality.
    double rows = 1.0, integers = 1.0;
    ASSERT_EQ(KSgetInfo(model_, 11353, &rows), KSERR_NONE);
    ASSERT_EQ(KSgetInfo(model_, 11354, &integers), KSERR_NONE);
    EXPECT_LE(rows, 1e-5);
    EXPECT_EQ(integers, 0.0);
}

INSTANTIATE_TEST_SUITE_P(SmallModels, LpMiplib,
                         ::testing::Values("p0033", "flugpl", "egout", "lseu", "mod008", "stein27", "rgn",
                                           "bell5"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A MIP that takes the solver far longer than these tests may run.
class LpMipStop : public KorvaModel {
protected:
    void SetUp() override {
        KorvaModel::SetUp();
        if (lp_test::optimal_objectives("miplib3").count("markshare1") == 0) GTEST_SKIP() << "test set not present";
        file_ = lp_test::decompress(dir_, "miplib3", "markshare1");
        ASSERT_FALSE(file_.empty());
        ASSERT_EQ(KSreadMPSFile(model_, file_.c_str(), 0), KSERR_NONE);
    }
    lp_test::TempDir dir_;
    std::string file_;
};

struct Calls {
    int count = 0;
    int stop_after = 0;
    int nodes = -1;
    double bound = -1.0;
    int item_failures = 0;
};

int stop_after_some_calls(pKSmodel model, int, void* user_data) {
    auto* calls = static_cast<Calls*>(user_data);
    // The progress items can be read inside the callback.
    if (KSgetQuickbackInfo(model, 5, 11707, &calls->nodes) != KSERR_NONE) ++calls->item_failures;
    if (KSgetCallbackInfo(model, 5, 11704, &calls->bound) != KSERR_NONE) ++calls->item_failures;
    return ++calls->count >= calls->stop_after ? 1 : 0;
}

TEST_F(LpMipStop, ACallbackAnsweringNonzeroStopsWith2023) {
    Calls calls;
    calls.stop_after = 50;
    ASSERT_EQ(KSsetCallback(model_, stop_after_some_calls, &calls), KSERR_NONE);
    int status = 0;
    // markshare1 runs for hours unstopped: returning 2023 shows the stop took
    // effect, and few calls after the answer show it took effect at once.
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_INTERRUPTED);
    EXPECT_GE(calls.count, calls.stop_after);
    EXPECT_LE(calls.count, calls.stop_after + 5);
    EXPECT_EQ(calls.item_failures, 0);
    EXPECT_GE(calls.nodes, 0);
    EXPECT_GE(calls.bound, 0.0);  // markshare1's bound is 0 throughout
    EXPECT_TRUE(status == KS_STATUS_FEASIBLE || status == KS_STATUS_UNKNOWN) << status;
    int item_status = 0;
    ASSERT_EQ(KSgetInfo(model_, 11300, &item_status), KSERR_NONE);
    EXPECT_EQ(item_status, status);
}

TEST_F(LpMipStop, ATimeLimitStopsWith2017AfterAboutThatMuchWallTime) {
    ASSERT_EQ(KSsetModelIntParameter(model_, 5300, 1), KSERR_NONE);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_TIME_LIMIT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 5.0);
    // Heuristics find a feasible point of this model at once.
    EXPECT_EQ(status, KS_STATUS_FEASIBLE);
    double objective = -1.0;
    EXPECT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_GE(objective, 0.0);
}

struct Incumbents {
    std::vector<double> values;
    bool had_primal = true;
};

int record_incumbent(pKSmodel, void* user_data, double objective, double* primal, int) {
    auto* seen = static_cast<Incumbents*>(user_data);
    seen->values.push_back(objective);
    if (primal == nullptr) seen->had_primal = false;
    return 0;
}

class LpMipCallbacks : public KorvaModel {};

TEST_F(LpMipCallbacks, TheIncumbentCallbackSeesEachImprovementOnce) {
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "miplib3", "p0033");
    if (file.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    Incumbents seen;
    ASSERT_EQ(KSsetMIPCallback(model_, record_incumbent, &seen), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    ASSERT_FALSE(seen.values.empty());
    for (size_t k = 1; k < seen.values.size(); ++k) EXPECT_NE(seen.values[k], seen.values[k - 1]);
    EXPECT_NEAR(seen.values.back(), 3089.0, 1e-6);
}

// CLP's dense factorizations run through OpenBLAS, whose threads round
// otherwise than one thread: enigma's search took 5,701 nodes with more
// threads, 49,658 with one. A search is the same whatever the count, and
// gives back the count it found.
class LpMipBlasThreads : public KorvaModel {};

TEST_F(LpMipBlasThreads, TheSearchIsTheSameForAnyThreadCountAndTheCountIsKept) {
    // OpenBLAS as the solver library loaded it.
    const auto get_threads = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    const auto set_threads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (get_threads == nullptr || set_threads == nullptr) GTEST_SKIP() << "OpenBLAS not loaded";
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "miplib3", "enigma");
    if (file.empty()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    const int before = get_threads();
    std::vector<int> nodes;
    for (int threads : {4, 1}) {
        set_threads(threads);
        const int count = get_threads();
        int status = 0, searched = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_OPTIMAL);
        ASSERT_EQ(KSgetInfo(model_, 11303, &searched), KSERR_NONE);
        nodes.push_back(searched);
        EXPECT_EQ(get_threads(), count);
    }
    set_threads(before);
    EXPECT_EQ(nodes[0], nodes[1]);
}

}  // namespace
