// The concurrent race of LP methods on copies of one loaded model.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/solver/solver_log.h"
#include "engine/solver/solver_race.h"
#include "engine/solver/wrappers.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

std::string name_of(const char* field) {
    std::string s(field, RACE_METHOD_NAME_LENGTH);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

class SolverRace : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        int error = 0;
        st().KSENV = W_KScreateEnv(&error, "");
        st().KSMODEL = W_KScreateModel(&st().KSENV, &error);
        const std::string file = (std::filesystem::temp_directory_path() / ("race-" + std::to_string(::getpid()) + ".lp")).string();
        {
            std::ofstream out(file);
            out << "Maximize\n obj: 3 x - 2 y\nSubject To\n c1: x + y <= 4\n c2: x - y <= 2\nEnd\n";
        }
        ASSERT_EQ(W_KSreadLPFile(&st().KSMODEL, file.c_str()), 0);
        std::filesystem::remove(file);
        st().INTERRUPT = 0;
        st().INTERRUPT_STATUS = 0;
    }
    void TearDown() override {
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        W_KSdeleteEnv(&st().KSENV);
        ReportFixture::TearDown();
    }
    int32_t race(int cores, int c1, int c2, int c3 = 3, int c4 = 4) {
        st().LCORES = cores;
        st().LCORE1 = c1, st().LCORE2 = c2, st().LCORE3 = c3, st().LCORE4 = c4;
        rc_ = -1;
        return CONCURRENT_SOLVE(work(), st(), name_, rc_);
    }
    double objective() {
        double x[2] = {};
        EXPECT_EQ(W_KSgetPrimalSolution(&st().KSMODEL, x), 0);
        return 3 * x[0] - 2 * x[1];
    }
    char name_[RACE_METHOD_NAME_LENGTH];
    int32_t rc_ = -1;
};

TEST_F(SolverRace, FirstReturningSolverWinsAndItsCopyBecomesTheModel) {
    const intptr_t before = st().KSMODEL;
    ASSERT_EQ(race(4, 1, 2, 3, 4), RACE_RAN);
    EXPECT_EQ(rc_, 0);
    const std::string winner = name_of(name_);
    EXPECT_TRUE(winner == "PRIMAL SIMPLEX #1" || winner == "DUAL SIMPLEX" || winner == "BARRIER" ||
                winner == "PRIMAL SIMPLEX #2")
        << winner;
    EXPECT_NE(st().KSMODEL, before);
    EXPECT_NEAR(objective(), 7.0, 1e-7);
    EXPECT_EQ(st().INTERRUPT, 1);
}

TEST_F(SolverRace, NoNameAtTerseLevelTwo) {
    st().TERSEO = 2;
    ASSERT_EQ(race(2, 2, 1), RACE_RAN);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(name_of(name_), "");
    EXPECT_NEAR(objective(), 7.0, 1e-7);
}

TEST_F(SolverRace, PrimalTwoWithoutBarrierGives276AndSolvesNothing) {
    st().SOLUTION_STATUS = 1;
    EXPECT_EQ(race(2, 1, 4), RACE_PRIMAL2_WITHOUT_BARRIER);
    EXPECT_TRUE(has_error(276));
    EXPECT_EQ(st().SOLUTION_STATUS, 12);
    EXPECT_EQ(name_of(name_), "");
}

// Every copy failing: each slot counts as failed, slot 1's code is the
// result and the loaded model stays.
TEST_F(SolverRace, FailedCopiesAreFailedSlots) {
    KorvaEntryPoints table = korva_library_entry_points();
    table.KScopyModel = [](pKSmodel, int* error) -> pKSmodel {
        *error = KSERR_OUT_OF_MEMORY;
        return nullptr;
    };
    const KorvaEntryPoints* previous = set_korva_entry_points(&table);
    const intptr_t before = st().KSMODEL;
    const int32_t result = race(3, 1, 2, 3);
    set_korva_entry_points(previous);
    EXPECT_EQ(result, RACE_RAN);
    EXPECT_EQ(rc_, KSERR_OUT_OF_MEMORY);
    EXPECT_EQ(st().KSMODEL, before);
    EXPECT_EQ(name_of(name_), "");
}

// Slot threads queue their log lines and never call the front end; the
// caller's thread prints the lines.
std::thread::id g_caller;
std::atomic<int> g_foreign_calls{0};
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
    g_saved_windoz = host().WINDOZ;
    g_saved_textoutf = host().TEXTOUTF;
    host().WINDOZ = &watched_windoz;
    host().TEXTOUTF = &watched_textoutf;
    KorvaEntryPoints table = korva_library_entry_points();
    table.KSoptimize = &logging_optimize;
    const KorvaEntryPoints* previous = set_korva_entry_points(&table);
    const int32_t result = race(3, 1, 2, 3);
    set_korva_entry_points(previous);
    host().WINDOZ = g_saved_windoz;
    host().TEXTOUTF = g_saved_textoutf;
    CLOSE_SOLVER_LOG(st());
    EXPECT_EQ(result, RACE_RAN);
    EXPECT_EQ(g_foreign_calls.load(), 0);
    int lines = 0;
    for (const std::string& line : out())
        if (line.find("slot log line") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 3);
}

}  // namespace
