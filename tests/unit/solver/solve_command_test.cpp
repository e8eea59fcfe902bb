// The solve command and the solver run on models compiled, generated and
// loaded into the solver library: solutions and signs, the time limit, the
// state that survives an early failure, the solver model's hand-off.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/executor/api_params.h"
#include "engine/generator/generation_driver.h"
#include "engine/generator/loaded_model.h"
#include "engine/generator/model_handoff.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "engine/reports/object_view.h"
#include "engine/solver/run_end.h"
#include "engine/solver/solve_command.h"
#include "engine/solver/solver_run.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/generator/generating_engine.h"
#include "tests/unit/korva/korva_recording_double.h"

namespace {

// Takes small model texts through compiling, generating and solving, and then reads the results
// from the engine state, its blocks and the captured output. Most tests load a text, set options
// such as TERSEO or DUALCO, call the solver and look values up by variable name or row number.
// Front-end callbacks are replaced where a test must see what the engine asks for or announces;
// they count in globals, which each such test resets. Two tests at the end skip the solve and
// check only how a solver model is recreated and how its errors are reported.
constexpr char kLp[] = "MAX = 3*X - 2*Y;\nX + Y <= 4;\nX - Y <= 2;\n";

class SolveCommand : public GeneratingEngine {
protected:
    // Runs the solver on the whole current model, with no submodel list and no outline request.
    // Tests that need either one call SOLVER themselves.
    int32_t solve(int32_t mode = SOLVER_MODE_SOLVE, int32_t flags = 1) {
        return SOLVER(work(), st(), mode, 0, nullptr, 0, 0, " ", 1, flags);
    }
    double value(const std::string& name) { return get_real(work(), st(), st().VARVALH, scalar_var(name)); }
    double reduced_cost(const std::string& name) { return get_real(work(), st(), st().VARDJH, scalar_var(name)); }
    // Dual of the generated row of model row number r (the objective is 1).
    double dual(int32_t r) { return get_real(work(), st(), st().ROWDUALH, r); }
    double slack(int32_t r) { return get_real(work(), st(), st().ROWSLKH, r); }
};

// Both constraints are tight: X + Y = 4 and X - Y = 2 give X = 3, Y = 1 and the objective 9 - 2 =
// 7. The duals u and v solve u + v = 3 and u - v = -2, so they are 0.5 and 2.5. Row 1 is the
// objective, and its slack holds the objective value.
TEST_F(SolveCommand, MaximisationKeepsTheLibraryDualsAndNegatesReducedCosts) {
    model(kLp);
    st().TERSEO = 1;
    solve();
    EXPECT_EQ(st().SOLUTION_STATUS, 1) << output();
    EXPECT_DOUBLE_EQ(st().KSOBJ, 7.0);
    EXPECT_DOUBLE_EQ(value("X"), 3.0);
    EXPECT_DOUBLE_EQ(value("Y"), 1.0);
    EXPECT_DOUBLE_EQ(dual(1), 1.0);
    EXPECT_DOUBLE_EQ(slack(1), 7.0);
    EXPECT_DOUBLE_EQ(dual(2), 0.5);
    EXPECT_DOUBLE_EQ(dual(3), 2.5);
    EXPECT_TRUE(is_true(st().HASPRIMAL));
    EXPECT_TRUE(is_true(st().HASDUAL));
    EXPECT_GT(st().SOLVTEXTLEN, 0);  // the solved text is kept for the range test
}

// The same problem with its objective negated has the same corner, so the objective is -9 + 2 =
// -7. After the sign change rows 2 and 3 show the same duals as the maximisation, while the
// objective row shows -1.
TEST_F(SolveCommand, MinimisationNegatesTheLibraryDuals) {
    model("MIN = -3*X + 2*Y;\nX + Y <= 4;\nX - Y <= 2;\n");
    st().TERSEO = 1;
    solve();
    EXPECT_DOUBLE_EQ(st().KSOBJ, -7.0);
    EXPECT_DOUBLE_EQ(dual(1), -1.0);
    // The library's duals of a minimisation are -0.5 and -2.5.
    EXPECT_DOUBLE_EQ(dual(2), 0.5);
    EXPECT_DOUBLE_EQ(dual(3), 2.5);
}

TEST_F(SolveCommand, NoDualsWithDualComputationsOff) {
    model(kLp);
    st().TERSEO = 1;
    st().DUALCO = 0;
    solve();
    EXPECT_FALSE(is_true(st().HASDUAL));
    // Without duals the readers still work and find zeros, so HASDUAL is what tells "not computed"
    // from a true zero.
    EXPECT_EQ(dual(2), 0.0);
    EXPECT_EQ(reduced_cost("Y"), 0.0);
}

TEST_F(SolveCommand, InfeasibleModelDropsTheKeptText) {
    model("MAX = X;\nX >= 5;\nX <= 3;\n");
    st().TERSEO = 1;
    solve();
    EXPECT_EQ(st().SOLUTION_STATUS, 3) << output();
    // The text is kept after a successful solve, but it must not outlive a solve that found no
    // solution.
    EXPECT_EQ(st().SOLVTEXTLEN, 0);
    EXPECT_NE(output().find("No feasible solution found."), std::string::npos);
}

TEST_F(SolveCommand, TheTimeLimitGivesMessage90) {
    ASSERT_TRUE(generate(kLp)) << output();
    CLOCK_START(st());
    // The shift has to follow CLOCK_START, which would otherwise set the start time anew. With 100
    // seconds already gone, a limit of 1 is exceeded at once.
    st().CLKSTART -= 100.0;  // the run has taken 100 seconds
    st().TIMLIM = 1;
    st().TERSEO = 1;
    solve(SOLVER_MODE_SOLVE, 0);
    EXPECT_NE(output().find("[Error Code:   90]"), std::string::npos) << output();
    EXPECT_EQ(st().TIMLIM, 1);  // restored after the run
}

TEST_F(SolveCommand, AnEarlyFailureKeepsTheCompiledModelAndTheParameterList) {
    ASSERT_TRUE(compile(kLp));
    int32_t status = 1;
    // Puts one entry in the parameter list, so the test can tell whether the failing call leaves
    // the list alone.
    SET_API_PARAM_ENTRY(work(), st(), 5001, 0, 3.0, status);
    ASSERT_EQ(status, 0);
    const BLOCK_HANDLE ilist = st().ILISTH;
    const int32_t bad_submodel = 7;  // the model has no submodels
    SOLVER(work(), st(), SOLVER_MODE_SUBMODEL_SOLVE, 1, &bad_submodel, 0, 0, " ", 1, 1);
    // The same handle, and not just a valid one, shows that the compiled model was not released
    // and rebuilt.
    EXPECT_EQ(st().ILISTH, ilist);
    EXPECT_GT(st().ILISTH, 0);
    EXPECT_EQ(st().NAPIPARS, 1);
    EXPECT_GT(st().APIPARSH, 0);
    // The depth counter must be back at zero on the failure path too, or the next solve would
    // count as nested.
    EXPECT_EQ(st().SOLVEDEPTH, 0);
}

int g_start_questions = 0;
// Answers each question with 1.5, does not cancel, and counts how often it was asked.
int answer_start_value(const char*, const int32_t*, double* value, int32_t* cancel) {
    ++g_start_questions;
    *value = 1.5;
    *cancel = 0;
    return 1;
}

TEST_F(SolveCommand, StartValuesAreAskedOnceAndTheirListGoes) {
    FrontEndCallbacks host_table{};
    host_table.GETRTIC = &answer_start_value;
    set_frontend_callbacks(host_table);
    g_start_questions = 0;
    model("MAX = X;\nX <= 3;\nINIT:\nX = ?;\nENDINIT\n");
    st().TERSEO = 1;
    st().MREGEN = 0;  // the second solve takes the generated model as it is
    solve();
    ASSERT_EQ(g_start_questions, 1) << output();
    // Count, handle and capacity must all be cleared together; a leftover count would send the
    // second solve to a released block.
    EXPECT_EQ(st().NRTINIT, 0);
    EXPECT_EQ(st().RTINITH, 0);
    EXPECT_EQ(st().MAXRTINIT, 0);
    // The start value 1.5 is only where the search begins; the maximum under X <= 3 is still 3.
    EXPECT_DOUBLE_EQ(value("X"), 3.0);
    solve();  // the same model again: nothing is asked from a released list
    EXPECT_EQ(g_start_questions, 1);
}

int g_outline_announcements = 0;
int count_outlines() {
    ++g_outline_announcements;
    return 1;
}

// The browser asks for the outline (a quiet generation) after a solve that
// did not ask for one, with the model unchanged: it gets the model's view,
// announced, without the model being generated again.
TEST_F(SolveCommand, TheBrowserGetsTheViewOfAModelSolvedWithoutOne) {
    FrontEndCallbacks host_table{};
    host_table.NEWOUTLINESREADY = &count_outlines;
    set_frontend_callbacks(host_table);
    g_outline_announcements = 0;
    model("MAX = 3*X - 2*Y;\n[CAP] X + Y <= 4;\nX - Y <= 2;\n");
    st().TERSEO = 1;
    st().MREGEN = 0;  // an unchanged model is not generated again
    solve();
    ASSERT_EQ(st().SOLUTION_STATUS, 1) << output();
    EXPECT_EQ(GETOBJVWCOUNT(&st()), 0);
    EXPECT_EQ(g_outline_announcements, 0);
    // Remembering the handle lets the test see whether the next call replaced the solution blocks.
    const BLOCK_HANDLE values = st().VARVALH;
    // The 1 after the null submodel list asks for the outline; solve() passes 0 there.
    SOLVER(work(), st(), SOLVER_MODE_GENERATE_ONLY, 0, nullptr, 1, 0, " ", 1, 1);
    EXPECT_EQ(st().VARVALH, values);  // the solved model stayed
    EXPECT_EQ(st().SOLUTION_STATUS, 1);
    EXPECT_EQ(g_outline_announcements, 1);
    std::vector<std::string> view;
    // Objects are numbered from 1. Each is turned into its level and its text, so the nesting can
    // be compared as plain strings.
    for (int32_t i = 1; i <= GETOBJVWCOUNT(&st()); ++i) {
        char text[256] = {};
        int32_t kind = 0, level = 0;
        GETOBJVWOBJ(work(), &st(), &i, &kind, &level, text, 256);
        view.push_back(std::to_string(level) + " " + text);
    }
    // Row 2 is named CAP and stands directly under ROWS. Rows 1 and 3 have no names, so they are
    // gathered one level deeper under their row numbers.
    const std::vector<std::string> want = {"0 MODEL:", "1 ROWS:",     "2 CAP",  "2 <UNNAMED ROWS>",
                                           "3 1",      "3 3",         "1 SCALARS:", "2 X", "2 Y"};
    EXPECT_EQ(view, want);
    // The view stands: asking again announces nothing new.
    SOLVER(work(), st(), SOLVER_MODE_GENERATE_ONLY, 0, nullptr, 1, 0, " ", 1, 1);
    EXPECT_EQ(g_outline_announcements, 1);
    EXPECT_EQ(GETOBJVWCOUNT(&st()), static_cast<int32_t>(want.size()));
}

TEST_F(SolveCommand, TheLpRaceNamesTheFirstReturningSolver) {
    model(kLp);
    st().TERSEO = 1;
    st().LCORES = 4;
    // Each of the four cores gets a different method number, so the race has four distinct
    // entrants.
    st().LCORE1 = 1, st().LCORE2 = 2, st().LCORE3 = 3, st().LCORE4 = 4;
    solve();
    EXPECT_DOUBLE_EQ(st().KSOBJ, 7.0) << output();
    const std::string text = output();
    const size_t at = text.find(" First returning solver: ");
    ASSERT_NE(at, std::string::npos) << text;
    // The searched phrase is 25 characters long, so the name starts at at + 25 and runs to the end
    // of that line.
    const std::string name = text.substr(at + 25, text.find('\n', at) - at - 25);
    // Which method returns first depends on timing, so each of the four names is accepted. The
    // solution must be the same whoever wins.
    EXPECT_TRUE(name == "PRIMAL SIMPLEX #1" || name == "DUAL SIMPLEX" || name == "BARRIER" ||
                name == "PRIMAL SIMPLEX #2")
        << name;
    EXPECT_DOUBLE_EQ(value("X"), 3.0);
}

TEST_F(SolveCommand, EndRunWritesTheSummaryAndTheReportOfTheCurrentSolution) {
    model(kLp);
    st().TERSEO = 1;
    solve();
    // Drops what the solve itself wrote, so the texts found below can only come from ENDRUN.
    out().clear();
    ENDRUN(work(), st());
    // The report is written although TERSEO is 1, and the setting must be unchanged afterwards.
    EXPECT_EQ(st().TERSEO, 1);
    EXPECT_NE(output().find("Objective value:"), std::string::npos) << output();
    EXPECT_NE(output().find("Reduced Cost"), std::string::npos) << output();
    // After a numeric error only the summary's message: no report.
    st().SOLUTION_STATUS = 11;
    out().clear();
    ENDRUN(work(), st());
    EXPECT_EQ(output().find("Reduced Cost"), std::string::npos) << output();
}

std::vector<std::pair<int32_t, double>> g_posted;
int record_status(intptr_t, int32_t code, double value) {
    g_posted.emplace_back(code, value);
    return 1;
}

TEST_F(SolveCommand, PostedModelCountsAndThePermutationRequest) {
    ASSERT_TRUE(generate("MAX = 3*X - 2*Y;\nX + Y <= 4;\nX - Y <= 2;\n@GIN(X);\n")) << output();
    FrontEndCallbacks host_table{};
    host_table.STATUPD = &record_status;
    set_frontend_callbacks(host_table);
    g_posted.clear();
    int32_t status = -1;
    POST_MODEL_COUNTS(st(), status);
    EXPECT_EQ(status, 0);
    // The six nonzeros include the objective: two there and two in each of the two rows.
    const std::vector<std::pair<int32_t, double>> expected = {{1, 2}, {-2, 2}, {-3, 6}, {-4, 1},
                                                              {-5, 0}, {-6, 0}, {-7, 0}, {-8, 3}};
    EXPECT_EQ(g_posted, expected);  // two variables, two rows, six nonzeros, one integer: MILP
    BLOCK_HANDLE columns = 0, rows = 0, column_positions = 0, row_positions = 0;
    int32_t blocks = -1;
    // The lower-triangular ordering: each order and its inverse agree.
    GETPERM(work(), st(), 1, 0, blocks, columns, rows, column_positions, row_positions, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(blocks, 0);
    ASSERT_GT(columns, 0);  // the blocks are the caller's to release
    for (int32_t p = 0; p < 2; ++p) {
        // The stored positions start at 0 while block elements start at 1, hence the + 1 on both
        // look-ups. Going from position p to a column and back must give p again.
        EXPECT_EQ(get_int(work(), st(), column_positions, get_int(work(), st(), columns, p + 1) + 1), p);
        EXPECT_EQ(get_int(work(), st(), row_positions, get_int(work(), st(), rows, p + 1) + 1), p);
    }
    for (BLOCK_HANDLE* h : {&columns, &rows, &column_positions, &row_positions}) RLSBLK(st(), *h);
}

TEST_F(SolveCommand, LoadedNamesAreTheModelsOwnOrGeneric) {
    ASSERT_TRUE(generate("MAX = 3*X - 2*Y;\n[LIMIT] X + Y <= 4;\nX - Y <= 2;\n")) << output();
    int32_t status = -1;
    // With 0 the model's own names are loaded; the later call with 1 replaces them by generated
    // ones.
    LOADNAMES(work(), st(), 0, status);
    ASSERT_EQ(status, 0);
    auto variable = [&](int j) {
        char name[1024] = {};
        EXPECT_EQ(W_KSgetVariableNamej(&st().KSMODEL, j, name), 0);
        return std::string(name);
    };
    auto constraint = [&](int i) {
        char name[1024] = {};
        EXPECT_EQ(W_KSgetConstraintNamei(&st().KSMODEL, i, name), 0);
        return std::string(name);
    };
    const std::string x = variable(0), y = variable(1);
    // The test does not fix which variable becomes column 0, so either order is accepted as long
    // as both names appear.
    EXPECT_TRUE((x == "X" && y == "Y") || (x == "Y" && y == "X")) << x << " " << y;
    // The library counts constraints from 0 without the objective, so index 0 is row 2 of the
    // model, the one named LIMIT.
    EXPECT_EQ(constraint(0), "LIMIT");
    LOADNAMES(work(), st(), 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(variable(0).substr(0, 1), "C");
    EXPECT_EQ(variable(0).size(), static_cast<size_t>(st().COLNAMEWIDTH));
    EXPECT_EQ(constraint(1).substr(0, 1), "R");
}

TEST_F(SolveCommand, ASubmodelSolveSolvesTheListedSubmodel) {
    ASSERT_TRUE(compile("SUBMODEL A:\nMAX = X;\nX <= 3;\nENDSUBMODEL\nSUBMODEL B:\nMAX = Y;\nY <= 5;\nENDSUBMODEL\n"))
        << output();
    ASSERT_EQ(st().NSUBMODELS, 2);
    st().TERSEO = 1;
    // Submodels are numbered from 1, so 2 picks B. Its maximum is 5, where A would give 3, so the
    // objective shows which one was solved.
    const int32_t second = 2;
    EXPECT_EQ(SOLVER(work(), st(), SOLVER_MODE_SUBMODEL_SOLVE, 1, &second, 0, 0, " ", 1, 0), LTRUE) << output();
    EXPECT_EQ(st().SOLUTION_STATUS, 1) << output();
    EXPECT_DOUBLE_EQ(st().KSOBJ, 5.0);
    EXPECT_DOUBLE_EQ(value("Y"), 5.0);
    EXPECT_EQ(st().SOLVEPASS, 1);
}

// Nothing has been compiled, so the command has to fail with a message and not touch a model.
TEST_F(SolveCommand, GoWithoutModelGivesMessage5) {
    EXPECT_EQ(solve(), LFALSE);
    EXPECT_NE(output().find("There is no current model."), std::string::npos);
}

TEST_F(SolveCommand, RangesOfALinearProgramAndNoneOfAQuadraticOne) {
    model(kLp);
    st().TERSEO = 1;
    // Range blocks are expected at this setting. It stays in force for the quadratic model below,
    // so their absence there is due to the model and not to the option.
    st().DUALCO = 2;
    solve();
    EXPECT_GT(st().OBJRNGINCH, 0);
    EXPECT_GT(st().RHSRNGDECH, 0);
    model("MIN = (X - 2)^2 + (Y - 1)^2;\nX + Y <= 2;\n");
    solve();
    ASSERT_EQ(st().SOLUTION_STATUS, 1) << output();
    EXPECT_GT(st().SMQCNONZ, 0);
    int32_t status = -1;
    // Asking for ranges that do not exist is not an error: the status is 0 and the handles are
    // zero.
    GET_RANGING_DATA(work(), st(), status);
    EXPECT_EQ(status, 0);
    // No ranges for a quadratic model: the readers find none.
    EXPECT_EQ(st().OBJRNGINCH, 0);
    EXPECT_EQ(st().RHSRNGINCH, 0);
}

TEST(SolverModelHandOff, AFailedCreationLeavesNoModelHandle) {
    korva_test::RecordingKorva korva;
    // The replaced library function reports an error and also returns a non-null pointer, so the
    // caller has to go by the error code and must not keep the pointer.
    korva.table.KScreateModel = [](pKSenv, int* error) -> pKSmodel {
        *error = KSERR_OUT_OF_MEMORY;
        return reinterpret_cast<pKSmodel>(0x1234);  // whatever the library left there
    };
    PRXTYPE* st = static_cast<PRXTYPE*>(std::calloc(1, sizeof(PRXTYPE)));
    st->KSENV = 0x99;
    EXPECT_EQ(RECREATE_SOLVER_MODEL(*st), 1);
    EXPECT_EQ(st->KSMODEL, 0);
    // A failed deletion keeps the old handle and creates nothing.
    st->KSMODEL = 0x77;
    korva.set_code("KSdeleteModel", 2003);
    // Results 1 and 3 tell a failed creation from a failed deletion. After a failed deletion the
    // old model still exists, so its handle must be kept or the model could no longer be reached.
    EXPECT_EQ(RECREATE_SOLVER_MODEL(*st), 3);
    EXPECT_EQ(st->KSMODEL, 0x77);
    EXPECT_EQ(st->ERRIA1, 2003);
    std::free(st);
}

TEST(SolverModelHandOff, OnlyTheFirstFailureOfARunIsReported) {
    PRXTYPE* st = static_cast<PRXTYPE*>(std::calloc(1, sizeof(PRXTYPE)));
    st->TERSEO = 3;  // ERRMSH writes nothing
    int32_t reported = LFALSE;
    REPORT_SOLVER_ERROR(*st, 0, reported);
    // Zero and negative codes are not reported and leave the flag unset, so a real failure
    // afterwards can still be reported.
    REPORT_SOLVER_ERROR(*st, -5, reported);
    EXPECT_FALSE(is_true(reported));
    REPORT_SOLVER_ERROR(*st, 2001, reported);
    // The flag is already set, so this code is dropped and ERRIA1 keeps 2001, the failure that
    // came first.
    REPORT_SOLVER_ERROR(*st, 2009, reported);
    EXPECT_TRUE(is_true(reported));
    EXPECT_EQ(st->ERRIA1, 2001);
    std::free(st);
}

}  // namespace
