// The scalarization drivers: the parallel and the serial driver build the same
// scalar model (heap and work-array mode), the objective first, the dummy row
// last; variable types and bounds; the instruction listing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/name_tables.h"
#include "platform/korva/scalar_opcodes.h"
#include "tests/unit/generator/scalar_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

// Builds small generated models, runs the parallel and the serial scalarization driver on them and
// checks that both leave the same scalar model. build puts rows, variable types and bounds into a
// ScalModel, a driver turns them into words and constants reached through m.st, and snapshot
// copies these into plain vectors that operator== compares field by field, doubles exactly. A
// snapshot makes sense only after a driver has run, since the driver fills what it reads. Further
// tests call the growth, frame-loading and listing routines directly.
struct Snapshot {
    std::vector<int32_t> words, begins, lengths;
    std::vector<double> consts, lower, upper;
    std::string types, vtypes;
    int32_t objbeg = 0, objlen = 0, sense = 0, dummy = 0, nint = 0, nbin = 0;
    bool operator==(const Snapshot&) const = default;
};

// The caller passes the number of constraints: it leaves out the objective, whose place is kept in
// SCOBJBEG and SCOBJLEN, and counts the dummy row when there is one.
Snapshot snapshot(ScalModel& m, int32_t constraints) {
    Snapshot s;
    s.words = m.all_words();
    s.consts = m.constants();
    for (int32_t r = 1; r <= constraints; ++r) {
        s.begins.push_back(m.row_int(m.st.SCROWBEGH, r));
        s.lengths.push_back(m.row_int(m.st.SCROWLENH, r));
        s.types += m.row_char(m.st.SCROWTYPH, r);
    }
    // One column beyond NEXPVARS is read, because the dummy column follows the explicit ones: 5
    // columns give 6 types and bounds.
    for (int32_t c = 1; c <= m.st.NEXPVARS + 1; ++c) {
        s.vtypes += m.row_char(m.st.VTYPEH, c);
        double v;
        GET_DBL_ELEMENT(scalar_array(m.work(), m.st, m.st.SCVLBH), c, v);
        s.lower.push_back(v);
        GET_DBL_ELEMENT(scalar_array(m.work(), m.st, m.st.SCVUBH), c, v);
        s.upper.push_back(v);
    }
    s.objbeg = m.st.SCOBJBEG;
    s.objlen = m.st.SCOBJLEN;
    s.sense = m.st.OBJSENSE;
    s.dummy = m.st.DUMMYROW;
    s.nint = m.st.NINTTYPED;
    s.nbin = m.st.NVTYPED;
    return s;
}

// A model of n columns: rows of sums over windows of variables with
// constants and a fixed variable; the objective (maximised) is row obj.
void build(ScalModel& m, int32_t n, int32_t nrows, int32_t obj) {
    m.columns(n);
    m.fix(2, 5.0);
    // Columns 1, 4, 7 and so on are integer. Of these, 1, 7, 13 and so on get the upper bound 1
    // and become binary, while column 4 gets 7 and stays a general integer.
    for (int32_t v = 1; v <= n; v += 3) m.puti(m.st.VARTYPH, v, 1);
    for (int32_t v = 1; v <= n; v += 6) m.putd(m.st.VARUBH, v, 1.0);  // binaries
    m.putd(m.st.VARUBH, 4, 7.0);
    std::vector<GenModel::Row> rows;
    for (int32_t r = 1; r <= nrows; ++r) {
        const int32_t start = m.here();
        // With 5 columns, row 1 reads 1 * x2 + x1 + x2 - x2 + 0.5. The 1 + r % 7 middle terms make
        // row lengths differ, so a wrong begin or length shows up.
        m.num(r).var(1 + (r % n)).op(OP_MUL);
        for (int32_t k = 0; k < 1 + r % 7; ++k) m.var(1 + (r * 5 + k * 11) % n).op(OP_ADD);
        m.var(2).op(OP_SUB).num(0.5 * r).op(OP_ADD).end_row();
        // Type 2 marks the maximised objective; other rows take 0, 1 and -1 in turn for r = 1, 2,
        // 3.
        rows.push_back({start, r == obj ? 2 : (r % 3) - 1, {}});
    }
    m.load_code();
    m.model_rows(rows, obj);
}

TEST(ScalarDriver, ParallelAndSerialBuildTheSameModel) {
    struct Shape {
        int32_t columns, rows, objective;
    } shapes[] = {{150, 40, 3}, {12, 6, 0}, {5, 1, 1}, {130, 9, 1}};
    for (const Shape& shape : shapes) {
        ScalModel p;
        build(p, shape.columns, shape.rows, shape.objective);
        p.st.NTHRDS = 4;
        int32_t status = -1;
        SCALARIZEMODEL_P(p.work(), p.st, status);
        ASSERT_EQ(status, 0);
        // DUMMYROW is known only once the driver has run. For the shape {5, 1, 1} this gives 1 - 1
        // + 1 = 1, the dummy row alone.
        const int32_t constraints = shape.rows - (shape.objective ? 1 : 0) + p.st.DUMMYROW;
        const Snapshot parallel = snapshot(p, constraints);
        // Each serial run gets a freshly built model, because a driver changes its input, such as
        // the row order in ROWI2H.
        for (int32_t mode : {1, 0}) {
            ScalModel s;
            build(s, shape.columns, shape.rows, shape.objective);
            s.st.ALLOCMODE = mode;
            SCALARIZEMODEL(s.work(), s.st, status);
            ASSERT_EQ(status, 0);
            EXPECT_TRUE(snapshot(s, constraints) == parallel) << shape.columns << " columns, mode " << mode;
        }
        // The objective sits in the first explicit position afterwards.
        if (shape.objective) {
            // model_rows filled ROWI2H with 1, 2, 3 and so on, so with objective 3 this position
            // held 1 until the driver moved the objective there.
            EXPECT_EQ(p.geti(p.st.ROWI2H, 1), shape.objective);
            EXPECT_EQ(parallel.sense, -1);
        } else {
            // Without an objective row a constant one is written: PUSHNUM and its operand, hence
            // the length 2.
            EXPECT_EQ(parallel.words[0], KSOP_PUSHNUM);
            EXPECT_EQ(parallel.sense, 1);
            EXPECT_EQ(parallel.objlen, 2);
        }
    }
}

// Rows longer than a worker's chunk of words (2^20) and of constants (2^18)
// go on in new chunks; the merged code must not depend on where they broke.
TEST(ScalarDriver, RowsLongerThanAChunkMergeWhole) {
    auto make = [](ScalModel& m) {
        const int32_t n = 50;
        m.columns(n);
        std::vector<GenModel::Row> rows;
        for (int32_t r = 1; r <= 4; ++r) {
            const int32_t start = m.here();
            // A long row takes 190000 * 6 + 4 = 1140004 words, more than the 1048576 of one chunk,
            // so it has to break inside. Row 2 stays short, so a small row must also be merged
            // between long ones.
            const int32_t terms = r == 2 ? 5 : 190000;  // 6 words and 1 constant a term
            m.num(0.25 * r);
            for (int32_t k = 0; k < terms; ++k) m.num(1.0 + k % 97).var(1 + (k + r) % n).op(OP_MUL).op(OP_ADD);
            m.end_row();
            rows.push_back({start, r == 1 ? 2 : -1, {}});
        }
        m.load_code();
        m.model_rows(rows, 1);
    };
    const int32_t pool = 12000000;  // the rows' I-list code
    ScalModel p(pool);
    make(p);
    p.st.NTHRDS = 2;
    int32_t status = -1;
    SCALARIZEMODEL_P(p.work(), p.st, status);
    ASSERT_EQ(status, 0);
    // Three long rows exceed 3420000 words against 3145728 here; the check confirms that the model
    // is big enough for the test to mean anything.
    ASSERT_GT(p.st.NSCINS, 3 * (1 << 20));
    const Snapshot parallel = snapshot(p, 3 + p.st.DUMMYROW);
    ScalModel s(pool);
    make(s);
    SCALARIZEMODEL(s.work(), s.st, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(snapshot(s, 3 + s.st.DUMMYROW) == parallel);
}

TEST(ScalarDriver, DummyRowGoesLastAndTypesFollowTheVariables) {
    ScalModel m;
    build(m, 5, 1, 1);  // columns but only the objective row
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(m.st.DUMMYROW, 1);
    const int32_t b = m.row_int(m.st.SCROWBEGH, 1);
    EXPECT_EQ(m.row_char(m.st.SCROWTYPH, 1), 'E');
    // Operands are zero-based columns: 5 is the sixth, the dummy column, which is the whole row.
    EXPECT_EQ(m.words(b, 2), (std::vector<int32_t>{KSOP_PUSHVAR, 5}));
    EXPECT_EQ(b + 2, m.st.NSCINS);  // stored after every generated row
    const Snapshot s = snapshot(m, 1);
    EXPECT_EQ(s.vtypes, "BCCICC");  // 1 binary, 4 integer with bounds 0..7, dummy C
    EXPECT_EQ(s.lower[2], -m.st.PINF);  // free variable
    EXPECT_EQ(s.upper[2], m.st.PINF);
    EXPECT_EQ(s.upper[5], m.st.PINF);
    // Columns 1 and 4 both count here, the binary one included; nbin counts column 1 alone.
    EXPECT_EQ(s.nint, 2);
    EXPECT_EQ(s.nbin, 1);
}

TEST(ScalarDriver, ParallelDriverNeedsHeapMode) {
    ScalModel m;
    build(m, 3, 2, 0);
    OutputCapture out;
    m.st.ALLOCMODE = 0;
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    EXPECT_EQ(status, SCAL_HEAP);
    EXPECT_NE(out.text().find(" MUST USE C MEMORY ALLOCATIONS"), std::string::npos);
}

TEST(ScalarDriver, FailingRowReleasesTheModelAndReportsItsArguments) {
    ScalModel m;
    build(m, 20, 8, 0);
    const int32_t bad = m.here();
    // Code between STOPGEN and BEGINGEN is evaluated during scalarization, so the root of -1 fails
    // there instead of being written out as code.
    m.op(OP_LINEMARK).op(77).op(OP_STOPGEN).num(-1.0).op(OP_SQRT).op(OP_BEGINGEN).end_row();
    m.load_code();
    m.puti(m.st.ROWI1H, 5, bad);
    // With several threads the error's position and line must still arrive in m.st, whichever
    // thread meets row 5.
    m.st.NTHRDS = 3;
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    EXPECT_EQ(status, SCAL_NUMERIC);
    EXPECT_EQ(m.st.SCINSH, 0);
    EXPECT_EQ(m.st.NSCINS, 0);
    // From bad on come LINEMARK, 77 and STOPGEN, then PUSHNUM with its value in two words, which
    // puts SQRT at bad + 6.
    EXPECT_EQ(m.st.ERRIA1, bad + 6);  // the SQRT
    EXPECT_EQ(m.st.ERRLINE, 77);
}

TEST(ScalarListing, ListsWordsWithNamesAndConstants) {
    ScalModel m;
    m.columns(2);
    int32_t status = 0;
    for (int32_t w : {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHVAR, 0, KSOP_PUSHNUM, 0, KSOP_PLUS, 1183, 5}) {
        GROW_SCALAR_INS(m.work(), m.st, 8, status);
        PUSH_SCALAR_WORD(m.work(), m.st, w);
    }
    // Setting the count back to 5 makes the operand go to word 6; setting it to 9 afterwards
    // brings back words 7 to 9, which are still in the array.
    m.st.NSCINS = 5;
    PUSH_SCALAR_CONSTANT(m.work(), m.st, -2.5, status);  // rewrites operand word 6 as 0
    m.st.NSCINS = 9;
    // Names of the two scalar variables.
    int32_t count = 0, cap = 0, hsize = 0;
    BLOCK_HANDLE hash = 0;
    m.st.SCLNAMEH = 0;
    for (const char* name : {"XRAY", "YANKEE"})
        NAME_TABLE_INSERT(m.work(), m.st, m.st.SCLNAMEH, count, cap, name, static_cast<int32_t>(std::strlen(name)),
                          hash, hsize, status);
    m.st.SCLHASHH = hash;
    m.st.SCLHASHSZ = hsize;
    m.st.MAXSCLVARS = cap;
    OutputCapture out;
    LIST_INSTRUCTIONS(m.work(), m.st, 0, 9);
    const std::vector<std::string>& lines = out.lines();
    // Nine words give six lines: the marker, PUSHVAR and PUSHNUM each take two words, while PLUS
    // and the two unknown codes take one each.
    ASSERT_EQ(lines.size(), 6u) << out.text();
    EXPECT_EQ(lines[0].rfind("   USER CODE:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("-101"), std::string::npos);
    EXPECT_EQ(lines[1].substr(0, 19), "   PUSHVAR" + std::string(9, ' '));
    EXPECT_GE(lines[1].size(), 27u);
    EXPECT_EQ(lines[1].substr(19, 7), std::string(7, ' '));
    EXPECT_EQ(lines[1].substr(26), "XRAY");  // the variable's name from column 27
    EXPECT_EQ(lines[2].substr(3, 7), "PUSHNUM");
    const std::string field = lines[2].substr(19);
    EXPECT_NE(field.find("-2.5"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "   PLUS");
    EXPECT_EQ(lines[4], "   ???");
    EXPECT_EQ(lines[5], "   ???");
}

}  // namespace

namespace {

TEST(ScalarBuffers, InstructionAndConstantArraysGrowFrom1024) {
    for (int32_t mode : {1, 0}) {
        ScalModel m;
        m.st.ALLOCMODE = mode;
        int32_t status = -1;
        GROW_SCALAR_INS(m.work(), m.st, 8, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(m.st.MAXSCINS, 1024);
        GROW_SCALAR_INS(m.work(), m.st, 2100, status);
        // The work array gets 2 * (1024 + 2100) = 6248 elements; the next multiple of 32 is 196 *
        // 32 = 6272.
        EXPECT_EQ(m.st.MAXSCINS, mode == 1 ? 6272 : 6248);  // heap arrays round up to 32 elements
        m.st.SCCONBASE = 7;
        for (int32_t k = 1; k <= 1025; ++k) PUSH_SCALAR_CONSTANT(m.work(), m.st, k, status);
        EXPECT_EQ(m.st.MAXSCCON, 2048);
        EXPECT_EQ(m.all_words().back(), 7 + 1025 - 1);  // operand = base + position - 1
    }
}

TEST(ScalarBuffers, FrameLongerThanSixtyIsRefusedBeforeAnyCode) {
    ScalModel m;
    m.columns(1);
    const int32_t start = m.here();
    m.var(1).end_row();
    m.load_code();
    m.model_rows({{start, 1, {}}}, 0);
    int32_t n = 62, status = 0;
    SETBLK(BLKINT, n, m.work(), m.st, m.st.SAROWH, status);
    m.puti(m.st.ROWBEGH, 1, 1);
    m.puti(m.st.ROWBEGH, 2, 62);  // 61 values
    intptr_t w = 0, c = 0;
    int32_t nw = -1, nc = -1, stage = 0, convex = 0, random = 0;
    LOAD_ROW_FRAME(m.work(), m.st, 1, stage, convex, random, w, nw, c, nc, status);
    EXPECT_EQ(status, SCAL_FRAME_TOO_LONG);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(nw, 0);
    LOAD_ROW_FRAME_SERIAL(m.work(), m.st, 1, stage, convex, random, status, true);
    EXPECT_EQ(status, SCAL_FRAME_TOO_LONG);
    // A named row uses the second half of its frame: 30 values are fine.
    m.puti(m.st.ROWNAMEH, 1, 1);
    // Half of 61 is 30 in integer division, within the limit. The arrays returned in w and c
    // belong to the caller, hence the two frees.
    LOAD_ROW_FRAME(m.work(), m.st, 1, stage, convex, random, w, nw, c, nc, status);
    EXPECT_EQ(status, 0);
    FREE_HEAP_ARRAY(w);
    FREE_HEAP_ARRAY(c);
}

}  // namespace

namespace {

TEST(ScalarDriver, RowTracesAreWrittenAfterTheJoinInRowOrder) {
    ScalModel m;
    build(m, 30, 12, 0);
    // Four threads may finish rows in any order, so ascending row numbers show that traces are not
    // printed as each row ends.
    m.st.NTHRDS = 4;
    m.st.TRACELV = 4;
    OutputCapture out;
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    std::vector<int32_t> rows;
    for (const std::string& line : out.lines()) {
        if (line.rfind(" (row,thread): ", 0) == 0) rows.push_back(std::stoi(line.substr(15, 12)));
    }
    std::vector<int32_t> expected;
    for (int32_t p = 1; p <= 12; ++p) expected.push_back(p);
    EXPECT_EQ(rows, expected);
    EXPECT_NE(out.text().find("LOADING FRAME FOR ROW, FRAME LENGTH ="), std::string::npos);
    EXPECT_NE(out.text().find(" SCALARIZATION LOOP 2 TIME: "), std::string::npos);
}

}  // namespace
