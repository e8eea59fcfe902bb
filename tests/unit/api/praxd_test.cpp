// The callable library: environments, scripts, log files, the error
// callback, caller pointers and status values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/apivariant/api_console.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::read_file;

std::string temp_path(const char* name) {
    // The process id keeps test processes that run at the same time from sharing a file.
    return (fs::temp_directory_path() / (std::string("praxd_") + std::to_string(getpid()) + "_" + name))
        .string();
}

// Filled by record_error through the user pointer. The text is copied into a string, so it can be
// compared after the run; env_seen keeps the environment of the latest call.
struct ErrorLog {
    std::vector<std::pair<int, std::string>> calls;
    pPrxEnv env_seen = nullptr;
};

void record_error(pPrxEnv env, void* user, int code, const char* text) {
    auto* log = static_cast<ErrorLog*>(user);
    log->env_seen = env;
    log->calls.emplace_back(code, text);
}

// An environment, deleted at the end of the test; stdout is captured while
// scripts run.
class PraxdTest : public ::testing::Test {
protected:
    void SetUp() override { env = KScreateEnvPrx(); }
    void TearDown() override {
        if (env != nullptr) {
            // Deleting must report 0 whatever the test did before, including refused calls and
            // scripts that ended early.
            EXPECT_EQ(KSdeleteEnvPrx(env), 0);
        }
    }
    // Runs a script; returns its result code and keeps the output in out.
    int run(const std::string& script) {
        testing::internal::CaptureStdout();
        const int rc = KSexecuteScriptPrx(env, script.c_str());
        // out is replaced by each run, so count() and the searches see the latest script only.
        out = testing::internal::GetCapturedStdout();
        return rc;
    }
    size_t count(const std::string& what) const {
        size_t n = 0;
        // The search resumes one character after each match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
        return n;
    }

    pPrxEnv env = nullptr;
    std::string out;
};

const char kBanner[] =
    "  PRAXO/WIN32 19.0.0.55 (5 May 2022 )\n \n";

TEST_F(PraxdTest, CreateGivesAnEnvironmentWithDefaults) {
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->state, nullptr);
    EXPECT_EQ(env->state->APILINK, 0);
    EXPECT_EQ(env->state->LINLEN, 85);
    EXPECT_EQ(env->pointer_count, 0);
    EXPECT_EQ(env->log_open, 0);
}

TEST_F(PraxdTest, DeleteOfNullIsRefused) { EXPECT_EQ(KSdeleteEnvPrx(nullptr), 3); }

TEST_F(PraxdTest, QuitOnlyScriptWritesTheBanner) {
    EXPECT_EQ(run("QUIT"), 0);
    EXPECT_EQ(out.rfind(kBanner, 0), 0u);
    EXPECT_NE(out.find("  KORVA API "), std::string::npos);
}

TEST_F(PraxdTest, NullArgumentsAreRefusedAndTheEnvironmentStaysUsable) {
    EXPECT_EQ(KSexecuteScriptPrx(env, nullptr), 3);
    EXPECT_EQ(KSexecuteScriptPrx(nullptr, "QUIT"), 3);
    EXPECT_EQ(run("QUIT\n"), 0);
    EXPECT_EQ(out.rfind(kBanner, 0), 0u);
}

TEST_F(PraxdTest, LineEndsAndEmptyCommandLinesDoNotMatter) {
    const std::string body = "MODEL:\nMAX = X;\nX < 4;\nEND\nLOOK ALL\nQUIT\n";
    ASSERT_EQ(run(body), 0);
    const std::string expected = out;
    // The same lines with CR LF, a lone CR and a lone LF as ends, and none after QUIT. The run of
    // ends after END makes three empty lines; they stand at command level, since inside the model
    // they would count as model lines.
    ASSERT_EQ(run("MODEL:\r\nMAX = X;\rX < 4;\nEND\r\r\n\n\rLOOK ALL\r\nQUIT"), 0);
    EXPECT_EQ(out, expected);
}

TEST_F(PraxdTest, AnEmptyLineIsALine) {
    // Inside model text it is an empty model line, as in a command file.
    ASSERT_EQ(run("MODEL:\nMAX = X;\n\nX < 4;\nEND\nLOOK ALL\nQUIT\n"), 0);
    // The empty line takes number 2 with nothing behind the bracket, which moves X < 4; to number
    // 3.
    EXPECT_NE(out.find("2]\n3]X < 4;"), std::string::npos) << out;
}

TEST_F(PraxdTest, ScriptWithoutQuitEndsAtItsEnd) {
    EXPECT_EQ(run("MODEL:\nMAX = X;\n"), 0);  // ends inside model entry
    EXPECT_EQ(run("LOOK ALL"), 0);
}

TEST_F(PraxdTest, ALongLineArrivesInPiecesOfTheTextWidth) {
    // GETCALLINPUT itself: 800 characters, then the remaining 200 (the
    // trailing blanks make no piece), each piece marked; nothing is lost.
    std::string line(1000, 'a');
    // The alphabet repeats every 26 characters and 800 is no multiple of 26, so the second piece
    // starts at 'u' (800 % 26 = 20). A piece that was repeated or shifted would not match the
    // line.
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    const std::string script = line + "   \nQUIT\n";
    // The script fields are set by hand because GETCALLINPUT is called without a run around it.
    // The environment then points into the local string, and cursor carries the reading position
    // from one call to the next.
    env->script = const_cast<char*>(script.c_str());
    env->script_length = script.size();
    env->cursor = 0;
    // The engine's side passes its arguments by address, and the environment travels as an integer
    // that holds its pointer.
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    char buffer[800];
    // length works both ways: the room in the buffer going in, the characters stored coming out.
    // It must be set back to 800 before each call, or the next piece would be limited to the
    // previous one's length.
    int32_t length = 800;
    EXPECT_EQ(GETCALLINPUT(&handle, buffer, 1, &length), INPUT_PIECE_GOES_ON);
    ASSERT_EQ(length, 800);
    std::string got(buffer, 800);
    length = 800;
    EXPECT_EQ(GETCALLINPUT(&handle, buffer, 1, &length), INPUT_PIECE_CONTINUES);
    ASSERT_EQ(length, 200);
    got.append(buffer, 200);
    EXPECT_EQ(got, line);
    length = 800;
    EXPECT_EQ(GETCALLINPUT(&handle, buffer, 1, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "QUIT");
    length = 800;
    EXPECT_EQ(GETCALLINPUT(&handle, buffer, 1, &length), CALLER_INPUT_ENDED);
    EXPECT_EQ(length, 0);
    // Locals of the test body are gone by the time TearDown deletes the environment, so the
    // pointer into the string is taken back here.
    env->script = nullptr;
    env->script_length = 0;

    // Through the engine: the rest of a comment stays a comment (nothing
    // to report); a command line whose rest is read as a line of its own is
    // reported once as over-long.
    ErrorLog log;
    KSsetCallbackErrorPrx(env, record_error, &log);
    // The line has 1000 characters, so its last 200 arrive as a second piece; read as a command,
    // they would be reported.
    EXPECT_EQ(run("!" + std::string(999, 'x') + "\nQUIT\n"), 0);
    EXPECT_TRUE(log.calls.empty());
    // The line has 5 + 900 + 5 = 910 characters. The second piece starts at offset 800 and holds
    // 105 blanks and then TERSE, which would pass for a valid command if the cut went unnoticed.
    EXPECT_EQ(run("TERSE" + std::string(900, ' ') + "TERSE\nQUIT\n"), 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, 3);
}

TEST_F(PraxdTest, AScriptLinePastTheLongestInputLineEndsTheScript) {
    // One message for the line; nothing after it runs (LOOK without a model
    // would give a message of its own).
    ErrorLog log;
    KSsetCallbackErrorPrx(env, record_error, &log);
    EXPECT_EQ(run("TERSE\n" + std::string(static_cast<size_t>(MAX_INPUT_LINE) + 1, 'x') + "\nLOOK ALL\nQUIT\n"), 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, 3);
}

TEST_F(PraxdTest, ErrorCallbackGetsCodeAndText) {
    ErrorLog log;
    EXPECT_EQ(KSsetCallbackErrorPrx(env, record_error, &log), 0);
    EXPECT_EQ(run("GE\nLOOK ALL\nQUIT\n"), 0);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.env_seen, env);
    EXPECT_EQ(log.calls[0].first, 118);
    // The callback's text keeps the closing line with its single blank but leaves out the error
    // code line, which goes to the output only.
    EXPECT_EQ(log.calls[0].second,
              "  Ambiguous command: GE\n  Type 'COM' to see valid commands.\n \n");
    EXPECT_EQ(log.calls[1].first, 5);
    EXPECT_EQ(log.calls[1].second, "  There is no current model.\n \n");
    // The output still holds the code lines.
    EXPECT_NE(out.find(" [Error Code:  118]"), std::string::npos);

    // A null callback switches the reports off: GE fails again below, yet the log stays at two
    // entries.
    KSsetCallbackErrorPrx(env, nullptr, nullptr);
    EXPECT_EQ(run("GE\nQUIT\n"), 0);
    EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(PraxdTest, ConfigurationErrorsDoNotReachTheErrorCallback) {
    const std::string config = temp_path("bad.cnf");
    std::ofstream(config) << "! PRAXO Custom Configuration Data:\nLINLEN=  abc\n";
    setenv("PRAXO_19_CNF_FILE", config.c_str(), 1);
    ErrorLog log;
    KSsetCallbackErrorPrx(env, record_error, &log);
    // Two runs show that the configuration is read anew for each script: 132 is in both outputs,
    // while the callback gets only the 118 that GE causes in each.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run("GE\nQUIT\n"), 0);
        EXPECT_NE(out.find(" [Error Code:  132]"), std::string::npos);
    }
    // The variable belongs to the whole process; left set, it would make later tests read this
    // configuration too.
    unsetenv("PRAXO_19_CNF_FILE");
    std::remove(config.c_str());
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].first, 118);
    EXPECT_EQ(log.calls[1].first, 118);
}

TEST_F(PraxdTest, EachScriptIsAFreshRun) {
    ASSERT_EQ(run("MODEL:\nMAX = X;\nEND\nQUIT\n"), 0);
    EXPECT_EQ(count("PRAXO/WIN32"), 1u);
    ASSERT_EQ(run("LOOK ALL\nQUIT\n"), 0);
    EXPECT_EQ(count("PRAXO/WIN32"), 1u);
    // The model of the first script is not carried over, although both scripts run in the same
    // environment.
    EXPECT_NE(out.find("There is no current model."), std::string::npos);
}

TEST_F(PraxdTest, LogFileTakesTheOutput) {
    const std::string first = temp_path("first.log");
    const std::string second = temp_path("second.log");
    EXPECT_EQ(KSopenLogFilePrx(env, nullptr), 3);
    ASSERT_EQ(KSopenLogFilePrx(env, first.c_str()), 0);
    ASSERT_EQ(run("TIME\nQUIT\n"), 0);
    // With a log open, nothing at all reaches stdout; the banner goes to the file as well.
    EXPECT_EQ(out, "");
    // A second log closes the first, which keeps what was written.
    ASSERT_EQ(KSopenLogFilePrx(env, second.c_str()), 0);
    const std::string first_text = read_file(first);
    EXPECT_EQ(first_text.rfind(kBanner, 0), 0u);
    EXPECT_NE(first_text.find("Cumulative HR:MIN:SEC"), std::string::npos);
    EXPECT_EQ(first_text.find('\r'), std::string::npos);  // line feeds alone
    EXPECT_EQ(KScloseLogFilePrx(env), 0);
    // Opening alone creates the file, and as no script ran while it was open, it stays empty.
    EXPECT_EQ(read_file(second), "");
    ASSERT_EQ(run("QUIT\n"), 0);
    // Once the log is closed, output returns to stdout.
    EXPECT_EQ(out.rfind(kBanner, 0), 0u);
    EXPECT_EQ(KSopenLogFilePrx(env, "/nonexistent-dir/x.log"), 2);
    EXPECT_EQ(env->log_open, 0);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// A line source instead of a script.
int lines_from_vector(pPrxEnv, void* user, const char* prompt, const char** line, long* length) {
    auto* lines = static_cast<std::vector<std::string>*>(user);
    // A nonzero return tells the library that the input has ended.
    if (lines->empty()) return 1;
    // The caller gets a pointer into this string and uses it after the return, so the string must
    // outlive the call. The next call overwrites it.
    static std::string current;
    current = lines->front();
    lines->erase(lines->begin());
    *line = current.c_str();
    *length = static_cast<long>(current.size());
    return 0;
}

TEST_F(PraxdTest, LineSourceRunsLikeAScript) {
    ASSERT_EQ(run("MODEL:\n\nMAX = X;\nEND\nLOOK ALL\nQUIT\n"), 0);
    const std::string expected = out;
    // The list has no QUIT: the end of the source takes its place, and the output must still equal
    // that of the script.
    std::vector<std::string> lines = {"MODEL:", "", "MAX = X;", "END", "LOOK ALL"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(KSexecuteInputPrx(env, lines_from_vector, &lines), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(KSexecuteInputPrx(env, nullptr, nullptr), 3);
}

TEST(PraxdOneCall, CountOutsideOneToFourIsRefused) {
    const char* script = "QUIT";
    void* args[4] = {const_cast<char*>(script), nullptr, nullptr, nullptr};
    // 0 and 5 are the nearest counts outside the range. status starts at -1, so the 1 must have
    // been written by the call itself.
    for (int count : {0, 5}) {
        int status = -1;
        PXCSCRIPT(args, &count, &status);
        EXPECT_EQ(status, 1);
    }
}

TEST(PraxdOneCall, RunsWithoutALogWhenItsNameIsNull) {
    void* args[4] = {const_cast<char*>("QUIT\n"), nullptr, nullptr, nullptr};
    // A count of 2 covers the script and the log name; the null name means that no log is opened
    // and the output stays on stdout.
    int count = 2;
    int status = -1;
    testing::internal::CaptureStdout();
    PXCSCRIPT(args, &count, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind(kBanner, 0), 0u);
}

TEST(PraxdOneCall, BadLogFileGivesStatusThree) {
    void* args[4] = {const_cast<char*>("QUIT\n"), const_cast<char*>("/nonexistent-dir/x.log"),
                     nullptr, nullptr};
    int count = 2;
    int status = -1;
    PXCSCRIPT(args, &count, &status);
    // KSopenLogFilePrx answers 2 for this same path; the one-call form has status numbers of its
    // own.
    EXPECT_EQ(status, 3);
}

TEST(PraxdOneCall, VbPositionsAreOneBasedElements) {
    double values[4] = {1.0, 2.0, 3.0, 4.0};
    int positions[2] = {3, 1};
    int count = 2;
    int status = -1;
    testing::internal::CaptureStdout();
    PXVBSCRIPT("QUIT\n", nullptr, &count, values, positions, &status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    PXVBSCRIPT(nullptr, nullptr, &count, values, positions, &status);
    // A null script is refused with 1 even though the other arguments are those that were accepted
    // just before.
    EXPECT_EQ(status, 1);
    // count is still 2 but the array has one element, so the list must end at the 0. With no
    // position in use the values may be null, whereas the positions 3 and 1 without values are
    // refused with 1.
    int first_zero[1] = {0};
    testing::internal::CaptureStdout();
    PXVBSCRIPT("QUIT\n", nullptr, &count, nullptr, first_zero, &status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    PXVBSCRIPT("QUIT\n", nullptr, &count, nullptr, positions, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(PraxdTest, PointersAreRegisteredInOrder) {
    double a[2] = {1.5, 2.5};
    double b[1] = {7.0};
    int n = 0;
    EXPECT_EQ(KSsetPointerPrx(env, a, &n), 0);
    // The number handed back is the one the engine's side later uses as pos: 1 for a, 2 for b.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(KSsetPointerPrx(env, b, &n), 0);
    EXPECT_EQ(n, 2);
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    double got[2] = {};
    int32_t pos = 1;
    int32_t cnt = 2;
    EXPECT_EQ(GETPTRVALS(&handle, &pos, &cnt, got), 0);
    EXPECT_EQ(got[1], 2.5);
    // Only two pointers are registered, so position 3 is refused. The -1 put into got beforehand
    // shows that a refused read leaves the target alone.
    pos = 3;
    cnt = 1;
    got[0] = -1.0;
    EXPECT_EQ(GETPTRVALS(&handle, &pos, &cnt, got), 1);
    EXPECT_EQ(got[0], -1.0);
    const double put[1] = {9.0};
    pos = 2;
    EXPECT_EQ(PUTPTRVALS(&handle, &pos, &cnt, put), 0);
    // The transfer writes straight into the caller's array; no further call is needed to fetch the
    // result.
    EXPECT_EQ(b[0], 9.0);
    EXPECT_EQ(KSclearPointersPrx(env), 0);
    pos = 7;
    cnt = 2;
    got[0] = got[1] = -1.0;
    // Nothing registered: the engine reads zeros, never what its block held.
    EXPECT_EQ(GETPTRVALS(&handle, &pos, &cnt, got), 0);
    EXPECT_EQ(got[0], 0.0);
    EXPECT_EQ(got[1], 0.0);
}

TEST_F(PraxdTest, ASizedPointerRefusesATransferPastItsSize) {
    double room[3] = {1.0, 2.0, 3.0};
    char text[6] = {'A', '\n', 'B', 'C', 'D', 'E'};  // no NUL inside the size
    int n = 0;
    // The size is in bytes and covers two of the three elements, which leaves room[2] as a guard
    // that no transfer may change.
    ASSERT_EQ(KSsetSizedPointerPrx(env, room, 2 * sizeof(double), &n), 0);
    ASSERT_EQ(KSsetSizedPointerPrx(env, text, 4, &n), 0);
    EXPECT_EQ(n, 2);
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    int32_t pos = 1, cnt = 3;
    const double put[3] = {7.0, 8.0, 9.0};
    // Three doubles need 24 bytes and the size is 16. The transfer is refused as a whole, not
    // shortened, so even room[0] keeps its old value.
    EXPECT_EQ(PUTPTRVALS(&handle, &pos, &cnt, put), 1);
    EXPECT_EQ(room[0], 1.0);
    EXPECT_EQ(room[2], 3.0);
    double got[3] = {-1.0, -1.0, -1.0};
    EXPECT_EQ(GETPTRVALS(&handle, &pos, &cnt, got), 1);
    EXPECT_EQ(got[0], -1.0);
    cnt = 2;
    // Two doubles fill the 16 bytes exactly, which is still allowed.
    EXPECT_EQ(PUTPTRVALS(&handle, &pos, &cnt, put), 0);
    EXPECT_EQ(room[1], 8.0);
    EXPECT_EQ(room[2], 3.0);
    pos = 2;
    cnt = 5;
    // Five characters, the closing NUL among them, do not fit into 4 bytes, and again nothing is
    // written.
    EXPECT_EQ(PUTPTRSET(&handle, &pos, &cnt, "X\nY\n"), 1);
    EXPECT_EQ(text[0], 'A');
    // Names are read no further than the size.
    char names[3 * 4];
    int32_t room_names = 3, width = 4, stored = 0, found = 0;
    EXPECT_EQ(GETPTRNAMES(&handle, &pos, &room_names, &width, names, &stored, &found), 0);
    EXPECT_EQ(found, 2);
    // The first 4 bytes are A, a line feed, B and C. The size ends the second name as a NUL would,
    // so D and E are not read; both names are padded with blanks to the width of 4.
    EXPECT_EQ(std::string(names, 8), "A   BC  ");
}

TEST_F(PraxdTest, PointerNamesAreReadLineByLine) {
    // Each kind of line is here: a blank inside a name is dropped (AB), CR LF ends a line like LF,
    // empty lines give no name, and EFGHIJ is cut to the width of 4.
    const char text[] = "A B\nCD\r\n\r\n\r\nEFGHIJ";
    int n = 0;
    KSsetPointerPrx(env, const_cast<char*>(text), &n);
    intptr_t handle = reinterpret_cast<intptr_t>(env);
    int32_t pos = 1;
    int32_t width = 4;
    int32_t room = 2;
    int32_t stored = -1;
    int32_t found = -1;
    char names[12];
    std::memset(names, '#', sizeof names);
    EXPECT_EQ(GETPTRNAMES(&handle, &pos, &room, &width, names, &stored, &found), 0);
    EXPECT_EQ(std::string(names, 8), "AB  CD  ");
    EXPECT_EQ(stored, 2);
    // found counts the names in the text even when room holds fewer, so a caller can see that 2 of
    // 3 were stored and ask again with more room, as below.
    EXPECT_EQ(found, 3);
    room = 3;
    EXPECT_EQ(GETPTRNAMES(&handle, &pos, &room, &width, names, &stored, &found), 0);
    EXPECT_EQ(std::string(names, 12), "AB  CD  EFGH");
    EXPECT_EQ(stored, 3);
}

// What solver_callback returns next; 1 asks for an interrupt. It is shared by the process, so the
// test must end with it back at 0.
int g_answer = 0;
int solver_callback(pPrxEnv, int zero, void*) {
    EXPECT_EQ(zero, 0);
    return g_answer;
}

TEST_F(PraxdTest, StatusValues) {
    int i = -1;
    double d = -1.0;
    // The target's type goes with the item: a double for 10, an int for 2, 6 and 7. The library
    // sees only an untyped pointer and cannot tell a wrong one.
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 11, &d), 5);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 10, &d), 0);
    EXPECT_EQ(d, 0.0);
    // Items outside the known numbers give 4 and a null target gives 3, so these differ from the 5
    // for item 11.
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 13, &i), 4);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, -1, &i), 4);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 0, nullptr), 3);

    intptr_t handle = reinterpret_cast<intptr_t>(env);
    int32_t code = -5;
    double value = 40;
    STATUPD(&handle, &code, &value);  // no solver callback: nothing stored
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 6, &i), 0);
    EXPECT_EQ(i, 0);

    KSsetCallbackSolverPrx(env, solver_callback, nullptr);
    STATUPD(&handle, &code, &value);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 6, &i), 0);
    // The same update is now kept: the value passed as a double comes back as an int under item 6,
    // while item 2 below is unchanged.
    EXPECT_EQ(i, 40);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 2, &i), 0);
    EXPECT_EQ(i, 0);

    // One interrupt answer lasts until the next solve starts.
    int32_t flag = -1;
    g_answer = 1;
    code = 1024;
    STATUPD(&handle, &code, &value);
    // The callback answers 0 on the second update, but this does not withdraw the 1 it gave
    // before.
    g_answer = 0;
    STATUPD(&handle, &code, &value);
    USERINTERRUPT(&handle, &flag);
    EXPECT_EQ(flag, 1);
    // Code 0 with value 0 marks the start of a solve and drops the kept answer; as the callback
    // now answers 0, the flag stays clear.
    code = 0;
    value = 0;
    STATUPD(&handle, &code, &value);
    USERINTERRUPT(&handle, &flag);
    EXPECT_EQ(flag, 0);

    int32_t ints[16] = {};
    double doubles[4] = {0.5, 12.0, 3e35, 11.0};
    ints[3] = 77;
    g_answer = 1;
    // The values come in through the two arrays: ints[3] is read back as item 7 and doubles[1] as
    // item 10. The callback's answer goes out through ints[5].
    NWATSUPC(&handle, ints, doubles);
    EXPECT_EQ(ints[5], 1);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 7, &i), 0);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 10, &d), 0);
    EXPECT_EQ(d, 12.0);
    EXPECT_EQ(KSgetCallbackInfoPrx(env, 11, &d), 5);
    g_answer = 0;
}

TEST(PraxdVersion, VersionText) {
    char text[32];
    EXPECT_EQ(KSgetVersionPrx(text, sizeof text), 0);
    EXPECT_STREQ(text, "19.0.0.55");
}

}  // namespace

namespace {

// C is asked for when GO runs. An answer of 3 makes the objective 3 * X with X at most 2, hence
// the 6.000000 that the tests look for.
const char kAskedModel[] = "MODEL:\nDATA:\nC = ?;\nENDDATA\nMAX = C * X;\nX <= 2;\nEND\nTERSE\nGO\n";

TEST_F(PraxdTest, RunTimeValueIsAnsweredByTheNextScriptLine) {
    ErrorLog log;
    KSsetCallbackErrorPrx(env, record_error, &log);
    ASSERT_EQ(run(std::string(kAskedModel) + "3\nQUIT\n"), 0);
    EXPECT_NE(out.find("\nC ?\n"), std::string::npos);
    EXPECT_NE(out.find("Objective value:                                  6.000000"), std::string::npos);
    EXPECT_TRUE(log.calls.empty());  // no 73, and the answer never ran as a command (117)
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST_F(PraxdTest, RunTimeValueFromALineSourceAndCancelAtItsEnd) {
    // The first GO takes "x", which is refused once, and then "3". The second GO asks again when
    // the list is empty and the source returns 1.
    std::vector<std::string> lines = {"MODEL:", "DATA:", "C = ?;", "ENDDATA", "MAX = C * X;", "X <= 2;",
                                      "END", "TERSE", "GO", "x", "3", "GO"};
    ErrorLog log;
    KSsetCallbackErrorPrx(env, record_error, &log);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KSexecuteInputPrx(env, lines_from_vector, &lines), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count("Invalid number, please retry!"), 1u);
    EXPECT_NE(out.find("Objective value:                                  6.000000"), std::string::npos);
    // The second GO asks again; the input has ended, so the question is cancelled.
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, 73);
}

}  // namespace
