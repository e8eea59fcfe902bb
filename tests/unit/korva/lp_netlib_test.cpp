// Small netlib linear programs read with KSreadMPSFile and solved with
// KSoptimize reach their published optimal objectives.
#include "lp_test_support.h"

namespace {

using lp_test::KorvaModel;

struct NetlibCase {
    const char* name;
    int method;  // 0 auto, 1 primal, 2 dual, 3 barrier
};

class LpNetlib : public KorvaModel, public ::testing::WithParamInterface<NetlibCase> {};

TEST_P(LpNetlib, ReachesThePublishedObjective) {
    const NetlibCase c = GetParam();
    const auto objectives = lp_test::optimal_objectives("netlib");
    if (objectives.count(c.name) == 0) GTEST_SKIP() << "test set not present";
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "netlib", c.name);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, c.method, &status), KSERR_NONE);
    EXPECT_TRUE(status == KS_STATUS_OPTIMAL || status == KS_STATUS_BASIC_OPTIMAL) << status;
    double objective = 0.0;
    ASSERT_EQ(KSgetInfo(model_, 11201, &objective), KSERR_NONE);
    // The published values carry 10 significant digits.
    EXPECT_TRUE(lp_test::close_relative(objective, objectives.at(c.name), 1e-6))
        << c.name << ": " << objective << " expected " << objectives.at(c.name);
}

// The model and the method: the case's name, and what a failure prints.
void PrintTo(const NetlibCase& c, std::ostream* os) {
    static const char* methods[] = {"auto", "primal", "dual", "barrier"};
    *os << c.name << "_" << methods[c.method];
}

INSTANTIATE_TEST_SUITE_P(SmallModels, LpNetlib,
                         ::testing::Values(NetlibCase{"afiro", 0}, NetlibCase{"afiro", 1}, NetlibCase{"afiro", 2},
                                           NetlibCase{"afiro", 3}, NetlibCase{"adlittle", 0},
                                           NetlibCase{"blend", 0}, NetlibCase{"sc50a", 0}, NetlibCase{"sc50b", 2},
                                           NetlibCase{"sc105", 1}, NetlibCase{"kb2", 0}, NetlibCase{"share2b", 0},
                                           NetlibCase{"share1b", 2}, NetlibCase{"stocfor1", 0},
                                           NetlibCase{"recipe", 0}, NetlibCase{"boeing2", 0},
                                           NetlibCase{"israel", 3}, NetlibCase{"scagr7", 0},
                                           NetlibCase{"e226", 0}, NetlibCase{"bore3d", 0},
                                           NetlibCase{"lotfi", 0}, NetlibCase{"vtpbase", 0},
                                           NetlibCase{"agg", 0}, NetlibCase{"grow7", 0},
                                           // Optimal short of their optima while the objective's
                                           // units put its largest cost, that of a column brought
                                           // to unit size from values of thousands, at 1.
                                           NetlibCase{"agg2", 0}, NetlibCase{"agg3", 0},
                                           NetlibCase{"scfxm3", 0}, NetlibCase{"greenbea", 0}),
                         ::testing::PrintToStringParamName());

}  // namespace
