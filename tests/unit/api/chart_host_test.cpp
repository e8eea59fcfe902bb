// The chart host of the callable library: installed per environment, it lets
// the chart functions compile and receives their charts; removed, the
// functions are refused again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/praxd.h"

namespace {

// Recorded calls in the order they arrive. The host functions are given no user pointer, so the
// list sits at file scope, and run() clears it so that it holds one script's calls.
std::vector<std::string> calls;
char chart_object;

// The handle is the address of chart_object, whose value is never read; show compares against that
// address, so a handle lost on the way turns up as "SHOW bad handle" in the list.
int create(intptr_t* chart) {
    *chart = reinterpret_cast<intptr_t>(&chart_object);
    calls.push_back("CREATE");
    return 1;
}
int show(intptr_t* chart) {
    calls.push_back(*chart == reinterpret_cast<intptr_t>(&chart_object) ? "SHOW" : "SHOW bad handle");
    return 1;
}
int remove(intptr_t*) {
    calls.push_back("DELETE");
    return 1;
}
// The accept functions leave no record, so the expected lists name only CREATE, SHOW and DELETE.
int accept_text(intptr_t*, const char*, int) { return 1; }
int accept_packed(intptr_t*, const int*, const char*, int) { return 1; }
int accept_labels(intptr_t*, const int*, const char*) { return 1; }
int accept_doubles(intptr_t*, const int*, const double*) { return 1; }
int accept_ints(intptr_t*, const int*, const int*) { return 1; }

void record_error(pPrxEnv, void* user, int code, const char*) {
    static_cast<std::vector<int>*>(user)->push_back(code);
}

const char* kBarScript =
    "MODEL:\nSETS:\nP /A B/: X;\nENDSETS\nDATA:\nX = 1 2;\nENDDATA\nCALC:\n@CHARTBAR( X);\nENDCALC\nEND\nGO\nQUIT\n";

PrxChartHost full_host() {
    PrxChartHost h{};
    h.CHART2CREATE = create;
    h.CHART2TYPE = accept_text;
    h.CHART2TITLE = accept_text;
    h.CHART2XAXISTITLE = accept_text;
    h.CHART2YAXISTITLE = accept_text;
    h.CHART2ZAXISTITLE = accept_text;
    h.CHART2LEGENDS = accept_packed;
    h.CHART2LABELS = accept_labels;
    h.CHART2LOADDATA = accept_doubles;
    h.CHART2LOADOBJECTDATA = accept_ints;
    h.CHART2LOADGROUPDATA = accept_ints;
    h.CHART2SHOW = show;
    h.CHART2DELETE = remove;
    return h;
}

std::vector<int> run(pPrxEnv env) {
    std::vector<int> errors;
    calls.clear();
    KSsetCallbackErrorPrx(env, record_error, &errors);
    testing::internal::CaptureStdout();
    // The result is 0 even for the runs that report 332 or 329: a refused chart shows only in the
    // codes the callback collects.
    EXPECT_EQ(KSexecuteScriptPrx(env, kBarScript), 0);
    testing::internal::GetCapturedStdout();
    return errors;
}

TEST(ChartHost, InstalledRemovedAndRefused) {
    EXPECT_EQ(KSsetChartHostPrx(nullptr, nullptr), 3);
    pPrxEnv env = KScreateEnvPrx();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(run(env), std::vector<int>{332});  // compile status 322: message 332
    EXPECT_TRUE(calls.empty());

    const PrxChartHost host = full_host();
    ASSERT_EQ(KSsetChartHostPrx(env, &host), 0);
    EXPECT_TRUE(run(env).empty());
    // No DELETE follows SHOW: a chart that was shown is not deleted by the run.
    EXPECT_EQ(calls, (std::vector<std::string>{"CREATE", "SHOW"}));

    // A host whose other calls are missing: the chart is deleted, 329.
    PrxChartHost partial{};
    // CREATE succeeds, so there is a chart to give back when a later call turns out to be missing.
    partial.CHART2CREATE = create;
    partial.CHART2DELETE = remove;
    ASSERT_EQ(KSsetChartHostPrx(env, &partial), 0);
    EXPECT_EQ(run(env), std::vector<int>{329});
    EXPECT_EQ(calls, (std::vector<std::string>{"CREATE", "DELETE"}));

    // A table without CHART2CREATE counts as none, as does NULL.
    PrxChartHost empty{};
    ASSERT_EQ(KSsetChartHostPrx(env, &empty), 0);
    EXPECT_EQ(run(env), std::vector<int>{332});
    // The full host goes back in first, so the last 332 shows that NULL removed it and is not left
    // over from the empty table.
    ASSERT_EQ(KSsetChartHostPrx(env, &host), 0);
    ASSERT_EQ(KSsetChartHostPrx(env, nullptr), 0);
    EXPECT_EQ(run(env), std::vector<int>{332});
    EXPECT_EQ(KSdeleteEnvPrx(env), 0);
}

}  // namespace
