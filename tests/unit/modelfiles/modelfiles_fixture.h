// A compiler engine with a solver environment, for the model-file tests:
// model text generated and loaded, files imported, the current model text read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/generation_trigger.h"
#include "engine/compiler/model_text_handover.h"
#include "engine/generator/generation_driver.h"
#include "engine/modelfiles/model_import.h"
#include "engine/solver/solver_driver.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/generator/generating_engine.h"

class ModelFilesEngine : public GeneratingEngine {
protected:
    void SetUp() override { open(1 << 22); }
    // The current model text as lines.
    std::vector<std::string> model_lines() {
        int32_t size = 0;
        GETMODELSIZE(work(), st(), size);
        std::string buffer(static_cast<size_t>(size), '\0');
        GETMODEL(work(), st(), buffer.data(), size);
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t e; (e = buffer.find('\n', at)) != std::string::npos; at = e + 1) lines.push_back(buffer.substr(at, e - at));
        return lines;
    }
    std::string model_text() {
        std::string t;
        for (const auto& l : model_lines()) t += l + "\n";
        return t;
    }
    int32_t import(const std::string& file, int32_t kind = MODEL_FILE_MPS, int32_t flag = 1) {
        int32_t status = -1;
        LOADMPFILE(work(), st(), file.c_str(), static_cast<int32_t>(file.size()), kind, flag, status);
        return status;
    }
};
