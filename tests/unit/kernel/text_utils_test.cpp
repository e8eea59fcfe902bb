/*
 * Pins down the text, file, sorting and library-loading helpers by calling them with small inputs
 * and comparing exact results. The file tests write raw bytes to the temporary folder and read
 * them back through a UNIT, which is 0 when no file is open and which closing or discarding resets
 * to 0. Output parameters often start with a value the call must overwrite, so a missing write is
 * noticed. The user library tests also catch the message box text through a replaced front-end
 * callback.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/host.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"

namespace {

// ---- text utilities ----

TEST(TextUtilsNextPrime, Table) {
    // The result is the smallest prime not below the argument, while 0 and 1 come back unchanged.
    // 9 and 25 are squares of primes, which a divisor loop stopping short of the root would take
    // for primes. The last case ends on the largest 32-bit integer, itself a prime, so the search
    // must not step past it.
    const int32_t cases[][2] = {{4, 5},     {9, 11},   {25, 29}, {101, 101}, {404, 409}, {2, 2},
                                {1, 1},     {3, 3},    {0, 0},   {5, 5},     {6, 7},     {1000, 1009},
                                {2147483646, 2147483647}};
    for (const auto& c : cases) {
        int32_t p = -7;
        NEXT_PRIME(c[0], p);
        EXPECT_EQ(p, c[1]) << "NEXT_PRIME(" << c[0] << ")";
    }
}

TEST(TextUtilsChars, UpperCharTouchesOnlyLetters) {
    char out = 0;
    UPPER_CHAR(out, 'q');
    EXPECT_EQ(out, 'Q');
    UPPER_CHAR(out, 'Z');
    EXPECT_EQ(out, 'Z');
    // '{' directly follows 'z' in ASCII, so this catches a range check that is one too wide.
    UPPER_CHAR(out, '{');
    EXPECT_EQ(out, '{');
    UPPER_CHAR(out, '\xe4');
    EXPECT_EQ(out, '\xe4');
}

TEST(TextUtilsChars, TextLengthCountsUpToTheTerminator) {
    EXPECT_EQ(TEXT_LENGTH("abc"), 3);
    EXPECT_EQ(TEXT_LENGTH(""), 0);
    const char with_blank[] = "a b\0zz";
    EXPECT_EQ(TEXT_LENGTH(with_blank), 3);
}

// Blanks are trimmed at both ends whatever the flag; the flag only decides the upper-casing. Inner
// blanks stay.
TEST(TextUtilsUpperTextCopy, TrimsAndUpperCases) {
    char target[64];
    UPPER_TEXT_COPY("  ab  ", target, LTRUE);
    EXPECT_STREQ(target, "AB");
    UPPER_TEXT_COPY("  Mixed Case  ", target, LFALSE);
    EXPECT_STREQ(target, "Mixed Case");
    UPPER_TEXT_COPY("     ", target, LTRUE);
    EXPECT_STREQ(target, "");
}

TEST(TextUtilsUpperTextCopy, SameBufferAndAtMost799Characters) {
    char buffer[64] = "   log.txt ";
    UPPER_TEXT_COPY(buffer, buffer, LTRUE);
    EXPECT_STREQ(buffer, "LOG.TXT");
    std::string longtext(900, 'x');
    std::vector<char> out(1000, '#');
    UPPER_TEXT_COPY(longtext.c_str(), out.data(), LTRUE);
    // 900 characters are cut to 799, which with the terminator fill an 800-byte buffer.
    EXPECT_EQ(TEXT_LENGTH(out.data()), 799);
}

TEST(TextUtilsCopyChars, CopiesNAndNothingForNonPositive) {
    char target[8] = "-------";
    COPY_CHARS(3, "abcdef", target);
    // The dash after "abc" shows that no terminator is written after the copied characters.
    EXPECT_STREQ(target, "abc----");
    COPY_CHARS(0, "xyz", target);
    COPY_CHARS(-2, "xyz", target);
    EXPECT_STREQ(target, "abc----");
}

TEST(TextUtilsNameEntry, ReadsEntryKAndItsLength) {
    // Entries are NAMELEN wide, blank-padded and counted from 1, so entry 2 starts at offset
    // NAMELEN. The length runs to the last non-blank character, which is why "A B" counts 3.
    std::string block(3 * NAMELEN, ' ');
    block.replace(NAMELEN, 5, "PLANT");
    block.replace(2 * NAMELEN, 3, "A B");
    char name[NAMELEN];
    int32_t length = -1;
    GET_NAME_ENTRY(block.data(), 1, name, length);
    EXPECT_EQ(length, 0);  // an all-blank entry
    GET_NAME_ENTRY(block.data(), 2, name, length);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(name, 5), "PLANT");
    EXPECT_EQ(name[5], ' ');
    GET_NAME_ENTRY(block.data(), 3, name, length);
    EXPECT_EQ(length, 3);
}

TEST(TextUtilsBlankFill, FillsNAndZeroesLength) {
    char buffer[6] = "abcde";
    int32_t length = 9;
    BLANK_FILL(buffer, length, 3);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(buffer, "   de");
}

// A zeroed record with one block placed by hand, enough for COPY_BLOCK_TEXT without setting up the
// heap.
class TextUtilsBlockText : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        work.assign(400, 0);
        st->BLKSTART[7] = 3;  // block 7 starts at word 3
    }
    // Block starts count words from 1, so start 3 is element 2 of the array.
    char* block_chars() { return reinterpret_cast<char*>(work.data() + 2); }
    std::unique_ptr<PRXTYPE> st;
    std::vector<WORKWORD> work;
};

TEST_F(TextUtilsBlockText, CopiesThroughTheTerminator) {
    std::memcpy(block_chars(), "xxHELLO\0rest", 12);
    char buffer[800];
    int32_t length = -1;
    // The character position also counts from 1: position 3 skips "xx", and the copy stops at the
    // zero byte before "rest".
    COPY_BLOCK_TEXT(work.data(), *st, 7, 3, buffer, length);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(buffer, "HELLO");
}

TEST_F(TextUtilsBlockText, CutsAt799Characters) {
    // No terminator within reach, so the limit alone must end the copy: 799 characters and a
    // closing zero in the 800 bytes.
    std::memset(block_chars(), 'z', 1000);
    std::vector<char> buffer(800, '#');
    int32_t length = -1;
    COPY_BLOCK_TEXT(work.data(), *st, 7, 1, buffer.data(), length);
    EXPECT_EQ(length, 799);
    EXPECT_EQ(buffer[798], 'z');
    EXPECT_EQ(buffer[799], '\0');
}

// ---- support layer: formats ----

TEST(TextUtilsFormats, PrintfStyleTexts) {
    char buffer[200];
    FORMAT_TRUNCATION_NOTE(3, 1e30, buffer);
    EXPECT_STREQ(buffer, "3 large number(s) were truncated to a value of: 1e+30");
    std::strcpy(buffer, "MAXROWS");
    // The helper puts the blank before the number itself.
    APPEND_INT_TEXT(buffer, -12);
    EXPECT_STREQ(buffer, "MAXROWS -12");
    std::strcpy(buffer, "PRAXO");
    APPEND_VERSION_4(buffer, 19, 0, 1, 7, "Dec 14 2026");
    EXPECT_STREQ(buffer, "PRAXO 19.0.1.7 (Dec 14 2026)");
    std::strcpy(buffer, "Library");
    APPEND_VERSION_3(buffer, 13, 0, 2, "x");
    EXPECT_STREQ(buffer, "Library 13.0.2 (x)");
}

TEST(TextUtilsFormats, Real16G) {
    // Negative zero prints without its sign, and one third shows the sixteen significant digits.
    const struct {
        double value;
        const char* want;
    } cases[] = {{-0.0, "0"},      {0.0, "0"},        {0.1, "0.1"},       {1e307, "1e+307"},
                 {-2.5, "-2.5"},   {1.0 / 3, "0.3333333333333333"}, {123456789.0, "123456789"}};
    for (const auto& c : cases) {
        char buffer[40];
        FORMAT_REAL_16G(c.value, buffer);
        EXPECT_STREQ(buffer, c.want) << c.value;
    }
}

TEST(TextUtilsFormats, IntLeft) {
    char buffer[16];
    int32_t length = 0;
    FORMAT_INT_LEFT(42, buffer, length);
    EXPECT_EQ(length, 2);
    // The number is padded with blanks to a field of ten, so the test compares a fixed ten
    // characters and does not look for a terminator.
    EXPECT_EQ(std::string(buffer, 10), "42        ");
    FORMAT_INT_LEFT(-1000000000, buffer, length);
    EXPECT_EQ(length, 10);  // ten characters shown of eleven
    FORMAT_INT_LEFT(0, buffer, length);
    EXPECT_EQ(length, 1);
}

// ---- support layer: environment and files ----

TEST(TextUtilsEnv, CopiesOnlyAValueThatFits) {
    ::setenv("PRAXO_TEXTUTILS_TEST", "abc", 1);
    char buffer[8] = "#######";
    // The size includes the terminator: "abc" needs 4, and with 3 the call fails and leaves the
    // buffer alone, as it does for an unset variable.
    EXPECT_EQ(GET_ENV_VALUE("PRAXO_TEXTUTILS_TEST", buffer, 4), 0);
    EXPECT_STREQ(buffer, "abc");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(GET_ENV_VALUE("PRAXO_TEXTUTILS_TEST", buffer, 3), 1);  // never truncated
    EXPECT_STREQ(buffer, "keep");
    ::unsetenv("PRAXO_TEXTUTILS_TEST");
    EXPECT_EQ(GET_ENV_VALUE("PRAXO_TEXTUTILS_TEST", buffer, 8), 1);
    EXPECT_STREQ(buffer, "keep");
}

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

// Opened in binary mode so that line ends and zero bytes reach the file exactly as given.
void write_raw(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Collects what FILE_READ_LINE returns, line ends included. The room counts the terminator, so a
// longer line arrives in several entries. The end of file is checked before closing, because
// FILE_CLOSE sets the unit to 0.
std::vector<std::string> read_all_lines(const std::string& path, int32_t room) {
    std::vector<std::string> lines;
    UNIT unit = FILE_OPEN(path.c_str(), "rt");
    EXPECT_NE(unit, 0);
    if (unit == 0) return lines;
    std::vector<char> buffer(room);
    while (FILE_READ_LINE(buffer.data(), room, unit) != nullptr) lines.emplace_back(buffer.data());
    EXPECT_NE(FILE_AT_END(unit), 0);
    EXPECT_EQ(FILE_CLOSE(unit), 0);
    EXPECT_EQ(unit, 0);
    return lines;
}

// LF, CRLF and a lone CR each come back as one "\n". A last line without a line end comes back
// without one, so callers can tell the two apart.
TEST(TextUtilsFiles, ReadsLfCrlfAndCrLineEnds) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lf.txt", "one\ntwo\n\nfour\n"},
        {"crlf.txt", "one\r\ntwo\r\n\r\nfour\r\n"},
        {"cr.txt", "one\rtwo\r\rfour\r"},
        {"mixed.txt", "one\r\ntwo\r\nfour"},
    };
    for (const auto& c : cases) {
        std::string path = temp_path(c.name);
        write_raw(path, c.bytes);
        auto lines = read_all_lines(path, 80);
        if (std::string(c.name) == "mixed.txt") {
            EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "four"})) << c.name;
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "\n", "four\n"})) << c.name;
        }
    }
}

TEST(TextUtilsFiles, AtEndOnlyAfterTheLastLineWasReadPast) {
    // After a lone CR the reader has to find out whether an LF follows. Meeting the end of the
    // file in doing so must not yet count as being at the end, or a caller testing FILE_AT_END
    // would drop the last line.
    for (const char* bytes : {"last\n", "last\r\n", "last\r"}) {
        std::string path = temp_path("atend.txt");
        write_raw(path, bytes);
        UNIT unit = FILE_OPEN(path.c_str(), "rt");
        ASSERT_NE(unit, 0);
        char buffer[16];
        ASSERT_NE(FILE_READ_LINE(buffer, sizeof buffer, unit), nullptr);
        EXPECT_STREQ(buffer, "last\n");
        EXPECT_EQ(FILE_AT_END(unit), 0) << bytes;
        EXPECT_EQ(FILE_READ_LINE(buffer, sizeof buffer, unit), nullptr);
        EXPECT_NE(FILE_AT_END(unit), 0);
        FILE_CLOSE(unit);
    }
}

TEST(TextUtilsFiles, LongLineComesInPiecesOfLengthMinusOne) {
    std::string path = temp_path("long.txt");
    write_raw(path, "abcdefg\r\nhi\r\n");
    // Room for 4 means three characters and the terminator: "abcdefg" gives "abc", "def" and
    // "g\n", with the CRLF taking one place.
    auto lines = read_all_lines(path, 4);
    EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g\n", "hi\n"}));
}

TEST(TextUtilsFiles, CommandLinesLongerThanTheWidthComeInMarkedPieces) {
    std::string path = temp_path("pieces.txt");
    write_raw(path, "abcdefg  \r\nhi\r\nabcdef\na b cd\n");
    UNIT unit = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(unit, 0);
    const struct {
        // The flags tell how a piece joins its neighbours: GOES_ON when more of the line follows,
        // CONTINUES when some came before, 0 for a whole line. "abcdef" is exactly two widths and
        // gives two pieces, with no empty third.
        std::string text;
        int32_t piece;
    } expected[] = {
        {"abc", INPUT_PIECE_GOES_ON},
        {"def", INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON},
        {"g", INPUT_PIECE_CONTINUES},  // the trailing blanks make no piece
        {"hi", 0},
        {"abc", INPUT_PIECE_GOES_ON},
        {"def", INPUT_PIECE_CONTINUES},
        {"a b", INPUT_PIECE_GOES_ON},  // cut before a blank: "cd" stays whole
        {" cd", INPUT_PIECE_CONTINUES},
    };
    // Exactly the width, with no room for a terminator; the text is delimited by the returned
    // count.
    char buffer[3];
    for (const auto& e : expected) {
        int32_t piece = -1;
        const int32_t n = FILE_READ_PIECE(buffer, 3, unit, piece);
        ASSERT_GE(n, 0) << e.text;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), e.text);
        EXPECT_EQ(piece, e.piece) << e.text;
    }
    int32_t piece = 0;
    EXPECT_EQ(FILE_READ_PIECE(buffer, 3, unit, piece), -1);
    EXPECT_NE(FILE_AT_END(unit), 0);
    FILE_CLOSE(unit);
}

TEST(TextUtilsFiles, ACommandLinePastTheLimitGivesNoPiece) {
    std::string path = temp_path("endless.txt");
    write_raw(path, std::string(static_cast<size_t>(MAX_INPUT_LINE) + 1, 'x') + "\nGO\n");
    UNIT unit = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(unit, 0);
    char buffer[800];
    int32_t piece = 0;
    EXPECT_EQ(FILE_READ_PIECE(buffer, 800, unit, piece), -1);
    // The reader returns -1 both here and at the end of the file; this call tells the two cases
    // apart.
    EXPECT_NE(FILE_LINE_TOO_LONG(unit), 0);
    EXPECT_EQ(FILE_AT_END(unit), 0);
    FILE_CLOSE(unit);
    // A line of exactly the limit is read.
    write_raw(path, std::string(static_cast<size_t>(MAX_INPUT_LINE), 'x') + "\n");
    unit = FILE_OPEN(path.c_str(), "rt");
    EXPECT_EQ(FILE_READ_PIECE(buffer, 800, unit, piece), 800);
    EXPECT_EQ(piece, INPUT_PIECE_GOES_ON);
    FILE_CLOSE(unit);
}

// A line holding a zero byte is refused by both line readers: nothing of it
// is handed out, its number (counting the lines before it, long ones whole)
// is kept, and the stream gives no further line.
TEST(TextUtilsFiles, ALineWithAZeroByteIsRefusedWithItsNumber) {
    std::string folder = ::testing::TempDir() + "nul_lines_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/nul.txt";
    static const char text[] = "ab\nabcdefgh\nx\0y\nlast\n";
    // The explicit size keeps the bytes after the embedded zero, where a plain C string would end.
    write_raw(path, std::string(text, sizeof text - 1));

    UNIT unit = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(unit, 0);
    char buffer[3];
    int32_t piece = 0;
    std::string read;
    for (int32_t n; (n = FILE_READ_PIECE(buffer, 3, unit, piece)) >= 0;) read += std::string(buffer, static_cast<size_t>(n)) + "|";
    // The long second line takes three pieces but counts as one line, so the refused line is
    // number 3 and not 5.
    EXPECT_EQ(read, "ab|abc|def|gh|");
    EXPECT_EQ(FILE_NUL_LINE(unit), 3);
    // The refusal lasts: "last" is never reached, and the stream does not report its end either.
    EXPECT_EQ(FILE_READ_PIECE(buffer, 3, unit, piece), -1);
    EXPECT_EQ(FILE_AT_END(unit), 0);
    FILE_CLOSE(unit);

    unit = FILE_OPEN(path.c_str(), "rt");
    ASSERT_NE(unit, 0);
    EXPECT_EQ(FILE_NUL_LINE(unit), 0);  // a new stream starts afresh
    std::string line;
    bool failed = false;
    EXPECT_TRUE(FILE_READ_WHOLE_LINE(unit, line, failed));
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(FILE_READ_WHOLE_LINE(unit, line, failed));
    EXPECT_EQ(line, "abcdefgh");
    EXPECT_FALSE(FILE_READ_WHOLE_LINE(unit, line, failed));
    // A false return alone could also mean the end of the file; the flag marks it as a refusal.
    EXPECT_TRUE(failed);
    EXPECT_EQ(FILE_NUL_LINE(unit), 3);
    FILE_CLOSE(unit);
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}

// One zero byte that ends a file ends its text (a file the desktop program
// saved holds its text and one zero byte): both readers give every line,
// the last one whole without a line end, no zero-byte line, and the stream
// is at its end. Two zero bytes at the end: the first stands in a line.
TEST(TextUtilsFiles, AZeroByteEndingTheFileEndsTheText) {
    std::string folder = ::testing::TempDir() + "nul_end_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/saved.txt";
    const struct {
        std::string bytes;
        std::string lines;  // what the readers give, each line followed by |
        int64_t nul_line;
    } cases[] = {
        {std::string("ab\nlast\0", 8), "ab|last|", 0},
        {std::string("ab\nlast\n\0", 9), "ab|last|", 0},
        {std::string("\0", 1), "", 0},
        {std::string("ab\nlast\0\0", 9), "ab|", 2},
    };
    for (const auto& c : cases) {
        write_raw(path, c.bytes);
        UNIT unit = FILE_OPEN(path.c_str(), "rt");
        ASSERT_NE(unit, 0);
        char buffer[8];
        int32_t piece = 0;
        std::string read;
        for (int32_t n; (n = FILE_READ_PIECE(buffer, 8, unit, piece)) >= 0;) read += std::string(buffer, static_cast<size_t>(n)) + "|";
        EXPECT_EQ(read, c.lines) << c.bytes.size();
        EXPECT_EQ(FILE_NUL_LINE(unit), c.nul_line);
        EXPECT_EQ(FILE_AT_END(unit), c.nul_line == 0 ? 1 : 0);
        FILE_CLOSE(unit);

        unit = FILE_OPEN(path.c_str(), "rt");
        ASSERT_NE(unit, 0);
        std::string line, whole;
        bool failed = false;
        while (FILE_READ_WHOLE_LINE(unit, line, failed)) whole += line + "|";
        EXPECT_EQ(whole, c.lines) << c.bytes.size();
        EXPECT_EQ(failed, c.nul_line != 0);
        FILE_CLOSE(unit);
    }
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}

TEST(TextUtilsFiles, WriteThenReadAndAppend) {
    std::string path = temp_path("written.txt");
    UNIT unit = FILE_OPEN(path.c_str(), "wt");
    ASSERT_NE(unit, 0);
    EXPECT_EQ(FILE_WRITE_LINE("first", unit), 0);
    // FILE_WRITE_TEXT adds no line end, so "sec" and "ond" make one line. Opening with "at" below
    // keeps both lines and adds after them.
    EXPECT_EQ(FILE_WRITE_TEXT("sec", unit), 0);
    EXPECT_EQ(FILE_WRITE_LINE("ond", unit), 0);
    EXPECT_EQ(FILE_CLOSE(unit), 0);
    unit = FILE_OPEN(path.c_str(), "at");
    ASSERT_NE(unit, 0);
    EXPECT_EQ(FILE_WRITE_LINE("third", unit), 0);
    EXPECT_EQ(FILE_CLOSE(unit), 0);
    EXPECT_EQ(read_all_lines(path, 80), (std::vector<std::string>{"first\n", "second\n", "third\n"}));
    EXPECT_EQ(FILE_EXISTS(path.c_str()), 1);
}

// A file written anew replaces the earlier one only when complete: with the
// file-size limit standing in for a full disk, the close fails and the
// earlier file is unchanged, with no temporary file left beside it.
TEST(TextUtilsFiles, AFailedWriteLeavesTheEarlierFile) {
    const std::string dir = temp_path("replace-dir");
    // Leftovers of an earlier run would spoil the counts of directory entries below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/model.pxs";
    write_raw(path, "earlier\n");
    // The file-size limit holds for the whole process, so it is set in a child and the later
    // writes here are not affected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // the close can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UNIT unit = FILE_OPEN(path.c_str(), "wt");
        if (unit == 0) ::_exit(2);
        const std::string line(100, 'x');
        // 200 lines of 101 bytes are 20,200 bytes, well past the limit of 4,096. Single results
        // are not checked, since buffered output may fail only later; the close has to report it.
        for (int i = 0; i < 200; ++i) FILE_WRITE_LINE(line.c_str(), unit);
        ::_exit(FILE_CLOSE(unit) != 0 && unit == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child exits with 0 for the expected failure, 2 when the file did not open and 3 when the
    // close gave another result.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all_lines(path, 80), (std::vector<std::string>{"earlier\n"}));
    // One entry means the file itself and nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    // Written in full, the new text takes the file's place.
    UNIT unit = FILE_OPEN(path.c_str(), "wt");
    ASSERT_NE(unit, 0);
    EXPECT_EQ(FILE_WRITE_LINE("later", unit), 0);
    EXPECT_EQ(read_all_lines(path, 80), (std::vector<std::string>{"earlier\n"}));  // not yet closed
    EXPECT_EQ(FILE_CLOSE(unit), 0);
    EXPECT_EQ(read_all_lines(path, 80), (std::vector<std::string>{"later\n"}));
    // Discarded, it leaves the file as it was.
    unit = FILE_OPEN(path.c_str(), "wt");
    ASSERT_NE(unit, 0);
    FILE_WRITE_LINE("dropped", unit);
    FILE_DISCARD(unit);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(read_all_lines(path, 80), (std::vector<std::string>{"later\n"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST(TextUtilsFiles, FailuresAreReportedByResults) {
    UNIT unit = 0;
    // Closing a unit that is not open is reported and does no harm to the unit.
    EXPECT_EQ(FILE_CLOSE(unit), -1);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(FILE_OPEN(temp_path("no/such/dir/file.txt").c_str(), "rt"), 0);
    EXPECT_EQ(FILE_EXISTS(temp_path("does-not-exist.txt").c_str()), 0);
    EXPECT_EQ(FILE_EXISTS(::testing::TempDir().c_str()), 1);  // a directory counts
    std::string path = temp_path("empty.txt");
    write_raw(path, "");
    EXPECT_TRUE(read_all_lines(path, 10).empty());
}

TEST(TextUtilsFiles, FullPath) {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    char target[PATH_MAX];
    // A relative path is joined to the current directory, and ".", ".." and doubled slashes are
    // folded away.
    ASSERT_EQ(FULL_PATH(target, "sub/../model.prx", sizeof target), target);
    EXPECT_EQ(std::string(target), std::string(cwd) + "/model.prx");
    ASSERT_EQ(FULL_PATH(target, "/a/./b//c/../d.txt", sizeof target), target);
    EXPECT_STREQ(target, "/a/b/d.txt");
    // "/a/b/c" has six characters, so 7 is the smallest size that also holds the terminator.
    EXPECT_EQ(FULL_PATH(target, "/a/b/c", 6), nullptr);  // does not fit
    EXPECT_NE(FULL_PATH(target, "/a/b/c", 7), nullptr);
}

// ---- support layer: comparisons and sorting ----

TEST(TextUtilsCompare, ByteWiseAndCaseless) {
    EXPECT_EQ(COMPARE_TEXT("abc", "abd"), -1);
    EXPECT_EQ(COMPARE_TEXT("abc", "abc"), 0);
    EXPECT_EQ(COMPARE_TEXT("b", "abc"), 1);
    EXPECT_EQ(COMPARE_TEXT("\xe4", "z"), 1);  // bytes compare unsigned
    EXPECT_EQ(COMPARE_TEXT_NOCASE("Plant", "PLANT"), 0);
    // For unequal texts only the sign is checked here, unlike the exact -1 and 1 above.
    EXPECT_LT(COMPARE_TEXT_NOCASE("apple", "Banana"), 0);
    EXPECT_GT(COMPARE_TEXT_NOCASE("cherry", "Banana"), 0);
}

TEST(TextUtilsSort, SortsTheIndexByText) {
    const char* table[] = {"pear", "apple", "fig", "apple", "banana"};
    // The sort reorders 1-based numbers and leaves the table in place. The result 2, 4, 5, 3, 1
    // reads apple, apple, banana, fig, pear, with the equal texts in their first order.
    int32_t index[] = {1, 2, 3, 4, 5};
    QSORT_TEXT_INDEX(5, table, index);
    EXPECT_EQ(std::vector<int32_t>(index, index + 5), (std::vector<int32_t>{2, 4, 5, 3, 1}));
    EXPECT_EQ(COMPARE_INDEXED_TEXT(1, 3, table), 1);
    EXPECT_EQ(COMPARE_INDEXED_TEXT(2, 4, table), 0);
    EXPECT_EQ(COMPARE_INDEXED_TEXT(2, 5, table), -1);
    // Already sorted input of some size stays cheap and ordered.
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        char b[16];
        // Padding with zeros makes text order equal number order, so the index must come back
        // unchanged.
        std::snprintf(b, sizeof b, "N%08d", i);
        texts.emplace_back(b);
    }
    // Filled only once the texts are complete: a growing vector moves its strings, and addresses
    // taken earlier could dangle.
    std::vector<const char*> addr;
    std::vector<int32_t> idx;
    for (int i = 0; i < 20000; ++i) {
        addr.push_back(texts[i].c_str());
        idx.push_back(i + 1);
    }
    QSORT_TEXT_INDEX(20000, addr.data(), idx.data());
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(idx[i], i + 1);
}

// ---- program directory and the user function library ----

TEST(TextUtilsProgram, DirectoryOfTheRunningProgram) {
    char buffer[PATH_MAX];
    int32_t length = 0;
    ASSERT_EQ(PROGRAM_DIRECTORY(buffer, length), 1);
    ASSERT_GT(length, 0);
    EXPECT_EQ(buffer[0], '/');
    // The closing slash lets callers append a file name directly, as done below; the length does
    // not count the terminator.
    EXPECT_EQ(buffer[length - 1], '/');
    EXPECT_EQ(buffer[length], '\0');
    std::string exe = std::string(buffer) + "unit_kernel";
    EXPECT_EQ(FILE_EXISTS(exe.c_str()), 1) << exe;
}

// Global because the callback is a plain function and cannot carry a test object.
std::string g_sigbox_text;
int capture_sigbox(const char* text) {
    g_sigbox_text = text;
    return 1;
}

// Routes message box texts into g_sigbox_text for each test and restores the callbacks afterwards,
// so other tests are not affected. An empty text means that no box was shown.
class TextUtilsUserLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        g_sigbox_text.clear();
        FrontEndCallbacks t{};
        t.SIGBOXF = capture_sigbox;
        set_frontend_callbacks(t);
    }
    void TearDown() override { reset_frontend_callbacks(); }
};

#ifdef PRAXO_TEST_USERLIB_DIR
TEST_F(TextUtilsUserLibrary, LoadsCallsAndFreesMyuser) {
    // Starting at -1 proves that the loader writes both values; 0 stands for not loaded.
    intptr_t module = -1, function = -1;
    LOAD_USER_DLL_FROM(PRAXO_TEST_USERLIB_DIR "with_export/", module, function);
    ASSERT_NE(module, 0);
    ASSERT_NE(function, 0);
    EXPECT_TRUE(g_sigbox_text.empty());
    int count = 3;
    double args[3] = {1.5, 2.0, -0.25};
    double result = 0.0;
    CALL_USER_FUNCTION(function, &count, args, &result);
    // The sum of the three arguments, 1.5 + 2.0 - 0.25, so count, values and result all passed
    // through correctly.
    EXPECT_DOUBLE_EQ(result, 3.25);
    EXPECT_EQ(FREE_USER_DLL(module), 1);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(FREE_USER_DLL(module), 0);  // nothing left to free
}

TEST_F(TextUtilsUserLibrary, MissingExportShowsTheMessageBox) {
    intptr_t module = -1, function = -1;
    LOAD_USER_DLL_FROM(PRAXO_TEST_USERLIB_DIR "without_export/", module, function);
    // The library is there but lacks the function, so neither handle is handed out and the user is
    // told.
    EXPECT_EQ(module, 0);
    EXPECT_EQ(function, 0);
    EXPECT_EQ(g_sigbox_text, "PRAXO was unable to locate exported function MYUSER in MYUSER.DLL.");
}
#endif

TEST_F(TextUtilsUserLibrary, NoLibraryIsSilent) {
    intptr_t module = -1, function = -1;
    // Having no user library is a normal case, so it gives zeros and no message.
    LOAD_USER_DLL_FROM("/nonexistent-praxo-dir/", module, function);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(function, 0);
    EXPECT_TRUE(g_sigbox_text.empty());
    // No user library is built beside the test programs.
    LOAD_USER_DLL(module, function);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(function, 0);
    EXPECT_TRUE(g_sigbox_text.empty());
}

TEST_F(TextUtilsUserLibrary, AFileThatIsNoLibraryIsSilent) {
    std::string dir = ::testing::TempDir() + "notalib/";
    std::filesystem::create_directories(dir);
    // Stored under the name the loader looks for, so the file is found but cannot be loaded. That
    // is treated like a missing library.
    write_raw(dir + USER_LIBRARY_FILE, "not an ELF file");
    intptr_t module = -1, function = -1;
    LOAD_USER_DLL_FROM(dir.c_str(), module, function);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(function, 0);
    EXPECT_TRUE(g_sigbox_text.empty());
}

TEST(TextUtilsAddress, GetAddress) {
    double x = 0;
    intptr_t a = 0;
    GET_ADDRESS(&x, a);
    EXPECT_EQ(a, reinterpret_cast<intptr_t>(&x));
}

}  // namespace
