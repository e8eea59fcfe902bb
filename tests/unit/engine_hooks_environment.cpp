// Every unit-test program runs the engine with the session's hooks in
// place, as the programs do.
#include <gtest/gtest.h>

#include "engine/session/hook_registration.h"

namespace {

class EngineHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { REGISTER_ENGINE_HOOKS(); }
};

const ::testing::Environment* const kEngineHooks =
    ::testing::AddGlobalTestEnvironment(new EngineHooksEnvironment);

}  // namespace
