// The SET command dialogue: the command line as typed, the replies to its
// questions through the command window, and the lines it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/commands/set_command.h"
#include "engine/kernel/host.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/prxtype.h"
#include "tests/unit/kernel/capture.h"

namespace {

// Tests that compare the whole output expect this line exactly, blanks included, above the row
// with the old and new values.
const char kHeader[] = "   Parameter        Old Value     New Value";

// An integer right-aligned in w columns.
std::string iw(long long v, size_t w) {
    std::string s = std::to_string(v);
    // The guard is needed because sizes are unsigned and w - s.size() would wrap around. iw(85,
    // 14) gives 12 blanks and "85"; a number wider than w is written in full.
    return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// The host callback is a plain function pointer and cannot carry a test object, so its calls are
// recorded in globals. They outlive a test, and the test that uses the count sets it to 0 first.
int g_status_window_calls = 0;
int g_status_window_value = -1;
int record_status_window(int show) {
    ++g_status_window_calls;
    g_status_window_value = show;
    return 1;
}

class SetCommand : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        // INIT runs on a block of zeros, so fields it might leave alone have the same value in
        // every test.
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        INIT(*st);
        // Errors to the command window with their code line, not to a dialog.
        st->PARIVAL[34] = 0;
        // Called after the change to PARIVAL, so that the changed entry is the one it works with.
        PUT_PARAMETERS(*st);
        work.assign(4096, 0);
    }

    // Runs SET with the command line as typed and the given later replies.
    void run(const std::string& line, std::initializer_list<const char*> replies = {}) {
        // The replies are queued before the command runs because PARAMETER_COMMAND asks and reads
        // within the one call. The later out.clear() drops the text of earlier runs, while the
        // queued replies remain.
        for (const char* r : replies) out.feed(r);
        // Both buffers are padded with blanks to their full size, so nothing of a longer earlier
        // line stays behind. The copy has no length check: line must fit into both buffers.
        std::memset(st->CMDBUF, ' ', sizeof st->CMDBUF);
        std::memset(st->CMDLINE, ' ', sizeof st->CMDLINE);
        std::memcpy(st->CMDLINE, line.data(), line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            // CMDBUF gets the line in capitals and CMDLINE keeps it as typed. Keywords can then
            // match in any case while a module path keeps its small letters, as the XSOLVR tests
            // check.
            char c = line[i];
            st->CMDBUF[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        st->INLEN = static_cast<int32_t>(line.size());
        // Each run starts reading at the first character again, since the same PRXTYPE is used for
        // several commands in a test.
        st->INPOS = 1;
        out.clear();
        PARAMETER_COMMAND(work.data(), *st);
    }

    // Searches the joined output, whereas count() goes line by line and counts a line once even if
    // the text is in it twice.
    bool printed(const std::string& text) const { return out.text().find(text) != std::string::npos; }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : out.lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    std::unique_ptr<PRXTYPE> st;
    std::vector<WORKWORD> work;
    OutputCapture out;
};

TEST_F(SetCommand, ChangesAnIntegerParameterOnOneLine) {
    run("SET LINLEN 100");
    EXPECT_EQ(st->LINLEN, 100);
    // The working field and its entry in the parameter columns must agree; 22 is also the number
    // by which SET knows LINLEN.
    EXPECT_EQ(st->PARIVAL[22], 100);
    const std::vector<std::string> want = {"", kHeader, "    LINLEN" + iw(85, 14) + iw(100, 14), ""};
    EXPECT_EQ(out.lines(), want) << out.text();
    EXPECT_FALSE(printed("Parameter?"));
    EXPECT_FALSE(printed("New value?"));
}

TEST_F(SetCommand, ParameterByNumber) {
    run("SET 22 100");
    EXPECT_EQ(st->LINLEN, 100);
    EXPECT_TRUE(printed("    LINLEN" + iw(85, 14) + iw(100, 14)));
}

TEST_F(SetCommand, KeywordIsMatchedInAnyCase) {
    run("set linlen 90");
    EXPECT_EQ(st->LINLEN, 90);
}

TEST_F(SetCommand, BadParameterNumbersGive128AndAskAgain) {
    // Three kinds of bad index: a fraction, and the two whole numbers just outside 1 to 139. The
    // one reply "LINLEN 70" answers with keyword and value together, so no second question needs a
    // reply.
    for (const char* line : {"SET 22.5", "SET 0", "SET 140"}) {
        run(line, {"LINLEN 70"});
        EXPECT_EQ(count("Error Code:  128]"), 1) << line << "\n" << out.text();
        EXPECT_TRUE(printed("The parameter index must be between 1 and 139.")) << out.text();
        EXPECT_EQ(count("Parameter?"), 1) << line;
        EXPECT_EQ(st->LINLEN, 70) << line;
        // Back to 85, so that finding 70 in the next round proves a new change.
        run("SET LINLEN 85");
    }
}

TEST_F(SetCommand, UnknownKeywordGives130AndAsksAgain) {
    // The 70 typed after the unknown keyword is dropped with it: the keyword is asked for again
    // and then the value, which takes two replies.
    run("SET LINLE 70", {"LINLEN", "70"});
    EXPECT_TRUE(printed("Error Code:  130]")) << out.text();
    EXPECT_TRUE(printed("The following parameter name was not recognized: LINLE"));
    EXPECT_EQ(count("Parameter?"), 1);
    EXPECT_EQ(count("New value?"), 1);
    EXPECT_EQ(st->LINLEN, 70);
}

TEST_F(SetCommand, ValueOutOfRangeGives129AndAsksAgain) {
    // 50 is below the lower limit of 64. The keyword was good, so only the value is asked for
    // again.
    run("SET LINLEN 50", {"90"});
    EXPECT_TRUE(printed("Error Code:  129]")) << out.text();
    EXPECT_TRUE(printed("The parameter value is not valid."));
    EXPECT_TRUE(printed("An integer value was expected in the range of:"));
    EXPECT_TRUE(printed("64 to")) << out.text();
    EXPECT_EQ(count("New value?"), 1);
    EXPECT_EQ(st->LINLEN, 90);
    // The row shows 85 as the old value, so the refused 50 was not stored in between.
    EXPECT_TRUE(printed("    LINLEN" + iw(85, 14) + iw(90, 14)));
}

TEST_F(SetCommand, RefusedValueThenEmptyReplyLeavesTheParameter) {
    run("SET LINLEN 50", {""});
    EXPECT_EQ(st->LINLEN, 85);
    EXPECT_TRUE(printed(" Current value for parameter LINLEN is: " + iw(85, 12)));
}

TEST_F(SetCommand, FractionIsRefusedBeforeTheRange) {
    // 85.5 lies within the range, so the refusal can only come from the fraction. Cutting it to 85
    // would leave the same value, which is why the error code is checked as well.
    run("SET LINLEN 85.5", {""});
    EXPECT_TRUE(printed("Error Code:  129]"));
    EXPECT_EQ(st->LINLEN, 85);
}

TEST_F(SetCommand, IntegerLimits) {
    run("SET ITRLIM -5", {""});
    EXPECT_TRUE(printed("Error Code:  129]"));
    EXPECT_TRUE(printed(" to +inf.")) << out.text();
    EXPECT_EQ(st->ITRLIM, 0);

    // 3000000000 does not fit a 32-bit integer. It is not refused but lowered to 2147483640, and
    // the row shows the lowered value.
    run("SET ITRLIM 3000000000");
    EXPECT_EQ(st->ITRLIM, 2147483640);
    EXPECT_TRUE(printed("    ITRLIM" + iw(0, 14) + iw(2147483640, 14)));
}

TEST_F(SetCommand, NegativeValue) {
    run("SET BASEYR -40");
    EXPECT_EQ(st->BASEYR, -40);
}

TEST_F(SetCommand, RealParameterRow) {
    run("SET CUTOFF 2.5E-6");
    EXPECT_DOUBLE_EQ(st->CUTOFF, 2.5e-6);
    // 4 blanks, keyword, 7 blanks, then two G14.6 fields.
    EXPECT_TRUE(printed("    CUTOFF" "       " "  0.100000E-08" "  0.250000E-05")) << out.text();
    run("SET RCTLIM 85");
    // G14.6 writes six significant digits. From 0.1 up to a million the number is plain and four
    // blanks fill the place of the exponent, as for 0.750000; outside that it takes the form
    // 0.250000E-05.
    EXPECT_TRUE(printed("    RCTLIM" "       " "  0.750000    " "   85.0000")) << out.text();
}

TEST_F(SetCommand, RealRefusedGivesTheDecimalRange) {
    // 2 is refused and the empty reply then ends the dialogue, so the old value must be unchanged
    // to the last bit.
    run("SET RELINT 2", {""});
    EXPECT_TRUE(printed("A decimal value was expected in the range of:")) << out.text();
    EXPECT_EQ(st->RELINT, 8e-6);
}

TEST_F(SetCommand, EmptyValueReplyShowsCurrentAndDefault) {
    run("SET LINLEN", {""});
    EXPECT_TRUE(printed("New value?"));
    const std::vector<std::string>& l = out.lines();
    // The size is checked first because l.size() - 3 is unsigned and would wrap on a shorter
    // output.
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 3], " Current value for parameter LINLEN is: " + iw(85, 12));
    EXPECT_EQ(l[l.size() - 2], "        Default value for parameter is: " + iw(85, 12));
    EXPECT_EQ(l[l.size() - 1], "");
}

TEST_F(SetCommand, DefaultRestoresEveryParameter) {
    // The word is accepted cut short, with a letter more and in small letters. Two parameters are
    // changed in each round so that the restoring can be seen; the output compared is that of the
    // last run alone.
    for (const char* line : {"SET DEFAULT", "SET DEFAUL", "SET defaults"}) {
        run("SET LINLEN 100");
        run("SET TERSEO 2");
        run(line);
        EXPECT_EQ(st->LINLEN, 85) << line;
        EXPECT_EQ(st->TERSEO, 0) << line;
        const std::vector<std::string> want = {"", " Default parameter values restored.", ""};
        EXPECT_EQ(out.lines(), want) << line;
    }
}

TEST_F(SetCommand, HurdleNoneAndValues) {
    run("SET HURDLE -12.5");
    // HURDLEON tells whether a hurdle is set, and HURDLE holds its value. NONE clears the flag,
    // and the row then prints NONE in place of a number.
    EXPECT_EQ(st->HURDLEON, 1);
    EXPECT_EQ(st->HURDLE, -12.5);
    EXPECT_TRUE(printed("    HURDLE" "       " "       NONE    " "  -12.5000")) << out.text();

    run("SET HURDLE NONE");
    EXPECT_EQ(st->HURDLEON, 0);
    EXPECT_TRUE(printed("    HURDLE" "        " "  -12.5000    " "      NONE")) << out.text();

    // A value is set first so that the flag really goes from 1 to 0. Blanks inside the word do not
    // matter.
    run("SET HURDLE 3");
    run("SET HURDLE N O N E");
    EXPECT_EQ(st->HURDLEON, 0);

    run("SET HURDLE NONE");
    EXPECT_TRUE(printed("    HURDLE              NONE          NONE")) << out.text();

    run("SET HURDLE", {""});
    EXPECT_TRUE(printed(" Current value for parameter HURDLE is: NONE")) << out.text();
    EXPECT_TRUE(printed("        Default value for parameter is: NONE"));
}

TEST_F(SetCommand, HurdleValueToValue) {
    run("SET HRDLMS 5");
    run("SET HRDLMS 1E+9");
    EXPECT_EQ(st->HRDLMSON, 1);
    EXPECT_EQ(st->HRDLMS, 1e9);
    // 1E+9 is beyond what six digits can show plainly, so it appears as 0.100000E+10, while 5
    // stays plain.
    EXPECT_TRUE(printed("    HRDLMS" "        " "   5.00000    " "  0.100000E+10")) << out.text();
}

TEST_F(SetCommand, HurdleRefusesOtherWords) {
    // The word begins like NONE but is not taken for it.
    run("SET HURDLE NONSENSE", {""});
    EXPECT_TRUE(printed("Error Code:  129]"));
    EXPECT_EQ(st->HURDLEON, 0);
}

TEST_F(SetCommand, StatusWindowCallback) {
    host().SHOWSTATUSWINDOW = &record_status_window;
    g_status_window_calls = 0;
    run("SET STAWIN 0");
    EXPECT_EQ(g_status_window_calls, 1);
    EXPECT_EQ(g_status_window_value, 0);
    run("SET DEFAULT");
    // The count is still 1: SET DEFAULT does not go through the callback, only the explicit SET
    // STAWIN does.
    EXPECT_EQ(g_status_window_calls, 1);
}

TEST_F(SetCommand, EmptyParameterReplyIsDisregarded) {
    run("SET", {""});
    EXPECT_TRUE(printed("Parameter?"));
    // An empty answer to the first question gives up the command, whereas an empty answer to the
    // value question shows the current value.
    EXPECT_TRUE(printed("Error Code:   61]")) << out.text();
    EXPECT_TRUE(printed("Command disregarded."));
    EXPECT_EQ(st->LINLEN, 85);
}

TEST_F(SetCommand, TakesUpWorkingFieldsChangedDirectly) {
    st->TERSEO = 2;  // changed without the columns, as the engine items do
    run("SET LINLEN 90");
    // The columns still hold the old TERSEO when SET starts. Unless the command took up the
    // working field first, changing LINLEN would put the old value back.
    EXPECT_EQ(st->TERSEO, 2);
}

TEST_F(SetCommand, SolverModuleWithBlanksAndQuotes) {
    // The quotes keep the blanks in the path together and are not stored. Each doubled backslash
    // is one character here, so the path is the same in the command, the field and the printed
    // line.
    run("SET XSOLVR 3 'C:\\Path With Blanks\\x.dll'");
    EXPECT_EQ(st->XSOLVR, 3);
    EXPECT_STREQ(st->XSOLVR_MODULE, "C:\\Path With Blanks\\x.dll");
    const std::vector<std::string> want = {
        "", kHeader, "    XSOLVR" + iw(0, 14) + iw(3, 14), "",
        "   Old module name:", "", "   New module name: C:\\Path With Blanks\\x.dll", ""};
    EXPECT_EQ(out.lines(), want) << out.text();
}

TEST_F(SetCommand, SolverModuleAskedForWhenMissing) {
    // The first reply is the solver code and the second the module name; double quotes are removed
    // just like single ones.
    run("SET XSOLVR", {"2", "\"/opt/solver/lib x.so\""});
    EXPECT_TRUE(printed("Solver code (0-6)?"));
    EXPECT_TRUE(printed("Solver module name?"));
    EXPECT_EQ(st->XSOLVR, 2);
    EXPECT_STREQ(st->XSOLVR_MODULE, "/opt/solver/lib x.so");
}

TEST_F(SetCommand, SolverCodeZeroClearsTheModule) {
    run("SET XSOLVR 3 mod.so");
    ASSERT_STREQ(st->XSOLVR_MODULE, "mod.so");
    run("SET XSOLVR 0");
    EXPECT_EQ(st->XSOLVR, 0);
    EXPECT_EQ(st->XSOLVR_MODULE[0], '\0');
    // The old name is still reported although the field is already empty after the command.
    EXPECT_TRUE(printed("   Old module name: mod.so"));
}

TEST_F(SetCommand, SolverCodeOutOfRangeOrNotANumberIsDisregarded) {
    // Above the range, a fraction and a word. Unlike the other parameters, a bad solver code ends
    // the command without asking again, so no replies are fed.
    for (const char* line : {"SET XSOLVR 7", "SET XSOLVR 2.5", "SET XSOLVR ABC"}) {
        run(line);
        EXPECT_TRUE(printed("Error Code:   61]")) << line << "\n" << out.text();
        EXPECT_EQ(st->XSOLVR, 0) << line;
    }
}

TEST_F(SetCommand, SolverEmptyCodeShowsValueAndModule) {
    run("SET XSOLVR 4 lib.so");
    // An empty code only reports the setting: the code and the module of the previous run must
    // both survive.
    run("SET XSOLVR", {""});
    EXPECT_TRUE(printed(" Current value for parameter XSOLVR is: " + iw(4, 12))) << out.text();
    EXPECT_TRUE(printed("   Module name: lib.so"));
    EXPECT_EQ(st->XSOLVR, 4);
}

}  // namespace
