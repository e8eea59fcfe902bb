// The parameter table, the copy routines between the value columns and the
// working fields, keyword lookup, defaults and SET_PARAMETER.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kernel/host.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/prxtype.h"
#include "tests/unit/kernel/capture.h"

namespace {

// The bytes are cleared before INIT runs, so a field that INIT leaves alone reads as zero. The
// order matters: clearing afterwards would wipe out what INIT had set.
std::unique_ptr<PRXTYPE> fresh_record() {
    auto st = std::make_unique<PRXTYPE>();
    std::memset(st.get(), 0, sizeof(PRXTYPE));
    INIT(*st);
    return st;
}

// Fills the whole module field with blanks, then copies the name together with its terminating
// zero. Bytes behind the zero therefore stay blank, the same layout that DEFPARAM is expected to
// leave. The name plus its terminator has to fit into XSOLVR_MODULE, since the copy does not
// check.
void set_module(PRXTYPE& st, const char* name) {
    std::memset(st.XSOLVR_MODULE, ' ', sizeof st.XSOLVR_MODULE);
    std::memcpy(st.XSOLVR_MODULE, name, std::strlen(name) + 1);
}

// ---- the table ----

TEST(ParameterTable, CountsKindsAndKeywords) {
    // One counter per parameter kind. The table counts from 1, so its rows are 1 to NUM_PARAMETERS
    // and row 0 is not looked at.
    int kinds[3] = {0, 0, 0};
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        ASSERT_EQ(std::strlen(p.keyword), 6u) << k;
        ASSERT_GE(p.kind, 0);
        ASSERT_LE(p.kind, 2);
        // The two range assertions have to come first because the kind is used as an index here.
        // They stop the test on a kind outside 0 to 2, where an EXPECT would go on and write past
        // the counters.
        ++kinds[p.kind];
        // Compares each pair of rows once. Two rows with the same keyword would leave one of them
        // out of reach of a lookup by name.
        for (int j = 1; j < k; ++j) EXPECT_STRNE(PARAMETER_TABLE[j].keyword, p.keyword);
    }
    EXPECT_EQ(NUM_PARAMETERS, 139);
    EXPECT_EQ(kinds[PARAM_INTEGER], 115);
    EXPECT_EQ(kinds[PARAM_REAL], 21);
    EXPECT_EQ(kinds[PARAM_SPECIAL], 3);
    EXPECT_EQ(PARAMETER_TABLE[16].kind, PARAM_SPECIAL);
    EXPECT_EQ(PARAMETER_TABLE[131].kind, PARAM_SPECIAL);
    EXPECT_EQ(PARAMETER_TABLE[135].kind, PARAM_SPECIAL);
}

TEST(ParameterTable, SelectedRows) {
    const ParameterDef& ilftol = PARAMETER_TABLE[1];
    EXPECT_STREQ(ilftol.keyword, "ILFTOL");
    EXPECT_EQ(ilftol.kind, PARAM_REAL);
    EXPECT_EQ(ilftol.real_default, 3e-6);
    EXPECT_EQ(ilftol.real_min, 1e-16);
    // A maximum of -1 means that the row sets no upper bound of its own. Further down ILFTOL
    // accepts 1e300 and refuses 1e308, because PINF is then the limit.
    EXPECT_EQ(ilftol.real_max, -1.0);
    EXPECT_STREQ(ilftol.description, "Initial linear feasibility tolerance");

    const ParameterDef& linlen = PARAMETER_TABLE[22];
    EXPECT_STREQ(linlen.keyword, "LINLEN");
    EXPECT_EQ(linlen.kind, PARAM_INTEGER);
    EXPECT_EQ(linlen.int_default, 85);
    EXPECT_EQ(linlen.int_min, 64);
    EXPECT_EQ(linlen.int_max, 800);
    EXPECT_STREQ(linlen.description, "Terminal page width (0:none)");

    const ParameterDef& hurdle = PARAMETER_TABLE[16];
    EXPECT_STREQ(hurdle.keyword, "HURDLE");
    // HURDLE uses both columns: the integer is its on/off flag, bounded by 0 and 1, and the real
    // is the hurdle itself. The real bounds are crossed, minimum 1 and maximum -1, and are not
    // applied to the value: SET_PARAMETER accepts -12.5.
    EXPECT_EQ(hurdle.int_default, 0);
    EXPECT_EQ(hurdle.int_max, 1);
    EXPECT_EQ(hurdle.real_min, 1.0);
    EXPECT_EQ(hurdle.real_max, -1.0);
    EXPECT_STREQ(hurdle.description, "IP hurdle value (use 'NONE' to disable)");

    const ParameterDef& startp = PARAMETER_TABLE[130];
    EXPECT_STREQ(startp.keyword, "STARTP");
    EXPECT_EQ(startp.real_default, 1.2345678);
    EXPECT_EQ(startp.real_min, -1e30);
    EXPECT_EQ(startp.real_max, 1e30);

    EXPECT_EQ(PARAMETER_TABLE[131].real_min, -1e30);
    EXPECT_EQ(PARAMETER_TABLE[135].int_max, 6);
    EXPECT_STREQ(PARAMETER_TABLE[138].keyword, "BASEYR");
    EXPECT_EQ(PARAMETER_TABLE[138].int_default, 1900);
    EXPECT_EQ(PARAMETER_TABLE[138].int_min, -1000000000);
    EXPECT_EQ(PARAMETER_TABLE[139].int_min, -1);
    EXPECT_EQ(PARAMETER_TABLE[117].int_min, -1);
    EXPECT_STREQ(PARAMETER_TABLE[87].description,
                 "Fixed var reduct (0:n,1:y,2:Always, but linear only with global or multistart,3:linear only)");
    for (int k = 135; k <= 139; ++k) EXPECT_STREQ(PARAMETER_TABLE[k].description, "") << k;
}

TEST(ParameterTable, NamesBackToBack) {
    // Names are packed without separators, so row k starts at offset 6 * (k - 1): LINLEN, row 22,
    // starts at 126. A keyword of another length would shift all the names after it.
    EXPECT_EQ(std::strlen(PARAMETER_NAMES), 139u * 6);
    for (int k = 1; k <= NUM_PARAMETERS; ++k)
        EXPECT_EQ(std::string(PARAMETER_NAMES + 6 * k - 6, 6), PARAMETER_TABLE[k].keyword) << k;
}

// The columns a kind does not use hold fixed values that the options sheet
// receives with the rest.
TEST(ParameterTable, UnusedColumns) {
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        // Rows of the special kind match neither branch, as they may use both columns.
        if (p.kind == PARAM_REAL) {
            EXPECT_EQ(p.int_default, 0) << k;
            EXPECT_EQ(p.int_min, 0) << k;
            EXPECT_EQ(p.int_max, 0) << k;
        } else if (p.kind == PARAM_INTEGER) {
            EXPECT_EQ(p.real_default, 0.0) << k;
            EXPECT_EQ(p.real_min, 0.0) << k;
            // Among the integer rows the unused real maximum changes from 0 to -1 after row 109.
            // Both values are expected exactly, so an integer row moved across that border needs
            // the other one.
            EXPECT_EQ(p.real_max, k <= 109 ? 0.0 : -1.0) << k;
        }
    }
}

// The generated table matches its data file row by row.
TEST(ParameterTable, MatchesTheDataFile) {
    const std::string self = __FILE__;
    // The source tree is located from the path the compiler was given for this source. If that
    // path has no "/tests/unit/" in it, rfind finds nothing, root becomes the whole path and the
    // assertion on the open file stops the test.
    const std::string root = self.substr(0, self.rfind("/tests/unit/"));
    std::ifstream in(root + "/engine/kernel/data/parameters.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        // Skips empty lines, comment lines and the heading row, whose first cell is the word
        // "number".
        if (line.empty() || line[0] == '#' || line.rfind("number\t", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        // getline yields no last cell when the line ends in a tab, so a row with an empty
        // description arrives with nine cells. The tenth is added to keep the check below the same
        // for all rows.
        if (cells.size() == 9) cells.emplace_back();  // empty description
        ASSERT_EQ(cells.size(), 10u) << line;
        ++rows;
        const int k = std::stoi(cells[0]);
        // Row numbers must run 1, 2, 3 and so on without gaps or repeats, because the number is
        // also the index into the generated table.
        ASSERT_EQ(k, rows);
        const ParameterDef& p = PARAMETER_TABLE[k];
        EXPECT_EQ(cells[1], p.keyword);
        // The data file writes "none" where the table holds -1; other cells are plain numbers.
        // Comparing as double is exact for the integer columns too.
        auto num = [](const std::string& s) { return s == "none" ? -1.0 : std::stod(s); };
        EXPECT_EQ(num(cells[3]), p.int_default) << k;
        EXPECT_EQ(num(cells[4]), p.int_min) << k;
        EXPECT_EQ(num(cells[5]), p.int_max) << k;
        EXPECT_EQ(num(cells[6]), p.real_default) << k;
        EXPECT_EQ(num(cells[7]), p.real_min) << k;
        EXPECT_EQ(num(cells[8]), p.real_max) << k;
        EXPECT_EQ(cells[9], p.description) << k;
    }
    EXPECT_EQ(rows, 139);
}

// ---- defaults and the copy routines ----

TEST(Parameters, DefparamRestoresEveryWorkingField) {
    // The fields are moved away from their defaults first, so that DEFPARAM has to write them for
    // the checks to pass.
    auto st = fresh_record();
    st->LINLEN = 100;
    st->STARTP = 3.0;
    st->HURDLEON = 1;
    st->HRDLMSON = 1;
    st->XSOLVR = 4;
    set_module(*st, "lib.so");
    DEFPARAM(*st);
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(st->STARTP, 1.2345678);
    EXPECT_EQ(st->HURDLEON, 0);
    EXPECT_EQ(st->HRDLMSON, 0);
    EXPECT_EQ(st->XSOLVR, 0);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
    // Clearing the module puts a zero in the first byte and blanks in the rest, up to the last
    // index 799.
    EXPECT_EQ(st->XSOLVR_MODULE[1], ' ');
    EXPECT_EQ(st->XSOLVR_MODULE[799], ' ');
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        EXPECT_EQ(st->PARIVAL[k], p.int_default) << k;
        EXPECT_EQ(st->PARRVAL[k], p.real_default) << k;
        // A row may have no integer field, no real field or neither; the member pointer is null
        // then and only the column can be checked.
        if (p.int_field) {
            EXPECT_EQ(st.get()->*p.int_field, p.int_default) << k;
        }
        if (p.real_field) {
            EXPECT_EQ(st.get()->*p.real_field, p.real_default) << k;
        }
    }
}

TEST(Parameters, FindParameter) {
    auto st = fresh_record();
    struct Case {
        const char* name;
        int32_t k;
    };
    // The lookup compares exactly six characters and minds their case. LINLENGTH is therefore
    // found as LINLEN, while linlen is not. LIN and the empty name are passed with length 6
    // although they are shorter, so the lookup must stop at their terminating zero. DEFAUL gives 0
    // because the word for restoring defaults is no table row; SET_PARAMETER handles it apart.
    for (const Case& c : {Case{"LINLEN", 22}, Case{"linlen", 0}, Case{"LINLENGTH", 22},
                          Case{"LINLE ", 0}, Case{"ILFTOL", 1}, Case{"IPSTRT", 139},
                          Case{"XSOLVR", 135}, Case{"DEFAUL", 0}, Case{"LIN", 0}, Case{"", 0}}) {
        // Starts at a value no lookup returns, so a miss has to write its 0.
        int32_t k = -7;
        FIND_PARAMETER(*st, c.name, 6, k);
        EXPECT_EQ(k, c.k) << c.name;
    }
}

TEST(Parameters, GetThenPutLeavesWorkingFieldsUnchanged) {
    auto st = fresh_record();
    st->LINLEN = 120;
    st->CUTOFF = 2.5e-8;
    st->HURDLEON = 1;
    st->HURDLE = -3.0;
    // The code must not be zero here, or both copy routines would clear the module name that is
    // checked at the end.
    st->XSOLVR = 2;
    set_module(*st, "mod.so");
    // A full copy taken before GET_PARAMETERS, because that routine can change the record as well:
    // with solver code 0 it clears the module.
    PRXTYPE before = *st;
    GET_PARAMETERS(*st);
    EXPECT_EQ(st->PARIVAL[22], 120);
    EXPECT_EQ(st->PARRVAL[51], 2.5e-8);
    EXPECT_EQ(st->PARIVAL[16], 1);
    EXPECT_EQ(st->PARRVAL[16], -3.0);
    EXPECT_EQ(st->PARIVAL[135], 2);
    PUT_PARAMETERS(*st);
    for (int k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        if (p.int_field) {
            EXPECT_EQ(st.get()->*p.int_field, before.*p.int_field) << k;
        }
        if (p.real_field) {
            EXPECT_EQ(st.get()->*p.real_field, before.*p.real_field) << k;
        }
    }
    EXPECT_STREQ(st->XSOLVR_MODULE, "mod.so");
}

// GET_PARAMETERS writes only the column that belongs to a row's kind. Values put in the unused
// column, 7.5 and 9 here, must survive it.
TEST(Parameters, GetLeavesTheOtherColumnAlone) {
    auto st = fresh_record();
    st->PARRVAL[22] = 7.5;  // LINLEN is an integer parameter
    st->PARIVAL[1] = 9;     // ILFTOL is a real parameter
    GET_PARAMETERS(*st);
    EXPECT_EQ(st->PARRVAL[22], 7.5);
    EXPECT_EQ(st->PARIVAL[1], 9);
}

// The code in the new record is 0, and a module name has no meaning without a code. Even the copy
// out of the working fields drops it.
TEST(Parameters, GetWithSolverCodeZeroClearsTheModule) {
    auto st = fresh_record();
    set_module(*st, "stale.so");
    GET_PARAMETERS(*st);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
}

TEST(Parameters, PutWithSolverCodeZeroClearsTheModule) {
    auto st = fresh_record();
    set_module(*st, "solver.so");
    st->PARIVAL[135] = 3;
    PUT_PARAMETERS(*st);
    EXPECT_EQ(st->XSOLVR, 3);
    EXPECT_STREQ(st->XSOLVR_MODULE, "solver.so");
    st->PARIVAL[135] = 0;
    PUT_PARAMETERS(*st);
    EXPECT_EQ(st->XSOLVR, 0);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
}

// Numbers 0 and 140 lie just outside 1 to 139. No default is restored for them, yet the columns
// are still copied to the working fields, so LINLEN becomes 100.
TEST(Parameters, ResetOutsideTheTableOnlyAppliesTheColumns) {
    for (int32_t k : {0, 140}) {
        auto st = fresh_record();
        st->PARIVAL[22] = 100;
        st->PARRVAL[51] = 1e-5;
        RESET_PARAMETER(*st, k);
        EXPECT_EQ(st->PARIVAL[22], 100) << k;
        EXPECT_EQ(st->PARRVAL[51], 1e-5) << k;
        EXPECT_EQ(st->LINLEN, 100) << k;
        EXPECT_EQ(st->CUTOFF, 1e-5) << k;
    }
}

TEST(Parameters, ResetOneParameter) {
    auto st = fresh_record();
    st->PARIVAL[22] = 100;
    st->PARIVAL[23] = 2;
    RESET_PARAMETER(*st, 22);
    EXPECT_EQ(st->PARIVAL[22], 85);
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(st->TERSEO, 2);  // the whole column copy is put back

    // Code 5 is applied first so that the name survives PUT_PARAMETERS. The reset then takes the
    // code to 0, and the copy that follows clears the name.
    st->PARIVAL[135] = 5;
    set_module(*st, "x.so");
    PUT_PARAMETERS(*st);
    RESET_PARAMETER(*st, 135);
    EXPECT_EQ(st->XSOLVR, 0);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
}

// ---- SET_PARAMETER ----

class SetParameter : public ::testing::Test {
protected:
    void SetUp() override {
        st = fresh_record();
        // Errors to the command window with their code line, not to a dialog.
        st->PARIVAL[34] = 0;
        PUT_PARAMETERS(*st);
    }
    // Returns the status of one SET_PARAMETER call: 0 for stored, 1 for an unknown keyword, 2 for
    // a refused value. It starts at -1 so that a call which sets no status is noticed. The caller
    // passes both values; the parameter's kind decides which one counts.
    int32_t set(const char* kw, int32_t iv, double rv) {
        int32_t status = -1;
        SET_PARAMETER(*st, kw, iv, rv, status);
        return status;
    }
    std::unique_ptr<PRXTYPE> st;
    OutputCapture out;
};

TEST_F(SetParameter, IntegerWithinBoundsIsStoredAndApplied) {
    EXPECT_EQ(set("LINLEN", 100, 0.0), 0);
    EXPECT_EQ(st->PARIVAL[22], 100);
    EXPECT_EQ(st->LINLEN, 100);
    // Both bounds are inclusive: 64 and 800 themselves are accepted.
    EXPECT_EQ(set("LINLEN", 64, 0.0), 0);
    EXPECT_EQ(set("LINLEN", 800, 0.0), 0);
    EXPECT_EQ(out.text(), "");
}

TEST_F(SetParameter, IntegerWithoutMaximumAcceptsUpToIntbig) {
    EXPECT_EQ(set("ITRLIM", INTBIG, 0.0), 0);
    EXPECT_EQ(st->ITRLIM, INTBIG);
    // INTBIG has to lie below the largest 32-bit integer for this sum to exist. The refused value
    // leaves the earlier one in place.
    EXPECT_EQ(set("ITRLIM", INTBIG + 1, 0.0), 2);
    EXPECT_EQ(st->ITRLIM, INTBIG);
}

TEST_F(SetParameter, RefusedValueChangesNothingAndReports129) {
    EXPECT_EQ(set("LINLEN", 50, 0.0), 2);
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_EQ(st->PARIVAL[22], 85);
    // The error record carries the number of the parameter, 22 for LINLEN.
    EXPECT_EQ(st->ERRIA1, 22);
    EXPECT_NE(out.text().find("Error Code:  129]"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("The parameter value is not valid."), std::string::npos);
}

TEST_F(SetParameter, UnknownKeywordReports130) {
    EXPECT_EQ(set("NOSUCH", 1, 1.0), 1);
    EXPECT_EQ(st->ERRIA1, 0);
    // The name is padded with blanks in ERRTXT2, so one character past its end is compared to
    // prove that nothing else follows it.
    EXPECT_EQ(std::string(st->ERRTXT2, 7), "NOSUCH ");
    EXPECT_EQ(set("AB", 1, 1.0), 1);  // a short name is read up to its end only
    EXPECT_EQ(std::string(st->ERRTXT2, 7), "AB     ");
    EXPECT_NE(out.text().find("Error Code:  130]"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("The following parameter name was not recognized: NOSUCH"),
              std::string::npos);
}

TEST_F(SetParameter, RealBoundsAndNotANumber) {
    EXPECT_EQ(set("RELINT", 0, 0.5), 0);
    EXPECT_EQ(st->RELINT, 0.5);
    EXPECT_EQ(set("RELINT", 0, 1.5), 2);
    EXPECT_EQ(set("RELINT", 0, 0.0), 2);  // minimum 1e-32
    // Comparisons with a NaN are false, so a test that only asks whether the value is below the
    // minimum or above the maximum would let it through.
    EXPECT_EQ(set("RELINT", 0, std::numeric_limits<double>::quiet_NaN()), 2);
    EXPECT_EQ(st->RELINT, 0.5);
    EXPECT_EQ(set("ILFTOL", 0, 1e300), 0);  // no maximum: PINF
    EXPECT_EQ(set("ILFTOL", 0, 1e308), 2);
}

TEST_F(SetParameter, HurdleTakesAnyValueWithItsFlag) {
    EXPECT_EQ(set("HURDLE", 1, -12.5), 0);
    EXPECT_EQ(st->HURDLEON, 1);
    EXPECT_EQ(st->HURDLE, -12.5);
    // Far below -1e30, and still accepted: with this keyword too the real value is not held
    // against bounds. Only the flag is checked, which is why 2 is refused for HURDLE next.
    EXPECT_EQ(set("HRDLMS", 1, -1e40), 0);
    EXPECT_EQ(st->HRDLMSON, 1);
    EXPECT_EQ(set("HURDLE", 2, 1.0), 2);
    EXPECT_EQ(set("HURDLE", 0, 0.0), 0);
    EXPECT_EQ(st->HURDLEON, 0);
}

TEST_F(SetParameter, SolverCode) {
    set_module(*st, "keep.so");
    EXPECT_EQ(set("XSOLVR", 6, 5.0), 0);
    EXPECT_EQ(st->XSOLVR, 6);
    // The 5.0 passed along is dropped: the real column of the solver code stays at 0.
    EXPECT_EQ(st->PARRVAL[135], 0.0);
    EXPECT_STREQ(st->XSOLVR_MODULE, "keep.so");
    EXPECT_EQ(set("XSOLVR", 7, 0.0), 2);
    EXPECT_EQ(set("XSOLVR", -1, 0.0), 2);
    EXPECT_EQ(st->XSOLVR, 6);
}

TEST_F(SetParameter, DefaultWordRestoresEverything) {
    ASSERT_EQ(set("LINLEN", 100, 0.0), 0);
    EXPECT_EQ(set("DEFAULT", 0, 0.0), 0);
    EXPECT_EQ(st->LINLEN, 85);
    // Changed again so that the longer spelling has something to restore.
    EXPECT_EQ(set("LINLEN", 100, 0.0), 0);
    EXPECT_EQ(set("DEFAULTS", 0, 0.0), 0);
    EXPECT_EQ(st->LINLEN, 85);
}

// The callbacks are plain function pointers and can carry no state, so they report through these
// two variables. -1 means not called, since the values passed are 0 or 1.
int g_status_window = -1;
int g_status_bar = -1;
int record_status_window(int show) {
    g_status_window = show;
    return 1;
}
int record_status_bar(int on) {
    g_status_bar = on;
    return 1;
}

TEST_F(SetParameter, StatusWindowAndBarCallbacks) {
    host().SHOWSTATUSWINDOW = &record_status_window;
    host().DISPLAYSTATUSBAR = &record_status_bar;
    g_status_window = g_status_bar = -1;
    EXPECT_EQ(set("STAWIN", 0, 0.0), 0);
    EXPECT_EQ(g_status_window, 0);
    EXPECT_EQ(set("STABAR", 0, 0.0), 0);
    EXPECT_EQ(g_status_bar, 0);
    // A restore of defaults calls neither, although both return to 1.
    g_status_window = g_status_bar = -1;
    EXPECT_EQ(set("DEFAULT", 0, 0.0), 0);
    EXPECT_EQ(st->STAWIN, 1);
    EXPECT_EQ(st->STABAR, 1);
    EXPECT_EQ(g_status_window, -1);
    EXPECT_EQ(g_status_bar, -1);
    // A refused value makes no call either.
    EXPECT_EQ(set("STAWIN", 2, 0.0), 2);
    EXPECT_EQ(g_status_window, -1);
}

TEST_F(SetParameter, WritesBackTheWholeColumnCopy) {
    // A working field changed directly is overwritten by the stale column
    // unless the caller refreshed the columns first.
    st->TERSEO = 2;
    // Storing 90 copies all columns to the working fields, and the column of TERSEO still holds 0.
    // A GET_PARAMETERS call before this one would have carried the 2 into it.
    EXPECT_EQ(set("LINLEN", 90, 0.0), 0);
    EXPECT_EQ(st->TERSEO, 0);
}

}  // namespace
