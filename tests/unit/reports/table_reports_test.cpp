// The browser's list and table reports and the chart and model-window
// queries, called as the desktop program calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/desktop/desktop_exports.h"
#include "engine/reports/list_table.h"
#include "engine/reports/query_exports.h"
#include "engine/reports/table_reports.h"
#include "engine/solver/solver_exports.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

// Line ends are dropped and a blank line becomes an empty string. A last line without a line end
// still counts, and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class TableReports : public SectionEngine {
protected:
    void SetUp() override {
        SectionEngine::SetUp();
        // The page is wide enough that lists stay unfolded; tests of folding lower LINLEN
        // themselves.
        st().LINLEN = 200;
        st().TXTWIDTH = 200;
        // AC is the full product of A and C, four members, with W = 1 to 4. ARCS lists only the
        // pairs (A, X) and (BB, Y). The name LONGERNAME has 10 letters, which the column tests
        // depend on.
        ASSERT_TRUE(compile("MODEL:\nSETS:\n A /A BB/;\n C /X Y/;\n AC(A, C): W;\n ARCS(A, C) / A X, BB Y/: F;\n"
                            "ENDSETS\nDATA:\n W = 1 2 3 4;\nENDDATA\n[R1] X + LONGERNAME >= 2;\nEND\n"));
    }
    // The lines written since the last call. The terminal ends a line when
    // the next one starts: a chunk's first line end belongs to the last one.
    std::vector<std::string> take() {
        const std::string all = output();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        // seen_ already holds the new total, so it exceeds the size of the fresh text only if
        // something was written before. With 10 old characters and 5 fresh ones, 15 > 5 and a
        // leading line end is dropped; in the first chunk it stays.
        if (seen_ > fresh.size() && !fresh.empty() && fresh[0] == '\n') fresh.erase(0, 1);
        return split_lines(fresh);
    }
    size_t seen_ = 0;
};

TEST_F(TableReports, SetTablesRecordTheirHeaderLines) {
    // size goes in as the room in lines and comes back as the number of headings recorded. It has
    // to be set again before a further call.
    int32_t lines[100] = {}, size = 100;
    SETTABLEREPORT(work(), &st(), "ac", 1, &size, lines);
    ASSERT_EQ(size, 1);
    EXPECT_EQ(lines[0], 2);  // after the blank line
    std::vector<std::string> out = take();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], " ac:");  // the caller's text as passed
    size = 100;
    // This argument asks for the tables of all four sets, in the order in which the model declares
    // them.
    SETTABLEREPORT(work(), &st(), "SETS:", 1, &size, lines);
    ASSERT_EQ(size, 4);
    out = take();
    const char* names[] = {" A:", " C:", " AC:", " ARCS:"};
    for (int32_t k = 0; k < 4; ++k) {
        ASSERT_LE(lines[k], static_cast<int32_t>(out.size())) << k;
        // The recorded numbers count from 1 within the report just written, hence the - 1 for the
        // vector.
        EXPECT_EQ(out[static_cast<size_t>(lines[k] - 1)], names[k]) << k;
    }
    // No room: the report is written in full and nothing is recorded.
    size = 0;
    SETTABLEREPORT(work(), &st(), "A", 1, &size, lines);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(take().empty());
    size = 100;
    SETTABLEREPORT(work(), &st(), "NOSET", 1, &size, lines);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(error_code(), 142);
}

TEST_F(TableReports, AttributeTable) {
    int32_t lines[100] = {}, size = 100;
    ATTRTABLEREPORT(work(), &st(), "W", 1, &size, lines);
    ASSERT_EQ(size, 1);
    EXPECT_EQ(lines[0], 1);
    const std::vector<std::string> out = take();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], " W:");
    size = 100;
    // AC exists but is a set, and the attribute report refuses it with the same code as an unknown
    // set name above.
    ATTRTABLEREPORT(work(), &st(), "AC", 1, &size, lines);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(error_code(), 142);
}

TEST_F(TableReports, SeventeenIndexPositionsAreRefused) {
    std::string sets = "MODEL:\nSETS:\n S /1/;\n D17(S";
    // One S is already written, so 16 more make 17 positions; the second loop adds 15 and stops at
    // 16, the largest number shown. S has one member, which keeps both products at a single
    // member.
    for (int i = 1; i < 17; ++i) sets += ", S";
    sets += "): Z;\n D16(S";
    for (int i = 1; i < 16; ++i) sets += ", S";
    sets += ");\nENDSETS\nEND\n";
    ASSERT_TRUE(compile(sets));
    take();
    int32_t lines[100] = {}, size = 100;
    ATTRTABLEREPORT(work(), &st(), "Z", 1, &size, lines);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(error_code(), 238);
    const std::string text = output();
    // output() holds everything written so far, so the search runs from the end to reach the
    // latest message. The limit of 16 must stand in the rest of that line.
    const auto at = text.rfind("a dimension of:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("16"), std::string::npos);
    size = 100;
    SETTABLEREPORT(work(), &st(), "D16", 1, &size, lines);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(error_code(), 238);  // the earlier one: D16 is shown
}

TEST_F(TableReports, SetListsAndTheirHeaders) {
    int32_t lines[100] = {}, size = 100, mark = 1, kind = 2;
    EXPECT_NE(SETLISTREPORT(work(), &st(), &kind, &mark, lines, &size, "ac", 1), 0);
    ASSERT_GE(size, 1);
    std::vector<std::string> out = take();
    ASSERT_GE(out.size(), static_cast<size_t>(lines[0]));
    // The attribute defined on the set appears in the recorded heading line, although only the set
    // was named and in lower case.
    EXPECT_NE(out[static_cast<size_t>(lines[0] - 1)].find('W'), std::string::npos);
    EXPECT_EQ(output().back(), '\n');  // the blank line after the object
    // A name that names nothing writes nothing.
    size = 100;
    kind = 3;
    SETLISTREPORT(work(), &st(), &kind, &mark, lines, &size, "NOTHING", 1);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(take().empty());
}

// The list of an attribute with every column (the browser's List All): each
// number ends where its heading ends, but for a zero, whose blanked E+00
// leaves four blanks after it; the type and class letters stand under the
// first letters of theirs.
TEST_F(TableReports, AttributeListColumnsEndUnderTheirHeadings) {
    // Compiling again replaces the model of SetUp. The values cover a plain number, a zero and one
    // that is rounded to seven digits, 12345.68.
    ASSERT_TRUE(compile("MODEL:\nSETS:\n S /A B C/: V;\nENDSETS\nDATA:\n V = 2.5 0 12345.678;\nENDDATA\nEND\n"));
    take();
    int32_t lines[100] = {}, size = 100, mark = 1, kind = 4;
    EXPECT_NE(SETLISTREPORT(work(), &st(), &kind, &mark, lines, &size, "V", 1), 0);
    const std::vector<std::string> out = take();
    ASSERT_EQ(out.size(), 4u);
    const std::string& header = out[0];
    std::vector<size_t> ends;  // the end of each heading (one past its last letter)
    for (const char* caption : {"PRIMAL", "DUAL", "LOWER", "UPPER"})
        ends.push_back(header.find(caption) + std::strlen(caption));
    const std::vector<std::vector<std::string>> values = {{"2.500000", "0.0000000", "0.0000000", "+INFINITY"},
                                                          {"0.0000000", "0.0000000", "0.0000000", "+INFINITY"},
                                                          {"12345.68", "0.0000000", "0.0000000", "+INFINITY"}};
    for (size_t r = 0; r < 3; ++r) {
        const std::string& line = out[r + 1];
        // The search starts 10 columns before PRIMAL because a value is wider than its heading. A
        // zero begins 7 columns before it: 9 characters and 4 blanks end where the 6 letters end.
        size_t from = header.find("PRIMAL") - 10;
        for (size_t c = 0; c < 4; ++c) {
            const size_t at = line.find(values[r][c], from);
            ASSERT_NE(at, std::string::npos) << line;
            const size_t blanked = values[r][c] == "0.0000000" ? 4 : 0;
            EXPECT_EQ(at + values[r][c].size() + blanked, ends[c])
                << "row " << r << " column " << c << "\n" << header << "\n" << line;
            // Going on behind the last hit keeps the equal zeros of DUAL and LOWER apart;
            // searching from the start would find the first one twice.
            from = at + values[r][c].size();
        }
        EXPECT_EQ(line[header.find("TYPE")], 'C') << line;
        // The class letter is the last character of the line, with no blanks after it.
        EXPECT_EQ(line.size(), header.find("CLASS") + 1) << line;
    }
}

TEST_F(TableReports, ScalarVariableColumns) {
    const int32_t x = scalar_var("X");
    const int32_t longer = scalar_var("LONGERNAME");
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARVALH), x, 1e30);
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARLBH), x, 0.0);
    // The printed bounds are not simply the stored numbers: with 0.0 in VARLBH and -PINF in
    // VARUBH, the line for X shows -INFINITY under LOWER and +INFINITY under UPPER.
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARUBH), x, -st().PINF);
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARVALH), longer, 2.5);
    int32_t lines[100] = {}, size = 100, mark = 1, kind = 17;
    SETLISTREPORT(work(), &st(), &kind, &mark, lines, &size, "", 1);
    ASSERT_EQ(size, 1);
    EXPECT_EQ(lines[0], 1);
    const std::vector<std::string> out = take();
    ASSERT_EQ(out.size(), 3u);
    // E = 10 (LONGERNAME): every caption ends two columns further right than with E = 8.
    const std::string& header = out[0];
    // The numbers are 0-based positions of the last letters, so 1 is added to match the position
    // plus length. From PRIMAL to UPPER the captions end 17 columns apart: 27, 44, 61, 78.
    for (auto [caption, end] : std::vector<std::pair<std::string, size_t>>{
             {"VARIABLE", 8}, {"PRIMAL", 27}, {"DUAL", 44}, {"LOWER", 61}, {"UPPER", 78}, {"TYPE", 83}, {"CLASS", 89}})
        EXPECT_EQ(header.find(caption) + caption.size(), end + 1) << caption;
    std::string line_x;
    for (const std::string& l : out)
        if (l.rfind(" X ", 0) == 0) line_x = l;
    ASSERT_FALSE(line_x.empty());
    EXPECT_NE(line_x.find("0.10000000E+31"), std::string::npos) << line_x;
    EXPECT_NE(line_x.find("-INFINITY"), std::string::npos);
    EXPECT_NE(line_x.find("+INFINITY"), std::string::npos);
    EXPECT_EQ(line_x.find("-INFINITY") + 9, header.find("LOWER") + 5);
    EXPECT_EQ(line_x.find("+INFINITY") + 9, header.find("UPPER") + 5);
}

// The scalar-variable lists on a page too narrow for all their columns: a
// column that does not fit goes on with the next line, so every line is
// written whole and the words are those of the wide page, in order.
TEST_F(TableReports, ScalarVariableListsFoldAtThePage) {
    // Splitting at blanks removes both the padding and the line breaks, so a folded list equals
    // the wide one exactly when no word is lost, cut or moved.
    auto words = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            std::istringstream in(l);
            for (std::string w; in >> w;) out.push_back(w);
        }
        return out;
    };
    for (const int32_t kind : {16, 17}) {
        int32_t lines[100] = {}, size = 100, mark = 1, k = kind;
        st().LINLEN = 200;
        SETLISTREPORT(work(), &st(), &k, &mark, lines, &size, "", 1);
        const std::vector<std::string> wide = take();
        for (const int32_t linlen : {64, 85}) {
            st().LINLEN = linlen;
            size = 100;
            SETLISTREPORT(work(), &st(), &k, &mark, lines, &size, "", 1);
            const std::vector<std::string> narrow = take();
            for (const std::string& l : narrow) EXPECT_LE(static_cast<int32_t>(l.size()), linlen) << l;
            EXPECT_EQ(words(narrow), words(wide)) << kind << " at " << linlen;
            // The wide list of kind 17 reaches column 90 with its CLASS caption, so it must fold
            // at 64 and at 85. For kind 16 no extra lines are demanded.
            if (kind == 17) {
                EXPECT_GT(narrow.size(), wide.size()) << linlen;
            }
        }
    }
}

// The field has 16 characters and no closing zero byte; n tells how many are used. 2.5 takes 9 and
// leaves 7 blanks, 1e30 takes 14 and leaves 2.
TEST_F(TableReports, CompactG) {
    struct Case {
        double x;
        const char* text;
    };
    for (const Case& c : {Case{2.5, "2.5000000"}, Case{1e30, "0.10000000E+31"}, Case{-0.125, "-0.12500000"}}) {
        char text[16];
        int32_t n = 0;
        FORMAT_G16_COMPACT(text, c.x, n);
        EXPECT_EQ(std::string(text, static_cast<size_t>(n)), c.text);
        EXPECT_EQ(std::string(text + n, static_cast<size_t>(16 - n)), std::string(static_cast<size_t>(16 - n), ' '));
    }
}

TEST_F(TableReports, SetByNameIsCaseBlindAndCut) {
    char buffer[NAMELEN + 1];
    int32_t n = 0;
    // The name ends at the parenthesis: n comes back as 2 for "ac", and the index text behind it
    // plays no part in the search.
    EXPECT_EQ(FIND_SET_BY_NAME(work(), st(), "ac( A, X)", buffer, n), set_number("AC"));
    EXPECT_EQ(n, 2);
    // W is an attribute, so the search for a set gives 0.
    EXPECT_EQ(FIND_SET_BY_NAME(work(), st(), "W", buffer, n), 0);
}

TEST_F(TableReports, NodeLabelsAndIndexSet) {
    auto [kind, f] = lookup("F");
    ASSERT_EQ(kind, NAME_ATTRIBUTE);
    // Network arcs: first ends, then second ends; the first call learns the length.
    const int32_t arcs[4] = {f, f, f, f};
    const int32_t type = 6;
    int32_t capacity = 1, count = -1;
    char buffer[64];
    // The filler shows whether the call wrote anything. With room for one byte it must not, and it
    // returns the needed size with a count of 0.
    std::memset(buffer, '#', sizeof buffer);
    const int32_t need = GETNODELABELS(work(), &st(), &type, arcs, &capacity, buffer, 1, &count);
    const char want[] = "A\0BB\0X\0Y\0";  // and the final zero byte
    // The labels take 2 + 3 + 2 + 2 = 9 bytes and the final zero makes 10, which sizeof includes
    // because the literal adds its own.
    EXPECT_EQ(need, static_cast<int32_t>(sizeof want));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer[0], '#');
    capacity = need;
    EXPECT_EQ(GETNODELABELS(work(), &st(), &type, arcs, &capacity, buffer, 1, &count), need);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::memcmp(buffer, want, sizeof want), 0);
    // Any other chart: the member texts.
    const int32_t bar = 1;
    capacity = 64;
    // "( A, X)" and "( BB, Y)" take 7 and 8 characters and a zero byte each, and one final zero
    // closes the list: 18 bytes. The count is 2 members here, against 4 arc ends above.
    EXPECT_EQ(GETNODELABELS(work(), &st(), &bar, arcs, &capacity, buffer, 1, &count), 8 + 9 + 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(buffer, "( A, X)");
    const int32_t none[4] = {0, 0, 0, 0};
    EXPECT_EQ(GETNODELABELS(work(), &st(), &bar, none, &capacity, buffer, 1, &count), 0);

    int32_t dimension = -1;
    capacity = 0;
    // A first call without a buffer asks for the size. Dimension and count are already filled, and
    // the 4 bytes are the members X and Y of C, the last index set of W, with no extra zero at the
    // end.
    EXPECT_EQ(GETINDEXSET(work(), &st(), "W", 1, &capacity, nullptr, 1, &dimension, &count), 4);
    EXPECT_EQ(dimension, 2);
    EXPECT_EQ(count, 2);
    capacity = 4;
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GETINDEXSET(work(), &st(), "W", 1, &capacity, buffer, 1, &dimension, &count), 4);
    EXPECT_EQ(std::memcmp(buffer, "X\0Y\0", 4), 0);
    // A set name in place of an attribute gives size 0 and dimension 0.
    EXPECT_EQ(GETINDEXSET(work(), &st(), "A", 1, &capacity, buffer, 1, &dimension, &count), 0);
    EXPECT_EQ(dimension, 0);
}

TEST_F(TableReports, NamesLinesAndScalarClass) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    // Sets are numbered in the order of their declaration: A, C, AC, ARCS. Number 9 is past the
    // end and gives length 0.
    int32_t i = 3, len = -1;
    GETSETNAME(work(), &st(), &i, buffer, 1, &len);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(std::string(buffer, 2), "AC");
    i = 9;
    GETSETNAME(work(), &st(), &i, buffer, 1, &len);
    EXPECT_EQ(len, 0);
    i = 2;
    GTATTR(work(), &st(), &i, buffer, 1, &len);
    // The text is read through its length, since the rest of the buffer still holds the filler.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(len)), "F");

    EXPECT_EQ(GETSCALARCLASS(work(), &st(), "X", 1), status_of(scalar_var("X")));
    EXPECT_EQ(GETSCALARCLASS(work(), &st(), "AC", 1), -1);

    std::string text(4096, '#');
    // position is both input and output: it starts at 0 and moves past the 7 characters of the
    // first line, its line end included. A line number beyond the last one leaves it at 7.
    int32_t position = 0, line = 1;
    GTLINE(work(), &st(), &line, &position, text.data(), 1);
    EXPECT_EQ(text.substr(0, 7), "MODEL:\n");
    EXPECT_EQ(position, 7);
    line = st().MODLINES + 1;
    GTLINE(work(), &st(), &line, &position, text.data(), 1);
    EXPECT_EQ(position, 7);
}

TEST_F(TableReports, StoredSolutionsOfAScalar) {
    double values[2] = {7.0, 7.0};
    int32_t length = 1;
    // W is an attribute and not a scalar, so the call returns 0 and the preset 7.0 stays in place.
    EXPECT_EQ(GETMULTIMIPTRADEOFFS(work(), &st(), "W", &length, values), 0);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(GETMULTIMIPOBJVALS(work(), &st(), values), 1);  // none stored
}

}  // namespace
