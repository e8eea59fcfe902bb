// The line source of the model-file readers: every line end (LF, CRLF, CR,
// also a CRLF split between two pieces read), a last line without its end,
// gzip-compressed files, and lines too long to be a model's.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "korva_mps_reader.h"
#include "lp_test_support.h"

namespace {

std::vector<std::string> lines_of(const std::string& file, bool* unended = nullptr) {
    korva::ModelFileLines lines(file.c_str());
    EXPECT_TRUE(lines.opened());
    std::vector<std::string> out;
    for (std::string line; lines.next(line);) out.push_back(line);
    EXPECT_FALSE(lines.read_failed());
    EXPECT_FALSE(lines.too_long());
    if (unended != nullptr) *unended = lines.last_line_unended();
    return out;
}

TEST(ModelFileLines, EveryLineEndEndsALine) {
    lp_test::TempDir dir;
    const std::string file = dir.file("ends.txt");
    std::ofstream(file, std::ios::binary) << "a\nb\r\nc\rd\n\ne";
    bool unended = false;
    EXPECT_EQ(lines_of(file, &unended), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(unended);
    std::ofstream(file, std::ios::binary) << "a\r\n";
    EXPECT_EQ(lines_of(file, &unended), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(unended);
}

TEST(ModelFileLines, ACrlfSplitBetweenTwoPiecesIsOneLineEnd) {
    lp_test::TempDir dir;
    const std::string file = dir.file("split.txt");
    // The pieces read are 64 KiB: the CR is the last byte of the first one.
    const std::string first(65535, 'x');
    std::ofstream(file, std::ios::binary) << first << "\r\nnext\r\n";
    EXPECT_EQ(lines_of(file), (std::vector<std::string>{first, "next"}));
}

TEST(ModelFileLines, ACompressedFileReadsAsItsText) {
    lp_test::TempDir dir;
    const std::string file = dir.file("model.mps.gz");
    gzFile out = gzopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzputs(out, "NAME\nROWS\r\nENDATA\n");
    gzclose(out);
    EXPECT_EQ(lines_of(file), (std::vector<std::string>{"NAME", "ROWS", "ENDATA"}));
}

TEST(ModelFileLines, ALineTooLongEndsTheReading) {
    lp_test::TempDir dir;
    const std::string file = dir.file("long.txt");
    std::ofstream(file, std::ios::binary) << "first\n" << std::string(korva::ModelFileLines::kMaxLine + 1, 'x') << "\n";
    korva::ModelFileLines lines(file.c_str());
    std::string line;
    EXPECT_TRUE(lines.next(line));
    EXPECT_EQ(line, "first");
    EXPECT_FALSE(lines.next(line));
    EXPECT_TRUE(lines.too_long());
}

TEST(ModelFileLines, AMissingFileIsNotOpened) {
    lp_test::TempDir dir;
    korva::ModelFileLines lines(dir.file("none.mps").c_str());
    EXPECT_FALSE(lines.opened());
    std::string line;
    EXPECT_FALSE(lines.next(line));
}

}  // namespace
