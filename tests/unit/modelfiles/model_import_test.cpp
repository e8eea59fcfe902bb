// Model files imported as model text: the text compiles, generates and
// solves to the file's optimal objective; names, errors and the import's
// all-or-nothing replacement of the solver model.
#include "tests/unit/modelfiles/modelfiles_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The root directory is fixed at build time by the macro PRAXO_TEST_SETS; callers append a slash,
// the set's directory and the file name to it.
const std::string kTestData = PRAXO_TEST_SETS;

// The public test sets lie beside the project; a checkout without them skips
// the tests that read them.
bool have_test_sets() { return std::ifstream(kTestData + "/netlib/afiro.mps.gz").good(); }

// Reads a name and a value from each line. Blank lines, lines starting with '#' and lines that
// don't parse as such a pair are skipped, and a repeated name keeps its last value. A file that
// can't be opened gives an empty map, and then the callers' optimal.at(name) throws instead of
// comparing with a made-up number.
std::map<std::string, double> optimal_objectives(const std::string& set) {
    std::map<std::string, double> result;
    std::ifstream in(kTestData + "/" + set + "/optimal-objectives.txt");
    std::string line, name;
    double value;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#' && (std::istringstream(line) >> name >> value)) result[name] = value;
    return result;
}

// Tests either name a file of the public sets or create one with write(), then import it and look
// at the model text, the solver model or the solved objective. Files made by write() are
// remembered in files_, so TearDown removes them even when an assertion ends the test early.
class ModelImport : public ModelFilesEngine {
protected:
    // Imports, then compiles the model text, generates, loads and solves it.
    double import_and_solve(const std::string& file, bool integer) {
        // EXPECT is used because ASSERT can't return from a function with a result. A failed
        // import is therefore reported here and the solve is still attempted.
        EXPECT_EQ(import(file), 0) << output();
        return solve_current(integer);
    }
    double solve_current(bool integer) {
        st().IPSTRT = -1;
        // The order matters: generation works on the compiled model, and the short circuit keeps
        // it from running after a failed compile.
        if (!is_true(COMPILE(work(), st(), 0)) || !is_true(GENERATE_AND_LOAD_MODEL(work(), st(), 0, nullptr))) {
            ADD_FAILURE() << output();
            // A comparison with NAN is false, so a caller's EXPECT_NEAR fails too and no failed
            // solve can pass as an objective.
            return NAN;
        }
        int status = 0;
        double objective = NAN;
        // The two solver calls report their objective under different information numbers, so the
        // query has to match the call: 11301 after W_KSsolveMIP, 11201 after W_KSoptimize.
        if (integer) {
            EXPECT_EQ(W_KSsolveMIP(&st().KSMODEL, &status), 0);
            EXPECT_EQ(W_KSgetInfo(&st().KSMODEL, 11301, &objective), 0);
        } else {
            EXPECT_EQ(W_KSoptimize(&st().KSMODEL, 0, &status), 0);
            EXPECT_EQ(W_KSgetInfo(&st().KSMODEL, 11201, &objective), 0);
        }
        return objective;
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (std::filesystem::temp_directory_path() / ("praxo-mf-" + name)).string();
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the path reaches the importer.
        std::ofstream(path) << text;
        files_.push_back(path);
        return path;
    }
    void TearDown() override {
        // Removing a path that no longer exists is no error for std::filesystem::remove, so a name
        // written twice in one test does no harm here.
        for (const auto& f : files_) std::filesystem::remove(f);
        ModelFilesEngine::TearDown();
    }
    std::vector<std::string> files_;
};

TEST_F(ModelImport, SmallNetlibModelsSolveToTheirOptimalObjectives) {
    if (!have_test_sets()) GTEST_SKIP() << "test set not present";
    const auto optimal = optimal_objectives("netlib");
    // Each name serves both as the file's base name and as the key in the table of optima, so the
    // spelling has to match in both places.
    for (const char* name : {"afiro", "sc50a", "sc50b", "adlittle", "blend", "kb2", "sc105", "stocfor1", "share2b"}) {
        SCOPED_TRACE(name);
        const double objective = import_and_solve(kTestData + "/netlib/" + name + ".mps.gz", false);
        // The tolerance is relative for large optima: an optimum of -464.75 allows an error of
        // about 4.6e-4. Below magnitude 1 it stays at 1e-6, since an optimum of 0 would otherwise
        // demand an exact match.
        EXPECT_NEAR(objective, optimal.at(name), 1e-6 * std::max(1.0, std::fabs(optimal.at(name))));
    }
}

TEST_F(ModelImport, SmallMiplibModelsSolveToTheirOptimalObjectives) {
    if (!have_test_sets()) GTEST_SKIP() << "test set not present";
    const auto optimal = optimal_objectives("miplib3");
    for (const char* name : {"p0033", "enigma", "lseu"}) {
        SCOPED_TRACE(name);
        // These models have integer variables, so true selects the MIP solve; the plain
        // optimization would give only the objective of the relaxation.
        const double objective = import_and_solve(kTestData + "/miplib3/" + name + ".mps.gz", true);
        EXPECT_NEAR(objective, optimal.at(name), 1e-6 * std::max(1.0, std::fabs(optimal.at(name))));
    }
}

TEST_F(ModelImport, AfiroReadsAsAModel) {
    if (!have_test_sets()) GTEST_SKIP() << "test set not present";
    ASSERT_EQ(import(kTestData + "/netlib/afiro.mps.gz"), 0) << output();
    const auto lines = model_lines();
    // Stops the test before lines[0] to lines[2] are indexed on a text that is too short.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], " MODEL:");
    EXPECT_EQ(lines[1], " TITLE AFIRO;");
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the rest of the line.
    EXPECT_EQ(lines[2].rfind(" [COST] MIN= - 0.4 * X02", 0), 0u) << lines[2];
    EXPECT_EQ(lines.back(), " END");
    EXPECT_EQ(st().OBJROW, 1);
    for (const auto& l : lines) EXPECT_LE(static_cast<int32_t>(l.size()), st().LINLEN - 10) << l;
    EXPECT_EQ(output(), "");  // a successful import prints nothing
}

TEST_F(ModelImport, WithoutNonnegativeDefaultsTheLowerBoundsAreWritten) {
    if (!have_test_sets()) GTEST_SKIP() << "test set not present";
    // Has to be set before the import, because it decides whether the text must state lower bounds
    // of 0. Without the @BND line, X01 would be compiled as a free variable; the 1e+30 stands for
    // no upper bound.
    st().NONNEG = 0;
    const double optimal = import_and_solve(kTestData + "/netlib/afiro.mps.gz", false);
    EXPECT_NE(model_text().find("@BND( 0, X01, 1e+30);"), std::string::npos) << model_text();
    EXPECT_NEAR(optimal, -464.7531429, 1e-6);
}

TEST_F(ModelImport, GenericNamesNumberColumnsAndRows) {
    if (!have_test_sets()) GTEST_SKIP() << "test set not present";
    // With this set before the import, the file's own names give way to numbered ones: the
    // objective row COST becomes ROBJ, column X02 becomes C02, and no TITLE line is written.
    st().RCMPSN = 1;
    ASSERT_EQ(import(kTestData + "/netlib/afiro.mps.gz"), 0) << output();
    const std::string text = model_text();
    EXPECT_EQ(text.find("TITLE"), std::string::npos);
    EXPECT_NE(text.find(" [ROBJ] MIN= - 0.4 * C02"), std::string::npos) << text;
    EXPECT_NE(text.find(" [R01] - C01 + C02 + C03 = 0;"), std::string::npos) << text;
}

// A title longer than a line is cut to one line of the generated width, not
// wrapped (the compiler reads a title from one line only): the imported model
// compiles and solves, and LOOK and SAVE can show it.
TEST_F(ModelImport, ALongTitleIsCutToOneLine) {
    std::string title;
    // Gives "WORD1 WORD2(A) WORD3 ..." up to WORD30, 203 characters once the last blank is popped.
    // The parentheses test characters that don't survive in the written title.
    for (int k = 1; k <= 30; ++k) title += "WORD" + std::to_string(k) + (k == 2 ? "(A) " : " ");
    title.pop_back();
    const std::string mps = write("title.mps", "NAME " + title +
                                                   "\nROWS\n N COST\n L LIM1\nCOLUMNS\n X1 COST -1 LIM1 1\n"
                                                   "RHS\n RHS LIM1 4\nENDATA\n");
    // The model minimizes -X1 with X1 <= 4, so the optimum is -4.
    EXPECT_NEAR(import_and_solve(mps, false), -4.0, 1e-9);
    const auto lines = model_lines();
    ASSERT_GE(lines.size(), 2u);
    // Both parentheses turn into blanks, which leaves two blanks between A and WORD3.
    EXPECT_EQ(lines[1].rfind(" TITLE WORD1 WORD2 A  WORD3 WORD4 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].back(), ';');
    EXPECT_LE(static_cast<int32_t>(lines[1].size()), st().LINLEN - 10) << lines[1];
    // The lower limit shows that the title fills the line to within ten characters of the
    // permitted width, so it isn't cut far too early.
    EXPECT_GE(static_cast<int32_t>(lines[1].size()), st().LINLEN - 20) << lines[1];
}

TEST_F(ModelImport, MalformedFilesGiveTheirLine) {
    // The X1 line names LIM1 but gives no coefficient for it, which makes it the invalid line that
    // the message quotes.
    const std::string mps = write("bad.mps", "NAME BAD\nROWS\n N COST\n L LIM1\nCOLUMNS\n    X1 COST 1 LIM1\nRHS\nENDATA\n");
    EXPECT_EQ(import(mps), IMPORT_BAD_FILE);
    EXPECT_NE(output().find("[Error Code:  182]"), std::string::npos) << output();
    EXPECT_NE(output().find("Error in MPS, MPI or LP file on line number:"), std::string::npos) << output();
    EXPECT_NE(output().find("Text of invalid line:"), std::string::npos) << output();
    const std::string lp = write("bad.lp", "Minimize\n obj: x + y\nSubject To\n c1: x + y >= >= 2\nEnd\n");
    EXPECT_EQ(import(lp, MODEL_FILE_LP, 0), IMPORT_BAD_FILE);
    // A file that can't be found has its own status, distinct from one that can't be parsed. The
    // path is absent with or without the test sets, so this test needs no skip.
    EXPECT_EQ(import(kTestData + "/netlib/missing.mps", MODEL_FILE_MPS, 1), IMPORT_NO_FILE);
    EXPECT_EQ(import(mps, 9, 0), IMPORT_BAD_FILE);  // an unknown kind is refused
}

TEST_F(ModelImport, AFailedImportKeepsTheSolverModelAndText) {
    const std::string good = write("good.mps",
                                   "NAME GOOD\nROWS\n N COST\n L LIM1\n G LIM2\nCOLUMNS\n"
                                   "    X1 COST 1 LIM1 1\n    X2 COST 2 LIM2 1\nRHS\n    RHS LIM1 4 LIM2 1\nENDATA\n");
    ASSERT_EQ(import(good), 0) << output();
    // The handle is kept for comparison: an unchanged value after the failed import shows that the
    // solver model was not replaced.
    const intptr_t before = st().KSMODEL;
    const std::string text = model_text();
    // Q is no row type in the ROWS section, so reading fails after the import has already begun.
    const std::string bad = write("bad2.mps", "NAME BAD\nROWS\n Q COST\nENDATA\n");
    EXPECT_EQ(import(bad), IMPORT_BAD_FILE);
    EXPECT_EQ(st().KSMODEL, before);
    int rows = 0;
    // Asking the solver shows that the handle still refers to a live model. The two rows are LIM1
    // and LIM2; the objective COST is not counted.
    ASSERT_EQ(W_KSgetInfo(&st().KSMODEL, 11010, &rows), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(model_text(), text);
}

TEST_F(ModelImport, AnLpFileWithBoundsIntegersAndFreeVariables) {
    const std::string lp = write("small.lp",
                                 "Maximize\n obj: 2 x + 3 y - z\nSubject To\n c1: x + y + z <= 10\n c2: x - y >= -2\n c3: z >= -1\n"
                                 "Bounds\n 0 <= x <= 4\n z free\nGenerals\n y\nEnd\n");
    // The kind has to be passed here because the fixture's import() assumes an MPS file.
    ASSERT_EQ(import(lp, MODEL_FILE_LP, 0), 0) << output();
    const std::string text = model_text();
    EXPECT_NE(text.find(" [OBJ] MAX= 2 * X + 3 * Y - Z;"), std::string::npos) << text;
    EXPECT_NE(text.find("@GIN( Y);"), std::string::npos) << text;
    EXPECT_NE(text.find("@BND( 0, X, 4);"), std::string::npos) << text;
    EXPECT_NE(text.find("@FREE( Z);"), std::string::npos) << text;
    // Row c2 limits y to x + 2 = 6, and z stops at -1 through c3. The objective is 2 * 4 + 3 * 6 +
    // 1 = 27, while c1 holds with 4 + 6 - 1 = 9 <= 10.
    EXPECT_NEAR(solve_current(true), 27.0, 1e-6);  // x = 4, y = 6, z = -1
}

}  // namespace
