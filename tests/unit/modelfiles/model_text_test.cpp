// The pieces of the equivalent model and the model text hand-over: name
// lists, the row-wise matrix, the current model handed out, the export's
// file names, and the formulation report's declarations.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/kernel/block_elements.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/modelfiles/formulation_report.h"
#include "engine/modelfiles/model_export.h"
#include "tests/unit/modelfiles/modelfiles_fixture.h"

namespace {

using ModelText = ModelFilesEngine;

// Names in a PackedNameList are numbered from 1, so the loop includes count() itself.
std::vector<std::string> names_of(const PackedNameList& list) {
    std::vector<std::string> v;
    for (int32_t i = 1; i <= list.count(); ++i) v.push_back(list.name(i));
    return v;
}

TEST_F(ModelText, GenericNamesArePaddedToTheWidestNumber) {
    PackedNameList names;
    // The count sets the number of digits: 10 names need two, 100 need three and 9 need one. Each
    // call replaces the list's contents, which is why the same list can be reused below.
    MAKE_GENERIC_NAMES(10, names, 'C');
    EXPECT_EQ(names.name(1), "C01");
    EXPECT_EQ(names.name(10), "C10");
    MAKE_GENERIC_NAMES(100, names, 'R');
    EXPECT_EQ(names.name(1), "R001");
    EXPECT_EQ(names.name(100), "R100");
    MAKE_GENERIC_NAMES(9, names, 'C');
    EXPECT_EQ(names.name(9), "C9");
}

TEST_F(ModelText, NamesMadeLegalAndDistinct) {
    PackedNameList names;
    // One name for each case: trailing blanks are dropped, a leading digit gets an underscore
    // before it, a dot becomes an underscore, and a legal name stays as it is.
    for (const char* n : {"X  ", "2R", "A.B", "OK"}) names.add(n);
    int32_t changed = 0;
    MAKE_NAMES_LEGAL(names, changed);
    EXPECT_EQ(names_of(names), (std::vector<std::string>{"X", "_2R", "A_B", "OK"}));
    EXPECT_EQ(changed, 2);  // trailing blanks alone are no change
    PackedNameList rows;
    for (const char* n : {"OK", "X", "R"}) rows.add(n);
    // The set carries the names used so far from one call to the next. The first list therefore
    // keeps its names, and the clashing OK and X of the second get the suffix _2; the result is
    // the number of names changed.
    std::unordered_set<std::string> taken;
    EXPECT_EQ(MAKE_NAMES_DISTINCT(names, taken), 0);
    EXPECT_EQ(MAKE_NAMES_DISTINCT(rows, taken), 2);
    EXPECT_EQ(names_of(rows), (std::vector<std::string>{"OK_2", "X_2", "R"}));
}

TEST_F(ModelText, ScenarioSuffixesAreRenumbered) {
    st().NSTAGES = 1;
    st().NSCEN = 10;
    PackedNameList names;
    // Numbers go up by one within their width, so 07 becomes 08 and 099 becomes 100. A name that
    // consists of the suffix alone also gets a leading underscore, and X_AB, which has no number,
    // gets 01.
    for (const char* n : {"X_SC07", "Y_SC099", "NAC00", "X_AB"}) names.add(n);
    RENUMBER_NAME_SUFFIXES(st(), names, 2);
    EXPECT_EQ(names_of(names), (std::vector<std::string>{"X_SC08", "Y_SC100", "_NAC01", "X_AB01"}));
    // With PROFIT in front the whole list stays unchanged, even X_SC07, which was renumbered in
    // the list above.
    PackedNameList off;
    off.add("PROFIT");
    off.add("X_SC07");
    RENUMBER_NAME_SUFFIXES(st(), off, 2);
    EXPECT_EQ(names_of(off), (std::vector<std::string>{"PROFIT", "X_SC07"}));
    // A negative NSTAGES turns renumbering off: the first name stays X_SC08 instead of moving on
    // to X_SC09.
    st().NSTAGES = -1;
    RENUMBER_NAME_SUFFIXES(st(), names, 2);
    EXPECT_EQ(names.name(1), "X_SC08");
}

TEST_F(ModelText, TheMatrixTurnsRowWise) {
    // Columns: 1 -> rows 1, 3; 2 -> row 3; rows 2 is empty.
    std::vector<double> values = {1.5, 2.5, 3.5};
    // An end is the running count of entries up to and including that column: column 1 holds
    // entries 1 and 2, column 2 holds entry 3.
    std::vector<int32_t> ends = {2, 3}, rows = {1, 3, 3};
    // The three vectors are rewritten in place, and ends grows from two columns to three rows.
    TRANSPOSE_TO_ROWS(values, ends, rows, 3, 2);
    // The empty row 2 repeats the end of row 1, so its entry count, the difference of the two
    // ends, is 0.
    EXPECT_EQ(ends, (std::vector<int32_t>{1, 1, 3}));
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 1, 2}));  // now column numbers
    // The values keep their order because the entries, (1,1), (3,1) and (3,2), were already sorted
    // by row.
    EXPECT_EQ(values, (std::vector<double>{1.5, 2.5, 3.5}));
}

TEST_F(ModelText, InstalledTextIsHandedOutWithLineEnds) {
    EXPECT_TRUE(is_true(NO_CURRENT_MODEL(work(), st(), true)));
    EXPECT_NE(output().find("There is no current model."), std::string::npos);
    const std::string text = "MODEL:MAX = X;END";
    BLOCK_HANDLE chars = 0, ends = 0;
    int32_t n = static_cast<int32_t>(text.size()), lines = 3, s = 0, three = 3;
    SETBLK(BLKCHAR, n, work(), st(), chars, s);
    SETBLK(BLKINT, three, work(), st(), ends, s);
    std::memcpy(block_addr(work(), st(), chars), text.data(), text.size());
    // Ends are cumulative: the pieces of 6, 8 and 3 characters end at 6, 14 and 17. Block elements
    // count from 1, the vector from 0, hence the i - 1.
    for (int32_t i = 1; i <= 3; ++i) put_int(work(), st(), ends, i, std::vector<int32_t>{6, 14, 17}[i - 1]);
    INSTALL_MODEL_TEXT(work(), st(), lines, ends, chars, s);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(chars, 0);  // adopted
    // Only the character block changes owner on installation, so the block of line ends is still
    // the caller's to release.
    RLSBLK(st(), ends);
    EXPECT_EQ(st().SOLUTION_STATUS, 12);
    int32_t size = 0;
    GETMODELSIZE(work(), st(), size);
    // The 17 characters plus one line feed for each of the three lines and a closing null
    // character make 21.
    EXPECT_EQ(size, 21);
    std::string buffer(21, 'x');
    GETMODEL(work(), st(), buffer.data(), 21);
    EXPECT_EQ(buffer, std::string("MODEL:\nMAX = X;\nEND\n") + '\0');
    std::string small(10, 'x');
    GETMODEL(work(), st(), small.data(), 10);  // too small: nothing is written past it
    // Only the first byte is set, to a null character, so the caller sees an empty string; the
    // other nine keep their fill.
    EXPECT_EQ(small, std::string(1, '\0') + std::string(9, 'x'));
    EXPECT_FALSE(is_true(NO_CURRENT_MODEL(work(), st(), false)));
}

TEST_F(ModelText, ExportFileNames) {
    char name[801] = "/work/my.dir/sp";
    CUT_EXTENSION(name, sizeof name);
    EXPECT_STREQ(name, "/work/my.dir/sp");  // a "." in a directory is no extension
    std::strcpy(name, "/work/sp.mps");
    CUT_EXTENSION(name, sizeof name);
    // Cutting .mps first lets the suffix take its place; appending alone would give sp.mps.CORE.
    APPEND_NAME_SUFFIX(name, sizeof name, ".CORE");
    EXPECT_STREQ(name, "/work/sp.CORE");
    // The write test keeps an existing file's contents and leaves no new file behind.
    const auto dir = std::filesystem::temp_directory_path();
    const std::string kept = (dir / "praxo-mf-kept.txt").string(), fresh = (dir / "praxo-mf-fresh.txt").string();
    std::ofstream(kept) << "contents";
    EXPECT_TRUE(FILE_CAN_BE_OPENED(kept.c_str(), 1));
    // Eight bytes is the length of "contents", so the test open did not truncate the file.
    EXPECT_EQ(std::filesystem::file_size(kept), 8u);
    EXPECT_TRUE(FILE_CAN_BE_OPENED(fresh.c_str(), 1));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // A missing directory is not created, so the file can't be opened.
    EXPECT_FALSE(FILE_CAN_BE_OPENED((dir / "no-such-dir" / "x.mps").string().c_str(), 1));
    std::filesystem::remove(kept);
}

TEST_F(ModelText, AFailedExportLeavesAnExistingFile) {
    // The two @SOS1 sets are what makes this otherwise plain linear model impossible to write as
    // MPS.
    ASSERT_TRUE(generate("MAX = X + Y; X + Y <= 4; @SOS1('S', X); @SOS1('S', Y);\n")) << output();
    const std::string file = (std::filesystem::temp_directory_path() / "praxo-mf-export.mps").string();
    // Gives the export an existing target, whose text must still be there after the refusal.
    std::ofstream(file) << "keep me";
    WRITE_SMPS(work(), st(), file.c_str(), static_cast<int32_t>(file.size()), 1);
    EXPECT_NE(output().find("[Error Code:  191]"), std::string::npos) << output();  // MPS holds no ordered sets
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    std::filesystem::remove(file);
}

TEST_F(ModelText, ReportDeclaresBoundsTheTextWouldOtherwiseLose) {
    st().NONNEG = 0;  // variables are free unless declared
    // X has only a lower bound and Y has both. With NONNEG at 0, dropping the bound of X from the
    // report would turn it into a free variable when the text is read again.
    ASSERT_TRUE(generate("MAX = X + 2 * Y; X + Y <= 4; @BND(0, X, 1E30); @BND(0, Y, 3);\n")) << output();
    FORMULATION_REPORT(work(), st(), 0);
    const std::string text = output();
    EXPECT_NE(text.find("@BND( 0, X, 1e+30);"), std::string::npos) << text;
    EXPECT_NE(text.find("@BND( 0, Y, 3);"), std::string::npos) << text;
    EXPECT_NE(text.find("END"), std::string::npos) << text;
}

TEST_F(ModelText, LongNonlinearRowsWrapWithinTheLineLength) {
    ASSERT_TRUE(generate("MIN = X + Y;\n[LONGROW] @EXP(X) * @LOG(Y + 2) + @SIN(X * Y) + @COS(X + Y) * X * Y + "
                         "@SQRT(X + 1) * Y + X * X * Y + Y * Y * X >= 1;\n")) << output();
    // Lowered only after generation, so the narrow width affects the report alone.
    st().LINLEN = 64;
    // output() accumulates, so the length before the report marks where its text begins.
    const size_t before = output().size();
    FORMULATION_REPORT(work(), st(), -1);
    std::istringstream lines(output().substr(before));
    std::vector<std::string> rows;
    for (std::string l; std::getline(lines, l);) rows.push_back(l);
    // A single line would mean that nothing was wrapped and leave the continuation checks below
    // without a case.
    ASSERT_GE(rows.size(), 2u) << output();
    EXPECT_EQ(rows[0].rfind(" [LONGROW] @EXP( X) * @LOG( Y + 2)", 0), 0u) << rows[0];
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_LE(rows[k].size(), 64u) << rows[k];
        if (k > 0) {
            // Continuation lines start with two blanks, which sets them apart from the first line
            // with its single blank before the row name.
            EXPECT_EQ(rows[k].rfind("  ", 0), 0u) << rows[k];
        }
    }
    EXPECT_EQ(rows.back().back(), ';');
}

TEST_F(ModelText, ShowingOnlyNonlinearRowsOfALinearModelWritesTheTitle) {
    ASSERT_TRUE(generate("TITLE LINEAR; MAX = X; X <= 4;\n")) << output();
    const size_t before = output().size();
    FORMULATION_REPORT(work(), st(), -1);
    // The comparison is exact: no objective, row, END or line end follows the title.
    EXPECT_EQ(output().substr(before), " TITLE LINEAR;");
}

}  // namespace
