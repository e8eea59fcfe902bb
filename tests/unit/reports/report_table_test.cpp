// The report table builder and the primal-value query on a small solved model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/reports/report_table.h"
#include "engine/reports/var_primal.h"
#include "engine/solverlib/solve_status.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

struct Table {
    int32_t status = -1, nrows = 0, ncols = 0;
    std::vector<std::string> cells;  // texts, numbers as "#value"
    std::vector<int32_t> widths;
};

class ReportTable : public SolvedModelFixture {
protected:
    // Builds the table of items (text, code) and reads it back.
    Table build(const std::vector<std::pair<std::string, int32_t>>& items, int32_t n = -100,
                std::vector<int32_t> caller = {0}) {
        // -100 stands for the number of items. Another value goes through unchanged, which lets a
        // test ask for a special list without giving items.
        if (n == -100) n = static_cast<int32_t>(items.size());
        std::string text;
        std::vector<int32_t> ends, codes;
        for (auto& [t, c] : items) {
            // The item texts are joined without separators and ends holds where each one stops:
            // LINKS and FLOW give 5 and 9.
            text += t;
            ends.push_back(static_cast<int32_t>(text.size()));
            codes.push_back(c);
        }
        BLOCK_HANDLE th = 0, eh = 0, ch = 0;
        int32_t count = std::max<int32_t>(static_cast<int32_t>(text.size()), 1), s = 0;
        SETBLK(BLKCHAR, count, work(), st(), th, s);
        if (!text.empty()) std::memcpy(block_addr(work(), st(), th), text.data(), text.size());
        ints(eh, ends);
        ints(ch, codes);
        BLOCK_HANDLE kinds = 0, index = 0, cols = 0, texts = 0, values = 0, widths = 0;
        Table t;
        BUILD_REPORT_TABLE(work(), st(), n, th, eh, ch, 0, kinds, index, cols, texts, values, widths, t.nrows,
                           t.ncols, caller.data(), static_cast<int32_t>(caller.size()), t.status);
        if (t.status == 0 && kinds != 0) {
            // Cells are stored row by row. The kind decides whether at is an element of values or
            // the 1-based first byte of a zero-terminated text.
            for (int32_t k = 1; k <= t.nrows * t.ncols; ++k) {
                const int32_t kind = get(kinds, k), at = get(index, k);
                if (kind == TABLE_NUMBER_CELL) {
                    double x = 0;
                    GET_DBL_ELEMENT(block_addr(work(), st(), values), at, x);
                    char b[40];
                    std::snprintf(b, sizeof b, "#%g", x);
                    t.cells.emplace_back(b);
                } else {
                    t.cells.emplace_back(reinterpret_cast<const char*>(block_addr(work(), st(), texts)) + at - 1);
                }
            }
            if (widths != 0)
                for (int32_t c = 1; c <= t.ncols; ++c) t.widths.push_back(get(widths, c));
        }
        for (BLOCK_HANDLE* h : {&th, &eh, &ch, &kinds, &index, &cols, &texts, &values, &widths}) RLSBLK(st(), *h);
        return t;
    }
    int32_t get(BLOCK_HANDLE h, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
};

TEST_F(ReportTable, AttributeMembersValuesAndTexts) {
    var(3, 5.0, 0.5);
    var(4, 1e-12, 0.0);
    put(st().VARTYPH, 3, 1);
    Table t = build({{"LINKS", 12}, {"FLOW", 4}, {"FLOW", 5}, {"FLOW", 17}, {"'ab'", 13}});
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.nrows, 2);
    EXPECT_EQ(t.ncols, 5);
    const std::vector<std::string> want = {"A", "#5", "#0.5", "I", "'ab'", "B", "#0", "#0", "C", "'ab'"};
    EXPECT_EQ(t.cells, want);
    // A text column is as wide as its longest text, quotes included, so 'ab' needs 4; a number
    // column has width 0.
    EXPECT_EQ(t.widths, (std::vector<int32_t>{1, 0, 0, 1, 4}));
}

TEST_F(ReportTable, Failures) {
    st().DUALCO = 0;
    EXPECT_EQ(build({{"FLOW", 1}}).status, TABLE_DUALS_OFF);
    EXPECT_EQ(build({{"NOSUCH", 0}}).status, TABLE_BAD_ITEM);
    EXPECT_EQ(std::string(st().CMDBUF, 7), "NOSUCH ");
    // FLOW has two members and X is a single value, so the columns cannot share rows.
    EXPECT_EQ(build({{"FLOW", 0}, {"X", 0}}).status, TABLE_LENGTHS_DIFFER);
    EXPECT_EQ(build({{"CAP", 10}}).status, TABLE_ROW_SUBSTITUTED);  // no row reached the solver
    ranged();
    // ranged() maps the rows to the solver, which takes away the previous failure, but it also
    // sets DUALCO to 2; 1 is put back so that the ranges being off is what fails.
    st().DUALCO = 1;
    EXPECT_EQ(build({{"CAP", 10}}).status, TABLE_RANGES_OFF);
    // Rows given by number must exist and be unnamed; row 0 is none.
    EXPECT_EQ(build({{"0", 8}}).status, TABLE_BAD_ITEM);
    EXPECT_EQ(build({{"2", 8}}).status, TABLE_BAD_ITEM);
    // A caller value outside the caller's array, a special value below -5.
    EXPECT_EQ(build({{"2", 26}}, -100, {7}).status, TABLE_BAD_ITEM);
    EXPECT_EQ(build({}, -6).status, TABLE_BAD_ITEM);
}

TEST_F(ReportTable, ShapesOfEmptyAndSpecialLists) {
    Table none = build({});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.nrows, 1);
    EXPECT_EQ(none.ncols, 0);
    Table version = build({}, SPECIAL_VERSION);
    EXPECT_EQ(version.cells, std::vector<std::string>{"#19"});
    // The text of a code 26 item is the 1-based position in the caller's array, so 1 fetches 42.
    // -100 is spelled out just to reach the third argument.
    Table caller = build({{"'x'", 13}, {"1", 26}}, -100, {42});
    EXPECT_EQ(caller.cells, (std::vector<std::string>{"'x'", "#42"}));
}

TEST_F(ReportTable, RowRangesByNumberReadTheirOwnRow) {
    ranged();
    put(st().ROWNAMEH, 3, 0);  // row 3 loses its name: reachable by number only
    row(2, 1.0, 0.0);
    // Codes 10 and 11 read the increase and decrease of the right-hand side. Element 3 of the
    // fixture's blocks holds 1e30 and 4, element 2 holds 5 and 10, so a mix-up of rows 2 and 3
    // would show.
    Table t = build({{"3", 10}, {"3", 11}});
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.cells, (std::vector<std::string>{"#1e+30", "#4"}));
    Table cap = build({{"CAP", 10}, {"CAP", 11}, {"CAP", 24}});
    EXPECT_EQ(cap.cells, (std::vector<std::string>{"#5", "#10", "L"}));
}

TEST_F(ReportTable, ClassOfAColumnOutsideTheGeneratedModelIsFixed) {
    ranged();
    // Variable 3 is FLOW( A). Mapped to column 99 it falls outside the four generated columns and
    // becomes F, while FLOW( B) stays L.
    put(st().ROWMAPH, 3, 99);
    Table t = build({{"FLOW", 18}});
    EXPECT_EQ(t.cells, (std::vector<std::string>{"F", "L"}));
    st().RBNLCOLH = 0;
    EXPECT_EQ(build({{"FLOW", 18}}).cells, (std::vector<std::string>{"F", "F"}));
}

TEST_F(ReportTable, PrimalValuesNeedARunningScriptAndASolution) {
    var(1, 7.0, 0.0);
    var(3, 1.0, 0.0);
    var(4, 2.0, 0.0);
    double values[3] = {0, 0, 0};
    // The address is kept aside and put back, because with WORKADDR at 0 even an existing variable
    // gets the answer for no solution.
    const intptr_t address = st().WORKADDR;
    st().WORKADDR = 0;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_NO_SOLUTION);
    st().WORKADDR = address;
    // Names are matched as written here: X exists, x does not.
    EXPECT_EQ(GETVARPRIMAL(&st(), "x", 0, values), VARPRIMAL_NOT_A_VARIABLE);
    EXPECT_EQ(GETVARPRIMAL(&st(), "LINKS", 0, values), VARPRIMAL_NOT_A_VARIABLE);
    EXPECT_EQ(GETVARPRIMAL(&st(), "", 0, values), VARPRIMAL_NOT_A_VARIABLE);
    // A plain LP solve (no extended solver) with an optimum answers.
    st().SOLVER_STATUS_INTS[SB_SOLVERTYPE] = 0;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_DONE);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(GETVARPRIMAL(&st(), "FLOW", 0, values), VARPRIMAL_DONE);
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 2.0);
    // FLOW has two members, so the third element must stay untouched.
    EXPECT_EQ(values[2], 0.0);
    // No solution held.
    st().SOLUTION_STATUS = STATUS_INFEASIBLE;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_NO_SOLUTION);
    st().HASPRIMAL = 0;
    st().SOLUTION_STATUS = STATUS_OPTIMAL;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_NO_SOLUTION);
    // During a branch-and-bound run with a best objective so far: only once
    // the incumbent's values reached the variables.
    st().SOLVER_STATUS_INTS[SB_SOLVERTYPE] = 3;
    st().SOLVER_STATUS_REALS[SB_BEST] = 12.0;
    st().SOLVEDVALUES = LFALSE;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_NO_SOLUTION);
    // HASPRIMAL is still 0 from above, yet the next call succeeds: during the run SOLVEDVALUES
    // decides, not HASPRIMAL.
    st().SOLVEDVALUES = LTRUE;
    EXPECT_EQ(GETVARPRIMAL(&st(), "X", 0, values), VARPRIMAL_DONE);
}

}  // namespace
