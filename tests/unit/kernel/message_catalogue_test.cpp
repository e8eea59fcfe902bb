// The message catalogue as a whole: every numbered message printed through
// ERRMSH matches the text that this test renders on its own from the data
// file, and the catalogue has its 361 entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/message_catalogue.h"
#include "engine/kernel/prxtype.h"
#include "tests/unit/kernel/capture.h"

namespace {

// The repository's root, from this file's own path.
std::string repo_root() {
    // Cuts the path at the last occurrence of the test directory and keeps the slash before it, so
    // names can be appended directly: /a/b/tests/unit/kernel/x.cpp gives /a/b/. If the compiler
    // was given a path that starts with tests/, the result is empty and the names resolve against
    // the working directory.
    std::string f = __FILE__;
    return f.substr(0, f.rfind("tests/unit/kernel/"));
}
const std::string kDataFile = repo_root() + "engine/kernel/data/messages.txt";

// One message of the data file: a header line with the code, the name, the closing and an optional
// fourth word, then the indented lines that render_line turns into text. Entries with a negative
// code are outside the numbered catalogue, and the tests skip them.
struct DataEntry {
    int code = 0;
    std::string name;
    std::string closing;
    bool special = false;
    std::vector<std::string> lines;  // raw line texts (without the two leading blanks)
};

// A line that starts with a non-blank opens a new entry, and an indented line is added to the
// entry opened last, so the file needs a header before its first indented line. A file that can't
// be opened gives an empty vector and no error; the callers have to check the size.
std::vector<DataEntry> read_data() {
    std::ifstream in(kDataFile);
    std::vector<DataEntry> out;
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends reads the same as one with LF; otherwise the carriage return
        // would end up in the last token.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != ' ') {
            std::istringstream is(line);
            DataEntry e;
            std::string sp;
            is >> e.code >> e.name >> e.closing >> sp;
            // The word is missing on most headers; sp then stays empty and the entry is an
            // ordinary one.
            e.special = sp == "special";
            out.push_back(e);
        } else {
            out.back().lines.push_back(line.substr(2));
        }
    }
    return out;
}

// The argument values every message is printed with.
struct Args {
    int ia1 = 7, ia2 = 3, ia3 = 5, ia4 = 2;
    std::string txt = "C:/DATA/INPUT FILE.TXT";
    std::string txt2 = "RANGE_NAME_WITH_A_RATHER_LONG_TEXT_THAT_GOES_ON_AND_ON_0123456789";
    int modlines = 12;
};

// Turns a name from the data file into the number the test record holds. TXTWIDTH must agree with
// the LINLEN that SetUp stores, 800 in both. Whatever is not a known name is read as a literal
// number, and std::stoi throws on an unknown name, which fails the test instead of rendering a
// wrong text.
int int_value(const Args& a, const std::string& f) {
    if (f == "ERRIA1") return a.ia1;
    if (f == "ERRIA2") return a.ia2;
    if (f == "ERRIA3") return a.ia3;
    if (f == "ERRIA4") return a.ia4;
    if (f == "MODLINES") return a.modlines;
    if (f == "TXTWIDTH") return 800;
    if (f == "NAMELEN") return 64;
    if (f == "INTBIG") return 2147483640;
    if (f == "ERRLINE") return 0;
    return std::stoi(f);
}

// Right-justifies a number in a fixed width and fills the field with asterisks when it doesn't
// fit: 7 in width 5 gives four blanks and 7, while 12345 in width 4 gives ****.
std::string int_field(int v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Evaluates one bracketed condition, a list of alternatives separated by | of which one is enough.
// With the values of Args, "ERRIA1=0|ERRIA2>=1" fails on 7 = 0 and then holds on 3 >= 1. An empty
// condition has no alternatives and is false.
bool cond_holds(const Args& a, const std::string& cond) {
    std::stringstream alts(cond);
    std::string alt;
    while (std::getline(alts, alt, '|')) {
        std::smatch m;
        if (std::regex_match(alt, m, std::regex(R"((\w+) nonblank)"))) {
            std::string t = m[1] == "ERRTXT" ? a.txt : a.txt2;
            // A text made up of blanks counts as blank, the same as an empty one.
            if (t.find_first_not_of(' ') != std::string::npos) return true;
            continue;
        }
        if (std::regex_match(alt, m, std::regex(R"((\w+) set)"))) {
            int v = int_value(a, m[1]);
            if (v >= 1 && v <= 0) return true;  // no sets exist in the test record
            continue;
        }
        if (std::regex_match(alt, m, std::regex(R"((\w+)(!=|<=|>=|=|<|>)(-?\d+))"))) {
            int v = int_value(a, m[1]);
            int k = std::stoi(m[3]);
            std::string op = m[2];
            bool r = op == "=" ? v == k : op == "!=" ? v != k : op == "<" ? v < k
                   : op == "<=" ? v <= k : op == ">" ? v > k : v >= k;
            if (r) return true;
            continue;
        }
        // A form that none of the patterns knows fails the test. Without this the line would just
        // drop out of the expected text, and the mismatch would be hard to trace.
        ADD_FAILURE() << "condition not understood: " << alt;
    }
    return false;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Renders one data line; false when its conditions do not hold.
bool render_line(const Args& a, std::string raw, std::string& out) {
    // Several brackets may stand in front of a line and all of them must hold, whereas the |
    // inside one bracket means "or". Each bracket is cut off with the blanks after it, so the next
    // one is again at position 0.
    while (!raw.empty() && raw[0] == '[') {
        size_t j = raw.find(']');
        if (!cond_holds(a, raw.substr(1, j - 1))) return false;
        raw = raw.substr(j + 1);
        while (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    }
    // Lines are indented by two blanks unless they start with a number in parentheses: "(5) ..."
    // gives five blanks and "(0) ..." none. The pattern is anchored, so parentheses further on are
    // left alone.
    int indent = 2;
    std::smatch m;
    if (std::regex_search(raw, m, std::regex(R"(^\((\d+)\) *)"))) {
        indent = std::stoi(m[1]);
        raw = m.suffix();
    }
    // The bare word stands for an empty line, which is still printed. That differs from returning
    // false, where the line is left out altogether.
    if (raw == "blank") {
        out.clear();
        return true;
    }
    std::string s(static_cast<size_t>(indent), ' ');
    size_t i = 0;
    while (i < raw.size()) {
        // Blanks between the tokens only separate them; a blank in the output has to come from a
        // quoted string, a field or the indent.
        if (raw[i] == ' ') {
            ++i;
        } else if (raw[i] == '"') {
            ++i;
            // A backslash makes the next character literal, so \" puts a quote into the text
            // without ending the string.
            while (raw[i] != '"') {
                if (raw[i] == '\\') ++i;
                s += raw[i++];
            }
            ++i;
        } else {
            // What is neither a blank nor a quote is taken as a field in braces: a kind, then
            // possibly a name and a width or limit. Words that are missing stay empty.
            size_t j = raw.find('}', i);
            std::istringstream is(raw.substr(i + 1, j - i - 1));
            std::string kind, f, lim;
            is >> kind >> f >> lim;
            if (kind == "int") {
                s += int_field(int_value(a, f), std::stoi(lim));
            } else if (kind == "text") {
                std::string t = f == "ERRTXT" ? a.txt : a.txt2;
                // With ERRIA3 = 5 the limit is min(5, 64) = 5, so ERRTXT is cut to "C:/DA".
                if (lim == "min(ERRIA3,NAMELEN)") lim = std::to_string(std::min(a.ia3, 64));
                if (!lim.empty()) t = t.substr(0, std::stoul(lim));
                s += t;
            } else if (kind == "real") {
                s += "   2.50000000000000     ";  // ERRRA fields are 2.5
            } else if (kind == "g16") {
                s += "2.5";
            } else if (kind == "f24") {
                s += std::to_string(int_value(a, f));
            } else if (kind == "pinf") {
                s += " 1.0000E+307";
            } else if (kind == "cmdline") {
                s += "BAD DATA";
            } else if (kind == "cmdword") {
                s += "BAD ";
            } else if (kind == "truncnote") {
                s += "0 large number(s) were truncated to a value of: 1e+307";
            }
            // Names: no name blocks exist in a fresh record, so they are empty.
            i = j + 1;
        }
    }
    // Trailing blanks are dropped, for example those of a real field at the end of a line, so the
    // expected text has none.
    out = rtrim(s);
    return true;
}

// Gives the lines a closing adds after the message body. One empty string means one blank line; an
// empty vector means no line at all.
std::vector<std::string> closing_lines(const std::string& closing) {
    // SHOWERRPOS and SHOWERRLIN are 0: only the blank lines of the closings
    // remain; the solver library and R give no text.
    if (closing == "pos+" || closing == "line" || closing == "pos/line" || closing == "R")
        return {""};
    return {};
}

// Each test gets a fresh record filled from the same Args that render_line reads, so the printed
// and the expected text start from equal values. A value changed in one place only would make the
// two differ.
class MessageCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        INIT(*st);
        st->ERRDLG = 0;
        st->LINLEN = 800;
        st->MODLINES = args.modlines;
        st->ERRIA1 = args.ia1;
        st->ERRIA2 = args.ia2;
        st->ERRIA3 = args.ia3;
        st->ERRIA4 = args.ia4;
        st->ERRRA1 = st->ERRRA2 = st->ERRRA3 = 2.5;
        // The buffer is blanked first, then the text is copied and closed with a zero byte. The
        // text has to be shorter than the buffer so that the zero byte still fits.
        std::memset(st->ERRTXT, ' ', sizeof st->ERRTXT);
        std::memcpy(st->ERRTXT, args.txt.data(), args.txt.size());
        st->ERRTXT[args.txt.size()] = '\0';
        std::memset(st->ERRTXT2, ' ', sizeof st->ERRTXT2);
        std::memcpy(st->ERRTXT2, args.txt2.data(), args.txt2.size());
        st->ERRTXT2[args.txt2.size()] = '\0';
        std::memset(st->CMDBUF, ' ', sizeof st->CMDBUF);
        std::memcpy(st->CMDBUF, "BAD DATA", 8);
        // The length of "BAD DATA", the same text that render_line puts in for a cmdline field.
        st->INLEN = 8;
    }
    Args args;
    std::unique_ptr<PRXTYPE> st;
};

// Compares the catalogue with the data file by count and then code by code, so an entry that is
// missing, additional or wrongly named shows up.
TEST_F(MessageCatalogue, HasAllNumberedEntries) {
    EXPECT_EQ(message_catalogue_size(), 361);
    auto data = read_data();
    int numbered = 0;
    for (const auto& e : data) numbered += e.code >= 0 ? 1 : 0;
    EXPECT_EQ(numbered, 361);
    // Retired numbers and gaps have no entry.
    for (int code : {9, 10, 25, 79, 95, 96, 97, 98, 99, 142, 206, 333, 108, 363})
        EXPECT_EQ(find_message(code), nullptr) << code;
    for (const auto& e : data) {
        if (e.code < 0) continue;
        const MessageEntry* m = find_message(e.code);
        // An assertion that stops the test, because the next line dereferences the pointer.
        ASSERT_NE(m, nullptr) << e.code;
        EXPECT_EQ(m->name, e.name);
    }
}

TEST_F(MessageCatalogue, EveryMessagePrintsItsText) {
    auto data = read_data();
    // An unreadable data file gives no entries, and the loop below would then pass without testing
    // anything. The count must exceed 361 because the file also holds entries with negative codes.
    ASSERT_GT(data.size(), 361u);
    for (const auto& e : data) {
        if (e.code < 0 || e.special) continue;
        // The frame around each message: a blank line, the code right-justified in five places,
        // and another blank line. Code 12 gives " [Error Code:   12]".
        std::vector<std::string> expected = {"", " [Error Code:" + int_field(e.code, 5) + "]", ""};
        for (const auto& raw : e.lines) {
            std::string out;
            if (render_line(args, raw, out)) expected.push_back(out);
        }
        for (const auto& c : closing_lines(e.closing)) expected.push_back(c);
        expected.push_back("");
        // Made anew for each message, so its lines hold the output of this one call.
        OutputCapture cap;
        ERRMSH(nullptr, *st, e.code);
        EXPECT_EQ(cap.lines(), expected) << "message " << e.code;
        EXPECT_EQ(st->LASTERR, e.code);
        // The record is shared by all the messages of the loop, so the count goes back to 0 before
        // the next one.
        st->ONCECOUNT = 0;
    }
}

// Special entries are not compared word for word, since render_line doesn't describe them; the
// test checks the frame and a minimum length.
TEST_F(MessageCatalogue, SpecialMessagesPrintWithoutFailing) {
    for (const auto& e : read_data()) {
        if (e.code < 0 || !e.special) continue;
        OutputCapture cap;
        ERRMSH(nullptr, *st, e.code);
        ASSERT_GE(cap.lines().size(), 5u) << e.code;
        EXPECT_EQ(cap.lines()[1], " [Error Code:" + int_field(e.code, 5) + "]");
    }
}

// Runs the generator in its check mode and expects exit status 0. A machine without python3 on its
// path fails here too, since the shell then returns a non-zero status, and the redirection hides
// the reason.
TEST(MessageData, GeneratedFilesAreUpToDate) {
    std::string cmd = "python3 " + repo_root() + "tools/gen_messages.py --check > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_messages.py";
}

}  // namespace
