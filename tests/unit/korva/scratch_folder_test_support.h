// A folder of its own for a test's files, removed afterwards, with the
// contents of a file and the names the folder holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

class ScratchFolderTest : public ::testing::Test {
protected:
    explicit ScratchFolderTest(const char* prefix) : prefix_(prefix) {}
    void SetUp() override {
        std::string pattern = std::string("/tmp/") + prefix_ + "_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static std::string contents(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the folder, one a line, sorted.
    std::string listing() const {
        std::string names;
        FILE* ls = ::popen(("ls -A '" + dir_ + "'").c_str(), "r");
        for (int c; (c = std::fgetc(ls)) != EOF;) names += static_cast<char>(c);
        ::pclose(ls);
        return names;
    }
    std::string dir_;

private:
    const char* prefix_;
};
