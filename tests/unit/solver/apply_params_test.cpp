// The custom parameter list applied to a solver model, and the numeric helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <limits>

#include "engine/generator/api_params.h"
#include "engine/solver/numeric_helpers.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Applies stored solver parameters to a live solver model and reads them back through the solver
// library. The fixture creates an environment and then a model in it, and keeps both handles in
// the state record, where APPLY_API_PARAMS finds them. Tests put entries into the list with
// entry() and read results with int_param(). The numeric helpers are tested without the fixture,
// while the histogram test uses only its state record.
class ApplyParams : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        int error = 0;
        st().KSENV = W_KScreateEnv(&error, "");
        ASSERT_EQ(error, 0);
        st().KSMODEL = W_KScreateModel(&st().KSENV, &error);
        ASSERT_EQ(error, 0);
        st().NSTAGES = -1;
    }
    // The model goes before the environment it was created in.
    void TearDown() override {
        st().LOGKEEP = 0;
        CLOSE_SOLVER_LOG(st());
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        W_KSdeleteEnv(&st().KSENV);
        ReportFixture::TearDown();
    }
    int int_param(int id) {
        // A start value that differs from the expected results, so a read that stores nothing
        // shows up.
        int v = -99;
        EXPECT_EQ(W_KSgetModelIntParameter(&st().KSMODEL, id, &v), 0);
        return v;
    }
    void entry(int32_t id, int32_t type, double value) {
        // Starts as a failure, so the call itself has to report success.
        int32_t status = 1;
        SET_API_PARAM_ENTRY(work(), st(), id, type, value, status);
        ASSERT_EQ(status, 0);
    }
};

TEST_F(ApplyParams, ListEntriesReachTheModelAndTheLogLevelTheRoute) {
    entry(5001, 0, 3);
    entry(5001, 0, 4);  // the same id keeps one entry with the later value
    EXPECT_EQ(st().NAPIPARS, 1);
    st().SOLVECLASS = 4;
    st().MODCLASS = 1;
    char con[] = "CON";
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), con, 0, 0, 2), SOLVER_LOG_OPENED);
    APPLY_API_PARAMS(work(), st());
    EXPECT_EQ(int_param(5001), 4);
    EXPECT_EQ(int_param(4035), 2);  // continuous LP route: log level as print level
    EXPECT_EQ(int_param(5320), 0);
    // The print level follows the state of the log at the time of each apply, so the same list is
    // applied again after closing.
    CLOSE_SOLVER_LOG(st());
    APPLY_API_PARAMS(work(), st());
    EXPECT_EQ(int_param(4035), 0);  // log closed: print level 0
}

TEST_F(ApplyParams, RefusedEntryIsReportedAndTheRestApplied) {
    entry(7, 1, 0.5);
    const intptr_t model = st().KSMODEL;
    st().KSMODEL = 1;  // a handle the library does not know
    // Drops earlier output, so both errors must come from this call.
    cap_.clear();
    APPLY_API_PARAMS(work(), st());
    EXPECT_TRUE(has_error(231));
    EXPECT_TRUE(has_error(191));
    // TearDown deletes the model through this handle, so the real one must be back.
    st().KSMODEL = model;
}

TEST(NumericHelpers, CopyTwoWordsAndSinglePrecision) {
    const double values[] = {1.0 / 3.0, std::numeric_limits<double>::quiet_NaN(), -2.5};
    double target = 0.0;
    EXPECT_EQ(COPY_TWO_WORDS(&target, &values[1]), &target);
    // A NaN is unequal even to itself, so the bytes are compared.
    EXPECT_EQ(std::memcmp(&target, &values[1], 8), 0);
    float f = 0.0f;
    // The index counts from 1: 1 fetches one third, rounded to single precision, and 3 fetches
    // -2.5.
    FETCH_REAL_AS_SINGLE(f, values, 1);
    EXPECT_EQ(f, static_cast<float>(1.0 / 3.0));
    FETCH_REAL_AS_SINGLE(f, values, 3);
    EXPECT_EQ(f, -2.5f);
}

// The histogram chart's calls: bins 0 and no arrays for the count, then
// arrays of that size; counts sum to the values, edges meet.
TEST_F(ApplyParams, HistogramAsTheChartAsksForIt) {
    std::vector<double> values;
    // Gives 37 different values in scattered order between 0 and 10: 0, 4.1, 8.2, 2.2 and so on.
    for (int i = 0; i < 37; ++i) values.push_back((i * 7919 % 101) / 10.0);
    const int32_t count = static_cast<int32_t>(values.size());
    // With both bounds equal, the range comes from the data, as the last two checks confirm.
    const double low = 0.0, high = 0.0;
    int32_t bins = 0;
    ASSERT_EQ(GETHISTOGRAM(&st(), &count, values.data(), nullptr, &low, &high, &bins, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr),
              0);
    ASSERT_GT(bins, 0);
    std::vector<int32_t> counts(bins);
    std::vector<double> mean(bins), share(bins), cumulative(bins), left(bins), right(bins);
    // bins now carries the count from the first call, which is also the size of each array.
    ASSERT_EQ(GETHISTOGRAM(&st(), &count, values.data(), nullptr, &low, &high, &bins, counts.data(), mean.data(),
                           share.data(), cumulative.data(), left.data(), right.data()),
              0);
    int32_t total = 0;
    for (int32_t c : counts) total += c;
    EXPECT_EQ(total, count);
    for (int32_t b = 0; b + 1 < bins; ++b) EXPECT_EQ(right[b], left[b + 1]);
    EXPECT_EQ(left[0], *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(right[bins - 1], *std::max_element(values.begin(), values.end()));
}

}  // namespace
