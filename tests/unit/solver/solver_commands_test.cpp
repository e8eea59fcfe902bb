// The custom solver-parameter list (APISET) and the solver log (SOLVERLOG),
// run through the command loop and through their routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/generator/api_params.h"
#include "engine/kernel/block_elements.h"
#include "engine/session/command_loop.h"
#include "engine/solverlib/solver_log.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Drives the command loop with typed lines and compares what comes back: the printed output, the
// messages and the values left in the state. The run helper queues the lines and starts COMMND,
// while list reads the parameter block directly, so a test can check the stored entries apart from
// their printed form. The log tests mostly skip the loop and call the open, callback and close
// routines in the order a solve would need.
class SolverCommands : public ReportFixture {
protected:
    const std::vector<std::string>& run(const std::vector<std::string>& lines) {
        cap_.clear();
        // All lines are queued before the loop starts, so the answers to a command's questions are
        // already waiting when it asks for them.
        for (const std::string& l : lines) cap_.feed(l);
        COMMND(work(), st(), 0);
        return out();
    }
    // The list as (id, type, value) triples.
    std::vector<std::vector<double>> list() {
        std::vector<std::vector<double>> v;
        // Entries are numbered from 1 and take three consecutive elements, so entry 2 is read from
        // elements 4, 5 and 6. The type is 0 for INT and 1 for DOUBLE.
        for (int32_t i = 1; i <= st().NAPIPARS; ++i)
            v.push_back({get_real(work(), st(), st().APIPARSH, 3 * i - 2), get_real(work(), st(), st().APIPARSH, 3 * i - 1),
                         get_real(work(), st(), st().APIPARSH, 3 * i)});
        return v;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream f(name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

TEST_F(SolverCommands, ApisetDialogueChecksEachAnswer) {
    // The cases build on each other, so their order matters: each expected list still holds the
    // entries of earlier cases until DEFAULT empties it. A refused answer is asked for again, as
    // in the first case, where 7.5 is not an integer and the next line, 7, is taken. Index 0 gives
    // message 228 and the type long gives 229. Setting 6 again replaces its entry, and 1e12 as INT
    // is limited to 2147483640.
    const struct {
        std::vector<std::string> lines;
        int32_t error;  // message expected, 0 none
        std::vector<std::vector<double>> list;
    } cases[] = {
        {{"APISET 5 INT 7.5", "7"}, 230, {{5, 0, 7}}},
        {{"APISET 5 DOUBLE 7.5"}, 0, {{5, 1, 7.5}}},
        {{"APISET 0", "2.5", "6 int -4"}, 228, {{5, 1, 7.5}, {6, 0, -4}}},
        {{"apiset 6 long", "double 1e12"}, 229, {{5, 1, 7.5}, {6, 1, 1e12}}},
        {{"APISET 6 INT 1e12"}, 0, {{5, 1, 7.5}, {6, 0, 2147483640}}},
        {{"APISET 7 INT x", "3"}, 230, {{5, 1, 7.5}, {6, 0, 2147483640}, {7, 0, 3}}},
        {{"apiset default"}, 0, {}},
    };
    for (const auto& c : cases) {
        run(c.lines);
        if (c.error != 0) {
            EXPECT_TRUE(has_error(c.error)) << c.lines[0];
        }
        EXPECT_EQ(list(), c.list) << c.lines[0];
    }
}

TEST_F(SolverCommands, ApisetListsTheEntries) {
    run({"APISET 5 DOUBLE 7.5", "APISET 12 INT 40"});
    const int at = find(" Custom Korva API Parameter Settings:");
    // The test stops here if the heading is missing, because its position is used to index the
    // lines after it.
    ASSERT_GE(at, 0);
    EXPECT_EQ(out()[at + 1], "");
    EXPECT_EQ(out()[at + 2], "   Index    Type           Value");
    EXPECT_EQ(out()[at + 3], "        5    double       7.50000");
    EXPECT_EQ(st().APIPARCHG, -1);
    cap_.clear();
    LIST_API_PARAMS(work(), st());
    EXPECT_EQ(out().back(), "       12    int               40");
}

TEST_F(SolverCommands, DefaultRestoresAndAnEmptyListPrintsNothing) {
    run({"APISET 3 INT 1", "APISET DEFAULT"});
    EXPECT_GE(find(" Default Korva API parameter values restored."), 0);
    EXPECT_EQ(st().NAPIPARS, 0);
    EXPECT_EQ(st().APIPARSH, 0);
    cap_.clear();
    LIST_API_PARAMS(work(), st());
    EXPECT_TRUE(out().empty());
    // The flag is -1 after a change to the list, so it is set to 0 first; a clear that touched it
    // on an empty list would then show.
    st().APIPARCHG = 0;
    CLEAR_API_PARAMS(st());  // an empty list stays as it is, flag included
    EXPECT_EQ(st().APIPARCHG, 0);
}

TEST_F(SolverCommands, ConsoleLogShowsTheSolverLines) {
    // The name con selects the command window instead of a file, which is why LOGCON is expected
    // to be set.
    char name[] = "con";
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), name, 0, LTRUE, 1), SOLVER_LOG_OPENED);
    EXPECT_TRUE(is_true(st().LOGCON));
    EXPECT_EQ(st().LOGKEEP, 0);  // keep-open does not apply to the command window
    // The limit of 80 is shorter than the 120-character line, so normal output rules would break
    // it. The callback has to write it whole and leave the limit at 80 again.
    st().LINLEN = 80;
    std::string long_line(120, 'x');
    char text[200];
    std::snprintf(text, sizeof text, "%s\n", long_line.c_str());
    cap_.clear();
    MODEL_LOG_CALLBACK(0, text, &st());
    ASSERT_FALSE(out().empty());
    EXPECT_EQ(out().back(), long_line);  // written whole despite the line length
    EXPECT_EQ(st().LINLEN, 80);
    CLOSE_SOLVER_LOG(st());
    EXPECT_EQ(st().LOGOPEN, 0);
}

TEST_F(SolverCommands, MissingDirectoryGivesMessage7AndNoLog) {
    run({"SOLVERLOG no_such_dir_9f3/x.log"});
    EXPECT_TRUE(has_error(7));
    EXPECT_GE(find("no_such_dir_9f3/x.log"), 0);
    EXPECT_EQ(st().LOGOPEN, 0);
}

TEST_F(SolverCommands, OpeningAnotherLogClosesAKeptOneWithItsLines) {
    const std::string first = ::testing::TempDir() + "solverlog_first.log";
    const std::string second = ::testing::TempDir() + "solverlog_second.log";
    // Both logs are opened for appending, so a file left by an earlier run would add its lines to
    // the expected text.
    std::remove(first.c_str());
    std::remove(second.c_str());
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), first.c_str(), LTRUE, LTRUE, 1), SOLVER_LOG_OPENED);
    char line1[] = "line one\n";
    MODEL_LOG_CALLBACK(0, line1, &st());
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), second.c_str(), LTRUE, LTRUE, 1), SOLVER_LOG_OPENED);
    EXPECT_EQ(read_file(first), "line one\n");  // flushed and closed
    char line2[] = "line two\n";
    MODEL_LOG_CALLBACK(0, line2, &st());
    CLOSE_SOLVER_LOG(st());  // kept open: stays
    EXPECT_TRUE(is_true(st().LOGOPEN));
    // With the keep setting cleared, the same close call now takes effect, and the line reaches
    // the file before it is read.
    st().LOGKEEP = 0;
    CLOSE_SOLVER_LOG(st());
    EXPECT_EQ(read_file(second), "line two\n");
    // appending keeps what the file held
    ASSERT_EQ(OPEN_SOLVER_LOG(st(), second.c_str(), LTRUE, 0, 1), SOLVER_LOG_OPENED);
    MODEL_LOG_CALLBACK(0, line1, &st());
    CLOSE_SOLVER_LOG(st());
    EXPECT_EQ(read_file(second), "line two\nline one\n");
}

TEST_F(SolverCommands, SolverparEmptiesTheFileAndKeepsTheSettingOnFailure) {
    const std::string name = ::testing::TempDir() + "solverpar_test.txt";
    { std::ofstream f(name); f << "old"; }
    run({"SOLVERPAR " + name});
    EXPECT_EQ(read_file(name), "");
    EXPECT_EQ(std::string(st().SOLVER_PARAM_FILE), name);
    // The directory does not exist, so the file cannot be opened; the name accepted before must
    // remain in place.
    run({"SOLVERPAR no_such_dir_9f3/p.txt"});
    EXPECT_TRUE(has_error(7));
    EXPECT_EQ(std::string(st().SOLVER_PARAM_FILE), name);
}

}  // namespace
