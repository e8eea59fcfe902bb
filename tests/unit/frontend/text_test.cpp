// Text services of the text windows and the px4 document format.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frontend/shell/tolerances.h"
#include "frontend/views/compound_file.h"
#include "frontend/views/text_logic.h"
#include "engine/kernel/prxtype.h"

TEST(Listing, PrefixesAreStripped) {
    EXPECT_EQ(StripListingLineNumbers("  12 ]MAX = X;\n  13 ] X < 4;\n"), "MAX = X;\n X < 4;\n");
    EXPECT_EQ(StripListingLineNumbers("12 X\nplain ] text\n"), "12 X\nplain ] text\n");
    EXPECT_EQ(StripListingLineNumbers("]a"), "a");
    std::string s = "  1 ]ab\n";
    int count = 0;
    StripListingLineNumbers(s.data(), count);
    EXPECT_EQ(count, 4);  // "ab\n" and the NUL
}

TEST(LineBreaks, AsDataFilesLoad) {
    std::string out;
    EXPECT_TRUE(NormalizeLineBreaks("a\r\r\nb\nc\rd\r\n", out));
    EXPECT_EQ(out, "a\r\nb\r\nc\rd\r\n");
    EXPECT_FALSE(NormalizeLineBreaks("only\rcr", out));
}

TEST(Titles, Kinds) {
    EXPECT_EQ(TextWindowTitle(1, NewWindowName(3)), "Praxo Model - Praxo3");
    EXPECT_EQ(TextWindowTitle(3, "Command"), "Command Window");
    EXPECT_EQ(TextWindowTitle(4, "transport"), "Solution Report - transport");
    EXPECT_EQ(TextWindowTitle(0, "x"), "x");
    EXPECT_EQ(TextWindowTitle(9, ""), "Praxo Data");
}

TEST(Trimming, KeepsExactlyTheNewestLinesWhole) {
    std::string text;
    const std::string longline(1000, 'L');
    for (int i = 0; i < 12; ++i) text += (i == 10 ? longline : "line" + std::to_string(i)) + "\r\n";
    text += ": ";
    const int lines = CountLines(text, "\r\n");
    ASSERT_EQ(lines, 13);
    const int kept = 5;
    std::string t = DropLeadingLines(text, lines - kept, "\r\n");
    EXPECT_EQ(CountLines(t, "\r\n"), kept);
    EXPECT_NE(t.find(longline + "\r\n"), std::string::npos);  // not cut at 400
    EXPECT_EQ(DropLeadingLines(text, 99, "\r\n"), "");
}

TEST(Parentheses, MatchAndNearest) {
    std::string t = "x = (a + (b)) ! (comment; y = 'q(';";
    BlankCommentsAndQuotes(t);
    EXPECT_EQ(t.find("comment"), std::string::npos);
    int open = -1, close = -1;
    EXPECT_TRUE(FindMatchingParentheses(t, 13, open, close));  // after the last ")"
    EXPECT_EQ(open, 4);
    EXPECT_EQ(close, 12);
    EXPECT_FALSE(FindMatchingParentheses(t, 1, open, close));
    int target = -1;
    EXPECT_TRUE(MatchParenthesis(t, 7, 7, target));  // caret inside: nearest
    EXPECT_EQ(target, 9);
    EXPECT_TRUE(MatchParenthesis(t, 9, 10, target));  // selected "(": its partner
    EXPECT_EQ(target, 11);
    EXPECT_FALSE(MatchParenthesis("no parens", 0, 0, target));
}

TEST(PlainFiles, WrittenExactlyAndReplacedWhole) {
    const std::string dir = testing::TempDir() + "praxo_plain_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "m.prx";
    std::ofstream(path) << "old content that is longer";
    std::string error;
    EXPECT_EQ(WritePlainTextFile(path, "MAX = X;\n", error), 9);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes, error));
    EXPECT_EQ(bytes, "MAX = X;\n");
    // A file of a window's text ends its last line too, and holds no NUL.
    EXPECT_EQ(WindowTextAsFile("MAX = X;\r\nEND"), "MAX = X;\nEND\n");
    EXPECT_EQ(WindowTextAsFile("MAX = X;\r\nEND\r\n"), "MAX = X;\nEND\n");
    EXPECT_EQ(WindowTextAsFile(""), "");
    // Windows hold CR LF; files get line feeds, a lone CR stays.
    EXPECT_EQ(ToLineFeeds("MAX = X;\r\nX <= 2;\r\n\rEND\r"), "MAX = X;\nX <= 2;\n\rEND\r");
    EXPECT_FALSE(std::filesystem::exists(path + ".praxo-tmp"));
}

// Kernel files report a size of 0: a short one is read whole, an endless
// one is refused at the limit instead of read for ever.
TEST(PlainFiles, FilesOfUnknownSizeAreReadUpToTheLimit) {
    std::string bytes, error;
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", bytes, error));
    EXPECT_NE(bytes.find("Pid:"), std::string::npos);
    EXPECT_FALSE(ReadWholeFile("/proc/self/pagemap", bytes, error));
    EXPECT_EQ(error, "a file of unknown size, longer than 16 MiB");
    EXPECT_TRUE(bytes.empty());
}

TEST(PlainFiles, FailureIsReportedAndOldFileKept) {
    std::string error;
    EXPECT_EQ(WritePlainTextFile("/nonexistent-dir/m.prx", "x", error), -1);
    EXPECT_FALSE(error.empty());
    if (geteuid() == 0) return;  // root writes anywhere
    const std::string dir = testing::TempDir() + "praxo_ro_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "m.pxd") << "keep";
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(WritePlainTextFile(dir + "m.pxd", "new", error), -1);
    chmod(dir.c_str(), 0755);
    std::string bytes;
    ReadWholeFile(dir + "m.pxd", bytes, error);
    EXPECT_EQ(bytes, "keep");
}

// A plain file's text: one zero byte that ends the file is its terminator
// (the text reads whole); any other zero byte is reported with its line (as
// the engine counts lines: LF, CR LF and CR), so that the file is refused
// rather than shown cut at it.
TEST(PlainFiles, ZeroByteEndsTheTextOrRefusesTheFile) {
    const struct {
        std::string bytes, text;
        int64_t nul_line;
    } cases[] = {
        {"MODEL:\nEND", "MODEL:\nEND", 0},
        {std::string("MODEL:\nEND\0", 11), "MODEL:\nEND", 0},
        {std::string("MODEL:\r\nX;\r\0 Y;\nEND\n", 20), "", 3},
        {std::string("\0\0", 2), "", 1},
        {std::string("a\rb\n\nc\0d\0", 9), "", 4},
    };
    for (const auto& c : cases) {
        int64_t nul_line = -1;
        const std::string text = PlainFileText(c.bytes, nul_line);
        EXPECT_EQ(nul_line, c.nul_line) << c.bytes;
        if (c.nul_line == 0) {
            EXPECT_EQ(text, c.text);
        }
    }
    EXPECT_NE(NulLineMessage("/m/x.prx", 3).find("    /m/x.prx\nA zero byte (NUL) on line number: 3\n"),
              std::string::npos);
    // The same in the plain stream of a compound file: refused with its line.
    std::string file, error, text;
    bool rich = true;
    ASSERT_TRUE(WriteCompoundFile("CONTENTS", std::string("one\ntw\0o\n", 9), file, error));
    EXPECT_FALSE(ReadModelDocument(file, text, rich, error));
    EXPECT_EQ(error, "A zero byte (NUL) on line number: 2");
}

TEST(ModelDocument, RoundTripsSmallAndLarge) {
    for (size_t size : {size_t{0}, size_t{50}, size_t{5000}, size_t{200000}}) {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i) text += "X" + std::to_string(i) + " <= {10}; \\ !c;\r\n";
        text += "\tend";
        std::string file, error, back;
        bool rich = false;
        ASSERT_TRUE(BuildModelDocument(text, file, error));
        EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xD0);
        ASSERT_TRUE(ReadModelDocument(file, back, rich, error)) << error;
        EXPECT_TRUE(rich);
        EXPECT_EQ(back, text);
    }
}

TEST(ModelDocument, StreamWithoutMarkerIsPlainText) {
    std::string file, error, text;
    bool rich = true;
    ASSERT_TRUE(WriteCompoundFile("CONTENTS", "short text", file, error));
    ASSERT_TRUE(ReadModelDocument(file, text, rich, error));
    EXPECT_FALSE(rich);
    EXPECT_EQ(text, "short text");
    EXPECT_FALSE(ReadModelDocument(std::string(600, '\xD0'), text, rich, error));
    EXPECT_FALSE(ReadModelDocument(file.substr(0, 700), text, rich, error));
}

TEST(ModelDocument, RichTextSubset) {
    EXPECT_EQ(RichTextToText("{\\rtf1{\\fonttbl{\\f0 Courier;}}\\f0 a\\'e9\\{b\\}\\par\nc\\tab d}"),
              "a\xE9{b}\r\nc\td");
}

TEST(Tolerances, SnapshotFromEngine) {
    CPRAXOTolerances empty;
    EXPECT_FALSE(empty.Filled());
    std::vector<char> block(static_cast<size_t>(SIZEOFPRXTYPE()));
    PRXTYPE& st = *reinterpret_cast<PRXTYPE*>(block.data());
    INIT(st);
    CPRAXOTolerances t(&st);
    EXPECT_EQ(t.count, 139);
    EXPECT_EQ(t.defaultInt[CPRAXOTolerances::SLOT_MXMEMB], 32);
    t.currentInt[CPRAXOTolerances::SLOT_MXMEMB] = 64;
    t.SaveToEngine(st);
    CPRAXOTolerances again(&st);
    EXPECT_EQ(again.currentInt[CPRAXOTolerances::SLOT_MXMEMB], 64);
    again.SetDefaults();
    again.SaveToEngine(st);
    EXPECT_EQ(CPRAXOTolerances(&st).currentInt[CPRAXOTolerances::SLOT_MXMEMB], 32);
}
