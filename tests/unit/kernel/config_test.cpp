// The configuration file: writing, reading back, where it is looked for, and
// the parameter-table exports of the front end.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kernel/config.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/prxtype.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/test_files.h"

namespace fs = std::filesystem;

namespace {

// Checks how parameter settings travel between the session state and a configuration text file.
// PUTCONFIG writes the header and a "KEYWORD=" line for parameters changed from their defaults;
// GETCONFIG finds such a file, checks the values and applies the good ones. Both go through
// candidates in a fixed order: the file named by PRAXO_19_CNF_FILE, the PRAXO_19_HOME directory,
// the working directory, the start-up directory. CFGLOC links them: a clean read or a successful
// write stores the path there, and later writes go to that path alone. The last cases cover the
// path helpers and the bulk exchange of the parameter table.
const char kHeaderLine[] = "! PRAXO Custom Configuration Data:";

using test_files::read_file;
using test_files::write_file;

// Splits at newlines and drops them, so comparing with this does not show whether the last line
// was ended; read_file is used where the exact bytes matter.
std::vector<std::string> file_lines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Gives each test its own temporary tree and a freshly initialised session with no remembered
// location. The helpers wrap the exports with the start-up and working directories of that tree,
// so a test only has to create files or set the environment before calling them.
class Config : public ::testing::Test {
protected:
    void SetUp() override {
        // A value from the shell running the tests would lead the search away from the temporary
        // tree.
        unsetenv("PRAXO_19_CNF_FILE");
        unsetenv("PRAXO_19_HOME");
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/praxo-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        start_dir = dir / "start";
        work_dir = dir / "work";
        fs::create_directories(start_dir);
        fs::create_directories(work_dir);
        st = std::make_unique<PRXTYPE>();
        // Clearing must come before INIT, or it would wipe the defaults that INIT sets.
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        INIT(*st);
        // Blanks with a zero byte in front are the empty location, so the first write has to
        // search for a place.
        std::memset(st->CFGLOC, ' ', sizeof st->CFGLOC);
        st->CFGLOC[0] = '\0';
    }
    void TearDown() override {
        // Variables set by a test live as long as the process and would reach the next test.
        unsetenv("PRAXO_19_CNF_FILE");
        unsetenv("PRAXO_19_HOME");
        // With an error code remove_all does not throw, so a failed cleanup cannot end the run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Directory texts as the callers pass them: 260 characters, the
    // directory ended by a zero byte.
    struct DirText {
        char text[260];
    };
    // The path must be at most 259 characters long, since the copy is not bounded and the zero
    // byte needs a place too.
    static DirText dir_text(const fs::path& p) {
        DirText d;
        std::memset(d.text, ' ', sizeof d.text);
        std::string s = p.string();
        std::memcpy(d.text, s.data(), s.size());
        d.text[s.size()] = '\0';
        return d;
    }

    // The start-up directory is passed first although the working directory is searched before it.
    // Swapping the two would still compile and would turn the order checked in SearchOrder around.
    void getconfig(int32_t& found, int32_t& error) {
        DirText a = dir_text(start_dir), b = dir_text(work_dir);
        GETCONFIG(*st, a.text, 260, b.text, 260, 260, found, error);
    }
    int32_t putconfig() {
        DirText a = dir_text(start_dir), b = dir_text(work_dir);
        // 99 is not a result the tests expect, so a call that leaves the variable alone shows up.
        int32_t error = 99;
        PUTCONFIG(*st, a.text, 260, b.text, 260, 260, error);
        return error;
    }
    std::string cfgloc() {
        char text[800];
        GETCFGLOC(*st, text, 800);
        return text;
    }
    // Integer parameters take iv and real ones rv. HURDLE and HRDLMS use both: iv switches the
    // value on and rv is the value.
    int32_t set(const char* kw, int32_t iv, double rv) {
        int32_t status = -1;
        SET_PARAMETER(*st, kw, iv, rv, status);
        return status;
    }

    fs::path dir, start_dir, work_dir;
    std::unique_ptr<PRXTYPE> st;
};

TEST_F(Config, WritingDefaultsGivesOnlyTheHeader) {
    // Both directories are writable here, and the working directory is the one chosen.
    EXPECT_EQ(putconfig(), 0);
    EXPECT_EQ(read_file(work_dir / "PRAXO.CNF"), std::string(kHeaderLine) + "\n");
    EXPECT_EQ(cfgloc(), (work_dir / "PRAXO.CNF").string());
}

TEST_F(Config, LineFormats) {
    ASSERT_EQ(set("ITRSLW", 9, 0.0), 0);
    ASSERT_EQ(set("IPTOLR", 0, 0.75), 0);
    ASSERT_EQ(set("LNBIGM", 0, 123456.78), 0);
    ASSERT_EQ(set("CUTOFF", 0, 1e-7), 0);
    ASSERT_EQ(set("IPTOLA", 0, 2.0), 0);
    ASSERT_EQ(set("HURDLE", 1, -12.5), 0);
    ASSERT_EQ(set("XSOLVR", 3, 0.0), 0);
    // The module path is written behind the number and may contain blanks, as this one does.
    std::strcpy(st->XSOLVR_MODULE, "/opt/solver dir/x.so");
    ASSERT_EQ(set("SPMAXS", -1, 0.0), 0);
    EXPECT_EQ(putconfig(), 0);
    // The order is not that of the calls above: IPTOLA was set fifth and comes third. A real value
    // fills 16 columns with eight significant digits, and four blanks stand where an exponent
    // would go. So 0.75 gives 0.75000000, while 1e-7 needs the exponent form 0.10000000E-06.
    const std::vector<std::string> want = {
        kHeaderLine,
        "ITRSLW=  9",
        "HURDLE=  -12.500000    ",
        "IPTOLA=   2.0000000    ",
        "IPTOLR=  0.75000000    ",
        "CUTOFF=  0.10000000E-06",
        "LNBIGM=   123456.78    ",
        "SPMAXS=  -1",
        "XSOLVR=  3 /opt/solver dir/x.so",
    };
    EXPECT_EQ(file_lines(work_dir / "PRAXO.CNF"), want);
}

TEST_F(Config, ChangedParametersRoundTrip) {
    ASSERT_EQ(set("ITRSLW", 9, 0.0), 0);
    ASSERT_EQ(set("LINLEN", 120, 0.0), 0);
    ASSERT_EQ(set("RCTLIM", 0, 0.75), 0);
    ASSERT_EQ(set("CUTOFF", 0, 1e-7), 0);
    ASSERT_EQ(set("STARTP", 0, -3.25), 0);
    ASSERT_EQ(set("HRDLMS", 1, 42.0), 0);
    ASSERT_EQ(set("XSOLVR", 5, 0.0), 0);
    std::strcpy(st->XSOLVR_MODULE, "/opt/solver dir/x.so");
    ASSERT_EQ(set("IPSTRT", -1, 0.0), 0);
    GET_PARAMETERS(*st);
    PRXTYPE saved = *st;
    ASSERT_EQ(putconfig(), 0);

    // Back to the defaults first, so that the values compared below can only have come from the
    // file.
    DEFPARAM(*st);
    ASSERT_EQ(st->LINLEN, 85);
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(error, 0);
    // Table entries are numbered from 1. The two member pointers are tested one by one, because an
    // entry may lack either. Exact comparison of the reals works since the values set above fit
    // into the eight digits written.
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        if (p.int_field) {
            EXPECT_EQ(st.get()->*p.int_field, saved.*p.int_field) << p.keyword;
        }
        if (p.real_field) {
            EXPECT_EQ(st.get()->*p.real_field, saved.*p.real_field) << p.keyword;
        }
    }
    EXPECT_STREQ(st->XSOLVR_MODULE, "/opt/solver dir/x.so");
    EXPECT_EQ(cfgloc(), (work_dir / "PRAXO.CNF").string());
}

TEST_F(Config, WorkingFieldsChangedDirectlyAreSaved) {
    st->LINLEN = 132;  // as engine item 16 sets it
    EXPECT_EQ(putconfig(), 0);
    EXPECT_EQ(file_lines(work_dir / "PRAXO.CNF").at(1), "LINLEN=  132");
}

TEST_F(Config, HeaderOnlyFileLeavesDefaults) {
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) + "\n");
    st->PARIVAL[22] = 100;  // stale column: the reader refreshes it first
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(error, 0);
    // Column 22 belongs to LINLEN. Had the stale 100 been copied out without the refresh, LINLEN
    // would now be 100.
    EXPECT_EQ(st->LINLEN, 85);
}

TEST_F(Config, MissingFileChangesNothing) {
    st->LINLEN = 100;
    // Both start at 5 to show that the call clears them; a missing file counts as not found, not
    // as an error.
    int32_t found = 5, error = 5;
    getconfig(found, error);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->LINLEN, 100);
    EXPECT_EQ(cfgloc(), "");
}

TEST_F(Config, BadValueIsAnErrorAndTheOtherLinesApply) {
    OutputCapture out;
    // LINLEN 50 is below its minimum of 64 and the x is not a number, so both keep their old
    // values. The good lines before and after them still apply.
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) +
                                           "\nITRSLW=  9\nLINLEN=  50\nTERSEO=  x\nLENPAG=  40\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(found, 1);
    EXPECT_GE(error, 1);
    EXPECT_EQ(st->ITRSLW, 9);
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(st->TERSEO, 0);
    EXPECT_EQ(st->LENPAG, 40);
    EXPECT_NE(out.text().find("The parameter value is not valid."), std::string::npos) << out.text();
    // The file was not read without error, so it is not remembered.
    EXPECT_EQ(cfgloc(), "");
}

TEST_F(Config, ErrorOfAnEarlierFileIsNotHiddenByMissingLaterOnes) {
    OutputCapture out;
    fs::path file = dir / "named.cnf";
    // LINLEN 10 is below the minimum of 64, so this file is found but faulty. The remaining
    // candidates do not exist, and passing over them must reset neither found nor error.
    write_file(file, std::string(kHeaderLine) + "\nLINLEN=  10\n");
    setenv("PRAXO_19_CNF_FILE", file.c_str(), 1);
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(error, 1);
}

TEST_F(Config, KeywordWithoutValueEndsTheReading) {
    // ILFTOL without a value stops the reading silently: the line before it applies, LENPAG after
    // it stays 0, and no error is counted. A value that is present but bad does not stop the
    // reading.
    write_file(work_dir / "PRAXO.CNF",
               std::string(kHeaderLine) + "\nITRSLW=  9\nILFTOL\nLENPAG=  40\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->ITRSLW, 9);
    EXPECT_EQ(st->LENPAG, 0);
}

TEST_F(Config, LowerCaseKeywordsAndUnknownLinesAreIgnored) {
    // Keywords are compared with their case, so linlen is as unknown as NOSUCH. Neither these nor
    // the empty line is an error, and LENPAG after them is still read.
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) +
                                           "\nlinlen=  100\nNOSUCH=  3\n\nLENPAG=  40\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(st->LENPAG, 40);
}

TEST_F(Config, LongLinesAreReadInPiecesOf253) {
    // The filler takes up exactly one piece, so the next piece starts at ITRSLW and is handled
    // like a line of its own. One character more or less would split the keyword or put a Z before
    // it.
    std::string filler(253, 'Z');
    write_file(work_dir / "PRAXO.CNF",
               std::string(kHeaderLine) + "\n" + filler + "ITRSLW=  9\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->ITRSLW, 9);
}

TEST_F(Config, CrLfAndCrLineEnds) {
    // Mixes CR LF with a lone CR; if the lone CR did not end the line, RCTLIM would be lost as
    // text behind 40. The last value also has no blank before it and a comma behind it.
    write_file(work_dir / "PRAXO.CNF",
               std::string(kHeaderLine) + "\r\nITRSLW=  9\r\nLENPAG=  40\rRCTLIM=0.5,\r");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->ITRSLW, 9);
    EXPECT_EQ(st->LENPAG, 40);
    EXPECT_EQ(st->RCTLIM, 0.5);
}

TEST_F(Config, FreeFormValues) {
    // The D exponent is read like an E, so 1.5D-8 is 1.5e-8. The comma before the 7 does not keep
    // it from being read, XSOLVR without a path leaves the module name empty, and text behind a
    // number is ignored.
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) +
                                           "\nCUTOFF= 1.5D-8\nHRDLMS=,7\nXSOLVR=  2\n"
                                           "HURDLE=  1e3 extra\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(st->CUTOFF, 1.5e-8);
    EXPECT_EQ(st->HRDLMSON, 1);
    EXPECT_EQ(st->HRDLMS, 7.0);
    EXPECT_EQ(st->XSOLVR, 2);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
    EXPECT_EQ(st->HURDLEON, 1);
    EXPECT_EQ(st->HURDLE, 1000.0);
}

TEST_F(Config, SearchOrder) {
    // Each file carries its own LENPAG, 10, 20, 30 or 40, so the value tells which one was read.
    // Earlier files stay in place, and each step adds one with a higher rank.
    write_file(start_dir / "PRAXO.CNF", std::string(kHeaderLine) + "\nLENPAG=  10\n");
    int32_t found = 0, error = 0;
    getconfig(found, error);
    EXPECT_EQ(st->LENPAG, 10);
    EXPECT_EQ(cfgloc(), (start_dir / "PRAXO.CNF").string());

    // The working directory comes before the start-up directory.
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) + "\nLENPAG=  20\n");
    // The start-up file is already remembered in CFGLOC, yet the working directory wins: reading
    // searches afresh and does not prefer the remembered path.
    getconfig(found, error);
    EXPECT_EQ(st->LENPAG, 20);
    EXPECT_EQ(cfgloc(), (work_dir / "PRAXO.CNF").string());

    // The home directory comes before both.
    fs::path home = dir / "home";
    fs::create_directories(home);
    write_file(home / "PRAXO.CNF", std::string(kHeaderLine) + "\nLENPAG=  30\n");
    setenv("PRAXO_19_HOME", home.c_str(), 1);
    getconfig(found, error);
    EXPECT_EQ(st->LENPAG, 30);
    EXPECT_EQ(cfgloc(), (home / "PRAXO.CNF").string());

    // The named file comes first.
    fs::path named = dir / "named.cnf";
    write_file(named, std::string(kHeaderLine) + "\nLENPAG=  40\n");
    setenv("PRAXO_19_CNF_FILE", named.c_str(), 1);
    getconfig(found, error);
    EXPECT_EQ(st->LENPAG, 40);
    EXPECT_EQ(cfgloc(), named.string());
}

TEST_F(Config, PutconfigWritesToTheRememberedLocation) {
    fs::path named = dir / "named.cnf";
    write_file(named, std::string(kHeaderLine) + "\n");
    setenv("PRAXO_19_CNF_FILE", named.c_str(), 1);
    int32_t found = 0, error = 0;
    getconfig(found, error);
    ASSERT_EQ(cfgloc(), named.string());
    // With the variable gone, only the remembered location can lead the write to the named file.
    unsetenv("PRAXO_19_CNF_FILE");
    ASSERT_EQ(set("LENPAG", 25, 0.0), 0);
    EXPECT_EQ(putconfig(), 0);
    EXPECT_EQ(file_lines(named).at(1), "LENPAG=  25");
    EXPECT_FALSE(fs::exists(work_dir / "PRAXO.CNF"));
}

TEST_F(Config, PutconfigTakesTheFirstWritableCandidate) {
    // The directory does not exist, so this candidate cannot be created and the writer goes on to
    // the next one.
    setenv("PRAXO_19_CNF_FILE", (dir / "missing-dir" / "x.cnf").c_str(), 1);
    EXPECT_EQ(putconfig(), 0);
    EXPECT_TRUE(fs::exists(work_dir / "PRAXO.CNF"));
    EXPECT_EQ(cfgloc(), (work_dir / "PRAXO.CNF").string());
}

TEST_F(Config, PutconfigFailureForgetsTheLocation) {
    // Every candidate, the named file, the home directory and both directories passed in, lies
    // under a directory that does not exist, so no place is left to write to.
    DirText missing = dir_text(dir / "nowhere");
    setenv("PRAXO_19_CNF_FILE", (dir / "nowhere" / "x.cnf").c_str(), 1);
    setenv("PRAXO_19_HOME", (dir / "nowhere").c_str(), 1);
    int32_t error = 0;
    PUTCONFIG(*st, missing.text, 260, missing.text, 260, 260, error);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(cfgloc(), "");
}

TEST_F(Config, RememberedLocationThatFailsIsNotReplaced) {
    std::string bad = (dir / "nowhere" / "PRAXO.CNF").string();
    // The copied length includes the zero byte that ends the path.
    std::memcpy(st->CFGLOC, bad.c_str(), bad.size() + 1);
    // A remembered location is tried alone. The working directory could be written, but the call
    // fails rather than leave the settings somewhere unexpected.
    EXPECT_EQ(putconfig(), -1);
    EXPECT_FALSE(fs::exists(work_dir / "PRAXO.CNF"));
}

// The file is written under a temporary name and renamed: a write that fails
// part way leaves the previous file as it was, and no temporary file behind.
TEST_F(Config, FailedWriteKeepsThePreviousFile) {
    fs::path file = work_dir / "PRAXO.CNF";
    const std::string previous = std::string(kHeaderLine) + "\nLENPAG=  10\n";
    write_file(file, previous);
    int32_t found = 0, error = 0;
    getconfig(found, error);
    ASSERT_EQ(cfgloc(), file.string());
    // One above the default makes each integer parameter differ, so each gets a line and the file
    // grows far beyond the limit set below.
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        if (PARAMETER_TABLE[k].kind == PARAM_INTEGER) st->PARIVAL[k] = PARAMETER_TABLE[k].int_default + 1;
    }
    // Copies the columns into the working fields. The writer takes the working fields up first, so
    // without this step it would put the old values back over the columns.
    PUT_PARAMETERS(*st);

    // Files may grow to 100 bytes only: the new file, over 1000 bytes, fails.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Going over the size limit raises SIGXFSZ, which ends the process by default; once ignored,
    // the write simply fails.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const int32_t result = putconfig();
    // The limit goes back before the signal handler, and before the checks, whose own output might
    // go to a file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_file(file), previous);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(work_dir)) {
        (void)e;
        ++entries;
    }
    // Only PRAXO.CNF may be left; a forgotten temporary file would make it 2.
    EXPECT_EQ(entries, 1);

    // Without the limit the same write succeeds and replaces the file.
    EXPECT_EQ(putconfig(), 0);
    EXPECT_NE(read_file(file), previous);
}

TEST_F(Config, EmptyDirectoryMeansTheCurrentDirectory) {
    char path[800];
    JOIN_CONFIG_PATH("", 0, "PRAXO.CNF", path);
    EXPECT_STREQ(path, "PRAXO.CNF");
    // A text of nothing but blanks counts as empty, just as a length of 0 does.
    char blanks[800];
    std::memset(blanks, ' ', sizeof blanks);
    JOIN_CONFIG_PATH(blanks, 800, "PRAXO.CNF", path);
    EXPECT_STREQ(path, "PRAXO.CNF");
    // A slash at the end of the directory is not doubled, and the next call shows that a missing
    // one is added.
    JOIN_CONFIG_PATH("/etc/praxo/", 11, "PRAXO.CNF", path);
    EXPECT_STREQ(path, "/etc/praxo/PRAXO.CNF");
    JOIN_CONFIG_PATH("/etc/praxo", 10, "PRAXO.CNF", path);
    EXPECT_STREQ(path, "/etc/praxo/PRAXO.CNF");
    // The path has 11 + 9 = 20 characters, so the zero byte is at index 20 and blanks fill the
    // rest up to 799. The caller's buffer must therefore hold 800 characters.
    EXPECT_EQ(path[20], '\0');
    EXPECT_EQ(path[21], ' ');
    EXPECT_EQ(path[799], ' ');
}

TEST_F(Config, DirectoriesNotGivenMeanTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(work_dir);
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) + "\nLENPAG=  33\n");
    char blank[800];
    std::memset(blank, ' ', sizeof blank);
    int32_t found = 0, error = 0;
    GETCONFIG(*st, blank, 800, blank, 800, 260, found, error);
    // Put back before the checks, because the current directory is shared by the whole process.
    fs::current_path(before);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(st->LENPAG, 33);
    // The remembered path is absolute, so a later change of directory does not affect it. The
    // expected path is resolved with canonical, since the current directory is reported without
    // symbolic links.
    EXPECT_EQ(cfgloc(), (fs::canonical(work_dir) / "PRAXO.CNF").string());
}

TEST_F(Config, AFileNamedByManyCandidatesIsReadAndReportedOnce) {
    // The environment names the file in the current directory, and both
    // directories not given mean the current one: three candidates, one file.
    const fs::path before = fs::current_path();
    fs::current_path(work_dir);
    // 5000 is above the maximum of 800, so each reading of the file would print one report.
    write_file(work_dir / "PRAXO.CNF", std::string(kHeaderLine) + "\nLINLEN=  5000\n");
    setenv("PRAXO_19_CNF_FILE", (work_dir / "PRAXO.CNF").c_str(), 1);
    char blank[800];
    std::memset(blank, ' ', sizeof blank);
    int32_t found = 0, error = 0;
    std::string text;
    {
        OutputCapture out;
        GETCONFIG(*st, blank, 800, blank, 800, 260, found, error);
        // The text is copied inside the block, while the capture still exists; the checks then run
        // with normal output.
        text = out.text();
    }
    fs::current_path(before);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(error, 1);
    size_t reports = 0;
    for (size_t p = text.find("The parameter value is not valid."); p != std::string::npos;
         p = text.find("The parameter value is not valid.", p + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << text;
}

TEST_F(Config, Getcfgloc) {
    std::memset(st->CFGLOC, ' ', sizeof st->CFGLOC);
    // Eight bytes: the four of /a/b, the zero byte, and xyz as leftovers of a longer path at
    // indexes 5 to 7.
    std::memcpy(st->CFGLOC, "/a/b\0xyz", 8);
    char text[800];
    std::memset(text, 'q', sizeof text);
    GETCFGLOC(*st, text, 800);
    EXPECT_STREQ(text, "/a/b");
    // The call cleans the stored field too, not only the copy it hands out.
    EXPECT_EQ(st->CFGLOC[5], ' ');  // blanked after the terminator
}

TEST_F(Config, RettolsHandsOutTheWholeTable) {
    st->LINLEN = 100;  // the working field is taken up first
    int32_t count = 0;
    // The arrays belong to the caller and need room for all 139 entries. They count from 0 and the
    // table from 1, so LINLEN, number 22, is at index 21.
    int32_t kinds[139], cur_i[139], def_i[139], min_i[139], max_i[139];
    double cur_r[139], def_r[139], min_r[139], max_r[139];
    RETTOLS(*st, count, kinds, cur_r, def_r, min_r, max_r, cur_i, def_i, min_i, max_i);
    EXPECT_EQ(count, 139);
    EXPECT_EQ(kinds[21], PARAM_INTEGER);
    EXPECT_EQ(cur_i[21], 100);
    EXPECT_EQ(def_i[21], 85);
    EXPECT_EQ(min_i[21], 64);
    EXPECT_EQ(max_i[21], 800);
    EXPECT_EQ(kinds[0], PARAM_REAL);
    EXPECT_EQ(def_r[0], 3e-6);
    EXPECT_EQ(max_r[0], -1.0);
    EXPECT_EQ(kinds[15], PARAM_SPECIAL);
    EXPECT_EQ(def_r[129], 1.2345678);
    EXPECT_EQ(max_r[138], -1.0);
}

TEST_F(Config, RectolsStoresValuesUnchecked) {
    std::vector<double> reals(139);
    std::vector<int32_t> ints(139);
    // Starting from the current values means that only the entry changed below can make a
    // difference.
    for (int k = 1; k <= 139; ++k) {
        reals[k - 1] = st->PARRVAL[k];
        ints[k - 1] = st->PARIVAL[k];
    }
    ints[21] = 5000;  // LINLEN, above its maximum
    RECTOLS(*st, 139, reals.data(), ints.data());
    // Neither the column nor the working field is held to the maximum of 800, unlike a value read
    // from a file, so the caller must check the values.
    EXPECT_EQ(st->LINLEN, 5000);
    EXPECT_EQ(st->PARIVAL[22], 5000);
}

TEST_F(Config, RectolsNeverWritesPastTheTable) {
    std::vector<double> reals(200, 0.5);
    std::vector<int32_t> ints(200, 7);
    // The integer column is followed by the real column: slot 0 of the real
    // column lies right behind the integer column's last entry.
    st->PARRVAL[0] = 12345.0;
    // The count of 200 exceeds the table, so the entries from 140 on must be dropped. Entry 139 is
    // still stored, which shows that the cut is not made too early.
    RECTOLS(*st, 200, reals.data(), ints.data());
    EXPECT_EQ(st->PARRVAL[0], 12345.0);
    EXPECT_EQ(st->PARIVAL[139], 7);
    EXPECT_EQ(st->PARRVAL[139], 0.5);
    EXPECT_EQ(st->ITRSLW, 7);
}

}  // namespace
