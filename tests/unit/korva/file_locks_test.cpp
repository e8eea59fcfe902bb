// Locks of files that several runs update or append to: the lock file
// beside a workbook, its wait and its end, and streams that append whole
// lines under the file's lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_locks.h"
#include "platform/files/replacing_files.h"
#include "tests/unit/korva/scratch_folder_test_support.h"

namespace {

class FileLocksTest : public ScratchFolderTest {
protected:
    FileLocksTest() : ScratchFolderTest("file_locks") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        ::unsetenv("PRAXO_LOCK_WAIT");
    }
    void TearDown() override {
        ::unsetenv("PRAXO_LOCK_WAIT");
        ScratchFolderTest::TearDown();
    }
};

TEST_F(FileLocksTest, TheWaitComesFromTheSetting) {
    EXPECT_EQ(file_lock_seconds(), kFileLockSeconds);
    EXPECT_EQ(file_lock_note(), "locked by another process: waited 30 seconds");
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {{"1", 1}, {"0.25", 0.25}, {"0", 0}, {"-1", kFileLockSeconds}, {"soon", kFileLockSeconds},
                 {"2x", kFileLockSeconds}, {"", kFileLockSeconds}, {"nan", kFileLockSeconds}, {"1e9", 86400}};
    for (const Case& c : cases) {
        ::setenv("PRAXO_LOCK_WAIT", c.text, 1);
        EXPECT_EQ(file_lock_seconds(), c.seconds) << c.text;
    }
    ::setenv("PRAXO_LOCK_WAIT", "1", 1);
    EXPECT_EQ(file_lock_note(), "locked by another process: waited 1 second");
}

TEST_F(FileLocksTest, AnUpdateLockKeepsOthersOutUntilItIsGivenBack) {
    const std::string book = path("book.xlsx");
    std::ofstream(book) << "PK";
    FileUpdateLock first;
    ASSERT_TRUE(first.take(book.c_str(), 0));
    EXPECT_EQ(listing(), ".book.xlsx.lock\nbook.xlsx\n");
    // Another holder (a lock of its own, as another process has) waits and
    // is refused.
    FileUpdateLock second;
    errno = 0;
    EXPECT_FALSE(second.take(book.c_str(), 0.05));
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(listing(), "book.xlsx\n");  // the lock file goes with the lock
    ASSERT_TRUE(second.take(book.c_str(), 0));
    EXPECT_TRUE(second.held());
}

TEST_F(FileLocksTest, AWaiterGetsTheLockOnceItIsGivenBack) {
    // The holder removes the lock file as it gives the lock back: the waiter,
    // which holds the removed file open, makes it anew and holds that, so
    // that a third one is kept out.
    const std::string book = path("book.xlsx");
    std::ofstream(book) << "PK";
    auto first = std::make_unique<FileUpdateLock>();
    ASSERT_TRUE(first->take(book.c_str(), 0));
    FileUpdateLock second;
    bool taken = false;
    std::thread waiter([&] { taken = second.take(book.c_str(), 600); });
    // Mostly given back while the waiter waits; given back before it came,
    // the lock is simply free: it ends the same either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.reset();
    waiter.join();
    ASSERT_TRUE(taken);
    EXPECT_EQ(listing(), ".book.xlsx.lock\nbook.xlsx\n");
    FileUpdateLock third;
    EXPECT_FALSE(third.take(book.c_str(), 0));
    second.release();
    EXPECT_TRUE(third.take(book.c_str(), 0));
}

TEST_F(FileLocksTest, TheLockOfALinkedFileLiesBesideTheFileItLeadsTo) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0700), 0);
    std::ofstream(path("real/book.xlsx")) << "PK";
    ASSERT_EQ(::symlink("real/book.xlsx", path("link.xlsx").c_str()), 0);
    FileUpdateLock through_link;
    ASSERT_TRUE(through_link.take(path("link.xlsx").c_str(), 0));
    FileUpdateLock direct;
    EXPECT_FALSE(direct.take(path("real/book.xlsx").c_str(), 0));
    struct stat info {};
    EXPECT_EQ(::lstat(path("real/.book.xlsx.lock").c_str(), &info), 0);
}

TEST_F(FileLocksTest, ALinkPlantedAsTheLockFileIsNotFollowed) {
    // A symbolic link under the lock file's name would have the open create
    // a file where it leads: the workbook itself is locked instead.
    const std::string book = path("book.xlsx");
    std::ofstream(book) << "PK";
    ASSERT_EQ(::symlink("elsewhere", path(".book.xlsx.lock").c_str()), 0);
    FileUpdateLock lock;
    ASSERT_TRUE(lock.take(book.c_str(), 0));
    struct stat info {};
    EXPECT_NE(::stat(path("elsewhere").c_str(), &info), 0);
    // Its lock keeps another out all the same.
    FileUpdateLock other;
    EXPECT_FALSE(other.take(book.c_str(), 0));
    lock.release();
    EXPECT_EQ(listing(), ".book.xlsx.lock\nbook.xlsx\n");  // the planted link stays
}

TEST_F(FileLocksTest, RunsAppendingToOneFileCutIntoNoLine) {
    // Four writers (streams of their own, as four runs have) append long
    // lines to one file at the same time, in pieces of more than the
    // stream's megabyte: every line arrives whole.
    const std::string log = path("log.txt");
    std::ofstream(log) << "first\n";
    constexpr int kWriters = 4, kLines = 30000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            FILE* f = open_appending(log.c_str(), "a");
            ASSERT_NE(f, nullptr);
            const std::string tail(60, static_cast<char>('a' + w));
            for (int i = 0; i < kLines; ++i) std::fprintf(f, "writer %d line %d %s end\n", w, i, tail.c_str());
            EXPECT_EQ(close_replacing(f), 0);
        });
    for (std::thread& t : writers) t.join();
    std::istringstream text(contents(log));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "first");
    std::vector<int> next(kWriters, 0);
    const std::regex whole("writer ([0-9]) line ([0-9]+) ([a-d])+ end");
    int bad = 0;
    while (std::getline(text, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, whole) || line.size() != line.find(" end") + 4) {
            ++bad;
            continue;
        }
        const int w = std::stoi(m[1]);
        // Each writer's lines in their order, none lost.
        EXPECT_EQ(std::stoi(m[2]), next[static_cast<size_t>(w)]++);
    }
    EXPECT_EQ(bad, 0);
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[static_cast<size_t>(w)], kLines) << w;
}

TEST_F(FileLocksTest, AnAppendingStreamKeepsALastLineWithoutItsEnd) {
    const std::string log = path("log.txt");
    FILE* f = open_appending(log.c_str(), "a+");
    ASSERT_NE(f, nullptr);
    std::fputs("one\ntwo", f);
    // It is the file it writes to (DIV onto a file being taken is refused).
    struct stat target {}, named {};
    ASSERT_TRUE(replacing_target_stat(f, target));
    ASSERT_EQ(::stat(log.c_str(), &named), 0);
    EXPECT_EQ(target.st_ino, named.st_ino);
    EXPECT_EQ(close_replacing(f), 0);
    EXPECT_EQ(contents(log), "one\ntwo");
    EXPECT_EQ(listing(), "log.txt\n");  // no lock file: the file itself is locked
}

TEST_F(FileLocksTest, AnAppendWaitsForTheFilesLockAndFailsWhenItStaysTaken) {
    const std::string log = path("log.txt");
    std::ofstream(log) << "kept\n";
    const int holder = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ::setenv("PRAXO_LOCK_WAIT", "0.05", 1);
    errno = 0;
    EXPECT_EQ(open_appending(log.c_str(), "a"), nullptr);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Given back while the open waits: the open gets it.
    ::setenv("PRAXO_LOCK_WAIT", "600", 1);
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::flock(holder, LOCK_UN);
    });
    FILE* f = open_appending(log.c_str(), "a");
    giver.join();
    ASSERT_NE(f, nullptr);
    std::fputs("added\n", f);
    // Taken again before the stream puts out its lines, and kept: the close
    // fails and nothing is written.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ::setenv("PRAXO_LOCK_WAIT", "0.05", 1);
    EXPECT_NE(close_replacing(f), 0);
    EXPECT_EQ(contents(log), "kept\n");
    ::close(holder);
}

TEST_F(FileLocksTest, NamesThatAreNoFileAreAppendedToDirectly) {
    FILE* f = open_appending("/dev/null", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("nothing\n", f);
    EXPECT_EQ(close_replacing(f), 0);
    EXPECT_EQ(open_appending(path("missing/log.txt").c_str(), "a"), nullptr);
}

}  // namespace
