// The engine's main routine: work-array sizing, the banner, the start-up
// command file and the clean-up after QUIT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/praxd.h"
#include "engine/session/main_routine.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the test body in a fresh scratch directory (AUTOPX.DAT is looked for
// in the current directory).
class ScratchDirectory {
public:
    ScratchDirectory() {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and not a literal.
        char pattern[] = "/tmp/praxo_main_XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ScratchDirectory() {
        // Leave the directory before deleting it; otherwise the process would be left in a
        // directory that no longer exists, and later tests would fail when they ask for their
        // current path.
        fs::current_path(old_);
        fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    fs::path old_;
};

using test_files::read_file;

TEST(WorkArraySizing, WholeLimitWhenAvailable) {
    const int64_t words = WORK_ARRAY_WORDS(32, [](int64_t) { return true; });
    // A size granted at the first try is kept whole: 32 * 262144 = 8388608 words, with no ninety
    // percent taken.
    EXPECT_EQ(words, 32 * 262144);
    EXPECT_EQ(words % 8, 0);
}

TEST(WorkArraySizing, BisectsAndKeepsNinetyPercent) {
    const int64_t limit = 1000003;  // the largest size that can be had
    int64_t largest_success = 0;
    int64_t smallest_failure = INT64_MAX;
    const int64_t words = WORK_ARRAY_WORDS(64, [&](int64_t w) {
        const bool ok = w <= limit;
        // The probe records the bracket the search has reached. Its two ends must finish no more
        // than 10000 words apart.
        if (ok && w > largest_success) largest_success = w;
        if (!ok && w < smallest_failure) smallest_failure = w;
        return ok;
    });
    EXPECT_LE(smallest_failure - largest_success, 10000);
    // The product is formed in single precision and then cut down to a multiple of 8, and double
    // arithmetic could truncate to another count. With a largest success of 995000, 0.9 gives
    // 895500, and 895500 / 8 * 8 in integers gives 895496.
    const int64_t expected = (static_cast<int64_t>(0.9f * static_cast<float>(largest_success)) / 8) * 8;
    EXPECT_EQ(words, expected);
    EXPECT_EQ(words % 8, 0);
    EXPECT_LE(words, limit);
}

TEST(WorkArraySizing, NothingBelowTheMinimum) {
    // Sizes under 64000 would be granted here, yet the answer is 0: the search gives up and does
    // not settle for a smaller array.
    EXPECT_EQ(WORK_ARRAY_WORDS(32, [](int64_t w) { return w < 64000; }), 0);
}

TEST(WorkArraySizing, HugeLimitsStayWithin32BitPositions) {
    int64_t largest_trial = 0;
    // Refusing every size keeps the search from ending early on a success; the result is ignored,
    // as only the largest size asked for matters.
    WORK_ARRAY_WORDS(INT32_MAX, [&](int64_t w) {
        largest_trial = std::max(largest_trial, w);
        return false;
    });
    EXPECT_LE(largest_trial, WORK_ARRAY_MAX_WORDS);
}

TEST(Banner, VersionLines) {
    char first[200];
    char second[200];
    BANNER_LINES(first, second, 200);
    EXPECT_STREQ(first, "  PRAXO/WIN32 19.0.0.55 (5 May 2022 )");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(std::string(second).rfind("  KORVA API ", 0), 0u);
    EXPECT_EQ(std::string(second).back(), ')');
}

TEST(MainRoutine, StartupFileEndingInQuitSkipsTheScript) {
    ScratchDirectory dir;
    std::ofstream(dir.path() / "AUTOPX.DAT") << "MODEL:\nX>1;\nEND\nQUIT\n";
    pPrxEnv env = KScreateEnvPrx();
    testing::internal::CaptureStdout();
    EXPECT_EQ(KSexecuteScriptPrx(env, "LOOK ALL\nQUIT\n"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // LOOK ALL would list the model as "1]X>1;", so its absence shows that the script was not
    // reached.
    EXPECT_EQ(out.find("1]X>1;"), std::string::npos);
    KSdeleteEnvPrx(env);
}

TEST(MainRoutine, ScriptFollowsTheStartupFile) {
    ScratchDirectory dir;
    std::ofstream(dir.path() / "AUTOPX.DAT") << "MODEL:\nX>1;\nEND\n";
    pPrxEnv env = KScreateEnvPrx();
    testing::internal::CaptureStdout();
    EXPECT_EQ(KSexecuteScriptPrx(env, "LOOK ALL\nQUIT\n"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The model entered by the start-up file is still current when the script's LOOK ALL runs.
    EXPECT_NE(out.find("1]X>1;"), std::string::npos);
    KSdeleteEnvPrx(env);
}

TEST(MainRoutine, OpenDiversionsAreClosedAfterQuit) {
    ScratchDirectory dir;
    pPrxEnv env = KScreateEnvPrx();
    testing::internal::CaptureStdout();
    // The second DIV opens while the first is still in force, and the script ends neither, so both
    // files are open when QUIT is read.
    EXPECT_EQ(KSexecuteScriptPrx(env, "DIV one.txt\nTIME\nDIV two.txt\nTIME\nQUIT\n"), 0);
    testing::internal::GetCapturedStdout();
    // Closed files: their whole content is on disk.
    EXPECT_NE(read_file(dir.path() / "one.txt").find("Cumulative HR:MIN:SEC"), std::string::npos);
    EXPECT_NE(read_file(dir.path() / "two.txt").find("Cumulative HR:MIN:SEC"), std::string::npos);
    KSdeleteEnvPrx(env);
}

TEST(MainRoutine, WorkArrayExistsOnlyDuringTheRun) {
    ScratchDirectory dir;
    auto st = std::make_unique<PRXTYPE>();
    INIT(*st);
    st->MXMEMB = 1;
    intptr_t link = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PRAXO(*st, link), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("  PRAXO/WIN32 19.0.0.55 (5 May 2022 )\n", 0), 0u);
    // MXMEMB of 1 gives 1 * 262144 words. The size stays readable after the run, while the array's
    // address and KSMODEL are back at 0.
    EXPECT_EQ(st->POOLSIZE, 262144);
    EXPECT_EQ(st->WORKADDR, 0);
    EXPECT_EQ(st->KSMODEL, 0);
}

}  // namespace
