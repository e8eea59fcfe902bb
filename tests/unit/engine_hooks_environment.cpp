// Every unit-test program runs the engine with the session's hooks in
// place, as the programs do, and writes its files in a folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/session/hook_registration.h"

namespace {

class EngineHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { REGISTER_ENGINE_HOOKS(); }
};

const ::testing::Environment* const kEngineHooks =
    ::testing::AddGlobalTestEnvironment(new EngineHooksEnvironment);

// ctest runs each test in a process of its own, side by side, and two test
// runs can share a machine: a fixed file name in the shared temporary folder
// would be written by several of them at once. Each process therefore gets a
// fresh folder of its own as TMPDIR (which temp_directory_path() and mkdtemp
// callers read) and TEST_TMPDIR (which testing::TempDir() reads), removed when
// the process ends. Children forked by a test (death tests, solver children)
// leave it to the process that made it.
class PrivateTempFolder {
public:
    PrivateTempFolder() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/praxo-unit-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;  // tests then use the shared folder
        folder_ = pattern;
        owner_ = getpid();
        setenv("TMPDIR", folder_.c_str(), 1);
        setenv("TEST_TMPDIR", folder_.c_str(), 1);
    }
    ~PrivateTempFolder() {
        if (folder_.empty() || getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    pid_t owner_ = 0;
};

const PrivateTempFolder kPrivateTempFolder;

}  // namespace
