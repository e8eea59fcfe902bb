// The regeneration test, values asked at run time, the variable slide and
// the duplicate-name warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/params_changed.h"
#include "engine/generator/duplicate_names.h"
#include "engine/generator/runtime_values.h"
#include "engine/generator/slide_vectors.h"
#include "engine/kernel/parameters.h"
#include "tests/unit/generator/generator_fixture.h"

namespace {

// Checks helpers around generation on a small engine state: the comparison of settings, the
// run-time prompts, the variable slide and the duplicate-name check. For the settings, SAVE_PARAMS
// takes the state that PARAMS_CHANGED later compares with, so each further change is judged
// against the latest save. The prompts get their answers from a scripted dialog installed as a
// front-end callback. The slide test gives each slot a value that tells where it came from.
TEST(ParamsChanged, OnlyGenerationSettingsCount) {
    GenModel m;
    int32_t status = 0;
    SAVE_PARAMS(m.work(), m.st);
    EXPECT_FALSE(is_true(PARAMS_CHANGED(m.st)));
    SET_PARAMETER(m.st, "TIMLIM", 100, 0.0, status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(is_true(PARAMS_CHANGED(m.st)));
    SET_PARAMETER(m.st, "LNBIGM", 0, 100000.0, status);  // its present value again
    EXPECT_FALSE(is_true(PARAMS_CHANGED(m.st)));
    SET_PARAMETER(m.st, "LNBIGM", 0, 100001.0, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(is_true(PARAMS_CHANGED(m.st)));
    SAVE_PARAMS(m.work(), m.st);
    EXPECT_FALSE(is_true(PARAMS_CHANGED(m.st)));
    SET_PARAMETER(m.st, "SUBOUT", 0, 0.0, status);
    EXPECT_TRUE(is_true(PARAMS_CHANGED(m.st)));
    SAVE_PARAMS(m.work(), m.st);
    m.st.PARAMFORCE = -1;  // the custom solver-parameter list changed
    EXPECT_TRUE(is_true(PARAMS_CHANGED(m.st)));
}

// The run-time dialog answers from a script; a 0 entry cancels.
struct Dialog {
    // The callback is a plain function pointer without an object, so the script and the records
    // are static.
    static std::vector<double> answers;
    static std::vector<std::string> asked;
    static std::vector<int32_t> modes;
    // Records the question and answers it with the entry of the same number. A question beyond the
    // end of the script also cancels, and 0 cannot be given as an answer.
    static int getrtic(const char* name, const int32_t* mode, double* value, int32_t* cancel) {
        asked.emplace_back(name);
        modes.push_back(*mode);
        // The name was added just above, so the first question has index 0.
        const size_t k = asked.size() - 1;
        const bool answered = k < answers.size() && answers[k] != 0.0;
        *value = answered ? answers[k] : 0.0;
        *cancel = answered ? 0 : 1;
        return 1;
    }
};
std::vector<double> Dialog::answers;
std::vector<std::string> Dialog::asked;
std::vector<int32_t> Dialog::modes;

struct RuntimeTest : ::testing::Test {
    GenModel m;
    void SetUp() override {
        m.variables(3);
        // PINF marks a value as not yet known; such variables are the ones asked for.
        for (int32_t v = 1; v <= 3; ++v) m.putd(m.st.VARVALH, v, m.st.PINF);
        m.st.RTASKH = m.int_block({1, 2, 3});
        m.st.NRTASK = m.st.MAXRTASK = 3;
        // The static records outlive a test and must be emptied before the next.
        Dialog::answers.clear();
        Dialog::asked.clear();
        Dialog::modes.clear();
        FrontEndCallbacks cb{};
        cb.GETRTIC = Dialog::getrtic;
        // Installed here because building the GenModel resets the front-end callbacks.
        set_frontend_callbacks(cb);
    }
};

TEST_F(RuntimeTest, AnswersAreStored) {
    Dialog::answers = {4.0, 5.0, 6.0};
    m.putd(m.st.VARVALH, 2, 9.0);  // already known: not asked
    int32_t status = -1;
    PROMPT_RUNTIME_VALUES(m.work(), m.st, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Dialog::asked.size(), 2u);
    EXPECT_EQ(Dialog::modes, std::vector<int32_t>({1, 1}));
    EXPECT_EQ(m.getd(m.st.VARVALH, 1), 4.0);
    EXPECT_EQ(m.getd(m.st.VARVALH, 2), 9.0);
    // Variable 2 is skipped, so the second answer goes to variable 3 and the 6 is not used.
    EXPECT_EQ(m.getd(m.st.VARVALH, 3), 5.0);
}

TEST_F(RuntimeTest, CancelLeavesNoHalfFilledData) {
    // The second question cancels. The 4 already given for variable 1 must then be taken back, and
    // variable 3 is not asked for.
    Dialog::answers = {4.0, 0.0, 6.0};
    int32_t status = -1;
    PROMPT_RUNTIME_VALUES(m.work(), m.st, 1, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Dialog::asked.size(), 2u);
    for (int32_t v = 1; v <= 3; ++v) EXPECT_EQ(m.getd(m.st.VARVALH, v), m.st.PINF) << v;
}

TEST_F(RuntimeTest, StartingValuesSkipKnownVariables) {
    m.st.RTINITH = m.int_block({1, 2});
    m.st.NRTINIT = 2;
    // With status 5 variable 1 counts as known although its value is still PINF, so the one answer
    // goes to variable 2.
    m.puti(m.st.VARSTATH, 1, 5);
    Dialog::answers = {7.0};
    int32_t status = -1;
    PROMPT_RUNTIME_VALUES(m.work(), m.st, 2, status);
    EXPECT_EQ(status, 0);
    // Asking for starting values passes mode 0 to the dialog; the run-time data above passed mode
    // 1.
    EXPECT_EQ(Dialog::modes, std::vector<int32_t>({0}));
    EXPECT_EQ(m.getd(m.st.VARVALH, 2), 7.0);
}

TEST(SlideVectors, ClosesTheGap) {
    GenModel m;
    // Capacity 10: scalars 1..2, attribute variables at 8..10.
    int32_t status = 0;
    SET_VAR_ARRAYS(m.work(), m.st, 10, status);
    m.st.MAXVARS = 10;
    m.st.NSCLVARS = 2;
    m.st.NVECVARS = 3;
    m.st.NVARS = 5;
    for (int32_t v = 1; v <= 10; ++v) {
        // The value names the slot: 108 can only have come from slot 8.
        m.putd(m.st.VARVALH, v, 100.0 + v);
        m.puti(m.st.VARSTATH, v, v % 7);
    }
    m.st.NSETS = 2;
    // Set 2 has no variables, and its 0 must not be shifted.
    m.st.SETVARH = m.int_block({8, 0});
    // One entry lies below the gap and one above it. Slots 3 to 7 are empty, so 2 stays and 9
    // becomes 4.
    m.st.RTASKH = m.int_block({2, 9});
    m.st.NRTASK = 2;
    SLIDE_VECTORS(m.work(), m.st);
    EXPECT_EQ(m.st.MAXVARS, 5);
    EXPECT_EQ(m.st.JSLIDE, 0);
    // New slot j holds what was in slot j + 5, for example 108 in slot 3.
    for (int32_t j = 3; j <= 5; ++j) EXPECT_EQ(m.getd(m.st.VARVALH, j), 105.0 + j) << j;
    EXPECT_EQ(m.getd(m.st.VARVALH, 2), 102.0);
    EXPECT_EQ(m.geti(m.st.VARSTATH, 3), 8 % 7);
    EXPECT_EQ(m.geti(m.st.SETVARH, 1), 3);
    EXPECT_EQ(m.geti(m.st.SETVARH, 2), 0);
    EXPECT_EQ(m.geti(m.st.RTASKH, 1), 2);
    EXPECT_EQ(m.geti(m.st.RTASKH, 2), 4);
    // A second call changes nothing.
    SLIDE_VECTORS(m.work(), m.st);
    EXPECT_EQ(m.getd(m.st.VARVALH, 3), 108.0);
    EXPECT_EQ(m.geti(m.st.SETVARH, 1), 3);
}

TEST(DuplicateNames, NothingWithoutMembers) {
    GenModel m;
    // An arbitrary value that would be overwritten if the check reported something.
    m.st.ERRIA1 = 77;
    DUPLICATE_NAME_CHECK(m.work(), m.st);
    EXPECT_EQ(m.st.ERRIA1, 77);
}

}  // namespace
