// The MPS and LP readers: one model written in several ways (fixed MPS with
// comments, continuation records and names with blanks, free MPS, LP text)
// reads as the same model; numbers read exactly as written; the LP rules
// other tools rely on; quadratic terms in LP text; faults name their line.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lp_test_support.h"

namespace {

class ModelFileReaders : public lp_test::KorvaModel {
protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string file = dir_.file(name);
        std::ofstream(file) << text;
        return file;
    }
    int read_mps(const std::string& text, int format) {
        return KSreadMPSFile(model_, write("model.mps", text).c_str(), format);
    }
    int read_lp(const std::string& text) { return KSreadLPFile(model_, write("model.lp", text).c_str()); }

    // The loaded model as one line of text: sense and constant, objective,
    // rows with their bounds and terms, columns with bounds and types,
    // quadratic terms, semicontinuous columns and ordered sets.
    std::string describe() {
        int m = 0, n = 0, nz = 0;
        EXPECT_EQ(KSgetInfo(model_, 11010, &m), KSERR_NONE);
        EXPECT_EQ(KSgetInfo(model_, 11011, &n), KSERR_NONE);
        EXPECT_EQ(KSgetInfo(model_, 11012, &nz), KSERR_NONE);
        int sense = 0;
        double constant = 0;
        std::vector<double> objective(n), lower(n), upper(n), coefficients(nz);
        std::vector<int> starts(n + 1), lengths(n), rows(nz);
        EXPECT_EQ(KSgetLPData(model_, &sense, &constant, objective.data(), nullptr, nullptr, starts.data(),
                              lengths.data(), coefficients.data(), rows.data(), lower.data(), upper.data()),
                  KSERR_NONE);
        std::vector<double> row_lower(m), row_upper(m);
        for (int i = 0; i < m; ++i) EXPECT_EQ(KSgetConstraintRange(model_, i, &row_lower[i], &row_upper[i]), KSERR_NONE);
        std::vector<char> types(n + 1, 0);
        if (n > 0) {
            EXPECT_EQ(KSgetVarType(model_, types.data()), KSERR_NONE);
        }
        std::vector<std::string> names(n);
        char name[256];
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(KSgetVariableNamej(model_, j, name), KSERR_NONE);
            names[j] = name;
        }
        std::ostringstream out;
        auto bound = [&](double v) -> std::string {
            if (v >= 1e30) return "inf";
            if (v <= -1e30) return "-inf";
            std::ostringstream b;
            b.precision(17);
            b << v;
            return b.str();
        };
        out.precision(17);
        out << (sense == 1 ? "min" : "max") << " " << constant << " |";
        for (int j = 0; j < n; ++j)
            if (objective[j] != 0.0) out << " " << objective[j] << " " << names[j];
        for (int i = 0; i < m; ++i) {
            EXPECT_EQ(KSgetConstraintNamei(model_, i, name), KSERR_NONE);
            out << " | " << name << " " << bound(row_lower[i]) << ".." << bound(row_upper[i]) << ":";
            for (int j = 0; j < n; ++j)
                for (int k = starts[j]; k < starts[j] + lengths[j]; ++k)
                    if (rows[k] == i) out << " " << coefficients[k] << " " << names[j];
        }
        out << " |";
        for (int j = 0; j < n; ++j) out << " " << names[j] << " " << bound(lower[j]) << ".." << bound(upper[j]) << " " << types[j];
        for (int row = -1; row < m; ++row) {
            int count = 0, first[16], second[16];
            double values[16];
            EXPECT_EQ(KSgetQCDatai(model_, row, &count, first, second, values), KSERR_NONE);
            for (int k = 0; k < count; ++k)
                out << " | q" << row << " " << values[k] << " " << names[first[k]] << " " << names[second[k]];
        }
        int semis = 0, semi_columns[16];
        double semi_lower[16], semi_upper[16];
        EXPECT_EQ(KSgetSemiContData(model_, &semis, semi_columns, semi_lower, semi_upper), KSERR_NONE);
        for (int k = 0; k < semis; ++k)
            out << " | sc " << names[semi_columns[k]] << " " << bound(semi_lower[k]) << ".." << bound(semi_upper[k]);
        int sets = 0, members = 0, set_starts[8], set_columns[16];
        char set_types[8];
        EXPECT_EQ(KSgetSETSData(model_, &sets, &members, set_types, nullptr, set_starts, set_columns, nullptr),
                  KSERR_NONE);
        for (int k = 0; k < sets; ++k) {
            out << " | sos" << set_types[k];
            for (int p = set_starts[k]; p < set_starts[k + 1]; ++p) out << " " << names[set_columns[p]];
        }
        return out.str();
    }

    std::pair<int, std::string> fault() {
        int line = -1;
        char text[KS_MAX_ERROR_MESSAGE_LENGTH] = {0};
        EXPECT_EQ(KSgetFileError(model_, &line, text), KSERR_NONE);
        return {line, text};
    }

    lp_test::TempDir dir_;
};

// One small model: min 0.75 X1 + 2 Y + Z + 0.1 W - 5 (the objective row's
// right-hand side is minus the constant) with an integer Z, a ranged row
// and bounds of several kinds. By hand: W = 2 + Y >= 0 and Y <= -1 leave
// Y in [-2, -1], where 2 Y + 0.1 W = 2.1 Y + 0.2 is least at Y = -2, W = 0;
// X1 + Z >= 1 costs least with X1 = 1: the optimum is 0.75 - 4 - 5 = -8.25.
const char* const kModel =
    "min -5 | 0.75 X 1 2 Y 1 Z 0.10000000000000001 W"
    " | LIM 1 -inf..4: 1 X 1 1 Y 1 W"
    " | LIM2 1..3: 1 X 1 1 Z"
    " | EQ 2..2: -1 Y 1 W"
    " | X 1 0..inf C Y -inf..-1 C Z 0..1 I W 0..10 C";

// Fixed format: "$" comments in fields 1, 3 and 5, blank name fields on
// COLUMNS, RHS, RANGES and BOUNDS records, names with blanks, a marker pair,
// and a record (W's) whose long number does not fit the columns.
const char* const kFixed =
    "* fixed format\n"
    "NAME          SMALL ONE\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM 1\n"
    " G  LIM2\n"
    " E  EQ\n"
    "COLUMNS\n"
    "    X 1       COST           0.75000   LIM 1              1.0\n"
    "              LIM2               1.0   $ a comment\n"
    "    Y         COST               2.0   $LIM2              5.0\n"
    "              LIM 1              1.0   EQ                -1.0\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    Z         COST               1.0   LIM2               1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "    W         COST    0.100000000000000000000\n"
    "              LIM 1              1.0   EQ                 1.0\n"
    "RHS\n"
    "    RHS       LIM 1              4.0   COST               5.0\n"
    "              LIM2               1.0\n"
    "              EQ                 2.0\n"
    "    OTHER     LIM2              99.0\n"
    "RANGES\n"
    "    RNG       LIM2               2.0\n"
    "BOUNDS\n"
    " UP BND       Y                 -1.0\n"
    " UP           W                 10.0\n"
    " $P BND       Z                  7.0\n"
    "ENDATA\n";

// The same model in free format (by words; a left-out name repeats the one before).
const char* const kFree =
    "NAME SMALL\n"
    "ROWS\n N COST\n L LIM_1\n G LIM2\n E EQ\n"
    "COLUMNS\n"
    " X_1 COST 0.75000 LIM_1 1.0\n"
    " LIM2 1.0\n"
    " Y COST 2 LIM_1 1\n EQ -1\n"
    " MARKER 'MARKER' 'INTORG'\n Z COST 1 LIM2 1\n MARKER 'MARKER' 'INTEND'\n"
    " W COST .1 LIM_1 1\n W EQ 1\n"
    "RHS\n RHS LIM_1 4 COST 5\n LIM2 1 EQ 2\n"
    "RANGES\n RNG LIM2 2\n"
    "BOUNDS\n UP BND Y -1\n UP W 10\n"
    "ENDATA\n";

// The same model as LP text (a leading decimal point is a number; terms
// over lines; a constant on the side of the terms; =< and reversed bounds).
const char* const kLp =
    "\\ the same model\n"
    "Minimize\n"
    " cost: 0.75000 X_1 + 2 Y + Z\n"
    "   + .1 W - 5\n"
    "Subject To\n"
    " LIM_1: X_1 + Y + W =< 4\n"
    " LIM2: 1 <= X_1 + Z <= 3\n"
    " EQ: - Y + W + 3 = 5\n"
    "Bounds\n"
    " -inf <= Y <= -1\n"
    " 10 >= W\n"
    " Z <= 1\n"
    "General\n"
    " Z\n"
    "End\n";

std::string renamed(std::string text) {
    for (const char* from : {"X 1", "LIM 1"}) {
        const std::string to = std::string(from).replace(std::string(from).find(' '), 1, "_");
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::strlen(from), to);
    }
    return text;
}

TEST_F(ModelFileReaders, OneModelWrittenInEachFormReadsTheSame) {
    ASSERT_EQ(read_mps(kFixed, 1), KSERR_NONE) << fault().first << ": " << fault().second;
    EXPECT_EQ(describe(), kModel);
    ASSERT_EQ(read_mps(kFree, 0), KSERR_NONE) << fault().first << ": " << fault().second;
    EXPECT_EQ(describe(), renamed(kModel));
    ASSERT_EQ(read_lp(kLp), KSERR_NONE) << fault().first << ": " << fault().second;
    EXPECT_EQ(describe(), renamed(kModel));
    int status = 0;
    double objective = 0;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_NEAR(objective, -8.25, 1e-9);
}

}  // namespace

namespace {

// LP text as other tools write it, and the model it stands for.
TEST_F(ModelFileReaders, LpTextRulesOtherToolsRelyOn) {
    const struct {
        const char* lp;
        const char* model;
    } cases[] = {
        // Signs before terms and numbers, a coefficient written onto its name,
        // names with periods and digits, and names that start with e.
        {"max\n obj: - -x + -2 y.1 + 3e1\n st\n c: 2e1x + e2 >= -.5e1\nend\n",
         "max 30 | 1 x -2 y.1 | c -5..inf: 20 x 1 e2 | x 0..inf C y.1 0..inf C e2 0..inf C"},
        // Every way to write a relation; a row split over lines with a comment
        // between; a comment over lines.
        {"MINIMIZE\n x\n\\* a comment\nover two lines *\\\nSUBJECT TO\n a: x < 1\n b: x <= 2\n c: x =< 3\n d: x > 4\n e: x >= 5\n f: x => 6\n"
         " g: x\n \\ the right-hand side on the next line\n  = 7\nEND\n",
         "min 0 | 1 x | a -inf..1: 1 x | b -inf..2: 1 x | c -inf..3: 1 x | d 4..inf: 1 x | e 5..inf: 1 x"
         " | f 6..inf: 1 x | g 7..7: 1 x | x 0..inf C"},
        // Constants on the side of the terms, a constant first, a range, rows without names.
        {"Minimize\n x + y\nSubject To\n x + 2 >= 3\n 4 >= x + y - 1\n r: -2 <= x - y <= 2\n x + 1 <= inf\nEnd\n",
         nullptr},
        // Bounds of every form, with inf and infinity; free; integer, binary (type B)
        // and semi-continuous lists; SOS sets ordered by their weights.
        {"Minimize\n a + b + c + d + e + f + g\nSubject To\n r: a + b + c + d + e + f + g >= 1\nBounds\n"
         " a free\n -infinity <= b <= 4\n c >= -inf\n 2 <= d\n e = 3\n -1 <= f <= +INF\n g <= 8\n"
         "Generals\n a\nBinaries\n b\nSemi-continuous\n g\nSOS\n s1: S1:: c:2 d:1\n S2:: e:1 f:2\nEnd\n",
         "min 0 | 1 a 1 b 1 c 1 d 1 e 1 f 1 g | r 1..inf: 1 a 1 b 1 c 1 d 1 e 1 f 1 g"
         " | a -inf..inf I b 0..1 B c -inf..inf C d 2..inf C e 3..3 C f -1..inf C g 0..8 C"
         " | sc g 0..8 | sos1 d c | sos2 e f"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read_lp(c.lp), KSERR_NONE) << c.lp << "\nline " << fault().first << ": " << fault().second;
        if (c.model != nullptr) {
            EXPECT_EQ(describe(), c.model) << c.lp;
        }
    }
    // The rows of the third case (its unnamed rows take generic names).
    ASSERT_EQ(read_lp(cases[2].lp), KSERR_NONE);
    const double expected[][2] = {{1, 1e30}, {-1e30, 5}, {-2, 2}, {-1e30, 1e30}};
    for (int i = 0; i < 4; ++i) {
        double lower = 0, upper = 0;
        ASSERT_EQ(KSgetConstraintRange(model_, i, &lower, &upper), KSERR_NONE);
        EXPECT_EQ(lower, expected[i][0]) << i;
        EXPECT_EQ(upper, expected[i][1]) << i;
    }
}

// [ ... ] / 2 in the objective and [ ... ] in a row are quadratic terms (the
// library keeps 2c for c x^2 and c for c x y).
TEST_F(ModelFileReaders, LpQuadraticTermsInTheObjectiveAndInRows) {
    ASSERT_EQ(read_lp("Minimize\n obj: x + [ 2 x ^ 2 + 3 x * y\n - y*y ] / 2\nSubject To\n"
                      " q: [ x ^ 2 + 2 x * y ] + y <= 4\n l: x + y >= 1\nEnd\n"),
              KSERR_NONE)
        << fault().first << ": " << fault().second;
    EXPECT_EQ(describe(),
              "min 0 | 1 x | q -inf..4: 1 y | l 1..inf: 1 x 1 y | x 0..inf C y 0..inf C"
              " | q-1 2 x x | q-1 1.5 x y | q-1 -1 y y | q0 2 x x | q0 2 x y");
}

// Faults name the line of the file at fault and leave the model as it was.
TEST_F(ModelFileReaders, FaultsNameTheirLine) {
    const std::string rows = "NAME\nROWS\n N  COST\n L  R1\nCOLUMNS\n";
    const struct {
        bool lp;
        std::string text;
        int line;
    } cases[] = {
        {false, rows + "    X         COST               1.0   R9                 1.0\nENDATA\n", 6},
        {false, rows + "    X         COST               1.0\n    X         R1                 1.x\nENDATA\n", 7},
        {false, rows + "    X         COST               1.0\nRHS\n    RHS       R1                 1.0\nSOS\nENDATA\n", 9},
        {false, rows + "    X         COST               1.0\nBOUNDS\n UP BND       Y                  1.0\nENDATA\n", 8},
        {false, rows + "    X         COST               1.0\n", 0},
        {false, rows + "    X         COST               1.0\nBOUNDS\n LO BND       X                 -1.0\n"
                       " SC BND       X                  5.0\nENDATA\n", 9},
        {true, "Minimize\n x\nSubject To\n c: x + y\n >= >= 2\nEnd\n", 5},
        {true, "Minimize\n x\nSubject To\n c: x + [ y ^ 3 ] >= 2\nEnd\n", 4},
        {true, "Minimize\n x\nSubject To\n c: x + y >= 2\nBounds\n x <= \nEnd\n", 7},
        {true, "Minimize\n x\nSubject To\n c: b = 1 -> x + y >= 2\nEnd\n", 4},
        {true, "Subject To\n c: x >= 2\nEnd\n", 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read_lp("Minimize\n keep\nEnd\n"), KSERR_NONE);
        EXPECT_EQ(c.lp ? read_lp(c.text) : read_mps(c.text, 1), KSERR_FILE_FORMAT) << c.text;
        EXPECT_EQ(fault().first, c.line) << c.text << fault().second;
        char name[256];
        ASSERT_EQ(KSgetVariableNamej(model_, 0, name), KSERR_NONE);
        EXPECT_STREQ(name, "keep");
    }
}

// Every cut-short copy of a real LP and MPS file either reads or is refused
// with its line; a refused one leaves the model before it.
TEST_F(ModelFileReaders, TruncatedFilesReadOrAreRefused) {
    for (const std::string& text : {std::string(kLp), std::string(kFree)}) {
        const bool lp = text == kLp;
        for (size_t n = 0; n < text.size(); ++n) {
            ASSERT_EQ(read_lp("Minimize\n keep\nEnd\n"), KSERR_NONE);
            const std::string cut = text.substr(0, n);
            const int rc = lp ? read_lp(cut) : read_mps(cut, 0);
            if (rc == KSERR_NONE) continue;
            EXPECT_EQ(rc, KSERR_FILE_FORMAT) << cut;
            EXPECT_GE(fault().first, 0) << cut;
            char name[256];
            ASSERT_EQ(KSgetVariableNamej(model_, 0, name), KSERR_NONE);
            EXPECT_STREQ(name, "keep") << cut;
        }
    }
}

// Names of 10 000 characters: the title and the objective, right-hand-side,
// range and bound set names are read back cut to at most
// KS_MAX_TITLE_LENGTH - 1 characters (never past the caller's buffers); row
// and column names whole.
TEST_F(ModelFileReaders, LongNamesAreReadBackWithinTheirBuffers) {
    auto name = [](char c) { return std::string(10000, c); };
    const std::string text = "NAME " + name('M') + "\nROWS\n N " + name('O') + "\n L " + name('R') +
                             "\nCOLUMNS\n " + name('X') + " " + name('O') + " 1 " + name('R') + " 1\nRHS\n " +
                             name('S') + " " + name('R') + " 4\nRANGES\n " + name('G') + " " + name('R') +
                             " 2\nBOUNDS\n UP " + name('B') + " " + name('X') + " 3\nENDATA\n";
    ASSERT_EQ(read_mps(text, 0), KSERR_NONE) << fault().first << ": " << fault().second;
    std::vector<std::string> sets(5, std::string(KS_MAX_TITLE_LENGTH, '\0'));
    std::string rows(20000, '\0'), columns(20000, '\0');
    char* row_names[4] = {nullptr};
    char* column_names[4] = {nullptr};
    ASSERT_EQ(KSgetNameData(model_, sets[0].data(), sets[1].data(), sets[2].data(), sets[3].data(), sets[4].data(),
                            row_names, rows.data(), column_names, columns.data()),
              KSERR_NONE);
    EXPECT_EQ(std::string(sets[0].c_str()), std::string(KS_MAX_TITLE_LENGTH - 1, 'M'));
    EXPECT_EQ(std::string(sets[1].c_str()), std::string(KS_MAX_TITLE_LENGTH - 1, 'O'));
    for (const std::string& set : sets) EXPECT_LT(std::strlen(set.c_str()), size_t{KS_MAX_TITLE_LENGTH});
    EXPECT_EQ(std::string(row_names[0]), name('R'));
    EXPECT_EQ(std::string(column_names[0]), name('X'));
}

}  // namespace
