// The custom parameter list applied to a solver model, and the numeric helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/solver/api_params.h"
#include "engine/solver/numeric_helpers.h"
#include "engine/solver/solver_log.h"
#include "engine/solver/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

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
    void TearDown() override {
        st().LOGKEEP = 0;
        CLOSE_SOLVER_LOG(st());
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        W_KSdeleteEnv(&st().KSENV);
        ReportFixture::TearDown();
    }
    int int_param(int id) {
        int v = -99;
        EXPECT_EQ(W_KSgetModelIntParameter(&st().KSMODEL, id, &v), 0);
        return v;
    }
    void entry(int32_t id, int32_t type, double value) {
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
    CLOSE_SOLVER_LOG(st());
    APPLY_API_PARAMS(work(), st());
    EXPECT_EQ(int_param(4035), 0);  // log closed: print level 0
}

TEST_F(ApplyParams, RefusedEntryIsReportedAndTheRestApplied) {
    entry(7, 1, 0.5);
    const intptr_t model = st().KSMODEL;
    st().KSMODEL = 1;  // a handle the library does not know
    cap_.clear();
    APPLY_API_PARAMS(work(), st());
    EXPECT_TRUE(has_error(231));
    EXPECT_TRUE(has_error(191));
    st().KSMODEL = model;
}

TEST(NumericHelpers, CopyTwoWordsAndSinglePrecision) {
    const double values[] = {1.0 / 3.0, std::numeric_limits<double>::quiet_NaN(), -2.5};
    double target = 0.0;
    EXPECT_EQ(COPY_TWO_WORDS(&target, &values[1]), &target);
    EXPECT_EQ(std::memcmp(&target, &values[1], 8), 0);
    float f = 0.0f;
    FETCH_REAL_AS_SINGLE(f, values, 1);
    EXPECT_EQ(f, static_cast<float>(1.0 / 3.0));
    FETCH_REAL_AS_SINGLE(f, values, 3);
    EXPECT_EQ(f, -2.5f);
}

}  // namespace
