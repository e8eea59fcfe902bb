// The model debugger through the command loop: an interrupt request of any
// nonzero value stops the search with 233 and never with 263, and trace
// level 2 writes the solver model's parameters before the search.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/kernel/host.h"
#include "engine/session/command_loop.h"
#include "engine/solverlib/solve_status.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

const std::vector<std::string> kInfeasible = {
    "MODEL:", "SETS:", "S /1..20/: X;", "ENDSETS", "@FOR( S(I): [LOW] X(I) >= 1);",
    "[TOTAL] @SUM( S(I): X(I)) <= 5;", "END", "SET TERSEO 1"};

// The interrupt button's value the status window hands back while the
// debugger runs (solver type 5), from its first refresh on.
int32_t g_button = 0;
int press_during_debugger(intptr_t, int32_t* ints, double*) {
    ints[SB_USERSTOP] = ints[SB_SOLVERTYPE] == 5 ? g_button : 0;
    return 1;
}

class ModelDebugger : public ReportFixture {
protected:
    void TearDown() override {
        host().NWATSUPC = saved_;
        ReportFixture::TearDown();
    }
    void run(std::vector<std::string> lines) {
        cap_.clear();
        for (const std::string& l : lines) cap_.feed(l);
        COMMND(work(), st(), 0);
    }

    int (*saved_)(intptr_t, int32_t*, double*) = host().NWATSUPC;
};

TEST_F(ModelDebugger, AnyInterruptRequestStopsTheSearchWithoutCallingTheModelFeasible) {
    host().NWATSUPC = press_during_debugger;
    for (int32_t button : {1, 4, 2}) {
        g_button = button;
        std::vector<std::string> lines = kInfeasible;
        lines.insert(lines.end(), {"DEBUG", "QUIT"});
        run(lines);
        EXPECT_TRUE(has_error(233)) << button;
        EXPECT_FALSE(has_error(263)) << button;
    }
}

// A solve writes the parameters from trace level 1 on; the debugger writes
// them again, with the search's iteration limit (1558), from level 2 on.
TEST_F(ModelDebugger, TraceLevelTwoWritesTheParametersBeforeTheSearch) {
    for (int level : {1, 2}) {
        std::remove("PRAXO.PAR");
        std::vector<std::string> lines = kInfeasible;
        lines.insert(lines.end(), {"TRACE " + std::to_string(level), "DEBUG", "TRACE 0", "QUIT"});
        run(lines);
        std::ifstream file("PRAXO.PAR");
        std::string line;
        bool search_limit = false;
        while (std::getline(file, line)) search_limit = search_limit || line.rfind("1558 ", 0) == 0;
        EXPECT_EQ(search_limit, level == 2) << level;
    }
    std::remove("PRAXO.PAR");
    std::remove("PRAXO.MPS");
}

}  // namespace
