// The FILE() character source: references, sections, line ends, comments and
// the table of open files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/datalinks/include_files.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/text_utils.h"
#include "tests/unit/case_names.h"

namespace {

namespace fs = std::filesystem;

// Runs the source on real files in a directory made for the test. That directory is the current
// one while the test runs, so the short names in the model texts are found there.
class IncludeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        // The state is zeroed before INIT, so a field that INIT leaves alone starts at 0.
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        work_.assign(1 << 18, 0);
        // The work array has 262144 words, and the heap size is given as four times that, 1048576.
        PRAXHEAPSZ(*st_, (1 << 18) * 4);
        INTMEM(work_.data(), *st_);
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("praxo_inc_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test holds a '/', so more than one level may have to be
        // made.
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Open files are closed first, then the old current directory is restored, and only then
        // is the test's directory removed.
        CLOSE_INCLUDE_LEVELS(st(), 0);
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    static void write_file(const std::string& name, const std::string& bytes) {
        // Binary mode writes the bytes as given, which the tests of line ends depend on.
        std::ofstream(name, std::ios::binary) << bytes;
    }

    // Loads the model text and starts the source at its beginning.
    void model(const std::string& text) {
        // Resets the position, the line number, the pending characters and INCLAST, but closes no
        // include file. A test that loads a second text and wants its files read from their start
        // calls CLOSE_INCLUDE_LEVELS itself.
        LOADMODEL(work(), st(), text.data(), static_cast<int32_t>(text.size()));
        pos_ = 0;
        st().CURMODLINE = 0;
        st().PENDCNT = st().PENDLEN = 0;
        st().INCLAST = 0;
    }

    // Every character the source delivers until the end or a failure, with a
    // line marker shown as "<n>".
    struct Result {
        std::string text;
        int32_t status = 0;
    };
    // As read(), with READ_MODEL_TEXT_RUN taking what it can (at most room
    // characters a run) before each READ_FILE_TOKENS call.
    Result read(int32_t limit = 100000, int32_t room = 0) {
        Result r;
        int32_t end = 0;
        {
            int32_t next = 0;
            // The entry after the last line holds the position just past the text, so one less is
            // the last character to read.
            GET_INT_ELEMENT(block_addr(work(), st(), st().MODLINEH), st().MODLINES + 1, next);
            end = next - 1;
        }
        const char* text = reinterpret_cast<const char*>(block_addr(work(), st(), st().MODTEXTH));
        std::string raw;
        // The limit ends the loop even if the source does not report its end, so such a failure
        // shows as a wrong text and not as a hang.
        for (int32_t n = 0; n < limit; ++n) {
            if (room > 0) {
                // Filled with '?' so that a place counted by the run reader but not written shows
                // up in the result.
                std::string run(static_cast<size_t>(room), '?');
                run.resize(static_cast<size_t>(
                    READ_MODEL_TEXT_RUN(work(), st(), '!', text, pos_, end, run.data(), room)));
                raw += run;
            }
            int32_t pending = 0, at_end = 0;
            char c = 0;
            // Moves the same pos_ on as the run reader does, so each continues where the other
            // stopped. With room at 0 this call alone delivers the text.
            READ_FILE_TOKENS(work(), st(), '!', text, pos_, end, pending, c, at_end, r.status);
            if (r.status != 0 || is_true(at_end)) break;
            raw += c;
        }
        for (size_t i = 0; i < raw.size(); ++i) {
            // A marker is six characters: a zero byte and five more, with the line number read
            // from behind the zero. Adding 5 here and 1 in the loop steps over it. The bound keeps
            // a cut-off marker from being read past the end.
            if (raw[i] == '\0' && i + 5 < raw.size()) {
                r.text += "<" + std::to_string(READ_INT_BYTES(&raw[i + 1])) + ">";
                i += 5;
            } else {
                r.text += raw[i];
            }
        }
        return r;
    }

    int32_t pos_ = 0;

private:
    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    fs::path dir_, old_cwd_;
};

TEST_F(IncludeFiles, ModelTextAloneGetsOneMarkerPerLine) {
    model("A=1;\r\nB = 2 ! note ;;\r\n\r\nC;");
    const Result r = read();
    EXPECT_EQ(r.status, 0);
    // A comment becomes one blank; an empty line gets no marker of its own.
    EXPECT_EQ(r.text, "<1> A=1;<2> B = 2  ;<4> C;");
}

TEST_F(IncludeFiles, ReferenceIsReplacedByTheFileText) {
    write_file("data.txt", "1 + 2\n");
    model("X = @FILE('data.txt');");
    const Result r = read();
    EXPECT_EQ(r.status, 0);
    // A blank stands before the file's first line; the model text goes on
    // right after the file's end.
    EXPECT_EQ(r.text, "<1> X =  1 + 2;");
    // NEXTREFS has counted the one reference, and INCLAST is back at 0 now that the model text is
    // being read again.
    EXPECT_EQ(st().NEXTREFS, 1);
    EXPECT_EQ(st().INCLAST, 0);
    EXPECT_EQ(st().INCCUR, 0);  // closed at its end
}

// LF, CRLF and CR line ends all read the same.
class IncludeLineEnds : public IncludeFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(IncludeLineEnds, EveryLineEndReadsAlike) {
    const std::string eol = GetParam();
    // Covers a plain line end, a double blank, an empty line and a leading tab. Each comes out as
    // one blank, and lines of the file get no markers.
    write_file("rows.txt", "1" + eol + "2  3" + eol + eol + "\t4" + eol);
    model("@FILE(rows.txt);");
    const Result r = read();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "<1>  1 2 3 4;");
}

// The names are spelled out because a line end character cannot stand in a test name.
INSTANTIATE_TEST_SUITE_P(LineEnds, IncludeLineEnds, ::testing::Values("\n", "\r\n", "\r"),
                         [](const auto& info) { return case_names::spelled(info.param); });

TEST_F(IncludeFiles, LowerCaseReferenceWithBlanks) {
    write_file("data.txt", "7");
    model("@file ( 'data.txt' )+1;");
    EXPECT_EQ(read().text, "<1>  7+1;");
}

TEST_F(IncludeFiles, QuotedNameMayHoldBlanksAndParentheses) {
    write_file("a (b).txt", "5");
    // Inside the quotes the ')' belongs to the name; only the one after the closing quote ends the
    // reference.
    model("@FILE(\"a (b).txt\" );");
    EXPECT_EQ(read().text, "<1>  5;");
}

TEST_F(IncludeFiles, UnquotedNameKeepsItsBlanksBeforeTheParenthesis) {
    model("@FILE(nofile );");
    const Result r = read();
    EXPECT_EQ(r.status, INCLUDE_CANNOT_OPEN);
    // The first of the two blanks belongs to the name, the second is the padding of ERRTXT.
    EXPECT_EQ(std::string(st().ERRTXT, 8), "nofile  ");
    EXPECT_EQ(st().INCCUR, 0);  // nothing was pushed
}

TEST_F(IncludeFiles, AnAtSignWithoutFileIsAnOrdinaryCharacter) {
    // "@FIL" agrees with the keyword up to its last letter, so the characters looked at for the
    // comparison must all be delivered after all.
    model("@SUM(S: X) + @FIL;");
    EXPECT_EQ(read().text, "<1> @SUM(S: X) + @FIL;");
}

TEST_F(IncludeFiles, SectionsContinueAtTheNextReference) {
    write_file("parts.txt", "1 2 3 ~ 4 5\n6~\n");
    // The first reference reads up to the first '~' and the second up to the next. The third finds
    // only the end of the file, gives nothing and closes it, so the fourth opens it again and gets
    // 1 2 3.
    model("A @FILE(parts.txt);\nB @FILE(parts.txt);\nC @FILE(parts.txt);\nD @FILE(parts.txt);");
    const Result r = read();
    EXPECT_EQ(r.status, 0);
    // The file stays open after a '~'; after its end a reference starts it again.
    EXPECT_EQ(r.text, "<1> A  1 2 3;<2> B  4 5 6;<3> C ;<4> D  1 2 3;");
    // The fourth reference stopped at a '~', so the file is still open when the model text ends.
    EXPECT_NE(st().INCCUR, 0);
}

TEST_F(IncludeFiles, CommentsInTheFileMaySpanLines) {
    // The '~' inside the comment does not end the section; the comment runs over the line end to
    // its ';'.
    write_file("c.txt", "1 ! a comment ~ that\n goes on; 2 ~ 3");
    model("@FILE(c.txt);");
    EXPECT_EQ(read().text, "<1>  1 2;");
}

TEST_F(IncludeFiles, ReferencesInsideAFileAreNotExpanded) {
    // The inner reference comes out as plain text, so the 9 does not appear.
    write_file("outer.txt", "@FILE(inner.txt)");
    write_file("inner.txt", "9");
    model("@FILE(outer.txt);");
    EXPECT_EQ(read().text, "<1>  @FILE(inner.txt);");
}

TEST_F(IncludeFiles, MalformedReferences) {
    // In turn: no ')' after a quoted name, another word after the closing quote, and no ')' after
    // an unquoted name.
    for (const char* text : {"@FILE('x.txt';", "@FILE('x.txt' y);", "@FILE(x.txt;"}) {
        model(text);
        EXPECT_EQ(read().status, INCLUDE_BAD_REFERENCE) << text;
    }
    // A name of 520 characters is refused as a bad reference, before a file is looked for.
    model("@FILE(" + std::string(520, 'n') + ");");
    EXPECT_EQ(read().status, INCLUDE_BAD_REFERENCE);
}

TEST_F(IncludeFiles, ALinePastTheLongestInputLineIsNamedWithItsNumber) {
    // Message 49 says why, as a command file's read does: its ERRIA4 and
    // the line's number in ERRIA3; the lines before it are read.
    write_file("big.txt", "1\n2 ~\n" + std::string(static_cast<size_t>(MAX_INPUT_LINE) + 1, 'x') + "\n");
    model("@FILE(big.txt);\n@FILE(big.txt);");
    const Result r = read();
    EXPECT_EQ(r.status, INCLUDE_READ_FAILED);
    EXPECT_EQ(r.text, "<1>  1 2;<2> ");
    EXPECT_EQ(st().ERRIA4, READ_FAILED_OVERLENGTH);
    EXPECT_EQ(st().ERRIA3, 3);
}

TEST_F(IncludeFiles, TheSameFileThroughAnotherPathIsResumed) {
    write_file("d.txt", "1 ~ 2");
    const std::string absolute = (fs::current_path() / "d.txt").string();
    // The absolute path must give the second section; taken for another file it would give 1
    // again. That read reaches the end and closes the file, so the third reference starts over.
    model("@FILE(d.txt);\n@FILE('" + absolute + "');\n@FILE(./d.txt);");
    EXPECT_EQ(read().text, "<1>  1;<2>  2;<3>  1;");
}

TEST_F(IncludeFiles, AFullTableRefusesAFurtherFile) {
    write_file("e.txt", "1");
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < INCLUDE_SLOTS; ++i) {
        UNIT u = FILE_OPEN("e.txt", "rt");
        ASSERT_NE(u, 0);
        // Each slot gets a name of its own though all are open on the same file, so e.txt itself
        // is not found among them later.
        const std::string name = "/dummy/" + std::to_string(i);
        ASSERT_EQ(PUSH_INCLUDE_FILE(st(), name.c_str(), u), 0);
    }
    EXPECT_EQ(st().INCFREE, 0);
    UNIT extra = FILE_OPEN("e.txt", "rt");
    EXPECT_EQ(PUSH_INCLUDE_FILE(st(), "/dummy/extra", extra), 1);
    // The refused unit is set to 0 by the call, so the caller has nothing left to close.
    EXPECT_EQ(extra, 0);
    model("@FILE(e.txt);");
    EXPECT_EQ(read().status, INCLUDE_NO_ROOM);
    EXPECT_EQ(std::string(st().ERRTXT, 5), "e.txt");
    CLOSE_INCLUDE_LEVELS(st(), 0);
    EXPECT_EQ(st().INCFREE, 1);  // the last slot closed heads the free list
    EXPECT_EQ(st().INCCUR, 0);
}

TEST_F(IncludeFiles, ClosingAFileInTheMiddleOfTheStackKeepsBothLists) {
    // The three files take slots 1, 2 and 3, with the last one on top of the stack. Closing slot 2
    // therefore has a neighbour on either side to join.
    UNIT a = FILE_OPEN("/dev/null", "rt"), b = FILE_OPEN("/dev/null", "rt"), c = FILE_OPEN("/dev/null", "rt");
    PUSH_INCLUDE_FILE(st(), "/a", a);
    PUSH_INCLUDE_FILE(st(), "/b", b);
    PUSH_INCLUDE_FILE(st(), "/c", c);
    EXPECT_EQ(FIND_OPEN_INCLUDE_FILE(st(), "/b"), 2);
    EXPECT_EQ(FIND_OPEN_INCLUDE_FILE(st(), "/B"), 0);  // paths keep their case on this platform
    // INCDATA refers to the slot about to be closed, so the close has to clear it.
    st().INCDATA = 2;
    CLOSE_INCLUDE_FILE(st(), 2);
    EXPECT_EQ(st().INCDATA, 0);
    EXPECT_EQ(st().INCFREE, 2);
    // The freed slot becomes the head of the free list and points to 4, the head before it. In the
    // stack, 3 and 1 are now linked to each other in both directions.
    EXPECT_EQ(st().INCNEXT[2], 4);
    EXPECT_EQ(st().INCCUR, 3);
    EXPECT_EQ(st().INCNEXT[3], 1);
    EXPECT_EQ(st().INCPREV[1], 3);
    EXPECT_EQ(FIND_OPEN_INCLUDE_FILE(st(), "/b"), 0);
    // Freeing the slot twice would link it to itself in the free list.
    CLOSE_INCLUDE_FILE(st(), 2);  // no stream: left alone
    EXPECT_EQ(st().INCFREE, 2);
}

TEST_F(IncludeFiles, SolverSyntaxCommentsRunToTheLineEnd) {
    st().SYNTAXMODE = 1;
    model("MAX X ! what ; still comment\nST\n! whole line\nEND");
    EXPECT_EQ(read().text, "<1> MAX X <2> ST<4> END");
    st().SYNTAXMODE = 0;
}

}  // namespace

namespace {

TEST_F(IncludeFiles, QuotedTextsKeepCommentAndSectionCharacters) {
    write_file("q.txt", "'a!b~c'  \"x ; y\" ! note; 'd'\n~ 'e'");
    model("@FILE(q.txt);\n@FILE(q.txt);");
    EXPECT_EQ(read().text, "<1>  'a!b~c' \"x ; y\" 'd' ;<2>  'e';");
}

}  // namespace

namespace {

// The run reader gives exactly what READ_FILE_TOKENS gives one character at a
// time, wherever its runs end: line starts, comments, quotes, FILE()
// references, an '@' of its own, the solver syntax's comments.
struct RunCase {
    // Becomes the name of the test instance, so it may hold only letters, digits and underscores.
    const char* name;
    const char* text;
    int32_t syntax_mode;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ModelTextRuns : public IncludeFiles, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ModelTextRuns, SameCharactersAsOneAtATime) {
    // Two sections, with a comment and several number forms in the first, for the case that refers
    // to this file three times.
    write_file("v.txt", "1 2.5\n3e2 ! c ;\n .5 ~ 7.");
    const RunCase& c = GetParam();
    st().SYNTAXMODE = c.syntax_mode;
    st().QUOTESTATE = '\0';
    model(c.text);
    // Read one character at a time, this is the result that each run length below has to
    // reproduce.
    const Result one = read();
    const int32_t line = st().CURMODLINE;
    const char quote = st().QUOTESTATE;  // a quote left open stays open
    // A room of 1 ends a run after each character, the small sizes end it inside numbers, quotes
    // and references, and the largest holds more than any of the texts.
    for (int32_t room : {1, 2, 3, 7, 64, 100000}) {
        // The case with references leaves v.txt open after its first section. Without the close,
        // the next pass would resume at the second section and give another text.
        CLOSE_INCLUDE_LEVELS(st(), 0);
        st().QUOTESTATE = '\0';
        model(c.text);
        const Result runs = read(100000, room);
        EXPECT_EQ(runs.text, one.text) << "room " << room;
        EXPECT_EQ(runs.status, one.status) << "room " << room;
        // The text alone would not show a run reader that leaves the line number or the open quote
        // in another state.
        EXPECT_EQ(st().CURMODLINE, line) << "room " << room;
        EXPECT_EQ(st().QUOTESTATE, quote) << "room " << room;
    }
    st().QUOTESTATE = '\0';
    st().SYNTAXMODE = 0;
}

// The texts aim at places where a run must stop or hand over. The second line of Quotes leaves its
// quote open at the line end, and SolverSyntax is the one case read with SYNTAXMODE 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ModelTextRuns,
    ::testing::Values(
        RunCase{"Numbers", "DATA:\n X = 1 2.5 .5 7. 1e3 2.5E-3\n   12345678901234567890 0.1;\nENDDATA", 0},
        RunCase{"CrLfAndBlankLines", "X = 1  2\r\n\r\n 3\r\n\r\n;", 0},
        RunCase{"TabsAndControlCharacters", "X =\t1\t\t2 \x01 3\f4\v;\n\tY = 5;", 0},
        RunCase{"Comments", "X = 1 ! one ; 2 ! two\n ; 3;\n! whole line ;\nY = 4;", 0},
        RunCase{"Quotes", "S = 'a!b' \"c ; d\" e;\nT = 'x\n", 0},
        RunCase{"FileReferences", "X = 0 @FILE('v.txt') 9 @FILE(v.txt) 10;\nY = @file ( 'v.txt' );", 0},
        RunCase{"AtSignAlone", "X = @SUM(S(i): V(i)) @ 1;\n@", 0},
        RunCase{"SolverSyntax", "MAX 2 X ! what ; still\nST\nX + 2e1 <= 10.5\nEND", 1}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
