// The query exports and the grid of the outline, as the desktop program calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/executor/model_queries.h"
#include "engine/reports/list_table.h"
#include "engine/reports/query_exports.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

class QueryExports : public SectionEngine {
protected:
    void SetUp() override {
        SectionEngine::SetUp();
        // V holds one value under the cutoff set below (1e-12 against 1e-9) and one negative
        // value, so a cutoff on the magnitude can be told from one on the value. AC runs its
        // second index fastest, which gives W the values 1 to 4 for (A,X), (A,Y), (BB,X), (BB,Y).
        ASSERT_TRUE(compile("MODEL:\nSETS:\n A /A BB/;\n C /X Y/;\n AC(A, C): W;\n P /1..4/: V;\nENDSETS\n"
                            "DATA:\n V = 0 5 1e-12 -2;\n W = 1 2 3 4;\nENDDATA\nEND\n"));
        st().CUTOFF = 1e-9;
    }
    // rows and cols start at -1, so a call that builds no grid can be told from one that gives
    // zero rows.
    struct Grid {
        int32_t ok = 0, rows = -1, cols = -1;
        std::vector<std::string> cells, captions;
    };
    // Reads the built grid back as strings. Cell k, counted row by row from 1, has its kind in
    // h[0] and its position in h[1]; a text cell points at a byte of h[2], a number cell at an
    // element of h[3]. Captions have their positions in h[5] and bytes in h[4]. Positions count
    // from 1, hence the at - 1 on the pointers.
    Grid grid(int32_t kind, const char* name) {
        BLOCK_HANDLE h[6] = {0, 0, 0, 0, 0, 0};
        Grid g;
        int32_t nchars = 0, nvalues = 0;
        g.ok = BUILDLISTTABLE(work(), &st(), &kind, name, 1, &h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &g.rows,
                              &g.cols, &nchars, &nvalues);
        if (g.ok != 0 && h[0] != 0) {
            for (int32_t k = 1; k <= g.rows * g.cols; ++k) {
                int32_t kindk = 0, at = 0;
                GET_INT_ELEMENT(block_addr(work(), st(), h[0]), k, kindk);
                GET_INT_ELEMENT(block_addr(work(), st(), h[1]), k, at);
                if (kindk == LIST_CELL_TEXT) {
                    g.cells.emplace_back(reinterpret_cast<const char*>(block_addr(work(), st(), h[2])) + at - 1);
                } else {
                    char b[40];
                    std::snprintf(b, sizeof b, "#%g", real(h[3], at));
                    g.cells.emplace_back(b);
                }
            }
            for (int32_t c = 1; c <= g.cols; ++c) {
                int32_t at = 0;
                GET_INT_ELEMENT(block_addr(work(), st(), h[5]), c, at);
                g.captions.emplace_back(reinterpret_cast<const char*>(block_addr(work(), st(), h[4])) + at - 1);
            }
        }
        for (BLOCK_HANDLE& b : h) RLSBLK(st(), b);
        return g;
    }
};

TEST_F(QueryExports, MemberNamesByCapacity) {
    const int32_t s = set_number("AC");
    struct Case {
        int32_t capacity;
        std::string text;
    };
    // len carries the capacity in and the text length out. The name has 7 characters, so capacity
    // 8 just holds it with the zero byte; 7 cuts it to 6 characters and 3 gives an empty text.
    for (const Case& c : {Case{256, "( A, X)"}, Case{8, "( A, X)"}, Case{7, "( A, X"}, Case{3, ""}}) {
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        int32_t len = c.capacity, member = 1;
        GETSETMEMBERNAME(work(), &st(), &s, &member, &len, buffer, 256);
        EXPECT_EQ(len, static_cast<int32_t>(c.text.size())) << c.capacity;
        EXPECT_EQ(std::string(buffer), c.text) << c.capacity;
    }
    BLOCK_HANDLE h = 0;
    int32_t length = 0, status = 0;
    SET_MEMBER_NAMES(work(), st(), set_number("A"), h, length, status);
    EXPECT_EQ(length, 6);  // "A", "BB", each with a zero byte, and the closing zero byte
    RLSBLK(st(), h);
}

TEST_F(QueryExports, AttributeValuesAboveCutoff) {
    int32_t number = 0;
    EXPECT_EQ(GETATTRLENGTH(work(), &st(), "V", 1, &number), 4);
    double values[4] = {};
    // With nonzero set, the values 0, 5, 1e-12 and -2 shrink to 5 and -2, stored side by side from
    // values[0] and not at their member positions.
    int32_t nonzero = 1, count = 0, status = -1;
    GETATTRVALUES(work(), &st(), &number, &nonzero, &count, values, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], 5.0);
    EXPECT_EQ(values[1], -2.0);
    // Names: capacity 0 stores nothing and gives the bytes needed.
    char buffer[64];
    const intptr_t address = reinterpret_cast<intptr_t>(buffer);
    int32_t capacity = 0;
    GETATTRNAMES(work(), &st(), &number, &address, &capacity, &nonzero, &count, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(capacity, static_cast<int32_t>(std::strlen("V( 2)") + 1 + std::strlen("V( 4)") + 1));
    // The first call left the needed 12 bytes (5 + 1 for each of the two names) in capacity, so
    // the same variables go straight into the second call.
    GETATTRNAMES(work(), &st(), &number, &address, &capacity, &nonzero, &count, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(buffer), "V( 2)");
    EXPECT_EQ(GETATTRLENGTH(work(), &st(), "A", 1, &number), 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(GETROWLENGTH(work(), &st(), "V", 1, &number), 0);
}

TEST_F(QueryExports, GridsOfSetsAndAttributes) {
    Grid set = grid(LIST_SET_ATTRIBUTES, "AC");
    ASSERT_NE(set.ok, 0);
    EXPECT_EQ(set.captions, (std::vector<std::string>{"A", "C", "W"}));
    EXPECT_EQ(set.cells, (std::vector<std::string>{"A", "X", "#1", "A", "Y", "#2", "BB", "X", "#3", "BB", "Y", "#4"}));
    // The lower-case name finds the set A, and its caption comes back as the stored name.
    Grid primitive = grid(LIST_SET, "a");
    EXPECT_EQ(primitive.captions, std::vector<std::string>{"A"});
    EXPECT_EQ(primitive.rows, 2);
    // A set's name where an attribute is asked for: 102 and false.
    Grid wrong = grid(LIST_ATTRIBUTE_PRIMAL, "AC");
    EXPECT_EQ(wrong.ok, 0);
    EXPECT_EQ(error_code(), 102);
    EXPECT_EQ(grid(LIST_SET, "NOSET").ok, 0);
    EXPECT_EQ(error_code(), 24);
    // A kind without a grid: true, nothing built.
    Grid none = grid(99, "AC");
    EXPECT_NE(none.ok, 0);
    EXPECT_EQ(none.rows, -1);
}

TEST_F(QueryExports, FreeVariableShowsInfiniteBounds) {
    auto [kind, v] = lookup("V");
    ASSERT_EQ(kind, NAME_ATTRIBUTE);
    const int32_t first = attr_var("V", 1);
    // A lower bound of 0 with an upper bound of -PINF stands for a free variable; the grid must
    // show both bounds as infinite, not the stored numbers.
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARLBH), first, 0.0);
    PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARUBH), first, -st().PINF);
    Grid g = grid(LIST_ATTRIBUTE_ALL, "V");
    ASSERT_NE(g.ok, 0);
    EXPECT_EQ(g.captions, (std::vector<std::string>{"VARIABLE", "PRIMAL", "DUAL", "LOWER", "UPPER", "TYPE", "CLASS"}));
    // Four members times seven columns. Cells 0 to 6 are the row of V( 1), so cell 3 is under
    // LOWER and cell 4 under UPPER.
    ASSERT_EQ(g.cells.size(), 28u);
    EXPECT_EQ(g.cells[0], "V( 1)");
    EXPECT_EQ(g.cells[3], "-INFINITY");
    EXPECT_EQ(g.cells[4], "+INFINITY");
    EXPECT_EQ(g.cells[5], "C");
}

}  // namespace
