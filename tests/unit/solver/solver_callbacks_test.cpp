// Solver callbacks and interrupts, on a real solver model: the answers that
// stop the library, the interrupt status a library code leaves, the status
// block, the threads that may not call the front end, and the model class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/compiler/state_machine.h"
#include "engine/executor/executor_hooks.h"
#include "engine/executor/solve_statements.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/parameters.h"
#include "engine/solver/model_class.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// What the front end saw.
struct HostRecord {
    // Each recorder below adds one to its counter, so a test can tell both that the front end was
    // called and how often. The counts start from zero in SetUp.
    int refreshes = 0, posts = 0, pumps = 0, interrupt_polls = 0, flag_sets = 0;
    int answer = 0;           // USERINTERRUPT's answer
    int press_button = 0;     // written into SB_USERSTOP by the status window
    std::string last_post;
};
// The recorders are plain functions installed by address and carry no state of their own, so they
// share this one global record. SetUp replaces it before each test.
HostRecord g_host;

// Each refresh overwrites SB_USERSTOP, with 0 as well as with 1. A test that writes the button
// into the block by hand keeps its value only until the next refresh.
int rec_nwatsupc(intptr_t, int32_t* ints, double*) {
    ++g_host.refreshes;
    ints[SB_USERSTOP] = g_host.press_button;
    return 1;
}
int rec_ksbpost(PRXTYPE*, const int32_t*, const char* text) {
    ++g_host.posts;
    g_host.last_post = text;
    return 1;
}
int rec_windoz() {
    ++g_host.pumps;
    return 1;
}
// The value written here is what an interrupted solve turns into its interrupt status: in the
// table of library codes further down, an answer of 4 is expected back as status 4.
int rec_userinterrupt(intptr_t, int* flag) {
    ++g_host.interrupt_polls;
    *flag = g_host.answer;
    return 1;
}
int rec_setfeintflag(int) {
    ++g_host.flag_sets;
    return 1;
}

// A market-share problem: hard for branch and bound, so the library calls
// back many times before it could finish.
std::string market_share_mps() {
    constexpr int kRows = 4, kColumns = 30;
    std::ostringstream mps;
    mps << "NAME          MARKET\nROWS\n N  COST\n";
    for (int i = 1; i <= kRows; ++i) mps << " E  R" << i << "\n";
    mps << "COLUMNS\n    MARKER                 'MARKER'                 'INTORG'\n";
    // The fixed seed gives the same coefficients in every run, so the problem does not change from
    // one run to the next.
    unsigned seed = 12345;
    int sums[kRows + 1] = {};
    for (int j = 1; j <= kColumns; ++j) {
        for (int i = 1; i <= kRows; ++i) {
            // The product is unsigned, so it wraps modulo 2^32 instead of overflowing. The upper
            // 16 bits taken modulo 100 then give coefficients from 0 to 99.
            seed = seed * 1103515245u + 12345u;
            const int a = static_cast<int>((seed >> 16) % 100);
            sums[i] += a;
            mps << "    X" << j << "  R" << i << "  " << a << "\n";
        }
    }
    mps << "    MARKER                 'MARKER'                 'INTEND'\n";
    // Each row gets a surplus and a shortage column, both at cost 1, so any choice of the X
    // columns is feasible and the objective is the total deviation from the right-hand sides. They
    // stand after the INTEND marker and are therefore continuous, which the all-integer test
    // relies on.
    for (int i = 1; i <= kRows; ++i) {
        mps << "    SP" << i << "  COST  1  R" << i << "  1\n";
        mps << "    SM" << i << "  COST  1  R" << i << "  -1\n";
    }
    mps << "RHS\n";
    // The right-hand side is half of the row's coefficient sum, rounded down by integer division:
    // a sum of 1501 gives 750.
    for (int i = 1; i <= kRows; ++i) mps << "    RHS  R" << i << "  " << sums[i] / 2 << "\n";
    mps << "BOUNDS\n";
    // With the default lower bound of 0, an upper bound of 1 makes each integer column a 0-1
    // choice.
    for (int j = 1; j <= kColumns; ++j) mps << " UP BND  X" << j << "  1\n";
    mps << "ENDATA\n";
    return mps.str();
}

// Joins a real solver environment and model to a front end made of the recorders above. SetUp
// installs the recorders and creates the environment, then the model; a test loads a problem if it
// needs one, and reaches the callbacks either through a library solve or by calling them directly
// with the state as user pointer. Results are read from three places: the callback's answer, the
// state with its status block, and g_host. The hooks and the callback table are global, so
// TearDown puts them back before it deletes the model and the environment.
class SolverCallbacks : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        // The record is emptied before the recorders are installed, so front-end calls made during
        // the rest of SetUp are counted too.
        g_host = HostRecord{};
        FrontEndCallbacks t{};
        t.NWATSUPC = rec_nwatsupc;
        t.KSBPOST = rec_ksbpost;
        t.WINDOZ = rec_windoz;
        t.USERINTERRUPT = rec_userinterrupt;
        t.SETFEINTFLAG = rec_setfeintflag;
        set_frontend_callbacks(t);
        int error = 0;
        st().KSENV = W_KScreateEnv(&error, "");
        ASSERT_EQ(error, 0);
        st().KSMODEL = W_KScreateModel(&st().KSENV, &error);
        ASSERT_EQ(error, 0);
        st().NSTAGES = -1;
        st().OBJROW = 1;
        st().SOLVECLASS = 3;
        st().PROGRESSBOX = 0;
        CLEAR_INTERRUPT(st());
    }
    void TearDown() override {
        // The hooks outlive the fixture. A test that leaves api_build set would change how the
        // callbacks of the next test in the same process record an interrupt.
        console_hooks.api_build = false;
        reset_frontend_callbacks();
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the handle may still
        // be 0 here. The model is deleted before the environment it was created in.
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        W_KSdeleteEnv(&st().KSENV);
        ReportFixture::TearDown();
    }
    void load_market_share() {
        // One file per process: ctest runs the tests of this fixture side by side.
        const std::string path = ::testing::TempDir() + "market_share_" + std::to_string(getpid()) + ".mps";
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the library opens it.
        std::ofstream(path) << market_share_mps();
        const int read = W_KSreadMPSFile(&st().KSMODEL, path.c_str(), 0);
        // The file is removed before the result is checked, because a failing ASSERT returns at
        // once and would leave it behind.
        std::remove(path.c_str());
        ASSERT_EQ(read, 0);
    }
    // Calls the callback without a solve, on whichever thread calls this helper, and returns its
    // answer: 0 to go on, -1 to stop.
    int progress() { return SOLVE_PROGRESS_CALLBACK(reinterpret_cast<pKSmodel>(st().KSMODEL), 5, &st()); }
    // Returns a reference, so tests can write a status item as well as read it.
    int32_t& sb(int32_t i) { return st().SOLVER_STATUS_INTS[i]; }
};

TEST_F(SolverCallbacks, TheStatusWindowsButtonStopsAMipWithTheInterruptCode) {
    load_market_share();
    ASSERT_EQ(W_KSsetCallback(&st().KSMODEL, SOLVE_PROGRESS_CALLBACK, &st()), 0);
    g_host.press_button = 1;  // the user presses the button at the first refresh
    g_host.answer = 1;        // and the front end records the interrupt
    int status = 0;
    int32_t rc = W_KSsolveMIP(&st().KSMODEL, &status);
    EXPECT_EQ(rc, KSERR_INTERRUPTED);
    EXPECT_GE(g_host.refreshes, 1);
    // The library code is followed through to the message in three steps: code to interrupt
    // status, status to run status, run status to message 73. The order matters, since the second
    // step reads the INTERRUPT_STATUS that the first one stores.
    EXPECT_EQ(INTERRUPT_FROM_SOLVER_CODE(st(), rc), INTERRUPT_BY_USER);
    EXPECT_EQ(SOLVE_STATEMENT_STOP(st(), false, st().INTERRUPT_STATUS, 0), RUN_USER_INTERRUPT);
    EXPECT_EQ(CALC_RUN_STATUS_MESSAGE(RUN_USER_INTERRUPT), 73);
}

TEST_F(SolverCallbacks, TheRaceFlagStopsEverySolver) {
    load_market_share();
    ASSERT_EQ(W_KSsetCallback(&st().KSMODEL, STOP_SOLVERS_CALLBACK, &st()), 0);
    // The flag is set before the solve starts, so the callback has its reason to answer -1 from
    // its first call on.
    SET_INTERRUPT_FLAG(st());
    int status = 0;
    EXPECT_EQ(W_KSsolveMIP(&st().KSMODEL, &status), KSERR_INTERRUPTED);
    // Every race callback answers -1, the user did not interrupt.
    EXPECT_EQ(progress(), -1);
    EXPECT_EQ(STOP_SOLVERS_CALLBACK(nullptr, 0, &st()), -1);
    // A solver stopped by the race flag must leave the status at 0; otherwise stopping the slower
    // solvers would look like a user interrupt.
    EXPECT_EQ(st().INTERRUPT_STATUS, 0);
}

TEST_F(SolverCallbacks, AnswersFollowTheButtonAndTheApiBuildRecordsTheInterrupt) {
    EXPECT_EQ(progress(), 0);
    g_host.press_button = 1;
    EXPECT_EQ(progress(), -1);  // the refresh brought the button's state back
    EXPECT_EQ(st().INTERRUPT_STATUS, 0);
    // Up to here the button stopped the solver but the status stayed 0. With api_build set, the
    // callback itself records INTERRUPT_BY_USER and posts the notice.
    console_hooks.api_build = true;
    EXPECT_EQ(progress(), -1);
    EXPECT_EQ(st().INTERRUPT_STATUS, INTERRUPT_BY_USER);
    EXPECT_EQ(g_host.last_post, " Interrupting in callback ...");
    CLEAR_INTERRUPT(st());
    EXPECT_EQ(sb(SB_USERSTOP), 0);
    EXPECT_EQ(st().INTERRUPT, 0);
    EXPECT_EQ(st().INTERRUPT_STATUS, 0);
    // The count runs from the reset at the start of SetUp, so it takes in flag calls made there as
    // well as those made in this test.
    EXPECT_EQ(g_host.flag_sets, 2);
}

TEST_F(SolverCallbacks, AStatusOutsideTheKnownOnesIsShownAsUnknown) {
    // A model that has not run reports status 0 through the callback items.
    progress();
    EXPECT_EQ(sb(SB_STATE), STATUS_UNKNOWN);
    EXPECT_EQ(sb(SB_SOLVERTYPE), 3);
    st().SOLVECLASS = 4;  // no extended solver: no steps, no bound
    progress();
    // Solver class 4 has no step count or bound to show, so the callback writes -1 and 1e307 in
    // their place. Both are stored as they are, which is why exact comparison works.
    EXPECT_EQ(sb(SB_STEPS), -1);
    EXPECT_EQ(st().SOLVER_STATUS_REALS[SB_BOUND], 1e307);
}

TEST_F(SolverCallbacks, OtherThreadsNeverCallTheFrontEnd) {
    console_hooks.api_build = true;
    g_host.press_button = 1;
    progress();  // the owner's refresh records the button
    CLEAR_INTERRUPT(st());
    // CLEAR_INTERRUPT has just reset the button, and the worker makes no refresh that could bring
    // it back. Setting it in the block is what makes the worker's callbacks answer -1.
    sb(SB_USERSTOP) = 1;
    // The copy is taken after the owner's own callback, so the differences checked below come from
    // the worker alone.
    const HostRecord before = g_host;
    int answer = 0, gen = 0, interrupt = 0;
    int32_t code = KSERR_INTERRUPTED;
    std::thread worker([&] {
        answer = progress();
        gen = GEN_PROGRESS_CALLBACK(reinterpret_cast<pKSmodel>(st().KSMODEL), 7, &st());
        interrupt = INTERRUPT_FROM_SOLVER_CODE(st(), code);
    });
    // The worker writes the captured locals and the state by reference. They may be read only
    // after the join, which also orders its writes before the checks.
    worker.join();
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(gen, -1);
    EXPECT_EQ(interrupt, INTERRUPT_BY_USER);  // the worker's callback recorded it
    EXPECT_EQ(g_host.refreshes, before.refreshes);
    EXPECT_EQ(g_host.posts, before.posts);
    EXPECT_EQ(g_host.interrupt_polls, before.interrupt_polls);
    // The queued notice is shown by the owner's next callback.
    INTERRUPT_CALLBACK(nullptr, 0, &st());
    // Two callbacks answered -1 on the worker, yet only one notice is shown.
    EXPECT_EQ(g_host.posts, before.posts + 1);
    EXPECT_EQ(g_host.last_post, " Interrupting in callback ...");
}

// A row gives the interrupt status before the call, the library code, the answer of USERINTERRUPT
// and the button in the status block. The expected value applies both to the returned status and
// to the stored one.
struct CodeCase {
    int32_t before;
    int32_t code;
    int answer;
    int32_t button;
    int32_t expected;
};

TEST_F(SolverCallbacks, InterruptStatusFromLibraryCodes) {
    // A limit gives 3 and a time limit 2, unless a status is already recorded: the fourth row
    // keeps its 1. For an interrupted solve the front end's answer comes first, then the button,
    // so answer 0 with button 1 gives 1, and neither gives 0. The last row shows that an answer of
    // 1 is ignored when the code is a numeric error.
    const CodeCase cases[] = {
        {0, 0, 0, 0, 0},          {0, KSERR_LIMIT_REACHED, 0, 0, 3}, {0, KSERR_TIME_LIMIT, 0, 0, 2},
        {1, KSERR_TIME_LIMIT, 0, 0, 1},  // an interrupt already recorded stays
        {0, KSERR_INTERRUPTED, 4, 0, 4},  {0, KSERR_INTERRUPTED, 0, 1, 1}, {0, KSERR_INTERRUPTED, 0, 0, 0},
        {0, KSERR_NUMERIC_ERROR, 1, 0, 0},
    };
    for (const CodeCase& c : cases) {
        st().INTERRUPT_STATUS = c.before;
        g_host.answer = c.answer;
        sb(SB_USERSTOP) = c.button;
        int32_t code = c.code;
        EXPECT_EQ(INTERRUPT_FROM_SOLVER_CODE(st(), code), c.expected) << c.code;
        EXPECT_EQ(st().INTERRUPT_STATUS, c.expected) << c.code;
    }
}

TEST_F(SolverCallbacks, TheTimeLimitLeadsToMessage90) {
    // A limit of 0 means no limit, so the answer is false even before the clock is started.
    st().TIMLIM = 0;
    EXPECT_FALSE(is_true(TIME_LIMIT_REACHED(st())));
    CLOCK_START(st());
    st().TIMLIM = 1;
    EXPECT_FALSE(is_true(TIME_LIMIT_REACHED(st())));
    // Moving the start back by 5 puts the elapsed time past the limit of 1 without having to wait.
    st().CLKSTART -= 5.0;  // the run has gone on for a while
    EXPECT_TRUE(is_true(TIME_LIMIT_REACHED(st())));
    int32_t code = KSERR_TIME_LIMIT;
    EXPECT_EQ(INTERRUPT_FROM_SOLVER_CODE(st(), code), INTERRUPT_TIME_LIMIT);
    st().TATSLV = 0;
    EXPECT_EQ(SOLVE_STATEMENT_STOP(st(), false, INTERRUPT_TIME_LIMIT, 0), RUN_TIME_LIMIT);
    EXPECT_EQ(CALC_RUN_STATUS_MESSAGE(RUN_TIME_LIMIT), 90);
}

TEST_F(SolverCallbacks, GenerationCallbackShowsThePhaseAndAnswersTheButton) {
    int shown_phase = -1;
    // A lambda used as a plain function pointer cannot capture, but it can use a static. The
    // pointer is assigned in a separate statement because a static's initializer runs only once,
    // and would keep the address of an old local if the test were repeated.
    static int* phase_out = nullptr;
    phase_out = &shown_phase;
    FrontEndCallbacks t{};
    t.WATSUPGEN = [](intptr_t, int32_t* ints, double*) {
        *phase_out = ints[SB_PHASE];
        ints[SB_USERSTOP] = 1;
        return 1;
    };
    set_frontend_callbacks(t);
    EXPECT_EQ(GEN_PROGRESS_CALLBACK(reinterpret_cast<pKSmodel>(st().KSMODEL), 9, &st()), -1);
    EXPECT_EQ(shown_phase, 3);
    // The phase is in the block only while the callback runs: the window saw 3 for code 9, and
    // afterwards the item is back to 0.
    EXPECT_EQ(sb(SB_PHASE), 0);
}

// ---- model class ----

TEST_F(SolverCallbacks, ModelClassNeedsQuadraticTermsToChange) {
    st().MODCLASS = CLASS_QP;
    st().SMQCNONZ = 0;
    EXPECT_EQ(MAP_MODEL_TYPE(st()), 0);
    EXPECT_EQ(st().MODCLASS, CLASS_QP);
    st().SMQCNONZ = 3;  // the library has no model loaded: its type cannot be read
    EXPECT_NE(MAP_MODEL_TYPE(st()), 0);
    // Only the first 9 characters are compared, the length of KSgetInfo, so whatever follows the
    // name in the text does not matter.
    EXPECT_EQ(std::string(st().ERRTXT, 9), "KSgetInfo");
}

TEST_F(SolverCallbacks, AnIntegerModelRunsOnTheMipRouteAndAllIntegerIsTested) {
    load_market_share();
    int32_t code = 0;
    EXPECT_FALSE(is_true(ALL_VARIABLES_INTEGER(st(), code)));  // the slacks are continuous
    EXPECT_EQ(code, 0);
    // Stopped at the first callback: the class route ran the MIP solver and
    // recorded the interrupt.
    ASSERT_EQ(W_KSsetCallback(&st().KSMODEL, SOLVE_PROGRESS_CALLBACK, &st()), 0);
    g_host.press_button = 1;
    console_hooks.api_build = true;
    st().MODCLASS = CLASS_MILP;
    // The file was read straight into the library model, so the state's own count of integer
    // variables is set by hand, to the 30 X columns.
    st().SMINTVARS = 30;
    int32_t method = 0, status = 0;
    EXPECT_EQ(RUN_SOLVER_BY_CLASS(st(), method, st().KSMODEL, status), KSERR_INTERRUPTED);
    EXPECT_EQ(st().INTERRUPT_STATUS, INTERRUPT_BY_USER);
    EXPECT_EQ(st().POSDFLAG, 0);
}

TEST_F(SolverCallbacks, RestoreParameterTableAppliesSavedValuesAndReleasesTheBlocks) {
    GET_PARAMETERS(st());
    int32_t k = 0;
    FIND_PARAMETER(st(), "TIMLIM", 6, k);
    // A position of 0 would mean the name was not found. The test stops then, because k is used
    // below as a one-based index into the block.
    ASSERT_GE(k, 1);
    // Both syntax modes are run with fresh blocks. Under mode 1 the saved 77 is not applied and
    // TIMLIM stays 0; under mode 0 it becomes 77.
    for (int32_t syntax : {1, 0}) {
        BLOCK_HANDLE ints = 0, reals = 0;
        int32_t n = NUM_PARAMETERS, status = 0;
        SETBLK(BLKINT, n, work(), st(), ints, status);
        SETBLK(BLKREAL8, n, work(), st(), reals, status);
        ASSERT_EQ(status, 0);
        // The blocks are first filled with the current values of the table, so TIMLIM is the only
        // entry a restore can change.
        for (int32_t i = 1; i <= NUM_PARAMETERS; ++i) {
            put_int(work(), st(), ints, i, st().PARIVAL[i]);
            put_real(work(), st(), reals, i, st().PARRVAL[i]);
        }
        put_int(work(), st(), ints, k, 77);
        st().TIMLIM = 0;
        st().SYNTAXMODE = syntax;  // the solver library's syntax keeps its own settings
        RESTORE_PARAMETER_TABLE(work(), st(), ints, reals);
        EXPECT_EQ(st().TIMLIM, syntax == 0 ? 77 : 0);
        // The handles are back at 0 in both modes, so the blocks are released even when the saved
        // values are not applied.
        EXPECT_EQ(ints, 0);
        EXPECT_EQ(reals, 0);
    }
}

TEST_F(SolverCallbacks, UserInNonlinearRowsIsGivenByTheExecutorOnceItsHooksAreSet) {
    // The hook is global; it is saved here and put back at the end so that other tests find it
    // unchanged.
    const auto saved = user_function_hook;
    double arguments[2] = {1.0, 2.0};
    double result = -1.0;
    // Without a hook the bridge still returns 0 and gives the value 0.0. Starting result at -1.0
    // shows that it was really written.
    user_function_hook = nullptr;
    EXPECT_EQ(USERCALC_BRIDGE(nullptr, 2, arguments, &st(), &result), 0);
    EXPECT_EQ(result, 0.0);
    register_executor_hooks();
    st().USERFUNC = 0;
    st().USERANSWERSET = LTRUE;  // the answer given before: no question
    st().USERANSWER = 7.5;
    EXPECT_EQ(USERCALC_BRIDGE(nullptr, 2, arguments, &st(), &result), 0);
    EXPECT_EQ(result, 7.5);
    user_function_hook = saved;
}

TEST_F(SolverCallbacks, FillRealArray) {
    double a[3] = {1, 2, 3};
    // A count of 0 writes nothing. With a count of 2, elements 0 and 1 are filled and a[2] keeps
    // its 3.
    FILL_REAL_ARRAY(a, 0, 9.0);
    EXPECT_EQ(a[0], 1.0);
    FILL_REAL_ARRAY(a, 2, 9.0);
    EXPECT_EQ(a[1], 9.0);
    EXPECT_EQ(a[2], 3.0);
}

}  // namespace
