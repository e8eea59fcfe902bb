// Quadratic terms and cones read from MPS files (QUADOBJ, QSECTION, QMATRIX,
// QCMATRIX, CSECTION): the conventions of each section, the getters, the
// counts, writing them back to MPS and MPI files, faults, and the refusal to
// solve what no solver here takes.
#include <cstring>
#include <fstream>
#include <tuple>
#include <vector>

#include "lp_test_support.h"

namespace {

using lp_test::KorvaModel;

// Two rows, three columns; the sections come after BOUNDS.
std::string mps_with(const std::string& sections) {
    return "NAME          QCONES\n"
           "OBJSENSE\n"
           "    MAX\n"
           "ROWS\n"
           " N  COST\n"
           " L  R1\n"
           " G  R2\n"
           "COLUMNS\n"
           "    X         COST      1              R1        1\n"
           "    Y         COST      2              R2        1\n"
           "    Z         R1        1\n"
           "RHS\n"
           "    RHS       R1        4              R2        1\n"
           "BOUNDS\n"
           " UP BND       X         10\n" +
           sections + "ENDATA\n";
}

// Tests write a text to one scratch file and load it into the fixture's model. A second read
// reuses both the file and the model, so results needed later must be copied out first.
class QuadraticFile : public KorvaModel {
protected:
    int read(const std::string& text) {
        {
            // The inner block closes the stream, so the whole text has reached the file before the
            // library opens it.
            std::ofstream out(file_);
            out << text;
        }
        return KSreadMPSFile(model_, file_.c_str(), 1);
    }
    // The terms of one row as (first, second, value).
    std::vector<std::tuple<int, int, double>> terms(int row) {
        // Three columns give at most six distinct pairs, so 16 entries leave room. Row -1 stands
        // for the objective, 0 for R1 and 1 for R2.
        int count = 0, first[16], second[16];
        double values[16];
        EXPECT_EQ(KSgetQCDatai(model_, row, &count, first, second, values), KSERR_NONE);
        std::vector<std::tuple<int, int, double>> out;
        for (int k = 0; k < count; ++k) out.emplace_back(first[k], second[k], values[k]);
        return out;
    }
    // Must stay declared before file_, whose initializer calls it; members are initialized in
    // order of declaration.
    lp_test::TempDir dir_;
    std::string file_ = dir_.file("model.mps");
};

using Terms = std::vector<std::tuple<int, int, double>>;

// Each section's entries stand for the same polynomial: 3 X^2 + 4 X Y (the
// library's form: 6 for X^2, 4 for X*Y).
TEST_F(QuadraticFile, EachSectionReadsByItsOwnConvention) {
    // QUADOBJ and QSECTION give one triangle of a matrix that is halved: 6 X^2 / 2 = 3 X^2, and
    // the single 4 counts for both halves. QMATRIX is halved too but lists both X Y and Y X.
    // QCMATRIX is not halved: 3 for X^2, and 2 + 2 = 4 for X Y. An entry given as Y X still comes
    // back as the pair (0, 1).
    const struct {
        const char* section;
        int row;
    } cases[] = {
        {"QUADOBJ\n    X  X  6\n    X  Y  4\n", -1},
        {"QMATRIX\n    X  X  6\n    X  Y  4\n    Y  X  4\n", -1},
        {"QSECTION  COST\n    X  X  6\n    Y  X  4\n", -1},
        {"QSECTION  R2\n    X  X  6\n    X  Y  4\n", 1},
        {"QCMATRIX  R1\n    X  X  3\n    X  Y  2\n    Y  X  2\n", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read(mps_with(c.section)), KSERR_NONE) << c.section;
        EXPECT_EQ(terms(c.row), (Terms{{0, 0, 6.0}, {0, 1, 4.0}})) << c.section;
        // The terms must land on the named row only, so the objective and the other rows are
        // checked to be empty.
        for (int other = -1; other < 2; ++other) {
            if (other != c.row) {
                EXPECT_TRUE(terms(other).empty()) << c.section << " row " << other;
            }
        }
        int quadratic = 0;
        ASSERT_EQ(KSgetDimensions(model_, nullptr, nullptr, nullptr, nullptr, &quadratic, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
                  KSERR_NONE);
        // Counts stored terms, not lines of the section: QMATRIX and QCMATRIX have three entries,
        // but X Y and Y X merge into one.
        EXPECT_EQ(quadratic, 2);
    }
}

TEST_F(QuadraticFile, ConesKeepTheirTypeNameAndMembersInOrder) {
    // The second header has neither name nor parameter, only the type. Both cones use the same
    // three columns, which the reader accepts.
    ASSERT_EQ(read(mps_with("CSECTION  K1  0.0  QUAD\n    Z\n    X\n    Y\n"
                            "CSECTION  RQUAD\n    X\n    Y\n    Z\n")),
              KSERR_NONE);
    int cones = 0, members = 0, count = 0;
    ASSERT_EQ(KSgetDimensions(model_, nullptr, nullptr, &cones, nullptr, nullptr, &members, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(cones, 2);
    // A column counts once for each cone it belongs to: 3 + 3 = 6, though the model has only three
    // columns.
    EXPECT_EQ(members, 6);
    ASSERT_EQ(KSgetInfo(model_, 11033, &count), KSERR_NONE);
    EXPECT_EQ(count, 2);
    char type = 0, name[256];
    int columns[3];
    double parameter = 1;
    ASSERT_EQ(KSgetConeDatai(model_, 0, &type, &parameter, &count, columns), KSERR_NONE);
    EXPECT_EQ(type, 'Q');
    // Members keep the order of the file, Z, X, Y, and are not sorted by column index.
    EXPECT_EQ(std::vector<int>(columns, columns + count), (std::vector<int>{2, 0, 1}));
    ASSERT_EQ(KSgetConeNamei(model_, 0, name), KSERR_NONE);
    EXPECT_STREQ(name, "K1");
    // The parameter and the member list may be null when only the type and the count are wanted.
    ASSERT_EQ(KSgetConeDatai(model_, 1, &type, nullptr, &count, nullptr), KSERR_NONE);
    EXPECT_EQ(type, 'R');
    EXPECT_EQ(count, 3);
    ASSERT_EQ(KSgetConeNamei(model_, 1, name), KSERR_NONE);
    EXPECT_STREQ(name, "");
    // Two cones have indices 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(KSgetConeDatai(model_, 2, &type, nullptr, &count, nullptr), KSERR_INDEX_OUT_OF_RANGE);
    // Nothing here solves them: a solve is refused instead of ignoring them.
    int status = 0;
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_NOT_AVAILABLE);
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NOT_AVAILABLE);
}

TEST_F(QuadraticFile, TermsAndConesGoThroughMpsAndMpiFiles) {
    // R1 covers the doubling on the diagonal (0.1 becomes 0.2) and the merging of two halves (-1.5
    // - 1.5 = -3). A writer has to undo both for the file to read back the same.
    ASSERT_EQ(read(mps_with("QUADOBJ\n    X  X  6\n    X  Y  4\n"
                            "QCMATRIX  R1\n    Y  Y  0.1\n    Y  Z  -1.5\n    Z  Y  -1.5\n"
                            "CSECTION  K1  0.0  RQUAD\n    Z\n    X\n    Y\n")),
              KSERR_NONE);
    // Taken before the loop replaces the model. The later comparisons are exact, so the written
    // numbers must carry enough digits to give back the same doubles.
    const Terms objective = terms(-1), row = terms(0);
    EXPECT_EQ(row, (Terms{{1, 1, 0.2}, {1, 2, -3.0}}));
    // The second round writes the model that came back from the MPS file, so the MPI file is
    // compared with the first model after two trips.
    for (const std::string name : {"again.mps", "again.mpi"}) {
        const std::string written = dir_.file(name);
        const bool mpi = name.back() == 'i';
        ASSERT_EQ(mpi ? KSwriteMPIFile(model_, written.c_str()) : KSwriteMPSFile(model_, written.c_str(), 1),
                  KSERR_NONE);
        // This read rewrites model.mps, not the file just written. Without it, a reader that
        // dropped the sections could pass on terms left over in the model.
        ASSERT_EQ(read(mps_with("")), KSERR_NONE);  // nothing left of the first model
        EXPECT_TRUE(terms(-1).empty());
        ASSERT_EQ(mpi ? KSreadMPIFile(model_, written.c_str()) : KSreadMPSFile(model_, written.c_str(), 1),
                  KSERR_NONE);
        EXPECT_EQ(terms(-1), objective) << name;
        EXPECT_EQ(terms(0), row) << name;
        char type = 0, cone_name[256];
        int count = 0, columns[3];
        ASSERT_EQ(KSgetConeDatai(model_, 0, &type, nullptr, &count, columns), KSERR_NONE) << name;
        EXPECT_EQ(type, 'R');
        EXPECT_EQ(std::vector<int>(columns, columns + count), (std::vector<int>{2, 0, 1}));
        ASSERT_EQ(KSgetConeNamei(model_, 0, cone_name), KSERR_NONE);
        EXPECT_STREQ(cone_name, "K1");
        int sense = 0;
        ASSERT_EQ(KSgetLPData(model_, &sense, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
                  KSERR_NONE);
        // The first text asks for MAX, which is -1 here; the sense has to survive both formats as
        // well.
        EXPECT_EQ(sense, -1) << name;
    }
}

// A fault names its line, counted in the file as it stands (the OBJSENSE
// lines taken out before reading still count), and the model stays as it was.
TEST_F(QuadraticFile, FaultsNameTheirLineAndLeaveTheModelAlone) {
    // The model that each failed read below must leave in place, recognized by its single term of
    // 6 on X^2.
    ASSERT_EQ(read(mps_with("QUADOBJ\n    X  X  6\n")), KSERR_NONE);
    const struct {
        const char* section;
        int line;
        const char* text;
    } cases[] = {
        {"QUADOBJ\n    X  W  6\n", 17, "    X  W  6"},
        {"QUADOBJ\n    X  Y  six\n", 17, "    X  Y  six"},
        {"QCMATRIX  R9\n    X  Y  1\n", 16, "QCMATRIX  R9"},
        {"CSECTION  K1  0.0  EXP\n    X\n", 16, "CSECTION  K1  0.0  EXP"},
        {"CSECTION  K1  0.0  QUAD\n    X\n    W\n", 18, "    W"},
        {"CSECTION  K1  0.0  RQUAD\n    X\n", 16, "CSECTION  K1  0.0  RQUAD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(mps_with(c.section)), KSERR_FILE_FORMAT) << c.section;
        int line = 0;
        char text[KS_MAX_ERROR_MESSAGE_LENGTH];
        ASSERT_EQ(KSgetFileError(model_, &line, text), KSERR_NONE);
        EXPECT_EQ(line, c.line) << c.section;
        EXPECT_STREQ(text, c.text);
        // Checked after each case, so a fault found halfway through a section must not leave
        // behind the part already read.
        EXPECT_EQ(terms(-1), (Terms{{0, 0, 6.0}}));
    }
    // A fault the reader underneath finds after the OBJSENSE lines.
    std::string text = mps_with("");
    // 25 is the exact length of the text searched for, so only the number changes and the line
    // count stays the same.
    text.replace(text.find("    Z         R1        1"), 25, "    Z         R1        one");
    EXPECT_EQ(read(text), KSERR_FILE_FORMAT);
    int line = 0;
    ASSERT_EQ(KSgetFileError(model_, &line, nullptr), KSERR_NONE);
    EXPECT_EQ(line, 11);
}

}  // namespace
