// The statements that start a higher layer's work, run before that layer
// registered its hook: they end as features not built (message 152).
#include <gtest/gtest.h>

#include "engine/executor/data_statements.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/solve_statements.h"
#include "tests/unit/executor/frame_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

// The hooks are globals that outlive a test, so SetUp saves them and then empties them, and
// TearDown puts the saved ones back; without that, later tests in the same program would run with
// no hooks. The base fixture is set up first and torn down last, so it surrounds the swap.
class UnregisteredHooks : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        saved_solve_ = solve_driver_hooks;
        saved_link_ = link_statement_hook;
        solve_driver_hooks = SolveDriverHooks{};
        link_statement_hook = nullptr;
    }
    void TearDown() override {
        solve_driver_hooks = saved_solve_;
        link_statement_hook = saved_link_;
        FrameFixture::TearDown();
    }

private:
    SolveDriverHooks saved_solve_;
    LinkStatementRunner saved_link_ = nullptr;
};

// Statements and solution queries go through separate dispatchers, so both are run here with empty
// driver hooks.
TEST_F(UnregisteredHooks, SolveStatementsAreNotBuilt) {
    OutputCapture cap;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVE, 0}), RUN_NOT_BUILT);
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVERLOG, 0}), RUN_NOT_BUILT);
    EXPECT_EQ(run(dispatch_solution_queries, {OP_SOLU, 0}), RUN_NOT_BUILT);
}

TEST_F(UnregisteredHooks, LinkStatementsAreNotBuilt) {
    OutputCapture cap;
    EXPECT_EQ(run(dispatch_data_statements, {OP_TEXT, 0}), RUN_NOT_BUILT);
    EXPECT_EQ(run(dispatch_data_statements, {OP_ODBC, 0}), RUN_NOT_BUILT);
}

}  // namespace
