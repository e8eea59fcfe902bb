// A line continued by several writes without a line end (the CALC @WRITE
// items): a piece ended by its terminator keeps its trailing blanks, to the
// screen and to files alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

namespace {

class ContinuedLine : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
    }
    PRXTYPE& st() { return *st_; }
    std::unique_ptr<PRXTYPE> st_;
};

TEST_F(ContinuedLine, TerminatedPieceKeepsItsBlanks) {
    OutputCapture cap;
    WRITE_LINE(st(), st().SCRUNIT, "X = \0", 5, 0);
    WRITE_LINE(st(), st().SCRUNIT, "5  \0   ", 7, 0);
    WRITE_LINE(st(), st().SCRUNIT, "end  ", 5, 1);
    EXPECT_EQ(cap.text(), "X = 5  end");
}

TEST_F(ContinuedLine, FilesKeepTheBlanksToo) {
    const std::string path = std::string(::testing::TempDir()) + "continued_line.txt";
    UNIT unit = FILE_OPEN(path.c_str(), "w");
    ASSERT_NE(unit, 0);
    WRITE_LINE(st(), unit, "A  \0", 4, 0);
    WRITE_LINE(st(), unit, "B\0", 2, 0);
    FILE_CLOSE(unit);
    EXPECT_EQ(test_files::read_file(path), "A  B");
    std::remove(path.c_str());
}

}  // namespace
