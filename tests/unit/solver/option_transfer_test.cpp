// The engine's options as the solver library's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/generator/option_transfer.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/korva/korva_recording_double.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

using korva_test::Call;
using korva_test::RecordingKorva;

// Sets engine options, passes them to the solver library, and reads back which parameter numbers
// were sent with which values. A recording double stands in for the library, so the tests look at
// the list of calls it kept. Each pass() empties that list first, while the captured output keeps
// growing from pass to pass. The closing test runs the same transfer against the real library and
// asks the model for its parameters.
class OptionTransfer : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        st().KSENV = 11;  // any handles: the recording library takes them as they are
        st().KSMODEL = 22;
        st().NSTAGES = -1;
    }
    // The value of the last call of function with parameter id; NaN when none.
    double sent(const std::string& function, int id) const {
        // The loop does not stop at a match, so a later call overrides an earlier one, just as it
        // would in the library. NaN sets "never sent" apart from any value that was sent,
        // including 0 and -1.
        double value = std::nan("");
        for (const Call& c : korva_.calls())
            if (c.function == function && c.args.size() == 3 && c.args[1].value == id) value = c.args[2].value;
        return value;
    }
    double model_int(int id) const { return sent("KSsetModelIntParameter", id); }
    double env_int(int id) const { return sent("KSsetEnvIntParameter", id); }
    double model_dbl(int id) const { return sent("KSsetModelDouParameter", id); }
    double stoc(int id) const {
        // Stochastic parameters go through either an integer or a double setter; the integer one
        // is tried first, so callers need not know which applies.
        const double i = sent("KSsetModelStocIntParameter", id);
        return std::isnan(i) ? sent("KSsetModelStocDouParameter", id) : i;
    }
    // Position of the first call of function with parameter id (-1: none).
    int position(const std::string& function, int id) const {
        // Unlike sent(), this stops at the first match, because it is used to compare the order in
        // which parameters were passed.
        for (size_t k = 0; k < korva_.calls().size(); ++k) {
            const Call& c = korva_.calls()[k];
            if (c.function == function && c.args.size() == 3 && c.args[1].value == id) return static_cast<int>(k);
        }
        return -1;
    }
    int errors(int code) const {
        char mark[32];
        // The code is right-aligned in five characters, so 7 is searched as "[Error Code:    7]"
        // and cannot match 17 or 107.
        std::snprintf(mark, sizeof mark, "[Error Code:%5d]", code);
        int n = 0;
        for (const std::string& line : out())
            if (line.find(mark) != std::string::npos) ++n;
        return n;
    }
    void pass() {
        korva_.calls();
        // Without this, a parameter that the new pass leaves out would still be found with its
        // value from the pass before.
        korva_test::recording().calls.clear();
        PASS_SOLVER_OPTIONS(st());
    }
    RecordingKorva korva_;
};

TEST_F(OptionTransfer, ProbingLevels) {
    // The level is translated, not passed on as it is, and the environment must get the same value
    // as the model.
    for (auto [level, value] : {std::pair{0, 1022}, {1, 0}, {2, 62}, {7, 2046}}) {
        st().PRBLVL = level;
        pass();
        EXPECT_EQ(model_int(5303), value) << level;
        EXPECT_EQ(env_int(5303), value) << level;
    }
}

TEST_F(OptionTransfer, CutMasks) {
    PRXTYPE& s = st();
    // With these cut options at zero the masks do not become zero: 16384 stays set in both.
    for (int32_t* cut : {&s.GUBCTS, &s.FLWCTS, &s.LFTCTS, &s.PLOCTS, &s.DISCTS, &s.KNPCTS, &s.LATCTS, &s.GOMCTS,
                         &s.COFCTS, &s.GCDCTS, &s.OBJCTS, &s.BASCTS})
        *cut = 0;
    pass();
    EXPECT_EQ(model_int(5314), 16384);
    EXPECT_EQ(model_int(5315), 16384);
    st().BASCTS = 1;
    st().GOMCTS = 1;
    pass();
    // Turning on BASCTS and GOMCTS adds 4096 + 256 to the first mask but only 256 to the second,
    // so the two masks are built by different rules.
    EXPECT_EQ(model_int(5314), 16384 + 4096 + 256);
    EXPECT_EQ(model_int(5315), 16384 + 256);
}

TEST_F(OptionTransfer, RulesOverOptionsAndModelFacts) {
    st().MODCLASS = 4;
    st().REOPTB = 1;
    st().MTMODE = 0;
    st().NTHRDS = 8;
    // A zero tolerance is not passed as zero: 1e-10 goes to the environment and the model instead.
    st().IPTOLR = 0.0;
    st().SOLVECLASS = 3;
    st().DERCMP = 3;
    st().CUTAPP = 2;
    st().REFRAQ = 0;
    st().SMNLVARS = 2, st().SMROWS = 5, st().SMCOLS = 7;
    pass();
    EXPECT_EQ(model_int(5328), 3);  // QP re-optimization whatever REOPTB says
    EXPECT_EQ(model_int(1048), 1);  // MTMODE 0: one thread
    EXPECT_DOUBLE_EQ(sent("KSsetEnvDouParameter", 5308), 1e-10);
    EXPECT_DOUBLE_EQ(model_dbl(5308), 1e-10);
    EXPECT_EQ(model_int(2520), 0);
    EXPECT_EQ(model_int(2505), 3);
    EXPECT_EQ(model_int(5317), 5);
    EXPECT_EQ(model_int(5318), 10);
    EXPECT_EQ(model_int(4032), 200);
    EXPECT_EQ(model_int(2521), 5);  // small nonlinear model: multistart 5
    // One more column is enough to leave the small-model range, and the value drops from 5 to 1.
    st().SMCOLS = 8;
    pass();
    EXPECT_EQ(model_int(2521), 1);
    st().SMNLVARS = 0;
    st().MULTIS = 3;
    pass();
    EXPECT_EQ(model_int(2521), 1);  // no nonlinear variables: always 1
}

TEST_F(OptionTransfer, LinearizationIsOffUnderTheGlobalSolverAndForEveryStochasticProgram) {
    st().LNRISE = 3;
    st().LNBIGM = 250.0;
    st().LNDLTA = 1e-4;
    st().GLOBAL = 0;
    st().NCCPSETS = 0;
    pass();
    EXPECT_EQ(model_int(2514), 3);
    EXPECT_DOUBLE_EQ(model_dbl(5338), 250.0);
    EXPECT_DOUBLE_EQ(model_dbl(5339), 1e-4);
    st().GLOBAL = 1;
    pass();
    // LNRISE is still 3, so the 1 comes from the rule and not from the option.
    EXPECT_EQ(model_int(2514), 1);
    st().GLOBAL = 0;
    // A multistage, a single-stage and a chance-constrained program alike.
    for (int32_t stages : {2, 1, 0}) {
        st().NSTAGES = stages;
        pass();
        EXPECT_EQ(model_int(2514), 1) << stages;
    }
    // Back to no stages, so that the chance-constraint sets alone must switch linearization off.
    st().NSTAGES = -1;
    st().NCCPSETS = 1;  // chance-constraint sets not yet regrouped into a stage
    pass();
    EXPECT_EQ(model_int(2514), 1);
}

TEST_F(OptionTransfer, LimitsAndLiftedLimits) {
    // Zero means no limit. Most parameters express that as -1, but 3166 gets the large number
    // 2147483640.
    st().ITRLIM = 0;
    st().TIMLIM = 0;
    pass();
    EXPECT_EQ(model_int(4030), -1);
    EXPECT_DOUBLE_EQ(model_dbl(5342), -1.0);
    EXPECT_EQ(model_int(3166), 2147483640);
    EXPECT_EQ(model_int(2513), -1);
    EXPECT_EQ(stoc(6606), -1);
    for (int id : {5300, 1252, 6406, 1559}) EXPECT_EQ(env_int(id), -1) << id;
    // the limits come in the place of row 14, before the cut rules
    EXPECT_LT(position("KSsetModelIntParameter", 4030), position("KSsetEnvIntParameter", 5317));

    st().ITRLIM = 500;
    st().TIMLIM = 100;
    // PASS_LIMITS is called directly and not through pass(), so the recorded calls are cleared by
    // hand; otherwise the -1 values from before could be mistaken for new ones.
    korva_test::recording().calls.clear();
    PASS_LIMITS(st(), -1);
    // With -1 as the second argument this parameter stays lifted although ITRLIM and TIMLIM are
    // both set.
    EXPECT_EQ(model_int(4030), -1);
    EXPECT_EQ(model_int(3166), 500);
    EXPECT_DOUBLE_EQ(model_dbl(1558), 500.0);
    EXPECT_EQ(env_int(5300), -1);
    EXPECT_GE(env_int(1559), 1);
}

TEST_F(OptionTransfer, StochasticBlock) {
    pass();
    // Without stages 6601 is not sent at all, while 6641 goes out regardless.
    EXPECT_TRUE(std::isnan(stoc(6601)));
    EXPECT_FALSE(std::isnan(stoc(6641)));
    st().NSTAGES = 0;
    pass();
    EXPECT_EQ(stoc(6609), 0);
    EXPECT_EQ(stoc(6634), -5);
}

TEST_F(OptionTransfer, AllRefusedGivesOneMessageForOptionsAndOneForLimits) {
    // Each setter the tests read is made to fail, so many calls are refused, yet only two messages
    // may appear. The library's code is kept in ERRIA1.
    for (const char* f : {"KSsetEnvIntParameter", "KSsetEnvDouParameter", "KSsetModelIntParameter",
                          "KSsetModelDouParameter", "KSsetModelStocIntParameter", "KSsetModelStocDouParameter"})
        korva_.set_code(f, 2005);
    pass();
    EXPECT_EQ(errors(191), 2);
    EXPECT_EQ(st().ERRIA1, 2005);
}

// The module of XSOLVR: an absolute path as given, a plain name from the
// program directory, nothing that climbs out of it.
TEST_F(OptionTransfer, SolverModuleOnlyFromTheProgramDirectoryOrAnAbsolutePath) {
    auto module = [&](const char* name) {
        // The field is blank-filled and then gets the name with its terminating zero, so nothing
        // of a longer earlier name remains.
        std::memset(st().XSOLVR_MODULE, ' ', sizeof st().XSOLVR_MODULE);
        std::memcpy(st().XSOLVR_MODULE, name, std::strlen(name) + 1);
        st().XSOLVR = 2;
        pass();
        return korva_.count("KSsetXSolverLibrary");
    };
    EXPECT_EQ(module("/bin/sh"), 1);
    EXPECT_EQ(errors(7), 0);
    EXPECT_EQ(module("../../bin/sh"), 0);
    // Output is not cleared between passes, so the count goes 0, 1, 2 as the two refused names add
    // a message each.
    EXPECT_EQ(errors(7), 1);
    EXPECT_EQ(module("no-such-module.so"), 0);
    EXPECT_EQ(errors(7), 2);
    // The XSOLVR choice itself is still passed on after its module was refused.
    EXPECT_EQ(model_int(4044), 2);
}

// With the real library the values are the model's parameters.
TEST(OptionTransferLibrary, OptionsReachTheModelsParameters) {
    OutputCapture capture;
    PRXTYPE* st = new PRXTYPE{};
    INIT(*st);
    int error = 0;
    st->KSENV = W_KScreateEnv(&error, "");
    st->KSMODEL = W_KScreateModel(&st->KSENV, &error);
    st->NSTAGES = -1;
    st->PRBLVL = 2;
    st->ITRLIM = 0;
    st->NODESL = 9;
    PASS_SOLVER_OPTIONS(*st);
    int value = 0;
    EXPECT_EQ(W_KSgetModelIntParameter(&st->KSMODEL, 5303, &value), 0);
    EXPECT_EQ(value, 62);
    W_KSgetModelIntParameter(&st->KSMODEL, 3166, &value);
    EXPECT_EQ(value, 2147483640);
    W_KSgetModelIntParameter(&st->KSMODEL, 5304, &value);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(capture.text().find("Error Code"), std::string::npos);
    // The model belongs to the environment, so it is deleted first.
    W_KSdeleteModel(&st->KSMODEL);
    W_KSdeleteEnv(&st->KSENV);
    delete st;
}

}  // namespace
