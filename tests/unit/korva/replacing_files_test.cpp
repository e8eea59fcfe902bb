// Files written through a temporary file beside the target, and opens that
// never wait on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/replacing_files.h"

namespace {

class ReplacingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/replacing_files_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static std::string contents(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the folder, one a line, sorted.
    std::string listing() const {
        std::string names;
        FILE* ls = ::popen(("ls -A '" + dir_ + "'").c_str(), "r");
        for (int c; (c = std::fgetc(ls)) != EOF;) names += static_cast<char>(c);
        ::pclose(ls);
        return names;
    }
    std::string dir_;
};

TEST_F(ReplacingFilesTest, WholeFileReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string target = path("model.mps");
    std::ofstream(target) << "earlier\n";
    EXPECT_TRUE(write_whole_file(target.c_str(), "NAME\nENDATA\n", 12));
    EXPECT_EQ(contents(target), "NAME\nENDATA\n");
    EXPECT_EQ(listing(), "model.mps\n");
}

TEST_F(ReplacingFilesTest, WholeFileOntoAFullDeviceFails) {
    const std::string text(100000, 'x');
    EXPECT_FALSE(write_whole_file("/dev/full", text.data(), text.size()));
}

TEST_F(ReplacingFilesTest, WholeFileInAMissingFolderFailsAndCreatesNothing) {
    EXPECT_FALSE(write_whole_file(path("no/such.mps").c_str(), "x", 1));
    EXPECT_EQ(listing(), "");
}

TEST_F(ReplacingFilesTest, APipeNobodyWritesIsNotOpenedForReading) {
    const std::string pipe = path("in.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "r"), nullptr);
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "w+"), nullptr);
}

TEST_F(ReplacingFilesTest, APipeIsOpenedForWritingOnlyWhileSomebodyReadsIt) {
    const std::string pipe = path("out.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(open_without_waiting(pipe.c_str(), "w"), nullptr);
    EXPECT_EQ(open_replacing(pipe.c_str(), "w"), nullptr);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE* stream = open_replacing(pipe.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("through the pipe\n", stream);
    EXPECT_EQ(close_replacing(stream), 0);
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got - 1), 17);
    EXPECT_STREQ(got, "through the pipe\n");
    ::close(reader);
}

TEST_F(ReplacingFilesTest, AFailedReadIsNoFailedWrite) {
    FILE* folder = open_without_waiting(dir_.c_str(), "r");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::fgetc(folder), EOF);
    EXPECT_NE(std::ferror(folder), 0);
    EXPECT_EQ(close_replacing(folder), 0);
}

}  // namespace
