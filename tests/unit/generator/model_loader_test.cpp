// Loading generated models into the solver library and reading them back:
// both loading paths, model class and name widths, POSD rows, SOS and
// all-different load data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/generator/model_loader.h"
#include "engine/generator/scalar_model.h"
#include "engine/kernel/error_codes.h"
#include "engine/solverlib/wrappers.h"
#include "platform/korva/korva.h"
#include "platform/korva/scalar_opcodes.h"
#include "tests/unit/generator/scalar_fixture.h"
#include "tests/unit/kernel/capture.h"

namespace {

// A fixture with a solver environment and model behind KSMODEL.
struct LoadedModel : ScalModel {
    pKSenv env = nullptr;
    pKSmodel model = nullptr;
    LoadedModel() {
        int error = 0;
        // The model is created inside the environment, so this call has to come first.
        env = KScreateEnvProdCode(&error, "", nullptr, nullptr);
        model = KScreateModel(env, &error);
        // The engine record keeps the library handle as an integer; the loader finds the model
        // through it.
        st.KSMODEL = reinterpret_cast<intptr_t>(model);
        st.IPSTRT = -1;
    }
    ~LoadedModel() {
        RELEASE_READBACK_BLOCKS(st);
        if (model) KSdeleteModel(&model);
        if (env) KSdeleteEnv(&env);
    }
    int32_t gi(BLOCK_HANDLE h, int32_t i) { return geti(h, i); }
    double gd(BLOCK_HANDLE h, int32_t i) { return getd(h, i); }
};

// MAX = 3X - 2Y; X + Y <= 4; 0 * Y + X >= 1.
void small_lp(LoadedModel& m) {
    m.columns(2);
    std::vector<GenModel::Row> rows;
    rows.push_back({m.here(), 2, {}});
    // Postfix for 3 * x - 2 * y: both products are on the stack before the subtraction.
    m.num(3).var(1).op(OP_MUL).num(2).var(2).op(OP_MUL).op(OP_SUB).end_row();
    rows.push_back({m.here(), 1, {}});
    // The right-hand side is part of the row's expression, so x + y <= 4 is written as x + y - 4.
    m.var(1).var(2).op(OP_ADD).num(4).op(OP_SUB).end_row();
    rows.push_back({m.here(), -1, {}});
    // Y is named in this row with a factor of zero, to test that such a term leaves no stored
    // coefficient.
    m.num(0).var(2).op(OP_MUL).var(1).op(OP_ADD).num(1).op(OP_SUB).end_row();
    m.load_code();
    m.model_rows(rows, 1);
    for (int32_t v = 1; v <= 2; ++v) m.putd(m.st.VARUBH, v, 10.0);
}

struct Entry {
    double value;
    int32_t row;
    // Lets whole columns be compared in one EXPECT_EQ, with exact equality of the values.
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> column(LoadedModel& m, int32_t j) {
    std::vector<Entry> e;
    for (int32_t k = m.gi(m.st.RBBEGH, j); k < m.gi(m.st.RBBEGH, j + 1); ++k)
        e.push_back({m.gd(m.st.RBVALH, k), m.gi(m.st.RBROWH, k)});
    return e;
}

TEST(ModelLoader, LoadsAndReadsBackALinearModelOnBothPaths) {
    for (int32_t linear : {0, 1}) {
        // Each path gets its own model, so nothing loaded by the first can help the second.
        LoadedModel m;
        small_lp(m);
        // Selects the loading path and must be set before the load.
        m.st.LINEAR = linear;
        ASSERT_EQ(LOAD_GENERATED_MODEL(m.work(), m.st), LTRUE) << linear;
        ASSERT_EQ(READ_MODEL_DIMENSIONS(m.work(), m.st), LTRUE);
        EXPECT_EQ(m.st.SMCOLS, 2);
        EXPECT_EQ(m.st.SMROWS, 3);
        EXPECT_EQ(m.st.MODCLASS, CLASS_LP);
        ASSERT_EQ(MAP_AND_READ_BACK(m.work(), m.st), LTRUE);
        // Maximising is stored with reversed signs in the matrix: 3 becomes -3 in row 1, while
        // RBOBJH below gives the 3 as written.
        EXPECT_EQ(column(m, 1), (std::vector<Entry>{{-3.0, 1}, {1.0, 2}, {1.0, 3}})) << linear;
        EXPECT_EQ(column(m, 2), (std::vector<Entry>{{2.0, 1}, {1.0, 2}})) << linear;  // the 0 * Y is not stored
        EXPECT_EQ(m.gd(m.st.RBOBJH, 1), 3.0);
        EXPECT_EQ(m.gd(m.st.RBOBJH, 2), -2.0);
        EXPECT_EQ(m.gi(m.st.RBTYPH, 1), -1);  // maximised
        EXPECT_EQ(m.gi(m.st.RBTYPH, 2), 1);
        EXPECT_EQ(m.gi(m.st.RBTYPH, 3), -1);
        // Two objective coefficients, two in the first constraint and one in the second.
        EXPECT_EQ(m.st.SMNONZ, 5);
        // Objective maps to solver row 0, the constraints to 1 and 2.
        EXPECT_EQ(m.row_int(m.st.SCROWMAPH, 1), 0);
        EXPECT_EQ(m.row_int(m.st.SCROWMAPH, 3), 2);
    }
}

TEST(ModelLoader, AllIntegerLinearModelIsPureInteger) {
    LoadedModel m;
    m.columns(3);
    std::vector<GenModel::Row> rows;
    rows.push_back({m.here(), -2, {}});
    m.var(1).var(2).op(OP_ADD).var(3).op(OP_ADD).end_row();
    rows.push_back({m.here(), -1, {}});
    m.var(1).var(3).op(OP_ADD).num(2).op(OP_SUB).end_row();
    m.load_code();
    m.model_rows(rows, 1);
    for (int32_t v = 1; v <= 3; ++v) {
        // Type 1 makes the column integer, where the fixture's 0 is continuous.
        m.puti(m.st.VARTYPH, v, 1);
        m.putd(m.st.VARUBH, v, 5.0);
    }
    ASSERT_EQ(LOAD_GENERATED_MODEL(m.work(), m.st), LTRUE);
    ASSERT_EQ(READ_MODEL_DIMENSIONS(m.work(), m.st), LTRUE);
    EXPECT_EQ(m.st.SMINTVARS, 3);
    EXPECT_EQ(m.st.MODCLASS, CLASS_PILP);
    m.st.NSTAGES = 0;  // a stage-0 stochastic model counts one integer more
    ASSERT_EQ(READ_MODEL_DIMENSIONS(m.work(), m.st), LTRUE);
    // Three integers plus the extra one make 4 for 3 columns. The count no longer equals the
    // number of columns, so the class turns from pure to mixed.
    EXPECT_EQ(m.st.MODCLASS, CLASS_MILP);
}

TEST(ModelLoader, ClassesAndNameWidths) {
    // The last two arguments are the integer count and the column count. A linear model is pure
    // when they are equal, mixed for 4 against 3 and an LP for 0.
    EXPECT_EQ(CLASSIFY_MODEL(0, 0, 3, 3), CLASS_PILP);
    EXPECT_EQ(CLASSIFY_MODEL(0, 0, 4, 3), CLASS_MILP);
    EXPECT_EQ(CLASSIFY_MODEL(0, 0, 0, 3), CLASS_LP);
    // Here 4 integers against 3 columns still give the pure class, unlike in the linear case.
    EXPECT_EQ(CLASSIFY_MODEL(2, 2, 4, 3), CLASS_PIQP);
    EXPECT_EQ(CLASSIFY_MODEL(0, 5, 1, 3), CLASS_MINLP);
    // In these cases the width is the number of digits plus two: 1000 gives 6, 99 gives 4 and 0
    // gives 3.
    EXPECT_EQ(ROW_NAME_WIDTH(999 + 1), 6);
    EXPECT_EQ(COLUMN_NAME_WIDTH(99), 4);
    EXPECT_EQ(COLUMN_NAME_WIDTH(0), 3);  // no columns: all variables random
}

// Set 1: primitive, 2 members; set 2 over (1, 1) with attribute 1 (X) whose
// variables are 1..4 in member order.
void matrix_sets(ScalModel& m, bool dense, const std::vector<int32_t>& tuples) {
    m.st.NSETS = 2;
    // The tuples are a flat list of row and column pairs, so eight numbers make four members.
    const int32_t members = static_cast<int32_t>(tuples.size()) / 2;
    // Set 1 has an empty range and is primitive. Set 2 owns entries 1 and 2 of the index list,
    // both naming set 1.
    m.st.SETIXBEGH = m.int_block({1, 1, 3});
    m.st.IXSETLSTH = m.int_block({1, 1});
    m.st.SETCARDH = m.int_block({2, members});
    m.st.SETELEMH = m.int_block({1, 1});
    // The -1 marks set 2 as dense.
    m.st.SETI4H = m.int_block({0, dense ? -1 : 0});
    // The entry for set 2 is itself the handle of a block, which holds the tuples. The 0 says that
    // set 1 has none.
    m.st.SETTUPH = m.int_block({0, m.int_block(tuples)});
    // Set 1 has no attribute, as its range starts and ends at 1; set 2 owns attribute 1.
    m.st.SETATTRH = m.int_block({1, 1, 2});
    m.st.SETVARH = m.int_block({1, 1});
    m.st.ATTRSETH = m.int_block({2});
    m.st.NPOSD = 1;
    m.st.POSDH = m.int_block({1});
}

// Prepares a scalar model with an objective and one constraint over four columns. The matrix rows
// are added to an existing scalar model, so this must run before GENERATE_POSD_ROWS.
void scalarized_four_columns(ScalModel& m) {
    m.columns(4);
    std::vector<GenModel::Row> rows;
    rows.push_back({m.here(), -2, {}});
    m.var(1).var(4).op(OP_ADD).end_row();
    rows.push_back({m.here(), 0, {}});
    m.var(1).var(2).op(OP_ADD).num(1).op(OP_SUB).end_row();
    m.load_code();
    m.model_rows(rows, 1);
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(status, 0);
}

TEST(PosdRows, DenseTwoByTwoAddsTheMatrixAndOneSymmetryRow) {
    ScalModel m;
    scalarized_four_columns(m);
    // The members (1,1), (1,2), (2,1) and (2,2) belong to variables 1 to 4 in this order.
    matrix_sets(m, true, {1, 1, 1, 2, 2, 1, 2, 2});
    EXPECT_EQ(POSD_MATRIX_SHAPE(m.work(), m.st, 2), 1);
    int32_t status = -1;
    GENERATE_POSD_ROWS(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m.st.NPOSDSYMROWS, 1);
    EXPECT_EQ(m.st.NPOSDDIM, 2);
    // The one constraint is row 1, so the added rows are 2 for the matrix and 3 for the symmetry.
    EXPECT_EQ(m.row_char(m.st.SCROWTYPH, 2), 'G');
    // After the opcode come dimension 2 and 3 entries, then triples of column, matrix row and
    // matrix column, counted from 0. Column 2 is member (2,1) at place (1,0). Member (1,2) does
    // not appear, as the lower triangle is enough.
    EXPECT_EQ(m.words(m.row_int(m.st.SCROWBEGH, 2), m.row_int(m.st.SCROWLENH, 2)),
              (std::vector<int32_t>{KSOP_EP_POSD, 2, 3, 0, 0, 0, 2, 1, 0, 3, 1, 1}));
    EXPECT_EQ(m.row_char(m.st.SCROWTYPH, 3), 'E');
    // Column 2 minus column 1 equals zero, which ties member (2,1) to member (1,2).
    EXPECT_EQ(m.words(m.row_int(m.st.SCROWBEGH, 3), m.row_int(m.st.SCROWLENH, 3)),
              (std::vector<int32_t>{KSOP_PUSHVAR, 2, KSOP_PUSHVAR, 1, KSOP_MINUS}));
    // The capacity is cut to the instructions in use once the rows are in place.
    EXPECT_EQ(m.st.MAXSCINS, m.st.NSCINS);
}

TEST(PosdRows, SparseMatrixOnBothSidesOfTheDiagonalIsRefused) {
    ScalModel m;
    scalarized_four_columns(m);
    // Members (1,2) and (2,1) lie on opposite sides of the diagonal in a sparse set; this gives
    // shape 0, and generation ends with status 2.
    matrix_sets(m, false, {1, 2, 2, 1});
    EXPECT_EQ(POSD_MATRIX_SHAPE(m.work(), m.st, 2), 0);
    int32_t status = -1;
    GENERATE_POSD_ROWS(m.work(), m.st, status);
    EXPECT_EQ(status, 2);
    // Upper-triangular only: shape 3, the pairs transposed.
    ScalModel u;
    scalarized_four_columns(u);
    matrix_sets(u, false, {1, 1, 1, 2});
    EXPECT_EQ(POSD_MATRIX_SHAPE(u.work(), u.st, 2), 3);
    GENERATE_POSD_ROWS(u.work(), u.st, status);
    ASSERT_EQ(status, 0);
    // Member (1,2) is column 1 and is written at place (1,0), its mirror position. No symmetry row
    // is needed, since (2,1) is not a member.
    EXPECT_EQ(u.words(u.row_int(u.st.SCROWBEGH, 2), u.row_int(u.st.SCROWLENH, 2)),
              (std::vector<int32_t>{KSOP_EP_POSD, 2, 2, 0, 0, 0, 1, 1, 0}));
}

TEST(LoadSets, SosTwoAndAllDifferentSetsBecomeLoadArrays) {
    LoadedModel m;
    m.columns(4);
    for (int32_t v = 1; v <= 4; ++v) m.putd(m.st.VARUBH, v, 10.0);
    // SOS2 set 1 of three members; set 2 (SOS1) interleaved.
    m.st.NSOSSETS = 2;
    m.st.SOSTYPEH = m.int_block({2, 1});
    // A cardinality of -1 means that none was given.
    m.st.SOSCARDH = m.int_block({-1, -1});
    m.st.NSOSMEMB = 4;
    m.st.SOSMVARH = m.int_block({1, 4, 2, 3});
    // Variable 4 of set 2 stands between members of set 1, so the members have to be gathered by
    // set.
    m.st.SOSMSETH = m.int_block({1, 2, 1, 1});
    int32_t status = -1;
    COLLECT_SETS_DATA(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    // Starts count from 0 with a closing entry: three members of set 1, then one of set 2, give 0,
    // 3 and 4.
    EXPECT_EQ(m.geti(m.st.SOSBEGH, 1), 0);
    EXPECT_EQ(m.geti(m.st.SOSBEGH, 2), 3);
    EXPECT_EQ(m.geti(m.st.SOSBEGH, 3), 4);
    std::vector<int32_t> cols;
    for (int32_t k = 1; k <= 4; ++k) cols.push_back(m.geti(m.st.SOSCOLH, k));
    // Columns count from 0 as well: variables 1, 2 and 3 of set 1 come first, then variable 4 of
    // set 2.
    EXPECT_EQ(cols, (std::vector<int32_t>{0, 1, 2, 3}));
    char type;
    GET_CHAR_ELEMENT(block_addr(m.work(), m.st, m.st.SOSTYPCH), 1, type);
    // The type is stored as the number 2 in a character, not as the digit.
    EXPECT_EQ(type, 2);
    // A cardinality set without its cardinality; a member with a positive lower bound.
    m.puti(m.st.SOSTYPEH, 2, 4);
    COLLECT_SETS_DATA(m.work(), m.st, status);
    // Type 4 needs a cardinality, but set 2 still has -1. The error names the set.
    EXPECT_EQ(status, 3);
    EXPECT_EQ(m.st.ERRIA1, 2);
    // The type is put back, since otherwise the missing cardinality would be reported again before
    // the bound is tested.
    m.puti(m.st.SOSTYPEH, 2, 1);
    // A lower bound of 0.5 would keep this member from being zero, so the set is refused with
    // status 4 and the variable is named.
    m.putd(m.st.VARLBH, 2, 0.5);
    COLLECT_SETS_DATA(m.work(), m.st, status);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(m.st.ERRIA2, 2);

    // All-different: set 1 of three members without a range, set 2 with 0..9.
    m.st.NALLDIFF = 2;
    m.st.NADMEMB = 4;
    // A low end of INTBIG with a high end of -INTBIG is an empty range and stands for one not
    // given.
    m.st.ADLOH = m.int_block({INTBIG, 0});
    m.st.ADHIH = m.int_block({-INTBIG, 9});
    m.st.ADMVARH = m.int_block({3, 1, 2, 4});
    m.st.ADMSETH = m.int_block({1, 2, 1, 1});
    COLLECT_ALLDIFF_DATA(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m.geti(m.st.ALLDCNTH, 1), 3);
    EXPECT_EQ(m.geti(m.st.ALLDCNTH, 2), 1);
    // Without a range the three members get 1 to 3, just as many values as there are members.
    EXPECT_EQ(m.geti(m.st.ADLOH, 1), 1);
    EXPECT_EQ(m.geti(m.st.ADHIH, 1), 3);
    EXPECT_EQ(m.geti(m.st.ADLOH, 2), 0);
    EXPECT_EQ(m.geti(m.st.ADHIH, 2), 9);
    EXPECT_EQ(m.geti(m.st.ALLDBEGH, 1), 0);
    EXPECT_EQ(m.geti(m.st.ALLDBEGH, 2), 3);
    cols.clear();
    for (int32_t k = 1; k <= 4; ++k) cols.push_back(m.geti(m.st.ALLDCOLH, k));
    // Within a set the order of declaration is kept: variables 3, 2 and 4 of set 1 give columns 2,
    // 1 and 3, then variable 1 of set 2 gives 0.
    EXPECT_EQ(cols, (std::vector<int32_t>{2, 1, 3, 0}));
}

TEST(LoadSets, SetsReachTheSolverLibraryWithTheModel) {
    LoadedModel m;
    small_lp(m);
    m.st.NSOSSETS = 1;
    m.st.SOSTYPEH = m.int_block({2});
    m.st.SOSCARDH = m.int_block({-1});
    m.st.NSOSMEMB = 2;
    m.st.SOSMVARH = m.int_block({1, 2});
    m.st.SOSMSETH = m.int_block({1, 1});
    ASSERT_EQ(LOAD_GENERATED_MODEL(m.work(), m.st), LTRUE);
    EXPECT_EQ(m.st.SOSCOLH, 0);  // load arrays released after the load
    EXPECT_EQ(m.st.SOSBEGH, 0);
    int count = 0, nonzeros = 0;
    // Just the two counts are asked for; the null arguments leave out the arrays.
    EXPECT_EQ(KSgetSETSData(m.model, &count, &nonzeros, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(nonzeros, 2);
}

}  // namespace

namespace {

// A quadratic model as a recording library reports it: 2 columns, one
// constraint; the terms of the constraint are not adjacent (constraint,
// objective, constraint).
int fake_dimensions(pKSmodel, int* nv, int* nc, int*, int* nlp, int* qc, int*, int*, int*, int*, int*, int*) {
    *nv = 2;
    *nc = 1;
    *nlp = 2;
    *qc = 3;
    return 0;
}
// Fills in the linear part. Each column has one entry, so the starts are 0, 1 and a closing 2, and
// both entries lie in constraint 0.
int fake_lp(pKSmodel, int*, double* oc, double* obj, double* rhs, char* types, int* starts, int* lens, double* vals,
            int* rows, double* lb, double* ub) {
    *oc = 0.0;
    obj[0] = 0.0;
    obj[1] = 4.0;
    rhs[0] = 1.0;
    types[0] = 'L';
    starts[0] = 0;
    starts[1] = 1;
    starts[2] = 2;
    lens[0] = lens[1] = 1;
    vals[0] = 5.0;  // x is also linear in the constraint
    vals[1] = 0.0;  // a zero coefficient
    rows[0] = rows[1] = 0;
    lb[0] = lb[1] = 0.0;
    ub[0] = ub[1] = 1e30;
    return 0;
}
// Reports three terms: x * y in constraint 0, x * x in the objective, which has row -1, and y * y
// in constraint 0 again.
int fake_qc(pKSmodel, int* rows, int* first, int* second, double* values) {
    const int r[3] = {0, -1, 0}, a[3] = {0, 0, 1}, b[3] = {1, 0, 1};
    for (int k = 0; k < 3; ++k) {
        rows[k] = r[k];
        first[k] = a[k];
        second[k] = b[k];
        values[k] = 1.0;
    }
    return 0;
}

TEST(ReadBack, QuadraticTermsOfOneRowAreMergedWhereverTheyStand) {
    // Starts from the library's own entry points and replaces three, so other calls still reach
    // the real functions.
    KorvaEntryPoints fake = korva_library_entry_points();
    fake.KSgetDimensions = &fake_dimensions;
    fake.KSgetLPData = &fake_lp;
    fake.KSgetQCData = &fake_qc;
    const KorvaEntryPoints* old = set_korva_entry_points(&fake);
    ScalModel m;
    m.columns(2);
    m.model_rows({{1, -2, {}}, {1, 1, {}}}, 1);
    // Set by hand because the dimensions are not read first; the two rows are the objective and
    // the constraint.
    m.st.SMCOLS = 2;
    m.st.SMROWS = 2;
    int32_t status = -1;
    READ_SOLVER_MODEL(m.work(), m.st, status);
    // The table is a local variable, so the old one must be back before an ASSERT can leave the
    // test.
    set_korva_entry_points(old);
    ASSERT_EQ(status, 0);
    auto entries = [&](int32_t j) {
        std::vector<std::pair<double, int32_t>> e;
        for (int32_t k = m.geti(m.st.RBBEGH, j); k < m.geti(m.st.RBBEGH, j + 1); ++k)
            e.emplace_back(m.getd(m.st.RBVALH, k), m.geti(m.st.RBROWH, k));
        return e;
    };
    // x: nonlinear in the objective and once in the constraint (no linear entry);
    // y: linear objective coefficient 4, once in the constraint.
    EXPECT_EQ(entries(1), (std::vector<std::pair<double, int32_t>>{{1.0, -1}, {1.0, -2}}));
    // The zero coefficient of y leaves no linear entry in the constraint, and its terms x * y and
    // y * y count as one.
    EXPECT_EQ(entries(2), (std::vector<std::pair<double, int32_t>>{{4.0, 1}, {1.0, -2}}));
    EXPECT_EQ(m.getd(m.st.RBOBJH, 1), 1.0);
    EXPECT_EQ(m.geti(m.st.RBNLCOLH, 2), 1);
    EXPECT_EQ(m.geti(m.st.RBNLROWH, 2), 1);
    EXPECT_EQ(m.st.SMNONZ, 4);
    RELEASE_READBACK_BLOCKS(m.st);
}

}  // namespace

namespace {

// The recording function is called without user data, so it shares its list through this static.
// Tests empty the list before use.
std::vector<std::pair<int, int>>& properties() {
    static std::vector<std::pair<int, int>> p;
    return p;
}
int record_property(pKSmodel, int row, int property) {
    properties().emplace_back(row, property);
    return 0;
}

TEST(ConvexRows, MarkedRowsGetTheirPropertyByConstraintIndex) {
    ScalModel m;
    m.columns(2);
    std::vector<GenModel::Row> rows;
    rows.push_back({m.here(), -2, {}});
    m.var(1).end_row();
    rows.push_back({m.here(), 1, {}});
    // The marker comes first in the row's code, ahead of the expression it describes.
    m.op(OP_CONVEXROW).var(1).var(2).op(OP_ADD).end_row();
    rows.push_back({m.here(), 1, {}});
    m.op(OP_CONCAVEROW).var(2).end_row();
    m.load_code();
    m.model_rows(rows, 1);
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(m.st.NCVXROWS, 2);
    EXPECT_EQ(m.st.MAXCVXROWS, 32);  // trimmed to the count, rounded up
    KorvaEntryPoints fake = korva_library_entry_points();
    fake.KSsetConstraintProperty = &record_property;
    const KorvaEntryPoints* old = set_korva_entry_points(&fake);
    properties().clear();
    SET_CONSTRAINT_PROPERTIES(m.work(), m.st, status);
    set_korva_entry_points(old);
    EXPECT_EQ(status, 0);
    // Sorted so that the order of the calls does not matter.
    std::sort(properties().begin(), properties().end());
    // Rows 2 and 3 are constraints 0 and 1 to the library, as the objective is not counted. The
    // convex marker gives property 3, the concave one property 4.
    EXPECT_EQ(properties(), (std::vector<std::pair<int, int>>{{0, 3}, {1, 4}}));
}

TEST(ConvexRows, ListGrowsFrom256) {
    ScalModel m;
    int32_t status = 0;
    APPEND_CONVEX_ROW(m.work(), m.st, 1, 1, status);
    EXPECT_EQ(m.st.MAXCVXROWS, 256);
    // The first 256 rows fill the list; number 257 makes it double to 512.
    for (int32_t k = 2; k <= 257; ++k) APPEND_CONVEX_ROW(m.work(), m.st, k, 1, status);
    EXPECT_EQ(m.st.MAXCVXROWS, 512);
    FREE_CONVEX_ROW_LIST(m.st);
    EXPECT_EQ(m.st.CVXROWS, 0);
}

TEST(ModelLoader, NonlinearRowUnderLinearityIsReported) {
    LoadedModel m;
    small_lp(m);
    // The new row's code goes behind the existing code, so its start is noted before it is
    // appended.
    const int32_t bad = m.here();
    m.var(1).var(2).op(OP_MUL).num(4).op(OP_SUB).end_row();
    m.load_code();
    // Points constraint row 2 at x * y - 4 in place of its linear code, after the whole list has
    // been stored again.
    m.puti(m.st.ROWI1H, 2, bad);
    // Declares the model linear, which makes the product in row 2 an error.
    m.st.LINEAR = 1;
    int32_t status = -1;
    GENERATE_LP_ROWWISE(m.work(), m.st, status);
    EXPECT_EQ(status, SCAL_NOT_LINEAR);
    EXPECT_EQ(m.st.ERRIA1, 2);
    EXPECT_EQ(m.st.SCINSH, 0);  // the scalar model is released on every exit
    EXPECT_EQ(SCALAR_STATUS_MESSAGE(status, true), ERR_MODEL_NONLINEAR_NOT_GENERATED);
}

TEST(ScalarListing, DumpListsTheDummyRowLast) {
    ScalModel m;
    m.columns(2);
    // No code has been added yet, so here() is 1, the place where the objective's code begins
    // below.
    m.model_rows({{m.here(), -2, {}}}, 1);
    m.var(1).end_row();
    m.load_code();
    int32_t status = -1;
    SCALARIZEMODEL_P(m.work(), m.st, status);
    ASSERT_EQ(status, 0);
    // Kept to check that the listing leaves the line length as it found it.
    const int32_t linlen = m.st.LINLEN;
    // The capture starts just before the listing, so the text searched holds nothing from the
    // steps above.
    OutputCapture out;
    DUMP_SCALAR_MODEL(m.work(), m.st);
    const std::string text = out.text();
    const size_t objective = text.find("*** OBJECTIVE FUNCTION SCALAR LIST ***");
    const size_t dummy = text.find("  PRAXO INTERNAL ROW: <Dummy Constraint>");
    ASSERT_NE(objective, std::string::npos);
    ASSERT_NE(dummy, std::string::npos);
    // A model with an objective alone gets a dummy constraint, and its listing must come after the
    // objective.
    EXPECT_LT(objective, dummy);
    EXPECT_NE(text.find(" VARIABLES IN SCALAR MODEL:"), std::string::npos);
    EXPECT_EQ(m.st.LINLEN, linlen);
}

}  // namespace

namespace {

// Keeps the posted codes and values in call order, because the test compares the sequence too.
std::vector<std::pair<int32_t, double>>& posted() {
    static std::vector<std::pair<int32_t, double>> p;
    return p;
}
int record_statupd(intptr_t, int32_t code, double value) {
    posted().emplace_back(code, value);
    return 1;
}

TEST(ModelLoader, FinalCountsGoToTheStatusWindowInOrder) {
    ScalModel m;
    m.st.OBJROW = 1;
    m.st.SMCOLS = 4;
    m.st.SMROWS = 3;
    m.st.DUMMYROW = 0;
    m.st.SMNONZ = 7;
    m.st.SMINTVARS = 2;
    m.st.MODCLASS = CLASS_MILP;
    FrontEndCallbacks t{};
    t.STATUPD = &record_statupd;
    set_frontend_callbacks(t);
    posted().clear();
    PUBLISH_MODEL_COUNTS(m.st);
    reset_frontend_callbacks();
    // The codes run from -1 to -8: columns 4, rows 3, nonzeros 7 and integers 2, then three counts
    // that were left at 0, and the model class last.
    EXPECT_EQ(posted(), (std::vector<std::pair<int32_t, double>>{
                            {-1, 4}, {-2, 3}, {-3, 7}, {-4, 2}, {-5, 0}, {-6, 0}, {-7, 0}, {-8, CLASS_MILP}}));
}

}  // namespace
