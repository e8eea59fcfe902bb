// Shared pieces of the korva LP and MIP tests: a fixture with an environment
// and a model, the published test sets and their optimal objectives, and a
// temporary folder for decompressed and written model files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/korva/korva.h"

namespace lp_test {

inline std::string testdata(const std::string& set) { return std::string(PRAXO_TEST_SETS) + "/" + set; }

// name -> optimal objective from a set's optimal-objectives.txt.
inline std::map<std::string, double> optimal_objectives(const std::string& set) {
    std::map<std::string, double> result;
    std::ifstream in(testdata(set) + "/optimal-objectives.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        double value;
        if (fields >> name >> value) result[name] = value;
    }
    return result;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korva-lp-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Decompresses set/name.mps.gz into the folder; the path, or "" on failure.
inline std::string decompress(const TempDir& dir, const std::string& set, const std::string& name) {
    const std::string source = testdata(set) + "/" + name + ".mps.gz";
    const std::string target = dir.file(name + ".mps");
    if (!std::filesystem::exists(source)) return "";
    const std::string command = "gzip -dc '" + source + "' > '" + target + "'";
    return std::system(command.c_str()) == 0 ? target : "";
}

inline bool close_relative(double value, double expected, double tolerance) {
    return std::fabs(value - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

class KorvaModel : public ::testing::Test {
protected:
    void SetUp() override {
        int error = -1;
        env_ = KScreateEnvProdCode(&error, "", nullptr, nullptr);
        ASSERT_NE(env_, nullptr);
        model_ = KScreateModel(env_, &error);
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override {
        if (model_ != nullptr) KSdeleteModel(&model_);
        if (env_ != nullptr) KSdeleteEnv(&env_);
    }
    pKSenv env_ = nullptr;
    pKSmodel model_ = nullptr;
};

}  // namespace lp_test
