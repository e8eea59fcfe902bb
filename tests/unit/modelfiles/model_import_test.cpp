// Model files imported as model text.
#include "tests/unit/modelfiles/modelfiles_fixture.h"


namespace {

const std::string kNetlib = std::string(PRAXO_SHARED_TESTDATA) + "/netlib/";

using ModelImport = ModelFilesEngine;

TEST_F(ModelImport, AfiroBecomesModelText) {
    ASSERT_EQ(import(kNetlib + "afiro.mps.gz"), 0) << output();
    std::cout << model_text();
}

}  // namespace
