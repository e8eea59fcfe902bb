/*
 * Checks how model text is read character by character into numbers, names and tokens, and how the
 * source buffer is refilled. The scanners take a position that counts the characters already
 * consumed: reading starts behind it, and running off the end leaves it at the length plus one.
 * Line numbers travel inside the text as six-byte markers, which the scanners step over and record
 * in CURLINE of the shared record. That record also holds SYNTAXMODE, NAMESTART and TRACELV, which
 * change how the text is read or traced, so a test sets them before it calls. The refill tests
 * feed prepared characters through a substitute reader and then scan the buffer that results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/scanner.h"
#include "tests/unit/case_names.h"

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        INIT(*st_);
    }
    PRXTYPE& st() { return *st_; }

    // A line marker carrying line.
    static std::string marker(int32_t line) {
        std::string m(6, '\0');
        WRITE_INT_BYTES(line, &m[1]);
        return m;
    }

    // Every token GETKX2 returns, with the line recorded when it was read.
    std::vector<std::pair<char, int32_t>> scan_all(const std::string& text, char comment = '!') {
        std::vector<std::pair<char, int32_t>> out;
        int32_t pos = 0;
        const int32_t len = static_cast<int32_t>(text.size());
        for (;;) {
            char c = 0;
            GETKX2(st(), comment, text.data(), pos, len, 0, c);
            // GETKX2 skips blanks here, so a blank can only mean that the text is used up.
            if (c == ' ') break;
            // CURLINE is read straight after the call, because the next call may already pass
            // another marker.
            out.emplace_back(c, st().CURLINE);
        }
        EXPECT_EQ(pos, len + 1);
        return out;
    }

    std::unique_ptr<PRXTYPE> st_;
};

// ---- TXT2NM ----

struct NumberCase {
    const char* text;
    int32_t start;
    int32_t syntax_mode;
    int32_t status;
    double value;
    int32_t end;  // position after the read (the start when status is 1)
};

// The suite takes its test names from this text. Start and mode are added when they are not zero,
// which keeps cases apart that share the same characters; googletest needs the names to be unique.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << case_names::spelled(c.text);
    if (c.start != 0) *os << "_from_" << c.start;
    if (c.syntax_mode != 0) *os << "_in_solver_syntax";
}

// ScannerTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class Txt2nmTest : public ScannerTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(Txt2nmTest, ReadsNumber) {
    const NumberCase& c = GetParam();
    st().SYNTAXMODE = c.syntax_mode;
    int32_t pos = c.start, status = -7;
    double value = -1.0;
    TXT2NM(st(), c.text, pos, static_cast<int32_t>(std::strlen(c.text)), status, value);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
    // With status 1 no number was read and the value is not compared. With status 2 it is, since
    // the number is then cut to the limit.
    if (c.status != 1) {
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// Status 0 means a number was read, 1 that there was none and the position did not move, 2 that it
// was too large and 1e307 is returned with its text consumed. An exponent counts only if digits
// follow: "2E+" gives 2 and stops at position 1, before the E. "X=25;" starts at 2, behind the
// equals sign, and ends at 4, before the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Scanner, Txt2nmTest,
    ::testing::Values(
        NumberCase{"1.5E3", 0, 0, 0, 1500.0, 5},
        NumberCase{"2E", 0, 0, 0, 2.0, 1},        // the E is left unread
        NumberCase{"2E+", 0, 0, 0, 2.0, 1},
        NumberCase{"2E+;", 0, 0, 0, 2.0, 1},
        NumberCase{"1..5", 0, 0, 1, 0.0, 0},      // a range, not a number
        NumberCase{"12.30", 0, 0, 0, 12.3, 5},
        NumberCase{"1E400", 0, 0, 2, 1e307, 5},   // above PINF
        NumberCase{"2E307", 0, 0, 2, 1e307, 5},
        NumberCase{"3E2", 0, 1, 0, 3.0, 1},       // solver syntax: a letter ends the number
        NumberCase{"   42 x", 0, 0, 0, 42.0, 5},  // leading blanks are skipped
        NumberCase{"X=25;", 2, 0, 0, 25.0, 4},
        NumberCase{"1e-3", 0, 0, 0, 0.001, 4},
        NumberCase{".5", 0, 0, 0, 0.5, 2},
        NumberCase{"7.", 0, 0, 0, 7.0, 2},
        NumberCase{"1.2.3", 0, 0, 0, 1.2, 3},     // a second point ends the number
        NumberCase{".", 0, 0, 1, 0.0, 0},
        NumberCase{"   ", 0, 0, 1, 0.0, 0},
        NumberCase{"abc", 0, 0, 1, 0.0, 0},
        NumberCase{"E5", 0, 0, 1, 0.0, 0},
        NumberCase{"5)", 0, 0, 0, 5.0, 1},
        // Long exponents saturate instead of wrapping around.
        NumberCase{"1E99999999999999999999", 0, 0, 2, 1e307, 22},
        NumberCase{"1E-99999999999999999999", 0, 0, 0, 0.0, 23},
        NumberCase{"0E99999999999", 0, 0, 0, 0.0, 13},
        // 10^310 alone overflows, the value itself does not.
        NumberCase{"0.0001E310", 0, 0, 0, 1e306, 10}),
    ::testing::PrintToStringParamName());

// A number takes the double nearest to it as written, as the model files'
// own readers give it (8.3e-05 scaled by a power of ten came out one unit
// in the last place above).
TEST_F(ScannerTest, Txt2nmReadsTheNearestDouble) {
    // Besides everyday values the list has the smallest normal double, thirty digits in a row and
    // a number that differs from 1e300 only in its last digits.
    const char* texts[] = {"8.3e-05", "8.3E-5", "0.9639249999999999", "1.5E-7", "0.1", "4.35e-300",
                           "123456789012345678901234567890", "2.2250738585072014E-308", "1.0000000000000002E300"};
    for (const char* text : texts) {
        int32_t pos = 0, status = -7;
        double value = -1.0;
        TXT2NM(st(), text, pos, static_cast<int32_t>(std::strlen(text)), status, value);
        EXPECT_EQ(status, 0) << text;
        // Compared with plain equality on purpose: EXPECT_DOUBLE_EQ accepts a difference of four
        // units in the last place and would not notice an error of one.
        EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
    }
}

TEST_F(ScannerTest, Txt2nmRefusesMoreThan128Digits) {
    const std::string ok(128, '9');
    const std::string too_long(129, '1');
    int32_t pos = 0, status = 0;
    double value = 0;
    TXT2NM(st(), ok.data(), pos, 128, status, value);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pos, 128);
    pos = 0;
    // One digit over the limit refuses the whole number. The position stays at 0, so the first 128
    // digits are not taken as a shorter number.
    TXT2NM(st(), too_long.data(), pos, 129, status, value);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pos, 0);
}

// ---- READ_NUMBER_FIELD ----

TEST_F(ScannerTest, NumberFieldIsOneDecimalNumber) {
    // A sign is allowed here, with blanks around it, so "- 4" reads as -4.
    const std::pair<const char*, double> read[] = {{"1e5", 1e5}, {"-.5", -0.5}, {"+3", 3.0},  {" 2. ", 2.0},
                                                   {"- 4", -4.0}, {"1.5E-7", 1.5e-7}, {"0", 0.0}};
    for (const auto& [text, expected] : read) {
        double value = -1.0;
        EXPECT_TRUE(READ_NUMBER_FIELD(st(), text, static_cast<int32_t>(std::strlen(text)), value)) << text;
        EXPECT_DOUBLE_EQ(value, expected) << text;
    }
    // The number has to fill the field, unlike with TXT2NM, which reads 2 from "2E" and leaves the
    // rest. Hexadecimal, infinity and NaN are refused although strtod would take them, and a value
    // too large is refused, not cut to the limit.
    const char* refused[] = {"0x10", "0X1p3", "inf", "-INF", "nan", "infinity", "1e400", "1.D5",
                             "1.2.3", "abc", "1e",  "",     "-",   ".",   "5 5",      "+-5"};
    for (const char* text : refused) {
        double value = -1.0;
        EXPECT_FALSE(READ_NUMBER_FIELD(st(), text, static_cast<int32_t>(std::strlen(text)), value)) << text;
    }
}

// ---- TXT2INT ----

TEST_F(ScannerTest, Txt2intReadsUpToIntbig) {
    int32_t pos = 0, status = 1, value = 0;
    TXT2INT(st(), "2147483640", pos, 10, status, value);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 2147483640);
    EXPECT_EQ(pos, 10);

    pos = 0;
    // Digits are added one at a time while the result stays within INTBIG. After nine digits the
    // value is 214748364; the last 9 would make it 2147483649, so reading stops there. The status
    // is still 0, and only the position shows that a digit was left.
    TXT2INT(st(), "2147483649", pos, 10, status, value);  // above INTBIG
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 214748364);
    EXPECT_EQ(pos, 9);  // the tenth digit is left unread

    pos = 0;
    TXT2INT(st(), "  12 3", pos, 6, status, value);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(pos, 4);

    pos = 1;
    // A sign is not read as part of an integer, so there is no digit at the start and the position
    // stays where it was.
    TXT2INT(st(), "x-", pos, 2, status, value);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pos, 1);
}

// ---- GETKX2, comments and line markers ----

TEST_F(ScannerTest, Getkx2StepsOverComments) {
    const std::string text = "X ! note; Y";
    auto tokens = scan_all(text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].first, 'X');
    EXPECT_EQ(tokens[1].first, 'Y');

    // An unclosed comment runs to the end of the text.
    const std::string open = "X ! note";
    int32_t pos = 0;
    char c = 0;
    GETKX2(st(), '!', open.data(), pos, 8, 0, c);
    EXPECT_EQ(c, 'X');
    EXPECT_EQ(pos, 1);
    GETKX2(st(), '!', open.data(), pos, 8, 0, c);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(pos, 9);

    // A blank comment character turns comments off.
    tokens = scan_all(text, ' ');
    // Without comments each of X, !, n, o, t, e, ; and Y is a token of its own, which makes eight.
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[1].first, '!');
}

TEST_F(ScannerTest, Getkx2ReportsTheLineOfEveryToken) {
    const std::string text = marker(1) + " A B" + marker(2) + " C" + marker(17) + " D;";
    auto tokens = scan_all(text);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0], std::make_pair('A', 1));
    EXPECT_EQ(tokens[1], std::make_pair('B', 1));
    EXPECT_EQ(tokens[2], std::make_pair('C', 2));
    EXPECT_EQ(tokens[3], std::make_pair('D', 17));
    EXPECT_EQ(tokens[4], std::make_pair(';', 17));
}

TEST_F(ScannerTest, MarkerInsideCommentIsNotRecorded) {
    const std::string text = marker(4) + " A ! note" + marker(5) + " more; B" + marker(6) + " C";
    auto tokens = scan_all(text);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], std::make_pair('A', 4));
    EXPECT_EQ(tokens[1], std::make_pair('B', 4));  // line 5's marker sat inside the comment
    EXPECT_EQ(tokens[2], std::make_pair('C', 6));
}

// A position below 0 is taken as 0 and the first character is returned. One beyond the text is
// brought back to the length plus one, here 3.
TEST_F(ScannerTest, Getkx2ClampsThePosition) {
    int32_t pos = -5;
    char c = 0;
    GETKX2(st(), '!', "AB", pos, 2, 0, c);
    EXPECT_EQ(c, 'A');
    pos = 9;
    GETKX2(st(), '!', "AB", pos, 2, 0, c);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(pos, 3);
}

TEST_F(ScannerTest, Getkx2TracesAtLevelSix) {
    OutputCapture out;
    st().TRACELV = 6;
    int32_t pos = 0;
    char c = 0;
    GETKX2(st(), '!', " X", pos, 2, 0, c);
    ASSERT_EQ(out.lines().size(), 4u);
    // The position shown is the one on entry, 0, followed by the length.
    EXPECT_EQ(out.lines()[0], " KPTR, KLEN:     0     2");
    EXPECT_EQ(out.lines()[1], " ENTER GETKX2");
    EXPECT_EQ(out.lines()[2], " KTEXT: X");
    EXPECT_EQ(out.lines()[3], " EXIT GETKX2 - KHR: X");
}

// ---- The other scanners ----

TEST_F(ScannerTest, NextTextCharCarriesAnOpenComment) {
    int32_t pos = 0, in_comment = 0;
    char c = 0;
    const std::string first = "A ! open";
    NEXT_TEXT_CHAR(st(), '!', first.data(), pos, 8, 0, in_comment, c);
    EXPECT_EQ(c, 'A');
    NEXT_TEXT_CHAR(st(), '!', first.data(), pos, 8, 0, in_comment, c);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(pos, 9);
    // The caller keeps this flag and passes it on with the next text, whose position starts again
    // at 0. Without it "still" would be read as model text.
    EXPECT_EQ(in_comment, 1);

    const std::string second = "  still; B\r";
    pos = 0;
    NEXT_TEXT_CHAR(st(), '!', second.data(), pos, 11, 0, in_comment, c);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(in_comment, 0);
    NEXT_TEXT_CHAR(st(), '!', second.data(), pos, 11, 0, in_comment, c);
    EXPECT_EQ(c, ' ');  // the CR comes back as a blank
    // This blank comes at position 11, the length itself, and not at 12. A caller that needs to
    // tell the end of the text from a carriage return must look at the position, as both give a
    // blank.
    EXPECT_EQ(pos, 11);

    // The ';' may be the first non-blank character of the next text.
    in_comment = 1;
    pos = 0;
    NEXT_TEXT_CHAR(st(), '!', " ;C", pos, 3, 0, in_comment, c);
    EXPECT_EQ(c, 'C');
    EXPECT_EQ(in_comment, 0);
}

TEST_F(ScannerTest, NextTextCharRecordsLinesOnlyWhenAsked) {
    const std::string text = marker(9) + " Z";
    st().CURLINE = 3;
    int32_t pos = 0, in_comment = 0;
    char c = 0;
    // With -1 the marker is still stepped over, but CURLINE keeps its 3. The same text read with 0
    // below sets it to 9.
    NEXT_TEXT_CHAR(st(), '!', text.data(), pos, static_cast<int32_t>(text.size()), -1, in_comment, c);
    EXPECT_EQ(c, 'Z');
    EXPECT_EQ(st().CURLINE, 3);
    pos = 0;
    NEXT_TEXT_CHAR(st(), '!', text.data(), pos, static_cast<int32_t>(text.size()), 0, in_comment, c);
    EXPECT_EQ(st().CURLINE, 9);
}

TEST_F(ScannerTest, SkipToBlank) {
    const std::string text = "AB!x y;C D";
    int32_t pos = 0, at_end = -1;
    // Reading passes A and B, then the comment from position 3 to 7, then C, and stops on the
    // blank at 9. The second call finds only D and runs off the end.
    SKIP_TO_BLANK(nullptr, st(), '!', text.data(), pos, 10, 0, at_end);
    EXPECT_EQ(at_end, 0);
    EXPECT_EQ(pos, 9);  // the blank inside the comment does not end the word
    SKIP_TO_BLANK(nullptr, st(), '!', text.data(), pos, 10, 0, at_end);
    EXPECT_EQ(at_end, 1);
    EXPECT_EQ(pos, 11);
}

TEST_F(ScannerTest, Getkx3KeepsQuotedTextAndComments) {
    const std::string text = "'a !b' !c; d";
    auto read = [&](int32_t keep_blanks) {
        std::string got;
        // The open quote is state that the caller keeps between calls. It has to be zero before
        // the first one and is zero again once the closing quote was read.
        char quote = '\0', c = 0;
        int32_t pos = 0;
        for (;;) {
            GETKX3(st(), '!', quote, text.data(), pos, static_cast<int32_t>(text.size()), keep_blanks, c);
            // The end is told by the position, because with keep_blanks set a blank is a proper
            // result.
            if (pos > static_cast<int32_t>(text.size())) break;
            got.push_back(c);
        }
        EXPECT_EQ(quote, '\0');
        return got;
    };
    // Inside the quotes the exclamation mark is plain text; outside it starts a comment that is
    // dropped up to its semicolon. Blanks go even from quoted text when keep_blanks is 0. With 1
    // the blanks on both sides of the comment remain, which gives two before the d.
    EXPECT_EQ(read(0), "'a!b'd");
    EXPECT_EQ(read(1), "'a !b'  d");
    st().SYNTAXMODE = 1;  // comments are the source reader's business then
    EXPECT_EQ(read(0), "'a!b'!c;d");
}

TEST_F(ScannerTest, NextRawCharReturnsOneSentinelPerMarker) {
    const std::string text = "A" + marker(12) + " B";
    const int32_t len = static_cast<int32_t>(text.size());
    int32_t pos = 0;
    char c = 0;
    std::string got;
    for (;;) {
        NEXT_RAW_CHAR(st(), text.data(), pos, len, 0, c);
        // A marker and the end of the text both give a zero character, so only the position can
        // end the loop.
        if (pos > len) break;
        // The sentinel is written as # to make it visible in the comparison.
        got.push_back(c == '\0' ? '#' : c);
    }
    EXPECT_EQ(got, "A# B");
    EXPECT_EQ(c, '\0');
    EXPECT_EQ(st().CURLINE, 12);
}

// ---- ENKODE ----

TEST_F(ScannerTest, EnkodeReadsUpperCasedPaddedName) {
    char name[NAMELEN];
    int32_t pos = 0, len = -1;
    ENKODE(nullptr, st(), "  abc+", pos, 6, 0, name, len);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(pos, 5);
    // The name is filled up with blanks to NAMELEN, 3 + 61 = 64, and has no terminating zero, so
    // its length must be given when it is made into a string.
    EXPECT_EQ(std::string(name, NAMELEN), "ABC" + std::string(61, ' '));
}

TEST_F(ScannerTest, EnkodeCutsNamesAt64) {
    std::string text;
    for (int i = 0; i < 70; ++i) text.push_back(static_cast<char>('a' + i % 26));
    char name[NAMELEN];
    int32_t pos = 0, len = 0;
    ENKODE(nullptr, st(), text.data(), pos, 70, 0, name, len);
    EXPECT_EQ(len, 64);
    EXPECT_EQ(pos, 64);
    EXPECT_EQ(name[63], 'L');  // character 64 is 'l' upper-cased
    // A longer name is not refused but split: 64 characters now, and the other 6 as a name of
    // their own in the next read.
    ENKODE(nullptr, st(), text.data(), pos, 70, 0, name, len);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(name[0], 'M');  // the next read starts with character 65
}

TEST_F(ScannerTest, EnkodeDigitStartsANameOnlyWhenAllowed) {
    char name[NAMELEN];
    // A filler that no name contains shows whether ENKODE wrote to the buffer.
    std::memset(name, '#', NAMELEN);
    int32_t pos = 0, len = -1;
    ENKODE(nullptr, st(), "9A_1", pos, 4, 0, name, len);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(name[0], '#');  // left untouched
    // The failed read left the position at 0, so the same text can be tried again once NAMESTART
    // permits a leading digit.
    st().NAMESTART = 1;
    ENKODE(nullptr, st(), "9A_1", pos, 4, 0, name, len);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::string(name, 4), "9A_1");
}

// ---- FILBUF ----

// A source that hands out prepared characters; a line marker's first byte
// comes with the count of the seven bytes owed after it.
struct FakeSource {
    std::deque<std::pair<char, int32_t>> items;
    int32_t calls = 0;
    // Queues one line as the reader would deliver it. Marker, blank and first character form a
    // group of eight, each carrying the count of bytes still owed: 7 for the first, then 6, down
    // to 0. The rest of the text owes nothing. An empty line gets a blank as its first character,
    // so the group is eight long in that case too.
    void add_line(int32_t line, const std::string& text) {
        std::string m = ScannerTest_marker(line) + " ";
        m += text.empty() ? ' ' : text[0];
        for (size_t i = 0; i < m.size(); ++i)
            items.emplace_back(m[i], i == 0 ? 7 : static_cast<int32_t>(m.size() - 1 - i));
        for (size_t i = 1; i < text.size(); ++i) items.emplace_back(text[i], 0);
    }
    // A copy of the fixture's marker function, which is protected there and cannot be called from
    // this struct.
    static std::string ScannerTest_marker(int32_t line) {
        std::string m(6, '\0');
        WRITE_INT_BYTES(line, &m[1]);
        return m;
    }
};
// The reader's parameters have no place for the source, so it is reached through this pointer. It
// refers to a local of the running test: set it before the buffer is filled and clear it at the
// end.
FakeSource* g_source = nullptr;

void fake_reader(WORKWORD*, PRXTYPE&, char comment, const char*, int32_t&, int32_t, int32_t& pending,
                 char& character, int32_t& at_end, int32_t& status) {
    EXPECT_EQ(comment, '!');
    ++g_source->calls;
    status = 0;
    // An empty queue reports the end with -1 and leaves the character as it was, so the caller
    // must look at at_end first.
    if (g_source->items.empty()) {
        at_end = -1;
        pending = 0;
        return;
    }
    at_end = 0;
    character = g_source->items.front().first;
    pending = g_source->items.front().second;
    g_source->items.pop_front();
}

TEST_F(ScannerTest, FilbufKeepsTheUnreadTailBehindAMarker) {
    FakeSource source;
    g_source = &source;
    // 150 characters in the buffer, 50 of them consumed.
    for (int i = 0; i < 150; ++i) st().SRCBUF[i] = static_cast<char>('a' + i % 26);
    st().SRCBUFLEN = 150;
    st().BUFFPTR = 50;
    st().CURLINE = 33;
    source.add_line(34, "NEXT");
    int32_t text_pos = 0, status = -1;
    FILL_SOURCE_BUFFER(nullptr, st(), nullptr, text_pos, 0, status, fake_reader);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().BUFFPTR, 0);
    EXPECT_EQ(st().SRCBUF[0], '\0');
    // The marker of the line being read may already be among the 50 consumed characters. The
    // refill therefore writes a new one from CURLINE before the unread tail, or the tail would
    // lose its line number.
    EXPECT_EQ(READ_INT_BYTES(st().SRCBUF + 1), 33);
    EXPECT_EQ(st().SRCBUF[5], '\0');
    for (int i = 0; i < 100; ++i) ASSERT_EQ(st().SRCBUF[6 + i], static_cast<char>('a' + (50 + i) % 26));
    EXPECT_EQ(st().SRCBUFLEN, 106 + 8 + 3);
    EXPECT_EQ(std::string(st().SRCBUF + 106 + 6, 5), " NEXT");

    // Scanning the refilled buffer reports both lines.
    int32_t pos = 0;
    char c = 0;
    // The blank comment character switches comments off, so only markers and blanks are stepped
    // over.
    GETKX2(st(), ' ', st().SRCBUF, pos, st().SRCBUFLEN, 0, c);
    EXPECT_EQ(st().CURLINE, 33);
    pos = 106;
    GETKX2(st(), ' ', st().SRCBUF, pos, st().SRCBUFLEN, 0, c);
    EXPECT_EQ(c, 'N');
    EXPECT_EQ(st().CURLINE, 34);
    g_source = nullptr;
}

TEST_F(ScannerTest, FilbufNeverSplitsALineMarker) {
    FakeSource source;
    g_source = &source;
    // Lines of 9 characters: each costs 8 (marker, blank, first) + 8.
    for (int32_t line = 1; line <= 400; ++line) source.add_line(line, "ABCDEFGHI");
    st().SRCBUFLEN = 0;
    st().BUFFPTR = 0;
    st().CURLINE = 0;
    int32_t text_pos = 0, status = -1;
    FILL_SOURCE_BUFFER(nullptr, st(), nullptr, text_pos, 0, status, fake_reader);
    EXPECT_EQ(status, 0);
    EXPECT_LE(st().SRCBUFLEN, st().SRCBUFSIZE - 1);
    // A group of eight that would go beyond SRCBUFSIZE - 1 is left for the next refill as a whole,
    // so filling may stop up to seven bytes short of that limit.
    EXPECT_GE(st().SRCBUFLEN, st().SRCBUFSIZE - 8);
    // Walk the buffer: every marker lies whole inside it, followed by its blank.
    const int32_t len = st().SRCBUFLEN;
    int32_t last_line = 0;
    // p counts from 1. It starts at 7 because the buffer opens with the six-byte marker written
    // from CURLINE, which is not part of the queue.
    for (int32_t p = 7; p <= len; ++p) {
        if (st().SRCBUF[p - 1] != '\0') continue;
        ASSERT_LE(p + 7, len);
        const int32_t line = READ_INT_BYTES(st().SRCBUF + p);
        EXPECT_EQ(line, last_line + 1);
        EXPECT_EQ(st().SRCBUF[p + 5], ' ');
        last_line = line;
        // Together with the loop's own step this moves six bytes on, to the blank behind the
        // marker. Otherwise the zero bytes inside the line number would be taken for new markers.
        p += 5;
    }
    EXPECT_GT(last_line, 150);
    g_source = nullptr;
}

TEST_F(ScannerTest, FilbufTraceShowsTheBuffer) {
    FakeSource source;
    g_source = &source;
    source.add_line(2, "X\x01Y");
    st().SRCBUFLEN = 0;
    st().BUFFPTR = 0;
    st().CURLINE = 1;
    st().TRACELV = 6;
    OutputCapture out;
    int32_t text_pos = 0, status = -1;
    FILL_SOURCE_BUFFER(nullptr, st(), nullptr, text_pos, 0, status, fake_reader);
    ASSERT_EQ(out.lines().size(), 3u);
    EXPECT_EQ(out.lines()[0], "");
    EXPECT_EQ(out.lines()[1], " LEAVING FILBUF:");
    // Zero bytes show as 'o', other bytes below 32 as '?'.
    EXPECT_EQ(out.lines()[2], "   o?oooo" "o?oooo" " X?Y");
    g_source = nullptr;
}

// ---- Small helpers ----

TEST_F(ScannerTest, FindNameInList) {
    const std::string list = "ALPHA   " "BETA    " "ALPHA   ";
    int32_t k = 0;
    FIND_NAME_IN_LIST("ALPHA   ", list.data(), 3, 8, k);
    EXPECT_EQ(k, 3);  // the highest-numbered match
    FIND_NAME_IN_LIST("BETA    ", list.data(), 3, 8, k);
    EXPECT_EQ(k, 2);
    FIND_NAME_IN_LIST("BET     ", list.data(), 3, 8, k);
    // Not found is reported as the count plus one, 4 for three names and 1 for an empty list. BET
    // differs from BETA at the fourth character, where only one of them has a blank.
    EXPECT_EQ(k, 4);
    FIND_NAME_IN_LIST("BETA xyz", list.data(), 3, 8, k);
    EXPECT_EQ(k, 2);  // a blank in both ends the comparison
    FIND_NAME_IN_LIST("X", list.data(), 0, 8, k);
    EXPECT_EQ(k, 1);
}

TEST_F(ScannerTest, IntBytesAreLeastSignificantFirst) {
    char b[4];
    WRITE_INT_BYTES(0x01020304, b);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(READ_INT_BYTES(b), 0x01020304);
    // -2 is stored as FE FF FF FF. Where char is signed these bytes are negative, so they must be
    // combined as unsigned values to give -2 again.
    WRITE_INT_BYTES(-2, b);
    EXPECT_EQ(READ_INT_BYTES(b), -2);
}

}  // namespace
