// Syntax colouring without widgets: the keyword table, the scan, the range
// recoloured after an edit and the idle pass's decisions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "frontend/views/syntax_coloring.h"

namespace {

const KeywordTable& Table() {
    static KeywordTable table = [] {
        KeywordTable t;
        EXPECT_EQ(t.SortKeywordTable(), 1);
        return t;
    }();
    return table;
}

// The text of every span of one kind, in order.
std::vector<std::string> Spans(const std::string& text, SpanKind kind) {
    std::vector<std::string> out;
    for (const ColourSpan& s : ScanSyntax(text, Table()).spans)
        if (s.kind == kind) out.push_back(text.substr(static_cast<size_t>(s.start), static_cast<size_t>(s.length)));
    return out;
}
using Words = std::vector<std::string>;

}  // namespace

TEST(KeywordTable, HoldsTheSortedKeywordsInFixedWidthEntries) {
    const KeywordTable& t = Table();
    ASSERT_EQ(t.Count(), 315);
    for (int i = 1; i < t.Count(); ++i) EXPECT_LT(t.Entry(i - 1), t.Entry(i)) << i;
    EXPECT_EQ(t.Entry(0), "@ABS");
    EXPECT_EQ(t.Entry(314), "TITLE");
    // Entries: keyword, terminator, blanks up to 16 bytes.
    std::vector<char> raw(315 * 16);
    KeywordTable::BuildKeywordTable(raw.data());
    EXPECT_EQ(std::memcmp(raw.data(), "@ABS\0           ", 16), 0);
    size_t longest = 0;
    for (int i = 0; i < 315; ++i) longest = std::max(longest, std::strlen(raw.data() + i * 16));
    EXPECT_EQ(longest, 15u);
}

TEST(KeywordTable, LookupInAnyCase) {
    for (const char* w : {"MAX", "min", "@sum", "@Sum", "@SPCORRSPEARMAN", "endsets", "@ABS", "TITLE"})
        EXPECT_EQ(Table().IsKeyword(w), 1) << w;
    for (const char* w : {"SUM", "X_MAX", "MAX1", "@", "", "ZZZ", "@AAA", "@SUMS"})
        EXPECT_EQ(Table().IsKeyword(w), 0) << w;
    std::string word = "@sum";
    Table().IsKeyword(word);
    EXPECT_EQ(word, "@SUM");  // upper-cased in place
}

TEST(KeywordTable, WithoutMemoryNothingIsAKeyword) {
    KeywordTable t;
    t.FailNextAllocation();
    EXPECT_EQ(t.SortKeywordTable(), 0);
    EXPECT_EQ(t.IsKeyword("MAX"), 0);
    EXPECT_EQ(ScanSyntax("MAX = 1; ! note;", t).spans.size(), 1u);  // the comment only
}

TEST(KeywordTable, DataFileIsTheSortedTable) {
    // The source tree from this folder's data path (.../tests/unit/frontend/data).
    std::string root = PRAXO_TEST_DATA;
    root.erase(root.rfind("/tests/unit/"));
    std::ifstream in(root + "/frontend/views/data/keywords.txt");
    ASSERT_TRUE(in.good());
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') words.push_back(line);
    ASSERT_EQ(words.size(), 315u);
    for (int i = 0; i < 315; ++i) EXPECT_EQ(words[static_cast<size_t>(i)], Table().Entry(i));
    // The checked-in table is the generator's output of the data file.
    const std::string cmd = "python3 " + root + "/tools/gen_keywords.py --check > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_keywords.py";
}

TEST(Coloring, KeywordsCommentsAndPlainText) {
    const std::string text = "MAX = @sum(LINKS(I,J): COST * X_MAX); ! the cost; SUM = 12 + MAX1;";
    EXPECT_EQ(Spans(text, SpanKind::Keyword), (Words{"MAX", "@sum"}));
    EXPECT_EQ(Spans(text, SpanKind::Comment), (Words{"! the cost;"}));
}

TEST(Coloring, TableOfCases) {
    struct Case {
        const char* text;
        Words keywords;
        Words comments;
        int openComment;
    };
    const Case cases[] = {
        {"min = x; ! open comment\r\nX < 4", {"min"}, {}, 9},
        {"! spans lines\r\nMAX;", {}, {"! spans lines\r\nMAX;"}, -1},  // line ends do not end comments
        {"'MAX' \"@SUM ! no comment\" MIN;", {"MIN"}, {}, -1},
        {"! a 'quote\" inside; @SIN(X);", {"@SIN"}, {"! a 'quote\" inside;"}, -1},
        {"\"open quote\nMAX;", {"MAX"}, {}, -1},            // a line feed ends quoted text
        {"\"open quote\r MAX \" MIN;", {"MIN"}, {}, -1},     // a carriage return does not
        {"1MAX 2 @2 data ENDDATA", {"data", "ENDDATA"}, {}, -1},
        {"X\xC3\xA9MAX @SUM\x01MAX", {"MAX", "@SUM", "MAX"}, {}, -1},  // other bytes end words
        {"A@SUM X@", {"@SUM"}, {}, -1},  // "@" ends a word and starts the next
    };
    for (const Case& c : cases) {
        ScanResult r = ScanSyntax(c.text, Table());
        EXPECT_EQ(Spans(c.text, SpanKind::Comment), c.comments) << c.text;
        EXPECT_EQ(r.openCommentStart, c.openComment) << c.text;
        EXPECT_EQ(Spans(c.text, SpanKind::Keyword), c.keywords) << c.text;
    }
}

TEST(Coloring, OnlyModelKindsAreColored) {
    for (int kind = 0; kind < DOCUMENT_KIND_COUNT; ++kind)
        EXPECT_EQ(IsColoredKind(kind), kind == 1 || kind == 5 || kind == 11 || kind == 21) << kind;
    EXPECT_FALSE(IsColoredKind(KIND_CLASSIC_MODEL));
    // A classic-syntax window is never coloured; one that has colours loses them.
    EXPECT_EQ(DecideIdlePass(16, 10, 1000, 0, 1, 1), IdleAction::Nothing);
    EXPECT_EQ(DecideIdlePass(16, 10, 1000, 55, 0, 1), IdleAction::ClearKind);
}

TEST(Coloring, IdlePassDecisions) {
    EXPECT_EQ(DecideIdlePass(1, 10, 1000, 0, 1, 1), IdleAction::ColorWhole);
    EXPECT_EQ(DecideIdlePass(1, 10, 1000, 300, 0, 1), IdleAction::RecolorAround);
    EXPECT_EQ(DecideIdlePass(1, 2000, 1000, 300, 0, 1), IdleAction::AskExceeded);
    EXPECT_EQ(DecideIdlePass(1, 2000, 1000, 0, 1, 1), IdleAction::AskTooLarge);
    EXPECT_EQ(DecideIdlePass(1, 2000, 1000, 0, 1, 0), IdleAction::StayUncolored);  // warning turned off
    EXPECT_EQ(DecideIdlePass(1, 2000, 1000, 0, 0, 1), IdleAction::StayUncolored);  // not freshly loaded
    EXPECT_EQ(DecideIdlePass(1, 1, 0, 0, 1, 1), IdleAction::StayUncolored);        // limit 0: never asked
}

TEST(Coloring, EditRecolorsItsStatementOnly) {
    // "B = 2;" edited in the middle of three statements.
    const std::string text = "A = 1; B = 22; C = 3;";
    DirtyState d;
    d.coloredLength = static_cast<int>(text.size());  // an in-place change
    d.dirtyStart = 11;
    d.dirtyEnd = 12;
    int start = 0, end = 0;
    RecolorRange(text, d, start, end);
    EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), " B = 22;");
    // No ";" after the change: to the end of the text; none before: from 0.
    d.dirtyStart = 2;
    d.dirtyEnd = 2;
    RecolorRange("A = 1", d, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, -1);
    // One character typed: the start moves back by it and one more.
    const std::string grown = "A = 1; B = 222; C = 3;";
    d.coloredLength = static_cast<int>(text.size());
    d.dirtyStart = 12;
    d.dirtyEnd = 13;
    RecolorRange(grown, d, start, end);
    EXPECT_EQ(grown.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), " B = 222;");
}

TEST(Coloring, ProgressAtEveryHundredPositions) {
    std::vector<int> steps;
    ScanSyntax(std::string(250, 'x') + "; MAX", Table(), [&](int p) { steps.push_back(p); });
    EXPECT_EQ(steps, (std::vector<int>{0, 100, 200}));
}
