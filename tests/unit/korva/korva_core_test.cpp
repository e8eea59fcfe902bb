// The korva library's own core: environments and models, parameters,
// callbacks and log functions, version and error texts, and the functions
// this build does not provide yet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/korva/korva.h"
#include "platform/korva/korva_internal.h"

namespace {

// Gives each test a fresh environment with one model in it. Tests may delete either handle
// themselves, as long as the member is left null.
class KorvaCore : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts at a value other than KSERR_NONE, so the check below passes only if the call
        // really wrote its result.
        int error = -1;
        env_ = KScreateEnvProdCode(&error, "", nullptr, nullptr);
        ASSERT_NE(env_, nullptr);
        ASSERT_EQ(error, KSERR_NONE);
        model_ = KScreateModel(env_, &error);
        ASSERT_NE(model_, nullptr);
        ASSERT_EQ(error, KSERR_NONE);
    }
    // Runs even when an ASSERT in SetUp failed, hence the null checks. They also skip handles a
    // test has already deleted, since deleting sets the member to null.
    void TearDown() override {
        if (model_ != nullptr) KSdeleteModel(&model_);
        if (env_ != nullptr) KSdeleteEnv(&env_);
    }
    pKSenv env_ = nullptr;
    pKSmodel model_ = nullptr;
};

TEST_F(KorvaCore, HandlesArePointerSized) {
    // Checked by the compiler: a handle of another size stops the build rather than failing at run
    // time.
    static_assert(sizeof(pKSenv) == sizeof(void*));
    static_assert(sizeof(pKSmodel) == sizeof(void*));
    static_assert(sizeof(pKSsamp) == sizeof(void*));
}

TEST_F(KorvaCore, DeleteClearsTheHandleAndASecondDeleteIsRefused) {
    // Deleting nulls only the variable whose address is passed, so this second variable keeps the
    // old value and can play the stale handle.
    pKSmodel copy = model_;
    EXPECT_EQ(KSdeleteModel(&model_), KSERR_NONE);
    EXPECT_EQ(model_, nullptr);
    EXPECT_EQ(KSdeleteModel(&copy), KSERR_INVALID_HANDLE);  // stale handle: no crash, no double free
    pKSenv env_copy = env_;
    EXPECT_EQ(KSdeleteEnv(&env_), KSERR_NONE);
    EXPECT_EQ(env_, nullptr);
    EXPECT_EQ(KSdeleteEnv(&env_copy), KSERR_INVALID_HANDLE);
    // A null address is a bad argument, whereas a stale value behind a good address is an invalid
    // handle. The two cases have different error codes.
    EXPECT_EQ(KSdeleteModel(nullptr), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSdeleteEnv(nullptr), KSERR_INVALID_ARGUMENT);
}

TEST_F(KorvaCore, CreateModelRefusesAnInvalidEnvironment) {
    int error = 0;
    EXPECT_EQ(KScreateModel(nullptr, &error), nullptr);
    EXPECT_EQ(error, KSERR_INVALID_HANDLE);
    pKSenv foreign = reinterpret_cast<pKSenv>(model_);  // a live handle of the wrong kind
    EXPECT_EQ(KScreateModel(foreign, &error), nullptr);
    EXPECT_EQ(error, KSERR_INVALID_HANDLE);
}

TEST_F(KorvaCore, ModelOutlivesTheHandleOfItsEnvironment) {
    // The environment goes first here, the reverse of TearDown. The model must still store and
    // return parameters afterwards, and TearDown then deletes only the model.
    EXPECT_EQ(KSdeleteEnv(&env_), KSERR_NONE);
    EXPECT_EQ(KSsetModelIntParameter(model_, 1261, 1), KSERR_NONE);
    int value = 0;
    EXPECT_EQ(KSgetModelIntParameter(model_, 1261, &value), KSERR_NONE);
    EXPECT_EQ(value, 1);
}

TEST_F(KorvaCore, ParametersOfEveryIdAreKept) {
    // Integer and double ids of the engine's option transfer, stochastic
    // ids, and an id nothing uses: all accepted (0) and stored.
    struct Case {
        int id;
        int value;
    };
    for (const Case& c : {Case{1251, 1}, Case{5301, 30}, Case{8016, 4}, Case{6609, 2}, Case{987654, -7}}) {
        EXPECT_EQ(KSsetModelIntParameter(model_, c.id, c.value), KSERR_NONE);
        int value = 0;
        EXPECT_EQ(KSgetModelIntParameter(model_, c.id, &value), KSERR_NONE);
        EXPECT_EQ(value, c.value) << c.id;
    }
    EXPECT_EQ(KSsetModelDouParameter(model_, 5308, 1e-10), KSERR_NONE);
    // Read through the internal model object, which gives the stored double directly. The
    // comparison is exact because the value must come back unchanged, not merely close.
    EXPECT_EQ(korva::find_model(model_)->double_parameter(5308), 1e-10);
    EXPECT_EQ(KSsetModelStocIntParameter(model_, 6601, 200), KSERR_NONE);
    EXPECT_EQ(KSsetModelStocDouParameter(model_, 6641, 1e8), KSERR_NONE);
    double stoc = 0;
    // Stochastic parameters are read from a store of their own. get_double tells whether the id
    // was found, which a plain value could not show.
    ASSERT_TRUE(korva::find_model(model_)->stochastic_parameters.get_double(6641, stoc));
    EXPECT_EQ(stoc, 1e8);
    EXPECT_EQ(KSsetEnvIntParameter(env_, 1048, 4), KSERR_NONE);
    EXPECT_EQ(KSsetEnvDouParameter(env_, 6400, 1e-6), KSERR_NONE);
    // Starts at -1 so that the 0 below must have been written by the getter.
    int unset = -1;
    EXPECT_EQ(KSgetModelIntParameter(model_, 4242, &unset), KSERR_NONE);
    EXPECT_EQ(unset, 0);  // never set: reads as 0
}

TEST_F(KorvaCore, ModelFallsBackToItsEnvironmentsParameters) {
    // Set on the environment only. The model has no value of its own for this id yet, so the first
    // read gives the environment's 2; once the model is set to 3, its own value wins.
    EXPECT_EQ(KSsetEnvIntParameter(env_, 1049, 2), KSERR_NONE);
    int value = 0;
    EXPECT_EQ(KSgetModelIntParameter(model_, 1049, &value), KSERR_NONE);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(KSsetModelIntParameter(model_, 1049, 3), KSERR_NONE);
    EXPECT_EQ(KSgetModelIntParameter(model_, 1049, &value), KSERR_NONE);
    EXPECT_EQ(value, 3);
}

TEST_F(KorvaCore, ParametersRefuseInvalidHandles) {
    EXPECT_EQ(KSsetModelIntParameter(nullptr, 1, 1), KSERR_INVALID_HANDLE);
    EXPECT_EQ(KSsetEnvIntParameter(nullptr, 1, 1), KSERR_INVALID_HANDLE);
    // A live model handle passed as an environment: being a known handle is not enough, its kind
    // must match too.
    EXPECT_EQ(KSsetEnvDouParameter(reinterpret_cast<pKSenv>(model_), 1, 1.0), KSERR_INVALID_HANDLE);
    EXPECT_EQ(KSgetModelIntParameter(model_, 1, nullptr), KSERR_INVALID_ARGUMENT);
}

TEST_F(KorvaCore, CopyKeepsParametersButNotCallbacks) {
    KSsetModelIntParameter(model_, 5304, 4);
    // A lambda without captures converts to a plain function pointer, which lets the tests below
    // compare it with the registered one.
    KS_CALLBACK cb = [](pKSmodel, int, void*) { return 0; };
    EXPECT_EQ(KSsetCallback(model_, cb, this), KSERR_NONE);
    int error = -1;
    pKSmodel copy = KScopyModel(model_, &error);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(error, KSERR_NONE);
    EXPECT_NE(copy, model_);
    int value = 0;
    KSgetModelIntParameter(copy, 5304, &value);
    EXPECT_EQ(value, 4);
    // The copy starts without a callback while the original keeps its own, so copying must neither
    // share nor move the registration.
    EXPECT_EQ(korva::find_model(copy)->callback.function, nullptr);
    EXPECT_EQ(korva::find_model(model_)->callback.function, cb);
    EXPECT_EQ(KSdeleteModel(&copy), KSERR_NONE);
    // error holds KSERR_NONE from the successful copy, so the code checked next can only come from
    // this refused call.
    EXPECT_EQ(KScopyModel(nullptr, &error), nullptr);
    EXPECT_EQ(error, KSERR_INVALID_HANDLE);
}

TEST_F(KorvaCore, CallbacksAreRegisteredWithTheirUserData) {
    int user = 0;
    KS_MIP_CALLBACK mip = [](pKSmodel, void*, double, double*, int) { return 0; };
    KS_USERCALC calc = [](pKSmodel, int, double*, void*, double* r) {
        *r = 1;
        return 0;
    };
    EXPECT_EQ(KSsetMIPCallback(model_, mip, &user), KSERR_NONE);
    EXPECT_EQ(KSsetGOPCallback(model_, mip, &user), KSERR_NONE);
    EXPECT_EQ(KSsetUsercalc(model_, calc, &user), KSERR_NONE);
    // Looks behind the handle, because registration alone calls none of these functions. The MIP
    // and GOP callbacks have separate slots, though both are given the same function here.
    korva::Model* m = korva::find_model(model_);
    EXPECT_EQ(m->mip_callback.function, mip);
    EXPECT_EQ(m->gop_callback.user_data, &user);
    EXPECT_EQ(m->usercalc.function, calc);
    EXPECT_EQ(KSsetMIPCallback(model_, nullptr, nullptr), KSERR_NONE);  // removes it
    EXPECT_EQ(m->mip_callback.function, nullptr);
    EXPECT_EQ(KSsetCallback(nullptr, nullptr, nullptr), KSERR_INVALID_HANDLE);
}

// Collects what a log function receives. A test passes its address as user data, so it must stay
// alive as long as the function is registered.
struct LogCapture {
    std::string lines;
};

// The bar marks the end of each call: "one|" shows a single call whose text carried no line end of
// its own.
void capture_log(pKSmodel, char* text, void* user) { static_cast<LogCapture*>(user)->lines += std::string(text) + "|"; }

TEST_F(KorvaCore, LogTextGoesToTheModelsFunctionElseTheEnvironments) {
    LogCapture env_log, model_log;
    EXPECT_EQ(KSsetEnvLogfunc(env_, capture_log, &env_log), KSERR_NONE);
    korva::Model* m = korva::find_model(model_);
    // The model has no log function yet, so the line goes to the environment's.
    m->log_line("one");
    EXPECT_EQ(env_log.lines, "one|");
    EXPECT_EQ(KSsetModelLogfunc(model_, capture_log, &model_log), KSERR_NONE);
    m->log_line("two");
    EXPECT_EQ(model_log.lines, "two|");
    // Unchanged from before: a line the model's function takes is not sent to the environment's as
    // well.
    EXPECT_EQ(env_log.lines, "one|");
    // Both functions are removed before the two captures go out of scope, so TearDown cannot log
    // into destroyed objects.
    EXPECT_EQ(KSsetModelLogfunc(model_, nullptr, nullptr), KSERR_NONE);
    EXPECT_EQ(KSsetEnvLogfunc(env_, nullptr, nullptr), KSERR_NONE);
    m->log_line("three");  // nowhere to go: dropped
    EXPECT_EQ(env_log.lines, "one|");
    EXPECT_EQ(KSsetEnvLogfunc(nullptr, capture_log, nullptr), KSERR_INVALID_HANDLE);
}

TEST(KorvaTexts, VersionTexts) {
    char version[KS_MAX_VERSION_LENGTH], build[KS_MAX_VERSION_LENGTH];
    EXPECT_EQ(KSgetVersionInfo(version, build), KSERR_NONE);
    EXPECT_STREQ(version, "13.0.0.0");
    EXPECT_NE(std::strlen(build), 0u);
    // strcspn gives the length up to the first CR or LF, which equals the whole length only when
    // the text has neither.
    EXPECT_EQ(std::strcspn(build, "\r\n"), std::strlen(build));  // one line
}

TEST(KorvaTexts, ErrorMessages) {
    char text[KS_MAX_ERROR_MESSAGE_LENGTH];
    // No environment is needed for the texts.
    EXPECT_EQ(KSgetErrorMessage(nullptr, KSERR_NOT_AVAILABLE, text), KSERR_NONE);
    // Only a part of the message is compared, so its other words may change freely.
    EXPECT_NE(std::strstr(text, "not available"), nullptr);
    for (int code : {2001, 2002, 2003, 2004, 2005, 2006, 2009, 2010, 2013, 2016, 2017, 2018, 2019, 2023, 2029}) {
        EXPECT_EQ(KSgetErrorMessage(nullptr, code, text), KSERR_NONE) << code;
        EXPECT_GT(std::strlen(text), 0u) << code;
        EXPECT_LT(std::strlen(text), static_cast<size_t>(KS_MAX_ERROR_MESSAGE_LENGTH)) << code;
    }
    // An unknown code must also clear the buffer: it still holds the last message of the loop, so
    // the empty text shows that it was overwritten.
    EXPECT_EQ(KSgetErrorMessage(nullptr, 123456, text), KSERR_NO_DATA);
    EXPECT_STREQ(text, "");
    // Null is accepted as the environment, but a pointer that is not null must be a real handle.
    // The buffer's address is not one and is refused, even though the code 2001 has a text.
    EXPECT_EQ(KSgetErrorMessage(reinterpret_cast<pKSenv>(text), 2001, text), KSERR_INVALID_HANDLE);
    EXPECT_EQ(KSgetErrorMessage(nullptr, 2001, nullptr), KSERR_INVALID_ARGUMENT);
}

TEST_F(KorvaCore, ParameterFileRoundTrip) {
    const std::string path = ::testing::TempDir() + "korva_params_test.par";
    KSsetEnvIntParameter(env_, 1048, 4);
    KSsetModelIntParameter(model_, 5304, 3);
    KSsetModelDouParameter(model_, 5308, 2.5e-7);
    EXPECT_EQ(KSwriteModelParameter(model_, path.c_str()), KSERR_NONE);
    int error = 0;
    // A second model in the same environment, with none of the values set on model_. What it
    // returns for 5304 and 5308 must therefore come from the file.
    pKSmodel other = KScreateModel(env_, &error);
    {
        // CRLF and CR line ends and comments read too.
        std::ofstream out(path, std::ios::app | std::ios::binary);
        // Appended to the file the library wrote, in binary mode so that the line ends stay
        // exactly as given. The comment and the 9002 line end in CRLF and the 9001 line in a lone
        // CR, so a reader that split at LF alone would join the two parameters.
        out << "! a comment\r\n9001 12\r9002 -1\r\n";
    }
    EXPECT_EQ(KSreadModelParameter(other, path.c_str()), KSERR_NONE);
    korva::Model* o = korva::find_model(other);
    EXPECT_EQ(o->int_parameter(5304), 3);
    EXPECT_EQ(o->double_parameter(5308), 2.5e-7);
    EXPECT_EQ(o->int_parameter(1048), 4);
    EXPECT_EQ(o->int_parameter(9001), 12);
    EXPECT_EQ(o->int_parameter(9002), -1);
    EXPECT_EQ(KSreadModelParameter(other, (path + ".missing").c_str()), KSERR_FILE_NOT_FOUND);
    {
        // Replaces the whole file. The braces close the stream, so its text is on disk before the
        // next read.
        std::ofstream out(path, std::ios::trunc);
        out << "5304 7\nnot a parameter\n";
    }
    // The bad second line makes the call fail, but reading is not undone: 5304 has already gone
    // from 3 to 7.
    EXPECT_EQ(KSreadModelParameter(other, path.c_str()), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(o->int_parameter(5304), 7);  // the good line still applies
    // The fixture does not know this model, so it is deleted here, before TearDown deletes the
    // environment.
    KSdeleteModel(&other);
    std::remove(path.c_str());
}

// Every function this build does not provide answers "not available" and
// never success; functions that make a model give a null handle.
TEST_F(KorvaCore, FunctionsNotProvidedAnswerNotAvailable) {
    int status = -1, count = -1, error = 0;
    double real = 0;
    // One variable serves for all six arrays, since the call is expected to refuse before any
    // results matter.
    EXPECT_EQ(KSgetNLPRanges(model_, &count, &real, &real, &real, &real, &real, &real), KSERR_NOT_AVAILABLE);
    EXPECT_EQ(KSsolveExternally(model_, 1, nullptr, nullptr, &status), KSERR_NOT_AVAILABLE);
    // A model that is not stochastic has no scenario or equivalent model.
    EXPECT_EQ(KSgetScenarioModel(model_, 0, &error), nullptr);
    EXPECT_NE(error, KSERR_NONE);
    // Cleared again so that the next check cannot pass on the error left by the scenario call.
    error = 0;
    EXPECT_EQ(KSgetDeteqModel(model_, 1, &error), nullptr);
    EXPECT_NE(error, KSERR_NONE);
}

}  // namespace
