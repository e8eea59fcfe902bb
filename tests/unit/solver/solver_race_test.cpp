// The concurrent race of LP methods on copies of one loaded model.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/solver/solver_race.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Solves one small LP by several methods at once and checks who won and what is left behind. SetUp
// loads the model, region fills the slot arrays and runs the race, and the arrays then hold each
// slot's copy, method and return code. Two tests swap entries of the library's function table to
// make copying fail or to log from the slot threads, and put the old table back before they check.
// The race leaves its copies in models_, so a test that gets copies has to call delete_copies
// before TearDown deletes the environment.
class SolverRace : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        int error = 0;
        st().KSENV = W_KScreateEnv(&error, "");
        st().KSMODEL = W_KScreateModel(&st().KSENV, &error);
        const std::string file = (std::filesystem::temp_directory_path() / ("race-" + std::to_string(::getpid()) + ".lp")).string();
        {
            // The inner block closes the stream, so the file is complete on disk before the
            // library reads it.
            std::ofstream out(file);
            // Both constraints bind at x = 3, y = 1, which gives 3*3 - 2*1 = 7. The other corner
            // with y = 0 is x = 2 and gives only 6.
            out << "Maximize\n obj: 3 x - 2 y\nSubject To\n c1: x + y <= 4\n c2: x - y <= 2\nEnd\n";
        }
        ASSERT_EQ(W_KSreadLPFile(&st().KSMODEL, file.c_str()), 0);
        std::filesystem::remove(file);
        // A flag that is still set would tell the solvers to stop, so the race has to start with
        // it cleared.
        st().INTERRUPT = 0;
        st().INTERRUPT_STATUS = 0;
    }
    void TearDown() override {
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        W_KSdeleteEnv(&st().KSENV);
        ReportFixture::TearDown();
    }
    // Runs the region with the slots' library methods (-1: not run).
    void region(std::vector<int32_t> methods, int32_t primal2 = 0) {
        st().LCORES = static_cast<int32_t>(methods.size());
        // Slots beyond the given list are marked -1, so they are not run whatever an earlier call
        // left in the array.
        for (size_t l = 0; l < 4; ++l) methods_[l] = l < methods.size() ? methods[l] : -1;
        KS_CALLBACK callback = nullptr;
        void* user = nullptr;
        int32_t call_code = 0;
        CONCURRENT_SOLVE_REGION(st(), models_, methods_, copy_error_, call_code, callback, user, primal2, rc_,
                                status_, winner_);
    }
    void delete_copies() {
        for (intptr_t& m : models_)
            if (m != 0) W_KSdeleteModel(&m);
    }
    double objective(intptr_t model) {
        double x[2] = {};
        EXPECT_EQ(W_KSgetPrimalSolution(&model, x), 0);
        return 3 * x[0] - 2 * x[1];
    }
    intptr_t models_[4] = {};
    int32_t methods_[4] = {};
    // The codes start at -1, so a 0 found after the race was written by a slot that succeeded.
    int32_t rc_[4] = {-1, -1, -1, -1};
    // The winner is a slot number counted from 1, and 0 means that no slot won. The initial -1 is
    // neither, so it shows whether the region set it.
    int32_t copy_error_ = 0, status_ = 0, winner_ = -1;
};

TEST_F(SolverRace, FirstSuccessfulSlotWinsOnItsOwnCopy) {
    const intptr_t loaded = st().KSMODEL;
    region({1, 2, 3, -1});
    // Any of the three methods may finish first, so only the range is checked. It is asserted
    // because the number is used as an index below.
    ASSERT_GE(winner_, 1);
    ASSERT_LE(winner_, 3);
    EXPECT_EQ(rc_[winner_ - 1], 0);
    EXPECT_EQ(models_[3], 0);  // a slot that is not run has no copy
    for (int l = 0; l < 3; ++l) EXPECT_NE(models_[l], 0) << l;
    EXPECT_NE(models_[winner_ - 1], loaded);
    EXPECT_NEAR(objective(models_[winner_ - 1]), 7.0, 1e-7);
    // The flag that stops the remaining solvers is still set when the region returns.
    EXPECT_EQ(st().INTERRUPT, 1);
    EXPECT_EQ(st().KSMODEL, loaded);  // the take-over is the solver run's
    delete_copies();
}

// Every copy failing: each slot counts as failed, no slot wins.
TEST_F(SolverRace, FailedCopiesAreFailedSlots) {
    KorvaEntryPoints table = korva_library_entry_points();
    table.KScopyModel = [](pKSmodel, int* error) -> pKSmodel {
        *error = KSERR_OUT_OF_MEMORY;
        return nullptr;
    };
    // The installed table is a local variable, so the previous one has to be put back before this
    // test returns.
    const KorvaEntryPoints* previous = set_korva_entry_points(&table);
    region({1, 2, 3});
    set_korva_entry_points(previous);
    EXPECT_EQ(winner_, 0);
    EXPECT_EQ(copy_error_, KSERR_OUT_OF_MEMORY);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(models_[l], 0) << l;
        EXPECT_EQ(rc_[l], KSERR_OUT_OF_MEMORY) << l;
    }
}

// Slot threads queue their log lines and never call the front end; the
// caller's thread prints the lines.
std::thread::id g_caller;
// Several slot threads may add to this at the same time, so it is atomic.
std::atomic<int> g_foreign_calls{0};
// The replaced KSoptimize receives no user pointer, so the state for the log callback is passed
// through this global.
PRXTYPE* g_state = nullptr;
int (*g_saved_windoz)() = nullptr;
int (*g_saved_textoutf)(const char*, int, int) = nullptr;

int watched_windoz() {
    if (std::this_thread::get_id() != g_caller) ++g_foreign_calls;
    return g_saved_windoz();
}
int watched_textoutf(const char* text, int newline, int immediate) {
    if (std::this_thread::get_id() != g_caller) ++g_foreign_calls;
    return g_saved_textoutf(text, newline, immediate);
}
// Runs on the slot's thread: it logs one line there and then solves for real. The call goes to the
// library's own table, because going through the installed one would lead back here.
int logging_optimize(pKSmodel model, int method, int* status) {
    char line[] = "slot log line";
    MODEL_LOG_CALLBACK(reinterpret_cast<intptr_t>(model), line, g_state);
    return korva_library_entry_points().KSoptimize(model, method, status);
}

TEST_F(SolverRace, SlotThreadsNeverCallTheFrontEnd) {
    char con[] = "CON";
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), con, 0, 0, 1), SOLVER_LOG_OPENED);
    g_caller = std::this_thread::get_id();
    g_foreign_calls = 0;
    g_state = &st();
    // The original functions are saved before they are replaced, since the watching versions pass
    // each call on to them.
    g_saved_windoz = host().WINDOZ;
    g_saved_textoutf = host().TEXTOUTF;
    host().WINDOZ = &watched_windoz;
    host().TEXTOUTF = &watched_textoutf;
    KorvaEntryPoints table = korva_library_entry_points();
    table.KSoptimize = &logging_optimize;
    const KorvaEntryPoints* previous = set_korva_entry_points(&table);
    region({1, 2, 3});
    set_korva_entry_points(previous);
    host().WINDOZ = g_saved_windoz;
    host().TEXTOUTF = g_saved_textoutf;
    CLOSE_SOLVER_LOG(st());
    EXPECT_GE(winner_, 1);
    delete_copies();
    EXPECT_EQ(g_foreign_calls.load(), 0);
    int lines = 0;
    for (const std::string& line : out())
        if (line.find("slot log line") != std::string::npos) ++lines;
    // One line for each of the three slots: none is lost in the queue, and the check above shows
    // that none was printed from a slot thread.
    EXPECT_EQ(lines, 3);
}

}  // namespace
