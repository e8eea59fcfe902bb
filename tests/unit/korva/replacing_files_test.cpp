// Files written through a temporary file beside the target, and opens that
// never wait on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/replacing_files.h"
#include "tests/unit/korva/scratch_folder_test_support.h"

namespace {

// The base class supplies the scratch folder and its helpers. listing() gives one name per line,
// so comparing it whole also reveals a leftover temporary file.
class ReplacingFilesTest : public ScratchFolderTest {
protected:
    ReplacingFilesTest() : ScratchFolderTest("replacing_files") {}
};

TEST_F(ReplacingFilesTest, WholeFileReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string target = path("model.mps");
    // The unnamed stream is destroyed at the end of the statement, so the old contents are on disk
    // before the replacement starts.
    std::ofstream(target) << "earlier\n";
    // The length is 5 + 7 = 12 bytes, without the terminating zero.
    EXPECT_TRUE(write_whole_file(target.c_str(), "NAME\nENDATA\n", 12));
    EXPECT_EQ(contents(target), "NAME\nENDATA\n");
    EXPECT_EQ(listing(), "model.mps\n");
}

TEST_F(ReplacingFilesTest, ALinkIsWrittenThroughAndStaysALink) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0700), 0);
    std::ofstream(path("real/model.mps")) << "earlier\n";
    // A relative link is resolved from the folder that holds it, not from the working directory.
    // The second link adds an absolute step in front of it, and the third points to a file that
    // does not exist yet and has to be created.
    ASSERT_EQ(::symlink("real/model.mps", path("relative.mps").c_str()), 0);
    ASSERT_EQ(::symlink(path("relative.mps").c_str(), path("chained.mps").c_str()), 0);
    ASSERT_EQ(::symlink("real/new.mps", path("dangling.mps").c_str()), 0);
    EXPECT_TRUE(write_whole_file(path("chained.mps").c_str(), "NAME\n", 5));
    EXPECT_TRUE(write_whole_file(path("dangling.mps").c_str(), "ROWS\n", 5));
    EXPECT_EQ(contents(path("real/model.mps")), "NAME\n");
    EXPECT_EQ(contents(path("real/new.mps")), "ROWS\n");
    struct stat info {};
    for (const char* link : {"relative.mps", "chained.mps", "dangling.mps"}) {
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        ASSERT_EQ(::lstat(path(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    // A temporary left beside one of the links would show up here.
    EXPECT_EQ(listing(), "chained.mps\ndangling.mps\nreal\nrelative.mps\n");
}

// In a child process: a file half written through a named temporary (as on a
// file system without unnamed files), then the signal. The child must end by
// the signal and leave the target as it was, with no temporary beside it.
TEST_F(ReplacingFilesTest, ATerminationSignalRemovesTheNamedTemporary) {
    const std::string target = path("model.mps");
    std::ofstream(target) << "earlier\n";
    for (int signal_number : {SIGTERM, SIGHUP}) {
        // The signal must kill a process, so it is raised in a child. Switching to named
        // temporaries there also leaves the parent's own setting unchanged.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(signal_number, SIG_DFL);
            use_named_temporaries();
            FILE* stream = open_replacing(target.c_str(), "w");
            // _exit skips exit handlers and the flushing of stdio buffers copied from the parent.
            // The codes 2 and 3 separate a failed open from a signal that did not end the process.
            if (stream == nullptr) ::_exit(2);
            std::fputs("half a model\n", stream);
            // Pushes the text out of the stdio buffer, so the temporary really holds data when the
            // signal arrives.
            std::fflush(stream);
            ::raise(signal_number);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A handler that cleaned up and then exited normally would fail here; the signal has to
        // take its default effect afterwards.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(contents(target), "earlier\n");
        EXPECT_EQ(listing(), "model.mps\n");
    }
}

// A temporary folder (the semidefinite solver's working folder) goes with a
// termination signal too, and with remove_temporary_folder.
TEST_F(ReplacingFilesTest, ATerminationSignalRemovesTheTemporaryFolder) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(signal_number, SIG_DFL);
            std::string pattern = path("solver-XXXXXX");
            // The X characters are overwritten in place, so from here on pattern holds the real
            // folder name.
            if (!make_temporary_folder(pattern.data())) ::_exit(2);
            struct stat info {};
            // Proves that the folder exists before the signal. Otherwise the empty listing below
            // would also pass if it had never been made.
            if (::stat(pattern.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) ::_exit(3);
            ::raise(signal_number);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(listing(), "");
    }
    std::string pattern = path("solver-XXXXXX");
    ASSERT_TRUE(make_temporary_folder(pattern.data()));
    // Drops the scratch folder's path and the slash after it, leaving the bare name that listing()
    // prints.
    EXPECT_EQ(listing(), pattern.substr(dir_.size() + 1) + "\n");
    remove_temporary_folder(pattern.c_str());
    EXPECT_EQ(listing(), "");
}

// A file-size limit makes the write fail as a full disk does: the program
// goes on, the target keeps its contents, nothing is left.
TEST_F(ReplacingFilesTest, AFileSizeLimitIsAFailedWrite) {
    const std::string target = path("model.mps");
    std::ofstream(target) << "earlier\n";
    // The limit applies to the whole process, and an unprivileged process cannot raise a lowered
    // hard limit again, so only a child gets it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limit are both 4096 bytes, far below the 100000 written. By default,
        // crossing the limit raises SIGXFSZ, which would kill the child.
        const struct rlimit limit {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text(100000, 'x');
        ::_exit(write_whole_file(target.c_str(), text.data(), text.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to exit by itself. Its code is 0 when the write reported failure and 1 when it
    // claimed success.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(target), "earlier\n");
    EXPECT_EQ(listing(), "model.mps\n");
}

TEST_F(ReplacingFilesTest, WholeFileOntoAFullDeviceFails) {
    // Writes to /dev/full fail with "no space left on device", so the error has to reach the
    // return value.
    const std::string text(100000, 'x');
    EXPECT_FALSE(write_whole_file("/dev/full", text.data(), text.size()));
}

TEST_F(ReplacingFilesTest, WholeFileInAMissingFolderFailsAndCreatesNothing) {
    EXPECT_FALSE(write_whole_file(path("no/such.mps").c_str(), "x", 1));
    // The missing parent folder is not created either.
    EXPECT_EQ(listing(), "");
}

TEST_F(ReplacingFilesTest, APipeNobodyWritesIsNotOpenedForReading) {
    const std::string pipe = path("in.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A plain open for reading would block until a writer appears; a null result is expected at
    // once.
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "r"), nullptr);
    // On Linux a pipe opened for both directions opens without a partner, but a later read could
    // then wait on the process itself, so this mode is refused too.
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "w+"), nullptr);
}

TEST_F(ReplacingFilesTest, APipeIsOpenedForWritingOnlyWhileSomebodyReadsIt) {
    const std::string pipe = path("out.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "w"), nullptr);
    EXPECT_EQ(open_replacing(pipe.c_str(), "w"), nullptr);
    // With O_NONBLOCK the reading end opens immediately, even without a writer. It has to stay
    // open until the text has been read.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE* stream = open_replacing(pipe.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("through the pipe\n", stream);
    EXPECT_EQ(close_replacing(stream), 0);
    char got[64] = {};
    // The 17 bytes arrive through the pipe itself, so it was written directly and not replaced by
    // a file. Reading one byte less than the buffer keeps the final zero.
    EXPECT_EQ(::read(reader, got, sizeof got - 1), 17);
    EXPECT_STREQ(got, "through the pipe\n");
    ::close(reader);
}

TEST_F(ReplacingFilesTest, AFailedReadIsNoFailedWrite) {
    // A folder can be opened for reading, but reading from it fails, which sets the stream's error
    // flag without anything having been written.
    FILE* folder = open_without_waiting(dir_.c_str(), "r");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::fgetc(folder), EOF);
    EXPECT_NE(std::ferror(folder), 0);
    // The error flag alone must not count as a failed write, and a stream from
    // open_without_waiting may be closed here too.
    EXPECT_EQ(close_replacing(folder), 0);
}

}  // namespace
