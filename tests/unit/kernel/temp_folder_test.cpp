// ctest runs the tests side by side and two runs can share a machine: the
// files a test writes under a fixed name in the temporary folder must not
// meet another process's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

TEST(TempFolder, IsThisProcessOwn) {
    const std::filesystem::path own = testing::TempDir();
    EXPECT_NE(own, std::filesystem::path("/tmp/"));
    EXPECT_NE(own.string().find("/praxo-unit-"), std::string::npos) << own;
    EXPECT_TRUE(std::filesystem::is_directory(own));
    // Both ways the tests find the folder name the same one.
    EXPECT_EQ(std::filesystem::equivalent(own, std::filesystem::temp_directory_path()), true);
}

}  // namespace
