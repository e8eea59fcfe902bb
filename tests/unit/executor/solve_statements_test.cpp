// Solution queries and the statements that hand the model to the solver
// driver, run through their handlers on hand-written code.
#include <gtest/gtest.h>

#include "engine/executor/interpreter.h"
#include "engine/executor/solve_statements.h"
#include "engine/kernel/clock.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "tests/unit/executor/frame_fixture.h"

namespace {

// Gives variable 1 and row 2 different dual values, so a query that reads the wrong array shows
// up. DUALCO 1 makes duals available but not ranges.
class SolutionQueries : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        variables(2);
        rows(2);
        st().NUMCON = 2;
        putr(st().VARDJH, 1, 2.5);
        putr(st().ROWDUALH, 2, -1.25);
        st().DUALCO = 1;
    }
    int32_t query(int32_t opcode) { return run(dispatch_solution_queries, {opcode}); }
};

TEST_F(SolutionQueries, StatusCodesOfTheSolutionStatus) {
    // Pairs of stored solution status and the code that the query returns. Several states share a
    // code: 0, 2 and 12 all give 3.
    const std::pair<int32_t, int32_t> cases[] = {{0, 3}, {12, 3}, {1, 0}, {3, 1}, {4, 2}, {5, 4},
                                                 {6, 5}, {8, 6},  {9, 7}, {10, 8}, {11, 9}, {2, 3}};
    for (auto [solution_status, code] : cases) {
        st().SOLUTION_STATUS = solution_status;
        f().top = 0;
        ASSERT_EQ(query(OP_STATUS), 0);
        EXPECT_EQ(f().top, 1);
        EXPECT_EQ(f().value[1], code) << solution_status;
        EXPECT_EQ(f().tag[1], TAG_VALUE);
    }
}

TEST_F(SolutionQueries, ClearedSolutionGivesNoIterationsAndNoBound) {
    RESET_SOLUTION_STATUS(st());
    query(OP_ITERS);
    query(OP_OBJBND);
    EXPECT_EQ(f().value[1], 0.0);
    // With no solution the bound is a huge negative number rather than 0, so it cannot be taken
    // for a real bound.
    EXPECT_EQ(f().value[2], -1e307);
    CLOCK_START(st());
    query(OP_TIME);
    query(OP_TIME);
    // The two readings may be equal, since the clock need not advance between them.
    EXPECT_GE(f().value[4], f().value[3]);
}

TEST_F(SolutionQueries, DualOfAVariableAndARow) {
    push_variable(1);
    ASSERT_EQ(query(OP_DUAL), 0);
    EXPECT_EQ(f().value[1], 2.5);
    EXPECT_EQ(f().tag[1], TAG_VALUE);
    // The result takes the operand's place and drops its reference: index -1 belongs to a plain
    // value.
    EXPECT_EQ(f().index[1], -1);
    push(0.0, TAG_ROW, 2);
    ASSERT_EQ(query(OP_DUAL), 0);
    EXPECT_EQ(f().value[2], -1.25);
}

// The three refusals have different statuses: duals switched off, a text operand, and a reference
// that is neither row nor variable.
TEST_F(SolutionQueries, DualErrors) {
    st().DUALCO = 0;
    push_variable(1);
    EXPECT_EQ(query(OP_DUAL), RUN_NO_DUALS);
    st().DUALCO = 1;
    push_text("X");
    EXPECT_EQ(query(OP_DUAL), RUN_TEXT_IN_ARITHMETIC);
    f().top = 0;
    f().deferral_allowed = false;
    push(1.0, TAG_SET, 1);
    EXPECT_EQ(query(OP_DUAL), RUN_ROW_NOT_FOUND);
    EXPECT_EQ(runstat().ints[0], 1);  // "@DUAL()" in message 222
}

TEST_F(SolutionQueries, EvaluatorDefersDisabledDuals) {
    f().evaluator = true;
    st().DUALCO = 0;
    push_variable(1);
    // The evaluator gets status 0 and an undefined result, where an ordinary run gets
    // RUN_NO_DUALS.
    EXPECT_EQ(query(OP_DUAL), 0);
    EXPECT_EQ(f().tag[1], TAG_UNDEFINED);
    EXPECT_EQ(query(OP_SOLU), -1);  // not an expression function
}

TEST_F(SolutionQueries, RangeErrors) {
    f().deferral_allowed = false;
    push(0.0, TAG_ROW, 1);
    // Ranges need DUALCO 2; both 1 and 3 count as switched off.
    EXPECT_EQ(query(OP_RANGEU), RUN_RANGES_OFF);  // DUALCO 1
    st().DUALCO = 3;
    EXPECT_EQ(query(OP_RANGED), RUN_RANGES_OFF);
    st().DUALCO = 2;
    // Even with ranges on, an integer variable in the solved model rules them out.
    st().SMINTVARS = 1;
    EXPECT_EQ(query(OP_RANGEU), RUN_RANGE_ON_INTEGER);
    st().SMINTVARS = 0;
    // The refused queries left the operand on the stack, so changing its tag is enough for the
    // next case.
    f().tag[1] = TAG_SET;
    EXPECT_EQ(query(OP_RANGED), RUN_ROW_NOT_FOUND);
    EXPECT_EQ(runstat().ints[0], 3);  // "@RANGED()"
}

TEST_F(SolutionQueries, SoluRefusesRepeatedKinds) {
    // Two numbers are two operands of the same kind, which SOLU does not accept.
    push(1.0);
    push(2.0);
    EXPECT_EQ(run(dispatch_solution_queries, {OP_SOLU, 2}), RUN_SOLU_USAGE);
    f().top = 0;
    push(1.0, TAG_SET, 1);
    EXPECT_EQ(run(dispatch_solution_queries, {OP_SOLU, 1}), RUN_SOLU_USAGE);
}

TEST_F(SolutionQueries, SoluKeepsTerseOutputSetting) {
    // The header is consumed, and TERSEO must come back as 2 whatever SOLU does with it while
    // printing.
    st().TERSEO = 2;
    st().SOLUTION_STATUS = 12;
    push_text("Header");
    EXPECT_EQ(run(dispatch_solution_queries, {OP_SOLU, 1}), 0);
    EXPECT_EQ(f().top, 0);
    EXPECT_EQ(st().TERSEO, 2);
}

// ---- statements ----

class SolveStatements : public FrameFixture {};

// ARM_TIME_LIMIT turns the per-solve allowance TATSLV into a deadline on the running clock and
// puts it in TIMLIM for the solve; RESTORE_TIME_LIMIT puts the user's own value back.
TEST_F(SolveStatements, PerSolveDeadline) {
    CLOCK_START(st());
    st().TATSLV = 20;
    st().TIMLIM = 0;
    const int32_t d = ARM_TIME_LIMIT(st());
    // The deadline is the time already elapsed plus 20, so it is at least 20.
    EXPECT_GE(d, 20);
    EXPECT_EQ(st().TIMLIM, d);
    RESTORE_TIME_LIMIT(st());
    EXPECT_EQ(st().TIMLIM, 0);
    // The deadline is still returned, but TIMLIM keeps the smaller 5.
    st().TIMLIM = 5;  // the global limit comes first
    EXPECT_EQ(ARM_TIME_LIMIT(st()), d);
    EXPECT_EQ(st().TIMLIM, 5);
    st().TATSLV = 0;  // no per-solve limit
    st().TIMLIM = 100;
    ARM_TIME_LIMIT(st());
    EXPECT_EQ(st().TIMLIM, 100);
}

// One row of the decision table: the solver's interrupt code, the limits and switches in force,
// and the status the statement should return, where 0 lets the section go on.
struct StopCase {
    int32_t interrupt, tatslv, timlim, killsc;
    bool debug;
    int32_t expected;
};

TEST_F(SolveStatements, WhetherTheSectionGoesOn) {
    // Stands for the armed per-solve deadline. A TIMLIM of 15 lies before it, so code 2 then means
    // that the global limit ran out.
    const int32_t d = 20;
    const StopCase cases[] = {
        {1, 0, 0, 0, false, RUN_USER_INTERRUPT},
        {2, 20, 0, 0, false, 0},                    // only the solve's own limit ran out
        {2, 20, 0, 1, false, RUN_TIME_LIMIT},       // KILLSC stops it
        {2, 20, 15, 0, false, RUN_TIME_LIMIT},      // the global limit came first
        {2, 0, 15, 0, false, RUN_TIME_LIMIT},
        {3, 0, 0, 0, false, 0},
        {3, 0, 0, 1, true, RUN_ITERATION_LIMIT},
        {4, 0, 0, 0, false, 0},
        {4, 0, 0, 0, true, RUN_USER_INTERRUPT},
        {0, 0, 0, 0, false, 0},
    };
    for (const StopCase& c : cases) {
        st().TATSLV = c.tatslv;
        st().TIMLIM = c.timlim;
        st().KILLSC = c.killsc;
        EXPECT_EQ(SOLVE_STATEMENT_STOP(st(), c.debug, c.interrupt, d), c.expected) << c.interrupt;
    }
    // After a generate the interrupt code alone decides: code 4 stops the run here without the
    // debug flag.
    EXPECT_EQ(GENERATE_STATEMENT_STOP(4), RUN_USER_INTERRUPT);
    EXPECT_EQ(GENERATE_STATEMENT_STOP(2), RUN_TIME_LIMIT);
    EXPECT_EQ(GENERATE_STATEMENT_STOP(3), RUN_ITERATION_LIMIT);
    EXPECT_EQ(GENERATE_STATEMENT_STOP(0), 0);
}

TEST_F(SolveStatements, SolveOverflowsBeforeTheDriverIsCalled) {
    // Only two places are left below the limit, too few for SOLVE with its two argument words.
    f().top = EXEC_STACK_LIMIT - 2;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVE, 2, 1, 2}), RUN_STACK_OVERFLOW);
}

TEST_F(SolveStatements, SolveRestoresTheLimitAndTheIlistAndEndsOnItsLastWord) {
    st().TATSLV = 20;
    st().TIMLIM = 0;
    BLOCK_HANDLE ilist = 0;
    int32_t words = 10, status = 0;
    // The statement must find a real instruction list in ILISTH, because it has to put the same
    // handle back afterwards.
    SETBLK(BLKINT, words, work(), st(), ilist, status);
    ASSERT_EQ(status, 0);
    st().ILISTH = ilist;
    st().MAINILISTH = 0;
    st().INTERRUPT_STATUS = 0;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVE, 2, 1, 2, OP_NOP}), 0);
    // IP stays on the last argument word, so the loop's own step reaches OP_NOP next.
    EXPECT_EQ(f().IP, 4);
    EXPECT_EQ(st().TIMLIM, 0);
    EXPECT_EQ(st().ILISTH, ilist);
}

TEST_F(SolveStatements, ArgumentKindsOfTheStackForms) {
    // A number stands where the file name belongs.
    push(1.0);
    push(0.0, TAG_SUBMODEL, 1);
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SMPS, 2}), RUN_TEXT_EXPECTED);
    f().top = 0;
    push_text("out.smps");
    // Here the name is right, but a number takes the place of the submodel.
    push(1.0);
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SMPI, 2}), RUN_SUBMODEL_EXPECTED);
    f().top = 0;
    push_text("3");
    push(0.0, TAG_SUBMODEL, 1);
    // The count word says one argument although two operands are on the stack; the count is what
    // decides.
    EXPECT_EQ(run(dispatch_solve_statements, {OP_GENSCEN, 1}), RUN_COMMAND_MISUSE);
    f().top = 0;
    push(0.0, TAG_VARIABLE, 0);  // variable 0: no value to read
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVERLOG, 1}), RUN_TEXT_EXPECTED);
}

TEST_F(SolveStatements, NextKbestNeedsIntegersAndASolution) {
    // Without integer variables the request is refused even though a solution is present.
    st().NVTYPED = 0;
    st().SOLUTION_STATUS = 1;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_NEXTKBEST}), RUN_KBEST_REFUSED);
    // Now there are integer variables, but the solution status does not allow a next solution.
    st().NVTYPED = 2;
    st().SOLUTION_STATUS = 3;
    st().OBJROW = 0;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_NEXTKBEST}), RUN_KBEST_REFUSED);
}

TEST_F(SolveStatements, SolverLogWithoutArgumentsCloses) {
    // A count of 0 succeeds even when no log was opened before.
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVERLOG, 0}), 0);
    EXPECT_EQ(st().LOGOPEN, 0);
}

TEST_F(SolveStatements, OnlyNumericExecutorRunsClaimThem) {
    f().evaluator = true;
    // -1 means the dispatcher leaves the opcode alone, in the evaluator and, below, in a run that
    // is not numeric.
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVE, 0}), -1);
    f().evaluator = false;
    f().numeric = false;
    EXPECT_EQ(run(dispatch_solve_statements, {OP_SOLVE, 0}), -1);
}

}  // namespace
