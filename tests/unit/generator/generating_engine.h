// An engine that compiles model texts, generates them and loads them into
// the solver library; the library's model and environment are released
// after each test.
#pragma once

#include <string>

#include "engine/generator/generation_driver.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/compiler/section_test_support.h"

class GeneratingEngine : public DriverEngine {
protected:
    void TearDown() override {
        if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
        if (st().KSENV != 0) W_KSdeleteEnv(&st().KSENV);
        DriverEngine::TearDown();
    }
    // Compiles, generates and loads the model text; true when all succeeded.
    bool generate(const std::string& text) {
        st().IPSTRT = -1;
        return compile(text) && is_true(GENERATE_AND_LOAD_MODEL(work(), st(), 0, nullptr));
    }
};
